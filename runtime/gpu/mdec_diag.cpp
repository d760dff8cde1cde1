// The decoder's debug-server views: its state record and its event ring (which nothing
// records into in this build, so the server always sees it empty; it starts empty, so the
// decoder's start-up has nothing to clear).
#include "runtime/gpu/mdec_diag.h"

#include <algorithm>

#include "runtime/gpu/mdec.h"
#include "runtime/platform/diag_ring.h"

namespace {

DiagRing<MdecTraceEvent, 4096> mdec_trace;

} // namespace

void mdec_debug_get_state(MdecDebugState* out)
{
    if (!out)
        return;
    const MdecState& m = mdec_state();
    *out = MdecDebugState{m.command,          m.expected_halfwords, m.input_count,     m.output_size,
                          m.output_pos,       m.output_depth,       m.output_signed,   m.output_bit15,
                          m.busy,             m.input_full,         m.enable_dma_in,   m.enable_dma_out,
                          m.last_status,      m.decode_macroblocks, m.decode_blocks,   m.decode_stop_reason,
                          m.decode_input_pos, m.decode_input_end,   m.dma_in_words,    m.dma_out_words,
                          m.dma_read_underflows};
}

u64 mdec_debug_get_event_total()
{
    return mdec_trace.sequence();
}

u32 mdec_debug_copy_events(u64 from, u64 to, MdecTraceEvent* out, u32 max)
{
    if (!out || max == 0)
        return 0;
    from = std::max(from, mdec_trace.oldest());
    to = std::min(to, mdec_trace.sequence());
    u32 copied = 0;
    for (u64 seq = from; seq < to && copied < max; ++seq)
        out[copied++] = *mdec_trace.at(seq);
    return copied;
}

void mdec_debug_clear()
{
    mdec_trace.clear();
}
