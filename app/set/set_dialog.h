// The Set window: one object of the device the main window's fields name, its
// syntax as the MIB gives it, its current value (read with a Get when the
// object is chosen) and the new value: a list of labels for an enumeration,
// check boxes for BITS, a text field otherwise. The value is checked against
// the MIB; what the MIB refuses is sent only when the operator insists. A
// confirmation page shows the device, the object, the old and the new value
// before anything is sent; the Set then runs like any request, its lines in
// the main window's panes.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "mib/store.h"
#include "ops/set.h"
#include "setreq/value.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class MainWindow;

class SetDialog final : public QDialog {
  Q_OBJECT

 public:
  // object: a name or dotted OID, or empty. The names are those of
  // mib::current() at the time.
  SetDialog(MainWindow* window, const QString& object);
  ~SetDialog() override;

  // The object's binding as it would be sent now, with what the MIB says
  // against it (for the Set button and for tests).
  setreq::Checked checked() const;
  // True while the current value is being read.
  bool reading() const { return reading_; }

 private:
  void object_changed();
  void start_read();
  void value_read(ops::ReadResult result);
  void type_changed();
  void show_editor();
  void fill_editor_from_current();
  QString value_text() const;
  std::optional<setreq::Type> chosen_type() const;
  // The type the editor stands for: the chosen one, or the MIB's for "=".
  std::optional<setreq::Type> effective_type() const;
  void ask_confirmation();
  void send();
  QString device_text() const;
  // The problem under the value, the dialog grown to show it whole.
  void show_problem(const QString& text);
  // The current value's height (one to kValueLines lines), and the dialog's
  // height for what its wrapped texts need at its width.
  void fit_texts();
  void resizeEvent(QResizeEvent* event) override;

  static constexpr int kValueLines = 3;

  MainWindow* window_;
  std::shared_ptr<const mib::Store> store_;
  std::optional<mib::Arcs> oid_;
  const mib::Node* node_ = nullptr;
  std::optional<snmp::Vb> current_;  // the value read, when it was
  QString last_object_;  // the object text last looked up
  bool reading_ = false;
  bool read_again_ = false;  // the object changed while a read was running

  QStackedWidget* pages_ = nullptr;
  QLineEdit* object_field_ = nullptr;
  QLabel* object_label_ = nullptr;
  QLabel* syntax_label_ = nullptr;
  QPlainTextEdit* current_value_ = nullptr;
  QComboBox* type_box_ = nullptr;
  QStackedWidget* editors_ = nullptr;
  QLineEdit* value_field_ = nullptr;
  QComboBox* value_choice_ = nullptr;
  QWidget* bits_box_ = nullptr;
  std::vector<QCheckBox*> bit_boxes_;
  QCheckBox* insist_box_ = nullptr;
  QLabel* problem_label_ = nullptr;
  QPushButton* set_button_ = nullptr;
  QLabel* confirm_text_ = nullptr;
  QPushButton* send_button_ = nullptr;
  QPushButton* back_button_ = nullptr;
};

}  // namespace app
