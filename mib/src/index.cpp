/*
 * Converts the index part of an instance OID to readable text and back, led by the index objects
 * of the table row. decode_index walks arcs and objects together and makes one text part per
 * object; index_text joins the parts with dots. encode_index splits typed text with tokens_of and
 * walks the tokens along the same objects to rebuild the arcs. Both directions remember the latest
 * InetAddressType value, which decides how a following InetAddress is written. Quoting, escapes
 * and length rules must stay in step between the two, or text shown by one would not be read by
 * the other.
 */
#include "mib/index.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "address.h"

namespace mib {
namespace {

// Grouped by how a value lies in the OID: a number is one arc, an IP address four, while octets
// and object identifiers vary in length.
enum class IndexSyntax { number, ip_address, octets, object_id, unusable };

// Types not listed, Counter64 among them, are unusable, and a row indexed by one is shown as plain
// dotted arcs.
IndexSyntax index_syntax(const Node& object) {
  const std::string& s = object.syntax;
  if (s == "INTEGER" || s == "Integer32" || s == "Unsigned32" || s == "Gauge32" || s == "Counter32" ||
      s == "TimeTicks") {
    return IndexSyntax::number;
  }
  if (s == "IpAddress") return IndexSyntax::ip_address;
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

// Picks a form that encode_index can read back: colon hex, quoted text, or an escape for a single
// byte.
std::string string_text(const Node& object, const Bytes& bytes, bool implied) {
  // A hint starting with "1x" asks for hex even if the bytes happen to be printable: 0x41 0x42
  // gives 41:42, not "AB". A lone byte has no colon to show that it is hex, so it goes on to the
  // quoted forms.
  if (object.display_hint.rfind("1x", 0) == 0 && bytes.size() >= 2) return colon_hex(bytes);
  // Single quotes show that the string is IMPLIED, double quotes that it is not; tokens_of accepts
  // both alike.
  if (printable(bytes)) return quoted(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                      implied ? '\'' : '"');
  if (bytes.size() >= 2) return colon_hex(bytes);
  // Reached only with exactly one unprintable byte, since an empty value was printable and longer
  // ones have returned. Byte 7 gives "\x07".
  return std::string("\"\\x") + hex_digits[bytes[0] >> 4] + hex_digits[bytes[0] & 0xF] + '"';
}

// The address types whose addresses are written as text.
bool by_address_type(std::int64_t type) {
  return type == ipv4 || type == ipv6 || type == ipv4z || type == ipv6z || type == dns;
}

// Gives the address in network byte order: 4 bytes for ipv4, 16 for ipv6, 4 more with a zone, or
// the characters of a DNS name.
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
    if (inet_pton(AF_INET6, host.c_str(), out.data()) != 1) return std::nullopt;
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

// One part of a typed index: a bare word or a quoted text (quotes removed,
// escapes undone).
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits at the dots outside quotes: 1."a.b".up gives three tokens, the middle one being a.b. An
// empty bare word or a trailing dot fails the whole text, while an empty quoted token is allowed.
std::optional<std::vector<Token>> tokens_of(std::string_view text) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (true) {
    Token t;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i++];
      t.quoted = true;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i++];
        if (c == quote) {
          closed = true;
          break;
        }
        if (c != '\\') {
          t.text.push_back(c);
          continue;
        }
        // A backslash as the last character has nothing to escape.
        if (i >= text.size()) return std::nullopt;
        const char e = text[i++];
        if (e == 'x') {
          if (i + 2 > text.size()) return std::nullopt;
          const auto digit = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
          };
          const int hi = digit(text[i]), lo = digit(text[i + 1]);
          if (hi < 0 || lo < 0) return std::nullopt;
          t.text.push_back(static_cast<char>(hi * 16 + lo));
          i += 2;
        } else {
          // Any other escaped character stands for itself, so \n is the letter n and not a line
          // break.
          t.text.push_back(e);
        }
      }
      if (!closed) return std::nullopt;
      // Only a dot or the end may follow a closing quote; "ab"c is refused.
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

std::optional<std::uint32_t> plain_number(const std::string& text) {
  // Ten digits hold the largest arc, 4294967295, and keep the 64-bit sum from overflowing.
  // 4294967296 passes here and is refused by the range test below.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Each part has one or two digits, so "a:0b" gives 10 and 11, and "7f" without a colon is a single
// byte.
std::optional<Bytes> colon_hex_bytes(const std::string& text) {
  Bytes out;
  std::size_t i = 0;
  // The comparison is <= so that a colon at the very end leads to one more round, which sees the
  // empty part and refuses the text.
  while (i <= text.size()) {
    const std::size_t colon = text.find(':', i);
    const std::string part = text.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
    if (part.empty() || part.size() > 2) return std::nullopt;
    unsigned v = 0;
    for (char h : part) {
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
      else return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(v));
    if (colon == std::string::npos) break;
    i = colon + 1;
  }
  return out;
}

}  // namespace

// All or nothing: an index object that is null or unusable, or arcs that do not fit, give no
// result at all.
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
    // `at` is kept from passing arcs.size(), so this subtraction cannot wrap.
    const std::size_t left = arcs.size() - at;
    switch (index_syntax(*object)) {
      case IndexSyntax::number:
        if (left < 1) return std::nullopt;
        parts.push_back(number_text(*object, arcs[at]));
        if (is_address_type(*object)) address_type = arcs[at];
        at += 1;
        break;
      case IndexSyntax::ip_address: {
        if (left < 4) return std::nullopt;
        std::string text;
        for (std::size_t k = 0; k < 4; ++k) {
          if (arcs[at + k] > 255) return std::nullopt;
          if (k != 0) text.push_back('.');
          text += std::to_string(arcs[at + k]);
        }
        parts.push_back(std::move(text));
        at += 4;
        break;
      }
      case IndexSyntax::octets:
      case IndexSyntax::object_id: {
        const bool octets = index_syntax(*object) == IndexSyntax::octets;
        // IMPLIED concerns the last index object only, since without a length the value has to run
        // to the end of the OID.
        const bool implied = last && row.implied;
        std::size_t count = 0;
        if (implied) {
          count = left;
        } else if (octets && object->fixed_size) {
          count = *object->fixed_size;
        } else {
          if (left < 1) return std::nullopt;
          // With neither IMPLIED nor a fixed size, the first arc is the length: 3 97 98 99 is
          // "abc". An IMPLIED or fixed-size string has just 97 98 99.
          count = arcs[at];
          at += 1;
        }
        // Compared with what is left, because at + count could wrap for a huge count where size_t
        // has 32 bits.
        if (count > arcs.size() - at) return std::nullopt;
        if (octets) {
          Bytes bytes;
          bytes.reserve(count);
          for (std::size_t k = 0; k < count; ++k) {
            if (arcs[at + k] > 255) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(arcs[at + k]));
          }
          if (is_inet_address(*object) && address_type && by_address_type(*address_type)) {
            // An address that does not fit its type is hex, never a quoted text,
            // so that a quoted text after an address type is always an address.
            const auto address = address_text(*address_type, bytes);
            // An empty value is written as "", since colon hex would leave an empty part that
            // tokens_of refuses.
            parts.push_back(address ? quoted(*address, '"') : bytes.empty() ? "\"\"" : colon_hex(bytes));
          } else {
            parts.push_back(string_text(*object, bytes, implied));
          }
        } else {
          // Quoted because the dots of the OID would otherwise look like separators between parts.
          parts.push_back(quoted(dotted(Arcs(arcs.begin() + static_cast<std::ptrdiff_t>(at),
                                             arcs.begin() + static_cast<std::ptrdiff_t>(at + count))),
                                 '"'));
        }
        at += count;
        break;
      }
      case IndexSyntax::unusable:
        return std::nullopt;
    }
  }
  // Arcs left over mean that the OID does not match the row's index.
  if (at != arcs.size()) return std::nullopt;
  return parts;
}

// Falls back to the plain dotted arcs if decoding fails, so there is a text for each input.
std::string index_text(const Store& store, const Node& row, const Arcs& arcs) {
  const auto parts = decode_index(store, row, arcs);
  if (!parts) return dotted(arcs);
  std::string out;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    if (i != 0) out.push_back('.');
    out += (*parts)[i];
  }
  return out;
}

std::optional<Arcs> encode_index(const Store& store, const Node& row, std::string_view text) {
  if (row.index.empty()) return std::nullopt;
  const std::vector<const Node*>& objects = store.index_objects(row);
  const auto tokens = tokens_of(text);
  if (!tokens) return std::nullopt;
  Arcs out;
  // Counts tokens apart from `i`, because an unquoted IP address uses up four of them for one
  // object.
  std::size_t t = 0;
  std::optional<std::int64_t> address_type;
  for (std::size_t i = 0; i < row.index.size(); ++i) {
    const Node* object = objects[i];
    if (object == nullptr || t >= tokens->size()) return std::nullopt;
    const bool last = i + 1 == row.index.size();
    const Token& token = (*tokens)[t];
    switch (index_syntax(*object)) {
      case IndexSyntax::number: {
        if (token.quoted) return std::nullopt;
        // Digits are tried before labels. A label counts only if its value fits an arc, so a
        // negative one is not found.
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
      case IndexSyntax::ip_address: {
        std::optional<Arcs> a;
        if (token.quoted) {
          a = parse_dotted(token.text);
          t += 1;
        } else if (t + 4 <= tokens->size()) {
          // tokens_of has cut an unquoted address at its dots, so four tokens are joined again:
          // 10.0.0.1.7 is an address followed by the number 7. With fewer than four left, `a`
          // stays empty and is refused below.
          a = Arcs{};
          for (std::size_t k = 0; k < 4; ++k) {
            const Token& p = (*tokens)[t + k];
            const auto v = p.quoted ? std::nullopt : plain_number(p.text);
            if (!v) return std::nullopt;
            a->push_back(*v);
          }
          t += 4;
        }
        if (!a || a->size() != 4) return std::nullopt;
        for (std::uint32_t v : *a) {
          if (v > 255) return std::nullopt;
        }
        out.insert(out.end(), a->begin(), a->end());
        break;
      }
      case IndexSyntax::octets:
      case IndexSyntax::object_id: {
        const bool octets = index_syntax(*object) == IndexSyntax::octets;
        Arcs value;
        if (octets) {
          std::optional<Bytes> bytes;
          const bool by_type = is_inet_address(*object) && address_type && by_address_type(*address_type);
          // decode_index writes an empty address as "", which parse_address would refuse for the
          // numeric types, so it is taken here.
          if (token.quoted && by_type && token.text.empty()) {
            bytes = Bytes{};
          } else if (token.quoted && by_type) {
            bytes = parse_address(*address_type, token.text);
            // After a known address type, quoted text must be an address of that type; it is not
            // taken as raw characters instead.
            if (!bytes) return std::nullopt;
          }
          // Otherwise the characters of a quoted token are the bytes, and an unquoted token must
          // be colon hex.
          if (!bytes && token.quoted) bytes = Bytes(token.text.begin(), token.text.end());
          if (!bytes && !token.quoted) bytes = colon_hex_bytes(token.text);
          if (!bytes) return std::nullopt;
          value.assign(bytes->begin(), bytes->end());
        } else {
          if (!token.quoted) return std::nullopt;
          // Dotted numbers, as many as the text holds (the OID as a whole is
          // the caller's to bound).
          std::string_view rest = token.text;
          // An empty text skips the loop and gives an OID of no arcs.
          while (!rest.empty()) {
            const std::size_t dot = rest.find('.');
            const auto arc = plain_number(std::string(rest.substr(0, dot)));
            if (!arc) return std::nullopt;
            value.push_back(*arc);
            if (dot == std::string_view::npos) break;
            rest.remove_prefix(dot + 1);
            // A dot was just removed, so nothing after it means that the text ended in a dot.
            if (rest.empty()) return std::nullopt;
          }
        }
        t += 1;
        // The same three cases as in decode_index: "abc" becomes 97 98 99 if IMPLIED or of fixed
        // size 3, and 3 97 98 99 otherwise. A fixed size sends no length, so a value of another
        // size would shift what follows and is refused.
        if (last && row.implied) {
          // no length: the rest of the OID is the value
        } else if (octets && object->fixed_size) {
          if (value.size() != *object->fixed_size) return std::nullopt;
        } else {
          out.push_back(static_cast<std::uint32_t>(value.size()));
        }
        out.insert(out.end(), value.begin(), value.end());
        break;
      }
      case IndexSyntax::unusable:
        return std::nullopt;
    }
  }
  // Tokens left over mean that more parts were typed than the row has index objects.
  if (t != tokens->size()) return std::nullopt;
  return out;
}

}  // namespace mib
