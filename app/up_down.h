// A pair of arrow buttons that steps a number within a range, for a field
// beside it (its buddy) that shows the number as text.
#pragma once

#include <QTimer>
#include <QWidget>

namespace app {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  explicit UpDown(QWidget* parent = nullptr);

  void set_range(int lowest, int highest);
  int lowest() const { return lowest_; }
  int highest() const { return highest_; }
  int position() const { return position_; }
  // Sets the position (clamped to the range) without notifying anyone.
  void set_position(int value);
  // One step up (+1) or down (-1), as a click on an arrow does; notifies.
  void step(int delta);

  QSize sizeHint() const override;

 signals:
  // After every step, whether or not the position moved.
  void stepped(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void repeat();

  int lowest_ = 0;
  int highest_ = 100;
  int position_ = 0;
  int pressed_ = 0;  // +1 upper arrow held, -1 lower arrow held, 0 none
  QTimer repeat_timer_;
};

}  // namespace app
