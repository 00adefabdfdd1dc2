// Encoding and decoding of one PDU (RFC 3416 section 3): the part shared by the
// SNMPv1/v2c message and the SNMPv3 scoped PDU.
//
// Use from the SNMPv3 side: to build a scopedPDU, open the SEQUENCE with a
// ber::Writer, add contextEngineID and contextName as OCTET STRINGs, call
// encode_pdu(writer, pdu, true) and close the SEQUENCE. To read one, take the
// scopedPDU SEQUENCE with a ber::Reader (for authPriv: the decrypted bytes),
// read the two OCTET STRINGs, then call decode_pdu on the same reader and check
// expect_end(). decode_pdu fills only the type, request id, error fields and
// bindings; security level and contexts are for the caller to set.
#pragma once

#include "ber.h"
#include "snmp/pdu.h"

namespace snmp::detail {

// Writes the PDU as a TLV tagged with pdu.get_type(): request-id, error-status
// (non-repeaters for GetBulk), error-index (max-repetitions) and the bindings.
// With null_values every binding goes out with a NULL value (Get, GetNext,
// GetBulk); otherwise each binding's own value is written.
void encode_pdu(ber::Writer& w, const Pdu& pdu, bool null_values);
// The VarBindList SEQUENCE alone, as encode_pdu writes it.
void encode_varbind_list(ber::Writer& w, const std::vector<Vb>& vbs, bool null_values);

// Reads one PDU TLV (tags 0xA0..0xA8) from r into out. On failure returns the
// reason and leaves out unchanged; on success the security level and the
// contexts of out are kept. Decoding rules for values in answers:
// - a value whose contents do not make its type (IpAddress not of 4 or 16
//   bytes, INTEGER beyond 8 octets, Counter32/Gauge32/TimeTicks above
//   2^32-1, Counter64 above 2^64-1, an empty number, a bad OID value) is
//   kept raw and marked (Vb::set_malformed); no binding is ever left out;
// - NsapAddress (0x45) and UInteger32 (0x47): the binding gets a NULL value;
// - NULL and the exceptions 0x80..0x82: contents, if any, are ignored;
// - INTEGER values are read up to 64 bits (8 octets after redundant sign
//   octets) and printed whole;
// - a binding whose structure or name is broken, BITS (0x03) or any other
//   tag: the whole PDU is malformed.
[[nodiscard]] ber::Error decode_pdu(ber::Reader& r, Pdu& out);

// The contents of a VarBindList SEQUENCE, with the value rules of decode_pdu.
// On failure returns the reason and leaves vbs unchanged.
[[nodiscard]] ber::Error decode_varbind_list(ber::Reader& list, std::vector<Vb>& vbs);

}  // namespace snmp::detail
