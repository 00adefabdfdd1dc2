// The MIB panel with a whole tree (offscreen): building the tree from a store
// (with the list of its modules), opening the panel for the first time in a window whose modules are in, and
// answering a search typed into it (the matches shown).
//
//   <build>/bench/window_mib_panel_bench
//
// Each runs twice: on the built-in modules (mib::builtin()) and on a made-up
// store of about 20 000 objects (vendor tables under enterprises), so the
// figures mean something whatever the built-in table holds. The "nodes"
// counter says how many objects the store has.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "main_window.h"
#include "mib/load.h"
#include "mib/modules.h"
#include "mib/mib_panel.h"
#include "mib/mib_tree.h"
#include "window_bench_main.h"

namespace {

// Runs events until the condition holds, for at most `ms` milliseconds.
bool wait_until(const std::function<bool()>& condition, int ms = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// 100 vendors, each with 10 tables of 15 columns and 30 scalars: 20 000 objects
// and their registration nodes.
std::shared_ptr<const mib::Store> made_up_store() {
  static const std::shared_ptr<const mib::Store> store = [] {
    std::vector<mib::Node> nodes;
    auto add = [&](std::string module, std::string name, mib::Arcs oid, mib::Kind kind, std::string syntax = {}) {
      mib::Node n;
      n.module = std::move(module);
      n.name = std::move(name);
      n.oid = std::move(oid);
      n.kind = kind;
      n.syntax = std::move(syntax);
      nodes.push_back(std::move(n));
    };
    const mib::Arcs enterprises{1, 3, 6, 1, 4, 1};
    add("SNMPv2-SMI", "enterprises", enterprises, mib::Kind::node);
    for (std::uint32_t v = 1; v <= 100; ++v) {
      const std::string module = "VENDOR" + std::to_string(v) + "-MIB";
      const std::string stem = "vendor" + std::to_string(v);
      mib::Arcs root = enterprises;
      root.push_back(50000 + v);
      add(module, stem, root, mib::Kind::node);
      for (std::uint32_t s = 1; s <= 30; ++s) {
        mib::Arcs oid = root;
        oid.insert(oid.end(), {1, s});
        add(module, stem + "Scalar" + std::to_string(s), oid, mib::Kind::scalar, "Integer32");
      }
      for (std::uint32_t t = 1; t <= 10; ++t) {
        mib::Arcs table = root;
        table.insert(table.end(), {2, t});
        add(module, stem + "Table" + std::to_string(t), table, mib::Kind::table);
        mib::Arcs row = table;
        row.push_back(1);
        add(module, stem + "Entry" + std::to_string(t), row, mib::Kind::row);
        for (std::uint32_t c = 1; c <= 15; ++c) {
          mib::Arcs column = row;
          column.push_back(c);
          add(module, stem + "T" + std::to_string(t) + "Column" + std::to_string(c), column, mib::Kind::column,
              "OCTET STRING");
        }
      }
    }
    return std::make_shared<const mib::Store>(std::move(nodes));
  }();
  return store;
}

std::shared_ptr<const mib::Store> store_for(const benchmark::State& state) {
  return state.range(0) == 0 ? mib::builtin() : made_up_store();
}

void label(benchmark::State& state, const mib::Store& store) {
  state.SetLabel(state.range(0) == 0 ? "built-in" : "made-up");
  state.counters["nodes"] = static_cast<double>(store.nodes().size());
}

void wait_loaded(app::MainWindow* window) {
  wait_until([window] { return !window->mib_loading(); }, 60000);
}

void BM_BuildTree(benchmark::State& state) {
  const auto store = store_for(state);
  for (auto _ : state) benchmark::DoNotOptimize(app::MibTree::build(store));
  label(state, *store);
}

// The list of modules the tree is built with (part of BM_BuildTree).
void BM_ListModules(benchmark::State& state) {
  const auto store = store_for(state);
  for (auto _ : state) benchmark::DoNotOptimize(mib::list_modules(*store));
  label(state, *store);
}

// From "MIB Tree" chosen to the panel shown and painted with the tree's top
// level, in a window that has never shown it (the panel is made then).
void BM_OpenPanel(benchmark::State& state) {
  const auto store = store_for(state);
  for (auto _ : state) {
    state.PauseTiming();
    auto* window = new app::MainWindow;
    window->show();
    wait_until([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    wait_loaded(window);
    window->mibs().set_store(store);
    QApplication::processEvents();
    state.ResumeTiming();

    window->menus().mib_tree->trigger();
    QApplication::processEvents();
    window->repaint();

    state.PauseTiming();
    if (!window->mib_panel() || !window->mib_panel()->tree_view()->isVisible()) state.SkipWithError("no panel");
    window->close();
    delete window;
    QApplication::processEvents();
    state.ResumeTiming();
  }
  label(state, *store);
}

// One search typed into the open panel, to its matches shown.
void BM_Search(benchmark::State& state) {
  const auto store = store_for(state);
  static const char* const texts[] = {"if", "Column1", "zzzz-no-such-name", "1.3.6.1.2.1.2", "1.3.6.1.4.1"};
  const char* text = texts[state.range(1)];
  auto* window = new app::MainWindow;
  window->show();
  wait_until([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
  wait_loaded(window);
  window->mibs().set_store(store);
  window->menus().mib_tree->trigger();
  QApplication::processEvents();
  app::MibPanel* panel = window->mib_panel();
  for (auto _ : state) {
    panel->search_field()->setText(QString::fromLatin1(text));
    panel->match_view()->repaint();
    state.PauseTiming();
    panel->search_field()->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  label(state, *store);
  state.SetLabel(std::string(state.range(0) == 0 ? "built-in" : "made-up") + " \"" + text + "\"");
  window->close();
  delete window;
  QApplication::processEvents();
}

BENCHMARK(BM_BuildTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListModules)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Search)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
