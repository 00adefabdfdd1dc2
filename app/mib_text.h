// What the window says about known objects: a node's details for the MIB
// panel, and the status line for an output line.
#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "mib/store.h"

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
QString describe_line(const mib::Store& store, QStringView line);

// The text put into the OID field for a node: a scalar's instance (OID.0),
// any other node's OID.
QString oid_for_field(const mib::Node* node, const mib::Arcs& oid);

// A node's syntax with its textual convention: "OCTET STRING (DisplayString)".
QString syntax_text(const mib::Node& node);

// The OID of a binding line or an end-of-view line ("Oid = 1.3.6.1.2.1.1.5.0  ..."),
// or nothing for a line that names none.
std::optional<mib::Arcs> line_oid(QStringView line);

}  // namespace app
