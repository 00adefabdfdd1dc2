// The find bar in the main window: made over the panes, its matches
// highlighted in both, Next and Previous selecting the match in the pane in view.

#include "find/find_bar.h"
#include "main_window.h"
#include "panes/output_panes.h"
#include "mib/store.h"
#include "panes/result_pane.h"

namespace app {

void MainWindow::build_find_bar() {
  // A name or an OID to find stands for the lines of that object.
  auto oid_of = [this](const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const auto arcs = mib_tree()->store().resolve(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return arcs ? QString::fromStdString(mib::dotted(*arcs)) : QString();
  };
  find_bar_ = new FindBar(selectable_pane_, oid_of, client_);
  connect(find_bar_, &FindBar::highlight_changed, this, &MainWindow::update_highlight);
  connect(find_bar_, &FindBar::go_to, this, &MainWindow::go_to_line);
  connect(find_bar_, &FindBar::closed, this, [this] {
    QWidget* pane = selectable_pane_->isVisible() ? selectable_pane_ : running_pane_;
    pane->setFocus();
  });
}

void MainWindow::update_highlight() {
  // The panes' place changes as the bar opens or closes.
  relayout_panes();
  HighlightFn highlight;
  if (find_bar_->isVisible() && !find_bar_->matcher().empty()) {
    highlight = [matcher = find_bar_->matcher()](const QString& line) { return matcher.match(line); };
  }
  selectable_pane_->set_highlight(highlight);
  running_pane_->set_highlight(highlight);
}

void MainWindow::go_to_line(int row) {
  panes_->flush();
  ResultPane* pane = selectable_pane_->isVisible() ? selectable_pane_ : running_pane_;
  if (row < 0 || row >= pane->count()) return;
  pane->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  pane->scroll_to_row(row, QAbstractItemView::PositionAtCenter);
}

}  // namespace app
