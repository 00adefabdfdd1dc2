// Building a store: the built-in table of standard modules, and the MIB files a
// user has.
//
// MIB files are parsed by a program of ours (snmp-browser-mib-reader) in a
// process of its own, never in the caller's: a text that crashes the parser,
// hangs it or makes it eat memory costs only that file, which is listed as a
// problem. What the reader gave for each file is kept in a cache folder, so a
// later load reads no file that has not changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib {

struct LoadOptions {
  std::vector<std::string> dirs;   // directories the user named, searched first
  std::vector<std::string> files;  // module files the user named
  bool default_path = true;        // also the directories of default_search_path()
  // Where what was read is kept between loads (default_cache_dir() for the
  // front ends); empty: nothing is kept.
  std::string cache_dir;
  // The reader program; empty: reader_program().
  std::string reader;
  // The parser's CPU time per file (the wall clock allows twice as much) and
  // the reader's memory; a file over either is a problem, the rest loads.
  std::chrono::milliseconds time_limit{10'000};
  std::uint64_t memory_limit = 1ull << 30;
};

// What a load did, for tests and benchmarks.
struct LoadReport {
  std::size_t files = 0;       // MIB files found
  std::size_t read_texts = 0;  // files whose text was read (to hash it, or to look for its modules)
  std::size_t parsed = 0;      // files handed to the reader
  std::size_t cached = 0;      // files taken from the cache
};

// The directories searched for MIB files: those in MIBDIRS (colon-separated; it
// replaces the default list, or adds to it when it starts with "+"), else
// ~/.snmp/mibs, /usr/share/snmp/mibs, /usr/share/snmp/mibs/iana, /usr/share/snmp/mibs/ietf.
std::vector<std::string> default_search_path();

// $XDG_CACHE_HOME/snmp-browser, else ~/.cache/snmp-browser; empty when neither
// is known.
std::string default_cache_dir();

// The reader program: $SNMP_BROWSER_MIB_READER when set, else
// snmp-browser-mib-reader next to the running program, in
// ../libexec/snmp-browser/ from it (as installed), or in ../mib/ from it (in
// the build folder). Empty when none is there.
std::string reader_program();

// The standard modules known with no MIB file.
std::shared_ptr<const Store> builtin();

// The built-in modules plus every module of the named files and directories (and of
// the default path). A module from a file wins over the built-in one of the same
// name; a current SMIv2 definition wins over an SMIv1 or obsolete one of the same OID.
// What cannot be read is listed in the store's problems(); loading never
// fails as a whole.
std::shared_ptr<const Store> load(const LoadOptions& options, LoadReport* report = nullptr);

// Stops the readers still running and removes their folders: for a process
// that ends without its exit handlers (which do the same).
void end_loads();

// Why a typed name is unknown when its module could not be read:
// "MODULE could not be read: FILE:LINE: reason". Nothing for any other text.
std::optional<std::string> unread_module(const Store& store, std::string_view name);

// Whether a problem lies with a file or folder the user named (missing, no
// folder, no MIB module): the command line refuses to go on.
inline bool is_bad_source(const Problem& p) { return p.kind == ProblemKind::bad_source; }

}  // namespace mib
