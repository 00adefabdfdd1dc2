/*
 * Adds the two SNMPv3 entries to the Tools menu, opens their windows and reads the target that
 * both windows work on. Each window is made on first use as a child of the main window and found
 * again by its object name. Both call read_v3_target() when an action begins, so it sees the main
 * window's fields as they are at that moment.
 */
#include "v3_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "check_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "mib/store.h"
#include "run/controls.h"
#include "run/settings.h"
#include "users_dialog.h"
#include "window_fields.h"
#include "window_place.h"

namespace app {

// Turns the fields into a device, a request kind and a dotted OID. On nullopt the reasons have
// been shown over owner, so callers return without a message of their own.
std::optional<V3Target> read_v3_target(const MainWindow* window, Dialogs& dialogs, QWidget* owner) {
  WindowFields fields(window);
  run::RequestSettings settings = run::read_request_settings(fields);
  if (settings.version != u"v3") {
    dialogs.warn(owner, QStringLiteral("This is for SNMPv3: choose version v3 and the user in the main window."));
    return std::nullopt;
  }
  // Retries set in the run options win over those of the fields.
  settings.retries = window->run_options().retries.value_or(settings.retries);
  V3Target target;
  const std::u16string type = settings.request_type;
  // Anything but Get and Set counts as a walk. This must be taken before request_type is
  // overwritten below.
  target.request = type == u"Get" ? ops::Request::get : type == u"Set" ? ops::Request::set : ops::Request::walk;
  // The OID field may name the object; the check reads it as a Walk would,
  // so that an empty field passes.
  const QString typed = QString::fromStdU16String(settings.oid).trimmed();
  if (!typed.isEmpty()) {
    const std::shared_ptr<const mib::Store> store = mib::current();
    const QByteArray utf8 = typed.toUtf8();
    const std::optional<mib::Arcs> oid = store->resolve(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!oid) {
      dialogs.warn(owner, QStringLiteral("The OID field names no object: ") + typed);
      return std::nullopt;
    }
    // A typed sysDescr becomes 1.3.6.1.2.1.1.1; the settings get the same dotted form for the
    // validation.
    target.oid = mib::dotted(*oid);
    settings.oid = QString::fromStdString(target.oid).toStdU16String();
  }
  settings.request_type = u"Walk";
  // The warnings gather in fields during validation and are shown one by one afterwards.
  if (!run::validate_v3(settings, run::warn_in(fields))) {
    for (const QString& warning : fields.warnings) dialogs.warn(owner, warning);
    return std::nullopt;
  }
  target.device = run::device_of(settings);
  return target;
}

V3Menu::V3Menu(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QObject(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("v3Menu"));
  QMenu* tools = window->menu_bar()->findChild<QMenu*>(QStringLiteral("toolsMenu"), Qt::FindDirectChildrenOnly);
  // Without a Tools menu no entries are made, and check_ and users_ are not assigned.
  if (tools == nullptr) return;
  tools->addSeparator();
  check_ = tools->addAction(QStringLiteral("&Check SNMPv3..."));
  check_->setObjectName(QStringLiteral("checkV3Action"));
  users_ = tools->addAction(QStringLiteral("SNMPv3 &Users..."));
  users_->setObjectName(QStringLiteral("usersV3Action"));
  connect(check_, &QAction::triggered, this, [this] { open_check(); });
  connect(users_, &QAction::triggered, this, [this] { open_users(); });
}

namespace {

// The window of its kind over `window`: made on first use, then shown again.
template <typename Window>
Window* shown_over(MainWindow* window, const std::shared_ptr<Dialogs>& dialogs, const QString& name) {
  // The name must equal the one the window's constructor sets with setObjectName; otherwise each
  // call would make another window.
  auto* shown = window->findChild<Window*>(name);
  if (shown == nullptr) shown = new Window(window, dialogs);
  show_over(shown, window);
  shown->raise();
  shown->activateWindow();
  return shown;
}

}  // namespace

CheckDialog* V3Menu::open_check() { return shown_over<CheckDialog>(window_, dialogs_, QStringLiteral("checkDialog")); }

UsersDialog* V3Menu::open_users() { return shown_over<UsersDialog>(window_, dialogs_, QStringLiteral("usersDialog")); }

}  // namespace app
