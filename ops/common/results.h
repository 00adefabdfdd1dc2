// The result lines of Get, GetNext and GetBulk, written from an answer the
// same way over SNMPv2c and SNMPv3.
#pragma once

#include <string>

#include "snmp/pdu.h"
#include "snmp/vb.h"

namespace ops {

// Every binding: number line, binding line, syntax line and, for an
// exception, the exception line.
void write_get_results(const snmp::Pdu& answer, std::u16string& out);

// The binding line of the first binding only; an answer without any shows the
// request's own binding, with no value.
void write_get_next_result(const snmp::Pdu& answer, const snmp::Vb& request_vb, std::u16string& out);

// Every binding, an end of the view as its end-of-view line; the list is not
// cut after an end of the view.
void write_get_bulk_results(const snmp::Pdu& answer, std::u16string& out);

}  // namespace ops
