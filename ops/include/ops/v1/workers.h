// The SNMPv1 workers: Get, GetNext and Walk over the community-based SNMPv1
// (RFC 1157). Each takes the argument list of ops::V2cWorker and writes the
// lines of its SNMPv2c twin, with version digit 1 in the header; an error
// status of the agent is followed by its line by name (error_status_line).
// SNMPv1 has no GetBulk, so there is no GetBulk worker: run control refuses it
// before anything is sent. The walk asks with GetNext, one object at a time,
// and ends at the noSuchName an SNMPv1 agent answers at the end of its view:
// the end line and the totals follow, that answer counted as one object as the
// SNMPv2c walk counts its endOfMibView binding. Any other error ends the walk
// with the error line and the error-status line.
#pragma once

#include "ops/worker.h"

namespace ops {

void run_get_v1(std::string address, std::string port, std::string community, std::string timeout,
                std::string oid, AppendOutput append_output, FinishRun finish_run,
                std::u16string masked_community);
void run_get_next_v1(std::string address, std::string port, std::string community, std::string timeout,
                     std::string oid, AppendOutput append_output, FinishRun finish_run,
                     std::u16string masked_community);
void run_walk_v1(std::string address, std::string port, std::string community, std::string timeout,
                 std::string oid, AppendOutput append_output, FinishRun finish_run,
                 std::u16string masked_community);

}  // namespace ops
