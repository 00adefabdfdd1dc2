// The format in which the MIB reader program hands back what it read from MIB
// files, and in which the cache keeps it: a version, then records, each a tag,
// a length and that many bytes. A node, a problem and every other record is a
// list of fields, each field again a tag, a length and its bytes, so each of a
// Node's fields is an entry of its own.
//
// What arrives in this format comes from a process that read outside input, or
// from a file on disk: the decoder bounds every length, trusts no count and
// turns anything malformed into a failure, never a crash. A stream of another
// version does not decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib::records {

// Raised whenever a record or a field changes meaning; a cache of another
// version is read as no cache.
inline constexpr std::uint16_t kVersion = 3;

// A stream never holds a record longer than this, nor a string longer than kMaxString.
inline constexpr std::size_t kMaxRecord = 64u << 20;
inline constexpr std::size_t kMaxString = 1u << 20;

// What identifies a file's state without reading it.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// A module that a file's modules import, directly or further down, and where
// it came from.
struct Dependency {
  enum class From : std::uint8_t { file, builtin, missing };
  std::string module;
  From from = From::missing;
  std::string path;  // for From::file
  FileStamp stamp;   // for From::file: the state the file was read in
  bool operator==(const Dependency&) const = default;
};

struct ModuleInfo {
  std::string name;
  bool smiv1 = false;  // written in SMIv1 (RFC 1155/1212)
  bool operator==(const ModuleInfo&) const = default;
};

// What reading one file gave.
struct FileResult {
  std::string path;
  std::vector<ModuleInfo> modules;  // the modules read from it
  std::vector<Dependency> dependencies;
  std::vector<Node> nodes;
  std::vector<Problem> problems;
};

// One file's entry in the cache: its state and content when read, and the result.
struct CacheEntry {
  FileStamp stamp;
  std::uint64_t content_hash = 0;
  std::uint64_t builtin_signature = 0;  // the built-in modules (and reader) the file was read with
  std::vector<std::string> declared_modules;  // the modules its text declares
  // For a file the parser failed on, what every MIB file around it was like
  // then (the failure may lie in an import); 0 for a file read.
  std::uint64_t world = 0;
  FileResult result;
};

// What the MIB reader program is asked to do.
struct ReaderRequest {
  struct Module {
    std::string name;
    std::string path;
  };
  struct File {
    std::string path;
    std::vector<std::string> modules;  // the modules it defines (by a first look at its text)
    bool careful = false;              // leave out modules the parser broke off in
  };
  std::string work_dir;  // an empty private directory the reader may fill
  // Where the built-in modules' stand-in texts are kept between runs (made by
  // the first reader that needs them); empty: in work_dir, for this run only.
  std::string builtin_dir;
  std::uint32_t cpu_seconds = 10;             // per file
  std::uint64_t memory_bytes = 1ull << 30;    // for the whole reader
  std::vector<Module> modules;  // where each module is found when imported
  std::vector<File> files;      // the files to read, in order
};

// What the reader program writes while it works.
struct ReaderEvent {
  enum class Kind : std::uint8_t { begin, result, end };
  Kind kind = Kind::end;
  std::uint32_t file = 0;  // the request's index of the file begun or read
  FileResult result;       // for Kind::result
};

// Encoding: a stream starts with header(), then records.
std::string header();
std::string encode(const ReaderRequest& request);  // header included
std::string encode_begin(std::uint32_t file);
std::string encode_result(std::uint32_t file, const FileResult& result);
std::string encode_end();
std::string encode(const CacheEntry& entry);  // header included

// Decoding of whole texts; nothing when malformed or of another version.
std::optional<ReaderRequest> decode_request(std::string_view bytes);
std::optional<CacheEntry> decode_cache_entry(std::string_view bytes);
// One node's or one problem's fields, as a result record carries them.
std::string encode_node(const Node& node);
std::optional<Node> decode_node(std::string_view fields);
std::string encode_problem(const Problem& problem);
std::optional<Problem> decode_problem(std::string_view fields);

// Reads the reader's output as it arrives, in pieces of any size.
class StreamDecoder {
 public:
  enum class State { more, event, done, malformed };
  // Adds bytes; call next() until it answers `more` before feeding again.
  void feed(std::string_view bytes);
  // The next event when one is complete: `event` (then event() holds it), `more`
  // when more bytes are needed, `done` after the end record, `malformed` for
  // good once anything does not decode.
  State next();
  const ReaderEvent& event() const { return event_; }

 private:
  std::string buffer_;
  std::size_t pos_ = 0;
  bool header_seen_ = false;
  State final_ = State::more;
  ReaderEvent event_;
};

// A module or object name as the format carries it: an ASCII letter, then
// letters, digits, '-' and '_', at most 256 in all.
bool is_identifier(std::string_view text);

// Drops from a result what the format cannot carry (a name that is no
// identifier, an OID of no or too many arcs), so that it always decodes.
void make_encodable(FileResult& result);

// A fast, stable 64-bit hash of bytes (FNV-1a), for telling contents apart.
std::uint64_t content_hash(std::string_view bytes);

}  // namespace mib::records
