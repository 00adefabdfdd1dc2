/*
 * Keeps the rows that match the typed text in ascending order, together with a position among
 * them. A change of text builds a new matcher and scans the whole pane, while lines that arrive
 * later are tested alone and appended, so a long run does not cause repeated full scans. Next and
 * Previous only move the position and emit go_to; selecting the row is left to the receiver.
 * Whatever changes the matches or the position ends in show_count, which keeps the label and the
 * two buttons in step.
 */
#include "find/find_bar.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

namespace app {

// lines is neither copied nor owned: refresh() reads it again on each scan, so the pane has to
// outlive the searches.
FindBar::FindBar(const QListWidget* lines, OidOf oid_of, QWidget* parent)
    : QWidget(parent), lines_(lines), oid_of_(std::move(oid_of)) {
  setObjectName(QStringLiteral("findBar"));
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("findField"));
  field_->setPlaceholderText(QStringLiteral("text, name or OID"));
  field_->setClearButtonEnabled(true);
  label->setBuddy(field_);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("findCount"));
  auto tool = [this](const QString& text, const char* name) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    // A click leaves the focus in the field, so typing and Enter go on working after it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  previous_ = tool(QStringLiteral("Previous"), "findPrevious");
  previous_->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
  next_ = tool(QStringLiteral("Next"), "findNext");
  next_->setToolTip(QStringLiteral("Next match (Enter, F3)"));
  close_ = tool(QString(), "findClose");
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setToolTip(QStringLiteral("Close the find bar (Escape)"));
  layout->addWidget(label);
  layout->addWidget(field_, 1);
  layout->addWidget(count_);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(close_);

  connect(field_, &QLineEdit::textChanged, this, &FindBar::search);
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    // Shift+Enter goes back; returnPressed comes for both.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
      previous();
    else
      next();
  });
  connect(previous_, &QToolButton::clicked, this, &FindBar::previous);
  connect(next_, &QToolButton::clicked, this, &FindBar::next);
  connect(close_, &QToolButton::clicked, this, &FindBar::close_bar);
  hide();
  // Called once the label and buttons exist; with no text yet it leaves the label empty and both
  // buttons disabled.
  show_count();
}

void FindBar::open() {
  const bool was_open = isVisible();
  show();
  raise();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  // The text and its matches survive a close, so reopening has to bring the highlight back. If the
  // bar was already open, the highlight stands as it is.
  if (!was_open) emit highlight_changed();
}

void FindBar::close_bar() {
  if (!isVisible()) return;
  hide();
  // Cleared before show_count, so a label reading "3 of 7" goes back to "7 matches". The field's
  // text is kept for the next open().
  current_ = -1;
  show_count();
  emit highlight_changed();
  emit closed();
}

void FindBar::search() {
  const QString text = field_->text().trimmed();
  // An empty text, or a bar made without the lookup, gives an empty OID, and the matcher then
  // compares text alone.
  matcher_ = LineMatcher(text, text.isEmpty() || !oid_of_ ? QString() : oid_of_(text));
  refresh();
  emit highlight_changed();
}

void FindBar::refresh() {
  matches_.clear();
  // The old position would point at some other row in the new list, so a rescan forgets it.
  current_ = -1;
  if (!matcher_.empty()) {
    for (int row = 0; row < lines_->count(); ++row) {
      if (matcher_.match(lines_->item(row)->text())) matches_.push_back(row);
    }
  }
  show_count();
}

// Expects first_row to lie after the rows already scanned, which keeps matches_ ascending. As
// entries are only appended, current_ still means the same match: "3 of 7" may become "3 of 9".
void FindBar::lines_added(int first_row, const QStringList& lines) {
  if (matcher_.empty()) return;
  const std::size_t before = matches_.size();
  for (int i = 0; i < lines.size(); ++i) {
    if (matcher_.match(lines[i])) matches_.push_back(first_row + i);
  }
  if (matches_.size() != before) show_count();
}

void FindBar::lines_cleared() {
  matches_.clear();
  current_ = -1;
  show_count();
}

int FindBar::current_row() const {
  return current_ >= 0 && current_ < match_count() ? matches_[static_cast<std::size_t>(current_)] : -1;
}

void FindBar::next() { step(1); }
void FindBar::previous() { step(-1); }

void FindBar::step(int by) {
  if (matches_.empty()) return;
  const int n = match_count();
  // With no match visited yet, Next starts at the first and Previous at the last.
  if (current_ < 0)
    current_ = by > 0 ? 0 : n - 1;
  else
    current_ = ((current_ + by) % n + n) % n;
  show_count();
  emit go_to(current_row());
}

void FindBar::show_count() {
  QString text;
  if (!matcher_.empty()) {
    if (matches_.empty())
      text = QStringLiteral("No matches");
    else if (current_ < 0)
      text = matches_.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(match_count());
    else
      text = QStringLiteral("%1 of %2").arg(current_ + 1).arg(match_count());
  }
  count_->setText(text);
  previous_->setEnabled(!matches_.empty());
  next_->setEnabled(!matches_.empty());
}

}  // namespace app
