/*
 * Holds the window's module sources and the tree built from them, and keeps the two in step. A
 * change of sources is stored first and then starts a load; the finished tree comes back through
 * deliver(), where set_store() enters too, without a load.
 */
#include "mib/mib_modules.h"

#include <optional>

#include <QFileInfo>
#include <QWidget>

#include "dialogs.h"

namespace app {

MibModules::MibModules(QWidget* owner, std::shared_ptr<Dialogs> dialogs)
    : QObject(owner),
      owner_(owner),
      dialogs_(std::move(dialogs)),
      loader_(new MibLoader(this)),
      sources_(MibSources::remembered()),
      tree_(MibTree::build(nullptr)) {  // until a load is in, no names
  connect(loader_, &MibLoader::loaded, this, &MibModules::deliver);
}

void MibModules::reload() {
  loader_->start(sources_.options());
  emit load_started();
  emit changed();
}

void MibModules::deliver(std::shared_ptr<const MibTree> tree) {
  tree_ = std::move(tree);
  mib::set_current(tree_->store_ptr());
  // Signalled only after both steps above, so that a slot reading tree() or the current store
  // finds the new objects.
  emit loaded();
  emit changed();
}

void MibModules::set_store(std::shared_ptr<const mib::Store> store) { deliver(MibTree::build(std::move(store))); }

void MibModules::set_sources(MibSources sources) {
  sources_ = std::move(sources);
  sources_.remember();
  reload();
}

void MibModules::load_file() { add(dialogs_->mib_file_name(owner_), &MibSources::files); }

void MibModules::load_folder() { add(dialogs_->mib_folder_name(owner_), &MibSources::folders); }

void MibModules::add(const std::optional<QString>& path, QStringList MibSources::*list) {
  if (!path) return;
  MibSources sources = sources_;
  QStringList& paths = sources.*list;
  // Made absolute before the comparison, so one file given as a relative and as a full path is
  // kept once. A path already listed still leads to a reload.
  if (const QString added = QFileInfo(*path).absoluteFilePath(); !paths.contains(added)) paths.append(added);
  set_sources(std::move(sources));
}

}  // namespace app
