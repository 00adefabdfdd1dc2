// The notifications window's list as Qt sees it: one row per notification,
// oldest first, at most `keep` rows; a proxy filters them by any text a row
// or its bindings show.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>

#include "notify/format.h"
#include "notify/log.h"

namespace app {

class NotificationModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kSender, kVersion, kKind, kNotification, kBindings, kColumns };
  // How many bindings the list's last column shows.
  static constexpr int kBindingsShown = 3;

  explicit NotificationModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Adds notifications at the end, named with `naming`, then drops the oldest
  // rows past `keep`.
  void append(const std::vector<notify::EntryPtr>& entries, const notify::Naming& naming);
  void set_keep(std::size_t keep);
  void clear();

  const notify::EntryPtr& entry(int row) const { return rows_[static_cast<std::size_t>(row)].entry; }
  // Whether the row shows `needle` (lower case) anywhere, its bindings included.
  bool row_contains(int row, const QString& needle) const;

 private:
  struct Row {
    notify::EntryPtr entry;
    QString text[kColumns];
    QString haystack;  // every text of the row and of all its bindings, lower case
  };
  void trim();

  std::deque<Row> rows_;
  std::size_t keep_ = notify::Log::kDefaultKeep;
};

class NotificationProxy final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit NotificationProxy(NotificationModel* model, QObject* parent = nullptr);
  void set_filter_text(const QString& text);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  NotificationModel* model_;
  QString needle_;
};

}  // namespace app
