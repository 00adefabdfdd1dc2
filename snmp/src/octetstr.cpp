#include "snmp/octetstr.h"

#include "printable.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace snmp {

namespace {
void wipe(std::vector<std::uint8_t>& v) {
  if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
}

// The "C" locale's isprint, whatever locale the process has switched to.
bool printable_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }
}  // namespace

OctetStr::OctetStr(const char* text) {
  if (text != nullptr) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    bytes_.assign(p, p + std::strlen(text));
  }
}

OctetStr::OctetStr(const unsigned char* data, std::size_t len) {
  if (data != nullptr && len > 0) bytes_.assign(data, data + len);
}

OctetStr& OctetStr::operator=(const OctetStr& other) {
  if (this != &other) {
    wipe(bytes_);
    bytes_.clear();
    bytes_.shrink_to_fit();
    bytes_ = other.bytes_;
  }
  return *this;
}

OctetStr& OctetStr::operator=(OctetStr&& other) noexcept {
  if (this != &other) {
    wipe(bytes_);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

OctetStr::~OctetStr() { wipe(bytes_); }

std::string detail::printable_octets(std::span<const std::uint8_t> bytes) {
  bool text = true;
  for (std::uint8_t b : bytes) {
    if (!printable_byte(b) && b != '\r' && b != '\n') {
      text = false;
      break;
    }
  }
  if (text) return std::string(bytes.begin(), bytes.end());

  // Hex dump: 16 bytes a line, "  " + "XX " per byte (padded) + "   " + ASCII + "\n".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve((bytes.size() / 16 + 1) * 70);
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - line);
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

std::string OctetStr::get_printable() const { return detail::printable_octets(bytes_); }

}  // namespace snmp
