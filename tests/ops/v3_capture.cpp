/*
 * Binds an SNMPv3 worker's long argument list to a call with two callbacks, which capture_run
 * supplies to record the blocks, answer the stop question and note the finish.
 */
#include "v3_capture.h"

namespace opstest {

Captured run_v3(ops::V3Worker worker, const std::string& port, const std::string& oid, const V3Security& security,
                int stop_on_call, const std::string& timeout, const std::u16string& masked) {
  return capture_run(stop_on_call, [&](ops::AppendOutput append, ops::FinishRun finish) {
    worker("127.0.0.1", port, "", timeout, oid, append, finish, masked, security.auth_protocol, security.user,
           security.auth_password, security.priv_protocol, security.priv_password);
  });
}

}  // namespace opstest
