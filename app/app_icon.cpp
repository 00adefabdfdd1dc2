#include "app_icon.h"

namespace app {

// The PNGs in app/icons/ (rendered from snmp-browser.svg by make_icons.py),
// compiled in as resources; the desktop icons are installed from the same files.
QIcon app_icon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/snmp-browser-%1.png").arg(size));
  return icon;
}

}  // namespace app
