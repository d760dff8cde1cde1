/*
 * Gives each created fiber a ucontext and an mmap'd stack, and keeps the thread's own fiber and
 * the running one in thread-local pointers. A thread converts itself first, because a switch needs
 * a running fiber whose context it can save into. A switch records the target as current before it
 * swaps contexts, and fiber_start, which takes no arguments, finds its entry and parameter through
 * that pointer.
 */
#include "runtime/platform/host_fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define HOST_FIBER_ASAN 1
#else
#define HOST_FIBER_ASAN 0
#endif

struct HostFiber {
    ucontext_t context;
    void* mapping = nullptr;    // guard page + stack; null for a thread's own fiber
    size_t mapping_bytes = 0;
    void* stack_bottom = nullptr;
    size_t stack_bytes = 0;
    HostFiberEntry entry = nullptr;
    void* param = nullptr;
};

namespace {

thread_local HostFiber* t_thread_fiber = nullptr;
thread_local HostFiber* t_current = nullptr;

size_t page_bytes()
{
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

#if HOST_FIBER_ASAN
thread_local HostFiber* t_previous = nullptr;

// The sanitizer must be told which stack the code is on; a thread's own fiber learns its
// bounds the first time the thread switches away from it.
void asan_before_switch(void** fake_stack, HostFiber* from, HostFiber* to)
{
    t_previous = from;
    __sanitizer_start_switch_fiber(fake_stack, to->stack_bottom, to->stack_bytes);
}

void asan_after_switch(void* fake_stack)
{
    const void* from_bottom = nullptr;
    size_t from_bytes = 0;
    __sanitizer_finish_switch_fiber(fake_stack, &from_bottom, &from_bytes);
    // A null bottom marks a thread's own fiber that has not been measured yet; created fibers have
    // theirs from the start.
    if (t_previous != nullptr && t_previous->stack_bottom == nullptr) {
        t_previous->stack_bottom = const_cast<void*>(from_bottom);
        t_previous->stack_bytes = from_bytes;
    }
}
#endif

[[noreturn]] void fiber_start()
{
#if HOST_FIBER_ASAN
    // A first entry has no earlier fake stack to restore, hence null.
    asan_after_switch(nullptr);
#endif
    HostFiber* self = t_current;
    self->entry(self->param);
    // An entry that returns would end the whole thread (no successor context).
    std::fputs("durezavor: fatal: a host fiber's entry returned\n", stderr);
    std::abort();
}

} // namespace

HostFiber* host_fiber_convert_thread()
{
    if (t_thread_fiber != nullptr)
        return t_thread_fiber;
    HostFiber* fiber = new (std::nothrow) HostFiber{};
    if (fiber == nullptr)
        return nullptr;
    t_thread_fiber = fiber;
    t_current = fiber;
    return fiber;
}

HostFiber* host_fiber_current()
{
    return t_current;
}

HostFiber* host_fiber_create(size_t stack_bytes, HostFiberEntry entry, void* param)
{
    if (t_thread_fiber == nullptr || entry == nullptr)
        return nullptr;
    size_t page = page_bytes();
    // With 4096-byte pages, 10000 becomes 12288; a request of 0 rounds to 0 and is raised to one
    // page below.
    size_t stack = (stack_bytes + page - 1) / page * page;
    if (stack < page)
        stack = page;
    size_t total = stack + page;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // The lowest page stays unmapped for access: stacks grow down into it.
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return nullptr;
    }
    HostFiber* fiber = new (std::nothrow) HostFiber{};
    // makecontext may only modify a context that getcontext has filled in. The cleanup serves both
    // failures, since deleting null does nothing.
    if (fiber == nullptr || getcontext(&fiber->context) != 0) {
        delete fiber;
        munmap(mapping, total);
        return nullptr;
    }
    fiber->mapping = mapping;
    fiber->mapping_bytes = total;
    fiber->stack_bottom = static_cast<char*>(mapping) + page;
    fiber->stack_bytes = stack;
    fiber->entry = entry;
    fiber->param = param;
    fiber->context.uc_stack.ss_sp = fiber->stack_bottom;
    fiber->context.uc_stack.ss_size = stack;
    fiber->context.uc_link = nullptr;
    makecontext(&fiber->context, fiber_start, 0);
    return fiber;
}

void host_fiber_switch(HostFiber* to)
{
    HostFiber* from = t_current;
    if (to == nullptr || to == from || from == nullptr)
        return;
    t_current = to;
#if HOST_FIBER_ASAN
    void* fake_stack = nullptr;
    asan_before_switch(&fake_stack, from, to);
#endif
    // Comes back only when another switch resumes `from`; the locals are then the ones this fiber
    // left on its own stack.
    swapcontext(&from->context, &to->context);
#if HOST_FIBER_ASAN
    asan_after_switch(fake_stack);
#endif
}

void host_fiber_destroy(HostFiber* fiber)
{
    // Unmapping the running fiber's stack would pull it from under this very call, and the
    // thread's own fiber has no mapping to release.
    if (fiber == nullptr || fiber == t_thread_fiber || fiber == t_current)
        return;
    munmap(fiber->mapping, fiber->mapping_bytes);
    delete fiber;
}
