/*
 * Runs one piece of work at a time on its own thread, with a fresh cancel handle for each start.
 */
#include "background_job.h"

namespace app {

BackgroundJob::~BackgroundJob() {
  stop();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::start(std::function<void(const std::shared_ptr<snmp::Cancel>& cancel)> work) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // the work before, which has ended
  cancel_ = snmp::Cancel::make();
  // Set before the thread exists, so quick work cannot clear it first.
  running_ = true;
  thread_ = std::thread([this, work = std::move(work), cancel = cancel_] {
    work(cancel);
    running_ = false;
  });
  return true;
}

void BackgroundJob::stop() {
  if (cancel_) cancel_->trigger();
}

}  // namespace app
