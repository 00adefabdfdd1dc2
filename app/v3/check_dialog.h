// The SNMPv3 check window (Tools > Check SNMPv3...): the device and user of
// the main window's fields checked step by step (v3check/), each step a row
// with its mark as it ends, the summary under them; Stop ends the check at
// once, Copy copies the steps and the summary as text.
#pragma once

#include <memory>
#include <optional>

#include <QDialog>

#include "background_job.h"
#include "v3check/check.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace app {

class Dialogs;
class MainWindow;

class CheckDialog final : public QDialog {
  Q_OBJECT

 public:
  CheckDialog(MainWindow* window, std::shared_ptr<Dialogs> dialogs);
  ~CheckDialog() override;

  // Starts a check with the main window's fields as they are now; false when
  // they were refused (the reasons shown) or a check runs.
  bool start();
  void stop();
  bool running() const { return busy_; }
  // The steps and the summary as Copy puts them on the clipboard.
  QString text() const;
  const v3check::CheckResult* result() const { return result_ ? &*result_ : nullptr; }

 signals:
  void finished_check();

 private:
  void add_step(const v3check::Step& step);
  void done(v3check::CheckResult result);
  void set_busy(bool busy);
  // Closing (also with Escape) stops the check; the window stays for the next one.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
  QLabel* target_ = nullptr;
  QCheckBox* try_box_ = nullptr;
  QListWidget* steps_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* copy_ = nullptr;
  bool busy_ = false;
  std::vector<v3check::Step> shown_;
  std::optional<v3check::CheckResult> result_;
  BackgroundJob job_;  // last: its thread ends before the rest goes
};

}  // namespace app
