#include "mib/mib_loader.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "settings.h"

namespace app {

namespace {

std::atomic<int> running{0};

std::vector<std::string> paths(const QStringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(list.size()));
  for (const QString& p : list) out.push_back(p.toStdString());
  return out;
}

}  // namespace

MibSources MibSources::remembered() {
  MibSources sources;
  sources.files = Settings::mib_files();
  sources.folders = Settings::mib_folders();
  return sources;
}

void MibSources::remember() const { Settings::set_mib_sources(files, folders); }

mib::LoadOptions MibSources::options() const {
  mib::LoadOptions options;
  options.files = paths(files);
  options.dirs = paths(folders);
  options.default_path = true;
  options.cache_dir = mib::default_cache_dir();
  return options;
}

MibLoader::MibLoader(QObject* parent) : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->receiver = this;
}

MibLoader::~MibLoader() {
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->receiver = nullptr;
}

void MibLoader::start(const mib::LoadOptions& options) {
  const int generation = ++started_;
  running.fetch_add(1);
  auto work = [mailbox = mailbox_, options, generation] {
    // The built-in names serve from the first moment where there are no names
    // yet (a typed name resolves before the tree is built); the files' names
    // join them when their load ends.
    mib::set_current_if_empty(mib::builtin());
    post(mailbox, generation, MibTree::build(mib::builtin()), false);
    {
      std::shared_ptr<const MibTree> tree;
      try {
        tree = MibTree::build(mib::load(options));
      } catch (const std::exception& e) {
        // Out of memory or the like: no names, and the reason in the panel.
        tree = MibTree::build(std::make_shared<const mib::Store>(
            std::vector<mib::Node>{},
            std::vector<mib::Problem>{
                {"", 0, std::string("MIB modules not loaded: ") + e.what(), mib::ProblemKind::not_loaded, {}}}));
      }
      post(mailbox, generation, std::move(tree), true);
    }
    running.fetch_sub(1);  // after the last of the load is let go
  };
  try {
    std::thread([work] {
      // The window's start-up and the user come first: the load takes the
      // time they leave (on Linux the priority is this thread's own).
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
      work();
    }).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: load here rather than never
  }
}

int MibLoader::threads_running() { return running.load(); }

void MibLoader::post(const std::shared_ptr<Mailbox>& mailbox, int generation, std::shared_ptr<const MibTree> tree,
                     bool last) {
  // Posted while the loader is known to live; a loader destroyed before the
  // call runs takes the posted call with it.
  std::lock_guard lock(mailbox->mutex);
  if (MibLoader* receiver = mailbox->receiver) {
    QMetaObject::invokeMethod(
        receiver, [receiver, generation, tree, last] { receiver->deliver(generation, tree, last); },
        Qt::QueuedConnection);
  }
}

void MibLoader::deliver(int generation, std::shared_ptr<const MibTree> tree, bool last) {
  if (generation != started_) return;  // a newer load is on its way
  // The built-in names stand in only until a load's result is in.
  if (!last && delivered_ != 0) return;
  if (last) delivered_ = generation;
  emit loaded(std::move(tree));
}

}  // namespace app
