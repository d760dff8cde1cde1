// Whether the current frame is shown at plain 4:3. Menus, title screens, movies and 24-bit
// pictures are made for a 4:3 screen; widening them shows garbage beside them. The answer
// rests on evidence of 3D gameplay gathered while the frame is drawn: an optional
// gameplay-state word in guest memory, tagged HUD sprites, GTE projections and polygons
// that overhang the screen edges. Here too: the precise-NCLIP query, the debug record and
// the dump of the primitive census.
#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/mdec.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_files.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"

void ws_aspect_cone_fill_debug(WsDebug* out);

// ---- Evidence ----

// The census ring (ws_census) is the GPU's, which writes the records.

namespace {

constexpr int kGateValues = 16;
// Projected vertices that show a 3D world in a frame, and in GTE game mode the few that
// show any 3D at all.
constexpr u32 kWorld3dVertices = 48;
constexpr u32 kGameModeVertices = 3;
// How long each kind of evidence lasts, in frames.
constexpr u32 kGteEvidenceFrames = 45;
constexpr u32 kTagEvidenceFrames = 2;
constexpr u32 kOverhangEvidenceFrames = 6;
constexpr u32 kMovieWindowFrames = 30;

u32 ws_gameplay_state_addr = 0;
i32 ws_gameplay_state_values[kGateValues] = {};
int ws_gameplay_state_value_count = 0;

bool gate_configured()
{
    return ws_gameplay_state_addr != 0 && ws_gameplay_state_value_count != 0;
}

// The gameplay-state word holds one of the values that mean gameplay.
bool gate_matches()
{
    const i32 word = i32(ws_peek_word(ws_gameplay_state_addr));
    for (int i = 0; i < ws_gameplay_state_value_count; ++i)
        if (ws_gameplay_state_values[i] == word)
            return true;
    return false;
}

bool force_2d()
{
    if (g_ws.force_2d_env < 0)
        g_ws.force_2d_env = host_env_flag_starts_with_1("PSX_WS_FORCE_2D") ? 1 : 0;
    return g_ws.force_2d_env != 0;
}

// A movie or a 24-bit picture is on screen; asked once per frame.
int movie_check()
{
    const u32 now = ws_now();
    if (g_ws.fmv_frame_cache == now)
        return g_ws.fmv_cached;
    g_ws.fmv_frame_cache = now;
    g_ws.fmv_cached = gpu_display_is_depth24() || mdec_recently_active(kMovieWindowFrames) ? 1 : 0;
    return g_ws.fmv_cached;
}

bool gte_evidence()
{
    return g_ws.gte_game_mode_cfg && ws_within(g_ws.last_gte_stamp, kGteEvidenceFrames);
}

} // namespace

// ---- Configuration and notes ----

void gpu_ws_set_gameplay_state_gate(u32 addr, const i32* values, int count)
{
    ws_gameplay_state_addr = addr;
    ws_gameplay_state_value_count = values ? std::clamp(count, 0, kGateValues) : 0;
    for (int i = 0; i < ws_gameplay_state_value_count; ++i)
        ws_gameplay_state_values[i] = values[i];
}

void psx_ws_note_gte_project(int vertices)
{
    const u32 now = ws_now();
    if (g_ws.gte_frame != now) {
        g_ws.gte_prev_verts = g_ws.gte_frame + 1 == now ? g_ws.gte_count : 0;
        g_ws.gte_frame = now;
        g_ws.gte_count = 0;
    }
    g_ws.gte_count += u32(vertices);
    if (g_ws.gte_game_mode_cfg && g_ws.gte_count >= kGameModeVertices)
        g_ws.last_gte_stamp = now;
    if (g_ws.gte_count >= kWorld3dVertices && g_ws.last_world3d_stamp != now) {
        if (g_ws.last_world3d_stamp + 1 == now)
            g_ws.sust_world3d_stamp = now;
        g_ws.last_world3d_stamp = now;
    }
}

void ws_bg_phase_note(u8 opcode)
{
    ws_bg_phase_new_frame();
    // A Gouraud-shaded polygon ends the frame's background phase and is 3D evidence.
    if (opcode >= 0x30 && opcode < 0x40) {
        g_ws.last_3d_stamp = ws_now();
        g_ws.bg_phase_over = 1;
    }
}

// ---- The decision ----

int gpu_ws_present_native_43()
{
    if (g_ws.mode == 0)
        return 0;
    if (gate_configured()) {
        if (!gate_matches())
            return 1;
        if (!g_ws.full_2d && !force_2d() && !g_ws.gte_game_mode_cfg && !ws_within(g_ws.sust_ovh_stamp, kOverhangEvidenceFrames))
            return 1;
        return movie_check();
    }
    if (g_ws.full_2d || force_2d() || gte_evidence())
        return movie_check();
    if (!ws_within(g_ws.last_tag_stamp, kTagEvidenceFrames))
        return 1;
    if (!g_ws.gte_game_mode_cfg && !ws_within(g_ws.sust_ovh_stamp, kOverhangEvidenceFrames))
        return 1;
    return movie_check();
}

int gpu_ws_precise_nclip_enabled()
{
    return g_ws.precise_nclip_cfg && g_ws.xnum != g_ws.xden && !gpu_ws_present_native_43() ? 1 : 0;
}

// ---- Diagnostics ----

void gpu_ws_get_debug(WsDebug* out)
{
    if (!out)
        return;
    *out = WsDebug{};
    const int native_43 = gpu_ws_present_native_43();
    out->configured = g_ws.xnum != g_ws.xden;
    out->active = out->configured && !native_43;
    out->game_mode = gate_configured() ? gate_matches()
                                       : force_2d() || g_ws.full_2d || gte_evidence() ||
                                             ws_within(g_ws.last_tag_stamp, kTagEvidenceFrames);
    out->present_native_43 = u32(native_43);
    out->x_margin = psx_ws_x_margin();
    out->activation_margin = i32(psx_ws_activation_margin());
    out->squash[0] = g_ws.xnum;
    out->squash[1] = g_ws.xden;
    out->mode = g_ws.mode;
    out->nw_extra = ws_nw_extra();
    out->cur_frame = s_frame_count;
    out->last_tag_frame = g_ws.last_tag_stamp;
    out->last_3d_frame = g_ws.last_3d_stamp;
    out->gte_verts = g_ws.gte_prev_verts;
    out->last_world3d_frame = g_ws.sust_world3d_stamp;
    out->ovh_prims = g_ws.ovh_prev;
    out->last_ovh_frame = g_ws.sust_ovh_stamp;
    out->auto_ui = {g_ws.auto_ui_squash, g_ws.auto_ui_dense, g_ws.ui_prepass_rank == 0xFFFF ? -1 : i32(g_ws.ui_prepass_rank),
                    g_ws.auto_ui_candidate_count, g_ws.auto_ui_transform_count};
    ws_aspect_cone_fill_debug(out);
}

int gpu_ws_census_set(int on)
{
    g_ws.census_on = on != 0;
    return g_ws.census_on;
}

u64 gpu_ws_census_seq()
{
    return ws_census.sequence();
}

int gpu_ws_census_dump(u32 first_frame, u32 last_frame, const char* path)
{
    if (!ws_census.data())
        return 0;
    if (!path || !*path)
        return -1;
    std::string text = "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n";
    int rows = 0;
    char line[128];
    for (u64 seq = ws_census.oldest(); seq < ws_census.sequence(); ++seq) {
        const WsCensusRecord& r = *ws_census.at(seq);
        if (r.frame < first_frame || r.frame > last_frame)
            continue;
        const int len = std::snprintf(line, sizeof line, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame,
                                      r.src_addr, r.cam_x, r.cam_y, r.x, r.y, r.xmin, r.xmax, r.base_x,
                                      unsigned(r.opcode), unsigned(r.tagged));
        text.append(line, size_t(len));
        ++rows;
    }
    // Written whole or not at all: a failed write is reported, never a partial file. The
    // file goes into the debug server's output folder: a link under its name is replaced,
    // never followed.
    return host_write_file_atomic(path, text, nullptr, HostLinks::replace) ? rows : -1;
}
