#include "notifications_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_icon.h"
#include "dialogs.h"
#include "mib/store.h"
#include "notification_model.h"
#include "notify/engine_state.h"
#include "notify/format.h"
#include "notify/names.h"
#include "save_file.h"
#include "settings.h"
#include "texts.h"
#include "file_dialogs.h"

namespace app {

namespace {

// Takes the bytes as UTF-8 with their explicit length, so a zero byte inside the string does not
// end it early.
QString text_of(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

template <typename Names>
void fill(QComboBox* box, const Names& names) {
  for (std::string_view name : names) box->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// How to mend a refused start, after the reason.
QString remedy(const notify::StartResult& r) {
  // Only the two refusals an operator can mend get advice. Any other gives an empty string, which
  // start() tests before it adds a line to the reason.
  switch (r.error) {
    case notify::StartResult::Error::permission_denied:
      // File capabilities belong to the executable on disk, so the command names this program's
      // own path.
      return QStringLiteral(
                 "Ports below 1024 need a right this program lacks. Listen on a port from 1024 up (and point the "
                 "senders at it), or grant the right once: sudo setcap cap_net_bind_service=+ep %1")
          .arg(QCoreApplication::applicationFilePath());
    case notify::StartResult::Error::address_in_use:
      return QStringLiteral("Another program (snmptrapd?) receives on that port: stop it, or choose another port.");
    default:
      return {};
  }
}

// The table starts with no rows and one column per header, and cannot be edited by hand. The
// parent owns it; the object name lets it be found with findChild().
QTableWidget* make_table(QWidget* parent, const QStringList& headers, const QString& name) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(headers);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace

NotificationsWindow::NotificationsWindow(std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()),
      log_(std::make_shared<notify::Log>()),
      receiver_(std::make_unique<notify::Receiver>(log_)) {
  setObjectName(QStringLiteral("notificationsWindow"));
  setWindowIcon(app_icon());
  setWindowTitle(QStringLiteral("Notifications - ") + kProductTitle);
  choose_save_ = [](QWidget* owner) -> std::optional<QString> {
    return save_file_dialog(owner, QStringLiteral("Export CSV"), QStringLiteral("notifications.csv"),
                            QStringLiteral("CSV (*.csv)"));
  };
  choose_open_ = [](QWidget* owner) -> std::optional<QString> {
    return open_file_dialog(owner, QStringLiteral("Load SNMPv3 Users"));
  };
  build();
  poll_timer_.setInterval(kPollMs);
  connect(&poll_timer_, &QTimer::timeout, this, &NotificationsWindow::poll);
  update_controls();
  update_status();
  resize(900, 640);  // show_over() brings it within its screen
}

NotificationsWindow::~NotificationsWindow() = default;  // the receiver stops with it

void NotificationsWindow::build() {
  address_ = new QComboBox(this);
  address_->setObjectName(QStringLiteral("listenAddress"));
  address_->setEditable(true);
  // Every IPv4 address, this host only, every IPv6 address (and IPv4's where
  // the system lets one socket take both), this host over IPv6.
  address_->addItems({QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1"), QStringLiteral("::"), QStringLiteral("::1")});
  address_->setToolTip(QStringLiteral("0.0.0.0: every IPv4 address; 127.0.0.1: this host; "
                                      "::: every IPv6 address, and IPv4's where the system allows; ::1: this host over IPv6"));
  const Settings::Listening listening =
      Settings::listening({QStringLiteral("0.0.0.0"), 162, static_cast<int>(notify::Log::kDefaultKeep)});
  address_->setCurrentText(listening.address);
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("listenPort"));
  port_->setRange(0, 65535);
  port_->setSpecialValueText(QStringLiteral("any free port"));
  port_->setValue(listening.port);
  keep_ = new QSpinBox(this);
  keep_->setObjectName(QStringLiteral("keepCount"));
  keep_->setRange(1, 1000000);
  keep_->setGroupSeparatorShown(true);
  keep_->setValue(listening.keep);
  start_ = new QPushButton(QStringLiteral("Start"), this);
  start_->setObjectName(QStringLiteral("startButton"));
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("stopButton"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Address"), this));
  top->addWidget(address_);
  top->addWidget(new QLabel(QStringLiteral("Port"), this));
  top->addWidget(port_);
  top->addWidget(new QLabel(QStringLiteral("Keep the last"), this));
  top->addWidget(keep_);
  top->addStretch(1);
  top->addWidget(start_);
  top->addWidget(stop_);

  auto* users = new QGroupBox(QStringLiteral("SNMPv3 users (pass phrases stay in memory, never saved)"), this);
  users_table_ = make_table(users, {QStringLiteral("User"), QStringLiteral("Authentication"), QStringLiteral("Privacy")},
                            QStringLiteral("usersTable"));
  // Three users in sight (more scroll): the list below gets the room.
  users_table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  users_table_->verticalHeader()->setDefaultSectionSize(users_table_->fontMetrics().height() + 6);
  users_table_->setMaximumHeight(users_table_->horizontalHeader()->sizeHint().height() +
                                 3 * (users_table_->fontMetrics().height() + 6) + 2 * users_table_->frameWidth());
  user_name_ = new QLineEdit(users);
  user_name_->setObjectName(QStringLiteral("userName"));
  user_name_->setPlaceholderText(QStringLiteral("User"));
  auth_protocol_ = new QComboBox(users);
  auth_protocol_->setObjectName(QStringLiteral("authProtocol"));
  fill(auth_protocol_, notify::kAuthProtocolNames);
  auth_password_ = new QLineEdit(users);
  auth_password_->setObjectName(QStringLiteral("authPassword"));
  auth_password_->setEchoMode(QLineEdit::Password);
  auth_password_->setPlaceholderText(QStringLiteral("Auth pass phrase"));
  priv_protocol_ = new QComboBox(users);
  priv_protocol_->setObjectName(QStringLiteral("privProtocol"));
  fill(priv_protocol_, notify::kPrivProtocolNames);
  priv_password_ = new QLineEdit(users);
  priv_password_->setObjectName(QStringLiteral("privPassword"));
  priv_password_->setEchoMode(QLineEdit::Password);
  priv_password_->setPlaceholderText(QStringLiteral("Priv pass phrase"));
  add_user_ = new QPushButton(QStringLiteral("Add"), users);
  add_user_->setObjectName(QStringLiteral("addUser"));
  remove_user_ = new QPushButton(QStringLiteral("Remove"), users);
  remove_user_->setObjectName(QStringLiteral("removeUser"));
  load_users_ = new QPushButton(QStringLiteral("Load File\u2026"), users);
  load_users_->setObjectName(QStringLiteral("loadUsers"));
  auto* fields = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{user_name_, auth_protocol_, auth_password_, priv_protocol_,
                                                    priv_password_, add_user_, remove_user_, load_users_})
    fields->addWidget(w);
  auto* users_layout = new QVBoxLayout(users);
  users_layout->addWidget(users_table_);
  users_layout->addLayout(fields);

  auto* communities = new QGroupBox(QStringLiteral("SNMPv1/v2c communities (kept in memory, never saved)"), this);
  // The listed ones, masked, in one box: the row stays one line high.
  communities_list_ = new QComboBox(communities);
  communities_list_->setObjectName(QStringLiteral("communitiesList"));
  communities_list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  community_ = new QLineEdit(communities);
  community_->setObjectName(QStringLiteral("community"));
  community_->setEchoMode(QLineEdit::Password);
  community_->setPlaceholderText(QStringLiteral("Community"));
  add_community_ = new QPushButton(QStringLiteral("Add"), communities);
  add_community_->setObjectName(QStringLiteral("addCommunity"));
  remove_community_ = new QPushButton(QStringLiteral("Remove"), communities);
  remove_community_->setObjectName(QStringLiteral("removeCommunity"));
  load_communities_ = new QPushButton(QStringLiteral("Load File\u2026"), communities);
  load_communities_->setObjectName(QStringLiteral("loadCommunities"));
  communities_note_ = new QLabel(communities);
  communities_note_->setObjectName(QStringLiteral("communitiesNote"));
  auto* communities_layout = new QHBoxLayout(communities);
  communities_layout->addWidget(community_);
  communities_layout->addWidget(add_community_);
  communities_layout->addWidget(communities_list_);
  communities_layout->addWidget(remove_community_);
  communities_layout->addWidget(load_communities_);
  communities_layout->addWidget(communities_note_, 1);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("filterEdit"));
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  clear_ = new QPushButton(QStringLiteral("Clear"), this);
  clear_->setObjectName(QStringLiteral("clearButton"));
  export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
  export_->setObjectName(QStringLiteral("exportCsv"));
  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(filter_, 1);
  filter_row->addWidget(clear_);
  filter_row->addWidget(export_);

  model_ = new NotificationModel(this);
  model_->set_log(log_);
  log_->set_keep(static_cast<std::size_t>(keep_->value()));
  model_->set_keep(static_cast<std::size_t>(keep_->value()));
  proxy_ = new NotificationProxy(model_, this);
  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("notificationList"));
  list_->setModel(proxy_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setWordWrap(false);
  list_->setAlternatingRowColors(true);
  // Rows of one height, columns of fixed widths: a burst never makes the
  // view measure what it does not show.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->verticalHeader()->hide();
  const int widths[] = {170, 140, 160, 60, 220};
  for (int c = 0; c < NotificationModel::kBindings; ++c) list_->setColumnWidth(c, widths[c]);
  list_->horizontalHeader()->setStretchLastSection(true);
  bindings_ = make_table(this, {QStringLiteral("Name"), QStringLiteral("Value")}, QStringLiteral("bindingsView"));
  bindings_->setColumnWidth(0, 320);
  // The last messages refused, newest first: which device sends what cannot be taken.
  refused_ = make_table(this,
                        {QStringLiteral("Refused"), QStringLiteral("Sender"), QStringLiteral("Version"),
                         QStringLiteral("User"), QStringLiteral("Reason")},
                        QStringLiteral("refusedView"));
  refused_->setToolTip(QStringLiteral("The last %1 messages refused: their sender, version, SNMPv3 user name and why")
                           .arg(notify::Receiver::kRefusedKept));
  refused_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  refused_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  // At most a hundred rows: the columns take the width of what they show
  // (the view scrolls sideways when narrow), so every reason reads whole.
  refused_->horizontalHeader()->setStretchLastSection(false);
  refused_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  refused_->setWordWrap(false);
  auto* lower = new QSplitter(Qt::Horizontal, this);
  lower->addWidget(bindings_);
  lower->addWidget(refused_);
  lower->setStretchFactor(0, 2);
  lower->setStretchFactor(1, 3);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(list_);
  split->addWidget(lower);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLabel"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(users);
  layout->addWidget(communities);
  layout->addLayout(filter_row);
  layout->addWidget(split, 1);
  layout->addWidget(status_);

  connect(start_, &QPushButton::clicked, this, [this] { (void)start(); });
  connect(stop_, &QPushButton::clicked, this, &NotificationsWindow::stop);
  connect(add_user_, &QPushButton::clicked, this, [this] { (void)add_user_from_fields(); });
  connect(remove_user_, &QPushButton::clicked, this, [this] {
    const int row = users_table_->currentRow();
    if (row < 0 || row >= static_cast<int>(users_.size())) return;
    users_.erase(users_.begin() + row);
    refresh_users();
  });
  connect(load_users_, &QPushButton::clicked, this, [this] {
    if (const auto path = choose_open_(this)) (void)load_users_file(*path);
  });
  connect(add_community_, &QPushButton::clicked, this, [this] { (void)add_community_from_field(); });
  connect(community_, &QLineEdit::returnPressed, this, [this] { (void)add_community_from_field(); });
  connect(remove_community_, &QPushButton::clicked, this, [this] {
    const int row = communities_list_->currentIndex();
    if (row < 0 || row >= static_cast<int>(communities_.size())) return;
    communities_.erase(communities_.begin() + row);
    refresh_communities();
  });
  connect(load_communities_, &QPushButton::clicked, this, [this] {
    if (const auto path = choose_open_(this)) (void)load_communities_file(*path);
  });
  refresh_communities();
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { proxy_->set_filter_text(text); });
  connect(clear_, &QPushButton::clicked, this, &NotificationsWindow::clear);
  connect(export_, &QPushButton::clicked, this, &NotificationsWindow::export_csv);
  connect(keep_, &QSpinBox::valueChanged, this, [this](int keep) {
    log_->set_keep(static_cast<std::size_t>(keep));
    model_->set_keep(static_cast<std::size_t>(keep));
  });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &NotificationsWindow::show_bindings);
  connect(proxy_, &QAbstractItemModel::modelReset, this, &NotificationsWindow::show_bindings);
}

bool NotificationsWindow::start() {
  if (receiving()) return true;
  notify::Options options;
  options.address = address_->currentText().trimmed().toStdString();
  options.port = static_cast<std::uint16_t>(port_->value());
  options.users = users_;
  options.communities = communities_;
  QString warning;
  if (users_.empty()) {
    options.engine.engine_id = notify::new_engine_id();
  } else {
    std::string why;
    options.engine = notify::advance_engine_state(notify::default_engine_state_path(), why);
    warning = text_of(why);
  }
  const notify::StartResult result = receiver_->start(options);
  if (!result.ok()) {
    start_error_ = text_of(result.message);
    const QString fix = remedy(result);
    if (!fix.isEmpty()) start_error_ += QStringLiteral(".\n") + fix;
    update_status();
    dialogs_->warn(this, start_error_);
    return false;
  }
  start_error_ = warning;
  listening_on_ = text_of(receiver_->listening_text());
  Settings::set_listening({text_of(options.address), port_->value(), keep_->value()});
  poll_timer_.start();
  update_controls();
  update_status();
  return true;
}

// The receiver stops first, so that nothing is added to the log behind the last poll. That poll is
// called directly because the timer no longer fires.
void NotificationsWindow::stop() {
  receiver_->stop();
  poll_timer_.stop();
  poll();  // what came before the stop
  update_controls();
  update_status();
}

bool NotificationsWindow::receiving() const { return receiver_->running(); }

std::uint16_t NotificationsWindow::port() const { return receiver_->port(); }

void NotificationsWindow::poll() {
  std::uint64_t missed = 0;
  const std::vector<notify::EntryPtr> batch = log_->since(last_seq_, kRowsPerPoll, &missed);
  if (!batch.empty()) {
    QScrollBar* bar = list_->verticalScrollBar();
    const bool at_end = bar->value() == bar->maximum();
    const auto deadline = NotificationModel::Clock::now() + std::chrono::milliseconds(kTurnMs);
    const std::size_t taken = model_->append(batch, notify::mib_naming(mib::current()), deadline);
    if (taken > 0) last_seq_ = batch[taken - 1]->seq;
    if (at_end) list_->scrollToBottom();
  } else {
    model_->refresh();
  }
  update_refused();
  update_status();
}

bool NotificationsWindow::add_user(notify::ReceiverUser user) {
  const std::string name = user.name();
  if (receiving()) {
    // Taken by the running receiver at once; the list shows it only then.
    const notify::StartResult added = receiver_->add_user(user);
    if (!added.ok()) {
      dialogs_->warn(this, QStringLiteral("The user cannot be added: %1.").arg(text_of(added.message)));
      return false;
    }
  }
  std::erase_if(users_, [&name](const notify::ReceiverUser& u) { return u.name() == name; });
  users_.push_back(std::move(user));
  return true;
}

bool NotificationsWindow::add_user_from_fields() {
  std::string error;
  auto user = notify::make_user(user_name_->text().toStdString(), auth_protocol_->currentText().toStdString(),
                                auth_password_->text().toStdString(), priv_protocol_->currentText().toStdString(),
                                priv_password_->text().toStdString(), error);
  if (!user) {
    dialogs_->warn(this, QStringLiteral("The user cannot be added: %1.").arg(text_of(error)));
    return false;
  }
  if (!add_user(std::move(*user))) return false;
  user_name_->clear();
  auth_password_->clear();
  priv_password_->clear();
  refresh_users();
  return true;
}

bool NotificationsWindow::load_users_file(const QString& path) {
  std::vector<notify::ReceiverUser> loaded;
  std::string error;
  if (!notify::read_users_file(path.toStdString(), loaded, error)) {
    dialogs_->warn(this, QStringLiteral("The users cannot be loaded: %1").arg(text_of(error)));
    return false;
  }
  bool all = true;
  for (notify::ReceiverUser& u : loaded) all = add_user(std::move(u)) && all;
  refresh_users();
  return all;
}

std::vector<QString> NotificationsWindow::user_names() const {
  std::vector<QString> names;
  for (const notify::ReceiverUser& u : users_) names.push_back(text_of(u.name()));
  return names;
}

bool NotificationsWindow::add_community_from_field() {
  std::string error;
  auto community = notify::make_community(community_->text().toStdString(), error);
  if (!community) {
    dialogs_->warn(this, QStringLiteral("The community cannot be added: %1.").arg(text_of(error)));
    return false;
  }
  community_->clear();
  if (std::find(communities_.begin(), communities_.end(), *community) == communities_.end())
    communities_.push_back(std::move(*community));
  refresh_communities();
  return true;
}

bool NotificationsWindow::load_communities_file(const QString& path) {
  std::vector<snmp::OctetStr> loaded;
  std::string error;
  if (!notify::read_communities_file(path.toStdString(), loaded, error)) {
    dialogs_->warn(this, QStringLiteral("The communities cannot be loaded: %1").arg(text_of(error)));
    return false;
  }
  for (snmp::OctetStr& c : loaded) {
    if (std::find(communities_.begin(), communities_.end(), c) == communities_.end()) communities_.push_back(std::move(c));
  }
  refresh_communities();
  return true;
}

void NotificationsWindow::refresh_communities() {
  communities_list_->clear();
  // Shown masked, as the community is everywhere else.
  for (const snmp::OctetStr& c : communities_) {
    const char first = c.len() > 0 ? static_cast<char>(c.data()[0]) : '?';
    communities_list_->addItem(QString(QLatin1Char(first > 0x20 && first < 0x7F ? first : '?')) +
                               QStringLiteral("*******"));
  }
  communities_list_->setEnabled(!communities_.empty() && !receiving());
  remove_community_->setEnabled(!communities_.empty() && !receiving());
  const std::size_t n = communities_.size();
  communities_note_->setText(n == 0 ? QStringLiteral("None listed: every community is accepted.")
                                    : QStringLiteral("Only the %1 listed %2 accepted.")
                                          .arg(n == 1 ? QStringLiteral("community") : QString::number(n) + QStringLiteral(" communities"))
                                          .arg(n == 1 ? QStringLiteral("is") : QStringLiteral("are")));
}

// Redraws the whole table from users_; call it after every change, since Remove relies on equal
// row numbers. setItem() takes ownership and deletes the item it replaces. Only the names of the
// user and the protocols are shown.
void NotificationsWindow::refresh_users() {
  users_table_->setRowCount(static_cast<int>(users_.size()));
  for (int row = 0; row < static_cast<int>(users_.size()); ++row) {
    const notify::ReceiverUser& u = users_[static_cast<std::size_t>(row)];
    users_table_->setItem(row, 0, new QTableWidgetItem(text_of(u.name())));
    users_table_->setItem(row, 1, new QTableWidgetItem(text_of(u.auth_name)));
    users_table_->setItem(row, 2, new QTableWidgetItem(text_of(u.priv_name)));
  }
}

void NotificationsWindow::clear() {
  poll();  // whatever arrived is cleared too
  model_->clear();
  log_->clear();
  receiver_->reset_counts();
  show_bindings();
  update_refused();
  update_status();
}

void NotificationsWindow::set_save_chooser(FileChooser chooser) { choose_save_ = std::move(chooser); }

void NotificationsWindow::export_csv() {
  if (const auto path = choose_save_(this)) (void)export_csv_to(*path);
}

bool NotificationsWindow::export_csv_to(const QString& path) {
  const notify::Naming naming = notify::mib_naming(mib::current());
  std::string csv = notify::csv_header();
  for (int row = 0; row < proxy_->rowCount(); ++row)
    csv += notify::csv_row(*model_->entry(proxy_->mapToSource(proxy_->index(row, 0)).row()), naming);
  QString why;
  if (save_bytes(path, csv, &why)) return true;
  dialogs_->warn(this, QStringLiteral("The notifications could not be saved to %1: %2").arg(path, why));
  return false;
}

void NotificationsWindow::show_bindings() {
  bindings_->setRowCount(0);
  const QModelIndex current = list_->selectionModel()->currentIndex();
  if (!current.isValid()) return;
  const int row = proxy_->mapToSource(current).row();
  if (row < 0 || row >= model_->rowCount()) return;
  const notify::Naming naming = notify::mib_naming(mib::current());
  const std::vector<snmp::Vb>& vbs = model_->entry(row)->notification.vbs;
  // A notification of thousands of bindings shows its first ones, and says so.
  const int shown = std::min(static_cast<int>(vbs.size()), kBindingsShown);
  const int more = static_cast<int>(vbs.size()) - shown;
  bindings_->setRowCount(shown + (more > 0 ? 1 : 0));
  for (int i = 0; i < shown; ++i) {
    const notify::BindingText b = naming.binding_text(vbs[static_cast<std::size_t>(i)]);
    bindings_->setItem(i, 0, new QTableWidgetItem(text_of(b.oid)));
    bindings_->setItem(i, 1, new QTableWidgetItem(text_of(b.value)));
  }
  if (more > 0) {
    bindings_->setItem(shown, 0, new QTableWidgetItem(QStringLiteral("\u2026 %L1 more bindings").arg(more)));
    bindings_->setItem(shown, 1, new QTableWidgetItem(QStringLiteral("Export CSV writes them all")));
  }
}

void NotificationsWindow::update_refused() {
  const std::vector<notify::RefusedMessage> lately = receiver_->refused_lately();
  const notify::Counts counts = receiver_->counts();
  // Redrawn only when something new was refused (or the list was cleared).
  const std::size_t total = static_cast<std::size_t>(counts.refused_total());
  if (total == refused_shown_ && refused_->rowCount() == static_cast<int>(lately.size())) return;
  refused_shown_ = total;
  refused_->setRowCount(static_cast<int>(lately.size()));
  const QString today = text_of(notify::time_text(std::chrono::system_clock::now()).substr(0, 10));
  for (int row = 0; row < static_cast<int>(lately.size()); ++row) {
    const notify::RefusedMessage& r = lately[lately.size() - 1 - static_cast<std::size_t>(row)];
    const std::string iso = notify::time_text(r.time);
    const QString date = text_of(iso.substr(0, 10));
    const QString clock = text_of(iso.substr(11, 12));
    notify::Entry sender;
    sender.sender_ip = r.sender_ip;
    sender.sender_port = r.sender_port;
    const QString cells[] = {date == today ? clock : date + QLatin1Char(' ') + clock, text_of(notify::sender_text(sender)),
                             text_of(notify::version_text(r.version)), text_of(r.user),
                             text_of(notify::refusal_text(r.reason))};
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 0) item->setToolTip(text_of(iso));
      refused_->setItem(row, c, item);
    }
  }
}

void NotificationsWindow::update_controls() {
  const bool on = receiving();
  start_->setEnabled(!on);
  stop_->setEnabled(on);
  // Users may be added while receiving, not removed: the receiver keeps them
  // until it stops. The communities are set at the start.
  for (QWidget* w : std::initializer_list<QWidget*>{address_, port_, remove_user_, community_, add_community_,
                                                    remove_community_, load_communities_})
    w->setEnabled(!on);
  refresh_communities();
}

void NotificationsWindow::update_status() {
  const notify::Counts counts = receiver_->counts();
  QString text = receiving() ? QStringLiteral("Receiving on %1").arg(listening_on_) : QStringLiteral("Stopped");
  text += QStringLiteral(": %1 notifications, %2 listed").arg(counts.notifications).arg(model_->rowCount());
  if (const std::uint64_t dropped = log_->dropped_for_budget(); dropped > 0) {
    const std::size_t budget = log_->budget();
    const QString bound = budget >= (std::size_t{1} << 20) ? QStringLiteral("%L1 MiB").arg(budget >> 20)
                                                           : QStringLiteral("%L1 KiB").arg(budget >> 10);
    text += QStringLiteral(" (%L1 older ones dropped to stay within %2 of memory)").arg(dropped).arg(bound);
  }
  text += QStringLiteral(". ");
  text += text_of(notify::refusal_summary(counts)) + QLatin1Char('.');
  if (!start_error_.isEmpty()) text = start_error_ + QLatin1Char('\n') + text;
  status_->setText(text);
}

}  // namespace app
