// Loads the MIB modules off the GUI thread: the built-in modules, the files
// and folders the operator loaded, and the default search path. The window
// stays usable while it runs; the result comes back as a ready tree.
#pragma once

#include <memory>
#include <mutex>

#include <QObject>
#include <QStringList>

#include "mib/load.h"
#include "mib/mib_tree.h"

namespace app {

// The MIB files and folders the operator loaded, remembered across runs in
// the desktop's settings (QSettings of the application; paths only).
struct MibSources {
  QStringList files;
  QStringList folders;

  static MibSources remembered();
  void remember() const;
  mib::LoadOptions options() const;
};

class MibLoader : public QObject {
  Q_OBJECT

 public:
  explicit MibLoader(QObject* parent = nullptr);
  // A load still running goes on to its end on its own thread; its result is
  // dropped. Destroying the loader never waits for it.
  ~MibLoader() override;

  // Starts a load on a new thread. A load started earlier and still running
  // is not stopped, but its result is no longer delivered.
  void start(const mib::LoadOptions& options);
  // True from start() until the latest load's result has been delivered.
  bool loading() const { return delivered_ != started_; }
  // Loading threads of every loader not yet ended, including those whose
  // loader is gone (a test waits for none before its process ends).
  static int threads_running();

 signals:
  // The latest load's result, on the GUI thread; at the first load, the
  // built-in names before it while it runs.
  void loaded(std::shared_ptr<const app::MibTree> tree);

 private:
  // What a loading thread hands its result to: the loader while it lives.
  struct Mailbox {
    std::mutex mutex;
    MibLoader* receiver = nullptr;
  };
  static void post(const std::shared_ptr<Mailbox>& mailbox, int generation, std::shared_ptr<const MibTree> tree,
                   bool last);
  // `last`: the load's result; else the built-in names while it runs.
  void deliver(int generation, std::shared_ptr<const MibTree> tree, bool last);

  std::shared_ptr<Mailbox> mailbox_;
  int started_ = 0;
  int delivered_ = 0;
};

}  // namespace app
