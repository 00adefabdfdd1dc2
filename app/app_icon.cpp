#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

namespace {

// A dark-blue rounded square with a white device box and three green signal arcs.
QPixmap draw_icon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 54, 120));
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(s * 0.14, s * 0.60, s * 0.72, s * 0.24), s * 0.05, s * 0.05);
  p.setBrush(QColor(40, 200, 90));
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(s * (0.26 + 0.12 * i), s * 0.72), s * 0.035, s * 0.035);

  QPen arc(QColor(90, 220, 120), std::max(1.0, s * 0.07), Qt::SolidLine, Qt::RoundCap);
  p.setPen(arc);
  p.setBrush(Qt::NoBrush);
  const QPointF centre(s * 0.5, s * 0.52);
  for (int i = 1; i <= 3; ++i) {
    const qreal r = s * 0.11 * i;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  }
  return pixmap;
}

}  // namespace

QIcon app_icon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(draw_icon(size));
  return icon;
}

}  // namespace app
