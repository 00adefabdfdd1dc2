// The line under the panes. A text too long for it is cut with an ellipsis,
// never silently: the whole text is its tool tip, and its context menu's
// "Copy" puts the whole text on the clipboard.
#pragma once

#include <QLabel>

namespace app {

class StatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // Shows text (its whole is text() and the tool tip).
  void show_text(const QString& text);
  // What is drawn: the text, or as much of it as fits followed by "…".
  QString shown_text() const;
  void copy_text() const;

  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace app
