/*
 * Puts result lines into names form: a line that begins a binding is rebuilt from the typed
 * binding, while other text changes only if it starts with an OID.
 */
#include "run/named_lines.h"

#include "present/utf.h"

namespace run {

std::u16string named_binding_line(const mib::Store& store, const snmp::Vb& vb, present::Form form) {
  return present::utf16_invalid_bytes_replaced(present::binding_line(store, vb, form));
}

std::u16string named_other_line(const mib::Store& store, std::u16string_view line) {
  // rfind at position 0 tests the prefix alone, without searching the rest of the line.
  if (line.rfind(u"Oid = ", 0) != 0) return std::u16string(line);
  return present::utf16_invalid_bytes_replaced(
      present::rename_oid_line(store, present::utf8_lone_surrogates_replaced(line)));
}

// The result can be shorter than lines, so indexes into the two differ: bindings 0, kContinues,
// kContinues give one entry.
std::vector<NamedLine> named_lines(const ops::Block& block, std::span<const ops::Line> lines, const mib::Store& store,
                                   present::Form form) {
  std::vector<NamedLine> named;
  named.reserve(lines.size());
  for (const ops::Line& line : lines) {
    // An index outside the block's bindings, such as 2 when it holds two, falls through to
    // renaming by text.
    if (line.binding >= 0 && static_cast<std::size_t>(line.binding) < block.bindings.size()) {
      const snmp::Vb& vb = block.bindings[static_cast<std::size_t>(line.binding)];
      named.push_back({named_binding_line(store, vb, form), line.kind, line.binding});
    } else if (line.binding != ops::kContinues) {  // the binding's one line holds its whole value
      named.push_back({named_other_line(store, line.text), line.kind, line.binding});
    }
  }
  return named;
}

}  // namespace run
