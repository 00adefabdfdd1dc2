// The four SNMPv2c workers. Each takes the argument list of ops::V2cWorker.
#pragma once

#include "ops/worker.h"

namespace ops {

// Ends at once when the frame refuses its inputs. Otherwise sends one Get and hands over header
// and result as one block.
void run_get(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
             AppendOutput append_output, FinishRun finish_run, std::u16string masked_community);
// Shares its body with run_get_next_v1, so a change there reaches SNMPv1 too.
void run_get_next(std::string address, std::string port, std::string community, std::string timeout,
                  std::string oid, AppendOutput append_output, FinishRun finish_run,
                  std::u16string masked_community);
// The repetition counts are fixed constants, not arguments.
void run_get_bulk(std::string address, std::string port, std::string community, std::string timeout,
                  std::string oid, AppendOutput append_output, FinishRun finish_run,
                  std::u16string masked_community);
// An empty oid starts at "1". The header is handed over before the first request.
void run_walk(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
              AppendOutput append_output, FinishRun finish_run, std::u16string masked_community);

}  // namespace ops
