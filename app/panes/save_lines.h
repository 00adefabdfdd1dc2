// Save to File: every kept line of the latest run, in the form the panes draw
// it, written a slice at a time on a thread with progress and Stop.
#pragma once

#include <QString>

#include "panes/pane_model.h"

class QWidget;

namespace run {
class RunControl;
}

namespace app {

enum class SavedLines { written, stopped, failed };

// `stopped` leaves the file as it was; `failed` puts the reason in *reason.
SavedLines save_kept_lines(QWidget* owner, const run::RunControl& control, const PaneForm& form, const QString& path,
                           QString* reason);

}  // namespace app
