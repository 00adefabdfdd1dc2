/*
 * Polls one device on a background thread and shows its values as a plot and a table, with export
 * to CSV and PNG. The poller's callback only queues each poll to the window's thread; take() does
 * the rest there, so the members need no lock. The first poll that brings objects creates the
 * rows, and each poll then adds its samples, refreshes plot and table and rewrites the status
 * line. Table rows, objects_, names_, units_, octets_ and series_ share one index per object and
 * must grow together.
 */
#include "watch_window.h"

#include <algorithm>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_icon.h"
#include "dialogs.h"
#include "save_file.h"
#include "mib/store.h"
#include "plot_widget.h"
#include "snmp/device_address.h"
#include "texts.h"
#include "watch/format.h"
#include "file_dialogs.h"

namespace app {

namespace {

// In the order of the header labels; kColumns stays last because it is both the table's column
// count and the end of the loop that fills a row.
enum TableColumn { kObject, kValue, kRate, kUnit, kColumns };

struct Span {
  const char* text;
  double seconds;
};
// The seconds go to the plot's set_span() as they stand, 0 being the entry labelled All.
constexpr Span kSpans[] = {{"All", 0}, {"5 minutes", 300}, {"1 hour", 3600}, {"6 hours", 21600}, {"24 hours", 86400}};

QString device_text(const watch::Target& t) {
  return QString::fromStdString(snmp::device_with_port(t.address, std::to_string(t.port)));
}

// Octet counters can be shown in bits per second.
bool counts_octets(const mib::Node* node) {
  if (!node) return false;
  // The size test comes first because the subtraction is unsigned and would wrap for a shorter
  // text. "ifInOctets" has 10 characters and "Octets" 6, so the comparison starts at position 4.
  const auto ends_with = [](const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  return ends_with(node->name, "Octets") || node->units == "octets" || node->units == "bytes";
}

}  // namespace

// Colours repeat after 24 lines. Index 9 gives 9 % 8 = 1, the red, and round 1, so a darker red;
// index 17 is the same red lighter, and index 25 is plain red again.
QColor line_color(std::size_t index) {
  static const QColor kColors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                   QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                   QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
  constexpr std::size_t n = sizeof kColors / sizeof kColors[0];
  const QColor base = kColors[index % n];
  // Past the first eight, the same hues darker, then lighter.
  const std::size_t round = (index / n) % 3;
  return round == 0 ? base : round == 1 ? base.darker(150) : base.lighter(150);
}

// The poller is made last, when every widget its polls touch exists. Until then poller_ is null,
// so the signals whose handlers use it are connected only after the widgets have their first
// values.
WatchWindow::WatchWindow(WatchSetup setup, std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()) {
  setObjectName(QStringLiteral("watchWindow"));
  // Closing deletes the object, so a window must be created with new and pointers to it end with
  // the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(app_icon());
  // Taken now, because setup.target is moved into the poller at the end.
  device_ = device_text(setup.target);
  setWindowTitle(QStringLiteral("Watch %1 - %2").arg(device_, kProductTitle));
  choose_file_ = [](QWidget* owner, const QString& title, const QString& suggested,
                    const QString& filter) -> std::optional<QString> {
    return save_file_dialog(owner, title, suggested, filter);
  };

  plot_ = new PlotWidget(this);
  plot_->set_caption(QStringLiteral("Watch %1").arg(device_));

  interval_ = new QSpinBox(this);
  interval_->setObjectName(QStringLiteral("watchInterval"));
  interval_->setRange(1, 3600);
  interval_->setSuffix(QStringLiteral(" s"));
  // An interval outside the range is brought to its nearest end: 0 becomes 1 and 7200 becomes
  // 3600. The poller reads the value back from this box, so both start out the same.
  interval_->setValue(std::clamp(setup.interval_seconds, 1, 3600));
  pause_ = new QPushButton(QStringLiteral("Pause"), this);
  pause_->setObjectName(QStringLiteral("watchPause"));
  pause_->setCheckable(true);
  pause_->setAutoDefault(false);
  span_ = new QComboBox(this);
  span_->setObjectName(QStringLiteral("watchSpan"));
  // Adding the first entry selects it, but the signal is not connected yet, so the plot hears only
  // of later changes.
  for (const Span& s : kSpans) span_->addItem(QString::fromLatin1(s.text), s.seconds);
  bits_ = new QCheckBox(QStringLiteral("Bits per second"), this);
  bits_->setObjectName(QStringLiteral("watchBits"));
  // Stays off until start_series() finds an object that counts octets.
  bits_->setEnabled(false);
  export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
  export_->setObjectName(QStringLiteral("watchExportCsv"));
  export_->setAutoDefault(false);
  image_ = new QPushButton(QStringLiteral("Save Image\u2026"), this);
  image_->setObjectName(QStringLiteral("watchSaveImage"));
  image_->setAutoDefault(false);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("watchStatus"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("watchTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Value"), QStringLiteral("Rate"),
                                     QStringLiteral("Unit")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // The value and the rate ("115.7 Mbit/s") on one line, however long.
  table_->horizontalHeader()->setSectionResizeMode(kValue, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kRate, QHeaderView::ResizeToContents);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("Interval:"), this));
  controls->addWidget(interval_);
  controls->addWidget(pause_);
  controls->addSpacing(12);
  controls->addWidget(new QLabel(QStringLiteral("Show:"), this));
  controls->addWidget(span_);
  controls->addWidget(bits_);
  controls->addStretch(1);
  controls->addWidget(export_);
  controls->addWidget(image_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(plot_);
  splitter->addWidget(table_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);
  resize(900, 620);

  connect(interval_, &QSpinBox::valueChanged, this, [this](int seconds) {
    // The status line shows the new interval only when it is next rewritten, by a poll or by
    // Resume.
    poller_->set_interval(std::chrono::seconds(seconds));
  });
  connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
    poller_->set_paused(paused);
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    status_->setText(paused ? QStringLiteral("Paused") : QStringLiteral("Polling %1 every %2 s").arg(device_).arg(interval_->value()));
  });
  connect(span_, &QComboBox::currentIndexChanged, this, [this] { plot_->set_span(span_->currentData().toDouble()); });
  connect(bits_, &QCheckBox::toggled, this, [this] { update_lines(); });
  connect(export_, &QPushButton::clicked, this, [this] {
    const auto path = choose_file_(this, QStringLiteral("Export CSV"), QStringLiteral("watch.csv"), QStringLiteral("CSV (*.csv)"));
    // No path means the dialog was cancelled. The result can be dropped because export_csv_to()
    // has already shown the warning box.
    if (path) (void)export_csv_to(*path);
  });
  connect(image_, &QPushButton::clicked, this, [this] {
    const auto path = choose_file_(this, QStringLiteral("Save Image"), QStringLiteral("watch.png"), QStringLiteral("PNG (*.png)"));
    if (path) (void)save_image_to(*path);
  });

  status_->setText(QStringLiteral("Polling %1 every %2 s").arg(device_).arg(interval_->value()));
  // The poller hands each poll over on its own thread; it goes to this
  // window's thread as an event, which is dropped if the window is gone by then.
  poller_ = std::make_unique<watch::Poller>(std::move(setup.target), std::move(setup.objects),
                                            std::chrono::seconds(interval_->value()), [this](watch::Poll poll) {
                                              // The queued call carries a shared pointer instead
                                              // of a copy of the samples; it runs at most once, so
                                              // take() may move the poll out.
                                              auto shared = std::make_shared<watch::Poll>(std::move(poll));
                                              QMetaObject::invokeMethod(
                                                  this, [this, shared] { take(std::move(*shared)); },
                                                  Qt::QueuedConnection);
                                              return true;
                                            });
}

WatchWindow::~WatchWindow() {
  // Nothing more is handed to this window; the poller then goes with it: a
  // request on its way ends at once and its thread is waited for.
  poller_->stop();
}

// Must run only while the vectors are empty: it appends to them without clearing, and a second run
// would break the shared index.
void WatchWindow::start_series(const std::vector<snmp::Oid>& objects) {
  objects_ = objects;
  // Keeps this store alive for the whole loop; names, units and flags are copied out, so nothing
  // kept later depends on it.
  const std::shared_ptr<const mib::Store> store = mib::current();
  table_->setRowCount(static_cast<int>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const mib::Lookup found = store->lookup(objects[i].arcs());
    const std::string full = store->format(objects[i].arcs());
    // "ifInOctets.2": the module is in the table's tooltip.
    const auto colons = full.find("::");
    // "IF-MIB::ifInOctets.2" has its colons at 6, so the text from 8 on is kept; a name without
    // colons stays whole.
    names_.push_back(QString::fromStdString(colons == std::string::npos ? full : full.substr(colons + 2)));
    // Units are taken only from scalars and columns; for other nodes, or none found, the unit is
    // empty and the object never counts as octets.
    const bool instance = found.node && (found.node->kind == mib::Kind::scalar || found.node->kind == mib::Kind::column);
    units_.push_back(instance ? QString::fromStdString(found.node->units) : QString());
    octets_.push_back(instance && counts_octets(found.node));
    // Held by pointer so that a series keeps its address when the vector grows; the plot's lines
    // refer to it.
    series_.push_back(std::make_unique<watch::Series>());
    auto* name = new QTableWidgetItem(names_.back());
    name->setToolTip(QString::fromStdString(full) + QStringLiteral("\n") + QString::fromStdString(objects[i].get_printable()));
    // The name has the colour of its line, so the table serves as the plot's legend.
    name->setForeground(line_color(i));
    table_->setItem(static_cast<int>(i), kObject, name);
    // update_lines() sets the text of these cells without checking for null, so they must exist
    // from the start.
    for (int c = kValue; c < kColumns; ++c) table_->setItem(static_cast<int>(i), c, new QTableWidgetItem);
  }
  bits_->setEnabled(std::find(octets_.begin(), octets_.end(), true) != octets_.end());
  table_->resizeColumnToContents(kObject);
}

// Matches names to objects by index; a shorter list or an empty name leaves the object's name as
// it is. It appends to names_, so it may run only once, right after start_series().
void WatchWindow::name_interfaces(const std::vector<std::string>* names) {
  // "ifInOctets.1 (lo)": an interface's row by what the device calls it.
  if (names == nullptr) return;
  for (std::size_t i = 0; i < names_.size() && i < names->size(); ++i) {
    const QString name = QString::fromStdString((*names)[i]).simplified();
    if (name.isEmpty()) continue;
    // Cut to about 30 average characters. names_ is changed as well as the cell, because
    // update_lines() labels the plot's lines from it.
    names_[i] += QStringLiteral(" (%1)").arg(fontMetrics().elidedText(name, Qt::ElideRight, 30 * fontMetrics().averageCharWidth()));
    if (QTableWidgetItem* item = table_->item(static_cast<int>(i), kObject)) item->setText(names_[i]);
  }
  table_->resizeColumnToContents(kObject);
}

// Rebuilds every line from the series, so it can run at any time: after a poll, or when the bits
// box is toggled between polls.
void WatchWindow::update_lines() {
  std::vector<PlotLine> lines;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    PlotLine line;
    line.series = series_[i].get();
    line.name = names_[i];
    line.color = line_color(i);
    // The latest sample decides how the line is labelled. The empty test also keeps size() - 1
    // from wrapping.
    const bool counter = !series_[i]->empty() && watch::is_counter(series_[i]->kind(series_[i]->size() - 1));
    if (counter && octets_[i] && bits_->isChecked()) {
      // Only the display is scaled, the stored samples stay in octets: 1000 octets/s shows as 8000
      // bits/s.
      line.scale = 8;
      line.unit = QStringLiteral("bits/s");
    } else if (counter) {
      // The MIB's unit comes first, then "octets" where only the name told; "packets" becomes
      // "packets/s", and no unit at all leaves "/s".
      line.unit = (units_[i].isEmpty() ? (octets_[i] ? QStringLiteral("octets") : QString()) : units_[i]) + QStringLiteral("/s");
    } else {
      line.unit = units_[i];
    }
    lines.push_back(line);
    // The table's last value and rate.
    if (series_[i]->empty()) continue;
    const watch::Sample s = series_[i]->at(series_[i]->size() - 1);
    const int row = static_cast<int>(i);
    table_->item(row, kValue)->setText(s.kind == watch::ValueKind::none ? QStringLiteral("gap: ") + QString::fromStdString(s.text)
                                                                        : QString::fromStdString(s.text));
    // Blank for a value that is not a counter, "-" for a counter whose sample has no rate.
    table_->item(row, kRate)->setText(
        !watch::is_counter(s.kind) ? QString()
        : s.rate ? QString::fromStdString(watch::format_rate_in(*s.rate * line.scale, line.unit.toStdString()))
                 : QStringLiteral("-"));
    table_->item(row, kUnit)->setText(line.unit);
  }
  plot_->set_lines(std::move(lines));
}

void WatchWindow::update_status(const watch::Poll& poll) {
  // A poll already on its way when Pause is pressed still adds its samples, but must not overwrite
  // "Paused".
  if (pause_->isChecked()) return;
  // Eight characters from position 11 are the hh:mm:ss of a time written yyyy-mm-dd hh:mm:ss.
  const QString time = QString::fromStdString(watch::format_time(poll.wall_ms)).mid(11, 8);
  if (!poll.error.empty()) {
    status_->setText(QStringLiteral("%1  SNMP++ Get Error, %2").arg(time, QString::fromStdString(poll.error)));
    return;
  }
  // Only a list that is present and empty means no rows; a poll without a list falls through to
  // the normal text.
  if (poll.objects && poll.objects->empty()) {
    status_->setText(QStringLiteral("Nothing to watch: the device has no rows in the column"));
    return;
  }
  status_->setText(QStringLiteral("Polling %1 every %2 s \u2014 %3 polls, the latest at %4")
                       .arg(device_)
                       .arg(interval_->value())
                       .arg(poll.number)
                       .arg(time));
}

// The order matters: rows are created before samples are added, and the table is filled from the
// series after that. polls_ also counts polls that failed or brought nothing.
void WatchWindow::take(watch::Poll poll) {
  ++polls_;
  // The first list with objects fixes the rows for the window's life. While none has come, each
  // later poll gets another chance.
  if (series_.empty() && poll.objects && !poll.objects->empty()) {
    start_series(*poll.objects);
    name_interfaces(poll.interface_names.get());
  }
  // Samples belong to objects by position; any beyond the known series are ignored.
  for (std::size_t i = 0; i < poll.samples.size() && i < series_.size(); ++i) series_[i]->add(poll.samples[i]);
  update_lines();
  update_status(poll);
  // Emitted last, so a listener finds series, table and status already up to date.
  emit polled(poll.number);
}

// Goes round by round, not object by object: with 3 samples of A and 2 of B the rows are A, B, A,
// B, A. Without samples only the header is returned.
std::string WatchWindow::csv() const {
  std::string out(watch::csv_header());
  std::size_t most = 0;
  for (const auto& s : series_) most = std::max(most, s->size());
  for (std::size_t k = 0; k < most; ++k) {
    for (std::size_t i = 0; i < series_.size(); ++i) {
      if (k >= series_[i]->size()) continue;
      const watch::Sample s = series_[i]->at(k);
      // The rate is written as stored, so the bits box has no effect on the file.
      out += watch::csv_row(s.wall_ms, objects_[i].get_printable(), s.kind, s.text, s.rate);
    }
  }
  return out;
}

namespace {

bool save(const QString& path, const QByteArray& bytes, QString* why) {
  return save_bytes(path, bytes, why);
}

}  // namespace

bool WatchWindow::export_csv_to(const QString& path) {
  const std::string text = csv();
  QString why;
  if (save(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), &why)) return true;
  dialogs_->warn(this, QStringLiteral("The samples could not be saved to %1: %2").arg(path, why));
  return false;
}

// The PNG is made in memory first, so a failure to draw or encode it never touches the file. The
// preset reason stands for those failures; save_bytes() is given why to report its own.
bool WatchWindow::save_image_to(const QString& path) {
  QByteArray png;
  QBuffer buffer(&png);
  QString why = QStringLiteral("the image could not be made");
  if (buffer.open(QIODevice::WriteOnly) && plot_->image().save(&buffer, "PNG") && save_bytes(path, png, &why)) return true;
  dialogs_->warn(this, QStringLiteral("The image could not be saved to %1: %2").arg(path, why));
  return false;
}

// Takes effect at the next click, as both buttons read choose_file_ only then. The chooser must
// not be empty, because it is called unchecked.
void WatchWindow::set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

}  // namespace app
