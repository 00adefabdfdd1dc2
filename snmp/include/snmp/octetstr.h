// Octet strings: community strings, user names, pass phrases, values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snmp {

// Overwrites bytes that held a community or a pass phrase, in a way no
// compiler leaves out, as the engine does with every copy it holds.
void wipe_bytes(void* data, std::size_t size);

// Wipes a string or a byte vector when the scope ends, however it ends.
template <typename Bytes>
class WipedAtExit {
 public:
  explicit WipedAtExit(Bytes& bytes) : bytes_(bytes) {}
  ~WipedAtExit() { wipe_bytes(bytes_.data(), bytes_.size() * sizeof(bytes_[0])); }
  WipedAtExit(const WipedAtExit&) = delete;
  WipedAtExit& operator=(const WipedAtExit&) = delete;

 private:
  Bytes& bytes_;
};

class OctetStr {
 public:
  OctetStr() = default;
  // The bytes up to the first zero byte; a null pointer gives the empty string.
  explicit OctetStr(const char* text);
  OctetStr(const unsigned char* data, std::size_t len);
  explicit OctetStr(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  OctetStr(const OctetStr&) = default;
  OctetStr(OctetStr&&) noexcept = default;
  OctetStr& operator=(const OctetStr&);
  OctetStr& operator=(OctetStr&&) noexcept;
  // The bytes are wiped when the string goes: it may hold a pass phrase.
  ~OctetStr();

  std::size_t len() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool valid() const { return true; }

  // The bytes as they are when every byte is printable (0x20..0x7E, CR, LF);
  // otherwise the hex dump of 16 bytes a line, each line ending in "\n".
  std::string get_printable() const;

  friend bool operator==(const OctetStr& a, const OctetStr& b) { return a.bytes_ == b.bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace snmp
