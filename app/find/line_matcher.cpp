#include "find/line_matcher.h"

namespace app {

namespace {

const QString kOidLead = QStringLiteral("Oid = ");

}  // namespace

LineMatcher::LineMatcher(QString text, QString oid) : text_(std::move(text)) {
  if (!oid.isEmpty()) oid_prefix_ = kOidLead + oid;
}

std::optional<MatchSpan> LineMatcher::match(const QString& line) const {
  if (text_.isEmpty()) return std::nullopt;
  if (!oid_prefix_.isEmpty() && line.startsWith(oid_prefix_)) {
    // The object itself or an instance of it: the OID goes on with a dot, or ends.
    const qsizetype end = oid_prefix_.size();
    if (end == line.size() || line[end] == u'.' || line[end] == u' ') {
      qsizetype oid_end = end;
      while (oid_end < line.size() && line[oid_end] != u' ') ++oid_end;
      return MatchSpan{static_cast<int>(kOidLead.size()), static_cast<int>(oid_end - kOidLead.size())};
    }
  }
  const qsizetype at = line.indexOf(text_, 0, Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  return MatchSpan{static_cast<int>(at), static_cast<int>(text_.size())};
}

}  // namespace app
