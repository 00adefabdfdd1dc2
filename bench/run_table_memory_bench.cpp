// The table builder's peak heap memory for the bindings of a table walk, fed
// as a walk hands them over (ten an answer), then the table taken from it:
//   - exploding: every binding a new column and a new row, as a hostile agent
//     sends them; the builder stops at its limits (10 000 columns, 1 000 000
//     cells), so what it keeps, and its memory, stop growing there;
//   - ten columns: an ordinary table of N / 10 rows, for the memory per binding.
// The counters give the peak heap bytes above what was in use before, the
// bindings kept and the table's rows and columns.
//
//   <build>/bench/run_table_memory_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "table/table.h"

namespace {

// Heap bytes in use and their peak, counted by the replaced operator new below.
std::atomic<std::size_t> g_in_use{0};
std::atomic<std::size_t> g_peak{0};

void count_in(void* p) {
  if (p == nullptr) return;
  const std::size_t now = g_in_use.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void* allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  count_in(p);
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  g_in_use.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

const mib::Arcs kTable{1, 3, 6, 1, 4, 1, 99999, 31, 1};
const mib::Arcs kEntry{1, 3, 6, 1, 4, 1, 99999, 31, 1, 1};

std::shared_ptr<const mib::Store> store() {
  static const auto s = [] {
    std::vector<mib::Node> nodes;
    mib::Node table;
    table.module = "BENCH-MIB";
    table.name = "benchTable";
    table.oid = kTable;
    table.kind = mib::Kind::table;
    table.access = "not-accessible";
    nodes.push_back(table);
    mib::Node entry = table;
    entry.name = "benchEntry";
    entry.oid = kEntry;
    entry.kind = mib::Kind::row;
    nodes.push_back(entry);
    for (std::uint32_t c = 1; c <= 10; ++c) {
      mib::Node column;
      column.module = "BENCH-MIB";
      column.name = "benchColumn" + std::to_string(c);
      column.oid = kEntry;
      column.oid.push_back(c);
      column.kind = mib::Kind::column;
      column.syntax = "Integer32";
      column.access = "read-only";
      nodes.push_back(column);
    }
    return std::make_shared<const mib::Store>(std::move(nodes));
  }();
  return s;
}

snmp::Vb cell(std::uint32_t column, std::uint32_t row) {
  mib::Arcs oid = kEntry;
  oid.push_back(column);
  oid.push_back(row);
  snmp::Vb vb{snmp::Oid(std::move(oid))};
  vb.set_int32(static_cast<std::int32_t>(row));
  return vb;
}

// The bindings of the walk, in walk order.
std::vector<snmp::Vb> walk_bindings(std::size_t n, bool exploding) {
  std::vector<snmp::Vb> out;
  out.reserve(n);
  if (exploding) {
    for (std::uint32_t i = 1; i <= n; ++i) out.push_back(cell(i, i));
    return out;
  }
  const auto rows = static_cast<std::uint32_t>(n / 10);
  for (std::uint32_t c = 1; c <= 10; ++c) {
    for (std::uint32_t r = 1; r <= rows; ++r) out.push_back(cell(c, r));
  }
  return out;
}

void table_memory(benchmark::State& state, bool exploding) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<snmp::Vb> bindings = walk_bindings(n, exploding);
  const table::TableShape shape = *table::table_shape(store(), kTable);
  std::size_t peak = 0, rows = 0, columns = 0, kept = 0;
  for (auto _ : state) {
    const std::size_t before = g_in_use.load();
    g_peak.store(before);
    {
      table::TableBuilder builder(shape);
      std::vector<snmp::Vb> answer;
      for (std::size_t i = 0; i < bindings.size(); i += 10) {
        answer.assign(bindings.begin() + static_cast<std::ptrdiff_t>(i),
                      bindings.begin() + static_cast<std::ptrdiff_t>(std::min(i + 10, bindings.size())));
        if (builder.add(answer)) break;
      }
      const table::Table table = builder.table();
      benchmark::DoNotOptimize(table.rows.data());
      rows = table.rows.size();
      columns = table.columns.size();
      kept = 0;
      for (const table::TableRow& row : table.rows) {
        for (const table::TableCell& c : row.cells) kept += c.kind != table::TableCell::Kind::empty ? 1 : 0;
      }
    }
    peak = g_peak.load() - before;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["bindings_kept"] = static_cast<double>(kept);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["columns"] = static_cast<double>(columns);
}

void BM_ExplodingTable(benchmark::State& state) { table_memory(state, true); }
void BM_TenColumnTable(benchmark::State& state) { table_memory(state, false); }

BENCHMARK(BM_ExplodingTable)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenColumnTable)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

BENCHMARK_MAIN();
