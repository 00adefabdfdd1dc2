/*
 * Builds the SNMPv3 users window and runs its three kinds of work: new pass phrases, a clone and a
 * deletion. change() checks its input and goes straight to start(); ask_clone() and ask_delete()
 * check theirs, store the work in pending_ and turn to the confirmation page, where confirmed()
 * runs it. start() gives the work to job_, whose lines and outcome are posted back to the log,
 * set_busy() and finished_work. busy_ keeps it to one piece of work at a time. Device and user
 * come from the main window, read afresh for each action.
 */
#include "users_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs.h"
#include "main_window.h"
#include "present/utf.h"
#include "ops/destination.h"
#include "run/controls.h"
#include "run/settings.h"
#include "usmusers/users.h"

namespace app {

namespace {

// The length goes along with the data, so a NUL inside the text does not cut it short.
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

QLineEdit* secret_field(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setEchoMode(QLineEdit::Password);
  return field;
}

QLineEdit* text_field(QWidget* parent, const char* name, const QString& placeholder) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(placeholder);
  // The limit counts UTF-16 units, not bytes: 32 letters "é" fit the field but make 64 bytes of
  // UTF-8. The UTF-8 form is what user_name_problem gets to judge later.
  field->setMaxLength(32);
  return field;
}

// A new pass phrase and its repetition, side by side.
QWidget* twice(QWidget* parent, QLineEdit* first, QLineEdit* again) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the fields to this layout makes them children of row, whichever parent they were made
  // with.
  layout->addWidget(first, 1);
  layout->addWidget(new QLabel(QStringLiteral("Again:"), row));
  layout->addWidget(again, 1);
  return row;
}

QString where(const ops::Device& d) { return qt(ops::device_place(d.address, d.port)); }

}  // namespace

UsersDialog::UsersDialog(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QDialog(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("usersDialog"));
  setWindowTitle(QStringLiteral("SNMPv3 Users"));
  setMinimumWidth(560);

  auto* top = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("usersPages"));
  tabs_ = new QTabWidget(pages_);
  tabs_->setObjectName(QStringLiteral("usersTabs"));

  // The user's own pass phrases.
  auto* change_page = new QWidget(tabs_);
  change_page->setObjectName(QStringLiteral("changePage"));
  auto* change_layout = new QVBoxLayout(change_page);
  user_label_ = new QLabel(
      QStringLiteral("The pass phrases of the main window's user, on its device, changed over authPriv."), change_page);
  user_label_->setObjectName(QStringLiteral("changeUserLabel"));
  user_label_->setWordWrap(true);
  auto* change_form = new QFormLayout;
  current_auth_ = secret_field(change_page, "currentAuthField");
  current_priv_ = secret_field(change_page, "currentPrivField");
  change_auth_ = new QCheckBox(QStringLiteral("New &authentication pass phrase:"), change_page);
  change_auth_->setObjectName(QStringLiteral("changeAuthBox"));
  new_auth_ = secret_field(change_page, "newAuthField");
  new_auth_again_ = secret_field(change_page, "newAuthAgainField");
  change_priv_ = new QCheckBox(QStringLiteral("New &privacy pass phrase:"), change_page);
  change_priv_->setObjectName(QStringLiteral("changePrivBox"));
  new_priv_ = secret_field(change_page, "newPrivField");
  new_priv_again_ = secret_field(change_page, "newPrivAgainField");
  change_form->addRow(QStringLiteral("Current authentication pass phrase:"), current_auth_);
  change_form->addRow(QStringLiteral("Current privacy pass phrase:"), current_priv_);
  change_form->addRow(change_auth_, twice(change_page, new_auth_, new_auth_again_));
  change_form->addRow(change_priv_, twice(change_page, new_priv_, new_priv_again_));
  auto* change_button = new QPushButton(QStringLiteral("C&hange"), change_page);
  change_button->setObjectName(QStringLiteral("changeButton"));
  auto* change_buttons = new QHBoxLayout;
  change_buttons->addStretch();
  change_buttons->addWidget(change_button);
  change_layout->addWidget(user_label_);
  change_layout->addLayout(change_form);
  change_layout->addStretch();
  change_layout->addLayout(change_buttons);
  tabs_->addTab(change_page, QStringLiteral("&Pass Phrases"));

  // A clone.
  auto* clone_page = new QWidget(tabs_);
  clone_page->setObjectName(QStringLiteral("clonePage"));
  auto* clone_layout = new QVBoxLayout(clone_page);
  auto* clone_note = new QLabel(QStringLiteral("A new user with the protocols and pass phrases of another one."), clone_page);
  clone_note->setWordWrap(true);
  auto* clone_form = new QFormLayout;
  clone_name_ = text_field(clone_page, "cloneNameField", QStringLiteral("the new user's name"));
  clone_from_ = text_field(clone_page, "cloneFromField", QStringLiteral("the main window's user"));
  clone_keys_ = new QCheckBox(QStringLiteral("Give the clone pass phrases of its own (a clone of the main window's user)"),
                              clone_page);
  clone_keys_->setObjectName(QStringLiteral("cloneKeysBox"));
  clone_auth_ = secret_field(clone_page, "cloneAuthField");
  clone_auth_again_ = secret_field(clone_page, "cloneAuthAgainField");
  clone_priv_ = secret_field(clone_page, "clonePrivField");
  clone_priv_again_ = secret_field(clone_page, "clonePrivAgainField");
  clone_form->addRow(QStringLiteral("New user:"), clone_name_);
  clone_form->addRow(QStringLiteral("Clone from:"), clone_from_);
  clone_form->addRow(clone_keys_);
  clone_form->addRow(QStringLiteral("Its authentication pass phrase:"), twice(clone_page, clone_auth_, clone_auth_again_));
  clone_form->addRow(QStringLiteral("Its privacy pass phrase:"), twice(clone_page, clone_priv_, clone_priv_again_));
  auto* clone_button = new QPushButton(QStringLiteral("C&lone..."), clone_page);
  clone_button->setObjectName(QStringLiteral("cloneButton"));
  auto* clone_buttons = new QHBoxLayout;
  clone_buttons->addStretch();
  clone_buttons->addWidget(clone_button);
  clone_layout->addWidget(clone_note);
  clone_layout->addLayout(clone_form);
  clone_layout->addStretch();
  clone_layout->addLayout(clone_buttons);
  tabs_->addTab(clone_page, QStringLiteral("&Clone"));

  // A deletion.
  auto* delete_page = new QWidget(tabs_);
  delete_page->setObjectName(QStringLiteral("deletePage"));
  auto* delete_layout = new QVBoxLayout(delete_page);
  auto* delete_form = new QFormLayout;
  delete_name_ = text_field(delete_page, "deleteNameField", QStringLiteral("the user to delete"));
  delete_form->addRow(QStringLiteral("User:"), delete_name_);
  auto* delete_button = new QPushButton(QStringLiteral("&Delete..."), delete_page);
  delete_button->setObjectName(QStringLiteral("deleteButton"));
  auto* delete_buttons = new QHBoxLayout;
  delete_buttons->addStretch();
  delete_buttons->addWidget(delete_button);
  delete_layout->addLayout(delete_form);
  delete_layout->addStretch();
  delete_layout->addLayout(delete_buttons);
  tabs_->addTab(delete_page, QStringLiteral("D&elete"));
  // The first page added gets index 0, the confirmation page below index 1. The setCurrentIndex
  // calls rely on this order.
  pages_->addWidget(tabs_);

  // The confirmation of a clone or a deletion: nothing is sent before it.
  auto* confirm_page = new QWidget(pages_);
  confirm_page->setObjectName(QStringLiteral("confirmPage"));
  auto* confirm_layout = new QVBoxLayout(confirm_page);
  confirm_text_ = new QLabel(confirm_page);
  confirm_text_->setObjectName(QStringLiteral("confirmText"));
  confirm_text_->setWordWrap(true);
  // The text holds user names as typed, so it is shown as plain text and never read as markup.
  confirm_text_->setTextFormat(Qt::PlainText);
  confirm_ = new QPushButton(confirm_page);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  auto* back = new QPushButton(QStringLiteral("&Back"), confirm_page);
  back->setObjectName(QStringLiteral("backButton"));
  auto* confirm_buttons = new QHBoxLayout;
  confirm_buttons->addStretch();
  confirm_buttons->addWidget(confirm_);
  confirm_buttons->addWidget(back);
  confirm_layout->addWidget(confirm_text_);
  confirm_layout->addStretch();
  confirm_layout->addLayout(confirm_buttons);
  pages_->addWidget(confirm_page);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("usersLog"));
  log_->setReadOnly(true);
  // Room for about five lines: with a line spacing of 16 pixels the minimum is 80.
  log_->setMinimumHeight(5 * log_->fontMetrics().lineSpacing());
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("stopButton"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(stop_);
  buttons->addStretch();
  buttons->addWidget(close);
  top->addWidget(pages_);
  top->addWidget(log_, 1);
  top->addLayout(buttons);

  // The buttons that begin or prepare work, switched off by set_busy() while some runs. A new
  // button of that kind belongs in this list too.
  actions_ = {change_button, clone_button, delete_button, confirm_};
  // Ties two fields to a box. The first two calls set the state at the start, since toggled is
  // emitted only on a change and an unticked box would otherwise leave its fields enabled.
  const auto enable_pair = [](QCheckBox* box, QLineEdit* a, QLineEdit* b) {
    a->setEnabled(box->isChecked());
    b->setEnabled(box->isChecked());
    connect(box, &QCheckBox::toggled, a, &QWidget::setEnabled);
    connect(box, &QCheckBox::toggled, b, &QWidget::setEnabled);
  };
  enable_pair(change_auth_, new_auth_, new_auth_again_);
  enable_pair(change_priv_, new_priv_, new_priv_again_);
  // One box governs both pairs of the clone page, so its four fields go on and off together.
  enable_pair(clone_keys_, clone_auth_, clone_auth_again_);
  enable_pair(clone_keys_, clone_priv_, clone_priv_again_);
  connect(change_button, &QPushButton::clicked, this, &UsersDialog::change);
  connect(clone_button, &QPushButton::clicked, this, &UsersDialog::ask_clone);
  connect(delete_button, &QPushButton::clicked, this, &UsersDialog::ask_delete);
  connect(confirm_, &QPushButton::clicked, this, &UsersDialog::confirmed);
  // Going back drops the prepared work along with the pass phrases copied into it. The fields of
  // the tabs keep what was typed, so it can be corrected and asked again.
  connect(back, &QPushButton::clicked, this, [this] {
    pending_ = nullptr;
    pages_->setCurrentIndex(0);
  });
  // Only asks the job to end: busy_ and the buttons change when the work returns and its posted
  // end arrives.
  connect(stop_, &QPushButton::clicked, this, [this] { job_.stop(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  set_busy(false);
}

// The closures given to the job hold this, so it is told to stop before the window's members go.
UsersDialog::~UsersDialog() { job_.stop(); }

QString UsersDialog::log() const { return log_->toPlainText(); }

void UsersDialog::say(const QString& line) { log_->appendPlainText(line); }

void UsersDialog::set_busy(bool busy) {
  busy_ = busy;
  for (QPushButton* b : actions_) b->setEnabled(!busy);
  stop_->setEnabled(busy);
}

// Empties the ten pass phrase fields but not the user names. Callers must copy what they need
// first; change() and a confirmed clone do so, and closing the window clears them as well.
void UsersDialog::clear_secrets() {
  for (QLineEdit* f : {current_auth_, current_priv_, new_auth_, new_auth_again_, new_priv_, new_priv_again_, clone_auth_,
                       clone_auth_again_, clone_priv_, clone_priv_again_})
    f->clear();
}

// Compares the two fields exactly as typed, spaces included, then lets usmusers judge the UTF-8
// form. Two empty fields are equal, so they pass the first test and it is pass_phrase_problem that
// decides on them. On nullopt the user has already been warned, so the caller just returns.
std::optional<std::string> UsersDialog::new_pass_phrase(QLineEdit* first, QLineEdit* again, const QString& what) {
  if (first->text() != again->text()) {
    dialogs_->warn(this, QStringLiteral("The two new %1 pass phrases differ.").arg(what));
    return std::nullopt;
  }
  const std::string text = utf8(first->text());
  if (const auto problem = usmusers::pass_phrase_problem(text)) {
    dialogs_->warn(this, QStringLiteral("The new %1 pass phrase: ").arg(what) + QString::fromStdU16String(*problem));
    return std::nullopt;
  }
  return text;
}

// Runs the work in job_ with a copy of the device, the job's cancel token and a callback for its
// lines. Callers check busy_ and their input beforehand; here the old log is cleared and the
// buttons switched. The work must not touch widgets: what it tells reaches them through post_to.
void UsersDialog::start(std::function<bool(const ops::Device&, const std::shared_ptr<snmp::Cancel>&,
                                           const std::function<void(const std::u16string&)>&)>
                            work,
                        const ops::Device& device) {
  log_->clear();
  set_busy(true);
  const bool started = job_.start([this, work = std::move(work), device](const std::shared_ptr<snmp::Cancel>& cancel) {
    const bool ok = work(device, cancel, [this](const std::u16string& line) {
      // The line is turned into a QString of its own before posting, as the reference is only lent
      // to the callback.
      post_to(this, [this, line = QString::fromStdU16String(line)] { say(line); });
    });
    // Posted after the work has returned, so it follows the lines the work told. busy_ is false
    // before the signal goes out, which lets a slot begin the next work.
    post_to(this, [this, ok] {
      set_busy(false);
      emit finished_work(ok);
    });
  });
  // No job, no posted end: the buttons are given back here, and finished_work is not emitted.
  if (!started) set_busy(false);
}

// Changes one or both pass phrases of the main window's user, without a confirmation page. Each
// check that fails warns and returns before the fields are cleared, so nothing has to be typed
// again.
void UsersDialog::change() {
  if (busy_) return;
  std::optional<V3Target> target = read_v3_target(window_, *dialogs_, this);
  if (!target) return;
  if (current_auth_->text().isEmpty() || current_priv_->text().isEmpty()) {
    dialogs_->warn(this, QStringLiteral("Type the current authentication and privacy pass phrases."));
    return;
  }
  usmusers::NewPassPhrases fresh;
  if (!change_auth_->isChecked() && !change_priv_->isChecked()) {
    dialogs_->warn(this, QStringLiteral("Tick the pass phrases to change."));
    return;
  }
  // The assignment inside the condition stores the phrase and tests it in one go. An unticked box
  // skips it and leaves its member unset: with only the privacy box ticked, fresh.priv is filled
  // and fresh.auth stays empty.
  if (change_auth_->isChecked() && !(fresh.auth = new_pass_phrase(new_auth_, new_auth_again_, QStringLiteral("authentication"))))
    return;
  if (change_priv_->isChecked() && !(fresh.priv = new_pass_phrase(new_priv_, new_priv_again_, QStringLiteral("privacy"))))
    return;
  ops::Device device = target->device;
  // The current pass phrases typed here replace those read from the main window, in this copy of
  // the device only.
  device.auth_password = utf8(current_auth_->text());
  device.priv_password = utf8(current_priv_->text());
  // Both the current and the new phrases are copied by now; clearing any earlier would send empty
  // ones. Another attempt needs them typed again.
  clear_secrets();
  // fresh is captured by value because change() returns while the work still runs.
  start([fresh](const ops::Device& d, const std::shared_ptr<snmp::Cancel>& cancel,
                const std::function<void(const std::u16string&)>& line) {
          return usmusers::change_pass_phrases(d, fresh, cancel, line).ok();
        },
        device);
}

// Checks the input of a clone and prepares the work, but sends nothing: the closure in pending_
// waits for confirmed(). A failed check returns with the tabs still shown.
void UsersDialog::ask_clone() {
  if (busy_) return;
  std::optional<V3Target> target = read_v3_target(window_, *dialogs_, this);
  if (!target) return;
  const std::string name = utf8(clone_name_->text().trimmed());
  // An empty field stands for the main window's user: with user "admin" there and nothing typed
  // here, from becomes "admin". The comparison with that user further down then holds too.
  const std::string from = clone_from_->text().trimmed().isEmpty() ? target->device.user_name
                                                                   : utf8(clone_from_->text().trimmed());
  // Both names pass the same test, the new one first, and the first problem ends the attempt. An
  // empty new name has no default, so it reaches the test as it is.
  for (const std::string* n : {&name, &from}) {
    if (const auto problem = usmusers::user_name_problem(*n)) {
      dialogs_->warn(this, QString::fromStdU16String(*problem));
      return;
    }
  }
  // Stays empty unless the box is ticked, which tells clone_user that no new phrases were given.
  usmusers::NewPassPhrases fresh;
  if (clone_keys_->isChecked()) {
    // The device read from the main window carries the pass phrases of its own user, not those of
    // some other source, so a different name is refused.
    if (from != target->device.user_name) {
      dialogs_->warn(this, QStringLiteral("Pass phrases of its own are given to a clone of the main window's user only."));
      return;
    }
    // Unlike in change(), both phrases are required here. The || stops at the first refusal, so
    // only one warning is shown.
    if (!(fresh.auth = new_pass_phrase(clone_auth_, clone_auth_again_, QStringLiteral("authentication"))) ||
        !(fresh.priv = new_pass_phrase(clone_priv_, clone_priv_again_, QStringLiteral("privacy"))))
      return;
  }
  // The five values go into one arg() call, which replaces the markers in a single pass. With
  // chained calls a user named "%2" would have its name replaced by the next value.
  confirm_text_->setText(QStringLiteral("Create the SNMPv3 user \"%1\" on %2, a clone of \"%3\" %4?\n\n"
                                        "The requests go out as \"%5\".")
                             .arg(qt(name), where(target->device), qt(from),
                                  clone_keys_->isChecked() ? QStringLiteral("with its protocols and pass phrases of its own")
                                                           : QStringLiteral("with its protocols and pass phrases"),
                                  qt(target->device.user_name)));
  confirm_->setText(QStringLiteral("&Clone"));
  // The closure takes copies, so the work goes to the device and user named in the question even
  // if the main window's fields are edited before the answer.
  const ops::Device device = target->device;
  pending_ = [this, device, name, from, fresh] {
    // Cleared on confirmation rather than on asking, so that Back returns to filled fields. The
    // phrases needed are already in fresh.
    clear_secrets();
    start([name, from, fresh](const ops::Device& d, const std::shared_ptr<snmp::Cancel>& cancel,
                              const std::function<void(const std::u16string&)>& line) {
            return usmusers::clone_user(d, name, from, fresh, cancel, line).ok;
          },
          device);
  };
  pages_->setCurrentIndex(1);
}

// Works as ask_clone() does, with a single name to check. An empty name gets no default either;
// user_name_problem receives it as typed, less the spaces around it.
void UsersDialog::ask_delete() {
  if (busy_) return;
  std::optional<V3Target> target = read_v3_target(window_, *dialogs_, this);
  if (!target) return;
  const std::string name = utf8(delete_name_->text().trimmed());
  if (const auto problem = usmusers::user_name_problem(name)) {
    dialogs_->warn(this, QString::fromStdU16String(*problem));
    return;
  }
  // An exact comparison, case included: "Admin" is not "admin". It adds a warning to the question
  // but does not prevent the deletion.
  const bool self = name == target->device.user_name;
  confirm_text_->setText(QStringLiteral("Delete the SNMPv3 user \"%1\" on %2?%3")
                             .arg(qt(name), where(target->device),
                                  self ? QStringLiteral(" It is the main window's own user: its requests will no "
                                                        "longer be answered.")
                                       : QString()));
  confirm_->setText(QStringLiteral("&Delete"));
  const ops::Device device = target->device;
  // Leaves the pass phrase fields alone, as a deletion reads none of them.
  pending_ = [this, device, name] {
    start([name](const ops::Device& d, const std::shared_ptr<snmp::Cancel>& cancel,
                 const std::function<void(const std::u16string&)>& line) {
            return usmusers::delete_user(d, name, cancel, line).ok;
          },
          device);
  };
  pages_->setCurrentIndex(1);
}

void UsersDialog::confirmed() {
  // Back to the tabs first, whether or not anything runs, so the question is gone while the work
  // tells its lines.
  pages_->setCurrentIndex(0);
  if (!pending_ || busy_) return;
  // Moved out so that the closure lives in a local while it runs, and a second click finds nothing
  // to repeat. The explicit nullptr is needed because a moved-from std::function may still hold
  // something.
  const std::function<void()> run = std::move(pending_);
  pending_ = nullptr;
  run();
}

// The window is kept and shown again, so the label is filled at each showing instead of once in
// the constructor. It only informs: change() reads its own target when the button is pressed.
void UsersDialog::showEvent(QShowEvent* event) {
  // Whose pass phrases change, as the main window's fields say now.
  const QString user = QString::fromStdU16String(window_->read_text(run::kAuthUser));
  const QString device = QString::fromStdString(ops::device_place(present::utf8_lone_surrogates_replaced(window_->read_text(run::kAddress)),
                                                                  present::utf8_lone_surrogates_replaced(window_->read_text(run::kPort))));
  user_label_->setText(QStringLiteral("The pass phrases of \"%1\" on %2, changed over authPriv: both at once, or either.")
                           .arg(user, device));
  QDialog::showEvent(event);
}

void UsersDialog::closeEvent(QCloseEvent* event) {
  // The window lives on after closing, so the work and the typed phrases have to be ended here
  // rather than left to the destructor.
  job_.stop();
  clear_secrets();
  QDialog::closeEvent(event);
}

// Escape reaches QDialog through reject(), so it stops the work and clears the fields in the same
// way.
void UsersDialog::reject() {
  job_.stop();
  clear_secrets();
  QDialog::reject();
}

}  // namespace app
