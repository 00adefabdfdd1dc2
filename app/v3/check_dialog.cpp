/*
 * Builds the SNMPv3 check window and takes one check at a time through it. start() reads the
 * target from the main window, empties the old rows and hands v3check::check to job_; the steps
 * come back through post_to to add_step(), the result to done(). busy_ spans the time from start()
 * to done() and decides which buttons are on. shown_ and result_ feed text(), which is what Copy
 * puts on the clipboard.
 */
#include "check_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dialogs.h"
#include "main_window.h"
#include "mib/store.h"
#include "ops/destination.h"
#include "v3_menu.h"

namespace app {

namespace {

QString qt(const std::u16string& s) { return QString::fromStdU16String(s); }

QIcon mark_icon(const QStyle* style, v3check::Mark mark) {
  switch (mark) {
    case v3check::Mark::pass: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case v3check::Mark::fail: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case v3check::Mark::warn: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case v3check::Mark::skip: return style->standardIcon(QStyle::SP_MediaSkipForward);
  }
  return {};
}

QString mark_name(v3check::Mark mark) {
  switch (mark) {
    case v3check::Mark::pass: return QStringLiteral("passed");
    case v3check::Mark::fail: return QStringLiteral("failed");
    case v3check::Mark::warn: return QStringLiteral("warning");
    case v3check::Mark::skip: return QStringLiteral("not checked");
  }
  return {};
}

// The device and user a check goes to, in a line.
QString target_line(const V3Target& t) {
  const ops::Device& d = t.device;
  QString text = QString::fromStdString(ops::device_place(d.address, d.port)) +
                 QStringLiteral(", user \"") + QString::fromStdString(d.user_name) + QStringLiteral("\", ") +
                 QString::fromStdString(d.auth_protocol) + QStringLiteral(" / ") +
                 QString::fromStdString(d.priv_protocol);
  // The community member carries the context name here. With community "lab" and no OID the line
  // ends in context "lab"; with both empty it ends at the privacy protocol.
  if (!d.community.empty()) text += QStringLiteral(", context \"") + QString::fromStdString(d.community) + QLatin1Char('"');
  if (!t.oid.empty()) text += QStringLiteral(", object ") + QString::fromStdString(t.oid);
  return text;
}

}  // namespace

CheckDialog::CheckDialog(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QDialog(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("checkDialog"));
  setWindowTitle(QStringLiteral("Check SNMPv3"));
  setMinimumWidth(560);
  resize(720, 460);

  auto* top = new QVBoxLayout(this);
  target_ = new QLabel(QStringLiteral("The device and user of the main window's fields."), this);
  target_->setObjectName(QStringLiteral("checkTarget"));
  target_->setWordWrap(true);
  target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  try_box_ = new QCheckBox(QStringLiteral("&Try the other protocols with the same pass phrases (one request each)"), this);
  try_box_->setObjectName(QStringLiteral("tryProtocolsBox"));
  steps_ = new QListWidget(this);
  steps_->setObjectName(QStringLiteral("checkSteps"));
  steps_->setWordWrap(true);
  steps_->setTextElideMode(Qt::ElideNone);
  steps_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  steps_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("checkSummary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setTextFormat(Qt::PlainText);

  check_ = new QPushButton(QStringLiteral("&Check"), this);
  check_->setObjectName(QStringLiteral("checkButton"));
  check_->setDefault(true);
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("stopButton"));
  copy_ = new QPushButton(QStringLiteral("C&opy"), this);
  copy_->setObjectName(QStringLiteral("copyButton"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check_);
  buttons->addWidget(stop_);
  buttons->addWidget(copy_);
  buttons->addStretch();
  buttons->addWidget(close);

  top->addWidget(target_);
  top->addWidget(try_box_);
  top->addWidget(steps_, 1);
  top->addWidget(summary_);
  top->addLayout(buttons);

  connect(check_, &QPushButton::clicked, this, [this] { (void)start(); });
  connect(stop_, &QPushButton::clicked, this, &CheckDialog::stop);
  // Takes the whole of text(), whichever rows are selected.
  connect(copy_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text()); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // No result exists yet, so this leaves Check on and both Stop and Copy off.
  set_busy(false);
}

CheckDialog::~CheckDialog() { job_.stop(); }

bool CheckDialog::start() {
  if (busy_) return false;
  // Read before anything is cleared, so that a refused start leaves the previous steps and summary
  // in place.
  const std::optional<V3Target> target = read_v3_target(window_, *dialogs_, this);
  if (!target) return false;
  target_->setText(target_line(*target));
  steps_->clear();
  summary_->clear();
  shown_.clear();
  result_.reset();
  v3check::CheckRequest request;
  request.device = target->device;
  request.oid = target->oid;
  request.request = target->request;
  request.try_protocols = try_box_->isChecked();
  // Enterprises by the names loaded now.
  request.enterprise_name = [store = mib::current()](std::uint32_t n) {
    const mib::Node* node = store ? store->find(mib::Arcs{1, 3, 6, 1, 4, 1, n}) : nullptr;
    return node != nullptr ? node->module + "::" + node->name : std::string();
  };
  set_busy(true);
  // The closure owns the request and is mutable because the cancel token arrives only when the job
  // runs it.
  const bool started = job_.start([this, request = std::move(request)](const std::shared_ptr<snmp::Cancel>& cancel) mutable {
    request.cancel = cancel;
    // Each step is copied into the posted closure, as the reference belongs to the callback. The
    // work itself touches no widget; the posted parts do.
    v3check::CheckResult result =
        v3check::check(request, [this](const v3check::Step& step) { post_to(this, [this, step] { add_step(step); }); });
    post_to(this, [this, result = std::move(result)]() mutable { done(std::move(result)); });
  });
  // Without a job done() never comes, so the busy state is taken back here.
  if (!started) set_busy(false);
  return started;
}

// Asks for the end only: busy_ stays true until done() runs, so start() refuses a new check in
// between.
void CheckDialog::stop() {
  job_.stop();
  stop_->setEnabled(false);
}

void CheckDialog::add_step(const v3check::Step& step) {
  // Kept beside the rows because text() formats the steps with step_line, not with the row's
  // wording.
  shown_.push_back(step);
  auto* item = new QListWidgetItem(mark_icon(style(), step.mark),
                                   qt(std::u16string(v3check::step_name(step.kind))) + QStringLiteral(": ") + qt(step.text));
  item->setToolTip(mark_name(step.mark));
  item->setData(Qt::AccessibleDescriptionRole, mark_name(step.mark));
  steps_->addItem(item);
  steps_->scrollToItem(item);
}

void CheckDialog::done(v3check::CheckResult result) {
  summary_->setText(qt(result.summary));
  // Stored before set_busy(false), which turns Copy on only when result_ holds a value.
  result_ = std::move(result);
  set_busy(false);
  // Emitted last, so that a slot sees running() false and result() set, and can start the next
  // check.
  emit finished_check();
}

void CheckDialog::set_busy(bool busy) {
  busy_ = busy;
  check_->setEnabled(!busy);
  try_box_->setEnabled(!busy);
  stop_->setEnabled(busy);
  copy_->setEnabled(!busy && result_.has_value());
}

QString CheckDialog::text() const {
  // While a check runs result_ is empty, so a caller gets the steps so far, a line each.
  if (result_) return qt(v3check::result_text(*result_));
  QString out;
  for (const v3check::Step& s : shown_) out += qt(v3check::step_line(s)) + QLatin1Char('\n');
  return out;
}

void CheckDialog::closeEvent(QCloseEvent* event) {
  job_.stop();
  QDialog::closeEvent(event);
}

// QDialog takes Escape to reject(), so the stop is needed here as well as in closeEvent.
void CheckDialog::reject() {
  job_.stop();
  QDialog::reject();
}

}  // namespace app
