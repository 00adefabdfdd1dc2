// The boxes and file dialogs of the devices windows, behind an interface so
// that tests answer them instead of a person.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace app {

class DevicesDialogs {
 public:
  virtual ~DevicesDialogs() = default;
  // A modal box with the caption "Warning" (a refusal, or what a save did
  // besides saving).
  virtual void warn(QWidget* owner, const QString& text) = 0;
  // A question with Yes and No; true only for Yes.
  virtual bool confirm(QWidget* owner, const QString& title, const QString& question) = 0;
  // Where an export goes, and which file an import reads; nothing when cancelled.
  virtual std::optional<QString> export_file_name(QWidget* owner) = 0;
  virtual std::optional<QString> import_file_name(QWidget* owner) = 0;
};

std::shared_ptr<DevicesDialogs> make_qt_devices_dialogs();

// A message of the devices library as the window shows it: a capital first
// letter and a full stop.
QString as_sentence(const std::string& message);

}  // namespace app
