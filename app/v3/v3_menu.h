// Tools > "Check SNMPv3..." and "SNMPv3 Users...": the SNMPv3 check of the
// device and user the main window's fields name, and the changes of users on
// that device (pass phrases, clone, delete). Each opens a window of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "ops/device.h"
#include "ops/outcome.h"

class QAction;

namespace app {

class Dialogs;
class MainWindow;
class CheckDialog;
class UsersDialog;

// What the main window's fields name for an SNMPv3 tool, read and checked as
// for a run (the OID field's name resolved).
struct V3Target {
  ops::Device device;
  std::string oid;  // dotted, or empty
  ops::Request request = ops::Request::walk;
};

// The fields now, or nothing when they are refused (the reasons shown over
// `owner` through `dialogs`).
std::optional<V3Target> read_v3_target(const MainWindow* window, Dialogs& dialogs, QWidget* owner);

class V3Menu final : public QObject {
  Q_OBJECT

 public:
  V3Menu(MainWindow* window, std::shared_ptr<Dialogs> dialogs);

  QAction* check_action() const { return check_; }
  QAction* users_action() const { return users_; }
  // The window of each (made on first use, then shown again).
  CheckDialog* open_check();
  UsersDialog* open_users();

 private:
  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
  QAction* check_ = nullptr;
  QAction* users_ = nullptr;
};

}  // namespace app
