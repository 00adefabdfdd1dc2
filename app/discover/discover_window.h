// Tools > Discover...: the targets, the credential sets to try, the rate and
// time-out; a progress bar with the count found and the time left; the
// devices found in a table (sortable, filtered, saved as CSV), added to the
// saved devices into a group, or asked a question all at once.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include <QWidget>

#include "discover/scan.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace devices {
class Profiles;
}

namespace app {

class DiscoverWindow : public QWidget {
  Q_OBJECT

 public:
  DiscoverWindow(QWidget* parent, devices::Profiles& profiles);
  ~DiscoverWindow() override;

  // Starts a scan of the targets typed with the sets checked; false (and
  // the reason in the status line) when it cannot start.
  bool start();
  void stop();
  bool running() const { return running_; }
  // Adds the devices of the selected rows (all rows when none is selected)
  // to the saved devices, in `group`; the number added.
  int add_to_devices(const QString& group);
  // Writes every row shown (the filter applied) as CSV; false and the reason.
  bool save_csv(const QString& path, QString* error) const;
  // The devices of the selected rows (all shown when none is).
  std::vector<discover::Device> chosen() const;

  QLineEdit* targets() const { return targets_; }
  QListWidget* sets() const { return sets_; }
  QSpinBox* rate() const { return rate_; }
  QDoubleSpinBox* timeout() const { return timeout_; }
  QLineEdit* filter() const { return filter_; }
  QTableView* table() const { return table_; }
  QLabel* status() const { return status_; }
  QProgressBar* progress() const { return progress_; }
  QCheckBox* insist() const { return insist_; }
  QCheckBox* names() const { return names_; }
  // Fills the list of credential sets again (keeping the checks).
  void reload_sets();

 signals:
  void finished();
  // "Ask Selected...": the devices chosen.
  void ask_requested(const std::vector<discover::Device>& devices);

 private:
  void found(const discover::Device& device);
  void progressed(const discover::Progress& p);
  void ended(const discover::Summary& s);
  void update_buttons();
  void choose_csv();
  void choose_group();

  devices::Profiles& profiles_;
  QLineEdit* targets_;
  QCheckBox* insist_;
  QListWidget* sets_;
  QCheckBox* v1_;
  QCheckBox* v3_;
  QCheckBox* names_;
  QSpinBox* rate_;
  QDoubleSpinBox* timeout_;
  QPushButton* start_;
  QPushButton* stop_;
  QProgressBar* progress_;
  QLabel* status_;
  QLineEdit* filter_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
  QTableView* table_;
  QPushButton* csv_;
  QPushButton* add_;
  QPushButton* ask_;
  std::vector<discover::Device> devices_;  // by the model's row
  std::shared_ptr<snmp::Cancel> cancel_;
  std::thread scan_;
  bool running_ = false;
};

}  // namespace app
