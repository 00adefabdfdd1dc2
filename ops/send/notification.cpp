// Notifications sent: the SNMPv1 form of an SNMPv2 notification, and the run
// that sends one and writes its lines.
#include "ops/notification.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <variant>

#include "../v3/v3_lines.h"
#include "lines.h"
#include "ops/destination.h"
#include "ops/numbers.h"
#include "ops/v3/failure.h"
#include "ops/v3/usm_setup.h"
#include "ops/widen.h"
#include "snmp/device_address.h"
#include "snmp/status.h"

namespace ops {

namespace {

// SNMPv2-MIB (RFC 3418) and SNMP-COMMUNITY-MIB (RFC 3584).
const std::vector<std::uint32_t> kSysUpTime0{1, 3, 6, 1, 2, 1, 1, 3, 0};
// Its value decides the trap numbers in to_v1; the binding itself is then left out of the
// Trap-PDU.
const std::vector<std::uint32_t> kSnmpTrapOid0{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
// Optional binding that gives a standard trap its enterprise; with any other trap it stays an
// ordinary binding.
const std::vector<std::uint32_t> kSnmpTrapEnterprise0{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
// Prefix of the six standard traps, 1.3.6.1.6.3.1.1.5.1 to 1.3.6.1.6.3.1.1.5.6. It is also the
// enterprise of a standard trap that brings none of its own.
const std::vector<std::uint32_t> kSnmpTraps{1, 3, 6, 1, 6, 3, 1, 1, 5};
// Highest generic-trap number, and so also the last index of the table in generic_trap_name.
constexpr std::int32_t kEnterpriseSpecific = 6;

// The exception is tested first, so a binding that carries one counts as having no OID. The
// pointer reaches into vb and must not be used after vb is gone.
const snmp::Oid* oid_value(const snmp::Vb& vb) {
  return vb.exception() == 0 ? std::get_if<snmp::Oid>(&vb.value()) : nullptr;
}

}  // namespace

// The number is the index: 0 gives coldStart, 3 linkUp, 6 enterpriseSpecific. A number outside 0
// to 6 gives an empty text, not a null pointer.
const char* generic_trap_name(std::int32_t generic) {
  static constexpr const char* kNames[] = {"coldStart", "warmStart", "linkDown", "linkUp", "authenticationFailure",
                                           "egpNeighborLoss", "enterpriseSpecific"};
  return generic >= 0 && generic <= kEnterpriseSpecific ? kNames[generic] : "";
}

// Works in two passes: the first finds the special bindings wherever they stand in the list, the
// second copies the rest in order. A failure sets error and returns at once, with fields and
// bindings possibly half filled, so a caller must test error before using them, as
// send_notification does.
V1Trap to_v1(const std::vector<snmp::Vb>& bindings, const std::array<std::uint8_t, 4>& agent_address) {
  V1Trap t;
  t.fields.agent_address = agent_address;
  const snmp::Oid* trap_oid = nullptr;
  const snmp::Vb* enterprise = nullptr;
  for (const snmp::Vb& vb : bindings) {
    const std::vector<std::uint32_t>& name = vb.get_oid().arcs();
    // The first snmpTrapOID.0 that holds an OID wins. One of another type leaves the pointer null,
    // so a later one can still serve.
    if (name == kSnmpTrapOid0 && trap_oid == nullptr) {
      trap_oid = oid_value(vb);
    } else if (name == kSysUpTime0 && vb.exception() == 0) {
      // A value of another type is passed over; of several usable ones the last counts.
      if (const auto* ticks = std::get_if<std::uint32_t>(&vb.value())) t.fields.time_stamp = *ticks;
    } else if (name == kSnmpTrapEnterprise0 && enterprise == nullptr && oid_value(vb) != nullptr) {
      // Keeps the binding and not just its OID, so that the copying pass can recognise this very
      // element by its address.
      enterprise = &vb;
    }
  }
  // Two numbers are the least that leave an enterprise once the last one is split off below.
  if (trap_oid == nullptr || trap_oid->len() < 2) {
    t.error = "the notification has no snmpTrapOID.0 an SNMPv1 trap can be made of";
    return t;
  }
  const std::vector<std::uint32_t>& arcs = trap_oid->arcs();
  // The size is compared first: that keeps std::equal within arcs and rules out longer OIDs under
  // the same prefix.
  const bool standard = arcs.size() == kSnmpTraps.size() + 1 &&
                        std::equal(kSnmpTraps.begin(), kSnmpTraps.end(), arcs.begin()) && arcs.back() >= 1 &&
                        arcs.back() <= 6;
  bool enterprise_used = false;
  if (standard) {
    // SNMPv1 counts these from 0 and the OIDs count from 1: linkUp, 1.3.6.1.6.3.1.1.5.4, becomes
    // generic trap 3.
    t.fields.generic_trap = static_cast<std::int32_t>(arcs.back()) - 1;
    t.fields.specific_trap = 0;
    enterprise_used = enterprise != nullptr;
    t.fields.enterprise = enterprise_used ? *oid_value(*enterprise) : snmp::Oid(kSnmpTraps);
  } else {
    // specific-trap is a signed 32-bit number, so 2147483647 is the largest value the cast below
    // can keep.
    if (arcs.back() > 0x7FFFFFFFu) {
      t.error = "the last number of " + trap_oid->get_printable() + " is too large for an SNMPv1 specific-trap";
      return t;
    }
    t.fields.generic_trap = kEnterpriseSpecific;
    t.fields.specific_trap = static_cast<std::int32_t>(arcs.back());
    // The enterprise is the trap OID without its last number, and without a 0 standing just before
    // that. Both 1.3.6.1.4.1.99999.0.7 and 1.3.6.1.4.1.99999.7 give enterprise 1.3.6.1.4.1.99999
    // and specific trap 7.
    std::size_t keep = arcs.size() - 1;
    if (keep >= 2 && arcs[keep - 1] == 0) --keep;
    t.fields.enterprise =
        snmp::Oid(std::vector<std::uint32_t>(arcs.begin(), arcs.begin() + static_cast<std::ptrdiff_t>(keep)));
  }
  for (const snmp::Vb& vb : bindings) {
    const std::vector<std::uint32_t>& name = vb.get_oid().arcs();
    if (name == kSysUpTime0 || name == kSnmpTrapOid0) continue;
    // Dropped only when it has become the enterprise field. The comparison is by address, so a
    // second binding of the same name is still copied.
    if (enterprise_used && &vb == enterprise) continue;
    // One Counter64 refuses the whole trap; leaving just that binding out would send a
    // notification that silently lacks a value.
    if (vb.exception() == 0 && vb.value_syntax() == snmp::sNMP_SYNTAX::CNTR64) {
      t.error = "SNMPv1 has no Counter64: " + vb.get_printable_oid() + " cannot be sent in an SNMPv1 trap";
      return t;
    }
    t.bindings.push_back(vb);
  }
  return t;
}

namespace {

// The lines of one send, handed over block by block.
class SendLines final : public LineWriter {
 public:
  // Only a reference is kept, so the function passed in must outlive this object.
  explicit SendLines(const std::function<bool(Block)>& deliver) : deliver_(deliver) {}
  using LineWriter::add_line;
  using LineWriter::binding_line;

 private:
  bool deliver(Block& block) override { return deliver_(std::move(block)); }
  const std::function<bool(Block)>& deliver_;
};

std::u16string dotted_ip(const std::array<std::uint8_t, 4>& ip) {
  std::string text;
  for (std::size_t i = 0; i < ip.size(); ++i) text += (i ? "." : "") + std::to_string(ip[i]);
  return widen(text);
}

// Two lower-case digits a byte, high half first, without separators: the bytes 0x80 0x0A give
// 800a.
std::u16string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::u16string out;
  for (std::uint8_t b : bytes) {
    out += static_cast<char16_t>(kDigits[b >> 4]);
    out += static_cast<char16_t>(kDigits[b & 0x0F]);
  }
  return out;
}

// The address this host sends from to `to` (the kernel's choice of route); 0.0.0.0
// when it cannot be told, or `to` is an IPv6 host (a Trap-PDU carries IPv4
// only). Nothing is sent to find it.
std::array<std::uint8_t, 4> local_address_towards(const snmp::UdpAddress& to) {
  std::array<std::uint8_t, 4> local{};
  const snmp::IpAddress ip = to.ip().unmapped();
  if (!ip.is_v4()) return local;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return local;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(to.get_port() == 0 ? 162 : to.get_port());
  const std::array<std::uint8_t, 4> bytes = ip.v4_bytes();
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(&peer.sin_addr.s_addr));
  sockaddr_in mine{};
  socklen_t size = sizeof mine;
  // Connecting a UDP socket makes the kernel choose route and source address, which getsockname
  // then reads back. If either call fails, local stays all zero.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size) == 0 && mine.sin_family == AF_INET) {
    // Address bytes lie in network order in the structure, first number first, so they are copied
    // without any conversion.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&mine.sin_addr.s_addr);
    std::copy(bytes, bytes + 4, local.begin());
  }
  ::close(fd);
  return local;
}

// Any value other than the two tested here reads as noAuthNoPriv.
const char16_t* level_name(std::int32_t level) {
  return level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV    ? u"authPriv"
         : level == snmp::SNMP_SECURITY_LEVEL_AUTH_NOPRIV ? u"authNoPriv"
                                                           : u"noAuthNoPriv";
}

}  // namespace

// Checks the inputs first, then shows header and bindings, and only then sends. The early exits go
// through end, which returns outcome as it stands, so result and reason must be set before that
// call; exits that set neither leave the defaults of Outcome.
Outcome send_notification(const Device& device, const Notification& n, const std::shared_ptr<snmp::Cancel>& cancel,
                          const std::function<bool(Block)>& deliver) {
  Outcome outcome;
  SendLines lines(deliver);
  const bool inform = n.kind == NotificationKind::inform;
  const std::u16string_view kind = inform ? u"Inform" : u"Trap";
  // Captures by reference, so it returns a copy of outcome as it is at the moment of the call. The
  // answer of hand_over is dropped because the run ends here anyway.
  const auto end = [&](LineKind line_kind, std::u16string_view line) {
    lines.add_line(line_kind, line);
    (void)lines.hand_over();
    return outcome;
  };
  // The address is read, and a name looked up, as a request's is.
  if (!snmp::parse_device_address(device.address).ok())
    return end(LineKind::warning, address_warning_line(device.address));
  std::u16string problem;
  const std::optional<RequestNumbers> numbers = convert_numbers(device.port, device.timeout, problem);
  if (!numbers) return end(LineKind::warning, problem);
  // Refused ahead of the look-up, so no name is resolved for a request that cannot be sent.
  if (inform && device.version == snmp::version1)
    return end(LineKind::warning, u"SNMPv1 has no inform: nothing was sent.\n");
  const Destination destination =
      find_destination(device.address, static_cast<std::uint16_t>(numbers->port & 0xFFFF),
                       std::chrono::milliseconds(numbers->timeout_ms), cancel.get());
  // Must come before the general test below, or a stop during the look-up would be reported as an
  // unresolved address.
  if (destination.status == Destination::Status::stopped) {
    outcome.result = RunOutcome::stopped;
    return end(LineKind::error, stopped_line());
  }
  if (destination.status != Destination::Status::found) {
    outcome.result = RunOutcome::unresolved;
    outcome.reason = unresolved_sentence(device.address, destination);
    return end(LineKind::warning, widen(destination.reason) + u": nothing was sent.\n");
  }

  Session::Options options;
  options.retries = device.retries;
  options.timeout_hundredths = numbers->timeout_hundredths;
  options.cancel = cancel;
  options.local_engine = n.engine;
  int status = 0;
  const std::unique_ptr<Session> session = Session::open(device, destination.addresses, options, status);
  if (!session) return end(LineKind::warning, session_failure_line(status));

  // What goes out: the SNMPv2 form, or over SNMPv1 its Trap-PDU.
  std::optional<V1Trap> v1;
  if (device.version == snmp::version1) {
    // An agent address given with the notification wins over the local address towards the
    // receiver.
    v1 = to_v1(n.bindings, n.agent_address.value_or(local_address_towards(session->address())));
    if (!v1->error.empty()) return end(LineKind::warning, widen(v1->error + ": nothing was sent.\n"));
  }
  // A reference into v1 or n, not a copy, so v1 must not be changed or reset from here on. The PDU
  // and the binding lines are both made from this one list.
  const std::vector<snmp::Vb>& bindings = v1 ? v1->bindings : n.bindings;
  snmp::Pdu pdu = session->request(bindings.data(), static_cast<int>(bindings.size()));

  const int digit = device.version == snmp::version1 ? 1 : device.version == snmp::version2c ? 2 : 3;
  std::u16string header = std::u16string(kind) + u" " + widen(n.name) + u" to " +
                          widen(snmp::device_with_port(device.address, std::to_string(session->address().get_port()))) +
                          u" SNMPv" +
                          (digit == 2 ? std::u16string(u"2c") : widen(std::to_string(digit)));
  // A trap waits for no answer, so these two numbers are shown for an inform only.
  if (inform) {
    header += u" Retries=" + widen(std::to_string(device.retries)) + u" Timeout=" +
              widen(std::to_string(numbers->timeout_ms)) + u"ms";
  }
  lines.add_line(LineKind::header, header + u"\n");
  if (device.version != snmp::version3) {
    lines.add_line(LineKind::header, community_line(device.masked_community));
  } else {
    const UsmParams& usm = session->usm();
    std::u16string security = u"Security: user " + widen(usm.user_name.get_printable()) + u", " +
                              level_name(usm.security_level);
    // A trap goes out under the sender's own engine, an inform under the receiver's, so the local
    // engine is shown with traps only.
    if (!inform && n.engine) {
      security += u", engine ID " + hex(n.engine->engine_id) + u", boots " + widen(std::to_string(n.engine->boots));
    }
    lines.add_line(LineKind::header, security + u"\n");
  }
  if (v1) {
    const snmp::V1TrapFields& f = v1->fields;
    lines.add_line(LineKind::header, u"Enterprise=" + widen(f.enterprise.get_printable()) + u", Agent Address=" +
                                         dotted_ip(f.agent_address) + u", Generic Trap=" +
                                         widen(std::to_string(f.generic_trap)) + u" (" +
                                         widen(generic_trap_name(f.generic_trap)) + u"), Specific Trap=" +
                                         widen(std::to_string(f.specific_trap)) + u", Time Stamp=" +
                                         widen(std::to_string(f.time_stamp)) + u"\n");
  }
  // Over SNMPv1 this list lacks sysUpTime.0 and snmpTrapOID.0, whose content stands in the line
  // above.
  for (const snmp::Vb& vb : bindings) lines.binding_line(vb);
  // The bindings show while an inform waits for its answer.
  if (lines.hand_over() == Flow::stop) {
    // This stop comes before the send, so no notification has gone out.
    outcome.result = RunOutcome::stopped;
    return end(LineKind::error, stopped_line());
  }

  // After an inform, pdu holds the answer and no longer the request. The trap fields go along over
  // SNMPv1 only.
  status = inform ? session->inform(pdu) : session->trap(pdu, v1 ? &v1->fields : nullptr);
  const std::u16string error_lead = std::u16string(u"SNMP++ ") + std::u16string(kind) + u" Error, ";
  if (status == snmp::SNMP_CLASS_SHUTDOWN) {
    outcome.result = RunOutcome::stopped;
    return end(LineKind::error, stopped_line());
  }
  // A report arrives with a success status, so it must be caught before the plain success test, or
  // an inform the receiver rejected would read as acknowledged.
  if (status == snmp::SNMP_CLASS_SUCCESS && inform && pdu.get_type() == snmp::sNMP_PDU_REPORT) {
    snmp::Vb counter;
    (void)pdu.get_vb(counter, 0);
    outcome.reason = v3_failure_sentence(counter.get_oid());
    return end(LineKind::report, report_line(counter.get_oid()));
  }
  if (status == snmp::SNMP_CLASS_SUCCESS) {
    // For a trap this says only that it was sent: no receiver confirms one.
    outcome.result = RunOutcome::answered;
    return end(LineKind::result, inform ? u"Inform acknowledged.\n" : u"Trap sent.\n");
  }
  // Only an authPriv inform gets this reason, since a wrong privacy pass phrase can look like
  // silence. The empty optional says that no report counter came.
  if (inform && status == snmp::SNMP_CLASS_TIMEOUT && device.version == snmp::version3 &&
      session->usm().security_level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV)
    outcome.reason = v3_failure_sentence(std::nullopt);
  lines.add_line(LineKind::error, error_line_with_code(error_lead, status, &pdu));
  // A receiver that answers an inform with an error-status says which.
  if (const std::u16string why = error_status_line(status, pdu); inform && !why.empty())
    lines.add_line(LineKind::error, why);
  (void)lines.hand_over();
  // No result was set on this path, so the caller sees the default one, with a reason only in the
  // time-out case above.
  return outcome;
}

}  // namespace ops
