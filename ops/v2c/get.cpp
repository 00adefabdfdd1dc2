#include "community_frame.h"
#include "frame.h"
#include "ops/v2c/workers.h"

namespace ops {

void run_get(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
             AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {
  const V2cInputs in{address, port, community, timeout, oid, append_output, finish_run, masked_community};
  CommunityRun run;
  if (!begin_community_run(run, in, kGetLeadIns, false, oid)) return;

  const int status = run.session->get(run.pdu, run.target);
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    run.out += error_line_with_code(kGetLeadIns.error, status);
  } else {
    snmp::Vb vb;
    for (int i = 0; i < run.pdu.get_vb_count(); ++i) {
      if (!run.pdu.get_vb(vb, i)) break;
      const std::uint32_t syntax = vb.get_syntax();
      run.out += binding_number_line(i);
      run.out += binding_line(vb);
      run.out += syntax_line(syntax);
      if (is_exception_syntax(syntax)) run.out += exception_line(syntax);
    }
  }
  end_run(std::move(run.out), append_output, finish_run);
}

}  // namespace ops
