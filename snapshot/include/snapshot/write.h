// Writing a snapshot as snmpsim's .snmprec: "OID|TAG|VALUE" a line, in OID
// order, the tag of a hex-coded value marked with "x", so that snmpsimd serves
// the file as the device.
#pragma once

#include <functional>
#include <string>

#include "snapshot/snapshot.h"

namespace snapshot {

// The whole file. Octet strings whose bytes are all printable ASCII (no
// leading or trailing space, which snmpsim would strip) are written as text,
// every other one, and every Opaque, in hex.
std::string to_snmprec(const Snapshot& snapshot);

// Writes to_snmprec(snapshot) to `path` as platform::write_file does: a file
// through a temporary file beside it, put in place only when it is complete; a
// link writes the file it names; a device or a FIFO is written in place, never
// replaced. On failure `error` says why ("/dev/full: No space left on
// device"), and a file at `path` is left as it was.
bool write_snmprec(const std::string& path, const Snapshot& snapshot, std::string& error);

// Replaces what identifies a device or its people with placeholders: the
// values of sysContact.0, sysLocation.0 and sysName.0 ("redacted"), every
// IpAddress value (0.0.0.0) and every value `is_inet_address` says is an
// InetAddress (zero bytes of the same length). The OIDs are left as they are.
void redact(Snapshot& snapshot, const std::function<bool(const Oid& oid)>& is_inet_address = nullptr);

}  // namespace snapshot
