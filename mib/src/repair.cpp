/*
 * Rewrites a copy of a MIB text to undo a few known mistakes and reports each change with its
 * module and line. The text is cut into tokens that remember their offsets, a pass over the tokens
 * collects edits, and the edits are then applied together. The first pass deals with commas and a
 * missing LAST-UPDATED; the second cuts the resulting text into tokens afresh and reorders
 * OBJECT-TYPE clauses. They cannot be merged as they stand, since the second replaces whole
 * stretches that may hold commas the first edits. Neither adds or drops a newline.
 */
#include "repair.h"

#include <algorithm>
#include <array>

#include "module_scan.h"

namespace mib::detail {

namespace {

// A view into the scanned text, not a copy, so that text has to outlive it.
struct Token {
  std::string_view text;
  std::size_t at = 0;  // where it starts in the text
  std::size_t end() const { return at + text.size(); }
};

std::vector<Token> tokens_of(std::string_view text) {
  std::vector<Token> out;
  MibTokens tokens(text);
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
    // Subtracting the pointers gives an offset only because the tokens are views into `text`
    // itself.
    out.push_back({t, static_cast<std::size_t>(t.data() - text.data())});
  }
  return out;
}

bool is_word(std::string_view t) {
  return !t.empty() && ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
}

// Offsets refer to the text before any edit. With `erase` 0 it is a pure insertion, with an empty
// `insert` a pure deletion.
struct Edit {
  std::size_t at = 0;
  std::size_t erase = 0;
  std::string insert;
};

// Applies edits that do not overlap.
std::string apply(std::string_view text, std::vector<Edit> edits) {
  // Back to front: a replacement shifts only what follows it, so the offsets of the edits still to
  // come stay valid.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  std::string out(text);
  for (const Edit& e : edits) out.replace(e.at, e.erase, e.insert);
  return out;
}

class Lines {
 public:
  explicit Lines(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }
  int of(std::size_t at) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) + 1;
  }

 private:
  std::vector<std::size_t> starts_;
};

// The module each token belongs to: "NAME DEFINITIONS" starts one.
std::vector<std::string> modules_of(const std::vector<Token>& t) {
  std::vector<std::string> out(t.size());
  std::string module;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The name stands one token before DEFINITIONS, so it already counts as part of the module it
    // starts.
    if (i + 1 < t.size() && t[i + 1].text == "DEFINITIONS") module = std::string(t[i].text);
    out[i] = module;
  }
  return out;
}

// The index of the token that ends a MACRO's body (its END), or i itself.
std::size_t past_macro(const std::vector<Token>& t, std::size_t i) {
  // A macro's body spells out clause words as grammar, which must not pass for real clauses. With
  // no END the result is t.size(), so callers test the index again.
  if (t[i].text != "MACRO") return i;
  while (i < t.size() && t[i].text != "END") ++i;
  return i;
}

// The first pass: commas and LAST-UPDATED, edits that leave every other token
// where it is.
std::vector<Edit> small_repairs(std::string_view text, const std::vector<Token>& t, const Lines& lines,
                                std::vector<TextRepair>& repairs) {
  std::vector<Edit> edits;
  const std::vector<std::string> module = modules_of(t);
  for (std::size_t i = 0; i < t.size(); ++i) {
    i = past_macro(t, i);
    if (i >= t.size()) break;
    if (t[i].text == "IMPORTS") {
      // Items, each list ending in "FROM MODULE"; the list after a module name
      // needs no comma before it.
      enum class Last { none, item, comma, from, module } last = Last::none;
      std::size_t k = i + 1;
      // `last` is the kind of the token before. In "a b , FROM M c" a comma is put between a and
      // b, the one before FROM goes, and c is accepted after the module name M.
      for (; k < t.size() && t[k].text != ";"; ++k) {
        const std::string_view w = t[k].text;
        if (w == ",") {
          last = Last::comma;
        } else if (w == "FROM") {
          if (last == Last::comma) {
            std::size_t comma = k - 1;
            edits.push_back({t[comma].at, 1, ""});
            repairs.push_back({module[k], lines.of(t[comma].at), "a comma before FROM taken out of the imports"});
          }
          last = Last::from;
        } else if (w == "{" && last == Last::module) {
          while (k < t.size() && t[k].text != "}") ++k;  // the module's OID
        } else if (is_word(w)) {
          if (last == Last::from) {
            last = Last::module;
            continue;
          }
          if (last == Last::item) {
            edits.push_back({t[k - 1].end(), 0, ","});
            repairs.push_back({module[k], lines.of(t[k - 1].at),
                               "a comma put between " + std::string(t[k - 1].text) + " and " + std::string(w) +
                                   " in the imports"});
          }
          last = Last::item;
        }
      }
      // Leaves i on the semicolon, so the checks below do not see the imports.
      i = k;
      continue;
    }
    if (t[i].text == "," && i + 1 < t.size() && t[i + 1].text == "}") {
      edits.push_back({t[i].at, 1, ""});
      repairs.push_back({module[i], lines.of(t[i].at), "a comma before a closing brace taken out"});
      continue;
    }
    if (i + 1 < t.size() && t[i + 1].text == "MODULE-IDENTITY" && is_word(t[i].text)) {
      bool updated = false;
      std::size_t revision = 0;
      // Stops at the `::=` that ends the clauses. 0 can stand for no REVISION, since k starts at 2
      // or more.
      for (std::size_t k = i + 2; k < t.size() && t[k].text != "::="; ++k) {
        updated = updated || t[k].text == "LAST-UPDATED";
        if (revision == 0 && t[k].text == "REVISION") revision = k;
      }
      if (!updated) {
        // The newest revision's date where there is one.
        std::string date = "197001010000Z";
        if (revision != 0) {
          const std::size_t open = text.find('"', t[revision].end());
          const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
          // The difference counts the opening quote, so 14 allows 13 characters, the length of
          // "197001010000Z". A newline is refused because inserting it would shift the lines that
          // follow. When the test fails the default date stays.
          if (close != std::string_view::npos && close - open <= 14 && text.substr(open, close - open).find('\n') == std::string_view::npos) {
            date = std::string(text.substr(open + 1, close - open - 1));
          }
        }
        edits.push_back({t[i + 1].end(), 0, " LAST-UPDATED \"" + date + "\""});
        repairs.push_back({module[i], lines.of(t[i + 1].at),
                           "LAST-UPDATED \"" + date + "\" added to the MODULE-IDENTITY " + std::string(t[i].text)});
      }
    }
  }
  return edits;
}

// The clauses of an OBJECT-TYPE in their order (SMIv2's, which keeps SMIv1's).
int clause_rank(std::string_view w) {
  // Words that share a rank are alternatives, such as INDEX and AUGMENTS. The -1 below means the
  // word starts no clause.
  static constexpr std::array<std::pair<std::string_view, int>, 10> kRanks{{
      {"SYNTAX", 0},      {"UNITS", 1}, {"MAX-ACCESS", 2}, {"ACCESS", 2},   {"STATUS", 3},
      {"DESCRIPTION", 4}, {"REFERENCE", 5}, {"INDEX", 6}, {"AUGMENTS", 6}, {"DEFVAL", 7},
  }};
  for (const auto& [name, rank] : kRanks) {
    if (w == name) return rank;
  }
  return -1;
}

// The second pass: the clauses of each OBJECT-TYPE put in their order.
std::vector<Edit> clause_repairs(std::string_view text, const std::vector<Token>& t, const Lines& lines,
                                 std::vector<TextRepair>& repairs) {
  std::vector<Edit> edits;
  const std::vector<std::string> module = modules_of(t);
  bool in_imports = false;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    i = past_macro(t, i);
    if (i + 1 >= t.size()) break;
    if (t[i].text == "IMPORTS") in_imports = true;
    if (t[i].text == ";") in_imports = false;
    // This loop walks through the imports instead of jumping over them, so the flag keeps an
    // imported OBJECT-TYPE from being read as a definition.
    if (in_imports || t[i + 1].text != "OBJECT-TYPE" || !is_word(t[i].text)) continue;
    struct Clause {
      int rank;
      std::size_t at;
      std::string_view name;
    };
    std::vector<Clause> clauses;
    int depth = 0;
    std::size_t end = 0;
    std::size_t k = i + 2;
    for (; k < t.size(); ++k) {
      const std::string_view w = t[k].text;
      if (w == "{" || w == "(") ++depth;
      if (w == "}" || w == ")") --depth;
      // Clause words count only outside brackets, so a name in the braces of SYNTAX or DEFVAL
      // starts no clause.
      if (depth != 0) continue;
      if (w == "::=") {
        end = t[k].at;
        break;
      }
      if (const int rank = clause_rank(w); rank >= 0) clauses.push_back({rank, t[k].at, w});
    }
    // `end` is still 0 when no `::=` was found; the definition is then left as it is.
    if (end == 0 || clauses.empty()) continue;
    const Clause* early = nullptr;  // the clause that came before one it follows
    const Clause* late = nullptr;
    // Finds the first clause that follows one of higher rank. SYNTAX, ACCESS, DEFVAL, STATUS have
    // ranks 0, 2, 7, 3, so STATUS is late and DEFVAL early. This one pair is reported even if more
    // clauses move.
    for (std::size_t c = 1; c < clauses.size() && late == nullptr; ++c) {
      for (std::size_t b = 0; b < c; ++b) {
        if (clauses[b].rank > clauses[c].rank) {
          early = &clauses[b];
          late = &clauses[c];
          break;
        }
      }
    }
    if (late == nullptr) continue;
    std::vector<std::string_view> texts;
    for (std::size_t c = 0; c < clauses.size(); ++c) {
      // A clause reaches to the next clause word, or to `::=` for the last one, so comments in
      // between move with it.
      const std::size_t to = c + 1 < clauses.size() ? clauses[c + 1].at : end;
      texts.push_back(text.substr(clauses[c].at, to - clauses[c].at));
    }
    std::vector<std::size_t> order(clauses.size());
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
    // Stable, so clauses of equal rank keep the order they had.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return clauses[a].rank < clauses[b].rank; });
    std::string replaced;
    for (std::size_t c : order) {
      std::string_view piece = texts[c];
      // Each clause ends with the blank space that separated it from the next.
      const std::size_t kept = piece.find_last_not_of(" \t\r\n") + 1;
      replaced.append(piece.substr(0, kept));
      // Without a blank the piece could run into the next clause. Newlines are carried along, so
      // the lines after the definition keep their numbers.
      replaced.append(piece.substr(kept).empty() ? std::string_view(" ") : piece.substr(kept));
    }
    edits.push_back({clauses.front().at, end - clauses.front().at, replaced});
    repairs.push_back({module[i], lines.of(late->at),
                       std::string(late->name) + " put before " + std::string(early->name) + " in the OBJECT-TYPE " +
                           std::string(t[i].text)});
    i = k;
  }
  return edits;
}

}  // namespace

RepairedText repair_vendor_mistakes(std::string_view text) {
  RepairedText out;
  const Lines lines(text);
  std::vector<TextRepair> first;
  // Kept in a named string because the second pass's tokens are views into it.
  const std::string once = apply(text, small_repairs(text, tokens_of(text), lines, first));
  std::vector<TextRepair> second;
  out.text = apply(once, clause_repairs(once, tokens_of(once), Lines(once), second));
  out.repairs = std::move(first);
  out.repairs.insert(out.repairs.end(), second.begin(), second.end());
  // Line numbers from both passes agree, as the first adds no lines, so the lists can be merged by
  // line. On the same line, repairs of the first pass come first.
  std::stable_sort(out.repairs.begin(), out.repairs.end(),
                   [](const TextRepair& a, const TextRepair& b) { return a.line < b.line; });
  return out;
}

}  // namespace mib::detail
