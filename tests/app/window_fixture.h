// A real main window for a test, with the modal boxes and the URL opener
// answered by a recorder instead of a person.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

#include "dialogs.h"
#include "main_window.h"
#include "panes/result_pane.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace apptest {

class RecordingDialogs : public app::Dialogs {
 public:
  void warn(QWidget* owner, const QString& text) override;
  bool confirm_overwrite(QWidget* owner) override;
  std::optional<QString> save_file_name(QWidget* owner) override;
  void open_url(const QUrl& url) override { opened.push_back(url); }
  std::optional<QString> mib_file_name(QWidget* owner) override;
  std::optional<QString> mib_folder_name(QWidget* owner) override;

  std::vector<QString> warnings;
  std::vector<QWidget*> owners;  // of every box and dialog, in order
  int overwrite_questions = 0;
  bool overwrite_answer = true;
  std::optional<QString> file_name;  // what the save dialog answers
  std::vector<QUrl> opened;
  std::optional<QString> mib_file;    // what the MIB file dialog answers
  std::optional<QString> mib_folder;  // what the MIB folder dialog answers
};

// A QApplication for the whole test process (made on first use), with the
// settings in a temporary folder and MIBDIRS an empty one.
void ensure_application();
// The temporary folder the test process uses as its home.
const QString& test_home();
// Empties the remembered MIB files and folders.
void forget_mib_sources();

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A control of the window by its number (run/controls.h), found by its
  // object name (app::control_name) in the window's dialog area.
  QWidget* control(int number) const;
  // A widget of the window by its object name.
  template <typename T = QWidget>
  T* by_name(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }
  QLineEdit* edit(int number) const;
  QComboBox* list(int number) const;
  QPushButton* button(int number) const;
  // Waits (events running) until the condition holds; false after timeout_ms.
  static bool wait_for(const std::function<bool()>& condition, int timeout_ms = 30000);
  // Runs a whole run with a stand-in worker whose only output is `block`, and
  // waits until the window is idle again.
  // With enter_in, the run starts with Enter in that field instead of a click on Start.
  void run_fake_worker(const std::u16string& block, QWidget* enter_in = nullptr);
  // Appends lines to both panes directly, and waits until they show.
  void fill_panes(const std::vector<std::u16string>& lines);
  bool idle() const;

  std::shared_ptr<RecordingDialogs> dialogs_;
  std::unique_ptr<app::MainWindow> window_;
};

}  // namespace apptest
