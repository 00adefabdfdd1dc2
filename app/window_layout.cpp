// The main window's size and the places of what grows with it: the start-up
// size, the form and its scrolling, the panes and what stands under them,
// the MIB panel beside its splitter, and what is remembered of them.
#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QWindow>

#include "dialog_units.h"
#include "find/find_bar.h"
#include "form/request_form.h"
#include "main_window.h"
#include "mib/mib_panel.h"
#include "panes/result_pane.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "settings.h"
#include "window_link.h"
#include "window_place.h"

namespace app {

namespace {

// The least size a window manager is asked to allow, where the screen has
// room for it; a smaller screen gets a window that fits it, its form scrolling.
constexpr int kMinimumWidth = 650;
constexpr int kMinimumHeight = 585;
constexpr int kMibPanelUnits = 180;      // the MIB panel's first width, in dialog units
constexpr int kMibPanelLeastUnits = 80;  // the least the splitter leaves it
constexpr int kPaneLeastUnits = 40;      // the least width and height of the panes
constexpr int kFormLeastUnits = 110;     // the least width of the form's view

}  // namespace

void MainWindow::set_start_size() {
  const int top = menuWidget()->sizeHint().height();
  const DialogUnits du(client_->font());
  // The form holds its fields as the template places them; its width ends
  // where Start begins.
  QRect fields;
  for (QWidget* widget : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) fields |= widget->geometry();
  form_full_width_ = initial_save_rect_.x();
  form_->resize(std::min(form_full_width_, fields.right() + 1 + du.x(4)), fields.bottom() + 1 + du.y(7));
  // What stands right of the form: Start and Stop, Save and Clear.
  QRect buttons;
  for (QWidget* widget : {static_cast<QWidget*>(start_), static_cast<QWidget*>(stop_), control(run::kSaveToFile),
                          static_cast<QWidget*>(clear_)})
    buttons |= widget->geometry();
  const int bottom = std::max({buttons.bottom(), status_line_->geometry().bottom(), form_->height() - 1});
  // The start-up size: the template's, or more where the font makes the controls need it.
  const QSize full(std::max(initial_client_size_.width(), buttons.right() + 1 + du.x(7)),
                   std::max(initial_client_size_.height(), bottom + 1 + du.y(7)));
  start_client_size_ = full;
  right_margin_ = full.width() - initial_pane_rect_.right() - 1;

  // The least that keeps every control reachable: the form's view at its
  // narrowest with a scroll bar, the panes at their least, Save and Clear
  // and three lines of status under them.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int least_width = du.x(kFormLeastUnits) + bar + (initial_pane_rect_.x() - form_full_width_) +
                          du.x(kPaneLeastUnits) + right_margin_;
  const int least_height = top + initial_pane_rect_.y() + du.y(kPaneLeastUnits) +
                           (initial_status_rect_.y() - initial_pane_rect_.bottom()) +
                           StatusLine::kMaxLines * status_line_->fontMetrics().lineSpacing() + du.y(7);
  least_size_ = QSize(least_width, least_height);
  update_minimum_size();
  resize(std::max(minimumWidth(), full.width()), std::max(minimumHeight(), top + full.height()));
  fit_on_screen();
  // The window opens centred on its screen.
  if (const QRect room = screen_room(*this); room.isValid()) {
    const QPoint centred = room.center() - rect().center();
    move(std::max(room.left(), centred.x()), std::max(room.top(), centred.y()));
  }
  // Then as the operator left it last time, on the screen.
  const QByteArray remembered = Settings::window_geometry();
  if (!remembered.isEmpty()) restoreGeometry(remembered);
  fit_on_screen();
}

void MainWindow::update_minimum_size() {
  // The window's least size (650 x 585) where the screen has room for it, else the
  // screen's room: a window always fits its screen, maximised or not.
  QSize room(kMinimumWidth, kMinimumHeight);
  if (const QRect screen = screen_room(*this); screen.isValid()) room = screen.size() - frame_allowance(*this);
  const int width = std::max(least_size_.width(), std::min(kMinimumWidth, room.width()));
  const int height = std::max(least_size_.height(), std::min(kMinimumHeight, room.height()));
  minimum_width_ = width;
  const int top = menuWidget()->sizeHint().height();
  client_->setMinimumSize(least_size_.width(), least_size_.height() - top);
  const int panel = mib_panel_shown_ ? mib_panel_->minimumWidth() + body_->handleWidth() : 0;
  setMinimumSize(width + panel, height);
}

void MainWindow::fit_on_screen() {
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect room = screen_room(*this);
  if (!room.isValid()) return;
  const QSize frame = frame_allowance(*this);
  // Larger than the screen: as large as it has room for. Off it: back on it.
  const QSize most = room.size() - frame;
  const QSize fitted(std::clamp(width(), minimumWidth(), std::max(minimumWidth(), most.width())),
                     std::clamp(height(), minimumHeight(), std::max(minimumHeight(), most.height())));
  if (fitted != size()) resize(fitted);
  QRect outer(pos(), size() + frame);
  if (isVisible()) outer = frameGeometry();
  const int x = std::clamp(outer.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
  const int y = std::clamp(outer.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
  if (x != outer.x() || y != outer.y()) move(x, y);
}

void MainWindow::relayout_panes() {
  if (!start_client_size_.isValid()) return;  // still being built
  const QSize client = client_->size();
  const QSize full = start_client_size_;
  const DialogUnits du(client_->font());
  // The form: whole from the start-up size on; narrower below it (the panes
  // keep their share of the width), scrolling when it is not high enough.
  int form_width = form_full_width_;
  if (client.width() < full.width())
    form_width = std::max(du.x(kFormLeastUnits), form_full_width_ * client.width() / full.width());
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  if (client.height() < form_->height()) form_width = std::max(form_width, std::min(form_->width(), form_width) + bar);
  form_area_->setGeometry(0, 0, form_width, client.height());
  const int dx = form_width - form_full_width_;  // what stands right of the form moves with its edge

  // The panes take what the dialog's area grew (or shrank) since start-up,
  // less what a status of more than one line needs; what stands under them
  // moves with their lower edge. At the start-up size everything stands
  // where the template puts it.
  QRect panes = initial_pane_rect_.translated(dx, 0);
  panes.setRight(std::max(panes.left() + du.x(kPaneLeastUnits), client.width() - right_margin_) - 1);
  const int status_height = status_line_->height_at(panes.width(), initial_status_rect_.height());
  const int taller = status_height - initial_status_rect_.height();
  panes.setHeight(
      std::max(du.y(kPaneLeastUnits), initial_pane_rect_.height() + client.height() - full.height() - taller));
  const int down = panes.bottom() - initial_pane_rect_.bottom();
  start_->setGeometry(initial_start_rect_.translated(dx, 0));
  stop_->setGeometry(initial_stop_rect_.translated(dx, 0));
  controls_.value(run::kSaveToFile)->setGeometry(initial_save_rect_.translated(dx, down));
  clear_->setGeometry(initial_clear_rect_.translated(dx, down));
  status_line_->setGeometry(initial_status_rect_.x() + dx, initial_status_rect_.y() + down, panes.width(),
                            status_height);
  // The find bar, when open, takes the top of the panes' place.
  if (find_bar_->isVisible()) {
    const int find = find_bar_->sizeHint().height();
    find_bar_->setGeometry(panes.x(), panes.y(), panes.width(), find);
    panes.setTop(panes.top() + find + du.y(2));
  }
  if (selectable_pane_->geometry() != panes) line_editor_->hide();
  selectable_pane_->setGeometry(panes);
  running_pane_->setGeometry(panes);
}

void MainWindow::reveal_control(QWidget* control) {
  if (control != nullptr && form_->isAncestorOf(control)) form_area_->ensureWidgetVisible(control);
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
  emit mib_panel_made(mib_panel_);
  mib_panel_->set_tree(mib_tree());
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
  // area keeps its size. A maximised one gives the panel of its own width,
  // and so does a window whose remembered size already holds the panel.
  const bool sized_by_hand = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !panel_in_geometry_;
  if (on) {
    const int remembered = Settings::mib_panel_width();
    const int width = std::max(panel->minimumWidth(),
                               remembered > 0 ? remembered : DialogUnits(client_->font()).x(kMibPanelUnits));
    update_minimum_size();
    panel->show();
    pending_panel_width_ = width;
    if (sized_by_hand)
      resize(this->width() + width + handle, height());
    else
      apply_panel_width();
    // What is typed next goes into its search.
    if (!panel_in_geometry_) panel->search_field()->setFocus(Qt::ShortcutFocusReason);
  } else {
    Settings::set_mib_panel_width(panel->width());
    const int width = panel->width();
    const bool focus_inside = panel->isAncestorOf(QApplication::focusWidget());
    panel->hide();
    pending_panel_width_ = 0;
    update_minimum_size();
    if (sized_by_hand) resize(std::max(minimumWidth(), this->width() - width - handle), height());
    if (focus_inside) control(run::kOid)->setFocus(Qt::OtherFocusReason);
  }
  if (!panel_in_geometry_) fit_on_screen();
}

void MainWindow::apply_panel_width() {
  if (pending_panel_width_ <= 0 || !mib_panel_ || !mib_panel_shown_) return;
  const int width = pending_panel_width_;
  pending_panel_width_ = 0;
  body_->setSizes({width, std::max(0, body_->width() - width - body_->handleWidth())});
}

void MainWindow::restore_mib_panel() {
  if (!Settings::mib_panel_shown()) return;
  // The remembered geometry holds the panel already: the window keeps it.
  panel_in_geometry_ = true;
  set_mib_panel_visible(true);
  panel_in_geometry_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // From here on no window operation of a worker reaches the window.
  link_->detach();
  Settings::set_window_geometry(saveGeometry());
  Settings::set_mib_panel_shown(mib_panel_shown_);
  if (mib_panel_shown_) Settings::set_mib_panel_width(mib_panel_->width());
  event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (screen_watched_ || windowHandle() == nullptr) return;
  screen_watched_ = true;
  // Another screen (or the same one changed): the window fits it again.
  const auto refit = [this] {
    update_minimum_size();
    fit_on_screen();
  };
  connect(windowHandle(), &QWindow::screenChanged, this, refit);
  refit();
  // Where the frame is known at once, the window is placed with it now;
  // else when the window manager has framed it (its first move or resize).
  fit_once_framed();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  fit_once_framed();
  // Moved onto another screen: its room sets the least size.
  if (const QRect room = screen_room(*this); room != last_room_) {
    last_room_ = room;
    update_minimum_size();
  }
}

void MainWindow::fit_once_framed() {
  // The window manager's frame is known once it has taken the window: the
  // window (title bar included) is brought onto the screen once more then.
  if (framed_fit_done_ || !isVisible() || windowHandle() == nullptr) return;
  if (windowHandle()->frameMargins().isNull()) return;
  framed_fit_done_ = true;
  update_minimum_size();
  fit_on_screen();
  // On a first start the window stands centred on its screen, frame and all.
  if (!Settings::window_geometry().isEmpty() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  if (const QRect room = screen_room(*this); room.isValid()) {
    const QRect frame = frameGeometry();
    const QPoint centred = room.center() - QPoint(frame.width() / 2, frame.height() / 2);
    move(std::max(room.left(), centred.x()), std::max(room.top(), centred.y()));
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  fit_once_framed();
  apply_panel_width();
  if (!isVisible() || !event->oldSize().isValid() || event->oldSize() == event->size()) return;
  line_editor_->hide();
}

}  // namespace app
