#include "snapshot/snapshot.h"

#include <algorithm>
#include <cstdio>

namespace snapshot {

namespace {

bool printable_byte(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

// Hundredths of a second as "H:MM:SS.hh", "1 day H:MM:SS.hh" or "D days, H:MM:SS.hh".
std::string timeticks_text(std::uint64_t t) {
  const std::uint64_t days = t / 8640000;
  t %= 8640000;
  const unsigned hours = static_cast<unsigned>(t / 360000);
  t %= 360000;
  const unsigned minutes = static_cast<unsigned>(t / 6000);
  t %= 6000;
  const unsigned seconds = static_cast<unsigned>(t / 100);
  const unsigned hundredths = static_cast<unsigned>(t % 100);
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

std::string octets_text(const std::string& bytes) {
  const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return printable_byte(b) || b == '\r' || b == '\n';
  });
  if (text) return bytes;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - line);
    out += "  ";
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < n) {
        const auto b = static_cast<unsigned char>(bytes[line + i]);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
        out.push_back(' ');
      } else {
        out += "   ";
      }
    }
    out += "   ";
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(bytes[line + i]);
      out.push_back(printable_byte(b) ? static_cast<char>(b) : '.');
    }
    out.push_back('\n');
  }
  return out;
}

std::string address_text(const std::string& b) {
  std::string out;
  if (b.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i != 0) out.push_back('.');
      out += std::to_string(static_cast<unsigned char>(b[i]));
    }
  } else if (b.size() == 16) {
    char buf[8];
    for (std::size_t i = 0; i < 16; i += 2) {
      if (i != 0) out.push_back(':');
      std::snprintf(buf, sizeof buf, "%02x%02x", static_cast<unsigned char>(b[i]),
                    static_cast<unsigned char>(b[i + 1]));
      out += buf;
    }
  }
  return out;
}

}  // namespace

std::optional<Type> type_of_tag(unsigned tag) {
  switch (tag) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 70:
    case 128:
    case 129:
    case 130:
      return static_cast<Type>(tag);
    default:
      return std::nullopt;
  }
}

std::optional<Oid> parse_oid(std::string_view text) {
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Oid oid;
  std::uint64_t arc = 0;
  bool digits = false;
  for (const char c : text) {
    if (c == '.') {
      if (!digits || oid.size() >= 128) return std::nullopt;
      oid.push_back(static_cast<std::uint32_t>(arc));
      arc = 0;
      digits = false;
    } else if (c >= '0' && c <= '9') {
      arc = arc * 10 + static_cast<unsigned>(c - '0');
      if (arc > 0xFFFFFFFFull) return std::nullopt;
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || oid.size() >= 128) return std::nullopt;
  oid.push_back(static_cast<std::uint32_t>(arc));
  return oid;
}

std::string dotted(const Oid& oid) {
  std::string out;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (i != 0) out.push_back('.');
    out += std::to_string(oid[i]);
  }
  return out;
}

std::string printable(const Binding& binding) {
  switch (binding.type) {
    case Type::kInteger:
      return std::to_string(binding.integer);
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kCounter64:
      return std::to_string(binding.number);
    case Type::kTimeTicks:
      return timeticks_text(binding.number);
    case Type::kOctetString:
    case Type::kOpaque:
      return octets_text(binding.bytes);
    case Type::kIpAddress:
      return address_text(binding.bytes);
    case Type::kObjectId:
      return dotted(binding.oid_value);
    case Type::kNull:
    case Type::kNoSuchObject:
    case Type::kNoSuchInstance:
    case Type::kEndOfMibView:
      return "";
  }
  return "";
}

bool same_value(const Binding& a, const Binding& b) {
  if (!a.typed || !b.typed) return printable(a) == printable(b);
  return a.type == b.type && a.integer == b.integer && a.number == b.number && a.bytes == b.bytes &&
         a.oid_value == b.oid_value;
}

void sort_bindings(std::vector<Binding>& bindings) {
  std::stable_sort(bindings.begin(), bindings.end(), [](const Binding& a, const Binding& b) { return a.oid < b.oid; });
  // Keep the last of each run of equal OIDs.
  std::vector<Binding> unique;
  unique.reserve(bindings.size());
  for (auto& b : bindings) {
    if (!unique.empty() && unique.back().oid == b.oid) {
      unique.back() = std::move(b);
    } else {
      unique.push_back(std::move(b));
    }
  }
  bindings = std::move(unique);
}

}  // namespace snapshot
