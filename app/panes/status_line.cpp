/*
 * Draws a label's text as wrapped lines, the last one elided, in place of QLabel's own painting.
 * lines_at does the wrapping for both the painting and the height, so what is measured for a width
 * is what is drawn at it. The text itself stays whole in the label, where copying takes it from.
 */
#include "panes/status_line.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace app {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("statusLine"));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void StatusLine::show_text(const QString& text) {
  setText(text);
  setToolTip(text);
  update();
}

QStringList StatusLine::lines_at(int width) const {
  QStringList lines;
  const QString whole = text();
  // No text or no width gives an empty list; height_at still counts one line for it.
  if (whole.isEmpty() || width <= 0) return lines;
  QTextLayout layout(whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the line's length is known and the next line can be made.
    line.setLineWidth(width);
    if (lines.size() == kMaxLines - 1) {
      // The last line there is room for: the rest of the text, cut if need be.
      const QString rest = whole.mid(line.textStart()).simplified();
      // A rest that fits comes back unchanged; simplified has turned its line breaks into spaces.
      lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << whole.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QStringList StatusLine::shown_lines() const { return lines_at(contentsRect().width()); }

int StatusLine::height_at(int width, int least) const {
  const QSize margins = size() - contentsRect().size();
  const qsizetype count = std::max<qsizetype>(1, lines_at(width - margins.width()).size());
  // Two lines at a spacing of 16 with margins of 4 need 2 * 16 + 4 + 2 = 38.
  return std::max(least, static_cast<int>(count) * fontMetrics().lineSpacing() + margins.height() + 2);
}

void StatusLine::copy_text() const { QApplication::clipboard()->setText(text()); }

void StatusLine::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QRect row = contentsRect();
  const QStringList lines = shown_lines();
  // A single line sits in the middle, as a label's text does; more start at the top.
  if (lines.size() == 1) row.setTop(row.top() + std::max(0, (row.height() - fontMetrics().lineSpacing()) / 2));
  // Set after the top has moved, since setTop keeps the bottom edge and so changes the height.
  row.setHeight(fontMetrics().lineSpacing());
  for (const QString& line : lines) {
    style()->drawItemText(&painter, row, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), line,
                          foregroundRole());
    row.translate(0, fontMetrics().lineSpacing());
  }
}

void StatusLine::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (text().isEmpty()) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("statusLineMenu"));
  // popup returns at once, so the menu has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("&Copy")), &QAction::triggered, this, &StatusLine::copy_text);
  menu->popup(event->globalPos());
}

}  // namespace app
