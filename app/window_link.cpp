#include "window_link.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <utility>

#include "main_window.h"

namespace app {

namespace {

// Posted calls a worker may have owing before it waits for the window.
constexpr std::size_t kMostQueued = 256;
// While calls keep coming, the GUI thread takes them this often, rather than
// being woken for each.
constexpr int kDrainMs = 25;

// The object whose thread carries out the workers' window operations. It is
// made on the GUI thread with the first window and never deleted, so a worker
// can always post to it, whatever became of the window.
QObject* gui_receiver() {
  static QObject* receiver = new QObject;
  return receiver;
}

}  // namespace

WindowLink::WindowLink(MainWindow* window) : window_(window) {
  // Never deleted, like the link (see the header).
  drain_timer_ = new QTimer(gui_receiver());
  drain_timer_->setInterval(kDrainMs);
  QObject::connect(drain_timer_, &QTimer::timeout, drain_timer_, [this] { drain_tick(); });
}

void WindowLink::detach() { gone_.store(true); }

MainWindow* WindowLink::window() { return gone_.load() ? nullptr : window_.data(); }

std::u16string WindowLink::read_text(int control) {
  MainWindow* w = window();
  return w ? w->read_text(control) : std::u16string();
}

void WindowLink::warn(const std::u16string& text) {
  if (MainWindow* w = window()) w->warn(QString::fromStdU16String(text));
}

void WindowLink::set_enabled(int control, bool on) {
  if (MainWindow* w = window()) w->set_control_enabled(control, on);
}

void WindowLink::set_visible(int control, bool on) {
  if (MainWindow* w = window()) w->set_control_visible(control, on);
}

void WindowLink::repaint() {
  if (MainWindow* w = window()) w->repaint();
}

void WindowLink::clear_panes() {
  if (MainWindow* w = window()) w->clear_panes();
}

int WindowLink::pane_count(int pane) {
  MainWindow* w = window();
  return w ? w->pane_count(pane) : 0;
}

bool WindowLink::add_pane_line(int pane, const std::u16string& line) {
  MainWindow* w = window();
  return w && w->add_pane_line(pane, line);
}

void WindowLink::select_pane_line(int pane, int index) {
  if (MainWindow* w = window()) w->select_pane_line(pane, index);
}

void WindowLink::scroll_pane_to_bottom(int pane) {
  if (MainWindow* w = window()) w->scroll_pane_to_bottom(pane);
}

void WindowLink::disable_inputs() {
  if (MainWindow* w = window()) w->disable_inputs();
}

void WindowLink::enable_inputs() {
  if (MainWindow* w = window()) w->enable_inputs();
}

void WindowLink::show_failure_reason(const std::u16string& sentence) {
  if (MainWindow* w = window()) w->show_failure_reason(QString::fromStdU16String(sentence));
}

bool WindowLink::on_window_thread(const std::function<void()>& f) {
  if (gone_.load()) return false;
  QObject* receiver = gui_receiver();
  if (QThread::currentThread() == receiver->thread()) {
    run_queued();
    f();
    return true;
  }
  bool ran = false;
  // The worker waits here until the GUI thread has run the call, after the
  // calls posted before it. If the window closed meanwhile, the call finds it
  // gone and runs nothing.
  const bool delivered = QMetaObject::invokeMethod(
      receiver,
      [this, &f, &ran] {
        run_queued();
        if (window() == nullptr) return;
        f();
        ran = true;
      },
      Qt::BlockingQueuedConnection);
  return delivered && ran;
}

}  // namespace app

namespace app {

bool WindowLink::post_to_window_thread(std::function<void()> f) {
  if (gone_.load()) return false;
  QObject* receiver = gui_receiver();
  if (QThread::currentThread() == receiver->thread()) return on_window_thread(f);
  bool queued = false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_.size() < kMostQueued) {
      queue_.push_back(std::move(f));
      queued = true;
      wake = !std::exchange(draining_, true);
    }
  }
  // Too many owing: this one waits behind them.
  if (!queued) return on_window_thread(f);
  // The first call after a quiet spell wakes the GUI thread; it then takes
  // the calls every kDrainMs until none come.
  if (wake) {
    QMetaObject::invokeMethod(
        receiver,
        [this] {
          run_queued();
          drain_timer_->start();
        },
        Qt::QueuedConnection);
  }
  return true;
}

void WindowLink::drain_tick() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_.empty()) {
      draining_ = false;
      drain_timer_->stop();
      return;
    }
  }
  run_queued();
}

void WindowLink::run_queued() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    calls.swap(queue_);
  }
  // If the window closed meanwhile, the calls find it gone and run nothing.
  for (const auto& call : calls)
    if (window() != nullptr) call();
}

}  // namespace app
