#include "find/find_bar.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <QStyle>
#include <QToolButton>

namespace app {

FindBar::FindBar(const ResultPane* lines, OidOf oid_of, QWidget* parent)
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

FindBar::~FindBar() { stop_counting(); }

// Fewer rows than this are looked at on the GUI thread, at once.
constexpr int kRowsHere = 20000;

void FindBar::stop_counting() {
  ++generation_;
  if (counter_.joinable()) counter_.join();
  counting_ = false;
}

void FindBar::refresh() {
  stop_counting();
  matches_.clear();
  current_ = -1;
  counted_ = 0;
  if (!matcher_.empty()) look(0, lines_->count());
  show_count();
}

void FindBar::look(int first, int end) {
  if (end <= first) return;
  if (counting_) {
    std::lock_guard lock(target_mutex_);
    target_ = std::max(target_, end);
    return;
  }
  if (end - first <= kRowsHere || !lines_->lines()->shows_kept()) {
    lines_->lines()->read(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first),
                          lines_->lines()->form(), [this](std::size_t row, std::u16string_view text) {
                            const QString line = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                                                      static_cast<qsizetype>(text.size()));
                            if (matcher_.match(line)) matches_.push_back(static_cast<int>(row));
                          });
    counted_ = end;
    return;
  }
  if (counter_.joinable()) counter_.join();
  counting_ = true;
  {
    std::lock_guard lock(target_mutex_);
    target_ = end;
  }
  counter_ = std::thread(&FindBar::count_on_thread, this, generation_.load(), first, matcher_, lines_->lines()->form());
}

void FindBar::count_on_thread(int generation, int from, LineMatcher matcher, PaneForm form) {
  constexpr int kSlice = 2048;  // a stop waits for one slice at most
  int at = from;
  for (;;) {
    int end = 0;
    bool finished = false;
    {
      std::lock_guard lock(target_mutex_);
      end = std::min(target_, at + kSlice);
      finished = end >= target_;
    }
    if (generation_.load() != generation) return;
    std::vector<int> rows;
    if (end > at) {
      lines_->lines()->read(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at), form,
                            [&](std::size_t row, std::u16string_view text) {
                              const QString line = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                                                        static_cast<qsizetype>(text.size()));
                              if (matcher.match(line)) rows.push_back(static_cast<int>(row));
                            });
    }
    if (finished) {
      // The last slice: more rows that come now are the GUI thread's again.
      std::lock_guard lock(target_mutex_);
      finished = end >= target_;
    }
    QMetaObject::invokeMethod(
        this, [this, generation, rows = std::move(rows), end, finished]() mutable { take(generation, std::move(rows), end, finished); },
        Qt::QueuedConnection);
    if (finished) return;
    at = end;
  }
}

void FindBar::take(int generation, std::vector<int> rows, int done, bool finished) {
  if (generation != generation_.load()) return;
  matches_.insert(matches_.end(), rows.begin(), rows.end());
  counted_ = done;
  if (finished) {
    if (counter_.joinable()) counter_.join();
    counting_ = false;
    // Rows that came after the thread's last look.
    look(done, lines_->count());
  }
  show_count();
}

void FindBar::lines_added(int first_row, int count) {
  if (matcher_.empty()) return;
  const std::size_t before = matches_.size();
  look(first_row, first_row + count);
  if (matches_.size() != before) show_count();
}

void FindBar::lines_cleared() {
  stop_counting();
  matches_.clear();
  current_ = -1;
  counted_ = 0;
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
    if (matches_.empty() && !counting_)
      text = QStringLiteral("No matches");
    else if (matches_.empty())
      text = QString();
    else if (current_ < 0)
      text = matches_.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(match_count());
    else
      text = QStringLiteral("%1 of %2").arg(current_ + 1).arg(match_count());
    if (counting_) {
      // How far the count has come through the lines.
      const int total = std::max(1, lines_->count());
      const int percent = static_cast<int>(static_cast<qint64>(counted_) * 100 / total);
      text = QStringLiteral("%1 (counting, %2%)").arg(matches_.empty() ? QStringLiteral("no matches yet") : text).arg(percent);
    }
  }
  count_->setText(text);
  previous_->setEnabled(!matches_.empty());
  next_->setEnabled(!matches_.empty());
}

}  // namespace app
