/*
 * Converts object identifiers between dotted text and a vector of 32-bit arcs. Parsing builds a
 * local list and stores it, together with valid_, only at the end, so rejected text leaves arcs_
 * untouched.
 */
#include "snmp/oid.h"

#include <charconv>
#include <limits>

namespace snmp {

Oid::Oid(std::string_view dotted) {
  if (dotted.empty()) return;  // invalid
  std::vector<std::uint32_t> arcs;
  std::uint64_t arc = 0;
  bool in_arc = false;
  for (char ch : dotted) {
    if (ch == '.') {
      // Leading, trailing and repeated dots are skipped.
      if (in_arc) arcs.push_back(static_cast<std::uint32_t>(arc));
      in_arc = false;
      arc = 0;
      continue;
    }
    if (ch < '0' || ch > '9') return;  // invalid
    arc = arc * 10 + static_cast<std::uint64_t>(ch - '0');
    // Checked after every digit, so arc is at most 4294967295 before the next step and the 64-bit
    // product cannot overflow; 4294967296 is refused.
    if (arc > std::numeric_limits<std::uint32_t>::max()) return;  // invalid
    in_arc = true;
  }
  if (in_arc) arcs.push_back(static_cast<std::uint32_t>(arc));
  arcs_ = std::move(arcs);
  valid_ = true;
}

Oid::Oid(std::vector<std::uint32_t> arcs) : arcs_(std::move(arcs)), valid_(true) {}

std::string Oid::get_printable() const {
  // Each arc takes at most 10 digits and its dot.
  std::string out(arcs_.size() * 11, '\0');
  char* p = out.data();
  char* const end = p + out.size();
  for (std::size_t i = 0; i < arcs_.size(); ++i) {
    if (i != 0) *p++ = '.';
    p = std::to_chars(p, end, arcs_[i]).ptr;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace snmp
