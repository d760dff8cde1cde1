/*
 * Turns elapsed guest cycles into the SPU frames due since the last pump, renders them and passes
 * them to the host device. Each pump picks its route first but renders even when the frames will
 * be discarded, so the SPU keeps moving with the guest clock. Delivered frames get the unmute ramp
 * and the host volume, then go to the SDL queue in legacy mode or into s_drc, which
 * sdl_drc_callback drains. The cycle baseline and remainder survive from one pump to the next and
 * must be reset together.
 */
#include "runtime/sound/audio_pump.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/psx_cycles.h"
#include "runtime/platform/host_env.h"
#include "runtime/sound/host_volume.h"
#include "runtime/sound/psx_sdl_audio.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/core/machine_hooks.h"

uint32_t sdl_audio_device = 0;
RabRing s_drc{};
std::atomic<bool> s_drc_ready{false};
int16_t sdl_audio_buf[kAudioPumpMaxFrames * 2];

int32_t sdl_audio_fadein_left = 0;
// Non-zero makes the next pump render nothing and only move the cycle baseline to the present, so
// the cycles before it never become sound.
int32_t g_audio_cycle_resync = 0;
int32_t g_audio_unmute_resync = 0;
// Read by the mid-frame pump: 1 skips it, so the elapsed cycles wait for a later pump, and 2
// renders into the sink.
int32_t s_audio_gate = 0;

uint64_t g_turbo_audio_sink_frames = 0;
uint64_t g_legacy_underruns = 0;

namespace {

// Audio trace kinds.
constexpr uint16_t kTracePump = 2;
constexpr uint16_t kTraceLegacyOverLimit = 3;
constexpr uint16_t kTraceUnderrun = 4;
constexpr uint16_t kTraceSink = 10;
constexpr int kTapHostOutput = 2;

uint64_t last_cycles = 0;
uint64_t cycle_carry = 0;
bool had_audio = false;           // legacy: something was queued before
uint64_t prev_underruns = 0;      // ring: underrun frames already reported

enum class Route { kDiscard, kDeliver };

// Step 1: where this pump's frames go, with the underrun bookkeeping of each mode.
Route choose_route(bool sink, uint32_t* trace_aux)
{
    *trace_aux = 0;
    if (sink || sdl_audio_device == 0)
        return Route::kDiscard;
    if (audio_legacy_mode()) {
        const uint32_t queued = psx_sdl_audio_queued_size(sdl_audio_device);
        *trace_aux = queued;
        // Discarding while the queue is too long lets the device drain it, which bounds the delay
        // between guest and speaker.
        if (queued > kAudioLegacyQueueLimit) {
            g_machine_hooks.audio_trace_event(kTraceLegacyOverLimit, int32_t(queued), 0);
            return Route::kDiscard;
        }
        // An empty queue before the first delivery is normal start-up, so it counts as an underrun
        // only once something has been queued.
        if (queued == 0 && had_audio) {
            ++g_legacy_underruns;
            g_machine_hooks.audio_trace_event(kTraceUnderrun, int32_t(g_legacy_underruns), 0);
        }
        return Route::kDeliver;
    }
    if (!s_drc_ready.load())
        return Route::kDiscard;
    *trace_aux = uint32_t(rab_fill_ms(&s_drc));
    RabStats stats;
    rab_get_stats(&s_drc, &stats);
    // Adopting the ring's total without a trace event keeps underruns from before the resync from
    // being reported as new ones.
    if (g_audio_unmute_resync) {
        prev_underruns = stats.underrun_frames;
        g_audio_unmute_resync = 0;
    } else if (stats.underrun_frames > prev_underruns) {
        g_machine_hooks.audio_trace_event(kTraceUnderrun, int32_t(stats.underrun_frames - prev_underruns), 1);
        prev_underruns = stats.underrun_frames;
    }
    return Route::kDeliver;
}

// Frames that follow an unmute ramp up from where the last fade left off.
void apply_fade_in(int16_t* frames, int32_t count)
{
    const int32_t m = sdl_audio_fadein_left;
    if (m <= 0)
        return;
    const int32_t k = std::min(m, count);
    // The gain follows the frames still to fade: with half of kAudioFadeFrames left the ramp
    // starts at 0.5, and it reaches 1.0 when none are left. A short pump covers part of the ramp
    // and the next one continues it.
    const float g0 = 1.0f - float(m) / float(kAudioFadeFrames);
    const float g1 = 1.0f - float(m - k) / float(kAudioFadeFrames);
    for (int32_t j = 0; j < k; ++j) {
        const float g = g0 + float(j) * (g1 - g0) / float(k);
        frames[2 * j] = int16_t(float(frames[2 * j]) * g);
        frames[2 * j + 1] = int16_t(float(frames[2 * j + 1]) * g);
    }
    sdl_audio_fadein_left = m - k;
}

void apply_volume(int16_t* frames, int32_t count)
{
    const int volume = host_volume_get();
    if (volume >= 100)
        return;
    for (int32_t i = 0; i < 2 * count; ++i)
        frames[i] = int16_t(int32_t(frames[i]) * volume / 100);
}

} // namespace

bool audio_legacy_mode()
{
    // Read once and kept, so the mode cannot change between pumps.
    static const bool legacy = host_env_flag("DUREZAVOR_AUDIO_LEGACY");
    return legacy;
}

void sdl_audio_pump(bool sink)
{
    uint32_t trace_aux = 0;
    const Route route = choose_route(sink, &trace_aux);
    const uint64_t now = psx_cycle_count;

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
    uint64_t total = 0;
    // A baseline of 0 means none has been taken yet; that pump renders nothing and only records
    // the clock.
    if (last_cycles != 0 && now >= last_cycles)
        total = cycle_carry + (now - last_cycles);
    last_cycles = now;
    uint64_t frames = total / kAudioCyclesPerFrame;
    cycle_carry = total % kAudioCyclesPerFrame;
    if (frames == 0)
        return;

    if (frames > uint64_t(kAudioPumpMaxFrames)) {
        // A long stall: play the latest 2,048 frames' worth and let the rest go silent.
        cycle_carry = 0;
        frames = kAudioPumpMaxFrames;
    }
    const int32_t n = int32_t(frames);
    g_machine_hooks.audio_trace_event(kTracePump, n, trace_aux);
    spu_render(sdl_audio_buf, n);
    if (sink) {
        g_turbo_audio_sink_frames += uint64_t(n);
        g_machine_hooks.audio_trace_event(kTraceSink, n, 0);
    }
    if (route == Route::kDiscard)
        return;

    // Runs only on delivered frames, so discarded ones do not use up the ramp.
    apply_fade_in(sdl_audio_buf, n);
    apply_volume(sdl_audio_buf, n);

    if (audio_legacy_mode()) {
        g_machine_hooks.audio_trace_pcm(kTapHostOutput, sdl_audio_buf, n);
        psx_sdl_audio_queue(sdl_audio_device, sdl_audio_buf, uint32_t(n) * 4);
        had_audio = true;
    } else {
        // The callback pulls from the same ring on SDL's audio thread; the lock keeps it out
        // during the push.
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

void sdl_drc_callback(void*, uint8_t* stream, int len)
{
    if (!stream || len <= 0)
        return;
    if (!s_drc_ready.load()) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    // A frame is two 16-bit samples, 4 bytes: a length of 4,098 gives 1,024 frames and a 2-byte
    // tail.
    const int32_t frames = len / 4;
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    rab_pull(&s_drc, out, frames);
    // A length that is not whole frames leaves a tail nobody fills otherwise.
    std::memset(stream + size_t(frames) * 4, 0, size_t(len - frames * 4));
    g_machine_hooks.audio_trace_pcm(kTapHostOutput, out, frames);
}

void sdl_audio_pump_reset()
{
    last_cycles = 0;
    cycle_carry = 0;
    had_audio = false;
    prev_underruns = 0;
}
