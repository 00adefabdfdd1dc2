/*
 * Packs a Set or a quiet value read into a closure that the worker thread runs with the validated
 * settings, on copies of the caller's inputs.
 */
#include "run/set_run.h"

#include <utility>

#include "custom_run.h"
#include "ops/widen.h"
#include "run/settings.h"

namespace run {

bool start_set_run(std::vector<snmp::Vb> bindings, const RunOptions& options) {
  detail::CustomRun run;
  run.request_type = u"Set";
  // Validation sees this instead of the OID field's text, so it checks the first binding's OID
  // alone.
  if (!bindings.empty()) run.oid = ops::widen(bindings.front().get_printable_oid());
  run.work = [bindings = std::move(bindings)](const RequestSettings& settings) {
    ops::run_set(device_of(settings), bindings, &append_output, &finish_run);
  };
  return detail::start_custom_run(std::move(run), options);
}

bool start_value_read(std::vector<snmp::Oid> oids, std::function<void(ops::ReadResult)> on_done) {
  detail::CustomRun run;
  run.request_type = u"Get";
  // An empty list leaves this empty, which validation refuses for a Get.
  if (!oids.empty()) run.oid = ops::widen(oids.front().get_printable());
  run.quiet = true;
  run.work = [oids = std::move(oids), on_done = std::move(on_done)](const RequestSettings& settings) {
    ops::ReadResult result = ops::read_values(device_of(settings), oids);
    // Results go out before finish_run, which idles the window and lets a new run start.
    if (WindowOps* w = main_window()) (void)w->on_window_thread([&] { on_done(std::move(result)); });
    finish_run({});
  };
  // Nothing to settle and no line to keep: the panes are not touched.
  RunOptions options;
  options.pause_before_worker = false;
  return detail::start_custom_run(std::move(run), options);
}

}  // namespace run
