// The device a watch polls and how: address, version and credentials.
#pragma once

#include <cstdint>
#include <string>

#include "ops/device.h"

namespace watch {

enum class Version : std::uint8_t { v1, v2c, v3 };

// Everything a Get to the device needs. The secrets are only ever sent; no
// function of this library prints or stores them elsewhere.
struct Target {
  std::string address;  // the device address as typed (snmp/device_address.h)
  std::uint16_t port = 161;  // the port field's: a port in the address wins
  Version version = Version::v2c;
  std::string community;  // v1 and v2c: the community as sent
  std::string context;    // v3: the contextName
  // v3: the protocol names as the window offers them ("MD5", "AES128", "None", ...).
  std::string auth_protocol = "None";
  std::string user;
  std::string auth_password;
  std::string priv_protocol = "None";
  std::string priv_password;
  unsigned timeout_seconds = 1;  // per attempt
  int retries = 1;               // resends after the first attempt
};

// The target of a device as the front ends' settings name it (run::device_of
// of settings that run control accepted): its port and time-out numbers read
// from their texts (161 and 1 s when a text holds none, the time-out at least
// 1 s); SNMPv1 and SNMPv2c send the community as given (context@community),
// SNMPv3 the community field as the contextName.
Target target_of(const ops::Device& device);

}  // namespace watch
