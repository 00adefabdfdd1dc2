// What a result pane shows, without a copy of its own: the run's kept lines
// (run control's store), drawn as numbers or in names form when a row is
// drawn, or, for lines given to the pane directly, a compact store of its own.
// Switching the form rewrites nothing: the row count changes and the view
// draws what is in sight.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractListModel>

#include "lines/store.h"
#include "mib/store.h"
#include "present/names.h"

namespace run {
class RunControl;
}

namespace app {

// The form rows are drawn in: names form with a MIB store, or as kept.
struct PaneForm {
  std::shared_ptr<const mib::Store> names;  // set: names form
  present::Form form;
};

class PaneModel : public QAbstractListModel {
  Q_OBJECT

 public:
  PaneModel(const run::RunControl& control, std::function<PaneForm()> form, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The pane shows the kept lines up to `end` (the run's new lines).
  void show_kept(std::size_t end);
  // A line given to the pane itself.
  void add_own(std::u16string_view line);
  void clear();
  // The form changed: every row is drawn anew (and their number may change).
  void form_changed();

  int rows() const { return rows_; }
  QString line(int row) const;
  // The kept line a row begins with; nothing for a pane's own lines.
  std::optional<std::size_t> kept_line_of(int row) const;
  // The row that shows kept line `line` in the present form (the row of the
  // binding for a value's further lines).
  int row_of_kept(std::size_t line) const;
  bool shows_kept() const { return kept_; }
  // Every row's text from `first` on, `count` of them, a slice at a time; for
  // kept lines safe from another thread (the lines are read under run
  // control's lock). `form` as when the reading began.
  void read(std::size_t first, std::size_t count, const PaneForm& form,
            const std::function<void(std::size_t row, std::u16string_view text)>& each) const;
  PaneForm form() const { return form_(); }

 private:
  int count_rows() const;
  void read_kept_into_own(std::size_t first, std::size_t count, const PaneForm& form);

  const run::RunControl& control_;
  std::function<PaneForm()> form_;
  bool kept_ = true;
  std::size_t kept_end_ = 0;
  lines::Store own_;
  int rows_ = 0;
};

}  // namespace app
