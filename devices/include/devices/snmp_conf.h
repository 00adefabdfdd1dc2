// net-snmp's configuration files, for the defaults of a run without a saved
// device: snmp.conf and snmp.local.conf in each folder of SNMPCONFPATH
// (colon-separated; else /etc/snmp, then ~/.snmp), then hosts/HOST.conf in
// each for the host typed. A later file wins over an earlier one. Read:
//
//   defVersion 1|2c|3          defCommunity TEXT       defContext TEXT
//   defSecurityName USER       defSecurityLevel noAuthNoPriv|authNoPriv|authPriv
//   defAuthType MD5|SHA|SHA-224|SHA-256|SHA-384|SHA-512
//   defPrivType DES|3DES|AES|AES-128|AES-192|AES-256|AES-192-C|AES-256-C
//   defAuthPassphrase TEXT     defPrivPassphrase TEXT  defPassphrase TEXT (both)
//   defaultPort N
//
// Other lines are left to net-snmp's tools. A file holding a pass phrase
// that anyone but its owner may read is refused, as net-snmp's manual asks
// such a file to be kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/fields.h"
#include "devices/profile.h"

namespace devices {

// The folders, from SNMPCONFPATH when it is set (`conf_path` non-null), else
// /etc/snmp and HOME/.snmp.
std::vector<std::string> snmp_conf_folders(const char* conf_path, const char* home);

struct SnmpConf {
  Fields fields;                    // by control number, as a device gives them
  bool has_security_level = false;  // defSecurityLevel was given
  std::vector<std::string> files;   // the files read, in order
  bool host_file = false;           // a hosts/HOST.conf was among them
  bool host_credentials = false;    // and it set a credential field
};

// Reads the defaults, then those of `host` (empty: none; a host that could
// name another file, with a "/" or a leading ".", has none). False, with the
// file, its line and the reason in `error`, when a file is refused: its
// permissions, a value that is not one of the directive's, a FIFO, ...
bool read_snmp_conf(const std::vector<std::string>& folders, std::string_view host, SnmpConf& conf,
                    std::string& error);

// What the files give for `host` as a credential set called `set_name` and
// (when `device_name` is not empty) a device at HOST, with the set's secrets.
// False, with the reason, when the files give no version, or an SNMPv3 set
// without a user name.
struct ImportedConf {
  CredentialSet set;
  SetSecrets secrets;
  Device device;
};
bool import_snmp_conf(const SnmpConf& conf, std::string_view host, const std::string& set_name,
                      const std::string& device_name, ImportedConf& imported, std::string& error);

}  // namespace devices
