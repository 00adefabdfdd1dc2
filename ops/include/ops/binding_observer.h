// An optional look at every binding a worker writes as a binding line.
//
// A front end that shows lines in another form (names and MIB-formatted values)
// sets the observer once; each worker then hands it every binding just as its
// binding line is written, with the line's text, before the block holding the
// line goes to append_output. The lines themselves stay as they are.
#pragma once

#include <string_view>

#include "snmp/vb.h"

namespace ops {

// Called on the worker's thread; `line` is the binding line exactly as written
// into the block ("Oid = ...  Value = ...", line feed included).
using BindingObserver = void (*)(const snmp::Vb& vb, std::u16string_view line);

// One observer for the process; nullptr (the default) means none.
void set_binding_observer(BindingObserver observer);
BindingObserver binding_observer();

}  // namespace ops
