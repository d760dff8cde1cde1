// The GPU's snapshot section (id 7), its text dump for co-simulation, and the read-outs
// through which diagnostics and the host frame look at the GPU.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "runtime/machine/snapshot_codec.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/ws_hooks.h"

namespace {

// What a field of the section may hold, given the fields before it in the body (a
// transfer's column below its width, a command's word counts while it collects).
struct Bound {
    i64 lo, hi;
};
using BoundOf = Bound (*)(const GpuState& g);

// One field of the section: its name in the text dump and in a refusal, width in bytes,
// place in the state record, whether the dump leaves it out, whether it is signed and its
// bound (null: any value of its width). A section comes from a file: every value the
// command processor later uses as a count, an index or a size is bound to where the
// processor itself could have put it.
struct SectionField {
    const char* name;
    u8 width;
    u16 count;  // consecutive values (gp0_cmd_buf has 16)
    size_t offset;
    bool dumped;
    bool is_signed;
    BoundOf bound;
};

#define BOUND(lo, hi) [](const GpuState&) { return Bound{lo, hi}; }
#define GPU_FIELD(f, w, bound) SectionField{#f, w, 1, offsetof(GpuState, f), true, false, bound}
#define GPU_SIGNED(f, bound) SectionField{#f, 4, 1, offsetof(GpuState, f), true, true, bound}

Bound flag(const GpuState&)
{
    return {0, 1};
}
// A polyline's previous vertex: an 11-bit coordinate plus the 11-bit drawing offset (the
// next segment subtracts it from its own).
Bound polyline_vertex(const GpuState&)
{
    return {-1024 + -1024, 1023 + 1023};
}
// A collecting command has its first word and misses at least one more.
Bound words_collected(const GpuState& g)
{
    return g.gp0_state == GP0_COLLECT ? Bound{1, 11} : Bound{0, 16};
}
Bound words_needed(const GpuState& g)
{
    return g.gp0_state == GP0_COLLECT ? Bound{g.gp0_words_collected + 1, 12} : Bound{0, 16};
}
// A transfer's rectangle is at least 1 x 1 while it runs; its column and row stay inside it
// and end at (0, height) once it is done.
Bound extent(bool active, i64 most)
{
    return {active ? 1 : 0, most};
}
Bound position(bool active, u16 size)
{
    return {0, active ? i64(size) - 1 : i64(size)};
}
bool writing(const GpuState& g)
{
    return g.gp0_state == GP0_CPU_TO_VRAM;
}
Bound write_w(const GpuState& g)
{
    return extent(writing(g), 1024);
}
Bound write_h(const GpuState& g)
{
    return extent(writing(g), 512);
}
Bound write_col(const GpuState& g)
{
    return position(writing(g), g.vram_write_w);
}
Bound write_row(const GpuState& g)
{
    return position(writing(g), g.vram_write_h);
}
// The words the upload still takes, two pixels each.
Bound write_remaining(const GpuState& g)
{
    return {writing(g) ? 1 : 0, (i64(g.vram_write_w) * g.vram_write_h + 1) >> 1};
}
Bound read_w(const GpuState& g)
{
    return extent(g.vram_read_active != 0, 1024);
}
Bound read_h(const GpuState& g)
{
    return extent(g.vram_read_active != 0, 512);
}
Bound read_col(const GpuState& g)
{
    return position(g.vram_read_active != 0, g.vram_read_w);
}
Bound read_row(const GpuState& g)
{
    return position(g.vram_read_active != 0, g.vram_read_h);
}

constexpr SectionField kFields[] = {
    GPU_FIELD(texpage_x, 4, BOUND(0, 15)), GPU_FIELD(texpage_y, 4, flag),
    GPU_FIELD(semi_transparency, 4, BOUND(0, 3)), GPU_FIELD(texpage_colors, 4, BOUND(0, 3)),
    GPU_FIELD(dither_enabled, 4, flag), GPU_FIELD(draw_to_display, 4, flag), GPU_FIELD(texture_disable, 4, flag),
    GPU_FIELD(texture_window_value, 4, BOUND(0, E2_WINDOW_MASK)), GPU_FIELD(set_mask_bit, 4, flag),
    GPU_FIELD(check_mask_bit, 4, flag), GPU_FIELD(interlace_field, 4, flag), GPU_FIELD(reverse_flag, 4, flag),
    GPU_FIELD(draw_area_left, 4, BOUND(0, 1023)), GPU_FIELD(draw_area_top, 4, BOUND(0, 1023)),
    GPU_FIELD(draw_area_right, 4, BOUND(0, 1023)), GPU_FIELD(draw_area_bottom, 4, BOUND(0, 1023)),
    GPU_SIGNED(draw_offset_x, BOUND(-1024, 1023)), GPU_SIGNED(draw_offset_y, BOUND(-1024, 1023)),
    GPU_FIELD(hres1, 4, BOUND(0, 3)), GPU_FIELD(hres2, 4, flag), GPU_FIELD(vres, 4, flag),
    GPU_FIELD(video_mode, 4, flag), GPU_FIELD(display_depth, 4, flag), GPU_FIELD(vertical_interlace, 4, flag),
    GPU_FIELD(display_disabled, 4, flag), GPU_FIELD(irq1_flag, 4, flag), GPU_FIELD(dma_direction, 4, BOUND(0, 3)),
    GPU_FIELD(lcf, 4, flag), GPU_FIELD(display_area_x, 4, BOUND(0, 1023)), GPU_FIELD(display_area_y, 4, BOUND(0, 511)),
    GPU_FIELD(h_display_x1, 4, BOUND(0, 0xFFF)), GPU_FIELD(h_display_x2, 4, BOUND(0, 0xFFF)),
    GPU_FIELD(v_display_y1, 4, BOUND(0, 0x3FF)), GPU_FIELD(v_display_y2, 4, BOUND(0, 0x3FF)),
    GPU_FIELD(gpuread_latch, 4, nullptr), GPU_FIELD(gp0_state, 4, BOUND(0, GP0_POLYLINE_SHADED_STATE)),
    SectionField{"gp0_cmd_buf", 4, 16, offsetof(GpuState, gp0_cmd_buf), true, false, nullptr},
    GPU_SIGNED(gp0_words_collected, words_collected), GPU_SIGNED(gp0_words_needed, words_needed),
    // -1, or the physical address the word came from.
    GPU_SIGNED(gp0_next_source_addr, BOUND(-1, 0x1FFFFFFF)), GPU_SIGNED(gp0_cmd_source_addr, BOUND(-1, 0x1FFFFFFF)),
    GPU_FIELD(polyline_color, 2, nullptr), GPU_SIGNED(polyline_prev_x, polyline_vertex),
    GPU_SIGNED(polyline_prev_y, polyline_vertex), GPU_FIELD(polyline_prev_c, 2, nullptr),
    GPU_FIELD(polyline_semi_trans, 4, flag), GPU_FIELD(polyline_has_prev, 4, BOUND(0, 2)),
    GPU_FIELD(vram_write_x, 2, BOUND(0, 1023)), GPU_FIELD(vram_write_y, 2, BOUND(0, 511)),
    GPU_FIELD(vram_write_w, 2, write_w), GPU_FIELD(vram_write_h, 2, write_h), GPU_FIELD(vram_write_col, 2, write_col),
    GPU_FIELD(vram_write_row, 2, write_row), GPU_FIELD(vram_write_remaining, 4, write_remaining),
    GPU_FIELD(vram_read_active, 4, flag), GPU_FIELD(vram_read_x, 2, BOUND(0, 1023)),
    GPU_FIELD(vram_read_y, 2, BOUND(0, 511)), GPU_FIELD(vram_read_w, 2, read_w), GPU_FIELD(vram_read_h, 2, read_h),
    GPU_FIELD(vram_read_col, 2, read_col), GPU_FIELD(vram_read_row, 2, read_row),
    SectionField{"s_d24_upload_x1", 4, 1, offsetof(GpuState, d24_upload_x1), false, false, BOUND(0, 1024)},
    SectionField{"s_d24_present_hold", 4, 1, offsetof(GpuState, d24_present_hold), false, true, BOUND(0, 3)},
    SectionField{"s_d24_prev_disp_h", 4, 1, offsetof(GpuState, d24_prev_disp_h), false, false, BOUND(0, 0x3FF)},
};
#undef GPU_SIGNED
#undef GPU_FIELD
#undef BOUND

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

// One value of a field at its place in the record, with the field's bound.
template <class T>
void value_field(SnapshotCodec& io, const SectionField& f, int i, GpuState& g)
{
    u8* p = reinterpret_cast<u8*>(&g) + f.offset + size_t(i) * sizeof(T);
    T v;
    std::memcpy(&v, p, sizeof v);
    if (f.bound) {
        const Bound b = f.bound(g);
        io.field(v, f.name, f.count > 1 ? i : -1, T(b.lo), T(b.hi));
    } else {
        io.field(v);
    }
    std::memcpy(p, &v, sizeof v);
}

// The fields of the table, in order, at their widths.
void section_fields(SnapshotCodec& io, GpuState& g)
{
    for (const SectionField& f : kFields)
        for (int i = 0; i < f.count; ++i) {
            if (f.width == 2)
                value_field<u16>(io, f, i, g);
            else if (f.is_signed)
                value_field<i32>(io, f, i, g);
            else
                value_field<u32>(io, f, i, g);
        }
}

GpuState s_loading;  // the record a section is taken from or read into before it is accepted

} // namespace

// ---- Snapshot section ---------------------------------------------------------------------

bool gpu_snapshot_section(SnapshotCodec& io)
{
    GpuState& s = s_loading;
    s = g_gpu;
    section_fields(io, s);
    if (!io.accept(true))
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
    g_ws_hooks.nw_sync_target();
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
