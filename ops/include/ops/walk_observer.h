// An optional look at the typed bindings of a walk, beside its lines.
//
// A front end that wants the values themselves (a table view, say) sets the
// observer before it starts the walk's worker; the walk then hands it the
// bindings of each answer that it writes as binding lines. The lines, their
// hand-over and everything else the walk does stay as they are, but for a
// line the observer may add when it can take no more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/vb.h"

namespace ops {

// What the observer says after an answer.
enum class Observed : std::uint8_t {
  more,    // go on
  enough,  // it has seen all it wants: the walk ends after this answer's
           // hand-over, as it does after a stop, with nothing more written
  full,    // it can take no more (a limit): it wrote a line saying why into
           // `lines`, and the walk ends after this answer's hand-over as one
           // that broke off
};

// Called on the worker's thread with the bindings of one answer that became
// binding lines, in their order (the endOfMibView binding is not among them),
// just before that answer's text is handed to append_output; called with an
// empty list for an answer without such bindings. `lines` is that answer's
// text: what the observer appends to it is shown after the binding lines.
using WalkObserver = Observed (*)(const std::vector<snmp::Vb>& bindings, std::u16string& lines);

// One observer for the process, read by each walk when it starts. nullptr (the
// default) means none. Set it only while no walk runs.
void set_walk_observer(WalkObserver observer);
WalkObserver walk_observer();

}  // namespace ops
