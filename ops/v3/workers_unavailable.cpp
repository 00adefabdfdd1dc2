// Stand-ins until the SNMPv3 workers are written: each says so in one output
// line and returns the window to idle. Delete this file with their arrival.
#include "ops/v3/workers.h"

namespace ops {
namespace {

void unavailable(AppendOutput append_output, FinishRun finish_run) {
  (void)append_output(u"SNMPv3 requests are not available in this build yet.\n");
  finish_run(u"");
}

}  // namespace

void run_get_v3(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                FinishRun finish_run, std::u16string, std::string, std::string, std::string, std::string,
                std::string) {
  unavailable(append_output, finish_run);
}
void run_get_next_v3(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                     FinishRun finish_run, std::u16string, std::string, std::string, std::string, std::string,
                     std::string) {
  unavailable(append_output, finish_run);
}
void run_get_bulk_v3(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                     FinishRun finish_run, std::u16string, std::string, std::string, std::string, std::string,
                     std::string) {
  unavailable(append_output, finish_run);
}
void run_walk_v3(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                 FinishRun finish_run, std::u16string, std::string, std::string, std::string, std::string,
                 std::string) {
  unavailable(append_output, finish_run);
}

}  // namespace ops
