// Snapshots at the size of a large device: reading and writing a .snmprec of
// N objects, comparing two of them, and a walk of the responder that serves
// one (GetBulk 0/10, as the Walk worker asks), over loopback.
#include <benchmark/benchmark.h>

#include "replay/responder.h"
#include "snapshot/compare.h"
#include "snapshot/read.h"
#include "snapshot/write.h"
#include "snmp/snmp.h"

namespace {

using snapshot::Binding;
using snapshot::Type;

// An interface-table-like mix: strings, integers, counters, addresses, hex.
snapshot::Snapshot make(std::size_t n, std::uint64_t seed = 0) {
  // The same n and seed give the same bindings, and the seed reaches only the Counter32 values, so
  // two calls with different seeds agree in OIDs and types.
  snapshot::Snapshot s;
  s.bindings.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Binding b;
    // Columns run fastest, 22 to a row: i = 21 gives column 22 of row 1, and i = 22 gives column 1
    // of row 2.
    b.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, static_cast<std::uint32_t>(1 + i % 22), static_cast<std::uint32_t>(1 + i / 22)};
    // As 5 does not divide 22, a column mixes types: column 1 is a string at i = 0 and a counter
    // at i = 22.
    switch (i % 5) {
      case 0:
        b.type = Type::kOctetString;
        b.bytes = "GigabitEthernet0/" + std::to_string(i);
        break;
      case 1:
        b.type = Type::kInteger;
        b.integer = static_cast<std::int64_t>(i);
        break;
      case 2:
        b.type = Type::kCounter32;
        b.number = (i * 7919 + seed) & 0xFFFFFFFF;
        break;
      case 3:
        b.type = Type::kIpAddress;
        // The length is passed because the bytes contain zeros, at which a plain C string would
        // end.
        b.bytes = std::string("\x0a\x00\x00\x01", 4);
        break;
      default:
        b.type = Type::kOctetString;
        b.bytes = std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6);
        break;
    }
    s.bindings.push_back(std::move(b));
  }
  // The loop went row by row, but OID order takes every row of column 1 before column 2.
  snapshot::sort_bindings(s.bindings);
  return s;
}

void BM_ReadSnmprec(benchmark::State& state) {
  // Built before the loop, so that only the reading is timed.
  const std::string text = snapshot::to_snmprec(make(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto r = snapshot::read_text(text, "bench.snmprec");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSnmprec)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteSnmprec(benchmark::State& state) {
  const snapshot::Snapshot s = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text = snapshot::to_snmprec(s);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSnmprec)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Compare(benchmark::State& state) {
  // Both sides hold the same OIDs, and one binding in five differs: 20,000 of 100,000.
  const snapshot::Snapshot a = make(static_cast<std::size_t>(state.range(0)), 0);
  const snapshot::Snapshot b = make(static_cast<std::size_t>(state.range(0)), 1);  // every counter moved
  for (auto _ : state) {
    auto d = snapshot::compare(a, b);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Compare)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ResponderWalk(benchmark::State& state) {
  std::string error;
  auto responder = replay::Responder::start(make(static_cast<std::size_t>(state.range(0))), error);
  if (!responder) {
    state.SkipWithError(error.c_str());
    return;
  }
  snmp::CTarget target(snmp::UdpAddress(("127.0.0.1/" + std::to_string(responder->port())).c_str()));
  target.set_version(snmp::version2c);
  target.set_readcommunity(snmp::OctetStr(responder->community().c_str()));
  int status = 0;
  snmp::Snmp session(status);
  for (auto _ : state) {
    snmp::Vb last(snmp::Oid("1"));
    std::int64_t objects = 0;
    for (;;) {
      snmp::Pdu pdu;
      // The request carries the last OID seen, and get_bulk then puts the answer in the same Pdu,
      // so each round starts with a fresh one.
      pdu += last;
      if (session.get_bulk(pdu, target, 0, 10) != 0 || pdu.get_vb_count() == 0) break;
      snmp::Vb vb;
      pdu.get_vb(vb, pdu.get_vb_count() - 1);
      // Past the last object an agent fills the remaining repetitions with endOfMibView, so
      // testing the final binding is enough. With ten an answer, 10,000 objects take 1,000 full
      // answers and one more that ends the walk.
      if (vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW) break;
      objects += pdu.get_vb_count();
      // Only the OID is carried on, as a request needs no value.
      last = snmp::Vb(vb.get_oid());
    }
    benchmark::DoNotOptimize(objects);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResponderWalk)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
