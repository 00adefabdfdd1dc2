// libFuzzer target over what a user types for an OID (the OID field, the
// command line's OID argument and --translate): dotted numbers with or without
// a leading dot, "name", "name.index", "MODULE::name", "MODULE::name.index",
// resolved against the built-in table of standard modules (mib::builtin()).
//
// Whenever the text resolves, the OID must be 1 to 128 arcs, and printing and
// resolving must agree: the printed form (MODULE::name.index by the longest
// known prefix) and the dotted form both resolve back to the same arcs, and the
// node the OID is printed by is the one its qualified name finds.
//
// The same text (each byte one UTF-16 unit) also goes through the front ends'
// numeric check, run::parse_oid_text: what it accepts, the store must resolve
// to the same arcs.
//
// Seeds: corpus/oid/*.txt, one typed text per file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mib/load.h"
#include "mib/store.h"
#include "run/oid_text.h"

namespace {
std::shared_ptr<const mib::Store> store;
}

// The built-in table is read before the first input, outside libFuzzer's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  store = mib::builtin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto arcs = store->resolve(text);
  const std::u16string wide(text.begin(), text.end());
  if (const auto typed = run::parse_oid_text(wide); typed && (!arcs || typed->arcs() != *arcs)) __builtin_trap();
  if (!arcs) return 0;
  if (arcs->empty() || arcs->size() > mib::max_arcs) __builtin_trap();

  const std::string printed = store->format(*arcs);
  const auto again = store->resolve(printed);
  if (!again || *again != *arcs) __builtin_trap();
  const auto numeric = store->resolve(mib::dotted(*arcs));
  if (!numeric || *numeric != *arcs) __builtin_trap();
  const mib::Lookup l = store->lookup(*arcs);
  if (l.node != nullptr && store->find(l.node->module + "::" + l.node->name) != l.node) __builtin_trap();
  return 0;
}
