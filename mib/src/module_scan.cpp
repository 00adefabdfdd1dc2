/*
 * Picks module names, imports and defined names out of MIB text by looking at neighbouring tokens,
 * with no grammar behind it. Each of the three scans pulls from its own MibTokens until the empty
 * token, so they share no state. Names returned are copies, while tokens point into the caller's
 * text, which has to outlive the scan.
 */
#include "module_scan.h"

#include <algorithm>
#include <set>

namespace mib::detail {

namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool identifier_char(char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

bool is_identifier(std::string_view text) {
  return !text.empty() && text.size() <= 256 && letter(text.front()) &&
         std::all_of(text.begin(), text.end(), identifier_char);
}

}  // namespace

MibTokens::MibTokens(std::string_view text) : text_(text) {}

std::string_view MibTokens::next() {
  // Starts over after a comment or quoted text, as blanks or another one may follow. The unsigned
  // cast keeps bytes above 127 from counting as blanks where char is signed.
  for (;;) {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    if (pos_ >= text_.size()) return {};
    if (text_.compare(pos_, 2, "--") == 0) {
      // A comment ends at the end of its line or at the next "--".
      pos_ += 2;
      while (pos_ < text_.size() && text_[pos_] != '\n' && text_.compare(pos_, 2, "--") != 0) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '-') pos_ += 2;
      continue;
    }
    if (text_[pos_] == '"') {
      const std::size_t end = text_.find('"', pos_ + 1);
      // A quote left open takes the rest of the text, so the next token is the empty one.
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      continue;
    }
    break;
  }
  const std::size_t start = pos_;
  if (text_.compare(pos_, 3, "::=") == 0) {
    pos_ += 3;
  } else if (identifier_char(text_[pos_])) {
    while (pos_ < text_.size() && identifier_char(text_[pos_])) ++pos_;
  } else {
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

std::vector<std::string> declared_modules(std::string_view text) {
  std::vector<std::string> out;
  MibTokens tokens(text);
  // The last tokens seen: the module's name comes right before DEFINITIONS, or
  // before an OID in braces that comes right before it.
  std::vector<std::string_view> recent;
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
    if (t != "DEFINITIONS") {
      if (recent.size() == 64) recent.erase(recent.begin());
      recent.push_back(t);
      continue;
    }
    std::size_t at = recent.size();
    // Steps back over an OID: for FOO { iso 3 } DEFINITIONS, at goes from 5 to 2, then to 1, and
    // the name is recent[0], FOO. With no "{" among the 64 tokens kept, at ends at 0 and the name
    // stays empty.
    if (at > 0 && recent[at - 1] == "}") {
      while (at > 0 && recent[at - 1] != "{") --at;
      if (at > 0) --at;  // the "{"
    }
    const std::string_view name = at > 0 ? recent[at - 1] : std::string_view{};
    recent.clear();
    // "::=" follows within a few words ("EXPLICIT TAGS", "IMPLICIT TAGS").
    bool assigned = false;
    for (int i = 0; i < 4 && !assigned; ++i) {
      const std::string_view u = tokens.next();
      if (u.empty()) break;
      assigned = u == "::=";
    }
    if (assigned && is_identifier(name) && std::find(out.begin(), out.end(), name) == out.end()) {
      out.emplace_back(name);
    }
  }
  return out;
}

std::vector<std::string> imported_modules(std::string_view text) {
  std::vector<std::string> out;
  MibTokens tokens(text);
  bool in_imports = false;
  bool after_from = false;
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
    if (!in_imports) {
      in_imports = t == "IMPORTS";
      continue;
    }
    if (t == ";") {
      in_imports = false;
    } else if (after_from && is_identifier(t) && std::find(out.begin(), out.end(), t) == out.end()) {
      out.emplace_back(t);
    }
    // Set from every token in the list, so only the one right after FROM can be taken as a module,
    // and the closing ";" clears it.
    after_from = t == "FROM";
  }
  return out;
}

std::vector<std::string> defined_names(std::string_view text) {
  static const std::string_view macros[] = {
      "OBJECT-TYPE",      "OBJECT-IDENTITY",   "MODULE-IDENTITY", "NOTIFICATION-TYPE", "TRAP-TYPE",
      "OBJECT-GROUP",     "NOTIFICATION-GROUP", "MODULE-COMPLIANCE", "AGENT-CAPABILITIES",
  };
  std::vector<std::string> out;
  // Views into the text, not into out, whose strings may move as it grows.
  std::set<std::string_view> seen;
  MibTokens tokens(text);
  std::string_view before, last;
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
    bool defines = false;
    for (std::string_view m : macros) defines = defines || t == m;
    // "name OBJECT IDENTIFIER ::=": the name is two tokens back.
    std::string_view name = last;
    if (t == "IDENTIFIER" && last == "OBJECT") {
      defines = true;
      name = before;
    }
    // The lower-case test drops words such as SYNTAX before OBJECT IDENTIFIER, or a module name
    // before a macro in an import list.
    if (defines && is_identifier(name) && name.front() >= 'a' && name.front() <= 'z' && seen.insert(name).second) {
      out.emplace_back(name);
    }
    before = last;
    last = t;
  }
  return out;
}

bool is_binary(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string module_of_file_name(std::string_view file_name) {
  // At most one ending goes: IF-MIB.txt gives IF-MIB, but IF-MIB.my.txt leaves a dot that fails
  // the identifier test and gives an empty string.
  for (std::string_view ext : {".txt", ".my", ".mib", ".smi", ".smiv1", ".smiv2"}) {
    if (file_name.size() > ext.size() && file_name.substr(file_name.size() - ext.size()) == ext) {
      file_name.remove_suffix(ext.size());
      break;
    }
  }
  return is_identifier(file_name) ? std::string(file_name) : std::string();
}

}  // namespace mib::detail
