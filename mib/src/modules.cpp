/*
 * Gathers a store's sources, nodes and problems into one summary per module, and turns a summary
 * or a problem into a line of text. In list_modules the order of the passes matters: problems find
 * their module through the maps that the earlier passes fill. module_state later tells repairs
 * from other warnings by their message prefix alone.
 */
#include "mib/modules.h"

#include <map>

namespace mib {

ModuleList list_modules(const Store& store) {
  std::map<std::string, ModuleSummary> by_name;
  std::map<std::string, std::string> first_of_file;  // file -> its first module read
  for (const ModuleSource& s : store.sources()) {
    ModuleSummary& m = by_name[s.module];
    if (!m.name.empty()) continue;  // read from an earlier file
    m.name = s.module;
    m.file = s.file;
    first_of_file.emplace(s.file, s.module);
  }
  // A module's nodes mostly come one after another: look it up once a run.
  ModuleSummary* last = nullptr;
  for (const Node* n : store.every_node()) {
    if (last == nullptr || last->name != n->module) {
      // The pointer stays valid through later insertions, since std::map never moves its elements.
      last = &by_name[n->module];
      if (last->name.empty()) last->name = n->module;  // built in
    }
    ++last->objects;
  }

  ModuleList list;
  for (const Problem& p : store.problems()) {
    ModuleSummary* owner = nullptr;
    if (p.kind == ProblemKind::warning) {
      if (!p.module.empty()) {
        const auto it = by_name.find(p.module);
        // A warning that names a different file from the one the module was read from finds no
        // owner and is listed as a failure.
        if (it != by_name.end() && (p.file.empty() || it->second.file == p.file)) owner = &it->second;
      } else if (const auto f = first_of_file.find(p.file); f != first_of_file.end() && !p.file.empty()) {
        owner = &by_name[f->second];
      }
    }
    if (owner != nullptr && p.message.rfind(owner->name + " read in part: ", 0) == 0) {
      // Goes into both the summary and the failures, and is not counted as a warning.
      owner->read_in_part = p;
      list.failures.push_back(p);
    } else if (owner != nullptr) {
      owner->warnings.push_back(p);
      ++list.warnings;
    } else {
      list.failures.push_back(p);
    }
  }
  list.modules.reserve(by_name.size());
  for (auto& [name, m] : by_name) list.modules.push_back(std::move(m));
  return list;
}

std::string module_state(const ModuleSummary& module) {
  std::size_t repairs = 0;
  // Three warnings of which one is a repair give "loaded with repairs and 2 warnings".
  for (const Problem& p : module.warnings) repairs += p.message.rfind(module.name + " repaired: ", 0) == 0;
  const std::size_t n = module.warnings.size() - repairs;
  std::string state = module.read_in_part ? "loaded in part" : "loaded";
  if (n == 0 && repairs == 0) return state;
  state += module.read_in_part ? ", with " : " with ";
  if (repairs != 0) state += n == 0 ? "repairs" : "repairs and ";
  if (n != 0) state += std::to_string(n) + (n == 1 ? " warning" : " warnings");
  return state;
}

std::string problem_line(const Problem& problem) {
  std::string text;
  if (!problem.file.empty()) {
    text = problem.file;
    if (problem.line > 0) text += ":" + std::to_string(problem.line);
    text += ": ";
  }
  return text + problem.message;
}

}  // namespace mib
