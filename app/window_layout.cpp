// The main window's size and the places of what grows with it: the start-up
// size, the panes and what stands under them, the MIB panel beside its
// splitter, and what is remembered of them.
#include <algorithm>

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>

#include "dialog_units.h"
#include "find/find_bar.h"
#include "main_window.h"
#include "mib_panel.h"
#include "panes/result_pane.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "settings.h"
#include "window_link.h"

namespace app {

namespace {

constexpr int kMinimumWidth = 650;
constexpr int kMinimumHeight = 585;
constexpr int kMibPanelUnits = 180;      // the MIB panel's first width, in dialog units
constexpr int kMibPanelLeastUnits = 80;  // the least the splitter leaves it
constexpr int kPaneLeastUnits = 40;      // the least width and height of the panes

}  // namespace

void MainWindow::set_start_size() {
  // At least 650 x 585, and never so small that a control is cut off: a font
  // larger than the template's makes the controls need more.
  const int top = menuWidget()->sizeHint().height();
  const DialogUnits du(client_->font());
  QRect controls;
  for (QWidget* widget : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget != selectable_pane_ && widget != running_pane_ && widget != line_editor_ && widget != status_line_ &&
        widget != find_bar_)
      controls |= widget->geometry();
  }
  // The status line follows the panes' width, but must not be cut off below.
  const int bottom = std::max(controls.bottom(), status_line_->geometry().bottom());
  setMinimumSize(std::max(kMinimumWidth, controls.right() + 1 + du.x(7)),
                 std::max(kMinimumHeight, top + bottom + 1 + du.y(7)));
  minimum_width_ = minimumWidth();
  client_->setMinimumSize(minimumWidth(), minimumHeight() - top);
  resize(std::max(minimumWidth(), initial_client_size_.width()),
         std::max(minimumHeight(), top + initial_client_size_.height()));
  start_client_size_ = QSize(width(), height() - top);
  // The window opens centred on its screen; on a screen too small for it,
  // with its top-left corner (and so its caption) still on the screen.
  if (const QScreen* where = screen()) {
    const QRect room = where->availableGeometry();
    const QPoint centred = room.center() - rect().center();
    move(std::max(room.left(), centred.x()), std::max(room.top(), centred.y()));
  }
  // Then as the operator left it last time.
  const QByteArray remembered = Settings::window_geometry();
  if (!remembered.isEmpty()) restoreGeometry(remembered);
}

void MainWindow::relayout_panes() {
  if (!start_client_size_.isValid()) return;  // still being built
  // The panes take what the dialog's area grew (or shrank) since start-up;
  // what stands under them moves with their lower edge. At the start-up size
  // everything stands where the template puts it.
  const QSize grown = client_->size() - start_client_size_;
  const DialogUnits du(client_->font());
  QRect panes = initial_pane_rect_;
  panes.setWidth(std::max(du.x(kPaneLeastUnits), initial_pane_rect_.width() + grown.width()));
  panes.setHeight(std::max(du.y(kPaneLeastUnits), initial_pane_rect_.height() + grown.height()));
  const int down = panes.bottom() - initial_pane_rect_.bottom();
  controls_.value(run::kSaveToFile)->setGeometry(initial_save_rect_.translated(0, down));
  clear_->setGeometry(initial_clear_rect_.translated(0, down));
  status_line_->setGeometry(initial_status_rect_.x(), initial_status_rect_.y() + down, panes.width(),
                            initial_status_rect_.height());
  // The find bar, when open, takes the top of the panes' place.
  if (find_bar_->isVisible()) {
    const int bar = find_bar_->sizeHint().height();
    find_bar_->setGeometry(panes.x(), panes.y(), panes.width(), bar);
    panes.setTop(panes.top() + bar + du.y(2));
  }
  if (selectable_pane_->geometry() != panes) line_editor_->hide();
  selectable_pane_->setGeometry(panes);
  running_pane_->setGeometry(panes);
}

MibPanel* MainWindow::ensure_mib_panel() {
  if (mib_panel_) return mib_panel_;
  mib_panel_ = new MibPanel;
  mib_panel_->setMinimumWidth(DialogUnits(client_->font()).x(kMibPanelLeastUnits));
  mib_panel_->hide();
  body_->insertWidget(0, mib_panel_);
  body_->setStretchFactor(0, 0);
  body_->setStretchFactor(1, 1);
  // Its width, as the operator drags the splitter, is remembered.
  connect(body_, &QSplitter::splitterMoved, this, [this] {
    if (mib_panel_shown_) Settings::set_mib_panel_width(mib_panel_->width());
  });
  mib_panel_->set_table_hook([this] { return table_hook_connected(); });
  emit mib_panel_made(mib_panel_);
  mib_panel_->set_tree(mib_tree_);
  mib_panel_->set_loading(mib_loading());
  connect(mib_panel_, &MibPanel::picked, this, [this](const QString& text) {
    QWidget* field = control(run::kOid);
    if (field->isEnabled()) static_cast<QLineEdit*>(field)->setText(text);
  });
  connect(mib_panel_, &MibPanel::open_as_table, this, [this](const mib::Arcs& oid) {
    emit open_as_table_requested(oid);
  });
  return mib_panel_;
}

void MainWindow::set_mib_panel_visible(bool on) {
  if (menus_.mib_tree->isChecked() != on) {
    menus_.mib_tree->setChecked(on);  // comes back here through toggled
    return;
  }
  if (on == mib_panel_shown_) return;
  MibPanel* panel = ensure_mib_panel();
  mib_panel_shown_ = on;
  line_editor_->hide();
  const int handle = body_->handleWidth();
  // A window the operator sizes grows or shrinks by the panel: the dialog's
  // area keeps its size. A maximised one gives the panel of its own width.
  const bool sized_by_hand = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  if (on) {
    const int remembered = Settings::mib_panel_width();
    const int width = std::max(panel->minimumWidth(),
                               remembered > 0 ? remembered : DialogUnits(client_->font()).x(kMibPanelUnits));
    setMinimumWidth(minimum_width_ + panel->minimumWidth() + handle);
    panel->show();
    pending_panel_width_ = width;
    if (sized_by_hand)
      resize(this->width() + width + handle, height());
    else
      apply_panel_width();
  } else {
    Settings::set_mib_panel_width(panel->width());
    const int width = panel->width();
    panel->hide();
    pending_panel_width_ = 0;
    setMinimumWidth(minimum_width_);
    if (sized_by_hand) resize(std::max(minimum_width_, this->width() - width - handle), height());
  }
}

void MainWindow::apply_panel_width() {
  if (pending_panel_width_ <= 0 || !mib_panel_ || !mib_panel_shown_) return;
  const int width = pending_panel_width_;
  pending_panel_width_ = 0;
  body_->setSizes({width, std::max(0, body_->width() - width - body_->handleWidth())});
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // From here on no window operation of a worker reaches the window.
  link_->detach();
  Settings::set_window_geometry(saveGeometry());
  if (mib_panel_shown_) Settings::set_mib_panel_width(mib_panel_->width());
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  apply_panel_width();
  if (!isVisible() || !event->oldSize().isValid() || event->oldSize() == event->size()) return;
  line_editor_->hide();
}

}  // namespace app
