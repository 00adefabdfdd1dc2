/*
 * Tests a line in two stages: first as a binding of the object the text names, then by a search
 * for the text itself. The second stage also runs when an OID is known but the line does not begin
 * with it, so a name still matches where it is written out.
 */
#include "find/line_matcher.h"

#include <algorithm>

namespace app {

namespace {

const QString kOidLead = QStringLiteral("Oid = ");

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

LineMatcher::LineMatcher(QString text, QString oid) : text_(std::move(text)) {
  if (!oid.isEmpty()) oid_prefix_ = kOidLead + oid;
  numeric_ = !text_.isEmpty() && std::all_of(text_.begin(), text_.end(), [](QChar c) { return is_digit(c) || c == u'.'; });
}

std::optional<MatchSpan> LineMatcher::match(const QString& line) const {
  if (text_.isEmpty()) return std::nullopt;
  if (!oid_prefix_.isEmpty() && line.startsWith(oid_prefix_)) {
    // The object itself or an instance of it: the OID goes on with a dot, or ends.
    const qsizetype end = oid_prefix_.size();
    if (end == line.size() || line[end] == u'.' || line[end] == u' ') {
      qsizetype oid_end = end;
      while (oid_end < line.size() && line[oid_end] != u' ') ++oid_end;
      // The span starts after "Oid = " and covers the whole OID, including the instance part
      // beyond the one looked for.
      return MatchSpan{static_cast<int>(kOidLead.size()), static_cast<int>(oid_end - kOidLead.size())};
    }
  }
  for (qsizetype at = line.indexOf(text_, 0, Qt::CaseInsensitive); at >= 0;
       at = line.indexOf(text_, at + 1, Qt::CaseInsensitive)) {
    const qsizetype end = at + text_.size();
    // A rejected place does not end the search: in "11.5 1.5" the text 1.5 is refused at index 1,
    // after a digit, and found at 5.
    if (numeric_ && ((at > 0 && is_digit(line[at - 1])) || (end < line.size() && is_digit(line[end])))) continue;
    return MatchSpan{static_cast<int>(at), static_cast<int>(text_.size())};
  }
  return std::nullopt;
}

}  // namespace app
