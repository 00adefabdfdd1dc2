// Tools > Notifications: the trap and inform receiver in a window of its own.
// Start and Stop with the address and port to listen on, the SNMPv3 users
// (their pass phrases live in this window only, never in the settings; more
// may be added while receiving), the SNMPv1/v2c communities taken (every one
// while none is listed; also only in this window), the list of notifications
// received with a filter, the selected one's bindings by name, Clear, Export
// CSV, the counts of what was refused and the last refused messages with
// their senders.
//
// The list and the log share one budget in bytes: the oldest rows go when it
// is reached, and the status line says how many went.
//
// The receiver runs on its own thread; the window takes what arrived at most
// every kPollMs, so a burst never stalls it and runs of the main window go on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "notify/log.h"
#include "notify/receiver.h"
#include "notify/users.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace app {

class Dialogs;
class NotificationModel;
class NotificationProxy;

class NotificationsWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 50;
  // Rows taken into the list in one go at most, and the most time one turn
  // spends on them; more wait for the next turn.
  static constexpr std::size_t kRowsPerPoll = 5000;
  static constexpr int kTurnMs = 30;
  // The bindings shown of the selected notification at most (Export CSV has all).
  static constexpr int kBindingsShown = 2000;

  // A top-level window that hides when closed and goes on receiving.
  explicit NotificationsWindow(std::shared_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
  ~NotificationsWindow() override;

  // Starts receiving with the fields' address, port and users; a refusal
  // shows a warning box. Stop ends it; what was received stays listed.
  bool start();
  void stop();
  bool receiving() const;
  // The bound port while receiving (a port field of 0 binds any free port).
  std::uint16_t port() const;

  // Adds the user the fields describe (a warning box when they do not make one).
  bool add_user_from_fields();
  // Adds the users of a --trap-users file, replacing any of the same name.
  bool load_users_file(const QString& path);
  std::vector<QString> user_names() const;

  // Adds the community of the field (a warning box when it is none).
  bool add_community_from_field();
  // Adds the communities of a --trap-communities file.
  bool load_communities_file(const QString& path);
  std::size_t community_count() const { return communities_.size(); }
  QLabel* communities_note() const { return communities_note_; }

  // Empties the list, the bindings and the counts.
  void clear();
  // Asks for a file and writes the notifications the filter shows, as CSV.
  void export_csv();
  bool export_csv_to(const QString& path);

  // Replaces the file dialogs (tests): the chosen path or nothing.
  using FileChooser = std::function<std::optional<QString>(QWidget* owner)>;
  void set_save_chooser(FileChooser chooser);

  NotificationModel* model() const { return model_; }
  NotificationProxy* proxy() const { return proxy_; }
  QTableView* list() const { return list_; }
  QTableWidget* bindings() const { return bindings_; }
  QTableWidget* refused() const { return refused_; }
  QLabel* status() const { return status_; }
  const std::shared_ptr<notify::Log>& log() const { return log_; }
  // Takes what arrived now, not at the next turn (tests).
  void poll();

 private:
  void build();
  void show_bindings();
  void update_controls();
  void update_status();
  void update_refused();
  void refresh_users();
  bool add_user(notify::ReceiverUser user);
  void refresh_communities();

  std::shared_ptr<Dialogs> dialogs_;
  FileChooser choose_save_;
  FileChooser choose_open_;
  std::shared_ptr<notify::Log> log_;
  std::unique_ptr<notify::Receiver> receiver_;
  std::vector<notify::ReceiverUser> users_;
  std::vector<snmp::OctetStr> communities_;
  std::uint64_t last_seq_ = 0;
  QString listening_on_;
  QString start_error_;
  QTimer poll_timer_;

  QComboBox* address_ = nullptr;
  QSpinBox* port_ = nullptr;
  QSpinBox* keep_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTableWidget* users_table_ = nullptr;
  QLineEdit* user_name_ = nullptr;
  QComboBox* auth_protocol_ = nullptr;
  QLineEdit* auth_password_ = nullptr;
  QComboBox* priv_protocol_ = nullptr;
  QLineEdit* priv_password_ = nullptr;
  QPushButton* add_user_ = nullptr;
  QPushButton* remove_user_ = nullptr;
  QPushButton* load_users_ = nullptr;
  QComboBox* communities_list_ = nullptr;
  QLineEdit* community_ = nullptr;
  QPushButton* add_community_ = nullptr;
  QPushButton* remove_community_ = nullptr;
  QPushButton* load_communities_ = nullptr;
  QLabel* communities_note_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* export_ = nullptr;
  QTableView* list_ = nullptr;
  QTableWidget* bindings_ = nullptr;
  QTableWidget* refused_ = nullptr;
  std::size_t refused_shown_ = 0;
  QLabel* status_ = nullptr;
  NotificationModel* model_ = nullptr;
  NotificationProxy* proxy_ = nullptr;
};

}  // namespace app
