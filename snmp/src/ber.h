// Basic Encoding Rules (ITU-T X.690) as SNMP uses them (RFC 3417 section 8):
// single-octet tags, definite lengths only, primitive encodings for values.
//
// Reader: a cursor over bytes it does not own. Every getter checks the bytes
// left before it reads, moves only on success and is [[nodiscard]]; a TLV read
// hands back a sub-reader over exactly the contents. Failures are sticky: the
// first reason is kept in error() for tests and diagnostics.
//
// Writer: appends encodings to a byte vector; begin()/end() open and close a
// constructed TLV whose length is filled in when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace snmp::ber {

// Universal and SNMP application tags (RFC 2578 section 7.1, RFC 3416 section 3).
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectId = 0x06;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kIpAddress = 0x40;
inline constexpr std::uint8_t kCounter32 = 0x41;
inline constexpr std::uint8_t kGauge32 = 0x42;
inline constexpr std::uint8_t kTimeTicks = 0x43;
inline constexpr std::uint8_t kOpaque = 0x44;
inline constexpr std::uint8_t kNsapAddress = 0x45;
inline constexpr std::uint8_t kCounter64 = 0x46;
inline constexpr std::uint8_t kUInteger32 = 0x47;
inline constexpr std::uint8_t kNoSuchObject = 0x80;
inline constexpr std::uint8_t kNoSuchInstance = 0x81;
inline constexpr std::uint8_t kEndOfMibView = 0x82;

// RFC 2578 section 7.1.3: at most 128 sub-identifiers.
inline constexpr std::size_t kMaxOidArcs = 128;
// Constructed TLVs nested deeper than this are refused. An SNMPv3 message
// with its PDU nests 6 deep; the margin is generous.
inline constexpr int kMaxDepth = 16;

enum class Error {
  none,
  truncated,          // a tag, length or contents runs past the end
  indefinite_length,  // 0x80 length octet (RFC 3417 section 8 forbids it)
  long_length,        // more than 4 length octets
  high_tag,           // multi-octet tag (never used by SNMP)
  wrong_tag,          // a different tag than the one expected
  too_deep,           // nesting beyond kMaxDepth
  bad_integer,        // empty, or out of range for the type asked for
  bad_null,           // NULL with contents
  bad_oid,            // empty, too many arcs, an arc above 2^32-1, a padded or unfinished arc
  trailing,           // bytes left where the encoding should have ended
  bad_value,          // a value the caller cannot take (used by the PDU codec)
};

const char* describe(Error e);

// Contents decoders, usable on a contents span whose tag was already read.
// Integers: a redundant sign-extension prefix (00 before a byte < 0x80, FF
// before a byte >= 0x80) is tolerated; what remains must fit the type.
[[nodiscard]] bool parse_int32(std::span<const std::uint8_t> c, std::int32_t& v);
[[nodiscard]] bool parse_int64(std::span<const std::uint8_t> c, std::int64_t& v);
// Unsigned: leading 00 octets are skipped, the rest is read as unsigned (so
// 01 FF is 511 and FF is 255, as SNMP agents mean it); at most 4 (8) octets.
[[nodiscard]] bool parse_uint32(std::span<const std::uint8_t> c, std::uint32_t& v);
[[nodiscard]] bool parse_uint64(std::span<const std::uint8_t> c, std::uint64_t& v);
// X.690 section 8.19. Appends nothing on failure.
[[nodiscard]] bool parse_oid(std::span<const std::uint8_t> c, std::vector<std::uint32_t>& arcs);

class Reader {
 public:
  Reader() = default;
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  bool empty() const { return pos_ >= data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  // The bytes not read yet.
  std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }
  Error error() const { return error_; }
  int depth() const { return depth_; }

  // The next tag without moving.
  [[nodiscard]] bool peek_tag(std::uint8_t& tag) const;

  // Any TLV: its tag and a reader over its contents. The contents reader is
  // one level deeper; past kMaxDepth the read fails.
  [[nodiscard]] bool read_any(std::uint8_t& tag, Reader& contents);
  // A TLV with this tag, else wrong_tag (nothing consumed).
  [[nodiscard]] bool read_tlv(std::uint8_t expected_tag, Reader& contents);
  // Like read_any, but also hands back the whole element (tag to end).
  [[nodiscard]] bool read_element(std::uint8_t& tag, Reader& contents, std::span<const std::uint8_t>& whole);
  [[nodiscard]] bool read_sequence(Reader& contents) { return read_tlv(kSequence, contents); }

  [[nodiscard]] bool read_int32(std::int32_t& v, std::uint8_t tag = kInteger);
  [[nodiscard]] bool read_int64(std::int64_t& v, std::uint8_t tag = kInteger);
  [[nodiscard]] bool read_uint32(std::uint32_t& v, std::uint8_t tag);
  [[nodiscard]] bool read_uint64(std::uint64_t& v, std::uint8_t tag = kCounter64);
  // The contents in place (a view into the reader's bytes).
  [[nodiscard]] bool read_octets(std::span<const std::uint8_t>& v, std::uint8_t tag = kOctetString);
  [[nodiscard]] bool read_null(std::uint8_t tag = kNull);
  [[nodiscard]] bool read_oid(std::vector<std::uint32_t>& arcs, std::uint8_t tag = kObjectId);

  // True when everything was read; else records `trailing`.
  [[nodiscard]] bool expect_end();
  // Records a failure found by a caller that interprets contents itself.
  bool fail(Error e);

 private:
  Reader(std::span<const std::uint8_t> data, int depth) : data_(data), depth_(depth) {}
  // Reads tag and length at pos_; on success sets the contents range.
  bool header(std::uint8_t& tag, std::size_t& content_pos, std::size_t& content_len);

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  Error error_ = Error::none;
};

class Writer {
 public:
  Writer() = default;

  // Opens a constructed TLV (SEQUENCE, a PDU, ...). Close it with end().
  void begin(std::uint8_t tag = kSequence);
  void end();

  // Shortest two's complement (X.690 section 8.3.2).
  void add_int(std::int64_t v, std::uint8_t tag = kInteger);
  // Unsigned value as a non-negative INTEGER encoding (a leading 00 when the
  // top bit is set): Counter32, Gauge32, TimeTicks, Counter64.
  void add_uint(std::uint64_t v, std::uint8_t tag);
  void add_octets(std::span<const std::uint8_t> v, std::uint8_t tag = kOctetString);
  void add_null(std::uint8_t tag = kNull);
  // The first two arcs are packed into one sub-identifier (X.690 8.19.4). An
  // OID of fewer than two arcs is written as the single sub-identifier 0.
  void add_oid(std::span<const std::uint32_t> arcs, std::uint8_t tag = kObjectId);
  // Already encoded bytes, copied as they are.
  void add_raw(std::span<const std::uint8_t> bytes);

  std::size_t size() const { return buf_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return buf_; }
  // The encoding; every begin() must have been closed.
  std::vector<std::uint8_t> take();

 private:
  void add_length(std::size_t len);
  std::vector<std::uint8_t> buf_;
  std::vector<std::size_t> open_;  // offsets of the placeholder length octet of each open TLV
};

}  // namespace snmp::ber
