// The command line's options, each defined once: its name, its value, its
// help, the group --help shows it in and what Tab completes after it. CLI11
// parses with the definitions; --help and the bash completion are written
// from them.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// What Tab offers as an option's value: nothing, the choices given, a file,
// a directory, or the first words of the lines (after the first) that the
// program prints for the command given as the choice ("devices list").
enum class Completion { kNothing, kChoices, kFile, kDirectory, kListedBy };

// A group of --help, in the order shown: a title and, under it, the text
// that introduces its options.
struct OptionGroup {
  std::string title;
  std::string intro;
};

// A line of --help that is no option (TYPE of a Set, say): a name and its text.
struct HelpNote {
  std::string name;
  std::string text;
};

// A command of its own, after the program's name: "devices add NAME ADDRESS
// [--port N] ...". Its options are named here; what they take is the
// command's own business (see OptionTable::parse_verb).
struct Verb {
  std::string command;              // "devices"
  std::string verb;                 // "add"
  std::string words;                // "NAME ADDRESS"
  std::vector<std::string> values;  // its options that take a value, with it: "--port N"
  std::vector<std::string> flags;   // its options that take none
  std::string help;
};

// The words and options of a verb, as given.
struct VerbWords {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> flags;
  const std::string* value(std::string_view name) const;
  bool has(std::string_view name) const;
};

// A command line the table cannot take: what() names the option, never a
// value (a value may be a secret typed in the wrong place).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OptionTable {
 public:
  // Takes the value as typed; answers why it is refused, or "" when it is taken.
  using Take = std::function<std::string(const std::string& value)>;

  explicit OptionTable(std::vector<OptionGroup> groups);
  ~OptionTable();
  OptionTable(const OptionTable&) = delete;
  OptionTable& operator=(const OptionTable&) = delete;

  // A name is "--name", or "-n,--name" with a short form. A group is its
  // index in the list given.
  // A flag; `count` counts how often it was given. `words`, when given,
  // names in --help the arguments that go with it as words of their own
  // (--compare A B), and `completion` is what Tab offers after it.
  void flag(std::string name, std::size_t group, std::string help, int& count, std::string words = {},
            Completion completion = Completion::kNothing);
  // An option with one value; given again, the last one holds.
  void value(std::string name, std::string value_name, std::size_t group, std::string help, Take take,
             Completion completion = Completion::kNothing, std::vector<std::string> choices = {});
  // An option that may be given again and again, each time with one value.
  void repeatable(std::string name, std::string value_name, std::size_t group, std::string help, Take take,
                  Completion completion = Completion::kNothing, std::vector<std::string> choices = {});
  // A line of the group's help before its options.
  void note(std::size_t group, HelpNote note);
  // A command of its own, shown after the groups under `verbs_title`.
  void verb(Verb verb);
  void verbs_title(std::string title);
  const Verb* find_verb(std::string_view command, std::string_view verb) const;
  // Parses the arguments after "COMMAND VERB" by the verb's options, as
  // parse() does (a value option given twice is a usage error too).
  static VerbWords parse_verb(const Verb& verb, std::vector<std::string> args);
  // The words that are no option, in order (ADDRESS, OID, ...).
  void words(std::vector<std::string>& target);

  // Parses args (after the program's name) into the targets and through the
  // takes. Throws UsageError: an option the table does not define, a value
  // missing or refused, a value given to a flag.
  void parse(std::vector<std::string> args);
  // Whether the option named so ("--port") was given.
  bool given(const std::string& name) const;

  // The text under the usage lines: each group and its options.
  std::string help_text(std::size_t width = 79) const;
  // A bash completion function for `program`.
  std::string bash_completion(std::string_view program) const;

 private:
  struct Entry {
    std::vector<std::string> names;  // as typed: "-h", "--help"
    std::string value_name;          // for a flag, the words that go with it
    std::size_t group;
    std::string help;
    Completion completion;
    std::vector<std::string> choices;
    bool takes_value;
  };

  const Entry* find(std::string_view typed) const;
  void add(const std::string& name, std::string value_name, std::size_t group, std::string help, Completion completion,
           std::vector<std::string> choices, bool takes_value);

  std::unique_ptr<CLI::App> app_;
  std::vector<OptionGroup> groups_;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::size_t, HelpNote>> notes_;
  std::vector<Verb> verbs_;
  std::string verbs_title_;
};

// `text` in lines of at most `width` characters, broken at spaces (a word
// longer than that stands alone); a line break in it starts a new line.
std::vector<std::string> wrap(std::string_view text, std::size_t width);

}  // namespace cli
