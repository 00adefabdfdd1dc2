// "Open as Table": walks a table, table entry or column with the window's
// current settings through run control, then opens a table window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>

namespace app {

class Dialogs;
class MainWindow;
class TableWindow;

class TableOpener final : public QObject {
  Q_OBJECT

 public:
  TableOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs);

  // Starts the walk of the node whose OID is `oid` (the OID field and the
  // request type are left as they are and not used). A node that is not a
  // table, entry or column of the loaded MIB, or a run still going, is
  // refused with a warning box and nothing is sent.
  void open(const std::vector<std::uint32_t>& oid);

 signals:
  // A table window has opened (after the walk's end, on the window's thread).
  void table_opened(app::TableWindow* window);

 private:
  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
};

}  // namespace app
