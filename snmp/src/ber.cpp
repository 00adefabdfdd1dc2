/*
 * Encodes and decodes the BER elements that SNMP messages are built from. On the way in, Reader
 * checks an element's tag and length in one place, then hands its contents to a sub-reader, and
 * the typed getters pass those contents to the free parse functions, which know nothing of tags or
 * cursors. A failed read returns false and leaves its first reason in the reader it was called on.
 * On the way out, Writer appends to one buffer and keeps a stack of offsets for the elements still
 * open, so nested begin() and end() calls must pair up, innermost closed first.
 */
#include "ber.h"

#include <algorithm>
#include <limits>

namespace snmp::ber {

const char* describe(Error e) {
  switch (e) {
    case Error::none: return "no error";
    case Error::truncated: return "truncated";
    case Error::indefinite_length: return "indefinite length";
    case Error::long_length: return "more than four length octets";
    case Error::high_tag: return "multi-octet tag";
    case Error::wrong_tag: return "unexpected tag";
    case Error::too_deep: return "nested too deep";
    case Error::bad_integer: return "bad integer";
    case Error::bad_null: return "NULL with contents";
    case Error::bad_oid: return "bad object identifier";
    case Error::trailing: return "trailing bytes";
    case Error::bad_value: return "bad value";
  }
  // Reached only by a value that matches no enumerator; the switch has no default, so a new
  // enumerator needs its own case above.
  return "unknown";
}

namespace {

// Drops redundant sign-extension octets of a two's complement integer.
std::span<const std::uint8_t> strip_sign_extension(std::span<const std::uint8_t> c) {
  // The next octet's top bit decides: 00 7F shrinks to 7F, but 00 80 stays whole, because 80 alone
  // would read as -128. One octet is always left, so zero keeps its 00.
  while (c.size() > 1 && ((c[0] == 0x00 && (c[1] & 0x80) == 0) || (c[0] == 0xFF && (c[1] & 0x80) != 0))) {
    c = c.subspan(1);
  }
  return c;
}

// The size limit applies after stripping, so 00 00 00 00 05 still fits four octets.
bool parse_signed(std::span<const std::uint8_t> c, std::size_t max_octets, std::int64_t& v) {
  if (c.empty()) return false;  // X.690 8.3.1: at least one contents octet
  c = strip_sign_extension(c);
  if (c.size() > max_octets) return false;
  // Starting from all ones makes short negatives come out right: FE 0C shifts in to give -500
  // rather than 65036.
  std::uint64_t u = (c[0] & 0x80) ? ~std::uint64_t{0} : 0;  // sign extension
  for (std::uint8_t b : c) u = (u << 8) | b;
  v = static_cast<std::int64_t>(u);
  return true;
}

// Unlike the signed form, FF prefixes count as value and only zeros are dropped: 00 FF FF FF FF
// passes a limit of four octets and gives 4294967295.
bool parse_unsigned(std::span<const std::uint8_t> c, std::size_t max_octets, std::uint64_t& v) {
  if (c.empty()) return false;
  while (c.size() > 1 && c[0] == 0x00) c = c.subspan(1);
  if (c.size() > max_octets) return false;
  std::uint64_t u = 0;
  for (std::uint8_t b : c) u = (u << 8) | b;
  v = u;
  return true;
}

}  // namespace

bool parse_int32(std::span<const std::uint8_t> c, std::int32_t& v) {
  std::int64_t w = 0;
  if (!parse_signed(c, 4, w)) return false;
  // Lossless, since at most four sign-extended octets were accepted.
  v = static_cast<std::int32_t>(w);
  return true;
}

bool parse_int64(std::span<const std::uint8_t> c, std::int64_t& v) { return parse_signed(c, 8, v); }

bool parse_uint32(std::span<const std::uint8_t> c, std::uint32_t& v) {
  std::uint64_t w = 0;
  if (!parse_unsigned(c, 4, w)) return false;
  v = static_cast<std::uint32_t>(w);
  return true;
}

bool parse_uint64(std::span<const std::uint8_t> c, std::uint64_t& v) { return parse_unsigned(c, 8, v); }

bool parse_oid(std::span<const std::uint8_t> c, std::vector<std::uint32_t>& arcs) {
  // X.690 8.19: sub-identifiers in base 128, high bit set on all but the last
  // octet of each, no leading 0x80 octet; the first packs the first two arcs.
  // Arcs go straight into `arcs`; a failure takes them off again.
  if (c.empty()) return false;
  constexpr std::uint64_t kArcMax = std::numeric_limits<std::uint32_t>::max();
  // The caller's vector may already hold arcs; this is the size a failure returns it to.
  const std::size_t base = arcs.size();
  // Every octet ends at most one arc (the first ends two): room for them all
  // at once, never more than the most arcs an OID may have (and one more, to
  // see an OID that has more).
  const std::size_t room = std::min<std::size_t>(c.size() + 1, kMaxOidArcs + 1);
  arcs.resize(base + room);
  // Taken after the resize, which may move the storage; nothing below resizes again until the loop
  // is done with these pointers.
  std::uint32_t* const first_arc = arcs.data() + base;
  std::uint32_t* out = first_arc;
  std::uint32_t* const end = first_arc + room;
  const auto fail = [&arcs, base] {
    arcs.resize(base);
    return false;
  };
  std::uint64_t sub = 0;
  bool in_sub = false;
  bool first = true;
  for (const std::uint8_t b : c) {
    if (!in_sub && b == 0x80) return fail();  // padded sub-identifier
    // The limit checked next keeps sub little above 2^32, so the seven-bit shift cannot overflow
    // 64 bits however many continuation octets follow.
    sub = (sub << 7) | (b & 0x7F);
    // The first sub-identifier may exceed an arc by 80 (it carries 2.x).
    if (sub > kArcMax + 80) return fail();
    if (b & 0x80) {
      in_sub = true;
      continue;
    }
    in_sub = false;
    if (first) {
      first = false;
      // Undoes the packing 40 * first + second. 2B is 43, giving 1.3; 88 37 is 1079, giving 2.999.
      // From 80 upwards the first arc is always 2, since only under it may the second exceed 39.
      const std::uint64_t top = sub < 40 ? 0 : sub < 80 ? 1 : 2;
      if (sub - top * 40 > kArcMax) return fail();
      *out++ = static_cast<std::uint32_t>(top);
      *out++ = static_cast<std::uint32_t>(sub - top * 40);
    } else {
      // The opening pair needs no such room check, as room is at least 2 for non-empty contents.
      if (sub > kArcMax || out == end) return fail();
      *out++ = static_cast<std::uint32_t>(sub);
    }
    sub = 0;
  }
  if (in_sub) return fail();  // the last sub-identifier is unfinished
  const auto count = static_cast<std::size_t>(out - first_arc);
  if (count > kMaxOidArcs) return fail();
  arcs.resize(base + count);
  return true;
}

// ---------------------------------------------------------------------------
// Reader

bool Reader::fail(Error e) {
  // Later failures are often consequences of the first, so the first is kept. Returning false lets
  // callers write "return fail(...)".
  if (error_ == Error::none) error_ = e;
  return false;
}

bool Reader::peek_tag(std::uint8_t& tag) const {
  if (empty()) return false;
  tag = data_[pos_];
  return true;
}

// Works on a local position and leaves pos_ alone, so the caller decides when the element counts
// as read.
bool Reader::header(std::uint8_t& tag, std::size_t& content_pos, std::size_t& content_len) {
  std::size_t p = pos_;
  const std::size_t n = data_.size();
  if (p >= n) return fail(Error::truncated);
  const std::uint8_t t = data_[p++];
  if ((t & 0x1F) == 0x1F) return fail(Error::high_tag);
  if (p >= n) return fail(Error::truncated);
  const std::uint8_t l0 = data_[p++];
  std::size_t len = 0;
  if (l0 < 0x80) {
    len = l0;
  } else if (l0 == 0x80) {
    return fail(Error::indefinite_length);  // RFC 3417 section 8: definite form only
  } else {
    const std::size_t octets = l0 & 0x7F;
    if (octets > 4) return fail(Error::long_length);
    if (n - p < octets) return fail(Error::truncated);
    // Non-minimal long forms (81 05) are accepted: some agents write them.
    for (std::size_t i = 0; i < octets; ++i) len = (len << 8) | data_[p++];
  }
  // Compared with the bytes left rather than by adding p + len, which could wrap for a huge length
  // where size_t is 32 bits.
  if (len > n - p) return fail(Error::truncated);
  tag = t;
  content_pos = p;
  content_len = len;
  return true;
}

bool Reader::read_element(std::uint8_t& tag, Reader& contents, std::span<const std::uint8_t>& whole) {
  std::uint8_t t = 0;
  std::size_t cp = 0, cl = 0;
  if (!header(t, cp, cl)) return false;
  if (depth_ + 1 > kMaxDepth) return fail(Error::too_deep);
  tag = t;
  contents = Reader(data_.subspan(cp, cl), depth_ + 1);
  // Must come before pos_ moves, since the element starts at the old position.
  whole = data_.subspan(pos_, cp + cl - pos_);
  pos_ = cp + cl;
  return true;
}

bool Reader::read_any(std::uint8_t& tag, Reader& contents) {
  std::span<const std::uint8_t> whole;
  return read_element(tag, contents, whole);
}

bool Reader::read_tlv(std::uint8_t expected_tag, Reader& contents) {
  std::uint8_t t = 0;
  // Peeking first leaves the cursor in place on a mismatch, though the error is still recorded.
  if (!peek_tag(t)) return fail(Error::truncated);
  if (t != expected_tag) return fail(Error::wrong_tag);
  return read_any(t, contents);
}

bool Reader::read_int32(std::int32_t& v, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  // The failure goes into this reader, because c and its own error state vanish on return.
  if (!parse_int32(c.rest(), v)) return fail(Error::bad_integer);
  return true;
}

bool Reader::read_int64(std::int64_t& v, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  if (!parse_int64(c.rest(), v)) return fail(Error::bad_integer);
  return true;
}

bool Reader::read_uint32(std::uint32_t& v, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  if (!parse_uint32(c.rest(), v)) return fail(Error::bad_integer);
  return true;
}

bool Reader::read_uint64(std::uint64_t& v, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  if (!parse_uint64(c.rest(), v)) return fail(Error::bad_integer);
  return true;
}

bool Reader::read_octets(std::span<const std::uint8_t>& v, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  v = c.rest();
  return true;
}

bool Reader::read_null(std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  if (!c.empty()) return fail(Error::bad_null);
  return true;
}

// Arcs are appended, so a caller reusing a vector must clear it first.
bool Reader::read_oid(std::vector<std::uint32_t>& arcs, std::uint8_t tag) {
  Reader c;
  if (!read_tlv(tag, c)) return false;
  if (!parse_oid(c.rest(), arcs)) return fail(Error::bad_oid);
  return true;
}

bool Reader::expect_end() {
  if (!empty()) return fail(Error::trailing);
  return true;
}

// ---------------------------------------------------------------------------
// Writer

void Writer::add_length(std::size_t len) {
  if (len < 0x80) {
    buf_.push_back(static_cast<std::uint8_t>(len));
    return;
  }
  std::uint8_t tmp[sizeof(std::size_t)];
  std::size_t n = 0;
  // Collects the length lowest octet first, then writes it out in reverse: 300 becomes 82 01 2C.
  for (std::size_t l = len; l != 0; l >>= 8) tmp[n++] = static_cast<std::uint8_t>(l & 0xFF);
  buf_.push_back(static_cast<std::uint8_t>(0x80 | n));
  while (n > 0) buf_.push_back(tmp[--n]);
}

void Writer::begin(std::uint8_t tag) {
  buf_.push_back(tag);
  // An offset rather than a pointer, because the buffer may reallocate as contents are added.
  open_.push_back(buf_.size());
  buf_.push_back(0);  // length placeholder, widened in end() when needed
}

void Writer::end() {
  // An end() without a matching begin() does nothing.
  if (open_.empty()) return;
  const std::size_t at = open_.back();
  open_.pop_back();
  const std::size_t len = buf_.size() - at - 1;
  if (len < 0x80) {
    buf_[at] = static_cast<std::uint8_t>(len);
    return;
  }
  std::uint8_t tmp[sizeof(std::size_t)];
  std::size_t n = 0;
  for (std::size_t l = len; l != 0; l >>= 8) tmp[n++] = static_cast<std::uint8_t>(l & 0xFF);
  buf_[at] = static_cast<std::uint8_t>(0x80 | n);
  std::uint8_t be[sizeof(std::size_t)];
  for (std::size_t i = 0; i < n; ++i) be[i] = tmp[n - 1 - i];
  // Longer contents shift right to make room: 200 bytes turn the placeholder into 81 C8. Offsets
  // of the outer open elements lie before this point and stay valid, and their lengths, computed
  // later, include the added octets.
  buf_.insert(buf_.begin() + static_cast<std::ptrdiff_t>(at + 1), be, be + n);
}

void Writer::add_int(std::int64_t v, std::uint8_t tag) {
  std::uint8_t b[8];
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 7; i >= 0; --i) {
    b[i] = static_cast<std::uint8_t>(u & 0xFF);
    u >>= 8;
  }
  // Eight octets shrink to the shortest form that keeps the sign: 127 becomes 7F, 128 becomes 00
  // 80 and -129 becomes FF 7F.
  const auto c = strip_sign_extension(std::span<const std::uint8_t>(b, 8));
  add_octets(c, tag);
}

void Writer::add_uint(std::uint64_t v, std::uint8_t tag) {
  std::uint8_t b[9];
  // The ninth octet keeps large values non-negative: 255 is written 00 FF, and a 64-bit value with
  // its top bit set takes all nine.
  b[0] = 0;
  for (int i = 8; i >= 1; --i) {
    b[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
  const auto c = strip_sign_extension(std::span<const std::uint8_t>(b, 9));
  add_octets(c, tag);
}

void Writer::add_octets(std::span<const std::uint8_t> v, std::uint8_t tag) {
  buf_.push_back(tag);
  add_length(v.size());
  buf_.insert(buf_.end(), v.begin(), v.end());
}

void Writer::add_null(std::uint8_t tag) {
  buf_.push_back(tag);
  buf_.push_back(0);
}

namespace {
// Splits the value into seven-bit groups, lowest first, and emits them in reverse with the high
// bit on all but the last: 311 becomes 82 37. Ten groups cover 64 bits, and the do-while gives
// zero its one octet.
void put_subid(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t tmp[10];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(tmp[--n] | 0x80));
  out.push_back(tmp[0]);
}
}  // namespace

void Writer::add_oid(std::span<const std::uint32_t> arcs, std::uint8_t tag) {
  std::vector<std::uint8_t> c;
  c.reserve(arcs.size() + 4);
  if (arcs.size() < 2) {
    c.push_back(0);
  } else {
    // Widened to 64 bits first, as 2.4294967295 packs to 80 more than 32 bits can hold.
    put_subid(c, std::uint64_t{arcs[0]} * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put_subid(c, arcs[i]);
  }
  add_octets(c, tag);
}

void Writer::add_raw(std::span<const std::uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }

// Closes whatever is still open, then swaps the buffer out, leaving the writer empty and ready for
// another message.
std::vector<std::uint8_t> Writer::take() {
  while (!open_.empty()) end();
  std::vector<std::uint8_t> out;
  out.swap(buf_);
  return out;
}

}  // namespace snmp::ber
