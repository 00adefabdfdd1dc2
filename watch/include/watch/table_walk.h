// A table walked again, apart from run control: what a table window that
// refreshes itself reads, with the device's settings kept from its first walk
// and no lines for the main window's panes.
#pragma once

#include <memory>

#include "run/table.h"
#include "snmp/cancel.h"
#include "watch/target.h"

namespace watch {

// Walks the shape's node at the target (GetBulk; GetNext over SNMPv1) until
// the walk leaves the table, the view ends, an OID does not increase, a
// request fails, the table reaches its limits or `cancel` is triggered (the
// wait of a request in progress ends at once). The table of the bindings
// read, its end (run::set_table_end) saying how the walk ended; a failed
// walk's error line is the reason ("SNMP++: SNMP request timed out (-5)").
run::Table walk_table(const Target& target, run::TableShape shape, std::shared_ptr<snmp::Cancel> cancel = nullptr);

}  // namespace watch
