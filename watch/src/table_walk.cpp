/*
 * Walks a table from its start OID, feeding each answer to a TableBuilder, and records how the
 * walk ended. The end is chosen after the walk from the cancel state, the walk's result and the
 * builder's limit, in that order.
 */
#include "watch/table_walk.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ops/widen.h"
#include "request.h"
#include "snmp/oid.h"

namespace watch {

run::Table walk_table(const Target& target, run::TableShape shape, std::shared_ptr<snmp::Cancel> cancel) {
  const snmp::CancelScope watch_cancel(cancel);
  const auto start = std::chrono::steady_clock::now();
  detail::Requester requester(target, [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  // Copied out before `shape` is moved into the builder.
  const snmp::Oid from(shape.start);
  run::TableBuilder builder(std::move(shape));
  std::string error;
  // add() and the walk's callback have opposite senses: true from add() stops the walk, so it is
  // negated.
  const auto stop =
      requester.walk_from(from, [&builder](const std::vector<snmp::Vb>& answer) { return !builder.add(answer); }, error);
  run::Table table = builder.table();
  std::u16string limit = builder.limit_line();
  while (!limit.empty() && limit.back() == u'\n') limit.pop_back();
  // Checked first, because a cancelled request may also look like a failed one. If no branch
  // applies, the table keeps the end the builder gave it.
  if (cancel && cancel->triggered()) {
    run::set_table_end(table, run::Table::End::stopped);
  } else if (stop == detail::Requester::WalkStop::failed) {
    run::set_table_end(table, run::Table::End::failed, ops::widen(error));
  } else if (stop == detail::Requester::WalkStop::not_increasing) {
    run::set_table_end(table, run::Table::End::failed, u"OID not increasing");
  } else if (!limit.empty()) {
    run::set_table_end(table, run::Table::End::failed, limit);
  }
  return table;
}

}  // namespace watch
