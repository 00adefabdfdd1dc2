#include "ops/set.h"

#include <functional>
#include <utility>

#include "../v2c/community_frame.h"
#include "../v3/user_frame.h"
#include "../v3/v3_lines.h"
#include "frame.h"
#include "lines.h"
#include "ops/outcome.h"

namespace ops {
namespace {

enum class Op { get, set };

// What one request did: whether it was sent at all, its status and the Pdu as
// the session left it (the answer, when one came).
struct Exchange {
  bool sent = false;
  int status = snmp::SNMP_CLASS_INTERNAL_ERROR;
  snmp::Pdu answer;
};

// Writes the lines of a request's result into the output buffer.
using WriteResult = std::function<void(int status, const snmp::Pdu& answer, std::u16string& out)>;

// The lines of a request that did not get its answer: the error line with
// code and, for an error-status of the agent, its line by name; for an SNMPv3
// report in place of the answer, the report line.
void write_failure(const LeadIns& lead_ins, int status, const snmp::Pdu& answer, std::u16string& out) {
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    out += error_line_with_code(lead_ins.error, status, &answer);
    out += error_status_line(status, answer);
    return;
  }
  snmp::Vb counter;
  (void)answer.get_vb(counter, 0);
  out += report_line(counter.get_oid());
}

// One request with `bindings` in the frame of every worker: the header lines
// of the device's version, the request, the lines `write` makes of its result,
// the hand-over and finish_run.
Exchange one_request(const Device& d, const LeadIns& lead_ins, Op op, std::vector<snmp::Vb> bindings,
                     AppendOutput append_output, FinishRun finish_run, const WriteResult& write) {
  Exchange x;
  if (bindings.empty()) {
    end_run(u"No object was given: no request was sent.\n", append_output, finish_run);
    return x;
  }
  const std::string first = bindings.front().get_printable_oid();
  const auto send = [&](snmp::Snmp& session, snmp::Pdu& pdu, snmp::SnmpTarget& target, std::u16string& out) {
    // The frame built the Pdu for one binding (and, for SNMPv3, the security
    // level and context); the request carries them all.
    (void)pdu.set_vblist(bindings.data(), static_cast<int>(bindings.size()));
    x.status = op == Op::set ? session.set(pdu, target) : session.get(pdu, target);
    x.sent = true;
    x.answer = pdu;
    write(x.status, x.answer, out);
  };
  if (d.version == snmp::version3) {
    const V3Inputs in{d.address,   d.port,          d.community,     d.timeout,       first,
                      append_output, finish_run,    d.masked_community, d.auth_protocol, d.user_name,
                      d.auth_password, d.priv_protocol, d.priv_password};
    UserRun run;
    if (!begin_user_run(run, in)) return x;
    run.out += header_line(lead_ins.header, d.address, 3, run.numbers.timeout_ms, false);
    send(*run.session, run.pdu, run.target, run.out);
    end_user_run(run, std::move(run.out), in);
    return x;
  }
  const V2cInputs in{d.address, d.port, d.community, d.timeout, first, append_output, finish_run, d.masked_community};
  CommunityRun run;
  if (!begin_community_run(run, in, lead_ins, false, first, d.version)) return x;
  run.target.set_writecommunity(snmp::OctetStr(d.community.c_str()));
  send(*run.session, run.pdu, run.target, run.out);
  end_run(std::move(run.out), append_output, finish_run);
  return x;
}

// read_values hands its lines here rather than to a window.
thread_local std::u16string* t_captured = nullptr;

bool capture(std::u16string block) {
  if (t_captured != nullptr) *t_captured += block;
  return false;
}

void no_window(std::u16string /*text*/) {}

}  // namespace

bool set_answered(int status, const snmp::Pdu& answer) {
  return status == snmp::SNMP_CLASS_SUCCESS && answer.get_type() == snmp::sNMP_PDU_RESPONSE;
}

void run_set(Device device, std::vector<snmp::Vb> bindings, AppendOutput append_output, FinishRun finish_run) {
  const snmp::WipedAtExit<std::string> wiped(device.community), wiped_auth(device.auth_password),
      wiped_priv(device.priv_password);
  (void)one_request(device, kSetLeadIns, Op::set, std::move(bindings), append_output, finish_run,
                    [](int status, const snmp::Pdu& answer, std::u16string& out) {
                      // The run got its answer only when the device took the Set.
                      const bool answered = set_answered(status, answer);
                      set_run_outcome(answered ? RunOutcome::answered : RunOutcome::failed);
                      if (!answered) {
                        write_failure(kSetLeadIns, status, answer, out);
                        return;
                      }
                      for (const snmp::Vb& vb : answer.vbs()) append_binding_line(out, vb);
                    });
}

ReadResult read_values(const Device& device, const std::vector<snmp::Oid>& oids) {
  std::vector<snmp::Vb> bindings;
  bindings.reserve(oids.size());
  for (const snmp::Oid& oid : oids) bindings.emplace_back(oid);
  std::u16string lines;
  std::u16string problem;
  t_captured = &lines;
  const Exchange x = one_request(device, kGetLeadIns, Op::get, std::move(bindings), &capture, &no_window,
                                 [&problem](int status, const snmp::Pdu& answer, std::u16string& out) {
                                   if (set_answered(status, answer)) return;
                                   write_failure(kGetLeadIns, status, answer, problem);
                                   out += problem;
                                 });
  t_captured = nullptr;
  ReadResult result;
  result.answered = x.sent && set_answered(x.status, x.answer);
  if (result.answered) {
    result.values = x.answer.vbs();
  } else {
    // Not sent: what the frame said (a session that could not be opened, say).
    result.problem = x.sent ? problem : lines;
  }
  return result;
}

}  // namespace ops
