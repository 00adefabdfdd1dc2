// Takes the pictures of the window for the documentation: a Walk of a local
// snmpd's system group and interfaces, then the whole window saved as PNG.
// Usage: window_screenshot OUT.png [--mib-panel]
// Without --mib-panel it grabs the screen (run it under xvfb-run); with it the
// MIB panel is open beside the dialog, the line of an interface's status
// selected and its object shown in the panel, and the window draws itself
// (offscreen will do: QT_QPA_PLATFORM=offscreen).
#include <cstdio>
#include <cstring>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "agents.h"
#include "main_window.h"
#include "panes/result_pane.h"
#include "mib/store.h"
#include "mib_panel.h"
#include "run/controls.h"
#include "run/run_control.h"

int main(int argc, char** argv) {
  const bool panel = argc == 3 && std::strcmp(argv[2], "--mib-panel") == 0;
  if (argc != 2 && !panel) {
    std::fprintf(stderr, "usage: window_screenshot OUT.png [--mib-panel]\n");
    return 2;
  }
  QApplication application(argc, argv);
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);

  app::MainWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  if (!QTest::qWaitFor([&] { return !window.mib_loading(); }, 60000)) return 1;
  if (panel) window.mib_tree_action()->trigger();
  qobject_cast<QLineEdit*>(window.control(run::kAddress))->setText("127.0.0.1");
  qobject_cast<QLineEdit*>(window.control(run::kPort))->setText(QString::number(agent.port()));
  qobject_cast<QLineEdit*>(window.control(run::kCommunity))->setText("public");
  qobject_cast<QLineEdit*>(window.control(run::kOid))->setText(panel ? "1.3.6.1.2.1.2.2.1" : "1.3.6.1.2.1.1");
  qobject_cast<QPushButton*>(window.control(run::kStart))->click();
  if (!QTest::qWaitFor([&] { return !window.run_control().run_active(); }, 60000)) return 1;
  auto* pane = qobject_cast<app::ResultPane*>(window.control(run::kSelectablePane));
  pane->scrollToTop();
  pane->setFocus();
  if (!panel) {
    for (int row = 3; row < 6 && row < pane->count(); ++row) pane->select_row(row);
    QTest::qWait(300);
    const QPixmap picture = window.screen()->grabWindow(window.winId());
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
  }

  // The first interface's operational status: its line selected, its object
  // shown in the tree with its details.
  for (int row = 0; row < pane->count(); ++row) {
    if (pane->line(row).startsWith("Oid = 1.3.6.1.2.1.2.2.1.8.")) {
      pane->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      pane->scroll_to_row(row, QAbstractItemView::PositionAtCenter);
      break;
    }
  }
  window.mib_panel()->reveal({1, 3, 6, 1, 2, 1, 2, 2, 1, 8});
  window.mib_panel()->tree_view()->scrollTo(window.mib_panel()->tree_view()->currentIndex(),
                                            QAbstractItemView::PositionAtCenter);
  QTest::qWait(300);
  const QPixmap picture = window.grab();
  return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
