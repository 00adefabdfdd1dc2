// Save as Device... and Edit...: a device's name, address, port, version,
// credential set, time-out, retries, group and notes. Save as Device may
// also make a new credential set of the window's credentials. OK asks the
// owner to save (save_requested); the dialog closes once the owner accepts it.
#pragma once

#include <QDialog>
#include <QString>

#include "devices/profile.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace app {

class DeviceDialog : public QDialog {
  Q_OBJECT

 public:
  // `old_name`: the saved device it edits, empty for a new one.
  // `new_set_name` not empty: the credentials list offers "New set from the
  // window's fields" first, under that name, and it is chosen unless the
  // device names a set of its own.
  DeviceDialog(QWidget* parent, const QString& title, const devices::Book& book, const devices::Device& device,
               const std::string& old_name, const QString& new_set_name = QString());

  devices::Device device() const;
  // Whether the new set is chosen, and its name.
  bool new_set_chosen() const;
  QString new_set_name() const;
  // The name the device had when the dialog opened (empty for a new one).
  const std::string& old_name() const { return old_name_; }

  QLineEdit* name_field() const { return name_; }
  QLineEdit* address_field() const { return address_; }
  QComboBox* version_field() const { return version_; }
  QComboBox* credentials_field() const { return credentials_; }
  QLineEdit* new_set_field() const { return new_set_; }
  QSpinBox* retries_field() const { return retries_; }
  QComboBox* group_field() const { return group_; }
  QDialogButtonBox* buttons() const { return buttons_; }

 signals:
  void save_requested();

 private:
  void credentials_changed();

  const devices::Book& book_;
  std::string old_name_;
  bool offers_new_set_ = false;
  QLineEdit* name_;
  QLineEdit* address_;
  QSpinBox* port_;
  QComboBox* version_;
  QComboBox* credentials_;
  QLineEdit* new_set_;
  QSpinBox* timeout_;
  QSpinBox* retries_;
  QComboBox* group_;
  QPlainTextEdit* notes_;
  QDialogButtonBox* buttons_;
};

}  // namespace app
