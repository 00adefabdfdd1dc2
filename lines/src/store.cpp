#include "lines/store.h"

#include <algorithm>

namespace lines {

void append_utf8(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00u);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
}

std::u16string utf16(std::string_view utf8) {
  // Reads only what append_utf8 writes.
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const auto next = [&](std::size_t k) {
      return i + k < utf8.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3f) : 0u;
    };
    std::uint32_t c = 0;
    if (b < 0x80) {
      c = b;
      i += 1;
    } else if (b < 0xe0) {
      c = ((b & 0x1fu) << 6) | next(1);
      i += 2;
    } else if (b < 0xf0) {
      c = ((b & 0x0fu) << 12) | (next(1) << 6) | next(2);
      i += 3;
    } else {
      c = ((b & 0x07u) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
      i += 4;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

void Store::put(std::u16string_view text, std::int32_t mark) {
  scratch_.clear();
  append_utf8(text, scratch_);
  if (mark != kContinues) rows_.push_back(static_cast<std::uint32_t>(index_.size()));
  index_.push_back(Entry{text_.put(scratch_), static_cast<std::uint32_t>(scratch_.size()), mark});
}

void Store::append(std::u16string_view text, const snmp::Vb* binding) {
  std::int32_t mark = kNoBinding;
  if (binding != nullptr) {
    mark = static_cast<std::int32_t>(bindings_.size());
    bindings_.push_back(*binding);
  }
  put(text, mark);
}

void Store::append_continuation(std::u16string_view text) { put(text, empty() ? kNoBinding : kContinues); }

void Store::clear() {
  text_.clear();
  index_.clear();
  rows_.clear();
  bindings_.clear();
  scratch_.clear();
  scratch_.shrink_to_fit();
}

std::string_view Store::utf8(std::size_t line) const {
  const Entry& e = index_[line];
  return text_.get(e.place, e.length);
}

std::u16string Store::text(std::size_t line) const { return utf16(utf8(line)); }

std::optional<snmp::Vb> Store::binding(std::size_t line) const {
  if (line >= size() || index_[line].mark < 0) return std::nullopt;
  return bindings_[static_cast<std::size_t>(index_[line].mark)];
}

std::size_t Store::rows_before(std::size_t lines) const {
  // rows_ ascends: a binary search over its blocks.
  std::size_t low = 0;
  std::size_t high = rows_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (rows_[mid] < lines)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

std::size_t Store::bytes() const { return text_.bytes() + index_.bytes() + rows_.bytes() + bindings_.bytes(); }

}  // namespace lines
