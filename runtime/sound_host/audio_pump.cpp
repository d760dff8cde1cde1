/*
 * Converts elapsed guest cycles into SPU frames and carries them to the host device. A pump first
 * picks a destination, then settles the cycle baseline, renders whole frames into the shared
 * buffer and, when they are to be heard, scales them for fade and volume before pushing or queuing
 * them. In ring mode the callback drains on SDL's thread what the guest thread pushes, with the
 * device lock keeping the two apart. The baseline, the carried cycles and the underrun marks
 * persist between pumps.
 */
#include "runtime/sound_host/audio_pump.h"

#include <algorithm>
#include <cstring>

#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/host_env.h"
#include "runtime/sound_host/host_volume.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/platform/psx_types.h"
#include "runtime/diag/trace/diag_entries.h"

u32 sdl_audio_device = 0;
RabRing s_drc{};
std::atomic<bool> s_drc_ready{false};
i16 sdl_audio_buf[kAudioPumpMaxFrames * 2];

i32 sdl_audio_fadein_left = 0;
i32 g_audio_cycle_resync = 0;
i32 g_audio_unmute_resync = 0;
i32 s_audio_gate = 0;

u64 g_turbo_audio_sink_frames = 0;
u64 g_legacy_underruns = 0;

namespace {

// Audio trace kinds.
constexpr u16 kTracePump = 2;
constexpr u16 kTraceLegacyOverLimit = 3;
constexpr u16 kTraceUnderrun = 4;
constexpr u16 kTraceSink = 10;
constexpr int kTapHostOutput = 2;

u64 last_cycles = 0;
u64 cycle_carry = 0;
bool had_audio = false;           // legacy: something was queued before
u64 prev_underruns = 0;      // ring: underrun frames already reported

// Discarded frames are still rendered, so the SPU's time keeps up with the guest while nothing is
// heard.
enum class Route { kDiscard, kDeliver };

// Step 1: where this pump's frames go, with the underrun bookkeeping of each mode.
Route choose_route(bool sink, u32* trace_aux)
{
    *trace_aux = 0;
    if (sink || sdl_audio_device == 0)
        return Route::kDiscard;
    if (audio_legacy_mode()) {
        const u32 queued = psx_sdl_audio_queued_size(sdl_audio_device);
        *trace_aux = queued;
        // Skipping the queue while more than 200 ms is waiting lets the device catch up instead of
        // letting the delay grow.
        if (queued > kAudioLegacyQueueLimit) {
            g_diag_entries.audio_trace_event(kTraceLegacyOverLimit, i32(queued), 0);
            return Route::kDiscard;
        }
        // An empty queue counts as an underrun only after something was queued, so the first pump
        // on a new device is not reported.
        if (queued == 0 && had_audio) {
            ++g_legacy_underruns;
            g_diag_entries.audio_trace_event(kTraceUnderrun, i32(g_legacy_underruns), 0);
        }
        return Route::kDeliver;
    }
    if (!s_drc_ready.load())
        return Route::kDiscard;
    *trace_aux = u32(rab_fill_ms(&s_drc));
    RabStats stats;
    rab_get_stats(&s_drc, &stats);
    // Underruns gathered while the output was muted or resynchronising are absorbed into the
    // baseline; otherwise the next pump would report them as fresh ones.
    if (g_audio_unmute_resync) {
        prev_underruns = stats.underrun_frames;
        g_audio_unmute_resync = 0;
    } else if (stats.underrun_frames > prev_underruns) {
        g_diag_entries.audio_trace_event(kTraceUnderrun, i32(stats.underrun_frames - prev_underruns), 1);
        prev_underruns = stats.underrun_frames;
    }
    return Route::kDeliver;
}

// Frames that follow an unmute ramp up from where the last fade left off.
void apply_fade_in(i16* frames, i32 count)
{
    const i32 m = sdl_audio_fadein_left;
    if (m <= 0)
        return;
    const i32 k = std::min(m, count);
    // The gain follows from the frames still to fade, so a ramp continues across pumps. With 1,764
    // left and 735 frames here it runs from 0 to about 0.417, and the next pump, with 1,029 left,
    // starts at that same 0.417.
    const float g0 = 1.0f - float(m) / float(kAudioFadeFrames);
    const float g1 = 1.0f - float(m - k) / float(kAudioFadeFrames);
    for (i32 j = 0; j < k; ++j) {
        const float g = g0 + float(j) * (g1 - g0) / float(k);
        frames[2 * j] = i16(float(frames[2 * j]) * g);
        frames[2 * j + 1] = i16(float(frames[2 * j + 1]) * g);
    }
    sdl_audio_fadein_left = m - k;
}

void apply_volume(i16* frames, i32 count)
{
    const int volume = host_volume_get();
    if (volume >= 100)
        return;
    // The product is formed in 32 bits and the division truncates toward zero: -101 at volume 50
    // becomes -50.
    for (i32 i = 0; i < 2 * count; ++i)
        frames[i] = i16(i32(frames[i]) * volume / 100);
}

} // namespace

bool audio_legacy_mode()
{
    // Held in a static so that the opening, the pump and the shutdown all see the same mode.
    static const bool legacy = host_env_flag("DUREZAVOR_AUDIO_LEGACY");
    return legacy;
}

void sdl_audio_pump(bool sink)
{
    u32 trace_aux = 0;
    const Route route = choose_route(sink, &trace_aux);
    const u64 now = psx_cycle_count;

    // Cycles counted across a state load are not elapsed time, so this pump renders nothing and
    // just takes the current count as its baseline.
    if (g_audio_cycle_resync) {
        last_cycles = now;
        cycle_carry = 0;
        g_audio_cycle_resync = 0;
        if (audio_legacy_mode() && sdl_audio_device != 0)
            psx_sdl_audio_clear(sdl_audio_device);
        else
            g_audio_unmute_resync = 1;
        return;
    }

    // A clock behind the baseline (the machine was reset under the pump) restarts the
    // baseline rather than wrapping into a huge burst.
    u64 total = 0;
    // A baseline of 0 means none has been taken yet: the first pump after a reset sets it and
    // renders nothing.
    if (last_cycles != 0 && now >= last_cycles)
        total = cycle_carry + (now - last_cycles);
    last_cycles = now;
    u64 frames = total / kAudioCyclesPerFrame;
    // Keeping the remainder stops the rate from drifting. 2,000 cycles give 2 frames and carry
    // 464; another 400 then make 864, which is 1 frame with 96 carried.
    cycle_carry = total % kAudioCyclesPerFrame;
    if (frames == 0)
        return;

    if (frames > u64(kAudioPumpMaxFrames)) {
        // A long stall: play the latest 2,048 frames' worth and let the rest go silent.
        cycle_carry = 0;
        frames = kAudioPumpMaxFrames;
    }
    const i32 n = i32(frames);
    g_diag_entries.audio_trace_event(kTracePump, n, trace_aux);
    spu_render(sdl_audio_buf, n);
    if (sink) {
        g_turbo_audio_sink_frames += u64(n);
        g_diag_entries.audio_trace_event(kTraceSink, n, 0);
    }
    if (route == Route::kDiscard)
        return;

    apply_fade_in(sdl_audio_buf, n);
    apply_volume(sdl_audio_buf, n);

    if (audio_legacy_mode()) {
        g_diag_entries.audio_trace_pcm(kTapHostOutput, sdl_audio_buf, n);
        psx_sdl_audio_queue(sdl_audio_device, sdl_audio_buf, u32(n) * 4);
        had_audio = true;
    } else {
        // rab_push may move the read position that rab_pull also loads and stores, so the callback
        // must stay out until the push is complete.
        psx_sdl_audio_lock(sdl_audio_device);
        rab_push(&s_drc, sdl_audio_buf, n);
        psx_sdl_audio_unlock(sdl_audio_device);
    }
}

void sdl_audio_pump_midframe()
{
    if (s_audio_gate == 1)
        return;
    sdl_audio_pump(s_audio_gate == 2);
}

void sdl_drc_callback(void*, u8* stream, int len)
{
    if (!stream || len <= 0)
        return;
    if (!s_drc_ready.load()) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    // A stereo 16-bit frame is 4 bytes: a length of 4,098 gives 1,024 frames and a 2-byte tail.
    const i32 frames = len / 4;
    i16* out = reinterpret_cast<i16*>(stream);
    rab_pull(&s_drc, out, frames);
    // A length that is not whole frames leaves a tail nobody fills otherwise.
    std::memset(stream + size_t(frames) * 4, 0, size_t(len - frames * 4));
    g_diag_entries.audio_trace_pcm(kTapHostOutput, out, frames);
}

void sdl_audio_pump_reset()
{
    last_cycles = 0;
    cycle_carry = 0;
    had_audio = false;
    prev_underruns = 0;
}
