/*
 * Asks a list of SNMP devices the same Get, GetNext or Walk and shows the replies as they come.
 * show_group() or show_found() fills entries_, start() turns the checked ones into numbered
 * members and runs fleet::ask_all on a thread, and Forwarder posts the events back as queued
 * calls. The widgets are thus touched on the window's thread alone, without locks. A member's
 * number is its table row and, for a Walk, its tab. running_ holds from start() until ended(), and
 * entries_ stays fixed in between.
 */
#include "ask_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <mutex>
#include <set>

#include "devices/fields.h"
#include "devices/profiles.h"
#include "mib/load.h"
#include "mib/store.h"
#include "present/utf.h"
#include "run/controls.h"
#include "run/settings.h"

namespace app {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }
QString qt16(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The runs' events, handed to the window's thread a block at a time.
class Forwarder final : public fleet::AskSink {
 public:
  using Lines = std::function<void(std::size_t, const QStringList&, const QString&)>;
  using Values = std::function<void(std::size_t, const QStringList&)>;
  using Done = std::function<void(std::size_t, ops::RunOutcome)>;
  Forwarder(QObject* window, Lines lines, Values values, Done done)
      : window_(window), lines_(std::move(lines)), values_(std::move(values)), done_(std::move(done)) {}
  // A block can hold several lines; they go over in one call. When more than one is a problem, the
  // last is the one reported.
  void lines(std::size_t m, const ops::Block& block) override {
    std::vector<ops::Line> split;
    ops::split_lines(block, split);
    QStringList texts;
    QString problem;
    for (const ops::Line& l : split) {
      texts << qt16(l.text);
      if (ops::is_problem(l.kind)) problem = qt16(l.text);
    }
    // The call carries copies of the callback and the texts, since the sink lives on the worker's
    // stack and may be gone when the call runs. With window_ as its context, Qt drops the call if
    // the window is destroyed first.
    QMetaObject::invokeMethod(window_, [f = lines_, m, texts, problem] { f(m, texts, problem); }, Qt::QueuedConnection);
  }
  void answer(std::size_t m, const snmp::Pdu& pdu) override {
    // Replies with an error status and PDUs of other types hand over no values, so they leave the
    // object cells as they are.
    if (pdu.get_type() != snmp::sNMP_PDU_RESPONSE || pdu.get_error_status() != 0) return;
    QStringList values;
    for (const snmp::Vb& vb : pdu.vbs()) values << qt(vb.get_printable_value());
    QMetaObject::invokeMethod(window_, [f = values_, m, values] { f(m, values); }, Qt::QueuedConnection);
  }
  void finished(std::size_t m, const ops::Outcome& outcome) override {
    QMetaObject::invokeMethod(window_, [f = done_, m, r = outcome.result] { f(m, r); }, Qt::QueuedConnection);
  }

 private:
  QObject* window_;
  Lines lines_;
  Values values_;
  Done done_;
};

std::optional<std::string> dotted_oid(const std::string& text) {
  // A leading dot or digit marks a numeric OID: .1.3.6 and 1.3.6 are parsed, sysName.0 is looked
  // up. A number that does not parse is refused without a try as a name.
  const bool numeric = !text.empty() && (text.front() == '.' || (text.front() >= '0' && text.front() <= '9'));
  std::optional<mib::Arcs> oid = numeric ? mib::parse_dotted(text) : mib::current()->resolve(text);
  // Before the window has read its MIBs: the built-in names.
  if (!oid && !numeric) oid = mib::builtin()->resolve(text);
  if (!oid) return std::nullopt;
  return mib::dotted(*oid);
}

}  // namespace

AskWindow::AskWindow(QWidget* parent, devices::Profiles& profiles)
    : QWidget(parent, Qt::Window),
      profiles_(profiles),
      group_(new QComboBox(this)),
      list_(new QListWidget(this)),
      request_(new QComboBox(this)),
      oids_(new QLineEdit(this)),
      at_once_(new QSpinBox(this)),
      start_(new QPushButton(QStringLiteral("&Start"), this)),
      stop_(new QPushButton(QStringLiteral("Sto&p"), this)),
      status_(new QLabel(this)),
      results_(new QStackedWidget(this)),
      table_(new QTableWidget(this)),
      tabs_(new QTabWidget(this)) {
  setObjectName(QStringLiteral("askWindow"));
  setWindowTitle(QStringLiteral("Ask Many Devices"));
  group_->setObjectName(QStringLiteral("askGroup"));
  list_->setObjectName(QStringLiteral("askDevices"));
  list_->setMaximumHeight(fontMetrics().height() * 7);
  request_->setObjectName(QStringLiteral("askRequest"));
  request_->addItems({QStringLiteral("Get"), QStringLiteral("GetNext"), QStringLiteral("Walk")});
  oids_->setObjectName(QStringLiteral("askOids"));
  oids_->setPlaceholderText(QStringLiteral("sysName.0 sysUpTime.0 (a Walk: one OID)"));
  at_once_->setObjectName(QStringLiteral("askAtOnce"));
  at_once_->setRange(1, fleet::kMostAtOnce);
  at_once_->setValue(fleet::kDefaultAtOnce);
  at_once_->setSuffix(QStringLiteral(" at once"));
  status_->setObjectName(QStringLiteral("askStatus"));
  status_->setWordWrap(true);
  table_->setObjectName(QStringLiteral("askTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSortingEnabled(false);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  tabs_->setObjectName(QStringLiteral("askTabs"));
  results_->addWidget(table_);
  results_->addWidget(tabs_);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Group:"), group_);
  form->addRow(QStringLiteral("&Devices:"), list_);
  auto* ask = new QHBoxLayout;
  ask->addWidget(request_);
  ask->addWidget(oids_, 1);
  ask->addWidget(at_once_);
  ask->addWidget(start_);
  ask->addWidget(stop_);
  auto* ask_label = new QLabel(QStringLiteral("&Request:"), this);
  ask_label->setBuddy(request_);
  form->addRow(ask_label, ask);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(status_);
  layout->addWidget(results_, 1);
  resize(900, 600);

  // The empty string is still valid item data, which the handler below tells apart from an item
  // without data; show_group() takes it as no filter.
  group_->addItem(QStringLiteral("(every saved device)"), QStringLiteral(""));
  std::set<std::string> groups;
  for (const devices::Device& d : profiles_.book().devices) {
    const std::vector<std::string> parts = devices::group_parts(d.group);
    std::string g;
    // Adds the parents of a group too, as g grows part by part: a/b/c inserts a, a/b and a/b/c.
    // The set drops the repeats and sorts them.
    for (const std::string& p : parts) groups.insert(g += (g.empty() ? "" : "/") + p);
  }
  for (const std::string& g : groups) group_->addItem(qt(g), qt(g));
  // activated comes from the user's choice alone, so show_found() can set the current item without
  // loading a group.
  connect(group_, &QComboBox::activated, this, [this](int i) {
    // The devices a discovery found stay until another group is chosen.
    if (group_->itemData(i).isValid()) show_group(group_->itemData(i).toString());
  });
  connect(start_, &QPushButton::clicked, this, [this] { (void)start(); });
  connect(oids_, &QLineEdit::returnPressed, this, [this] {
    if (!running_) (void)start();
  });
  connect(stop_, &QPushButton::clicked, this, &AskWindow::stop);
  update_buttons();
}

AskWindow::~AskWindow() {
  // The worker uses this window until it ends, and destroying a std::thread that is still joinable
  // ends the program. So the run is cancelled first, to shorten the wait, and then joined.
  if (cancel_) cancel_->trigger();
  if (thread_.joinable()) thread_.join();
}

void AskWindow::show_group(const QString& group) {
  if (running_) return;
  entries_.clear();
  const std::string wanted = devices::normal_group(group.toStdString());
  for (const devices::Device& d : profiles_.book().devices) {
    // The added slash keeps whole parts together: a wanted group site-a takes site-a and
    // site-a/core but not site-ab.
    if (!wanted.empty() && d.group != wanted && !d.group.starts_with(wanted + "/")) continue;
    Entry e;
    e.member.label = d.name;
    const devices::CredentialSet* set = d.credentials.empty() ? nullptr : profiles_.book().find_set(d.credentials);
    devices::SetSecrets secrets;
    if (set != nullptr) {
      std::string why;
      secrets = profiles_.secrets_of(set->name, why);
      if (!devices::missing_secrets(*set, secrets).empty())
        e.problem = QStringLiteral("The secrets of credential set %1 are not at hand: open the device once from the "
                                   "Devices window.")
                        .arg(qt(set->name));
    } else if (!d.credentials.empty()) {
      e.problem = QStringLiteral("There is no credential set called %1.").arg(qt(d.credentials));
    } else {
      e.problem = QStringLiteral("The device has no credential set.");
    }
    // The member is built even when a problem was noted; start() goes by e.problem and leaves such
    // an entry out of the run.
    e.member.device = run::device_of(devices::settings_of(devices::fields_of(d, set, secrets)));
    entries_.push_back(std::move(e));
  }
  fill_list();
}

void AskWindow::show_found(const std::vector<discover::Device>& found) {
  if (running_) return;
  entries_.clear();
  const QString found_item = QStringLiteral("(the devices Discover found)");
  if (group_->findText(found_item) < 0) group_->insertItem(0, found_item);  // no data: not a group
  group_->setCurrentIndex(group_->findText(found_item));
  for (const discover::Device& f : found) {
    Entry e;
    e.member.label = f.sys_name.empty() ? f.address.text() : f.sys_name + " (" + f.address.text() + ")";
    devices::Fields fields;
    // Stays null when no set that answered is still in the book; otherwise the loop stops at the
    // first that is.
    const devices::CredentialSet* set = nullptr;
    for (const discover::Answered& a : f.answered)
      if ((set = profiles_.book().find_set(a.set)) != nullptr) break;
    if (set != nullptr) {
      std::string why;
      fields = devices::fields_of(*set, profiles_.secrets_of(set->name, why));
    } else {
      e.problem = QStringLiteral("No saved credential set answered it.");
    }
    // These go in after the set's fields, whose assignment above replaces the whole of fields.
    fields.set(run::kAddress, f.address.text());
    fields.set(run::kPort, std::to_string(f.port));
    fields.set(run::kTimeout, "1");
    e.member.device = run::device_of(devices::settings_of(fields));
    entries_.push_back(std::move(e));
  }
  fill_list();
}

void AskWindow::fill_list() {
  list_->clear();
  // List rows follow entries_ one to one, which start() relies on to find the entry of a checked
  // row.
  for (const Entry& e : entries_) {
    auto* item = new QListWidgetItem(qt(e.member.label), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    if (!e.problem.isEmpty()) item->setToolTip(e.problem);
  }
  status_->setText(QStringLiteral("%1 devices.").arg(entries_.size()));
  oids_->setFocus();
  update_buttons();
}

bool AskWindow::start() {
  if (running_) return false;
  fleet::Question q;
  const int type = request_->currentIndex();
  // The index follows the order in which the constructor added the items: 0 Get, 1 GetNext, 2
  // Walk.
  q.request = type == 0 ? ops::Request::get : type == 1 ? ops::Request::get_next : ops::Request::walk;
  walk_ = q.request == ops::Request::walk;
  // A run of spaces and commas parts the words just once, so "sysName.0, sysUpTime.0" gives two.
  const QStringList words = oids_->text().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
  for (const QString& w : words) {
    const std::optional<std::string> oid = dotted_oid(w.toStdString());
    if (!oid) {
      status_->setText(QStringLiteral("Nothing was sent: %1 is no OID or object name the MIBs know.").arg(w));
      return false;
    }
    q.oids.push_back(*oid);
  }
  // A Walk may go without an OID, with q.oids left empty, but takes no more than one; a Get or
  // GetNext needs at least one.
  if ((q.oids.empty() && !walk_) || (walk_ && q.oids.size() > 1)) {
    status_->setText(walk_ ? QStringLiteral("Nothing was sent: a Walk starts at one OID.")
                           : QStringLiteral("Nothing was sent: name the objects to ask for."));
    return false;
  }
  q.at_once = at_once_->value();
  std::vector<fleet::Member> members;
  std::vector<std::size_t> unaskable;  // checked, but without the credentials to ask
  asked_.clear();
  for (int i = 0; i < list_->count() && i < static_cast<int>(entries_.size()); ++i) {
    if (list_->item(i)->checkState() != Qt::Checked) continue;
    const auto e = static_cast<std::size_t>(i);
    if (!entries_[e].problem.isEmpty()) {
      unaskable.push_back(e);
      continue;
    }
    // The place in asked_ and members is the member number; skipped entries do not use one up.
    // With rows 0, 1 and 2 checked and 1 lacking credentials, entry 2 becomes member 1.
    asked_.push_back(e);
    members.push_back(entries_[e].member);
  }
  unasked_ = unaskable.size();
  if (members.empty()) {
    status_->setText(QStringLiteral("Nothing was sent: no device is checked."));
    return false;
  }
  problems_.assign(members.size(), QString());
  // The table: one row a device, one column an object, and its status.
  table_->clear();
  // Members take the first rows so that row and member number agree; with 3 members and 2
  // unaskable devices the latter get rows 3 and 4.
  table_->setRowCount(static_cast<int>(members.size() + unaskable.size()));
  QStringList headers{QStringLiteral("Device")};
  for (const QString& w : words) headers << w;
  headers << QStringLiteral("Status");
  table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  // removeTab() does not delete the page, so it is deleted here. texts_ points to these pages and
  // is cleared right after.
  while (tabs_->count() > 0) {
    QWidget* w = tabs_->widget(0);
    tabs_->removeTab(0);
    delete w;
  }
  texts_.clear();
  for (std::size_t m = 0; m < members.size(); ++m) {
    table_->setItem(static_cast<int>(m), 0, new QTableWidgetItem(qt(members[m].label)));
    table_->setItem(static_cast<int>(m), table_->columnCount() - 1, new QTableWidgetItem(QStringLiteral("asking...")));
    if (walk_) {
      auto* text = new QPlainTextEdit(tabs_);
      text->setReadOnly(true);
      text->setLineWrapMode(QPlainTextEdit::NoWrap);
      tabs_->addTab(text, qt(members[m].label));
      texts_.push_back(text);
    }
  }
  // Those that cannot be asked say why, below the others; nothing is sent to them.
  for (std::size_t k = 0; k < unaskable.size(); ++k) {
    const Entry& e = entries_[unaskable[k]];
    const int row = static_cast<int>(members.size() + k);
    table_->setItem(row, 0, new QTableWidgetItem(qt(e.member.label)));
    auto* why = new QTableWidgetItem(QStringLiteral("not asked: ") + e.problem);
    why->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    table_->setItem(row, table_->columnCount() - 1, why);
  }
  results_->setCurrentWidget(walk_ ? static_cast<QWidget*>(tabs_) : table_);
  cancel_ = snmp::Cancel::make();
  q.cancel = cancel_;
  running_ = true;
  // Must come before the thread is made: members and q are moved into it.
  status_->setText(QStringLiteral("Asking %1 devices, %2 at a time...").arg(members.size()).arg(q.at_once));
  update_buttons();
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, members = std::move(members), q = std::move(q)] {
    Forwarder sink(
        this, [this](std::size_t m, const QStringList& l, const QString& p) { lines(m, l, p); },
        [this](std::size_t m, const QStringList& v) { answered(m, v); },
        [this](std::size_t m, ops::RunOutcome r) { member_done(m, r); });
    const fleet::AskSummary s = fleet::ask_all(members, q, sink);
    // Posted once ask_all has returned, so it runs after the events queued before it.
    QMetaObject::invokeMethod(this, [this, s] { ended(s); }, Qt::QueuedConnection);
  });
  return true;
}

void AskWindow::stop() {
  // Just asks the run to end; running_ and the buttons change when ended() arrives.
  if (cancel_) cancel_->trigger();
}

void AskWindow::lines(std::size_t m, const QStringList& lines, const QString& problem) {
  // Kept for member_done(), which shows it if the device fails. A later problem replaces an
  // earlier one, and a block without one leaves it alone.
  if (!problem.isEmpty() && m < problems_.size()) problems_[m] = problem;
  // texts_ is empty for a Get or GetNext, so the bound also skips those.
  if (m < texts_.size()) texts_[m]->appendPlainText(lines.join(QLatin1Char('\n')));
}

void AskWindow::answered(std::size_t m, const QStringList& values) {
  // Value c goes to column c + 1, behind the device name; the bound protects the status column.
  // Two objects make 4 columns, so values 0 and 1 land in 1 and 2, and a third is dropped.
  for (int c = 0; c < values.size() && c + 2 < table_->columnCount(); ++c)
    table_->setItem(static_cast<int>(m), c + 1, new QTableWidgetItem(values[c]));
}

void AskWindow::member_done(std::size_t m, ops::RunOutcome outcome) {
  QString text;
  if (outcome == ops::RunOutcome::answered) {
    text = QStringLiteral("answered");
  } else if (outcome == ops::RunOutcome::stopped) {
    text = QStringLiteral("stopped");
  } else {
    text = problems_[m].isEmpty() ? QStringLiteral("no answer") : problems_[m];
  }
  auto* item = new QTableWidgetItem(text);
  if (outcome != ops::RunOutcome::answered) item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
  table_->setItem(static_cast<int>(m), table_->columnCount() - 1, item);
  // The tab's name carries the reason, cut to 40 characters, because the table is not in view for
  // a Walk.
  if (walk_ && outcome != ops::RunOutcome::answered && m < texts_.size())
    tabs_->setTabText(static_cast<int>(m), tabs_->tabText(static_cast<int>(m)) + QStringLiteral(" (") + text.left(40) +
                                              QStringLiteral(")"));
}

void AskWindow::ended(const fleet::AskSummary& s) {
  running_ = false;
  // Posting this call was the thread's last act, so the join is short.
  if (thread_.joinable()) thread_.join();
  // Members that were not started count as not answered and as stopped. With 10 asked, 5 answered,
  // 2 failed and 3 not started it reads: 10 devices asked: 5 answered, 5 did not, stopped.
  status_->setText(QStringLiteral("%1 devices asked: %2 answered, %3 did not%4%5.")
                       .arg(asked_.size())
                       .arg(s.answered)
                       .arg(s.failed + s.not_started)
                       .arg(s.stopped + s.not_started > 0 ? QStringLiteral(", stopped") : QString())
                       .arg(unasked_ > 0 ? QStringLiteral("; %1 not asked, without credentials").arg(unasked_)
                                         : QString()));
  table_->resizeColumnsToContents();
  update_buttons();
  emit finished();
}

void AskWindow::update_buttons() {
  start_->setEnabled(!running_ && !entries_.empty());
  stop_->setEnabled(running_);
}

}  // namespace app
