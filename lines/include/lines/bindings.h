// Bindings kept packed: each one's OID and value in a few bytes (arcs and
// numbers as variable-length integers) in large chunks, made into a
// snmp::Vb again when asked for. A walk's million bindings cost some tens of
// bytes each instead of a Vb's hundred and more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lines/chunked.h"
#include "snmp/vb.h"

namespace lines {

// Bytes in chunks of about a megabyte; a piece never spans two chunks, so it
// stays where it was put.
class Arena {
 public:
  // Where a piece lies: its chunk in the high 24 bits, its offset in the low 40.
  using Place = std::uint64_t;
  Place put(std::string_view bytes);
  std::string_view get(Place place, std::size_t length) const;
  const char* at(Place place) const;
  void clear();
  std::size_t bytes() const;

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<Chunk> chunks_;
};

class Bindings {
 public:
  void push_back(const snmp::Vb& vb);
  std::size_t size() const { return places_.size(); }
  bool empty() const { return places_.empty(); }
  snmp::Vb operator[](std::size_t i) const;
  void clear();
  std::size_t bytes() const { return arena_.bytes() + places_.bytes(); }

  // One binding's packed form and back (what push_back keeps); unpack takes
  // only bytes pack made.
  static void pack(const snmp::Vb& vb, std::string& out);
  static snmp::Vb unpack(const char* bytes);

 private:
  Arena arena_;
  Chunked<Arena::Place> places_;
  std::string scratch_;
};

}  // namespace lines
