// The widescreen engine: lets the one game fill a display wider than 4:3.
//
// Modes: 0 off; 1 squash (the GTE projects with the wide aspect and the picture is
// stretched when presented); 2 native-wide (the renderer draws into a wide surface that
// shadows the displayed buffer). In both wide modes the game's own screen-edge culls, view
// cones and view angles are widened at configured guest code sites by the cull margin:
// the fallback interpreter asks the site predicates for every instruction of the matching
// kind and substitutes the widened result; native overlay code calls the value functions
// through the overlay service table. Frame by frame the engine also decides whether the
// picture must be shown at plain 4:3 (menus, movies, 24-bit pictures), and every widening
// but the native-wide cull margin switches itself off for such frames.
//
// 2D pictures are adapted too: in squash mode HUD elements are squashed back toward their
// screen edge (sprite tags, and groups found by a pre-pass over each ordering table); in
// native-wide mode the engine picks the renderer's wide target as the game double-buffers,
// stretches backdrops over the wide surface, moves HUD elements out to its edges and
// widens the game's streaming of 2D background columns.
//
// Everything runs on the guest thread; nothing is locked. The engine's state is not part
// of savestates.
//
// The engine sits above the GPU and guest code: what they call in it (per primitive, per
// projection, at widened interpreted sites, from native overlays) goes through the hooks
// record they own (runtime/gpu/ws_hooks.h), which widescreen_install_hooks
// (runtime/widescreen/ws_install.h) fills with the functions declared here. The state the
// GPU shares with it (g_ws, the census ring, the backdrop-stretch settings) is defined
// beside the GPU (runtime/gpu/ws_state.h, gpu_services.h, ws_render_services.h); the
// interpreter's substitutions are in runtime/widescreen/ws_interp.h.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- What the GPU and the GTE ask (through g_ws_hooks) ---------------------------------------
// While widescreen is off every query answers its inactive value: no offset, no shift, no
// target, nothing tagged.

// The background phase (reset when the frame changes) ends with the frame's first
// Gouraud-shaded polygon, which also stamps g_ws.last_3d_stamp.
void ws_bg_phase_note(u8 opcode);
int gpu_ws_present_native_43();
// Adds count (1 for RTPS, 3 for RTPT) to the vertices projected this frame.
void psx_ws_note_gte_project(int count);
// Nonzero: NCLIP should compute its precise sign and count fallbacks.
int gpu_ws_precise_nclip_enabled();
int psx_ws_prim_is_tagged();
int ws_disp_w();
int ws_disp_x();
int ws_nw_offset();
int ws_nw_hud_shift(int x, int width);
void ws_nw_hud_shift_vertices(i32 xs[3]);
int ws_tagged_anchor(i32* anchor);
void ws_auto_ui_transform_quad(i32 xs[4], i32 ys[4]);
int ws_auto_ui_transform_rect(i32* x, i32 y, i32* w, i32 h);
// Returns the squashed width, or 0 when it applied nothing.
int ws_sprt_fixed_transform(i32* x, i32 y, i32 size);
void ws_nw_backdrop_stretch_quad(i32 xs[4], i32 ys[4]);
int ws_local_viewport_layout(int* base_x, int* half_w, int* wide_w, int* extra);
int ws_local_viewport_draw_target(i32* out);
int ws_display_viewport_draw_target(i32* out);
void ws_nw_sync_target();

// ---- What the renderers' wide pass asks (through g_ws_hooks) ---------------------------------

// 0 not backdrop, 1 backdrop, 2 textured edge, for the GP0 command being executed.
int psx_ws_prim_in_backdrop();
// Whether flat (untextured) backdrop primitives are stretched too.
int gpu_ws_nw_flat_backdrop_enabled();
// Publishes the engine's per-frame gate counters; once per presented frame.
void psx_ws_dbg_gate_frame_snapshot();

// ---- Site predicates and value functions (the interpreter's substitutions, ws_interp.h,
// and the native overlays' service table through g_ws_hooks; pcs compare in their physical
// bits) ----
int psx_ws_x_margin();
u32 psx_ws_activation_margin();
int psx_ws_auto_cull_on();
int psx_ws_backdrop_preload();
u32 psx_ws_backdrop_value(u32 base, int wide_side, i32 amount);
void psx_ws_backdrop_ring_note(u32 pc, i32 kind, i32 amount, u32 base, u32 value, i32 s7, i32 scroll, u32 byte,
                               u32 s4, u32 s0);
int psx_ws_backdrop_x(int x);
int psx_ws_angle_site(u32 pc, u32 word, u32* out);
int psx_ws_aspect_cone_site(CPUState* ctx, u32 pc, u32 word, u32 result, int* out);
int psx_ws_cull_keep_site(u32 pc, u32 word, u32 result, int* out);
int psx_ws_cull_bltz(u32 v);
int psx_ws_cull_bltz_at(const u32* words, int count, int index);
int psx_ws_func_has_screen_cull(const u32* words, int count);
int psx_ws_cull_slti(u32 rs, u32 imm);
int psx_ws_cull_slti_lower(u32 rs, u32 imm);
int psx_ws_cull_sltiu(u32 rs, u32 imm);
int psx_ws_cull_vxrange(u32 rs, u32 imm);
int psx_ws_depth_bound(i32 simm);
int psx_ws_is_cull_bias_site(u32 pc);
int psx_ws_is_cull_slti_site(u32 pc);
int psx_ws_is_cull_slti_lower_site(u32 pc);
int psx_ws_is_cull_negsub_site(u32 pc);
int psx_ws_is_cull_vxrange_site(u32 pc);
int psx_ws_is_cull_depth_site(u32 pc);
int psx_ws_is_cull_range_site(u32 pc);
int psx_ws_is_cull_plane_nx_site(u32 pc);
int psx_ws_is_cull_xclip_load_site(u32 pc);
int psx_ws_is_backdrop_site(u32 pc);
int psx_ws_is_cull_w_imm(u32 imm);
int psx_ws_is_signed_x_bound_site(u32 pc, u32 word);
int psx_ws_plane_nx(int v);
int psx_ws_player_x_bound(int v);
int psx_ws_xclip_bound(int bound);
// Called by native overlay code at its fix-up sites.
void psx_ws_sprite_tag(CPUState* ctx);
// While the widescreen mode (g_ws.mode: 0 off, 1 squash, 2 native-wide) is 0 every function
// above changes nothing, so the interpreter does not ask them.

// What the interpreter's backdrop step leaves for the engine: the flag that the next
// psx_ws_backdrop_value call comes from it (which notes its own ring event), and the last
// backdrop packet range it saw.
extern u32 g_ws_backdrop_lo;
extern u32 g_ws_backdrop_hi;
extern i32 g_ws_bd_from_interp;

// ---- Configuration (the frontend, at start-up and when the aspect changes) ----------------

// Mode, display aspect (num <= 0 becomes 4, den <= 0 becomes 3), HUD anchor address and the
// HUD-sprite switch; the squash ratio follows from the aspect in mode 1 (1:1 otherwise).
// Re-derives the renderer's wide target.
void gpu_ws_configure(int num, int den, u32 anchor_addr, u8 hud_sprt, int mode);
void gpu_ws_set_full_2d(int on);
void gpu_ws_set_gte_game_mode(int on);
void gpu_ws_set_clear_reveal(int on);
// Clears the ordering-table pre-pass results, then switches the automatic HUD squash.
void gpu_ws_set_auto_ui_squash(int on);
// Precise back-face tests while widened; keeps PGXP on while anything needs it.
void gpu_ws_set_precise_nclip(int on);
// 0 or more: the cull margin in pixels, used unchanged; -1: computed again.
void gpu_ws_set_margin_override(int pixels);
// Clamped to [0, 256].
void gpu_ws_set_cull_guard_pixels(int pixels);
void gpu_ws_set_activation_guard_pixels(int pixels);
void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop);

// ---- Display geometry and margins ------------------------------------------------------------

// ws_disp_w, ws_disp_x, ws_nw_offset and ws_local_viewport_layout: above.
int gpu_ws_local_viewport_base_x();
int gpu_ws_local_viewport_width();
int ws_nw_extra();
// psx_ws_x_margin and psx_ws_activation_margin: above.
int ws_native_wide_active();

// ---- Cull sites ------------------------------------------------------------------------------
// Sites are physical addresses (pc & 0x1FFFFFFF). Each setter copies at most 64 entries
// (16 backdrop sites) and replaces its list; a count of 0 or less empties it.

void gpu_ws_set_explicit_cull_sites(const u32* bias, int bias_count, const u32* slti, int slti_count,
                                    const u32* range, int range_count);
void gpu_ws_set_slti_lower_cull_sites(const u32* pcs, int count);
void gpu_ws_set_negsub_cull_sites(const u32* pcs, int count);
void gpu_ws_set_vxrange_cull_sites(const u32* pcs, int count);
void gpu_ws_set_depth_cull_sites(const u32* pcs, int count);
void gpu_ws_set_plane_nx_sites(const u32* pcs, int count);
void gpu_ws_set_xclip_load_sites(const u32* pcs, int count);
void gpu_ws_set_cull_keep_sites(const u32* pcs, const u32* words, const u32* results, int count);
void gpu_ws_set_signed_x_bound_sites(const u32* pcs, const u32* words, int count);
void psx_ws_set_backdrop_sites(const u32* pcs, int count);
// A list given (non-null, count > 0) replaces the screen-width or -height immediates that
// automatic detection looks for (first 8 values); a missing list keeps the old one.
void gpu_ws_set_cull_imms(const i32* widths, int width_count, const i32* heights, int height_count);

// Value functions of the overlay service table (the interpreter computes these sites itself).
int psx_ws_cull_keep_result(int vanilla, int configured);

// ---- Aspect cone and angle sites -----------------------------------------------------------------

// The per-site counters a diagnostics read-out gets.
struct WsAspectConeSiteDebug {
    u32 address;  // the site's physical address | 0x80000000
    u64 calls, identity_43, vanilla_keep, visible_keep, guard_keep, hysteresis_keep, outside_reject,
        queue_reject;
};

// Replaces every cone site and the cone configuration, and clears the per-object state and
// every counter. thresholds, object_regs, x/z/y_regs and queue_guard may be null (0, and
// every site guarded); the three queue arrays hold three values each (null: zeros).
void gpu_ws_set_aspect_cone(const i32* pcs, const i32* words, const i32* cosine_thresholds, const i32* object_regs,
                            const i32* x_regs, const i32* z_regs, const i32* y_regs, const i32* queue_guard, int count,
                            u32 forward_addr, int object_type_offset, int hysteresis_pixels, int queue_reserve,
                            const i32* queue_count_addrs, const i32* queue_capacities, const i32* queue_type_masks);
void gpu_ws_set_angle_sites(const u32* pcs, const u32* words, int count);

// 0 keep, 1 cull: the game's SLT/SLTI sense at a cone site. The game's result when no site
// has that pc.
int psx_ws_aspect_cone_result(u32 pc, int vanilla, u32 obj, int x, int z, int y);
int gpu_ws_get_aspect_cone_site_debug(u32 pc, WsAspectConeSiteDebug* out);
// Counts a call; the widened view angle (Q12), or the angle itself while the margin is 0.
u32 psx_ws_angle_widen(u32 angle);
// psx_ws_aspect_cone_contains and psx_ws_widen_angle_q12: runtime/widescreen/ws_aspect_cone_math.h.

// ---- The 4:3 decision, evidence and diagnostics ------------------------------------------------

// The guest word at addr tells the game's mode; the values (up to 16) mean gameplay.
void gpu_ws_set_gameplay_state_gate(u32 addr, const i32* values, int count);

// The engine's state as the diagnostics interface reports it.
struct WsDebug {
    u32 configured;          // squash ratio is not 1:1
    u32 active;              // configured and the frame is not shown at 4:3
    u32 game_mode;           // gameplay evidence holds
    u32 present_native_43;
    i32 x_margin;
    i32 activation_margin;
    i32 squash[2];           // g_ws.xnum, g_ws.xden
    i32 mode;
    i32 nw_extra;
    u64 cur_frame;
    u32 last_tag_frame, last_3d_frame;
    u32 gte_verts;           // the previous frame's projected vertices
    u32 last_world3d_frame;  // last sustained 3D-world frame
    u32 ovh_prims, last_ovh_frame;
    struct {
        i32 configured, dense;
        i32 ot_rank;         // -1 when none
        u64 candidates, transforms;
    } auto_ui;
    struct {
        u64 calls, identity_43, vanilla_keep, visible_keep, guard_keep, hysteresis_keep, outside_reject,
            queue_reject;
        u32 queue_highwater[3];
    } aspect_cone;
    struct {
        u64 calls, identity_43;
        i32 max_vanilla, max_widened;
    } terrain_angle;
};
// Fills the record (nothing for null).
void gpu_ws_get_debug(WsDebug* out);

// The primitive census (on at start; the GPU records it while it is on and its reader is,
// gpu_diag_set_recording).
int gpu_ws_census_set(int on);
u64 gpu_ws_census_seq();
// Writes the records of frames first..last as CSV; the number of rows, 0 when nothing was
// ever recorded, -1 when the file cannot be written.
int gpu_ws_census_dump(u32 first_frame, u32 last_frame, const char* path);

// ---- HUD squash and the ordering-table pre-pass ----------------------------------------------
// What the GPU calls and psx_ws_sprite_tag (the overlay services' tag hook) are declared
// above; the grouping in runtime/widescreen/ws_ui_group.h.

// The DMA controller's linked-list announcements, reached through its device ports
// (runtime/machine/device_ports.h): a list starts, ends, is pre-scanned from its first node,
// and the ordering-table rank of the node in flight is restored.
void gpu_ws_begin_linked_list();
void gpu_ws_end_linked_list();
void gpu_ws_prepass_linked_list(u32 address);
void gpu_ws_restore_linked_list_rank(i32 rank);

// The pre-pass state as JSON members (no enclosing braces); the length written, the buffer
// always terminated.
int psx_ws_ui_groups_json(char* buf, int size);

// ---- Native-wide surface, backdrops and split viewports -----------------------------------

void gpu_ws_set_nw_backdrop(int on);
void gpu_ws_set_nw_flat_backdrop(int on);
void gpu_ws_set_nw_phase_backdrop(int on);
void gpu_ws_set_nw_hud_corners(int on);
// The diagnostics' switch: tagged primitives are shifted too. Returns the new value.
int gpu_ws_set_nw_hud_tag_rects(int on);
// Textured polygons stretched as screen edges; percent (0, or 100-400) as the renderers use it.
void gpu_ws_set_nw_textured_edges(int on, int percent);
// The guest packets (physical addresses, hi exclusive) that form the HUD.
void gpu_ws_set_nw_left_hud_packet_range(u32 lo, u32 hi);
// Split-screen play starts (enable 1) or stops; local_slot 1: the local half is the right one.
void gpu_ws_set_local_viewport(int enable, int local_slot);
// The width of the picture to present: the display width (320 when 0) plus both native-wide
// extras, or the local wide width in split-screen play.
int ws_nw_present_width();
// psx_ws_backdrop_x, psx_ws_backdrop_preload, psx_ws_backdrop_value, psx_ws_backdrop_ring_note
// and psx_ws_prim_in_backdrop: above; the stretch settings: runtime/gpu/ws_render_services.h.
int psx_ws_backdrop_ring_json(char* buf, int size);

// Set only by debug commands: the backdrop margin (0 keep, > 0 move out by that many pixels,
// < 0 push to the extreme) and the diagnostic backdrop selection (mode 0 off, 1-8), with the
// per-frame match counts as the last presented frame left them.
extern int g_ws_bd_margin;
extern int g_dbg_mode;
extern u32 g_dbg_lo, g_dbg_hi;
extern u16 g_dbg_clut;
extern u32 g_dbg_match_n, g_dbg_match_tagged;
// The lowest and highest command address the backdrop test saw in frame bdg_src_frame.
extern u32 bdg_src_frame, g_bdg_src_lo, g_bdg_src_hi;

// ---- 2D background column streaming ---------------------------------------------------------
// Active only in native-wide mode on a widened frame of a display at most 384 wide, with an
// aspect wider than 4:3 and a positive extra E per side; otherwise every hook returns the
// game's value. R is E in whole 16-pixel columns, in pixels; C the same in columns.

void gpu_ws_bg2d_configure(i32 layer_base, i32 ring_base, i32 map_size_addr, i32 layer_stride_addr, i32 ring_cols,
                           i32 layer_count, i32 layer_struct_stride, i32 packet_cap);
int gpu_ws_bg2d_set_parent_links(int on);
int gpu_ws_qmv6_set_freshfix(int on);
int gpu_ws_qmv6_freshfix_get();
// Columns handled by the last refill.
int gpu_ws_qmv6_refill_cols();
// Compares the native columns of every ring with the tile map: the cells compared; *bad
// (may be null) gets the number that differ.
int gpu_ws_qmv6_validate(i32* bad);

int psx_ws_bg2d_startx(int x);             // x - R
int psx_ws_bg2d_stream_left(int x);        // x - R
int psx_ws_bg2d_stream_right(int x);       // x + R
int psx_ws_bg2d_undercap(int n, int cap);  // n below the configured cap (the game's cap otherwise)
int psx_ws_bg2d_startcol(int column, int mask);  // (column - C) & mask
int psx_ws_bg2d_cols(int n);                     // n + 2C; n is the game's column count
int psx_ws_qmv6_bg_startx(int x);
int psx_ws_qmv6_bg_stream_left(int x);
int psx_ws_qmv6_bg_stream_right(int x);
int psx_ws_qmv6_bg_undercap(int n);        // the game's cap is 1000
int psx_ws_qmv6_bg_startcol(int column);   // a 64-column ring
int psx_ws_qmv6_bg_cols(int n);
int psx_ws_qmv6_bg_bufbase(int address);
// The refill of the columns beyond the native ones, from the tile map, now.
void psx_ws_qmv6_bg_refill_all();
// Once per frame with clear-reveal in native-wide mode: clears the wide margins of every
// display buffer.
void psx_ws_qmv6_bg_stage_init();
