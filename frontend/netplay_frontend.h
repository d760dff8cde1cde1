// The netplay front end: what start-up does when netplay is enabled (the renderer rule,
// the disc check and the session start), the admit barrier the host frame runs after each
// guest frame until the session admits the next tick, the local pad sample staged while it
// waits, the endings (back to the lobby, or an orderly exit), the split-screen viewport
// and the software-GPU forcing the session layer may ask for.
//
// Everything runs on the main thread. The barrier reaches the session layer, the clock and
// the host's presentation through one table of services, so the same barrier runs against
// this build's session layer and against any other that fills the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct PsxNetPad;
struct PsxNetplayConfig;

// What the barrier uses. The default table is this build's session layer, the monotonic
// clock and the host frame's present hold.
struct NetplayBarrierServices {
    // Session.
    int (*is_running)();
    void (*pump)();
    void (*touch_peer_liveness)();
    int (*running_liveness_timeout_ms)();
    int (*peer_disconnected)(int liveness_timeout_ms);
    int (*consume_load_apply_failed)();
    int (*in_load_barrier)();
    void (*admit_wait_info)(char* text, size_t size, uint32_t* sim, int* lead);
    int (*input_desync)(uint32_t* tick, uint32_t* local, uint32_t* remote);
    int (*needs_local_sample)();
    void (*stage_local)(const PsxNetPad* pad);
    void (*pad_trace_dev)(int player, int fallback, int start_held, uint16_t buttons);
    int (*poll_admit)();
    void (*wait_recv)(int ms);
    int (*local_slot)();
    int (*input_player)();
    uint32_t (*sim_tick)();
    void (*shutdown)();
    // Rollback.
    int (*rb_tip_holding)();
    void (*rb_flush_resume)();
    int (*rb_media_kf_busy)();
    int (*rb_fmv_media_active)();
    int (*rb_active)();
    int (*rb_is_resimulating)();
    // Lobby.
    void (*lobby_pump)();
    // Host: milliseconds and nanoseconds of a monotonic clock, a sleep,
    // a player's own device sample (1 when the player has a device), a player's Start
    // state, the repeated last picture, the freeze watchdog's heartbeat.
    uint64_t (*now_ms)();
    uint64_t (*counter)();
    void (*sleep_ms)(int ms);
    int (*capture_pad)(int player, PsxNetPad* out, int slot);
    int (*start_held)(int player);
    void (*hold_last_present)();
    void (*heartbeat)();
};
const NetplayBarrierServices& netplay_default_barrier_services();
// Replaces the table (null: the default one).
void netplay_set_barrier_services(const NetplayBarrierServices* services);

// Runs until the session admits the next tick or a return to the lobby is requested. The
// pad word is -1 (sample the local devices). A session that ends without a lobby exits the
// process from here.
void netplay_barrier_admit(int pad_word);
// The sample the barrier stages for the pending tick.
void netplay_local_pad(PsxNetPad* out);
// Ends the session for the origin (the barrier's endings, and the host frame's window close
// and Escape): back to the lobby when the session came from it (1 when the return is now
// pending), else the orderly exit with status 0 (does not return).
int netplay_end_session(const char* origin);
// The orderly shutdown, then exit status 0; the reason is the session's ending.
[[noreturn]] void netplay_soft_exit(const char* reason);
// 1 when that player's own device (0 or 1) holds Start.
int netplay_sdl_start_held(int player);
// The barrier's counter accounting while the timing is on (netplay_timing_enabled,
// netplay_config.h): barriers counted, time outside
// them (guest), time inside them (admit), in the services' counter ticks (nanoseconds).
// The FPS readout reports and clears the sums once a second.
struct NetplayBarrierTiming {
    uint64_t frames = 0;
    uint64_t guest_ticks = 0;
    uint64_t admit_ticks = 0;
    uint64_t last_admit_end = 0;
};
constexpr double kNetplayCounterTicksPerMs = 1e6;
const NetplayBarrierTiming& netplay_barrier_timing();
// The sums cleared after a report; the last admit end stays (or is forgotten too at the
// start of a run).
void netplay_barrier_timing_clear(bool forget_last_admit);
// Clears the timing and the desync note, and forgets the cached timing switch. For tests.
void netplay_barrier_reset();

// ---- Split-screen viewport ----
// What a local viewport setting asks for.
struct NetplayViewportPlan {
    bool viewport_on = false;
    int fixed_num = 0, fixed_den = 0;  // 0: no fixed aspect
    bool adaptive = false;             // adaptive view up to 21:9
};
NetplayViewportPlan netplay_viewport_plan(bool netplay, int local_viewport, int aspect_setting);
void apply_netplay_local_viewport_aspect(bool netplay);

// ---- Start-up's session set-up ----
// The launcher's netplay request copied into the record (the launcher line printed);
// g_netplay_from_lobby follows it. The launcher hands no player mask: it stays 0.
struct NetplayLauncherRequest {
    int requested;
    int slot, slots, input_player, delay;
    uint32_t session_id;
    const char* bind;
    const char* peer;
};
void netplay_take_launcher_request(PsxNetplayConfig& config, const NetplayLauncherRequest& request);
// The renderer rule of a session, in place of the offline back-end choice.
void netplay_choose_renderer();
// After the GPU is up: the scale the session renders and presents at.
void netplay_apply_scale();
// After the window: the rule again for the context that came up (or did not).
void netplay_after_window();
// The disc check, the bind check, the input player and the start. False after the
// refusal's line: the run ends with status 1.
bool netplay_verify_and_start(PsxNetplayConfig& config, const std::filesystem::path& mounted_disc);
// The wait for the peer and the lockstep arming, just before the guest starts. False when
// a return to the lobby was requested during the wait.
bool netplay_arm_before_guest();
// The return-to-lobby teardown's netplay steps: driver vsync as it was before the session
// (first), and the GPU forcing and the lobby released (after the window is gone).
void netplay_restore_vsync();
void netplay_release_lobby();

// The session layer's request to make the GPU CPU-authoritative.
extern "C" void psx_frontend_netplay_force_sw_gpu();
