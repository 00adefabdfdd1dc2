/*
 * Lists the credential sets of the book beside a form that shows, creates, saves and deletes one
 * of them. Choosing a name in the list runs show_set, which loads the set from the book and its
 * secrets from Profiles; saving reads the form back through form_set and form_secrets. shown_ ties
 * the two halves together: it holds the name the set was loaded under, or is empty for a new set,
 * and goes to Profiles as the old name. After a save or delete the list is filled again before
 * changed() is emitted.
 */
#include "devices/credential_sets_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/devices_dialogs.h"
#include "devices/profiles.h"
#include "devices/secret_field.h"
#include "ops/v3/usm_setup.h"

namespace app {

namespace {

// Counted in UTF-16 code units, as QLineEdit::setMaxLength does, so a name outside ASCII can take
// more than 79 bytes.
constexpr int kMostUnits = 79;

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string utf8(const QString& text) { return text.toStdString(); }

template <std::size_t N>
void add_names(QComboBox* box, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) box->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

CredentialSetsDialog::CredentialSetsDialog(QWidget* parent, devices::Profiles& profiles,
                                           std::shared_ptr<DevicesDialogs> dialogs)
    : QDialog(parent),
      profiles_(profiles),
      dialogs_(std::move(dialogs)),
      list_(new QListWidget(this)),
      name_(new QLineEdit(this)),
      version_(new QComboBox(this)),
      community_(new SecretField(this)),
      user_(new QLineEdit(this)),
      auth_protocol_(new QComboBox(this)),
      auth_password_(new SecretField(this)),
      priv_protocol_(new QComboBox(this)),
      priv_password_(new SecretField(this)),
      context_(new QLineEdit(this)),
      keyring_note_(new QLabel(this)),
      new_(new QPushButton(QStringLiteral("&New"), this)),
      save_(new QPushButton(QStringLiteral("&Save"), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)) {
  setObjectName(QStringLiteral("credentialSetsDialog"));
  setWindowTitle(QStringLiteral("Credential Sets"));
  list_->setObjectName(QStringLiteral("credentialSetList"));
  // The element type is spelled out because the list mixes QLineEdit and SecretField pointers,
  // from which no common type is deduced.
  for (QLineEdit* field : std::initializer_list<QLineEdit*>{name_, community_, user_, auth_password_, priv_password_,
                                                            context_}) {
    field->setMaxLength(kMostUnits);
  }
  community_->setObjectName(QStringLiteral("communityField"));
  auth_password_->setObjectName(QStringLiteral("authPasswordField"));
  priv_password_->setObjectName(QStringLiteral("privPasswordField"));
  version_->addItems({QStringLiteral("v1"), QStringLiteral("v2c"), QStringLiteral("v3")});
  add_names(auth_protocol_, ops::kAuthProtocolNames);
  add_names(priv_protocol_, ops::kPrivProtocolNames);
  keyring_note_->setWordWrap(true);
  keyring_note_->hide();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Name:"), name_);
  form->addRow(QStringLiteral("SNMP &version:"), version_);
  form->addRow(QStringLiteral("&Community:"), community_);
  form->addRow(QStringLiteral("&User:"), user_);
  form->addRow(QStringLiteral("&Authentication:"), auth_protocol_);
  form->addRow(QStringLiteral("Authentication &pass phrase:"), auth_password_);
  form->addRow(QStringLiteral("P&rivacy:"), priv_protocol_);
  form->addRow(QStringLiteral("Privacy pass p&hrase:"), priv_password_);
  form->addRow(QStringLiteral("Con&text:"), context_);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(keyring_note_);
  right->addStretch(1);
  auto* actions = new QHBoxLayout;
  actions->addWidget(new_);
  actions->addWidget(save_);
  actions->addWidget(delete_);
  actions->addStretch(1);
  right->addLayout(actions);
  auto* body = new QHBoxLayout;
  body->addWidget(list_, 1);
  body->addLayout(right, 2);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(close);
  save_->setDefault(true);

  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(new_, &QPushButton::clicked, this, &CredentialSetsDialog::new_set);
  connect(save_, &QPushButton::clicked, this, &CredentialSetsDialog::save_set);
  connect(delete_, &QPushButton::clicked, this, &CredentialSetsDialog::delete_set);
  // An empty name arrives when the list loses its current item, and the set already in the form is
  // not loaded again, which would throw away what was typed.
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) {
    if (!name.isEmpty() && name != shown_) show_set(name);
  });
  for (QComboBox* box : {version_, auth_protocol_, priv_protocol_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &CredentialSetsDialog::update_enabled);
  }
  // Runs last, since it fills the fields and needs the combo boxes to have their items.
  refill();
}

// Rebuilds the list from the book and loads the form to match: the named set if it is there, else
// the first one, else an empty form for a new set. The list's signals are blocked meanwhile, so
// clearing it and choosing a row do not load sets through the currentTextChanged handler; show_set
// is called directly instead.
void CredentialSetsDialog::refill(const QString& name) {
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const devices::CredentialSet& set : profiles_.book().sets) list_->addItem(text(set.name));
  const QList<QListWidgetItem*> found = name.isEmpty() ? QList<QListWidgetItem*>{} : list_->findItems(name, Qt::MatchExactly);
  if (!found.isEmpty()) {
    list_->setCurrentItem(found.front());
    show_set(name);
  } else if (list_->count() > 0) {
    list_->setCurrentRow(0);
    show_set(list_->item(0)->text());
  } else {
    new_set();
  }
}

// Loads one set into the form. A name the book does not hold leaves the form and shown_ as they
// were.
void CredentialSetsDialog::show_set(const QString& name) {
  const devices::CredentialSet* set = profiles_.book().find_set(utf8(name));
  if (set == nullptr) return;
  shown_ = name;
  name_->setText(text(set->name));
  version_->setCurrentText(text(set->version));
  user_->setText(text(set->user));
  auth_protocol_->setCurrentText(text(set->auth_protocol));
  priv_protocol_->setCurrentText(text(set->priv_protocol));
  context_->setText(text(set->context));
  std::string why;
  // The set's record in the book and its secrets are fetched separately; a reason left in `why` is
  // shown as a note under the form, and the fields still take whatever secrets came back.
  const devices::SetSecrets secrets = profiles_.secrets_of(set->name, why);
  community_->setText(text(secrets.community.text()));
  auth_password_->setText(text(secrets.auth_password.text()));
  priv_password_->setText(text(secrets.priv_password.text()));
  keyring_note_->setText(why.empty() ? QString() : text(devices::no_keyring_sentence(why)));
  keyring_note_->setVisible(!why.empty());
  delete_->setEnabled(true);
  // Called by hand because a combo box reports a change only when its index really moves; two v3
  // sets in a row would report none.
  update_enabled();
}

void CredentialSetsDialog::new_set() {
  // With shown_ empty, delete_set does nothing and save_set passes an empty old name, which stands
  // for a new set.
  shown_.clear();
  list_->clearSelection();
  for (QLineEdit* field : std::initializer_list<QLineEdit*>{name_, community_, user_, auth_password_, priv_password_,
                                                            context_}) {
    field->clear();
  }
  version_->setCurrentText(QStringLiteral("v3"));
  auth_protocol_->setCurrentText(QStringLiteral("SHA1"));
  priv_protocol_->setCurrentText(QStringLiteral("AES128"));
  delete_->setEnabled(false);
  update_enabled();
  name_->setFocus();
}

// Enables the fields that the chosen version and protocols use. For v2c that is the community
// alone; for v3 with authentication "None", the user is open but both pass phrases and the privacy
// protocol are closed, even if privacy still reads AES128. Disabled fields keep their text, so
// switching back brings it back.
void CredentialSetsDialog::update_enabled() {
  const bool v3 = version_->currentText() == QStringLiteral("v3");
  const bool auth = v3 && auth_protocol_->currentText() != QStringLiteral("None");
  community_->setEnabled(!v3);
  user_->setEnabled(v3);
  auth_protocol_->setEnabled(v3);
  auth_password_->setEnabled(auth);
  priv_protocol_->setEnabled(auth);
  priv_password_->setEnabled(auth && priv_protocol_->currentText() != QStringLiteral("None"));
}

// Builds the set from the form without its secrets. The name is trimmed, while user and context
// are taken as typed. For v1 and v2c the user and protocols stay at the defaults of CredentialSet,
// whatever the disabled fields still contain.
devices::CredentialSet CredentialSetsDialog::form_set() const {
  devices::CredentialSet set;
  set.name = utf8(name_->text().trimmed());
  set.version = utf8(version_->currentText());
  set.context = utf8(context_->text());
  if (set.is_v3()) {
    set.user = utf8(user_->text());
    set.auth_protocol = utf8(auth_protocol_->currentText());
    // noAuthNoPriv has no privacy.
    set.priv_protocol = set.auth_protocol == "None" ? "None" : utf8(priv_protocol_->currentText());
  }
  return set;
}

// The three secrets are read whatever the version is, so the text of a disabled field goes along
// too.
devices::SetSecrets CredentialSetsDialog::form_secrets() const {
  devices::SetSecrets secrets;
  secrets.community = community_->secret();
  secrets.auth_password = auth_password_->secret();
  secrets.priv_password = priv_password_->secret();
  return secrets;
}

void CredentialSetsDialog::say(const std::vector<std::string>& notices) {
  QStringList lines;
  for (const std::string& notice : notices) lines << as_sentence(notice);
  if (!lines.isEmpty()) dialogs_->warn(this, lines.join(QStringLiteral("\n\n")));
}

// Returns false when Profiles refuses the set; the form then keeps what was typed, to be corrected
// and saved again.
bool CredentialSetsDialog::save_set() {
  const devices::CredentialSet set = form_set();
  const devices::SetSecrets secrets = form_secrets();
  // The old name lets a rename be told from a new set: a set loaded as "lab" and now called
  // "lab-2" is passed with both names.
  const devices::Change change = profiles_.save_set(set, utf8(shown_), &secrets);
  if (!change.ok) {
    dialogs_->warn(this, as_sentence(change.error));
    return false;
  }
  say(change.notices);
  // Filled again under the saved name, which also moves shown_ to it; otherwise the next save
  // would still give the name from before a rename.
  refill(text(set.name));
  emit changed();
  return true;
}

void CredentialSetsDialog::delete_set() {
  // A new set that was never saved has nothing to remove.
  if (shown_.isEmpty()) return;
  if (!dialogs_->confirm(this, QStringLiteral("Delete Credential Set"),
                         QStringLiteral("Delete credential set %1 and its secrets?").arg(shown_))) {
    return;
  }
  const devices::Change change = profiles_.remove_set(utf8(shown_));
  if (!change.ok) {
    dialogs_->warn(this, as_sentence(change.error));
    return;
  }
  // The notices are shown before the form moves on to another set, and changed() comes last, when
  // this dialog already matches the book.
  say(change.notices);
  shown_.clear();
  refill();
  emit changed();
}

}  // namespace app
