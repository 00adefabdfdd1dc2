/*
 * Copies a port written inside the address text into the port field; an address that does not
 * parse, or names no port, leaves that field alone.
 */
#include "address_port.h"

#include <QLineEdit>

#include "snmp/device_address.h"

namespace app {

void show_port_of_address(QLineEdit* address, QLineEdit* port) {
  QObject::connect(address, &QLineEdit::textChanged, port, [port](const QString& text) {
    const snmp::ParsedAddress parsed = snmp::parse_device_address(text.toStdString());
    if (!parsed.ok() || !parsed.address->port) return;
    const QString shown = QString::number(*parsed.address->port);
    if (port->text() != shown) port->setText(shown);
  });
}

}  // namespace app
