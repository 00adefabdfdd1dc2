// Takes the picture of the window for the documentation: a Walk of a local
// snmpd's system group, then the whole window saved as PNG.
// Usage (needs a display, e.g. under xvfb-run): window_screenshot OUT.png
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "agents.h"
#include "main_window.h"
#include "run/controls.h"
#include "run/run_control.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshot OUT.png\n");
    return 2;
  }
  QApplication application(argc, argv);
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);

  app::MainWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  qobject_cast<QLineEdit*>(window.control(run::kAddress))->setText("127.0.0.1");
  qobject_cast<QLineEdit*>(window.control(run::kPort))->setText(QString::number(agent.port()));
  qobject_cast<QLineEdit*>(window.control(run::kCommunity))->setText("public");
  qobject_cast<QLineEdit*>(window.control(run::kOid))->setText("1.3.6.1.2.1.1");
  qobject_cast<QPushButton*>(window.control(run::kStart))->click();
  if (!QTest::qWaitFor([] { return !run::run_active(); }, 60000)) return 1;
  auto* pane = qobject_cast<QListWidget*>(window.control(run::kSelectablePane));
  pane->scrollToTop();
  pane->setFocus();
  for (int row = 3; row < 6 && row < pane->count(); ++row) pane->item(row)->setSelected(true);
  QTest::qWait(300);

  const QPixmap picture = window.screen()->grabWindow(window.winId());
  return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
