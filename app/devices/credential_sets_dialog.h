// The Credential Sets dialog: every set, and one of them in a form (name,
// version, community or SNMPv3 user, protocols, pass phrases, context) to
// change, save or delete. The secrets shown are the keyring's.
#pragma once

#include <memory>

#include <QDialog>

#include "devices/profile.h"
#include "devices/secret_text.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace devices {
class Profiles;
}

namespace app {

class DevicesDialogs;
class SecretField;

class CredentialSetsDialog : public QDialog {
  Q_OBJECT

 public:
  CredentialSetsDialog(QWidget* parent, devices::Profiles& profiles, std::shared_ptr<DevicesDialogs> dialogs);

  // Shows the sets again (the book may have changed) and selects `name`.
  void refill(const QString& name = QString());
  // The operator's commands.
  void new_set();
  bool save_set();
  void delete_set();

  QListWidget* list() const { return list_; }
  QLineEdit* name_field() const { return name_; }
  QComboBox* version_field() const { return version_; }
  SecretField* auth_password_field() const { return auth_password_; }
  QPushButton* delete_button() const { return delete_; }

 signals:
  // A set was saved or deleted.
  void changed();

 private:
  void show_set(const QString& name);
  void update_enabled();
  devices::CredentialSet form_set() const;
  devices::SetSecrets form_secrets() const;
  void say(const std::vector<std::string>& notices);

  devices::Profiles& profiles_;
  std::shared_ptr<DevicesDialogs> dialogs_;
  QString shown_;  // the set in the form; empty for a new one
  QListWidget* list_;
  QLineEdit* name_;
  QComboBox* version_;
  SecretField* community_;
  QLineEdit* user_;
  QComboBox* auth_protocol_;
  SecretField* auth_password_;
  QComboBox* priv_protocol_;
  SecretField* priv_password_;
  QLineEdit* context_;
  QLabel* keyring_note_;
  QPushButton* new_;
  QPushButton* save_;
  QPushButton* delete_;
};

}  // namespace app
