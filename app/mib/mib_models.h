// Item models over the known objects: the tree as the numbers nest, and a
// flat list of search matches. Both only read a MibTree; swapping in another
// (a store loaded later) resets the model.
#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "mib/mib_tree.h"

namespace app {

// The mark a node of this kind carries in the panel (a letter in a coloured
// square: S scalar, T table, R row, C column, N notification, G group), or
// a null icon for a plain node.
QIcon kind_icon(mib::Kind kind);

class MibTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit MibTreeModel(QObject* parent = nullptr);

  void set_tree(std::shared_ptr<const MibTree> tree);
  const std::shared_ptr<const MibTree>& tree() const { return tree_; }
  // The tree entry behind an index (0, the root, for an invalid one).
  int entry_of(const QModelIndex& index) const;
  QModelIndex index_of(int entry) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::shared_ptr<const MibTree> tree_;
};

class MibMatchModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit MibMatchModel(QObject* parent = nullptr);

  void set_matches(std::shared_ptr<const mib::Store> store, std::vector<const mib::Node*> matches);
  const mib::Node* node(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::shared_ptr<const mib::Store> store_;  // keeps the nodes alive
  std::vector<const mib::Node*> matches_;
};

}  // namespace app
