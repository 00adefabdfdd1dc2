/*
 * Holds the rules a credential set, a device and a whole book must meet, with lookups by name and
 * the splitting of group paths. Each check gives an empty text when all is well, else the first
 * reason found, worded for the operator. check_set and check_device look at one record alone;
 * Book::check runs them over the lists and adds what needs the whole book: names used twice, sets
 * that do not exist, versions that clash. Reading and saving a book both pass through Book::check,
 * so a rule added here also refuses files already on disk.
 */
#include "devices/profile.h"

#include <algorithm>
#include <set>
#include <utility>

#include "ops/v3/usm_setup.h"
#include "run/settings.h"
#include "present/utf.h"
#include "snmp/device_address.h"
#include "text.h"

namespace devices {

namespace {

template <std::size_t N>
bool known(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool known_version(std::string_view version) { return version == "v1" || version == "v2c" || version == "v3"; }

// A name: 1 to kMostNameUnits characters of valid UTF-8, no control
// character, no white space at either end.
std::string check_name(std::string_view what, std::string_view name) {
  // Has to come first: front() and back() below may not be called on an empty name.
  if (name.empty()) return std::string(what) + " has no name";
  if (!valid_utf8(name)) return std::string(what) + " name: not valid UTF-8";
  if (utf16_units(name) > kMostNameUnits) return std::string(what) + " name: longer than 79 characters";
  if (has_control(name)) return std::string(what) + " name: holds a control character";
  if (name.front() == ' ' || name.back() == ' ') return std::string(what) + " name: begins or ends with a space";
  return {};
}

// A field that a window field holds: valid UTF-8, at most 79 characters.
std::string check_field(std::string_view what, std::string_view value) {
  // An empty value passes here; a caller that needs one, as for the user name, asks separately.
  if (!valid_utf8(value)) return std::string(what) + ": not valid UTF-8";
  if (utf16_units(value) > kMostNameUnits) return std::string(what) + ": longer than 79 characters";
  if (has_control(value)) return std::string(what) + ": holds a control character";
  return {};
}

}  // namespace

// Derived, not stored, so it cannot disagree with the protocols: SHA with None gives authNoPriv,
// SHA with AES gives authPriv. Without authentication the privacy protocol is not looked at;
// check_set refuses that pair.
std::string CredentialSet::security_level() const {
  if (auth_protocol == "None") return "noAuthNoPriv";
  if (priv_protocol == "None") return "authNoPriv";
  return "authPriv";
}

std::string check_set(const CredentialSet& set) {
  std::string error = check_name("credential set", set.name);
  if (!error.empty()) return error;
  // Put together after the name has passed, so the name quoted in later reasons is known to be
  // printable text.
  const std::string of = "credential set " + set.name + ": ";
  if (!known_version(set.version)) return of + "version \"" + set.version + "\" is not v1, v2c or v3";
  if (!(error = check_field("context", set.context)).empty()) return of + error;
  // The user and protocols of a v1 or v2c set are not checked, as set_json does not write them
  // either.
  if (!set.is_v3()) return {};
  if (set.user.empty()) return of + "SNMPv3 needs a user name";
  if (!(error = check_field("user name", set.user)).empty()) return of + error;
  if (!known(set.auth_protocol, ops::kAuthProtocolNames)) {
    return of + "authentication protocol \"" + set.auth_protocol + "\" is not known";
  }
  if (!known(set.priv_protocol, ops::kPrivProtocolNames)) {
    return of + "privacy protocol \"" + set.priv_protocol + "\" is not known";
  }
  // SNMPv3 has no level with privacy but no authentication, and security_level() would report this
  // pair as noAuthNoPriv, hiding the privacy protocol.
  if (set.auth_protocol == "None" && set.priv_protocol != "None") {
    return of + "privacy needs authentication (noAuthNoPriv has no privacy protocol)";
  }
  return {};
}

std::string check_device(const Device& device) {
  std::string error = check_name("device", device.name);
  if (!error.empty()) return error;
  const std::string of = "device " + device.name + ": ";
  if (device.address.empty()) return of + "no address";
  // The address is read as a run reads it (a name of 253 bytes is longer than a field).
  if (!valid_utf8(device.address)) return of + "address: not valid UTF-8";
  if (has_control(device.address)) return of + "address: holds a control character";
  if (const snmp::ParsedAddress parsed = snmp::parse_device_address(device.address); !parsed.ok()) {
    std::string why = parsed.message;
    // Makes a clause of the parser's sentence: "Bad port." would become "bad port", to follow the
    // prefix.
    if (!why.empty() && why.back() == '.') why.pop_back();
    if (!why.empty() && why.front() >= 'A' && why.front() <= 'Z') why.front() = static_cast<char>(why.front() - 'A' + 'a');
    // An address that is too long is not quoted, which keeps the message short.
    if (parsed.error == snmp::AddressError::too_long) return of + "address: " + why;
    return of + "address \"" + device.address + "\": " + why;
  }
  if (device.port < 1 || device.port > 65535) return of + "port " + std::to_string(device.port) + " is not 1 to 65535";
  if (!known_version(device.version)) return of + "version \"" + device.version + "\" is not v1, v2c or v3";
  // Looks at the form of the name alone; whether such a set exists is for Book::check to say.
  // Empty means the device uses no set.
  if (!device.credentials.empty() && !(error = check_name("credential set", device.credentials)).empty()) {
    return of + error;
  }
  if (device.timeout < 1 || device.timeout > kMostTimeout) {
    return of + "time-out " + std::to_string(device.timeout) + " is not 1 to 200 seconds";
  }
  if (device.retries < 0 || device.retries > kMostRetries) {
    return of + "retries " + std::to_string(device.retries) + " is not 0 to 10";
  }
  // The group and notes are limited in bytes, unlike names and fields, which are counted in UTF-16
  // units.
  if (device.group.size() > kMostGroupBytes) return of + "group: longer than 255 bytes";
  if (!valid_utf8(device.group) || has_control(device.group)) return of + "group: not a line of text";
  if (device.notes.size() > kMostNotesBytes) return of + "notes: longer than 16 KiB";
  // No check for control characters here, unlike the group: notes may run over several lines.
  if (!valid_utf8(device.notes)) return of + "notes: not valid UTF-8";
  return {};
}

// Splits at "/", trims spaces and tabs and drops empty parts: " Lab // Rack 1/" gives "Lab" and
// "Rack 1". A text of slashes and blanks gives no parts.
std::vector<std::string> group_parts(std::string_view group) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= group.size()) {
    std::size_t slash = group.find('/', start);
    // The last part has no slash after it and runs to the end; `start` then becomes size + 1,
    // which ends the loop.
    if (slash == std::string_view::npos) slash = group.size();
    std::string_view part = group.substr(start, slash - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    start = slash + 1;
  }
  return parts;
}

// One spelling for one group: "Lab / Rack 1" and "/Lab//Rack 1" both give "Lab/Rack 1". Applying
// it again changes nothing.
std::string normal_group(std::string_view group) {
  std::string joined;
  for (const std::string& part : group_parts(group)) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// Null when there is none. The pointer leads into `sets`, so adding or removing a set can leave it
// dangling. Names are compared byte for byte, so case counts.
const CredentialSet* Book::find_set(std::string_view name) const {
  const auto it = std::find_if(sets.begin(), sets.end(), [&](const CredentialSet& s) { return s.name == name; });
  return it == sets.end() ? nullptr : &*it;
}

CredentialSet* Book::find_set(std::string_view name) {
  // as_const picks the const overload; without it this would call itself without end.
  return const_cast<CredentialSet*>(std::as_const(*this).find_set(name));
}

// The same bounds hold as for find_set: null when absent, and not to be kept across a change to
// `devices`.
const Device* Book::find_device(std::string_view name) const {
  const auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.name == name; });
  return it == devices.end() ? nullptr : &*it;
}

Device* Book::find_device(std::string_view name) { return const_cast<Device*>(std::as_const(*this).find_device(name)); }

// Names in the order of the book, as copies that outlive a change to it. An empty `set` matches
// the devices without credentials.
std::vector<std::string> Book::devices_using(std::string_view set) const {
  std::vector<std::string> names;
  for (const Device& d : devices) {
    if (d.credentials == set) names.push_back(d.name);
  }
  return names;
}

// v1 and v2c count as one kind, since both use a community: a v1 device may use a v2c set, and
// fields_of then sends the device's version. v3 goes with v3 alone.
bool versions_agree(std::string_view device_version, const CredentialSet& set) {
  return (device_version == "v3") == set.is_v3();
}

std::string Book::check() const {
  // Holds views of the names in the book, not copies, which is fine while nothing here changes the
  // lists.
  std::set<std::string_view> seen;
  for (const CredentialSet& s : sets) {
    if (std::string error = check_set(s); !error.empty()) return error;
    if (!seen.insert(s.name).second) return "credential set " + s.name + " is there twice";
  }
  // Sets and devices have separate names, so a device may be called the same as a set.
  seen.clear();
  for (const Device& d : devices) {
    if (std::string error = check_device(d); !error.empty()) return error;
    if (!seen.insert(d.name).second) return "device " + d.name + " is there twice";
    if (d.credentials.empty()) continue;
    // The sets have passed by now, so the name found is unique and its version is a known one.
    const CredentialSet* set = find_set(d.credentials);
    if (set == nullptr) return "device " + d.name + ": credential set " + d.credentials + " does not exist";
    if (!versions_agree(d.version, *set)) {
      return "device " + d.name + " is " + d.version + " but credential set " + set->name + " is " + set->version;
    }
  }
  return {};
}

}  // namespace devices
