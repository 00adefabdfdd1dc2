// The classic workers, as adapters on the run engine: each describes its
// request, runs it, and writes the lines of its events through its two
// callbacks, exactly as they were always written.
#include <utility>

#include "ops/result_lines.h"
#include "ops/run.h"
#include "ops/set.h"
#include "ops/v1/workers.h"
#include "ops/v2c/workers.h"
#include "ops/v3/workers.h"
#include "snmp/octetstr.h"

namespace ops {
namespace {

// The lines of each hand-over go to append_output; finish_run comes last.
class CallbackLines final : public LineWriter {
 public:
  // Both callbacks are moved in, so the sink owns them for as long as the run lasts.
  CallbackLines(AppendOutput append_output, FinishRun finish_run)
      : LineWriter(false), append_output_(std::move(append_output)), finish_run_(std::move(finish_run)) {}

  // The outcome is dropped: finish_run gets an empty text however the run ended, so the caller
  // learns of a failure only from the lines handed over before.
  void finished(const Outcome& /*outcome*/) override { finish_run_(u""); }

 private:
  // Passes append_output's answer back unchanged, where true reports a stop. The text is moved
  // out, so the block's text must not be relied on after this call; nothing else in the block
  // reaches the callback.
  bool deliver(Block& block) override { return append_output_(std::move(block.text)); }

  AppendOutput append_output_;
  FinishRun finish_run_;
};

// The eight arguments every classic worker takes, as the run's description.
RunDescription describe(Request request, snmp::snmp_version version, std::string address, std::string port,
                        const std::string& community, std::string timeout, std::string oid,
                        std::u16string masked_community) {
  // Fields not set here keep their defaults, among them one retry, no bindings and, until run_user
  // fills them in, empty SNMPv3 user and pass phrase fields.
  RunDescription d;
  d.device.version = version;
  d.device.address = std::move(address);
  d.device.port = std::move(port);
  // Copied rather than moved, since the caller still holds its own string and wipes that one
  // itself.
  d.device.community = community;
  d.device.timeout = std::move(timeout);
  d.device.masked_community = std::move(masked_community);
  d.request = request;
  d.oid = std::move(oid);
  return d;
}

// The description's copies of the community and the pass phrases are wiped
// when the run ends, as the workers wipe their own.
void run_with_callbacks(RunDescription d, AppendOutput append_output, FinishRun finish_run) {
  // The guards are declared before the sink, so they are destroyed after it, once run has returned
  // or thrown. The description is passed to run without a move, which leaves the strings in the
  // fields the guards were given.
  const snmp::WipedAtExit<std::string> wiped_community(d.device.community),
      wiped_auth(d.device.auth_password), wiped_priv(d.device.priv_password);
  // The sink lives in this frame, so it can be used only until run returns.
  CallbackLines sink(std::move(append_output), std::move(finish_run));
  run(d, sink);
}

// The community comes by reference, so this step adds no parameter copy that would need wiping;
// the one copy it causes is the description's.
void run_community(Request request, snmp::snmp_version version, std::string address, std::string port,
                   const std::string& community, std::string timeout, std::string oid, AppendOutput append_output,
                   FinishRun finish_run, std::u16string masked_community) {
  run_with_callbacks(describe(request, version, std::move(address), std::move(port), community,
                              std::move(timeout), std::move(oid), std::move(masked_community)),
                     std::move(append_output), std::move(finish_run));
}

// An SNMPv3 worker's third argument is the context, sent as the contextName.
void run_user(Request request, std::string address, std::string port, std::string context, std::string timeout,
              std::string oid, AppendOutput append_output, FinishRun finish_run, std::u16string masked_community,
              std::string auth_protocol, std::string user_name, const std::string& auth_password,
              std::string priv_protocol, const std::string& priv_password) {
  // The context travels in the parameter called community, because a Device keeps the SNMPv3
  // context in that same field.
  RunDescription d = describe(request, snmp::version3, std::move(address), std::move(port), std::move(context),
                              std::move(timeout), std::move(oid), std::move(masked_community));
  d.device.auth_protocol = std::move(auth_protocol);
  d.device.user_name = std::move(user_name);
  // Both pass phrases are copied, not moved: the originals belong to the worker, whose guards wipe
  // them when it returns.
  d.device.auth_password = auth_password;
  d.device.priv_protocol = std::move(priv_protocol);
  d.device.priv_password = priv_password;
  run_with_callbacks(std::move(d), std::move(append_output), std::move(finish_run));
}

}  // namespace

// Defines one community worker per use. The secret is handed on as it is, while the other
// arguments are moved, so the guard still finds it in the parameter at exit. A comment inside the
// macro must be of the block kind: the backslashes join the lines, and a line comment would
// swallow the rest of the body.
#define BROWSER_COMMUNITY_WORKER(name, request, version)                                                        \
  void name(std::string address, std::string port, std::string community, std::string timeout, std::string oid, \
            AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {               \
    const snmp::WipedAtExit<std::string> wiped(community); /* the worker's own copy */                         \
    run_community(request, version, std::move(address), std::move(port), community, std::move(timeout),            \
                  std::move(oid), std::move(append_output), std::move(finish_run), std::move(masked_community));  \
  }

// SNMPv1 gets no bulk worker since that version has no GetBulk; its walk goes by GetNext instead.
BROWSER_COMMUNITY_WORKER(run_get, Request::get, snmp::version2c)
BROWSER_COMMUNITY_WORKER(run_get_next, Request::get_next, snmp::version2c)
BROWSER_COMMUNITY_WORKER(run_get_bulk, Request::get_bulk, snmp::version2c)
BROWSER_COMMUNITY_WORKER(run_walk, Request::walk, snmp::version2c)
BROWSER_COMMUNITY_WORKER(run_get_v1, Request::get, snmp::version1)
BROWSER_COMMUNITY_WORKER(run_get_next_v1, Request::get_next, snmp::version1)
BROWSER_COMMUNITY_WORKER(run_walk_v1, Request::walk, snmp::version1)
#undef BROWSER_COMMUNITY_WORKER

#define BROWSER_USER_WORKER(name, request)                                                                          \
  void name(std::string address, std::string port, std::string context, std::string timeout, std::string oid,     \
            AppendOutput append_output, FinishRun finish_run, std::u16string masked_community,                      \
            std::string auth_protocol, std::string user_name, std::string auth_password, std::string priv_protocol, \
            std::string priv_password) {                                                                            \
    const snmp::WipedAtExit<std::string> wiped_auth(auth_password), wiped_priv(priv_password);                     \
    run_user(request, std::move(address), std::move(port), std::move(context), std::move(timeout), std::move(oid), \
             std::move(append_output), std::move(finish_run), std::move(masked_community),                          \
             std::move(auth_protocol), std::move(user_name), auth_password, std::move(priv_protocol),              \
             priv_password);                                                                             \
  }

BROWSER_USER_WORKER(run_get_v3, Request::get)
BROWSER_USER_WORKER(run_get_next_v3, Request::get_next)
BROWSER_USER_WORKER(run_get_bulk_v3, Request::get_bulk)
BROWSER_USER_WORKER(run_walk_v3, Request::walk)
#undef BROWSER_USER_WORKER

void run_set(Device device, std::vector<snmp::Vb> bindings, AppendOutput append_output, FinishRun finish_run) {
  // Takes a ready Device instead of separate texts, so one function serves whichever SNMP version
  // the device names. The description's own OID text stays empty, as each binding carries its OID
  // along with the value to set.
  RunDescription d;
  d.device = std::move(device);
  d.request = Request::set;
  d.bindings = std::move(bindings);
  // From here a Set runs like the other workers: same sink, same wiping of the description's
  // secrets, and finish_run called with an empty text.
  run_with_callbacks(std::move(d), std::move(append_output), std::move(finish_run));
}

}  // namespace ops
