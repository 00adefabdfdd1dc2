/*
 * Connects the saved devices and credential sets with the main window: its File menu, its input
 * fields, its title and the Recent Devices menu. Commands that open a window or dialog, import or
 * export read the book again through Profiles, and changes to it are followed by book_changed,
 * which brings open windows and the title up to date. Opening a device gathers its set and
 * secrets, asks for those missing, and ends in fill_fields. current_ names the saved device the
 * fields stand for; field_changed clears it when the operator edits the target, while filling_
 * keeps the program's own filling from doing so.
 */
#include "devices/devices_menu.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "devices/book_file.h"
#include "devices/credential_sets_dialog.h"
#include "devices/device_dialog.h"
#include "devices/devices_dialogs.h"
#include "devices/devices_window.h"
#include "devices/fields.h"
#include "devices/profiles.h"
#include "devices/secrets_prompt.h"
#include "main_window.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "texts.h"
#include "window_place.h"

namespace app {

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string utf8(const QString& text) { return text.toStdString(); }

// A name not yet taken: `wanted`, else "wanted (2)", "wanted (3)", ...
template <typename Taken>
QString free_name(const QString& wanted, Taken taken) {
  // The wanted name is tried as it is, so numbering starts at 2: with "core" and "core (2)" taken,
  // the result is "core (3)".
  if (!taken(wanted)) return wanted;
  for (int n = 2;; ++n) {
    const QString name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    if (!taken(name)) return name;
  }
}

}  // namespace

// Null dialogs or profiles are replaced by the Qt boxes and by the default book with the system's
// secret service. The window is the parent and deletes this object.
DevicesMenu::DevicesMenu(MainWindow* window, std::shared_ptr<DevicesDialogs> dialogs,
                         std::unique_ptr<devices::Profiles> profiles)
    : QObject(window),
      window_(window),
      dialogs_(dialogs ? std::move(dialogs) : make_qt_devices_dialogs()),
      profiles_(profiles ? std::move(profiles)
                         : std::make_unique<devices::Profiles>(devices::default_book_path(), devices::secret_service())) {
  setObjectName(QStringLiteral("devicesMenu"));
  // In the File menu, after Recent Devices.
  QMenu* file = window->menus().file;
  // The action that follows the Recent Devices menu. It stays null when that menu comes last or is
  // not found, and insertAction then adds at the end.
  QAction* after_recent = nullptr;
  const QList<QAction*> actions = file->actions();
  for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
    if (actions[i] == window->menus().recent->menuAction()) after_recent = actions[i + 1];
  }
  // Each new action goes in front of the same fixed action, so they appear in the order in which
  // they are added here.
  const auto add = [this, file, after_recent](const QString& label, const char* name) {
    auto* action = new QAction(label, file);
    action->setObjectName(QString::fromLatin1(name));
    file->insertAction(after_recent, action);
    return action;
  };
  devices_action_ = add(QStringLiteral("&Devices..."), "devicesAction");
  devices_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  devices_action_->setShortcutContext(Qt::WindowShortcut);
  // The window holds the action as well as the menu, so the shortcut belongs to the window itself.
  window->addAction(devices_action_);
  save_action_ = add(QStringLiteral("Save as De&vice..."), "saveAsDeviceAction");
  sets_action_ = add(QStringLiteral("Credential Se&ts..."), "credentialSetsAction");
  connect(devices_action_, &QAction::triggered, this, &DevicesMenu::show_devices);
  connect(save_action_, &QAction::triggered, this, &DevicesMenu::save_as_device);
  connect(sets_action_, &QAction::triggered, this, &DevicesMenu::show_credential_sets);

  // The operator changing where the fields point: they stand for no saved
  // device any more.
  for (const int number : {run::kAddress, run::kPort}) {
    // A control that is absent or of another type gives null here and is simply not watched.
    if (auto* edit = qobject_cast<QLineEdit*>(window->control(number))) {
      connect(edit, &QLineEdit::textChanged, this, &DevicesMenu::field_changed);
    }
  }
  if (auto* version = qobject_cast<QComboBox*>(window->control(run::kVersion))) {
    connect(version, &QComboBox::currentIndexChanged, this, &DevicesMenu::field_changed);
  }
  recent_ = window->menus().recent;
  // The Recent menu keeps this function, which uses this object, so the destructor has to take it
  // away again.
  recent_->set_note([this](const RecentDevice& recent) {
    const QString name = saved_name(recent);
    return name.isEmpty() ? QString() : QStringLiteral("  (saved as %1)").arg(name);
  });
}

DevicesMenu::~DevicesMenu() {
  // The window's children go in the order they were made: the Recent menu
  // may be gone already, or may outlive this object for a moment.
  if (recent_) recent_->set_note(nullptr);
}

DevicesWindow* DevicesMenu::devices_window() const { return devices_window_; }
DeviceDialog* DevicesMenu::device_dialog() const { return device_dialog_; }
CredentialSetsDialog* DevicesMenu::sets_dialog() const { return sets_dialog_; }
SecretsPrompt* DevicesMenu::secrets_prompt() const { return secrets_prompt_; }

// True when the Start button is visible and enabled and no run is active. Both open_device and
// fill_fields ask this before they touch the fields, so a run does not have its inputs changed
// under it.
bool DevicesMenu::idle() const {
  const QWidget* start = window_->control(run::kStart);
  return start != nullptr && start->isVisible() && start->isEnabled() && !window_->run_control().run_active();
}

void DevicesMenu::say(const std::vector<std::string>& notices) {
  QStringList lines;
  for (const std::string& notice : notices) lines << as_sentence(notice);
  if (!lines.isEmpty()) dialogs_->warn(window_, lines.join(QStringLiteral("\n\n")));
}

// Warns of a damaged devices file once for the same text; damage_told_ remembers it, because this
// is called after many of the reloads and would otherwise repeat the box at each command.
void DevicesMenu::tell_damage() {
  const QString damage = text(profiles_->damage());
  if (damage.isEmpty() || damage == damage_told_) return;
  damage_told_ = damage;
  dialogs_->warn(window_, QStringLiteral("The devices file could not be read: %1.\n\nIt stays as it is until a device "
                                         "or a credential set is saved; it is then kept beside the new file, with "
                                         "\".damaged\" added to its name.")
                              .arg(damage));
}

// Brings whatever is open in line with the book after a change. The sets dialog is filled again
// with its current set kept selected. The current device is looked up by name, so a deleted one
// gives null and clears the title, while a changed group reaches the heading.
void DevicesMenu::book_changed() {
  if (devices_window_) devices_window_->show_book(profiles_->book());
  if (sets_dialog_) {
    const QListWidgetItem* shown = sets_dialog_->list()->currentItem();
    sets_dialog_->refill(shown ? shown->text() : QString());
  }
  // A device renamed or deleted: the title follows.
  if (!current_.isEmpty()) set_current(profiles_->book().find_device(utf8(current_)));
}

// Reads the book again and shows the devices window with the current device selected and the
// filter ready for typing.
void DevicesMenu::show_devices() {
  profiles_->reload();
  tell_damage();
  // The window is made once and its signals connected once; later calls reuse it, so one request
  // does not run its handler twice.
  if (!devices_window_) {
    devices_window_ = new DevicesWindow(window_);
    connect(devices_window_, &DevicesWindow::open_requested, this, [this](const QString& name) {
      // The window closes once the device is opened or its secrets are being asked for; it stays
      // open when a run is active or the device is gone from the book.
      if (open_device(name)) devices_window_->close();
    });
    connect(devices_window_, &DevicesWindow::edit_requested, this, &DevicesMenu::edit_device);
    connect(devices_window_, &DevicesWindow::delete_requested, this, &DevicesMenu::delete_device);
    connect(devices_window_, &DevicesWindow::credential_sets_requested, this, &DevicesMenu::show_credential_sets);
    connect(devices_window_, &DevicesWindow::import_requested, this, &DevicesMenu::import_devices);
    connect(devices_window_, &DevicesWindow::export_requested, this, &DevicesMenu::export_devices);
  }
  devices_window_->show_book(profiles_->book());
  if (!current_.isEmpty()) devices_window_->select_device(current_);
  show_over(devices_window_, window_);
  devices_window_->raise();
  devices_window_->activateWindow();
  devices_window_->filter()->setFocus();
  devices_window_->filter()->selectAll();
}

void DevicesMenu::show_credential_sets() {
  profiles_->reload();
  tell_damage();
  // The dialog belongs to the devices window while that is visible, so that it opens over it, and
  // to the main window otherwise.
  QWidget* owner = devices_window_ && devices_window_->isVisible() ? static_cast<QWidget*>(devices_window_.data())
                                                                    : window_;
  if (!sets_dialog_) {
    sets_dialog_ = new CredentialSetsDialog(owner, *profiles_, dialogs_);
    sets_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog has filled itself again before it emits changed(), so the devices window alone is
    // refreshed here; book_changed would fill the dialog a second time.
    connect(sets_dialog_, &CredentialSetsDialog::changed, this, [this] {
      if (devices_window_) devices_window_->show_book(profiles_->book());
    });
  } else {
    sets_dialog_->refill();
  }
  sets_dialog_->open();
}

// Describes the credentials now in the window's fields as a set without a name; callers give it
// one. User and protocols are read for v3 alone, and "None" for authentication forces "None" for
// privacy, as in the Credential Sets form, so that sets from both places can compare equal.
devices::CredentialSet DevicesMenu::fields_set() const {
  const auto field = [this](int control) { return utf8(QString::fromStdU16String(window_->read_text(control))); };
  devices::CredentialSet set;
  set.version = field(run::kVersion);
  set.context = field(run::kContext);
  if (set.is_v3()) {
    set.user = field(run::kAuthUser);
    set.auth_protocol = field(run::kAuthProtocol);
    set.priv_protocol = set.auth_protocol == "None" ? "None" : field(run::kPrivProtocol);
  }
  return set;
}

devices::SetSecrets DevicesMenu::fields_secrets() const {
  const devices::CredentialSet set = fields_set();
  const auto secret = [this](int control) {
    std::u16string text = window_->read_text(control);
    QByteArray bytes = QString::fromStdU16String(text).toUtf8();
    devices::SecretText value{std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
    bytes.fill('\0');
    std::fill(text.begin(), text.end(), u'\0');
    return value;
  };
  devices::SetSecrets secrets;
  // The set decides which fields are read: a community left over from an earlier v2c device does
  // not end up in the secrets of a v3 set.
  if (set.needs_community()) secrets.community = secret(run::kCommunity);
  if (set.needs_auth_password()) secrets.auth_password = secret(run::kAuthPassword);
  if (set.needs_priv_password()) secrets.priv_password = secret(run::kPrivPassword);
  return secrets;
}

// Offers the window's fields as a new device in a dialog; save_from_dialog does the saving. One
// device dialog is open at a time, so a second command raises the one that is there.
void DevicesMenu::save_as_device() {
  if (device_dialog_) {
    device_dialog_->raise();
    return;
  }
  profiles_->reload();
  tell_damage();
  const devices::Book& book = profiles_->book();
  const auto field = [this](int control) { return QString::fromStdU16String(window_->read_text(control)); };
  devices::Device device;
  device.address = utf8(field(run::kAddress).trimmed());
  // Text that is no number reads as 0. The dialog's spin box turns a port of 0 into 1, and the
  // time-out is raised to 1 on the next lines.
  device.port = field(run::kPort).toInt();
  device.version = utf8(field(run::kVersion));
  device.timeout = std::max(1, field(run::kTimeout).toInt());
  device.name = utf8(free_name(text(device.address), [&book](const QString& n) { return book.find_device(utf8(n)) != nullptr; }));
  if (!current_.isEmpty()) {
    if (const devices::Device* saved = book.find_device(utf8(current_))) {
      // Saving the device the fields stand for again keeps what the fields do not show.
      device.group = saved->group;
      device.notes = saved->notes;
      device.retries = saved->retries;
    }
  }
  // A set that holds the fields' credentials is chosen; else a new one is offered.
  devices::CredentialSet wanted = fields_set();
  for (const devices::CredentialSet& set : book.sets) {
    // Taking over each name first makes the comparison turn on the remaining members. Secrets are
    // not compared, and of several matching sets the last one is chosen.
    wanted.name = set.name;
    if (set == wanted) device.credentials = set.name;
  }
  // A v3 user "admin" suggests a set called "admin"; v2c fields suggest "v2c community". A taken
  // name gets a number.
  const QString suggested = wanted.is_v3() && !wanted.user.empty() ? text(wanted.user)
                                                                   : text(wanted.version) + QStringLiteral(" community");
  const QString new_set = free_name(suggested, [&book](const QString& n) { return book.find_set(utf8(n)) != nullptr; });
  // The empty old name marks the device as new; save_from_dialog goes by it later.
  device_dialog_ = new DeviceDialog(window_, QStringLiteral("Save as Device"), book, device, std::string(), new_set);
  device_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(device_dialog_, &DeviceDialog::save_requested, this, &DevicesMenu::save_from_dialog);
  device_dialog_->open();
  device_dialog_->name_field()->setFocus();
  device_dialog_->name_field()->selectAll();
}

// Opens the dialog on a saved device. No name for a new set is passed, so the dialog offers the
// existing sets and "(none)". A device that vanished from the book in the meantime is passed over
// without a message.
void DevicesMenu::edit_device(const QString& name) {
  if (device_dialog_) {
    device_dialog_->raise();
    return;
  }
  profiles_->reload();
  const devices::Device* device = profiles_->book().find_device(utf8(name));
  if (device == nullptr) return;
  QWidget* owner = devices_window_ && devices_window_->isVisible() ? static_cast<QWidget*>(devices_window_.data())
                                                                    : window_;
  device_dialog_ = new DeviceDialog(owner, QStringLiteral("Edit Device"), profiles_->book(), *device, device->name);
  device_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(device_dialog_, &DeviceDialog::save_requested, this, &DevicesMenu::save_from_dialog);
  device_dialog_->open();
}

// Saves what the device dialog holds, for new and edited devices alike. The device is checked
// first, then its new set is saved or its chosen set completed, then the device itself is saved. A
// refusal of the check, the new set or the device is shown over the dialog, which stays open for a
// correction.
void DevicesMenu::save_from_dialog() {
  DeviceDialog* dialog = device_dialog_;
  if (dialog == nullptr) return;
  const devices::Device device = dialog->device();
  const std::string& old_name = dialog->old_name();
  // The device is checked before a new set is made for it.
  devices::Device checked = device;
  // The new set is not in the book yet, so its name is taken out for the check.
  if (dialog->new_set_chosen()) checked.credentials.clear();
  std::string error = devices::check_device(checked);
  // An unchanged name is no clash when editing. Renaming "core-1" to "core-2" is refused if
  // "core-2" exists, and so is a new device under a taken name.
  if (error.empty() && device.name != old_name && profiles_->book().find_device(device.name) != nullptr) {
    error = "a device called " + device.name + " exists already";
  }
  if (!error.empty()) {
    dialogs_->warn(dialog, as_sentence(error));
    return;
  }
  std::vector<std::string> notices;
  if (dialog->new_set_chosen()) {
    devices::CredentialSet set = fields_set();
    set.name = utf8(dialog->new_set_name());
    const devices::SetSecrets secrets = fields_secrets();
    // The empty old name asks for a new set; the device that refers to it is saved further down,
    // after the set exists.
    const devices::Change made = profiles_->save_set(set, std::string(), &secrets);
    if (!made.ok) {
      dialogs_->warn(dialog, as_sentence(made.error));
      return;
    }
    notices = made.notices;
  } else if (old_name.empty() && !device.credentials.empty()) {
    // The chosen set gets the fields' secrets it has none of (one imported, say).
    const devices::CredentialSet* set = profiles_->book().find_set(device.credentials);
    devices::CredentialSet fields = fields_set();
    // With the names made equal, the comparison below tells whether the fields describe this very
    // set. If the user or a protocol differs, the secrets in the fields belong to something else
    // and are not added.
    fields.name = device.credentials;
    std::string why;
    devices::SetSecrets kept = set ? profiles_->secrets_of(set->name, why) : devices::SetSecrets{};
    if (set != nullptr && *set == fields && !devices::missing_secrets(*set, kept).empty()) {
      const devices::SetSecrets given = fields_secrets();
      bool added = false;
      // The list of missing kinds is worked out once, before the loop begins to fill `kept`. Kinds
      // already held are not in it, so a stored secret is not overwritten by what the fields
      // contain.
      for (devices::SecretKind kind : devices::missing_secrets(*set, kept)) {
        if (!devices::secret_of(given, kind).empty()) {
          devices::secret_of(kept, kind) = devices::secret_of(given, kind);
          added = true;
        }
      }
      if (added) {
        // save_set changes the book that `set` points into, so it is given a copy.
        const devices::CredentialSet copy = *set;
        const devices::Change change = profiles_->save_set(copy, copy.name, &kept);
        notices.insert(notices.end(), change.notices.begin(), change.notices.end());
      }
    }
  }
  const devices::Change saved = profiles_->save_device(device, old_name);
  notices.insert(notices.end(), saved.notices.begin(), saved.notices.end());
  if (!saved.ok) {
    dialogs_->warn(dialog, as_sentence(saved.error));
    return;
  }
  // The dialog closes first, and the collected notices then appear over the main window.
  dialog->accept();
  say(notices);
  // Saved from the fields, they stand for it now; an edit keeps what they stand for.
  if (old_name.empty()) {
    set_current(profiles_->book().find_device(device.name));
  } else if (current_ == text(old_name)) {
    // The fields stood for the device under its old name, so they follow the rename.
    set_current(profiles_->book().find_device(device.name));
  }
  // Comes after current_ has its new name. With the old one, the lookup in book_changed would find
  // nothing and clear the title.
  book_changed();
}

// Deletes after a question. If the deleted device is the one the fields stand for, book_changed
// clears the title and heading, but the fields keep their text.
void DevicesMenu::delete_device(const QString& name) {
  if (name.isEmpty()) return;
  QWidget* owner = devices_window_ && devices_window_->isVisible() ? static_cast<QWidget*>(devices_window_.data())
                                                                    : window_;
  if (!dialogs_->confirm(owner, QStringLiteral("Delete Device"), QStringLiteral("Delete device %1?").arg(name))) return;
  const devices::Change change = profiles_->remove_device(utf8(name));
  if (!change.ok) {
    dialogs_->warn(owner, as_sentence(change.error));
    return;
  }
  say(change.notices);
  book_changed();
}

void DevicesMenu::export_devices() {
  profiles_->reload();
  tell_damage();
  QWidget* owner = devices_window_ ? static_cast<QWidget*>(devices_window_.data()) : window_;
  const std::optional<QString> path = dialogs_->export_file_name(owner);
  // A cancelled file dialog ends the export without a message.
  if (!path) return;
  std::string error;
  if (!devices::write_export(utf8(*path), devices::to_json(profiles_->book()), error)) {
    dialogs_->warn(owner, as_sentence(error));
  }
}

// Merges a file of devices and sets into the book. The file is read before anything else happens,
// so one that cannot be read leaves the book as it was. Names that exist already are gathered into
// a single question for the whole import, and No drops it entirely, including the new entries.
void DevicesMenu::import_devices() {
  QWidget* owner = devices_window_ ? static_cast<QWidget*>(devices_window_.data()) : window_;
  const std::optional<QString> path = dialogs_->import_file_name(owner);
  if (!path) return;
  std::string error;
  const std::optional<devices::Book> book = devices::read_export(utf8(*path), error);
  if (!book) {
    dialogs_->warn(owner, as_sentence(error));
    return;
  }
  profiles_->reload();
  QStringList taken;
  for (const devices::CredentialSet& s : book->sets) {
    if (profiles_->book().find_set(s.name)) taken << QStringLiteral("credential set ") + text(s.name);
  }
  for (const devices::Device& d : book->devices) {
    if (profiles_->book().find_device(d.name)) taken << QStringLiteral("device ") + text(d.name);
  }
  if (!taken.isEmpty() &&
      !dialogs_->confirm(owner, QStringLiteral("Import Devices"),
                         QStringLiteral("These are saved already and would be replaced:\n%1\n\nReplace them?")
                             .arg(taken.join(u'\n')))) {
    return;
  }
  // The second argument is true just when names were taken and the operator agreed to replace
  // them.
  const devices::Change change = profiles_->merge(*book, !taken.isEmpty());
  if (!change.ok) {
    dialogs_->warn(owner, as_sentence(change.error));
    return;
  }
  say(change.notices);
  book_changed();
}

// Puts a saved device into the window's fields. True means that the fields were handed over for
// filling or that the prompt for missing secrets is up; false means that a run is active or the
// book has no such device.
bool DevicesMenu::open_device(const QString& name) {
  if (!idle()) return false;
  profiles_->reload();
  const devices::Device* found = profiles_->book().find_device(utf8(name));
  if (found == nullptr) return false;
  // Copied, as is the set below, because the prompt's handler runs later, when the book may have
  // been read again and pointers into it be stale.
  const devices::Device device = *found;
  const devices::CredentialSet* found_set = device.credentials.empty() ? nullptr : profiles_->book().find_set(device.credentials);
  if (found_set == nullptr) {
    // A device that names a set the book lacks is treated like one without a set: its own values
    // are filled in and no secrets are asked for.
    fill_fields(device, nullptr, {});
    return true;
  }
  const devices::CredentialSet set = *found_set;
  std::string why;
  devices::SetSecrets secrets = profiles_->secrets_of(set.name, why);
  const std::vector<devices::SecretKind> missing = devices::missing_secrets(set, secrets);
  if (missing.empty()) {
    fill_fields(device, &set, secrets);
    return true;
  }
  // A prompt left over from another device is removed, so that its answer cannot fill the fields
  // later.
  if (secrets_prompt_) secrets_prompt_->deleteLater();
  const QString note = why.empty() ? QStringLiteral("The keyring holds none of these for this set: they are kept in "
                                                    "memory while the program runs.")
                                   : text(devices::no_keyring_sentence(why));
  secrets_prompt_ = new SecretsPrompt(window_, text(set.name), missing, note);
  secrets_prompt_->setAttribute(Qt::WA_DeleteOnClose);
  connect(secrets_prompt_, &QDialog::accepted, this, [this, device, set, secrets] {
    if (!secrets_prompt_) return;
    const devices::SetSecrets typed = secrets_prompt_->secrets();
    // The typed secrets are handed to Profiles before the set's secrets are fetched again, so the
    // fields get them together with those found earlier.
    profiles_->remember(set.name, typed);
    std::string ignored;
    fill_fields(device, &set, profiles_->secrets_of(set.name, ignored));
  });
  secrets_prompt_->open();
  return true;
}

// Writes a device into the window's fields and makes it the current one; a null set means that the
// operator has still to type the credentials.
void DevicesMenu::fill_fields(const devices::Device& device, const devices::CredentialSet* set,
                              const devices::SetSecrets& secrets) {
  // Asked again because a run may have started while the prompt was open.
  if (!idle()) return;
  // Setting the address, port or version runs field_changed, which would otherwise clear current_
  // halfway through.
  filling_ = true;
  // A set's device gets no secret of the device before it.
  if (set != nullptr) {
    for (const int control : {run::kCommunity, run::kAuthPassword, run::kPrivPassword}) window_->set_text(control, {});
  }
  const devices::Fields fields = devices::fields_of(device, set, secrets);
  for (const devices::Field& field : fields.values) window_->set_text(field.control, text(field.value.text()));
  filling_ = false;
  set_current(&device);
  // What is left to type is the object.
  QWidget* next = window_->control(set == nullptr ? (device.version == "v3" ? run::kAuthPassword : run::kCommunity)
                                                  : run::kOid);
  // With a set the cursor goes to the object; without one it goes to the authentication pass
  // phrase for v3, or to the community for v1 and v2c.
  if (next != nullptr && next->isEnabled()) next->setFocus();
}

// Records which saved device the fields stand for, and null means none. A device "core-1" in group
// "core" gives a title beginning "core-1 - " and the heading "Device core-1 (core)", and its
// retries go to the window with the heading; null restores the plain title and withdraws both.
void DevicesMenu::set_current(const devices::Device* device) {
  const QString name = device ? text(device->name) : QString();
  if (device == nullptr) {
    window_->setWindowTitle(kProductTitle);
    window_->set_saved_device({}, std::nullopt);
  } else {
    window_->setWindowTitle(name + QStringLiteral(" - ") + kProductTitle);
    QString heading = QStringLiteral("Device ") + name;
    if (!device->group.empty()) heading += QStringLiteral(" (") + text(device->group) + u')';
    window_->set_saved_device(heading, device->retries);
  }
  current_ = name;
}

// The operator's edit breaks the tie to the saved device; the device in the book is not touched.
void DevicesMenu::field_changed() {
  if (!filling_ && !current_.isEmpty()) set_current(nullptr);
}

// Finds the saved device a recent entry matches, or gives an empty string. Address, port and
// version must be equal as text, so port 161 matches "161" but not "0161". For v3 the set's user
// must match too, unless the book lacks the set. The first match in the order of the book wins.
QString DevicesMenu::saved_name(const RecentDevice& recent) const {
  for (const devices::Device& d : profiles_->book().devices) {
    if (text(d.address) != recent.address || QString::number(d.port) != recent.port || text(d.version) != recent.version) {
      continue;
    }
    if (d.version == "v3") {
      const devices::CredentialSet* set = profiles_->book().find_set(d.credentials);
      if (set != nullptr && text(set->user) != recent.user) continue;
    }
    return text(d.name);
  }
  return {};
}

}  // namespace app
