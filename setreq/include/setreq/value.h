// What an operator asks to set: an object, a type and a value text, turned
// into the binding a SetRequest carries and checked against the MIB first.
//
// The types are net-snmp's TYPE letters (snmpset(1)), so a command line that
// works with snmpset works here; "=" takes the type from the MIB.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"
#include "snmp/vb.h"

namespace setreq {

enum class Type : char {
  integer = 'i',        // INTEGER / Integer32: a number, or an enumeration's label
  unsigned32 = 'u',     // Unsigned32 (sent as Gauge32's tag, which it shares)
  counter32 = 'c',      // Counter32
  gauge32 = 'g',        // Gauge32
  timeticks = 't',      // TimeTicks, in hundredths of a second
  ip_address = 'a',     // IpAddress, a.b.c.d
  oid = 'o',            // OBJECT IDENTIFIER, dotted numbers or a name
  text = 's',           // OCTET STRING from text (its UTF-8 bytes)
  hex = 'x',            // OCTET STRING from hex bytes: "0a1b", "0a 1b", "0:1a:2b"
  decimal_bytes = 'd',  // OCTET STRING from decimal bytes: "10.0.0.1" or "10 0 0 1"
  bits = 'b',           // BITS: names or bit numbers, separated by spaces or commas
  counter64 = 'U',      // Counter64
  from_mib = '=',       // the type the MIB gives the object
};

// The types a front end offers, the MIB's first, each with the text that
// names it ("= the MIB's type", "i INTEGER", ...).
struct TypeChoice {
  Type type;
  const char* text;
};
std::span<const TypeChoice> type_choices();

// The type a TYPE argument names: one of the letters above, exactly.
std::optional<Type> parse_type(std::string_view text);

// The letter of the type a MIB node's syntax calls for: OCTET STRING as text,
// or as hex or decimal bytes when its display hint shows them so; nothing for
// a node that holds no value.
std::optional<Type> mib_type(const mib::Node& node);

// One object to set, as typed.
struct Assignment {
  std::string object;  // dotted numbers or a name: sysContact.0, IF-MIB::ifAdminStatus.3
  Type type = Type::from_mib;
  std::string value;
};

struct Options {
  bool v1 = false;  // the request goes over SNMPv1, which has no Counter64
  // The value goes into a notification, not a SetRequest: the object's access
  // is no matter (a notification's objects are read-only or
  // accessible-for-notify as a rule); everything else is checked the same.
  bool notification = false;
};

// An assignment made into a binding, and what stands against sending it.
struct Checked {
  snmp::Oid oid;                     // valid once the object was found
  const mib::Node* node = nullptr;   // the object's node, when the MIB knows it as one with a value
  std::string name;                  // the object as the MIB names it (MODULE::name.index), else dotted
  std::optional<snmp::Vb> binding;   // the binding to send, when the value could be read at all
  // Why nothing can be sent whatever the operator says: an unknown name, a
  // value that is no value of its type, "=" for an object the MIB does not
  // know. Empty when binding is set.
  std::string error;
  // What the MIB says against the value: a read-only or not-accessible
  // object, a type other than the MIB's, a number outside the enumeration or
  // the ranges, a length outside the sizes, an OID that is no instance. The
  // operator may insist (the MIB may be wrong): --force, or the dialog's box.
  std::vector<std::string> refusals;

  // Whether the binding may be sent: it exists, and nothing is refused or the
  // operator insists.
  bool sendable(bool force) const { return binding.has_value() && (force || refusals.empty()); }
};

Checked check(const mib::Store& store, const Assignment& assignment, const Options& options = {});

// A value as the operator reads it, by what the MIB says of its object
// (present::value_text: an enumeration as label(number), BITS as the names of the
// bits set, octets by their display hint, an OID by name, ...); an exception
// by its name, an empty value as "" (BITS: "(no bit set)"). What the Set window
// and its confirmation show.
std::string display_value(const mib::Store& store, const snmp::Vb& vb);

// The value as text that `type` reads back to the same value (for a field to
// start from the current value); nothing when it cannot be written so.
std::optional<std::string> edit_text(const mib::Store& store, const snmp::Vb& vb, Type type);

}  // namespace setreq
