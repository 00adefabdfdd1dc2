// The work of an SNMPv3 window (a check, a change of users) on a thread of its
// own, with its own Stop; what it finds reaches the window on the window's
// thread, posted to it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QObject>

#include "snmp/cancel.h"

namespace app {

class BackgroundJob {
 public:
  BackgroundJob() = default;
  // Stops the work and waits for its thread (Stop ends its wait at once).
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs `work` with a fresh Stop handle; false while work runs.
  bool start(std::function<void(const std::shared_ptr<snmp::Cancel>& cancel)> work);
  void stop();
  bool running() const { return running_.load(); }

 private:
  std::thread thread_;
  std::shared_ptr<snmp::Cancel> cancel_;
  std::atomic<bool> running_{false};
};

// Runs f on `target`'s thread, later (a window that goes takes what is
// still posted to it along: its job's thread ends before it does).
template <typename F>
void post_to(QObject* target, F f) {
  QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
}

}  // namespace app
