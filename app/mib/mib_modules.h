// The window's MIB modules: the files and folders the operator loaded (kept in
// the settings), their load in the background, and the tree of the latest
// load, which is also the store typed names are resolved in.
#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include "mib/mib_loader.h"

class QWidget;

namespace app {

class Dialogs;

class MibModules final : public QObject {
  Q_OBJECT

 public:
  // The remembered files and folders; nothing loads before reload().
  MibModules(QWidget* owner, std::shared_ptr<Dialogs> dialogs);

  // True while modules are being loaded in the background.
  bool loading() const { return loader_->loading(); }
  // The latest load's tree (an empty one until the first is in).
  const std::shared_ptr<const MibTree>& tree() const { return tree_; }
  const MibSources& sources() const { return sources_; }
  // Remembers these instead and loads the modules again with them.
  void set_sources(MibSources sources);
  // Loads the modules again with the sources as they are.
  void reload();
  // Takes this store's objects as a finished load's.
  void set_store(std::shared_ptr<const mib::Store> store);
  // MIB > Load MIB File… / Load MIB Folder…: asks for one and adds it.
  void load_file();
  void load_folder();

 signals:
  // A load has started.
  void load_started();
  // tree() is another (a load has delivered).
  void loaded();
  // After either of them.
  void changed();

 private:
  void deliver(std::shared_ptr<const MibTree> tree);
  // Adds the path chosen (none: nothing) to the files or the folders.
  void add(const std::optional<QString>& path, QStringList MibSources::*list);

  QWidget* owner_;
  std::shared_ptr<Dialogs> dialogs_;
  MibLoader* loader_;
  MibSources sources_;
  std::shared_ptr<const MibTree> tree_;
};

}  // namespace app
