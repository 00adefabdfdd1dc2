/*
 * Keeps the walk options in an atomic; a walk reads them once at its start, so a change leaves a
 * running walk alone.
 */
#include "ops/walk_options.h"

#include <atomic>

namespace ops {
namespace {

std::atomic<bool> g_subtree_only{false};

}  // namespace

void set_walk_options(const WalkOptions& options) { g_subtree_only.store(options.subtree_only); }

WalkOptions walk_options() {
  WalkOptions options;
  options.subtree_only = g_subtree_only.load();
  return options;
}

}  // namespace ops
