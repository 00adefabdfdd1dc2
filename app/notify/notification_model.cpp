/*
 * Holds a bounded list of notifications as rows of ready text for a table view, with a proxy that
 * filters them. append() works out a row's cells once, with a lower-case search text beside them,
 * so painting and filtering mostly read stored strings. New rows go at the end and trim() drops
 * the oldest from the front.
 */
#include "notification_model.h"

namespace app {

namespace {

// Indexed by column number, so the order must match the column constants.
const char* const kHeaders[NotificationModel::kColumns] = {"Time", "Sender", "Version", "Kind", "Notification",
                                                           "Bindings"};

QString text_of(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Time of day for the list; the whole date is in the CSV and the block.
QString short_time(const std::string& iso) {
  // The zone sign is searched from the T on, to pass over the hyphens of the date. With T at 10
  // and the sign at 19, the 8 characters from 11 are kept, as in 12:34:56. Without either mark the
  // text is returned whole.
  const auto t = iso.find('T');
  const auto zone = iso.find_first_of("+-", t == std::string::npos ? 0 : t);
  if (t == std::string::npos || zone == std::string::npos) return text_of(iso);
  return text_of(iso.substr(t + 1, zone - t - 1));
}

}  // namespace

NotificationModel::NotificationModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells of a flat table have no children.
int NotificationModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NotificationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant NotificationModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return row.text[index.column()];
  if (role == Qt::ToolTipRole && index.column() == kTime) return text_of(notify::time_text(row.entry->time));
  return {};
}

QVariant NotificationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeaders[section]);
}

void NotificationModel::append(const std::vector<notify::EntryPtr>& entries, const notify::Naming& naming) {
  if (entries.empty()) return;
  // Only the newest `keep` of a burst bigger than the list.
  const std::size_t skip = entries.size() > keep_ ? entries.size() - keep_ : 0;
  const int first = rowCount();
  // Both ends are inclusive, which is why an empty batch returns earlier. With keep_ at 200 and
  // 500 entries, skip is 300 and the range covers 200 rows, as many as the loop adds.
  beginInsertRows({}, first, first + static_cast<int>(entries.size() - skip) - 1);
  for (std::size_t i = skip; i < entries.size(); ++i) {
    const notify::Entry& e = *entries[i];
    const snmp::Notification& n = e.notification;
    Row row;
    row.entry = entries[i];
    row.text[kTime] = short_time(notify::time_text(e.time));
    row.text[kSender] = text_of(notify::sender_text(e));
    row.text[kVersion] = text_of(notify::security_text(n));
    row.text[kKind] = text_of(notify::kind_text(n));
    row.text[kNotification] = text_of(notify::trap_text(n, naming));
    QString all;
    int shown = 0;
    for (const snmp::Vb& vb : n.vbs) {
      const notify::BindingText b = naming.binding_text(vb);
      // simplified() folds line breaks into spaces, so a binding stays on one line.
      const QString binding = text_of(b.oid) + QStringLiteral(" = ") + text_of(b.value).simplified();
      // The cell stops at kBindingsShown, but later bindings still go into the search text and can
      // be found.
      if (shown++ < kBindingsShown) {
        if (!row.text[kBindings].isEmpty()) row.text[kBindings] += QStringLiteral("; ");
        row.text[kBindings] += binding;
      }
      all += binding + QLatin1Char('\n');
    }
    for (const QString& t : row.text) row.haystack += t + QLatin1Char('\n');
    row.haystack = (row.haystack + all).toLower();
    rows_.push_back(std::move(row));
  }
  endInsertRows();
  // Runs after endInsertRows, because a removal must not be announced inside an insertion.
  trim();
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

void NotificationModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

// The needle must already be lower case, as set_filter_text makes it, and row must be in range.
bool NotificationModel::row_contains(int row, const QString& needle) const {
  return rows_[static_cast<std::size_t>(row)].haystack.contains(needle);
}

NotificationProxy::NotificationProxy(NotificationModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

void NotificationProxy::set_filter_text(const QString& text) {
  needle_ = text.trimmed().toLower();
  invalidateFilter();
}

bool NotificationProxy::filterAcceptsRow(int source_row, const QModelIndex&) const {
  return needle_.isEmpty() || model_->row_contains(source_row, needle_);
}

}  // namespace app
