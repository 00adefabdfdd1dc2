// A watch window: the values of one device's objects over time, polled on a
// thread of its own. A plot with one line per object, the interval, Pause,
// the span shown, a table of each object's last value and rate, Export CSV
// and Save Image. Several may be open at once; closing one stops its polling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "watch/poller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace app {

class Dialogs;
class PlotWidget;

// What a watch window polls.
struct WatchSetup {
  watch::Target target;
  std::vector<watch::Watched> objects;
  int interval_seconds = 1;
};

class WatchWindow final : public QWidget {
  Q_OBJECT

 public:
  // A top-level window of its own, deleted when closed; it starts polling at
  // once. dialogs answers the warning boxes; nullptr means the real ones.
  explicit WatchWindow(WatchSetup setup, std::shared_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~WatchWindow() override;

  PlotWidget* plot() const { return plot_; }
  QTableWidget* table() const { return table_; }
  QSpinBox* interval_box() const { return interval_; }
  QPushButton* pause_button() const { return pause_; }
  QPushButton* export_button() const { return export_; }
  QPushButton* image_button() const { return image_; }
  QLabel* status_line() const { return status_; }
  // The polls taken in so far.
  std::uint64_t polls() const { return polls_; }
  // One series per object, in the order of the objects (columns stand for their rows).
  const std::vector<std::unique_ptr<watch::Series>>& series() const { return series_; }
  const std::vector<snmp::Oid>& objects() const { return objects_; }

  // Every sample of every object as CSV (time,oid,value,rate), in the order
  // they came: the bytes of snmp-browser-cli --watch --csv.
  std::string csv() const;
  // Write the CSV / the plot as PNG to path, replacing the file only when
  // complete; false (after a warning box) when it cannot.
  bool export_csv_to(const QString& path);
  bool save_image_to(const QString& path);
  // Replaces the file dialogs of Export CSV and Save Image (tests).
  using FileChooser =
      std::function<std::optional<QString>(QWidget* owner, const QString& title, const QString& suggested, const QString& filter)>;
  void set_file_chooser(FileChooser chooser);

 signals:
  // A poll has been taken in (on the window's thread).
  void polled(std::uint64_t number);

 private:
  void take(watch::Poll poll);
  void start_series(const std::vector<snmp::Oid>& objects);
  // Adds what the device calls each interface to its object's name.
  void name_interfaces(const std::vector<std::string>* names);
  void update_lines();
  void update_status(const watch::Poll& poll);

  std::shared_ptr<Dialogs> dialogs_;
  FileChooser choose_file_;
  std::unique_ptr<watch::Poller> poller_;
  QString device_;
  std::vector<snmp::Oid> objects_;
  std::vector<QString> names_;
  std::vector<QString> units_;
  std::vector<bool> octets_;
  std::vector<std::unique_ptr<watch::Series>> series_;
  std::uint64_t polls_ = 0;

  PlotWidget* plot_ = nullptr;
  QTableWidget* table_ = nullptr;
  QSpinBox* interval_ = nullptr;
  QPushButton* pause_ = nullptr;
  QComboBox* span_ = nullptr;
  QCheckBox* bits_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* image_ = nullptr;
  QLabel* status_ = nullptr;
};

// "up to 16 colours", one per line of a plot.
QColor line_color(std::size_t index);

}  // namespace app
