#include "runtime/diag/audio_trace_internal.h"

using namespace audio_trace;

void audio_trace_event(u16 kind, i32 a, u32 b)
{
    switch (kind) {
    case 2:
        ++g_counters.pump_calls;
        if (b > g_counters.queue_hiwater)
            g_counters.queue_hiwater = b;
        if (b < g_counters.queue_lowater)
            g_counters.queue_lowater = b;
        break;
    case 3: ++g_counters.pump_skips; break;
    case 4: ++g_counters.underruns; break;
    case 5: ++g_counters.mutes; break;
    case 6: ++g_counters.unmutes; break;
    default: break;
    }
    g_events.append(AudioEvent{g_events.sequence(), g_taps[0].total.load(std::memory_order_relaxed),
                               g_counters.noted_frame, kind, 0, a, b});
}
