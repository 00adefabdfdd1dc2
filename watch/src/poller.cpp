#include "watch/poller.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "request.h"
#include "watch/format.h"

namespace watch {

namespace {

using Steady = std::chrono::steady_clock;

// ifTable's entry, ifXTable's entry, and ifCounterDiscontinuityTime below the latter.
const std::vector<std::uint32_t> kIfEntry{1, 3, 6, 1, 2, 1, 2, 2, 1};
const std::vector<std::uint32_t> kIfXEntry{1, 3, 6, 1, 2, 1, 31, 1, 1, 1};
constexpr std::uint32_t kDiscontinuityColumn = 19;

bool starts_with(const std::vector<std::uint32_t>& arcs, const std::vector<std::uint32_t>& prefix) {
  return arcs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), arcs.begin());
}

std::chrono::milliseconds clamp_interval(std::chrono::milliseconds interval) {
  return std::clamp(interval, Poller::kShortest, Poller::kLongest);
}

}  // namespace

const snmp::Oid& sys_up_time() {
  static const snmp::Oid oid("1.3.6.1.2.1.1.3.0");
  return oid;
}

namespace {

// The interface an object of ifTable or ifXTable belongs to: its column's
// arc, then the one arc of ifIndex.
struct InterfaceObject {
  const std::vector<std::uint32_t>* entry;
  std::uint32_t column;
  std::uint32_t index;
};

std::optional<InterfaceObject> interface_object(const snmp::Oid& object) {
  const auto& arcs = object.arcs();
  for (const auto* entry : {&kIfEntry, &kIfXEntry}) {
    if (arcs.size() == entry->size() + 2 && starts_with(arcs, *entry))
      return InterfaceObject{entry, arcs[entry->size()], arcs.back()};
  }
  return std::nullopt;
}

snmp::Oid interface_column(const std::vector<std::uint32_t>& entry, std::uint32_t column, std::uint32_t index) {
  std::vector<std::uint32_t> oid = entry;
  oid.push_back(column);
  oid.push_back(index);
  return snmp::Oid(std::move(oid));
}

// ifName (ifXTable) and ifDescr (ifTable), in the order a name is taken from.
constexpr std::uint32_t kIfNameColumn = 1;
constexpr std::uint32_t kIfDescrColumn = 2;

}  // namespace

std::optional<snmp::Oid> discontinuity_time_for(const snmp::Oid& object) {
  const std::optional<InterfaceObject> found = interface_object(object);
  if (!found || (found->entry == &kIfXEntry && found->column == kDiscontinuityColumn)) return std::nullopt;
  return interface_column(kIfXEntry, kDiscontinuityColumn, found->index);
}

struct Poller::State {
  // Guards the settings below; `wake` tells the thread they changed.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::chrono::milliseconds interval;
  bool paused = false;
  bool stopped = false;
  bool finished = false;
  mutable std::condition_variable finished_changed;
  // Held while the sink runs, so that stop() can promise no call after it.
  std::mutex sink_mutex;
  bool sink_gone = false;
  Sink sink;
  // Triggered as the poller goes: the wait of a request on its way ends at once.
  std::shared_ptr<snmp::Cancel> cancel = snmp::Cancel::make();
};

namespace {

// The thread's own part: what it asks for and how it reads the answers.
class Run {
 public:
  Run(std::shared_ptr<Poller::State> state, Target target, std::vector<Watched> watched)
      : state_(std::move(state)),
        start_(Steady::now()),
        requester_(std::move(target), [this] { return seconds_since_start(); }, state_->cancel),
        watched_(std::move(watched)) {}

  void operator()();

 private:
  double seconds_since_start() const { return std::chrono::duration<double>(Steady::now() - start_).count(); }
  std::int64_t wall_ms_at(double time) const;
  // Walks the columns; false (with the reason) when one could not be walked.
  bool resolve(std::string& error);
  // Reads once what the device calls the interfaces the objects belong to.
  void read_interface_names();
  Poll poll();
  // Hands the poll over; false when polling is to end.
  bool deliver(Poll poll);
  // Waits for the next poll: at once the first time and after a pause, else
  // one interval after the last one began; false when stopped.
  bool wait_for_turn(std::optional<Steady::time_point> last_start);

  std::shared_ptr<Poller::State> state_;
  const Steady::time_point start_;
  const std::chrono::system_clock::time_point wall_start_ = std::chrono::system_clock::now();
  detail::Requester requester_;
  std::vector<Watched> watched_;
  std::shared_ptr<const std::vector<snmp::Oid>> objects_;
  std::shared_ptr<const std::vector<std::string>> interface_names_;
  // What each Get asks for: sysUpTime.0, the discontinuity times, the objects;
  // each OID once.
  std::vector<snmp::Oid> asked_;
  std::vector<std::size_t> object_at_;                      // object -> its place in asked_
  std::vector<std::optional<std::size_t>> discontinuity_at_;  // object -> its discontinuity time's place
  std::vector<RateTracker> trackers_;
  bool resume_afresh_ = false;
  std::uint64_t polls_ = 0;
};

std::int64_t Run::wall_ms_at(double time) const {
  // The wall clock now, less the monotonic time since `time`: a clock set
  // while watching moves the later samples' wall times only.
  const double ago = seconds_since_start() - time;
  const auto wall = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                           std::chrono::duration<double>(ago));
  return std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
}

bool Run::resolve(std::string& error) {
  std::vector<snmp::Oid> objects;
  for (const Watched& w : watched_) {
    if (!w.column) {
      objects.push_back(w.oid);
      continue;
    }
    const std::vector<snmp::Oid> found = requester_.walk(w.oid, Poller::kMostInstances, error);
    if (!error.empty()) return false;
    objects.insert(objects.end(), found.begin(), found.end());
  }
  std::map<snmp::Oid, std::size_t> place;
  const auto ask = [&](const snmp::Oid& oid) {
    const auto [it, added] = place.emplace(oid, asked_.size());
    if (added) asked_.push_back(oid);
    return it->second;
  };
  ask(sys_up_time());
  for (const snmp::Oid& oid : objects) {
    const auto discontinuity = discontinuity_time_for(oid);
    discontinuity_at_.push_back(discontinuity ? std::optional<std::size_t>(ask(*discontinuity)) : std::nullopt);
  }
  for (const snmp::Oid& oid : objects) object_at_.push_back(ask(oid));
  trackers_.resize(objects.size());
  objects_ = std::make_shared<const std::vector<snmp::Oid>>(std::move(objects));
  read_interface_names();
  return true;
}

void Run::read_interface_names() {
  // ifName.N, else ifDescr.N, for each object of an interface; one Get for all.
  std::vector<snmp::Oid> asked;
  std::map<std::uint32_t, std::size_t> first_of;  // ifIndex -> its ifName's place in `asked`
  for (const snmp::Oid& oid : *objects_) {
    const std::optional<InterfaceObject> found = interface_object(oid);
    if (!found || first_of.count(found->index) != 0) continue;
    first_of.emplace(found->index, asked.size());
    asked.push_back(interface_column(kIfXEntry, kIfNameColumn, found->index));
    asked.push_back(interface_column(kIfEntry, kIfDescrColumn, found->index));
  }
  if (asked.empty()) return;
  std::string error;
  const std::vector<detail::Answer> answers = requester_.get(asked, error);
  const auto text_at = [&answers](std::size_t i) -> std::string {
    if (i >= answers.size() || !answers[i].error.empty() || !missing_reason(answers[i].vb).empty()) return {};
    if (answers[i].vb.get_syntax() != snmp::sNMP_SYNTAX::OCTETS) return {};
    return format_value(answers[i].vb);
  };
  auto names = std::make_shared<std::vector<std::string>>(objects_->size());
  for (std::size_t i = 0; i < objects_->size(); ++i) {
    const std::optional<InterfaceObject> found = interface_object((*objects_)[i]);
    if (!found) continue;
    const std::size_t at = first_of[found->index];
    std::string name = text_at(at);
    if (name.empty()) name = text_at(at + 1);
    (*names)[i] = std::move(name);
  }
  interface_names_ = std::move(names);
}

Poll Run::poll() {
  Poll result;
  result.number = ++polls_;
  result.objects = objects_;
  result.interface_names = interface_names_;
  const std::vector<detail::Answer> answers = requester_.get(asked_, result.error);
  const auto ticks = [&answers](std::size_t i) -> std::optional<std::uint32_t> {
    const detail::Answer& a = answers[i];
    if (!a.error.empty() || value_kind(a.vb) != ValueKind::timeticks) return std::nullopt;
    return static_cast<std::uint32_t>(value_number(a.vb));
  };
  const std::optional<std::uint32_t> uptime = ticks(0);
  if (resume_afresh_) {
    for (RateTracker& t : trackers_) t.reset();
    resume_afresh_ = false;
  }
  result.samples.reserve(objects_->size());
  for (std::size_t i = 0; i < objects_->size(); ++i) {
    const detail::Answer& a = answers[object_at_[i]];
    Reading reading;
    reading.time = a.time;
    reading.uptime = uptime;
    if (discontinuity_at_[i]) reading.discontinuity = ticks(*discontinuity_at_[i]);
    Sample s;
    s.time = a.time;
    s.wall_ms = wall_ms_at(a.time);
    if (!a.error.empty()) {
      s.text = a.error;
    } else if (const std::string_view missing = missing_reason(a.vb); !missing.empty()) {
      s.text = std::string(missing);
    } else {
      reading.kind = value_kind(a.vb);
      reading.number = value_number(a.vb);
      s.kind = reading.kind;
      s.number = reading.number;
      s.text = format_value(a.vb);
    }
    const Step step = trackers_[i].next(reading);
    s.rate = step.rate;
    s.note = step.note;
    result.samples.push_back(std::move(s));
  }
  result.time = seconds_since_start();
  result.wall_ms = wall_ms_at(result.time);
  return result;
}

bool Run::deliver(Poll poll) {
  Poller::State& s = *state_;
  std::lock_guard lock(s.sink_mutex);
  if (s.sink_gone) return false;
  if (s.sink(std::move(poll))) return true;
  s.sink_gone = true;
  return false;
}

bool Run::wait_for_turn(std::optional<Steady::time_point> last_start) {
  Poller::State& s = *state_;
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (s.stopped) return false;
    if (s.paused) {
      resume_afresh_ = true;
      s.wake.wait(lock);
      // Resumed: poll at once.
      if (!s.paused) last_start.reset();
      continue;
    }
    // One interval after the last poll began; a poll that took longer than
    // that is followed by the next at once, not by a burst.
    const Steady::time_point due = last_start ? *last_start + s.interval : Steady::now();
    if (Steady::now() >= due) return true;
    s.wake.wait_until(lock, due);
  }
}

void Run::operator()() {
  std::optional<Steady::time_point> last_start;
  bool resolved = false;
  while (wait_for_turn(last_start)) {
    last_start = Steady::now();
    if (!resolved) {
      std::string error;
      resolved = resolve(error);
      if (!resolved) {
        Poll failed;
        failed.number = ++polls_;
        failed.error = error;
        failed.objects = std::make_shared<const std::vector<snmp::Oid>>();
        failed.time = seconds_since_start();
        failed.wall_ms = wall_ms_at(failed.time);
        if (!deliver(std::move(failed))) break;
        continue;
      }
    }
    if (!deliver(poll())) break;
  }
  std::lock_guard lock(state_->mutex);
  state_->finished = true;
  state_->finished_changed.notify_all();
}

}  // namespace

Poller::Poller(Target target, std::vector<Watched> objects, std::chrono::milliseconds interval, Sink sink)
    : state_(std::make_shared<State>()) {
  state_->interval = clamp_interval(interval);
  state_->sink = std::move(sink);
  // The thread owns its part outright; only the shared state is shared.
  thread_ = std::thread([state = state_, target = std::move(target), objects = std::move(objects)]() mutable {
    Run run(std::move(state), std::move(target), std::move(objects));
    run();
  });
}

Poller::~Poller() {
  stop();
  // The wait of a request on its way ends at once; the thread then ends.
  if (state_->cancel) state_->cancel->trigger();
  if (thread_.joinable()) thread_.join();
}

void Poller::set_interval(std::chrono::milliseconds interval) {
  std::lock_guard lock(state_->mutex);
  state_->interval = clamp_interval(interval);
  state_->wake.notify_all();
}

std::chrono::milliseconds Poller::interval() const {
  std::lock_guard lock(state_->mutex);
  return state_->interval;
}

void Poller::set_paused(bool paused) {
  std::lock_guard lock(state_->mutex);
  state_->paused = paused;
  state_->wake.notify_all();
}

bool Poller::paused() const {
  std::lock_guard lock(state_->mutex);
  return state_->paused;
}

void Poller::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->wake.notify_all();
  }
  std::lock_guard lock(state_->sink_mutex);
  state_->sink_gone = true;
  // The sink may hold what its owner is about to destroy.
  state_->sink = nullptr;
}

bool Poller::wait_finished(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->finished_changed.wait_for(lock, timeout, [this] { return state_->finished; });
}

}  // namespace watch
