#include "window_keys.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "find/find_bar.h"
#include "form/request_form.h"
#include "main_window.h"
#include "mib/mib_panel.h"
#include "run/controls.h"
#include "up_down.h"

namespace app {

namespace {

// The fields Enter starts a request from.
constexpr int kEnterStarts[] = {
    run::kAddress,  run::kPort,         run::kVersion,      run::kCommunity, run::kContext,
    run::kAuthProtocol, run::kAuthUser, run::kAuthPassword, run::kPrivProtocol, run::kPrivPassword,
    run::kTimeout,  run::kRequestType,  run::kOid,          run::kSubtreeOnly, run::kMaxRepetitions,
    run::kFastWalk,
};

// The keypad's Enter carries KeypadModifier, so that one is ignored; Shift+Enter is not plain.
bool plain(const QKeyEvent* key) { return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

}  // namespace

WindowKeys::WindowKeys(MainWindow* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

WindowKeys::~WindowKeys() { qApp->removeEventFilter(this); }

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) return scroll_form(watched, event);
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const MainWindow& w = *window_;

  if (key->key() == Qt::Key_Escape && plain(key)) {
    // The MIB panel's search field first: Escape there empties it.
    MibPanel* panel = w.mib_panel();
    if (panel && widget == panel->search_field() && !panel->search_field()->text().isEmpty()) {
      panel->search_field()->clear();
      return true;
    }
    QWidget* line_editor = w.control(run::kLineEditor);
    if (line_editor->isVisible()) {
      line_editor->hide();
      w.control(run::kSelectablePane)->setFocus();
      return true;
    }
    if (w.find_bar()->isVisible()) {
      w.find_bar()->close_bar();
      return true;
    }
    return false;
  }

  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (enter && plain(key)) {
    const auto* end = std::end(kEnterStarts);
    if (std::find_if(std::begin(kEnterStarts), end, [&](int n) { return w.control(n) == widget; }) != end) {
      window_->start_request();
      return true;
    }
    return false;
  }

  // The arrow keys in the port and time-out fields step their up-downs.
  const bool port = widget == w.control(run::kPort);
  const bool timeout = widget == w.control(run::kTimeout);
  if ((port || timeout) && plain(key) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
    auto* up_down = static_cast<UpDown*>(w.control(port ? run::kPortUpDown : run::kTimeoutUpDown));
    if (up_down->isEnabled()) up_down->step(key->key() == Qt::Key_Up ? 1 : -1);
    return true;
  }
  // Only digits can be typed into the time-out field (pasted text is not filtered).
  if (timeout && !key->text().isEmpty() && key->text().at(0).isPrint()) {
    const QString typed = key->text();
    return !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  }
  if (widget == w.control(run::kAddress) &&
      ((key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) || (key->key() == Qt::Key_F4 && plain(key)))) {
    window_->show_recent_list();
    return true;
  }
  return false;
}

bool WindowKeys::scroll_form(QObject* watched, QEvent* event) {
  // The wheel over a drop-down list the operator is not using scrolls the
  // form, as over any other part of it, instead of changing the choice.
  auto* box = qobject_cast<QComboBox*>(watched);
  if (box == nullptr || box->hasFocus() || !window_->form()->isAncestorOf(box)) return false;
  QApplication::sendEvent(window_->form_area()->verticalScrollBar(), event);
  return true;
}

}  // namespace app
