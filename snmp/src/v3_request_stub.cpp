// Placeholder for the SNMPv3 request path. The SNMPv3 engine replaces this
// file with its implementation of v3_request (see v3_session.h); until then a
// version-3 UTarget gives "SNMPv3: v3MP not initialized".
#include "snmp/status.h"
#include "v3_session.h"

namespace snmp::detail {

__attribute__((weak)) int v3_request(SessionContext&, Pdu&, UTarget&, unsigned short, int, int) {
  return SNMPv3_MP_NOT_INITIALIZED;
}

}  // namespace snmp::detail
