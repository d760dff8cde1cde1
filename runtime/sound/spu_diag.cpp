// The SPU's event ring (key on and off, block ends and loops, interrupts) and its read-outs.
#include <algorithm>

#include "runtime/platform/diag_ring.h"
#include "runtime/sound/spu.h"
#include "runtime/platform/psx_types.h"

namespace {

// 32 MiB in static storage: its pages are touched only as events arrive.
DiagRing<SpuEvent, kSpuEventRingSize> s_events;

} // namespace

void spu_diag_event_append(const SpuEvent& event)
{
    SpuEvent& e = *s_events.next();
    e = event;
    e.seq = s_events.sequence();
    s_events.commit();
}

u64 spu_event_total()
{
    return s_events.sequence();
}

u32 spu_event_get(SpuEvent* out, u32 count)
{
    if (!out || count == 0)
        return 0;
    const u32 n = std::min(count, s_events.size());
    const u64 first = s_events.sequence() - n;
    for (u32 j = 0; j < n; ++j)
        out[j] = *s_events.at(first + j);
    return n;
}

void spu_event_reset()
{
    s_events.clear();
}
