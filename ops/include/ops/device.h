// The device a request goes to and how, as the worker texts of the window's
// fields: for the front ends' requests that take more than one OID text (a
// Set, the reading of current values).
#pragma once

#include <string>

#include "snmp/target.h"

namespace ops {

struct Device {
  snmp::snmp_version version = snmp::version2c;  // version1, version2c or version3
  std::string address;
  std::string port;
  std::string timeout;
  // SNMPv1 and SNMPv2c: the community sent (the context's "context@" in front
  // of it, when there is one); SNMPv3: the context, sent as the contextName.
  std::string community;
  std::u16string masked_community;  // the only form in which the community is ever shown
  // SNMPv3 only.
  std::string auth_protocol;
  std::string user_name;
  std::string auth_password;
  std::string priv_protocol;
  std::string priv_password;
  // Resends after the first send of each request (a saved device's own).
  int retries = 1;
};

}  // namespace ops
