// The argument list every classic worker takes, and the two callbacks it
// reports through. The workers are adapters on the run engine (ops/run.h):
// each runs its request and writes its lines through these callbacks.
#pragma once

#include <functional>
#include <string>

namespace ops {

// Takes one block of text (any number of lines); answers true when a stop was
// requested and not yet reported. A plain function or one bound to its
// caller's state (the run it reports to).
using AppendOutput = std::function<bool(std::u16string block)>;
// Called once, as the worker's last call to the window; the text is ignored.
using FinishRun = std::function<void(std::u16string text)>;

// address, port, community, timeout and oid are UTF-8 texts; masked_community
// is the only form in which the community may be shown.
using V2cWorker = void (*)(std::string address, std::string port, std::string community, std::string timeout,
                           std::string oid, AppendOutput append_output, FinishRun finish_run,
                           std::u16string masked_community);

// An SNMPv3 worker sends no community: its third argument is the context,
// sent as the scoped PDU's contextName (empty: the default context).
using V3Worker = void (*)(std::string address, std::string port, std::string context, std::string timeout,
                          std::string oid, AppendOutput append_output, FinishRun finish_run,
                          std::u16string masked_community, std::string auth_protocol, std::string user_name,
                          std::string auth_password, std::string priv_protocol, std::string priv_password);

}  // namespace ops
