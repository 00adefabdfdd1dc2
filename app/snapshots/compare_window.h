// File > "Compare...": two snapshots (or a snapshot and the latest walk) side
// by side: the objects only in the first, only in the second, and changed,
// each by name with both values, a filter over all of them and CSV export.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "snapshot/compare.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace app {

class SnapshotDialogs;

class CompareWindow final : public QWidget {
  Q_OBJECT

 public:
  // last_walk: the window's latest walk, or nothing when none has run.
  CompareWindow(std::shared_ptr<SnapshotDialogs> dialogs,
                std::function<std::optional<snapshot::Snapshot>()> last_walk, QWidget* parent = nullptr);

  // Either side: a file, or the latest walk.
  void set_file(int side, const QString& path);
  void use_last_walk(int side);
  // Reads both sides and shows their differences; false (after a warning box)
  // when a side cannot be read.
  bool compare();
  // Writes the differences shown (the filter applies) as CSV; false on failure.
  bool export_csv(const QString& path);

  // The differences of the latest compare, and the rows the filter leaves.
  const std::vector<snapshot::Difference>& differences() const { return differences_; }
  std::vector<snapshot::Difference> shown_differences() const;
  QTreeWidget* tree() const { return tree_; }

 private:
  struct Side {
    QLineEdit* path = nullptr;
    bool last_walk = false;
    std::optional<snapshot::Snapshot> loaded;
  };
  std::optional<snapshot::Snapshot> load(Side& side);
  void show_differences();
  void apply_filter();
  void export_clicked();
  // The columns' widths, shared by their texts (see compare_window.cpp).
  void share_columns();
  // Each column's widest text (the header's too), kept for share_columns.
  void measure_columns();
  static constexpr int kColumns = 4;
  int wanted_[kColumns] = {0, 0, 0, 0};
  void resizeEvent(QResizeEvent* event) override;

  std::shared_ptr<SnapshotDialogs> dialogs_;
  std::function<std::optional<snapshot::Snapshot>()> last_walk_;
  Side sides_[2];
  QCheckBox* moving_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* summary_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* groups_[3] = {nullptr, nullptr, nullptr};
  std::vector<snapshot::Difference> differences_;
};

}  // namespace app
