// Decoding a 10-binding GetBulk response (as a walk receives one) and
// formatting every binding with get_printable_value. Items are bindings, so
// the reported time per item is the cost of one binding.
#include <benchmark/benchmark.h>

#include "message.h"
#include "snmp/snmp_pp.h"

namespace {

// An ifTable-like answer: the value kinds an interface walk meets.
std::vector<std::uint8_t> bulk_response() {
  snmp::Pdu pdu;
  // The setter is a generic parameter because every lambda passed in has its own type; bindings
  // land in the PDU in call order.
  auto add = [&pdu](const char* oid, auto set) {
    snmp::Vb vb{snmp::Oid(oid)};
    set(vb);
    pdu += vb;
  };
  using namespace snmp;
  add("1.3.6.1.2.1.2.2.1.1.1", [](Vb& v) { v.set_int32(1); });
  add("1.3.6.1.2.1.2.2.1.2.1", [](Vb& v) { v.set_octets(sNMP_SYNTAX::OCTETS, {'e', 't', 'h', '0'}); });
  add("1.3.6.1.2.1.2.2.1.3.1", [](Vb& v) { v.set_int32(6); });
  add("1.3.6.1.2.1.2.2.1.4.1", [](Vb& v) { v.set_int32(1500); });
  add("1.3.6.1.2.1.2.2.1.5.1", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::GAUGE32, 1000000000); });
  // Unlike the text "eth0" above, these six octets include 0x00 and other unprintable bytes, so
  // the formatter meets both text and binary strings.
  add("1.3.6.1.2.1.2.2.1.6.1", [](Vb& v) { v.set_octets(sNMP_SYNTAX::OCTETS, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}); });
  add("1.3.6.1.2.1.2.2.1.9.1", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 123456); });
  // 3000000000 is above 2147483647, so its top bit is set and BER needs a leading zero octet: five
  // content bytes instead of four.
  add("1.3.6.1.2.1.2.2.1.10.1", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::CNTR32, 3000000000u); });
  add("1.3.6.1.2.1.4.20.1.1.10.0.0.1", [](Vb& v) { v.set_ipaddress({10, 0, 0, 1}); });
  add("1.3.6.1.2.1.31.1.1.1.6.1", [](Vb& v) { v.set_counter64(123456789012345ull); });
  pdu.set_type(sNMP_PDU_RESPONSE);
  pdu.set_request_id(0x12345);
  const std::vector<std::uint8_t> community{'p', 'u', 'b', 'l', 'i', 'c'};
  return snmp::detail::encode_community_message(snmp::detail::kWireVersion2c, community, pdu, false);
}

void BM_DecodeAndFormatBulkResponse(benchmark::State& state) {
  // Encoded once, outside the timed loop, so only decoding and formatting are measured.
  const std::vector<std::uint8_t> datagram = bulk_response();
  for (auto _ : state) {
    std::int32_t version = 0;
    std::span<const std::uint8_t> community;
    // A new PDU each pass keeps bindings from piling up across iterations; its construction and
    // destruction are part of the measured time.
    snmp::Pdu pdu;
    if (snmp::detail::decode_community_message(datagram, version, community, pdu) != snmp::ber::Error::none) {
      state.SkipWithError("decode failed");
      // SkipWithError only marks the run as failed; the loop has to be left explicitly.
      break;
    }
    for (const snmp::Vb& vb : pdu.vbs()) {
      std::string oid = vb.get_printable_oid();
      std::string value = vb.get_printable_value();
      // Without these two calls the optimizer could drop the unused strings and the work behind
      // them.
      benchmark::DoNotOptimize(oid);
      benchmark::DoNotOptimize(value);
    }
  }
  // The 10 here and in the counter below must match the number of add calls in bulk_response.
  state.SetItemsProcessed(state.iterations() * 10);
  // The rate divides bindings by elapsed time, and the inversion turns that into time per binding:
  // 1000 iterations in 0.002 s are 5000000 bindings a second, hence 200 ns each.
  state.counters["ns_per_binding"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeAndFormatBulkResponse);

}  // namespace

BENCHMARK_MAIN();
