/*
 * Parses and formats the small pieces of text that snapshots are made of: numbers, hex, IPv4
 * addresses, TimeTicks and separated fields. The stricter parsers build on parse_unsigned and
 * split, and set_value_from_text chooses among them by the binding's type. The splitting functions
 * return views into the caller's text, which must outlive them.
 */
#include "text.h"

#include <limits>

namespace snapshot {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 60)) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(b < 0x20 || b == 0x7F ? '?' : c);
  }
  if (text.size() > 60) out += "...";
  return out;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t most) {
  // Twenty digits is the length of the largest 64-bit value, 18446744073709551615. Leading zeros
  // count towards that length.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value at
    // 1844674407370955161, a next digit of 5 passes and gives the 64-bit maximum, while 6 lowers
    // the quotient to ...160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > most) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // The negative range reaches one further than the positive, so the magnitude may be 2^63 after a
  // minus sign but only 2^63 - 1 without one. A lone "-" leaves empty text, which parse_unsigned
  // refuses.
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
               : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto magnitude = parse_unsigned(text, limit);
  if (!magnitude) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(*magnitude);
  // 2^63 does not fit in a signed 64-bit integer, so this one value cannot be made by converting
  // and then negating.
  if (*magnitude == limit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(*magnitude);
}

std::optional<std::string> hex_bytes(std::string_view text) {
  // An even length also guarantees that text[i + 1] exists in the loop below.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

std::string hex_text(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::optional<std::string> ipv4_bytes(std::string_view text) {
  const auto parts = split(text, '.');
  if (parts.size() != 4) return std::nullopt;
  std::string out;
  for (std::string_view part : parts) {
    // A lone "0" is fine but "01" is not, so each address has a single spelling. Empty parts, as
    // in "1..2.3", are refused by parse_unsigned.
    if (part.size() > 1 && part.front() == '0') return std::nullopt;
    const auto v = parse_unsigned(part, 255);
    if (!v) return std::nullopt;
    out.push_back(static_cast<char>(*v));
  }
  return out;
}

std::optional<std::uint64_t> parse_timeticks(std::string_view text) {
  std::uint64_t days = 0;
  std::string_view clock = text;
  if (const std::size_t day = text.find(" day"); day != std::string_view::npos) {
    const auto d = parse_unsigned(text.substr(0, day), 0xFFFFFFFFull);
    if (!d) return std::nullopt;
    days = *d;
    // The rest still begins with the space before "day", which is why both prefixes below include
    // it.
    clock = text.substr(day);
    if (clock.starts_with(" days, ")) {
      clock.remove_prefix(7);
    } else if (clock.starts_with(" day ")) {
      clock.remove_prefix(5);
    } else {
      return std::nullopt;
    }
  }
  const auto parts = split(clock, ':');
  if (parts.size() != 3) return std::nullopt;
  const std::size_t dot = parts[2].find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto hours = parse_unsigned(parts[0], 23);
  const auto minutes = parse_unsigned(parts[1], 59);
  const auto seconds = parse_unsigned(parts[2].substr(0, dot), 59);
  const auto hundredths = parse_unsigned(parts[2].substr(dot + 1), 99);
  if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
  // Ticks are hundredths of a second, 8640000 to a day. "1 day 2:03:04.05" gives 8640000 + 720000
  // + 18000 + 400 + 5 = 9378405. With days capped at 32 bits the sum cannot overflow before the
  // range test.
  const std::uint64_t ticks = days * 8640000 + *hours * 360000 + *minutes * 6000 + *seconds * 100 + *hundredths;
  if (ticks > 0xFFFFFFFFull) return std::nullopt;
  Binding b;
  b.type = Type::kTimeTicks;
  b.number = ticks;
  // The field parsers above are lenient about digit counts: ".5" would pass as 5 hundredths.
  // Printing the result and comparing it with the whole input refuses such spellings, so this
  // function depends on the exact output of printable.
  if (printable(b) != text) return std::nullopt;
  return ticks;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing whitespace ends the scan with nothing after it; the test keeps that from adding an
    // empty word.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Unlike split_words, keeps empty parts: n separators give n + 1 parts, and empty text gives one
// empty part. The part counts checked by ipv4_bytes and parse_timeticks rely on this.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view first_word(std::string_view text) {
  const auto words = split_words(text);
  // The returned view points into text, not into the local vector, so it stays valid after words
  // is destroyed.
  return words.empty() ? std::string_view{} : words.front();
}

// Writes only the field that belongs to b.type, and leaves the binding unchanged when it returns
// false. TimeTicks are taken here as a plain count, not in the clock form that parse_timeticks
// reads.
bool set_value_from_text(Binding& b, std::string_view value) {
  switch (b.type) {
    case Type::kInteger: {
      const auto v = parse_signed(value);
      if (!v) return false;
      b.integer = *v;
      return true;
    }
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kTimeTicks:
    case Type::kCounter64: {
      const std::uint64_t most =
          b.type == Type::kCounter64 ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull;
      const auto v = parse_unsigned(value, most);
      if (!v) return false;
      b.number = *v;
      return true;
    }
    case Type::kOctetString:
    case Type::kOpaque:
      b.bytes = std::string(value);
      return true;
    case Type::kIpAddress: {
      auto bytes = ipv4_bytes(value);
      if (!bytes) return false;
      b.bytes = std::move(*bytes);
      return true;
    }
    case Type::kObjectId: {
      // oid_value is left as it was, so the caller must pass a binding whose oid_value is already
      // empty.
      if (value.empty()) return true;  // a zero-length OID, as some agents send
      auto oid = parse_oid(value);
      if (!oid) return false;
      b.oid_value = std::move(*oid);
      return true;
    }
    case Type::kNull:
    case Type::kNoSuchObject:
    case Type::kNoSuchInstance:
    case Type::kEndOfMibView:
      return true;
  }
  return false;
}

}  // namespace snapshot
