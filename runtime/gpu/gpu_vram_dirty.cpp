/*
 * Keeps a bit map of written VRAM rows beside a flag meaning that all are dirty. Marking calls set
 * bits, the count and any queries read them, and a clear starts the next round. Turning tracking
 * on begins with everything dirty, so nothing written earlier is missed.
 */
#include "runtime/gpu/gpu_vram_dirty.h"

#include <bit>
#include <cstring>

#include "runtime/platform/host_env.h"

int g_psx_vram_dirty_tracking = 0;

namespace {

constexpr int kRows = 512;
constexpr int kWords = kRows / 64;

int s_all = 1;
uint64_t s_mask[kWords] = {};
int s_verify = -1;

void set_all_bits(bool on)
{
    std::memset(s_mask, on ? 0xFF : 0x00, sizeof s_mask);
}

} // namespace

void gpu_vram_dirty_set_tracking(int on)
{
    g_psx_vram_dirty_tracking = on ? 1 : 0;
    s_all = on ? 1 : 0;
    set_all_bits(on != 0);
}

int gpu_vram_dirty_tracking()
{
    return g_psx_vram_dirty_tracking ? 1 : 0;
}

void gpu_vram_dirty_mark_row_impl(int row)
{
    // The mask wraps negative rows too: -1 becomes 511, which is bit 63 of word 7.
    unsigned r = unsigned(row) & (kRows - 1);
    s_mask[r >> 6] |= uint64_t(1) << (r & 63);
}

void gpu_vram_dirty_mark_rows(int first, int count)
{
    if (!g_psx_vram_dirty_tracking || count == 0)
        return;
    // A longer span would only wrap onto rows it has already marked.
    if (count >= kRows) {
        gpu_vram_dirty_mark_all();
        return;
    }
    for (int i = 0; i < count; ++i)
        gpu_vram_dirty_mark_row_impl(first + i);
}

void gpu_vram_dirty_mark_rect(int, int y, int w, int h)
{
    // Dirt is kept per whole row, so x is ignored and w only rejects empty rectangles.
    if (!g_psx_vram_dirty_tracking || w <= 0 || h <= 0)
        return;
    if (h >= kRows) {
        gpu_vram_dirty_mark_all();
        return;
    }
    for (int i = 0; i < h; ++i)
        gpu_vram_dirty_mark_row_impl(y + i);
}

void gpu_vram_dirty_mark_all()
{
    if (!g_psx_vram_dirty_tracking)
        return;
    s_all = 1;
    set_all_bits(true);
}

void gpu_vram_dirty_clear()
{
    if (!g_psx_vram_dirty_tracking)
        return;
    s_all = 0;
    set_all_bits(false);
}

int gpu_vram_dirty_any()
{
    // The flag answers before the words are scanned.
    if (!g_psx_vram_dirty_tracking || s_all)
        return 1;
    for (uint64_t word : s_mask)
        if (word)
            return 1;
    return 0;
}

int gpu_vram_dirty_row_count()
{
    if (!g_psx_vram_dirty_tracking || s_all)
        return kRows;
    int count = 0;
    for (uint64_t word : s_mask)
        count += std::popcount(word);
    return count;
}

const uint64_t* gpu_vram_dirty_mask()
{
    return s_mask;
}

int gpu_vram_dirty_verify_enabled()
{
    // -1 means not yet asked; afterwards the cached 0 or 1 hides changes to the environment.
    if (s_verify < 0)
        s_verify = host_env_flag("PSX_NET_VRAM_DIRTY_VERIFY") ? 1 : 0;
    return s_verify;
}
