/*
 * Edits one device in a form and hands it back as a devices::Device, without saving anything
 * itself. The constructor fills the fields from the given device and book; choosing a credential
 * set may then correct the SNMP version. OK emits save_requested, upon which the owner reads
 * device() and new_set_chosen(), saves, and calls accept(); until then the dialog stays open with
 * its input. An offered new set is always the first item of the credentials list, a position that
 * new_set_chosen relies on.
 */
#include "devices/device_dialog.h"

#include <set>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kMostUnits = 79;
const QString kNoSet = QStringLiteral("(none)");

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// The book is kept by reference, not copied, and is looked up again when another set is chosen, so
// it must outlive the dialog.
DeviceDialog::DeviceDialog(QWidget* parent, const QString& title, const devices::Book& book,
                           const devices::Device& device, const std::string& old_name, const QString& new_set_name)
    : QDialog(parent),
      book_(book),
      old_name_(old_name),
      offers_new_set_(!new_set_name.isEmpty()),
      name_(new QLineEdit(this)),
      address_(new QLineEdit(this)),
      port_(new QSpinBox(this)),
      version_(new QComboBox(this)),
      credentials_(new QComboBox(this)),
      new_set_(new QLineEdit(this)),
      timeout_(new QSpinBox(this)),
      retries_(new QSpinBox(this)),
      group_(new QComboBox(this)),
      notes_(new QPlainTextEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setObjectName(QStringLiteral("deviceDialog"));
  setWindowTitle(title);
  for (QLineEdit* field : {name_, address_, new_set_}) field->setMaxLength(kMostUnits);
  name_->setObjectName(QStringLiteral("deviceName"));
  name_->setText(text(device.name));
  name_->setPlaceholderText(QStringLiteral("core-1"));
  address_->setText(text(device.address));
  // The range is set before the value, because a spin box brings a value into its current range: a
  // port of 0 becomes 1.
  port_->setRange(1, 65535);
  port_->setValue(device.port);
  version_->addItems({QStringLiteral("v1"), QStringLiteral("v2c"), QStringLiteral("v3")});
  version_->setCurrentText(text(device.version));
  // Has to be added before the other items, since new_set_chosen takes index 0 for the new set.
  if (offers_new_set_) credentials_->addItem(QStringLiteral("New set from the window's fields"));
  // Each set's name is its item's data: a set may be called anything.
  credentials_->addItem(kNoSet, QString());
  for (const devices::CredentialSet& set : book.sets) credentials_->addItem(text(set.name), text(set.name));
  // A device without credentials is not searched for, as the empty name would find "(none)". It
  // falls to index 0 instead, which is the new set where one is offered and "(none)" otherwise. A
  // set that is no longer in the book ends there too.
  const int named = device.credentials.empty() ? -1 : credentials_->findData(text(device.credentials));
  credentials_->setCurrentIndex(named >= 0 ? named : 0);
  new_set_->setObjectName(QStringLiteral("newSetName"));
  new_set_->setText(new_set_name);
  timeout_->setRange(1, devices::kMostTimeout);
  timeout_->setSuffix(QStringLiteral(" s"));
  timeout_->setValue(device.timeout);
  retries_->setRange(0, devices::kMostRetries);
  retries_->setValue(device.retries);
  group_->setEditable(true);
  // The std::set drops duplicates and sorts the groups, so three devices in "core" give one item.
  std::set<std::string> groups;
  for (const devices::Device& d : book.devices) {
    if (!d.group.empty()) groups.insert(d.group);
  }
  group_->addItem(QString());
  for (const std::string& g : groups) group_->addItem(text(g));
  group_->setCurrentText(text(device.group));
  group_->lineEdit()->setPlaceholderText(QStringLiteral("core/site-a"));
  notes_->setPlainText(text(device.notes));
  // Tab moves on to the buttons instead of putting a tab character into the notes.
  notes_->setTabChangesFocus(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Name:"), name_);
  form->addRow(QStringLiteral("&Address:"), address_);
  form->addRow(QStringLiteral("&Port:"), port_);
  form->addRow(QStringLiteral("SNMP &version:"), version_);
  form->addRow(QStringLiteral("&Credentials:"), credentials_);
  form->addRow(QStringLiteral("New set's na&me:"), new_set_);
  form->addRow(QStringLiteral("&Time-out:"), timeout_);
  form->addRow(QStringLiteral("&Retries:"), retries_);
  form->addRow(QStringLiteral("&Group:"), group_);
  form->addRow(QStringLiteral("N&otes:"), notes_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons_);
  // OK is not connected to accept(), so a refused save leaves the dialog and its input in place.
  connect(buttons_, &QDialogButtonBox::accepted, this, &DeviceDialog::save_requested);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(credentials_, &QComboBox::currentIndexChanged, this, &DeviceDialog::credentials_changed);
  // The index was set before the connection was made, so the first state of the new set's name
  // field and of the version is settled here.
  credentials_changed();
}

// Opens the name field for a new set and otherwise brings the version in line with the chosen set.
// A version that agrees already is left as the operator chose it; "(none)" finds no set and
// changes nothing.
void DeviceDialog::credentials_changed() {
  const bool new_set = new_set_chosen();
  new_set_->setEnabled(new_set);
  if (new_set) return;
  // A set says whether the device is SNMPv3.
  if (const devices::CredentialSet* set = book_.find_set(utf8(credentials_->currentData().toString()))) {
    if (!devices::versions_agree(utf8(version_->currentText()), *set)) version_->setCurrentText(text(set->version));
  }
}

// Reads the form back. When the new set is chosen, the device already names it although the book
// does not hold it yet, so the owner must save that set before the device. "(none)" carries an
// empty string as its data and gives empty credentials.
devices::Device DeviceDialog::device() const {
  devices::Device d;
  d.name = utf8(name_->text().trimmed());
  d.address = utf8(address_->text().trimmed());
  d.port = port_->value();
  d.version = utf8(version_->currentText());
  if (new_set_chosen()) {
    d.credentials = utf8(new_set_name());
  } else {
    d.credentials = utf8(credentials_->currentData().toString());
  }
  d.timeout = timeout_->value();
  d.retries = retries_->value();
  d.group = utf8(group_->currentText());
  d.notes = utf8(notes_->toPlainText());
  return d;
}

bool DeviceDialog::new_set_chosen() const { return offers_new_set_ && credentials_->currentIndex() == 0; }

QString DeviceDialog::new_set_name() const { return new_set_->text().trimmed(); }

}  // namespace app
