// The file dialogs and boxes of the snapshot windows, behind an interface so
// that tests answer them instead of a person.
#pragma once

#include <memory>
#include <optional>

#include <QString>

class QWidget;

namespace app {

class SnapshotDialogs {
 public:
  virtual ~SnapshotDialogs() = default;
  // "Save Walk as Snapshot", suggesting `suggested` (a file name): the chosen
  // path and whether to redact; nothing when cancelled.
  virtual std::optional<QString> save_snapshot_name(QWidget* owner, const QString& suggested, bool& redact) = 0;
  // A snapshot file to open (.snmprec, snmpwalk -On output, saved result lines).
  virtual std::optional<QString> open_snapshot_name(QWidget* owner, const QString& caption) = 0;
  // Where "Export CSV..." writes.
  virtual std::optional<QString> csv_file_name(QWidget* owner) = 0;
  // A modal box with the caption "Warning".
  virtual void warn(QWidget* owner, const QString& text) = 0;
};

// The real ones: QFileDialog (the save dialog with a "Redact" check box) and QMessageBox.
std::shared_ptr<SnapshotDialogs> make_qt_snapshot_dialogs();

}  // namespace app
