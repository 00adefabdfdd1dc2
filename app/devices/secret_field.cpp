/*
 * A line edit that masks its text and shows it only while the eye button inside it is held down.
 * The constructor reserves room for the button at the right, resizeEvent keeps it there, and
 * secret() hands the text over as UTF-8.
 */
#include "devices/secret_field.h"

#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

namespace app {

namespace {

// An open eye: the lids as two arcs, the pupil as a dot.
QIcon eye_icon(const QWidget& field) {
  // Each curve reaches halfway to its control point, so the lids span 4.5 to 11.5 in height and
  // clear the pupil, which spans 5.7 to 10.3.
  return field_icon(field, [](QPainter& painter, const QColor& ink) {
    painter.setPen(QPen(ink, 1.3));
    QPainterPath lids;
    lids.moveTo(1.5, 8.0);
    lids.quadTo(8.0, 1.0, 14.5, 8.0);
    lids.quadTo(8.0, 15.0, 1.5, 8.0);
    painter.drawPath(lids);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8.0, 8.0), 2.3, 2.3);
  });
}

}  // namespace

SecretField::SecretField(QWidget* parent) : QLineEdit(parent), eye_(new QToolButton(this)) {
  setEchoMode(QLineEdit::Password);
  eye_->setObjectName(QStringLiteral("revealButton"));
  eye_->setIcon(eye_icon(*this));
  eye_->setCursor(Qt::ArrowCursor);
  // Pressing the eye leaves the keyboard focus in the field.
  eye_->setFocusPolicy(Qt::NoFocus);
  eye_->setAutoRaise(true);
  eye_->setToolTip(QStringLiteral("Hold to show"));
  connect(eye_, &QToolButton::pressed, this, [this] { setEchoMode(QLineEdit::Normal); });
  connect(eye_, &QToolButton::released, this, [this] { setEchoMode(QLineEdit::Password); });
  // The text never runs under the button.
  setTextMargins(0, 0, eye_->sizeHint().width(), 0);
}

devices::SecretText SecretField::secret() const {
  QByteArray bytes = text().toUtf8();
  devices::SecretText value{std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
  // The value is built from a view into these bytes, so they are wiped only afterwards.
  bytes.fill('\0');
  return value;
}

void SecretField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const QSize size = eye_->sizeHint();
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  eye_->setGeometry(width() - size.width() - frame, (height() - size.height()) / 2, size.width(),
                    std::min(size.height(), height()));
}

}  // namespace app
