/*
 * An in-memory window that keeps what a run does to it, so that a test can read it back. The run's
 * calls change maps of texts, states and pane lines, and many also add an entry to log_. One
 * recursive mutex guards all of this. Work handed to on_window_thread runs at once on the calling
 * thread with that mutex held, and its calls back into the window lock it again. Each completed
 * hop wakes wait_until, which tests use to follow a run.
 */
#include "recording_window.h"

#include "present/utf.h"

#include "ops/widen.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/settings.h"

namespace testsupport {

using Lock = std::unique_lock<std::recursive_mutex>;

// Only the exceptions are stored: a control with no entry in enabled_ or visible_ counts as
// enabled and visible.
RecordingWindow::RecordingWindow() {
  // The state of an idle window before any run.
  enabled_[run::kStop] = false;
  visible_[run::kStop] = false;
  visible_[run::kRunningPane] = false;
}

void RecordingWindow::set_text(int control, std::u16string text) {
  Lock lock(mutex_);
  texts_[control] = std::move(text);
}

// Overwrites every field listed here, so a test that wants another value in one of them calls
// set_text afterwards.
void RecordingWindow::set_v2c_form(const std::u16string& request_type, const std::u16string& port) {
  Lock lock(mutex_);
  texts_[run::kAddress] = u"127.0.0.1";
  texts_[run::kPort] = port;
  texts_[run::kVersion] = u"v2c";
  texts_[run::kCommunity] = u"public";
  texts_[run::kContext] = u"";
  texts_[run::kTimeout] = u"1";
  texts_[run::kOid] = u"1.3.6.1.2.1.1.1.0";
  texts_[run::kRequestType] = request_type;
  texts_[run::kAuthProtocol] = u"MD5";
  texts_[run::kAuthUser] = u"";
  texts_[run::kAuthPassword] = u"";
  texts_[run::kPrivProtocol] = u"None";
  texts_[run::kPrivPassword] = u"";
}

void RecordingWindow::set_pane_additions_fail(bool fail) {
  Lock lock(mutex_);
  pane_additions_fail_ = fail;
}

void RecordingWindow::set_gone(bool gone) {
  Lock lock(mutex_);
  gone_ = gone;
}

// The hook runs inside each later hop, before the hop's own work and with the mutex held. It is
// not called once the window is gone.
void RecordingWindow::set_hop_hook(std::function<void()> hook) {
  Lock lock(mutex_);
  hop_hook_ = std::move(hook);
}

bool RecordingWindow::enabled(int control) const {
  Lock lock(mutex_);
  auto it = enabled_.find(control);
  return it == enabled_.end() || it->second;
}

bool RecordingWindow::visible(int control) const {
  Lock lock(mutex_);
  auto it = visible_.find(control);
  return it == visible_.end() || it->second;
}

bool RecordingWindow::inputs_enabled() const {
  Lock lock(mutex_);
  return inputs_enabled_;
}

std::vector<std::u16string> RecordingWindow::pane(int pane) const {
  Lock lock(mutex_);
  auto it = panes_.find(pane);
  // Returned by value, so the caller's lines stay as they were while a run goes on adding to the
  // pane.
  return it == panes_.end() ? std::vector<std::u16string>{} : it->second;
}

int RecordingWindow::selection(int pane) const {
  Lock lock(mutex_);
  auto it = selection_.find(pane);
  return it == selection_.end() ? -1 : it->second;
}

bool RecordingWindow::scrolled_to_bottom(int pane) const {
  Lock lock(mutex_);
  auto it = at_bottom_.find(pane);
  return it != at_bottom_.end() && it->second;
}

std::vector<std::u16string> RecordingWindow::warnings() const {
  Lock lock(mutex_);
  return warnings_;
}

std::vector<std::u16string> RecordingWindow::failure_reasons() const {
  Lock lock(mutex_);
  return failure_reasons_;
}

int RecordingWindow::repaint_count() const {
  Lock lock(mutex_);
  return repaints_;
}

int RecordingWindow::clear_count() const {
  Lock lock(mutex_);
  return clears_;
}

int RecordingWindow::hop_count() const {
  Lock lock(mutex_);
  return hops_;
}

std::vector<std::string> RecordingWindow::log() const {
  Lock lock(mutex_);
  return log_;
}

void RecordingWindow::clear_log() {
  Lock lock(mutex_);
  log_.clear();
}

// The predicate runs with the mutex held and may call this window's own methods, since the mutex
// is recursive. Don't call this from inside a hop: the wait gives up one level of the lock, so the
// outer one would keep other threads out. With no wake-ups, a timeout of 120 ms sleeps about 50,
// 50 and 20 ms, then tests the predicate a last time.
bool RecordingWindow::wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Lock lock(mutex_);
  while (!pred()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return pred();
    // Re-check now and then as well: some state changes without a hop.
    changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                           std::chrono::milliseconds(50)));
  }
  return true;
}

bool RecordingWindow::wait_idle(std::chrono::milliseconds timeout) {
  return wait_until([this] { return !control().run_active(); }, timeout);
}

// Takes no lock itself; callers already hold mutex_, which keeps an entry and the state change it
// describes together.
void RecordingWindow::record(std::string entry) { log_.push_back(std::move(entry)); }

std::u16string RecordingWindow::read_text(int control) {
  Lock lock(mutex_);
  record("read_text " + std::to_string(control));
  // A control whose text was never set gets an empty entry here and reads as empty. The cut below
  // counts UTF-16 units, so a 100-unit community comes back as its first 79, and a surrogate pair
  // across that limit is split.
  std::u16string text = texts_[control];
  // As the window: the OID field whole, any other at most 79 units.
  if (control != run::kOid && text.size() > 79) text.resize(79);
  return text;
}

void RecordingWindow::warn(const std::u16string& text) {
  Lock lock(mutex_);
  record("warn " + narrow(text));
  warnings_.push_back(text);
}

void RecordingWindow::set_enabled(int control, bool on) {
  Lock lock(mutex_);
  // Logged even when the state stays the same: control 7 switched off gives "set_enabled 7 0".
  record("set_enabled " + std::to_string(control) + (on ? " 1" : " 0"));
  enabled_[control] = on;
}

void RecordingWindow::set_visible(int control, bool on) {
  Lock lock(mutex_);
  record("set_visible " + std::to_string(control) + (on ? " 1" : " 0"));
  visible_[control] = on;
}

void RecordingWindow::repaint() {
  Lock lock(mutex_);
  record("repaint");
  ++repaints_;
}

void RecordingWindow::clear_panes() {
  Lock lock(mutex_);
  record("clear_panes");
  ++clears_;
  // Clearing counts as a repaint as well, but the log gets only "clear_panes", so repaint_count()
  // can exceed the number of "repaint" entries.
  ++repaints_;
  panes_[run::kSelectablePane].clear();
  panes_[run::kRunningPane].clear();
  selection_.clear();
  at_bottom_.clear();
}

int RecordingWindow::pane_count(int pane) {
  Lock lock(mutex_);
  return static_cast<int>(panes_[pane].size());
}

// Additions are not logged; tests see them through pane(). A new line also ends the
// scrolled-to-bottom state, so that state holds only if the scroll came after the last addition.
// When additions are set to fail, nothing changes.
bool RecordingWindow::add_pane_line(int pane, const std::u16string& line) {
  Lock lock(mutex_);
  if (pane_additions_fail_) return false;
  panes_[pane].push_back(line);
  at_bottom_[pane] = false;
  return true;
}

void RecordingWindow::select_pane_line(int pane, int index) {
  Lock lock(mutex_);
  record("select_pane_line " + std::to_string(pane) + " " + std::to_string(index));
  // An index outside the pane is logged but leaves the earlier selection alone. With three lines,
  // 0 to 2 are taken, while -1 and 3 are not.
  if (index >= 0 && index < static_cast<int>(panes_[pane].size())) selection_[pane] = index;
}

void RecordingWindow::scroll_pane_to_bottom(int pane) {
  Lock lock(mutex_);
  record("scroll_pane_to_bottom " + std::to_string(pane));
  at_bottom_[pane] = true;
}

// Apart from the save control, single controls keep their own enabled_ entries; the inputs as a
// group are tracked by inputs_enabled_.
void RecordingWindow::disable_inputs() {
  Lock lock(mutex_);
  record("disable_inputs");
  inputs_enabled_ = false;
  enabled_[run::kSaveToFile] = false;
}

void RecordingWindow::enable_inputs() {
  Lock lock(mutex_);
  record("enable_inputs");
  inputs_enabled_ = true;
  enabled_[run::kSaveToFile] = true;
}

void RecordingWindow::show_failure_reason(const std::u16string& sentence) {
  Lock lock(mutex_);
  failure_reasons_.push_back(sentence);
}

bool RecordingWindow::on_window_thread(const std::function<void()>& f) {
  Lock lock(mutex_);
  // A window that is gone refuses the work: neither the hook nor f runs, the hop is not counted,
  // and the caller learns it from the false result.
  if (gone_) return false;
  ++hops_;
  if (hop_hook_) hop_hook_();
  f();
  // Still under the lock: the last hop of a run (finish_run's) may let a
  // waiting test go on and destroy this window as soon as the lock is free.
  changed_.notify_all();
  return true;
}

std::string narrow(const std::u16string& text) {
  return present::utf8_lone_surrogates_replaced(text);
}

std::vector<std::string> narrow(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(narrow(line));
  return out;
}

std::u16string widen(const std::string& ascii) { return ops::widen(ascii); }

}  // namespace testsupport
