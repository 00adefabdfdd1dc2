/*
 * Turns credential sets and devices into Fields, values listed by control number, and Fields into
 * the settings of a run. Values are laid over one another and the later wins: a device's own
 * fields, then its set's, then the device's version again. A value that is absent differs from an
 * empty one: settings_of leaves the base setting alone for the first and overwrites it with the
 * second. The checks on secrets used before a run or a save are here too.
 */
#include "devices/fields.h"

#include <algorithm>

#include "present/utf.h"
#include "run/controls.h"
#include "text.h"

namespace devices {

// Keeps one entry per control: a second value replaces the first in place. An empty value is
// stored like another.
void Fields::set(int control, std::string_view value) {
  const auto it = std::find_if(values.begin(), values.end(), [control](const Field& f) { return f.control == control; });
  if (it != values.end()) {
    it->value = SecretText(value);
  } else {
    values.push_back(Field{control, SecretText(value)});
  }
}

// Null when the control has no entry. The pointer leads into `values`, so do not hold it across a
// later set().
const std::string* Fields::get(int control) const {
  const auto it = std::find_if(values.begin(), values.end(), [control](const Field& f) { return f.control == control; });
  return it == values.end() ? nullptr : &it->value.text();
}

// Entries that `other` lacks stay as they are, retries included.
void Fields::override_with(const Fields& other) {
  for (const Field& f : other.values) set(f.control, f.value.text());
  if (other.retries) retries = other.retries;
}

Fields fields_of(const CredentialSet& set, const SetSecrets& secrets) {
  Fields f;
  f.set(run::kVersion, set.version);
  f.set(run::kContext, set.context);
  if (!set.is_v3()) {
    // A secret that is not there is left out, not set empty, so that settings_of keeps what its
    // base holds.
    if (!secrets.community.empty()) f.set(run::kCommunity, secrets.community.text());
    return f;
  }
  f.set(run::kAuthUser, set.user);
  f.set(run::kAuthProtocol, set.auth_protocol);
  f.set(run::kPrivProtocol, set.priv_protocol);
  // A password that is kept but not needed by the set is left out too.
  if (set.needs_auth_password() && !secrets.auth_password.empty()) {
    f.set(run::kAuthPassword, secrets.auth_password.text());
  }
  if (set.needs_priv_password() && !secrets.priv_password.empty()) {
    f.set(run::kPrivPassword, secrets.priv_password.text());
  }
  return f;
}

// Without a set there is no context or user entry, and those of the base settings stand.
Fields fields_of(const Device& device, const CredentialSet* set, const SetSecrets& secrets) {
  Fields f;
  f.set(run::kAddress, device.address);
  f.set(run::kPort, std::to_string(device.port));
  f.set(run::kVersion, device.version);
  f.set(run::kTimeout, std::to_string(device.timeout));
  f.retries = device.retries;
  if (set != nullptr) {
    f.override_with(fields_of(*set, secrets));
    // The device says which of v1 and v2c a community set is used with.
    f.set(run::kVersion, device.version);
  }
  return f;
}

// An empty result means the set has what it needs. Otherwise the kinds come in a fixed order:
// community, authentication, privacy.
std::vector<SecretKind> missing_secrets(const CredentialSet& set, const SetSecrets& secrets) {
  std::vector<SecretKind> missing;
  if (set.needs_community() && secrets.community.empty()) missing.push_back(SecretKind::community);
  if (set.needs_auth_password() && secrets.auth_password.empty()) missing.push_back(SecretKind::auth_password);
  if (set.needs_priv_password() && secrets.priv_password.empty()) missing.push_back(SecretKind::priv_password);
  return missing;
}

// The reference leads into `secrets`, so a caller can fill the member through it.
SecretText& secret_of(SetSecrets& secrets, SecretKind kind) {
  return kind == SecretKind::community       ? secrets.community
         : kind == SecretKind::auth_password ? secrets.auth_password
                                             : secrets.priv_password;
}

const SecretText& secret_of(const SetSecrets& secrets, SecretKind kind) {
  // The cast is sound because the other overload picks a member and writes nothing.
  return secret_of(const_cast<SetSecrets&>(secrets), kind);
}

// The reasons name the kind of secret and never quote its value. An empty community passes; an
// empty pass phrase fails as shorter than 8.
std::string check_secret(SecretKind kind, std::string_view value) {
  const std::string what = secret_label(kind);
  if (!valid_utf8(value)) return "the " + what + " is not valid UTF-8";
  if (has_control(value)) return "the " + what + " holds a control character";
  const std::size_t units = utf16_units(value);
  if (units > kMostNameUnits) return "the " + what + " is longer than 79 characters";
  if (kind != SecretKind::community && units < 8) return "the " + what + " is shorter than 8 characters (RFC 3414)";
  return {};
}

// Gives a pointer to a member, to be applied to whichever settings object the caller has; null for
// a control without a text setting here, which settings_of skips.
std::u16string run::RequestSettings::*settings_member(int control) {
  switch (control) {
    case run::kAddress: return &run::RequestSettings::address;
    case run::kPort: return &run::RequestSettings::port;
    case run::kVersion: return &run::RequestSettings::version;
    case run::kCommunity: return &run::RequestSettings::community;
    case run::kContext: return &run::RequestSettings::context;
    case run::kAuthProtocol: return &run::RequestSettings::auth_protocol;
    case run::kAuthUser: return &run::RequestSettings::auth_user;
    case run::kAuthPassword: return &run::RequestSettings::auth_password;
    case run::kPrivProtocol: return &run::RequestSettings::priv_protocol;
    case run::kPrivPassword: return &run::RequestSettings::priv_password;
    case run::kTimeout: return &run::RequestSettings::timeout;
    default: return nullptr;
  }
}

// `s` is the base, taken by value: the caller's own object is not changed.
run::RequestSettings settings_of(const Fields& fields, run::RequestSettings s) {
  if (fields.retries) s.retries = *fields.retries;
  for (const Field& field : fields.values) {
    if (auto member = settings_member(field.control)) s.*member = present::utf16_invalid_bytes_replaced(field.value.text());
  }
  // Derived from the context and community, so this has to follow the loop; earlier, it would
  // describe the base's community and not the one just set.
  s.community_sent = run::community_sent(s.context, s.community);
  s.masked_community = run::masked_community(s.community_sent);
  return s;
}

}  // namespace devices
