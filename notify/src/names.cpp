/*
 * Joins the notification texts to a MIB store, handing out functions that a Naming calls for each
 * OID and binding.
 */
#include "notify/names.h"

#include "present/names.h"

namespace notify {

BindingText format_binding(const mib::Store& store, const snmp::Vb& vb) {
  const snmp::Oid& oid = vb.get_oid();
  // An empty OID is not looked up in the store.
  return {oid.len() > 0 ? present::oid_text(store, vb) : oid.get_printable(), present::value_text(store, vb)};
}

Naming mib_naming(std::shared_ptr<const mib::Store> store) {
  Naming naming;
  if (!store) return naming;
  // Both functions hold the shared pointer by value, so the store lives as long as any copy of the
  // Naming.
  naming.oid = [store](const snmp::Oid& oid) { return oid.len() > 0 ? store->format(oid.arcs()) : std::string(); };
  naming.binding = [store](const snmp::Vb& vb) { return format_binding(*store, vb); };
  return naming;
}

}  // namespace notify
