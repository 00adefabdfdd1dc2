/*
 * Turns requests, parse results and cache entries into bytes and back, in one nested format: a
 * one-byte tag, a four-byte big-endian length, then that many bytes, which may hold further fields
 * of the same shape. Encoders build the innermost fields first and wrap them outward; decoders
 * walk the same shape through each_field and refuse the entire record when one part is malformed.
 * Requests and cache entries are a header and a single record, checked by only_record. Begin,
 * result and end records instead follow one header in a stream, which StreamDecoder takes in
 * pieces: feed() adds bytes and next() hands out one event at a time.
 */
#include "mib/records.h"

#include <cstring>

namespace mib::records {

namespace {

// "SBMR" and the version, big-endian, start every stream and every cache file.
constexpr char kMagic[4] = {'S', 'B', 'M', 'R'};
// Four magic bytes and a two-byte version. This has to match what header() writes, since both
// only_record and StreamDecoder::next cut this many bytes off before they look for a tag.
constexpr std::size_t kHeaderSize = 6;

// Top-level records.
enum RecordTag : std::uint8_t {
  // Q and C records are read whole through only_record; B, R and E records are read one after the
  // other by StreamDecoder::next.
  kRequestRecord = 'Q',
  kBeginRecord = 'B',
  kResultRecord = 'R',
  kEndRecord = 'E',
  kCacheRecord = 'C',
};

// Fields of a node.
enum NodeField : std::uint8_t {
  // These numbers are written out as they are, counting up from 1 to 18 for kNodeObject. A field
  // put in the middle would shift all that follow, so data already written under the same version
  // would be read wrongly; new ones belong at the end. They must also stay below 64, because bit()
  // gives each tag one bit of a 64-bit mask.
  kNodeModule = 1,
  kNodeName,
  kNodeOid,
  kNodeKind,
  kNodeSyntax,
  kNodeConvention,
  kNodeNamedNumber,
  kNodeFixedSize,
  kNodeAccess,
  kNodeStatus,
  kNodeUnits,
  kNodeIndex,
  kNodeImplied,
  kNodeDescription,
  kNodeDisplayHint,
  kNodeRange,
  kNodeSize,
  kNodeObject,
};
enum NamedNumberField : std::uint8_t { kNamedValue = 1, kNamedLabel };
enum ProblemField : std::uint8_t { kProblemFile = 1, kProblemLine, kProblemMessage, kProblemKind, kProblemModule };
enum ResultField : std::uint8_t {
  kResultFile = 1,
  kResultPath,
  kResultModule,
  kResultDependency,
  kResultNode,
  kResultProblem,
};
enum ModuleField : std::uint8_t { kModuleName = 1, kModuleSmiv1 };
enum DependencyField : std::uint8_t { kDependencyModule = 1, kDependencyFrom, kDependencyPath, kDependencyStamp };
enum CacheField : std::uint8_t { kCacheStamp = 1, kCacheHash, kCacheSignature, kCacheResult, kCacheDeclared, kCacheWorld };
enum RequestField : std::uint8_t {
  kRequestDir = 1,
  kRequestCpu,
  kRequestMemory,
  kRequestModule,
  kRequestFile,
  kRequestBuiltinDir,
};
enum RequestModuleField : std::uint8_t { kMapName = 1, kMapPath };
enum RequestFileField : std::uint8_t { kFilePath = 1, kFileModule, kFileCareful };

// ---- writing ----

void put_uint(std::string& out, std::uint64_t value, int bytes) {
  // Highest byte first, whatever the byte order of the machine: 300 in two bytes gives i = 1, 300
  // >> 8 = 1, then i = 0, 300 & 0xFF = 44, so 01 2C. Bits above the given width are dropped.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes one field. Tag 1 with "ab" becomes the seven bytes 01 00 00 00 02 61 62. The size has to
// fit in four bytes, as put_uint would cut off the rest and the reader would then lose its place.
void put(std::string& out, std::uint8_t tag, std::string_view value) {
  out.push_back(static_cast<char>(tag));
  put_uint(out, value.size(), 4);
  out.append(value);
}

void put_u8(std::string& out, std::uint8_t tag, std::uint8_t value) { put(out, tag, std::string(1, static_cast<char>(value))); }

// The number is itself the content of a field, so it costs nine bytes: the tag, the length 4 and
// four bytes of value. read_u32 insists on exactly that length.
void put_u32(std::string& out, std::uint8_t tag, std::uint32_t value) {
  std::string v;
  put_uint(v, value, 4);
  put(out, tag, v);
}

void put_u64(std::string& out, std::uint8_t tag, std::uint64_t value) {
  std::string v;
  put_uint(v, value, 8);
  put(out, tag, v);
}

// Empty texts are left out: a field that is not there reads as empty.
void put_text(std::string& out, std::uint8_t tag, const std::string& value) {
  if (!value.empty()) put(out, tag, value);
}

// Five numbers of eight bytes without tags, 40 bytes in all. read_stamp finds each by its offset,
// so order and widths must change in both places together.
std::string stamp_bytes(const FileStamp& s) {
  std::string v;
  put_uint(v, s.device, 8);
  put_uint(v, s.inode, 8);
  put_uint(v, s.size, 8);
  put_uint(v, static_cast<std::uint64_t>(s.mtime_ns), 8);
  put_uint(v, static_cast<std::uint64_t>(s.ctime_ns), 8);
  return v;
}

// A range as two signed 64-bit numbers, min first.
std::string range_bytes(const Range& r) {
  std::string v;
  put_uint(v, static_cast<std::uint64_t>(r.min), 8);
  put_uint(v, static_cast<std::uint64_t>(r.max), 8);
  return v;
}

// The part of a result that the stream and the cache have in common. The file's index is not in
// it: encode_result puts that in front, while a cache entry has none, and decode_result checks for
// the difference.
std::string result_fields(const FileResult& r) {
  std::string out;
  put(out, kResultPath, r.path);
  for (const ModuleInfo& m : r.modules) {
    // Each item is built in a string of its own, because its length must be written before its
    // content.
    std::string f;
    put(f, kModuleName, m.name);
    put_u8(f, kModuleSmiv1, m.smiv1 ? 1 : 0);
    put(out, kResultModule, f);
  }
  for (const Dependency& d : r.dependencies) {
    std::string f;
    put(f, kDependencyModule, d.module);
    put_u8(f, kDependencyFrom, static_cast<std::uint8_t>(d.from));
    // Left out when empty, which decode_dependency expects for any origin other than a file.
    put_text(f, kDependencyPath, d.path);
    put(f, kDependencyStamp, stamp_bytes(d.stamp));
    put(out, kResultDependency, f);
  }
  for (const Node& n : r.nodes) put(out, kResultNode, encode_node(n));
  for (const Problem& p : r.problems) put(out, kResultProblem, encode_problem(p));
  return out;
}

// ---- reading ----

std::uint64_t get_uint(std::string_view bytes) {
  std::uint64_t v = 0;
  // The cast to unsigned char matters where char is signed: a byte FF would otherwise widen to all
  // ones and overwrite the higher bytes already in v. No caller passes more than eight bytes, so
  // nothing is shifted out.
  for (char c : bytes) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

// Walks the fields of a record: each a tag, a four-byte length and the bytes.
class Fields {
 public:
  // Keeps only a view: the bytes must outlive this object and the values that next() hands out.
  explicit Fields(std::string_view bytes) : rest_(bytes) {}
  // The next field; false at the end or (then bad() is true) when a field is cut short.
  bool next(std::uint8_t& tag, std::string_view& value) {
    if (rest_.empty()) return false;
    // Five bytes are the tag and the length. Checking for them first also keeps the subtraction of
    // 5 below from wrapping around.
    if (rest_.size() < 5) return fail();
    tag = static_cast<std::uint8_t>(rest_[0]);
    const std::uint64_t length = get_uint(rest_.substr(1, 4));
    // The length comes from the input and is compared with what is left before it is used. With
    // seven bytes left, a length of 2 fits exactly and a length of 3 is a cut field.
    if (length > rest_.size() - 5) return fail();
    value = rest_.substr(5, length);
    rest_.remove_prefix(5 + length);
    return true;
  }
  bool bad() const { return bad_; }

 private:
  // Emptying rest_ makes every later next() answer false as well, so a loop over the fields ends;
  // bad_ is then what tells a cut field from a proper end.
  bool fail() {
    bad_ = true;
    rest_ = {};
    return false;
  }
  std::string_view rest_;
  bool bad_ = false;
};

// Each reader below answers false for anything malformed.
bool read_text(std::string_view value, std::string& out) {
  if (value.size() > kMaxString) return false;
  out.assign(value);
  return true;
}

bool read_u8(std::string_view value, std::uint8_t& out) {
  if (value.size() != 1) return false;
  out = static_cast<std::uint8_t>(value[0]);
  return true;
}

// Only 0 and 1 are accepted; any other byte is malformed rather than taken as true.
bool read_flag(std::string_view value, bool& out) {
  std::uint8_t v = 0;
  if (!read_u8(value, v) || v > 1) return false;
  out = v == 1;
  return true;
}

bool read_u32(std::string_view value, std::uint32_t& out) {
  if (value.size() != 4) return false;
  out = static_cast<std::uint32_t>(get_uint(value));
  return true;
}

bool read_u64(std::string_view value, std::uint64_t& out) {
  if (value.size() != 8) return false;
  out = get_uint(value);
  return true;
}

// An empty value is refused here, so a name that is still empty after decoding means its field
// never came. The decoders below use this to check for required names.
bool read_identifier(std::string_view value, std::string& out) {
  if (!is_identifier(value)) return false;
  out.assign(value);
  return true;
}

// Splits at the first "::". "IF-MIB::ifIndex" gives "IF-MIB" and "ifIndex" and passes; "A::b::c"
// leaves "b::c" as the second part, which fails because a colon is not allowed in an identifier.
bool is_index_entry(std::string_view text) {
  const std::size_t colons = text.find("::");
  return colons != std::string_view::npos && is_identifier(text.substr(0, colons)) &&
         is_identifier(text.substr(colons + 2));
}

bool read_stamp(std::string_view value, FileStamp& s) {
  if (value.size() != 40) return false;
  s.device = get_uint(value.substr(0, 8));
  s.inode = get_uint(value.substr(8, 8));
  s.size = get_uint(value.substr(16, 8));
  s.mtime_ns = static_cast<std::int64_t>(get_uint(value.substr(24, 8)));
  s.ctime_ns = static_cast<std::int64_t>(get_uint(value.substr(32, 8)));
  return true;
}

// A range whose min is above its max is malformed.
bool read_range(std::string_view value, std::vector<Range>& to) {
  if (value.size() != 16) return false;
  // range_bytes wrote the signed numbers as unsigned ones, and the casts here undo that: -1
  // travels as eight FF bytes and comes back as -1.
  const Range r{static_cast<std::int64_t>(get_uint(value.substr(0, 8))), static_cast<std::int64_t>(get_uint(value.substr(8, 8)))};
  if (r.min > r.max) return false;
  to.push_back(r);
  return true;
}

// The mask keeps the shift within 64 bits for any tag byte read. Tag 65 thus shares a bit with tag
// 1, but this does no harm: the callbacks refuse tags they don't know, and that fails the record.
constexpr std::uint64_t bit(std::uint8_t tag) { return 1ull << (tag & 63); }

// Calls on_field(tag, value) for each field of `bytes`, and sets the tag's bit
// in `seen`. A field whose tag is not in `repeatable` may come only once.
// False when a field is cut short or comes twice, or on_field answers false.
template <typename OnField>
bool each_field(std::string_view bytes, std::uint64_t repeatable, std::uint64_t& seen, OnField&& on_field) {
  Fields fields(bytes);
  std::uint8_t tag = 0;
  std::string_view value;
  while (fields.next(tag, value)) {
    // Without this check a second copy of a single field would quietly replace the first, or, for
    // a node's oid, append to it.
    if ((repeatable & bit(tag)) == 0 && (seen & bit(tag)) != 0) return false;
    seen |= bit(tag);
    if (!on_field(tag, value)) return false;
  }
  // The loop ends both at the true end and at a cut field, so the two have to be told apart here.
  return !fields.bad();
}

std::optional<NamedNumber> decode_named_number(std::string_view bytes) {
  NamedNumber out;
  std::uint64_t seen = 0;
  const bool ok = each_field(bytes, 0, seen, [&](std::uint8_t tag, std::string_view value) {
    std::uint64_t v = 0;
    switch (tag) {
      case kNamedValue:
        if (!read_u64(value, v)) return false;
        out.value = static_cast<std::int64_t>(v);
        return true;
      case kNamedLabel: return read_identifier(value, out.label);
      default: return false;
    }
  });
  // Both fields must have come. A value of 0 is valid, so the bits are asked and not the value
  // itself.
  if (!ok || seen != (bit(kNamedValue) | bit(kNamedLabel))) return std::nullopt;
  return out;
}

std::optional<ModuleInfo> decode_module(std::string_view bytes) {
  ModuleInfo out;
  std::uint64_t seen = 0;
  const bool ok = each_field(bytes, 0, seen, [&](std::uint8_t tag, std::string_view value) {
    switch (tag) {
      case kModuleName: return read_identifier(value, out.name);
      case kModuleSmiv1: return read_flag(value, out.smiv1);
      default: return false;
    }
  });
  // Only the name is required; without the flag field, smiv1 keeps the value a new ModuleInfo has.
  if (!ok || out.name.empty()) return std::nullopt;
  return out;
}

std::optional<Dependency> decode_dependency(std::string_view bytes) {
  Dependency out;
  std::uint64_t seen = 0;
  const bool ok = each_field(bytes, 0, seen, [&](std::uint8_t tag, std::string_view value) {
    std::uint8_t from = 0;
    switch (tag) {
      case kDependencyModule: return read_identifier(value, out.module);
      case kDependencyFrom:
        // The number is checked before the cast, so no value above `missing` becomes a From. An
        // enumerator added after `missing` needs this bound moved.
        if (!read_u8(value, from) || from > static_cast<std::uint8_t>(Dependency::From::missing)) return false;
        out.from = static_cast<Dependency::From>(from);
        return true;
      case kDependencyPath: return read_text(value, out.path);
      case kDependencyStamp: return read_stamp(value, out.stamp);
      default: return false;
    }
  });
  if (!ok || out.module.empty() || (seen & bit(kDependencyFrom)) == 0) return std::nullopt;
  // A path must be there exactly when the origin is a file. A file without a path compares true
  // with true and is refused, and so is another origin with a path, false with false.
  if ((out.from == Dependency::From::file) == out.path.empty()) return std::nullopt;
  return out;
}

// Appends a decoded item; false when it did not decode.
template <typename T>
bool push(std::optional<T> item, std::vector<T>& to) {
  if (!item) return false;
  to.push_back(std::move(*item));
  return true;
}

// The fields of a result record; `index` is filled only when `with_index`.
bool decode_result(std::string_view bytes, bool with_index, std::uint32_t& index, FileResult& out) {
  std::uint64_t seen = 0;
  const std::uint64_t repeatable = bit(kResultModule) | bit(kResultDependency) | bit(kResultNode) | bit(kResultProblem);
  const bool ok = each_field(bytes, repeatable, seen, [&](std::uint8_t tag, std::string_view value) {
    switch (tag) {
      // Without with_index a file index is refused at once, so a cached result can't carry one.
      case kResultFile: return with_index && read_u32(value, index);
      case kResultPath: return !value.empty() && read_text(value, out.path);
      case kResultModule: return push(decode_module(value), out.modules);
      case kResultDependency: return push(decode_dependency(value), out.dependencies);
      case kResultNode: return push(decode_node(value), out.nodes);
      case kResultProblem: return push(decode_problem(value), out.problems);
      default: return false;
    }
  });
  // The last comparison asks for the index exactly when with_index is set: a streamed result
  // without it fails, since nothing would say which file it belongs to.
  return ok && !out.path.empty() && ((seen & bit(kResultFile)) != 0) == with_index;
}

// The header and exactly one record of `tag` after it: its payload.
std::optional<std::string_view> only_record(std::string_view bytes, std::uint8_t tag) {
  // The comparison covers the version too, so bytes written under another kVersion are refused
  // before any field is read.
  if (bytes.size() < kHeaderSize || bytes.substr(0, kHeaderSize) != header()) return std::nullopt;
  bytes.remove_prefix(kHeaderSize);
  Fields records(bytes);
  std::uint8_t t = 0;
  std::string_view payload;
  if (!records.next(t, payload) || t != tag) return std::nullopt;
  std::uint8_t extra_tag = 0;
  std::string_view extra;
  // Anything after the record is refused: a whole second record makes next() true, and a few stray
  // bytes make bad() true. The payload handed back is a view into the caller's bytes.
  if (records.next(extra_tag, extra) || records.bad()) return std::nullopt;
  return payload;
}

}  // namespace

bool is_identifier(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  // Plain ASCII ranges, so the answer does not depend on the locale. Every character but the first
  // may also be a digit, '-' or '_': "if-2_x" passes, "2if" does not.
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (char c : text) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
  }
  return true;
}

// Brings a result within the rules the decoders check, so that one odd item does not cost the
// whole result when it is read back. Items with an unusable name are dropped, since a name can't
// be mended, while overlong texts are cut to kMaxString. The result's own path is not touched;
// decode_result needs it to be non-empty.
void make_encodable(FileResult& r) {
  const auto long_text = [](const std::string& t) { return t.size() > kMaxString; };
  std::erase_if(r.modules, [](const ModuleInfo& m) { return !is_identifier(m.name); });
  // The same pairing of origin and path that decode_dependency asks for.
  std::erase_if(r.dependencies, [](const Dependency& d) {
    return !is_identifier(d.module) || (d.from == Dependency::From::file) == d.path.empty();
  });
  std::erase_if(r.nodes, [](const Node& n) {
    return !is_identifier(n.module) || !is_identifier(n.name) || n.oid.empty() || n.oid.size() > max_arcs;
  });
  // Inside the nodes that remain, only the offending entries go; the node itself is kept.
  for (Node& n : r.nodes) {
    std::erase_if(n.named_numbers, [](const NamedNumber& nn) { return !is_identifier(nn.label); });
    std::erase_if(n.index, [](const std::string& i) { return !is_index_entry(i); });
    std::erase_if(n.objects, [](const std::string& o) { return !is_index_entry(o); });
    for (std::string* t : {&n.syntax, &n.textual_convention, &n.access, &n.status, &n.units, &n.description,
                           &n.display_hint}) {
      if (long_text(*t)) t->resize(kMaxString);
    }
    for (std::vector<Range>* rs : {&n.ranges, &n.sizes}) {
      std::erase_if(*rs, [](const Range& r) { return r.min > r.max; });
    }
  }
  for (Problem& p : r.problems) {
    // A problem is worth keeping without its module, so a bad name is cleared instead of dropping
    // the problem; encode_problem then leaves the field out.
    if (!p.module.empty() && !is_identifier(p.module)) p.module.clear();
    if (long_text(p.message)) p.message.resize(kMaxString);
    if (long_text(p.file)) p.file.resize(kMaxString);
    if (p.message.empty()) p.message = "unreadable module";
    if (p.line < 0) p.line = 0;
  }
}

std::string header() {
  std::string out(kMagic, sizeof kMagic);
  put_uint(out, kVersion, 2);
  return out;
}

// Leaves out what is empty or false: empty texts, an absent fixed_size, an `implied` that is not
// set. A fixed_size of 0 is still written, as the test is whether the optional holds a value.
// Lists become one field per entry, and the decoder restores them in the order written.
std::string encode_node(const Node& n) {
  std::string out;
  put(out, kNodeModule, n.module);
  put(out, kNodeName, n.name);
  std::string arcs;
  for (std::uint32_t a : n.oid) put_uint(arcs, a, 4);
  put(out, kNodeOid, arcs);
  put_u8(out, kNodeKind, static_cast<std::uint8_t>(n.kind));
  put_text(out, kNodeSyntax, n.syntax);
  put_text(out, kNodeConvention, n.textual_convention);
  for (const NamedNumber& nn : n.named_numbers) {
    std::string f;
    put_u64(f, kNamedValue, static_cast<std::uint64_t>(nn.value));
    put(f, kNamedLabel, nn.label);
    put(out, kNodeNamedNumber, f);
  }
  if (n.fixed_size) put_u32(out, kNodeFixedSize, *n.fixed_size);
  put_text(out, kNodeAccess, n.access);
  put_text(out, kNodeStatus, n.status);
  put_text(out, kNodeUnits, n.units);
  for (const std::string& i : n.index) put(out, kNodeIndex, i);
  if (n.implied) put_u8(out, kNodeImplied, 1);
  put_text(out, kNodeDescription, n.description);
  put_text(out, kNodeDisplayHint, n.display_hint);
  for (const Range& r : n.ranges) put(out, kNodeRange, range_bytes(r));
  for (const Range& r : n.sizes) put(out, kNodeSize, range_bytes(r));
  for (const std::string& o : n.objects) put(out, kNodeObject, o);
  return out;
}

std::optional<Node> decode_node(std::string_view bytes) {
  Node n;
  std::uint64_t seen = 0;
  const std::uint64_t repeatable =
      bit(kNodeNamedNumber) | bit(kNodeIndex) | bit(kNodeRange) | bit(kNodeSize) | bit(kNodeObject);
  const bool ok = each_field(bytes, repeatable, seen, [&](std::uint8_t tag, std::string_view value) {
    switch (tag) {
      case kNodeModule: return read_identifier(value, n.module);
      case kNodeName: return read_identifier(value, n.name);
      case kNodeOid:
        // Four bytes per arc, so 1.3.6 is 12 bytes and three arcs. The length is checked before
        // the loop, so no arc is cut short and no more than max_arcs are stored.
        if (value.empty() || value.size() % 4 != 0 || value.size() / 4 > max_arcs) return false;
        for (std::size_t i = 0; i < value.size(); i += 4) {
          n.oid.push_back(static_cast<std::uint32_t>(get_uint(value.substr(i, 4))));
        }
        return true;
      case kNodeKind: {
        std::uint8_t k = 0;
        // Checked before the cast, as for a dependency's origin; a Kind added after `group` needs
        // the bound moved.
        if (!read_u8(value, k) || k > static_cast<std::uint8_t>(Kind::group)) return false;
        n.kind = static_cast<Kind>(k);
        return true;
      }
      case kNodeSyntax: return read_text(value, n.syntax);
      case kNodeConvention: return read_text(value, n.textual_convention);
      case kNodeNamedNumber: return push(decode_named_number(value), n.named_numbers);
      case kNodeFixedSize: {
        std::uint32_t size = 0;
        if (!read_u32(value, size)) return false;
        n.fixed_size = size;
        return true;
      }
      case kNodeAccess: return read_text(value, n.access);
      case kNodeStatus: return read_text(value, n.status);
      case kNodeUnits: return read_text(value, n.units);
      case kNodeIndex:  // "MODULE::name"
        if (!is_index_entry(value)) return false;
        n.index.emplace_back(value);
        return true;
      case kNodeImplied: return read_flag(value, n.implied);
      case kNodeDescription: return read_text(value, n.description);
      case kNodeDisplayHint: return read_text(value, n.display_hint);
      case kNodeRange: return read_range(value, n.ranges);
      case kNodeSize: return read_range(value, n.sizes);
      case kNodeObject:  // "MODULE::name"
        if (!is_index_entry(value)) return false;
        n.objects.emplace_back(value);
        return true;
      default: return false;
    }
  });
  // Names and oid can't be empty once their fields were accepted, so emptiness shows that they are
  // missing. Kind has no such value, hence the look at its bit.
  if (!ok || n.module.empty() || n.name.empty() || n.oid.empty() || (seen & bit(kNodeKind)) == 0) return std::nullopt;
  return n;
}

std::string encode_problem(const Problem& p) {
  std::string out;
  put_text(out, kProblemFile, p.file);
  // A line of 0 or less is left out, so the cast never sees a negative number.
  if (p.line > 0) put_u32(out, kProblemLine, static_cast<std::uint32_t>(p.line));
  put(out, kProblemMessage, p.message);
  put_u8(out, kProblemKind, static_cast<std::uint8_t>(p.kind));
  if (!p.module.empty()) put(out, kProblemModule, p.module);
  return out;
}

std::optional<Problem> decode_problem(std::string_view bytes) {
  Problem p;
  std::uint64_t seen = 0;
  const bool ok = each_field(bytes, 0, seen, [&](std::uint8_t tag, std::string_view value) {
    switch (tag) {
      case kProblemFile: return read_text(value, p.file);
      case kProblemLine: {
        std::uint32_t line = 0;
        // Larger values would not fit a 32-bit signed int, so they are refused before the cast.
        if (!read_u32(value, line) || line > 0x7FFFFFFF) return false;
        p.line = static_cast<int>(line);
        return true;
      }
      case kProblemMessage: return read_text(value, p.message);
      case kProblemKind: {
        std::uint8_t k = 0;
        if (!read_u8(value, k) || k > static_cast<std::uint8_t>(ProblemKind::bad_source)) return false;
        p.kind = static_cast<ProblemKind>(k);
        return true;
      }
      case kProblemModule: return read_identifier(value, p.module);
      default: return false;
    }
  });
  if (!ok || p.message.empty()) return std::nullopt;
  return p;
}

// Nothing is checked here. The work folder and all paths must be non-empty and the module names
// identifiers, otherwise decode_request refuses the whole request and not just the entry.
std::string encode(const ReaderRequest& request) {
  std::string body;
  put(body, kRequestDir, request.work_dir);
  put_text(body, kRequestBuiltinDir, request.builtin_dir);
  put_u32(body, kRequestCpu, request.cpu_seconds);
  put_u64(body, kRequestMemory, request.memory_bytes);
  for (const auto& m : request.modules) {
    std::string f;
    put(f, kMapName, m.name);
    put(f, kMapPath, m.path);
    put(body, kRequestModule, f);
  }
  for (const auto& file : request.files) {
    std::string f;
    put(f, kFilePath, file.path);
    for (const std::string& m : file.modules) put(f, kFileModule, m);
    if (file.careful) put_u8(f, kFileCareful, 1);
    put(body, kRequestFile, f);
  }
  std::string out = header();
  put(out, kRequestRecord, body);
  return out;
}

namespace {

std::optional<ReaderRequest::Module> decode_request_module(std::string_view bytes) {
  ReaderRequest::Module m;
  std::uint64_t seen = 0;
  const bool ok = each_field(bytes, 0, seen, [&](std::uint8_t tag, std::string_view value) {
    switch (tag) {
      case kMapName: return read_identifier(value, m.name);
      case kMapPath: return !value.empty() && read_text(value, m.path);
      default: return false;
    }
  });
  if (!ok || m.name.empty() || m.path.empty()) return std::nullopt;
  return m;
}

std::optional<ReaderRequest::File> decode_request_file(std::string_view bytes) {
  ReaderRequest::File file;
  std::uint64_t seen = 0;
  // Only the module names may repeat. A file without any is accepted; the path alone is required.
  const bool ok = each_field(bytes, bit(kFileModule), seen, [&](std::uint8_t tag, std::string_view value) {
    std::string module;
    switch (tag) {
      case kFilePath: return !value.empty() && read_text(value, file.path);
      case kFileModule:
        if (!read_identifier(value, module)) return false;
        file.modules.push_back(std::move(module));
        return true;
      case kFileCareful: return read_flag(value, file.careful);
      default: return false;
    }
  });
  if (!ok || file.path.empty()) return std::nullopt;
  return file;
}

}  // namespace

std::optional<ReaderRequest> decode_request(std::string_view bytes) {
  const auto payload = only_record(bytes, kRequestRecord);
  if (!payload) return std::nullopt;
  ReaderRequest request;
  std::uint64_t seen = 0;
  const bool ok = each_field(*payload, bit(kRequestModule) | bit(kRequestFile), seen, [&](std::uint8_t tag,
                                                                                          std::string_view value) {
    switch (tag) {
      case kRequestDir: return !value.empty() && read_text(value, request.work_dir);
      case kRequestBuiltinDir: return read_text(value, request.builtin_dir);
      case kRequestCpu: return read_u32(value, request.cpu_seconds);
      case kRequestMemory: return read_u64(value, request.memory_bytes);
      case kRequestModule: return push(decode_request_module(value), request.modules);
      case kRequestFile: return push(decode_request_file(value), request.files);
      default: return false;
    }
  });
  // Limits that were not sent keep the values of a new ReaderRequest, and empty module or file
  // lists are accepted.
  if (!ok || request.work_dir.empty()) return std::nullopt;
  return request;
}

// The payload is the bare four-byte index without an inner tag, unlike that of a result;
// StreamDecoder::next checks for exactly four bytes. This and the two encoders below add no
// header, so header() has to be sent once before the first of them.
std::string encode_begin(std::uint32_t file) {
  std::string body;
  put_uint(body, file, 4);
  std::string out;
  put(out, kBeginRecord, body);
  return out;
}

std::string encode_result(std::uint32_t file, const FileResult& result) {
  std::string body;
  put_u32(body, kResultFile, file);
  body += result_fields(result);
  std::string out;
  put(out, kResultRecord, body);
  return out;
}

std::string encode_end() {
  std::string out;
  put(out, kEndRecord, {});
  return out;
}

std::string encode(const CacheEntry& entry) {
  std::string body;
  put(body, kCacheStamp, stamp_bytes(entry.stamp));
  put_u64(body, kCacheHash, entry.content_hash);
  put_u64(body, kCacheSignature, entry.builtin_signature);
  put(body, kCacheResult, result_fields(entry.result));
  for (const std::string& m : entry.declared_modules) put(body, kCacheDeclared, m);
  // A world of 0 is not written, and decode_cache_entry does not count the field among the
  // required ones.
  if (entry.world != 0) put_u64(body, kCacheWorld, entry.world);
  std::string out = header();
  put(out, kCacheRecord, body);
  return out;
}

std::optional<CacheEntry> decode_cache_entry(std::string_view bytes) {
  const auto payload = only_record(bytes, kCacheRecord);
  if (!payload) return std::nullopt;
  CacheEntry entry;
  std::uint64_t seen = 0;
  const bool ok = each_field(*payload, bit(kCacheDeclared), seen, [&](std::uint8_t tag, std::string_view value) {
    std::uint32_t unused = 0;
    std::string module;
    switch (tag) {
      case kCacheStamp: return read_stamp(value, entry.stamp);
      case kCacheHash: return read_u64(value, entry.content_hash);
      case kCacheSignature: return read_u64(value, entry.builtin_signature);
      // The nested result goes through the same checks as a streamed one, so a single malformed
      // node makes the whole entry unreadable.
      case kCacheResult: return decode_result(value, false, unused, entry.result);
      case kCacheDeclared:
        if (!read_identifier(value, module)) return false;
        entry.declared_modules.push_back(std::move(module));
        return true;
      case kCacheWorld: return read_u64(value, entry.world);
      default: return false;
    }
  });
  const std::uint64_t required = bit(kCacheStamp) | bit(kCacheHash) | bit(kCacheSignature) | bit(kCacheResult);
  if (!ok || (seen & required) != required) return std::nullopt;
  return entry;
}

// Bytes that come after the end record or after an error are ignored. Waiting until at least half
// the buffer is read keeps the moving cheap: with 60 of 100 bytes read, only 40 are moved, whereas
// erasing after each record could move a long remainder again and again.
void StreamDecoder::feed(std::string_view bytes) {
  if (final_ != State::more) return;
  // What was read is dropped once it is most of the buffer.
  if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  buffer_.append(bytes);
}

// Call it repeatedly after each feed() until it answers something other than `event`. `more`
// consumes no part of an unfinished record, so the next call starts again at its tag. `malformed`
// and `done` are kept in final_ and returned from then on. Views into buffer_ are used only within
// the call, because feed() may move the bytes.
StreamDecoder::State StreamDecoder::next() {
  if (final_ != State::more) return final_;
  const std::string_view rest = std::string_view(buffer_).substr(pos_);
  if (!header_seen_) {
    // Compares as much as has arrived: "SB" waits for more, "SX" fails right away, and an empty
    // buffer matches the empty prefix.
    if (rest.size() < kHeaderSize) {
      // A wrong start shows as soon as it differs.
      if (rest != std::string_view(header()).substr(0, rest.size())) return final_ = State::malformed;
      return State::more;
    }
    if (rest.substr(0, kHeaderSize) != header()) return final_ = State::malformed;
    header_seen_ = true;
    pos_ += kHeaderSize;
    // `rest` still begins at the header, so the function starts over to take a new view at pos_.
    // With header_seen_ set this happens only once.
    return next();
  }
  if (rest.size() < 5) return State::more;
  const auto tag = static_cast<std::uint8_t>(rest[0]);
  const std::uint64_t length = get_uint(rest.substr(1, 4));
  // Tested before waiting for the payload; otherwise a huge length would keep the decoder asking
  // for more while the buffer grows.
  if (length > kMaxRecord) return final_ = State::malformed;
  if (rest.size() - 5 < length) return State::more;
  const std::string_view payload = rest.substr(5, length);
  pos_ += 5 + length;
  // Starts from a fresh event, so modules, nodes and problems of the previous result don't mix
  // with those of this one.
  event_ = ReaderEvent{};
  switch (tag) {
    case kBeginRecord:
      if (payload.size() != 4) return final_ = State::malformed;
      event_.kind = ReaderEvent::Kind::begin;
      event_.file = static_cast<std::uint32_t>(get_uint(payload));
      return State::event;
    case kResultRecord:
      event_.kind = ReaderEvent::Kind::result;
      if (!decode_result(payload, true, event_.file, event_.result)) return final_ = State::malformed;
      return State::event;
    case kEndRecord:
      if (!payload.empty()) return final_ = State::malformed;
      event_.kind = ReaderEvent::Kind::end;
      // The end record is still handed out as an event; `done` comes only from the following call.
      final_ = State::done;
      return State::event;
    default: return final_ = State::malformed;
  }
}

// The 64-bit FNV-1a hash: each byte is mixed in by xor and then multiplied, with overflow wrapping
// as unsigned arithmetic does. Empty input gives the starting value. Different texts can share a
// hash, so equal hashes are not proof of equal content.
std::uint64_t content_hash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace mib::records
