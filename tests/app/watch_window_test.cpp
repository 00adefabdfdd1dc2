// "Watch" through the real window against the watch tests' own agent: from a
// result line, the MIB panel and a table window's cells; the watch window
// takes its samples in, exports them as CSV and the plot as PNG, and closing
// windows while they poll neither hangs nor crashes.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include "agents.h"
#include "mib/load.h"
#include "mib/store.h"
#include "mib/mib_panel.h"
#include "run/controls.h"
#include "table/table_opener.h"
#include "table/table_window.h"
#include "watch/format.h"
#include "watch/plot_widget.h"
#include "watch/watch_opener.h"
#include "watch/watch_window.h"
#include "window_fixture.h"

namespace apptest {
namespace {

const char* const kCounter = "1.3.6.1.4.1.99999.2.1.0";
const char* const kGauge = "1.3.6.1.4.1.99999.2.3.0";

class WatchWindowTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    // A counter that rises by 1000 a poll and a gauge; sysUpTime.0 too.
    std::string steps;
    for (int k = 0; k < 20; ++k) {
      steps += (k ? "," : "") + std::string(R"({"uptime": )") + std::to_string(100 * (k + 1)) + R"(, "values": [)" +
               std::to_string(1000 * k) + ", " + std::to_string(k % 5) + "]}";
    }
    agent_ = new testsupport::PysnmpAgent(
        "watch_agent.py", {"--plan", std::string(R"({"objects": [[")") + kCounter + R"(", "Counter32"], [")" + kGauge +
                                         R"(", "Gauge32"]], "steps": [)" + steps + "]}"});
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    WindowTest::SetUp();
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(agent_->port()));
    edit(run::kCommunity)->setText("public");
  }
  void TearDown() override {
    // Every watch window goes before the main window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<app::WatchWindow*>(w)) delete w;
    }
    WindowTest::TearDown();
  }

  app::WatchOpener* opener() const { return window_->findChild<app::WatchOpener*>("watchOpener"); }

  // Triggers a menu's "Watch" item and answers the window it opened.
  app::WatchWindow* trigger_watch(QMenu* menu, const char* name) {
    QAction* watch = menu->findChild<QAction*>(name);
    EXPECT_NE(watch, nullptr);
    if (!watch) return nullptr;
    EXPECT_TRUE(watch->isEnabled());
    app::WatchWindow* opened = nullptr;
    const auto connection = QObject::connect(opener(), &app::WatchOpener::watch_opened,
                                             [&opened](app::WatchWindow* w) { opened = w; });
    watch->trigger();
    menu->close();
    QObject::disconnect(connection);
    return opened;
  }

  static testsupport::PysnmpAgent* agent_;
};
testsupport::PysnmpAgent* WatchWindowTest::agent_ = nullptr;

TEST_F(WatchWindowTest, FromResultLinesItPollsExportsTheSamplesAsCsvAndThePlotAsPng) {
  run_fake_worker(std::u16string(u"SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n") + u"Oid = " +
                  QString(kCounter).toStdU16String() + u"  Value = 0\nSyntax = 65\nOid = " +
                  QString(kGauge).toStdU16String() + u"  Value = 0\n");
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  ASSERT_EQ(pane->count(), 4);
  pane->clearSelection();
  for (int i = 0; i < pane->count(); ++i) pane->select_row(i);
  pane->setFocus();
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pane, &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QPointer<app::WatchWindow> w = trigger_watch(menu, "watchLines");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_TRUE(wait_for([&] { return w->polls() >= 3; }, 30000));
  ASSERT_EQ(w->objects().size(), 2u);
  EXPECT_EQ(w->objects()[0].get_printable(), kCounter);
  EXPECT_EQ(w->objects()[1].get_printable(), kGauge);

  // The table: the latest value and rate of each object.
  QTableWidget* table = w->table();
  ASSERT_EQ(table->rowCount(), 2);
  const watch::Sample last = w->series()[0]->at(w->series()[0]->size() - 1);
  EXPECT_EQ(table->item(0, 1)->text().toStdString(), last.text);
  EXPECT_EQ(table->item(0, 2)->text().toStdString(), watch::format_rate_in(*last.rate, "/s"));
  EXPECT_EQ(table->item(1, 2)->text(), "");  // a gauge has no rate

  QTemporaryDir dir;
  const QString csv_path = dir.filePath("samples.csv");
  const QString png_path = dir.filePath("plot.png");
  w->set_file_chooser([&](QWidget*, const QString& title, const QString&, const QString&) -> std::optional<QString> {
    return title == "Export CSV" ? csv_path : png_path;
  });
  w->pause_button()->click();  // so that nothing changes between the exports and the checks
  ASSERT_TRUE(w->pause_button()->isChecked());
  QTest::mouseClick(w->export_button(), Qt::LeftButton);
  QTest::mouseClick(w->image_button(), Qt::LeftButton);

  // The CSV holds every sample, in the order they came.
  QFile csv(csv_path);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
  const std::size_t samples = w->series()[0]->size();
  ASSERT_EQ(static_cast<std::size_t>(rows.size()), 1 + 2 * samples);
  EXPECT_EQ(rows[0], "time,oid,value,rate");
  for (std::size_t k = 0; k < samples; ++k) {
    for (std::size_t i = 0; i < 2; ++i) {
      const watch::Sample s = w->series()[i]->at(k);
      const QStringList fields = rows[static_cast<int>(1 + 2 * k + i)].split(',');
      ASSERT_EQ(fields.size(), 4);
      EXPECT_EQ(fields[0].toStdString(), watch::format_time_zoned(s.wall_ms));
      EXPECT_EQ(fields[1].toStdString(), w->objects()[i].get_printable());
      EXPECT_EQ(fields[2].toStdString(), s.text);
      EXPECT_EQ(fields[3].toStdString(), s.rate ? watch::format_rate(*s.rate) : "");
    }
  }
  // The counter rose by 1000 a poll: each rate times its interval is that.
  for (std::size_t k = 1; k < samples; ++k) {
    const watch::Sample before = w->series()[0]->at(k - 1);
    const watch::Sample after = w->series()[0]->at(k);
    ASSERT_TRUE(after.rate.has_value());
    EXPECT_NEAR(*after.rate * (after.time - before.time), 1000, 1e-6);
  }

  // The PNG is the plot: its size, and the lines in their colours.
  QFile png(png_path);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  EXPECT_TRUE(png.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
  QImage image(png_path);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), w->plot()->image().size());
  const auto has_colour = [&image](const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_colour(app::line_color(0)));
  EXPECT_TRUE(has_colour(app::line_color(1)));

  // Closing the window stops its polling; the window goes.
  w->close();
  ASSERT_TRUE(wait_for([&] { return w.isNull(); }, 5000));
}

TEST_F(WatchWindowTest, FromTheMibPanelAScalarAndFromATableWindowItsCells) {
  window_->mibs().set_store(mib::builtin());
  window_->menus().mib_tree->setChecked(true);
  app::MibPanel* panel = window_->mib_panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 2, 1, 1, 3}));  // sysUpTime
  QTreeView* tree = panel->tree_view();
  emit tree->customContextMenuRequested(tree->visualRect(tree->currentIndex()).center());
  auto* menu = panel->findChild<QMenu*>("mibMenu");
  ASSERT_NE(menu, nullptr);
  QPointer<app::WatchWindow> w = trigger_watch(menu, "watchNode");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(wait_for([&] { return w->polls() >= 1; }, 30000));
  ASSERT_EQ(w->objects().size(), 1u);
  EXPECT_EQ(w->objects()[0].get_printable(), "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(w->series()[0]->at(0).kind, watch::ValueKind::timeticks);

  // A table window (as Open as Table opens one) whose ifInOctets column is selected.
  const auto store = mib::current();
  table::Table t;
  t.title = "IF-MIB::ifTable";
  t.entry_oid = {1, 3, 6, 1, 2, 1, 2, 2, 1};
  t.store = store;
  for (const char* name : {"ifDescr", "ifInOctets"}) {
    const mib::Node* node = store->find(name);
    ASSERT_NE(node, nullptr);
    t.columns.push_back({node->oid.back(), name, node});
  }
  for (std::uint32_t index : {1u, 2u}) {
    table::TableRow row;
    row.index = {index};
    row.index_text = QString::number(index).toStdU16String();
    row.cells.resize(2);
    t.rows.push_back(row);
  }
  auto* table = new app::TableWindow(t, dialogs_, window_.get());
  emit window_->table_opener()->table_opened(table);
  table->view()->selectColumn(2);
  QAction* cells = table->view()->findChild<QAction*>("watchCells");
  ASSERT_NE(cells, nullptr);
  app::WatchWindow* opened = nullptr;
  QObject::connect(opener(), &app::WatchOpener::watch_opened, [&opened](app::WatchWindow* x) { opened = x; });
  cells->trigger();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(wait_for([&] { return opened->polls() >= 1; }, 30000));
  ASSERT_EQ(opened->objects().size(), 2u);
  EXPECT_EQ(opened->objects()[0].get_printable(), "1.3.6.1.2.1.2.2.1.10.1");
  EXPECT_EQ(opened->objects()[1].get_printable(), "1.3.6.1.2.1.2.2.1.10.2");
  // The agent has no such objects: gaps with the reason, never a zero.
  EXPECT_EQ(opened->series()[0]->at(0).kind, watch::ValueKind::none);
  EXPECT_EQ(opened->series()[0]->at(0).text, "noSuchObject");
  delete table;
}

// An interface counter against snmpd, in bits per second: its row named by
// the interface ("ifInOctets.1 (lo)"), the rate with its unit and scale, the
// read-out under the mouse legible in a light and a dark palette, the saved
// image saying the device and the time it spans; the window over the main one.
TEST_F(WatchWindowTest, AnInterfaceCounterReadsAsOperatorsWriteIt) {
  testsupport::SnmpdAgent agent;
  edit(run::kPort)->setText(QString::number(agent.port()));
  QPointer<app::WatchWindow> w = opener()->open({{snmp::Oid("1.3.6.1.2.1.2.2.1.10.1"), false}});
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(window_->frameGeometry().contains(w->frameGeometry().center()));
  ASSERT_TRUE(wait_for([&] { return w->polls() >= 3; }, 30000));
  EXPECT_EQ(w->table()->item(0, 0)->text(), "ifInOctets.1 (lo)");
  auto* bits = w->findChild<QCheckBox*>("watchBits");
  ASSERT_TRUE(bits->isEnabled());
  bits->setChecked(true);
  w->pause_button()->click();
  const QRegularExpression rate(QStringLiteral("^\\d+\\.\\d+ [kMGT]?bit/s$"));
  EXPECT_TRUE(rate.match(w->table()->item(0, 2)->text()).hasMatch()) << w->table()->item(0, 2)->text().toStdString();

  app::PlotWidget* plot = w->plot();
  ASSERT_EQ(plot->lines().size(), 1u);
  EXPECT_EQ(plot->lines()[0].name, "ifInOctets.1 (lo)");
  const watch::Series& series = *w->series()[0];
  const double t = series.time(series.size() - 1);
  const app::PlotWidget::ReadOut read_out = plot->read_out_at(t, 0);
  ASSERT_EQ(read_out.rows.size(), 1);
  const QRegularExpression row(QStringLiteral("^ifInOctets\\.1 \\(lo\\): \\d+ \u00b7 \\d+\\.\\d+ [kMGT]?bit/s$"));
  EXPECT_TRUE(row.match(read_out.rows[0]).hasMatch()) << read_out.rows[0].toStdString();
  EXPECT_EQ(read_out.colors[0], app::line_color(0));

  // Drawn with the mouse in the middle: the box holds the palette's text
  // colour on its base colour, whichever way round they are.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QPalette palette = plot->palette();
    palette.setColor(QPalette::Base, dark ? QColor(20, 20, 24) : QColor(255, 255, 255));
    palette.setColor(QPalette::Text, dark ? QColor(235, 235, 235) : QColor(10, 10, 10));
    plot->setPalette(palette);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    plot->draw(painter, image.rect(), 400);
    painter.end();
    // The box: right of the mouse, below the legend's row.
    const QFontMetrics fm(plot->font());
    const QRect box(412, 8 + fm.height() + 6 + 8, 200, 2 * fm.height());
    int text_pixels = 0;
    int base_pixels = 0;
    int line_pixels = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int distance = std::abs(c.red() - palette.color(QPalette::Text).red());
        if (distance < 40 && std::abs(c.red() - palette.color(QPalette::Base).red()) > 150) ++text_pixels;
        if (std::abs(c.red() - palette.color(QPalette::Base).red()) < 8) ++base_pixels;
        if (c == app::line_color(0)) ++line_pixels;
      }
    }
    EXPECT_GT(text_pixels, 50);
    EXPECT_GT(base_pixels, box.width() * box.height() / 2);  // the text on the base colour
    EXPECT_GT(line_pixels, 4);                                // the swatch
    EXPECT_LT(line_pixels, 400);                              // and no box in the line's colour
  }
  // The saved image's caption: the device and the time it spans.
  const QRegularExpression span(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \u2013 "
                                               "\\d\\d:\\d\\d:\\d\\d \\(UTC[+-]\\d\\d:\\d\\d\\)$"));
  EXPECT_TRUE(span.match(plot->span_text()).hasMatch()) << plot->span_text().toStdString();
  EXPECT_GT(plot->image().height(), 400);
  w->close();
  ASSERT_TRUE(wait_for([&] { return w.isNull(); }, 5000));
}

TEST_F(WatchWindowTest, SettingsAreCheckedAndManyWindowsCloseWhileTheyPoll) {
  // An address the window refuses: a warning, no window.
  edit(run::kAddress)->setText("300.1.1.1");
  EXPECT_EQ(opener()->open({{snmp::Oid(kCounter), false}}), nullptr);
  EXPECT_FALSE(dialogs_->warnings.empty());
  edit(run::kAddress)->setText("127.0.0.1");

  // Several windows at once, one of them at a port where nothing answers:
  // its request is on its way when it closes.
  std::vector<QPointer<app::WatchWindow>> windows;
  for (int k = 0; k < 3; ++k) windows.emplace_back(opener()->open({{snmp::Oid(kCounter), false}}));
  edit(run::kPort)->setText(QString::number(testsupport::free_udp_port()));
  edit(run::kTimeout)->setText("5");
  windows.emplace_back(opener()->open({{snmp::Oid(kCounter), false}}));
  for (auto& w : windows) ASSERT_NE(w, nullptr);
  ASSERT_TRUE(wait_for([&] {
    for (int k = 0; k < 3; ++k) {
      if (windows[static_cast<std::size_t>(k)]->polls() < 2) return false;
    }
    return true;
  }, 30000));
  // The interval and Pause reach the poller; the window stays responsive.
  windows[0]->interval_box()->setValue(2);
  windows[1]->pause_button()->click();
  for (auto& w : windows) w->close();
  ASSERT_TRUE(wait_for([&] {
    for (auto& w : windows) {
      if (!w.isNull()) return false;
    }
    return true;
  }, 5000));
}

}  // namespace
}  // namespace apptest
