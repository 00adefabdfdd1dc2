// A device's address field and its port field kept in step.
#pragma once

class QLineEdit;

namespace app {

// A port in the address ("udp6:[::1]:1162", "10.0.0.1:1161") wins over the
// port field, which shows it as the address is typed. Only the text is read;
// a name is looked up by the run, never on the window's thread.
void show_port_of_address(QLineEdit* address, QLineEdit* port);

}  // namespace app
