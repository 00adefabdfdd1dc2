// File > "Save Walk as Snapshot...", "Open Snapshot..." and "Compare...": the
// window's side of snapshots. It keeps the typed bindings of the latest Walk,
// serves an opened snapshot on 127.0.0.1 as the target of the window's runs
// (until the operator changes the address, port or version) and opens the
// compare window.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "replay/responder.h"
#include "snapshot/snapshot.h"
#include "lines/bindings.h"
#include "snmp/vb.h"

class QAction;
class QLabel;
class QMenu;

namespace app {

class MainWindow;
class CompareWindow;
class SnapshotDialogs;

class SnapshotMenu final : public QObject {
  Q_OBJECT

 public:
  // Adds the items to the window's File menu (made first in the menu bar when
  // there is none yet).
  explicit SnapshotMenu(MainWindow* window, std::shared_ptr<SnapshotDialogs> dialogs = nullptr);
  ~SnapshotMenu() override;

  void set_dialogs(std::shared_ptr<SnapshotDialogs> dialogs);

  // The operator's commands.
  void save_walk();
  void open_snapshot();
  void open_compare();
  // Opens `path` as the target; false (after a warning box) when it cannot be read.
  bool open_snapshot_file(const QString& path);
  // Back to a device: the responder stops, the notice goes.
  void leave_snapshot();

  // The latest Walk as a snapshot (empty when none has run).
  snapshot::Snapshot last_walk() const;
  bool has_last_walk() const;
  // The file being served as the target, or empty.
  QString snapshot_file() const { return file_; }
  QLabel* notice() const { return notice_; }
  QAction* save_action() const { return save_action_; }

 private:
  // Warns and answers true while a run is active.
  bool refuse_while_running();
  void field_changed();

  MainWindow* window_;
  std::shared_ptr<SnapshotDialogs> dialogs_;
  QMenu* file_menu_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* open_action_ = nullptr;
  QAction* compare_action_ = nullptr;
  QLabel* notice_ = nullptr;
  QPointer<CompareWindow> compare_;  // the one Compare window, while it is open
  bool redact_ = false;

  std::unique_ptr<replay::Responder> responder_;
  QString file_;
  QString community_before_;  // restored when the operator leaves the snapshot
  bool setting_fields_ = false;

  // The latest Walk's bindings, written on the worker's thread while it runs;
  // shared with the recorder, which a worker may still hold after the window is gone.
  struct WalkStore {
    std::mutex mutex;
    lines::Bindings bindings;  // packed: a big walk's bindings cost tens of bytes each
    // Whom it walked and when (on the window's thread, as it starts): the
    // name Save Walk as Snapshot suggests.
    QString address;
    QString port;
    QDateTime started;
  };
  std::shared_ptr<WalkStore> walk_ = std::make_shared<WalkStore>();
};

}  // namespace app
