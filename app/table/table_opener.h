// "Open as Table": walks a table, table entry or column with the window's
// current settings through run control, then opens a table window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "table/table.h"

namespace app {

class Dialogs;
class MainWindow;
class TableWindow;
struct TableSource;

// The OID "Open as Table" walks for a typed OID (a name or numbers): the
// table, row or column its longest known prefix is, else the OID itself when
// it is a table no loaded MIB names (table::table_shape); nothing otherwise.
std::optional<std::vector<std::uint32_t>> table_to_open(const std::shared_ptr<const mib::Store>& store,
                                                        const QString& text);

class TableOpener final : public QObject {
  Q_OBJECT

 public:
  TableOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs);

  // Starts the walk of the node whose OID is `oid` (the OID field and the
  // request type are left as they are and not used), with the window's run
  // options. An OID no loaded MIB names is walked as a table by numbers
  // (table::table_shape); a known node that is not a table, entry or column, or
  // a run still going, is refused with a warning box and nothing is sent.
  // When the walk ends, a table window opens, titled with the device it
  // refreshes from; a walk that read no row before it failed opens none and
  // says why in a warning box.
  void open(const std::vector<std::uint32_t>& oid);

 signals:
  // A table window has opened (after the walk's end, on the window's thread).
  void table_opened(app::TableWindow* window);

 private:
  void show_table(table::Table table, TableSource source);

  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
};

}  // namespace app
