#include "snapshot/read.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "platform/files.h"
#include "text.h"

namespace snapshot {

std::string ReadError::text() const {
  if (line == 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

namespace {

// Collects the bindings of one file in order, and stops at the first error.
class Reader {
 public:
  // The options are held by reference, so they must outlive the Reader.
  Reader(std::string name, const ReadOptions& options) : name_(std::move(name)), options_(options) {}

  bool failed() const { return failed_; }
  std::size_t line_number() const { return line_; }
  void next_line() { ++line_; }

  // Returns false in every case, so that a line reader can write `return r.fail(...)` to report
  // and stop in one step. Later errors are ignored: the first one is the one shown.
  bool fail(std::string message) { return fail_at(line_, std::move(message)); }
  bool fail_at(std::size_t line, std::string message) {
    if (!failed_) {
      failed_ = true;
      error_ = ReadError{name_, line, std::move(message)};
    }
    return false;
  }

  // Appends a binding read on the current line; its OID must come after the
  // one before it.
  bool add(Binding b) {
    // The end of a walk's view is not an object.
    if (b.type == Type::kEndOfMibView) return true;
    // The comparison is strict, so a repeated OID is refused like one that goes backwards. This is
    // what gives the Snapshot its strictly increasing order without sorting.
    if (!bindings_.empty() && !(bindings_.back().oid < b.oid)) {
      return fail("OID " + dotted(b.oid) + " is out of order: it does not come after " +
                  dotted(bindings_.back().oid) + " (line " + std::to_string(last_line_) + ")");
    }
    if (bindings_.size() >= kMaxBindings) {
      return fail("more than " + std::to_string(kMaxBindings) + " objects; a snapshot this big is not read");
    }
    bindings_.push_back(std::move(b));
    // Kept only for the message above, which points at the line of the earlier OID; a value
    // spanning lines counts from its first.
    last_line_ = line_;
    return true;
  }

  // The pointer is into the vector, so it must not be held across add or drop_last. It is null
  // before the first binding.
  Binding* last() { return bindings_.empty() ? nullptr : &bindings_.back(); }
  void drop_last() {
    if (!bindings_.empty()) bindings_.pop_back();
  }

  std::optional<Oid> resolve(std::string_view text) {
    // Dotted numbers are tried first, so the caller's resolver is asked only about real names.
    if (const auto oid = parse_oid(text)) return oid;
    if (options_.resolve_name) return options_.resolve_name(text);
    return std::nullopt;
  }

  // A line whose object has no value in the file (snmpsim makes it when asked).
  void leave_out(std::string_view module) { ++left_out_[std::string(module)]; }

  ReadResult result(Format format) {
    ReadResult r;
    r.format = format;
    if (failed_) {
      r.error = error_;
    } else {
      r.snapshot = Snapshot{std::move(bindings_)};
    }
    for (const auto& [module, count] : left_out_) {
      r.notes.push_back(std::to_string(count) + (count == 1 ? " object" : " objects") +
                        " left out: snmpsim's " + module + " module makes " + (count == 1 ? "its value" : "their values") +
                        " only when asked");
    }
    return r;
  }

 private:
  std::string name_;
  const ReadOptions& options_;
  std::vector<Binding> bindings_;
  std::size_t line_ = 0;
  std::size_t last_line_ = 0;
  bool failed_ = false;
  ReadError error_;
  std::map<std::string, std::size_t> left_out_;
};

// The lines of a text, each without its line feed and carriage return.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {
    // In a file whose every line ends in CR LF the CRs are line ends. In any
    // other a CR before a line feed is part of a value (a multi-line string of
    // a walk), kept for the reader that asks.
    crlf_file_ = true;
    for (std::size_t at = text_.find('\n'); at != std::string_view::npos; at = text_.find('\n', at + 1)) {
      if (at == 0 || text_[at - 1] != '\r') {
        crlf_file_ = false;
        break;
      }
    }
  }
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    cr_ = !line.empty() && line.back() == '\r';
    if (cr_) line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }
  // Whether the line last read ended in a CR that belongs to the text.
  bool value_cr() const { return cr_ && !crlf_file_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool crlf_file_ = false;
  bool cr_ = false;
};

// ---- .snmprec: OID|TAG|VALUE ----

// The tags whose values are numbers, OIDs or addresses: blanks around them go.
bool type_is_number(std::string_view tag) {
  const auto number = parse_unsigned(trim(tag), 255);
  const auto type = number ? type_of_tag(static_cast<unsigned>(*number)) : std::nullopt;
  return type && *type != Type::kOctetString && *type != Type::kOpaque && *type != Type::kIpAddress;
}

// snmpsim's variation modules ("TAG:MODULE|PARAMS") make a value when asked;
// a snapshot keeps the one they start from: value= or hexvalue= (hex set),
// numeric's initial= (or min=, else 0). Nothing when the file gives none
// (sql, multiplex, subprocess, ...).
std::optional<std::string> variation_value(std::string_view module, std::string_view params, bool& hex) {
  std::map<std::string, std::string, std::less<>> p;
  std::string* last = nullptr;
  for (std::string_view piece : split(params, ',')) {
    const std::size_t eq = piece.find('=');
    const std::string_view key = eq == std::string_view::npos ? std::string_view{} : piece.substr(0, eq);
    const bool named = !key.empty() && key.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    if (!named) {
      // A comma inside the value before it.
      if (last != nullptr) last->append(",").append(piece);
      continue;
    }
    last = &(p[std::string(key)] = std::string(piece.substr(eq + 1)));
  }
  if (const auto it = p.find("hexvalue"); it != p.end()) {
    hex = true;
    return it->second;
  }
  if (const auto it = p.find("value"); it != p.end()) return it->second;
  if (module == "numeric") {
    for (const char* key : {"initial", "min"}) {
      if (const auto it = p.find(key); it != p.end()) return it->second;
    }
    return std::string("0");
  }
  return std::nullopt;
}

bool read_snmprec_line(Reader& r, std::string_view line) {
  // Leading blanks go; a value keeps its trailing ones.
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (trim(line).empty() || line.front() == '#') return true;
  const std::size_t bar1 = line.find('|');
  const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : line.find('|', bar1 + 1);
  if (bar2 == std::string_view::npos) return r.fail("truncated line: expected OID|TAG|VALUE");
  const std::string_view oid_text = line.substr(0, bar1);
  std::string_view tag_text = line.substr(bar1 + 1, bar2 - bar1 - 1);
  std::string_view value = line.substr(bar2 + 1);

  const auto oid = parse_oid(oid_text);
  if (!oid) return r.fail("not a valid OID: \"" + shown(oid_text) + "\"");
  std::string made;  // the value a variation module starts from
  bool hex = false;
  if (const std::size_t colon = tag_text.find(':'); colon != std::string_view::npos) {
    const std::string_view module = tag_text.substr(colon + 1);
    tag_text = tag_text.substr(0, colon);
    bool module_hex = false;
    const auto start = variation_value(module, value, module_hex);
    if (!start || tag_text.empty()) {
      r.leave_out(module.empty() ? std::string_view("variation") : module);
      return true;
    }
    made = *start;
    value = made;
    hex = module_hex;
  }
  if (!tag_text.empty() && tag_text.back() == 'x') {
    hex = true;
    tag_text.remove_suffix(1);
  }
  if (hex || type_is_number(tag_text)) value = trim(value);
  const auto tag = parse_unsigned(tag_text, 255);
  const auto type = tag ? type_of_tag(static_cast<unsigned>(*tag)) : std::nullopt;
  if (!type) return r.fail("unknown tag \"" + shown(line.substr(bar1 + 1, bar2 - bar1 - 1)) + "\"");

  Binding b;
  b.oid = *oid;
  b.type = *type;
  if (hex) {
    if (*type != Type::kOctetString && *type != Type::kOpaque && *type != Type::kIpAddress) {
      return r.fail("tag " + std::to_string(*tag) + " takes no hex value");
    }
    auto bytes = hex_bytes(value);
    if (!bytes) return r.fail("bad hex value for tag " + std::to_string(*tag));
    b.bytes = std::move(*bytes);
    if (*type == Type::kIpAddress && b.bytes.size() != 4 && b.bytes.size() != 16) {
      return r.fail("an IpAddress holds 4 or 16 bytes, not " + std::to_string(b.bytes.size()));
    }
    return r.add(std::move(b));
  }
  if (!set_value_from_text(b, value)) {
    if (*type == Type::kIpAddress) {
      // Dotted, or (as snmpsim writes an IpAddress whose bytes are all
      // printable) those four bytes.
      auto dotted_bytes = ipv4_bytes(trim(value));
      if (dotted_bytes || value.size() == 4) {
        b.bytes = dotted_bytes ? std::move(*dotted_bytes) : std::string(value);
        return r.add(std::move(b));
      }
    }
    return r.fail("bad value \"" + shown(value) + "\" for tag " + std::to_string(*tag));
  }
  return r.add(std::move(b));
}

// ---- net-snmp walk output taken with -On: .OID = TYPE: value ----

constexpr std::string_view kEndOfView = "No more variables left in this MIB View";
constexpr std::string_view kNoSuchObject = "No Such Object available on this agent at this OID";
constexpr std::string_view kNoSuchInstance = "No Such Instance currently exists at this OID";

struct WalkState {
  // The last binding's value goes on over the next lines: a quoted string with
  // a line feed in it, or hex pairs that net-snmp breaks into lines.
  enum class Open { kNone, kQuoted, kHex } open = Open::kNone;
  // The line of an open quoted string ended in a CR of its own.
  bool cr = false;
};

// Reads a quoted STRING's text from `text` (after the opening quote) into out;
// answers whether the closing quote was found.
bool unquote(std::string_view text, std::string& out, bool& closed) {
  // The result is false only when something other than white space follows the closing quote. A
  // quote that has not come yet is no error: `closed` stays false and the caller goes on with the
  // next line.
  closed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only an escaped quote or backslash loses its backslash; any other backslash is kept as text.
    // The length test keeps a backslash at the end of the line from reading past it.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      out.push_back(text[++i]);
    } else if (c == '"') {
      closed = true;
      // Nothing but white space may follow the closing quote.
      return trim(text.substr(i + 1)).empty();
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Appends the hex pairs of `text` ("00 1A FF" with spaces) to out; stops at
// the first word that is not a pair when `stop_at_other` (BITS' labels).
bool append_hex_words(std::string_view text, std::string& out, bool stop_at_other) {
  for (std::string_view word : split_words(text)) {
    // The size test demands exactly two characters, so that a longer run of digits is not taken as
    // several bytes.
    const auto byte = hex_bytes(word);
    if (!byte || word.size() != 2) {
      // Stopping counts as success for BITS, where labels follow the octets; the pairs already
      // appended are kept.
      if (stop_at_other) return true;
      return false;
    }
    out += *byte;
  }
  return true;
}

// An Opaque's bytes for net-snmp's printed "Float: 0.460000" and the like: the
// byte 0x9f, 0x30 plus the type's application tag, the length and the value
// (the UCD-SNMP-MIB's Float tells the form). A Double is printed as "Float"
// too, and read again as one.
std::optional<std::string> opaque_bytes(std::string_view kind, std::string_view number) {
  std::string out("\x9f", 1);
  const auto put = [&out](std::uint8_t tag, std::uint64_t v, std::size_t length) {
    out.push_back(static_cast<char>(tag));
    out.push_back(static_cast<char>(length));
    for (std::size_t i = length; i > 0; --i) out.push_back(static_cast<char>((v >> (8 * (i - 1))) & 0xFF));
  };
  if (kind == "Float" || kind == "Double") {
    const std::string text(number);
    char* end = nullptr;
    errno = 0;
    const float f = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put(0x78, bits, 4);
    return out;
  }
  const auto unsigned_length = [](std::uint64_t v) {
    std::size_t n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    return n;
  };
  if (kind == "Counter64" || kind == "UInt64") {
    const auto v = parse_unsigned(number, std::numeric_limits<std::uint64_t>::max());
    if (!v) return std::nullopt;
    // A leading zero byte keeps a value with its top bit set unsigned, as BER does.
    const std::size_t n = unsigned_length(*v);
    const bool pad = ((*v >> (8 * n - 1)) & 1) != 0;
    out.push_back(static_cast<char>(kind == "Counter64" ? 0x76 : 0x7b));
    out.push_back(static_cast<char>(n + (pad ? 1 : 0)));
    if (pad) out.push_back('\0');
    for (std::size_t i = n; i > 0; --i) out.push_back(static_cast<char>((*v >> (8 * (i - 1))) & 0xFF));
    return out;
  }
  if (kind == "Int64") {
    const auto v = parse_signed(number);
    if (!v) return std::nullopt;
    // The fewest bytes of two's complement that keep the sign.
    std::size_t n = 1;
    while (n < 8 && (*v < -(std::int64_t{1} << (8 * n - 1)) || *v >= (std::int64_t{1} << (8 * n - 1)))) ++n;
    put(0x7a, static_cast<std::uint64_t>(*v), n);
    return out;
  }
  return std::nullopt;
}

bool read_walk_value(Reader& r, WalkState& state, Binding& b, std::string_view value) {
  if (value == "\"\"") {
    b.type = Type::kOctetString;
    return true;
  }
  if (value == "NULL") {
    b.type = Type::kNull;
    return true;
  }
  if (value == kNoSuchObject) {
    b.type = Type::kNoSuchObject;
    return true;
  }
  if (value == kNoSuchInstance) {
    b.type = Type::kNoSuchInstance;
    return true;
  }
  // "Wrong Type (should be Gauge32): INTEGER: 5" names the type it came with second.
  if (value.starts_with("Wrong Type (")) {
    const std::size_t end = value.find("): ");
    if (end == std::string_view::npos) return r.fail("truncated line: no value after \"Wrong Type\"");
    value.remove_prefix(end + 3);
  }
  std::size_t colon = value.find(": ");
  // An empty value leaves "STRING:" at the end of the trimmed line.
  if (colon == std::string_view::npos && value.size() > 1 && value.back() == ':') colon = value.size() - 1;
  const std::string_view type = colon == std::string_view::npos ? value : value.substr(0, colon);
  const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : value.substr(std::min(value.size(), colon + 2));
  const auto number_in_parens = [](std::string_view text) -> std::string_view {
    const std::size_t open = text.rfind('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return text.substr(open + 1, close - open - 1);
  };
  if (type == "STRING") {
    b.type = Type::kOctetString;
    if (!rest.starts_with('"')) {
      b.bytes = std::string(rest);  // printed by a display hint: taken as the text shown
      return true;
    }
    bool closed = false;
    if (!unquote(rest.substr(1), b.bytes, closed)) return r.fail("text after the closing quote of a STRING");
    if (!closed) state.open = WalkState::Open::kQuoted;
    return true;
  }
  if (type == "Opaque") {
    // net-snmp's own types inside an Opaque, by their value: written again
    // as net-snmp encodes them.
    const std::size_t inner = rest.find(": ");
    if (inner != std::string_view::npos) {
      b.type = Type::kOpaque;
      const std::string_view kind = rest.substr(0, inner);
      auto bytes = opaque_bytes(kind, trim(rest.substr(inner + 2)));
      if (!bytes) return r.fail("bad Opaque value \"" + shown(rest) + "\"");
      b.bytes = std::move(*bytes);
      return true;
    }
  }
  if (type == "Hex-STRING" || type == "Opaque" || type == "OPAQUE" || type == "BITS") {
    b.type = type == "Opaque" || type == "OPAQUE" ? Type::kOpaque : Type::kOctetString;
    if (!append_hex_words(rest, b.bytes, type == "BITS")) return r.fail("bad hex value \"" + shown(rest) + "\"");
    if (type != "BITS") state.open = WalkState::Open::kHex;
    return true;
  }
  if (type == "INTEGER") {
    // "42", "up(1)", or "42 milliseconds" with units.
    std::string_view digits = number_in_parens(rest);
    if (digits.empty()) digits = first_word(rest);
    const auto v = parse_signed(digits);
    if (!v) return r.fail("bad INTEGER value \"" + shown(rest) + "\"");
    b.type = Type::kInteger;
    b.integer = *v;
    return true;
  }
  if (type == "Counter32" || type == "Gauge32" || type == "UInteger32" || type == "Unsigned32" ||
      type == "Counter64" || type == "Timeticks") {
    const std::string_view digits = type == "Timeticks" ? number_in_parens(rest) : first_word(rest);
    const bool wide = type == "Counter64";
    const auto v = parse_unsigned(digits, wide ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull);
    if (!v) return r.fail("bad " + std::string(type) + " value \"" + shown(rest) + "\"");
    b.type = wide                    ? Type::kCounter64
             : type == "Counter32"   ? Type::kCounter32
             : type == "Timeticks"   ? Type::kTimeTicks
                                     : Type::kGauge32;
    b.number = *v;
    return true;
  }
  if (type == "IpAddress") {
    auto bytes = ipv4_bytes(rest);
    if (!bytes) return r.fail("bad IpAddress value \"" + shown(rest) + "\"");
    b.type = Type::kIpAddress;
    b.bytes = std::move(*bytes);
    return true;
  }
  if (type == "Network Address") {
    std::string bytes;
    for (std::string_view part : split(rest, ':')) {
      const auto byte = hex_bytes(part.size() == 1 ? std::string("0") + std::string(part) : std::string(part));
      if (!byte || byte->size() != 1) return r.fail("bad Network Address value \"" + shown(rest) + "\"");
      bytes += *byte;
    }
    if (bytes.size() != 4) return r.fail("bad Network Address value \"" + shown(rest) + "\"");
    b.type = Type::kIpAddress;
    b.bytes = std::move(bytes);
    return true;
  }
  if (type == "OID") {
    const auto oid = parse_oid(rest);
    if (!oid) return r.fail("OID value \"" + shown(rest) + "\" is not numeric: take the walk with -On");
    b.type = Type::kObjectId;
    b.oid_value = *oid;
    return true;
  }
  if (colon == std::string_view::npos) {
    // -Ot writes TimeTicks as their number alone.
    if (const auto ticks = parse_unsigned(value, 0xFFFFFFFFull)) {
      b.type = Type::kTimeTicks;
      b.number = *ticks;
      return true;
    }
  }
  return r.fail("unknown type \"" + shown(type) + "\"");
}

bool read_walk_line(Reader& r, WalkState& state, std::string_view line, bool value_cr) {
  if (state.open == WalkState::Open::kQuoted) {
    Binding* b = r.last();
    // The line break inside the string: CR LF where the line before ended so.
    if (state.cr) b->bytes.push_back('\r');
    b->bytes.push_back('\n');
    state.cr = value_cr;
    bool closed = false;
    if (!unquote(line, b->bytes, closed)) return r.fail("text after the closing quote of a STRING");
    if (closed) state.open = WalkState::Open::kNone;
    return true;
  }
  const std::size_t equals = line.find(" = ");
  const std::string_view oid_text = equals == std::string_view::npos ? line : line.substr(0, equals);
  const auto oid = equals == std::string_view::npos ? std::nullopt : parse_oid(oid_text);
  if (!oid || !oid_text.starts_with('.')) {
    if (state.open == WalkState::Open::kHex && !trim(line).empty()) {
      if (append_hex_words(line, r.last()->bytes, false)) return true;
      return r.fail("bad hex value \"" + shown(line) + "\"");
    }
    if (trim(line).empty()) return true;
    if (equals != std::string_view::npos && !oid_text.starts_with('.')) {
      return r.fail("the OID \"" + shown(oid_text) + "\" is not numeric: take the walk with -On");
    }
    return r.fail("not a line of snmpwalk -On output");
  }
  state.open = WalkState::Open::kNone;
  const std::string_view value = trim(line.substr(equals + 3));
  // The walk's closing line repeats the last OID.
  if (value.starts_with(kEndOfView)) return true;
  Binding b;
  b.oid = *oid;
  if (!read_walk_value(r, state, b, value)) return false;
  state.cr = value_cr;
  return r.add(std::move(b));
}

// ---- the result lines the browser prints and saves ----

// Lines that carry no binding: headers, totals, errors and reports.
constexpr std::string_view kOtherLines[] = {
    "SNMP++ ",          "Community=",          "VB nr: ",      "Exception: ",   "End of MIB Reached",
    "Total # of ",      "Invalid Address ",    "Invalid ",     "securityName= ", "Received a reportPdu: ",
    "Could not start ", "The run ended ",      "Unknown request type ", "Time out value ",
};

struct ResultState {
  // The last binding's value may go on over the next lines: text with a line
  // feed in it, or a hex dump whose last line was full.
  enum class Open { kNone, kText, kDump } open = Open::kNone;
};

// One line of a hex dump: up to 16 "XX " pairs, then the ASCII column after
// more spaces. Nothing when the line is not one.
std::optional<std::string> dump_line(std::string_view text) {
  std::string bytes;
  std::size_t i = 0;
  // Each pair takes three characters. In "41 42 43   ABC" the third pair moves i to 9, where
  // another space marks the gap, so the result is three bytes and the ASCII column is not read. A
  // full line of 16 stops by the count instead.
  while (i + 2 <= text.size() && bytes.size() < 16) {
    const auto byte = hex_bytes(text.substr(i, 2));
    // A pair must be followed by a space or the end of the text, or it is the start of a longer
    // word.
    if (!byte || (i + 2 < text.size() && text[i + 2] != ' ')) break;
    bytes += *byte;
    i += 3;
    if (i < text.size() && text[i] == ' ') break;  // the gap before the ASCII column
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// The binding of a value as printed: its type guessed from the text, chosen
// so that it prints again as it was.
Binding guess_binding(Oid oid, std::string_view value, ResultState& state) {
  Binding b;
  b.oid = std::move(oid);
  // Marks the type as a guess, so that same_value compares the printed form and is_moving does not
  // trust the type. A later syntax line can replace it through apply_syntax.
  b.typed = false;
  b.type = Type::kOctetString;
  if (value.starts_with("  ")) {
    if (auto bytes = dump_line(value.substr(2))) {
      b.bytes = std::move(*bytes);
      // Sixteen bytes fill a dump line, so more may follow; a shorter line is the last.
      state.open = b.bytes.size() == 16 ? ResultState::Open::kDump : ResultState::Open::kNone;
      return b;
    }
  }
  Binding guess = b;
  // Tried from narrow to wide: signed numbers, then unsigned ones up to 64 bits, then the printed
  // form of TimeTicks.
  if (const auto v = parse_signed(value)) {
    guess.type = Type::kInteger;
    guess.integer = *v;
  } else if (const auto u = parse_unsigned(value, std::numeric_limits<std::uint64_t>::max())) {
    guess.type = Type::kCounter64;
    guess.number = *u;
  } else if (const auto t = parse_timeticks(value)) {
    guess.type = Type::kTimeTicks;
    guess.number = *t;
  }
  // The guess must print exactly as the line did. "007" stays text, since the integer 7 would
  // print as "7". A guess that holds leaves the state alone, as the caller has already closed it.
  if (guess.type != Type::kOctetString && printable(guess) == value) return guess;
  b.bytes = std::string(value);
  // Any text may have had a line feed in it, so the next lines can still belong to this value.
  state.open = ResultState::Open::kText;
  return b;
}

// A Get's syntax line names the type of the binding above it: the printed
// value is read again as that type.
bool apply_syntax(Reader& r, std::string_view syntax_text) {
  Binding* b = r.last();
  const auto number = parse_unsigned(syntax_text, 255);
  const auto type = number ? type_of_tag(static_cast<unsigned>(*number)) : std::nullopt;
  if (b == nullptr || !type) return true;  // nothing to apply it to: the line says nothing more
  // The type shows that the binding above was only the end of the view, which add could not know
  // when it arrived, so it is taken out again.
  if (*type == Type::kEndOfMibView) {
    r.drop_last();
    return true;
  }
  // Works on a copy, so that *b keeps its guessed form if the text does not suit the named type.
  Binding typed = *b;
  typed.typed = true;
  typed.type = *type;
  // The printed form is the only thing known for certain, so numbers, OIDs and addresses are
  // parsed again from it. After "Value = 42", a syntax of 65 turns the guessed INTEGER 42 into a
  // Counter32 with number 42 and `typed` set.
  const std::string shown_text = printable(*b);
  typed.bytes.clear();
  typed.integer = 0;
  typed.number = 0;
  typed.oid_value.clear();
  bool ok = true;
  switch (*type) {
    case Type::kOctetString:
    case Type::kOpaque:
      typed.bytes = b->bytes;
      break;
    case Type::kIpAddress:
      if (auto bytes = ipv4_bytes(shown_text)) {
        typed.bytes = std::move(*bytes);
      } else {
        ok = false;
      }
      break;
    case Type::kObjectId:
      if (auto oid = parse_oid(shown_text)) {
        typed.oid_value = std::move(*oid);
      } else {
        ok = shown_text.empty();  // a zero-length OID prints as nothing
      }
      break;
    case Type::kTimeTicks:
      if (auto t = parse_timeticks(shown_text)) {
        typed.number = *t;
      } else {
        ok = false;
      }
      break;
    case Type::kInteger:
      if (auto v = parse_signed(shown_text)) {
        typed.integer = *v;
      } else {
        ok = false;
      }
      break;
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kCounter64: {
      const std::uint64_t most =
          *type == Type::kCounter64 ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull;
      if (auto u = parse_unsigned(shown_text, most)) {
        typed.number = *u;
      } else {
        ok = false;
      }
      break;
    }
    default:  // NULL and the exceptions print as nothing
      ok = shown_text.empty();
      break;
  }
  // Kept only when it prints as the line did.
  if (ok && printable(typed) == shown_text) *b = std::move(typed);
  return true;
}

bool read_result_line(Reader& r, ResultState& state, std::string_view raw) {
  // Prefixes are matched on the trimmed line, while the value is cut from `raw`, whose leading
  // spaces matter for a hex dump.
  const std::string_view line = trim(raw);
  if (line.empty()) return true;
  constexpr std::string_view kOid = "Oid = ";
  if (line.starts_with(kOid)) {
    std::string_view rest = line.substr(kOid.size());
    // A new object ends the value before it. guess_binding counts on this, because it does not
    // close the state for plain numbers.
    state.open = ResultState::Open::kNone;
    if (rest.ends_with("  End of MIB view.")) return true;
    // The lines are saved trimmed: an empty value leaves "Value =" at the end.
    const std::size_t sep = raw.find("  Value =");
    if (sep == std::string_view::npos) return r.fail("truncated line: no \"  Value = \" after the OID");
    const std::size_t start = raw.find(kOid) + kOid.size();
    const std::string_view oid_text = raw.substr(start, sep - start);
    // Unlike the walk reader, this one accepts names, if the caller gave a resolver.
    const auto oid = r.resolve(oid_text);
    if (!oid) return r.fail("not a valid OID or known name: \"" + shown(oid_text) + "\"");
    // The value keeps its leading spaces (a hex dump starts with two).
    std::string_view value = raw.substr(sep + 9);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return r.add(guess_binding(*oid, value, state));
  }
  if (line.starts_with("Syntax = ")) {
    state.open = ResultState::Open::kNone;
    return apply_syntax(r, line.substr(9));
  }
  // Known prefixes are tested before the continuations, so a following line joins an open value
  // only if it matches none of them.
  for (std::string_view other : kOtherLines) {
    if (line.starts_with(other)) {
      state.open = ResultState::Open::kNone;
      return true;
    }
  }
  if (state.open == ResultState::Open::kDump) {
    if (auto bytes = dump_line(line)) {
      r.last()->bytes += *bytes;
      // A line that is not full is the last of the dump; after it, further pairs are no longer
      // accepted as part of this value.
      if (bytes->size() != 16) state.open = ResultState::Open::kNone;
      return true;
    }
  }
  // kText is set only for a binding held as an octet string, so appending to bytes is right for
  // its type.
  if (state.open == ResultState::Open::kText) {
    Binding* b = r.last();
    b->bytes.push_back('\n');
    b->bytes += line;
    return true;
  }
  return r.fail("not a result line");
}

// ---- SimpleAgentPro's sapwalk: OID , Type , value ----

// The OID and the rest of a sapwalk line ("1.3.6.1.2.1.1.1.0   , OctetString , text").
// The OID and TYPE columns are padded with blanks, which a long OID fills.
bool sap_fields(std::string_view line, std::string_view& oid, std::string_view& type, std::string_view& value) {
  const std::size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  const std::size_t second = line.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  oid = trim(line.substr(0, first));
  type = trim(line.substr(first + 1, second - first - 1));
  value = line.substr(second + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return !oid.empty() && !type.empty() && type.find(' ') == std::string_view::npos;
}

bool read_sapwalk_line(Reader& r, std::string_view line) {
  if (trim(line).empty() || trim(line).front() == '#') return true;
  std::string_view oid_text, type, value;
  if (!sap_fields(line, oid_text, type, value)) return r.fail("not a line of sapwalk output (OID , TYPE , value)");
  const auto oid = parse_oid(oid_text);
  if (!oid) return r.fail("not a valid OID: \"" + shown(oid_text) + "\"");
  Binding b;
  b.oid = *oid;
  static constexpr std::pair<std::string_view, Type> kTypes[] = {
      {"Integer", Type::kInteger},     {"Integer32", Type::kInteger},  {"OctetString", Type::kOctetString},
      {"ObjectID", Type::kObjectId},   {"IpAddress", Type::kIpAddress}, {"Counter", Type::kCounter32},
      {"Counter32", Type::kCounter32}, {"Gauge", Type::kGauge32},       {"Gauge32", Type::kGauge32},
      {"Unsigned32", Type::kGauge32},  {"TimeTicks", Type::kTimeTicks}, {"Counter64", Type::kCounter64},
      {"Opaque", Type::kOpaque},       {"Null", Type::kNull},
  };
  const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& t) { return t.first == type; });
  if (it == std::end(kTypes)) return r.fail("unknown type \"" + shown(type) + "\"");
  b.type = it->second;
  const bool octets = b.type == Type::kOctetString || b.type == Type::kOpaque;
  // Bytes that are no text are written in hex after "0x".
  if (octets && value.size() >= 2 && value.substr(0, 2) == "0x") {
    auto bytes = hex_bytes(trim(value.substr(2)));
    if (!bytes) return r.fail("bad hex value \"" + shown(value) + "\"");
    b.bytes = std::move(*bytes);
    return r.add(std::move(b));
  }
  if (!set_value_from_text(b, octets ? value : trim(value))) {
    return r.fail("bad " + std::string(type) + " value \"" + shown(value) + "\"");
  }
  return r.add(std::move(b));
}

// ---- detection ----

std::optional<Format> detect(std::string_view line) {
  line = trim(line);
  const std::size_t bar = line.find('|');
  if (bar != std::string_view::npos && parse_oid(line.substr(0, bar))) return Format::kSnmprec;
  if (line.starts_with("Oid = ")) return Format::kResultLines;
  for (std::string_view other : kOtherLines) {
    if (line.starts_with(other)) return Format::kResultLines;
  }
  std::string_view oid, type, value;
  if (sap_fields(line, oid, type, value) && parse_oid(oid) && !oid.starts_with('.')) return Format::kSapWalk;
  if (line.find(" = ") != std::string_view::npos) return Format::kNetSnmpWalk;
  return std::nullopt;
}

}  // namespace

ReadResult read_text(std::string_view text, const std::string& name, const ReadOptions& options) {
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Reader r(name, options);
  Lines lines(text);
  std::optional<Format> format;
  WalkState walk;
  ResultState result;
  std::string_view line;
  while (lines.next(line)) {
    r.next_line();
    if (line.size() > kMaxLineBytes) {
      r.fail("line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
      break;
    }
    if (line.find('\0') != std::string_view::npos) {
      r.fail("a NUL byte: not a text file");
      break;
    }
    if (!format) {
      const std::string_view t = trim(line);
      if (t.empty() || t.front() == '#') continue;
      format = detect(t);
      if (!format) {
        r.fail("not a snapshot: expected .snmprec lines (OID|TAG|VALUE), snmpwalk -On output "
               "(.OID = TYPE: value), sapwalk lines (OID , TYPE , value) or result lines (Oid = OID  Value = value)");
        break;
      }
    }
    bool ok = true;
    switch (*format) {
      case Format::kSnmprec:
        ok = read_snmprec_line(r, line);
        break;
      case Format::kNetSnmpWalk:
        ok = read_walk_line(r, walk, line, lines.value_cr());
        break;
      case Format::kSapWalk:
        ok = read_sapwalk_line(r, line);
        break;
      case Format::kResultLines:
        ok = read_result_line(r, result, line);
        break;
    }
    if (!ok) break;
  }
  if (!r.failed() && walk.open == WalkState::Open::kQuoted) r.fail("truncated STRING: no closing quote");
  if (!r.failed() && r.last() == nullptr) r.fail_at(0, "empty: no object in the file");
  return r.result(format.value_or(Format::kSnmprec));
}

ReadResult read_file(const std::string& path, const ReadOptions& options) {
  // A regular file only, opened without blocking: a FIFO or a device is
  // refused at once rather than waited on.
  std::string text, why;
  bool too_large = false;
  if (!platform::read_file(path, kMaxFileBytes, text, why, &too_large)) {
    ReadResult r;
    r.error = ReadError{path, 0,
                        too_large ? "larger than " + std::to_string(kMaxFileBytes >> 20) +
                                        " MiB; a snapshot this big is not read"
                                  : why};
    return r;
  }
  return read_text(text, path, options);
}

}  // namespace snapshot
