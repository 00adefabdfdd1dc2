// The file dialogs of every window open where the latest one was left (the
// folder is remembered in the settings), not in the working folder.
#pragma once

#include <optional>

#include <QDateTime>
#include <QFileDialog>
#include <QString>

class QWidget;

namespace app {

// The folder the next file dialog opens in: the latest one's, while it
// exists; else the working folder.
QString dialog_folder();
// `name` in dialog_folder(): what a save dialog suggests.
QString in_dialog_folder(const QString& name);
// Remembers the folder of a path chosen in a dialog (the path itself when it
// names a folder).
void remember_dialog_folder(const QString& path);

// Qt's dialogs, starting in dialog_folder() and remembering where they were
// left; nothing when cancelled.
std::optional<QString> save_file_dialog(QWidget* owner, const QString& caption, const QString& name,
                                        const QString& filter, QFileDialog::Options options = {});
std::optional<QString> open_file_dialog(QWidget* owner, const QString& caption, const QString& filter = {});
std::optional<QString> folder_dialog(QWidget* owner, const QString& caption);

// The name Save Walk as Snapshot suggests: the device and the time of the
// walk, "192.0.2.7-20261216-100001.snmprec" (the port after the address when
// it is not 161: "127.0.0.1_1161-..."); characters a file name should not
// hold become "_".
QString snapshot_file_name(const QString& address, const QString& port, const QDateTime& when);

}  // namespace app
