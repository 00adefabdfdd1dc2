// How values print in result lines: octet strings as text or as a hex dump,
// TimeTicks as days and a clock. Header only, so that readers of saved lines
// (snapshot/) print values exactly as the engine does without linking it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace snmp::print_forms {

// The "C" locale's isprint, whatever locale the process has switched to.
inline bool printable_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The bytes as they are when every byte is printable (0x20..0x7E, CR, LF);
// otherwise a hex dump of 16 bytes a line: "  " + "XX " per byte (padded) +
// "   " + the printable bytes ('.' for others) + "\n".
inline std::string octets(std::span<const std::uint8_t> bytes) {
  bool text = true;
  for (std::uint8_t b : bytes) {
    if (!printable_byte(b) && b != '\r' && b != '\n') {
      text = false;
      break;
    }
  }
  if (text) return std::string(bytes.begin(), bytes.end());

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve((bytes.size() / 16 + 1) * 70);
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::size_t n = bytes.size() - line < 16 ? bytes.size() - line : 16;
    out += "  ";
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < n) {
        const std::uint8_t b = bytes[line + i];
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
        out.push_back(' ');
      } else {
        out += "   ";
      }
    }
    out += "   ";
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = bytes[line + i];
      out.push_back(printable_byte(b) ? static_cast<char>(b) : '.');
    }
    out.push_back('\n');
  }
  return out;
}

// TimeTicks (hundredths of a second) as "H:MM:SS.hh", "1 day H:MM:SS.hh" or
// "D days, H:MM:SS.hh".
inline std::string timeticks(std::uint64_t t) {
  const std::uint64_t days = t / 8640000;
  t %= 8640000;
  const auto hours = static_cast<unsigned>(t / 360000);
  t %= 360000;
  const auto minutes = static_cast<unsigned>(t / 6000);
  t %= 6000;
  const auto seconds = static_cast<unsigned>(t / 100);
  const auto hundredths = static_cast<unsigned>(t % 100);
  char buf[80];
  if (days == 0) {
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u.%02u", hours, minutes, seconds, hundredths);
  } else if (days == 1) {
    std::snprintf(buf, sizeof buf, "1 day %u:%02u:%02u.%02u", hours, minutes, seconds, hundredths);
  } else {
    std::snprintf(buf, sizeof buf, "%llu days, %u:%02u:%02u.%02u", static_cast<unsigned long long>(days), hours,
                  minutes, seconds, hundredths);
  }
  return buf;
}

}  // namespace snmp::print_forms
