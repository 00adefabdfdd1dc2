// Takes the pictures of the window for the documentation: a Walk of a local
// snmpd's system group and interfaces, then the whole window saved as PNG.
// Usage: window_screenshot OUT.png [--mib-panel | --big N [--maximized]]
// Without --mib-panel it grabs the screen (run it under xvfb-run); with it the
// MIB panel is open beside the dialog, the line of an interface's status
// selected and its object shown in the panel, and the window draws itself
// (offscreen will do: QT_QPA_PLATFORM=offscreen). With --big it walks N
// objects served on loopback from a snapshot instead, scrolls to the middle
// of the lines, switches Names in Lines on and finds a text in them (under
// a real window manager: xvfb-run and openbox).
#include <cstdio>
#include <cstdlib>
#include <string>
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
#include "interface_walk.h"
#include "main_window.h"
#include "panes/output_panes.h"
#include "panes/result_pane.h"
#include "mib/store.h"
#include "find/find_bar.h"
#include "mib/mib_panel.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

int big_walk(app::MainWindow& window, std::uint32_t n, bool maximized, const char* out) {
  std::string error;
  const auto responder = testsupport::serve_interface_walk(n, error);
  if (!responder) return 1;
  if (maximized) window.showMaximized();
  QTest::qWait(500);
  qobject_cast<QLineEdit*>(window.control(run::kAddress))->setText("127.0.0.1");
  qobject_cast<QLineEdit*>(window.control(run::kPort))->setText(QString::number(responder->port()));
  qobject_cast<QLineEdit*>(window.control(run::kCommunity))->setText(QString::fromStdString(responder->community()));
  qobject_cast<QLineEdit*>(window.control(run::kOid))->setText("1.3.6.1.2.1.2");
  qobject_cast<QPushButton*>(window.control(run::kStart))->click();
  if (!QTest::qWaitFor([&] { return !window.run_control().run_active(); }, 600000)) return 1;
  window.set_names_in_lines(true);
  auto* pane = window.panes().pane(run::kSelectablePane);
  const int middle = pane->count() / 2;
  pane->setCurrentRow(middle, QItemSelectionModel::ClearAndSelect);
  pane->scroll_to_row(middle, QAbstractItemView::PositionAtCenter);
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  window.find_bar()->field()->setText("GigabitEthernet0/12");
  QTest::qWait(2000);
  const QPixmap picture = window.screen()->grabWindow(0);
  return picture.save(QString::fromLocal8Bit(out)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool panel = argc == 3 && std::strcmp(argv[2], "--mib-panel") == 0;
  const bool big = argc >= 4 && std::strcmp(argv[2], "--big") == 0;
  if (argc != 2 && !panel && !big) {
    std::fprintf(stderr, "usage: window_screenshot OUT.png [--mib-panel | --big N [--maximized]]\n");
    return 2;
  }
  QApplication application(argc, argv);
  if (big) {
    app::MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    if (!QTest::qWaitFor([&] { return !window.mib_loading(); }, 60000)) return 1;
    const bool maximized = argc == 5 && std::strcmp(argv[4], "--maximized") == 0;
    return big_walk(window, static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)), maximized, argv[1]);
  }
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);

  app::MainWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  if (!QTest::qWaitFor([&] { return !window.mib_loading(); }, 60000)) return 1;
  if (panel) window.menus().mib_tree->trigger();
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
