// A block's lines in names form, as every front end shows them when asked:
// each binding's line or lines become one line in names form
// (present::binding_line), a line of the run's own with an OID (an end of
// the view) names it, every other line stays as it is.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "mib/store.h"
#include "ops/result_lines.h"
#include "present/names.h"

namespace run {

struct NamedLine {
  std::u16string text;
  ops::LineKind kind = ops::LineKind::text;
  std::int32_t binding = ops::kNoBinding;  // as ops::Line
};

// One binding's line in names form.
std::u16string named_binding_line(const mib::Store& store, const snmp::Vb& vb, present::Form form);
// A line that is no binding's: one with an OID of its own named, any other as it is.
std::u16string named_other_line(const mib::Store& store, std::u16string_view line);

// `lines` are the block's (ops::split_lines); its bindings are kept.
std::vector<NamedLine> named_lines(const ops::Block& block, std::span<const ops::Line> lines, const mib::Store& store,
                                   present::Form form);

}  // namespace run
