#include "window_link.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

#include "main_window.h"
#include "panes/output_panes.h"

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

WindowLink::WindowLink(MainWindow* window) {
  posted_->window = window;
  // Made on the GUI thread and parented to the receiver, which is never
  // deleted; the link's destructor has the GUI thread delete it.
  posted_->timer = new QTimer(gui_receiver());
  posted_->timer->setInterval(kDrainMs);
  std::weak_ptr<Posted> weak = posted_;
  QObject::connect(posted_->timer, &QTimer::timeout, posted_->timer, [weak] {
    if (const auto posted = weak.lock()) posted->drain_tick();
  });
}

WindowLink::~WindowLink() {
  posted_->gone.store(true);
  // Queued behind whatever the GUI thread still owes the link.
  QMetaObject::invokeMethod(
      gui_receiver(),
      [posted = posted_] {
        delete posted->timer;
        posted->timer = nullptr;
      },
      Qt::QueuedConnection);
}

void WindowLink::detach() {
  {
    std::lock_guard<std::mutex> lock(posted_->mutex);
    posted_->gone.store(true);
  }
  posted_->ran.notify_all();
}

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
  return w ? w->panes().count(pane) : 0;
}

bool WindowLink::add_pane_line(int pane, const std::u16string& line) {
  MainWindow* w = window();
  return w && w->panes().add_line(pane, line);
}

void WindowLink::show_kept_lines(std::size_t first, std::size_t count) {
  if (MainWindow* w = window()) w->panes().show_kept(first + count);
}

void WindowLink::select_pane_line(int pane, int index) {
  if (MainWindow* w = window()) w->panes().select_line(pane, index);
}

void WindowLink::scroll_pane_to_bottom(int pane) {
  if (MainWindow* w = window()) w->panes().scroll_to_bottom(pane);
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
  if (posted_->gone.load()) return false;
  QObject* receiver = gui_receiver();
  if (QThread::currentThread() == receiver->thread()) {
    posted_->run_queued();
    f();
    return true;
  }
  // The worker waits here until the GUI thread has run the call, after the
  // calls posted before it, or until the window goes. The call runs on the
  // GUI thread, where the window is also detached, so it never runs once the
  // worker has stopped waiting for it.
  struct Call {
    const std::function<void()>* f = nullptr;
    bool done = false;
    bool ran = false;
  };
  auto call = std::make_shared<Call>();
  call->f = &f;
  const bool delivered = QMetaObject::invokeMethod(
      receiver,
      [posted = posted_, call] {
        posted->run_queued();
        const bool there = posted->attached_window() != nullptr;
        if (there) (*call->f)();
        {
          std::lock_guard<std::mutex> lock(posted->mutex);
          call->done = true;
          call->ran = there;
        }
        posted->ran.notify_all();
      },
      Qt::QueuedConnection);
  if (!delivered) return false;
  std::unique_lock<std::mutex> lock(posted_->mutex);
  posted_->ran.wait(lock, [&] { return call->done || posted_->gone.load(); });
  return call->ran;
}

}  // namespace app

namespace app {

bool WindowLink::post_to_window_thread(std::function<void()> f) {
  if (posted_->gone.load()) return false;
  QObject* receiver = gui_receiver();
  if (QThread::currentThread() == receiver->thread()) return on_window_thread(f);
  bool queued = false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(posted_->mutex);
    if (posted_->calls.size() < kMostQueued) {
      posted_->calls.push_back(std::move(f));
      queued = true;
      wake = !std::exchange(posted_->draining, true);
    }
  }
  // Too many owing: this one waits behind them.
  if (!queued) return on_window_thread(f);
  // The first call after a quiet spell wakes the GUI thread; it then takes
  // the calls every kDrainMs until none come.
  if (wake) {
    QMetaObject::invokeMethod(
        receiver,
        [posted = posted_] {
          posted->run_queued();
          if (posted->timer != nullptr) posted->timer->start();
        },
        Qt::QueuedConnection);
  }
  return true;
}

void WindowLink::Posted::drain_tick() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (calls.empty()) {
      draining = false;
      if (timer != nullptr) timer->stop();
      return;
    }
  }
  run_queued();
}

void WindowLink::Posted::run_queued() {
  std::vector<std::function<void()>> taken;
  {
    std::lock_guard<std::mutex> lock(mutex);
    taken.swap(calls);
  }
  // If the window closed meanwhile, the calls find it gone and run nothing.
  for (const auto& call : taken)
    if (attached_window() != nullptr) call();
}

}  // namespace app
