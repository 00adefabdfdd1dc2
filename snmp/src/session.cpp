#include "session.h"

#include <algorithm>

#include "message.h"
#include "snmp/snmp.h"
#include "snmp/status.h"
#include "v3_session.h"

namespace snmp {

namespace detail {

namespace {

// The default SNMP agent port (RFC 3417 section 3).
constexpr std::uint16_t kDefaultPort = 161;
// Keeps deadline arithmetic clear of overflow for absurd time-outs (about 34 years).
constexpr std::chrono::milliseconds::rep kMaxTimeoutMs = std::int64_t{1} << 40;

// The community path: SNMPv1 and SNMPv2c.
int community_request(SessionContext& session, Pdu& pdu, SnmpTarget& target, const OctetStr& community,
                       std::int32_t wire_version, unsigned short type, int non_repeaters, int max_reps) {
  std::int32_t id = 0;
  if (!new_request_id(id)) return SNMP_CLASS_INTERNAL_ERROR;
  if (type == sNMP_PDU_GETBULK) {
    if (wire_version == kWireVersion1) {
      type = sNMP_PDU_GETNEXT;  // SNMPv1 has no GetBulk
    } else {
      pdu.set_error_status(non_repeaters);
      pdu.set_error_index(max_reps);
    }
  }
  pdu.set_type(type);
  pdu.set_request_id(id);
  if (type != sNMP_PDU_GETBULK) pdu.set_error_index(0);
  if (type == sNMP_PDU_SET) pdu.set_error_status(0);

  // Only a SetRequest carries values; every other request asks with NULLs.
  const bool null_values = type != sNMP_PDU_SET;
  std::vector<std::uint8_t> request = encode_community_message(wire_version, community.bytes(), pdu, null_values);
  // The request carries the community in the clear: wiped once sent, as the
  // target's own copy is.
  const WipedAtExit wipe_request(request);
  if (request.size() > kMaxRequest) return 1;  // tooBig, as the classic library reports it

  Pdu answer;
  int verdict = SNMP_CLASS_SUCCESS;
  const AcceptFn accept = [&](std::span<const std::uint8_t> datagram) {
    std::int32_t version = 0;
    std::span<const std::uint8_t> their_community;
    Pdu decoded;
    if (decode_community_message(datagram, version, their_community, decoded) != ber::Error::none) {
      // Our answer, but its bindings cannot be read (a BITS value, say): no
      // resend can mend that, so the request ends now.
      std::uint8_t their_type = 0;
      std::int32_t their_id = 0;
      if (!read_community_header(datagram, version, their_type, their_id) || version != wire_version ||
          their_type != sNMP_PDU_RESPONSE || their_id != id)
        return false;
      verdict = SNMPv3_MP_PARSE_ERROR;
      return true;
    }
    // An answer in another version than the request's, or with another
    // community, answers nothing we sent: dropped as one from another sender.
    if (version != wire_version) return false;
    if (!std::equal(their_community.begin(), their_community.end(), community.bytes().begin(),
                    community.bytes().end()))
      return false;
    if (decoded.get_type() != sNMP_PDU_RESPONSE || decoded.get_request_id() != id) return false;
    answer = std::move(decoded);
    return true;
  };
  ExchangeParams params;
  params.to = target_endpoint(target);
  params.retries = target.get_retry();
  params.timeout = target_timeout(target);
  const int status = exchange(session.transport, session.now, request, params, accept);
  if (status != SNMP_CLASS_SUCCESS) return status;
  if (verdict != SNMP_CLASS_SUCCESS) return verdict;

  answer.set_security_level(pdu.get_security_level());
  answer.set_context_name(pdu.get_context_name());
  answer.set_context_engine_id(pdu.get_context_engine_id());
  pdu = std::move(answer);
  return pdu.get_error_status();
}

}  // namespace

std::chrono::milliseconds target_timeout(const SnmpTarget& target) {
  const unsigned long hundredths = target.get_timeout();
  const auto capped = std::min<unsigned long long>(hundredths, static_cast<unsigned long long>(kMaxTimeoutMs / 10));
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(capped) * 10);
}

Endpoint target_endpoint(const SnmpTarget& target) {
  Endpoint e;
  e.ip = target.get_address().ipv4();
  e.port = target.get_address().get_port();
  return e;
}

int run_request(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                int max_reps) {
  if (!pdu.valid()) return SNMP_CLASS_INVALID_PDU;
  if (!target.valid()) return SNMP_CLASS_INVALID_TARGET;

  auto* ctarget = dynamic_cast<CTarget*>(&target);
  auto* utarget = dynamic_cast<UTarget*>(&target);
  if (ctarget == nullptr && utarget == nullptr) return SNMP_CLASS_INVALID_TARGET;

  const snmp_version version = target.get_version();
  if (ctarget != nullptr && version == version3) return SNMP_CLASS_INVALID_TARGET;
  if (utarget != nullptr) {
    if (version == version1 && utarget->get_security_model() != SNMP_SECURITY_MODEL_V1) {
      return SNMP_CLASS_INVALID_TARGET;
    }
    if ((version == version2c || version == version2stern) &&
        utarget->get_security_model() != SNMP_SECURITY_MODEL_V2) {
      return SNMP_CLASS_INVALID_TARGET;
    }
  }

  // No port, or port 0: the agent port, written back into the caller's target.
  if (target.get_address().get_port() == 0) {
    UdpAddress a = target.get_address();
    a.set_port(kDefaultPort);
    target.set_address(a);
  }

  if (utarget != nullptr && version == version3) {
    return v3_request(session, pdu, *utarget, type, non_repeaters, max_reps);
  }
  // A Set goes out with the write community, every other request with the read community.
  const OctetStr& community = ctarget == nullptr        ? utarget->get_security_name()
                              : type == sNMP_PDU_SET    ? ctarget->get_writecommunity()
                                                        : ctarget->get_readcommunity();
  const std::int32_t wire = version == version1 ? kWireVersion1 : kWireVersion2c;
  return community_request(session, pdu, target, community, wire, type, non_repeaters, max_reps);
}

}  // namespace detail

struct Snmp::Impl {
  std::unique_ptr<detail::UdpTransport> transport;
};

Snmp::Snmp(int& status, unsigned short port, bool bind_ipv6) : impl_(std::make_unique<Impl>()) {
  if (bind_ipv6) {
    // Only IPv4 devices are addressed here; there is no IPv6 socket to offer.
    status = SNMP_CLASS_TL_UNSUPPORTED;
    return;
  }
  status = detail::UdpTransport::open(port, impl_->transport);
}

Snmp::~Snmp() = default;

namespace {
int request(Snmp::Impl& impl, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters, int max_reps) {
  if (!impl.transport) return SNMP_CLASS_TL_FAILED;  // the session could not be opened
  detail::SessionContext session{*impl.transport, detail::system_clock()};
  return detail::run_request(session, pdu, target, type, non_repeaters, max_reps);
}
}  // namespace

int Snmp::get(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_GET, 0, 0); }

int Snmp::get_next(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_GETNEXT, 0, 0); }

int Snmp::get_bulk(Pdu& pdu, SnmpTarget& target, int non_repeaters, int max_reps) {
  return request(*impl_, pdu, target, sNMP_PDU_GETBULK, non_repeaters, max_reps);
}

int Snmp::set(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_SET, 0, 0); }

}  // namespace snmp
