#include "ops/walk_observer.h"

#include <atomic>

namespace ops {
namespace {

std::atomic<WalkObserver> g_observer{nullptr};

}  // namespace

void set_walk_observer(WalkObserver observer) { g_observer.store(observer); }
WalkObserver walk_observer() { return g_observer.load(); }

}  // namespace ops
