#include "notification_model.h"

#include <algorithm>

namespace app {

namespace {

// Indexed by column number, so the order must match the column constants.
const char* const kHeaders[NotificationModel::kColumns] = {"Time", "Sender", "Version", "Kind", "Notification",
                                                           "Bindings"};

QString text_of(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "2025-03-01T14:05:09.042+01:00": the date, and the time of day.
std::string date_part(const std::string& iso) { return iso.substr(0, std::min<std::size_t>(iso.find('T'), iso.size())); }
std::string clock_part(const std::string& iso) {
  const auto t = iso.find('T');
  const auto zone = iso.find_first_of("+-", t == std::string::npos ? 0 : t);
  if (t == std::string::npos || zone == std::string::npos) return iso;
  return iso.substr(t + 1, zone - t - 1);
}

QString today() { return text_of(date_part(notify::time_text(std::chrono::system_clock::now()))); }

// Text cut to `most` characters, with an ellipsis when something was left out.
void append_bounded(QString& out, const QString& piece, int most) {
  if (out.size() >= most) return;
  out += piece.left(most - out.size());
  if (out.size() >= most) {
    out.truncate(most - 1);
    out += QChar(0x2026);
  }
}

// What a QString of this size takes on the heap: its header and its characters.
std::size_t string_bytes(const QString& s) {
  return s.capacity() == 0 ? 0 : notify::heap_bytes(16 + (static_cast<std::size_t>(s.capacity()) + 1) * 2);
}
std::size_t bytes_bytes(const QByteArray& b) {
  return b.capacity() == 0 ? 0 : notify::heap_bytes(16 + static_cast<std::size_t>(b.capacity()) + 1);
}

}  // namespace

NotificationModel::NotificationModel(QObject* parent) : QAbstractTableModel(parent), today_(today()) {}

void NotificationModel::set_log(std::shared_ptr<notify::Log> log) { log_ = std::move(log); }

// A valid parent is a cell, and cells of a flat table have no children.
int NotificationModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NotificationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString NotificationModel::time_of(const Row& row) const {
  const std::string iso = notify::time_text(row.entry->time);
  const QString date = text_of(date_part(iso));
  const QString clock = text_of(clock_part(iso));
  return date == today_ ? clock : date + QLatin1Char(' ') + clock;
}

QVariant NotificationModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::ToolTipRole && index.column() == kTime) return text_of(notify::time_text(row.entry->time));
  if (role != Qt::DisplayRole) return {};
  const notify::Entry& e = *row.entry;
  switch (index.column()) {
    case kTime:
      return time_of(row);
    case kSender:
      return text_of(notify::sender_text(e));
    case kVersion:
      return text_of(notify::security_text(e.notification));
    case kKind:
      return text_of(notify::kind_text(e.notification));
    case kNotification:
      return row.notification;
    case kBindings:
      return row.bindings;
    default:
      return {};
  }
}

QVariant NotificationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeaders[section]);
}

std::size_t NotificationModel::append(const std::vector<notify::EntryPtr>& entries, const notify::Naming& naming,
                                      Clock::time_point deadline) {
  if (entries.empty()) return 0;
  // Only the newest `keep` of a burst bigger than the list.
  const std::size_t skip = entries.size() > keep_ ? entries.size() - keep_ : 0;
  std::vector<Row> made;
  std::size_t taken = skip;
  for (std::size_t i = skip; i < entries.size(); ++i) {
    if (i > skip && Clock::now() >= deadline) break;
    const notify::Entry& e = *entries[i];
    const snmp::Notification& n = e.notification;
    Row row;
    row.entry = entries[i];
    row.notification = text_of(notify::trap_text(n, naming)).left(kMostShown);
    QString haystack = text_of(notify::time_text(e.time) + '\n' + notify::sender_text(e) + '\n' +
                               notify::security_text(n) + '\n' + notify::kind_text(n) + '\n') +
                       row.notification + QLatin1Char('\n');
    // Named one by one until both texts are full: a notification of
    // thousands of bindings costs no more than one of a few dozen.
    for (const snmp::Vb& vb : n.vbs) {
      const bool summary_full = row.bindings.size() >= kMostShown;
      const bool haystack_full = haystack.size() >= kMostFiltered;
      if (summary_full && haystack_full) break;
      const notify::BindingText b = naming.binding_text(vb);
      const QString binding = text_of(b.oid) + QStringLiteral(" = ") + text_of(b.value).simplified();
      if (!summary_full && !notify::is_leading_binding(vb)) {
        if (!row.bindings.isEmpty()) append_bounded(row.bindings, QStringLiteral("; "), kMostShown);
        append_bounded(row.bindings, binding, kMostShown);
      }
      if (!haystack_full) haystack += binding + QLatin1Char('\n');
    }
    row.haystack = haystack.toLower().toUtf8().left(kMostFiltered);
    row.notification.squeeze();
    row.bindings.squeeze();
    row.haystack.squeeze();
    if (log_) {
      log_->charge(e.seq, sizeof(Row) + string_bytes(row.notification) + string_bytes(row.bindings) +
                              bytes_bytes(row.haystack));
    }
    made.push_back(std::move(row));
    taken = i + 1;
  }
  if (!made.empty()) {
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(made.size()) - 1);
    for (Row& r : made) rows_.push_back(std::move(r));
    endInsertRows();
  }
  trim();
  refresh();
  return taken;
}

void NotificationModel::set_keep(std::size_t keep) {
  // A limit of 0 is raised to 1.
  keep_ = std::max<std::size_t>(keep, 1);
  trim();
}

void NotificationModel::trim() {
  if (rows_.size() <= keep_) return;
  // With 205 rows and a limit of 200, rows 0 to 4 go.
  const int drop = static_cast<int>(rows_.size() - keep_);
  beginRemoveRows({}, 0, drop - 1);
  rows_.erase(rows_.begin(), rows_.begin() + drop);
  endRemoveRows();
}

void NotificationModel::refresh() {
  if (log_ && !rows_.empty()) {
    const std::uint64_t first = log_->first_seq();
    std::size_t gone = 0;
    while (gone < rows_.size() && rows_[gone].entry->seq < first) ++gone;
    if (gone > 0) {
      beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
      rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(gone));
      endRemoveRows();
    }
  }
  const QString day = today();
  if (day != today_) {
    today_ = day;
    if (!rows_.empty()) emit dataChanged(index(0, kTime), index(rowCount() - 1, kTime));
  }
}

void NotificationModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

bool NotificationModel::row_contains(int row, const QByteArray& needle) const {
  return rows_[static_cast<std::size_t>(row)].haystack.contains(needle);
}

NotificationProxy::NotificationProxy(NotificationModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

void NotificationProxy::set_filter_text(const QString& text) {
  needle_ = text.trimmed().toLower().toUtf8();
  invalidateFilter();
}

bool NotificationProxy::filterAcceptsRow(int source_row, const QModelIndex&) const {
  return needle_.isEmpty() || model_->row_contains(source_row, needle_);
}

}  // namespace app
