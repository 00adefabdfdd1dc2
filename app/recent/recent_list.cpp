#include "recent/recent_list.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "app_icon.h"
#include "main_window.h"
#include "panes/output_panes.h"
#include "recent/recent_devices.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace app {

namespace {

// Whether the run that just ended reached its device: it got the answer it
// asked for, or it was stopped after bindings came. A time-out, a report or
// a wrong digest is no answer.
bool device_answered(const MainWindow& window) {
  switch (window.run_control().last_run_outcome()) {
    case ops::RunOutcome::answered:
      return true;
    case ops::RunOutcome::stopped:
      return window.panes().count(run::kSelectablePane) > 0 && window.run_control().kept_bindings() > 0;
    case ops::RunOutcome::failed:
    case ops::RunOutcome::unresolved:
      break;
  }
  return false;
}

// A drop-down list's arrow, as a combo box draws it.
QIcon arrow_icon(const QWidget& field) {
  return field_icon(field, [](QPainter& painter, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const QPointF corners[] = {{4.0, 6.0}, {12.0, 6.0}, {8.0, 11.0}};
    painter.drawPolygon(corners, 3);
  });
}

}  // namespace

RecentList::RecentList(MainWindow* window, RecentMenu* menu) : QObject(window), window_(window), menu_(menu) {
  // A drop-down arrow at the end of the address field opens the list.
  auto* address = static_cast<QLineEdit*>(window->control(run::kAddress));
  QAction* button = address->addAction(arrow_icon(*address), QLineEdit::TrailingPosition);
  button->setObjectName(QStringLiteral("recentDevicesButton"));
  button->setToolTip(QStringLiteral("Recent devices (Alt+Down)"));
  connect(button, &QAction::triggered, this, &RecentList::show_list);
  connect(menu, &RecentMenu::chosen, this, &RecentList::use);
}

void RecentList::show_list() {
  QWidget* address = window_->control(run::kAddress);
  if (!address->isEnabled()) return;
  menu_->popup(address->mapToGlobal(QPoint(0, address->height())));
}

void RecentList::use(const RecentDevice& device) {
  QWidget* start = window_->control(run::kStart);
  if (!start->isVisible() || !start->isEnabled()) return;
  fill_in(*window_, device);
  // What is left to type is the secret: the community, or the pass phrase.
  const bool v3 = device.version == QStringLiteral("v3");
  window_->control(v3 ? run::kAuthPassword : run::kCommunity)->setFocus();
}

void RecentList::run_starting() {
  starting_ = device_in(*window_);
  running_.reset();
}

void RecentList::run_started(bool listed) {
  // Its end (run_ended) decides whether the device goes into the list.
  if (listed) running_ = starting_;
  starting_.reset();
}

void RecentList::run_ended() {
  if (!running_) return;
  if (device_answered(*window_)) Settings::set_recent_devices(with_device_first(Settings::recent_devices(), *running_));
  running_.reset();
}

}  // namespace app
