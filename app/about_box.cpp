/*
 * Lays out a modal box of fixed size by hand, in dialog units taken from the box's own font. The
 * text lines are gathered first because the widest of them sets the box's width, and the labels,
 * the link and the button are then placed from that width. A click on the link goes to the
 * callback given to the constructor, while OK ends the dialog through accept().
 */
#include "about_box.h"

#include <QLabel>
#include <QPushButton>

#include "dialog_units.h"

namespace app {

namespace {

QLabel* centred_label(QWidget* parent, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setGeometry(rect);
  return label;
}

}  // namespace

AboutBox::AboutBox(const QUrl& link, std::function<void(const QUrl&)> open_link, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      link_(link),
      open_link_(std::move(open_link)) {
  setObjectName(QStringLiteral("aboutBox"));
  setModal(true);
  setWindowTitle(QString(40, QLatin1Char(' ')) + QStringLiteral("About"));
  const DialogUnits du(font());

  // The notices may be wider than the template's 212 units in a large font;
  // the box grows with the widest line so that nothing is cut.
  const QStringList lines = {
      QStringLiteral("Brellix SNMP Browser 1.3 (February 2020)"),
      QStringLiteral("Copyright (c) The Brellix SNMP Browser authors. MIT License."),
      QStringLiteral("Built on its own SNMP engine, on Qt %1 and on OpenSSL 3.").arg(QString::fromLatin1(qVersion())),
      QStringLiteral("Qt is used under the GNU LGPL v3; its source is at https://download.qt.io"),
      QStringLiteral("OpenSSL: Copyright The OpenSSL Project Authors, Apache License 2.0"),
  };
  int widest = du.x(212);
  for (const QString& line : lines) widest = std::max(widest, fontMetrics().horizontalAdvance(line) + du.x(8));
  const int left = du.x(7);
  // Both margins are added here, so the labels' width of box_width - 2 * left is never below
  // widest.
  const int box_width = std::max(du.x(226), widest + 2 * left);
  const int line_height = du.y(8);

  centred_label(this, lines[0], QRect(left, du.y(16), box_width - 2 * left, line_height));
  centred_label(this, lines[1], QRect(left, du.y(27), box_width - 2 * left, line_height));

  link_label_ = new QLabel(this);
  link_label_->setObjectName(QStringLiteral("control1063"));
  link_label_->setTextFormat(Qt::RichText);
  // Escaped because both places are read as rich text, where an & would start an entity. The
  // two-argument arg() fills both in one pass, so a %2 inside the address is not replaced.
  link_label_->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toString().toHtmlEscaped(),
                                                                   link.toString().toHtmlEscaped()));
  // Only a click opens the link: no keyboard activation, no opening by Qt itself.
  link_label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link_label_->setOpenExternalLinks(false);
  const int link_width = std::max(du.x(60), fontMetrics().horizontalAdvance(link.toString()) + du.x(4));
  link_label_->setGeometry((box_width - link_width) / 2, du.y(37), link_width, du.y(9) + 2);
  link_label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The address the signal carries is ignored: link_ is passed on as the constructor got it. An
  // empty callback makes the click do nothing.
  connect(link_label_, &QLabel::linkActivated, this, [this](const QString&) {
    if (open_link_) open_link_(link_);
  });

  centred_label(this, lines[2], QRect(left, du.y(53), box_width - 2 * left, line_height));
  centred_label(this, lines[3], QRect(left, du.y(65), box_width - 2 * left, line_height));
  centred_label(this, lines[4], QRect(left, du.y(77), box_width - 2 * left, line_height));

  ok_button_ = new QPushButton(QStringLiteral("OK"), this);
  ok_button_->setObjectName(QStringLiteral("control1"));
  ok_button_->setDefault(true);
  ok_button_->setGeometry((box_width - du.x(50)) / 2, du.y(96), du.x(50), du.y(14));
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
  ok_button_->setFocus();

  setFixedSize(box_width, du.y(117));
}

}  // namespace app
