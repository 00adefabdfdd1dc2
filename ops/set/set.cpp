#include "ops/set.h"

#include <utility>

#include "../common/lines.h"
#include "../v3/v3_lines.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "snmp/octetstr.h"
#include "snmp/status.h"

namespace ops {
namespace {

// What a quiet Get of several objects did: its answer or failure, and the
// lines of a run that sent nothing.
class ReadSink final : public LineWriter {
 public:
  ReadSink() : LineWriter(false) {}
  void answer(const snmp::Pdu& answer) override { take(snmp::SNMP_CLASS_SUCCESS, answer); }
  void request_failed(int status, const snmp::Pdu& answer) override { take(status, answer); }

  bool sent = false;
  int status = snmp::SNMP_CLASS_INTERNAL_ERROR;
  snmp::Pdu answered;
  std::u16string lines;

 private:
  void take(int s, const snmp::Pdu& answer) {
    sent = true;
    status = s;
    answered = answer;
  }
  bool deliver(Block& block) override {
    lines += block.text;
    return false;
  }
};

}  // namespace

bool set_answered(int status, const snmp::Pdu& answer) {
  return status == snmp::SNMP_CLASS_SUCCESS && answer.get_type() == snmp::sNMP_PDU_RESPONSE;
}

ReadResult read_values(const Device& device, const std::vector<snmp::Oid>& oids) {
  RunDescription d;
  d.device = device;
  const snmp::WipedAtExit<std::string> wiped_community(d.device.community),
      wiped_auth(d.device.auth_password), wiped_priv(d.device.priv_password);
  d.request = Request::get;
  d.bindings.reserve(oids.size());
  for (const snmp::Oid& oid : oids) d.bindings.emplace_back(oid);
  ReadSink sink;
  if (d.bindings.empty()) {
    ReadResult result;
    result.problem = u"No object was given: no request was sent.\n";
    return result;
  }
  run(d, sink);
  ReadResult result;
  result.answered = sink.sent && set_answered(sink.status, sink.answered);
  if (result.answered) {
    result.values = sink.answered.vbs();
  } else if (sink.sent) {
    // The lines a Get would have shown after its header: the error line with
    // code and the agent's error-status, or the report.
    if (sink.status != snmp::SNMP_CLASS_SUCCESS) {
      result.problem = error_line_with_code(kGetLeadIns.error, sink.status, &sink.answered);
      result.problem += error_status_line(sink.status, sink.answered);
    } else {
      snmp::Vb counter;
      (void)sink.answered.get_vb(counter, 0);
      result.problem = report_line(counter.get_oid());
    }
  } else {
    // Not sent: what the frame said (a session that could not be opened, say).
    result.problem = sink.lines;
  }
  return result;
}

}  // namespace ops
