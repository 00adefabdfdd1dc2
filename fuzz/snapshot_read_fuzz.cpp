// libFuzzer target over the snapshot readers: a file a user opens with
// --snapshot, --compare or File > Open Snapshot (.snmprec, snmpwalk -On
// output, saved result lines), read by snapshot::read_text.
//
// A file either reads, or ends in an error that names a line within the file
// (0 for the file as a whole). What reads must be in strictly increasing OID
// order, print, compare equal to itself, and survive the .snmprec writer: the
// file written reads back to the same values (the endOfMibView markers, which
// the writer leaves out, aside).
//
// Seeds: corpus/snapshot/*, one file each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "snapshot/compare.h"
#include "snapshot/read.h"
#include "snapshot/write.h"

namespace {

[[noreturn]] void fail() { std::abort(); }

std::size_t lines_in(std::string_view text) {
  std::size_t n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  snapshot::ReadOptions options;
  // Names resolve to one fixed OID, so result lines with names go on.
  options.resolve_name = [](std::string_view name) -> std::optional<snapshot::Oid> {
    if (name == "sysName.0") return snapshot::Oid{1, 3, 6, 1, 2, 1, 1, 5, 0};
    return std::nullopt;
  };
  const snapshot::ReadResult read = snapshot::read_text(text, "fuzz", options);
  if (!read.snapshot) {
    if (read.error.message.empty() || read.error.line > lines_in(text)) fail();
    return 0;
  }
  const auto& bindings = read.snapshot->bindings;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    if (i > 0 && !(bindings[i - 1].oid < bindings[i].oid)) fail();
    (void)snapshot::printable(bindings[i]);
  }
  if (!snapshot::compare(*read.snapshot, *read.snapshot).empty()) fail();

  const snapshot::ReadResult again = snapshot::read_text(snapshot::to_snmprec(*read.snapshot), "again");
  if (!again.snapshot) fail();
  std::size_t j = 0;
  for (const snapshot::Binding& b : bindings) {
    if (b.type == snapshot::Type::kEndOfMibView) continue;
    if (j >= again.snapshot->bindings.size()) fail();
    snapshot::Binding written = again.snapshot->bindings[j++];
    written.typed = b.typed;
    if (!(written == b)) fail();
  }
  if (j != again.snapshot->bindings.size()) fail();
  return 0;
}
