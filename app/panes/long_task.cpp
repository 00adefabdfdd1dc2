#include "panes/long_task.h"

#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace app {

namespace {

// While the task runs, the lines it reads must stay as they are: no Start,
// Clear or closing of the window, also in the second before the progress
// dialog shows (a window-modal dialog only blocks once it is shown). Input
// reaches the dialog alone; a close asked for meanwhile is refused.
class InputHold : public QObject {
 public:
  explicit InputHold(const QWidget* dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
  ~InputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!target->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(target);
    if (widget == dialog_ || dialog_->isAncestorOf(widget)) return false;
    switch (event->type()) {
      case QEvent::Close:
        event->ignore();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

 private:
  const QWidget* dialog_;
};

}  // namespace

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
  const InputHold hold(&dialog);
  dialog.setValue(0);
  if (!finished.load()) loop.exec();
  worker.join();
  tick.stop();
  return !progress.stop.load();
}

}  // namespace app
