// MIB names on the command line: which modules to read, their problems, and
// --translate.
#pragma once

#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "mib/load.h"
#include "mib/store.h"

namespace cli {

// Whether the run needs names at all: a name typed for the OID, --names,
// --translate, a module the user named, or a Set (its values are checked
// against the MIB). A run by numbers alone reads no MIB file.
bool needs_names(const CommandLine& command);

mib::LoadOptions mib_load_options(const CommandLine& command);

// Reads the modules and reports their problems to `err`, each as
// "MIB: FILE:LINE: message": always for the files and directories the user named,
// for the default directories only with --mib-warnings.
std::shared_ptr<const mib::Store> load_names(const CommandLine& command, std::FILE* err);

// The names a command uses, without waiting for the MIB files where the
// built-in names will do: the files are read only when a text needs them, or
// in the background for --names output.
class Names {
 public:
  explicit Names(const CommandLine& command);

  // The store to resolve or translate `text` with: the built-in names when
  // they answer it and the command named no MIB file or folder (nor asked for
  // --mib-warnings or --table); else every name, read now.
  std::shared_ptr<const mib::Store> for_text(std::string_view text, std::FILE* err);
  // Every name: the files read (once, their problems reported to `err`).
  std::shared_ptr<const mib::Store> all(std::FILE* err);
  // Every name, read on a thread of its own from now on (problems unreported).
  std::shared_future<std::shared_ptr<const mib::Store>> all_later();
  // True when a file or folder the user named is no MIB source (reported by all()).
  bool bad_source() const { return bad_source_; }

 private:
  const CommandLine& command_;
  std::shared_ptr<const mib::Store> all_;
  std::shared_future<std::shared_ptr<const mib::Store>> later_;
  bool bad_source_ = false;
};

// "unknown OID or object name: TEXT", and, when the module it names could not be
// read, "; MODULE could not be read: FILE:LINE: reason".
std::string unknown_name(const mib::Store& store, std::string_view text);

// --translate: a name to its dotted OID, an OID to MODULE::name.index by its
// longest known prefix; nothing when the text is neither.
std::optional<std::string> translate(const mib::Store& store, std::string_view text);

// --translate TEXT...: the other form of each text, one line each on `out`, in
// order; a text "-" stands for the lines of `in` (each one text, empty lines
// skipped). Each unknown text is named on `err` and gets no line. Answers 0,
// or 2 when any text was unknown. `store_for` gives the store each text is
// translated with (Names::for_text, so that the files are read only for a text
// the built-in names do not answer). With `json`, each line is a JSON object
// (cli/json_lines.h translation_json).
using StoreFor = std::function<std::shared_ptr<const mib::Store>(std::string_view text)>;
int translate_all(const StoreFor& store_for, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err, bool json = false);
// The same with one store for every text.
int translate_all(const mib::Store& store, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err, bool json = false);

}  // namespace cli
