/*
 * Turns a log entry into text for showing and for export: a block of a header line and one or more
 * lines for each binding, or a single CSV record. Both forms are put together from the same small
 * functions for time, sender, security, kind and trap, so they agree on these. Names come from a
 * Naming, whose two functions may be unset; numeric forms are used then. Nothing here keeps state
 * between calls.
 */
#include "notify/format.h"

#include <ctime>

#include "present/csv.h"
#include "present/result_line.h"
#include "present/text.h"

namespace notify {

namespace {

std::string security_level_text(int level) {
  switch (level) {
    case snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV:
      return "authPriv";
    case snmp::SNMP_SECURITY_LEVEL_AUTH_NOPRIV:
      return "authNoPriv";
    default:
      return "noAuthNoPriv";
  }
}

// Writes the last two digits only, so `v` must not be negative: 7 gives "07", and 123 would give
// "23".
void two_digits(std::string& out, long v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// A piece of a value on one line, by the one-line rule.
void append_clean(std::string& out, std::string_view piece) { present::append_one_line(out, piece); }

}  // namespace

// An unset function is the normal case without a MIB store, not an error.
std::string Naming::oid_text(const snmp::Oid& o) const { return oid ? oid(o) : o.get_printable(); }

BindingText Naming::binding_text(const snmp::Vb& vb) const {
  if (binding) return binding(vb);
  return {vb.get_printable_oid(), vb.get_printable_value()};
}

std::string time_text(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  // Rounded down, not towards zero, so the milliseconds stay within 0 to 999 for a time before
  // 1970 too: -0.25 s is second -1 and 750 ms.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const long millis = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count());
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = text;
  out += '.';
  out += static_cast<char>('0' + millis / 100);
  two_digits(out, millis % 100);
  // The offset is in minutes east of UTC. The sign is written first and then dropped, as
  // two_digits() needs: -12600 s is -210 minutes and gives "-03:30".
  long offset = local.tm_gmtoff / 60;
  out += offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  two_digits(out, offset / 60);
  out += ':';
  two_digits(out, offset % 60);
  return out;
}

std::string sender_text(const Entry& e) { return snmp::endpoint_text(e.sender_ip, e.sender_port); }

std::string security_text(const snmp::Notification& n) {
  // Only the two community-based versions use this; the v3 text has the security level and user
  // instead.
  const std::string community = n.community.empty() ? std::string() : " community " + n.community;
  if (n.version == 0) return "v1" + community;
  if (n.version == 1) return "v2c" + community;
  return "v3 " + security_level_text(n.security_level) + " user " + n.user;
}

std::string kind_text(const snmp::Notification& n) {
  return n.kind == snmp::NotificationKind::inform ? "Inform" : "Trap";
}

std::string trap_text(const snmp::Notification& n, const Naming& naming) {
  // A notification may come without a usable trap OID; the text says so rather than showing an
  // empty name.
  if (!n.trap_oid.valid()) return "(no snmpTrapOID.0)";
  return naming.oid_text(n.trap_oid);
}

bool is_leading_binding(const snmp::Vb& vb) {
  static const std::vector<std::uint32_t> kSysUpTime{1, 3, 6, 1, 2, 1, 1, 3, 0};
  static const std::vector<std::uint32_t> kSnmpTrapOid{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  const std::vector<std::uint32_t>& arcs = vb.get_oid().arcs();
  // The whole OID has to match, with its final instance 0; another instance of the same object is
  // an ordinary binding.
  return arcs == kSysUpTime || arcs == kSnmpTrapOid;
}

std::string header_line(const Entry& e, const Naming& naming) {
  const snmp::Notification& n = e.notification;
  return "Notification " + time_text(e.time) + " from " + sender_text(e) + " " + security_text(n) + " " +
         kind_text(n) + " " + trap_text(n, naming);
}

// Splits the value at line breaks and puts each further line on its own, indented by two spaces.
// "a \r\n  b" gives "a", then an empty piece between \r and \n that is skipped, then "b".
std::string binding_line(const BindingText& b) {
  std::string out = "Oid = ";
  append_clean(out, b.oid);
  out += "  Value = ";
  const std::string_view value = b.value;
  std::size_t start = 0;
  bool first = true;
  // `<=` lets an empty value go round once, and `start` passes the size after the last piece,
  // which ends the loop.
  while (start <= value.size()) {
    std::size_t end = value.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view piece = value.substr(start, end - start);
    start = end + 1;
    // Lines end without white space, as the result lines are shown.
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    // Only continuation lines lose their leading blanks and are skipped when empty; the first
    // piece keeps its place after "Value = " even if nothing is in it.
    if (!first) {
      while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
      if (piece.empty()) continue;
      out += "\n  ";
    }
    first = false;
    append_clean(out, piece);
  }
  while (out.back() == ' ') out.pop_back();  // an empty value: "Value =" ends the line
  out += '\n';
  return out;
}

std::string block(const Entry& e, const Naming& naming) {
  std::string out = header_line(e, naming);
  out += '\n';
  for (const snmp::Vb& vb : e.notification.vbs) out += binding_line(naming.binding_text(vb));
  return out;
}

// The columns have to stay in the order in which csv_row() passes its fields.
std::string csv_header() { return "Time,Sender,Version,Kind,Notification,Bindings\r\n"; }

std::string csv_row(const Entry& e, const Naming& naming) {
  const snmp::Notification& n = e.notification;
  std::string bindings;
  for (const snmp::Vb& vb : n.vbs) {
    // On one line: named as the naming names it, else as the result line
    // shows it on one line (a hex dump as its bytes).
    const BindingText b =
        naming.binding ? naming.binding(vb) : BindingText{vb.get_printable_oid(), present::one_line_value(vb)};
    // All bindings share one CSV field, as "oid = value; oid = value"; a notification without
    // bindings leaves it empty.
    if (!bindings.empty()) bindings += "; ";
    bindings += b.oid;
    bindings += " = ";
    bindings += b.value;
  }
  std::string out;
  present::append_csv_record(out, time_text(e.time), sender_text(e), security_text(n), kind_text(n),
                             trap_text(n, naming), bindings);
  return out;
}

}  // namespace notify
