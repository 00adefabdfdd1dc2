// A task over many lines (Save, Copy) done on a thread of its own while the
// window keeps drawing: a progress dialog with Stop comes up when it takes
// more than a second. The call returns when the task has ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include <QString>

class QWidget;

namespace app {

struct TaskProgress {
  std::atomic<std::size_t> done{0};  // lines so far, of `total`
  std::atomic<bool> stop{false};     // Stop was pressed
};

// Runs work(progress) on a thread; answers false when Stop was pressed.
bool run_long_task(QWidget* owner, const QString& label, std::size_t total,
                   const std::function<void(TaskProgress& progress)>& work);

}  // namespace app
