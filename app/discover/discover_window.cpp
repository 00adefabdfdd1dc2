/*
 * Scans address ranges for SNMP devices and lists what answers, for saving as CSV, adding to the
 * saved devices or passing on to be asked. start() reads the targets and the checked credential
 * sets, then runs discover::scan on a thread; queued calls bring its results to found(),
 * progressed() and ended() on the window's thread. devices_ keeps the findings in order of
 * arrival, while the table shows model_ through a sorting and filtering proxy. Each row carries
 * its index in devices_, which chosen() uses to get from the view back to the device.
 */
#include "discover_window.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

#include "devices/fields.h"
#include "devices/profiles.h"
#include "discover/report.h"
#include "discover/targets.h"
#include "file_dialogs.h"
#include "mib/load.h"
#include "ops/v3/usm_setup.h"
#include "save_file.h"
#include "devices/secrets_prompt.h"

namespace app {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

// The scan's findings, handed to the window's thread.
class Forwarder final : public discover::ScanSink {
 public:
  explicit Forwarder(DiscoverWindow* window, std::function<void(const discover::Device&)> found,
                     std::function<void(const discover::Progress&)> progress)
      : window_(window), found_(std::move(found)), progress_(std::move(progress)) {}
  void found(const discover::Device& d) override {
    // A copy of the device and the callback travels with the call, because the sink and its
    // arguments may be gone before the window gets to it.
    QMetaObject::invokeMethod(window_, [f = found_, d] { f(d); }, Qt::QueuedConnection);
  }
  void progress(const discover::Progress& p) override {
    QMetaObject::invokeMethod(window_, [f = progress_, p] { f(p); }, Qt::QueuedConnection);
  }

 private:
  DiscoverWindow* window_;
  std::function<void(const discover::Device&)> found_;
  std::function<void(const discover::Progress&)> progress_;
};

// The sort key of a column: numbers and addresses by value.
QVariant sort_key(int column, const discover::Device& d, const std::string& text) {
  if (column == discover::kAddress) {
    QString key;
    for (const std::uint8_t b : d.address.bytes()) key += QString::asprintf("%02x", b);
    return QString(d.address.is_v4() ? QStringLiteral("4") : QStringLiteral("6")) + key;
  }
  if (column == discover::kUptime && d.uptime) return static_cast<qulonglong>(*d.uptime);
  if (column == discover::kReplyMs && !text.empty()) return static_cast<qlonglong>(d.reply_time.count());
  // Lower case, as the proxy compares strings with regard to case.
  return qt(text).toLower();
}

}  // namespace

DiscoverWindow::DiscoverWindow(QWidget* parent, devices::Profiles& profiles)
    : QWidget(parent, Qt::Window),
      profiles_(profiles),
      targets_(new QLineEdit(this)),
      insist_(new QCheckBox(QStringLiteral("&Allow more than a /16 (65,536 addresses)"), this)),
      sets_(new QListWidget(this)),
      v1_(new QCheckBox(QStringLiteral("Also try SNMPv&1 with each community"), this)),
      v3_(new QCheckBox(QStringLiteral("SNMPv&3 engine discovery (needs no credentials)"), this)),
      names_(new QCheckBox(QStringLiteral("Look up reverse &names of the devices found"), this)),
      rate_(new QSpinBox(this)),
      timeout_(new QDoubleSpinBox(this)),
      start_(new QPushButton(QStringLiteral("&Start"), this)),
      stop_(new QPushButton(QStringLiteral("Sto&p"), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      filter_(new QLineEdit(this)),
      model_(new QStandardItemModel(0, discover::kColumns, this)),
      proxy_(new QSortFilterProxyModel(this)),
      table_(new QTableView(this)),
      csv_(new QPushButton(QStringLiteral("Save &CSV..."), this)),
      add_(new QPushButton(QStringLiteral("Add to &Devices..."), this)),
      ask_(new QPushButton(QStringLiteral("As&k Selected..."), this)) {
  setObjectName(QStringLiteral("discoverWindow"));
  setWindowTitle(QStringLiteral("Discover"));
  targets_->setObjectName(QStringLiteral("discoverTargets"));
  targets_->setPlaceholderText(QStringLiteral("192.0.2.0/24, 192.0.2.10-20, 2001:db8::/120, core-sw1, @FILE"));
  sets_->setObjectName(QStringLiteral("discoverSets"));
  sets_->setMaximumHeight(fontMetrics().height() * 5);
  v3_->setChecked(true);
  names_->setChecked(true);
  names_->setObjectName(QStringLiteral("discoverNames"));
  rate_->setObjectName(QStringLiteral("discoverRate"));
  rate_->setRange(1, discover::kMostRate);
  rate_->setValue(discover::kDefaultRate);
  rate_->setSuffix(QStringLiteral(" requests/s"));
  timeout_->setObjectName(QStringLiteral("discoverTimeout"));
  timeout_->setRange(0.1, 200.0);
  timeout_->setDecimals(1);
  timeout_->setValue(1.0);
  timeout_->setSuffix(QStringLiteral(" s"));
  start_->setObjectName(QStringLiteral("discoverStart"));
  stop_->setObjectName(QStringLiteral("discoverStop"));
  progress_->setObjectName(QStringLiteral("discoverProgress"));
  status_->setObjectName(QStringLiteral("discoverStatus"));
  status_->setWordWrap(true);
  filter_->setObjectName(QStringLiteral("discoverFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter: any column"));
  filter_->setClearButtonEnabled(true);
  QStringList titles;
  for (const std::string& t : discover::column_titles()) titles << qt(t);
  model_->setHorizontalHeaderLabels(titles);
  proxy_->setSourceModel(model_);
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  // Sorting goes by the keys that found() stores under this role, not by the text shown.
  proxy_->setSortRole(Qt::UserRole);
  table_->setObjectName(QStringLiteral("discoverTable"));
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(discover::kAddress, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  csv_->setObjectName(QStringLiteral("discoverCsv"));
  add_->setObjectName(QStringLiteral("discoverAdd"));
  ask_->setObjectName(QStringLiteral("discoverAsk"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Targets:"), targets_);
  form->addRow(QString(), insist_);
  form->addRow(QStringLiteral("Credential s&ets:"), sets_);
  form->addRow(QString(), v1_);
  form->addRow(QString(), v3_);
  form->addRow(QString(), names_);
  auto* pace = new QHBoxLayout;
  pace->addWidget(rate_);
  auto* timeout_label = new QLabel(QStringLiteral("T&ime-out:"), this);
  timeout_label->setBuddy(timeout_);
  pace->addWidget(timeout_label);
  pace->addWidget(timeout_);
  pace->addStretch(1);
  pace->addWidget(start_);
  pace->addWidget(stop_);
  auto* rate_label = new QLabel(QStringLiteral("&Rate:"), this);
  rate_label->setBuddy(rate_);
  form->addRow(rate_label, pace);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(csv_);
  buttons->addStretch(1);
  buttons->addWidget(ask_);
  buttons->addWidget(add_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(filter_);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  resize(1100, 640);

  connect(start_, &QPushButton::clicked, this, [this] { (void)start(); });
  connect(targets_, &QLineEdit::returnPressed, this, [this] {
    if (!running_) (void)start();
  });
  connect(stop_, &QPushButton::clicked, this, &DiscoverWindow::stop);
  // Taken as fixed text, so a dot in an address matches a dot alone.
  connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
  connect(csv_, &QPushButton::clicked, this, &DiscoverWindow::choose_csv);
  connect(add_, &QPushButton::clicked, this, &DiscoverWindow::choose_group);
  connect(ask_, &QPushButton::clicked, this, [this] { emit ask_requested(chosen()); });
  // The selection model belongs to the model set above, so this must come after setModel().
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DiscoverWindow::update_buttons);
  reload_sets();
  update_buttons();
}

DiscoverWindow::~DiscoverWindow() {
  // The scan's thread uses this window, so it has to end before the members go. The calls it has
  // still queued are dropped by Qt with the window.
  if (cancel_) cancel_->trigger();
  if (scan_.joinable()) scan_.join();
}

void DiscoverWindow::reload_sets() {
  // Ticks are kept by name across the refill: a set that is still in the book stays checked, while
  // a new or renamed one comes up unchecked.
  std::set<QString> checked;
  for (int i = 0; i < sets_->count(); ++i)
    if (sets_->item(i)->checkState() == Qt::Checked) checked.insert(sets_->item(i)->text());
  sets_->clear();
  for (const devices::CredentialSet& s : profiles_.book().sets) {
    auto* item = new QListWidgetItem(qt(s.name), sets_);
    item->setToolTip(qt(s.version + (s.is_v3() ? ", user " + s.user + ", " + s.security_level() : "")));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked.count(item->text()) > 0 ? Qt::Checked : Qt::Unchecked);
  }
}

bool DiscoverWindow::start() {
  if (running_) return false;
  std::string error;
  // Targets come first, so a typing error is reported before a prompt for secrets.
  const std::optional<discover::Targets> targets =
      discover::parse_targets(targets_->text().toStdString(), insist_->isChecked(), error);
  if (!targets) {
    status_->setText(QStringLiteral("Nothing was sent: ") + qt(error) + QStringLiteral("."));
    return false;
  }
  discover::ScanOptions o;
  o.rate = rate_->value();
  // The half rounds before the cut to a whole number: 1.5 s gives 1500.5 and so 1500 ms, and a
  // product just under a whole number is not cut to the one below.
  o.timeout = std::chrono::milliseconds(static_cast<long>(timeout_->value() * 1000.0 + 0.5));
  o.engine_discovery = v3_->isChecked();
  o.reverse_names = names_->isChecked();
  for (int i = 0; i < sets_->count(); ++i) {
    if (sets_->item(i)->checkState() != Qt::Checked) continue;
    const devices::CredentialSet* set = profiles_.book().find_set(sets_->item(i)->text().toStdString());
    // The list may name a set that has left the book since it was filled.
    if (set == nullptr) continue;
    std::string why;
    devices::SetSecrets secrets = profiles_.secrets_of(set->name, why);
    // Asks for the missing kinds alone, before the scan begins. Cancel gives up the whole start,
    // though secrets entered for sets further up have already gone to profiles_.
    const std::vector<devices::SecretKind> missing = devices::missing_secrets(*set, secrets);
    if (!missing.empty()) {
      SecretsPrompt prompt(this, qt(set->name), missing,
                           why.empty() ? QString() : qt(devices::no_keyring_sentence(why)));
      if (prompt.exec() != QDialog::Accepted) return false;
      profiles_.remember(set->name, prompt.secrets());
      // Read again, since the prompt returns just the kinds it asked for and secrets must hold the
      // others too.
      secrets = profiles_.secrets_of(set->name, why);
    }
    if (!set->is_v3()) {
      // A context goes in front of the community with an @: context ctx and community abc give
      // ctx@abc, and without a context it is abc.
      const std::string community = (set->context.empty() ? "" : set->context + "@") + secrets.community.text();
      o.communities.push_back({set->name, set->version == "v1" ? snmp::version1 : snmp::version2c, community});
      // A second probe under the same set name; a v1 set is left out because the line above has
      // added that one.
      if (v1_->isChecked() && set->version != "v1") o.communities.push_back({set->name, snmp::version1, community});
      continue;
    }
    discover::UserProbe u;
    u.set = set->name;
    u.context = set->context;
    // Derived before the thread starts, so the scan itself needs no access to profiles_.
    u.usm = ops::derive_usm_params(set->auth_protocol, set->user, secrets.auth_password.text(), set->priv_protocol,
                                   secrets.priv_password.text());
    o.users.push_back(std::move(u));
  }
  if (const std::string why = discover::check_options(o); !why.empty()) {
    status_->setText(QStringLiteral("Nothing was sent: ") + qt(why) + QStringLiteral("."));
    return false;
  }
  if (scan_.joinable()) scan_.join();
  // Rows and devices_ are emptied together, since the rows hold indexes into it.
  model_->removeRows(0, model_->rowCount());
  devices_.clear();
  cancel_ = snmp::Cancel::make();
  o.cancel = cancel_;
  running_ = true;
  // The bar counts in int, so a size beyond INT32_MAX is capped instead of wrapping.
  progress_->setRange(0, static_cast<int>(std::min<std::size_t>(targets->addresses.size(), INT32_MAX)));
  progress_->setValue(0);
  status_->setText(QStringLiteral("Scanning %1 addresses...").arg(targets->addresses.size()));
  update_buttons();
  // The thread owns its targets and options, so the input fields may be edited while it runs
  // without changing the scan.
  scan_ = std::thread([this, targets = *targets, o = std::move(o)] {
    Forwarder sink(
        this, [this](const discover::Device& d) { found(d); }, [this](const discover::Progress& p) { progressed(p); });
    const discover::Summary s = discover::scan(targets, o, sink);
    // Queued behind the findings posted before scan() returned, so ended() sees them in the table.
    QMetaObject::invokeMethod(this, [this, s] { ended(s); }, Qt::QueuedConnection);
  });
  return true;
}

void DiscoverWindow::stop() {
  if (cancel_) cancel_->trigger();
}

void DiscoverWindow::found(const discover::Device& d) {
  // The window's names, or the built-in ones before it has read its MIBs.
  std::shared_ptr<const mib::Store> names = mib::current();
  if (names->nodes().empty()) names = mib::builtin();
  const std::vector<std::string> row = discover::row_of(d, *names);
  QList<QStandardItem*> items;
  for (int c = 0; c < discover::kColumns; ++c) {
    auto* item = new QStandardItem(qt(row[static_cast<std::size_t>(c)]));
    item->setData(sort_key(c, d, row[static_cast<std::size_t>(c)]), Qt::UserRole);
    // The size before push_back below is the index this device will get: 0 for the first. It stays
    // right however the proxy sorts or filters.
    item->setData(static_cast<qulonglong>(devices_.size()), Qt::UserRole + 1);
    if (c == discover::kVersions && d.credentials_unknown())
      item->setToolTip(QStringLiteral("The SNMPv3 engine answered; no credential set tried here was accepted."));
    items << item;
  }
  // Before appendRow(), so that the index is valid as soon as the proxy and the view see the row.
  devices_.push_back(d);
  model_->appendRow(items);
}

void DiscoverWindow::progressed(const discover::Progress& p) {
  // Progress that came in late would write over the summary of ended().
  if (!running_) return;
  progress_->setValue(static_cast<int>(std::min<std::size_t>(p.done, INT32_MAX)));
  // The time left is rounded up to whole seconds: 2500 ms shows 3 and 1 ms shows 1, so a scan with
  // time left does not show 0.
  status_->setText(QStringLiteral("%1 of %2 addresses done, %3 found, about %4 s left")
                       .arg(p.done)
                       .arg(p.addresses)
                       .arg(model_->rowCount())
                       .arg((p.left.count() + 999) / 1000));
}

void DiscoverWindow::ended(const discover::Summary& s) {
  running_ = false;
  if (scan_.joinable()) scan_.join();
  // A stopped scan fills the bar as well; the text tells that it was stopped.
  progress_->setValue(progress_->maximum());
  // Each column as wide as what it holds, up to a third of the view.
  table_->resizeColumnsToContents();
  // The cap does not fall below 120 pixels: in a view 1200 wide, 650 becomes 400 and 80 stays 80;
  // in one 300 wide the cap is 120 and not 100.
  for (int c = 0; c < discover::kColumns; ++c)
    table_->setColumnWidth(c, std::min(table_->columnWidth(c), std::max(120, table_->viewport()->width() / 3)));
  // An error of the scan takes the place of the counts; the names not found or not tried are added
  // below in both cases.
  QString text = s.error.empty()
                     ? QStringLiteral("%1 addresses scanned in %2 s%3: %4 devices found (%5 SNMPv3, credentials "
                                      "unknown), %6 requests.")
                           .arg(s.addresses)
                           .arg(static_cast<double>(s.took.count()) / 1000.0, 0, 'f', 1)
                           .arg(s.stopped ? QStringLiteral(", stopped") : QString())
                           .arg(model_->rowCount())
                           .arg(s.credentials_unknown)
                           .arg(s.requests)
                     : qt(s.error);
  for (const std::string& u : s.unresolved) text += QStringLiteral(" Not found: ") + qt(u) + QStringLiteral(".");
  for (const std::string& n : s.not_tried) text += QStringLiteral(" Not tried: ") + qt(n) + QStringLiteral(".");
  status_->setText(text);
  update_buttons();
  emit finished();
}

void DiscoverWindow::update_buttons() {
  start_->setEnabled(!running_);
  stop_->setEnabled(running_);
  const bool rows = model_->rowCount() > 0;
  csv_->setEnabled(rows);
  // Saving may go on during a scan; adding and asking wait until it has ended.
  add_->setEnabled(rows && !running_);
  ask_->setEnabled(rows && !running_);
}

std::vector<discover::Device> DiscoverWindow::chosen() const {
  std::vector<discover::Device> out;
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  // No selection means what the filter lets through, in the order shown, not the whole of
  // devices_.
  if (selected.isEmpty()) {
    for (int r = 0; r < proxy_->rowCount(); ++r)
      out.push_back(devices_[proxy_->index(r, 0).data(Qt::UserRole + 1).toULongLong()]);
    return out;
  }
  for (const QModelIndex& i : selected) out.push_back(devices_[i.data(Qt::UserRole + 1).toULongLong()]);
  return out;
}

int DiscoverWindow::add_to_devices(const QString& group) {
  int added = 0;
  QStringList problems;
  for (const discover::Device& found : chosen()) {
    devices::Device d;
    d.address = found.address.text();
    d.port = found.port;
    d.group = devices::normal_group(group.toStdString());
    // Stands when none of the sets that answered is in the book; no credentials are then filled
    // in.
    d.version = "v3";
    // The first set that answered and still exists gives both version and credentials, so the two
    // match.
    for (const discover::Answered& a : found.answered) {
      if (profiles_.book().find_set(a.set) == nullptr) continue;
      d.version = a.version;
      d.credentials = a.set;
      break;
    }
    // Its sysName where that makes a free name, else its address.
    std::string name = found.sys_name.empty() ? d.address : found.sys_name;
    d.name = name;
    // check_device() sees the device with its first choice of name, and a complaint or a clash
    // falls back to the address.
    if (!devices::check_device(d).empty() || profiles_.book().find_device(d.name) != nullptr) d.name = d.address;
    // With the address taken too, numbers go on the first choice: sw1-2, sw1-3 and so on up to
    // sw1-99, after which save_device() gets the last one tried.
    for (int n = 2; profiles_.book().find_device(d.name) != nullptr && n < 100; ++n)
      d.name = name + "-" + std::to_string(n);
    // One failure does not stop the others; it is listed in the status line.
    const devices::Change c = profiles_.save_device(d, {});
    if (c.ok) {
      ++added;
    } else {
      problems << qt(d.address + ": " + c.error);
    }
  }
  status_->setText(QStringLiteral("%1 devices added to %2.").arg(added).arg(group.isEmpty() ? QStringLiteral("the top")
                                                                                          : group) +
                   (problems.isEmpty() ? QString() : QStringLiteral(" Not added: ") + problems.join(QStringLiteral("; "))));
  return added;
}

bool DiscoverWindow::save_csv(const QString& path, QString* error) const {
  std::string text = discover::csv_header();
  // Goes through the proxy, so the file has the rows, order and text of the table as filtered and
  // sorted now.
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < discover::kColumns; ++c) row.push_back(proxy_->index(r, c).data().toString().toStdString());
    text += discover::csv_record(row);
  }
  return save_bytes(path, text, error);
}

void DiscoverWindow::choose_csv() {
  const std::optional<QString> path =
      save_file_dialog(this, QStringLiteral("Save Devices Found"), in_dialog_folder(QStringLiteral("discovered.csv")),
                       QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (!path) return;
  QString error;
  if (!save_csv(*path, &error)) status_->setText(QStringLiteral("Not saved: ") + error);
}

void DiscoverWindow::choose_group() {
  bool ok = false;
  const QString group = QInputDialog::getText(this, QStringLiteral("Add to Devices"),
                                              QStringLiteral("Group for the devices (\"site-a/core\", empty: none):"),
                                              QLineEdit::Normal, QStringLiteral("discovered"), &ok);
  // ok tells Cancel from an empty name, which is accepted and means no group.
  if (ok) (void)add_to_devices(group);
}

}  // namespace app
