// A variable binding in names form: the OID by name with its index decoded (see
// mib/index.h), the value as the MIB describes it (see mib/value.h), on one
// line by the one-line rule (present/text.h).
#pragma once

#include <string>
#include <string_view>

#include "mib/store.h"
#include "mib/value.h"
#include "snmp/vb.h"

namespace present {

// What the names form may add to a value.
struct Form {
  // The object's UNITS after its value, as net-snmp shows them ("1024 KBytes").
  bool units = false;
};

// The binding's value free of the wire (an exception or no value: Type::null).
mib::Value value_of(const snmp::Vb& vb);

// "MODULE::name.index", e.g. SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3."test-user";
// the dotted numbers when no prefix of the OID is known.
std::string oid_text(const mib::Store& store, const snmp::Vb& vb);

// The value as the MIB describes the binding's object, on one line; for an
// exception or a NULL, the engine's printable value (as the numeric line shows it).
std::string value_text(const mib::Store& store, const snmp::Vb& vb, Form form = {});

// The binding line in names form: "Oid = " + oid_text + "  Value = " + value_text.
// UTF-8, never a line feed.
std::string binding_line(const mib::Store& store, const snmp::Vb& vb, Form form = {});

// A line that starts "Oid = " + dotted OID + "  " (the line of an endOfMibView,
// say) with that OID as oid_text prints it; any other line, or an OID with no
// known name, as it is.
std::string rename_oid_line(const mib::Store& store, std::string_view line);

}  // namespace present
