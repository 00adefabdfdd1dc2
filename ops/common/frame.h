// Pieces of the operation frame that every run shares, SNMPv1, SNMPv2c and
// SNMPv3: the port and time-out numbers and the request's OID.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ops/numbers.h"
#include "snmp/oid.h"

namespace ops {

// The OID of the request's one binding, made from its dotted text. Run control
// hands over only texts its validation accepted; should another text arrive
// (one that makes no OID, or an OID of no sub-identifier, which would go out
// as a request for nothing), one line naming it goes into out and the answer
// is nullopt: the worker then ends without sending anything.
std::optional<snmp::Oid> request_oid(std::string_view oid_text, std::u16string& out);

}  // namespace ops
