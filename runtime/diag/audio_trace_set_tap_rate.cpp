#include "runtime/diag/audio_trace_internal.h"

void audio_trace_set_tap_rate(int tap, int32_t rate)
{
    if (tap < 0 || tap >= kAudioTaps || rate == 0)
        return;
    audio_trace::g_tap_rate[tap] = rate;
}
