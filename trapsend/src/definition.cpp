/*
 * Turns a notification's name or number, an optional row index and the operator's assignments into
 * the bindings of a notification. define() makes one row per object of the MIB definition, merge()
 * lays the assignments over those rows, objects_to_read() and take_read_values() fill open rows
 * from a device, and prepare() checks the rows and builds the list to send. A row carries a typed
 * value, a read binding or neither, and a typed value wins. Problems end up as text in the
 * results, so a caller has to look at errors and refusals there.
 */
#include "trapsend/definition.h"

#include <algorithm>
#include <utility>

#include "mib/index.h"

namespace trapsend {

namespace {

// SNMPv2-MIB (RFC 3418).
const mib::Arcs kSysUpTime0{1, 3, 6, 1, 2, 1, 1, 3, 0};
const mib::Arcs kSnmpTrapOid0{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};

std::string dotted(const mib::Arcs& arcs) { return mib::dotted(arcs); }

// The value an object that indexes its own row takes from the index: its part
// of the decoded index, for the types whose decoded text a value reads back
// (numbers and labels, addresses); nothing for any other.
std::optional<std::string> value_from_index(const mib::Store& store, const mib::Node& column,
                                            const mib::Arcs& index) {
  const mib::Node* row = store.row_of(column);
  if (row == nullptr) return std::nullopt;
  // The search compares node addresses, so `column` has to come from this same store. In a row
  // indexed by two objects the second one is found at position 1 and takes the second decoded
  // part.
  const std::vector<const mib::Node*>& objects = store.index_objects(*row);
  const auto at = std::find(objects.begin(), objects.end(), &column);
  if (at == objects.end()) return std::nullopt;
  // The part is picked by position, so a decoded index with another number of parts than the row
  // has index objects is dropped.
  const std::optional<std::vector<std::string>> parts = mib::decode_index(store, *row, index);
  if (!parts || parts->size() != objects.size()) return std::nullopt;
  const std::optional<setreq::Type> type = setreq::mib_type(column);
  if (type != setreq::Type::integer && type != setreq::Type::unsigned32 && type != setreq::Type::ip_address)
    return std::nullopt;
  return (*parts)[static_cast<std::size_t>(at - objects.begin())];
}

std::optional<mib::Arcs> resolved(const mib::Store& store, const std::string& text) { return store.resolve(text); }

}  // namespace

// With index 3, linkDown of IF-MIB gives rows for ifIndex.3, ifAdminStatus.3 and ifOperStatus.3.
// ifIndex indexes its own row, so it gets the value 3 here; the other two wait for a typed or a
// read value.
Definition define(const mib::Store& store, std::string_view notification, std::string_view index) {
  Definition d;
  const std::optional<mib::Arcs> arcs = store.resolve(notification);
  if (!arcs || arcs->size() < 2) {
    d.error = "unknown notification: " + std::string(notification);
    return d;
  }
  d.trap_oid = snmp::Oid(*arcs);
  d.node = store.find(*arcs);
  if (d.node == nullptr) {
    // A notification no MIB defines: its number alone, with no objects.
    if (store.lookup(*arcs).node != nullptr && !std::all_of(notification.begin(), notification.end(), [](char c) {
          return c == '.' || (c >= '0' && c <= '9');
        })) {
      // Text with anything but digits and dots is an error when lookup() finds a node for it. A
      // plain number is let through, so that a notification whose MIB is not loaded can still be
      // named.
      d.error = store.format(*arcs) + " is not a notification";
    }
    d.name = dotted(*arcs);
    return d;
  }
  d.name = d.node->module + "::" + d.node->name;
  if (d.node->kind != mib::Kind::notification) {
    d.error = d.name + " is a " + std::string(mib::kind_name(d.node->kind)) + ", not a notification";
    // Cleared so that a caller testing `node` does not take some other kind of object for the
    // definition.
    d.node = nullptr;
    return d;
  }
  for (const std::string& object : d.node->objects) {
    Row row;
    row.from_definition = true;
    const mib::Node* node = store.find(object);
    if (node == nullptr) {
      row.object = object;  // not known: its check says so
    } else if (node->kind == mib::Kind::scalar) {
      row.object = object + ".0";
    } else if (index.empty() || node->kind != mib::Kind::column) {
      row.object = object;  // the check asks for the row's index
    } else {
      row.object = object + "." + std::string(index);
      if (const std::optional<mib::Arcs> instance = resolved(store, row.object)) {
        row.object = store.format(*instance);
        // The instance begins with the column's own arcs and the rest is the index: ifIndex.3 is
        // the 10 arcs of ifIndex, then 3.
        const mib::Arcs tail(instance->begin() + static_cast<std::ptrdiff_t>(node->oid.size()), instance->end());
        row.value = value_from_index(store, *node, tail);
      } else if (d.error.empty()) {
        // The first object the index does not fit sets the error and later ones do not replace it.
        // The row is kept with its unresolved text.
        d.error = "the index " + std::string(index) + " makes no instance of " + object;
      }
    }
    d.rows.push_back(std::move(row));
  }
  return d;
}

// An assignment replaces the type and value of the row for the same instance, or adds a row at the
// end. Names are compared by what they resolve to, so a name and its number meet in one row; text
// that does not resolve matches only the same text. Added rows are searched too, so of two
// assignments to one object the later wins.
void merge(const mib::Store& store, std::vector<Row>& rows, const std::vector<setreq::Assignment>& given) {
  for (const setreq::Assignment& a : given) {
    const std::optional<mib::Arcs> arcs = resolved(store, a.object);
    const auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
      return arcs && r.object != a.object ? resolved(store, r.object) == arcs : r.object == a.object;
    });
    if (same != rows.end()) {
      same->type = a.type;
      same->value = a.value;
      continue;
    }
    Row row;
    row.object = a.object;
    row.type = a.type;
    row.value = a.value;
    rows.push_back(std::move(row));
  }
}

// Rows with a value and rows that do not resolve are left out, so positions in the result do not
// line up with `rows`; take_read_values() therefore matches by OID.
std::vector<snmp::Oid> objects_to_read(const mib::Store& store, const std::vector<Row>& rows) {
  std::vector<snmp::Oid> oids;
  for (const Row& row : rows) {
    if (row.value) continue;
    if (const std::optional<mib::Arcs> arcs = resolved(store, row.object)) oids.emplace_back(*arcs);
  }
  return oids;
}

void take_read_values(const mib::Store& store, std::vector<Row>& rows, const std::vector<snmp::Vb>& values) {
  for (Row& row : rows) {
    if (row.value) continue;
    const std::optional<mib::Arcs> arcs = resolved(store, row.object);
    if (!arcs) continue;
    for (const snmp::Vb& vb : values) {
      if (vb.get_oid().arcs() != *arcs) continue;
      // An exception such as noSuchInstance, or a malformed binding, is not stored, so prepare()
      // reports the row as having no value.
      if (vb.exception() == 0 && !vb.malformed()) row.read = vb;
      break;
    }
  }
}

// All rows are checked even after an error, so that the operator sees every problem at once. Only
// a row's error keeps its binding out of the list; refusals are collected beside it, and `force`
// is passed on for the caller to weigh them.
Prepared prepare(const mib::Store& store, const Definition& definition, const std::vector<Row>& rows,
                 const PrepareOptions& options) {
  Prepared p;
  p.force = options.force;
  if (!definition.error.empty()) p.errors.push_back(definition.error);
  snmp::Vb up{snmp::Oid(kSysUpTime0)};
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, options.uptime);
  snmp::Vb trap{snmp::Oid(kSnmpTrapOid0)};
  trap.set_oid_value(definition.trap_oid);
  // SNMPv2 notifications start with sysUpTime.0 and snmpTrapOID.0 in this order. The replacement
  // of the uptime below relies on it being at the front.
  p.bindings = {up, trap};

  setreq::Options check_options;
  check_options.v1 = options.v1;
  check_options.notification = true;
  for (const Row& row : rows) {
    RowCheck c;
    const std::optional<mib::Arcs> arcs = resolved(store, row.object);
    c.name = arcs ? store.format(*arcs) : row.object;
    if (arcs && *arcs == kSnmpTrapOid0) {
      c.error = c.name + " is the notification itself: name the notification instead";
    } else if (row.value) {
      setreq::Checked checked = setreq::check(store, {row.object, row.type, *row.value}, check_options);
      c.error = std::move(checked.error);
      c.refusals = std::move(checked.refusals);
      c.binding = std::move(checked.binding);
      // A notification carries instances: a column without its row's index
      // is no binding at all, whatever the operator insists.
      if (checked.node != nullptr && checked.node->kind == mib::Kind::column && arcs &&
          arcs->size() == checked.node->oid.size()) {
        c.error = c.name + " is a column: give the index of its row";
        c.refusals.clear();
        c.binding.reset();
      }
    } else if (row.read) {
      if (options.v1 && row.read->get_syntax() == snmp::sNMP_SYNTAX::CNTR64) {
        c.error = "SNMPv1 has no Counter64: " + c.name + " cannot be sent";
      } else {
        c.binding = row.read;
      }
    } else {
      // `node` is set only when `arcs` is, which is why the test below may dereference `arcs`
      // after it.
      const mib::Node* node = arcs ? store.lookup(*arcs).node : nullptr;
      c.error = node != nullptr && node->kind == mib::Kind::column && arcs->size() == node->oid.size()
                    ? c.name + " is a column: give the index of its row"
                    : c.name + " has no value: type one, or read the values from a device";
    }
    if (!c.error.empty()) p.errors.push_back(c.error);
    for (const std::string& r : c.refusals) p.refusals.push_back(r);
    if (c.binding && c.error.empty()) {
      if (arcs && *arcs == kSysUpTime0) {
        p.bindings.front() = *c.binding;  // the uptime given replaces ours
      } else {
        p.bindings.push_back(*c.binding);
      }
    }
    p.rows.push_back(std::move(c));
  }
  return p;
}

}  // namespace trapsend
