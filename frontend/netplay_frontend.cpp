/*
 * Holds the game at a tick until the network session admits it, and prepares and winds down the
 * session around that wait. Start-up copies the launcher's request into the configuration, checks
 * the disc, starts the session and then waits for the first admit before the guest runs. The
 * barrier loop reaches the session, the clock and the pads through a replaceable service table. An
 * ending it detects goes through netplay_end_session, which exits the process or asks for a return
 * to the lobby. The remaining code keeps the renderer flags in step, so that the simulation draws
 * at 1x while OpenGL may present at a higher scale.
 */
#include "frontend/netplay_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontend/disc_choice.h"
#include "frontend/frontend_seams.h"
#include "frontend/frontend_services.h"
#include "frontend/host_frame_services.h"
#include "frontend/host_time.h"
#include "netplay/netplay_config.h"
#include "frontend/present_cadence.h"
#include "frontend/present_paths.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/startup.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/platform/host_time.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/host_input/psx_keybinds.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_entries.h"

namespace {

constexpr uint64_t kStateBarrierTimeoutMs = 89999;  // more than this: 90 s
constexpr uint64_t kLinkTimeoutMs = 89999;
constexpr uint64_t kAdmitTimeoutMs = 19999;         // more than this: 20 s
constexpr uint64_t kProgressIntervalMs = 1999;
// Pad words are active low: a clear bit means held. 0xFFFF is nothing pressed and 0xFFF7 is Start
// alone.
constexpr uint16_t kStartBit = 0x0008;

uint64_t mono_ms()
{
    return uint64_t(psx_host_mono_ms());
}

// Nanoseconds, used for the timing totals; the timeouts use mono_ms instead.
uint64_t mono_counter()
{
    return uint64_t(host_mono_ns());
}

// Without the clamp, a negative wait such as -1 would convert to 4294967295 ms.
void sleep_ms(int ms)
{
    psx_host_sleep_ms(uint32_t(std::max(ms, 0)));
}

// The entries are matched to the struct's members by position, so a new service must go in at the
// same place in both. The last entry is a lambda so that the hook is looked up at each call, not
// once when the table is built.
const NetplayBarrierServices kDefaultServices = {
    psx_netplay_is_running,
    psx_netplay_pump,
    psx_netplay_touch_peer_liveness,
    psx_netplay_running_liveness_timeout_ms,
    psx_netplay_peer_disconnected,
    psx_netplay_consume_load_apply_failed,
    psx_netplay_in_load_barrier,
    psx_netplay_admit_wait_info,
    psx_netplay_input_desync,
    psx_netplay_needs_local_sample,
    psx_netplay_stage_local,
    psx_netplay_pad_trace_dev,
    psx_netplay_poll_admit,
    psx_netplay_wait_recv,
    psx_netplay_local_slot,
    psx_netplay_input_player,
    psx_netplay_sim_tick,
    psx_netplay_shutdown,
    psx_netplay_rb_tip_holding,
    psx_netplay_rb_flush_resume,
    psx_netplay_rb_media_kf_busy,
    psx_netplay_rb_fmv_media_active,
    psx_netplay_rb_active,
    psx_netplay_rb_is_resimulating,
    psx_lobby_pump,
    mono_ms,
    mono_counter,
    sleep_ms,
    capture_pad_slot_exclusive,
    netplay_sdl_start_held,
    netplay_hold_last_present_tick,
    [] { g_machine_hooks.starvation_watchdog_heartbeat(); },
};

// Never null, so it is used without a check. A replacement table is borrowed and must outlive its
// use.
const NetplayBarrierServices* s_services = &kDefaultServices;
NetplayBarrierTiming s_timing;
// Limits the desync message to one line per stall; an admitted tick or a barrier reset arms it
// again.
int desync_logged = 0;

bool sdl_events_up()
{
    return SDL_WasInit(SDL_INIT_EVENTS) != 0;
}

// A keyboard player counts at once, a controller player only while a controller is open. Indexes
// other than 0 and 1 are refused before g_players is read.
bool player_has_device(int player)
{
    if (player < 0 || player > 1)
        return false;
    const PlayerInput& p = g_players[player];
    return p.kind == PLAYER_KIND_KEYBOARD || (p.kind == PLAYER_KIND_CONTROLLER && p.controller != nullptr);
}

// A connected pad at rest: all button bits set means released, and 0x80 is the middle of a stick's
// range.
PsxNetPad neutral_pad()
{
    PsxNetPad pad{};
    pad.buttons = 0xFFFF;
    pad.lx = pad.ly = pad.rx = pad.ry = 0x80;
    pad.analog = 1;
    pad.present = 1;
    return pad;
}

// Has to run before the session is shut down, while it can still say what it is waiting for.
void stall_line(const char* what, const NetplayBarrierServices& sv)
{
    char stall[64] = {};
    uint32_t sim = 0;
    int lead = 0;
    sv.admit_wait_info(stall, sizeof stall, &sim, &lead);
    std::fprintf(stderr, "durezavor: netplay %s sim=%u stall=%s lead=%d \u2014 returning to lobby\n", what, sim,
                 stall[0] != '\0' ? stall : "?", lead);
}

} // namespace

const NetplayBarrierServices& netplay_default_barrier_services()
{
    return kDefaultServices;
}

// Null puts the default table back.
void netplay_set_barrier_services(const NetplayBarrierServices* services)
{
    s_services = services != nullptr ? services : &kDefaultServices;
}

const NetplayBarrierTiming& netplay_barrier_timing()
{
    return s_timing;
}

// Keeping the last admit time lets the next barrier still measure the guest interval that spans
// the clear; forgetting it makes that barrier skip the interval.
void netplay_barrier_timing_clear(bool forget_last_admit)
{
    const uint64_t last = forget_last_admit ? 0 : s_timing.last_admit_end;
    s_timing = NetplayBarrierTiming{};
    s_timing.last_admit_end = last;
}

// Unlike the timing clear, this forgets the last admit time in every case and arms the desync
// message again.
void netplay_barrier_reset()
{
    s_timing = NetplayBarrierTiming{};
    netplay_timing_forget();
    desync_logged = 0;
}

int netplay_sdl_start_held(int player)
{
    if (!player_has_device(player))
        return 0;
    const PlayerInput& p = g_players[player];
    if (p.kind == PLAYER_KIND_CONTROLLER)
        return SDL_GameControllerGetButton(reinterpret_cast<SDL_GameController*>(p.controller),
                                           SDL_CONTROLLER_BUTTON_START) != 0
                   ? 1
                   : 0;
    // The key-binding code counts players from 1, hence the added one. A negative word counts as
    // not held; 0xFFF7 gives 1.
    const int word = psx_keybinds_pad_word(SDL_GetKeyboardState(nullptr), player + 1);
    return word >= 0 && (word & kStartBit) == 0 ? 1 : 0;
}

// Tries the chosen player's device, then the other player's, and falls back to a resting pad, so a
// usable sample is always written. Headless runs take the resting pad at once and touch no device.
void netplay_local_pad(PsxNetPad* out)
{
    const NetplayBarrierServices& sv = *s_services;
    if (g_headless) {
        *out = neutral_pad();
        return;
    }
    // An input player other than 1 is treated as 0. The slot is the session's own, or the player
    // number while the session reports a negative slot.
    const int p = sv.input_player() == 1 ? 1 : 0;
    const int local = sv.local_slot();
    const int slot = local < 0 ? p : local;
    PsxNetPad pad{};
    int used = p;
    int fallback = 0;
    bool got = sv.capture_pad(p, &pad, slot) != 0;
    if (!got) {
        // Only the device changes (0 becomes 1, 1 becomes 0); the slot stays, so the sample still
        // belongs to the same session seat.
        used = 1 - p;
        fallback = 1;
        got = sv.capture_pad(used, &pad, slot) != 0;
    }
    if (got)
        pad.present = 1;
    else
        pad = neutral_pad();
    psx_netplay_normalize_pad(&pad);
    // Asks the player whose device was tried last, so that the trace compares Start with the pad
    // actually sampled.
    const int start = sv.start_held(used);
    sv.pad_trace_dev(used, fallback, start, pad.buttons);
    // A fallback device's sample is traced by the controller layer's own capture line.
    if (fallback == 0)
        psx_start_bisect_log("cap", sv.sim_tick(), start, (pad.buttons & kStartBit) == 0 ? 1 : 0, -1, -1, 0,
                             sv.rb_tip_holding(), sv.rb_is_resimulating());
    *out = pad;
}

// Does not return. The runtime is shut down first, so output it prints on the way is flushed too.
[[noreturn]] void netplay_soft_exit(const char*)
{
    shutdown_runtime();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

// Returns 1 when the caller should leave its loop for the lobby. A session that did not come from
// the lobby has nowhere to return to, so the process ends here instead.
int netplay_end_session(const char* origin)
{
    g_diag_entries.psx_crash_trace_set_exit_origin(origin);
    // The flag is cleared before the cadence is applied, so the cadence is chosen without the
    // netplay override.
    if (g_netplay_vsync_forced_off) {
        g_netplay_vsync_forced_off = 0;
        apply_present_cadence();
    }
    s_services->shutdown();
    if (!g_netplay_from_lobby)
        netplay_soft_exit(origin);
    std::printf("durezavor: netplay ended (%s) \u2014 returning to lobby\n", origin);
    std::fflush(stdout);
    psx_request_return_to_lobby();
    return psx_return_to_lobby_requested() ? 1 : 0;
}

// Returns when the tick is admitted, when the session has ended, or when a return to the lobby is
// pending. It does not say which, so a caller must check psx_return_to_lobby_requested, as
// netplay_arm_before_guest does.
void netplay_barrier_admit(int)
{
    const NetplayBarrierServices& sv = *s_services;
    // Pumping first moves waiting system events into SDL's queue, so the flush also drops a quit
    // request that was already due. One that arrives during the wait still ends the session.
    if (sdl_events_up()) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_QUIT);
    }
    const uint64_t t0 = sv.now_ms();
    const bool timing = netplay_timing_enabled();
    uint64_t c0 = 0;
    if (timing) {
        c0 = sv.counter();
        // Zero means no earlier admit. Otherwise the time since then was spent in the guest: a
        // last admit at 5000 and an entry at 21000 add 16000 to guest_ticks.
        if (s_timing.last_admit_end != 0 && s_timing.last_admit_end <= c0) {
            ++s_timing.frames;
            s_timing.guest_ticks += c0 - s_timing.last_admit_end;
        }
    }
    uint64_t last_log = t0;
    // Set on the first pass that finds the session running. The 20 s admit limit counts from
    // there, so a link that takes 30 s does not use it up.
    uint64_t run_start = 0;
    bool first_pass = true;
    for (;;) {
        // 3. Service the session.
        const uint64_t now = sv.now_ms();
        // Read before the pump, so a change the pump causes is acted on in the next pass.
        const bool running = sv.is_running() != 0;
        sv.pump();
        if (running && run_start == 0)
            run_start = now;
        if (first_pass) {
            // Done once per barrier; repeating it each pass would keep renewing the peer's
            // liveness during the wait.
            sv.touch_peer_liveness();
            first_pass = false;
        }
        const bool in_state = sv.in_load_barrier() != 0;
        // Linking and state loading pass 0 here and are bounded by their own 90 s limits below.
        const int liveness = running && !in_state ? sv.running_liveness_timeout_ms() : 0;
        // 4. Endings.
        const char* origin = nullptr;
        // The first match names the ending, so the order matters: a lost peer is reported ahead of
        // a failed load, and both ahead of the timeouts.
        if (sv.peer_disconnected(liveness)) {
            origin = "netplay_peer_disconnect";
        } else if (sv.consume_load_apply_failed()) {
            origin = "netplay_load_failed";
        } else if (in_state && now - t0 > kStateBarrierTimeoutMs) {
            stall_line("state barrier timeout", sv);
            origin = "netplay_load_stall";
        } else if (running && !in_state && now - run_start > kAdmitTimeoutMs) {
            stall_line("admit stall timeout", sv);
            origin = "netplay_admit_stall";
        } else if (!running && now - t0 > kLinkTimeoutMs) {
            stall_line("link stall timeout", sv);
            origin = "netplay_link_stall";
        }
        // If the ending does not lead to a lobby return, the loop carries on with this pass.
        if (origin != nullptr && netplay_end_session(origin))
            return;
        // 5. Progress, at most every two seconds.
        if (now - last_log > kProgressIntervalMs) {
            char stall[64] = {};
            uint32_t sim = 0;
            int lead = 0;
            sv.admit_wait_info(stall, sizeof stall, &sim, &lead);
            // Counts the running time once linked and the time since entry before that, matching
            // the limit that applies.
            const uint64_t waited = running ? now - (run_start != 0 ? run_start : t0) : now - t0;
            std::fprintf(stderr, "durezavor: netplay admit waiting sim=%u stall=%s lead=%d (%llums%s)\n", sim,
                         stall[0] != '\0' ? stall : "?", lead, static_cast<unsigned long long>(waited),
                         running ? "" : ", linking");
            last_log = now;
        }
        // 6-7. The lobby; an input desync stalls (no admit attempt) with one line.
        sv.lobby_pump();
        uint32_t tick = 0, local = 0, remote = 0;
        if (sv.input_desync(&tick, &local, &remote)) {
            if (!desync_logged) {
                std::printf("durezavor: netplay INPUT desync tick=%u local=%08x remote=%08x \u2014 stalled\n", tick,
                            local, remote);
                desync_logged = 1;
            }
            // The pass stops here, so no sample is staged and no admit is tried; the ending checks
            // at the top still run on each pass.
            sv.sleep_ms(16);
            continue;
        }
        // 8. The local sample for the pending tick.
        const bool tip_holding = sv.rb_tip_holding() != 0;
        // While the tip is held a fresh sample is staged even if none was asked for, unless the
        // diagnostic switch turns that off.
        if (sv.needs_local_sample() || (tip_holding && !psx_start_bisect_no_tiphold_capture())) {
            PsxNetPad pad{};
            netplay_local_pad(&pad);
            sv.stage_local(&pad);
        } else if (psx_start_bisect_spin_log() && !g_headless) {
            const int ip = sv.input_player();
            const int sdl = ip == 0 || ip == 1 ? sv.start_held(ip) : 0;
            psx_start_bisect_log("spin", sv.sim_tick(), sdl, -1, -1, -1, tip_holding ? 0 : 1, tip_holding ? 1 : 0,
                                 sv.rb_is_resimulating());
        }
        // 9. Admitted.
        if (sv.poll_admit()) {
            // A later desync gets its own line.
            desync_logged = 0;
            if (timing) {
                const uint64_t end = sv.counter();
                // The wait runs from entry to here. The same end time starts the next guest
                // interval.
                s_timing.admit_ticks += end - c0;
                s_timing.last_admit_end = end;
            }
            return;
        }
        // 10. Events while waiting: closing the window or Escape ends the session.
        sv.rb_flush_resume();
        if (!g_headless && sdl_events_up()) {
            SDL_Event e;
            // Device changes are handled inside the wait, so a controller plugged in now can
            // supply the next sample. An ending leaves the loop at once, with later events still
            // queued.
            while (SDL_PollEvent(&e)) {
                const char* ending = nullptr;
                if (e.type == SDL_QUIT)
                    ending = "sdl_window_close";
                else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)
                    ending = "netplay_barrier_escape";
                else if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED)
                    refresh_player_devices();
                if (ending != nullptr && netplay_end_session(ending))
                    return;
            }
            if (!psx_start_bisect_no_gc_update_in_admit())
                SDL_GameControllerUpdate();
        }
        // 11-13.
        if (psx_return_to_lobby_requested())
            return;
        // The last picture is held while the tip is held or media work is busy. Active FMV media
        // counts only when rb is active and not resimulating.
        if (tip_holding || sv.rb_media_kf_busy() ||
            (sv.rb_fmv_media_active() && sv.rb_active() && !sv.rb_is_resimulating()))
            sv.hold_last_present();
        // The short receive wait keeps the loop from spinning at full speed; the heartbeat then
        // tells the starvation watchdog that this wait is deliberate.
        sv.wait_recv(1);
        sv.heartbeat();
    }
}

// ---- Split-screen viewport ----

NetplayViewportPlan netplay_viewport_plan(bool netplay, int local_viewport, int aspect_setting)
{
    // Returned unchanged when netplay is off, the viewport setting is not 1 or the aspect is 0.
    NetplayViewportPlan plan;
    if (!netplay || local_viewport != 1 || aspect_setting == 0)
        return plan;
    plan.viewport_on = true;
    // Setting 2 gives 21:9. Every other non-zero value gives 16:9, and 3 also turns on the
    // adaptive aspect.
    if (aspect_setting == 2) {
        plan.fixed_num = 21, plan.fixed_den = 9;
    } else {
        plan.fixed_num = 16, plan.fixed_den = 9;
        plan.adaptive = aspect_setting == 3;
    }
    return plan;
}

void apply_netplay_local_viewport_aspect(bool netplay)
{
    const NetplayViewportPlan plan = netplay_viewport_plan(netplay, g_netplay_local_viewport,
                                                           g_netplay_local_viewport_aspect);
    if (!plan.viewport_on) {
        gpu_ws_set_local_viewport(0, 0);
        return;
    }
    // The slot picks this player's part of the screen, so the session must already have one.
    gpu_ws_set_local_viewport(1, psx_netplay_local_slot());
    if (plan.fixed_num == 16 && plan.fixed_den == 9)
        psx_mod_set_fixed_display_aspect_16_9();
    else
        psx_mod_set_fixed_display_aspect(uint32_t(plan.fixed_num), uint32_t(plan.fixed_den));
    // Applied after the fixed 16:9 aspect, which setting 3 also sets.
    if (plan.adaptive)
        psx_mod_set_adaptive_display_aspect(21, 9);
}

// ---- Start-up's session set-up ----

void netplay_take_launcher_request(PsxNetplayConfig& config, const NetplayLauncherRequest& request)
{
    // Clearing the flag makes a later session end exit the process instead of returning to a
    // lobby.
    if (request.requested == 0) {
        g_netplay_from_lobby = 0;
        return;
    }
    config.enabled = 1;
    config.local_slot = request.slot;
    config.slot_count = 2;
    // A launcher count below 1 becomes 2, while 4 stays 4. The session's own slot_count is 2
    // either way.
    config.launcher_count = request.slots < 1 ? 2 : request.slots;
    config.launcher_flag = 1;
    config.input_player = request.input_player;
    config.input_delay = request.delay;
    config.session_id = request.session_id;
    netplay_copy_address(config.bind, request.bind);
    netplay_copy_address(config.peer, request.peer);
    g_netplay_from_lobby = 1;
    std::printf("durezavor: launcher netplay slot=%d slots=%d mask=0x%x bind=%s peer=%s session=%u\n",
                config.local_slot, config.launcher_count, unsigned(config.launcher_player_mask), config.bind,
                config.peer, config.session_id);
    std::fflush(stdout);
}

// A first choice made from the settings alone; netplay_after_window corrects it once it is known
// whether OpenGL is active.
void netplay_choose_renderer()
{
    s_netplay_sim_native_scale = 1;
    // Only the value 1 selects OpenGL presentation; any other renderer setting runs netplay in
    // software.
    if (g_video_renderer == 1) {
        s_netplay_gl_present = 1;
        g_gl_fbo_present = 1;
        gl_renderer_set_cpu_auth_dual(1);
        gr_set_backend(GR_KIND_OPENGL);
        psx_log_info("netplay \u2014 dual-raster (SW@1x CPU-auth + OpenGL present quality; no FBO readback)");
        psx_log_info("renderer backend requested: opengl (netplay dual-raster)");
    } else {
        gr_set_backend(GR_KIND_SOFTWARE);
        psx_log_info("renderer backend requested: software (netplay sim)");
    }
}

// The player's scale is used only when OpenGL presents and the dual mode is on. With a setting of
// 4 that gives 4x; otherwise the scale is 1x and the setting itself is left alone.
void netplay_apply_scale()
{
    if (s_netplay_gl_present && gl_renderer_cpu_auth_dual()) {
        gr_set_scale(g_video_scale);
        if (g_video_scale > 1)
            psx_log_info("netplay GL present supersampling %dx (SW authority stays 1x)", g_video_scale);
    } else {
        gr_set_scale(1);
        if (g_video_scale > 1)
            psx_log_info("netplay sim supersampling clamped to 1x (settings %dx kept for offline)", g_video_scale);
    }
}

void netplay_after_window()
{
    if (g_gl_active) {
        gl_renderer_set_cpu_auth_dual(1);
        g_gl_fbo_present = 1;
        s_netplay_gl_present = 1;
        s_netplay_sim_native_scale = 1;
        return;
    }
    // OpenGL is not active, so everything the earlier choice may have turned on is undone,
    // including the scale.
    gr_set_backend(GR_KIND_SOFTWARE);
    gl_renderer_set_cpu_auth_dual(0);
    g_gl_fbo_present = 0;
    s_netplay_gl_present = 0;
    gr_set_scale(1);
}

// Checks the disc, then the bind address, then the input player, and only then starts the session.
// Each refusal prints its reason and returns false without starting one.
bool netplay_verify_and_start(PsxNetplayConfig& config, const std::filesystem::path& mounted_disc)
{
    // The disc every peer must have.
    if (!mounted_disc.empty()) {
        const std::string expected = expected_serial_for_disc(mounted_disc, g_lnch_expected_serial);
        const DUREzavorV4::NetplayDiscExpect expect = netplay_expect_for_disc(mounted_disc);
        const DUREzavorV4::DiscIdentity id = DUREzavorV4::identify_disc(
            mounted_disc, expected, g_lnch_expected_crc, g_lnch_has_crc, g_lnch_has_crc, &expect);
        g_session_disc_fp = id.toc_fingerprint;
        // Passing the policy is not enough: without a fingerprint there is nothing to compare with
        // the peers. The fingerprint is given to the lobby even when the disc is then refused.
        g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
        psx_lobby_set_disc_fp(g_session_disc_fp.c_str());
        if (!g_session_netplay_disc_ok) {
            std::fprintf(stderr, "durezavor: netplay refused \u2014 disc mount not valid for online (%s)\n",
                         !id.netplay_message.empty() ? id.netplay_message.c_str()
                                                     : "TOC fingerprint missing or policy failed");
            return false;
        }
    } else if (!g_session_netplay_disc_ok || g_session_disc_fp.empty()) {
        // With no mounted path, an earlier successful check is accepted if its fingerprint is
        // still held; otherwise the start is refused here.
        std::fputs("durezavor: netplay refused \u2014 no verified disc TOC fingerprint (mount the supported .cue "
                   "dump)\n",
                   stderr);
        return false;
    }
    if (config.bind[0] == '\0') {
        std::fprintf(stderr, "durezavor: netplay refused \u2014 empty bind (bind='%s' peer='%s' session=%u)\n",
                     config.bind, config.peer, config.session_id);
        return false;
    }
    // An out-of-range value picks the first player with a device, or 0 if neither has one. For
    // example, -1 with a controller on player 1 only gives 1.
    if (config.input_player != 0 && config.input_player != 1)
        config.input_player = player_has_device(0) ? 0 : player_has_device(1) ? 1 : 0;
    config.slot_count = 2;
    // Reset before the start, so a mark from an earlier session does not carry over.
    s_netplay_present_sim_watermark = 0;
    const int rc = psx_netplay_start(&config);
    if (rc != 0) {
        std::fprintf(stderr,
                     "durezavor: netplay start failed (%d) \u2014 built without tavrix-net, or bind/peer invalid "
                     "(slot=%d bind=%s peer=%s)\n",
                     rc, config.local_slot, config.bind, config.peer);
        return false;
    }
    // Comes after the start because it asks the session for the local slot.
    apply_netplay_local_viewport_aspect(true);
    const char* transport = psx_netplay_transport_name();
    const bool ice = transport != nullptr && std::string(transport) == "ice";
    psx_log_info("netplay transport=%s slot=%d input_player=%d delay=%d force_turn=%d bind=%s peer=%s session=%u",
                 transport != nullptr ? transport : "?", config.local_slot, config.input_player, config.input_delay,
                 config.force_turn, config.bind, ice ? "(ice)" : config.peer, config.session_id);
    return true;
}

// Returns true at once when netplay is off. False means the wait ended in a return to the lobby
// and the guest must not run.
bool netplay_arm_before_guest()
{
    if (!psx_netplay_active())
        return true;
    if (sdl_events_up()) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_QUIT);
    }
    psx_log_info("netplay waiting for peer START + tick-0 admit\u2026");
    netplay_barrier_admit(-1);
    if (psx_return_to_lobby_requested())
        return false;
    // Set before the cadence is applied so that vsync is left out of it. netplay_end_session and
    // netplay_restore_vsync undo it.
    g_netplay_vsync_forced_off = 1;
    apply_present_cadence();
    if (g_idle_skip_enabled == 1)
        psx_log_info("netplay \u2014 idle_skip forced off");
    // Idle skipping and automatic FMV skipping are local choices, and lockstep needs both sides to
    // run the same way.
    psx_set_idle_skip_enabled(0);
    g_auto_skip_fmv = 0;
    psx_log_info("netplay lockstep armed (sim_tick=%u, vsync off)", psx_netplay_sim_tick());
    return true;
}

void netplay_restore_vsync()
{
    // Does nothing when vsync was not forced off or netplay_end_session has already restored it.
    if (!g_netplay_vsync_forced_off)
        return;
    g_netplay_vsync_forced_off = 0;
    apply_present_cadence();
}

// Drops the renderer lock as well as the lobby state, so the next session goes through the
// first-time set-up again. The lobby connection is closed last, after the ready and launch marks
// are withdrawn.
void netplay_release_lobby()
{
    s_netplay_sw_gpu_locked = 0;
    s_netplay_gl_present = 0;
    s_netplay_sim_native_scale = 0;
    gl_renderer_set_cpu_auth_dual(0);
    psx_lobby_set_ready(0);
    psx_lobby_clear_launch_pending();
    psx_clear_return_to_lobby();
    psx_lobby_disconnect();
}

// ---- Software-GPU forcing ----

namespace {

void force_dual_raster()
{
    // The scale is kept within 1 to 4: a setting of 0 gives 1, and 6 gives 4.
    const int scale = std::clamp(g_video_scale, 1, 4);
    gr_set_backend(GR_KIND_OPENGL);
    gl_renderer_set_cpu_auth_dual(1);
    gr_set_scale(scale);
    g_gl_fbo_present = 1;
    s_netplay_gl_present = 1;
    s_netplay_sim_native_scale = 1;
    s_netplay_sw_gpu_locked = 1;
    // The backend has just changed, so the VRAM is staged again and the previous presentation is
    // discarded.
    gl_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
    seam_latency_ring_set_backend("opengl");
    std::fprintf(stderr,
                 "durezavor: netplay dual-raster (SW@1x CPU-auth + OpenGL@%dx present; no FBO readback)\n", scale);
}

void force_software_only()
{
    g_gl_fbo_present = 0;
    gl_renderer_set_cpu_auth_dual(0);
    gr_set_backend(GR_KIND_SOFTWARE);
    gr_set_scale(1);
    s_netplay_sim_native_scale = 1;
    s_netplay_gl_present = 0;
    // On failure the lock stays clear, so the next call of psx_frontend_netplay_force_sw_gpu runs
    // the whole set-up again; that is the retry the message announces.
    if (ensure_sw_sdl_present() != 0) {
        std::fputs("durezavor: netplay SW GPU forced but present path failed (expect black/empty window \u2014 will "
                   "retry)\n",
                   stderr);
        return;
    }
    s_netplay_sw_gpu_locked = 1;
    seam_latency_ring_set_backend("software");
    std::fputs("durezavor: netplay software GPU (CPU-authoritative VRAM; sim scale 1)\n", stderr);
}

void force_first_time()
{
    // The card holds the newest VRAM while it is the authority: read it back first.
    if (g_gl_active && gr_backend() == GR_KIND_OPENGL && !gl_renderer_cpu_auth_dual())
        gl_renderer_sync_cpu();
    // Decided by whether OpenGL is active now, not by the renderer setting.
    if (g_gl_active)
        force_dual_raster();
    else
        force_software_only();
}

} // namespace

// Can be called repeatedly: the first call does the full switch and locks it, and later ones
// restore only what may have drifted.
extern "C" void psx_frontend_netplay_force_sw_gpu()
{
    if (!s_netplay_sw_gpu_locked) {
        force_first_time();
        return;
    }
    if (s_netplay_gl_present && g_gl_fbo_present) {
        // If the dual mode is still on, setting the backend and scale again is enough; if
        // something turned it off, the whole set-up is repeated.
        if (gl_renderer_cpu_auth_dual()) {
            gr_set_backend(GR_KIND_OPENGL);
            gl_renderer_set_cpu_auth_dual(1);
            gr_set_scale(std::clamp(g_video_scale, 1, 4));
        } else {
            force_dual_raster();
        }
        return;
    }
    // The software path needs its SDL renderer, texture and pixel buffer. With all three in place
    // only the 1x scale is set again.
    if (s_netplay_gl_present || (sdl_renderer != nullptr && sdl_texture != nullptr && sdl_pixel_buf != nullptr)) {
        gr_set_scale(1);
        return;
    }
    // Part of the software presentation is gone, so it is set up anew despite the lock.
    force_first_time();
}
