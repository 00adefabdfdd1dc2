// The window's saved devices: File > Devices... (Ctrl+D), Save as Device...
// and Credential Sets..., opening a device into the request fields (its
// secrets included, asked for when nothing keeps them), the window's title
// and the line before each run that say which device the fields stand for,
// and the note in Recent Devices for a device that is saved.
#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "devices/profile.h"
#include "devices/profiles.h"
#include "devices/secret_text.h"

class QAction;

namespace app {

class CredentialSetsDialog;
class DeviceDialog;
class DevicesDialogs;
class DevicesWindow;
class MainWindow;
class RecentMenu;
class SecretsPrompt;
struct RecentDevice;

class DevicesMenu final : public QObject {
  Q_OBJECT

 public:
  // `profiles`: nullptr means the user's devices file and the desktop's keyring.
  explicit DevicesMenu(MainWindow* window, std::shared_ptr<DevicesDialogs> dialogs = nullptr,
                       std::unique_ptr<devices::Profiles> profiles = nullptr);
  ~DevicesMenu() override;

  devices::Profiles& profiles() { return *profiles_; }
  void set_dialogs(std::shared_ptr<DevicesDialogs> dialogs) { dialogs_ = std::move(dialogs); }

  // The operator's commands.
  void show_devices();
  void save_as_device();
  void show_credential_sets();
  void edit_device(const QString& name);
  void delete_device(const QString& name);
  void export_devices();
  void import_devices();
  // Fills the request fields from the device, asking first for the secrets
  // nothing keeps; false when there is no such device or a run is active.
  bool open_device(const QString& name);

  // The saved device a Recent entry is, or empty.
  QString saved_name(const RecentDevice& recent) const;

  DevicesWindow* devices_window() const;
  DeviceDialog* device_dialog() const;
  CredentialSetsDialog* sets_dialog() const;
  SecretsPrompt* secrets_prompt() const;
  QAction* save_action() const { return save_action_; }

 private:
  void fill_fields(const devices::Device& device, const devices::CredentialSet* set,
                   const devices::SetSecrets& secrets);
  void set_current(const devices::Device* device);
  void field_changed();
  void save_from_dialog();
  void book_changed();
  // Says once what is wrong with the devices file.
  void tell_damage();
  bool idle() const;
  // The credentials in the window's fields, as a set (unnamed) and its secrets.
  devices::CredentialSet fields_set() const;
  devices::SetSecrets fields_secrets() const;
  void say(const std::vector<std::string>& notices);

  MainWindow* window_;
  std::shared_ptr<DevicesDialogs> dialogs_;
  std::unique_ptr<devices::Profiles> profiles_;
  QAction* devices_action_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* sets_action_ = nullptr;
  QPointer<DevicesWindow> devices_window_;
  QPointer<DeviceDialog> device_dialog_;
  QPointer<CredentialSetsDialog> sets_dialog_;
  QPointer<SecretsPrompt> secrets_prompt_;
  QPointer<RecentMenu> recent_;
  QString current_;
  QString damage_told_;
  bool filling_ = false;
};

}  // namespace app
