/*
 * Ties the fast-walk check box and the repetitions field to the settings and to a run's options.
 * The constructor fills both from the settings, and from then on a change is written back at once.
 * apply() reads the widgets at the moment it is called, so a run gets what they show then.
 */
#include "walk/fast_walk_box.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>

#include "ops/run.h"
#include "settings.h"

namespace app {

FastWalkBox::FastWalkBox(QCheckBox* fast, QLineEdit* repetitions,
                         std::function<std::shared_ptr<const mib::Store>()> store, QObject* parent)
    : QObject(parent), fast_(fast), repetitions_(repetitions), store_(std::move(store)) {
  fast_->setToolTip(QStringLiteral("A Walk reads the same lines with several requests at once and larger bulk sizes"));
  repetitions_->setToolTip(
      QStringLiteral("What each GetBulk request of a GetBulk or a Walk asks for (1 to %1); a fast walk starts there")
          .arg(ops::kMaxRepetitionsLimit));
  // Digits only; the bounds are held as it is typed.
  repetitions_->setValidator(new QIntValidator(0, 99999, repetitions_));
  repetitions_->setMaxLength(5);

  // Both widgets are filled before the signals are connected, so loading the kept values does not
  // write them back.
  fast_->setChecked(Settings::fast_walk());
  int kept = Settings::max_repetitions(ops::kMaxRepetitions);
  if (kept < 1 || kept > ops::kMaxRepetitionsLimit) kept = ops::kMaxRepetitions;
  repetitions_->setText(QString::number(kept));

  connect(fast_, &QCheckBox::toggled, this, [](bool on) { Settings::set_fast_walk(on); });
  connect(repetitions_, &QLineEdit::textChanged, this, [this] {
    hold_to_bounds();
    Settings::set_max_repetitions(this->repetitions());
  });
}

int FastWalkBox::repetitions() const {
  bool ok = false;
  const int value = repetitions_->text().toInt(&ok);
  if (!ok) return ops::kMaxRepetitions;
  return std::clamp(value, 1, ops::kMaxRepetitionsLimit);
}

void FastWalkBox::hold_to_bounds() {
  bool ok = false;
  const int value = repetitions_->text().toInt(&ok);
  if (!ok) return;  // empty: the default, and the text stays empty
  // setText() raises textChanged again, so this method runs once more, nested, with a number
  // inside the bounds: a typed 0 becomes 1 and the second pass changes nothing.
  if (value > ops::kMaxRepetitionsLimit) repetitions_->setText(QString::number(ops::kMaxRepetitionsLimit));
  if (value < 1) repetitions_->setText(QStringLiteral("1"));
}

void FastWalkBox::apply(run::RunOptions& options) const {
  options.max_repetitions = repetitions();
  options.fast = fast_->isChecked();
  // The store is asked for only when the run is fast; otherwise subtrees stays as the caller left
  // it.
  if (options.fast && store_) options.subtrees = store_();
}

}  // namespace app
