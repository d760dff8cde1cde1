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
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_files.h"
#include "runtime/gpu/ws_engine.h"
#include "runtime/gpu/ws_engine_state.h"

void ws_aspect_cone_fill_debug(WsDebug* out);

// ---- Evidence ----
u32 ws_gte_frame = u32(-1), ws_gte_count = 0, ws_gte_prev_verts = 0;
u32 ws_last_gte_stamp = kWsStampNever;
u32 ws_last_world3d_stamp = kWsStampNever;
u32 ws_sust_world3d_stamp = kWsStampNever;
u32 ws_last_tag_stamp = kWsStampNever;
u32 ws_last_3d_stamp = kWsStampNever;
u32 ws_ovh_frame = u32(-1), ws_ovh_count = 0, ws_ovh_prev = 0;
u32 ws_last_ovh_stamp = kWsStampNever;
u32 ws_sust_ovh_stamp = kWsStampNever;
u32 s_bg_phase_frame = u32(-1);
int s_bg_phase_over = 0;
u32 s_ws_fmv_frame_cache = u32(-1);
int s_ws_fmv_cached = 0;
int ws_force_2d_env = -1;

// ---- The census (the GPU writes the records) ----
int ws_census_on = 1;
LazyDiagRing<WsCensusRecord, kWsCensusCapacity> ws_census;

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
    if (ws_force_2d_env < 0)
        ws_force_2d_env = host_env_flag_starts_with_1("PSX_WS_FORCE_2D") ? 1 : 0;
    return ws_force_2d_env != 0;
}

// A movie or a 24-bit picture is on screen; asked once per frame.
int movie_check()
{
    const u32 now = ws_now();
    if (s_ws_fmv_frame_cache == now)
        return s_ws_fmv_cached;
    s_ws_fmv_frame_cache = now;
    s_ws_fmv_cached = gpu_display_is_depth24() || mdec_recently_active(kMovieWindowFrames) ? 1 : 0;
    return s_ws_fmv_cached;
}

bool gte_evidence()
{
    return ws_gte_game_mode_cfg && ws_within(ws_last_gte_stamp, kGteEvidenceFrames);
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
    if (ws_gte_frame != now) {
        ws_gte_prev_verts = ws_gte_frame + 1 == now ? ws_gte_count : 0;
        ws_gte_frame = now;
        ws_gte_count = 0;
    }
    ws_gte_count += u32(vertices);
    if (ws_gte_game_mode_cfg && ws_gte_count >= kGameModeVertices)
        ws_last_gte_stamp = now;
    if (ws_gte_count >= kWorld3dVertices && ws_last_world3d_stamp != now) {
        if (ws_last_world3d_stamp + 1 == now)
            ws_sust_world3d_stamp = now;
        ws_last_world3d_stamp = now;
    }
}

void ws_bg_phase_note(u8 opcode)
{
    ws_bg_phase_new_frame();
    // A Gouraud-shaded polygon ends the frame's background phase and is 3D evidence.
    if (opcode >= 0x30 && opcode < 0x40) {
        ws_last_3d_stamp = ws_now();
        s_bg_phase_over = 1;
    }
}

// ---- The decision ----

int gpu_ws_present_native_43()
{
    if (ws_mode == 0)
        return 0;
    if (gate_configured()) {
        if (!gate_matches())
            return 1;
        if (!ws_full_2d && !force_2d() && !ws_gte_game_mode_cfg && !ws_within(ws_sust_ovh_stamp, kOverhangEvidenceFrames))
            return 1;
        return movie_check();
    }
    if (ws_full_2d || force_2d() || gte_evidence())
        return movie_check();
    if (!ws_within(ws_last_tag_stamp, kTagEvidenceFrames))
        return 1;
    if (!ws_gte_game_mode_cfg && !ws_within(ws_sust_ovh_stamp, kOverhangEvidenceFrames))
        return 1;
    return movie_check();
}

int gpu_ws_precise_nclip_enabled()
{
    return ws_precise_nclip_cfg && ws_xnum != ws_xden && !gpu_ws_present_native_43() ? 1 : 0;
}

// ---- Diagnostics ----

void gpu_ws_get_debug(WsDebug* out)
{
    if (!out)
        return;
    *out = WsDebug{};
    const int native_43 = gpu_ws_present_native_43();
    out->configured = ws_xnum != ws_xden;
    out->active = out->configured && !native_43;
    out->game_mode = gate_configured() ? gate_matches()
                                       : force_2d() || ws_full_2d || gte_evidence() ||
                                             ws_within(ws_last_tag_stamp, kTagEvidenceFrames);
    out->present_native_43 = u32(native_43);
    out->x_margin = psx_ws_x_margin();
    out->activation_margin = i32(psx_ws_activation_margin());
    out->squash[0] = ws_xnum;
    out->squash[1] = ws_xden;
    out->mode = ws_mode;
    out->nw_extra = ws_nw_extra();
    out->cur_frame = s_frame_count;
    out->last_tag_frame = ws_last_tag_stamp;
    out->last_3d_frame = ws_last_3d_stamp;
    out->gte_verts = ws_gte_prev_verts;
    out->last_world3d_frame = ws_sust_world3d_stamp;
    out->ovh_prims = ws_ovh_prev;
    out->last_ovh_frame = ws_sust_ovh_stamp;
    out->auto_ui = {ws_auto_ui_squash, ws_auto_ui_dense, ws_ui_prepass_rank == 0xFFFF ? -1 : i32(ws_ui_prepass_rank),
                    ws_auto_ui_candidate_count, ws_auto_ui_transform_count};
    ws_aspect_cone_fill_debug(out);
}

int gpu_ws_census_set(int on)
{
    ws_census_on = on != 0;
    return ws_census_on;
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
