/*
 * Draws two stacked arrow buttons and turns a left press on one of them into steps of a clamped
 * number. A press steps once and starts the timer, whose timeouts go on stepping until release or
 * disabling. The held direction in pressed_ serves both the repeat and the sunken look.
 */
#include "up_down.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace app {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  repeat_timer_.setSingleShot(false);
  connect(&repeat_timer_, &QTimer::timeout, this, &UpDown::repeat);
}

void UpDown::set_range(int lowest, int highest) {
  lowest_ = std::min(lowest, highest);
  highest_ = std::max(lowest, highest);
  // A position outside the new range moves to the nearer end without a repaint or a signal.
  position_ = std::clamp(position_, lowest_, highest_);
}

void UpDown::set_position(int value) {
  position_ = std::clamp(value, lowest_, highest_);
  update();
}

void UpDown::step(int delta) {
  position_ = std::clamp(position_ + delta, lowest_, highest_);
  update();
  emit stepped(position_);
}

QSize UpDown::sizeHint() const { return {16, 22}; }

void UpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int half = height() / 2;
  // The lower half takes the odd pixel: a height of 23 gives 11 and 12.
  const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = halves[i];
    const bool down = (i == 0 && pressed_ > 0) || (i == 1 && pressed_ < 0);
    button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = halves[i].adjusted(2, 1, -2, -1);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow, &painter,
                           this);
  }
}

void UpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
  step(pressed_);
  // The first repeat waits 400 ms, so a short click steps once; repeat() then shortens the
  // interval to 50 ms.
  repeat_timer_.start(400);
  event->accept();
}

void UpDown::mouseReleaseEvent(QMouseEvent* event) {
  repeat_timer_.stop();
  pressed_ = 0;
  update();
  event->accept();
}

void UpDown::changeEvent(QEvent* event) {
  // A disabled widget gets no mouse release, so the hold must end here.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    repeat_timer_.stop();
    pressed_ = 0;
  }
  QWidget::changeEvent(event);
}

void UpDown::repeat() {
  if (pressed_ == 0 || !isEnabled()) {
    repeat_timer_.stop();
    return;
  }
  repeat_timer_.setInterval(50);
  step(pressed_);
}

}  // namespace app
