// A sequence that grows in blocks of fixed size: appending never moves what
// is there, and the memory it holds stays within one block of what it keeps.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace lines {

template <typename T, std::size_t kBlock = 16384>
class Chunked {
 public:
  void push_back(const T& value) {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    blocks_[size_ / kBlock][size_ % kBlock] = value;
    ++size_;
  }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& back() const { return (*this)[size_ - 1]; }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }
  std::size_t bytes() const { return blocks_.size() * kBlock * sizeof(T) + blocks_.capacity() * sizeof(void*); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace lines
