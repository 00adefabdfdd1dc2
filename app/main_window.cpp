#include "main_window.h"

#include <algorithm>
#include <functional>

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "about_box.h"
#include "address_port.h"
#include "app_icon.h"
#include "caption_strip.h"
#include "devices/devices_menu.h"
#include "dialog_units.h"
#include "find/find_bar.h"
#include "mib_actions.h"
#include "modules/modules_window.h"
#include "mib_panel.h"
#include "mib_text.h"
#include "notify/tools_menu.h"
#include "ops/v3/usm_setup.h"
#include "panes/result_pane.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/settings.h"
#include "panes/long_task.h"
#include "save_file.h"
#include "send/send_menu.h"
#include "set/set_menu.h"
#include "snmp/device_address.h"
#include "snapshots/snapshot_menu.h"
#include "table_opener.h"
#include "v3/v3_menu.h"
#include "watch/watch_opener.h"
#include "texts.h"
#include "up_down.h"
#include "walk/fast_walk_box.h"
#include "window_keys.h"
#include "window_link.h"

namespace app {

namespace {

// What a field other than the OID takes: it stops taking input there, so
// what is shown is what a run uses.
constexpr int kMaxFieldUnits = 79;
constexpr int kFlushMs = 100;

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

// The SNMPv3 labels and fields, in the order apply_version switches them.
constexpr int kV3Controls[] = {
    run::kAuthProtocolLabel, run::kAuthProtocol, run::kAuthUserLabel,    run::kAuthUser,
    run::kAuthPasswordLabel, run::kAuthPassword, run::kPrivProtocolLabel, run::kPrivProtocol,
    run::kPrivPasswordLabel, run::kPrivPassword,
};

// What "None" as the authentication protocol greys out.
constexpr int kNoAuthGreys[] = {
    run::kAuthPasswordLabel, run::kAuthPassword,     run::kPrivProtocolLabel,
    run::kPrivProtocol,      run::kPrivPasswordLabel, run::kPrivPassword,
};

}  // namespace

MainWindow::MainWindow(std::shared_ptr<Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()),
      link_(new WindowLink(this)),
      control_(std::make_unique<run::RunControl>(*link_)) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(kProductTitle);
  setWindowIcon(app_icon());

  // Lines reach the panes in batches, at most every kFlushMs: a view that
  // re-laid out its 100 000 entries for every block would fall behind a walk.
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushMs);
  connect(&flush_timer_, &QTimer::timeout, this, &MainWindow::flush_panes);

  build_controls();
  table_opener_ = new TableOpener(this, dialogs_);
  // "Open as Table" of the MIB panel and of the MIB menu.
  connect(this, &MainWindow::open_as_table_requested, table_opener_, &TableOpener::open);
  new WatchOpener(this, dialogs_);  // "Watch" in the menus
  init_controls();
  menus_ = build_menus(*this, *menu_bar_);
  new SnapshotMenu(this);  // File > Save Walk as Snapshot, Open Snapshot, Compare
  add_tools_menu(this, menu_bar_, dialogs_);  // app/notify/tools_menu.h
  new SetMenu(this);  // Tools > Set..., and Set... in the context menus
  new V3Menu(this, dialogs_);  // Tools > Check SNMPv3..., SNMPv3 Users...
  new SendMenu(this);  // Tools > Send Notification..., and on a notification in the MIB tree
  new DevicesMenu(this);  // File > Devices..., Save as Device..., Credential Sets...
  new MibActions(this);  // Get, GetNext, Walk from the MIB panel; Show in MIB Tree
  new ModulesMenu(this);  // MIB > Modules…: the modules loaded; remove a file or folder
  build_recent_button();
  // A settings file that cannot be written is said once, over the window.
  Settings::set_warning_handler([window = QPointer<MainWindow>(this)](const QString& message) {
    if (!window) return;
    QTimer::singleShot(0, window, [window, message] {
      if (window) window->dialogs_->warn(window, message);
    });
  });
  keys_ = new WindowKeys(this);
  set_start_size();

  // The MIB modules load in the background; until they are in, no names.
  mib_tree_ = MibTree::build(nullptr);
  mib_loader_ = new MibLoader(this);
  connect(mib_loader_, &MibLoader::loaded, this, &MainWindow::mibs_loaded);
  mib_sources_ = MibSources::remembered();
  start_mib_load();
  restore_mib_panel();
  controls_.value(run::kAddress)->setFocus();
}

MainWindow::~MainWindow() {
  delete keys_;
  keys_ = nullptr;
  // Nothing of a run reaches the window from now on, and a run on its way
  // ends (its wait for the window, and for an answer, ends at once); then
  // its thread is waited for, and the link goes.
  link_->detach();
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
  caption_ = new CaptionStrip(kProductTitle, QUrl(maker_url()), [this](const QUrl& url) { open_link(url); }, top);
  menu_bar_ = new QMenuBar(top);
  top_layout->addWidget(caption_);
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
  form_ = new QWidget;
  form_->setObjectName(QStringLiteral("form"));
  form_area_->setWidget(form_);
  form_area_->viewport()->setAutoFillBackground(false);
  form_->setAutoFillBackground(false);

  const DialogUnits du(client_->font());
  initial_client_size_ = QSize(du.x(583), du.y(349));
  QWidget* previous = nullptr;
  QWidget* into = form_;  // the form's fields first, then what stands right of them

  auto place = [&](QWidget* widget, int number, int x, int y, int w, int h) {
    widget->setGeometry(du.rect(x, y, w, h));
    if (number != 0) {
      widget->setObjectName(QStringLiteral("control%1").arg(number));
      controls_.insert(number, widget);
    }
    if (widget->focusPolicy() != Qt::NoFocus) {
      if (previous) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  };
  auto label = [&](const QString& text, int number, int x, int y, int w, int h,
                   Qt::Alignment align = Qt::AlignRight) {
    auto* l = new QLabel(text, into);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align | Qt::AlignVCenter);
    place(l, number, x, y, w, h);
    // A font wider than the template's would cut the text: a right-aligned
    // label grows to the left, keeping its right edge beside its field (and
    // only when the window's edge is reached, into the gap before the field).
    const int needed = l->fontMetrics().horizontalAdvance(text) + 2;
    if (needed > l->width()) {
      const QRect r = l->geometry();
      if (align & Qt::AlignRight) {
        const int left = std::max(0, r.right() + 1 - needed);
        l->setGeometry(left, r.y(), std::max(needed, r.right() + 1 - left), r.height());
      } else {
        l->setGeometry(r.x(), r.y(), needed, r.height());
      }
    }
    return l;
  };
  auto edit = [&](int number, int x, int y, int w, int h, bool password = false) {
    auto* e = new QLineEdit(into);
    if (password) e->setEchoMode(QLineEdit::Password);
    // The OID field takes any OID up to 128 sub-identifiers, however long its
    // text; the line editor shows a whole output line.
    if (number == run::kAddress) {
      e->setMaxLength(static_cast<int>(snmp::kMaxAddressText));  // a host name of 253 bytes and more fits
    } else if (number != run::kOid && number != run::kLineEditor) {
      e->setMaxLength(kMaxFieldUnits);
    }
    place(e, number, x, y, w, h);
    return e;
  };
  auto list = [&](int number, int x, int y, int w, const QStringList& items) {
    auto* c = new QComboBox(into);
    c->setEditable(false);
    c->addItems(items);
    c->setCurrentIndex(-1);
    // The closed box is as high as an edit field and a little more.
    place(c, number, x, y, w, 14);
    return c;
  };
  auto button = [&](const QString& text, int number, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, into);
    // Enter presses the button that has the focus, as Space does. No button
    // is the default one, so Enter in a field presses none.
    b->setAutoDefault(true);
    b->setDefault(false);
    place(b, number, x, y, w, h);
    return b;
  };

  label(QStringLiteral("Device IP/Port"), 0, 34, 25, 66, 8);
  edit(run::kAddress, 105, 23, 130, 12);
  port_ = edit(run::kPort, 239, 23, 29, 12);
  port_up_down_ = new UpDown(into);
  place(port_up_down_, run::kPortUpDown, 269, 23, 11, 13);
  label(QStringLiteral("SNMP Version"), 0, 34, 59, 66, 8);
  version_ = list(run::kVersion, 105, 57, 60, {});
  label(QStringLiteral("Community String"), run::kCommunityLabel, 34, 79, 66, 8);
  edit(run::kCommunity, 105, 77, 174, 12, true);
  label(QStringLiteral("Context:"), 0, 34, 98, 66, 8);
  edit(run::kContext, 105, 96, 174, 12);
  label(QStringLiteral("Authetication Protocol"), run::kAuthProtocolLabel, 21, 138, 79, 8);
  auth_protocol_ = list(run::kAuthProtocol, 105, 136, 60, {});
  label(QStringLiteral("Authentication Username"), run::kAuthUserLabel, 17, 156, 83, 8);
  edit(run::kAuthUser, 105, 154, 174, 12);
  label(QStringLiteral("Authentication Password"), run::kAuthPasswordLabel, 17, 174, 83, 8);
  edit(run::kAuthPassword, 105, 172, 174, 12, true);
  label(QStringLiteral("Privacy Protocol"), run::kPrivProtocolLabel, 34, 194, 66, 8);
  priv_protocol_ = list(run::kPrivProtocol, 105, 192, 60, {});
  label(QStringLiteral("Privacy Password"), run::kPrivPasswordLabel, 34, 213, 66, 8);
  edit(run::kPrivPassword, 105, 211, 174, 12, true);
  label(QStringLiteral("Timeout"), 0, 34, 254, 66, 8);
  timeout_ = edit(run::kTimeout, 105, 253, 30, 12);
  timeout_up_down_ = new UpDown(into);
  place(timeout_up_down_, run::kTimeoutUpDown, 136, 253, 11, 13);
  label(QStringLiteral("sec"), 0, 149, 254, 14, 8, Qt::AlignLeft);
  label(QStringLiteral("Request Type"), run::kRequestTypeLabel, 34, 275, 66, 8);
  request_type_ = list(run::kRequestType, 105, 273, 60, {});
  subtree_only_ = new QCheckBox(QStringLiteral("Subtree only"), into);
  subtree_only_->setToolTip(QStringLiteral("A Walk ends at the first OID outside the OID's subtree"));
  place(subtree_only_, run::kSubtreeOnly, 171, 274, 90, 12);
  label(QStringLiteral("OID"), 0, 34, 294, 66, 8);
  edit(run::kOid, 105, 292, 174, 12);
  label(QStringLiteral("Max Reps"), 0, 34, 313, 66, 8);
  QLineEdit* repetitions = edit(run::kMaxRepetitions, 105, 311, 30, 12);
  auto* fast = new QCheckBox(QStringLiteral("Fast walk"), into);
  place(fast, run::kFastWalk, 171, 311, 90, 12);
  fast_walk_ = new FastWalkBox(fast, repetitions, [this] { return mib_tree_->store_ptr(); }, this);
  into = client_;
  button(QStringLiteral("Save to File"), run::kSaveToFile, 300, 308, 68, 14);
  clear_ = button(QStringLiteral("Clear"), run::kClear, 372, 308, 50, 14);
  line_editor_ = edit(run::kLineEditor, 365, 221, 160, 14);

  selectable_pane_ = new ResultPane(true, new PaneModel(*control_, [this] { return pane_form(); }, this), client_);
  selectable_pane_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  running_pane_ = new ResultPane(false, new PaneModel(*control_, [this] { return pane_form(); }, this), client_);
  running_pane_->setSelectionMode(QAbstractItemView::SingleSelection);
  place(selectable_pane_, run::kSelectablePane, 301, 37, 266, 269);
  place(running_pane_, run::kRunningPane, 301, 37, 266, 269);
  initial_pane_rect_ = running_pane_->geometry();
  // Under the panes: what the selected line's OID names, or why a run failed.
  status_line_ = new StatusLine(client_);
  place(status_line_, 0, 301, 326, 266, 10);
  initial_status_rect_ = status_line_->geometry();
  start_ = button(QStringLiteral("Start"), run::kStart, 300, 21, 50, 14);
  stop_ = button(QStringLiteral("Stop"), run::kStop, 301, 21, 50, 14);
  initial_start_rect_ = start_->geometry();
  initial_stop_rect_ = stop_->geometry();
  // As the template leaves them: the running pane and Stop are shown only while a request runs.
  running_pane_->hide();
  stop_->hide();
  // The line editor lies over the panes when it is shown.
  line_editor_->raise();
  initial_save_rect_ = controls_.value(run::kSaveToFile)->geometry();
  initial_clear_rect_ = clear_->geometry();
  build_find_bar();

  connect(port_, &QLineEdit::textChanged, this, [this] { guard_number(port_, port_up_down_, 65535); });
  show_port_of_address(static_cast<QLineEdit*>(controls_.value(run::kAddress)), port_);
  connect(timeout_, &QLineEdit::textChanged, this, [this] { guard_number(timeout_, timeout_up_down_, 200); });
  connect(port_up_down_, &UpDown::stepped, this, [this](int position) { port_->setText(QString::number(position)); });
  connect(timeout_up_down_, &UpDown::stepped, this,
          [this](int position) { timeout_->setText(QString::number(position)); });
  connect(version_, &QComboBox::currentIndexChanged, this, [this] { apply_version(); });
  connect(auth_protocol_, &QComboBox::currentIndexChanged, this, [this] {
    if (auth_protocol_->isEnabled()) apply_version();
  });

  connect(start_, &QPushButton::clicked, this, [this] { start_request(); });
  connect(stop_, &QPushButton::clicked, this, [this] { control_->request_stop(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    // Only a press of the button itself clears, never a key meant for another control.
    if (clear_->hasFocus()) clear_panes();
  });
  connect(static_cast<QPushButton*>(controls_.value(run::kSaveToFile)), &QPushButton::clicked, this,
          &MainWindow::save_output);
  connect(selectable_pane_, &ResultPane::row_activated, this, [this] { open_line_editor(); });
  connect(selectable_pane_->selectionModel(), &QItemSelectionModel::selectionChanged, line_editor_, &QWidget::hide);
  connect(selectable_pane_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::update_status_line);
  connect(selectable_pane_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &MainWindow::update_status_line);
  for (ResultPane* p : {selectable_pane_, running_pane_})
    connect(p, &ResultPane::copy_requested, this, [this, p] { copy_lines(p); });
  subtree_only_->setChecked(Settings::subtree_only());
  connect(subtree_only_, &QCheckBox::toggled, this, [](bool on) { Settings::set_subtree_only(on); });
  connect(static_cast<QLineEdit*>(controls_.value(run::kOid)), &QLineEdit::textChanged, this,
          &MainWindow::update_table_action);
}

void MainWindow::start_mib_load() {
  mib_loader_->start(mib_sources_.options());
  if (mib_panel_) mib_panel_->set_loading(true);
  emit mib_tree_changed();
}

void MainWindow::mibs_loaded(std::shared_ptr<const MibTree> tree) {
  mib_tree_ = std::move(tree);
  mib::set_current(mib_tree_->store_ptr());
  if (mib_panel_) {
    mib_panel_->set_tree(mib_tree_);
    mib_panel_->set_loading(mib_loading());
  }
  update_status_line();
  update_table_action();
  emit mib_tree_changed();
}

void MainWindow::set_mib_store(std::shared_ptr<const mib::Store> store) { mibs_loaded(MibTree::build(std::move(store))); }

void MainWindow::load_mib_file() {
  const std::optional<QString> path = dialogs_->mib_file_name(this);
  if (!path) return;
  MibSources sources = mib_sources_;
  if (const QString file = QFileInfo(*path).absoluteFilePath(); !sources.files.contains(file)) sources.files.append(file);
  set_mib_sources(std::move(sources));
}

void MainWindow::load_mib_folder() {
  const std::optional<QString> path = dialogs_->mib_folder_name(this);
  if (!path) return;
  MibSources sources = mib_sources_;
  if (const QString dir = QFileInfo(*path).absoluteFilePath(); !sources.folders.contains(dir)) sources.folders.append(dir);
  set_mib_sources(std::move(sources));
}

void MainWindow::set_mib_sources(MibSources sources) {
  mib_sources_ = std::move(sources);
  mib_sources_.remember();
  start_mib_load();
}

bool MainWindow::table_hook_connected() const {
  return isSignalConnected(QMetaMethod::fromSignal(&MainWindow::open_as_table_requested));
}

void MainWindow::update_table_action() {
  const QString text = static_cast<QLineEdit*>(control(run::kOid))->text();
  menus_.open_as_table->setEnabled(table_hook_connected() && table_to_open(mib_tree_->store_ptr(), text));
}

void MainWindow::open_oid_field_as_table() {
  const QString text = static_cast<QLineEdit*>(control(run::kOid))->text();
  if (const auto oid = table_to_open(mib_tree_->store_ptr(), text)) emit open_as_table_requested(*oid);
}

void MainWindow::update_status_line() {
  int row = selectable_pane_->currentRow();
  if (row >= 0 && !selectable_pane_->selectionModel()->isRowSelected(row, QModelIndex())) {
    // The first selected row.
    row = -1;
    for (const QItemSelectionRange& range : selectable_pane_->selectionModel()->selection())
      if (row < 0 || range.top() < row) row = range.top();
  }
  status_line_->show_text(row >= 0 ? describe_pane_line(mib_tree_->store(), *selectable_pane_, row, *control_)
                                   : run_failure_);
  relayout_panes();  // a longer text may need another line
}

void MainWindow::show_failure_reason(const QString& sentence) {
  run_failure_ = sentence;
  update_status_line();
}

void MainWindow::init_controls() {
  control_->clear_stop_requested();
  start_->show();
  stop_->hide();
  line_editor_->hide();
  // Every protocol the engine has, "MD5" first and selected; "None" is noAuthNoPriv.
  for (std::string_view name : ops::kAuthProtocolNames) auth_protocol_->addItem(QString::fromLatin1(name));
  auth_protocol_->setCurrentIndex(0);
  version_->addItems({QStringLiteral("v2c"), QStringLiteral("v3"), QStringLiteral("v1")});
  version_->setCurrentIndex(0);
  port_->setText(QStringLiteral("161"));
  for (std::string_view name : ops::kPrivProtocolNames) priv_protocol_->addItem(QString::fromLatin1(name));
  priv_protocol_->setCurrentIndex(0);
  port_up_down_->set_range(1, 65535);
  port_up_down_->set_position(161);
  timeout_up_down_->set_range(1, 200);
  timeout_up_down_->set_position(1);
  timeout_->setText(QStringLiteral("1"));
  set_control_enabled(run::kCommunityLabel, false);
  set_control_enabled(run::kCommunity, false);
  request_type_->addItems(
      {QStringLiteral("Get"), QStringLiteral("GetNext"), QStringLiteral("GetBulk"), QStringLiteral("Walk")});
  request_type_->setCurrentIndex(3);
  apply_version();
}

QWidget* MainWindow::control(int number) const { return controls_.value(number, nullptr); }

ResultPane* MainWindow::pane(int number) const {
  if (number == run::kSelectablePane) return selectable_pane_;
  if (number == run::kRunningPane) return running_pane_;
  return nullptr;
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
  if (number == run::kSelectablePane || number == run::kRunningPane) flush_panes();
  if (QWidget* widget = control(number)) widget->setVisible(on);
}

MainWindow::PaneBuffer* MainWindow::buffer(int number) {
  if (number == run::kSelectablePane) return &buffers_[0];
  if (number == run::kRunningPane) return &buffers_[1];
  return nullptr;
}

int MainWindow::pane_count(int number) const {
  ResultPane* p = pane(number);
  if (!p) return 0;
  const PaneBuffer& b = buffers_[number == run::kSelectablePane ? 0 : 1];
  int rows = p->count();
  if (b.kept_end > 0 && p->lines()->shows_kept()) {
    const std::size_t end = b.kept_end;
    rows = static_cast<int>(pane_form().names ? control_->kept_rows(end) : end);
  }
  return rows + static_cast<int>(b.pending.size());
}

bool MainWindow::add_pane_line(int number, const std::u16string& line) {
  PaneBuffer* b = buffer(number);
  if (!b) return false;
  if (b->kept_end > 0) flush_panes();  // the lines stay in their order
  b->pending.push_back(line);
  schedule_flush();
  return true;
}

void MainWindow::show_kept_lines(std::size_t end) {
  for (PaneBuffer& b : buffers_) {
    if (!b.pending.empty()) flush_panes();
    b.kept_end = std::max(b.kept_end, end);
  }
  schedule_flush();
}

PaneForm MainWindow::pane_form() const {
  PaneForm form;
  if (names_in_lines()) form.names = mib_tree_->store_ptr();
  form.form.units = units_in_values();
  return form;
}

void MainWindow::select_pane_line(int number, int index) {
  PaneBuffer* b = buffer(number);
  if (!b || index < 0 || index >= pane_count(number)) return;
  b->select = index;
  schedule_flush();
}

void MainWindow::scroll_pane_to_bottom(int number) {
  flush_panes();
  ResultPane* p = pane(number);
  if (!p) return;
  // The operator is looking at a match: the end of the run leaves it in view.
  if (p == selectable_pane_ && find_bar_->holding_view()) {
    p->setCurrentRow(find_bar_->current_row(), QItemSelectionModel::ClearAndSelect);
    p->scroll_to_row(find_bar_->current_row(), QAbstractItemView::PositionAtCenter);
    return;
  }
  p->scrollToBottom();
}

void MainWindow::schedule_flush() {
  if (!flush_timer_.isActive()) flush_timer_.start();
}

void MainWindow::flush_panes() {
  flush_timer_.stop();
  for (ResultPane* p : {selectable_pane_, running_pane_}) {
    PaneBuffer* b = &buffers_[p == selectable_pane_ ? 0 : 1];
    const int first = p->count();
    if (b->kept_end > 0) {
      p->lines()->show_kept(b->kept_end);
      b->kept_end = 0;
    }
    for (const std::u16string& line : b->pending) p->lines()->add_own(line);
    b->pending.clear();
    if (p == selectable_pane_ && p->count() > first) find_bar_->lines_added(first, p->count() - first);
    // While the operator looks at a match, new lines leave the view where it is.
    if (b->select >= 0 && !(p == running_pane_ && find_bar_->holding_view())) {
      p->setCurrentRow(b->select, QItemSelectionModel::ClearAndSelect);
      p->scroll_to_row(b->select);
    }
    b->select = -1;
  }
}

void MainWindow::apply_version() {
  const bool v3 = version_->currentIndex() == 1;
  for (int number : kV3Controls) set_control_enabled(number, v3);
  // noAuthNoPriv sends no pass phrase and no privacy.
  if (v3 && auth_protocol_->currentText() == QStringLiteral("None")) {
    for (int number : kNoAuthGreys) set_control_enabled(number, false);
  }
  set_control_enabled(run::kCommunityLabel, !v3);
  set_control_enabled(run::kCommunity, !v3);
}

void MainWindow::disable_inputs() {
  for (int number : kInputs) set_control_enabled(number, false);
}

void MainWindow::enable_inputs() {
  for (int number : kInputs) set_control_enabled(number, true);
  apply_version();
  request_ended();
}

void MainWindow::guard_number(QLineEdit* field, UpDown* up_down, int highest) {
  const std::u16string text = read_text(field == port_ ? run::kPort : run::kTimeout);
  int value = 1;  // an emptied field counts as 1; its text stays empty
  if (!text.empty()) {
    const auto parsed = run::parse_int(text);
    if (!parsed) return;  // no number in it: nothing to hold to the bounds
    value = *parsed;
    if (value > highest) {
      value = highest;
      field->setText(QString::number(highest));
    } else if (value < 1) {
      value = 1;
      field->setText(QStringLiteral("1"));
    }
  }
  up_down->set_position(value);
}

void MainWindow::clear_panes() {
  flush_timer_.stop();
  for (PaneBuffer& b : buffers_) {
    b.pending.clear();
    b.kept_end = 0;
    b.select = -1;
  }
  selectable_pane_->clear_lines();
  running_pane_->clear_lines();
  find_bar_->lines_cleared();
  run_failure_.clear();
  update_status_line();
  repaint();
}

void MainWindow::select_all_lines() {
  flush_panes();
  selectable_pane_->selectAll();
}

void MainWindow::copy_selection() {
  flush_panes();
  copy_lines(selectable_pane_);
}

void MainWindow::copy_lines(ResultPane* pane) {
  const auto rows = static_cast<std::size_t>(pane->selected_count());
  if (rows < 20000 || !pane->lines()->shows_kept()) {
    QApplication::clipboard()->setText(pane->selected_text());
    return;
  }
  // Many lines: made on a thread, a slice at a time, with Stop.
  QString text;
  const auto ranges = pane->selected_ranges();
  const PaneForm form = pane->lines()->form();
  const bool finished = run_long_task(this, QStringLiteral("Copying the lines..."), rows, [&](TaskProgress& progress) {
    std::size_t done = 0;
    for (const auto& [top, bottom] : ranges) {
      for (std::size_t at = top; at <= bottom && !progress.stop.load(); at += 16384) {
        const std::size_t count = std::min<std::size_t>(16384, bottom - at + 1);
        pane->lines()->read(at, count, form, [&text](std::size_t, std::u16string_view line) {
          text += QStringView(line.data(), static_cast<qsizetype>(line.size()));
          text += QLatin1Char('\n');
        });
        done += count;
        progress.done.store(done);
      }
    }
  });
  if (finished) QApplication::clipboard()->setText(text);
}

void MainWindow::open_line_editor() {
  flush_panes();
  const int row = selectable_pane_->currentRow();
  if (row < 0 || row >= selectable_pane_->count()) return;
  const QRect item_rect = selectable_pane_->visualRect(selectable_pane_->index_of(row));
  const QPoint item_top = selectable_pane_->viewport()->mapTo(client_, item_rect.topLeft());
  const QRect pane_rect = selectable_pane_->geometry();
  line_editor_->setGeometry(pane_rect.left(), item_top.y(), pane_rect.width(), item_rect.height() + 3);
  line_editor_->setText(selectable_pane_->line(row));
  line_editor_->setCursorPosition(0);
  line_editor_->show();
  line_editor_->raise();
  line_editor_->setFocus();
}

void MainWindow::save_output() {
  const std::optional<QString> path = dialogs_->save_file_name(this);
  if (!path) return;
  if (file_exists_for_reading(*path) && !dialogs_->confirm_overwrite(this)) return;
  QString reason;
  // Every kept line in the form shown, written a slice at a time on a thread.
  const PaneForm form = pane_form();
  const bool named = form.names != nullptr;
  const std::size_t total = named ? control_->kept_rows(control_->kept_count()) : control_->kept_count();
  bool written = false;
  const bool finished = run_long_task(this, QStringLiteral("Saving the lines..."), total, [&](TaskProgress& progress) {
    std::size_t at = 0;
    const auto next = [&](std::string& piece) {
      constexpr std::size_t kSlice = 16384;
      if (at >= total) return false;
      const std::size_t count = std::min(kSlice, total - at);
      control_->read_kept(at, count, named, form.names.get(), form.form,
                          [&piece](std::size_t, std::u16string_view line) { append_encoded(line, piece); });
      at += count;
      progress.done.store(at);
      return true;
    };
    written = write_lines_in_pieces(*path, next, [&progress] { return progress.stop.load(); }, &reason);
  });
  if (!finished) return;  // stopped: the file is as it was
  if (!written) {
    dialogs_->warn(this, QStringLiteral("The output could not be saved to the file\n%1\n%2")
                             .arg(QDir::toNativeSeparators(*path), reason));
  }
}

void MainWindow::show_about() {
  AboutBox box(QUrl(maker_url()), [this](const QUrl& url) { open_link(url); }, this);
  box.exec();
}

void MainWindow::open_link(const QUrl& url) { dialogs_->open_url(url); }

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (QApplication::focusWidget() != selectable_pane_) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("paneMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(kCopyItem);
  connect(copy, &QAction::triggered, this, &MainWindow::copy_selection);
  emit pane_menu_opening(menu);
  menu->popup(event->globalPos());
}

}  // namespace app
