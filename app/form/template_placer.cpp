#include "form/template_placer.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "run/controls.h"
#include "snmp/device_address.h"

namespace app {

QString control_name(int number) {
  switch (number) {
    case run::kSaveToFile: return QStringLiteral("saveToFileButton");
    case run::kAddress: return QStringLiteral("addressField");
    case run::kPortUpDown: return QStringLiteral("portUpDown");
    case run::kPort: return QStringLiteral("portField");
    case run::kVersion: return QStringLiteral("versionList");
    case run::kCommunity: return QStringLiteral("communityField");
    case run::kAuthPassword: return QStringLiteral("authPasswordField");
    case run::kPrivPassword: return QStringLiteral("privPasswordField");
    case run::kContext: return QStringLiteral("contextField");
    case run::kTimeout: return QStringLiteral("timeoutField");
    case run::kTimeoutUpDown: return QStringLiteral("timeoutUpDown");
    case run::kOid: return QStringLiteral("oidField");
    case run::kLineEditor: return QStringLiteral("lineEditor");
    case run::kSelectablePane: return QStringLiteral("selectablePane");
    case run::kAuthProtocol: return QStringLiteral("authProtocolList");
    case run::kAuthUser: return QStringLiteral("authUserField");
    case run::kPrivProtocol: return QStringLiteral("privProtocolList");
    case run::kAuthProtocolLabel: return QStringLiteral("authProtocolLabel");
    case run::kAuthUserLabel: return QStringLiteral("authUserLabel");
    case run::kAuthPasswordLabel: return QStringLiteral("authPasswordLabel");
    case run::kPrivProtocolLabel: return QStringLiteral("privProtocolLabel");
    case run::kPrivPasswordLabel: return QStringLiteral("privPasswordLabel");
    case run::kCommunityLabel: return QStringLiteral("communityLabel");
    case run::kRequestTypeLabel: return QStringLiteral("requestTypeLabel");
    case run::kRequestType: return QStringLiteral("requestTypeList");
    case run::kRunningPane: return QStringLiteral("runningPane");
    case run::kStart: return QStringLiteral("startButton");
    case run::kStop: return QStringLiteral("stopButton");
    case run::kClear: return QStringLiteral("clearButton");
    case run::kSubtreeOnly: return QStringLiteral("subtreeOnlyBox");
    case run::kMaxRepetitions: return QStringLiteral("maxRepetitionsField");
    case run::kFastWalk: return QStringLiteral("fastWalkBox");
    default: return {};
  }
}

void TemplatePlacer::place(QWidget* widget, int number, int x, int y, int w, int h) {
  widget->setGeometry(du_.rect(x, y, w, h));
  if (number != 0) {
    widget->setObjectName(control_name(number));
    controls_.insert(number, widget);
  }
  if (widget->focusPolicy() != Qt::NoFocus) {
    if (previous_) QWidget::setTabOrder(previous_, widget);
    previous_ = widget;
  }
}

QLabel* TemplatePlacer::label(QWidget* into, const QString& text, int number, int x, int y, int w, int h,
                              Qt::Alignment align) {
  auto* l = new QLabel(text, into);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(align | Qt::AlignVCenter);
  place(l, number, x, y, w, h);
  // A font wider than the template's would cut the text: a right-aligned
  // label grows to the left, keeping its right edge beside its field (and
  // only when the window's edge is reached, into the gap before the field).
  const int needed = l->fontMetrics().horizontalAdvance(text) + 2;
  if (needed > l->width()) {
    const QRect r = l->geometry();
    if (align & Qt::AlignRight) {
      const int left = std::max(0, r.right() + 1 - needed);
      l->setGeometry(left, r.y(), std::max(needed, r.right() + 1 - left), r.height());
    } else {
      l->setGeometry(r.x(), r.y(), needed, r.height());
    }
  }
  return l;
}

QLineEdit* TemplatePlacer::edit(QWidget* into, int number, int x, int y, int w, int h, bool password) {
  auto* e = new QLineEdit(into);
  if (password) e->setEchoMode(QLineEdit::Password);
  // The OID field takes any OID up to 128 sub-identifiers, however long its
  // text; the line editor shows a whole output line.
  if (number == run::kAddress) {
    e->setMaxLength(static_cast<int>(snmp::kMaxAddressText));  // a host name of 253 bytes and more fits
  } else if (number != run::kOid && number != run::kLineEditor) {
    e->setMaxLength(kMaxFieldUnits);
  }
  place(e, number, x, y, w, h);
  return e;
}

QComboBox* TemplatePlacer::list(QWidget* into, int number, int x, int y, int w, const QStringList& items) {
  auto* c = new QComboBox(into);
  c->setEditable(false);
  c->addItems(items);
  c->setCurrentIndex(-1);
  // The closed box is as high as an edit field and a little more.
  place(c, number, x, y, w, 14);
  return c;
}

QPushButton* TemplatePlacer::button(QWidget* into, const QString& text, int number, int x, int y, int w, int h) {
  auto* b = new QPushButton(text, into);
  // Enter presses the button that has the focus, as Space does. No button
  // is the default one, so Enter in a field presses none.
  b->setAutoDefault(true);
  b->setDefault(false);
  place(b, number, x, y, w, h);
  return b;
}

}  // namespace app
