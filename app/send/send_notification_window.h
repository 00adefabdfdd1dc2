// The Send Notification window: a notification named as in the MIB (or by
// its OID) with its OBJECTS as rows of a bindings table, made instances by
// the index, each value typed by the MIB (or a type chosen) and checked as a
// Set's value is; bindings added or removed; the values without one read from
// the main window's device with one Get; the receiver it goes to (address,
// port, version and credentials, typed or from a saved device or credential
// set). Send runs it through the main window's run control: its lines go to
// the main window's panes. What the MIB refuses is sent only when the
// operator insists.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "mib/store.h"
#include "ops/session.h"
#include "ops/set.h"
#include "run/settings.h"
#include "trapsend/definition.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace app {

class MainWindow;
class SecretField;

class SendNotificationWindow final : public QDialog {
  Q_OBJECT

 public:
  // `engine` gives the engine SNMPv3 traps come from (taken when the first
  // one is sent), and says why its state could not be kept, if so.
  using EngineSource = std::function<const ops::LocalEngine&(QString& warning)>;
  SendNotificationWindow(MainWindow* window, EngineSource engine);
  ~SendNotificationWindow() override;

  // Shows this notification's objects as the bindings (the index field as it is).
  void set_notification(const QString& notification);

  // What Send would send now (for its button and for tests).
  trapsend::Prepared prepared() const;
  // The receiver's settings as the fields hold them.
  run::RequestSettings receiver_settings() const;
  QString problem_text() const;

 private:
  void define();
  void fill_table();
  void add_row(const trapsend::Row& row);
  void cell_changed(int row, int column);
  void add_binding();
  void remove_binding();
  void read_values();
  void values_read(const ops::ReadResult& result);
  void saved_chosen();
  void version_changed();
  void update_check();
  void send();

  MainWindow* window_;
  EngineSource engine_;
  std::shared_ptr<const mib::Store> store_;
  trapsend::Definition definition_;
  std::vector<trapsend::Row> rows_;  // one per table row
  int retries_ = 1;                  // a saved device's own
  bool filling_ = false;
  bool reading_ = false;

  QLineEdit* notification_field_ = nullptr;
  QLineEdit* index_field_ = nullptr;
  QLabel* definition_label_ = nullptr;
  QComboBox* kind_box_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* remove_button_ = nullptr;
  QPushButton* read_button_ = nullptr;
  QComboBox* saved_box_ = nullptr;
  QLineEdit* address_field_ = nullptr;
  QLineEdit* port_field_ = nullptr;
  QComboBox* version_box_ = nullptr;
  QLineEdit* timeout_field_ = nullptr;
  SecretField* community_field_ = nullptr;
  QLineEdit* context_field_ = nullptr;
  QLineEdit* user_field_ = nullptr;
  QComboBox* auth_box_ = nullptr;
  SecretField* auth_password_field_ = nullptr;
  QComboBox* priv_box_ = nullptr;
  SecretField* priv_password_field_ = nullptr;
  QLineEdit* agent_field_ = nullptr;
  std::vector<QWidget*> community_widgets_;
  std::vector<QWidget*> v3_widgets_;
  std::vector<QWidget*> v1_widgets_;
  QCheckBox* insist_box_ = nullptr;
  QLabel* problem_label_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* send_button_ = nullptr;
};

}  // namespace app
