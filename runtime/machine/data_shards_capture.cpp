#include "runtime/machine/data_shards_capture.h"

#include <cstring>

#include "runtime/machine/memory.h"

u32 g_ds_recording = 0;

namespace ds_capture {

State g_cap;
// The shard counters (the capture, which the bus drives, counts poisonings in them).
Stats g_stats;

namespace {

constexpr u32 kPhysScratchpadFirst = 0x1F800000;
constexpr u32 kPhysScratchpadLast = 0x1F8003FF;
constexpr u32 kPhysScratchpadToOffset = 0x1F600000;
constexpr u32 kPhysRomFirst = 0x1FC00000;

// The tracked offset of a guest byte: RAM (bits 23-28 clear, mirrors folded) or the
// scratchpad. A device register or expansion area poisons the capture; the ROM is
// ignored (it cannot change).
enum class Where { tracked, ignored, device };
Where classify(u32 address, u32* offset)
{
    if ((address & kRamDecodeMask) == 0) {
        *offset = address & kRamMask;
        return Where::tracked;
    }
    const u32 p = address & kPhysMask;
    if (p >= kPhysScratchpadFirst && p <= kPhysScratchpadLast) {
        *offset = p - kPhysScratchpadToOffset;
        return Where::tracked;
    }
    return p < kPhysRomFirst ? Where::device : Where::ignored;
}

void touch_page(u32 offset)
{
    const u32 page = offset >> kDsPageShift;
    if (!g_cap.page_touched[page]) {
        g_cap.page_touched[page] = 1;
        g_cap.pages[g_cap.npages++] = page;
    }
}

// One more touched byte; false once the capture is over its budget (and poisoned).
bool count_touch()
{
    if (++g_cap.bytes_touched > kDsTouchBudget) {
        poison(Poison::budget);
        return false;
    }
    return true;
}

// The naturally aligned start of an access the bus made (it reads and writes there).
u32 aligned_start(u32 address, u32 n)
{
    if (n == 4)
        return address & ~3u;
    if (n == 2)
        return address & ~1u;
    return address;
}

} // namespace

void poison(Poison why)
{
    if (!g_ds_recording || g_cap.poisoned)
        return;
    g_cap.poisoned = 1;
    ++g_stats.captures_poisoned;
    g_stats.last_poison_key = g_cap.arm_key;
    switch (why) {
    case Poison::mmio: ++g_stats.poison_mmio; break;
    case Poison::dma: ++g_stats.poison_dma; break;
    case Poison::thread: ++g_stats.poison_thread; break;
    case Poison::budget: ++g_stats.poison_budget; break;
    case Poison::stale: ++g_stats.poison_stale; break;
    }
}

u8* space_byte(u32 offset)
{
    if (offset >= kDsScratchpadOffset)
        return memory_get_scratchpad_ptr() + (offset - kDsScratchpadOffset);
    return memory_get_ram_ptr() + offset;
}

u32 page_end(u32 page)
{
    return std::min((page + 1) * kPageBytes, kDsSpaceBytes);
}

void clear()
{
    for (u32 i = 0; i < g_cap.npages; ++i) {
        const u32 page = g_cap.pages[i];
        const u32 start = page * kPageBytes;
        std::memset(g_cap.rd_flag.get() + start, 0, page_end(page) - start);
        std::memset(g_cap.wr_flag.get() + start, 0, page_end(page) - start);
        g_cap.page_touched[page] = 0;
    }
    g_cap.npages = 0;
    g_cap.bytes_touched = 0;
    g_cap.poisoned = 0;
}

} // namespace ds_capture

using namespace ds_capture;

// ---- Capture hooks ----

namespace {

// One tracked byte read (before any write) or written.
inline bool note_read_byte(u32 off)
{
    if (g_cap.wr_flag[off] || g_cap.rd_flag[off])
        return true;
    g_cap.rd_flag[off] = 1;
    g_cap.rd_orig[off] = *space_byte(off);
    touch_page(off);
    return count_touch();
}

inline bool note_write_byte(u32 off)
{
    if (g_cap.wr_flag[off])
        return true;
    g_cap.wr_flag[off] = 1;
    touch_page(off);
    return count_touch();
}

template <bool (*NoteByte)(u32)>
void note(u32 address, u32 n)
{
    if (!g_ds_recording || g_cap.poisoned || !g_cap.rd_flag)
        return;
    address = aligned_start(address, n);
    if (n == 1 || n == 2 || n == 4) {
        // A naturally aligned access lies inside one region: one classification.
        u32 off = 0;
        const Where w = classify(address, &off);
        if (w == Where::device) {
            poison(Poison::mmio);
            return;
        }
        if (w == Where::ignored)
            return;
        for (u32 i = 0; i < n; ++i)
            if (!NoteByte(off + i))
                return;
        return;
    }
    for (u32 i = 0; i < n; ++i) {
        u32 off = 0;
        const Where w = classify(address + i, &off);
        if (w == Where::device) {
            poison(Poison::mmio);
            return;
        }
        if (w != Where::ignored && !NoteByte(off))
            return;
    }
}

} // namespace

void ds_note_read(u32 address, u32 n)
{
    note<note_read_byte>(address, n);
}

void ds_note_write(u32 address, u32 n)
{
    note<note_write_byte>(address, n);
}

void ds_note_dma_write()
{
    poison(Poison::dma);
}

void ds_note_mmio()
{
    poison(Poison::mmio);
}

void ds_note_thread_switch()
{
    poison(Poison::thread);
}
