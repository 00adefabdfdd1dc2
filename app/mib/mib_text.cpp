/*
 * Turns known objects and printed output lines into the texts the window shows, and reads the OID
 * back out of such a line. For a pane row, describe_pane_line() finds the typed value and hands it
 * with the line to describe_line(), which gets the OID from line_oid(), looks it up in the store
 * and joins the parts. Nothing is kept between calls except constant strings, so the same line may
 * read differently with another store.
 */
#include "mib/mib_text.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "panes/result_pane.h"
#include <QStringList>

#include "present/names.h"
#include "run/run_control.h"

namespace app {

namespace {

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// The length goes along because a string view need not end in a zero.
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString named_number(const mib::NamedNumber& n) {
  return qt(n.label) + QLatin1Char('(') + QString::number(n.value) + QLatin1Char(')');
}

// Syntaxes whose value the agent prints as one decimal number.
bool is_integer_syntax(const std::string& syntax) {
  // Compared as whole words: with another syntax, Counter32 for example, describe_line() adds no
  // label from the line's text.
  return syntax == "INTEGER" || syntax == "Integer32" || syntax == "Unsigned32" || syntax == "Gauge32";
}

}  // namespace

QString syntax_text(const mib::Node& node) {
  QString text = qt(node.syntax);
  if (!node.textual_convention.empty()) text += QStringLiteral(" (") + qt(node.textual_convention) + QLatin1Char(')');
  return text;
}

// Reads the text up to the first space as a dotted OID, and only if that fails, and a store is
// given, as a name. A line with no space after the OID is taken to its end.
std::optional<mib::Arcs> line_oid(QStringView line, const mib::Store* store) {
  static const QString lead = QStringLiteral("Oid = ");
  static const QString value_lead = QStringLiteral("  Value = ");
  if (!line.startsWith(lead)) return std::nullopt;
  const QStringView rest = line.mid(lead.size());
  const qsizetype end = rest.indexOf(u' ');
  const QByteArray ascii = (end < 0 ? rest : rest.left(end)).toLatin1();
  auto arcs = mib::parse_dotted(std::string_view(ascii.constData(), static_cast<std::size_t>(ascii.size())));
  if (arcs || store == nullptr) return arcs;
  // A line in names form: its OID by name runs to the value (an index string
  // may hold a space).
  const qsizetype value = rest.indexOf(value_lead);
  const QByteArray named = (value < 0 ? rest : rest.left(value)).toUtf8();
  return store->resolve(std::string_view(named.constData(), static_cast<std::size_t>(named.size())));
}

QString node_details(const mib::Node& node) {
  QStringList lines;
  lines << qt(node.module + "::" + node.name);
  lines << QStringLiteral("OID: ") + qt(mib::dotted(node.oid));
  lines << QStringLiteral("Kind: ") + qt(mib::kind_name(node.kind));
  if (!node.syntax.empty()) lines << QStringLiteral("Syntax: ") + qt(node.syntax);
  if (!node.textual_convention.empty()) lines << QStringLiteral("Textual convention: ") + qt(node.textual_convention);
  if (!node.named_numbers.empty()) {
    QStringList numbers;
    for (const auto& n : node.named_numbers) numbers << named_number(n);
    lines << QStringLiteral("Named numbers: ") + numbers.join(QStringLiteral(", "));
  }
  if (!node.access.empty()) lines << QStringLiteral("Access: ") + qt(node.access);
  if (!node.status.empty()) lines << QStringLiteral("Status: ") + qt(node.status);
  if (!node.units.empty()) lines << QStringLiteral("Units: ") + qt(node.units);
  if (!node.index.empty()) {
    QStringList index;
    for (std::size_t i = 0; i < node.index.size(); ++i) {
      QString object = qt(node.index[i]);
      // The flag belongs to the whole index but is written at its last object: for the objects a
      // and b it gives "a, IMPLIED b".
      if (node.implied && i + 1 == node.index.size()) object = QStringLiteral("IMPLIED ") + object;
      index << object;
    }
    lines << QStringLiteral("Index: ") + index.join(QStringLiteral(", "));
  }
  if (!node.description.empty()) {
    lines << QStringLiteral("Description:") << qt(node.description);
  }
  return lines.join(QLatin1Char('\n'));
}

QString arc_details(const mib::Arcs& oid) { return QStringLiteral("OID: ") + qt(mib::dotted(oid)); }

QString describe_line(const mib::Store& store, QStringView line, const mib::Value* value) {
  static const QString lead = QStringLiteral("Oid = ");
  static const QString value_lead = QStringLiteral("  Value = ");
  const auto arcs = line_oid(line, &store);
  if (!arcs) return {};
  const QStringView rest = line.mid(lead.size());
  const qsizetype end = rest.indexOf(u' ');

  QStringList parts;
  parts << qt(store.format(*arcs));
  const mib::Lookup found = store.lookup(*arcs);
  const mib::Node* node = found.node;
  // With no object found, or one without a syntax, the formatted OID is all there is to say.
  if (node == nullptr || node->syntax.empty()) return parts.join(QStringLiteral(" · "));
  parts << syntax_text(*node);
  if (value != nullptr) {
    const std::string text = mib::format_value(store, node, *value);
    if (!text.empty()) parts << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A typed value ends it here even when its text is empty; the printed value is read only when
    // no typed one was given.
    return parts.join(QStringLiteral(" · "));
  }

  // The value's label, when the object names its numbers and the line has a value.
  if (!node->named_numbers.empty() && is_integer_syntax(node->syntax) && end >= 0 &&
      rest.mid(end).startsWith(value_lead)) {
    // In "Oid = 1.3.6.1.2.1.2.2.1.8.3  Value = 1", end is the first space after the OID. Skipping
    // the ten characters of the value lead from there leaves "1".
    const QByteArray value = rest.mid(end + value_lead.size()).trimmed().toLatin1();
    std::int64_t number = 0;
    const char* first = value.constData();
    const char* last = first + value.size();
    const auto [ptr, error] = std::from_chars(first, last, number);
    // The whole text must be one number. Trailing characters, an empty value or a number beyond 64
    // bits give no label rather than a wrong one.
    if (error == std::errc() && ptr == last && first != last) {
      for (const auto& n : node->named_numbers) {
        if (n.value == number) {
          parts << named_number(n);
          break;
        }
      }
    }
  }
  return parts.join(QStringLiteral(" · "));
}

// Looks for the row's binding in up to three ways: by the kept line the row was drawn from, by row
// number and text, and by row number for a line in names form. Without a binding, the line is
// described from its text alone.
QString describe_pane_line(const mib::Store& store, const ResultPane& pane, int row, const run::RunControl& lines) {
  const QString line = pane.line(row);
  std::optional<snmp::Vb> binding;
  if (const std::optional<std::size_t> kept = pane.lines()->kept_line_of(row)) {
    // A row drawn from a kept line: that line's binding, in either form.
    binding = lines.line_binding(*kept);
    if (!binding) return describe_line(store, line);
    const mib::Value value = present::value_of(*binding);
    // A null value is passed as none, so the label can still come from the printed text.
    return describe_line(store, line, value.type == mib::Value::Type::null ? nullptr : &value);
  }
  // A negative row is stopped here, as the cast would turn it into a huge index.
  binding = row < 0 ? std::nullopt : lines.line_binding(static_cast<std::size_t>(row), line.toStdU16String());
  if (!binding && row >= 0) {
    // The row of a line in names form, when it shows that binding.
    binding = lines.named_line_binding(static_cast<std::size_t>(row));
    // The two spaces mark the end of the OID; without them the binding of ifDescr.3 would also
    // pass for a line of ifDescr.30.
    if (binding && !line.startsWith(QStringLiteral("Oid = ") + QString::fromStdString(present::oid_text(store, *binding)) +
                                    QStringLiteral("  "))) {
      binding.reset();
    }
  }
  if (!binding) return describe_line(store, line);
  const mib::Value value = present::value_of(*binding);
  return describe_line(store, line, value.type == mib::Value::Type::null ? nullptr : &value);
}

QString oid_for_field(const mib::Node* node, const mib::Arcs& oid) {
  QString text = qt(mib::dotted(oid));
  if (node != nullptr && node->kind == mib::Kind::scalar) text += QStringLiteral(".0");
  return text;
}

}  // namespace app
