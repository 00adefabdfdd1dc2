#include "main_window.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "about_box.h"
#include "address_port.h"
#include "app_icon.h"
#include "caption_strip.h"
#include "devices/devices_menu.h"
#include "discover/discover_menu.h"
#include "find/find_bar.h"
#include "form/request_form.h"
#include "mib/mib_actions.h"
#include "mib/mib_panel.h"
#include "mib/mib_text.h"
#include "modules/modules_window.h"
#include "notify/tools_menu.h"
#include "panes/output_panes.h"
#include "panes/result_pane.h"
#include "panes/save_lines.h"
#include "panes/status_line.h"
#include "recent/recent_list.h"
#include "run/controls.h"
#include "save_file.h"
#include "send/send_menu.h"
#include "set/set_menu.h"
#include "settings.h"
#include "snapshots/snapshot_menu.h"
#include "table/table_opener.h"
#include "texts.h"
#include "v3/v3_menu.h"
#include "watch/watch_opener.h"
#include "walk/fast_walk_box.h"
#include "window_keys.h"
#include "window_link.h"

namespace app {

namespace {

// The dialog's own area: it lays its controls out again whenever its size changes.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, std::function<void()> on_resize) : QWidget(parent), on_resize_(std::move(on_resize)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    on_resize_();
  }

 private:
  std::function<void()> on_resize_;
};

// The controls that disable_inputs / enable_inputs switch, in that order.
constexpr int kInputs[] = {
    run::kAddress,      run::kPort,        run::kPortUpDown,  run::kVersion,        run::kCommunity,
    run::kAuthProtocol, run::kAuthUser,    run::kAuthPassword, run::kPrivProtocol,  run::kPrivPassword,
    run::kContext,      run::kTimeout,     run::kTimeoutUpDown, run::kRequestType,  run::kOid,
    run::kSaveToFile,   run::kClear,       run::kSubtreeOnly, run::kMaxRepetitions, run::kFastWalk,
};

}  // namespace

MainWindow::MainWindow(std::shared_ptr<Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()),
      link_(new WindowLink(this)),
      control_(std::make_unique<run::RunControl>(*link_)) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(kProductTitle);
  setWindowIcon(app_icon());

  // The MIB modules load in the background (from reload on); until they are in, no names.
  mibs_ = new MibModules(this, dialogs_);
  connect(mibs_, &MibModules::load_started, this, [this] {
    if (mib_panel_) mib_panel_->set_loading(true);
  });
  connect(mibs_, &MibModules::loaded, this, &MainWindow::mibs_loaded);
  build_controls();
  table_opener_ = new TableOpener(this, dialogs_);
  // "Open as Table" of the MIB panel and of the MIB menu.
  connect(this, &MainWindow::open_as_table_requested, table_opener_, &TableOpener::open);
  new WatchOpener(this, dialogs_);  // "Watch" in the menus
  control_->clear_stop_requested();
  form_->fill_defaults();
  menus_ = build_menus(*this, *menu_bar_);
  new SnapshotMenu(this);  // File > Save Walk as Snapshot, Open Snapshot, Compare
  add_tools_menu(this, menu_bar_, dialogs_);  // app/notify/tools_menu.h
  new SetMenu(this);  // Tools > Set..., and Set... in the context menus
  new V3Menu(this, dialogs_);  // Tools > Check SNMPv3..., SNMPv3 Users...
  new SendMenu(this);  // Tools > Send Notification..., and on a notification in the MIB tree
  new DevicesMenu(this);  // File > Devices..., Save as Device..., Credential Sets...
  new DiscoverMenu(this);  // Tools > Discover..., Ask Many Devices... (over the saved devices)
  new MibActions(this);  // Get, GetNext, Walk from the MIB panel; Show in MIB Tree
  new ModulesMenu(this);  // MIB > Modules…: the modules loaded; remove a file or folder
  recent_ = new RecentList(this, menus_.recent);  // File > Recent Devices, and the address field's arrow
  // A settings file that cannot be written is said once, over the window.
  Settings::set_warning_handler([window = QPointer<MainWindow>(this)](const QString& message) {
    if (!window) return;
    QTimer::singleShot(0, window, [window, message] {
      if (window) window->dialogs_->warn(window, message);
    });
  });
  keys_ = new WindowKeys(this);
  set_start_size();
  mibs_->reload();
  restore_mib_panel();
  control(run::kAddress)->setFocus();
}

MainWindow::~MainWindow() {
  delete keys_;
  keys_ = nullptr;
  // Nothing of a run reaches the window from now on, and a run on its way
  // ends (its wait for the window, and for an answer, ends at once); then
  // its thread is waited for, and the link goes.
  link_->detach();
  // The find bar's count reads run control's lines on a thread: it ends first.
  find_bar_->lines_cleared();
  control_.reset();
  delete link_;
  link_ = nullptr;
}

void MainWindow::build_controls() {
  // Across the top, as a caption would be: the strip, then the menu bar.
  auto* top = new QWidget(this);
  auto* top_layout = new QVBoxLayout(top);
  top_layout->setContentsMargins(0, 0, 0, 0);
  top_layout->setSpacing(0);
  auto* caption = new CaptionStrip(kProductTitle, QUrl(maker_url()), [this](const QUrl& url) { open_link(url); }, top);
  menu_bar_ = new QMenuBar(top);
  top_layout->addWidget(caption);
  top_layout->addWidget(menu_bar_);
  setMenuWidget(top);
  // Below them the MIB panel (when shown) and the dialog's own area, with a
  // splitter between them.
  body_ = new QSplitter(Qt::Horizontal, this);
  body_->setObjectName(QStringLiteral("mibSplitter"));
  body_->setChildrenCollapsible(false);
  client_ = new ClientArea(body_, [this] { relayout_panes(); });
  client_->setObjectName(QStringLiteral("clientArea"));
  body_->addWidget(client_);
  body_->setStretchFactor(0, 1);
  setCentralWidget(body_);

  // The request's fields stand in a form that scrolls when the window is
  // smaller than its start-up size; at that size and larger it shows whole.
  form_area_ = new QScrollArea(client_);
  form_area_->setObjectName(QStringLiteral("formArea"));
  form_area_->setFrameShape(QFrame::NoFrame);
  form_area_->setFocusPolicy(Qt::NoFocus);
  form_area_->setWidgetResizable(false);
  TemplatePlacer p(client_->font(), controls_);
  initial_client_size_ = QSize(p.units().x(583), p.units().y(349));
  form_ = new RequestForm(form_area_, p, controls_);
  fast_walk_ = new FastWalkBox(form_->fast_walk_box(), form_->repetitions_field(),
                               [this] { return mib_tree()->store_ptr(); }, this);
  // What stands right of the form.
  auto* save = p.button(client_, QStringLiteral("Save to File"), run::kSaveToFile, 300, 308, 68, 14);
  clear_ = p.button(client_, QStringLiteral("Clear"), run::kClear, 372, 308, 50, 14);
  panes_ = new OutputPanes(client_, p, *control_, [this] { return pane_form(); });
  selectable_pane_ = panes_->selectable();
  running_pane_ = panes_->running();
  line_editor_ = panes_->line_editor();
  initial_pane_rect_ = running_pane_->geometry();
  // Under the panes: what the selected line's OID names, or why a run failed.
  status_line_ = new StatusLine(client_);
  p.place(status_line_, 0, 301, 326, 266, 10);
  initial_status_rect_ = status_line_->geometry();
  start_ = p.button(client_, QStringLiteral("Start"), run::kStart, 300, 21, 50, 14);
  stop_ = p.button(client_, QStringLiteral("Stop"), run::kStop, 301, 21, 50, 14);
  initial_start_rect_ = start_->geometry();
  initial_stop_rect_ = stop_->geometry();
  stop_->hide();  // shown only while a request runs
  initial_save_rect_ = save->geometry();
  initial_clear_rect_ = clear_->geometry();
  build_find_bar();
  panes_->set_find_bar(find_bar_);

  connect(start_, &QPushButton::clicked, this, [this] { start_request(); });
  connect(stop_, &QPushButton::clicked, this, [this] { control_->request_stop(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    // Only a press of the button itself clears, never a key meant for another control.
    if (clear_->hasFocus()) clear_panes();
  });
  connect(save, &QPushButton::clicked, this, &MainWindow::save_output);
  connect(selectable_pane_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::update_status_line);
  connect(selectable_pane_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &MainWindow::update_status_line);
  connect(form_->oid_field(), &QLineEdit::textChanged, this, &MainWindow::update_table_action);
}

void MainWindow::mibs_loaded() {
  if (mib_panel_) {
    mib_panel_->set_tree(mib_tree());
    mib_panel_->set_loading(mib_loading());
  }
  update_status_line();
  update_table_action();
}

void MainWindow::update_table_action() {
  menus_.open_as_table->setEnabled(table_to_open(mib_tree()->store_ptr(), form_->oid_field()->text()).has_value());
}

void MainWindow::open_oid_field_as_table() {
  if (const auto oid = table_to_open(mib_tree()->store_ptr(), form_->oid_field()->text())) emit open_as_table_requested(*oid);
}

void MainWindow::start_request() { start_request(run_options()); }

void MainWindow::start_request(const run::RunOptions& options) {
  if (!start_->isVisible() || !start_->isEnabled()) return;
  recent_->run_starting();
  focus_before_run_ = QApplication::focusWidget();
  control_->start_run(options);
  recent_->run_started(control_->run_active() && !temporary_target_);
}

void MainWindow::request_ended() {
  recent_->run_ended();
  // Once the window is idle again (the panes are back in view).
  if (focus_before_run_) {
    QTimer::singleShot(0, this, [this, widget = focus_before_run_] {
      if (widget && widget->isVisible() && widget->isEnabled() && !control_->run_active()) widget->setFocus();
    });
    focus_before_run_.clear();
  }
}

void MainWindow::show_recent_list() { recent_->show_list(); }

void MainWindow::update_status_line() {
  int row = selectable_pane_->currentRow();
  if (row >= 0 && !selectable_pane_->is_selected(row)) {
    // The first selected row.
    row = -1;
    for (const QItemSelectionRange& range : selectable_pane_->selectionModel()->selection())
      if (row < 0 || range.top() < row) row = range.top();
  }
  status_line_->show_text(row >= 0 ? describe_pane_line(mib_tree()->store(), *selectable_pane_, row, *control_)
                                   : run_failure_);
  relayout_panes();  // a longer text may need another line
}

// A selected line keeps its description; the sentence is stored and appears once nothing is
// selected.
void MainWindow::show_failure_reason(const QString& sentence) {
  run_failure_ = sentence;
  update_status_line();
}

std::u16string MainWindow::read_text(int number) const {
  QWidget* widget = control(number);
  QString text;
  if (auto* e = qobject_cast<QLineEdit*>(widget))
    text = e->text();
  else if (auto* c = qobject_cast<QComboBox*>(widget))
    text = c->currentIndex() < 0 ? QString() : c->currentText();
  else if (auto* l = qobject_cast<QLabel*>(widget))
    text = l->text();
  else if (auto* b = qobject_cast<QPushButton*>(widget))
    text = b->text();
  // The OID and address fields are read whole; any other control yields at most 79 units.
  if (number == run::kOid || number == run::kAddress) return text.toStdU16String();
  return text.left(kMaxFieldUnits).toStdU16String();
}

void MainWindow::set_text(int number, const QString& text) {
  QWidget* widget = control(number);
  if (auto* e = qobject_cast<QLineEdit*>(widget)) {
    e->setText(text);
  } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
    const int index = c->findText(text);
    if (index >= 0) c->setCurrentIndex(index);
  }
}

void MainWindow::warn(const QString& text) { dialogs_->warn(this, text); }

void MainWindow::set_control_enabled(int number, bool on) {
  if (QWidget* widget = control(number)) widget->setEnabled(on);
}

void MainWindow::set_control_visible(int number, bool on) {
  if (number == run::kSelectablePane || number == run::kRunningPane) panes_->flush();
  if (QWidget* widget = control(number)) widget->setVisible(on);
}

void MainWindow::disable_inputs() {
  for (int number : kInputs) set_control_enabled(number, false);
}

void MainWindow::enable_inputs() {
  for (int number : kInputs) set_control_enabled(number, true);
  form_->apply_version();
  request_ended();
}

void MainWindow::clear_panes() {
  panes_->clear();
  run_failure_.clear();
  update_status_line();
  repaint();
}

void MainWindow::save_output() {
  const std::optional<QString> path = dialogs_->save_file_name(this);
  if (!path) return;
  if (file_exists_for_reading(*path) && !dialogs_->confirm_overwrite(this)) return;
  QString reason;
  if (save_kept_lines(this, *control_, pane_form(), *path, &reason) == SavedLines::failed) {
    dialogs_->warn(this, QStringLiteral("The output could not be saved to the file\n%1\n%2")
                             .arg(QDir::toNativeSeparators(*path), reason));
  }
}

void MainWindow::show_about() {
  AboutBox box(QUrl(maker_url()), [this](const QUrl& url) { open_link(url); }, this);
  box.exec();
}

// The caption strip and the About box both open their link through here, so dialogs_ decides what
// happens to either.
void MainWindow::open_link(const QUrl& url) { dialogs_->open_url(url); }

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (QApplication::focusWidget() != selectable_pane_) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("paneMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(kCopyItem);
  connect(copy, &QAction::triggered, panes_, &OutputPanes::copy_selection);
  emit pane_menu_opening(menu);
  menu->popup(event->globalPos());
}

}  // namespace app
