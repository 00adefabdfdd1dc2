// Protocol data units: a type, a request id, error fields and bindings.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "snmp/octetstr.h"
#include "snmp/vb.h"

namespace snmp {

// PDU types (RFC 3416 section 3).
inline constexpr unsigned short sNMP_PDU_GET = 0xA0;
inline constexpr unsigned short sNMP_PDU_GETNEXT = 0xA1;
inline constexpr unsigned short sNMP_PDU_RESPONSE = 0xA2;
inline constexpr unsigned short sNMP_PDU_SET = 0xA3;
inline constexpr unsigned short sNMP_PDU_V1TRAP = 0xA4;
inline constexpr unsigned short sNMP_PDU_GETBULK = 0xA5;
inline constexpr unsigned short sNMP_PDU_INFORM = 0xA6;
inline constexpr unsigned short sNMP_PDU_TRAP = 0xA7;
inline constexpr unsigned short sNMP_PDU_REPORT = 0xA8;

// Security levels (RFC 3411 SnmpSecurityLevel).
inline constexpr int SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV = 1;
inline constexpr int SNMP_SECURITY_LEVEL_AUTH_NOPRIV = 2;
inline constexpr int SNMP_SECURITY_LEVEL_AUTH_PRIV = 3;

class Pdu {
 public:
  // Valid, empty, type 0, request id 0, security level 1, empty contexts.
  Pdu() = default;

  bool valid() const { return valid_; }

  // Appends a copy of the binding; an invalid binding is ignored.
  Pdu& operator+=(const Vb& vb);
  Pdu& operator+=(Vb&& vb);
  // Appends the bindings, taking them over, as += would one by one.
  void take_vbs(std::vector<Vb>&& vbs);
  int get_vb_count() const { return static_cast<int>(vbs_.size()); }
  // False when i is out of range.
  bool get_vb(Vb& vb, int i) const;
  // n == 0: removes every binding, resets error status, error index and
  // request id, and answers false. n > 0: replaces the bindings with copies and
  // clears error status and index; an invalid binding leaves the Pdu empty and
  // invalid and answers false. n < 0 or a null array with n > 0: false, no change.
  bool set_vblist(const Vb* vbs, int n);
  const std::vector<Vb>& vbs() const { return vbs_; }
  // Hands the bindings over, leaving none (the rest of the Pdu as it is).
  std::vector<Vb> release_vbs() { return std::move(vbs_); }

  unsigned short get_type() const { return type_; }
  void set_type(unsigned short type) { type_ = type; }
  std::int32_t get_request_id() const { return request_id_; }
  void set_request_id(std::int32_t id) { request_id_ = id; }
  std::int32_t get_error_status() const { return error_status_; }
  void set_error_status(std::int32_t v) { error_status_ = v; }
  std::int32_t get_error_index() const { return error_index_; }
  void set_error_index(std::int32_t v) { error_index_ = v; }

  int get_security_level() const { return security_level_; }
  void set_security_level(int level) { security_level_ = level; }
  const OctetStr& get_context_name() const { return context_name_; }
  void set_context_name(const OctetStr& v) { context_name_ = v; }
  const OctetStr& get_context_engine_id() const { return context_engine_id_; }
  void set_context_engine_id(const OctetStr& v) { context_engine_id_ = v; }

 private:
  std::vector<Vb> vbs_;
  unsigned short type_ = 0;
  std::int32_t request_id_ = 0;
  std::int32_t error_status_ = 0;
  std::int32_t error_index_ = 0;
  int security_level_ = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  OctetStr context_name_;
  OctetStr context_engine_id_;
  bool valid_ = true;
};

}  // namespace snmp
