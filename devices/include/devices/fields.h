// What a device, a credential set or net-snmp's files give of a run's
// settings: the texts of the window's fields (by their control numbers,
// run/controls.h), which either front end puts where its own fields are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devices/keyring.h"
#include "devices/profile.h"
#include "devices/secret_text.h"
#include "run/settings.h"

namespace devices {

struct Field {
  int control = 0;  // run::Control
  SecretText value;  // UTF-8; a community or pass phrase for the secret fields
};

struct Fields {
  std::vector<Field> values;
  std::optional<int> retries;

  // Puts `value` into the field, replacing what it held.
  void set(int control, std::string_view value);
  // The field's text, or nullptr when it is not set.
  const std::string* get(int control) const;
  // The fields of `other` replace these where both are set.
  void override_with(const Fields& other);
};

// What the set gives: version, context, and the community or the SNMPv3 user,
// protocols and pass phrases. A secret it needs but `secrets` lacks is left out.
Fields fields_of(const CredentialSet& set, const SetSecrets& secrets);
// What the device gives: address, port, version, time-out and retries, then
// its set's fields when `set` is given.
Fields fields_of(const Device& device, const CredentialSet* set, const SetSecrets& secrets);

// The secrets the set needs that `secrets` lacks, in the order they are asked for.
std::vector<SecretKind> missing_secrets(const CredentialSet& set, const SetSecrets& secrets);
SecretText& secret_of(SetSecrets& secrets, SecretKind kind);
const SecretText& secret_of(const SetSecrets& secrets, SecretKind kind);

// What is wrong with a secret as the set would keep it (UTF-8, at most 79
// characters, no control character; a pass phrase of at least 8, as RFC
// 3414 asks); empty when nothing is. Never repeats the secret.
std::string check_secret(SecretKind kind, std::string_view value);

// The member of a run's settings that holds a field of the window, by its
// control number; nullptr for a control that is none of them.
std::u16string run::RequestSettings::*settings_member(int control);

// The run's settings that the fields make, over `base` (UTF-8 read as
// UTF-16, the derived community texts made), for a run that no window's
// fields show: one of many devices asked at once.
run::RequestSettings settings_of(const Fields& fields, run::RequestSettings base = {});

}  // namespace devices
