// snmpsim's example recordings and the files of a folder, for the tests that
// read what other tools wrote.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Where Debian's snmpsim keeps its examples' data files.
inline constexpr const char* kSnmpsimExamples = "/usr/share/doc/snmpsim/examples/data";

// The regular files under `dir`, at any depth, sorted by path.
std::vector<std::string> files_under(const std::string& dir);

// A file's bytes; a ".gz" file is read through gzip -dc.
std::string file_text(const std::string& path);

// erlang-snmp's folder of IETF module texts (/usr/lib/erlang/lib/snmp-VERSION/mibs),
// or "" when it is missing. With net-snmp's own (/usr/share/snmp/mibs) these are
// the module texts Debian ships, which the built-in modules come from.
std::string erlang_mibs_dir();

bool ends_with(const std::string& text, const std::string& tail);

}  // namespace testsupport
