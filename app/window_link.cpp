#include "window_link.h"

#include <QCoreApplication>
#include <QThread>

#include "main_window.h"
#include "run/run_control.h"

namespace app {

namespace {

// The object whose thread carries out the workers' window operations. It is
// made on the GUI thread with the first window and never deleted, so a worker
// can always post to it, whatever became of the window.
QObject* gui_receiver() {
  static QObject* receiver = new QObject;
  return receiver;
}

}  // namespace

WindowLink::WindowLink(MainWindow* window) : window_(window) { gui_receiver(); }

void WindowLink::detach() { gone_.store(true); }

void WindowLink::retire(WindowLink* link) {
  link->detach();
  run::retire_main_window(std::unique_ptr<run::WindowOps>(link));
}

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

bool WindowLink::on_window_thread(const std::function<void()>& f) {
  if (gone_.load()) return false;
  QObject* receiver = gui_receiver();
  if (QThread::currentThread() == receiver->thread()) {
    f();
    return true;
  }
  bool ran = false;
  // The worker waits here until the GUI thread has run the call. If the window
  // closed meanwhile, the call finds it gone and runs nothing.
  const bool delivered = QMetaObject::invokeMethod(
      receiver,
      [this, &f, &ran] {
        if (window() == nullptr) return;
        f();
        ran = true;
      },
      Qt::BlockingQueuedConnection);
  return delivered && ran;
}

}  // namespace app
