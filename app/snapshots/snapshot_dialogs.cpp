/*
 * Asks the operator for file names and shows warnings in modal Qt dialogs, so each call returns
 * only when its box is closed. Opening a snapshot and naming a CSV file use the program's shared
 * file dialogs, while saving a snapshot builds its own.
 */
#include "snapshots/snapshot_dialogs.h"
#include "file_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

namespace app {

namespace {

const QString kSnapshotFilter = QStringLiteral("Snapshots (*.snmprec *.txt *.walk);;All files (*)");

class QtSnapshotDialogs final : public SnapshotDialogs {
 public:
  // redact goes in and out: it sets the box at first and takes the operator's choice only when the
  // dialog is accepted. Cancelling leaves it as it was.
  std::optional<QString> save_snapshot_name(QWidget* owner, const QString& suggested, bool& redact) override {
    // Qt's own dialog, so that the check box can stand under the file list.
    QFileDialog dialog(owner, QStringLiteral("Save Walk as Snapshot"), in_dialog_folder(suggested),
                       QStringLiteral("snmpsim recordings (*.snmprec);;All files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix: "router" becomes "router.snmprec".
    dialog.setDefaultSuffix(QStringLiteral("snmprec"));
    auto* check = new QCheckBox(QStringLiteral("Redact sysContact, sysLocation, sysName and addresses"), &dialog);
    check->setObjectName(QStringLiteral("redactCheckBox"));
    check->setChecked(redact);
    // rowCount() is the first free row, and -1 stretches the box to the last column. Were the
    // layout no grid, the box would not be placed, but its initial state would still be returned.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(check, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    redact = check->isChecked();
    remember_dialog_folder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
  }
  std::optional<QString> open_snapshot_name(QWidget* owner, const QString& caption) override {
    return open_file_dialog(owner, caption, kSnapshotFilter);
  }
  std::optional<QString> csv_file_name(QWidget* owner) override {
    return save_file_dialog(owner, QStringLiteral("Export CSV"), QStringLiteral("compare.csv"),
                            QStringLiteral("CSV files (*.csv);;All files (*)"));
  }
  void warn(QWidget* owner, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Warning"), text, QMessageBox::Ok, owner);
    box.exec();
  }
};

}  // namespace

std::shared_ptr<SnapshotDialogs> make_qt_snapshot_dialogs() { return std::make_shared<QtSnapshotDialogs>(); }

}  // namespace app
