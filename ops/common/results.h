// The result lines of Get, GetNext and GetBulk, written from an answer the
// same way over SNMPv2c and SNMPv3.
#pragma once

#include <string>
#include <string_view>

#include "snmp/pdu.h"
#include "snmp/vb.h"

namespace ops {

// Every binding: number line, binding line, syntax line and, for an
// exception, the exception line.
void write_get_results(const snmp::Pdu& answer, std::u16string& out);

// The binding line of the first binding only; an answer without any gives the
// empty-answer line with the error lead-in instead (it never shows the
// requested OID as if it were the object found).
void write_get_next_result(const snmp::Pdu& answer, std::u16string_view error_lead_in, std::u16string& out);

// Every binding, an end of the view as its end-of-view line; the list is not
// cut after an end of the view.
void write_get_bulk_results(const snmp::Pdu& answer, std::u16string& out);

}  // namespace ops
