/*
 * Keeps each binding as a run of bytes and builds a snmp::Vb from them again on request. push_back
 * packs into a scratch string, copies that into the arena and records the place it got; operator[]
 * looks the place up and unpacks from there. A packed binding is its OID, a kind byte and then
 * what that kind needs. No total length is stored, so pack and unpack must agree on every field
 * and its order.
 */
#include "lines/bindings.h"

#include <cstring>
#include <stdexcept>

namespace lines {

// Only the last chunk is tried, so whatever is left at the end of an earlier one stays unused. The
// place is taken before used moves on: the first piece in the third chunk gets 2 << 40, and one
// put after 5 bytes there gets (2 << 40) | 5.
Arena::Place Arena::put(std::string_view bytes) {
  if (chunks_.empty() || chunks_.back().size - chunks_.back().used < bytes.size()) {
    // A piece larger than a chunk gets one of its own size.
    const std::size_t size = std::max(kChunk, bytes.size());
    chunks_.push_back(Chunk{std::make_unique<char[]>(size), size, 0});
  }
  Chunk& chunk = chunks_.back();
  if (!bytes.empty()) std::memcpy(chunk.data.get() + chunk.used, bytes.data(), bytes.size());
  const Place place = (static_cast<Place>(chunks_.size() - 1) << 40) | chunk.used;
  chunk.used += bytes.size();
  return place;
}

// The address holds until clear(): when chunks_ grows, it moves the owning pointers, not the bytes
// they own.
const char* Arena::at(Place place) const {
  return chunks_[static_cast<std::size_t>(place >> 40)].data.get() + (place & ((Place{1} << 40) - 1));
}

std::string_view Arena::get(Place place, std::size_t length) const { return {at(place), length}; }

void Arena::clear() { chunks_.clear(); }

std::size_t Arena::bytes() const {
  std::size_t total = chunks_.capacity() * sizeof(Chunk);
  for (const Chunk& chunk : chunks_) total += chunk.size;
  return total;
}

namespace {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// Zero still takes one byte.
void put_varint(std::uint64_t v, std::string& out) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

std::uint64_t get_varint(const char*& p) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return v;
  }
}

void put_arcs(const snmp::Oid& oid, std::string& out) {
  // The count is stored plus one, so that 0 can stand for an invalid OID and 1 for a valid one
  // with no arcs.
  put_varint(oid.valid() ? oid.len() + 1 : 0, out);
  for (std::size_t i = 0; i < oid.len(); ++i) put_varint(oid[i], out);
}

snmp::Oid get_arcs(const char*& p) {
  const std::uint64_t n = get_varint(p);
  if (n == 0) return snmp::Oid();
  std::vector<std::uint32_t> arcs(static_cast<std::size_t>(n - 1));
  for (auto& arc : arcs) arc = static_cast<std::uint32_t>(get_varint(p));
  return snmp::Oid(std::move(arcs));
}

// The value's kind in the packed form.
enum Kind : unsigned char { kNull, kInt, kUint32, kUint64, kBytes, kOid, kException, kMalformed };

}  // namespace

void Bindings::pack(const snmp::Vb& vb, std::string& out) {
  put_arcs(vb.get_oid(), out);
  // An exception is written with no syntax, so unpack has to return before it reads one.
  if (vb.exception() != 0) {
    out.push_back(static_cast<char>(kException));
    put_varint(vb.exception(), out);
    return;
  }
  const auto& value = vb.value();
  const std::uint32_t syntax = vb.value_syntax();
  // Tested ahead of the value's type: malformed bytes sit in the same vector alternative as octets
  // and would otherwise be packed as kBytes, losing the mark.
  if (vb.malformed()) {
    const auto& raw = std::get<std::vector<std::uint8_t>>(value);
    out.push_back(static_cast<char>(kMalformed));
    put_varint(syntax, out);
    put_varint(raw.size(), out);
    out.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    return;
  }
  if (std::holds_alternative<snmp::Vb::Null>(value)) {
    out.push_back(static_cast<char>(kNull));
    put_varint(syntax, out);
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    out.push_back(static_cast<char>(kInt));
    put_varint(syntax, out);
    // Zig-zag: small negative numbers stay short.
    put_varint((static_cast<std::uint64_t>(*i) << 1) ^ static_cast<std::uint64_t>(*i >> 63), out);
  } else if (const auto* u = std::get_if<std::uint32_t>(&value)) {
    out.push_back(static_cast<char>(kUint32));
    put_varint(syntax, out);
    put_varint(*u, out);
  } else if (const auto* c = std::get_if<std::uint64_t>(&value)) {
    out.push_back(static_cast<char>(kUint64));
    put_varint(syntax, out);
    put_varint(*c, out);
  } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    out.push_back(static_cast<char>(kBytes));
    put_varint(syntax, out);
    put_varint(bytes->size(), out);
    out.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  } else {
    out.push_back(static_cast<char>(kOid));
    put_varint(syntax, out);
    put_arcs(std::get<snmp::Oid>(value), out);
  }
}

snmp::Vb Bindings::unpack(const char* p) {
  snmp::Vb vb(get_arcs(p));
  const auto kind = static_cast<unsigned char>(*p++);
  if (kind == kException) {
    vb.set_exception(static_cast<std::uint32_t>(get_varint(p)));
    return vb;
  }
  const auto syntax = static_cast<std::uint32_t>(get_varint(p));
  switch (kind) {
    case kMalformed:
    case kBytes: {
      const auto n = static_cast<std::size_t>(get_varint(p));
      std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n);
      if (kind == kMalformed) {
        vb.set_malformed(syntax, std::move(bytes));
      } else if (syntax == snmp::sNMP_SYNTAX::IPADDR) {
        vb.set_ipaddress(std::move(bytes));
      } else {
        vb.set_octets(syntax, std::move(bytes));
      }
      break;
    }
    case kInt: {
      const std::uint64_t z = get_varint(p);
      // Undoes the zig-zag: -3 was stored as 5, and here 5 >> 1 is 2, the low bit makes a mask of
      // all ones, and 2 xor that mask is -3 again.
      const auto v = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
      if (syntax == snmp::sNMP_SYNTAX::INT32 && v >= INT32_MIN && v <= INT32_MAX) {
        vb.set_int32(static_cast<std::int32_t>(v));
      } else {
        vb.set_int64(v);
      }
      break;
    }
    case kUint32:
      vb.set_uint32(syntax, static_cast<std::uint32_t>(get_varint(p)));
      break;
    case kUint64:
      vb.set_counter64(get_varint(p));
      break;
    case kOid:
      vb.set_oid_value(get_arcs(p));
      break;
    default:
      vb.set_null();
      break;
  }
  return vb;
}

void Bindings::push_back(const snmp::Vb& vb) {
  // pack appends, so the bytes of the binding before must go first; the string's capacity stays
  // for reuse.
  scratch_.clear();
  pack(vb, scratch_);
  places_.push_back(arena_.put(scratch_));
}

snmp::Vb Bindings::operator[](std::size_t i) const { return unpack(arena_.at(places_[i])); }

void Bindings::clear() {
  arena_.clear();
  places_.clear();
}

}  // namespace lines
