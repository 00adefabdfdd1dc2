// Names for what the receiver shows, from the MIB store: the one place where
// the front ends turn a notification's OID and bindings into named text.
#pragma once

#include <memory>

#include "mib/store.h"
#include "notify/format.h"

namespace notify {

// A binding by name: "IF-MIB::ifIndex.3" and its value. Every binding a front
// end shows goes through here.
BindingText format_binding(const mib::Store& store, const snmp::Vb& vb);

// OIDs as "MODULE::name.index" and bindings through format_binding; a null
// store gives the numeric forms.
Naming mib_naming(std::shared_ptr<const mib::Store> store);

}  // namespace notify
