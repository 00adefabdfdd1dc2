#include "panes/long_task.h"

#include <thread>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace app {

bool run_long_task(QWidget* owner, const QString& label, std::size_t total,
                   const std::function<void(TaskProgress& progress)>& work) {
  TaskProgress progress;
  std::atomic<bool> finished{false};
  QEventLoop loop;
  std::thread worker([&] {
    work(progress);
    finished.store(true);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Counted in thousands of lines, so that ten million fit the dialog's int.
  const int scale = total > 1'000'000 ? 1000 : 1;
  QProgressDialog dialog(label, QStringLiteral("Stop"), 0, static_cast<int>(total / scale), owner);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(1000);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&progress] { progress.stop.store(true); });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { dialog.setValue(static_cast<int>(progress.done.load() / scale)); });
  tick.start(100);
  dialog.setValue(0);
  if (!finished.load()) loop.exec();
  worker.join();
  tick.stop();
  return !progress.stop.load();
}

}  // namespace app
