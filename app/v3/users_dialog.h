// The SNMPv3 users window (Tools > SNMPv3 Users...): on the device of the main
// window's fields, as its user, the user's own pass phrases changed (the
// current ones and the new ones typed twice), a user cloned from another and a
// user deleted, the last two behind a confirmation. What each does is told
// line by line below; Stop ends the request on its way.
#pragma once

#include <memory>
#include <optional>

#include <QDialog>

#include "background_job.h"
#include "v3_menu.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace app {

class Dialogs;
class MainWindow;

class UsersDialog final : public QDialog {
  Q_OBJECT

 public:
  UsersDialog(MainWindow* window, std::shared_ptr<Dialogs> dialogs);
  ~UsersDialog() override;

  bool running() const { return busy_; }
  // What the work told, a line each.
  QString log() const;

 signals:
  void finished_work(bool ok);

 private:
  void change();
  void ask_clone();
  void ask_delete();
  void confirmed();
  void start(std::function<bool(const ops::Device&, const std::shared_ptr<snmp::Cancel>&,
                                const std::function<void(const std::u16string&)>&)> work,
             const ops::Device& device);
  void say(const QString& line);
  void set_busy(bool busy);
  // A new pass phrase typed twice: the text, or nothing with the reason shown.
  std::optional<std::string> new_pass_phrase(QLineEdit* first, QLineEdit* again, const QString& what);
  void clear_secrets();
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
  QStackedWidget* pages_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLabel* user_label_ = nullptr;
  QLineEdit* current_auth_ = nullptr;
  QLineEdit* current_priv_ = nullptr;
  QCheckBox* change_auth_ = nullptr;
  QLineEdit* new_auth_ = nullptr;
  QLineEdit* new_auth_again_ = nullptr;
  QCheckBox* change_priv_ = nullptr;
  QLineEdit* new_priv_ = nullptr;
  QLineEdit* new_priv_again_ = nullptr;
  QLineEdit* clone_name_ = nullptr;
  QLineEdit* clone_from_ = nullptr;
  QCheckBox* clone_keys_ = nullptr;
  QLineEdit* clone_auth_ = nullptr;
  QLineEdit* clone_auth_again_ = nullptr;
  QLineEdit* clone_priv_ = nullptr;
  QLineEdit* clone_priv_again_ = nullptr;
  QLineEdit* delete_name_ = nullptr;
  QLabel* confirm_text_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* stop_ = nullptr;
  QList<QPushButton*> actions_;
  bool busy_ = false;
  // What the confirmation page waits to do.
  std::function<void()> pending_;
  BackgroundJob job_;  // last: its thread ends before the rest goes
};

}  // namespace app
