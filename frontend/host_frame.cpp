/*
 * Does the host's share of each guest VBlank: events, input, rumble, audio, pacing and the
 * present. sdl_vblank_present_body runs these steps in a fixed order, may leave early through one
 * closing step, and reports how it ended in a HostFrameResult. sdl_vblank_present wraps it and,
 * for netplay, adds the admission and pacing that must follow the frame. Hotkeys and pad chords
 * change shared video globals or open modal screens that run inside the frame. History between
 * frames lives in g_host_frame_state and in the statics here, and host_frame_reset_statics clears
 * the part that belongs to a single run.
 */
#include "frontend/host_frame.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

#include "frontend/boot_watch.h"
#include "frontend/frame_pacing.h"
#include "frontend/frame_speed.h"
#include "frontend/frontend_services.h"
#include "frontend/host_frame_services.h"
#include "frontend/host_frame_state.h"
#include "frontend/netplay_frontend.h"
#include "frontend/perf_diag.h"
#include "frontend/present_cadence.h"
#include "frontend/present_paths.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/savestate_menu.h"
#include "frontend/startup.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_services.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_entries.h"
#include "runtime/state/state_entries.h"

namespace {

using ull = unsigned long long;

// Pad words are active low: a set bit is a released button, so all ones means nothing is pressed.
constexpr uint16_t kPadReleased = 0xFFFF;
// A running motor is commanded again each frame, so if the frames stop, the rumble dies out by
// itself within this time.
constexpr uint16_t kRumbleMs = 100;

int s_netplay_depth24_present_skip = 0;
// A value of -1 marks a setting not yet read from the environment; the first use replaces it. The
// telemetry and rumble trace flags below work the same way.
int s_net_fmv_present_div = -1;
int s_fps_telemetry_enabled = -1;
std::string s_fps_base_title;
int s_rumble_trace = -1;
// The chord states of the previous frame, kept so that a held chord acts once and not in every
// frame.
bool s_menu_chord_prev = false;
bool s_rewind_chord_prev = false;

void osd_text(const char* fmt, const char* word, int ms)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, word);
    host_osd_push(text, ms);
}

void toggle_save_state_menu(int key)
{
    // The rewind browser and the menu exclude each other: while the browser is open, the request
    // is dropped.
    if (g_state_entries.psx_rewind_is_open())
        return;
    if (savestate_menu_open)
        savestate_menu_close();
    else
        savestate_menu_show(key);
}

void toggle_fullscreen()
{
    const Uint32 flags = SDL_GetWindowFlags(sdl_window);
    // SDL's desktop fullscreen flag contains the plain fullscreen bit, so a non-zero result covers
    // both kinds.
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(sdl_window, 0);
        host_osd_push("Windowed", 1500);
    } else {
        // A g_fullscreen of 2 selects exclusive fullscreen with a real mode switch; other values
        // use a borderless window at the desktop's mode.
        SDL_SetWindowFullscreen(sdl_window, g_fullscreen == 2 ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
        host_osd_push("Fullscreen", 1500);
    }
}

void toggle_scanlines()
{
    g_video_scanlines = g_video_scanlines ? 0 : 1;
    gl_renderer_set_scanlines(g_video_scanlines, float(g_video_scanline_strength));
    osd_text("Scanlines %s", g_video_scanlines ? "on" : "off", 1200);
}

// One key-down; true when the frame must finish at once (a netplay ending).
bool key_down(const SDL_KeyboardEvent& k)
{
    const SDL_Keycode key = k.keysym.sym;
    const int32_t scan = k.keysym.scancode;
    const uint16_t mods = k.keysym.mod;
    // The toggles below ignore key repeat, since holding the key would flip them back and forth.
    // The volume keys accept it, so holding one moves the volume on in steps of 5.
    const bool repeat = k.repeat != 0;
    auto match = [&](int action) { return host_keymap_match_event(action, key, scan, mods) != 0; };
    // During a session Escape is handled before the hotkeys, so a hotkey bound to Escape does not
    // act then.
    if (key == SDLK_ESCAPE && psx_netplay_active())
        return netplay_end_session("netplay_escape") != 0;
    if (!repeat && match(HOTKEY_REWIND)) {
        g_state_entries.psx_rewind_toggle();
    } else if (!repeat && match(HOTKEY_SAVE_STATE_MENU)) {
        toggle_save_state_menu(key);
    } else if (key == SDLK_c && (mods & KMOD_CTRL)) {
        // This is Ctrl+C typed into the game window. The same keys in a terminal raise SIGINT,
        // which sdl_vblank_present_body handles.
        std::printf("[DEBUG] Forzando reinserci\u00f3n de CD...\n");
        std::fflush(stdout);
        debug_force_cd_reinsert();
        host_osd_push("CD reinsert", 1500);
    } else if (!repeat && match(HOTKEY_DISPLAY_PERF)) {
        host_frame_toggle_fps_readout();
    } else if (!repeat && match(HOTKEY_SCANLINES)) {
        toggle_scanlines();
    } else if (match(HOTKEY_VOLUME_UP)) {
        host_volume_adjust(5);
    } else if (match(HOTKEY_VOLUME_DOWN)) {
        host_volume_adjust(-5);
    } else if (!repeat && match(HOTKEY_FULLSCREEN)) {
        toggle_fullscreen();
    }
    return false;
}

// SDL's queue until empty; true when the frame must finish without presenting.
bool event_loop()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The game window's close ends the run by itself: SDL adds its quit event only
        // when no other window of the process is open at that moment.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && sdl_window != nullptr &&
            e.window.windowID == SDL_GetWindowID(sdl_window))
            e.type = SDL_QUIT;
        switch (e.type) {
        case SDL_QUIT:
            // A quit request during netplay ends the session first. The frame stops only if
            // netplay_end_session answers non-zero; otherwise the remaining events are still
            // handled.
            if (psx_netplay_active()) {
                if (netplay_end_session("sdl_window_close"))
                    return true;
            } else {
                runtime_quit("sdl_window_close");
                return true;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            refresh_player_devices();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // In a removal event SDL gives the instance id, not a device index, so it is compared
            // with the ids of the open controllers. Losing a device neither player uses changes
            // nothing.
            if ((g_players[0].controller != nullptr && e.cdevice.which == g_players[0].instance) ||
                (g_players[1].controller != nullptr && e.cdevice.which == g_players[1].instance)) {
                release_player_controllers();
                refresh_player_devices();
            }
            break;
        case SDL_KEYDOWN:
            if (key_down(e.key))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void pad_chords()
{
    const bool menu = hotkey_pad_binding_down(g_hotkey_pad_save_state_menu);
    const bool rewind = hotkey_pad_binding_down(g_hotkey_pad_rewind);
    if (menu && !s_menu_chord_prev && !g_state_entries.psx_rewind_is_open())
        toggle_save_state_menu(0);
    if (rewind && !s_rewind_chord_prev && !g_state_entries.psx_rewind_is_open())
        g_state_entries.psx_rewind_toggle();
    // The state is stored even when the open browser swallowed the press, so a chord still held
    // when the browser closes does not fire late.
    s_menu_chord_prev = menu;
    s_rewind_chord_prev = rewind;
}

void local_input()
{
    // More than two pads need a multitap, but it is connected only once the game itself has
    // started, not during the BIOS boot.
    if (g_offline_pad_count > 2 && g_diag_entries.fntrace_is_game_started()) {
        if (!sio_get_multitap())
            sio_set_multitap(1);
        for (int port = 0; port < 2; ++port) {
            // Without analog support on the multitap, its ports are held to digital pads with
            // centred sticks (128). This is repeated in each frame.
            if (sio_pad_on_multitap(port) && !sio_get_multitap_analog()) {
                sio_set_pad_config_capable(port, 0);
                sio_set_pad_analog(port, 0, 128, 128, 128, 128);
            }
        }
    }
    // The input sources have a fixed priority: a self-check replay supplies its own input, then
    // comes the override word, then released pads for a headless run, and last the real devices.
    if (!g_state_entries.psx_selfcheck_replay_input()) {
        uint16_t word = 0;
        if (g_state_entries.psx_selfcheck_mash_override(&word)) {
            apply_input_override_to_sio(word);
        } else if (g_headless) {
            sio_set_pad_state_slot(0, kPadReleased);
            sio_set_pad_state_slot(1, kPadReleased);
        } else {
            sample_pad_into_sio();
        }
    }
    // The argument is 1 while a multitap is wanted but not yet connected.
    g_state_entries.psx_selfcheck_finish_frame(g_offline_pad_count > 2 && !sio_get_multitap() ? 1 : 0);
}

bool rumble_trace()
{
    if (s_rumble_trace < 0)
        s_rumble_trace = host_env_flag("PSX_RUMBLE_TRACE") ? 1 : 0;
    return s_rumble_trace != 0;
}

void send_rumble(PlayerInput& p, int slot, uint16_t low, uint16_t high, uint32_t ms)
{
    auto* c = reinterpret_cast<SDL_GameController*>(p.controller);
    // A refusal is reported once per controller slot, because the command is repeated in each
    // frame and would flood stderr.
    if (SDL_GameControllerRumble(c, low, high, ms) != 0 && !p.motor.refused_reported) {
        p.motor.refused_reported = 1;
        std::fprintf(stderr, "durezavor runtime: controller for slot %d rejected rumble: %s\n", slot + 1,
                     SDL_GetError());
    }
}

int net_fmv_present_div()
{
    if (s_net_fmv_present_div < 0) {
        s_net_fmv_present_div = 2;
        const char* v = host_env_text("PSX_NET_FMV_PRESENT_DIV");
        // Only a single digit from 1 to 8 is taken: "4" gives 4, while "12" fails on its second
        // character and leaves 2. The tests stop at the first failure, so an empty string is not
        // read past its end.
        if (v != nullptr && v[0] >= '1' && v[0] <= '8' && v[1] == '\0')
            s_net_fmv_present_div = v[0] - '0';
    }
    return s_net_fmv_present_div;
}

// Once a second: the game's frame rate on the window title, the status line and stderr.
void fps_readout_tick()
{
    if (s_fps_telemetry_enabled < 0)
        s_fps_telemetry_enabled = host_env_flag("PSX_FPS_TELEMETRY") ? 1 : 0;
    if (!s_fps_telemetry_enabled || psx_netplay_in_load_barrier())
        return;
    HostFrameState& st = g_host_frame_state;
    const uint64_t now = SDL_GetPerformanceCounter();
    // The first call only sets the starting point; a rate needs a second of frames after it.
    if (st.fps_last_time == 0) {
        st.fps_last_time = now;
        st.fps_base_frame = s_frame_count;
        // The title is saved before the readout first writes to it, otherwise each update would
        // append to the one before.
        if (sdl_window != nullptr && s_fps_base_title.empty())
            s_fps_base_title = SDL_GetWindowTitle(sdl_window);
        return;
    }
    const uint64_t freq = SDL_GetPerformanceFrequency();
    if (freq == 0 || now - st.fps_last_time < freq)
        return;
    const double secs = double(now - st.fps_last_time) / double(freq);
    // The real elapsed time is the divisor, since the tick may come late: 90 frames in 1.5 seconds
    // read as 60 fps, not 90.
    const double fps = double(s_frame_count - st.fps_base_frame) / secs;
    // Speed is relative to the NTSC rate of 59.94 Hz, so 60 fps shows as 1.00x and 30 fps as
    // 0.50x.
    const double speed = fps / 59.94;
    // Zero leaves the display part out of the readout. It is filled only while GL interpolation
    // runs, with the chosen rate or, if that is 0, the host's refresh rate.
    double display = 0.0;
    if (g_frame_interpolation && g_gl_active)
        display = g_frame_interpolation_fps >= 1 ? double(g_frame_interpolation_fps)
                  : g_host_refresh_hz > 0.0     ? g_host_refresh_hz
                                                : 0.0;
    if (!g_headless) {
        char title[256], status[96];
        if (display > 0.0) {
            std::snprintf(title, sizeof title, "%s  [Game %.0f fps %.2fx | Display %.0f fps]", s_fps_base_title.c_str(),
                          fps, speed, display);
            std::snprintf(status, sizeof status, "Game %.0f FPS  %.2fx | Display %.0f FPS", fps, speed, display);
        } else {
            std::snprintf(title, sizeof title, "%s  [Game %.0f fps %.2fx]", s_fps_base_title.c_str(), fps, speed);
            std::snprintf(status, sizeof status, "Game %.0f FPS  %.2fx", fps, speed);
        }
        if (sdl_window != nullptr)
            SDL_SetWindowTitle(sdl_window, title);
        host_osd_set_status(status);
    }
    const NetplayBarrierTiming& timing = netplay_barrier_timing();
    if (netplay_timing_enabled() && timing.frames > 0) {
        const double n = double(timing.frames);
        const double replay = double(psx_netplay_rb_take_replay_ticks()) * 100.0 / n;
        std::sort(st.present_gaps_ms, st.present_gaps_ms + st.present_gaps_n);
        // The index lies 95% of the way through the sorted gaps, rounded down: 100 gaps give 9405
        // / 100 = 94, and a single gap gives 0. The sort above must come first, and an empty list
        // reads as 0.
        const uint32_t p95 = st.present_gaps_n ? st.present_gaps_ms[(st.present_gaps_n * 95 - 95) / 100] : 0;
        const uint32_t max = st.present_gaps_n ? st.present_gaps_ms[st.present_gaps_n - 1] : 0;
        std::fprintf(stderr,
                     "[FPS] game: %.1f fps (%.2fx) | frames: %llu | guest=%.2f ms/f admit=%.2f ms/f replay=%.0f%% "
                     "present_gap_p95=%u ms max=%u ms (n=%llu)\n",
                     fps, speed, ull(s_frame_count), double(timing.guest_ticks) / kNetplayCounterTicksPerMs / n,
                     double(timing.admit_ticks) / kNetplayCounterTicksPerMs / n, replay, p95, max,
                     ull(st.present_gaps_n));
        // Clearing the gaps and the timing makes the next line cover only its own second.
        st.present_gaps_n = 0;
        netplay_barrier_timing_clear(false);
    } else {
        std::fprintf(stderr, "[FPS] game: %.1f fps (%.2fx) | frames: %llu\n", fps, speed, ull(s_frame_count));
    }
    st.fps_last_time = now;
    st.fps_base_frame = s_frame_count;
}

void adaptive_view()
{
    if (!g_ws_adaptive_view || sdl_window == nullptr)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_window, &w, &h);
    // A window without area has no ratio to work out, so the last aspect stays.
    if (w <= 0 || h <= 0)
        return;
    int num = 4, den = 3;
    // The window must be wider than 4:3 by more than a pixel: at height 480, a width of 641 gives
    // 1920 < 1920 and stays 4:3, while 642 gives 1920 < 1923 and goes on.
    if (h * 4 < (w - 1) * 3) {
        num = g_ws_adaptive_max_num;
        den = g_ws_adaptive_max_den;
        // The limit is assumed first and replaced when the window is narrower. With a limit of
        // 21:9, 1920x1080 gives 17280 < 22680 and reduces by 120 to 16:9, while 2560x1080 gives
        // 23040 and stays at 21:9.
        if (w * g_ws_adaptive_max_den < h * g_ws_adaptive_max_num) {
            const int g = std::gcd(w, h);
            num = w / g;
            den = h / g;
        }
    }
    // This runs in each presented frame, so the renderer and the projection are touched only when
    // the ratio really changes.
    if (num == g_video_aspect_num && den == g_video_aspect_den)
        return;
    g_video_aspect_num = num;
    g_video_aspect_den = den;
    gl_renderer_set_display_aspect(num, den);
    if (sdl_renderer != nullptr) {
        const int s = g_video_scale > 0 ? g_video_scale : 1;
        // Multiplying before dividing keeps the rounding loss below one pixel: 16:9 at scale 2
        // gives 15360 / 9 = 1706.
        g_logical_w = num * s * 480 / den;
        SDL_RenderSetLogicalSize(sdl_renderer, g_logical_w, s * 480);
    }
    refresh_widescreen_projection();
}

void pace_frame()
{
    // When the interpolating renderer keeps the cadence itself, a second wait here would slow the
    // game down.
    if (g_frame_interpolation && g_gl_active && gl_renderer_interpolation_owns_cadence())
        return;
    if (g_frame_period_ms <= 0.0)
        return;
    const uint64_t t = runtime_perf_now();
    frame_pacer_wait(&g_host_frame_state.frame_pacer, g_frame_period_ms);
    runtime_perf_add(PerfTotal::pacer, t);
}

void sample_again_after_wait()
{
    // While the self-check locks the input, a second sample would replace the word it relies on.
    if (!g_low_latency_input || g_state_entries.psx_selfcheck_input_locked())
        return;
    // Both calls bring SDL's device state up to date. Pumping does not remove events from the
    // queue, so the next frame's event_loop still sees them.
    SDL_GameControllerUpdate();
    SDL_PumpEvents();
    uint16_t word = 0;
    if (g_state_entries.psx_selfcheck_mash_override(&word))
        apply_input_override_to_sio(word);
    else
        sample_pad_into_sio();
    // The latency record has to count from this later sample, not from the one at the start of the
    // frame.
    g_diag_entries.latency_ring_restamp_input();
}

} // namespace

void update_controller_rumble(int slot)
{
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(slot, &small, &large);
    PlayerInput& p = g_players[slot];
    // Nothing has been recorded for this slot yet, so the values count as changed; but if both
    // motors are at rest, no command is sent.
    const bool first = p.motor.active == 0;
    const bool unchanged = !first && small == p.motor.small && large == p.motor.large;
    if (p.controller != nullptr) {
        if (rumble_trace() && !unchanged) {
            std::printf("durezavor rumble: slot=%d small=%u large=%u\n", slot + 1, unsigned(small), unsigned(large));
            std::fflush(stdout);
        }
        // The small motor is only on or off, so any value drives the high-frequency side fully.
        // The large one is scaled from 8 to 16 bits: 255 * 257 = 65535 and 128 * 257 = 32896.
        const uint16_t high = small ? 0xFFFF : 0;
        const uint16_t low = uint16_t(large * 257);
        if (unchanged) {
            // An unchanged but running motor is commanded again, because each command lasts only
            // kRumbleMs.
            if (small || large)
                send_rumble(p, slot, low, high, kRumbleMs);
        } else if (!(first && small == 0 && large == 0)) {
            // A change to rest is sent with zero strength and a duration of 0, which stops the
            // motors at once.
            send_rumble(p, slot, low, high, small || large ? kRumbleMs : 0);
        }
    }
    p.motor.small = small;
    p.motor.large = large;
    p.motor.active = 1;
}

void host_frame_toggle_fps_readout()
{
    // The environment must be read first: an unread -1 counts as true, so the first press would
    // switch the readout off.
    if (s_fps_telemetry_enabled < 0)
        s_fps_telemetry_enabled = host_env_flag("PSX_FPS_TELEMETRY") ? 1 : 0;
    s_fps_telemetry_enabled = s_fps_telemetry_enabled ? 0 : 1;
    if (s_fps_telemetry_enabled) {
        host_frame_fps_restart();
        host_osd_push("FPS readout on", 1500);
    } else {
        if (!s_fps_base_title.empty() && sdl_window != nullptr)
            SDL_SetWindowTitle(sdl_window, s_fps_base_title.c_str());
        host_osd_set_status(nullptr);
        host_osd_push("FPS readout off", 1500);
    }
    // The title is forgotten after it has been restored, so the next time the readout starts it
    // picks up the window's title afresh.
    s_fps_base_title.clear();
}

int host_frame_fps_readout_enabled()
{
    return s_fps_telemetry_enabled > 0 ? 1 : 0;
}

void sdl_vblank_present_body(HostFrameResult* result)
{
    HostFrameResult r{0, 0, -1};
    bool accelerated = false;
    int presented = 0;
    int locals = 0;
    // Every way out of the frame ends here.
    auto finish = [&]() {
        runtime_perf_frame_end();
        // The values are captured by reference, so the probe sees them as they stand at the exit
        // taken, and skipped frames are reported too.
        post_load_probe_on_vblank(accelerated ? 1 : 0, presented);
        if (result)
            *result = r;
    };

    // 1-5.
    psx_scheduler_top_level_resume_clear();
    // The count goes up before any early exit, so it counts guest VBlanks and not presents. The
    // FPS readout depends on that.
    ++s_frame_count;
    // Ctrl+C, SIGTERM or a closed terminal: the run ends here, the orderly way (memory cards
    // flushed, the exit report written), never inside the signal handler.
    if (const int signal_number = psx_crash_trace_soft_exit_requested())
        runtime_quit(signal_number == SIGTERM ? "sigterm" : signal_number == SIGHUP ? "sighup" : "sigint");
    boot_watch_tick();
    runtime_perf_frame_start();
    runtime_perf_diag_tick();
    fps_readout_tick();
    // The address of a local variable marks the current stack depth.
    stack_profile_sample(&locals);
    uint64_t t = runtime_perf_now();
    overlay_autocapture_tick();
    runtime_perf_add(PerfTotal::autocapture, t);
    t = runtime_perf_now();
    if (const CodeProvider* provider = code_provider_active(); provider->poll != nullptr)
        provider->poll();
    runtime_perf_add(PerfTotal::provider_poll, t);

    // 6. Events, hotkeys and the modal screens.
    if (!g_headless) {
        if (event_loop()) {
            finish();
            return;
        }
        pad_chords();
        g_state_entries.psx_rewind_note_frame();
        g_state_entries.psx_rewind_present_tick(SDL_GetTicks());
        // Chords and key events come first, so a menu they open runs in this same frame.
        if (savestate_menu_open)
            savestate_menu_run();
        if (g_state_entries.psx_rewind_is_open())
            rewind_browser_run();
    }

    // 7-8. Input and rumble.
    const bool netplay = psx_netplay_active() != 0;
    r.netplay_active = netplay ? 1 : 0;
    // In a session netplay supplies the pad state; sampling the local pads here would bypass the
    // input both sides agree on.
    if (netplay)
        psx_netplay_finish_frame();
    else
        local_input();
    if (!g_headless) {
        update_controller_rumble(0);
        update_controller_rumble(1);
    }

    // 9-12. Latency, the CD boost, load acceleration, FMV skipping, audio.
    const bool selfcheck_resim = g_state_entries.psx_selfcheck_resim_active() != 0;
    // A resimulated frame repeats guest time that has already passed, so it gets no disc boost and
    // no audio update.
    const bool resim = selfcheck_resim || psx_netplay_is_resimulating();
    g_diag_entries.latency_ring_frame_begin();
    if (!resim)
        cdrom_savestate_boost_vblank();
    accelerated = load_accel_update(resim || netplay);
    const bool skipping = fmv_skip_update(g_auto_skip_fmv && !netplay && !resim);
    if (!resim) {
        g_diag_entries.audio_trace_note_frame(s_frame_count);
        sdl_audio_update(skipping, accelerated);
    }

    // 13-17. What is not presented.
    if (g_headless) {
        r.present_skipped = 1;
        finish();
        return;
    }
    if (sdl_window != nullptr)
        refresh_host_display_cadence(0, 0);
    bool paced = false;
    // The order counts: a step runs only if those before it did not skip the frame. A step that
    // sets paced has done the waiting, so pace_frame is left out below.
    if (fast_forward_step(paced) || load_accel_pacing_step(accelerated, paced) || fmv_skip_present_step(skipping)) {
        r.present_skipped = 1;
        finish();
        return;
    }

    // 18. A netplay movie is presented one frame in N.
    if (netplay && gpu_display_is_depth24() && mdec_recently_active(8)) {
        const int n = net_fmv_present_div();
        if (n > 1) {
            // With n = 2 the counter goes 1, 0, 1, 0 and every second frame is shown; with n = 3,
            // two frames are dropped for each one shown.
            s_netplay_depth24_present_skip = (s_netplay_depth24_present_skip + 1) % n;
            if (s_netplay_depth24_present_skip != 0) {
                // present_skipped stays 0 on this way out, so sdl_vblank_present still paces the
                // frame and only the drawing is saved.
                finish();
                return;
            }
        }
    } else {
        s_netplay_depth24_present_skip = 0;
    }

    // 19. Pacing, then the pads once more just before the present.
    if (!netplay && !selfcheck_resim) {
        // Netplay frames do not wait here, because sdl_vblank_present paces them after the
        // barrier.
        if (!paced) {
            pace_frame();
            g_diag_entries.latency_ring_mark(1);
        }
        sample_again_after_wait();
    }

    // 20-22.
    mod_frame_hooks_run();
    adaptive_view();
    if (!gpu_depth24_present_hold_tick())
        presented = present_frame();
    finish();
}

void sdl_vblank_present()
{
    HostFrameResult r{};
    sdl_vblank_present_body(&r);
    g_state_entries.psx_selfcheck_flush_load();
    if (!r.netplay_active)
        return;
    // The flag was taken in the middle of the frame, and the session may have ended since, so it
    // is checked again before waiting for the other side.
    if (!psx_return_to_lobby_requested() && psx_netplay_active())
        netplay_barrier_admit(r.barrier_slot);
    psx_netplay_rb_flush_resume();
    if (r.present_skipped || psx_return_to_lobby_requested() || psx_netplay_is_resimulating() ||
        psx_netplay_rb_tip_holding())
        return;
    // A side that is behind spends one frame of its catch-up budget instead of waiting. A 24-bit
    // movie is paced normally even then.
    if (!gpu_display_is_depth24() && psx_netplay_catchup_budget() > 0) {
        psx_netplay_catchup_consume_frame();
        return;
    }
    pace_frame();
    g_diag_entries.latency_ring_mark(1);
}

// Statics outlive a run when the process goes back to the lobby, so a new run starts by clearing
// them. Settings read from the environment keep their values.
void host_frame_reset_statics()
{
    s_netplay_depth24_present_skip = 0;
    host_frame_fps_restart();
    s_fps_base_title.clear();
    s_menu_chord_prev = false;
    s_rewind_chord_prev = false;
    g_host_frame_state.frame_pacer.deadline = 0;
    frame_speed_reset();
    present_paths_reset();
    netplay_barrier_timing_clear(true);
    savestate_menu_reset();
}
