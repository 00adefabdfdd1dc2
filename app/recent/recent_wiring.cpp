// Start, and the Recent list in the main window: a request that starts puts
// its device first in the list; choosing a device fills the fields.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "app_icon.h"
#include "main_window.h"
#include "menus.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace app {

void MainWindow::start_request() { start_request(run_options()); }

void MainWindow::start_request(const run::RunOptions& options) {
  if (!start_->isVisible() || !start_->isEnabled()) return;
  const RecentDevice device = device_in(*this);
  focus_before_run_ = QApplication::focusWidget();
  run_device_.reset();
  control_->start_run(options);
  // Its end (request_ended) decides whether the device goes into the list.
  if (control_->run_active() && !temporary_target_) run_device_ = device;
}

namespace {

// Whether the run that just ended reached its device: it got the answer it
// asked for, or it was stopped after bindings came. A time-out, a report or
// a wrong digest is no answer.
bool device_answered(const MainWindow& window) {
  switch (window.run_control().last_run_outcome()) {
    case ops::RunOutcome::answered:
      return true;
    case ops::RunOutcome::stopped:
      return window.pane_count(run::kSelectablePane) > 0 && window.run_control().kept_bindings() > 0;
    case ops::RunOutcome::failed:
    case ops::RunOutcome::unresolved:
      break;
  }
  return false;
}

}  // namespace

void MainWindow::request_ended() {
  if (run_device_) {
    if (device_answered(*this)) Settings::set_recent_devices(with_device_first(Settings::recent_devices(), *run_device_));
    run_device_.reset();
  }
  // Once the window is idle again (the panes are back in view).
  if (focus_before_run_) {
    QTimer::singleShot(0, this, [this, widget = focus_before_run_] {
      if (widget && widget->isVisible() && widget->isEnabled() && !control_->run_active()) widget->setFocus();
    });
    focus_before_run_.clear();
  }
}

void MainWindow::use_recent_device(const RecentDevice& device) {
  if (!start_->isVisible() || !start_->isEnabled()) return;
  fill_in(*this, device);
  // What is left to type is the secret: the community, or the pass phrase.
  const bool v3 = device.version == QStringLiteral("v3");
  control(v3 ? run::kAuthPassword : run::kCommunity)->setFocus();
}

namespace {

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

void MainWindow::build_recent_button() {
  // A drop-down arrow at the end of the address field opens the list.
  auto* address = static_cast<QLineEdit*>(control(run::kAddress));
  QAction* button = address->addAction(arrow_icon(*address), QLineEdit::TrailingPosition);
  button->setObjectName(QStringLiteral("recentDevicesButton"));
  button->setToolTip(QStringLiteral("Recent devices (Alt+Down)"));
  connect(button, &QAction::triggered, this, &MainWindow::show_recent_list);
}

void MainWindow::show_recent_list() {
  QWidget* address = control(run::kAddress);
  if (!address->isEnabled()) return;
  menus_.recent->popup(address->mapToGlobal(QPoint(0, address->height())));
}

}  // namespace app
