// The four SNMPv3 workers. Each takes the argument list of ops::V3Worker.
#pragma once

#include "ops/worker.h"

namespace ops {

// Ten of the thirteen parameters are std::string, so swapping two of them, such as user_name and
// auth_password, still compiles; check the order at each call.
void run_get_v3(std::string address, std::string port, std::string context, std::string timeout,
                std::string oid, AppendOutput append_output, FinishRun finish_run,
                std::u16string masked_community, std::string auth_protocol, std::string user_name,
                std::string auth_password, std::string priv_protocol, std::string priv_password);
// The context stands where ops::V2cWorker has the community. A community passed there by mistake
// would be sent as a context name.
void run_get_next_v3(std::string address, std::string port, std::string context, std::string timeout,
                     std::string oid, AppendOutput append_output, FinishRun finish_run,
                     std::u16string masked_community, std::string auth_protocol, std::string user_name,
                     std::string auth_password, std::string priv_protocol, std::string priv_password);
// The texts are taken by value, so the worker keeps its own copies whatever the caller does with
// its strings afterwards.
void run_get_bulk_v3(std::string address, std::string port, std::string context, std::string timeout,
                     std::string oid, AppendOutput append_output, FinishRun finish_run,
                     std::u16string masked_community, std::string auth_protocol, std::string user_name,
                     std::string auth_password, std::string priv_protocol, std::string priv_password);
// Walk options and the walk observer are process-wide and read as a walk starts, so set both
// before this call.
void run_walk_v3(std::string address, std::string port, std::string context, std::string timeout,
                 std::string oid, AppendOutput append_output, FinishRun finish_run,
                 std::u16string masked_community, std::string auth_protocol, std::string user_name,
                 std::string auth_password, std::string priv_protocol, std::string priv_password);

}  // namespace ops
