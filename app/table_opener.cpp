/*
 * Checks that a requested node can be walked as a table, starts the walk, and shows the result in
 * its own window. A running request or an unsuitable node ends in a warning before any walk
 * starts. The finished table passes from the run's callback to a zero-delay timer on this object.
 */
#include "table_opener.h"

#include <QPointer>
#include <QTimer>

#include "dialogs.h"
#include "main_window.h"
#include "mib/store.h"
#include "run/run_control.h"
#include "run/table.h"
#include "table_window.h"

namespace app {

TableOpener::TableOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QObject(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("tableOpener"));
}

void TableOpener::open(const std::vector<std::uint32_t>& oid) {
  if (run::run_active()) {
    dialogs_->warn(window_, QStringLiteral("A request is running. Open as Table can start when it has ended."));
    return;
  }
  std::optional<run::TableSpec> wanted = run::table_spec(mib::current(), oid);
  if (!wanted) {
    dialogs_->warn(window_, QStringLiteral("Open as Table needs a table, a table entry or a column: %1 is none of them.")
                                .arg(QString::fromStdString(mib::current()->format(oid))));
    return;
  }
  QPointer<TableOpener> self(this);
  run::start_table_run(std::move(*wanted), [self](run::Table table) {
    // Runs on the window's thread while the worker waits: the window opens
    // once the worker is on its way again.
    if (!self) return;
    // Shared ownership lets the timer's lambda be copied without copying the rows, which are then
    // moved into the window.
    auto shared = std::make_shared<run::Table>(std::move(table));
    QTimer::singleShot(0, self.data(), [self, shared] {
      if (!self) return;
      auto* table_window = new TableWindow(std::move(*shared), self->dialogs_, self->window_);
      table_window->show();
      emit self->table_opened(table_window);
    });
  });
}

}  // namespace app
