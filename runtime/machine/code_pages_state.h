// The record of code-page bookkeeping, shared by its module and the bus's RAM store paths
// only (the public store functions and their inline common case): every store into RAM runs
// code_pages_note_ram_store, so its common path (a few bit tests) is inline here and the rare
// work is out of line.
#pragma once

#include <cstring>

#include "runtime/machine/code_pages.h"

inline constexpr u32 kExecPcRowBytes = 128;  // one bit per word of a 4 KiB page
inline constexpr u32 kKernelWordBits = (kKernelAreaEnd + 1) / 4;
inline constexpr u32 kRamWordBits = (kPageCount << kPageShift) / 4;

struct CodePageState {
    u32 dirty_ram_bitmap[kPageBitmapWords];
    u32 text_modified_bitmap[kPageBitmapWords];
    u32 text_diverged_bitmap[kPageBitmapWords];
    u32 overlay_watch_bitmap[kPageBitmapWords];
    u32 overlay_page_gen[kPageCount];
    // Pages of the reference text written with other bytes that hold checked words
    // (text_checked_words below).
    u32 text_checked_bitmap[kPageBitmapWords];
    // Pages where a store has bookkeeping to do besides the interpreter's rows: the
    // kernel's 64 KiB but its quiet pages (g_kernel_quiet_pages_enabled), the watched word's page, watched overlay pages, reference-text
    // pages not yet modified and modified ones holding checked words, and the pages a lazy
    // GPU list walk reads (walk_page_bitmap). Derived from the records above; kept current by
    // every operation that changes them.
    u32 store_work_bitmap[kPageBitmapWords] = {0x0000FFFF, 0, 0, 1u << 25};  // pages 0-15, 0x79
    u32 walk_page_bitmap[kPageBitmapWords];

    // The watched intro-shell code: one bit per word from shell_lo on (shell_span bytes; 0
    // while nothing is watched), and the pages holding any of it.
    u32 shell_lo;
    u32 shell_span;
    u32 shell_words[kShellWatchBytes / 128];
    u32 shell_page_bitmap[kPageBitmapWords];

    u8* text_ref_image;  // null until a reference is registered
    u32 text_ref_lo;
    u32 text_ref_hi;

    i32 kbless_enabled = -1;
    u32 kb_lo;
    u32 kb_span;
    u32 kb_rom_off;
    u8 kbless_state[kMaxKernelBodies];
    // One bit per word of the kernel's 64 KiB: set where some body with a verdict lies, so
    // a store outside every verified body costs one bit test.
    u32 verdict_words[kKernelWordBits / 32];
    u32 verdict_count;
    u64 kbless_verifies;
    u64 kbless_mismatches;
    u64 kbless_native_hits;
    u64 kbless_invalidations;

    // Words of modified reference-text pages that a range comparison found equal to the
    // reference, one bit per word of RAM: the stores into a modified page are otherwise not
    // compared, so these keep an answer that rests on the comparison standing until a store
    // puts other bytes into one of its words. (At the end: away from what every store reads.)
    u32 text_checked_words[kRamWordBits / 32];
};

extern CodePageState g_code_page_state;

void code_pages_kernel_store(u32 r);
void code_pages_text_store(u32 r, u32 width, u32 value);
void code_pages_exec_rows_clear(u32 page);
void code_pages_watched_store(u32 r, u32 width);
void code_pages_shell_store(u32 r);

// Whether the body of a record below kMaxKernelBodies is already found equal to the ROM
// (counted as a native hit when it is).
[[gnu::always_inline]] inline bool psx_kernel_bless_known_equal(u32 index)
{
    CodePageState& st = g_code_page_state;
    if (st.kbless_enabled > 0 && st.kbless_state[index] == 1) {
        ++st.kbless_native_hits;
        return true;
    }
    return false;
}

// The kernel-body check of the dispatch loop: a body already found equal to the ROM answers
// at once; anything else takes the full check.
inline int psx_kernel_bless_dispatchable_known(u32 entry, u32 index)
{
    if (index < kMaxKernelBodies && psx_kernel_bless_known_equal(index))
        return 1;
    return psx_kernel_bless_dispatchable_at(entry, index);
}

// Whether a store at RAM offset r has any bookkeeping to do: one byte test per store.
inline bool code_pages_store_needs_work(u32 r)
{
    return g_store_work_pages.page[r >> kPageShift] != 0;
}

// Whether RAM offset r lies on a page a lazy GPU list walk reads (code_pages_set_walk_pages).
inline bool code_pages_walk_page(u32 r)
{
    u32 page = r >> kPageShift;
    return ((g_code_page_state.walk_page_bitmap[page >> 5] >> (page & 31)) & 1) != 0;
}

// Whether a store's new bytes (the low `width` of value) differ from the reference's at ref:
// host and guest are both little-endian, so they compare as they are.
[[gnu::always_inline]] inline bool code_pages_text_bytes_differ(u32 value, const u8* ref, u32 width)
{
    if (width == 4) {
        u32 held;
        std::memcpy(&held, ref, 4);
        return held != value;
    }
    if (width == 2) {
        u16 held;
        std::memcpy(&held, ref, 2);
        return held != static_cast<u16>(value);
    }
    return *ref != static_cast<u8>(value);
}

// Whether code_pages_note_ram_store would do nothing for this store (as it takes it, before the
// bytes are written): no interpreter rows, watched overlay or shell code on the page; in the
// kernel's 64 KiB a page already dirty and no verdict on the word; in the reference text,
// bytes equal to an unmodified page's reference, or a modified page's word no comparison
// holds. The RAM stores' whole way writes the bytes alone then.
[[gnu::always_inline]] inline bool code_pages_store_quiet(u32 r, u32 width, u32 value)
{
    const CodePageState& st = g_code_page_state;
    const u32 page = r >> kPageShift;
    const u32 word = page >> 5;
    const u32 bit = 1u << (page & 31);
    if (((g_dirty_ram_exec_page_bitmap[word] | st.overlay_watch_bitmap[word]) & bit) != 0 || r - st.shell_lo < st.shell_span)
        return false;
    if (r <= kKernelAreaEnd) {
        const u32 w = r >> 2;
        if ((st.dirty_ram_bitmap[0] & bit) == 0 || ((st.verdict_words[w >> 5] >> (w & 31)) & 1) != 0)
            return false;
        // The game's reference text lies above the kernel's area: the test below fails then.
        if (st.text_ref_lo > kKernelAreaEnd)
            return true;
    }
    if (r - st.text_ref_lo < st.text_ref_hi - st.text_ref_lo && r + width <= st.text_ref_hi) {
        const u8* ref = st.text_ref_image + (r - st.text_ref_lo);
        if ((st.text_modified_bitmap[word] & bit) == 0)
            return !code_pages_text_bytes_differ(value, ref, width);
        const u32 w = r >> 2;
        return (st.text_checked_bitmap[word] & bit) == 0 || ((st.text_checked_words[w >> 5] >> (w & 31)) & 1) == 0 ||
               !code_pages_text_bytes_differ(value, ref, width);
    }
    return true;
}

// Every store that decodes to RAM offset r (width 1, 2 or 4 bytes, aligned, the new value
// in the low bits) runs this before the bytes are written.
inline void code_pages_note_ram_store(u32 r, u32 width, u32 value)
{
    const CodePageState& st = g_code_page_state;
    u32 page = r >> kPageShift;
    u32 word = page >> 5;
    u32 bit = 1u << (page & 31);
    if (r <= kKernelAreaEnd)
        code_pages_kernel_store(r);
    // Without a reference the bounds are 0 and 0: the test fails at once.
    if (r - st.text_ref_lo < st.text_ref_hi - st.text_ref_lo && r + width <= st.text_ref_hi)
        code_pages_text_store(r, width, value);
    if (g_dirty_ram_exec_page_bitmap[word] & bit)
        code_pages_exec_rows_clear(page);
    if (st.overlay_watch_bitmap[word] & bit)
        code_pages_watched_store(r, width);
    if (r - st.shell_lo < st.shell_span)
        code_pages_shell_store(r);
}
