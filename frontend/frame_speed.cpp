#include "frontend/frame_speed.h"

#include <SDL.h>

#include <cstring>

#include "frontend/frame_pacing.h"
#include "frontend/host_frame_state.h"
#include "frontend/host_frame_services.h"
#include "frontend/perf_diag.h"
#include "frontend/runtime_options.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/mdec.h"
#include "runtime/platform/host_env.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/sio/pad.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_volume.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound/spu.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_entries.h"

int g_turbo_audio_sink_active = 0;
uint64_t g_turbo_loads_frames = 0;

namespace {

constexpr int kLoadDelayFrames = 4;      // loading frames before acceleration starts
constexpr uint32_t kLoadRunCap = 0xFFFFF;
constexpr int kAcceleratedPresentEvery = 30;
constexpr int kSkipBlockFrames = 1764;   // the faded block at the start of a skip mute
constexpr int kMuteHangover = 8;
constexpr uint16_t kTraceMuteStart = 5, kTraceMuteEnd = 6;
constexpr uint16_t kPadStart = 0xFFF7;

int manual_fast_forward_multiplier = -2;
int turbo_was_down = 0;
int s_turbo_present_skip = 0;
uint32_t load_run = 0;
int release_run = 0;
int s_fmv_skip_present_skip = 0;
uint32_t s_fmv_skip_hold = 0;
uint32_t s_fmv_skip_last_mdec = 0;
// The triple of the last load-transition record; -1: none yet.
int s_last_transition = -1;

struct AudioGate {
    int muted = 0;
    int hangover = 0;
    int sink_was_active = 0;
};
AudioGate s_gate;

void arm_fade_in()
{
    sdl_audio_fadein_left = kAudioFadeFrames;
    g_audio_unmute_resync = 1;
}

// One block rendered and faded out, so the mute does not click.
void fade_out_block()
{
    static int16_t block[kSkipBlockFrames * 2];
    const double pending = double(sdl_audio_fadein_left) / double(kSkipBlockFrames);
    const double g = (1.0 - pending) * double(host_volume_get()) / 100.0;
    sdl_audio_fadein_left = 0;
    spu_render(block, kSkipBlockFrames);
    for (int i = 0; i < kSkipBlockFrames; ++i) {
        const double f = g * (1.0 - double(i) / double(kSkipBlockFrames));
        block[2 * i] = int16_t(double(block[2 * i]) * f);
        block[2 * i + 1] = int16_t(double(block[2 * i + 1]) * f);
    }
    if (sdl_audio_device == 0)
        return;
    if (audio_legacy_mode()) {
        psx_sdl_audio_queue(sdl_audio_device, block, sizeof block);
    } else if (s_drc_ready.load()) {
        psx_sdl_audio_lock(sdl_audio_device);
        rab_push(&s_drc, block, kSkipBlockFrames);
        psx_sdl_audio_unlock(sdl_audio_device);
    }
}

} // namespace

bool load_accel_update(bool resim)
{
    const bool loading = g_diag_entries.fntrace_is_game_started() && (cdrom_load_in_progress() || cdrom_savestate_cd_wait_active());
    return load_accel_step(loading, !g_turbo_loads_enabled || resim, cdrom_data_read_active() != 0,
                           psx_bios_hle_boot_turbo_active() != 0);
}

bool load_accel_step(bool loading, bool off, bool cd_read, bool boot_turbo)
{
    bool on = false;
    if (off) {
        load_run = 0;
        release_run = 0;
    } else if (loading) {
        if (load_run <= kLoadRunCap)
            ++load_run;
        if (load_run >= uint32_t(kLoadDelayFrames) || release_run > 0) {
            release_run = g_turbo_load_release_frames;
            on = true;
        }
    } else {
        load_run = 0;
        if (release_run > 0) {
            --release_run;
            on = true;
        }
    }
    const bool accelerated = on || boot_turbo;
    const int triple = (cd_read ? 1 : 0) | (loading ? 2 : 0) | (accelerated ? 4 : 0);
    if (triple != s_last_transition) {
        s_last_transition = triple;
        LoadTransition t{};
        t.frame = uint32_t(s_frame_count);
        t.ticks_ms = SDL_GetTicks();
        t.load_run = uint16_t(load_run > 0xFFFF ? 0xFFFF : load_run);
        t.cd_read = cd_read ? 1 : 0;
        t.loading = loading ? 1 : 0;
        t.accelerated = accelerated ? 1 : 0;
        load_transition_record(t);
    }
    return accelerated;
}

bool fmv_skip_step(bool decoded, bool xa)
{
    bool skip = false;
    if (decoded && xa) {
        s_fmv_skip_hold = 4;
        skip = true;
    } else if (decoded && g_fmv_skip_no_xa) {
        s_fmv_skip_hold = g_fmv_skip_no_xa_hold;
        skip = s_fmv_skip_hold > 0;
    } else if (decoded) {
        if (s_fmv_skip_hold > 0)
            --s_fmv_skip_hold;
    } else if (s_fmv_skip_hold >= 1) {
        const uint32_t was = s_fmv_skip_hold--;
        if (was != 1)
            skip = xa || g_fmv_skip_no_xa;
    }
    return skip;
}

bool fmv_skip_update(bool active)
{
    if (!active)
        return false;
    const uint32_t count = mdec_get_decode_count();
    const bool decoded = count != s_fmv_skip_last_mdec;
    s_fmv_skip_last_mdec = count;
    if (!fmv_skip_step(decoded, cdrom_xa_stream_active() != 0))
        return false;
    if (g_fmv_skip_total_table != 0) {
        // The movie is told it has reached its last frame.
        const uint32_t id = psx_read_byte(g_fmv_skip_movie_id);
        psx_write_half(g_fmv_skip_total_table + id * 2, g_fmv_skip_end_total & 0xFFFF);
    } else {
        sio_set_pad_state_slot(0, kPadStart);
    }
    return true;
}

void sdl_audio_update(bool fmv_skipping, bool accelerated)
{
    AudioGate& g = s_gate;
    if (fmv_skipping) {
        if (!g.muted) {
            fade_out_block();
            g.muted = 1;
            g_diag_entries.audio_trace_event(kTraceMuteStart, 1, 0);
        }
        s_audio_gate = 1;
        g.hangover = kMuteHangover;
        return;
    }
    if (g.muted) {
        if (g.hangover > 0) {
            --g.hangover;
            return;
        }
        g.muted = 0;
        arm_fade_in();
        g_diag_entries.audio_trace_event(kTraceMuteEnd, 1, 0);
    }
    if (accelerated && g_turbo_audio_sink_enabled) {
        if (!g.sink_was_active) {
            g.sink_was_active = 1;
            g_diag_entries.audio_trace_event(kTraceMuteStart, 2, 0);
        }
        s_audio_gate = 2;
        g_turbo_audio_sink_active = 1;
        sdl_audio_pump(true);
        return;
    }
    g_turbo_audio_sink_active = 0;
    s_audio_gate = 0;
    if (g.sink_was_active) {
        g.sink_was_active = 0;
        arm_fade_in();
        g_diag_entries.audio_trace_event(kTraceMuteEnd, 2, 0);
    }
    sdl_audio_pump(false);
}

int fast_forward_multiplier()
{
    if (manual_fast_forward_multiplier != -2)
        return manual_fast_forward_multiplier;
    int m = 4;
    const char* v = host_env_text("PSX_FAST_FORWARD_SPEED");
    if (v != nullptr && v[0] != '\0') {
        if (std::strcmp(v, "max") == 0 || std::strcmp(v, "MAX") == 0 || std::strcmp(v, "0") == 0) {
            m = -1;
        } else {
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (end != v && *end == '\0' && n >= 2 && n <= 16)
                m = int(n);
        }
    }
    manual_fast_forward_multiplier = m;
    return m;
}

bool fast_forward_step(bool& paced)
{
    bool focus = true;
    if (sdl_window != nullptr)
        focus = (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const bool held = focus && host_keymap_down(HOTKEY_TURBO, SDL_GetKeyboardState(nullptr), uint16_t(SDL_GetModState()));
    if (!held) {
        if (turbo_was_down)
            s_turbo_present_skip = 0;
        turbo_was_down = 0;
        return false;
    }
    const int m = fast_forward_multiplier();
    if (!turbo_was_down) {
        char text[32];
        if (m < 0)
            std::snprintf(text, sizeof text, "Fast forward: max");
        else
            std::snprintf(text, sizeof text, "Fast forward: %dx", m);
        host_osd_push(text, 900);
    }
    turbo_was_down = 1;
    if (m > 0 && g_frame_period_ms > 0.0) {
        const uint64_t t = runtime_perf_now();
        frame_pacer_wait(&g_host_frame_state.frame_pacer, g_frame_period_ms / double(m));
        runtime_perf_add(PerfTotal::pacer, t);
        g_diag_entries.latency_ring_mark(1);
    }
    const int divider = m > 0 && m <= 4 ? 2 : 4;
    s_turbo_present_skip = (s_turbo_present_skip + 1) % divider;
    if (s_turbo_present_skip != 0)
        return true;
    paced = true;
    return false;
}

bool load_accel_pacing_step(bool accelerated, bool& paced)
{
    if (!accelerated)
        return false;
    ++g_turbo_loads_frames;
    if (g_turbo_load_wall_multiplier > 1 && g_frame_period_ms > 0.0) {
        const uint64_t t = runtime_perf_now();
        frame_pacer_wait(&g_host_frame_state.frame_pacer, g_frame_period_ms / double(g_turbo_load_wall_multiplier));
        runtime_perf_add(PerfTotal::pacer, t);
        paced = true;
        g_diag_entries.latency_ring_mark(1);
    }
    return g_turbo_loads_frames % kAcceleratedPresentEvery != 0;
}

bool fmv_skip_present_step(bool skipping)
{
    if (!skipping)
        return false;
    s_fmv_skip_present_skip = (s_fmv_skip_present_skip + 1) % kAcceleratedPresentEvery;
    return s_fmv_skip_present_skip != 0;
}

void frame_speed_reset()
{
    manual_fast_forward_multiplier = -2;
    turbo_was_down = 0;
    s_turbo_present_skip = 0;
    load_run = 0;
    release_run = 0;
    s_fmv_skip_present_skip = 0;
    s_fmv_skip_hold = 0;
    s_fmv_skip_last_mdec = mdec_get_decode_count();
    s_last_transition = -1;
    s_gate = AudioGate{};
    g_turbo_audio_sink_active = 0;
    g_turbo_loads_frames = 0;
}
