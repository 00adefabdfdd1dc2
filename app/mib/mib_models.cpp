/*
 * Presents the loaded MIB modules to Qt's views: one model for the tree, one for a flat list of
 * matches, and the letter icons both use for an object's kind. A tree index carries its entry's
 * number as internal id, and entry 0 stands for the root that views do not show, so an index leads
 * straight to its entry and back. New contents replace the old as a whole inside a model reset.
 */
#include "mib/mib_models.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace app {

namespace {

// Draws the icon at four sizes, so that a view can take a pixmap near the size it needs instead of
// stretching one.
QIcon letter_icon(QChar letter, const QColor& colour) {
  QIcon icon;
  for (int size : {12, 16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The half-pixel inset keeps the smoothed edge inside the pixmap. At size 16 the square runs
    // from 0.5 to 15.5 with corners of radius 3.2, and the letter is 12 pixels high.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 5.0, size / 5.0);
    QFont font;
    font.setBold(true);
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The icons are drawn at the first call, since pixmaps need a running GUI application, and then
// shared. The table has no lock, so this is for the GUI thread only. A kind not listed gets an
// empty icon.
QIcon kind_icon(mib::Kind kind) {
  static QHash<int, QIcon> icons;
  if (icons.isEmpty()) {
    icons.insert(static_cast<int>(mib::Kind::scalar), letter_icon(u'S', QColor(0x2e, 0x7d, 0x32)));
    icons.insert(static_cast<int>(mib::Kind::table), letter_icon(u'T', QColor(0x15, 0x65, 0xc0)));
    icons.insert(static_cast<int>(mib::Kind::row), letter_icon(u'R', QColor(0x6a, 0x1b, 0x9a)));
    icons.insert(static_cast<int>(mib::Kind::column), letter_icon(u'C', QColor(0xef, 0x6c, 0x00)));
    icons.insert(static_cast<int>(mib::Kind::notification), letter_icon(u'N', QColor(0xc6, 0x28, 0x28)));
    icons.insert(static_cast<int>(mib::Kind::group), letter_icon(u'G', QColor(0x61, 0x61, 0x61)));
  }
  return icons.value(static_cast<int>(kind));
}

MibTreeModel::MibTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void MibTreeModel::set_tree(std::shared_ptr<const MibTree> tree) {
  // Indexes given out earlier hold entry numbers of the old tree; the reset tells views to drop
  // them before those numbers mean other entries.
  beginResetModel();
  tree_ = std::move(tree);
  endResetModel();
}

int MibTreeModel::entry_of(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

QModelIndex MibTreeModel::index_of(int entry) const {
  // The root gives an invalid index, as does a number out of range. This is how parent() reports a
  // top-level entry, whose parent is 0.
  if (!tree_ || entry <= 0 || entry >= tree_->size()) return {};
  // The row stored in the entry has to equal its place among its parent's children, or index() and
  // parent() would disagree about the same entry.
  return createIndex(tree_->entry(entry).row, 0, static_cast<quintptr>(entry));
}

QModelIndex MibTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!tree_ || column != 0 || row < 0) return {};
  const auto& children = tree_->entry(entry_of(parent)).children;
  if (row >= static_cast<int>(children.size())) return {};
  // With children {4, 9}, row 1 gives an index with id 9; row 2 has been turned away above.
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex MibTreeModel::parent(const QModelIndex& child) const {
  if (!tree_ || !child.isValid()) return {};
  return index_of(tree_->entry(entry_of(child)).parent);
}

int MibTreeModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children. An invalid parent counts the root's children.
  if (!tree_ || parent.column() > 0) return 0;
  return static_cast<int>(tree_->entry(entry_of(parent)).children.size());
}

int MibTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool MibTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant MibTreeModel::data(const QModelIndex& index, int role) const {
  if (!tree_ || !index.isValid()) return {};
  const int id = entry_of(index);
  // An entry may have no node; it then shows its label without an icon, and its tool tip is the
  // bare OID.
  const mib::Node* node = tree_->entry(id).node;
  switch (role) {
    case Qt::DisplayRole:
      return qt(tree_->label(id));
    case Qt::DecorationRole:
      return node ? kind_icon(node->kind) : QIcon();
    case Qt::ToolTipRole:
      return node ? qt(node->module + "::" + node->name + "  " + mib::dotted(node->oid))
                  : qt(mib::dotted(tree_->oid(id)));
    default:
      return {};
  }
}

MibMatchModel::MibMatchModel(QObject* parent) : QAbstractListModel(parent) {}

void MibMatchModel::set_matches(std::shared_ptr<const mib::Store> store, std::vector<const mib::Node*> matches) {
  beginResetModel();
  // The matches are raw pointers; holding the store beside them keeps the nodes it owns alive as
  // long as the list shows them.
  store_ = std::move(store);
  matches_ = std::move(matches);
  endResetModel();
}

const mib::Node* MibMatchModel::node(const QModelIndex& index) const {
  // A row past the end, as from an index kept over a change to a shorter list, gives nullptr, and
  // data() then answers with nothing.
  if (!index.isValid() || index.row() >= static_cast<int>(matches_.size())) return nullptr;
  return matches_[static_cast<std::size_t>(index.row())];
}

int MibMatchModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no item has children.
  return parent.isValid() ? 0 : static_cast<int>(matches_.size());
}

QVariant MibMatchModel::data(const QModelIndex& index, int role) const {
  const mib::Node* n = node(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      return qt(n->name + "  " + mib::dotted(n->oid));
    case Qt::DecorationRole:
      return kind_icon(n->kind);
    case Qt::ToolTipRole:
      return qt(n->module + "::" + n->name);
    default:
      return {};
  }
}

}  // namespace app
