// The dispatch ring: nothing records into it, so its count stays 0.
#include "runtime/diag/crash_trace.h"

namespace {
u32 s_dispatch_ring[65536];
}

u64 crash_trace_dispatch_seq_get()
{
    return 0;
}

u32 crash_trace_dispatch_ring_get(u32 index)
{
    return s_dispatch_ring[index % 65536];
}
