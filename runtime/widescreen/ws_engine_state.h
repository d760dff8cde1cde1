// The widescreen engine's own state as its source files share it, and the small helpers
// they all use. Only the engine's files (and its tests) include this header.
#pragma once

#include <cstring>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/ws_state.h"
#include "runtime/widescreen/ws_engine.h"

// The engine's settings, evidence, pre-pass results and native-wide switches are members of
// g_ws (runtime/gpu/ws_state.h).

// The frame number every stamp uses: the low 32 bits of the host frame counter.
inline u32 ws_now()
{
    return u32(s_frame_count);
}

// A stamp lies within n frames when now - stamp, unsigned, is at most n.
inline bool ws_within(u32 stamp, u32 n)
{
    return ws_now() - stamp <= n;
}

// Guest reads without side effects: RAM and the scratchpad only (everything else reads 0,
// so a misconfigured address never reaches a device register).
inline const u8* ws_guest_bytes(u32 address, u32 size)
{
    if (address >= kKseg2Start)
        return nullptr;
    const u32 p = address & kPhysMask & ~(size - 1);
    if ((p & kRamDecodeMask) == 0)
        return memory_get_ram_ptr() + (p & kRamMask);
    if (p >= kScratchpadBase && p < kScratchpadBase + kScratchpadSize)
        return memory_get_scratchpad_ptr() + (p - kScratchpadBase);
    return nullptr;
}

inline u32 ws_peek_word(u32 address)
{
    u32 v = 0;
    if (const u8* b = ws_guest_bytes(address, 4))
        std::memcpy(&v, b, 4);
    return v;
}

inline u16 ws_peek_half(u32 address)
{
    u16 v = 0;
    if (const u8* b = ws_guest_bytes(address, 2))
        std::memcpy(&v, b, 2);
    return v;
}

inline u8 ws_peek_byte(u32 address)
{
    const u8* b = ws_guest_bytes(address, 1);
    return b ? *b : 0;
}

// The aspect is wider than 4:3 (num/den > 4/3).
inline bool ws_aspect_wider_than_43()
{
    return 4 * i64(g_ws.cfg_den) < 3 * i64(g_ws.cfg_num);
}

// ---- HUD squash and the ordering-table pre-pass (ws_hud_squash.cpp, ws_ui_prepass.cpp) ----

// One primitive the pre-pass collected (the first seven fields are its group record).
struct WsUiItem {
    u32 key;
    i32 x, w, y, h;  // x relative to the displayed picture's left edge
    i32 anchor;      // VRAM x: the picture's left edge + the group's anchor
    u32 root;        // index at collection time
    u32 src;         // guest address of the command's first word & 0x1FFFFC
    u16 rank;
    i32 y2, h2;
    u8 op;
};

// The first collected item of the current list whose command starts at src (already &
// 0x1FFFFC), or null.
const WsUiItem* ws_ui_item_for(u32 src);
// The tag test of the primitive being drawn: true when a fresh tag covers its packet
// header or its first word; *anchor (may be null) gets that tag's anchor.
bool ws_tag_lookup(i32* anchor);

// The squash toward an anchor and the squashed width (at least 1).
inline i32 ws_squash_x(i32 x, i32 anchor)
{
    const i64 diff = i64(x) - anchor;
    const i64 d = diff * g_ws.xnum;
    const i64 r = diff >= 0 ? g_ws.xden / 2 : -(g_ws.xden / 2);
    return anchor + i32((d + r) / g_ws.xden);
}

inline i32 ws_squash_width(i32 w)
{
    const i64 s = (g_ws.xden / 2 + i64(w) * g_ws.xnum) / g_ws.xden;
    return s < 1 ? 1 : i32(s);
}

// The squash ratio is not 1:1 and the frame is widened.
inline bool ws_squash_active()
{
    return g_ws.xnum != g_ws.xden && !gpu_ws_present_native_43();
}

// The GP0 command being executed: its guest address (0xFFFFFFFF when it did not come by
// DMA) and its words.
inline u32 ws_current_src()
{
    return u32(g_gpu.gp0_cmd_source_addr);
}
inline constexpr u32 kWsNoSource = 0xFFFFFFFF;
inline u8 ws_current_opcode()
{
    return u8(g_gpu.gp0_cmd_buf[0] >> 24);
}

// The local viewport's left edge in VRAM when its layout applies, else 0.
inline int ws_local_base_x()
{
    int base = 0;
    return ws_local_viewport_layout(&base, nullptr, nullptr, nullptr) ? base : 0;
}

// The displayed width the HUD rules measure thirds in: the local half, else the display
// width (320 when 0).
inline int ws_hud_reference_width()
{
    int half = 0;
    if (ws_local_viewport_layout(nullptr, &half, nullptr, nullptr))
        return half;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return info.width ? info.width : 320;
}

inline int ws_display_height_or_240()
{
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return info.height ? info.height : 240;
}

// A box the HUD squash never touches: it covers the whole picture, or it is wider than
// half the picture and taller than a quarter of it.
inline bool ws_ui_box_too_big(i32 x0, i32 y0, i32 w, i32 h, int disp_x, int disp_w, int disp_h)
{
    const bool whole = x0 <= disp_x && i64(x0) + w >= i64(disp_x) + disp_w && y0 <= 0 && i64(y0) + h >= disp_h;
    return whole || (w > disp_w / 2 && h > disp_h / 4);
}

// Counts a match of the diagnostic backdrop selection in the frame being drawn
// (ws_backdrop_diag.cpp keeps the counts).
void ws_dbg_note_match(bool tagged);

// Starts the background phase afresh when the frame changed; true when it did.
inline bool ws_bg_phase_new_frame()
{
    const u32 now = ws_now();
    if (now == g_ws.bg_phase_frame)
        return false;
    g_ws.bg_phase_frame = now;
    g_ws.bg_phase_over = 0;
    return true;
}
