// Takes the picture of a table window for the documentation: "Open as Table"
// on IF-MIB::ifTable of a local snmpd, offscreen, saved with QWidget::grab.
// Usage: QT_QPA_PLATFORM=offscreen table_screenshot OUT.png
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "agents.h"
#include "main_window.h"
#include "mib/load.h"
#include "mib/store.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table_opener.h"
#include "table/table_window.h"

// Plays one whole Open as Table run through the main window and saves the resulting table window
// as a picture. The address, port and community are typed in before the opener is called, since
// the walk goes to the device those fields name. The signal is connected before the open, so that
// the new window's pointer is caught. Exit code 2 means wrong usage, 1 an unknown table, a walk
// that did not finish or a failed save, and 0 a written picture.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: table_screenshot OUT.png\n");
    return 2;
  }
  QApplication application(argc, argv);
  testsupport::SnmpdAgent agent;
  mib::set_current(mib::builtin());

  app::MainWindow window;
  window.show();
  qobject_cast<QLineEdit*>(window.control(run::kAddress))->setText("127.0.0.1");
  qobject_cast<QLineEdit*>(window.control(run::kPort))->setText(QString::number(agent.port()));
  qobject_cast<QLineEdit*>(window.control(run::kCommunity))->setText("public");
  app::TableWindow* table = nullptr;
  QObject::connect(window.table_opener(), &app::TableOpener::table_opened, [&table](app::TableWindow* w) { table = w; });
  const auto table_oid = mib::current()->resolve("IF-MIB::ifTable");
  if (!table_oid) {
    std::fprintf(stderr, "table_screenshot: IF-MIB::ifTable is not known\n");
    return 1;
  }
  window.table_opener()->open(*table_oid);
  // Waits for both the window and the end of the run, so that the picture is not taken with rows
  // still arriving; after 60 seconds it gives up.
  if (!QTest::qWaitFor([&] { return table != nullptr && !window.run_control().run_active(); }, 60000)) return 1;
  table->resize(980, 300);
  table->view()->sortByColumn(8, Qt::AscendingOrder);  // by ifOperStatus
  table->view()->selectRow(0);
  QTest::qWait(200);
  return table->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
