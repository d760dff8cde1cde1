// Netplay configuration: the record a session is started with (its defaults and the
// environment's values; the command line and the launcher write it after them), the
// front end's netplay state that presentation and the host frame read, the normalisation
// of a pad sample before it is sent, and the Start-button trace that compares input
// timelines between runs.
#pragma once

#include <cstddef>
#include <cstdint>

struct PsxNetPad;

// Handed to the session layer as it stands: fields in this order, 32-bit each.
struct PsxNetplayConfig {
    int32_t enabled = 0;
    int32_t local_slot = 0;
    int32_t slot_count = 2;
    int32_t launcher_count = 0;
    int32_t launcher_player_mask = 0;
    int32_t input_player = -1;   // -1: chosen before the start
    int32_t input_delay = 2;     // frames
    int32_t prediction = 4;
    int32_t launcher_flag = 0;
    int32_t force_turn = 0;      // force a TURN relay
    int32_t transport = 0;       // 1 ICE, 2 LAN
    int32_t rollback_mode = 0;   // 0 delay-based, 1 rollback
    uint32_t session_id = 1;
    char bind[64] = "0.0.0.0:7777";
    char peer[64] = "";
};

// Clears the record and sets the defaults; null is ignored.
void psx_netplay_config_defaults(PsxNetplayConfig* config);
// PSX_NETPLAY, PSX_NET_SLOT, PSX_NET_SLOTS, PSX_NET_INPUT_PLAYER, PSX_NET_DELAY,
// PSX_NET_PREDICTION, PSX_NET_SESSION_ID, PSX_NET_BIND, PSX_NET_PEER, PSX_NET_TRANSPORT,
// PSX_NET_FORCE_TURN and PSX_NET_MODE over the record; null is ignored.
void psx_netplay_apply_env(PsxNetplayConfig* config);
// Copies at most 63 characters of text into an address field, always terminated.
void netplay_copy_address(char (&field)[64], const char* text);

// Present flag set; stick bytes within 105..151 centred (0x80); on a digital pad (analog
// flag 0) every stick byte centred. Null is ignored.
void psx_netplay_normalize_pad(PsxNetPad* pad);
// Both pads of the serial port to the state every session starts from.
void psx_netplay_release_pads();
// "off" into the buffer, 0 through each pointer; returns 0.
int psx_netplay_diag_snapshot(char* text, size_t size, int* a, int* b);

// ---- Front-end netplay state (all 0 at start) ----
extern int g_netplay_from_lobby;           // the session came from the launcher's lobby
extern int g_netplay_vsync_forced_off;     // the session has turned driver vsync off
extern int s_netplay_sw_gpu_locked;        // the software-GPU forcing was applied
extern int s_netplay_gl_present;           // dual raster: software authority, OpenGL presents
extern int s_netplay_sim_native_scale;     // the simulation renders at scale 1
extern int s_netplay_present_sim_watermark;
// True when any of the three flags above has the software picture presented at scale 1.
bool netplay_sw_present_native_scale();
// PSX_NETPLAY_TIMING, read once: the admit barrier's timing and the gaps between session
// presents are recorded (the FPS readout reports both).
bool netplay_timing_enabled();
// The switch is read again at the next call. For tests.
void netplay_timing_forget();

// ---- The Start-button trace (each switch on only when its value is exactly "1") ----
int psx_start_bisect_enabled();                  // PSX_START_BISECT
int psx_start_bisect_no_gc_update_in_admit();    // PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT
int psx_start_bisect_no_tiphold_capture();       // PSX_START_BISECT_NO_TIPHOLD_CAPTURE
int psx_start_bisect_no_catchup();               // PSX_START_BISECT_NO_CATCHUP
int psx_start_bisect_no_replay_produce();        // PSX_START_BISECT_NO_REPLAY_PRODUCE
int psx_start_bisect_spin_log();                 // PSX_START_BISECT_SPIN
// One trace line; each Start sample is negative when not taken, else 0 or 1.
void psx_start_bisect_log(const char* stage, uint32_t sim_tick, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim);
int psx_start_consumer_enabled();                // PSX_START_CONSUMER
uint32_t psx_start_consumer_offline_frame();
void psx_start_consumer_note(int slot, uint32_t sim_tick, uint16_t buttons);
// Every switch back to unread and every counter and remembered sample cleared. For tests.
void psx_start_trace_reset();
