#include "set_dialog.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include "main_window.h"
#include "mib/mib_text.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/run_control.h"

namespace app {
namespace {

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A range whose ends are equal is written as one number: 0..0 and 5..10 give "0 | 5..10".
QString ranges_text(const std::vector<mib::Range>& ranges) {
  QStringList parts;
  for (const auto& r : ranges)
    parts << (r.min == r.max ? QString::number(r.min) : QString::number(r.min) + QStringLiteral("..") + QString::number(r.max));
  return parts.join(QStringLiteral(" | "));
}

// What the MIB says of the object's values, on one line.
QString syntax_line(const mib::Node& node) {
  QString text = syntax_text(node);
  if (!node.ranges.empty()) text += QStringLiteral(", range ") + ranges_text(node.ranges);
  // A fixed size is shown alone; the list of sizes is looked at only when there is none.
  if (node.fixed_size) text += QStringLiteral(", size ") + QString::number(*node.fixed_size);
  else if (!node.sizes.empty()) text += QStringLiteral(", size ") + ranges_text(node.sizes);
  if (!node.access.empty()) text += QStringLiteral(" · ") + qt(node.access);
  return text;
}

// Null stands for an object without a usable MIB node. An integer without labels does not count
// either, and so gets the plain text field.
bool enumerated(const mib::Node* node) {
  return node != nullptr && (node->syntax == "INTEGER" || node->syntax == "Integer32") && !node->named_numbers.empty();
}

// The current value's view: as high as fit_texts makes it, also for the
// layout's first size (a plain text edit asks for a dozen lines).
class ValueView final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), minimumHeight()}; }
};

bool named_bits(const mib::Node* node) {
  return node != nullptr && node->syntax == "BITS" && !node->named_numbers.empty();
}

}  // namespace

SetDialog::SetDialog(MainWindow* window, const QString& object)
    : QDialog(window), window_(window), store_(mib::current()) {
  setObjectName(QStringLiteral("setDialog"));
  setWindowTitle(QStringLiteral("Set"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumWidth(480);

  pages_ = new QStackedWidget(this);
  auto* top = new QVBoxLayout(this);
  top->addWidget(pages_);

  // The object and its new value.
  auto* edit_page = new QWidget(pages_);
  // The rows at the top, the buttons at the foot: what the window has more
  // lies between them, not inside a row.
  auto* page = new QVBoxLayout(edit_page);
  auto* form = new QFormLayout;
  page->addLayout(form);
  object_field_ = new QLineEdit(object, edit_page);
  object_field_->setObjectName(QStringLiteral("objectField"));
  object_field_->setPlaceholderText(QStringLiteral("sysContact.0, IF-MIB::ifAdminStatus.3 or 1.3.6.1.2.1.1.4.0"));
  object_label_ = new QLabel(edit_page);
  object_label_->setObjectName(QStringLiteral("objectLabel"));
  object_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  syntax_label_ = new QLabel(edit_page);
  syntax_label_->setObjectName(QStringLiteral("syntaxLabel"));
  syntax_label_->setWordWrap(true);
  // A value of any length: wrapped (inside a word too), three lines high,
  // the rest scrolls; it can be selected and copied.
  current_value_ = new ValueView(edit_page);
  current_value_->setObjectName(QStringLiteral("currentValue"));
  current_value_->setReadOnly(true);
  current_value_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  current_value_->setFrameShape(QFrame::NoFrame);
  current_value_->document()->setDocumentMargin(0);  // the text where the labels' text is
  current_value_->viewport()->setAutoFillBackground(false);
  current_value_->setTabChangesFocus(true);
  current_value_->setFocusPolicy(Qt::ClickFocus);  // Tab goes from the object to the value
  connect(current_value_, &QPlainTextEdit::textChanged, this, &SetDialog::fit_texts);
  type_box_ = new QComboBox(edit_page);
  type_box_->setObjectName(QStringLiteral("typeBox"));
  // Each item's data is its letter.
  for (const setreq::TypeChoice& t : setreq::type_choices())
    type_box_->addItem(QString::fromLatin1(t.text), QString(QChar(static_cast<char>(t.type))));

  editors_ = new QStackedWidget(edit_page);
  editors_->setObjectName(QStringLiteral("valueEditors"));
  value_field_ = new QLineEdit(editors_);
  value_field_->setObjectName(QStringLiteral("valueField"));
  value_choice_ = new QComboBox(editors_);
  value_choice_->setObjectName(QStringLiteral("valueChoice"));
  bits_box_ = new QWidget(editors_);
  bits_box_->setObjectName(QStringLiteral("bitsBox"));
  new QVBoxLayout(bits_box_);
  // The editor as high as it needs; what the window has more stays below.
  editors_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  editors_->addWidget(value_field_);
  editors_->addWidget(value_choice_);
  editors_->addWidget(bits_box_);

  insist_box_ = new QCheckBox(QStringLiteral("Send even if the MIB refuses the value"), edit_page);
  insist_box_->setObjectName(QStringLiteral("insistBox"));
  problem_label_ = new QLabel(edit_page);
  problem_label_->setObjectName(QStringLiteral("problemLabel"));
  problem_label_->setWordWrap(true);
  problem_label_->setStyleSheet(QStringLiteral("color: #b00000"));
  set_button_ = new QPushButton(QStringLiteral("Set..."), edit_page);
  set_button_->setObjectName(QStringLiteral("setButton"));
  set_button_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), edit_page);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(set_button_);
  buttons->addWidget(cancel);

  form->addRow(QStringLiteral("Object:"), object_field_);
  form->addRow(QStringLiteral("Name:"), object_label_);
  form->addRow(QStringLiteral("Syntax:"), syntax_label_);
  form->addRow(QStringLiteral("Current value:"), current_value_);
  form->addRow(QStringLiteral("Type:"), type_box_);
  form->addRow(QStringLiteral("New value:"), editors_);
  form->addRow(insist_box_);
  form->addRow(problem_label_);
  page->addStretch(1);
  page->addLayout(buttons);
  pages_->addWidget(edit_page);

  // The confirmation: nothing is sent before Send.
  auto* confirm_page = new QWidget(pages_);
  confirm_page->setObjectName(QStringLiteral("confirmPage"));
  // The window is sized by the edit page; the confirmation scrolls in it.
  confirm_page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  auto* confirm = new QVBoxLayout(confirm_page);
  // Long values make a long text: it scrolls rather than widening the window.
  auto* confirm_scroll = new QScrollArea(confirm_page);
  confirm_scroll->setObjectName(QStringLiteral("confirmScroll"));
  confirm_scroll->setWidgetResizable(true);
  confirm_scroll->setFrameShape(QFrame::NoFrame);
  confirm_text_ = new QLabel(confirm_scroll);
  confirm_text_->setObjectName(QStringLiteral("confirmText"));
  confirm_text_->setWordWrap(true);
  confirm_text_->setTextFormat(Qt::PlainText);
  confirm_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  confirm_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  confirm_scroll->setWidget(confirm_text_);
  send_button_ = new QPushButton(QStringLiteral("Send"), confirm_page);
  send_button_->setObjectName(QStringLiteral("sendButton"));
  back_button_ = new QPushButton(QStringLiteral("Back"), confirm_page);
  back_button_->setObjectName(QStringLiteral("backButton"));
  auto* confirm_buttons = new QHBoxLayout;
  confirm_buttons->addStretch();
  confirm_buttons->addWidget(send_button_);
  confirm_buttons->addWidget(back_button_);
  confirm->addWidget(confirm_scroll, 1);
  confirm->addLayout(confirm_buttons);
  pages_->addWidget(confirm_page);

  connect(object_field_, &QLineEdit::editingFinished, this, &SetDialog::object_changed);
  connect(type_box_, &QComboBox::currentIndexChanged, this, &SetDialog::type_changed);
  connect(set_button_, &QPushButton::clicked, this, &SetDialog::ask_confirmation);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(send_button_, &QPushButton::clicked, this, &SetDialog::send);
  connect(back_button_, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });

  // The current value is read once the window is up: a refusal of the
  // device's settings shows its warnings over it.
  last_object_ = QString(QChar(0));  // differs from any text typed
  fit_texts();
  QTimer::singleShot(0, this, &SetDialog::object_changed);
}

SetDialog::~SetDialog() = default;

void SetDialog::show_problem(const QString& text) {
  problem_label_->setText(text);
  fit_texts();
}

void SetDialog::fit_texts() {
  // The current value: as many lines as it takes, one to three; more scroll.
  const int lines = std::clamp(
      static_cast<int>(current_value_->document()->documentLayout()->documentSize().height()), 1, kValueLines);
  const int margins = static_cast<int>(2 * current_value_->document()->documentMargin()) +
                      2 * current_value_->frameWidth() + current_value_->contentsMargins().top() +
                      current_value_->contentsMargins().bottom() + 4;
  current_value_->setFixedHeight(lines * current_value_->fontMetrics().lineSpacing() + margins);
  // A wrapped message needs its height at its width: it asks for it, and the
  // window grows rather than cutting it.
  const int width = problem_label_->width() > 0 ? problem_label_->width() : minimumWidth();
  problem_label_->setMinimumHeight(problem_label_->text().isEmpty() ? 0 : problem_label_->heightForWidth(width));
}

void SetDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (event->oldSize().width() != event->size().width()) QTimer::singleShot(0, this, &SetDialog::fit_texts);
}

void SetDialog::object_changed() {
  const QString text = object_field_->text().trimmed();
  if (text == last_object_) return;
  last_object_ = text;
  show_problem(QString());
  current_.reset();
  node_ = nullptr;
  const QByteArray utf8 = text.toUtf8();
  oid_ = text.isEmpty() ? std::nullopt : store_->resolve(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (!oid_) {
    object_label_->setText(text.isEmpty() ? QString() : QStringLiteral("unknown object"));
    syntax_label_->clear();
    current_value_->clear();
    show_editor();
    return;
  }
  object_label_->setText(qt(store_->format(*oid_)) + QStringLiteral(" (") + qt(mib::dotted(*oid_)) + QLatin1Char(')'));
  const mib::Lookup found = store_->lookup(*oid_);
  if (found.node != nullptr && (found.node->kind == mib::Kind::scalar || found.node->kind == mib::Kind::column))
    node_ = found.node;
  syntax_label_->setText(node_ != nullptr ? syntax_line(*node_) : QStringLiteral("not in the MIB: choose a type"));
  // The MIB's type when it gives one; text otherwise.
  const bool typed = node_ != nullptr && setreq::mib_type(*node_).has_value();
  type_box_->setCurrentIndex(type_box_->findData(typed ? QStringLiteral("=") : QStringLiteral("s")));
  show_editor();
  start_read();
}

void SetDialog::start_read() {
  if (!oid_) return;
  if (reading_) {
    read_again_ = true;
    return;
  }
  if (window_->run_control().run_active()) {
    // Only this window's own read can be running: the Set window opens while
    // the main window is idle and keeps it from starting another request.
    current_value_->setPlainText(QStringLiteral("Waiting for the request that runs..."));
    QTimer::singleShot(100, this, &SetDialog::start_read);
    return;
  }
  reading_ = true;
  current_value_->setPlainText(QStringLiteral("Reading..."));
  QPointer<SetDialog> self(this);
  const bool started = window_->run_control().start_value_read({snmp::Oid(*oid_)}, [self](ops::ReadResult result) {
    if (self) self->value_read(std::move(result));
  });
  if (!started) {
    reading_ = false;
    current_value_->setPlainText(QStringLiteral("Not read: the device's settings were refused."));
  }
}

void SetDialog::value_read(ops::ReadResult result) {
  reading_ = false;
  if (read_again_) {
    read_again_ = false;
    start_read();
    return;
  }
  if (!result.answered || result.values.empty()) {
    const QString problem = QString::fromStdU16String(result.problem).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
    current_value_->setPlainText(QStringLiteral("Not read: ") + problem);
    return;
  }
  current_ = result.values.front();
  current_value_->setPlainText(qt(setreq::display_value(*store_, *current_)));
  fill_editor_from_current();
}

void SetDialog::type_changed() {
  // The editor comes first, since filling goes by whichever editor is current.
  show_editor();
  fill_editor_from_current();
}

std::optional<setreq::Type> SetDialog::chosen_type() const {
  return setreq::parse_type(type_box_->currentData().toString().toStdString());
}

// Empty when "=" is chosen and there is no node, or the node gives no type. show_editor() then
// falls back to the text field and fill_editor_from_current() leaves it alone.
std::optional<setreq::Type> SetDialog::effective_type() const {
  const std::optional<setreq::Type> chosen = chosen_type();
  if (chosen != setreq::Type::from_mib) return chosen;
  return node_ != nullptr ? setreq::mib_type(*node_) : std::nullopt;
}

void SetDialog::show_editor() {
  const std::optional<setreq::Type> type = effective_type();
  // The MIB's type offers the enumeration's labels; "i INTEGER" chosen by
  // the operator takes any number, which the MIB may refuse.
  if (type == setreq::Type::integer && enumerated(node_) && chosen_type() == setreq::Type::from_mib) {
    value_choice_->clear();
    for (const auto& n : node_->named_numbers)
      value_choice_->addItem(qt(n.label) + QLatin1Char('(') + QString::number(n.value) + QLatin1Char(')'), qt(n.label));
    editors_->setCurrentWidget(value_choice_);
    return;
  }
  if (type == setreq::Type::bits && named_bits(node_)) {
    qDeleteAll(bit_boxes_);
    bit_boxes_.clear();
    for (const auto& n : node_->named_numbers) {
      auto* box = new QCheckBox(qt(n.label) + QLatin1Char('(') + QString::number(n.value) + QLatin1Char(')'), bits_box_);
      box->setObjectName(QStringLiteral("bit_") + QString::number(n.value));
      box->setProperty("label", qt(n.label));
      bits_box_->layout()->addWidget(box);
      bit_boxes_.push_back(box);
    }
    editors_->setCurrentWidget(bits_box_);
    return;
  }
  editors_->setCurrentWidget(value_field_);
}

void SetDialog::fill_editor_from_current() {
  if (!current_) return;
  const std::optional<setreq::Type> type = effective_type();
  if (!type) return;
  // node_ is not null here: show_editor() makes this editor current only for an enumerated node.
  if (editors_->currentWidget() == value_choice_) {
    // Compared as decimal text: a value of 2 gives "2", which picks the label numbered 2. A number
    // the MIB does not name leaves the selection as it is.
    const std::optional<std::string> number = setreq::edit_text(*store_, *current_, setreq::Type::integer);
    for (const auto& n : node_->named_numbers)
      if (number && std::to_string(n.value) == *number) value_choice_->setCurrentIndex(value_choice_->findData(qt(n.label)));
    return;
  }
  if (editors_->currentWidget() == bits_box_) {
    const std::optional<std::string> set = setreq::edit_text(*store_, *current_, setreq::Type::bits);
    // Labels with blanks between them, the form value_text() builds in the other direction. With
    // no text the list is empty and the boxes are unticked.
    const QStringList labels = set ? qt(*set).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
    for (QCheckBox* box : bit_boxes_) box->setChecked(labels.contains(box->property("label").toString()));
    return;
  }
  const std::optional<std::string> text = setreq::edit_text(*store_, *current_, *type);
  // With no text for this type the field is emptied, so nothing written for the former type stays
  // behind.
  value_field_->setText(text ? qt(*text) : QString());
}

// The new value as setreq::check() receives it: the chosen label, the ticked labels joined by
// blanks, or the text as typed. No box ticked gives an empty text.
QString SetDialog::value_text() const {
  if (editors_->currentWidget() == value_choice_) return value_choice_->currentData().toString();
  if (editors_->currentWidget() == bits_box_) {
    QStringList labels;
    for (const QCheckBox* box : bit_boxes_)
      if (box->isChecked()) labels << box->property("label").toString();
    return labels.join(QLatin1Char(' '));
  }
  return value_field_->text();
}

// Built from the widgets at each call and kept nowhere, so a change made after one check is seen
// by the next.
setreq::Checked SetDialog::checked() const {
  setreq::Options options;
  options.v1 = window_->read_text(run::kVersion) == u"v1";
  const QByteArray object = object_field_->text().trimmed().toUtf8();
  const QByteArray value = value_text().toUtf8();
  return setreq::check(*store_, {object.toStdString(), chosen_type().value_or(setreq::Type::from_mib), value.toStdString()},
                       options);
}

QString SetDialog::device_text() const {
  const auto field = [this](int control) { return QString::fromStdU16String(window_->read_text(control)); };
  QString text = field(run::kAddress) + QStringLiteral(" port ") + field(run::kPort) + QStringLiteral(", ") +
                 field(run::kVersion);
  if (field(run::kVersion) == QStringLiteral("v3")) text += QStringLiteral(", user ") + field(run::kAuthUser);
  return text;
}

void SetDialog::ask_confirmation() {
  object_changed();  // the object as typed now
  if (reading_) {
    show_problem(QStringLiteral("The current value is being read: a moment, please."));
    return;
  }
  const setreq::Checked c = checked();
  if (!c.error.empty()) {
    show_problem(qt(c.error));
    return;
  }
  QStringList refusals;
  for (const std::string& r : c.refusals) refusals << qt(r);
  if (!c.sendable(insist_box_->isChecked())) {
    show_problem(refusals.join(QLatin1Char('\n')) + QStringLiteral("\nNothing was sent. Tick \"") +
                            insist_box_->text() + QStringLiteral("\" to send it anyway."));
    return;
  }
  show_problem(QString());
  QString text = QStringLiteral("Send this Set to the device?\n\nDevice: ") + device_text() +
                 QStringLiteral("\nObject: ") + qt(c.name) + QStringLiteral(" (") + qt(c.oid.get_printable()) +
                 QStringLiteral(")\nOld value: ") +
                 (current_ ? qt(setreq::display_value(*store_, *current_)) : QStringLiteral("not read")) +
                 QStringLiteral("\nNew value: ") + qt(setreq::display_value(*store_, *c.binding));
  if (!refusals.isEmpty()) text += QStringLiteral("\n\nThe MIB refuses it; it is sent anyway:\n") + refusals.join(QLatin1Char('\n'));
  confirm_text_->setText(text);
  pages_->setCurrentIndex(1);
  send_button_->setFocus();
}

void SetDialog::send() {
  const setreq::Checked c = checked();
  if (!c.sendable(insist_box_->isChecked()) || window_->run_control().run_active()) {
    pages_->setCurrentIndex(0);
    return;
  }
  // The Set runs like any request: its lines go to the main window's panes.
  if (window_->run_control().start_set_run({*c.binding})) {
    accept();
  } else {
    pages_->setCurrentIndex(0);
  }
}

}  // namespace app
