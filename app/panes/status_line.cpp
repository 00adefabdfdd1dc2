/*
 * Keeps the whole text in the label and shortens it only while painting, so a resize needs no
 * stored copy brought up to date.
 */
#include "panes/status_line.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>

namespace app {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("statusLine"));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void StatusLine::show_text(const QString& text) {
  setText(text);
  setToolTip(text);
  update();
}

QString StatusLine::shown_text() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void StatusLine::copy_text() const { QApplication::clipboard()->setText(text()); }

void StatusLine::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Drawn through the style, as QLabel's own painting would clip a long text without an ellipsis.
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown_text(),
                        foregroundRole());
}

void StatusLine::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted before the test for empty text, so a right click on an empty line does not go on to
  // the parent.
  event->accept();
  if (text().isEmpty()) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("statusLineMenu"));
  // popup() returns at once, so the menu must outlive this method.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("&Copy")), &QAction::triggered, this, &StatusLine::copy_text);
  menu->popup(event->globalPos());
}

}  // namespace app
