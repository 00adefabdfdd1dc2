// The notifications window's list as Qt sees it: one row per notification,
// oldest first, the rows the log holds (at most `keep`, and never more than
// the log's byte budget); a proxy filters them by the texts a row shows.
//
// A row keeps the log's own entry (its bindings are held once, by the log)
// and a few texts made from it, each bounded; what they take is charged to
// the log's budget, so that the log and the list share one bound in bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QString>

#include "notify/format.h"
#include "notify/log.h"

namespace app {

class NotificationModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kSender, kVersion, kKind, kNotification, kBindings, kColumns };
  // The most characters of the Notification and Bindings columns, and the
  // most bytes of a row's text the filter looks at.
  static constexpr int kMostShown = 300;
  static constexpr int kMostFiltered = 4096;

  explicit NotificationModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The log the rows come from: what a row keeps is charged to it.
  void set_log(std::shared_ptr<notify::Log> log);

  using Clock = std::chrono::steady_clock;
  // Adds notifications at the end, named with `naming`, until `deadline`
  // (the rest wait for the next turn), then drops the oldest rows past `keep`
  // and those the log let go. Answers how many were added.
  std::size_t append(const std::vector<notify::EntryPtr>& entries, const notify::Naming& naming,
                     Clock::time_point deadline = Clock::time_point::max());
  void set_keep(std::size_t keep);
  // Drops the rows whose entries the log no longer holds; and, on a new day,
  // shows the date of the rows before it.
  void refresh();
  void clear();

  const notify::EntryPtr& entry(int row) const { return rows_[static_cast<std::size_t>(row)].entry; }
  // Whether the row's text shows `needle` (UTF-8, lower case), its first
  // bindings included.
  bool row_contains(int row, const QByteArray& needle) const;

 private:
  struct Row {
    notify::EntryPtr entry;
    QString notification;  // snmpTrapOID.0's value by name
    QString bindings;      // the bindings after sysUpTime.0 and snmpTrapOID.0, in short
    QByteArray haystack;   // the row's texts and its bindings, lower case, bounded
  };
  void trim();
  QString time_of(const Row& row) const;

  std::deque<Row> rows_;
  std::size_t keep_ = notify::Log::kDefaultKeep;
  std::shared_ptr<notify::Log> log_;
  QString today_;  // "2025-03-01": a row of today shows its time alone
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
  QByteArray needle_;
};

}  // namespace app
