#include "table/table_opener.h"

#include <QPointer>
#include <QTimer>

#include "dialogs.h"
#include "main_window.h"
#include "mib/mib_panel.h"
#include "mib/store.h"
#include "present/utf.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/settings.h"
#include "snmp/device_address.h"
#include "table/table.h"
#include "table/table_window.h"
#include "window_fields.h"
#include "window_place.h"

namespace app {

std::optional<std::vector<std::uint32_t>> table_to_open(const std::shared_ptr<const mib::Store>& store,
                                                        const QString& text) {
  const QByteArray utf8 = text.trimmed().toUtf8();
  const auto arcs = store->resolve(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (!arcs) return std::nullopt;
  const mib::Node* node = store->lookup(*arcs).node;
  if (opens_as_table(node)) return node->oid;
  if (table::table_shape(store, *arcs)) return *arcs;
  return std::nullopt;
}

TableOpener::TableOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QObject(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("tableOpener"));
}

void TableOpener::open(const std::vector<std::uint32_t>& oid) {
  if (window_->run_control().run_active()) {
    dialogs_->warn(window_, QStringLiteral("A request is running. Open as Table can start when it has ended."));
    return;
  }
  std::optional<table::TableShape> wanted = table::table_shape(mib::current(), oid);
  if (!wanted) {
    dialogs_->warn(window_, QStringLiteral("Open as Table needs a table, a table entry or a column: %1 is none of them.")
                                .arg(QString::fromStdString(mib::current()->format(oid))));
    return;
  }
  // What a refresh walks again: this device with these settings, whatever
  // the fields hold later. Run control checks them as it starts.
  WindowFields fields(window_);
  const run::RequestSettings settings = run::read_request_settings(fields);
  auto source = std::make_shared<TableSource>();
  source->device = QString::fromStdString(snmp::device_with_port(present::utf8_lone_surrogates_replaced(settings.address), present::utf8_lone_surrogates_replaced(settings.port)));
  source->settings = settings;
  source->shape = *wanted;

  QPointer<TableOpener> self(this);
  window_->run_control().start_table_run(
      std::move(*wanted),
      [self, source](table::Table table) {
        // Runs on the window's thread while the worker waits: the window opens
        // once the worker is on its way again.
        if (!self) return;
        auto shared = std::make_shared<table::Table>(std::move(table));
        QTimer::singleShot(0, self.data(), [self, shared, source] {
          if (self) self->show_table(std::move(*shared), std::move(*source));
        });
      },
      window_->run_options());
}

void TableOpener::show_table(table::Table table, TableSource source) {
  // A walk that read no row has nothing to show: its error is the news.
  if (table.rows.empty() && table.end != table::Table::End::complete) {
    if (table.end == table::Table::End::failed) {
      const QString why = table.error_line.empty() ? QStringLiteral("The walk did not end normally.")
                                                   : QString::fromStdU16String(table.error_line);
      dialogs_->warn(window_, QStringLiteral("%1 could not be read from %2:\n%3")
                                  .arg(QString::fromStdString(table.title), source.device, why));
    }
    return;
  }
  auto* table_window = new TableWindow(std::move(table), dialogs_, window_);
  table_window->set_source(std::move(source));
  show_over(table_window, window_);
  emit table_opened(table_window);
}

}  // namespace app
