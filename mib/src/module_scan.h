// A first look at a MIB file's text, before any parser sees it: the modules it
// declares ("NAME DEFINITIONS ::= BEGIN") and whether it is text at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mib::detail {

// The tokens of a MIB text that matter to a first look: identifiers, "::=",
// and one-character punctuation; comments ("-- ...") and quoted texts are
// skipped. Each token is a view into the text, so its place is known.
class MibTokens {
 public:
  explicit MibTokens(std::string_view text);
  // The next token, empty at the end.
  std::string_view next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The names of the modules the text declares, in order, each once. Comments
// ("-- ...") and quoted texts are skipped; names are ASCII identifiers.
std::vector<std::string> declared_modules(std::string_view text);

// The modules the text imports from ("IMPORTS ... FROM NAME ...;"), in
// order, each once, whichever of its modules imports them.
std::vector<std::string> imported_modules(std::string_view text);

// The names the text defines objects by ("name OBJECT-TYPE", "name OBJECT
// IDENTIFIER ::=", "name MODULE-IDENTITY", ...), in order, each once.
std::vector<std::string> defined_names(std::string_view text);

// Whether the text holds bytes no MIB module has: NUL bytes.
bool is_binary(std::string_view text);

// The module a file name stands for by the MIB library's convention: the name
// with ".txt", ".my", ".mib", ".smi", ".smiv1" or ".smiv2" removed, when what
// is left is a module name; empty otherwise.
std::string module_of_file_name(std::string_view file_name);

}  // namespace mib::detail
