// Cooperative host fibers: execution contexts with their own stacks on one host thread,
// switched explicitly. Exactly one fiber of a thread runs at a time; a switch saves the
// running one and resumes the target where it last switched away (or at its entry).
//
// Built on ucontext (makecontext/swapcontext) with stacks of our own that carry a guard
// page below them, so an overflow faults instead of corrupting the heap.
#pragma once

#include <cstddef>

struct HostFiber;

using HostFiberEntry = void (*)(void* param);

// The calling thread's own fiber, made on the first call; later calls return the same one.
// Null only when the platform cannot make it.
HostFiber* host_fiber_convert_thread();
// The running fiber, or null while the thread was never converted.
HostFiber* host_fiber_current();
// A new fiber that runs entry(param) on its first switch-in, with a stack of at least
// stack_bytes (rounded up to whole pages). Null when the stack cannot be allocated or the
// thread was never converted. The entry must never return: it switches away for good.
HostFiber* host_fiber_create(size_t stack_bytes, HostFiberEntry entry, void* param);
// Suspends the running fiber and resumes `to` (nothing when `to` is the running fiber or
// null). Returns when some fiber switches back to this one.
void host_fiber_switch(HostFiber* to);
// Frees a fiber that is not running; null and the thread's own fiber are ignored.
void host_fiber_destroy(HostFiber* fiber);
