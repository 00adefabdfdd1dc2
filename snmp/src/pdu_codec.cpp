#include "pdu_codec.h"

#include <utility>

namespace snmp::detail {

namespace {

void encode_value(ber::Writer& w, const Vb& vb) {
  if (vb.exception() != 0) {
    w.add_null(static_cast<std::uint8_t>(vb.exception()));
    return;
  }
  const Vb::Value& v = vb.value();
  const auto syntax = static_cast<std::uint8_t>(vb.value_syntax());
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    w.add_int(*i, ber::kInteger);
  } else if (const auto* u = std::get_if<std::uint32_t>(&v)) {
    w.add_uint(*u, syntax);
  } else if (const auto* u64 = std::get_if<std::uint64_t>(&v)) {
    w.add_uint(*u64, ber::kCounter64);
  } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v)) {
    w.add_octets(*bytes, syntax);
  } else if (const auto* oid = std::get_if<Oid>(&v)) {
    w.add_oid(oid->arcs());
  } else {
    w.add_null();
  }
}

// One VarBind: SEQUENCE { name OBJECT IDENTIFIER, value }. Returns false for a
// binding that cannot be read: broken structure, a bad name, a value tag no
// SNMPv2 value has.
bool decode_varbind(ber::Reader& list, Vb& vb, ber::Error& why) {
  ber::Reader seq;
  if (!list.read_sequence(seq)) {
    why = list.error();
    return false;
  }
  std::vector<std::uint32_t> arcs;
  if (!seq.read_oid(arcs)) {
    why = seq.error();
    return false;
  }
  vb.set_oid(Oid(std::move(arcs)));

  std::uint8_t tag = 0;
  ber::Reader value;
  if (!seq.read_any(tag, value)) {
    why = seq.error();
    return false;
  }
  if (!seq.expect_end()) {
    why = seq.error();
    return false;
  }
  const auto c = value.rest();
  // A value whose contents do not make its type is kept, raw and marked,
  // rather than dropped or taken for a broken answer.
  const auto malformed = [&] {
    vb.set_malformed(tag, std::vector<std::uint8_t>(c.begin(), c.end()));
    return true;
  };
  switch (tag) {
    case ber::kInteger: {
      // Read as wide as a 64-bit long: some agents put values past 2^31-1
      // (or a redundant leading 00) in an INTEGER, and the answer stays usable.
      std::int64_t i = 0;
      if (!ber::parse_int64(c, i)) return malformed();
      vb.set_int64(i);
      return true;
    }
    case ber::kOctetString:
    case ber::kOpaque:
      vb.set_octets(tag, std::vector<std::uint8_t>(c.begin(), c.end()));
      return true;
    case ber::kNull:
      vb.set_null();  // stray contents are ignored, as for the exceptions below
      return true;
    case ber::kObjectId: {
      std::vector<std::uint32_t> v;
      if (!ber::parse_oid(c, v)) return malformed();
      vb.set_oid_value(Oid(std::move(v)));
      return true;
    }
    case ber::kIpAddress:
      if (c.size() != 4 && c.size() != 16) return malformed();
      vb.set_ipaddress(std::vector<std::uint8_t>(c.begin(), c.end()));
      return true;
    case ber::kCounter32:
    case ber::kGauge32:
    case ber::kTimeTicks: {
      std::uint32_t u = 0;
      if (!ber::parse_uint32(c, u)) return malformed();
      vb.set_uint32(tag, u);
      return true;
    }
    case ber::kCounter64: {
      std::uint64_t u = 0;
      if (!ber::parse_uint64(c, u)) return malformed();
      vb.set_counter64(u);
      return true;
    }
    case ber::kNsapAddress:
    case ber::kUInteger32:
      vb.set_null();  // obsolete SMIv1 types: kept as bindings without a value
      return true;
    case ber::kNoSuchObject:
    case ber::kNoSuchInstance:
    case ber::kEndOfMibView:
      vb.set_exception(tag);
      return true;
    default:
      // BITS (0x03) and every other tag: the answer cannot be read.
      why = ber::Error::bad_value;
      return false;
  }
}

}  // namespace

ber::Error decode_varbind_list(ber::Reader& list, std::vector<Vb>& vbs) {
  // The binding count is bounded by the bytes: each binding takes at least
  // six of them, so nothing here is sized from a number the peer claims. The
  // bindings are counted first (their headers only), to make room once.
  std::vector<Vb> decoded;
  {
    ber::Reader count = list;
    ber::Reader one;
    std::size_t n = 0;
    while (!count.empty() && count.read_sequence(one)) ++n;
    decoded.reserve(n);
  }
  while (!list.empty()) {
    Vb vb;
    ber::Error why = ber::Error::none;
    if (!decode_varbind(list, vb, why)) return why == ber::Error::none ? ber::Error::bad_value : why;
    decoded.push_back(std::move(vb));
  }
  vbs = std::move(decoded);
  return ber::Error::none;
}

void encode_varbind_list(ber::Writer& w, const std::vector<Vb>& vbs, bool null_values) {
  w.begin(ber::kSequence);
  for (const Vb& vb : vbs) {
    w.begin(ber::kSequence);
    w.add_oid(vb.get_oid().arcs());
    if (null_values) {
      w.add_null();
    } else {
      encode_value(w, vb);
    }
    w.end();
  }
  w.end();
}

void encode_pdu(ber::Writer& w, const Pdu& pdu, bool null_values) {
  w.begin(static_cast<std::uint8_t>(pdu.get_type()));
  w.add_int(pdu.get_request_id());
  w.add_int(pdu.get_error_status());
  w.add_int(pdu.get_error_index());
  encode_varbind_list(w, pdu.vbs(), null_values);
  w.end();
}

ber::Error decode_pdu(ber::Reader& r, Pdu& out) {
  std::uint8_t tag = 0;
  if (!r.peek_tag(tag)) return ber::Error::truncated;
  if (tag < sNMP_PDU_GET || tag > sNMP_PDU_REPORT) {
    r.fail(ber::Error::wrong_tag);
    return ber::Error::wrong_tag;
  }
  ber::Reader body;
  if (!r.read_any(tag, body)) return r.error();

  std::int32_t request_id = 0, error_status = 0, error_index = 0;
  if (!body.read_int32(request_id) || !body.read_int32(error_status) || !body.read_int32(error_index)) {
    return body.error();
  }
  ber::Reader list;
  if (!body.read_sequence(list)) return body.error();
  if (!body.expect_end()) return body.error();

  std::vector<Vb> vbs;
  if (const ber::Error e = decode_varbind_list(list, vbs); e != ber::Error::none) return e;

  (void)out.set_vblist(nullptr, 0);  // empties the bindings; answers false by design
  out.take_vbs(std::move(vbs));
  out.set_type(tag);
  out.set_request_id(request_id);
  out.set_error_status(error_status);
  out.set_error_index(error_index);
  return ber::Error::none;
}

}  // namespace snmp::detail
