// What the MDEC shows the debug server: a copy of its state record and its event trace.
// The views sit above the decoder (mdec_diag.cpp reads mdec_state()); the decoder itself
// never calls them.
#pragma once

#include "runtime/platform/psx_types.h"

struct MdecDebugState {
    u32 command, expected_halfwords, input_count, output_size, output_pos, output_depth, output_signed,
        output_bit15, busy, input_full, enable_dma_in, enable_dma_out, last_status, decode_macroblocks,
        decode_blocks, decode_stop_reason, decode_input_pos, decode_input_end, dma_in_words, dma_out_words,
        dma_read_underflows;
};
struct MdecTraceEvent {
    u64 seq;
    u32 frame, kind, value, command, input_count, expected_halfwords, output_size, output_pos, macroblocks,
        blocks, stop_reason, underruns;
};
static_assert(sizeof(MdecTraceEvent) == 56);
void mdec_debug_get_state(MdecDebugState* out);
u64 mdec_debug_get_event_total();
u32 mdec_debug_copy_events(u64 from, u64 to, MdecTraceEvent* out, u32 max);
void mdec_debug_clear();
