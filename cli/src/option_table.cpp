/*
 * Holds a program's options in one table and derives the parsing, the help text and the bash
 * completion from it. Each option is registered twice: with CLI11, which parses it, and in
 * entries_, which the help and completion are written from. Values reach the caller through the
 * take functions while parse() runs; flags and positional words go into variables the caller owns.
 * Options must therefore be added before parse() is called. Verbs are kept apart from the options,
 * and parse_verb() builds a small table of its own for one of them.
 */
#include "cli/option_table.h"

#include <algorithm>
#include <utility>

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// Where the help of an option starts, and the longest name and value that
// still fit before it.
constexpr std::size_t kHelpColumn = 29;

// "-p,--port" gives two names. find() gives npos after the last comma, which min() turns into the
// end of the text; start then passes the end and the loop stops. An empty text gives one empty
// name.
std::vector<std::string> split_names(const std::string& names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    out.push_back(names.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// "--port" of a verb's "--port N".
std::string option_name(const std::string& value) { return value.substr(0, value.find(' ')); }

std::string joined(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += between;
    out += w;
  }
  return out;
}

// A take as CLI11's check: CLI11 puts the option's name before a refusal
// ("--port: not an accepted value").
CLI::Validator taking(const OptionTable::Take& take) {
  // A take returns an empty string to accept a value and a message to refuse it, which is what
  // CLI11 expects of a check. It is copied into the validator, so whatever it refers to must live
  // until the parse is over.
  return CLI::Validator([take](std::string& value) { return take(value); }, "", "");
}

}  // namespace

// Breaks at spaces and at each '\n'. With width 10, "alpha beta gamma" gives "alpha beta", exactly
// 10, and "gamma". Width is counted in bytes. A word longer than the width is not cut but stands
// on a line of its own, and an empty text gives one empty line.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Words are parted by one space each: two spaces in a row ("Oid  Value")
    // stay two, unless a line breaks there.
    std::string line;
    for (std::size_t word = start; word <= end;) {
      const std::size_t after = std::min(text.find(' ', word), end);
      const std::string_view w = text.substr(word, after - word);
      word = after + 1;
      // Spaces at the start of a line vanish here, since an empty word leaves the line empty. A
      // line that is not empty thus starts with a word, and stripping its trailing spaces below
      // cannot empty it.
      if (line.empty()) {
        line = w;
      } else if (line.size() + 1 + w.size() > width) {
        while (line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
        line = w;
      } else {
        line += ' ';
        line += w;
      }
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

OptionTable::OptionTable(std::vector<OptionGroup> groups)
    : app_(std::make_unique<CLI::App>()), groups_(std::move(groups)) {
  // --help and --version are options of the table like any other, but the
  // caller answers them before anything is parsed.
  app_->set_help_flag();
  // Unknown options are collected and named by parse(), never echoed whole.
  app_->allow_extras();
}

// Defined here, where CLI::App is a complete type, as the unique_ptr needs to delete it.
OptionTable::~OptionTable() = default;

// Records what the help and completion need. Entries appear there in the order they were added.
// group is an index into groups_; the help shows nothing for an index past its end.
void OptionTable::add(const std::string& name, std::string value_name, std::size_t group, std::string help,
                      Completion completion, std::vector<std::string> choices, bool takes_value) {
  entries_.push_back(
      {split_names(name), std::move(value_name), group, std::move(help), completion, std::move(choices), takes_value});
}

// CLI11 keeps a reference to count and writes to it during the parse, so the variable must outlive
// that. words is text shown after the name in the help; the flag itself takes no value.
void OptionTable::flag(std::string name, std::size_t group, std::string help, int& count, std::string words,
                       Completion completion) {
  app_->add_flag(name, count);
  add(name, std::move(words), group, std::move(help), completion, {}, false);
}

// No variable is bound: the take is what receives the value. Given more than once, the last one
// counts.
void OptionTable::value(std::string name, std::string value_name, std::size_t group, std::string help, Take take,
                        Completion completion, std::vector<std::string> choices) {
  app_->add_option(name)
      ->type_size(1)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->check(taking(take));
  add(name, std::move(value_name), group, std::move(help), completion, std::move(choices), true);
}

// Each occurrence takes exactly one value. Without allow_extra_args(false) the option would also
// swallow the words after it, which are meant to stay positional.
void OptionTable::repeatable(std::string name, std::string value_name, std::size_t group, std::string help,
                             Take take, Completion completion, std::vector<std::string> choices) {
  app_->add_option(name)
      ->type_size(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(taking(take));
  add(name, std::move(value_name), group, std::move(help), completion, std::move(choices), true);
}

void OptionTable::note(std::size_t group, HelpNote note) { notes_.emplace_back(group, std::move(note)); }

void OptionTable::verb(Verb verb) { verbs_.push_back(std::move(verb)); }

void OptionTable::verbs_title(std::string title) { verbs_title_ = std::move(title); }

// The pointer leads into verbs_, so a later verb() call may invalidate it.
const Verb* OptionTable::find_verb(std::string_view command, std::string_view verb) const {
  for (const Verb& v : verbs_) {
    if (v.command == command && v.verb == verb) return &v;
  }
  return nullptr;
}

// nullptr means the option was not given, which differs from one given with an empty value.
const std::string* VerbWords::value(std::string_view name) const {
  for (const auto& [n, v] : values) {
    if (n == name) return &v;
  }
  return nullptr;
}

bool VerbWords::has(std::string_view name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }

// Parses a verb's arguments with a table made for this call, so a verb gets the same rules and
// messages as the main options. A wrong argument leaves as the UsageError that parse() throws.
VerbWords OptionTable::parse_verb(const Verb& verb, std::vector<std::string> args) {
  VerbWords words;
  OptionTable table({{verb.command + " " + verb.verb, ""}});
  for (const std::string& value : verb.values) {
    const std::string name = option_name(value);
    // Registered as repeatable so that a second occurrence is refused as given twice; value()
    // would let the last one win without a word.
    table.repeatable(name, "VALUE", 0, "", [&words, name](const std::string& raw) -> std::string {
      if (words.value(name) != nullptr) return "is given twice";
      words.values.emplace_back(name, raw);
      return {};
    });
  }
  // Sized before the loop, because each flag() call stores a reference to an element and a growing
  // vector would move them.
  std::vector<int> counts(verb.flags.size(), 0);
  for (std::size_t i = 0; i < verb.flags.size(); ++i) table.flag(verb.flags[i], 0, "", counts[i]);
  table.words(words.positional);
  table.parse(std::move(args));
  for (std::size_t i = 0; i < verb.flags.size(); ++i) {
    if (counts[i] > 0) words.flags.push_back(verb.flags[i]);
  }
  return words;
}

void OptionTable::words(std::vector<std::string>& target) { app_->add_option("words", target); }

const OptionTable::Entry* OptionTable::find(std::string_view typed) const {
  for (const Entry& e : entries_) {
    if (std::find(e.names.begin(), e.names.end(), typed) != e.names.end()) return &e;
  }
  return nullptr;
}

// Prepares the arguments, lets CLI11 parse them and turns its exceptions into UsageError with the
// program's own wording. Options it does not know are looked for at the end, and the first one
// found is reported.
void OptionTable::parse(std::vector<std::string> args) {
  // "--name=" gives an option an empty value, not the next argument, and a
  // flag takes no value at all.
  std::vector<std::string> split;
  split.reserve(args.size() + 1);
  bool options_done = false;
  for (std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    // Passed on as it stands: everything after "--", anything that does not start with two dashes,
    // and options without '='.
    if (options_done || arg.rfind("--", 0) != 0 || equals == std::string::npos) {
      options_done = options_done || arg == "--";
      split.push_back(std::move(arg));
      continue;
    }
    const std::string name = arg.substr(0, equals);
    const Entry* entry = find(name);
    // An unknown option is let through here even with a value; the loop over the remaining
    // arguments names it.
    if (entry != nullptr && !entry->takes_value) throw UsageError(name + " takes no value");
    if (entry != nullptr && equals + 1 == arg.size()) {
      // "--context=" becomes "--context" and an empty argument, which CLI11 then takes as the
      // value.
      split.push_back(name);
      split.emplace_back();
      continue;
    }
    split.push_back(std::move(arg));
  }
  std::reverse(split.begin(), split.end());  // as CLI11 takes them
  try {
    // ArgumentMismatch and ValidationError derive from ParseError, so their handlers have to stand
    // before the general one.
    app_->parse(split);
  } catch (const CLI::ArgumentMismatch& e) {
    // Only an option at the end of the line misses its value: CLI11 takes
    // the next argument whatever it looks like. Its message starts with the
    // option's name.
    const std::string what = e.what();
    throw UsageError(what.substr(0, what.find(':')) + " needs a value");
  } catch (const CLI::ValidationError& e) {
    throw UsageError(e.what());  // "--port: not an accepted value"
  } catch (const CLI::ParseError&) {
    throw UsageError("the arguments could not be read");
  }
  for (const std::string& extra : app_->remaining()) {
    // What is left also holds positional words when words() was not called; those, and a lone "-",
    // are not reported here.
    if (extra == "--" || extra.size() < 2 || extra[0] != '-') continue;
    // A short option is named by its letter alone: what follows it may be a
    // value in another tool's style, such as -cCOMMUNITY.
    const std::string_view name = std::string_view(extra).substr(0, std::min(extra.find('='), extra.size()));
    // The value is left out of the message: "--prot=99" is reported as --prot, and "-cabc" as -c.
    throw UsageError("unknown option " + std::string(name.substr(0, name[1] == '-' ? name.size() : 2)));
  }
}

// The name must be one that was added: CLI11 throws for an option it does not hold.
bool OptionTable::given(const std::string& name) const { return app_->count(name) > 0; }

// Writes the groups in order, each with its notes before its options, and then the verbs. width
// must be greater than kHelpColumn, as the difference is unsigned and would wrap round to a huge
// number.
std::string OptionTable::help_text(std::size_t width) const {
  std::string out;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const OptionGroup& group = groups_[g];
    if (g > 0) out += '\n';
    const std::string heading = group.intro.empty() ? group.title + ":" : group.title + " (" + group.intro + "):";
    for (const std::string& line : wrap(heading, width)) out += line + '\n';
    const auto item = [&](const std::string& name, const std::string& text) {
      std::string left = "  " + name;
      const std::vector<std::string> lines = wrap(text, width - kHelpColumn);
      // A name part of up to 28 characters shares its line with the help, which leaves at least
      // one space before column 29. A longer one gets a line to itself.
      if (left.size() + 1 > kHelpColumn) {
        out += left + '\n';
        left.clear();
      }
      for (const std::string& line : lines) {
        // Pads the name on the first line. left is empty after that, so the following lines are
        // indented by the full column.
        left.resize(kHelpColumn, ' ');
        out += left + line + '\n';
        left.clear();
      }
    };
    for (const auto& [note_group, n] : notes_) {
      if (note_group == g) item(n.name, n.text);
    }
    for (const Entry& e : entries_) {
      if (e.group != g) continue;
      std::string name = joined(e.names, ", ");
      if (!e.value_name.empty()) name += " " + e.value_name;
      item(name, e.help);
    }
  }
  if (verbs_.empty()) return out;
  out += '\n';
  for (const std::string& line : wrap(verbs_title_ + ":", width)) out += line + '\n';
  for (const Verb& v : verbs_) {
    // An option and its value stay on one line: parted by \x01 while wrapped.
    std::string synopsis = v.command + " " + v.verb;
    if (!v.words.empty()) synopsis += " " + v.words;
    for (const std::string& value : v.values) {
      std::string option = value;
      std::replace(option.begin(), option.end(), ' ', '\x01');
      synopsis += " [" + option + "]";
    }
    for (const std::string& name : v.flags) synopsis += " [" + name + "]";
    std::string indent = "  ";
    // The room kept free is that of the deeper indent, 8 spaces, which the second and later lines
    // get. The copy of each line is needed because it is changed back below.
    for (std::string line : wrap(synopsis, width - 8)) {
      std::replace(line.begin(), line.end(), '\x01', ' ');
      out += indent + line + '\n';
      indent = "        ";
    }
    for (const std::string& line : wrap(v.help, width - kHelpColumn)) out += std::string(kHelpColumn, ' ') + line + '\n';
  }
  return out;
}

// Sorts the options by the kind of value they take, then writes a shell function in this order:
// what follows an option that takes a value, then the commands and verbs, then the names of all
// options. Each matching step returns, so the order decides which offer wins.
std::string OptionTable::bash_completion(std::string_view program) const {
  std::string function = "_";
  // "snmp-browser-cli" gives the function name "_snmp_browser_cli".
  for (char c : program) function += (c == '-' ? '_' : c);
  std::vector<std::string> files, directories, own_values, every;
  std::string choices;
  for (const Entry& e : entries_) {
    for (const std::string& n : e.names) every.push_back(n);
    // Joined with " | ", an option's names form one pattern of a shell case, so the short and long
    // names act alike.
    const std::string names = joined(e.names, " | ");
    switch (e.completion) {
      case Completion::kChoices:
        // The words stand in single quotes in the script, so a choice must not hold a single
        // quote, and one with a space would be offered as two words.
        choices += "    " + names + ")\n      mapfile -t COMPREPLY < <(compgen -W '" + joined(e.choices, " ") +
                   "' -- \"$cur\")\n      return\n      ;;\n";
        break;
      case Completion::kFile:
        files.push_back(names);
        break;
      case Completion::kDirectory:
        directories.push_back(names);
        break;
      case Completion::kListedBy:
        // Here the first choice holds the arguments with which the program lists the values. The
        // completion runs it, skips the heading line and empty lines, and offers the first column
        // of the rest.
        choices += "    " + names + ")\n      mapfile -t COMPREPLY < <(compgen -W \"$(" + std::string(program) + " " +
                   (e.choices.empty() ? std::string() : e.choices.front()) +
                   " 2>/dev/null | awk 'NR > 1 && NF { print $1 }')\" -- \"$cur\")\n      return\n      ;;\n";
        break;
      case Completion::kNothing:
        // These options need a case of their own that offers nothing; otherwise the word after
        // them would be completed as if no value were due. A flag needs none.
        if (e.takes_value) own_values.push_back(names);
        break;
    }
  }
  // With -s, _init_completion splits "--name=value", so the cases on $prev serve that form as
  // well. After them, "$split && return" ends the completion for an option that has no case.
  std::string out =
      "# Bash completion for " + std::string(program) +
      ", written by the build from the program's own\n"
      "# option definitions: its options, the values of the options that take a\n"
      "# fixed list, file names for the file options and directories for the\n"
      "# directory options.\n\n" +
      function +
      "() {\n"
      "  local cur prev words cword split\n"
      "  _init_completion -s || return\n\n"
      "  case $prev in\n" +
      choices;
  // Written only when there are names, since a case pattern without any text is a syntax error in
  // bash.
  if (!files.empty()) out += "    " + joined(files, " | ") + ")\n      _filedir\n      return\n      ;;\n";
  if (!directories.empty()) out += "    " + joined(directories, " | ") + ")\n      _filedir -d\n      return\n      ;;\n";
  // The verbs' options that the table does not define take a value of the
  // user's own too.
  std::vector<std::string> commands;
  for (const Verb& v : verbs_) {
    if (std::find(commands.begin(), commands.end(), v.command) == commands.end()) commands.push_back(v.command);
    for (const std::string& value : v.values) {
      const std::string name = option_name(value);
      // Options of the table already have their place above, and two verbs may share an option, so
      // both are checked before it is added.
      if (find(name) == nullptr && std::find(own_values.begin(), own_values.end(), name) == own_values.end())
        own_values.push_back(name);
    }
  }
  if (!own_values.empty()) {
    out += "    " + joined(own_values, " | ") +
           ")\n      # A value of the user's own: nothing to offer.\n      return\n      ;;\n";
  }
  out += "  esac\n"
         "  $split && return\n\n";
  if (!verbs_.empty()) {
    // cword 1 is the first word after the program's name. The commands are offered there unless a
    // dash has been typed, in which case the completion goes on to the option names.
    out += "  # The commands of their own, their verbs and the verbs' options.\n"
           "  if [[ $cword -eq 1 && $cur != -* ]]; then\n"
           "    mapfile -t COMPREPLY < <(compgen -W '" +
           joined(commands, " ") +
           "' -- \"$cur\")\n"
           "    return\n"
           "  fi\n"
           "  case ${words[1]} in\n";
    // One case for each command, with a case for each of its verbs inside. The second word
    // completes to a verb, later ones only to that verb's options. The case always returns, so the
    // main options are not offered after a command.
    for (const std::string& command : commands) {
      std::vector<std::string> verbs;
      std::string verb_options;
      for (const Verb& v : verbs_) {
        if (v.command != command) continue;
        verbs.push_back(v.verb);
        std::vector<std::string> options;
        for (const std::string& value : v.values) options.push_back(option_name(value));
        options.insert(options.end(), v.flags.begin(), v.flags.end());
        verb_options += "        " + v.verb + ") mapfile -t COMPREPLY < <(compgen -W '" + joined(options, " ") +
                        "' -- \"$cur\") ;;\n";
      }
      out += "    " + command +
             ")\n"
             "      if [[ $cword -eq 2 ]]; then\n"
             "        mapfile -t COMPREPLY < <(compgen -W '" +
             joined(verbs, " ") +
             "' -- \"$cur\")\n"
             "      elif [[ $cur == -* ]]; then\n"
             "        case ${words[2]} in\n" +
             verb_options +
             "        esac\n"
             "      fi\n"
             "      return\n"
             "      ;;\n";
    }
    out += "  esac\n\n";
  }
  // Reached when nothing above has returned: a word that starts with a dash completes to any
  // option name in the table.
  out += ""
         "  if [[ $cur == -* ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W '" +
         joined(every, " ") +
         "' -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "}\n"
         "complete -F " +
         function + " " + std::string(program) + "\n";
  return out;
}

}  // namespace cli
