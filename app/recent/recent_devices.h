// The Recent list: the last devices a request ran against (File > Recent
// Devices, and the drop-down at the end of the address field), most recent
// first. When scripts/run.sh has started the demo agent it is offered first.
// Only what identifies the device and the way in is kept: never a community
// or a pass phrase.
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMenu>

#include "settings.h"

namespace app {

class MainWindow;

// `used` goes first; an earlier entry of the same device goes, and so does
// whatever lies beyond Settings::kMaxRecent.
QList<RecentDevice> with_device_first(QList<RecentDevice> devices, const RecentDevice& used);

// The demo agent scripts/run.sh announces in SNMP_BROWSER_DEMO_AGENT
// ("127.0.0.1:1161": a dotted IPv4 address and a port), as a v2c device with
// the window's default settings; nothing when the variable is unset or not
// of that form.
std::optional<RecentDevice> demo_device();

// How a device reads in the list: "127.0.0.1:1161  v2c", with the user,
// protocols, context and time-out where they say something.
QString device_label(const RecentDevice& device);

// The device the window's fields describe now / fills them with one.
RecentDevice device_in(const MainWindow& window);
void fill_in(MainWindow& window, const RecentDevice& device);

// The menu of the list, made again from the settings each time it opens.
class RecentMenu : public QMenu {
  Q_OBJECT

 public:
  explicit RecentMenu(QWidget* parent = nullptr);
  // The devices in the order the menu offers them.
  static QList<RecentDevice> offered();
  // What a device's label ends with besides its own words (the name it is
  // saved under); empty for none.
  void set_note(std::function<QString(const RecentDevice&)> note) { note_ = std::move(note); }

 signals:
  void chosen(const app::RecentDevice& device);

 private:
  void refill();

  std::function<QString(const RecentDevice&)> note_;
};

}  // namespace app
