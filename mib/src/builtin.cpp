#include "builtin.h"

#include <array>
#include <charconv>

extern "C" const char mib_builtin_table[];
extern "C" const char mib_builtin_table_end[];

namespace mib::detail {

std::string_view builtin_text() {
  return {mib_builtin_table, static_cast<std::size_t>(mib_builtin_table_end - mib_builtin_table)};
}

namespace {

std::string_view syntax_name(std::string_view code) {
  if (code.size() != 1) return {};
  switch (code.front()) {
    case 'i': return "INTEGER";
    case 'I': return "Integer32";
    case 'u': return "Unsigned32";
    case 'C': return "Counter32";
    case 'D': return "Counter64";
    case 'G': return "Gauge32";
    case 'T': return "TimeTicks";
    case 'A': return "IpAddress";
    case 'Q': return "Opaque";
    case 'S': return "OCTET STRING";
    case 'O': return "OBJECT IDENTIFIER";
    case 'B': return "BITS";
    default: return {};
  }
}

std::optional<Kind> kind_of(std::string_view code) {
  if (code.size() != 1) return std::nullopt;
  switch (code.front()) {
    case 'n': return Kind::node;
    case 's': return Kind::scalar;
    case 't': return Kind::table;
    case 'r': return Kind::row;
    case 'c': return Kind::column;
    case 'o': return Kind::notification;
    case 'g': return Kind::group;
    default: return std::nullopt;
  }
}

// Splits `text` at `sep`; empty parts are kept.
template <std::size_t N>
std::size_t split(std::string_view text, char sep, std::array<std::string_view, N>& out) {
  std::size_t n = 0;
  while (n < N) {
    const std::size_t at = text.find(sep);
    out[n++] = text.substr(0, at);
    if (at == std::string_view::npos) return n;
    text.remove_prefix(at + 1);
  }
  return n + 1;  // more parts than expected
}

template <typename F>
void each_word(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t sp = text.find(' ');
    const std::string_view word = text.substr(0, sp);
    if (!word.empty()) f(word);
    if (sp == std::string_view::npos) break;
    text.remove_prefix(sp + 1);
  }
}

bool parse_named(std::string_view word, NamedNumber& out) {
  const std::size_t open = word.find('(');
  if (open == 0 || open == std::string_view::npos || word.back() != ')') return false;
  const std::string_view number = word.substr(open + 1, word.size() - open - 2);
  std::int64_t value = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec != std::errc() || r.ptr != number.data() + number.size()) return false;
  out.label = std::string(word.substr(0, open));
  out.value = value;
  return true;
}

// "lo..hi|n|..." to ranges; a part that does not parse is skipped.
std::vector<Range> parse_ranges(std::string_view text) {
  std::vector<Range> out;
  while (!text.empty()) {
    const std::size_t bar = text.find('|');
    const std::string_view part = text.substr(0, bar);
    text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
    const std::size_t dots = part.find("..");
    const std::string_view lo = part.substr(0, dots);
    const std::string_view hi = dots == std::string_view::npos ? lo : part.substr(dots + 2);
    Range r;
    const auto a = std::from_chars(lo.data(), lo.data() + lo.size(), r.min);
    const auto b = std::from_chars(hi.data(), hi.data() + hi.size(), r.max);
    if (a.ec == std::errc() && a.ptr == lo.data() + lo.size() && b.ec == std::errc() &&
        b.ptr == hi.data() + hi.size()) {
      out.push_back(r);
    }
  }
  return out;
}

// Calls f(module, fields) for each line of the given record type: the data
// are lines "M<TAB>module" followed by that module's "X<TAB>fields" lines.
template <class F>
void each_record(std::string_view text, char type, F&& f) {
  std::string module;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.size() < 2 || line[1] != '\t') continue;
    if (line[0] == 'M') {
      module = std::string(line.substr(2));
    } else if (line[0] == type && !module.empty()) {
      f(module, line.substr(2));
    }
  }
}

}  // namespace

std::vector<Node> parse_builtin(std::string_view text) {
  std::vector<Node> nodes;
  each_record(text, 'N', [&](const std::string& module, std::string_view record) {
    std::array<std::string_view, 14> f;
    if (split(record, '\t', f) != f.size()) return;
    const auto oid = parse_dotted(f[1]);
    const auto kind = kind_of(f[2]);
    if (f[0].empty() || !oid || !kind) return;
    Node& n = nodes.emplace_back();
    n.module = module;
    n.name = std::string(f[0]);
    n.oid = std::move(*oid);
    n.kind = *kind;
    n.syntax = std::string(syntax_name(f[3]));
    n.textual_convention = std::string(f[4]);
    n.access = std::string(f[5]);
    n.status = std::string(f[6]);
    n.units = std::string(f[7]);
    if (!f[8].empty()) {
      std::uint32_t size = 0;
      const auto r = std::from_chars(f[8].data(), f[8].data() + f[8].size(), size);
      if (r.ec == std::errc() && r.ptr == f[8].data() + f[8].size()) n.fixed_size = size;
    }
    each_word(f[9], [&](std::string_view word) {
      NamedNumber nn;
      if (parse_named(word, nn)) n.named_numbers.push_back(std::move(nn));
    });
    each_word(f[10], [&](std::string_view word) {
      if (word.front() == '+') {
        n.implied = true;
        word.remove_prefix(1);
      }
      n.index.emplace_back(word);
    });
    n.display_hint = std::string(f[11]);
    n.ranges = parse_ranges(f[12]);
    n.sizes = parse_ranges(f[13]);
  });
  return nodes;
}

std::vector<Convention> parse_conventions(std::string_view text) {
  std::vector<Convention> out;
  each_record(text, 'T', [&](const std::string& module, std::string_view record) {
    std::array<std::string_view, 5> f;
    if (split(record, '\t', f) != f.size()) return;
    const std::string_view syntax = syntax_name(f[1]);
    if (f[0].empty() || syntax.empty()) return;
    Convention& c = out.emplace_back();
    c.module = module;
    c.name = std::string(f[0]);
    c.syntax = std::string(syntax);
    c.size = std::string(f[2]);
    each_word(f[3], [&](std::string_view word) {
      NamedNumber nn;
      if (parse_named(word, nn)) c.named_numbers.push_back(std::move(nn));
    });
    c.display_hint = std::string(f[4]);
  });
  return out;
}

const std::vector<Convention>& builtin_conventions() {
  static const std::vector<Convention> conventions = parse_conventions(builtin_text());
  return conventions;
}

const std::vector<Node>& builtin_nodes() {
  static const std::vector<Node> nodes = parse_builtin(builtin_text());
  return nodes;
}

}  // namespace mib::detail
