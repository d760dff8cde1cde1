// The GPU's snapshot section (id 7), its text dump for co-simulation, and the read-outs
// through which diagnostics and the host frame look at the GPU.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "runtime/gpu/gpu_internal.h"
#include "runtime/platform/byte_io.h"
#include "runtime/render/gpu_render.h"

namespace {

// One field of the section: its name in the text dump, width in bytes, place in the
// state record and whether the dump leaves it out.
struct SectionField {
    const char* name;
    u8 width;
    u16 count;  // consecutive values (gp0_cmd_buf has 16)
    size_t offset;
    bool dumped;
};

#define GPU_FIELD(f, w) SectionField{#f, w, 1, offsetof(GpuState, f), true}
constexpr SectionField kFields[] = {
    GPU_FIELD(texpage_x, 4), GPU_FIELD(texpage_y, 4), GPU_FIELD(semi_transparency, 4),
    GPU_FIELD(texpage_colors, 4), GPU_FIELD(dither_enabled, 4), GPU_FIELD(draw_to_display, 4),
    GPU_FIELD(texture_disable, 4), GPU_FIELD(texture_window_value, 4), GPU_FIELD(set_mask_bit, 4),
    GPU_FIELD(check_mask_bit, 4), GPU_FIELD(interlace_field, 4), GPU_FIELD(reverse_flag, 4),
    GPU_FIELD(draw_area_left, 4), GPU_FIELD(draw_area_top, 4), GPU_FIELD(draw_area_right, 4),
    GPU_FIELD(draw_area_bottom, 4), GPU_FIELD(draw_offset_x, 4), GPU_FIELD(draw_offset_y, 4),
    GPU_FIELD(hres1, 4), GPU_FIELD(hres2, 4), GPU_FIELD(vres, 4), GPU_FIELD(video_mode, 4),
    GPU_FIELD(display_depth, 4), GPU_FIELD(vertical_interlace, 4), GPU_FIELD(display_disabled, 4),
    GPU_FIELD(irq1_flag, 4), GPU_FIELD(dma_direction, 4), GPU_FIELD(lcf, 4), GPU_FIELD(display_area_x, 4),
    GPU_FIELD(display_area_y, 4), GPU_FIELD(h_display_x1, 4), GPU_FIELD(h_display_x2, 4),
    GPU_FIELD(v_display_y1, 4), GPU_FIELD(v_display_y2, 4), GPU_FIELD(gpuread_latch, 4),
    GPU_FIELD(gp0_state, 4), SectionField{"gp0_cmd_buf", 4, 16, offsetof(GpuState, gp0_cmd_buf), true},
    GPU_FIELD(gp0_words_collected, 4), GPU_FIELD(gp0_words_needed, 4), GPU_FIELD(gp0_next_source_addr, 4),
    GPU_FIELD(gp0_cmd_source_addr, 4), GPU_FIELD(polyline_color, 2), GPU_FIELD(polyline_prev_x, 4),
    GPU_FIELD(polyline_prev_y, 4), GPU_FIELD(polyline_prev_c, 2), GPU_FIELD(polyline_semi_trans, 4),
    GPU_FIELD(polyline_has_prev, 4), GPU_FIELD(vram_write_x, 2), GPU_FIELD(vram_write_y, 2),
    GPU_FIELD(vram_write_w, 2), GPU_FIELD(vram_write_h, 2), GPU_FIELD(vram_write_col, 2),
    GPU_FIELD(vram_write_row, 2), GPU_FIELD(vram_write_remaining, 4), GPU_FIELD(vram_read_active, 4),
    GPU_FIELD(vram_read_x, 2), GPU_FIELD(vram_read_y, 2), GPU_FIELD(vram_read_w, 2), GPU_FIELD(vram_read_h, 2),
    GPU_FIELD(vram_read_col, 2), GPU_FIELD(vram_read_row, 2),
    SectionField{"s_d24_upload_x1", 4, 1, offsetof(GpuState, s_d24_upload_x1), false},
    SectionField{"s_d24_present_hold", 4, 1, offsetof(GpuState, s_d24_present_hold), false},
    SectionField{"s_d24_prev_disp_h", 4, 1, offsetof(GpuState, s_d24_prev_disp_h), false},
};
#undef GPU_FIELD

constexpr u32 section_size()
{
    u32 n = 0;
    for (const SectionField& f : kFields)
        n += u32(f.width) * f.count;
    return n;
}
static_assert(section_size() == kGpuSnapshotBytes);

u32 field_value(const GpuState& g, const SectionField& f, int i)
{
    const u8* p = reinterpret_cast<const u8*>(&g) + f.offset + size_t(i) * f.width;
    if (f.width == 2) {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void set_field(GpuState& g, const SectionField& f, int i, u32 v)
{
    u8* p = reinterpret_cast<u8*>(&g) + f.offset + size_t(i) * f.width;
    if (f.width == 2) {
        const u16 h = u16(v);
        std::memcpy(p, &h, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// Write or read position with an end; a null position is a dry run that only counts.
struct GpuSnapshotCursor {
    u8* p;
    const u8* end;
    u64 count;

    bool put(u32 v, u8 width)
    {
        if (p) {
            if (end - p < width)
                return false;
            LeWriter w(p);
            if (width == 2)
                w.u16(u16(v));
            else
                w.u32(v);
            p += width;
        }
        count += width;
        return true;
    }
};

int write_section(u8* out, u32 capacity)
{
    GpuSnapshotCursor c{out, out ? out + capacity : nullptr, 0};
    for (const SectionField& f : kFields)
        for (int i = 0; i < f.count; ++i)
            if (!c.put(field_value(g_gpu, f, i), f.width))
                return 0;
    return int(c.count);
}

// A section comes from a file: every value the command processor later uses as a count,
// an index or a size must lie where the processor itself could have put it.
bool section_is_sound(const GpuState& s)
{
    const bool flags_ok = s.texpage_x <= 15 && s.texpage_y <= 1 && s.semi_transparency <= 3 &&
                          s.texpage_colors <= 3 && s.dither_enabled <= 1 && s.draw_to_display <= 1 &&
                          s.texture_disable <= 1 && s.texture_window_value <= E2_WINDOW_MASK &&
                          s.set_mask_bit <= 1 && s.check_mask_bit <= 1 && s.interlace_field <= 1 &&
                          s.reverse_flag <= 1 && s.hres1 <= 3 && s.hres2 <= 1 && s.vres <= 1 &&
                          s.video_mode <= 1 && s.display_depth <= 1 && s.vertical_interlace <= 1 &&
                          s.display_disabled <= 1 && s.irq1_flag <= 1 && s.dma_direction <= 3 && s.lcf <= 1;
    const bool area_ok = s.draw_area_left <= 1023 && s.draw_area_top <= 1023 && s.draw_area_right <= 1023 &&
                         s.draw_area_bottom <= 1023 && s.draw_offset_x >= -1024 && s.draw_offset_x <= 1023 &&
                         s.draw_offset_y >= -1024 && s.draw_offset_y <= 1023;
    const bool display_ok = s.display_area_x <= 1023 && s.display_area_y <= 511 && s.h_display_x1 <= 0xFFF &&
                            s.h_display_x2 <= 0xFFF && s.v_display_y1 <= 0x3FF && s.v_display_y2 <= 0x3FF &&
                            s.s_d24_upload_x1 <= 1024 && s.s_d24_present_hold >= 0 &&
                            s.s_d24_present_hold <= 3 && s.s_d24_prev_disp_h <= 0x3FF;
    if (!flags_ok || !area_ok || !display_ok)
        return false;
    if (s.gp0_state > GP0_POLYLINE_SHADED_STATE || s.polyline_has_prev > 2 || s.polyline_semi_trans > 1)
        return false;
    if (s.gp0_words_collected < 0 || s.gp0_words_needed < 0 || s.gp0_words_collected > 16 ||
        s.gp0_words_needed > 16)
        return false;
    if (s.gp0_state == GP0_COLLECT &&
        !(s.gp0_words_collected >= 1 && s.gp0_words_collected < s.gp0_words_needed && s.gp0_words_needed <= 12))
        return false;
    if (s.gp0_state == GP0_CPU_TO_VRAM) {
        const u32 total = (u32(s.vram_write_w) * s.vram_write_h + 1) >> 1;
        if (s.vram_write_x > 1023 || s.vram_write_y > 511 || s.vram_write_w < 1 || s.vram_write_w > 1024 ||
            s.vram_write_h < 1 || s.vram_write_h > 512 || s.vram_write_col >= s.vram_write_w ||
            s.vram_write_row >= s.vram_write_h || s.vram_write_remaining < 1 || s.vram_write_remaining > total)
            return false;
    }
    if (s.vram_read_active > 1)
        return false;
    if (s.vram_read_active &&
        (s.vram_read_w < 1 || s.vram_read_w > 1024 || s.vram_read_h < 1 || s.vram_read_h > 512 ||
         s.vram_read_col >= s.vram_read_w || s.vram_read_row >= s.vram_read_h))
        return false;
    return true;
}

GpuState s_loading;  // the record a section is read into before it is accepted

} // namespace

// ---- Snapshot section ---------------------------------------------------------------------

u32 gpu_snapshot_bytes()
{
    return u32(write_section(nullptr, 0));
}

int gpu_snapshot_write(void* out)
{
    return write_section(static_cast<u8*>(out), kGpuSnapshotBytes) == int(kGpuSnapshotBytes) ? 1 : 0;
}

int gpu_snapshot_read(const void* in, u32 size)
{
    if (!in || size != gpu_snapshot_bytes())
        return 0;
    s_loading = g_gpu;
    LeReader r(static_cast<const u8*>(in));
    for (const SectionField& f : kFields)
        for (int i = 0; i < f.count; ++i)
            set_field(s_loading, f, i, f.width == 2 ? r.u16() : r.u32());
    if (!section_is_sound(s_loading))
        return 0;
    g_gpu = s_loading;
    // The renderer keeps its own copy of the drawing state: all of it is pushed again, so
    // the next primitive draws as it would have before the save.
    const GpuState& g = g_gpu;
    gr_set_draw_area(int(g.draw_area_left), int(g.draw_area_top), int(g.draw_area_right), int(g.draw_area_bottom));
    gr_set_draw_offset(g.draw_offset_x, g.draw_offset_y);
    gr_set_texture_window(g.texture_window_value);
    gr_set_mask_bits(int(g.set_mask_bit), int(g.check_mask_bit));
    ws_nw_sync_target();
    return 1;
}

u32 gpu_cosim_snapshot_bytes()
{
    return gpu_snapshot_bytes();
}

int gpu_cosim_snapshot_write(void* out)
{
    return gpu_snapshot_write(out);
}

void gpu_cosim_dump(char* buf, u32 size)
{
    if (!buf || size < 1)
        return;
    u32 pos = 0;
    buf[0] = '\0';
    auto emit = [&](int n) {
        if (n < 0) {
            buf[0] = '\0';
            pos = size;  // stop
            return false;
        }
        pos = std::min<u32>(pos + u32(n), size - 1);
        return pos < size - 1;
    };
    for (const SectionField& f : kFields) {
        if (!f.dumped)
            continue;
        for (int i = 0; i < f.count; ++i) {
            const u32 v = field_value(g_gpu, f, i);
            const int n = f.count > 1 ? std::snprintf(buf + pos, size - pos, " %s%d %08x", f.name, i, v)
                                      : std::snprintf(buf + pos, size - pos, " %s %llx", f.name,
                                                      static_cast<unsigned long long>(v));
            if (!emit(n))
                return;
        }
    }
    emit(std::snprintf(buf + pos, size - pos, "\n"));
}

// ---- Read-outs ------------------------------------------------------------------------------

int gpu_get_a0_count()
{
    return g_gpu.a0_history_count;
}

int gpu_get_a0_history(int i, u32* x, u32* y, u32* w, u32* h, u32* word0, u32* word1, u32* data_count)
{
    if (i < 0 || i >= g_gpu.a0_history_count)
        return 0;
    const A0HistoryEntry& e = g_gpu.a0_history[i];
    if (x)
        *x = e.x;
    if (y)
        *y = e.y;
    if (w)
        *w = e.w;
    if (h)
        *h = e.h;
    if (word0)
        *word0 = e.words[0];
    if (word1)
        *word1 = e.words[1];
    if (data_count)
        *data_count = e.data_count;
    return 1;
}

int gpu_get_a0_extra(int i, u32* func, u32* sp, u32* ra, u32* s1, u32* stack_words)
{
    if (i < 0 || i >= g_gpu.a0_history_count)
        return 0;
    const A0HistoryEntry& e = g_gpu.a0_history[i];
    if (func)
        *func = e.func;
    if (sp)
        *sp = e.sp;
    if (ra)
        *ra = e.ra;
    if (s1)
        *s1 = e.s1;
    if (stack_words)
        std::memcpy(stack_words, e.stack, sizeof e.stack);
    return 1;
}

int gpu_get_a0_src(int i, u32* s2, u32* a0, u32* a1, u32* frame)
{
    if (i < 0 || i >= g_gpu.a0_history_count)
        return 0;
    const A0HistoryEntry& e = g_gpu.a0_history[i];
    if (s2)
        *s2 = e.s2;
    if (a0)
        *a0 = e.a0;
    if (a1)
        *a1 = e.a1;
    if (frame)
        *frame = e.frame;
    return 1;
}

int gpu_get_c0_count()
{
    return g_gpu.c0_history_count_fwd;
}

int gpu_get_c0_history(int i, u32* x, u32* y, u32* w, u32* h, u32* func, u32* sp, u32* s1, u32* word0,
                       u32* word1, u32* count)
{
    if (i < 0 || i >= g_gpu.c0_history_count_fwd)
        return 0;
    const C0HistoryEntry& e = g_gpu.c0_history_fwd[i];
    const u32 values[] = {e.x, e.y, e.w, e.h, e.func, e.sp, e.s1, e.words[0], e.words[1], e.count};
    u32* outs[] = {x, y, w, h, func, sp, s1, word0, word1, count};
    for (size_t k = 0; k < std::size(outs); ++k)
        if (outs[k])
            *outs[k] = values[k];
    return 1;
}

u32 gpu_get_opcode_count(u8 opcode)
{
    return g_gpu.gp0_opcode_count[opcode];
}

u64 gpu_gp0_ring_total()
{
    return g_gpu.gp0_ring_seq;
}

u32 gpu_gp0_ring_capacity()
{
    return kGp0RingCapacity;
}

int gpu_gp0_ring_max_words()
{
    return kGp0RingMaxWords;
}

int gpu_gp0_ring_dump_frame(u32 frame, Gp0RingRecord* out, int max)
{
    const GpuState& g = g_gpu;
    if (!g.gp0_ring || g.gp0_ring_seq == 0 || max <= 0 || !out)
        return 0;
    const u32 n = u32(std::min<u64>(g.gp0_ring_seq, kGp0RingCapacity));
    const u32 oldest = g.gp0_ring_seq < kGp0RingCapacity ? 0 : g.gp0_ring_head;
    int copied = 0;
    for (u32 i = 0; i < n && copied < max; ++i) {
        const Gp0RingRecord& r = g.gp0_ring[(oldest + i) & (kGp0RingCapacity - 1)];
        if (r.frame == frame)
            out[copied++] = r;
    }
    return copied;
}

void gpu_gp0_ring_frame_span(u32* first, u32* last)
{
    const GpuState& g = g_gpu;
    u32 f = 0, l = 0;
    if (g.gp0_ring && g.gp0_ring_seq > 0) {
        const u32 n = u32(std::min<u64>(g.gp0_ring_seq, kGp0RingCapacity));
        const u32 oldest = g.gp0_ring_seq < kGp0RingCapacity ? 0 : g.gp0_ring_head;
        f = g.gp0_ring[oldest].frame;
        l = g.gp0_ring[(oldest + n - 1) & (kGp0RingCapacity - 1)].frame;
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
}

u64 gpu_get_gp0_count()
{
    return g_gpu.gp0_write_count;
}

void gpu_get_gp0_stats(u64* nop, u64* fill, u64* draw, u64* env, u64* copy)
{
    const GpuState& g = g_gpu;
    if (nop)
        *nop = g.gp0_nop_count;
    if (fill)
        *fill = g.gp0_fill_count;
    if (draw)
        *draw = g.gp0_draw_count;
    if (env)
        *env = g.gp0_env_count;
    if (copy)
        *copy = g.gp0_copy_count;
}

void gpu_get_draw_area(GpuDrawArea* out)
{
    if (!out)
        return;
    const GpuState& g = g_gpu;
    *out = GpuDrawArea{g.draw_area_left, g.draw_area_top, g.draw_area_right, g.draw_area_bottom,
                       g.draw_offset_x, g.draw_offset_y};
}

void gpu_get_crtc_debug(u32* x1, u32* x2, u32* y1, u32* y2, u32* hres1, u32* hres2)
{
    const GpuState& g = g_gpu;
    if (x1)
        *x1 = g.h_display_x1;
    if (x2)
        *x2 = g.h_display_x2;
    if (y1)
        *y1 = g.v_display_y1;
    if (y2)
        *y2 = g.v_display_y2;
    if (hres1)
        *hres1 = g.hres1;
    if (hres2)
        *hres2 = g.hres2;
}

u16 gpu_vram_peek(u32 x, u32 y)
{
    if (x >= u32(kGpuVramWidth) || y >= u32(kGpuVramHeight))
        return 0;
    return gr_vram_read(int(x), int(y));
}

u16* gpu_get_vram_ptr()
{
    return vram;
}

u32 gpu_get_vram_bytes()
{
    return kGpuVramBytes;
}
