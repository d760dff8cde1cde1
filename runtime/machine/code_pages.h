// Code-page bookkeeping: per 4 KiB page of the 2 MiB RAM (512 pages), the facts the
// dispatcher needs to decide quickly whether guest code may run as its static
// translation: pages holding code placed at run time (the dirty-RAM bitmap), pages of the
// game text written with other bytes than the reference image, translated kernel bodies
// still equal to their ROM copy, and pages holding loaded native overlay code with a
// write counter per page.
//
// Every bitmap is 16 u32 words; page p is bit p & 31 of word p >> 5. Offsets R are
// physical RAM offsets (0-0x1FFFFF).
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "runtime/platform/psx_types.h"

inline constexpr u32 kPageShift = 12;
inline constexpr u32 kPageCount = 512;
inline constexpr u32 kPageBitmapWords = 16;
inline constexpr u32 kKernelAreaEnd = 0xFFFF;  // the kernel's 64 KiB: offsets 0-0xFFFF
inline constexpr u32 kMaxKernelBodies = 4096;

// ---- Dirty RAM ----
// The two generations that date what is known of the code pages, side by side so that an
// answer dated by both compares them in one word (psx_code_generations): the code
// generation grows whenever dirty bits are added, restored or reset; the text generation is
// described with the reference text image below.
struct PsxCodeGenerations {
    u32 code;
    u32 text;
};
extern PsxCodeGenerations g_psx_code_generations;
inline constexpr u32& g_dirty_ram_code_gen = g_psx_code_generations.code;
extern u32 g_text_image_lo;        // physical start of the translated game text
extern u32 g_overlay_region_floor; // physical end of it; everything above counts as dirty

int dirty_ram_is_dirty(u32 r);
void dirty_ram_mark_executable_range(u32 r, u32 length);
// What dirty_ram_mark_executable_range(r + 4 * i, 4) does for each i below count, the pages
// marked once.
void dirty_ram_mark_executable_words(u32 r, u32 count);
void dirty_ram_clear_image_baseline();
u32 dirty_ram_get_bitmap();
u32 dirty_ram_get_bitmap_word(u32 i);  // 0 for i > 15
u32 dirty_ram_get_bitmap_word_count();
void dirty_ram_set_bitmap_words(const u32* words, u32 n);
void dirty_ram_reset_for_boot();

// ---- Reference text image ----
// One code range of a translated function: guest start and length in bytes.
struct PsxCodeRange {
    u32 start;
    u32 length;
};

extern u64 g_text_native_blocked;
extern u32 g_text_diverged_pages;
extern u64 g_text_exact_mismatches;
extern u32 g_text_exact_last_range_lo;
extern u32 g_text_exact_last_range_len;
extern u32 g_text_exact_last_mismatch;
extern u32 g_text_exact_last_live;
extern u32 g_text_exact_last_ref;

// Grows whenever a page of the reference text is first written with other bytes, a checked
// word of a page written before is written with other bytes, and when a reference is
// registered or RAM restored: with g_dirty_ram_code_gen it dates the answers of
// dirty_ram_text_native_ok_ranges and dirty_ram_text_ranges_pristine.
inline constexpr u32& g_text_modified_gen = g_psx_code_generations.text;
// Grows with g_dirty_ram_code_gen except where the dirty bits added all lie on pages outside
// the reference text: with g_text_modified_gen it dates a 1 of
// dirty_ram_text_native_ok_ranges as the pair above does, for ranges inside the reference
// (outside it the answer is 0 anyway), through the marks of other pages.
extern u32 g_text_pages_code_gen;

// Both generations in one word (code in the low half, text in the high half).
static_assert(sizeof(PsxCodeGenerations) == 8 && offsetof(PsxCodeGenerations, text) == 4 &&
              std::endian::native == std::endian::little);
inline u64 psx_code_generations()
{
    u64 both;
    std::memcpy(&both, &g_psx_code_generations, sizeof both);
    return both;
}
inline u64 psx_code_generations_of(u32 code, u32 text)
{
    return (static_cast<u64>(text) << 32) | code;
}

// The bytes stay the caller's for the whole run (blessing writes into them).
void dirty_ram_register_text_image(u32 start, u8* bytes, u32 size);
int dirty_ram_text_image_registered();
int dirty_ram_text_native_ok(u32 r);
// 1 when every range lies inside the reference and its bytes are the reference's: compared
// where a page is dirty or was written with other bytes, taken as they are elsewhere. A 1
// stays right while g_dirty_ram_code_gen and g_text_modified_gen keep their values: the
// words a comparison found equal on a page written with other bytes are checked from then
// on, and a store of other bytes into one moves g_text_modified_gen.
int dirty_ram_text_native_ok_ranges(const PsxCodeRange* ranges, u32 count);
int dirty_ram_text_native_ok_ranges_from(const PsxCodeRange* ranges, u32 count, u32 pc);
// 1 when every range lies inside the reference and none of their pages is dirty or was ever
// written with other bytes, so their bytes are the reference's without a comparison (the
// ranges check above then passes). The answer stays right while g_dirty_ram_code_gen and
// g_text_modified_gen keep their values; 0 says nothing.
int dirty_ram_text_ranges_pristine(const PsxCodeRange* ranges, u32 count);
void dirty_ram_text_bless(u32 start, const u8* bytes, u32 length);
u64 dirty_ram_text_native_blocked();
u32 dirty_ram_text_diverged_pages();
u32 dirty_ram_text_modified_bitmap_word(u32 i);
u32 dirty_ram_text_diverged_bitmap_word(u32 i);
// out_last receives: range start, range length, mismatch address, live byte, reference byte.
void dirty_ram_text_exact_mismatch_stats(u64* out_count, u32* out_last);
void dirty_ram_text_guard_resync_after_restore();

// ---- Kernel bodies ----
int psx_kernel_bless_dispatchable(u32 entry);
// The same question for the record at `index` of psx_bios_kernel_bodies (a record that does
// not hold `entry` answers 0): the dispatch loop knows the index and needs no search.
int psx_kernel_bless_dispatchable_at(u32 entry, u32 index);
void psx_kernel_bless_note_range(u32 start, u32 length);
// Six values: body count, verified equal, verified changed, native hits, verifies,
// invalidations.
void psx_kernel_bless_stats(u64* out);
void psx_kernel_bless_resync_after_restore();
void psx_kernel_bless_reset_for_boot();

// ---- Intro-shell code ----
// The RAM the translated intro-shell routines run from while it holds the ROM's bytes. A
// store into a watched word, a RAM restore and a boot reset move g_shell_code_gen, so an
// answer taken about those bytes stands while the generation keeps its value. The shell's
// data between its routines is not watched. Words past kShellWatchBytes from the first
// watched word are not watched: a range reaching there is refused (false), and its answers
// must be taken afresh every time.
inline constexpr u32 kShellWatchBytes = 0x40000;
extern u32 g_shell_code_gen;
void shell_code_watch_clear();
bool shell_code_watch_range(u32 r, u32 length);

// ---- Overlay watch ----
void overlay_watch_set_range(u32 r, u32 length);
void overlay_watch_clear_range(u32 r, u32 length);
u32 overlay_watch_pagegen_sum(u32 r, u32 length);
void overlay_watch_invalidate_after_ram_restore();

// ---- Pages a lazy GPU list walk reads ----
// The pages holding words the GPU's list walker will read before the clock next stops for it
// (dma.cpp): a store into one takes the bus's whole way, which brings the walk up to the
// clock first (memory.cpp). Replaces the set of such pages (all zero: none).
void code_pages_set_walk_pages(const u32 pages[kPageBitmapWords]);
// Works out again whether a store into the page of RAM offset r needs more than the bytes
// (the bus's watched word moved there or away).
void code_pages_refresh_store_work(u32 r);
// The kernel's pages whose stores have nothing of the kernel's to do (dirty already, no body
// verdict on them, not page 0) left out of the pages with store work, so that their stores
// take the plain way: on unless 0 (set before a boot); the times a page so turned quiet.
extern i32 g_kernel_quiet_pages_enabled;
extern u64 g_kernel_quiet_pages_made;

// ---- Interpreter page bitmaps (kept by the interpreter, cleared by RAM stores) ----
inline constexpr size_t kExecPcBitmapBytes = 0x10000;  // 128 bytes per page, 1 bit per word
extern u32 g_dirty_ram_exec_page_bitmap[kPageBitmapWords];
extern u8 g_dirty_ram_exec_pc_bitmap[kExecPcBitmapBytes];
// The pages where a RAM store has any bookkeeping to do: those with interpreter rows
// (g_dirty_ram_exec_page_bitmap) or other work (the code-page state's store_work_bitmap),
// or'ed, a byte a page (1: work), so that a store asks one byte. Every writer of either
// keeps it; one that writes g_dirty_ram_exec_page_bitmap's words directly calls
// code_pages_exec_pages_changed after.
struct StoreWorkPages {
    u8 page[kPageCount];
};
extern StoreWorkPages g_store_work_pages;
void code_pages_exec_pages_changed();
extern u8 g_dirty_ram_dispatch_pc_bitmap[kExecPcBitmapBytes];

// ---- Snapshot section 14: the 16 bitmap words, little-endian ----
// A load accepts any multiple of 4 and restores that many leading words (at most 16); any
// other size is refused and nothing changes.
class SnapshotCodec;
bool dirty_ram_snapshot_section(SnapshotCodec& io);

// The game's text: guest 0x800C0000 up to, not including, 0x801D3000, in any segment.
inline constexpr u32 kGameTextStart = 0x800C0000;
inline constexpr u32 kGameTextEnd = 0x801D3000;
inline constexpr u32 kGameTextPhysStart = 0xC0000;
inline constexpr u32 kGameTextLastOffset = 0x112FFF;

inline int psx_game_address_in_text(u32 pc)
{
    return ((pc & 0x1FFFFFFF) - kGameTextPhysStart) <= kGameTextLastOffset ? 1 : 0;
}
