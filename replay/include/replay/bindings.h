// Snapshot bindings beside the engine's, and how a front end shows them.
#pragma once

#include <string>
#include <vector>

#include "mib/store.h"
#include "snapshot/compare.h"
#include "snapshot/snapshot.h"
#include "snmp/vb.h"

namespace replay {

snapshot::Binding from_vb(const snmp::Vb& vb);
snmp::Vb to_vb(const snapshot::Binding& binding);

// A walk's bindings as a snapshot: in OID order, one binding an OID, the
// endOfMibView that closes a walk left out.
snapshot::Snapshot snapshot_of(const std::vector<snmp::Vb>& bindings);

// The one place a snapshot's value is turned into text for people (the
// comparison's lines, its window and CSV): the value as the result lines print
// it, on one line (present::one_line_value): a hex dump as its hex pairs,
// line feeds as "\n".
std::string display_value(const snapshot::Binding& binding);
// The OID as MODULE::name.index by the store's longest known prefix, or dotted.
std::string display_name(const mib::Store& names, const snapshot::Oid& oid);

// What the MIB tells the comparison: whether an object's syntax always moves
// (Counter32, Counter64, TimeTicks), and whether its value is an InetAddress.
std::function<bool(const snapshot::Oid&)> moving_syntax(std::shared_ptr<const mib::Store> names);
std::function<bool(const snapshot::Oid&)> inet_address(std::shared_ptr<const mib::Store> names);

}  // namespace replay
