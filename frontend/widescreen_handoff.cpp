/*
 * Passes the widescreen settings of a loaded game configuration to the graphics and geometry code,
 * one setter call per setting or group. Booleans become 1 or 0, and lists go over as a pointer
 * with a count. Lists of records are first split into parallel arrays, where one index describes
 * one site across all of them. Most setters are called even when their list is empty, with a count
 * of 0; the screen-size immediates and the backdrop sites are the exceptions.
 */
#include "frontend/widescreen_handoff.h"

#include <vector>

#include "runtime/config/config_loader.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/widescreen/ws_engine.h"

namespace {

int count_of(const std::vector<uint32_t>& list)
{
    return int(list.size());
}

// Same 32 bits, read as signed: 0x80010000 becomes -2147418112. The copy is needed because the
// setters that use it take i32 pointers while the configuration stores uint32_t.
std::vector<i32> as_signed(const std::vector<uint32_t>& list)
{
    return std::vector<i32>(list.begin(), list.end());
}

// Splits each site into eight arrays that must stay the same length and order, since a single
// count, the number of sites, covers them all. A field added to the site needs its own push in
// this loop.
void hand_off_aspect_cone(const DUREzavorV4::GameConfig& g)
{
    const auto& sites = g.aspect_cone_sites;
    std::vector<i32> pcs, words, thresholds, objects, xs, zs, ys, guards;
    for (const auto& s : sites) {
        pcs.push_back(i32(s.address));
        words.push_back(i32(s.expected));
        thresholds.push_back(s.cosine_threshold);
        objects.push_back(s.object_reg);
        xs.push_back(s.x_reg);
        zs.push_back(s.z_reg);
        ys.push_back(s.y_reg);
        guards.push_back(s.queue_guard ? 1 : 0);
    }
    // Exactly three queues, matched by index: entry i of the addresses, capacities and masks
    // belongs to the same queue. No count is passed for these arrays.
    i32 count_addrs[3], capacities[3], masks[3];
    for (int i = 0; i < 3; ++i) {
        count_addrs[i] = i32(g.aspect_cone_queue_count_addrs[i]);
        capacities[i] = g.aspect_cone_queue_capacities[i];
        masks[i] = i32(g.aspect_cone_queue_type_masks[i]);
    }
    gpu_ws_set_aspect_cone(pcs.data(), words.data(), thresholds.data(), objects.data(), xs.data(), zs.data(),
                           ys.data(), guards.data(), int(sites.size()), g.aspect_cone_forward_addr,
                           g.aspect_cone_object_type_offset, g.aspect_cone_hysteresis_pixels,
                           g.aspect_cone_queue_reserve, count_addrs, capacities, masks);
}

} // namespace

void widescreen_hand_off(const DUREzavorV4::GameConfig& g)
{
    gpu_ws_set_auto_ui_squash(g.auto_ui_squash ? 1 : 0);
    gpu_ws_set_full_2d(g.full_2d ? 1 : 0);
    gpu_ws_bg2d_configure(i32(g.bg2d_layer_base), i32(g.bg2d_ring_base), i32(g.bg2d_map_size_addr),
                          i32(g.bg2d_layer_stride_addr), i32(g.bg2d_ring_cols), i32(g.bg2d_layer_count),
                          i32(g.bg2d_layer_struct_stride), i32(g.bg2d_packet_cap));
    gpu_ws_set_gte_game_mode(g.gte_game_mode ? 1 : 0);
    gpu_ws_set_precise_nclip(g.precise_nclip ? 1 : 0);
    // Held in a named variable so that the pointer and the count come from the same vector and it
    // outlives the call.
    const std::vector<i32> gameplay = as_signed(g.gameplay_state_values);
    gpu_ws_set_gameplay_state_gate(g.gameplay_state_addr, gameplay.data(), int(gameplay.size()));
    gpu_ws_set_nw_hud_corners(g.nw_hud_corners ? 1 : 0);
    gpu_ws_set_nw_left_hud_packet_range(g.nw_left_hud_packet_lo, g.nw_left_hud_packet_hi);
    gpu_ws_set_nw_backdrop(g.nw_backdrop ? 1 : 0);
    gpu_ws_set_nw_flat_backdrop(g.nw_flat_backdrop ? 1 : 0);
    gpu_ws_set_nw_phase_backdrop(g.nw_phase_backdrop ? 1 : 0);
    gpu_ws_set_nw_textured_edges(g.nw_textured_edges ? 1 : 0, g.nw_textured_edge_scale);
    // The flag is inverted here: asking for the full mirror turns the fast wide path off, and
    // leaving it unset turns that path on.
    gl_renderer_set_wide_fast(g.nw_full_mirror ? 0 : 1);

    // Each site pairs an address with the instruction word expected there; both are pushed in the
    // same pass, so the count taken from the addresses holds for the words too.
    std::vector<u32> bound_pcs, bound_words;
    for (const auto& s : g.signed_x_bound_sites) {
        bound_pcs.push_back(s.address);
        bound_words.push_back(s.expected);
    }
    gpu_ws_set_signed_x_bound_sites(bound_pcs.data(), bound_words.data(), int(bound_pcs.size()));

    gpu_ws_set_clear_reveal(g.clear_reveal ? 1 : 0);
    gpu_ws_set_cull_guard_pixels(g.cull_guard_pixels);
    gpu_ws_set_activation_guard_pixels(g.cull_activation_guard_pixels);
    // Three separate lists in one call, each pointer followed by its own count. They are already
    // unsigned, so they go over without a copy.
    gpu_ws_set_explicit_cull_sites(g.cull_bias_sites.data(), count_of(g.cull_bias_sites), g.cull_slti_sites.data(),
                                   count_of(g.cull_slti_sites), g.cull_range_sites.data(),
                                   count_of(g.cull_range_sites));
    gpu_ws_set_slti_lower_cull_sites(g.cull_slti_lower_sites.data(), count_of(g.cull_slti_lower_sites));
    gpu_ws_set_negsub_cull_sites(g.cull_negsub_sites.data(), count_of(g.cull_negsub_sites));
    gpu_ws_set_vxrange_cull_sites(g.cull_vxrange_sites.data(), count_of(g.cull_vxrange_sites));
    gpu_ws_set_depth_cull_sites(g.cull_depth_sites.data(), count_of(g.cull_depth_sites));
    gpu_ws_set_plane_nx_sites(g.cull_plane_nx_sites.data(), count_of(g.cull_plane_nx_sites));
    gpu_ws_set_xclip_load_sites(g.cull_xclip_load_sites.data(), count_of(g.cull_xclip_load_sites));

    // As with the bound sites, plus a third array with the result for each site; the three must
    // grow together.
    std::vector<u32> keep_pcs, keep_words, keep_results;
    for (const auto& s : g.cull_keep_sites) {
        keep_pcs.push_back(s.address);
        keep_words.push_back(s.expected);
        keep_results.push_back(s.result);
    }
    gpu_ws_set_cull_keep_sites(keep_pcs.data(), keep_words.data(), keep_results.data(), int(keep_pcs.size()));

    std::vector<u32> angle_pcs, angle_words;
    for (const auto& s : g.cull_angle_sites) {
        angle_pcs.push_back(s.address);
        angle_words.push_back(s.expected);
    }
    gpu_ws_set_angle_sites(angle_pcs.data(), angle_words.data(), int(angle_pcs.size()));

    hand_off_aspect_cone(g);
    gte_ws_configure_dome_sites(g.dome_call_sites.data(), count_of(g.dome_call_sites));
    gpu_ws_set_auto_hooks(g.auto_screen_x ? 1 : 0, g.auto_backdrop ? 1 : 0);

    // Both lists are made only when one holds entries: otherwise the engine keeps the
    // screen-size immediates it looks for by default.
    if (!g.cull_screen_w_imms.empty() || !g.cull_screen_h_imms.empty()) {
        const std::vector<i32> widths = as_signed(g.cull_screen_w_imms);
        const std::vector<i32> heights = as_signed(g.cull_screen_h_imms);
        // One list may still be empty here. With widths {320} and no heights, the call gets a
        // pointer and 1, then null and 0.
        gpu_ws_set_cull_imms(widths.empty() ? nullptr : widths.data(), int(widths.size()),
                             heights.empty() ? nullptr : heights.data(), int(heights.size()));
    }
    // With no sites listed the setter is not called at all, so whatever the engine already holds
    // stays in place.
    if (!g.backdrop_x_sites.empty())
        psx_ws_set_backdrop_sites(g.backdrop_x_sites.data(), count_of(g.backdrop_x_sites));
}
