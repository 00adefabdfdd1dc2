/*
 * Holds the process-wide observers as atomics, so they can be set while workers read them. A walk
 * loads its observer once at its start; the binding observer is loaded anew for each line.
 */
#include "ops/walk_observer.h"

#include "ops/binding_observer.h"

#include <atomic>

namespace ops {
namespace {

std::atomic<WalkObserver> g_observer{nullptr};
std::atomic<BindingObserver> g_binding_observer{nullptr};

}  // namespace

void set_walk_observer(WalkObserver observer) { g_observer.store(observer); }
WalkObserver walk_observer() { return g_observer.load(); }

void set_binding_observer(BindingObserver observer) { g_binding_observer.store(observer); }
BindingObserver binding_observer() { return g_binding_observer.load(); }

}  // namespace ops
