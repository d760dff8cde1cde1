#include "runtime/diag/audio_trace_internal.h"

void audio_trace_note_frame(uint64_t frame)
{
    audio_trace::g_counters.noted_frame = uint32_t(frame);
}
