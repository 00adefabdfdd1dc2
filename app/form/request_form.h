// The request's fields at the main window's left: the device's address and
// port, the SNMP version and its credentials, the time-out, the request type,
// "Subtree only", the OID, and "Max Reps" with "Fast walk". It stands in a scroll area that scrolls it when
// the window is smaller than its start-up size. Its fields keep themselves
// consistent: the port and time-out within their bounds and with their arrows,
// a port typed in the address shown in the port field, and the SNMPv3 fields
// enabled only for v3 (their passwords only with an authentication protocol).
#pragma once

#include <QWidget>

#include "form/template_placer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollArea;

namespace app {

class UpDown;

class RequestForm final : public QWidget {
  Q_OBJECT

 public:
  // Makes the form the scroll area's widget and places its fields, their
  // numbers going into `controls` and their tab order following the placer's.
  RequestForm(QScrollArea* area, TemplatePlacer& placer, ControlMap& controls);

  // The fields as on a first start: v2c, port 161, a time-out of 1 s, a Walk.
  void fill_defaults();
  // The SNMPv3 fields enabled for v3 only, the community for v1 and v2c only.
  void apply_version();

  QLineEdit* address_field() const { return address_; }
  QLineEdit* oid_field() const { return oid_; }
  // "Max Reps" and "Fast walk" (app/walk/fast_walk_box.h keeps them).
  QLineEdit* repetitions_field() const { return repetitions_; }
  QCheckBox* fast_walk_box() const { return fast_walk_; }
  bool subtree_only() const;

 private:
  void guard_number(QLineEdit* field, UpDown* up_down, int highest);
  void set_enabled(int number, bool on);

  ControlMap& controls_;
  QLineEdit* address_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLineEdit* oid_ = nullptr;
  QLineEdit* repetitions_ = nullptr;
  UpDown* port_up_down_ = nullptr;
  UpDown* timeout_up_down_ = nullptr;
  QComboBox* version_ = nullptr;
  QComboBox* auth_protocol_ = nullptr;
  QComboBox* priv_protocol_ = nullptr;
  QComboBox* request_type_ = nullptr;
  QCheckBox* subtree_only_ = nullptr;
  QCheckBox* fast_walk_ = nullptr;
};

}  // namespace app
