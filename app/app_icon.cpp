#include "app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace app {

// The PNGs in app/icons/ (rendered from snmp-browser.svg by make_icons.py),
// compiled in as resources; the desktop icons are installed from the same files.
QIcon app_icon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/snmp-browser-%1.png").arg(size));
  return icon;
}

QIcon field_icon(const QWidget& field, const std::function<void(QPainter& painter, const QColor& ink)>& draw) {
  const qreal scale = field.devicePixelRatioF();
  QPixmap pixmap(QSize(16, 16) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, field.palette().color(QPalette::Text));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace app
