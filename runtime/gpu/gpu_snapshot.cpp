// The GPU's snapshot section (id 7), its text dump for co-simulation, and the read-outs
// through which diagnostics and the host frame look at the GPU.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "runtime/core/snapshot_codec.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/render/gpu_render.h"
#include "runtime/gpu/gpu_hooks.h"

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

// The fields of the table, in order, at their widths.
void section_fields(SnapshotCodec& io, GpuState& g)
{
    for (const SectionField& f : kFields) {
        u8* p = reinterpret_cast<u8*>(&g) + f.offset;
        for (int i = 0; i < f.count; ++i, p += f.width) {
            if (f.width == 2) {
                u16 v;
                std::memcpy(&v, p, 2);
                io.field(v);
                std::memcpy(p, &v, 2);
            } else {
                u32 v;
                std::memcpy(&v, p, 4);
                io.field(v);
                std::memcpy(p, &v, 4);
            }
        }
    }
}

// Where a polyline's previous vertex can lie: an 11-bit coordinate plus the 11-bit
// drawing offset.
bool polyline_vertex_ok(i32 v)
{
    return v >= -1024 + -1024 && v <= 1023 + 1023;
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
    // The next polyline segment subtracts the previous vertex from its own.
    if (!polyline_vertex_ok(s.polyline_prev_x) || !polyline_vertex_ok(s.polyline_prev_y))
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

GpuState s_loading;  // the record a section is taken from or read into before it is accepted

} // namespace

// ---- Snapshot section ---------------------------------------------------------------------

bool gpu_snapshot_section(SnapshotCodec& io)
{
    GpuState& s = s_loading;
    s = g_gpu;
    section_fields(io, s);
    if (!io.accept(section_is_sound(s)))
        return false;
    if (!io.is_loading())
        return true;
    g_gpu = s;
    // The renderer keeps its own copy of the drawing state: all of it is pushed again, so
    // the next primitive draws as it would have before the save.
    const GpuState& g = g_gpu;
    gr_set_draw_area(int(g.draw_area_left), int(g.draw_area_top), int(g.draw_area_right), int(g.draw_area_bottom));
    gr_set_draw_offset(g.draw_offset_x, g.draw_offset_y);
    gr_set_texture_window(g.texture_window_value);
    gr_set_mask_bits(int(g.set_mask_bit), int(g.check_mask_bit));
    g_gpu_hooks.ws_nw_sync_target();
    return true;
}

u32 gpu_snapshot_bytes()
{
    return u32(snapshot_section_bytes(gpu_snapshot_section));
}

int gpu_snapshot_write(void* out)
{
    // A null buffer only counts (the dry run).
    if (!out)
        return gpu_snapshot_bytes() == kGpuSnapshotBytes ? 1 : 0;
    return snapshot_section_write(gpu_snapshot_section, out, kGpuSnapshotBytes) ? 1 : 0;
}

int gpu_snapshot_read(const void* in, u32 size)
{
    return snapshot_section_read(gpu_snapshot_section, in, size) ? 1 : 0;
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

u32 gpu_get_opcode_count(u8 opcode)
{
    return g_gpu.gp0_opcode_count[opcode];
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
