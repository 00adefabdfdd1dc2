// Where a credential set's secrets are kept: the desktop's Secret Service
// (GNOME Keyring, KWallet) through libsecret, one item per secret under the
// attributes application=snmp-browser, credential-set=NAME and
// secret=community|auth-password|priv-password. Nothing here ever writes a
// secret anywhere else.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/secret_text.h"

namespace devices {

enum class SecretKind { community, auth_password, priv_password };

// The attribute value of a kind: "community", "auth-password", "priv-password".
std::string_view kind_name(SecretKind kind);
// What a secret is called when it is asked for: "community", "authentication
// pass phrase", "privacy pass phrase".
std::string secret_label(SecretKind kind);

class Keyring {
 public:
  virtual ~Keyring() = default;

  // Whether secrets can be kept and read now; when not, `why` says so in a
  // few words ("no D-Bus session", "the keyring is locked").
  virtual bool available(std::string& why) = 0;
  // Keeps `value` as the set's secret of this kind, replacing the one there.
  virtual bool store(std::string_view set, SecretKind kind, const SecretText& value, std::string& error) = 0;
  // The set's secret of this kind; nothing when there is none (error empty)
  // or it could not be read (error says why).
  virtual std::optional<SecretText> lookup(std::string_view set, SecretKind kind, std::string& error) = 0;
  // Removes the set's secret of this kind (every kind when none is given).
  virtual bool remove(std::string_view set, std::optional<SecretKind> kind, std::string& error) = 0;
};

// The Secret Service of the user's D-Bus session. Without a session bus
// (DBUS_SESSION_BUS_ADDRESS unset and no $XDG_RUNTIME_DIR/bus) it reports
// itself unavailable at once and never starts one. Every call gives up after
// `bound_seconds`, so a keyring that waits for a person ends as locked.
std::unique_ptr<Keyring> secret_service(int bound_seconds = 20);

// The sentence the front ends show when no secret can be kept.
std::string no_keyring_sentence(std::string_view why);

}  // namespace devices
