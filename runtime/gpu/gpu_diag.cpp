// The GPU's diagnostic records: the GP0 history ring, the CPU-to-VRAM and VRAM-to-CPU
// transfer histories and the widescreen primitive census (their per-command appends are
// inline in gpu_diag.h), and the read-outs through which the debug server looks at them.
#include "runtime/gpu/gpu_diag.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/diag_ring.h"

namespace {

// Guest register numbers copied into the histories.
// (a0, a1, sp and ra are named by the CPU context's header.)
constexpr unsigned kRegS1 = 17, kRegS2 = 18;

// Answers 0 when no CPU context is attached, so a zero in a record can mean either an absent
// context or a zero register.
u32 guest_reg(unsigned r)
{
    return debug_cpu_ptr ? debug_cpu_ptr->gpr[r] : 0;
}

// The mask wraps the offset into RAM and rounds it down to a word, so no bounds check is needed
// here, but the RAM pointer must exist; gpu_diag_scan_stack tests it first.
u32 ram_word(u32 offset)
{
    u32 v;
    std::memcpy(&v, memory_get_ram_ptr() + (offset & (kRamMask & ~3u)), 4);
    return v;
}

} // namespace

// Allocated zero-filled at the first command recorded; while that fails nothing is recorded.
LazyDiagRing<Gp0RingRecord, kGp0RingCapacity> gp0_ring;
bool g_gpu_diag_recording = false;

// Up to six words on the guest stack that look like return addresses (the word 8 bytes
// before them is a JAL or JALR), else up to six that merely lie in the game's code range.
void gpu_diag_scan_stack(Gp0RingRecord& r)
{
    if (!debug_cpu_ptr || !memory_get_ram_ptr())
        return;
    const u32 sp = debug_cpu_ptr->gpr[kRegSp];
    r.guest_sp = sp;
    // A stack pointer with any of physical address bits 23 to 28 set, such as one in the
    // scratchpad at 0x1F800000, is recorded but not scanned.
    if ((sp & 0x1F800000u) != 0)
        return;
    const u32 start = sp & 0x1FFFFCu;
    // The scan covers at most 1 KB and stops at the top of RAM: with 2 MB, a start of 0x1FFF00
    // leaves 64 words.
    const u32 words = std::min<u32>(256, (kRamSize - start) / 4);
    // Unsigned subtraction folds both bounds into one test: addresses below 0x80010000 wrap to
    // huge values, so 0x80010000 to 0x8011FFFF pass if word aligned.
    auto in_range = [](u32 v) { return v - 0x80010000u <= 0x10FFFFu && (v & 3) == 0; };
    int n = 0;
    for (u32 i = 0; i < words && n < 6; ++i) {
        const u32 v = ram_word(start + 4 * i);
        if (!in_range(v))
            continue;
        // A MIPS call returns past its delay slot, so the value 0x80012348 counts as a return
        // address when the word at 0x80012340 is a call.
        const u32 call = ram_word((v - 8) & kRamMask);
        const bool jal = (call >> 26) == 3;
        const bool jalr = call <= 0x03FFFFFFu && (call & 0x3F) == 9;
        if (jal || jalr)
            r.stack_ras[n++] = v;
    }
    if (n > 0)
        return;
    for (u32 i = 0; i < words && n < 6; ++i) {
        const u32 v = ram_word(start + 4 * i);
        if (in_range(v))
            r.stack_ras[n++] = v;
    }
}

// ---- Capture ------------------------------------------------------------------------------

void gpu_diag_power_on()
{
    gp0_ring.clear();
}

void gpu_diag_a0_open(GpuState& g)
{
    // The history keeps the first transfers and not the latest; slot -1 makes gpu_diag_a0_word
    // ignore the words of those that found no room.
    if (g.a0_history_count >= kA0HistoryEntries) {
        g.a0_capture_slot = -1;
        return;
    }
    A0HistoryEntry& e = g.a0_history[g.a0_history_count];
    e = A0HistoryEntry{};
    e.x = g.vram_write_x;
    e.y = g.vram_write_y;
    e.w = g.vram_write_w;
    e.h = g.vram_write_h;
    e.func = g_debug_current_func_addr;
    e.frame = u32(s_frame_count);
    if (debug_cpu_ptr) {
        e.sp = guest_reg(kRegSp);
        e.ra = guest_reg(kRegRa);
        e.s1 = guest_reg(kRegS1);
        e.s2 = guest_reg(kRegS2);
        e.a0 = guest_reg(kRegA0);
        e.a1 = guest_reg(kRegA1);
        // Only RAM is read: a stack pointer aimed at I/O must not touch registers.
        const u32 phys = e.sp & 0x1FFFFFFFu;
        // RAM and its mirrors span four times its size; room counts the words to the end of the
        // mirror that sp lies in, so the copy does not cross it.
        if (phys < 4 * kRamSize) {
            const u32 room = (kRamSize - (phys & kRamMask)) / 4;
            for (u32 k = 0; k < 10 && k < room; ++k)
                e.stack[k] = psx_read_word(e.sp + 4 * k);
        }
    }
    g.a0_capture_slot = g.a0_history_count++;
}

// Works as for uploads, except that gpu_diag_c0_word also closes the slot, with the word that ends
// the read.
void gpu_diag_c0_open(GpuState& g)
{
    if (g.c0_history_count_fwd >= kC0HistoryEntries) {
        g.c0_capture_slot_fwd = -1;
        return;
    }
    C0HistoryEntry& e = g.c0_history_fwd[g.c0_history_count_fwd];
    e = C0HistoryEntry{};
    e.x = g.vram_read_x;
    e.y = g.vram_read_y;
    e.w = g.vram_read_w;
    e.h = g.vram_read_h;
    e.func = g_debug_current_func_addr;
    e.sp = guest_reg(kRegSp);
    e.s1 = guest_reg(kRegS1);
    g.c0_capture_slot_fwd = g.c0_history_count_fwd++;
}

// ---- Read-outs ----------------------------------------------------------------------------

int gpu_get_a0_count()
{
    return g_gpu.a0_history_count;
}

// Answers 1 with the results filled in, or 0 with them untouched when i is out of range; a null
// pointer skips its value.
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
    // Copies the whole saved array, so the caller's buffer must be at least as large.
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
    // values and outs are matched by position, so a new field must go at the same index in both.
    const u32 values[] = {e.x, e.y, e.w, e.h, e.func, e.sp, e.s1, e.words[0], e.words[1], e.count};
    u32* outs[] = {x, y, w, h, func, sp, s1, word0, word1, count};
    for (size_t k = 0; k < std::size(outs); ++k)
        if (outs[k])
            *outs[k] = values[k];
    return 1;
}

// Switching off leaves the records in place, so a capture can be read after it has been stopped.
void gpu_diag_set_recording(bool on)
{
    g_gpu_diag_recording = on;
}

bool gpu_diag_recording()
{
    return g_gpu_diag_recording;
}

u64 gpu_gp0_ring_total()
{
    return gp0_ring.sequence();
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
    if (!gp0_ring.data() || gp0_ring.empty() || max <= 0 || !out)
        return 0;
    int copied = 0;
    // Walks from the oldest record, so when max is too small the frame's earliest surviving
    // commands win, in order.
    for (u64 s = gp0_ring.oldest(); s < gp0_ring.sequence() && copied < max; ++s) {
        const Gp0RingRecord& r = *gp0_ring.at(s);
        if (r.frame == frame)
            out[copied++] = r;
    }
    return copied;
}

void gpu_gp0_ring_frame_span(u32* first, u32* last)
{
    u32 f = 0, l = 0;
    if (gp0_ring.data() && !gp0_ring.empty()) {
        f = gp0_ring.at(gp0_ring.oldest())->frame;
        l = gp0_ring.newest(0)->frame;
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
}
