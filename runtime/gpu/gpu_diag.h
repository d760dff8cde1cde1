// The GPU's diagnostic capture, called from the command paths. The appends run on every
// command or transfer word, so they are inline here; the rest is gpu_diag.cpp's.
#pragma once

#include <algorithm>
#include <cstring>

#include "runtime/gpu/gpu_internal.h"

// Allocated zero-filled at its first record.
extern LazyDiagRing<Gp0RingRecord, kGp0RingCapacity> gp0_ring;
// Whether a reader of the GP0 ring and the census is on (gpu_diag_set_recording).
extern bool g_gpu_diag_recording;
// A VRAM copy's record: the guest stack's likely return addresses.
void gpu_diag_scan_stack(Gp0RingRecord& r);
// Empties the GP0 ring as at power-on (the transfer histories are part of GpuState).
void gpu_diag_power_on();
// A CPU-to-VRAM or VRAM-to-CPU transfer was set up: a history entry opens while there is room.
void gpu_diag_a0_open(GpuState& g);
void gpu_diag_c0_open(GpuState& g);

// One record per command while recording; answers the new head (0 while nothing is
// recorded or the ring has no storage).
inline u32 gp0_ring_record(const u32* words, int count)
{
    if (!g_gpu_diag_recording)
        return 0;
    Gp0RingRecord* slot = gp0_ring.next();
    if (!slot)
        return 0;
    const GpuState& g = g_gpu;
    Gp0RingRecord& r = *slot;
    r.frame = u32(s_frame_count);
    r.seq = u32(gp0_ring.sequence());
    r.source_addr = u32(g.gp0_cmd_source_addr);
    r.store_pc = g_debug_last_store_pc;
    r.func_addr = g_debug_current_func_addr;
    r.guest_ra = debug_cpu_ptr ? debug_cpu_ptr->gpr[kRegRa] : 0;
    r.opcode = u8(words[0] >> GP0_OPCODE_SHIFT);
    r.word_count = u8(count >= 256 ? 255 : (count < 0 ? 1 : count));
    r.ot_rank = g.gp0_ot_rank;
    const int n = std::min<int>(r.word_count, kGp0RingMaxWords);
    std::memcpy(r.words, words, size_t(n) * sizeof(u32));
    std::memset(r.words + n, 0, size_t(kGp0RingMaxWords - n) * sizeof(u32));
    std::memset(r.stack_ras, 0, sizeof r.stack_ras);
    r.guest_sp = 0;
    if (r.opcode == 0x80)
        gpu_diag_scan_stack(r);
    gp0_ring.commit();
    return gp0_ring.head();
}

// Whether a primitive command goes into the census: its switch is on and its reader too.
inline bool gpu_diag_census_on()
{
    return g_gpu_diag_recording && g_ws.census_on;
}

// One primitive command for the widescreen census (g_ws.census_on is cleared when its ring
// cannot be allocated).
inline void gpu_diag_census(const GpuState& g, u8 op, u32 frame, int tagged)
{
    WsCensusRecord* slot = ws_census.next();
    if (!slot) {
        g_ws.census_on = 0;
        return;
    }
    WsCensusRecord& r = *slot;
    r.frame = frame;
    r.src_addr = u32(g.gp0_cmd_source_addr);
    i16 cam_x = 0, cam_y = 0;
    if (const u8* pad = memory_get_scratchpad_ptr()) {
        std::memcpy(&cam_x, pad + 0x176, 2);
        std::memcpy(&cam_y, pad + 0x186, 2);
    }
    r.cam_x = cam_x;
    r.cam_y = cam_y;
    const i32 x = gpu_vertex_x(g.gp0_cmd_buf[1]);
    r.x = i16(x);
    r.y = i16(gpu_vertex_y(g.gp0_cmd_buf[1]));
    i32 xmin = x, xmax = x;
    if (op < 0x40)
        gpu_polygon_x_extent(g, op, &xmin, &xmax);
    r.xmin = i16(xmin);
    r.xmax = i16(xmax);
    r.base_x = i16(g.draw_area_left);
    r.opcode = op;
    r.tagged = u8(tagged ? 1 : 0);
    ws_census.commit();
}

// Per word of an open transfer: the first four words and the count.
inline void gpu_diag_a0_word(GpuState& g, u32 w)
{
    if (g.a0_capture_slot >= 0 && g.a0_capture_slot < kA0HistoryEntries) {
        A0HistoryEntry& e = g.a0_history[g.a0_capture_slot];
        if (e.data_count < 4)
            e.words[e.data_count] = w;
        ++e.data_count;
    }
}
inline void gpu_diag_c0_word(GpuState& g, u32 result)
{
    if (g.c0_capture_slot_fwd >= 0 && g.c0_capture_slot_fwd < kC0HistoryEntries) {
        C0HistoryEntry& e = g.c0_history_fwd[g.c0_capture_slot_fwd];
        if (e.count < 4)
            e.words[e.count] = result;
        ++e.count;
        if (!g.vram_read_active)
            g.c0_capture_slot_fwd = -1;
    }
}

