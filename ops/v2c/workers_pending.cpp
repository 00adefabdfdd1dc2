// Stand-ins until the SNMPv2c workers are written: each says so in one output
// line and returns the window to idle. Delete this file with their arrival.
#include "ops/v2c/workers.h"

namespace ops {
namespace {

void unavailable(AppendOutput append_output, FinishRun finish_run) {
  (void)append_output(u"SNMPv2c requests are not available in this build yet.\n");
  finish_run(u"");
}

}  // namespace

void run_get(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
             FinishRun finish_run, std::u16string) {
  unavailable(append_output, finish_run);
}
void run_get_next(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                  FinishRun finish_run, std::u16string) {
  unavailable(append_output, finish_run);
}
void run_get_bulk(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
                  FinishRun finish_run, std::u16string) {
  unavailable(append_output, finish_run);
}
void run_walk(std::string, std::string, std::string, std::string, std::string, AppendOutput append_output,
              FinishRun finish_run, std::u16string) {
  unavailable(append_output, finish_run);
}

}  // namespace ops
