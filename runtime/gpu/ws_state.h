// The widescreen engine's state in one record, g_ws (defined beside the GPU in
// ws_state.cpp, so that the GPU and the interpreter below the engine link it): its
// settings, the bookkeeping the GPU writes for the 4:3 decision and the background phase,
// the decision's evidence, the ordering-table pre-pass results and the native-wide
// switches. The GPU, the interpreter and the engine's own sources (runtime/widescreen)
// read and write it; it holds only plain values, so that every one of them can include it.
#pragma once

#include "runtime/platform/psx_types.h"

// Stamps start this far in the past, so that nothing counts as recent at start.
inline constexpr u32 kWsStampNever = u32(-1000);

struct WsState {
    // Settings the GPU reads (gpu_ws_configure and the engine's setters).
    int mode = 0;               // 0 off, 1 squash, 2 native-wide
    int xnum = 1, xden = 1;     // squash ratio (equal when nothing is squashed)
    u32 anchor_addr = 0;        // HUD anchor guest address, 0 = none
    u8 hud_sprt = 0;            // squash untagged fixed-size sprites by screen thirds
    int nw_backdrop = 0;        // stretch full-screen quads across the wide surface
    int clear_reveal = 0;       // clear the wide margins when the display is switched off
    int precise_nclip_cfg = 0;

    // The engine's own settings.
    int cfg_num = 4, cfg_den = 3;     // display aspect
    int full_2d = 0;                  // no 3D evidence needed to widen
    int gte_game_mode_cfg = 0;        // GTE projections count as 3D evidence
    int auto_ui_squash = 0;
    int margin_override = -1;         // >= 0 used unchanged, < 0 computed
    int cull_guard_pixels = 0;        // 0-256, added to a computed margin
    int activation_guard_pixels = 0;  // 0-256, added to a positive margin
    int auto_cull_on_cfg = 0;
    int auto_backdrop_on_cfg = 0;
    int local_viewport_cfg = 0;       // split-screen local viewport requested
    int local_viewport_slot = 0;      // the local half is the right one
    int census_on = 1;                // the primitive census records

    // The ordering-table pre-pass results that the configuration clears and the debug record
    // reports (the pre-pass itself writes them).
    u32 ui_prepass_count = 0;
    u16 ui_prepass_rank = 0xFFFF;  // 0xFFFF: none
    int auto_ui_dense = 0;
    u64 auto_ui_candidate_count = 0;
    u64 auto_ui_transform_count = 0;

    // Bookkeeping the GPU writes for the 4:3 decision and the background phase.
    u32 last_3d_stamp = kWsStampNever;
    u32 ovh_frame = u32(-1), ovh_count = 0, ovh_prev = 0;
    u32 last_ovh_stamp = kWsStampNever, sust_ovh_stamp = kWsStampNever;
    u32 bg_phase_frame = u32(-1);
    int bg_phase_over = 0;
    u32 fmv_frame_cache = u32(-1);  // the frame of the movie check, which the GPU's reset clears
    int fmv_cached = 0;             // the answer of that check, cleared with it

    // Evidence of 3D gameplay (ws_decision.cpp).
    u32 gte_frame = u32(-1), gte_count = 0, gte_prev_verts = 0;
    u32 last_gte_stamp = kWsStampNever, last_world3d_stamp = kWsStampNever;
    u32 sust_world3d_stamp = kWsStampNever;
    u32 last_tag_stamp = kWsStampNever;  // the sprite-tag hook sets it
    int force_2d_env = -1;  // PSX_WS_FORCE_2D: -1 not read yet, else 1 when its first character is "1"

    // Native-wide switches (ws_native_wide.cpp).
    int nw_flat_backdrop = 0;
    int nw_phase_backdrop = 0;
    int nw_textured_edges = 0;
    int nw_hud_corners = 0;
    int nw_hud_tag_rects = 0;
    u32 nw_left_hud_packet_lo = 0, nw_left_hud_packet_hi = 0;
};
extern WsState g_ws;
