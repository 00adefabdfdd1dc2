// The object a pasted text names, as an operator pastes it: a name in any
// case ("ifdescr", "IF-MIB::IFDESCR"), a name with an index ("ifDescr.3"),
// an OID of an instance ("1.3.6.1.2.1.2.2.1.2.3", found by its longest known
// prefix), or a whole result line ("Oid = ...  Value = ...").
#pragma once

#include <optional>
#include <string_view>

#include "mib/store.h"

namespace mib {

// The node and the arcs after it; nothing when the text names no known
// object. A name the store knows in that case wins over one in another case;
// of several in other cases the first in OID order. An index that does not
// fit the object leaves the object alone, with no index.
std::optional<Lookup> find_pasted(const Store& store, std::string_view text);

}  // namespace mib
