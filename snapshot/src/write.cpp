#include "snapshot/write.h"

#include "platform/files.h"
#include "text.h"

namespace snapshot {

namespace {

// Text that snmpsim takes back byte for byte: printable ASCII, '|' allowed
// (only the first two split a line), no space at either end (the line is
// stripped when read).
bool plain_text(const std::string& bytes) {
  if (bytes.empty()) return true;
  if (bytes.front() == ' ' || bytes.back() == ' ') return false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E) return false;
  }
  return true;
}

void append_line(std::string& out, const Binding& b) {
  if (b.type == Type::kEndOfMibView) return;  // the end of a walk, not an object
  out += dotted(b.oid);
  out.push_back('|');
  const unsigned tag = static_cast<unsigned>(b.type);
  switch (b.type) {
    case Type::kOctetString:
      // An 'x' after the type number marks a hex value. The bytes "a" and newline become
      // "4x|610a", since a raw newline would end the line early; an empty string is written as
      // "4|".
      if (plain_text(b.bytes)) {
        out += "4|" + b.bytes;
      } else {
        out += "4x|" + hex_text(b.bytes);
      }
      break;
    case Type::kOpaque:
      out += "68x|" + hex_text(b.bytes);
      break;
    case Type::kIpAddress:
      // The dotted form exists only for four bytes; any other length goes out as hex so that no
      // byte is lost.
      if (b.bytes.size() == 4) {
        out += "64|" + printable(b);
      } else {
        out += "64x|" + hex_text(b.bytes);
      }
      break;
    case Type::kInteger:
      out += "2|" + std::to_string(b.integer);
      break;
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kTimeTicks:
    case Type::kCounter64:
      out += std::to_string(tag) + "|" + std::to_string(b.number);
      break;
    case Type::kObjectId:
      out += "6|" + dotted(b.oid_value);
      break;
    case Type::kNull:
    case Type::kNoSuchObject:
    case Type::kNoSuchInstance:
    case Type::kEndOfMibView:
      out += std::to_string(tag) + "|";
      break;
  }
  out.push_back('\n');
}

}  // namespace

std::string to_snmprec(const Snapshot& snapshot) {
  std::string out;
  for (const Binding& b : snapshot.bindings) append_line(out, b);
  return out;
}

bool write_snmprec(const std::string& path, const Snapshot& snapshot, std::string& error) {
  std::string why;
  if (platform::write_file(path, to_snmprec(snapshot), why)) return true;
  error = path + ": " + why;
  return false;
}

void redact(Snapshot& snapshot, const std::function<bool(const Oid& oid)>& is_inet_address) {
  static const Oid kSysContact{1, 3, 6, 1, 2, 1, 1, 4, 0};
  static const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};
  static const Oid kSysLocation{1, 3, 6, 1, 2, 1, 1, 6, 0};
  for (Binding& b : snapshot.bindings) {
    if (b.oid == kSysContact || b.oid == kSysName || b.oid == kSysLocation) {
      b.type = Type::kOctetString;
      b.bytes = "redacted";
    } else if (b.type == Type::kIpAddress) {
      // A 16-byte address keeps its length and any other becomes four zero bytes, so the result
      // always has a printable address form.
      b.bytes.assign(b.bytes.size() == 16 ? 16 : 4, '\0');
    } else if ((b.type == Type::kOctetString || b.type == Type::kOpaque) && is_inet_address &&
               is_inet_address(b.oid)) {
      // The length is kept, so a four-byte address string is written as "4x|00000000". The
      // predicate may be empty, which is why it is tested before being called.
      b.bytes.assign(b.bytes.size(), '\0');
    }
  }
}

}  // namespace snapshot
