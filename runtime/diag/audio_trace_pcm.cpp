#include "runtime/diag/audio_trace_internal.h"

using namespace audio_trace;

void audio_trace_pcm(int tap, const int16_t* frames, int count)
{
    if (frames == nullptr || count <= 0 || tap < 0 || tap >= kAudioTaps)
        return;
    Tap& t = g_taps[tap];
    const uint64_t total = t.total.load(std::memory_order_relaxed);
    uint64_t nonzero = 0;
    uint64_t loud = 0;
    int32_t peak = t.peak.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        const int16_t l = frames[2 * i];
        const int16_t r = frames[2 * i + 1];
        int16_t* slot = t.samples[(total + uint64_t(i)) % kAudioTapFrames];
        slot[0] = l;
        slot[1] = r;
        const int32_t ml = l < 0 ? -int32_t(l) : int32_t(l);
        const int32_t mr = r < 0 ? -int32_t(r) : int32_t(r);
        const int32_t m = ml > mr ? ml : mr;
        nonzero += m > 0;
        loud += m > 256;
        if (m > peak)
            peak = m;
    }
    t.nonzero.fetch_add(nonzero, std::memory_order_relaxed);
    t.loud.fetch_add(loud, std::memory_order_relaxed);
    t.peak.store(peak, std::memory_order_relaxed);
    t.total.store(total + uint64_t(count), std::memory_order_release);
}
