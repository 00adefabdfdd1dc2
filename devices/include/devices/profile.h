// Devices and credential sets the operator keeps: what they hold, and the
// rules every one of them obeys, whichever front end made it. No secret is
// part of either record: a credential set's community and pass phrases live
// in the desktop's Secret Service (devices/keyring.h), never in these records
// or the file that keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devices {

// A way in: a community (SNMPv1, SNMPv2c) or an SNMPv3 user with its
// protocols. Texts are UTF-8; the protocol names are the browser's own
// ("MD5", ..., "None"; "None", "DES", ..., "AES256").
struct CredentialSet {
  std::string name;
  std::string version = "v2c";  // "v1", "v2c" or "v3"
  // SNMPv3 only.
  std::string user;
  std::string auth_protocol = "MD5";
  std::string priv_protocol = "None";
  // SNMPv2c: sent in front of the community as CONTEXT@community; SNMPv3:
  // the contextName.
  std::string context;

  bool is_v3() const { return version == "v3"; }
  // "noAuthNoPriv", "authNoPriv" or "authPriv", as the protocols make it:
  // authentication "None" is noAuthNoPriv, privacy "None" authNoPriv.
  std::string security_level() const;
  // Which secrets the set needs: the community, or the pass phrases its
  // security level uses.
  bool needs_community() const { return !is_v3(); }
  bool needs_auth_password() const { return is_v3() && auth_protocol != "None"; }
  bool needs_priv_password() const { return needs_auth_password() && priv_protocol != "None"; }

  friend bool operator==(const CredentialSet&, const CredentialSet&) = default;
};

// A device: where it is and how it is reached.
struct Device {
  std::string name;
  // As typed: whatever the window's address field and the command line's
  // ADDRESS take.
  std::string address;
  int port = 161;
  std::string version = "v2c";  // "v1", "v2c" or "v3"
  std::string credentials;      // the name of a credential set; empty: none
  int timeout = 1;              // seconds
  int retries = 1;              // resends after the first request
  // Where it is listed, parts separated by "/": "core/site-a". Empty: at the top.
  std::string group;
  std::string notes;

  friend bool operator==(const Device&, const Device&) = default;
};

// The limits of what a record holds.
inline constexpr std::size_t kMostNameUnits = 79;
inline constexpr std::size_t kMostGroupBytes = 255;
inline constexpr std::size_t kMostNotesBytes = 16 * 1024;
inline constexpr int kMostTimeout = 200;
inline constexpr int kMostRetries = 10;

// What is wrong with a record, in a sentence that names the field (never a
// secret, which a record does not hold); empty when nothing is.
std::string check_set(const CredentialSet& set);
// The same for a device; the address is judged as a run judges it.
std::string check_device(const Device& device);

// The parts of a group: "core/site-a" gives "core", "site-a"; white space
// around a part and empty parts are dropped.
std::vector<std::string> group_parts(std::string_view group);
// The same group written as it is kept: the parts joined by "/".
std::string normal_group(std::string_view group);

// All devices and credential sets, in the order they were added.
struct Book {
  std::vector<CredentialSet> sets;
  std::vector<Device> devices;

  const CredentialSet* find_set(std::string_view name) const;
  CredentialSet* find_set(std::string_view name);
  const Device* find_device(std::string_view name) const;
  Device* find_device(std::string_view name);
  // The devices that use this credential set.
  std::vector<std::string> devices_using(std::string_view set) const;
  // What is wrong with the book as a whole: a name given twice, a device
  // whose set is missing or of another version; empty when nothing is.
  std::string check() const;

  friend bool operator==(const Book&, const Book&) = default;
};

// A device whose version matches its set: SNMPv3 takes an SNMPv3 set, SNMPv1
// and SNMPv2c a community.
bool versions_agree(std::string_view device_version, const CredentialSet& set);

}  // namespace devices
