/*
 * Turns an ops::Device, whose port and time-out are text, into the Target that Requester later
 * maps back for its session.
 */
#include "watch/target.h"

#include <algorithm>

#include "ops/parse_int.h"

namespace watch {

Target target_of(const ops::Device& d) {
  Target t;
  t.address = d.address;
  const int port = ops::parse_int(std::string_view(d.port)).value_or(161);
  t.port = static_cast<std::uint16_t>(port & 0xFFFF);
  t.version = d.version == snmp::version1 ? Version::v1 : d.version == snmp::version2c ? Version::v2c : Version::v3;
  // For v3 the device's community field carries the context; device_of reverses this.
  if (t.version == Version::v3) {
    t.context = d.community;
  } else {
    t.community = d.community;
  }
  t.auth_protocol = d.auth_protocol;
  t.user = d.user_name;
  t.auth_password = d.auth_password;
  t.priv_protocol = d.priv_protocol;
  t.priv_password = d.priv_password;
  const int timeout = ops::parse_int(std::string_view(d.timeout)).value_or(1);
  // Clamped before the cast, so -5 gives 1 second, not a huge unsigned value.
  t.timeout_seconds = static_cast<unsigned>(std::max(timeout, 1));
  t.retries = d.retries;
  return t;
}

}  // namespace watch
