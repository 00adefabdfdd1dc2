// The Recent list in the main window: the drop-down arrow at the end of the
// address field opens it; choosing a device fills the fields (while idle);
// a request that starts from the window puts its device first in the list
// when the device answered it.
#pragma once

#include <optional>

#include <QObject>

#include "settings.h"

namespace app {

class MainWindow;
class RecentMenu;

class RecentList final : public QObject {
  Q_OBJECT

 public:
  RecentList(MainWindow* window, RecentMenu* menu);

  // Opens the list under the address field (while it is enabled).
  void show_list();
  // Fills the fields with a device of the list (while idle).
  void use(const RecentDevice& device);
  // Around a run start_request starts: the device the fields name before
  // the start, then whether a run started that the list should hear of.
  void run_starting();
  void run_started(bool listed);
  // At the end of that run (and after a refused Start): its device goes
  // first in the list if it answered.
  void run_ended();

 private:
  MainWindow* window_;
  RecentMenu* menu_;
  std::optional<RecentDevice> starting_;
  std::optional<RecentDevice> running_;  // the device of the run started, until it ends
};

}  // namespace app
