// A credential set the devices tests share.
#pragma once

#include <string>

#include "devices/profile.h"

namespace devicestest {

// An SNMPv3 set for user "ops" with SHA1 and AES128 (authPriv).
inline devices::CredentialSet v3_set(const std::string& name) {
  devices::CredentialSet s;
  s.name = name;
  s.version = "v3";
  s.user = "ops";
  s.auth_protocol = "SHA1";
  s.priv_protocol = "AES128";
  return s;
}

}  // namespace devicestest
