/*
 * Keeps the request in two lock-free atomics, the signal's number and a flag.
 */
#include "runtime/platform/host_exit_request.h"

namespace {

std::atomic<int> s_signal{0};
std::atomic<bool> s_requested{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the request is written from a signal handler");

} // namespace

void host_exit_request(int signal_number)
{
    int none = 0;
    // Succeeds only while the number is still 0, so a later signal cannot overwrite the first.
    s_signal.compare_exchange_strong(none, signal_number);
    s_requested.store(true, std::memory_order_release);
}

int host_exit_requested()
{
    return s_signal.load(std::memory_order_acquire);
}

const std::atomic<bool>* host_exit_flag()
{
    return &s_requested;
}
