// The SNMP browser's entry point: the main window and its event loop.
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "main_window.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // The window holds communities and pass phrases as they are typed, and the
  // notifications window its users' keys: no core file holds them, and no
  // other process of the user reads them out of this one.
  (void)platform::keep_out_of_core_dumps();
  QApplication application(argc, argv);
  // Where the desktop keeps this program's settings (the MIB files and folders
  // loaded): ~/.config/Brellix/snmp-browser.conf on Linux.
  QCoreApplication::setOrganizationName(QStringLiteral("Brellix"));
  QCoreApplication::setApplicationName(QStringLiteral("snmp-browser"));
  auto* window = new app::MainWindow;  // lives until the process ends
  window->show();
  const int code = application.exec();
  // A worker of a run may still be going: end here, without static destructors
  // or the window's teardown, so nothing it still reaches is destroyed under it.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
