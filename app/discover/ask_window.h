// Tools > Ask Many Devices...: one Get, GetNext or Walk for many devices at
// once (saved devices by group, or those a discovery found), at most N at a
// time. A Get or GetNext fills a table, one row per device and one column
// per object; a Walk gives each device a tab of its lines. One device's
// failure is its own row's (or tab's) error.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include <QWidget>

#include "discover/scan.h"
#include "fleet/ask.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace devices {
class Profiles;
}

namespace app {

class AskWindow : public QWidget {
  Q_OBJECT

 public:
  AskWindow(QWidget* parent, devices::Profiles& profiles);
  ~AskWindow() override;

  // The saved devices of a group ("" for every saved device), all checked.
  void show_group(const QString& group);
  // Devices a discovery found, each with the first credential set that
  // answered it.
  void show_found(const std::vector<discover::Device>& found);

  bool start();
  void stop();
  bool running() const { return running_; }

  QComboBox* group() const { return group_; }
  QListWidget* members() const { return list_; }
  QComboBox* request() const { return request_; }
  QLineEdit* oids() const { return oids_; }
  QSpinBox* at_once() const { return at_once_; }
  QTableWidget* table() const { return table_; }
  QTabWidget* tabs() const { return tabs_; }
  QLabel* status() const { return status_; }

 signals:
  void finished();

 private:
  struct Entry {
    fleet::Member member;
    QString problem;  // why it cannot be asked (its secrets are missing)
  };
  void fill_list();
  void lines(std::size_t m, const QStringList& lines, const QString& problem);
  void answered(std::size_t m, const QStringList& values);
  void member_done(std::size_t m, ops::RunOutcome outcome);
  void ended(const fleet::AskSummary& s);
  void update_buttons();

  devices::Profiles& profiles_;
  QComboBox* group_;
  QListWidget* list_;
  QComboBox* request_;
  QLineEdit* oids_;
  QSpinBox* at_once_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* status_;
  QStackedWidget* results_;
  QTableWidget* table_;
  QTabWidget* tabs_;
  std::vector<Entry> entries_;
  std::vector<std::size_t> asked_;  // the entries of the run, by member number
  std::size_t unasked_ = 0;         // checked entries without the credentials to ask
  std::vector<QString> problems_;
  std::vector<QPlainTextEdit*> texts_;
  std::shared_ptr<snmp::Cancel> cancel_;
  std::thread thread_;
  bool running_ = false;
  bool walk_ = false;
};

}  // namespace app
