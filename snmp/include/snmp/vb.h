// Variable bindings: an OID and its value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "snmp/oid.h"

namespace snmp {

// Syntax numbers as Vb::get_syntax reports them (the BER tags of RFC 2578 / RFC 3416).
namespace sNMP_SYNTAX {
inline constexpr std::uint32_t INT32 = 0x02;
inline constexpr std::uint32_t OCTETS = 0x04;
inline constexpr std::uint32_t NULL_ = 0x05;
inline constexpr std::uint32_t OID = 0x06;
inline constexpr std::uint32_t IPADDR = 0x40;
inline constexpr std::uint32_t CNTR32 = 0x41;
inline constexpr std::uint32_t GAUGE32 = 0x42;
inline constexpr std::uint32_t TIMETICKS = 0x43;
inline constexpr std::uint32_t OPAQUE = 0x44;
inline constexpr std::uint32_t CNTR64 = 0x46;
inline constexpr std::uint32_t NOSUCHOBJECT = 0x80;
inline constexpr std::uint32_t NOSUCHINSTANCE = 0x81;
inline constexpr std::uint32_t ENDOFMIBVIEW = 0x82;
}  // namespace sNMP_SYNTAX

class Vb {
 public:
  Vb() = default;
  explicit Vb(Oid oid) : oid_(std::move(oid)) {}

  void set_oid(Oid oid) { oid_ = std::move(oid); }
  void get_oid(Oid& oid) const { oid = oid_; }
  const Oid& get_oid() const { return oid_; }

  // Valid when the OID is valid.
  bool valid() const { return oid_.valid(); }

  // The exception code when one is set, else the value's syntax, else 5 (NULL).
  std::uint32_t get_syntax() const;
  std::string get_printable_oid() const { return oid_.get_printable(); }
  // The value as text (decimal numbers, dotted OIDs, TimeTicks as
  // "D days, H:MM:SS.hh", octet strings as text or hex dump); "" for NULL,
  // no value and the three exceptions.
  std::string get_printable_value() const;

  // Setting a value clears any exception; setting an exception clears the value.
  void set_null();
  void set_int32(std::int32_t v);
  // An INTEGER wider than 32 bits, as some agents send: kept and printed whole.
  void set_int64(std::int64_t v);
  // syntax: CNTR32, GAUGE32 or TIMETICKS.
  void set_uint32(std::uint32_t syntax, std::uint32_t v);
  void set_counter64(std::uint64_t v);
  // syntax: OCTETS or OPAQUE.
  void set_octets(std::uint32_t syntax, std::vector<std::uint8_t> bytes);
  void set_oid_value(Oid v);
  // 4 or 16 bytes.
  void set_ipaddress(std::vector<std::uint8_t> bytes);
  // NOSUCHOBJECT, NOSUCHINSTANCE or ENDOFMIBVIEW.
  void set_exception(std::uint32_t code);
  // A value an agent sent under `syntax` whose contents do not make a value
  // of that type (an IpAddress of 3 bytes, a Counter32 above 2^32-1): kept as
  // its raw bytes, printed as "[malformed TYPE]" and the bytes in hex.
  void set_malformed(std::uint32_t syntax, std::vector<std::uint8_t> raw);
  bool malformed() const { return malformed_; }

  // The value as the codec sees it.
  struct Null {};
  using Value = std::variant<Null, std::int64_t, std::uint32_t, std::uint64_t, std::vector<std::uint8_t>, Oid>;
  std::uint32_t value_syntax() const { return syntax_; }
  const Value& value() const { return value_; }
  std::uint32_t exception() const { return exception_; }

 private:
  Oid oid_;
  std::uint32_t syntax_ = sNMP_SYNTAX::NULL_;
  Value value_;
  std::uint32_t exception_ = 0;
  bool malformed_ = false;
};

}  // namespace snmp
