// The lines of a run, kept once: each line's text in large chunks with an
// index (a byte per character where every character fits one, as a walk's
// nearly always do, else its UTF-16 units), what it shows of the run's bindings (the binding it begins,
// or that it goes on with a value begun above), and the bindings themselves
// packed. Rows in names form (one per binding, continuations left out) are
// found through an index of the lines that begin a row, so a front end can
// show either form without making any line until it is drawn.
//
// Not safe for use from several threads at once: its owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lines/bindings.h"
#include "lines/chunked.h"
#include "snmp/vb.h"

namespace lines {

class Store {
 public:
  // What a line shows of the bindings: the index (in bindings()) of the one
  // it begins, or one of these.
  static constexpr std::int32_t kNoBinding = -1;
  static constexpr std::int32_t kContinues = -2;

  // Appends a line; `binding` set: the line begins that binding.
  void append(std::u16string_view text, const snmp::Vb* binding = nullptr);
  // Appends a further line of the value of the binding begun above.
  void append_continuation(std::u16string_view text);
  void clear();

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // The line's text, unit for unit as it was appended.
  std::u16string text(std::size_t line) const;
  // The binding line `line` begins; nothing for any other line.
  std::optional<snmp::Vb> binding(std::size_t line) const;
  bool begins_binding(std::size_t line) const { return index_[line].mark >= 0; }
  bool continues(std::size_t line) const { return index_[line].mark == kContinues; }
  const Bindings& bindings() const { return bindings_; }

  // Names form: the rows (every line but the further lines of a value), the
  // line a row begins with, and how many rows the first `lines` lines make.
  std::size_t rows() const { return rows_.size(); }
  std::size_t row_line(std::size_t row) const { return rows_[row]; }
  std::size_t rows_before(std::size_t lines) const;

  // The heap it holds, in bytes.
  std::size_t bytes() const;

 private:
  void put(std::u16string_view text, std::int32_t mark);

  struct Entry {
    Arena::Place place;
    std::uint32_t length;  // in units; the top bit: kept as UTF-16
    std::int32_t mark;
  };
  Arena text_;
  Chunked<Entry> index_;
  Chunked<std::uint32_t> rows_;
  Bindings bindings_;
  std::string scratch_;
};

}  // namespace lines
