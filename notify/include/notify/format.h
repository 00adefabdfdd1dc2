// Notifications as text, the same for the command line and the window:
// the block the command line prints, the fields the window's list shows and
// the CSV it exports. Names come from the front end through a Naming; without
// one, OIDs are dotted numbers and values the engine's printable forms.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "notify/log.h"
#include "snmp/oid.h"
#include "snmp/vb.h"

namespace notify {

// One binding as shown: its OID (by name or number) and its value.
struct BindingText {
  std::string oid;
  std::string value;
};

struct Naming {
  // An OID as text; empty: dotted numbers.
  std::function<std::string(const snmp::Oid&)> oid;
  // A binding as text; empty: dotted OID and the engine's printable value.
  std::function<BindingText(const snmp::Vb&)> binding;

  std::string oid_text(const snmp::Oid& oid) const;
  BindingText binding_text(const snmp::Vb& vb) const;
};

// Local time, ISO 8601 with milliseconds and the UTC offset:
// "2025-03-01T14:05:09.042+01:00".
std::string time_text(std::chrono::system_clock::time_point time);
// "192.0.2.7:49152"
std::string sender_text(const Entry& entry);
// "v1 community p*******", "v2c community p*******" (masked), "v3 authPriv user alice"
std::string security_text(const snmp::Notification& n);
// "Trap" or "Inform"
std::string kind_text(const snmp::Notification& n);
// The notification's OID (snmpTrapOID.0's value), or "(no snmpTrapOID.0)".
std::string trap_text(const snmp::Notification& n, const Naming& naming);

// Whether a binding is one every SNMPv2 notification starts with,
// sysUpTime.0 or snmpTrapOID.0: a summary leaves them out.
bool is_leading_binding(const snmp::Vb& vb);

// "Notification TIME from SENDER SECURITY KIND OID", no line end.
std::string header_line(const Entry& entry, const Naming& naming);
// "Oid = OID  Value = VALUE", the binding line of the result lines, with a
// line end. A value of several lines (a hex dump, a text with line breaks)
// goes on in lines of its own indented by two spaces, so that no line of a
// value can pass for the start of a block or a binding; other control
// characters by the one-line rule (present/text.h).
std::string binding_line(const BindingText& binding);
// The header line and one binding line per binding, each ended by a line feed.
std::string block(const Entry& entry, const Naming& naming);

// CSV (present/csv.h): the header row, and one row per notification: time,
// sender, version, kind, notification, bindings (each "OID = VALUE", joined
// by "; ", each value on one line).
std::string csv_header();
std::string csv_row(const Entry& entry, const Naming& naming);

}  // namespace notify
