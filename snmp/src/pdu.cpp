/*
 * Fills and reads a PDU's list of bindings and lets in only valid ones: appending skips an invalid
 * binding, while replacing the whole list refuses the lot.
 */
#include "snmp/pdu.h"

#include <algorithm>
#include <iterator>

#include <utility>

namespace snmp {

Pdu& Pdu::operator+=(const Vb& vb) { return *this += Vb(vb); }

Pdu& Pdu::operator+=(Vb&& vb) {
  if (!vb.valid()) return *this;  // an invalid binding is ignored
  vbs_.push_back(std::move(vb));
  valid_ = true;
  return *this;
}

void Pdu::take_vbs(std::vector<Vb>&& vbs) {
  // An invalid binding is ignored, as by +=.
  vbs.erase(std::remove_if(vbs.begin(), vbs.end(), [](const Vb& vb) { return !vb.valid(); }), vbs.end());
  // With nothing left to add, valid_ keeps its former value.
  if (vbs.empty()) return;
  if (vbs_.empty()) {
    vbs_ = std::move(vbs);
  } else {
    vbs_.insert(vbs_.end(), std::make_move_iterator(vbs.begin()), std::make_move_iterator(vbs.end()));
  }
  valid_ = true;
}

bool Pdu::get_vb(Vb& vb, int i) const {
  // With three bindings, i runs from 0 to 2; 3 or -1 leaves vb untouched.
  if (i < 0 || static_cast<std::size_t>(i) >= vbs_.size()) return false;
  vb = vbs_[static_cast<std::size_t>(i)];
  return true;
}

bool Pdu::set_vblist(const Vb* vbs, int n) {
  if (n < 0 || (vbs == nullptr && n > 0)) return false;
  if (n == 0) {
    // Cleared, and reported as false all the same.
    vbs_.clear();
    error_status_ = 0;
    error_index_ = 0;
    request_id_ = 0;
    valid_ = true;
    return false;
  }
  vbs_.clear();
  error_status_ = 0;
  error_index_ = 0;
  // Every binding is checked before the first is copied, so a bad one leaves the list empty, not
  // half filled.
  for (int i = 0; i < n; ++i) {
    if (!vbs[i].valid()) {
      vbs_.clear();
      valid_ = false;
      return false;
    }
  }
  vbs_.assign(vbs, vbs + n);
  valid_ = true;
  return true;
}

}  // namespace snmp
