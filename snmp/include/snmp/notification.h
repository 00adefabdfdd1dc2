// Receiving notifications: SNMPv1 Trap-PDUs (RFC 1157 4.1.6), SNMPv2-Trap-PDUs
// and InformRequest-PDUs (RFC 3416 4.2.6, 4.2.7) over SNMPv1, SNMPv2c and
// SNMPv3 with the user-based security model (RFC 3414).
//
// No sockets here: one datagram goes in; what comes out is the notification
// it carried (every version in the SNMPv2 form, RFC 3584 3.1), or why it was
// refused, and the datagram to send back, if any (the Response to an inform,
// or a Report). The receiver is the authoritative SNMP engine for the informs
// sent to it (its own engine ID, boots and time; discovery answered with a
// Report, the time window checked); a trap is judged with keys localised to
// the engine ID it carries, so no sender needs to be configured.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "snmp/octetstr.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "snmp/vb.h"

namespace snmp {

enum class NotificationKind { trap, inform };

struct Notification {
  int version = 0;  // as on the wire: 0 SNMPv1, 1 SNMPv2c, 3 SNMPv3
  NotificationKind kind = NotificationKind::trap;
  int security_level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;  // SNMPv3
  std::string user;                                         // SNMPv3: the configured user it came under
  std::vector<std::uint8_t> engine_id;                      // SNMPv3: msgAuthoritativeEngineID
  std::vector<std::uint8_t> context_name;                   // SNMPv3
  std::int32_t request_id = 0;                              // 0 for an SNMPv1 trap
  std::int32_t msg_id = 0;                                  // SNMPv3: msgID
  // SNMPv1, SNMPv2c: the community it came with, masked as everywhere (its
  // first character and seven asterisks, "p*******"); the community itself is
  // kept nowhere.
  std::string community;
  // The value of snmpTrapOID.0; invalid when the notification carries none.
  Oid trap_oid;
  // sysUpTime.0, snmpTrapOID.0, then the other bindings. An SNMPv1 trap
  // ends in snmpTrapAddress.0 (its agent address) and snmpTrapEnterprise.0.
  std::vector<Vb> vbs;
};

// Why a datagram was not taken as a notification.
enum class Refusal {
  none,
  undecodable,         // not a message that can be read: BER, version, flags, security model, PDU
  not_notification,    // a readable message of another kind (a request, a response, a report)
  unknown_engine_id,   // SNMPv3 for another engine than this receiver (usmStatsUnknownEngineIDs)
  unknown_user,        // usmStatsUnknownUserNames
  unsupported_level,   // a security level other than the user's (usmStatsUnsupportedSecLevels)
  wrong_digest,        // usmStatsWrongDigests
  not_in_time_window,  // usmStatsNotInTimeWindows
  decryption_error,    // usmStatsDecryptionErrors
  unknown_community,   // SNMPv1, SNMPv2c: a community not among those accepted (snmpInBadCommunityNames)
};

// One SNMPv3 user whose notifications are taken. The name is also the
// security name. A user is held to its level: one with authentication and
// privacy is taken at authPriv only, one with authentication alone at
// authNoPriv only, one with neither at noAuthNoPriv only.
struct NotificationUser {
  OctetStr name;
  int auth_protocol = 1;  // SNMP_AUTHPROTOCOL_*
  int priv_protocol = 1;  // SNMP_PRIVPROTOCOL_*
  OctetStr auth_password;
  OctetStr priv_password;
};

class NotificationEngine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  enum class Outcome {
    notification,  // `notification` holds it
    discovery,     // an engine-ID discovery probe, answered with a Report
    refused,       // `refusal` says why
  };
  struct Result {
    Outcome outcome = Outcome::refused;
    Refusal refusal = Refusal::undecodable;
    Notification notification;
    // Of a refused message, what could be read of it for the operator: its
    // version as on the wire (-1: none could be read) and, for SNMPv3, the
    // msgUserName it came with. Never a community.
    int version = -1;
    std::vector<std::uint8_t> user_name;
    // To send back to the sender when not empty: the Response to an inform,
    // or a Report (discovery, and refused SNMPv3 messages that asked for one).
    std::vector<std::uint8_t> reply;
  };

  // engine_id: this receiver's snmpEngineID (RFC 3411: 5 to 32 bytes);
  // boots: its snmpEngineBoots for this run. Its snmpEngineTime counts the
  // seconds since construction, on `clock` (the steady clock when empty).
  NotificationEngine(std::vector<std::uint8_t> engine_id, std::uint32_t boots, Clock clock = {});
  ~NotificationEngine();
  NotificationEngine(const NotificationEngine&) = delete;
  NotificationEngine& operator=(const NotificationEngine&) = delete;

  // Adds a user; its pass phrases are turned into keys at once (about a
  // megabyte of hashing each). SNMPv3_USM_OK (1400); 1412 or 1413 for a
  // protocol this build does not have (also privacy without authentication);
  // 1401 for an empty pass phrase where a protocol needs one, a name longer
  // than 32 bytes, or a name given twice.
  int add_user(const NotificationUser& user);

  // The communities whose SNMPv1 and SNMPv2c notifications are taken (and
  // informs answered); any other is refused as unknown_community, with no
  // answer. Empty, as at the start: every community is taken.
  void set_communities(std::vector<OctetStr> accepted);

  // Judges one datagram. Not thread-safe: one thread receives.
  Result receive(std::span<const std::uint8_t> datagram);

  const std::vector<std::uint8_t>& engine_id() const;
  std::uint32_t engine_boots() const;
  // Seconds since construction (at most 2^31-1).
  std::uint32_t engine_time() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace snmp
