// The table window with a table of 10 000 rows and 22 columns (ifTable-like:
// integers, named numbers, counters, strings), offscreen: the time from the
// table's hand-over to the first painted window, one page of scrolling
// painted, a jump to the end, a sort by a counter column and a filter
// keystroke. Cells are drawn only as they are seen (QAbstractTableModel).
//
//   <build>/bench/window_table_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "table/table.h"
#include "table/table_window.h"
#include "window_bench_main.h"

namespace {

constexpr int kRows = 10000;
constexpr std::uint32_t kColumns = 22;

std::shared_ptr<const mib::Store> store() {
  static const auto s = [] {
    std::vector<mib::Node> nodes;
    mib::Node entry;
    entry.module = "BENCH-MIB";
    entry.name = "benchEntry";
    entry.oid = {1, 3, 6, 1, 4, 1, 99999, 30, 1, 1};
    entry.kind = mib::Kind::row;
    entry.index = {"BENCH-MIB::benchIndex"};
    nodes.push_back(entry);
    for (std::uint32_t c = 1; c <= kColumns; ++c) {
      mib::Node column;
      column.module = "BENCH-MIB";
      column.name = "benchColumn" + std::to_string(c);
      column.oid = entry.oid;
      column.oid.push_back(c);
      column.kind = mib::Kind::column;
      column.syntax = c % 4 == 0 ? "OCTET STRING" : "INTEGER";
      column.access = "read-only";
      if (c == 1) column.name = "benchIndex";
      if (c % 7 == 0) column.named_numbers = {{1, "up"}, {2, "down"}, {3, "testing"}};
      nodes.push_back(column);
    }
    return std::make_shared<const mib::Store>(std::move(nodes));
  }();
  return s;
}

// The bindings of a whole walk of the table, column by column.
table::TableBuilder* make_builder() {
  auto* builder = new table::TableBuilder(*table::table_shape(store(), {1, 3, 6, 1, 4, 1, 99999, 30, 1, 1}));
  std::vector<snmp::Vb> answer;
  for (std::uint32_t c = 1; c <= kColumns; ++c) {
    for (int r = 1; r <= kRows; ++r) {
      snmp::Vb vb(snmp::Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 99999, 30, 1, 1, c,
                                                       static_cast<std::uint32_t>(r)}));
      if (c % 4 == 0) {
        const std::string text = "port-" + std::to_string(r) + "/" + std::to_string(c);
        vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(text.begin(), text.end()));
      } else if (c % 7 == 0) {
        vb.set_int32(1 + r % 3);
      } else if (c % 3 == 0) {
        vb.set_uint32(snmp::sNMP_SYNTAX::CNTR32, static_cast<std::uint32_t>(r) * 2654435761u);
      } else {
        vb.set_int32(r);
      }
      answer.push_back(std::move(vb));
    }
  }
  (void)builder->add(answer);
  return builder;
}

// Collected once.
const table::TableBuilder& builder() {
  static const table::TableBuilder* b = make_builder();
  return *b;
}

const table::Table& table() {
  static const table::Table t = builder().table();
  return t;
}

// Paints the view's visible cells now, as the screen would.
void paint(QTableView* view) { (void)view->viewport()->grab(); }

// From the end of the walk to the painted window: the table made from the
// collected bindings (rows, decoded indexes), the window, its first paint.
void BM_OpenTable(benchmark::State& state) {
  for (auto _ : state) {
    auto* window = new app::TableWindow(builder().table());
    window->show();
    QApplication::processEvents();
    paint(window->view());
    state.PauseTiming();
    delete window;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

// One page down, painted, repeated across the table; reports the slowest page.
void BM_ScrollPages(benchmark::State& state) {
  app::TableWindow window{table::Table(table())};
  window.show();
  QApplication::processEvents();
  QScrollBar* bar = window.view()->verticalScrollBar();
  double slowest_ms = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
    paint(window.view());
    slowest_ms = std::max(slowest_ms, static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["slowest_page_ms"] = slowest_ms;
}

void BM_JumpToEnd(benchmark::State& state) {
  app::TableWindow window{table::Table(table())};
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    window.view()->scrollToBottom();
    paint(window.view());
    window.view()->scrollToTop();
    paint(window.view());
  }
}

void BM_SortCounterColumn(benchmark::State& state) {
  app::TableWindow window{table::Table(table())};
  window.show();
  QApplication::processEvents();
  Qt::SortOrder order = Qt::AscendingOrder;
  for (auto _ : state) {
    window.view()->sortByColumn(3, order);
    paint(window.view());
    order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
}

void BM_FilterKeystroke(benchmark::State& state) {
  app::TableWindow window{table::Table(table())};
  window.show();
  QApplication::processEvents();
  window.filter_field()->setText("x");  // builds the filter's texts once
  window.filter_field()->clear();
  for (auto _ : state) {
    window.filter_field()->setText("port-99");
    paint(window.view());
    window.filter_field()->clear();
    paint(window.view());
  }
}

BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_JumpToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SortCounterColumn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv, [] { (void)builder(); });
}
