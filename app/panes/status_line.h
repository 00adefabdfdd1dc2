// The line under the panes. A text too wide for it wraps, to at most three
// lines (kMaxLines); a text that needs more is cut at the end of the third
// with an ellipsis, never silently: the whole text is its tool tip, and its
// context menu's "Copy" puts the whole text on the clipboard.
#pragma once

#include <QLabel>
#include <QStringList>

namespace app {

class StatusLine : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 3;

  explicit StatusLine(QWidget* parent = nullptr);

  // Shows text (its whole is text() and the tool tip).
  void show_text(const QString& text);
  // What is drawn, line by line at the present width: the text wrapped,
  // the third line ending in "…" when more would follow.
  QStringList shown_lines() const;
  // The same at another width (the layout asks before it sizes the line).
  QStringList lines_at(int width) const;
  // The height that shows lines_at(width): one to three lines, at least `least`.
  int height_at(int width, int least) const;
  void copy_text() const;

  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace app
