// The strip across the top of the main window: the product title and, to its
// right, the maker's address as a blue, underlined link. A press on the link
// opens the address; a press elsewhere on the strip moves the window.
#pragma once

#include <functional>

#include <QPoint>
#include <QUrl>
#include <QWidget>

namespace app {

class CaptionStrip : public QWidget {
  Q_OBJECT

 public:
  CaptionStrip(const QString& title, const QUrl& link, std::function<void(const QUrl&)> open_link,
               QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString link_text() const { return link_text_; }
  // Where the link is drawn; presses inside it open the link.
  QRect link_zone() const;
  int underline_y() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString title_;
  QUrl link_;
  QString link_text_;
  std::function<void(const QUrl&)> open_link_;
  // A move by hand, when the window system does not move the window itself.
  bool dragging_ = false;
  QPoint drag_start_global_;
  QPoint drag_start_window_;
};

}  // namespace app
