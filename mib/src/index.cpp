#include "mib/index.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "address.h"

namespace mib {
namespace {

enum class IndexSyntax { number, ip_address, network_address, octets, object_id, unusable };

IndexSyntax index_syntax(const Node& object) {
  const std::string& s = object.syntax;
  if (s == "INTEGER" || s == "Integer32" || s == "Unsigned32" || s == "Gauge32" || s == "Counter32" ||
      s == "TimeTicks") {
    return IndexSyntax::number;
  }
  // SMIv1's NetworkAddress is a CHOICE: its one choice (1, internet) comes first.
  if (s == "IpAddress") {
    return object.textual_convention == "NetworkAddress" ? IndexSyntax::network_address : IndexSyntax::ip_address;
  }
  if (s == "OCTET STRING" || s == "BITS" || s == "Opaque") return IndexSyntax::octets;
  if (s == "OBJECT IDENTIFIER") return IndexSyntax::object_id;
  return IndexSyntax::unusable;
}

// Recognised by the convention's name, as the base syntax does not tell an address type from other
// integers.
bool is_address_type(const Node& object) { return object.textual_convention == "InetAddressType"; }
bool is_inet_address(const Node& object) { return object.textual_convention == "InetAddress"; }

using detail::address_text;
using detail::dns;
using detail::ipv4;
using detail::ipv4z;
using detail::ipv6;
using detail::ipv6z;

using Bytes = std::vector<std::uint8_t>;

// ASCII from space to tilde. An empty value counts as printable, which string_text relies on.
bool printable(const Bytes& bytes) {
  for (std::uint8_t b : bytes) {
    if (b < 0x20 || b > 0x7E) return false;
  }
  return true;
}

constexpr char hex_digits[] = "0123456789abcdef";

// Only the quote in use and the backslash are escaped, which is enough for tokens_of to find the
// end: a"b in double quotes becomes "a\"b".
std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back(quote);
  return out;
}

std::string colon_hex(const Bytes& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out.push_back(':');
    out.push_back(hex_digits[bytes[i] >> 4]);
    out.push_back(hex_digits[bytes[i] & 0xF]);
  }
  return out;
}

// Values as net-snmp writes an index part it cannot show as text: the length
// (unless `with_length` is false) and then the values, dotted.
template <typename Values>
std::string numbers(const Values& values, bool with_length) {
  std::string out = with_length ? std::to_string(values.size()) : std::string();
  for (const auto v : values) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string(v);
  }
  return out;
}

// A string part: text in quotes (single for an IMPLIED or fixed-size one, as
// net-snmp prints them), colon-separated hex for bytes that are no text or
// carry a "1x" hint, and a single byte that is no text as its number (with its
// length where the index carries one), which no other form can be mistaken for.
std::string string_text(const Node& object, const Bytes& bytes, bool implied, bool with_length) {
  if (object.display_hint.rfind("1x", 0) == 0 && bytes.size() >= 2) return colon_hex(bytes);
  if (printable(bytes)) return quoted(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                      implied ? '\'' : '"');
  if (bytes.size() >= 2) return colon_hex(bytes);
  return numbers(bytes, with_length);
}

// The address types whose addresses are written as text.
bool by_address_type(std::int64_t type) {
  return type == ipv4 || type == ipv6 || type == ipv4z || type == ipv6z || type == dns;
}

std::optional<Bytes> colon_hex_bytes(std::string_view text);

std::optional<Bytes> parse_address(std::int64_t type, std::string_view text) {
  std::string host(text);
  std::optional<std::uint32_t> zone;
  if (type == ipv4z || type == ipv6z) {
    const std::size_t pct = host.rfind('%');
    if (pct == std::string::npos) return std::nullopt;
    const auto z = parse_dotted(host.substr(pct + 1));
    if (!z || z->size() != 1 || host[pct + 1] == '.') return std::nullopt;
    zone = (*z)[0];
    host.resize(pct);
  }
  Bytes out;
  if (type == ipv4 || type == ipv4z) {
    out.resize(4);
    if (inet_pton(AF_INET, host.c_str(), out.data()) != 1) return std::nullopt;
  } else if (type == ipv6 || type == ipv6z) {
    out.resize(16);
    if (inet_pton(AF_INET6, host.c_str(), out.data()) != 1) {
      // net-snmp prints an IPv6 address in an index as its 16 bytes in hex
      // ("fe:80:00:...:01").
      auto bytes = colon_hex_bytes(host);
      if (!bytes || bytes->size() != 16) return std::nullopt;
      out = std::move(*bytes);
    }
  } else if (type == dns) {
    out.assign(host.begin(), host.end());
  } else {
    return std::nullopt;
  }
  if (zone) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(*zone >> shift));
  }
  return out;
}

std::string number_text(const Node& object, std::uint32_t value) {
  for (const NamedNumber& n : object.named_numbers) {
    if (n.value == value) return n.label;
  }
  return std::to_string(value);
}

// One part of a typed index: a bare word, a quoted text (quotes removed,
// escapes undone), or net-snmp's "STRING: text" of its bracketed form.
struct Token {
  enum class Form : std::uint8_t { bare, quoted, labelled };
  std::string text;
  Form form = Form::bare;
  bool quoted() const { return form == Form::quoted; }
  bool bare() const { return form == Form::bare; }
};

int hex_digit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at text[i] (the quote) into t; i ends past the
// closing quote.
bool read_quoted(std::string_view text, std::size_t& i, Token& t) {
  const char quote = text[i++];
  t.form = Token::Form::quoted;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == quote) return true;
    if (c != '\\') {
      t.text.push_back(c);
      continue;
    }
    if (i >= text.size()) return false;
    const char e = text[i++];
    if (e == 'x') {
      if (i + 2 > text.size()) return false;
      const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      t.text.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      t.text.push_back(e);
    }
  }
  return false;
}

// The parts of an index joined by dots.
std::optional<std::vector<Token>> tokens_of(std::string_view text) {
  std::vector<Token> out;
  if (text.empty()) return out;
  std::size_t i = 0;
  while (true) {
    Token t;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      if (!read_quoted(text, i, t)) return std::nullopt;
      if (i < text.size() && text[i] != '.') return std::nullopt;
    } else {
      const std::size_t dot = text.find('.', i);
      t.text = std::string(text.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i));
      if (t.text.empty()) return std::nullopt;
      i = dot == std::string_view::npos ? text.size() : dot;
    }
    out.push_back(std::move(t));
    if (i >= text.size()) break;
    ++i;  // the dot
    if (i >= text.size()) return std::nullopt;
  }
  return out;
}

// The parts of net-snmp's bracketed index form (-OX): "[4][STRING: eth0]['x']".
// A "STRING: " part may hold brackets itself: it ends at the "]" that the next
// part's "[" or the end of the text follows.
std::optional<std::vector<Token>> bracket_tokens(std::string_view text) {
  constexpr std::string_view kString = "STRING: ";
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') return std::nullopt;
    ++i;
    Token t;
    if (text.substr(i, kString.size()) == kString) {
      i += kString.size();
      std::size_t end = text.find("][", i);
      if (end == std::string_view::npos) {
        if (text.back() != ']' || text.size() - 1 < i) return std::nullopt;
        end = text.size() - 1;
      }
      t.text = std::string(text.substr(i, end - i));
      t.form = Token::Form::labelled;
      i = end + 1;
    } else if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      if (!read_quoted(text, i, t) || i >= text.size() || text[i] != ']') return std::nullopt;
      ++i;
    } else {
      const std::size_t end = text.find(']', i);
      if (end == std::string_view::npos || end == i) return std::nullopt;
      t.text = std::string(text.substr(i, end - i));
      i = end + 1;
    }
    out.push_back(std::move(t));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::uint32_t> plain_number(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool all_digits(std::string_view text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos; }

// "00:1a:2b", also with single digits ("0:1a:2b", as a "1x:" hint prints them).
std::optional<Bytes> colon_hex_bytes(std::string_view text) {
  Bytes out;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t colon = text.find(':', i);
    const std::string_view part = text.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
    if (part.empty() || part.size() > 2) return std::nullopt;
    unsigned v = 0;
    for (char h : part) {
      const int d = hex_digit(h);
      if (d < 0) return std::nullopt;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    out.push_back(static_cast<std::uint8_t>(v));
    if (colon == std::string_view::npos) break;
    i = colon + 1;
  }
  return out;
}

// Reads `count` plain numbers from tokens[t...] into out, each at most `most`.
bool take_numbers(const std::vector<Token>& tokens, std::size_t& t, std::size_t count, std::uint32_t most, Arcs& out) {
  if (count > tokens.size() - t) return false;
  for (std::size_t k = 0; k < count; ++k) {
    const Token& p = tokens[t + k];
    const auto v = p.bare() ? plain_number(p.text) : std::nullopt;
    if (!v || *v > most) return false;
    out.push_back(*v);
  }
  t += count;
  return true;
}

// A variable-length part in net-snmp's numbers: the length, then that many
// values (or, without a length, the rest of the index or `fixed` values).
bool numeric_part(const std::vector<Token>& tokens, std::size_t& t, bool implied, std::optional<std::uint32_t> fixed,
                  std::uint32_t most, Arcs& value) {
  std::size_t count = 0;
  if (implied) {
    count = tokens.size() - t;
  } else if (fixed) {
    count = *fixed;
  } else {
    const auto length = plain_number(tokens[t].text);
    if (!length) return false;
    ++t;
    count = *length;
  }
  return take_numbers(tokens, t, count, most, value);
}

}  // namespace

std::optional<std::vector<std::string>> decode_index(const Store& store, const Node& row, const Arcs& arcs) {
  if (row.index.empty()) return std::nullopt;
  const std::vector<const Node*>& objects = store.index_objects(row);
  std::vector<std::string> parts;
  std::size_t at = 0;
  std::optional<std::int64_t> address_type;  // the latest InetAddressType's value
  for (std::size_t i = 0; i < row.index.size(); ++i) {
    const Node* object = objects[i];
    if (object == nullptr) return std::nullopt;
    const bool last = i + 1 == row.index.size();
    const std::size_t left = arcs.size() - at;
    switch (index_syntax(*object)) {
      case IndexSyntax::number:
        if (left < 1) return std::nullopt;
        parts.push_back(number_text(*object, arcs[at]));
        if (is_address_type(*object)) address_type = arcs[at];
        at += 1;
        break;
      case IndexSyntax::ip_address:
      case IndexSyntax::network_address: {
        const bool choice = index_syntax(*object) == IndexSyntax::network_address;
        if (left < (choice ? 5u : 4u)) return std::nullopt;
        if (choice && arcs[at] != 1) return std::nullopt;
        const std::size_t from = at + (choice ? 1 : 0);
        for (std::size_t k = 0; k < 4; ++k) {
          if (arcs[from + k] > 255) return std::nullopt;
        }
        parts.push_back(dotted(Arcs(arcs.begin() + static_cast<std::ptrdiff_t>(at),
                                    arcs.begin() + static_cast<std::ptrdiff_t>(from + 4))));
        at = from + 4;
        break;
      }
      case IndexSyntax::octets:
      case IndexSyntax::object_id: {
        const bool octets = index_syntax(*object) == IndexSyntax::octets;
        const bool implied = last && row.implied;
        const bool fixed = octets && object->fixed_size && !implied;
        std::size_t count = 0;
        if (implied) {
          count = left;
        } else if (fixed) {
          count = *object->fixed_size;
        } else {
          if (left < 1) return std::nullopt;
          count = arcs[at];
          at += 1;
        }
        if (count > arcs.size() - at) return std::nullopt;
        const auto begin = arcs.begin() + static_cast<std::ptrdiff_t>(at);
        const Arcs values(begin, begin + static_cast<std::ptrdiff_t>(count));
        if (octets) {
          Bytes bytes;
          bytes.reserve(count);
          for (std::uint32_t v : values) {
            if (v > 255) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(v));
          }
          const bool with_length = !implied && !fixed;
          if (is_inet_address(*object) && address_type && by_address_type(*address_type)) {
            // An address that does not fit its type is never a quoted text, so
            // that a quoted text after an address type is always an address.
            const auto address = address_text(*address_type, bytes);
            parts.push_back(address           ? quoted(*address, '"')
                            : bytes.empty()   ? std::string("\"\"")
                            : bytes.size() == 1 ? numbers(bytes, with_length)
                                                : colon_hex(bytes));
          } else {
            parts.push_back(string_text(*object, bytes, implied, with_length));
          }
        } else {
          // An OBJECT IDENTIFIER as net-snmp prints it: its length and arcs, or
          // (IMPLIED) its arcs alone.
          parts.push_back(numbers(values, !implied));
        }
        at += count;
        break;
      }
      case IndexSyntax::unusable:
        return std::nullopt;
    }
  }
  if (at != arcs.size()) return std::nullopt;
  return parts;
}

std::string index_text(const Store& store, const Node& row, const Arcs& arcs) {
  const auto parts = decode_index(store, row, arcs);
  if (!parts) return dotted(arcs);
  std::string out;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    // An empty IMPLIED OBJECT IDENTIFIER at the end prints as nothing.
    if ((*parts)[i].empty()) continue;
    if (!out.empty()) out.push_back('.');
    out += (*parts)[i];
  }
  return out;
}

std::optional<Arcs> encode_index(const Store& store, const Node& row, std::string_view text) {
  if (row.index.empty()) return std::nullopt;
  const std::vector<const Node*>& objects = store.index_objects(row);
  const bool brackets = !text.empty() && text.front() == '[';
  const auto tokens = brackets ? bracket_tokens(text) : tokens_of(text);
  if (!tokens) return std::nullopt;
  Arcs out;
  std::size_t t = 0;
  std::optional<std::int64_t> address_type;
  for (std::size_t i = 0; i < row.index.size(); ++i) {
    const Node* object = objects[i];
    if (object == nullptr) return std::nullopt;
    const bool last = i + 1 == row.index.size();
    const IndexSyntax syntax = index_syntax(*object);
    if (t >= tokens->size()) {
      // Only an IMPLIED OBJECT IDENTIFIER at the end may be empty, and then not written.
      if (last && row.implied && syntax == IndexSyntax::object_id) break;
      return std::nullopt;
    }
    const Token& token = (*tokens)[t];
    switch (syntax) {
      case IndexSyntax::number: {
        if (!token.bare()) return std::nullopt;
        std::optional<std::uint32_t> v = plain_number(token.text);
        for (const NamedNumber& n : object->named_numbers) {
          if (!v && n.label == token.text && n.value >= 0 && n.value <= 0xFFFFFFFFll) {
            v = static_cast<std::uint32_t>(n.value);
          }
        }
        if (!v) return std::nullopt;
        if (is_address_type(*object)) address_type = *v;
        out.push_back(*v);
        t += 1;
        break;
      }
      case IndexSyntax::ip_address:
      case IndexSyntax::network_address: {
        const bool choice = syntax == IndexSyntax::network_address;
        Arcs a;
        if (!token.bare() || brackets) {
          // One part of its own: "[1.192.0.2.1]", "[192.0.2.1]" or, as a
          // convenience, "192.0.2.1" in quotes.
          const auto parsed = token.form == Token::Form::labelled ? std::nullopt : parse_dotted(token.text);
          if (!parsed) return std::nullopt;
          a = *parsed;
          if (choice && a.size() == 5 && a[0] == 1) a.erase(a.begin());
          t += 1;
        } else {
          if (choice) {
            if (plain_number(token.text) != 1u) return std::nullopt;
            t += 1;
          }
          if (!take_numbers(*tokens, t, 4, 255, a)) return std::nullopt;
        }
        if (a.size() != 4) return std::nullopt;
        for (std::uint32_t v : a) {
          if (v > 255) return std::nullopt;
        }
        if (choice) out.push_back(1);
        out.insert(out.end(), a.begin(), a.end());
        break;
      }
      case IndexSyntax::octets: {
        const bool implied = last && row.implied;
        const std::optional<std::uint32_t> fixed = implied ? std::nullopt : object->fixed_size;
        const bool by_type = is_inet_address(*object) && address_type && by_address_type(*address_type);
        Arcs value;
        if (token.bare() && all_digits(token.text) && !brackets) {
          // net-snmp's numbers: "4.192.0.2.1", or the bytes alone where the
          // length is known.
          if (!numeric_part(*tokens, t, implied, fixed, 255, value)) return std::nullopt;
        } else {
          std::optional<Bytes> bytes;
          if (token.quoted() && by_type) {
            bytes = token.text.empty() ? Bytes{} : parse_address(*address_type, token.text);
          } else if (token.quoted() ||
                     (token.form == Token::Form::labelled &&
                      (token.text.empty() || object->display_hint.rfind("1x", 0) != 0))) {
            // Text; or net-snmp's "STRING: " form, which a "1x" hint writes in hex.
            bytes = Bytes(token.text.begin(), token.text.end());
          } else {
            bytes = colon_hex_bytes(token.text);
          }
          if (!bytes) return std::nullopt;
          value.assign(bytes->begin(), bytes->end());
          t += 1;
          if (fixed && value.size() != *fixed) return std::nullopt;
        }
        if (!implied && !fixed) out.push_back(static_cast<std::uint32_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
        break;
      }
      case IndexSyntax::object_id: {
        const bool implied = last && row.implied;
        Arcs value;
        if (token.quoted()) {
          // The dotted numbers in quotes, as this program used to print an
          // OBJECT IDENTIFIER part: no string can stand here.
          if (!token.text.empty()) {
            const auto numbers = parse_dotted(token.text);
            if (!numbers || token.text.front() == '.') return std::nullopt;
            value = *numbers;
          }
          t += 1;
        } else if (brackets) {
          // "[SNMPv2-SMI::internet]", "[ccitt]", "[RFC1213-MIB::ip.24.4]" or dotted numbers;
          // never brackets again, so that reading it goes one level deep at most.
          if (token.form != Token::Form::bare || token.text.find('[') != std::string::npos) return std::nullopt;
          const auto named = store.resolve(token.text);
          if (!named) return std::nullopt;
          value = *named;
          t += 1;
        } else {
          if (!numeric_part(*tokens, t, implied, std::nullopt, 0xFFFFFFFFu, value)) return std::nullopt;
        }
        if (!implied) out.push_back(static_cast<std::uint32_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
        break;
      }
      case IndexSyntax::unusable:
        return std::nullopt;
    }
  }
  if (t != tokens->size()) return std::nullopt;
  return out;
}

}  // namespace mib
