// The print form of octet strings, shared by OctetStr and by the values of
// bindings (which keep their bytes without an OctetStr around them).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace snmp::detail {

// The bytes as they are when every byte is printable (0x20..0x7E, CR, LF);
// otherwise the hex dump of 16 bytes a line, each line ending in "\n".
std::string printable_octets(std::span<const std::uint8_t> bytes);

}  // namespace snmp::detail
