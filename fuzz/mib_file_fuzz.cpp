// libFuzzer target over the MIB file loader: the input is one MIB module's
// text, written as the only file of a directory that mib::load reads the way
// it reads a user's MIB directory: the MIB reader program parses it (libsmi, with
// the built-in modules standing in for the files the module imports) in a
// process of its own, and this process decodes what the reader answers,
// merges it with the built-in table and builds the store.
//
// Loading must never crash or hang (run with -timeout: a hang is a finding).
// A text that crashes or hangs the parser is no finding: it costs the reader
// process and shows as a problem. Every object the file adds must then be
// usable: found by its OID, printed and resolved back to the same OID, and,
// for a row, its index decoded or refused without harm.
//
// Seeds: corpus/mib (small broken modules of our own, and the texts that once
// crashed the parser inside the program); run_fuzz.sh adds the modules in
// /usr/share/snmp/mibs and the tests' own modules (tests/mib/data).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"

namespace {

std::string dir;
std::string file;
std::shared_ptr<const mib::Store> builtin;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/mib-file-fuzz-XXXXXX";
  if (mkdtemp(templ) == nullptr) std::abort();
  dir = templ;
  file = dir + "/FUZZ-MIB.txt";
  std::atexit([] {
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
  });
  builtin = mib::builtin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  mib::LoadOptions options;
  options.dirs = {dir};
  options.default_path = false;
  options.reader = BROWSER_MIB_READER;
  const std::shared_ptr<const mib::Store> store = mib::load(options);

  const mib::Arcs some_index = {1, 4, 127, 0, 0, 1, 3, 'a', 'b', 'c'};
  for (const mib::Node* n : store->nodes()) {
    if (builtin->find(n->module + "::" + n->name) != nullptr) continue;  // not from the file
    if (n->oid.empty() || n->oid.size() > mib::max_arcs || store->find(n->oid) != n) __builtin_trap();
    const auto back = store->resolve(store->format(n->oid));
    if (!back || *back != n->oid) __builtin_trap();
    if (n->kind == mib::Kind::row) (void)mib::index_text(*store, *n, some_index);
  }
  return 0;
}
