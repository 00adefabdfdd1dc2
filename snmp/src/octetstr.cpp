/*
 * Fills octet strings from text or raw bytes, and overwrites the old bytes before assignment or
 * destruction gives up their storage.
 */
#include "snmp/octetstr.h"

#include "snmp/print_forms.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace snmp {

void wipe_bytes(void* data, std::size_t size) {
  // A plain memset on memory about to be freed may be optimised away; OPENSSL_cleanse is not.
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

namespace {
void wipe(std::vector<std::uint8_t>& v) {
  if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
}
}  // namespace

OctetStr::OctetStr(const char* text) {
  if (text != nullptr) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    // The text ends at its first zero byte.
    bytes_.assign(p, p + std::strlen(text));
  }
}

OctetStr::OctetStr(const unsigned char* data, std::size_t len) {
  if (data != nullptr && len > 0) bytes_.assign(data, data + len);
}

OctetStr& OctetStr::operator=(const OctetStr& other) {
  // Without this check, self-assignment would wipe the very bytes it is to copy.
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

std::string OctetStr::get_printable() const { return print_forms::octets(bytes_); }

}  // namespace snmp
