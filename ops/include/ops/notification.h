// Sending a notification to a manager's receiver over SNMPv1, SNMPv2c or
// SNMPv3, with its lines told as a run's: a trap is sent once, an inform
// waits for its acknowledgement with the device's time-out and retries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/device.h"
#include "ops/outcome.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "ops/session.h"
#include "snmp/cancel.h"
#include "snmp/snmp.h"
#include "snmp/vb.h"

namespace ops {

enum class NotificationKind { trap, inform };

// An SNMPv2 notification as an SNMPv1 Trap-PDU (RFC 3584 3.2).
struct V1Trap {
  snmp::V1TrapFields fields;
  std::vector<snmp::Vb> bindings;
  std::string error;  // why it cannot be one (empty when it can)
};

// From the bindings of the SNMPv2 form (sysUpTime.0, snmpTrapOID.0, ...):
// - a standard trap (snmpTraps.1 to .6: coldStart ... egpNeighborLoss) is
//   generic-trap 0 to 5, specific-trap 0, enterprise the value of
//   snmpTrapEnterprise.0 when the bindings hold it, else snmpTraps;
// - any other is enterpriseSpecific (6) with the last arc as specific-trap and
//   the rest as enterprise, the next-to-last arc left out too when it is 0;
// - time-stamp is sysUpTime.0's value, agent-addr `agent_address`;
// - the bindings are the others, without sysUpTime.0, snmpTrapOID.0 and the
//   snmpTrapEnterprise.0 taken as the enterprise.
// SNMPv1 has no Counter64: a binding of one is an error (the notification
// does not go out without it).
V1Trap to_v1(const std::vector<snmp::Vb>& bindings, const std::array<std::uint8_t, 4>& agent_address);

// "coldStart", "warmStart", "linkDown", "linkUp", "authenticationFailure",
// "egpNeighborLoss", "enterpriseSpecific"; "" for another number.
const char* generic_trap_name(std::int32_t generic);

struct Notification {
  NotificationKind kind = NotificationKind::trap;
  std::string name;                // what the header calls it: "IF-MIB::linkDown"
  std::vector<snmp::Vb> bindings;  // the SNMPv2 form: sysUpTime.0, snmpTrapOID.0, ...
  // SNMPv1: the Trap-PDU's agent-addr; nothing: the address this host sends
  // to the device from.
  std::optional<std::array<std::uint8_t, 4>> agent_address;
  // The engine SNMPv3 traps come from (needed for them).
  std::optional<LocalEngine> engine;
};

// Sends the notification to the device (its address, port, version,
// credentials, time-out and retries) and hands its lines to `deliver` as
// blocks of result lines: the header ("Trap IF-MIB::linkDown to
// 127.0.0.1:162 SNMPv2c"), the community, SNMPv3 security or SNMPv1 fields, a
// line per binding sent; then "Trap sent.", "Inform acknowledged." or the
// error line. `deliver` answers true when a stop was asked for. The outcome:
// answered once sent (an inform: acknowledged), stopped when Stop ended the
// wait, failed otherwise (an inform not acknowledged: its time-out), with the
// reason of a failed SNMPv3 inform in plain words.
Outcome send_notification(const Device& device, const Notification& notification,
                             const std::shared_ptr<snmp::Cancel>& cancel,
                             const std::function<bool(Block)>& deliver);

}  // namespace ops
