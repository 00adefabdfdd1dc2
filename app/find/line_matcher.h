// What the find bar looks for in the result lines: a text in any case, or,
// when the text is an object's name or an OID, the lines of that object.
#pragma once

#include <optional>

#include <QString>

#include "panes/result_pane.h"

namespace app {

class LineMatcher {
 public:
  LineMatcher() = default;
  // text: what was typed. oid: the dotted OID the text names (an object name
  // or an OID typed as such), or empty when it names none.
  LineMatcher(QString text, QString oid);

  bool empty() const { return text_.isEmpty(); }
  // Where the line matches: the OID of a binding line ("Oid = OID...") at or
  // under the named OID, else the first place the text occurs, in any case;
  // a text of digits and dots only where no digit goes on before or after it
  // (1.3.6.1.2.1.1.5 is not found in 1.3.6.1.2.1.1.50).
  std::optional<MatchSpan> match(const QString& line) const;

 private:
  QString text_;
  bool numeric_ = false;
  QString oid_prefix_;  // "Oid = " and the OID, or empty
};

}  // namespace app
