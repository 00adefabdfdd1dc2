// The port and time-out texts of a device as the numbers a run uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ops {

// The port and time-out of one run, as the target and the header use them.
struct RequestNumbers {
  std::int32_t port = 0;  // as typed; its low 16 bits are the UDP port
  std::int32_t timeout_seconds = 0;
  unsigned long timeout_hundredths = 0;  // what the target is given
  std::int32_t timeout_ms = 0;           // what the header line shows
};

// Converts the port and time-out texts with parse_int. When the port text has
// no decimal number in the 32-bit range, or the time-out text has none, or the
// time-out is negative or so large that its milliseconds leave the signed
// 32-bit range, writes one line naming the field into out and answers nullopt:
// the worker then ends without sending anything.
std::optional<RequestNumbers> convert_numbers(std::string_view port_text, std::string_view timeout_text,
                                              std::u16string& out);

}  // namespace ops
