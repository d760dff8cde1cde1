/*
 * Adds each closed span of time-stamp ticks to its share's total, while the span still open is
 * worked out afresh at each read.
 */
#include "runtime/machine/host_shares.h"

HostShareClock g_host_shares;

void host_shares_start()
{
    HostShareClock& c = g_host_shares;
    for (uint64_t& t : c.ticks)
        t = 0;
    c.current = static_cast<uint8_t>(HostShare::machine);
    c.since = __rdtsc();
    c.on = 1;
}

void host_shares_stop()
{
    HostShareClock& c = g_host_shares;
    // A repeated stop would otherwise add the ticks since the first stop to the share.
    if (c.on == 0)
        return;
    const uint64_t now = __rdtsc();
    c.ticks[c.current] += now - c.since;
    c.since = now;
    c.on = 0;
}

const char* host_share_name(HostShare share)
{
    switch (share) {
    case HostShare::machine:
        return "machine";
    case HostShare::game:
        return "game";
    case HostShare::bios:
        return "bios";
    case HostShare::interpreter:
        return "interpreter";
    case HostShare::gpu:
        return "gpu";
    case HostShare::spu:
        return "spu";
    }
    return "?";
}

uint64_t host_share_ticks(HostShare share)
{
    const HostShareClock& c = g_host_shares;
    const int i = static_cast<int>(share);
    if (i < 0 || i >= kHostShareCount)
        return 0;
    uint64_t t = c.ticks[i];
    // With 100 ticks stored and a span begun 40 ticks ago this returns 140, and the stored 100
    // stays.
    if (c.on != 0 && c.current == i)
        t += __rdtsc() - c.since;
    return t;
}

uint64_t host_shares_total()
{
    uint64_t total = 0;
    // Only the running share adds an open span, so the sum counts it once.
    for (int i = 0; i < kHostShareCount; ++i)
        total += host_share_ticks(static_cast<HostShare>(i));
    return total;
}
