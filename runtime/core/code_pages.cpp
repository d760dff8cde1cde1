/*
 * Keeps the bookkeeping that says whether native code still matches the bytes in guest RAM, at
 * page level for RAM at large and per body for kernel routines copied from the BIOS ROM. Stores
 * arrive through code_pages_note_ram_store, which marks pages and drops kernel verdicts. The
 * native_ok and dispatchable queries read those marks first and compare bytes when the marks leave
 * the answer open. Nearly all state sits in s_pages, with counters and bitmaps shared as globals.
 * A text image has to be registered before the range query can succeed, and after a RAM restore
 * the resync functions must run, since restored bytes did not pass through the store hook.
 */
#include "runtime/core/code_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/machine_services.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"

// Moves on when a kernel page is first dirtied, when a range is marked executable, when the bitmap
// is loaded and at boot reset. A store into a kernel page that is already dirty leaves it alone.
u32 g_dirty_ram_code_gen = 1;
// Together with the floor below, this splits RAM for dirty_ram_is_dirty: from the end of the
// kernel area up to this address everything counts as dirty, from here to the floor the bitmap
// decides, and from the floor upwards everything is dirty again.
u32 g_text_image_lo = 0x10000;
u32 g_overlay_region_floor = 0x98000;

u64 g_text_native_blocked = 0;
u32 g_text_diverged_pages = 0;
u64 g_text_exact_mismatches = 0;
u32 g_text_exact_last_range_lo = 0;
u32 g_text_exact_last_range_len = 0;
u32 g_text_exact_last_mismatch = 0;
u32 g_text_exact_last_live = 0;
u32 g_text_exact_last_ref = 0;

u32 g_dirty_ram_exec_page_bitmap[kPageBitmapWords];
u8 g_dirty_ram_exec_pc_bitmap[kExecPcBitmapBytes];
u8 g_dirty_ram_dispatch_pc_bitmap[kExecPcBitmapBytes];

namespace {

constexpr u32 kExecPcRowBytes = 128;  // one bit per word of a 4 KiB page
// Upper limit on the bytes dirty_ram_text_native_ok compares, counted from the queried address.
constexpr u32 kNativeOkCompareBytes = 256;
constexpr u32 kShellWindowLo = 0x30000;
constexpr u32 kShellWindowHi = 0x30000 + 0x2AFFF;  // inclusive
constexpr u32 kKernelWordBits = (kKernelAreaEnd + 1) / 4;

struct CodePageState {
    u32 dirty_ram_bitmap[kPageBitmapWords];
    // Set by a store whose bytes differ from the reference. The bit stays set even if the old
    // bytes are written back, so it means "compare before trusting", not "different now".
    u32 text_modified_bitmap[kPageBitmapWords];
    // Failed verdicts of dirty_ram_text_native_ok. They hold without another compare until a bless
    // changes the reference there or the bitmaps are cleared.
    u32 text_diverged_bitmap[kPageBitmapWords];
    u32 overlay_watch_bitmap[kPageBitmapWords];
    u32 overlay_page_gen[kPageCount];

    // The caller's own buffer, not a copy: it must stay alive while registered, and
    // dirty_ram_text_bless writes into it. It stands for RAM from text_ref_lo up to, but not
    // including, text_ref_hi.
    u8* text_ref_image;
    u32 text_ref_lo;
    u32 text_ref_hi;

    // -1 until the first kernel query has read the settings, then 0 for off or 1 for on.
    i32 kbless_enabled = -1;
    u32 s_kb_lo;
    u32 s_kb_span;
    u32 s_kb_rom_off;
    // Per body: 0 without a verdict, 1 equal to the ROM, 2 different from it.
    u8 kbless_state[kMaxKernelBodies];
    // One bit per word of the kernel's 64 KiB: set where some body with a verdict lies, so
    // a store outside every verified body costs one bit test.
    u32 verdict_words[kKernelWordBits / 32];
    // Number of bodies with a nonzero state. It has to agree with kbless_state, because
    // kbless_note_store returns early when it is 0.
    u32 verdict_count;
    u64 kbless_verifies;
    u64 kbless_mismatches;
    u64 kbless_native_hits;
    u64 kbless_invalidations;
};

CodePageState s_pages;

// -1 means the environment has not been read yet. The answer is then kept, so a later change of
// the variable has no effect.
i32 s_force_interp = -1;
i32 s_shellwin_interp = -1;

bool force_interp()
{
    if (s_force_interp < 0)
        s_force_interp = host_env_flag("PSX_FORCE_INTERP") ? 1 : 0;
    return s_force_interp != 0;
}

bool shellwin_interp()
{
    if (s_shellwin_interp < 0)
        s_shellwin_interp = host_env_flag("PSX_SHELLWIN_INTERP") ? 1 : 0;
    return s_shellwin_interp != 0;
}

inline bool bit_test(const u32* bitmap, u32 page)
{
    return (bitmap[page >> 5] >> (page & 31)) & 1;
}

inline void bit_set(u32* bitmap, u32 page)
{
    bitmap[page >> 5] |= 1u << (page & 31);
}

inline void bit_clear(u32* bitmap, u32 page)
{
    bitmap[page >> 5] &= ~(1u << (page & 31));
}

// The pages a range covers: length 0 or a start above RAM covers nothing; an end beyond
// RAM (or a wrapping sum) stops at the last page.
bool page_span(u32 r, u32 length, u32* first, u32* last)
{
    if (length == 0 || r > kRamMask)
        return false;
    // Summed in 64 bits so that a huge length cannot wrap to a small end. For example, r 0x1FF0
    // with length 0x20 ends at 0x200F and covers pages 1 and 2.
    u64 end = static_cast<u64>(r) + length - 1;
    *first = r >> kPageShift;
    *last = end > kRamMask ? kPageCount - 1 : static_cast<u32>(end >> kPageShift);
    return true;
}

bool text_registered()
{
    return s_pages.text_ref_image != nullptr;
}

// ---- kernel verdicts ----

bool kbless_on()
{
    return s_pages.kbless_enabled > 0;
}

bool kbless_body_count_ok()
{
    // Guards every walk over kbless_state: a table larger than that array switches the feature off
    // instead of being cut short.
    return psx_bios_kernel_body_count >= 1 && psx_bios_kernel_body_count <= kMaxKernelBodies;
}

void verdict_mark_body(const PsxKernelBody& body)
{
    // Clamped to the kernel area so that the word index stays inside verdict_words. The end is
    // rounded up: a body from 0x501 to 0x506 marks words 0x140 and 0x141, which cover 0x500 to
    // 0x507.
    u32 lo = std::min(body.body_start, kKernelAreaEnd + 1);
    u32 hi = std::min(body.body_end, kKernelAreaEnd + 1);
    for (u32 w = lo >> 2; w < (hi + 3) >> 2; ++w)
        s_pages.verdict_words[w >> 5] |= 1u << (w & 31);
}

// Builds the bits anew from the remaining verdicts. Clearing just the dropped body's bits would be
// wrong where two bodies share a word, as stores there would then miss the other body's verdict.
void verdict_rebuild()
{
    std::memset(s_pages.verdict_words, 0, sizeof s_pages.verdict_words);
    s_pages.verdict_count = 0;
    if (!kbless_body_count_ok())
        return;
    for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
        if (s_pages.kbless_state[i] != 0) {
            ++s_pages.verdict_count;
            verdict_mark_body(psx_bios_kernel_bodies[i]);
        }
    }
}

// The flag separates drops caused by writes, which count as invalidations, from the drop after a
// RAM restore, which does not.
void kbless_drop_all(bool count_invalidations)
{
    if (kbless_body_count_ok()) {
        for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
            if (s_pages.kbless_state[i] != 0) {
                s_pages.kbless_state[i] = 0;
                if (count_invalidations)
                    ++s_pages.kbless_invalidations;
            }
        }
    }
    std::memset(s_pages.verdict_words, 0, sizeof s_pages.verdict_words);
    s_pages.verdict_count = 0;
}

// Drops the verdicts of the bodies that contain r; the common store never gets past the
// bit test.
void kbless_note_store(u32 r)
{
    if (!kbless_on() || s_pages.verdict_count == 0 || !kbless_body_count_ok())
        return;
    // One unsigned compare tests both ends: an r below the window wraps to a large number and
    // fails as well.
    if (r - s_pages.s_kb_lo >= s_pages.s_kb_span)
        return;
    u32 w = r >> 2;
    if (!((s_pages.verdict_words[w >> 5] >> (w & 31)) & 1))
        return;
    bool dropped = false;
    // Bodies may overlap, so the search goes on after the first match.
    for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
        const PsxKernelBody& body = psx_bios_kernel_bodies[i];
        if (s_pages.kbless_state[i] != 0 && body.body_start <= r && r < body.body_end) {
            s_pages.kbless_state[i] = 0;
            ++s_pages.kbless_invalidations;
            dropped = true;
        }
    }
    // Rebuilt after the loop, once all affected states are 0, so that the bits and the count
    // reflect the final set.
    if (dropped)
        verdict_rebuild();
}

void kbless_first_use()
{
    // Runs lazily from the first kernel query, so the active BIOS image has to be in place by
    // then. An image with an empty window turns the feature off.
    bool on = host_env_flag_default_on("PSX_KERNEL_BLESS") &&
              psx_bios_kernel_body_count <= kMaxKernelBodies;
    s_pages.s_kb_lo = psx_bios_image.kbless_ram_lo;
    s_pages.s_kb_span = psx_bios_image.kbless_ram_hi - psx_bios_image.kbless_ram_lo;
    s_pages.s_kb_rom_off = psx_bios_image.kbless_rom_off;
    if (on && psx_bios_image.kbless_ram_hi == psx_bios_image.kbless_ram_lo)
        on = false;
    // Together with body_inside_window this keeps the later memcmp inside the ROM. A window whose
    // end lies below its start is caught too, because the span wraps to a huge number.
    if (on && static_cast<u64>(s_pages.s_kb_rom_off) + s_pages.s_kb_span > kBiosRomSize) {
        psx_log_line(true, "", "FATAL: psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM",
                     s_pages.s_kb_rom_off, s_pages.s_kb_span, kBiosRomSize);
        std::exit(1);
    }
    s_pages.kbless_enabled = on ? 1 : 0;
}

// Whether a body's RAM range lies inside the kernel window and RAM; a record that does not
// can never be shown equal to the ROM.
bool body_inside_window(const PsxKernelBody& body)
{
    u64 lo = s_pages.s_kb_lo;
    u64 hi = lo + s_pages.s_kb_span;
    return body.body_start <= body.body_end && body.body_start >= lo && body.body_end <= hi &&
           body.body_end <= kRamSize;
}

// ---- reference text ----

// Compares RAM at [r, r + n) with the reference; n must lie inside the reference range.
// Returns the offset of the first differing byte, or n when equal.
u32 text_compare(u32 r, u32 n)
{
    const u8* live = g_psx_memory.ram + r;
    const u8* ref = s_pages.text_ref_image + (r - s_pages.text_ref_lo);
    if (std::memcmp(live, ref, n) == 0)
        return n;
    // The scan needs no bound: memcmp has already shown that some byte before n differs.
    u32 i = 0;
    while (live[i] == ref[i])
        ++i;
    return i;
}

// Leaves g_text_diverged_pages to the callers, which set it to 0 themselves.
void clear_text_bitmaps()
{
    std::memset(s_pages.text_modified_bitmap, 0, sizeof s_pages.text_modified_bitmap);
    std::memset(s_pages.text_diverged_bitmap, 0, sizeof s_pages.text_diverged_bitmap);
}

// The range test of one pair; false on any failure (counted by the caller).
bool text_range_ok(const PsxCodeRange& range)
{
    if (range.length == 0)
        return false;
    // The mask strips the segment bits, so a range may be given by its virtual address.
    u32 start = range.start & kPhysMask;
    u64 end = static_cast<u64>(start) + range.length;
    // The whole range must lie inside the reference. One that sticks out at either end fails
    // without being counted as a mismatch.
    if (start < s_pages.text_ref_lo || start >= s_pages.text_ref_hi || end > s_pages.text_ref_hi)
        return false;
    bool compare = false;
    // Walks every page the range touches, using its last byte: start 0x11FF8 with length 0x10 ends
    // at 0x12008, so pages 0x11 and 0x12 are tested. Without a mark on any of them the compare is
    // left out.
    for (u32 page = start >> kPageShift; page <= static_cast<u32>((end - 1) >> kPageShift); ++page) {
        if (bit_test(s_pages.text_modified_bitmap, page) || dirty_ram_is_dirty(page << kPageShift)) {
            compare = true;
            break;
        }
    }
    if (!compare)
        return true;
    u32 at = text_compare(start, range.length);
    if (at == range.length)
        return true;
    // Records where the bytes first differ, but sets no diverged bit. The same range is compared
    // again on the next query and passes once its bytes match.
    ++g_text_exact_mismatches;
    g_text_exact_last_range_lo = start;
    g_text_exact_last_range_len = range.length;
    g_text_exact_last_mismatch = start + at;
    g_text_exact_last_live = g_psx_memory.ram[start + at];
    g_text_exact_last_ref = s_pages.text_ref_image[start + at - s_pages.text_ref_lo];
    return false;
}

} // namespace

// ---- Dirty RAM ----

int dirty_ram_is_dirty(u32 r)
{
    // The order of these tests decides the answer. Addresses beyond RAM are not dirty, the
    // overrides and the overlay floor come before the bitmap, and the kernel area is settled
    // before g_text_image_lo is looked at.
    if (r > kRamMask)
        return 0;
    // Forced interpretation leaves the kernel area out; those pages still go by their bits.
    if (force_interp() && r > kKernelAreaEnd)
        return 1;
    if (shellwin_interp() && r >= kShellWindowLo && r <= kShellWindowHi)
        return 1;
    if (r >= g_overlay_region_floor)
        return 1;
    if (r <= kKernelAreaEnd)
        return bit_test(s_pages.dirty_ram_bitmap, r >> kPageShift);
    if (r < g_text_image_lo)
        return 1;
    return bit_test(s_pages.dirty_ram_bitmap, r >> kPageShift);
}

void dirty_ram_mark_executable_range(u32 r, u32 length)
{
    // Comes before the page test, so kernel verdicts are dropped even if page_span rejects the
    // range. Any overlap with the window drops all of them, not just those of the bodies touched.
    if (kbless_on() && length != 0) {
        u64 end = std::min<u64>(static_cast<u64>(r) + length, 0xFFFFFFFFull);
        u64 lo = s_pages.s_kb_lo;
        if (r < lo + s_pages.s_kb_span && end > lo)
            kbless_drop_all(true);
    }
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    for (u32 page = first; page <= last; ++page)
        bit_set(s_pages.dirty_ram_bitmap, page);
    ++g_dirty_ram_code_gen;
}

void dirty_ram_clear_image_baseline()
{
    if (g_overlay_region_floor <= 0x10000)
        return;
    // Starts no lower than 0x10000, so the kernel's dirty bits survive. With the initial bounds,
    // pages 0x10 to 0x97 are cleared.
    u32 lo = std::max<u32>(g_text_image_lo, 0x10000);
    u32 hi = std::min<u32>(g_overlay_region_floor, kRamSize);
    for (u32 page = lo >> kPageShift; (page << kPageShift) < hi && page < kPageCount; ++page)
        bit_clear(s_pages.dirty_ram_bitmap, page);
}

u32 dirty_ram_get_bitmap()
{
    // The first word alone: pages 0 to 31, the lowest 128 KiB.
    return s_pages.dirty_ram_bitmap[0];
}

u32 dirty_ram_get_bitmap_word(u32 i)
{
    return i < kPageBitmapWords ? s_pages.dirty_ram_bitmap[i] : 0;
}

u32 dirty_ram_get_bitmap_word_count()
{
    return kPageBitmapWords;
}

void dirty_ram_set_bitmap_words(const u32* words, u32 n)
{
    // Extra words are ignored, and with fewer words the rest of the bitmap keeps its value. The
    // generation moves on even when words is null.
    u32 count = std::min(n, kPageBitmapWords);
    if (words)
        std::memcpy(s_pages.dirty_ram_bitmap, words, count * sizeof(u32));
    ++g_dirty_ram_code_gen;
}

void dirty_ram_reset_for_boot()
{
    // The registered text image and the kernel verdicts are left as they are; the verdicts have
    // their own reset, psx_kernel_bless_reset_for_boot.
    std::memset(s_pages.dirty_ram_bitmap, 0, sizeof s_pages.dirty_ram_bitmap);
    clear_text_bitmaps();
    std::memset(s_pages.overlay_watch_bitmap, 0, sizeof s_pages.overlay_watch_bitmap);
    g_text_diverged_pages = 0;
    std::memset(s_pages.overlay_page_gen, 0, sizeof s_pages.overlay_page_gen);
    std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    std::memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
    ++g_dirty_ram_code_gen;
}

// ---- Reference text image ----

void dirty_ram_register_text_image(u32 start, u8* bytes, u32 size)
{
    // A rejected call leaves an earlier registration in force.
    if (size == 0 || start > kRamMask || bytes == nullptr)
        return;
    s_pages.text_ref_image = bytes;
    s_pages.text_ref_lo = start;
    // The size is cut to what is left of RAM above start, so compares against live RAM stay inside
    // the array.
    s_pages.text_ref_hi = start + std::min(size, kRamSize - start);
    g_text_native_blocked = 0;
    g_text_diverged_pages = 0;
    g_text_exact_mismatches = 0;
    g_text_exact_last_range_lo = 0;
    g_text_exact_last_range_len = 0;
    g_text_exact_last_mismatch = 0;
    g_text_exact_last_live = 0;
    g_text_exact_last_ref = 0;
    clear_text_bitmaps();
}

int dirty_ram_text_image_registered()
{
    return text_registered() ? 1 : 0;
}

// Inside the reference range the bytes decide, which lets a dirty page still pass if its code
// matches. Elsewhere in RAM the dirty test alone decides, and an address beyond RAM passes.
int dirty_ram_text_native_ok(u32 r)
{
    if (text_registered() && r >= s_pages.text_ref_lo && r < s_pages.text_ref_hi) {
        u32 page = r >> kPageShift;
        if (bit_test(s_pages.text_diverged_bitmap, page)) {
            ++g_text_native_blocked;
            return 0;
        }
        // The quick way out: no differing store was seen and the page is not dirty, so nothing is
        // compared.
        if (!bit_test(s_pages.text_modified_bitmap, page) && dirty_ram_is_dirty(r) == 0)
            return 1;
        // Looks ahead from r, cut off at the end of the reference: with that end at 0x20000 and r
        // at 0x1FF80, 0x80 bytes are compared. A match is not remembered, so a marked page is
        // compared at each query.
        u32 n = std::min(s_pages.text_ref_hi - r, kNativeOkCompareBytes);
        if (text_compare(r, n) == n)
            return 1;
        // One mismatch rules out the whole page, including addresses whose own bytes still match.
        bit_set(s_pages.text_diverged_bitmap, page);
        ++g_text_diverged_pages;
        ++g_text_native_blocked;
        return 0;
    }
    if (r > kRamMask)
        return 1;
    return dirty_ram_is_dirty(r) ? 0 : 1;
}

// Unlike the single-address query, this answers 0 when no image is registered. It stops at the
// first range that fails, so a failed call adds one to the blocked count however many ranges are
// bad.
int dirty_ram_text_native_ok_ranges(const PsxCodeRange* ranges, u32 count)
{
    if (!text_registered() || ranges == nullptr || count == 0)
        return 0;
    for (u32 i = 0; i < count; ++i) {
        if (!text_range_ok(ranges[i])) {
            ++g_text_native_blocked;
            return 0;
        }
    }
    return 1;
}

int dirty_ram_text_native_ok_ranges_from(const PsxCodeRange* ranges, u32 count, u32 /*pc*/)
{
    return dirty_ram_text_native_ok_ranges(ranges, count);
}

// Makes the given bytes the new reference, so that later compares accept them in RAM.
void dirty_ram_text_bless(u32 start, const u8* bytes, u32 length)
{
    if (!text_registered() || bytes == nullptr || length == 0)
        return;
    // Clips to the reference and skips the same amount of source. With a reference from 0x10000 to
    // 0x20000, start 0xF000 and length 0x2000 copy 0x1000 bytes, taken from bytes + 0x1000.
    u64 lo = std::max<u64>(start, s_pages.text_ref_lo);
    u64 hi = std::min<u64>(static_cast<u64>(start) + length, s_pages.text_ref_hi);
    if (lo >= hi)
        return;
    const u8* src = bytes + (lo - start);
    u8* ref = s_pages.text_ref_image + (lo - s_pages.text_ref_lo);
    size_t n = static_cast<size_t>(hi - lo);
    if (std::memcmp(src, ref, n) == 0)
        return;
    std::memcpy(ref, src, n);
    // Verdicts given against the old reference no longer hold. The modified bits stay, so the next
    // query compares these pages instead of taking the quick way out.
    for (u32 page = static_cast<u32>(lo >> kPageShift); page <= static_cast<u32>((hi - 1) >> kPageShift); ++page)
        bit_clear(s_pages.text_diverged_bitmap, page);
}

u64 dirty_ram_text_native_blocked()
{
    return g_text_native_blocked;
}

u32 dirty_ram_text_diverged_pages()
{
    return g_text_diverged_pages;
}

u32 dirty_ram_text_modified_bitmap_word(u32 i)
{
    return i < kPageBitmapWords ? s_pages.text_modified_bitmap[i] : 0;
}

u32 dirty_ram_text_diverged_bitmap_word(u32 i)
{
    return i < kPageBitmapWords ? s_pages.text_diverged_bitmap[i] : 0;
}

// Either pointer may be null; out_last needs room for five words. The last two are the single
// differing bytes, live and reference.
void dirty_ram_text_exact_mismatch_stats(u64* out_count, u32* out_last)
{
    if (out_count)
        *out_count = g_text_exact_mismatches;
    if (out_last) {
        out_last[0] = g_text_exact_last_range_lo;
        out_last[1] = g_text_exact_last_range_len;
        out_last[2] = g_text_exact_last_mismatch;
        out_last[3] = g_text_exact_last_live;
        out_last[4] = g_text_exact_last_ref;
    }
}

void dirty_ram_text_guard_resync_after_restore()
{
    g_text_diverged_pages = 0;
    clear_text_bitmaps();
}

// ---- Kernel bodies ----

int psx_kernel_bless_dispatchable(u32 entry)
{
    if (s_pages.kbless_enabled < 0)
        kbless_first_use();
    // As in kbless_note_store, the wrapping subtraction rejects entries on both sides of the
    // window.
    if (!kbless_on() || entry - s_pages.s_kb_lo >= s_pages.s_kb_span)
        return 0;
    if (!kbless_body_count_ok())
        return 0;
    const PsxKernelBody* begin = psx_bios_kernel_bodies;
    const PsxKernelBody* end = begin + psx_bios_kernel_body_count;
    // Relies on the table being sorted by entry address. lower_bound returns the first entry not
    // below the key, hence the equality test after it.
    const PsxKernelBody* it = std::lower_bound(
        begin, end, entry, [](const PsxKernelBody& body, u32 key) { return body.entry < key; });
    if (it == end || it->entry != entry)
        return 0;
    u32 index = static_cast<u32>(it - begin);
    u8& state = s_pages.kbless_state[index];
    // Answered without looking at RAM. That holds because stores and range notes drop the verdict
    // when the body may have changed.
    if (state == 1) {
        ++s_pages.kbless_native_hits;
        return 1;
    }
    // A failed compare is remembered too, so a patched body is not compared at each dispatch; a
    // write to it gives it another chance.
    if (state == 2)
        return 0;
    ++s_pages.kbless_verifies;
    bool equal = false;
    if (body_inside_window(*it)) {
        // Same distance into the ROM copy as into the window: with a window at 0x500 and a ROM
        // offset of 0x10000, a body at 0x600 is compared with ROM offset 0x10100.
        u32 rom_off = s_pages.s_kb_rom_off + (it->body_start - s_pages.s_kb_lo);
        equal = std::memcmp(g_psx_memory.ram + it->body_start, g_psx_memory.bios_rom + rom_off,
                            it->body_end - it->body_start) == 0;
    }
    state = equal ? 1 : 2;
    // Both outcomes are counted and marked, because a store has to be able to drop either. Bits
    // are only added here, so no rebuild is needed.
    ++s_pages.verdict_count;
    verdict_mark_body(*it);
    if (!equal) {
        ++s_pages.kbless_mismatches;
        return 0;
    }
    ++s_pages.kbless_native_hits;
    return 1;
}

// Drops the verdicts when the range overlaps the window, without marking pages dirty as
// dirty_ram_mark_executable_range does.
void psx_kernel_bless_note_range(u32 start, u32 length)
{
    if (length == 0 || !kbless_on() || !kbless_body_count_ok())
        return;
    u64 end = std::min<u64>(static_cast<u64>(start) + length, 0xFFFFFFFFull);
    u64 lo = s_pages.s_kb_lo;
    if (start >= lo + s_pages.s_kb_span || end <= lo)
        return;
    kbless_drop_all(true);
}

// Writes six values. The first is the table's full count, even when it exceeds the limit up to
// which states are tallied.
void psx_kernel_bless_stats(u64* out)
{
    if (!out)
        return;
    u64 equal = 0, changed = 0;
    u32 count = std::min(psx_bios_kernel_body_count, kMaxKernelBodies);
    for (u32 i = 0; i < count; ++i) {
        equal += s_pages.kbless_state[i] == 1;
        changed += s_pages.kbless_state[i] == 2;
    }
    out[0] = psx_bios_kernel_body_count;
    out[1] = equal;
    out[2] = changed;
    out[3] = s_pages.kbless_native_hits;
    out[4] = s_pages.kbless_verifies;
    out[5] = s_pages.kbless_invalidations;
}

// Forgets the verdicts but keeps the window, the on/off setting and the counters.
void psx_kernel_bless_resync_after_restore()
{
    std::memset(s_pages.kbless_state, 0, sizeof s_pages.kbless_state);
    std::memset(s_pages.verdict_words, 0, sizeof s_pages.verdict_words);
    s_pages.verdict_count = 0;
}

void psx_kernel_bless_reset_for_boot()
{
    psx_kernel_bless_resync_after_restore();
    s_pages.s_kb_lo = 0;
    s_pages.s_kb_span = 0;
    s_pages.s_kb_rom_off = 0;
    // Back to undecided, so the next kernel query reads the environment and the active image's
    // window again.
    s_pages.kbless_enabled = -1;
}

// ---- Overlay watch ----

void overlay_watch_set_range(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    // Watching goes by whole pages: a store anywhere in a page the range touches counts as a write
    // to it.
    for (u32 page = first; page <= last; ++page)
        bit_set(s_pages.overlay_watch_bitmap, page);
}

void overlay_watch_clear_range(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    for (u32 page = first; page <= last; ++page)
        bit_clear(s_pages.overlay_watch_bitmap, page);
}

// Each store into a watched page adds one to its generation, so a sum that differs from one taken
// earlier shows that the range's pages were written in between. The sum may wrap; it is meant for
// comparing, not as a count.
u32 overlay_watch_pagegen_sum(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return 0;
    u32 sum = 0;
    for (u32 page = first; page <= last; ++page)
        sum += s_pages.overlay_page_gen[page];
    return sum;
}

void overlay_watch_invalidate_after_ram_restore()
{
    // Every page moves on, watched or not, so sums taken before the restore no longer match.
    for (u32& gen : s_pages.overlay_page_gen)
        ++gen;
    overlay_loader_note_code_write();
    clear_text_bitmaps();
    g_text_diverged_pages = 0;
    kbless_drop_all(false);
    // Comes last, when the generations, text marks and kernel verdicts have already been brought
    // up to date.
    overlay_loader_resync_validation_after_restore();
}

// ---- The bus's store hook ----

void code_pages_note_ram_store(u32 r, u32 width, u32 value)
{
    u32 page = r >> kPageShift;
    // The kernel's 16 pages all lie in bitmap word 0. Testing the bit first keeps the generation
    // still on repeated stores. Stores above the kernel set no dirty bit here; text pages are
    // tracked by the compare below.
    if (r <= kKernelAreaEnd) {
        u32 bit = 1u << (page & 31);
        if (!(s_pages.dirty_ram_bitmap[0] & bit)) {
            s_pages.dirty_ram_bitmap[0] |= bit;
            ++g_dirty_ram_code_gen;
        }
        kbless_note_store(r);
    }
    // Once a page is marked, further stores skip the compare. Storing the bytes the reference
    // already holds does not mark it, and a store that runs past the reference's end is left out.
    if (r - s_pages.text_ref_lo < s_pages.text_ref_hi - s_pages.text_ref_lo &&
        r + width <= s_pages.text_ref_hi && text_registered() &&
        !bit_test(s_pages.text_modified_bitmap, page)) {
        // Compare the new bytes with the reference (host and guest are both little-endian).
        if (std::memcmp(&value, s_pages.text_ref_image + (r - s_pages.text_ref_lo), width) != 0)
            bit_set(s_pages.text_modified_bitmap, page);
    }
    // Clears the page's rows in both pc bitmaps as well as its own bit. A row is 128 bytes, so
    // page 0x12 starts at byte 0x900; pages without the bit avoid the two memsets.
    if (bit_test(g_dirty_ram_exec_page_bitmap, page)) {
        bit_clear(g_dirty_ram_exec_page_bitmap, page);
        std::memset(g_dirty_ram_exec_pc_bitmap + page * kExecPcRowBytes, 0, kExecPcRowBytes);
        std::memset(g_dirty_ram_dispatch_pc_bitmap + page * kExecPcRowBytes, 0, kExecPcRowBytes);
    }
    if (bit_test(s_pages.overlay_watch_bitmap, page)) {
        // The generation moves before the loader is told, so the new value is already in place
        // during its calls.
        ++s_pages.overlay_page_gen[page];
        overlay_loader_note_code_write();
        overlay_loader_active_write_check(r, width);
    }
}

// ---- Snapshot section 14 ----

size_t dirty_ram_snapshot_bytes()
{
    return dirty_ram_get_bitmap_word_count() * sizeof(u32);
}

void dirty_ram_snapshot_write(u8* out)
{
    // out must hold dirty_ram_snapshot_bytes() bytes; memcpy lets it have any alignment.
    for (u32 i = 0; i < kPageBitmapWords; ++i) {
        u32 word = dirty_ram_get_bitmap_word(i);
        std::memcpy(out + 4 * i, &word, 4);
    }
}

bool dirty_ram_snapshot_read(const u8* data, size_t size)
{
    // A size that is not a whole number of words is refused before any state changes.
    if (size % 4 != 0)
        return false;
    u32 words[kPageBitmapWords] = {};
    u32 n = static_cast<u32>(std::min<size_t>(size / 4, kPageBitmapWords));
    if (n != 0)
        std::memcpy(words, data, n * 4);
    // A section shorter than the bitmap replaces just the words it holds, and a longer one is
    // capped by the callee. An empty section succeeds and merely moves the generation on.
    dirty_ram_set_bitmap_words(words, static_cast<u32>(std::min<size_t>(size / 4, 0xFFFFFFFFu)));
    return true;
}
