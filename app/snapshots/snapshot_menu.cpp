/*
 * Puts the snapshot actions into the File menu and keeps the latest walk in memory for saving and
 * comparing. A recorder handed to the run control fills walk_ under its mutex, and the actions
 * work on copies of it. Opening a snapshot starts a local responder and points the window's
 * request fields at it; a later change of address, port or version stops the responder and puts
 * the earlier community back. setting_fields_ tells the menu's own writes to those fields from
 * other changes.
 */
#include "snapshots/snapshot_menu.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "main_window.h"
#include "mib/store.h"
#include "replay/bindings.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "snapshot/read.h"
#include "snapshot/write.h"
#include "snapshots/compare_window.h"
#include "snapshots/snapshot_dialogs.h"
#include "file_dialogs.h"
#include "window_place.h"

namespace app {

namespace {

// Looks for the menu by object name or by title, with the "&" of a shortcut letter removed, so
// "&File" matches too. Only when neither fits is a new one made, at the front of the bar.
QMenu* find_or_make_file_menu(QMenuBar* bar) {
  for (QAction* action : bar->actions()) {
    QMenu* menu = action->menu();
    if (menu != nullptr && (menu->objectName() == QStringLiteral("fileMenu") ||
                            menu->title().remove(QLatin1Char('&')) == QStringLiteral("File"))) {
      return menu;
    }
  }
  auto* menu = new QMenu(QStringLiteral("File"), bar);
  menu->setObjectName(QStringLiteral("fileMenu"));
  const QList<QAction*> actions = bar->actions();
  // With a null action insertMenu() appends, which covers an empty bar.
  bar->insertMenu(actions.isEmpty() ? nullptr : actions.front(), menu);
  return menu;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

// Null dialogs mean Qt's own. window must not be null: it becomes the parent and is used at once.
SnapshotMenu::SnapshotMenu(MainWindow* window, std::shared_ptr<SnapshotDialogs> dialogs)
    : QObject(window), window_(window), dialogs_(dialogs ? std::move(dialogs) : make_qt_snapshot_dialogs()) {
  setObjectName(QStringLiteral("snapshotMenu"));
  file_menu_ = find_or_make_file_menu(window->menu_bar());
  // Before Quit, when the menu ends with it.
  QAction* quit = file_menu_->findChild<QAction*>(QStringLiteral("quitAction"));
  // findChild() also finds an action that the menu owns but does not list, and such an action
  // cannot mark a position. With quit null, the inserts below append instead.
  if (quit != nullptr && !file_menu_->actions().contains(quit)) quit = nullptr;
  // Each action goes directly before quit, so they appear in the order of the calls.
  const auto add = [this, quit](const QString& text, const char* name) {
    auto* action = new QAction(text, file_menu_);
    action->setObjectName(QString::fromLatin1(name));
    file_menu_->insertAction(quit, action);
    return action;
  };
  if (!file_menu_->isEmpty()) file_menu_->insertSeparator(quit);
  save_action_ = add(QStringLiteral("Save Walk as S&napshot..."), "saveSnapshotAction");
  open_action_ = add(QStringLiteral("&Open Snapshot..."), "openSnapshotAction");
  compare_action_ = add(QStringLiteral("&Compare..."), "compareSnapshotsAction");
  if (quit != nullptr) file_menu_->insertSeparator(quit);
  connect(save_action_, &QAction::triggered, this, &SnapshotMenu::save_walk);
  connect(open_action_, &QAction::triggered, this, &SnapshotMenu::open_snapshot);
  connect(compare_action_, &QAction::triggered, this, &SnapshotMenu::open_compare);

  // Shown at the menu bar's right end while a snapshot is the target.
  notice_ = new QLabel(window->menu_bar());
  notice_->setObjectName(QStringLiteral("snapshotNotice"));
  notice_->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 0 6px; }"));
  notice_->hide();
  window->menu_bar()->setCornerWidget(notice_, Qt::TopRightCorner);

  // Choosing a device again: the address, the port or the version changed by the operator.
  for (const int number : {run::kAddress, run::kPort}) {
    if (auto* edit = qobject_cast<QLineEdit*>(window->control(number))) {
      // textChanged also fires when the program sets the text, which is why field_changed() has to
      // look at setting_fields_. The community is not watched: editing it does not leave the
      // snapshot.
      connect(edit, &QLineEdit::textChanged, this, &SnapshotMenu::field_changed);
    }
  }
  if (auto* version = qobject_cast<QComboBox*>(window->control(run::kVersion))) {
    connect(version, &QComboBox::currentIndexChanged, this, &SnapshotMenu::field_changed);
  }

  run::WalkRecorder recorder;
  // Each walk empties the store first. Address, port and time are noted at the start, so the file
  // name suggested later belongs to the device walked, even if the fields have changed since.
  recorder.started = [store = walk_, window] {
    std::lock_guard lock(store->mutex);
    store->bindings.clear();
    store->address = QString::fromStdU16String(window->read_text(run::kAddress)).trimmed();
    store->port = QString::fromStdU16String(window->read_text(run::kPort));
    store->started = QDateTime::currentDateTime();
  };
  // Bindings may come in several batches, so they are appended. The lock keeps last_walk() from
  // reading while the list grows.
  recorder.bindings = [store = walk_](const std::vector<snmp::Vb>& bindings) {
    std::lock_guard lock(store->mutex);
    for (const snmp::Vb& vb : bindings) store->bindings.push_back(vb);
  };
  window->run_control().set_walk_recorder(std::move(recorder));
}

// The recorder holds nothing of the menu's but the walk store it shares.
SnapshotMenu::~SnapshotMenu() = default;

// A Compare window already open keeps the dialogs it was given. The new ones must not be null, as
// they are used without a check.
void SnapshotMenu::set_dialogs(std::shared_ptr<SnapshotDialogs> dialogs) { dialogs_ = std::move(dialogs); }

// Builds a separate snapshot under the lock, so the caller may change it or keep it while another
// walk fills the store.
snapshot::Snapshot SnapshotMenu::last_walk() const {
  std::lock_guard lock(walk_->mutex);
  std::vector<snmp::Vb> bindings;
  bindings.reserve(walk_->bindings.size());
  for (std::size_t i = 0; i < walk_->bindings.size(); ++i) bindings.push_back(walk_->bindings[i]);
  return replay::snapshot_of(bindings);
}

// A walk that brought no bindings counts as none.
bool SnapshotMenu::has_last_walk() const {
  std::lock_guard lock(walk_->mutex);
  return !walk_->bindings.empty();
}

// True means the caller must stop; the warning has been shown already.
bool SnapshotMenu::refuse_while_running() {
  if (!window_->run_control().run_active()) return false;
  dialogs_->warn(window_, QStringLiteral("A request is still running: stop it or wait for its end first."));
  return true;
}

void SnapshotMenu::save_walk() {
  if (refuse_while_running()) return;
  if (!has_last_walk()) {
    dialogs_->warn(window_, QStringLiteral("No walk to save: run a Walk first."));
    return;
  }
  QString suggested;
  {
    // The lock ends with this block: the dialog that follows can stay open for long, and
    // last_walk() takes the same mutex itself.
    std::lock_guard lock(walk_->mutex);
    suggested = snapshot_file_name(walk_->address, walk_->port, walk_->started);
  }
  // redact_ carries the choice over to the next save.
  const auto path = dialogs_->save_snapshot_name(window_, suggested, redact_);
  if (!path) return;
  snapshot::Snapshot s = last_walk();
  // Redacts the copy only; the walk in memory stays whole for a later save or comparison.
  if (redact_) snapshot::redact(s, replay::inet_address(mib::current()));
  std::string error;
  if (!snapshot::write_snmprec(utf8(*path), s, error)) {
    dialogs_->warn(window_, QStringLiteral("The snapshot was not saved: %1").arg(QString::fromStdString(error)));
  }
}

void SnapshotMenu::open_snapshot() {
  if (refuse_while_running()) return;
  const auto path = dialogs_->open_snapshot_name(window_, QStringLiteral("Open Snapshot"));
  if (path) open_snapshot_file(*path);
}

// Reading the file and starting the responder, the steps that can fail, come before any field is
// touched, so a failure leaves the present target as it was. Whether a request is running is asked
// by open_snapshot(), not here.
bool SnapshotMenu::open_snapshot_file(const QString& path) {
  snapshot::ReadOptions options;
  const auto names = mib::current();
  options.resolve_name = [names](std::string_view name) { return names->resolve(name); };
  snapshot::ReadResult read = snapshot::read_file(utf8(path), options);
  if (!read.snapshot) {
    dialogs_->warn(window_, QStringLiteral("The snapshot cannot be opened: %1").arg(QString::fromStdString(read.error.text())));
    return false;
  }
  std::string why;
  auto responder = replay::Responder::start(std::move(*read.snapshot), why);
  if (!responder) {
    dialogs_->warn(window_, QStringLiteral("The snapshot cannot be served: %1").arg(QString::fromStdString(why)));
    return false;
  }
  auto* address = qobject_cast<QLineEdit*>(window_->control(run::kAddress));
  auto* port = qobject_cast<QLineEdit*>(window_->control(run::kPort));
  auto* version = qobject_cast<QComboBox*>(window_->control(run::kVersion));
  auto* community = qobject_cast<QLineEdit*>(window_->control(run::kCommunity));
  // Without this, setting the address below would reach field_changed(), and leave_snapshot()
  // would stop the responder just started.
  setting_fields_ = true;
  // Saved only when no snapshot is being served. When one is opened after another, the field holds
  // the first responder's community, and saving that would lose the operator's own.
  if (!responder_ && community) community_before_ = community->text();
  responder_ = std::move(responder);
  if (address) address->setText(QStringLiteral("127.0.0.1"));
  if (port) port->setText(QString::number(responder_->port()));
  if (version) version->setCurrentIndex(0);  // v2c
  if (community) community->setText(QString::fromStdString(responder_->community()));
  setting_fields_ = false;
  file_ = path;
  window_->set_temporary_target(true);  // its port is gone with it: not a device to list
  notice_->setText(QStringLiteral("Target: snapshot %1 (served on 127.0.0.1:%2)")
                       .arg(QFileInfo(path).fileName())
                       .arg(responder_->port()));
  notice_->setToolTip(QStringLiteral("%1\nChange the address, port or version to query a device again.").arg(path));
  notice_->show();
  // Shown last, when the snapshot is already the target: notes do not keep it from being used.
  for (const std::string& note : read.notes) {
    dialogs_->warn(window_, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(note)));
  }
  return true;
}

// Does nothing without a responder, so ordinary edits of the fields pass through. The address,
// port and version stay as they are now; only the community is put back.
void SnapshotMenu::leave_snapshot() {
  if (!responder_) return;
  responder_.reset();
  window_->set_temporary_target(false);
  file_.clear();
  notice_->hide();
  notice_->clear();
  setting_fields_ = true;
  if (auto* community = qobject_cast<QLineEdit*>(window_->control(run::kCommunity))) {
    community->setText(community_before_);
  }
  setting_fields_ = false;
  community_before_.clear();
}

void SnapshotMenu::field_changed() {
  if (!setting_fields_) leave_snapshot();
}

void SnapshotMenu::open_compare() {
  // One Compare window: asked again, the one open comes to the front.
  if (compare_ == nullptr) {
    // The window gets a callback rather than a walk, so each comparison asks for the walk held at
    // that moment.
    compare_ = new CompareWindow(dialogs_, [this] {
      return has_last_walk() ? std::optional<snapshot::Snapshot>(last_walk()) : std::nullopt;
    });
    // Closing frees the window together with the snapshots it has loaded.
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    // The window has no parent to take it down, and its callback uses this menu, so it is closed
    // when the menu goes.
    connect(this, &QObject::destroyed, compare_.data(), &QWidget::close);
  }
  show_over(compare_, window_);
}

}  // namespace app
