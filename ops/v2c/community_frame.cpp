/*
 * Turns a worker's texts into an open session, a request Pdu and a target, all left in the
 * caller's CommunityRun. Number and OID texts are checked before a session is opened. A failure
 * hands over the text gathered so far and finishes the run, so a caller that gets false must only
 * return; after true, ending the run is the caller's job.
 */
#include "community_frame.h"

#include <cstdint>

#include "frame.h"

namespace ops {

bool begin_community_run(CommunityRun& run, const V2cInputs& in, const LeadIns& lead_ins, bool bulk_tail,
                         std::string_view oid_text, snmp::snmp_version version) {
  run.out.clear();
  start_socket_layer();
  snmp::UdpAddress address = make_address(in.address, run.out);
  // The community's bytes up to the first zero byte.
  const snmp::OctetStr community(in.community.c_str());

  const std::optional<RequestNumbers> numbers = convert_numbers(in.port, in.timeout, run.out);
  // Skipped when the numbers failed, so no OID message follows theirs.
  const std::optional<snmp::Oid> oid = numbers ? request_oid(oid_text, run.out) : std::nullopt;
  if (!numbers || !oid) {
    end_run(std::move(run.out), in.append_output, in.finish_run);
    return false;
  }
  run.session = open_session(run.out);
  if (!run.session) {
    end_run(std::move(run.out), in.append_output, in.finish_run);
    return false;
  }

  run.request_vb.set_oid(*oid);
  run.pdu += run.request_vb;

  // Keeps the low 16 bits: 65697 would become 161. Must precede building the target from this
  // address.
  address.set_port(static_cast<std::uint16_t>(numbers->port & 0xFFFF));
  run.target = snmp::CTarget(address);
  run.target.set_version(version);
  run.target.set_retry(kRetries);
  run.target.set_timeout(numbers->timeout_hundredths);
  run.target.set_readcommunity(community);

  run.out += header_line(lead_ins.header, in.address, version == snmp::version1 ? 1 : 2, numbers->timeout_ms,
                         bulk_tail);
  run.out += community_line(in.masked_community);
  return true;
}

}  // namespace ops
