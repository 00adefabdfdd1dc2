#include "form/request_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "address_port.h"
#include "ops/v3/usm_setup.h"
#include "run/controls.h"
#include "run/settings.h"
#include "settings.h"
#include "up_down.h"

namespace app {

namespace {

// The SNMPv3 labels and fields, in the order apply_version switches them.
constexpr int kV3Controls[] = {
    run::kAuthProtocolLabel, run::kAuthProtocol, run::kAuthUserLabel,    run::kAuthUser,
    run::kAuthPasswordLabel, run::kAuthPassword, run::kPrivProtocolLabel, run::kPrivProtocol,
    run::kPrivPasswordLabel, run::kPrivPassword,
};

// What "None" as the authentication protocol greys out.
constexpr int kNoAuthGreys[] = {
    run::kAuthPasswordLabel, run::kAuthPassword,     run::kPrivProtocolLabel,
    run::kPrivProtocol,      run::kPrivPasswordLabel, run::kPrivPassword,
};

}  // namespace

RequestForm::RequestForm(QScrollArea* area, TemplatePlacer& p, ControlMap& controls) : controls_(controls) {
  setObjectName(QStringLiteral("form"));
  area->setWidget(this);
  area->viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);

  p.label(this, QStringLiteral("Device IP/Port"), 0, 34, 25, 66, 8);
  address_ = p.edit(this, run::kAddress, 105, 23, 130, 12);
  port_ = p.edit(this, run::kPort, 239, 23, 29, 12);
  port_up_down_ = new UpDown(this);
  p.place(port_up_down_, run::kPortUpDown, 269, 23, 11, 13);
  p.label(this, QStringLiteral("SNMP Version"), 0, 34, 59, 66, 8);
  version_ = p.list(this, run::kVersion, 105, 57, 60, {});
  p.label(this, QStringLiteral("Community String"), run::kCommunityLabel, 34, 79, 66, 8);
  p.edit(this, run::kCommunity, 105, 77, 174, 12, true);
  p.label(this, QStringLiteral("Context:"), 0, 34, 98, 66, 8);
  p.edit(this, run::kContext, 105, 96, 174, 12);
  p.label(this, QStringLiteral("Authetication Protocol"), run::kAuthProtocolLabel, 21, 138, 79, 8);
  auth_protocol_ = p.list(this, run::kAuthProtocol, 105, 136, 60, {});
  p.label(this, QStringLiteral("Authentication Username"), run::kAuthUserLabel, 17, 156, 83, 8);
  p.edit(this, run::kAuthUser, 105, 154, 174, 12);
  p.label(this, QStringLiteral("Authentication Password"), run::kAuthPasswordLabel, 17, 174, 83, 8);
  p.edit(this, run::kAuthPassword, 105, 172, 174, 12, true);
  p.label(this, QStringLiteral("Privacy Protocol"), run::kPrivProtocolLabel, 34, 194, 66, 8);
  priv_protocol_ = p.list(this, run::kPrivProtocol, 105, 192, 60, {});
  p.label(this, QStringLiteral("Privacy Password"), run::kPrivPasswordLabel, 34, 213, 66, 8);
  p.edit(this, run::kPrivPassword, 105, 211, 174, 12, true);
  p.label(this, QStringLiteral("Timeout"), 0, 34, 254, 66, 8);
  timeout_ = p.edit(this, run::kTimeout, 105, 253, 30, 12);
  timeout_up_down_ = new UpDown(this);
  p.place(timeout_up_down_, run::kTimeoutUpDown, 136, 253, 11, 13);
  p.label(this, QStringLiteral("sec"), 0, 149, 254, 14, 8, Qt::AlignLeft);
  p.label(this, QStringLiteral("Request Type"), run::kRequestTypeLabel, 34, 275, 66, 8);
  request_type_ = p.list(this, run::kRequestType, 105, 273, 60, {});
  subtree_only_ = new QCheckBox(QStringLiteral("Subtree only"), this);
  subtree_only_->setToolTip(QStringLiteral("A Walk ends at the first OID outside the OID's subtree"));
  p.place(subtree_only_, run::kSubtreeOnly, 171, 274, 90, 12);
  p.label(this, QStringLiteral("OID"), 0, 34, 294, 66, 8);
  oid_ = p.edit(this, run::kOid, 105, 292, 174, 12);
  p.label(this, QStringLiteral("Max Reps"), 0, 34, 313, 66, 8);
  repetitions_ = p.edit(this, run::kMaxRepetitions, 105, 311, 30, 12);
  fast_walk_ = new QCheckBox(QStringLiteral("Fast walk"), this);
  p.place(fast_walk_, run::kFastWalk, 171, 311, 90, 12);

  connect(port_, &QLineEdit::textChanged, this, [this] { guard_number(port_, port_up_down_, 65535); });
  show_port_of_address(address_, port_);
  connect(timeout_, &QLineEdit::textChanged, this, [this] { guard_number(timeout_, timeout_up_down_, 200); });
  connect(port_up_down_, &UpDown::stepped, this, [this](int position) { port_->setText(QString::number(position)); });
  connect(timeout_up_down_, &UpDown::stepped, this,
          [this](int position) { timeout_->setText(QString::number(position)); });
  connect(version_, &QComboBox::currentIndexChanged, this, [this] { apply_version(); });
  connect(auth_protocol_, &QComboBox::currentIndexChanged, this, [this] {
    if (auth_protocol_->isEnabled()) apply_version();
  });
  subtree_only_->setChecked(Settings::subtree_only());
  connect(subtree_only_, &QCheckBox::toggled, this, [](bool on) { Settings::set_subtree_only(on); });
}

void RequestForm::fill_defaults() {
  // Every protocol the engine has, "MD5" first and selected; "None" is noAuthNoPriv.
  for (std::string_view name : ops::kAuthProtocolNames) auth_protocol_->addItem(QString::fromLatin1(name));
  auth_protocol_->setCurrentIndex(0);
  version_->addItems({QStringLiteral("v2c"), QStringLiteral("v3"), QStringLiteral("v1")});
  version_->setCurrentIndex(0);
  port_->setText(QStringLiteral("161"));
  for (std::string_view name : ops::kPrivProtocolNames) priv_protocol_->addItem(QString::fromLatin1(name));
  priv_protocol_->setCurrentIndex(0);
  port_up_down_->set_range(1, 65535);
  port_up_down_->set_position(161);
  timeout_up_down_->set_range(1, 200);
  timeout_up_down_->set_position(1);
  timeout_->setText(QStringLiteral("1"));
  set_enabled(run::kCommunityLabel, false);
  set_enabled(run::kCommunity, false);
  request_type_->addItems(
      {QStringLiteral("Get"), QStringLiteral("GetNext"), QStringLiteral("GetBulk"), QStringLiteral("Walk")});
  request_type_->setCurrentIndex(3);
  apply_version();
}

bool RequestForm::subtree_only() const { return subtree_only_->isChecked(); }

void RequestForm::set_enabled(int number, bool on) {
  if (QWidget* widget = controls_.value(number)) widget->setEnabled(on);
}

void RequestForm::apply_version() {
  const bool v3 = version_->currentIndex() == 1;
  for (int number : kV3Controls) set_enabled(number, v3);
  // noAuthNoPriv sends no pass phrase and no privacy.
  if (v3 && auth_protocol_->currentText() == QStringLiteral("None")) {
    for (int number : kNoAuthGreys) set_enabled(number, false);
  }
  set_enabled(run::kCommunityLabel, !v3);
  set_enabled(run::kCommunity, !v3);
}

void RequestForm::guard_number(QLineEdit* field, UpDown* up_down, int highest) {
  const std::u16string text = field->text().left(kMaxFieldUnits).toStdU16String();
  int value = 1;  // an emptied field counts as 1; its text stays empty
  if (!text.empty()) {
    const auto parsed = run::parse_int(text);
    if (!parsed) return;  // no number in it: nothing to hold to the bounds
    value = *parsed;
    if (value > highest) {
      value = highest;
      field->setText(QString::number(highest));
    } else if (value < 1) {
      value = 1;
      field->setText(QStringLiteral("1"));
    }
  }
  up_down->set_position(value);
}

}  // namespace app
