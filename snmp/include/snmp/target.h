// Targets: where a request goes and how.
#pragma once

#include "snmp/address.h"
#include "snmp/octetstr.h"

namespace snmp {

// The numbers match the version field on the wire: 0 for SNMPv1, 1 for SNMPv2c, 3 for SNMPv3.
enum snmp_version { version1 = 0, version2c = 1, version2stern = 2, version3 = 3 };

// Security models (RFC 3411 SnmpSecurityModel).
inline constexpr int SNMP_SECURITY_MODEL_ANY = 0;
inline constexpr int SNMP_SECURITY_MODEL_V1 = 1;
inline constexpr int SNMP_SECURITY_MODEL_V2 = 2;
inline constexpr int SNMP_SECURITY_MODEL_USM = 3;

// Only derived targets can be constructed, since the constructors are protected; the base holds
// addressing and timing, the derived classes the credentials.
class SnmpTarget {
 public:
  virtual ~SnmpTarget() = default;

  // Valid once it holds a valid address.
  bool valid() const { return address_.valid(); }
  const UdpAddress& get_address() const { return address_; }
  void set_address(const UdpAddress& a) { address_ = a; on_address_set(); }

  snmp_version get_version() const { return version_; }
  // Stored unchecked and not tied to the class: a UTarget accepts version1 too.
  void set_version(snmp_version v) { version_ = v; }
  int get_retry() const { return retries_; }
  void set_retry(int r) { retries_ = r; }
  // In hundredths of a second.
  unsigned long get_timeout() const { return timeout_; }
  void set_timeout(unsigned long t) { timeout_ = t; }

 protected:
  SnmpTarget() = default;
  explicit SnmpTarget(const UdpAddress& a) : address_(a) {}
  // Runs after set_address has stored the new address, even if it equals the old one; constructing
  // with an address does not call it.
  virtual void on_address_set() {}

 private:
  UdpAddress address_;
  snmp_version version_ = version1;
  // Resends after the first send: with the defaults, 1 retry and a time-out of 100 (one second), a
  // request gives up after at most 2 x 1 s = 2 s.
  int retries_ = 1;
  unsigned long timeout_ = 100;
};

// Community-based target (SNMPv1 / SNMPv2c).
class CTarget : public SnmpTarget {
 public:
  // The version stays at the base's version1, so SNMPv2c needs a set_version call.
  CTarget() : read_community_("public"), write_community_("public") {}
  explicit CTarget(const UdpAddress& a) : SnmpTarget(a), read_community_("public"), write_community_("public") {}

  void set_readcommunity(const OctetStr& c) { read_community_ = c; }
  const OctetStr& get_readcommunity() const { return read_community_; }
  void set_writecommunity(const OctetStr& c) { write_community_ = c; }
  const OctetStr& get_writecommunity() const { return write_community_; }

 private:
  OctetStr read_community_;
  OctetStr write_community_;
};

// User-based target (SNMPv3 with USM).
class UTarget : public SnmpTarget {
 public:
  // Replaces the base's default of version1.
  UTarget() : security_name_("initial") { set_version(version3); }
  explicit UTarget(const UdpAddress& a) : SnmpTarget(a), security_name_("initial") { set_version(version3); }

  void set_security_model(int m) { security_model_ = m; }
  int get_security_model() const { return security_model_; }
  void set_security_name(const OctetStr& n) { security_name_ = n; }
  const OctetStr& get_security_name() const { return security_name_; }
  // Empty until set or discovered; the engine writes the discovered ID here.
  void set_engine_id(const OctetStr& id) { engine_id_ = id; }
  const OctetStr& get_engine_id() const { return engine_id_; }

 protected:
  // An engine ID belongs to the device at the old address, so it is dropped here. Call
  // set_engine_id after set_address, or the ID is lost.
  void on_address_set() override { engine_id_ = OctetStr(); }

 private:
  OctetStr security_name_;
  int security_model_ = SNMP_SECURITY_MODEL_USM;
  OctetStr engine_id_;
};

}  // namespace snmp
