// Where the host's time goes while the machine runs: the game's translated code, the BIOS's
// translated code, the fallback interpreter, the GPU and the SPU, and the rest (the dispatch
// loop, the scheduler, the other devices and whatever calls the machine). A benchmark turns
// the clock on around a run and reads the ticks each share got.
//
// The clock is read only where the running share changes: at the dispatcher's transitions
// into a tier (a game-text run, a BIOS row, an interpreted run), at the GPU's and the SPU's
// entry points, and where a long jump or a fiber switch lands. A nested scope of the share
// already running reads nothing; with the clock off a scope is one load and one branch.
// The ticks are the processor's time-stamp counter: shares are their ratios.
#pragma once

#include <x86intrin.h>

#include <cstdint>

enum class HostShare : uint8_t { machine, game, bios, interpreter, gpu, spu };
inline constexpr int kHostShareCount = 6;

struct HostShareClock {
    uint8_t on = 0;
    uint8_t current = 0;  // a HostShare
    uint64_t since = 0;   // the tick the current share began at
    uint64_t ticks[kHostShareCount] = {};
};
extern HostShareClock g_host_shares;

// Clears the ticks and starts the clock with the rest (machine) running.
void host_shares_start();
// Adds the running span to its share and stops the clock (the ticks stay).
void host_shares_stop();
// "machine", "game", "bios", "interpreter", "gpu", "spu".
const char* host_share_name(HostShare share);
// The ticks of one share, and of all (stopped or running: the running span counts).
uint64_t host_share_ticks(HostShare share);
uint64_t host_shares_total();

// Makes `to` the running share; returns the share that ran before.
[[gnu::always_inline]] inline HostShare host_share_switch(HostShare to)
{
    HostShareClock& c = g_host_shares;
    const uint8_t from = c.current;
    if (c.on == 0 || from == static_cast<uint8_t>(to)) [[likely]]
        return static_cast<HostShare>(from);
    const uint64_t now = __rdtsc();
    c.ticks[from] += now - c.since;
    c.since = now;
    c.current = static_cast<uint8_t>(to);
    return static_cast<HostShare>(from);
}

inline HostShare host_share_running()
{
    return static_cast<HostShare>(g_host_shares.current);
}

// A share for the extent of a block: the one before runs again at its end.
class HostShareScope {
public:
    [[gnu::always_inline]] explicit HostShareScope(HostShare share) : before_(host_share_switch(share)) {}
    [[gnu::always_inline]] ~HostShareScope() { host_share_switch(before_); }
    HostShareScope(const HostShareScope&) = delete;
    HostShareScope& operator=(const HostShareScope&) = delete;

private:
    HostShare before_;
};

// f() with `share` running while the clock runs; without it, f() alone, so that a hot path
// keeps its own shape and pays one load and one branch.
template <class F>
[[gnu::noinline]] auto host_share_run_timed(HostShare share, F& f)
{
    const HostShareScope scope(share);
    return f();
}

template <class F>
[[gnu::always_inline]] inline auto host_share_run(HostShare share, F&& f)
{
    if (g_host_shares.on == 0) [[likely]]
        return f();
    return host_share_run_timed(share, f);
}
