// The main window's "Fast walk" box and the "Max Reps" field beside it: what
// they hold goes into each run's options (a Walk read fast, the bulk size of
// a GetBulk or a Walk), and is kept in the settings for the next start.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "mib/store.h"
#include "run/run_control.h"

class QCheckBox;
class QLineEdit;

namespace app {

class FastWalkBox : public QObject {
  Q_OBJECT

 public:
  // Takes over the window's box and field (as the settings left them); `store`
  // answers the MIB store a fast walk splits its parts by, when it starts.
  FastWalkBox(QCheckBox* fast, QLineEdit* repetitions, std::function<std::shared_ptr<const mib::Store>()> store,
              QObject* parent);

  // The box's and the field's choices in a run's options.
  void apply(run::RunOptions& options) const;
  // The field's number: 1 to ops::kMaxRepetitionsLimit; an emptied field
  // counts as the default, 10.
  int repetitions() const;

 private:
  void hold_to_bounds();

  QCheckBox* fast_;
  QLineEdit* repetitions_;
  std::function<std::shared_ptr<const mib::Store>()> store_;
};

}  // namespace app
