// Small helpers for building and printing BER bytes in the engine's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace codec_test {

using Bytes = std::vector<std::uint8_t>;

// "30 0A 02 01" -> bytes; spaces are ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int nibble = -1;
  for (char ch : text) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

inline std::string to_hex(const Bytes& b) {
  static constexpr char k[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i) s.push_back(' ');
    s.push_back(k[b[i] >> 4]);
    s.push_back(k[b[i] & 15]);
  }
  return s;
}

// Lower-case hex with no separators, as published test vectors are written.
inline std::string plain_hex(const std::uint8_t* p, std::size_t n) {
  static constexpr char k[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(k[p[i] >> 4]);
    s.push_back(k[p[i] & 15]);
  }
  return s;
}
inline std::string plain_hex(const Bytes& b) { return plain_hex(b.data(), b.size()); }

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A TLV with the shortest definite length.
inline Bytes tlv(std::uint8_t tag, const Bytes& contents) {
  Bytes out{tag};
  const std::size_t n = contents.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n < 0x100) {
    out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// The OID 1.3.6.1.2.1.1.1.0 (sysDescr.0) as a TLV.
inline Bytes sys_descr_oid() { return hex("06 08 2B 06 01 02 01 01 01 00"); }

// A SNMPv2c message "public" around a PDU of this type and request id 0x1234
// whose binding list holds these varbinds.
inline Bytes v2c_message(const Bytes& varbinds, std::uint8_t pdu_type = 0xA2, const Bytes& request_id = hex("02 02 12 34"),
                         const Bytes& error_fields = hex("02 01 00 02 01 00")) {
  const Bytes pdu = tlv(pdu_type, cat({request_id, error_fields, tlv(0x30, varbinds)}));
  return tlv(0x30, cat({hex("02 01 01"), tlv(0x04, Bytes{'p', 'u', 'b', 'l', 'i', 'c'}), pdu}));
}

inline Bytes varbind(const Bytes& oid_tlv, const Bytes& value_tlv) { return tlv(0x30, cat({oid_tlv, value_tlv})); }

}  // namespace codec_test
