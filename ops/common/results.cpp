/*
 * Appends an answer's bindings to the caller's text as lines. Nothing here looks at the answer's
 * status or type, so the caller must have settled both before.
 */
#include "results.h"

#include <cstdint>

#include "lines.h"

namespace ops {

void write_get_results(const snmp::Pdu& answer, std::u16string& out) {
  snmp::Vb vb;
  for (int i = 0; i < answer.get_vb_count(); ++i) {
    if (!answer.get_vb(vb, i)) break;
    const std::uint32_t syntax = vb.get_syntax();
    // Numbering starts at 0, the binding's own index.
    out += binding_number_line(i);
    out += binding_line(vb);
    out += syntax_line(syntax);
    if (is_exception_syntax(syntax)) out += exception_line(syntax);
  }
}

void write_get_next_result(const snmp::Pdu& answer, std::u16string_view error_lead_in, std::u16string& out) {
  if (answer.vbs().empty()) {
    out += empty_answer_line(error_lead_in);
    return;
  }
  out += binding_line(answer.vbs().front());
}

void write_get_bulk_results(const snmp::Pdu& answer, std::u16string& out) {
  snmp::Vb vb;
  for (int i = 0; i < answer.get_vb_count(); ++i) {
    if (!answer.get_vb(vb, i)) break;
    // Only endOfMibView is treated apart; noSuchObject and noSuchInstance get ordinary binding
    // lines. The end-of-view line does not reach the binding observer.
    out += vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW ? end_of_view_line(vb) : binding_line(vb);
  }
}

}  // namespace ops
