// libFuzzer target over the decoders of the MIB reader's answer and of the
// cache entries (mib/records.h): what the reader process writes after reading
// a hostile MIB file, and what a cache file on disk holds.
//
// The input goes through the stream decoder in pieces (the first byte picks
// their size), through the cache entry decoder and through the request
// decoder. Nothing may crash, hang or allocate without bound; whatever
// decodes must encode and decode again to the same thing, and the nodes of a
// decoded result must make a usable store.
//
// Seeds: corpus/records/*.bin (see fuzz/README.md).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mib/records.h"
#include "mib/store.h"

namespace {

// The nodes of a result make a store in which each is found by its OID, and
// printed and resolved back to it.
void check_store(const mib::records::FileResult& result) {
  const mib::Store store(result.nodes, result.problems);
  for (const mib::Node& n : result.nodes) {
    if (store.find(n.oid) == nullptr) __builtin_trap();
    const auto back = store.resolve(store.format(n.oid));
    if (!back || *back != n.oid) __builtin_trap();
  }
}

void same_result(const mib::records::FileResult& a) {
  const std::string once = mib::records::encode_result(7, a);
  mib::records::StreamDecoder d;
  d.feed(mib::records::header() + once);
  if (d.next() != mib::records::StreamDecoder::State::event) __builtin_trap();
  if (mib::records::encode_result(7, d.event().result) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The reader's stream, in pieces of 1 to 256 bytes.
  if (!bytes.empty()) {
    const std::size_t piece = static_cast<std::uint8_t>(bytes[0]) + 1u;
    const std::string_view stream = bytes.substr(1);
    mib::records::StreamDecoder decoder;
    bool over = false;
    for (std::size_t at = 0; at < stream.size() && !over; at += piece) {
      decoder.feed(stream.substr(at, piece));
      for (auto s = decoder.next(); s != mib::records::StreamDecoder::State::more; s = decoder.next()) {
        if (s != mib::records::StreamDecoder::State::event) {
          over = true;
          break;
        }
        if (decoder.event().kind == mib::records::ReaderEvent::Kind::result) {
          same_result(decoder.event().result);
          check_store(decoder.event().result);
        }
      }
    }
  }

  // A cache file.
  if (const auto entry = mib::records::decode_cache_entry(bytes)) {
    const std::string again = mib::records::encode(*entry);
    const auto back = mib::records::decode_cache_entry(again);
    if (!back || mib::records::encode(*back) != again) __builtin_trap();
    check_store(entry->result);
  }

  // A request to the reader.
  if (const auto request = mib::records::decode_request(bytes)) {
    const std::string again = mib::records::encode(*request);
    const auto back = mib::records::decode_request(again);
    if (!back || mib::records::encode(*back) != again) __builtin_trap();
  }
  return 0;
}
