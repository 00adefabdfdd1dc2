// What the window says about known objects: a node's details for the MIB
// panel, and the status line for an output line.
#pragma once

#include <optional>

#include <QString>
#include <QStringView>

class QListWidgetItem;
namespace app {
class ResultPane;
}

#include "mib/store.h"
#include "mib/value.h"

namespace run {
class RunControl;
}

namespace app {

// The details of a node, one fact a line: "MODULE::name", then "OID: ...",
// "Kind: ...", and those of syntax, textual convention, named numbers,
// access, status, units, index objects and description that it has.
QString node_details(const mib::Node& node);
// The same for an arc no module names: its OID and nothing more.
QString arc_details(const mib::Arcs& oid);

// For a binding line ("Oid = 1.3.6.1.2.1.2.2.1.8.3  Value = 1") or an
// end-of-view line: the OID by name, the object's syntax (and textual
// convention), and for a value with named numbers its label, joined by " · ",
// e.g. "IF-MIB::ifOperStatus.3 · INTEGER · up(1)". The dotted OID alone when
// no name is known; empty for a line that names no OID.
// With the line's typed value (from RunControl::line_binding), the value itself as the
// MIB describes it (mib/value.h) takes the label's place, whatever its syntax:
// "SNMPv2-MIB::sysObjectID.0 · OBJECT IDENTIFIER · NET-SNMP-TC::linux".
QString describe_line(const mib::Store& store, QStringView line, const mib::Value* value = nullptr);

// describe_line for a line of the selectable pane, with the typed value the
// latest run of `lines` kept for that line when the item's row shows that
// kept line, in numbers or in names form. A line in names form is read by its name.
QString describe_pane_line(const mib::Store& store, const ResultPane& pane, int row, const run::RunControl& lines);

// The text put into the OID field for a node: a scalar's instance (OID.0),
// any other node's OID.
QString oid_for_field(const mib::Node* node, const mib::Arcs& oid);

// A node's syntax with its textual convention: "OCTET STRING (DisplayString)".
QString syntax_text(const mib::Node& node);

// The OID of a binding line or an end-of-view line ("Oid = 1.3.6.1.2.1.1.5.0  ..."),
// or nothing for a line that names none. With a store, a line in names form
// ("Oid = IF-MIB::ifDescr.3  Value = ...") is read by its name too.
std::optional<mib::Arcs> line_oid(QStringView line, const mib::Store* store = nullptr);

}  // namespace app
