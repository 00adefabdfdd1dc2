// A notification made from the MIB's own definition: the NOTIFICATION-TYPE
// (or SMIv1 TRAP-TYPE) names its OBJECTS, an index makes them instances, each
// value is typed by the MIB and checked as a Set's value is (setreq/), or read
// from a device. The bindings go out in the SNMPv2 form (RFC 3416 4.2.6):
// sysUpTime.0, snmpTrapOID.0, then the objects and any extra ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"
#include "setreq/value.h"
#include "snmp/oid.h"
#include "snmp/vb.h"

namespace trapsend {

// One binding as the operator sees it and edits it.
struct Row {
  std::string object;  // an instance: a name ("IF-MIB::ifIndex.3") or dotted numbers
  setreq::Type type = setreq::Type::from_mib;
  std::optional<std::string> value;  // as typed; nothing: not given
  std::optional<snmp::Vb> read;      // the value read from a device, used when none is typed
  bool from_definition = false;      // one of the notification's OBJECTS, not an extra binding
};

struct Definition {
  snmp::Oid trap_oid;
  std::string name;                 // "IF-MIB::linkDown", or dotted when no MIB names it
  const mib::Node* node = nullptr;  // the notification's node, when the MIB knows one
  std::vector<Row> rows;            // its OBJECTS as instances, in order
  // Why nothing can be sent: an unknown name, a node that is no notification,
  // an index that makes no instance of an object (empty when none).
  std::string error;
};

// `notification`: "IF-MIB::linkDown", "linkDown" or dotted numbers (a
// notification no MIB defines has no objects). `index`: the instance of the
// objects that are columns, in any form an index takes after a column ("3",
// `"test-user"`); a scalar object is always its instance .0. An object that
// is an INDEX of its own row gets its value from the index (ifIndex.3 is 3).
Definition define(const mib::Store& store, std::string_view notification, std::string_view index);

// The operator's bindings merged into the rows: one naming a row's object (by
// name or by number) gives that row its type and value; any other is added
// after the rows, in the order given.
void merge(const mib::Store& store, std::vector<Row>& rows, const std::vector<setreq::Assignment>& given);

// The objects of the rows that have no value typed: what one Get reads.
std::vector<snmp::Oid> objects_to_read(const mib::Store& store, const std::vector<Row>& rows);
// The values of that Get put into their rows (by OID). An exception leaves a
// row without its value.
void take_read_values(const mib::Store& store, std::vector<Row>& rows, const std::vector<snmp::Vb>& values);

struct PrepareOptions {
  bool v1 = false;     // sent as an SNMPv1 Trap-PDU: no Counter64
  bool force = false;  // send what the MIB refuses (the MIB may be wrong)
  // sysUpTime.0, unless a row gives it: our own uptime, in hundredths.
  std::uint32_t uptime = 0;
};

// What a row makes, and what stands against it.
struct RowCheck {
  std::optional<snmp::Vb> binding;
  std::string name;                   // the object as the MIB names it
  std::string error;                  // always stops the notification
  std::vector<std::string> refusals;  // the MIB's objections (--force sends them)
};

struct Prepared {
  std::vector<snmp::Vb> bindings;  // sysUpTime.0, snmpTrapOID.0, then each row's
  std::vector<RowCheck> rows;      // one for each row, in their order
  // Every error and refusal, each naming its object, in the rows' order.
  std::vector<std::string> errors;
  std::vector<std::string> refusals;
  bool force = false;
  bool sendable() const { return errors.empty() && (force || refusals.empty()); }
};

// Checks every row and makes the bindings. Nothing is sent when sendable() is
// false: a row with no value (neither typed nor read), a value that is no
// value of its type, an unknown object, snmpTrapOID.0 given as a row (it is
// the notification itself), the definition's error; and, unless forced, what
// the MIB refuses.
Prepared prepare(const mib::Store& store, const Definition& definition, const std::vector<Row>& rows,
                 const PrepareOptions& options);

}  // namespace trapsend
