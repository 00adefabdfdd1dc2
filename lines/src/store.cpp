/*
 * Takes lines in, keeps each as bytes plus an index entry, and makes the text or the binding again
 * when asked. Both appends end in put(), which picks the width, notes the line in rows_ unless it
 * continues a value, and files the entry. The mark in that entry leads binding() to the packed
 * binding.
 */
#include "lines/store.h"

#include <algorithm>
#include <cstring>

namespace lines {

namespace {

// A line is kept one byte per unit when every unit fits a byte (a walk's lines
// nearly always: values are widened byte by byte), else as its UTF-16 units.
constexpr std::uint32_t kWide = std::uint32_t{1} << 31;

}  // namespace

void Store::put(std::u16string_view text, std::int32_t mark) {
  // Or-ing the units together leaves a bit above 0xFF exactly when some unit has one.
  char16_t all = 0;
  for (const char16_t unit : text) all = static_cast<char16_t>(all | unit);
  std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kWide - 1));
  scratch_.clear();
  if (all <= 0xFF) {
    scratch_.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) scratch_[i] = static_cast<char>(text[i]);
  } else {
    scratch_.assign(reinterpret_cast<const char*>(text.data()), std::size_t{length} * sizeof(char16_t));
    length |= kWide;
  }
  // Runs before index_ grows, so its size is still this line's own number.
  if (mark != kContinues) rows_.push_back(static_cast<std::uint32_t>(index_.size()));
  index_.push_back(Entry{text_.put(scratch_), length, mark});
}

void Store::append(std::u16string_view text, const snmp::Vb* binding) {
  std::int32_t mark = kNoBinding;
  if (binding != nullptr) {
    mark = static_cast<std::int32_t>(bindings_.size());
    bindings_.push_back(*binding);
  }
  put(text, mark);
}

// With no line above there is nothing to continue, so the first line is always a row.
void Store::append_continuation(std::u16string_view text) { put(text, empty() ? kNoBinding : kContinues); }

void Store::clear() {
  text_.clear();
  index_.clear();
  rows_.clear();
  bindings_.clear();
  scratch_.clear();
  scratch_.shrink_to_fit();
}

std::u16string Store::text(std::size_t line) const {
  const Entry& e = index_[line];
  const std::size_t units = e.length & (kWide - 1);
  const char* bytes = text_.at(e.place);
  std::u16string out(units, u'\0');
  if (e.length & kWide) {
    std::memcpy(out.data(), bytes, units * sizeof(char16_t));
  } else {
    for (std::size_t i = 0; i < units; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  }
  return out;
}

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
