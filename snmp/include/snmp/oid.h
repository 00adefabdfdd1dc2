// Object identifiers.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snmp {

class Oid {
 public:
  // An empty, invalid OID.
  Oid() = default;
  // Dotted decimal text. Leading, trailing and repeated dots are skipped
  // (".1.3", "1.3.", "1..3" all give 1.3); any other non-digit, or an
  // arc above 2^32-1, makes the OID invalid. The empty text is invalid; a text
  // of dots only is a valid OID of length 0.
  explicit Oid(std::string_view dotted);
  explicit Oid(const char* dotted) : Oid(std::string_view(dotted ? dotted : "")) {}
  explicit Oid(std::vector<std::uint32_t> arcs);

  bool valid() const { return valid_; }
  std::size_t len() const { return arcs_.size(); }
  std::uint32_t operator[](std::size_t i) const { return arcs_[i]; }
  const std::vector<std::uint32_t>& arcs() const { return arcs_; }

  // Arcs in unsigned decimal joined by "."; "" for an empty OID.
  std::string get_printable() const;

  friend bool operator==(const Oid& a, const Oid& b) { return a.valid_ == b.valid_ && a.arcs_ == b.arcs_; }
  // Lexicographic order of the arcs (numeric, not textual).
  friend std::strong_ordering operator<=>(const Oid& a, const Oid& b) { return a.arcs_ <=> b.arcs_; }

 private:
  std::vector<std::uint32_t> arcs_;
  bool valid_ = false;
};

}  // namespace snmp
