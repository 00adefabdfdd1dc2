// Finding the agents among many addresses: one socket, the requests sent at a
// bounded rate and waited for side by side. Each address gets a Get of the
// system objects (kProbeOids) with each community to try (SNMPv2c, and
// SNMPv1 where asked), and an SNMPv3 engine discovery, which needs no
// credentials; an address whose engine answered then gets the same Get with
// each SNMPv3 user to try. Nothing is sent to an address the targets do not
// name.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discover/targets.h"
#include "ops/v3/usm_setup.h"
#include "snmp/cancel.h"
#include "snmp/ip.h"
#include "snmp/target.h"

namespace discover {

inline constexpr int kDefaultRate = 200;  // requests a second
inline constexpr int kMostRate = 5000;
// sysDescr.0, sysObjectID.0, sysName.0, sysUpTime.0, sysLocation.0: one Get.
inline constexpr std::array<const char*, 5> kProbeOids{"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.5.0",
                                                       "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.6.0"};

// A community to try, under the name of the credential set it comes from.
struct CommunityProbe {
  std::string set;
  snmp::snmp_version version = snmp::version2c;  // version1 or version2c
  std::string community;                         // as sent (a context's "context@" in front)
};

// An SNMPv3 user to try.
struct UserProbe {
  std::string set;
  ops::UsmParams usm;
  std::string context;
};

struct ScanOptions {
  std::vector<CommunityProbe> communities;
  std::vector<UserProbe> users;
  bool engine_discovery = true;
  int rate = kDefaultRate;  // new requests a second, 1 to kMostRate
  // How long a request waits for its answer in all, its one resend included
  // (sent when half of it has passed).
  std::chrono::milliseconds timeout{1000};
  int retries = 1;
  std::uint16_t port = 161;
  // Reverse names of the devices found, each looked up once its probes are
  // over (the system's resolver: hosts file, DNS), at most `names_limit`.
  bool reverse_names = true;
  std::chrono::milliseconds names_limit{1000};
  // Stop: nothing more is sent, what was found stays.
  std::shared_ptr<snmp::Cancel> cancel;
};

// One credential set that was answered.
struct Answered {
  std::string set;
  std::string version;  // "v1", "v2c" or "v3"
  friend bool operator==(const Answered&, const Answered&) = default;
};

// A device that answered something.
struct Device {
  snmp::IpAddress address;
  std::uint16_t port = 161;
  std::string name;  // its reverse name, where the resolver has one
  std::vector<Answered> answered;
  bool engine_answered = false;  // the SNMPv3 engine discovery was answered
  std::vector<std::uint8_t> engine_id;
  // From the first answer that carried them.
  std::string sys_descr;
  std::string sys_object_id;  // dotted
  std::string sys_name;
  std::string sys_location;
  std::optional<std::uint32_t> uptime;  // hundredths of a second
  // From its first send to the first answer it drew.
  std::chrono::milliseconds reply_time{0};

  // An SNMPv3 agent that answered its engine discovery and no credential set.
  bool credentials_unknown() const { return answered.empty() && engine_answered; }
  // "v2c (lab), v3 (admin)", or "SNMPv3, credentials unknown".
  std::string versions() const;
};

struct Progress {
  std::size_t addresses = 0;  // to scan in all
  std::size_t done = 0;       // addresses whose probes are all over
  std::size_t requests = 0;   // requests started (resends not counted)
  std::size_t found = 0;
  std::chrono::milliseconds left{0};  // an estimate
};

class ScanSink {
 public:
  virtual ~ScanSink() = default;
  // A device whose probes (and reverse name) are over, on the scan's thread.
  virtual void found(const Device& device) = 0;
  // Now and then (about every 100 ms), on the scan's thread.
  virtual void progress(const Progress&) {}
};

struct Summary {
  std::size_t addresses = 0;
  std::size_t requests = 0;  // started (each resent at most `retries` times)
  std::size_t datagrams = 0;  // sent, resends included
  std::size_t found = 0;
  std::size_t credentials_unknown = 0;
  bool stopped = false;
  std::chrono::milliseconds took{0};
  // Names of the targets with no address, and why.
  std::vector<std::string> unresolved;
  // SNMPv3 sets not tried: one engine holds one user of a name, so of the
  // sets with the same user name only the first is tried ("SET: ...").
  std::vector<std::string> not_tried;
  std::string error;  // the scan could not start (no socket)
};

// Checks what options cannot work (a rate out of range, an SNMPv3 user that
// cannot be made); empty when none.
std::string check_options(const ScanOptions& options);

// Scans on the calling thread; returns when every probe is over or Stop.
Summary scan(const Targets& targets, const ScanOptions& options, ScanSink& sink);

}  // namespace discover
