#include "mib/index.h"

#include <string_view>

namespace mib {
namespace {

enum class IndexSyntax { number, ip_address, octets, object_id, unusable };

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

std::string octets_text(const Arcs& arcs, std::size_t from, std::size_t count) {
  bool printable = count > 0;
  for (std::size_t i = 0; i < count && printable; ++i) {
    printable = arcs[from + i] >= 0x20 && arcs[from + i] <= 0x7E;
  }
  std::string out;
  if (printable || count == 0) {
    out.push_back('"');
    for (std::size_t i = 0; i < count; ++i) {
      const char c = static_cast<char>(arcs[from + i]);
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
    return out;
  }
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out.push_back(':');
    out.push_back(hex[(arcs[from + i] >> 4) & 0xF]);
    out.push_back(hex[arcs[from + i] & 0xF]);
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> decode_index(const Store& store, const Node& row, const Arcs& arcs) {
  if (row.index.empty()) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t i = 0; i < row.index.size(); ++i) {
    const Node* object = store.find(row.index[i]);
    if (object == nullptr) return std::nullopt;
    const bool last = i + 1 == row.index.size();
    const std::size_t left = arcs.size() - at;
    switch (index_syntax(*object)) {
      case IndexSyntax::number:
        if (left < 1) return std::nullopt;
        parts.push_back(std::to_string(arcs[at]));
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
        std::size_t count = 0;
        if (last && row.implied) {
          count = left;
        } else if (octets && object->fixed_size) {
          count = *object->fixed_size;
        } else {
          if (left < 1) return std::nullopt;
          count = arcs[at];
          at += 1;
        }
        if (count > arcs.size() - at) return std::nullopt;
        if (octets) {
          for (std::size_t k = 0; k < count; ++k) {
            if (arcs[at + k] > 255) return std::nullopt;
          }
          parts.push_back(octets_text(arcs, at, count));
        } else {
          parts.push_back(dotted(Arcs(arcs.begin() + static_cast<std::ptrdiff_t>(at),
                                      arcs.begin() + static_cast<std::ptrdiff_t>(at + count))));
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
    if (i != 0) out.push_back('.');
    out += (*parts)[i];
  }
  return out;
}

}  // namespace mib
