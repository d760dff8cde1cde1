/*
 * Keeps, page by page, what is known of the code in guest RAM and decides from it whether
 * translated code may still run there. Stores and range marks set dirty, modified and watched bits
 * and move generation counters; the queries read those bits and compare bytes with the reference
 * text or the BIOS ROM only where the bits leave doubt. Whatever changes a bit that store
 * bookkeeping depends on must refresh that page's store-work bit, because pages without it are
 * taken to need none of the store hooks here. Boot resets and snapshot loads drop these
 * conclusions, since the stores that would have corrected them were not seen.
 */
#include "runtime/machine/code_pages.h"
#include "runtime/machine/machine_state.h"

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/code_pages_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/memory.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"

PsxCodeGenerations g_psx_code_generations = {1, 1};
// Moves with dirty marks that touch the reference text (see code_gen_moved_for), so marks made
// purely on other pages leave answers about the text standing.
u32 g_text_pages_code_gen = 1;
u32 g_text_image_lo = 0x10000;
u32 g_overlay_region_floor = 0x98000;

u64 g_text_native_blocked = 0;
u32 g_text_diverged_pages = 0;
u64 g_text_exact_mismatches = 0;
// These five describe one failure, the latest range whose bytes differed, and text_range_ok writes
// them together; they are meaningful only once g_text_exact_mismatches is above zero.
u32 g_text_exact_last_range_lo = 0;
u32 g_text_exact_last_range_len = 0;
u32 g_text_exact_last_mismatch = 0;
u32 g_text_exact_last_live = 0;
u32 g_text_exact_last_ref = 0;

// One half of each byte in g_store_work_pages: after a change here the page's byte must be made
// again, by code_pages_exec_pages_changed for a wholesale change or keep_store_work_page for one
// page.
u32 g_dirty_ram_exec_page_bitmap[kPageBitmapWords];
u8 g_dirty_ram_exec_pc_bitmap[kExecPcBitmapBytes];
u8 g_dirty_ram_dispatch_pc_bitmap[kExecPcBitmapBytes];
CodePageState g_code_page_state;
namespace {
// As store_work_bitmap starts, no page having interpreter rows.
constexpr u32 kStoreWorkAtStart[kPageBitmapWords] = {0x0000FFFF, 0, 0, 1u << 25};
constexpr StoreWorkPages store_work_pages_of(const u32 (&words)[kPageBitmapWords])
{
    // Bit p of the words becomes byte p of the table: bit 25 of word 3, for example, is page 3 *
    // 32 + 25 = 121. A lookup then needs one load and no shifting.
    StoreWorkPages pages{};
    for (u32 p = 0; p < kPageCount; ++p)
        pages.page[p] = static_cast<u8>((words[p >> 5] >> (p & 31)) & 1);
    return pages;
}
} // namespace
// Filled at compile time, so it already holds its values before any constructor runs. It has to
// agree with the starting store_work_bitmap, as nothing rebuilds it until the first refresh.
constinit StoreWorkPages g_store_work_pages = store_work_pages_of(kStoreWorkAtStart);
u32 g_shell_code_gen = 0;
i32 g_kernel_quiet_pages_enabled = 1;
u64 g_kernel_quiet_pages_made = 0;

namespace {

// The most text_compare is asked for by the check that knows just an address and no length; the
// end of the reference can cut it shorter.
constexpr u32 kNativeOkCompareBytes = 256;

void refresh_store_work(u32 page);
void refresh_kernel_store_work();
constexpr u32 kShellWindowLo = 0x30000;
constexpr u32 kShellWindowHi = 0x30000 + 0x2AFFF;  // inclusive



// -1 means the environment has not been asked yet. The first question settles the answer for the
// life of the process.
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

// Page p is bit p & 31 of word p >> 5, so page 37 is bit 5 of word 1. None of the three helpers
// checks its page against the bitmap's size; callers clamp first.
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
    // On false, first and last are left unset, so callers must return before using them.
    if (length == 0 || r > kRamMask)
        return false;
    // The sum is made in 64 bits so that a huge length cannot wrap to a small end. The last byte,
    // not the one past it, picks the last page: with 4 KiB pages, r = 0x1FFF and length 2 cover
    // pages 1 and 2, while r = 0x1000 and length 0x1000 cover page 1 alone.
    u64 end = static_cast<u64>(r) + length - 1;
    *first = r >> kPageShift;
    *last = end > kRamMask ? kPageCount - 1 : static_cast<u32>(end >> kPageShift);
    return true;
}

bool text_registered()
{
    return g_code_page_state.text_ref_image != nullptr;
}

// The code generation's move for dirty bits added on pages first to last: the text pages'
// generation moves with it unless all of them lie outside the reference text (with no
// reference, always).
void code_gen_moved_for(u32 first, u32 last)
{
    const CodePageState& st = g_code_page_state;
    // text_ref_hi is exclusive, hence the - 1. For a reference of [0x10000, 0x18000) on 4 KiB
    // pages, marks touching pages 16 to 23 move the generation and a mark on page 24 alone does
    // not.
    if (!text_registered() || (first <= (st.text_ref_hi - 1) >> kPageShift && last >= st.text_ref_lo >> kPageShift))
        ++g_text_pages_code_gen;
}

// ---- kernel verdicts ----

bool kbless_on()
{
    // kbless_enabled is -1 until the first dispatch question, then 0 or 1. Testing for above zero
    // makes "not asked yet" behave as off, which is right because no verdict can exist before that
    // question.
    return g_code_page_state.kbless_enabled > 0;
}

bool kbless_body_count_ok()
{
    // Guards each loop over the body table: kbless_state has room for kMaxKernelBodies, so a
    // larger count must not be used as an index bound.
    return psx_bios_kernel_body_count >= 1 && psx_bios_kernel_body_count <= kMaxKernelBodies;
}

// Marks the words a body touches, rounding outwards: a body [0x502, 0x509) marks words 0x140 to
// 0x142. The bounds are clamped to the kernel area first, so that no index can run past
// verdict_words.
void verdict_mark_body(const PsxKernelBody& body)
{
    u32 lo = std::min(body.body_start, kKernelAreaEnd + 1);
    u32 hi = std::min(body.body_end, kKernelAreaEnd + 1);
    for (u32 w = lo >> 2; w < (hi + 3) >> 2; ++w)
        g_code_page_state.verdict_words[w >> 5] |= 1u << (w & 31);
}

// Starts again from the states instead of clearing one body's words, because two bodies can share
// a word and clearing it for one would hide stores from the other.
void verdict_rebuild()
{
    std::memset(g_code_page_state.verdict_words, 0, sizeof g_code_page_state.verdict_words);
    g_code_page_state.verdict_count = 0;
    if (kbless_body_count_ok()) {
        for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
            if (g_code_page_state.kbless_state[i] != 0) {
                ++g_code_page_state.verdict_count;
                verdict_mark_body(psx_bios_kernel_bodies[i]);
            }
        }
    }
    refresh_kernel_store_work();
}

// Forgets both equal and differing verdicts. count_invalidations is false for a snapshot load,
// which should not show up in the statistics as guest writes.
void kbless_drop_all(bool count_invalidations)
{
    const bool had_verdicts = g_code_page_state.verdict_count != 0;
    if (kbless_body_count_ok()) {
        for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
            if (g_code_page_state.kbless_state[i] != 0) {
                g_code_page_state.kbless_state[i] = 0;
                if (count_invalidations)
                    ++g_code_page_state.kbless_invalidations;
            }
        }
    }
    std::memset(g_code_page_state.verdict_words, 0, sizeof g_code_page_state.verdict_words);
    g_code_page_state.verdict_count = 0;
    // (verdict_count counts every body marked: none counted, no word was marked.)
    if (had_verdicts)
        refresh_kernel_store_work();
}

// Drops the verdicts of the bodies that contain r; the common store never gets past the
// bit test.
void kbless_note_store(u32 r)
{
    if (!kbless_on() || g_code_page_state.verdict_count == 0 || !kbless_body_count_ok())
        return;
    // The unsigned difference covers both ends at once: an r below kb_lo wraps to a large number
    // and fails too.
    if (r - g_code_page_state.kb_lo >= g_code_page_state.kb_span)
        return;
    u32 w = r >> 2;
    if (!((g_code_page_state.verdict_words[w >> 5] >> (w & 31)) & 1))
        return;
    // A marked word says only that some body touches it, since marks are rounded to words; the
    // exact bounds decide which verdicts go. Several bodies may contain r, so the loop does not
    // stop at the first.
    bool dropped = false;
    for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
        const PsxKernelBody& body = psx_bios_kernel_bodies[i];
        if (g_code_page_state.kbless_state[i] != 0 && body.body_start <= r && r < body.body_end) {
            g_code_page_state.kbless_state[i] = 0;
            ++g_code_page_state.kbless_invalidations;
            dropped = true;
        }
    }
    if (dropped)
        verdict_rebuild();
}

void kbless_first_use()
{
    // Settles the switch and the window once per boot. The window is the RAM range the kernel was
    // copied to, and kb_rom_off is where the same bytes start in the ROM. An empty window turns
    // the feature off.
    bool on = host_env_flag_default_on("PSX_KERNEL_BLESS") &&
              psx_bios_kernel_body_count <= kMaxKernelBodies;
    g_code_page_state.kb_lo = psx_bios_image.kbless_ram_lo;
    g_code_page_state.kb_span = psx_bios_image.kbless_ram_hi - psx_bios_image.kbless_ram_lo;
    g_code_page_state.kb_rom_off = psx_bios_image.kbless_rom_off;
    if (on && psx_bios_image.kbless_ram_hi == psx_bios_image.kbless_ram_lo)
        on = false;
    // Checked here once so that the later comparisons need no ROM bound of their own: a body
    // inside the RAM window maps to an offset inside this checked ROM range. The sum is 64 bits
    // wide to keep it from wrapping.
    if (on && static_cast<u64>(g_code_page_state.kb_rom_off) + g_code_page_state.kb_span > kBiosRomSize) {
        psx_log_line(true, "", "FATAL: psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM",
                     g_code_page_state.kb_rom_off, g_code_page_state.kb_span, kBiosRomSize);
        std::exit(1);
    }
    g_code_page_state.kbless_enabled = on ? 1 : 0;
}

// Whether a body's RAM range lies inside the kernel window and RAM; a record that does not
// can never be shown equal to the ROM.
bool body_inside_window(const PsxKernelBody& body)
{
    u64 lo = g_code_page_state.kb_lo;
    u64 hi = lo + g_code_page_state.kb_span;
    return body.body_start <= body.body_end && body.body_start >= lo && body.body_end <= hi &&
           body.body_end <= kRamSize;
}

// ---- reference text ----

// Compares RAM at [r, r + n) with the reference; n must lie inside the reference range.
// Returns the offset of the first differing byte, or n when equal.
u32 text_compare(u32 r, u32 n)
{
    const u8* live = g_psx_memory.ram + r;
    const u8* ref = g_code_page_state.text_ref_image + (r - g_code_page_state.text_ref_lo);
    if (std::memcmp(live, ref, n) == 0)
        return n;
    // Needs no bound: memcmp has just said that a differing byte exists before n.
    u32 i = 0;
    while (live[i] == ref[i])
        ++i;
    return i;
}

// Whether a store into the kernel's page has nothing of the kernel's to do, whatever word
// or value it stores (the page's other bookkeeping aside): the page is dirty already, no
// body verdict lies on it, and it is not page 0, whose first words the boot scratch and
// word-0 guards watch; nor, while the memory-card event guard is on, any kernel page (the
// card's events lie there, and not every plain store asks for the busy value).
bool kernel_page_quiet(u32 page)
{
    const CodePageState& st = g_code_page_state;
    if (g_kernel_quiet_pages_enabled == 0 || page == 0 || !bit_test(st.dirty_ram_bitmap, page) ||
        memory_card_event_guard_on())
        return false;
    // One bit per 4-byte word, 32 to a bitmap word: a 4 KiB page has 1024 words and so takes 32
    // bitmap words, and page 2's verdicts start at verdict_words[64].
    constexpr u32 kVerdictWordsPerPage = (1u << kPageShift) / 4 / 32;
    const u32* verdicts = st.verdict_words + page * kVerdictWordsPerPage;
    for (u32 i = 0; i < kVerdictWordsPerPage; ++i)
        if (verdicts[i] != 0)
            return false;
    return true;
}

// The bookkeeping a store into the page needs (see store_work_bitmap).
bool page_needs_store_work(u32 page)
{
    const CodePageState& st = g_code_page_state;
    // A kernel page that is quiet still falls through to the tests below, because an overlay,
    // shell or list-walk watch may lie on it as well.
    if (page <= (kKernelAreaEnd >> kPageShift)) {
        if (!kernel_page_quiet(page))
            return true;
        // Counted as it turns quiet.
        g_kernel_quiet_pages_made += bit_test(st.store_work_bitmap, page) ? 1 : 0;
    }
    if (page == (g_memory_watched_word >> kPageShift))
        return true;
    if (bit_test(st.overlay_watch_bitmap, page) || bit_test(st.shell_page_bitmap, page) ||
        bit_test(st.text_checked_bitmap, page) || bit_test(st.walk_page_bitmap, page))
        return true;
    u32 lo = page << kPageShift;
    u32 hi = lo + (1u << kPageShift);
    // An unmodified reference page needs its stores compared until one differs. Once it is
    // modified, only checked words bring the comparison back, through text_checked_bitmap above.
    return text_registered() && lo < st.text_ref_hi && hi > st.text_ref_lo &&
           !bit_test(st.text_modified_bitmap, page);
}

// g_store_work_pages' byte of the page made again from the two bitmaps it or's.
void keep_store_work_page(u32 page)
{
    g_store_work_pages.page[page] =
        static_cast<u8>(((g_dirty_ram_exec_page_bitmap[page >> 5] | g_code_page_state.store_work_bitmap[page >> 5]) >>
                         (page & 31)) &
                        1);
}

// Must run after the state it reads has changed, as page_needs_store_work looks at the live
// bitmaps. The bit is settled first and the byte table follows from it.
void refresh_store_work(u32 page)
{
    if (page_needs_store_work(page))
        bit_set(g_code_page_state.store_work_bitmap, page);
    else
        bit_clear(g_code_page_state.store_work_bitmap, page);
    keep_store_work_page(page);
}

void rebuild_store_work()
{
    for (u32 page = 0; page < kPageCount; ++page)
        refresh_store_work(page);
}

// After the kernel's dirty pages or its body verdicts changed.
void refresh_kernel_store_work()
{
    for (u32 page = 0; page <= (kKernelAreaEnd >> kPageShift); ++page)
        refresh_store_work(page);
}

void clear_text_bitmaps()
{
    std::memset(g_code_page_state.text_modified_bitmap, 0, sizeof g_code_page_state.text_modified_bitmap);
    std::memset(g_code_page_state.text_diverged_bitmap, 0, sizeof g_code_page_state.text_diverged_bitmap);
    std::memset(g_code_page_state.text_checked_bitmap, 0, sizeof g_code_page_state.text_checked_bitmap);
    std::memset(g_code_page_state.text_checked_words, 0, sizeof g_code_page_state.text_checked_words);
    // With the modified bits gone, the reference pages need their stores compared again, so their
    // store-work bits have to come back.
    rebuild_store_work();
}

// After [start, start + length) (inside the reference) was compared equal to it: the
// words of the range on modified pages are checked, so that the stores into them are
// compared again (code_pages_text_store). On the other pages every store is compared
// already.
void check_text_words(u32 start, u32 length)
{
    CodePageState& st = g_code_page_state;
    const u32 end = start + length;
    for (u32 page = start >> kPageShift; page <= (end - 1) >> kPageShift; ++page) {
        if (!bit_test(st.text_modified_bitmap, page))
            continue;
        // Bits [lo, hi) of the words, 32 at a time.
        u32 lo = std::max(start, page << kPageShift) >> 2;
        const u32 hi = (std::min(end, (page + 1) << kPageShift) + 3) >> 2;
        while (lo < hi) {
            const u32 n = std::min(32 - (lo & 31), hi - lo);
            // For start 0x10004 and length 0x10, lo is 0x4001 and n is 4, so bits 1 to 4 (mask
            // 0x1E) of bitmap word 0x200 are set. A full 32 is handled apart because shifting a
            // 32-bit value by 32 is undefined.
            st.text_checked_words[lo >> 5] |= (n == 32 ? ~0u : ((1u << n) - 1)) << (lo & 31);
            lo += n;
        }
        // The page's store-work bit depends on the page being checked, not on which words are, so
        // the first checked word is the one that needs a refresh.
        if (!bit_test(st.text_checked_bitmap, page)) {
            bit_set(st.text_checked_bitmap, page);
            refresh_store_work(page);
        }
    }
}

// After RAM was replaced wholesale (a snapshot load) the stores that marked the text pages
// are gone, but the text the snapshot carries may still differ from the reference (the
// guest patched it before the save). The marks start afresh from a comparison: every
// reference page whose RAM differs is modified, so its code is compared again before it
// runs translated. The generation moves, so no cached verdict outlives the load.
void remark_text_after_restore()
{
    clear_text_bitmaps();
    g_text_diverged_pages = 0;
    ++g_text_modified_gen;
    if (!text_registered())
        return;
    const u32 lo = g_code_page_state.text_ref_lo;
    const u32 hi = g_code_page_state.text_ref_hi;
    for (u32 page = lo >> kPageShift; page < kPageCount && (page << kPageShift) < hi; ++page) {
        const u32 start = std::max(lo, page << kPageShift);
        const u32 end = std::min(hi, (page + 1) << kPageShift);
        // Only the part of the page inside the reference is compared; the first and last pages may
        // be covered in part, and bytes beyond have nothing to be compared with.
        if (text_compare(start, end - start) != end - start) {
            bit_set(g_code_page_state.text_modified_bitmap, page);
            refresh_store_work(page);
        }
    }
}

// The range test of one pair; false on any failure (counted by the caller).
bool text_range_ok(const PsxCodeRange& range)
{
    if (range.length == 0)
        return false;
    u32 start = range.start & kPhysMask;
    u64 end = static_cast<u64>(start) + range.length;
    if (start < g_code_page_state.text_ref_lo || start >= g_code_page_state.text_ref_hi || end > g_code_page_state.text_ref_hi)
        return false;
    bool compare = false;
    for (u32 page = start >> kPageShift; page <= static_cast<u32>((end - 1) >> kPageShift); ++page) {
        // An unmodified, clean page has seen no differing store, so its bytes need not be read.
        // One page in doubt is enough to have the whole range compared.
        if (bit_test(g_code_page_state.text_modified_bitmap, page) || dirty_ram_is_dirty(page << kPageShift)) {
            compare = true;
            break;
        }
    }
    if (!compare)
        return true;
    u32 at = text_compare(start, range.length);
    if (at == range.length) {
        // The equal answer may be kept by the caller, so the words it rests on are put under
        // watch; without this, a later store into an already modified page would change the code
        // without moving the generation.
        check_text_words(start, range.length);
        return true;
    }
    ++g_text_exact_mismatches;
    g_text_exact_last_range_lo = start;
    g_text_exact_last_range_len = range.length;
    g_text_exact_last_mismatch = start + at;
    g_text_exact_last_live = g_psx_memory.ram[start + at];
    g_text_exact_last_ref = g_code_page_state.text_ref_image[start + at - g_code_page_state.text_ref_lo];
    return false;
}

} // namespace

// ---- Dirty RAM ----

namespace {

// The forced answers above the kernel's 64 KiB, asked only where the bitmap says clean: each
// of them can only make a page dirty, and neither reaches into the kernel area.
[[gnu::noinline]] int forced_dirty_above_kernel(u32 r)
{
    if (force_interp())
        return 1;
    return shellwin_interp() && r >= kShellWindowLo && r <= kShellWindowHi ? 1 : 0;
}

} // namespace

// The order of the tests matters: the overlay region is dirty whatever the bitmap says, the kernel
// area answers from its bit alone, and RAM between the kernel and the text counts as dirty. With
// the starting bounds, 0x97FFC asks the bitmap and 0x98000 is dirty outright.
int dirty_ram_is_dirty(u32 r)
{
    static_assert(kShellWindowLo > kKernelAreaEnd);
    if (r > kRamMask)
        return 0;
    if (r >= g_overlay_region_floor)
        return 1;
    if (r <= kKernelAreaEnd)
        return bit_test(g_code_page_state.dirty_ram_bitmap, r >> kPageShift);
    if (r < g_text_image_lo || bit_test(g_code_page_state.dirty_ram_bitmap, r >> kPageShift))
        return 1;
    return forced_dirty_above_kernel(r);
}

void dirty_ram_mark_executable_range(u32 r, u32 length)
{
    if (kbless_on() && length != 0) {
        u64 end = std::min<u64>(static_cast<u64>(r) + length, 0xFFFFFFFFull);
        u64 lo = g_code_page_state.kb_lo;
        // Overlap with the kernel window drops all verdicts, not just those of the bodies touched.
        // This comes before the page test, so it does not depend on any dirty bit being new.
        if (r < lo + g_code_page_state.kb_span && end > lo)
            kbless_drop_all(true);
    }
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    const u32 kernel_dirty = g_code_page_state.dirty_ram_bitmap[0];
    for (u32 page = first; page <= last; ++page)
        bit_set(g_code_page_state.dirty_ram_bitmap, page);
    // Only kernel pages read their dirty bit when store work is decided, so marks higher up need
    // no refresh. Word 0 also covers some pages above the kernel; a change there costs a refresh
    // that alters nothing.
    if (g_code_page_state.dirty_ram_bitmap[0] != kernel_dirty)
        refresh_kernel_store_work();
    ++g_dirty_ram_code_gen;
    code_gen_moved_for(first, last);
}

// Gives the dirty bits and the dirty generation that count single-word marks would give, but sets
// each page's bit once. The text pages' generation moves at most once for the batch.
void dirty_ram_mark_executable_words(u32 r, u32 count)
{
    if (count == 0)
        return;
    const u64 end = static_cast<u64>(r) + 4 * u64{count};
    const u64 lo = g_code_page_state.kb_lo;
    // Kernel verdicts are dropped word by word, as the single marks drop them; and past the
    // end of RAM the single marks count differently.
    if ((kbless_on() && r < lo + g_code_page_state.kb_span && end > lo) || end > u64{kRamMask} + 1) {
        for (u32 i = 0; i < count; ++i)
            dirty_ram_mark_executable_range(r + 4 * i, 4);
        return;
    }
    const u32 last = static_cast<u32>((end - 1) >> kPageShift);
    const u32 kernel_dirty = g_code_page_state.dirty_ram_bitmap[0];
    for (u32 page = r >> kPageShift; page <= last; ++page)
        bit_set(g_code_page_state.dirty_ram_bitmap, page);
    if (g_code_page_state.dirty_ram_bitmap[0] != kernel_dirty)
        refresh_kernel_store_work();
    // Three words marked at 0x20000 move the generation by 3, as three calls of
    // dirty_ram_mark_executable_range would.
    g_dirty_ram_code_gen += count;
    code_gen_moved_for(r >> kPageShift, last);
}

void dirty_ram_clear_image_baseline()
{
    if (g_overlay_region_floor <= 0x10000)
        return;
    // Kernel pages keep their bits whatever the text's start is, since the range never begins
    // below 0x10000. Pages from the overlay floor up are left alone too: their bits do not decide
    // their answer.
    u32 lo = std::max<u32>(g_text_image_lo, 0x10000);
    u32 hi = std::min<u32>(g_overlay_region_floor, kRamSize);
    for (u32 page = lo >> kPageShift; (page << kPageShift) < hi && page < kPageCount; ++page)
        bit_clear(g_code_page_state.dirty_ram_bitmap, page);
}

u32 dirty_ram_get_bitmap()
{
    return g_code_page_state.dirty_ram_bitmap[0];
}

u32 dirty_ram_get_bitmap_word(u32 i)
{
    return i < kPageBitmapWords ? g_code_page_state.dirty_ram_bitmap[i] : 0;
}

u32 dirty_ram_get_bitmap_word_count()
{
    return kPageBitmapWords;
}

void dirty_ram_set_bitmap_words(const u32* words, u32 n)
{
    u32 count = std::min(n, kPageBitmapWords);
    // With null words the bitmap stays as it is, yet the refresh and both generations still
    // happen. With fewer words than the bitmap holds, the later words keep their old bits.
    if (words)
        std::memcpy(g_code_page_state.dirty_ram_bitmap, words, count * sizeof(u32));
    refresh_kernel_store_work();
    ++g_dirty_ram_code_gen;
    ++g_text_pages_code_gen;
}

void dirty_ram_reset_for_boot()
{
    std::memset(g_code_page_state.dirty_ram_bitmap, 0, sizeof g_code_page_state.dirty_ram_bitmap);
    clear_text_bitmaps();
    std::memset(g_code_page_state.overlay_watch_bitmap, 0, sizeof g_code_page_state.overlay_watch_bitmap);
    // clear_text_bitmaps has rebuilt the store work already, but while the overlay watches were
    // still set; it is made again now that they are gone.
    rebuild_store_work();
    g_text_diverged_pages = 0;
    std::memset(g_code_page_state.overlay_page_gen, 0, sizeof g_code_page_state.overlay_page_gen);
    std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    // The exec page bitmap was cleared behind the byte table's back, so the bytes are made again
    // from it.
    code_pages_exec_pages_changed();
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    std::memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
    ++g_dirty_ram_code_gen;
    ++g_text_pages_code_gen;
    // The shell's routines stay watched (the dispatch table that watches them outlives a
    // boot), but what was known of their bytes is not.
    ++g_shell_code_gen;
}

// ---- Pages a lazy GPU list walk reads ----

void code_pages_refresh_store_work(u32 r)
{
    refresh_store_work((r & kRamMask) >> kPageShift);
}

void code_pages_set_walk_pages(const u32 pages[kPageBitmapWords])
{
    CodePageState& st = g_code_page_state;
    for (u32 w = 0; w < kPageBitmapWords; ++w) {
        const u32 changed = st.walk_page_bitmap[w] ^ pages[w];
        if (changed == 0)
            continue;
        // Stored before the refresh, which reads the new bits. Only pages that changed are
        // visited: changed = 0x12 in word 1 refreshes pages 33 and 36.
        st.walk_page_bitmap[w] = pages[w];
        for (u32 bits = changed; bits != 0; bits &= bits - 1)
            refresh_store_work(w * 32 + static_cast<u32>(std::countr_zero(bits)));
    }
}

// ---- Intro-shell code ----

void shell_code_watch_clear()
{
    CodePageState& st = g_code_page_state;
    st.shell_lo = 0;
    st.shell_span = 0;
    std::memset(st.shell_words, 0, sizeof st.shell_words);
    std::memset(st.shell_page_bitmap, 0, sizeof st.shell_page_bitmap);
    rebuild_store_work();
    ++g_shell_code_gen;
}

// Adds a range to the watched shell code, or refuses it with false and marks nothing. The first
// range fixes where the window starts, so later ones must not begin below it, and the whole must
// fit in kShellWatchBytes.
bool shell_code_watch_range(u32 r, u32 length)
{
    CodePageState& st = g_code_page_state;
    if (length == 0 || r > kRamMask || length > kRamSize - r)
        return false;
    // Rounded outwards to whole words: r = 0x30006 with length 3 watches [0x30004, 0x3000C), two
    // words.
    const u32 first = r & ~3u, end = (r + length + 3) & ~3u;
    if (st.shell_span == 0)
        st.shell_lo = first;
    // The lower bound is tested first, so the subtraction cannot wrap. A refused first range
    // leaves the span at 0, and the next call picks the start anew.
    if (first < st.shell_lo || end - st.shell_lo > kShellWatchBytes)
        return false;
    for (u32 a = first; a < end; a += 4) {
        const u32 w = (a - st.shell_lo) >> 2;
        st.shell_words[w >> 5] |= 1u << (w & 31);
    }
    for (u32 page = first >> kPageShift; page <= (end - 1) >> kPageShift; ++page) {
        bit_set(st.shell_page_bitmap, page);
        refresh_store_work(page);
    }
    st.shell_span = std::max(st.shell_span, end - st.shell_lo);
    ++g_shell_code_gen;
    return true;
}

// ---- Reference text image ----

void dirty_ram_register_text_image(u32 start, u8* bytes, u32 size)
{
    if (size == 0 || start > kRamMask || bytes == nullptr)
        return;
    // The pointer is kept, not the bytes: the buffer must stay alive while registered, and must be
    // writable because dirty_ram_text_bless updates it in place.
    g_code_page_state.text_ref_image = bytes;
    g_code_page_state.text_ref_lo = start;
    g_code_page_state.text_ref_hi = start + std::min(size, kRamSize - start);
    g_text_native_blocked = 0;
    g_text_diverged_pages = 0;
    g_text_exact_mismatches = 0;
    g_text_exact_last_range_lo = 0;
    g_text_exact_last_range_len = 0;
    g_text_exact_last_mismatch = 0;
    g_text_exact_last_live = 0;
    g_text_exact_last_ref = 0;
    // Comes after the new bounds are set, as the rebuild uses them. Pages start out as unmodified
    // without RAM being compared here.
    clear_text_bitmaps();
    ++g_text_modified_gen;
}

int dirty_ram_text_image_registered()
{
    return text_registered() ? 1 : 0;
}

int dirty_ram_text_native_ok(u32 r)
{
    if (text_registered() && r >= g_code_page_state.text_ref_lo && r < g_code_page_state.text_ref_hi) {
        u32 page = r >> kPageShift;
        // A page found differing stays refused without another look, until a bless touches it or
        // the text bitmaps are cleared.
        if (bit_test(g_code_page_state.text_diverged_bitmap, page)) {
            ++g_text_native_blocked;
            return 0;
        }
        if (!bit_test(g_code_page_state.text_modified_bitmap, page) && dirty_ram_is_dirty(r) == 0)
            return 1;
        // Looks from r onwards only, so changed data earlier in the page does not block the code
        // at r. No words are put under watch, so an equal answer speaks for the moment of the
        // call.
        u32 n = std::min(g_code_page_state.text_ref_hi - r, kNativeOkCompareBytes);
        if (text_compare(r, n) == n)
            return 1;
        bit_set(g_code_page_state.text_diverged_bitmap, page);
        ++g_text_diverged_pages;
        ++g_text_native_blocked;
        return 0;
    }
    if (r > kRamMask)
        return 1;
    return dirty_ram_is_dirty(r) ? 0 : 1;
}

int dirty_ram_text_native_ok_ranges(const PsxCodeRange* ranges, u32 count)
{
    if (!text_registered() || ranges == nullptr || count == 0)
        return 0;
    // Every range must pass, and the first that fails ends the question. The blocked count grows
    // by one per refused call, however many ranges are bad.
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

// The stricter question: it reads no code bytes and moves no counters. A modified page fails even
// if its bytes have since been put back, where dirty_ram_text_native_ok_ranges would compare them
// and agree.
int dirty_ram_text_ranges_pristine(const PsxCodeRange* ranges, u32 count)
{
    if (!text_registered() || ranges == nullptr || count == 0)
        return 0;
    for (u32 i = 0; i < count; ++i) {
        u32 start = ranges[i].start & kPhysMask;
        u64 end = static_cast<u64>(start) + ranges[i].length;
        if (ranges[i].length == 0 || start < g_code_page_state.text_ref_lo || end > g_code_page_state.text_ref_hi)
            return 0;
        for (u32 page = start >> kPageShift; page <= static_cast<u32>((end - 1) >> kPageShift); ++page)
            if (bit_test(g_code_page_state.text_modified_bitmap, page) || dirty_ram_is_dirty(page << kPageShift))
                return 0;
    }
    return 1;
}

void dirty_ram_text_bless(u32 start, const u8* bytes, u32 length)
{
    if (!text_registered() || bytes == nullptr || length == 0)
        return;
    // Clipped to the reference, with src moved along by the same amount: for start 0xF000, length
    // 0x2000 and a reference starting at 0x10000, copying begins at bytes + 0x1000. Equal bytes
    // end the call without moving the generation.
    u64 lo = std::max<u64>(start, g_code_page_state.text_ref_lo);
    u64 hi = std::min<u64>(static_cast<u64>(start) + length, g_code_page_state.text_ref_hi);
    if (lo >= hi)
        return;
    const u8* src = bytes + (lo - start);
    u8* ref = g_code_page_state.text_ref_image + (lo - g_code_page_state.text_ref_lo);
    size_t n = static_cast<size_t>(hi - lo);
    if (std::memcmp(src, ref, n) == 0)
        return;
    std::memcpy(ref, src, n);
    // Compared answers rest on the old bytes.
    ++g_text_modified_gen;
    // The refusals rested on the old reference, so they are lifted and the next question compares
    // again. The modified bits stay, which keeps that comparison from being skipped.
    for (u32 page = static_cast<u32>(lo >> kPageShift); page <= static_cast<u32>((hi - 1) >> kPageShift); ++page)
        bit_clear(g_code_page_state.text_diverged_bitmap, page);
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
    return i < kPageBitmapWords ? g_code_page_state.text_modified_bitmap[i] : 0;
}

u32 dirty_ram_text_diverged_bitmap_word(u32 i)
{
    return i < kPageBitmapWords ? g_code_page_state.text_diverged_bitmap[i] : 0;
}

void dirty_ram_text_exact_mismatch_stats(u64* out_count, u32* out_last)
{
    if (out_count)
        *out_count = g_text_exact_mismatches;
    // out_last must have room for five values: range start, range length, address of the first
    // differing byte, the RAM byte there and the reference byte.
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
    remark_text_after_restore();
}

// ---- Kernel bodies ----

int psx_kernel_bless_dispatchable(u32 entry)
{
    const PsxKernelBody* begin = psx_bios_kernel_bodies;
    const PsxKernelBody* end = begin + (kbless_body_count_ok() ? psx_bios_kernel_body_count : 0);
    // The binary search relies on the body table being sorted by entry. It may land on a neighbour
    // or on the end; the indexed call below checks the entry again and refuses those.
    const PsxKernelBody* it = std::lower_bound(
        begin, end, entry, [](const PsxKernelBody& body, u32 key) { return body.entry < key; });
    return psx_kernel_bless_dispatchable_at(entry, static_cast<u32>(it - begin));
}

int psx_kernel_bless_dispatchable_at(u32 entry, u32 index)
{
    if (g_code_page_state.kbless_enabled < 0)
        kbless_first_use();
    if (!kbless_on() || entry - g_code_page_state.kb_lo >= g_code_page_state.kb_span)
        return 0;
    if (!kbless_body_count_ok() || index >= psx_bios_kernel_body_count || psx_bios_kernel_bodies[index].entry != entry)
        return 0;
    const PsxKernelBody& body = psx_bios_kernel_bodies[index];
    // 0 is unknown, 1 equal to the ROM, 2 differing. Both known answers are kept until a store or
    // mark drops them, so an unchanged body is compared once however often it is entered.
    u8& state = g_code_page_state.kbless_state[index];
    if (state == 1) {
        ++g_code_page_state.kbless_native_hits;
        return 1;
    }
    if (state == 2)
        return 0;
    ++g_code_page_state.kbless_verifies;
    bool equal = false;
    if (body_inside_window(body)) {
        u32 rom_off = g_code_page_state.kb_rom_off + (body.body_start - g_code_page_state.kb_lo);
        equal = std::memcmp(g_psx_memory.ram + body.body_start, g_psx_memory.bios_rom + rom_off,
                            body.body_end - body.body_start) == 0;
    }
    state = equal ? 1 : 2;
    ++g_code_page_state.verdict_count;
    // A differing body is marked as well, so that a store into it drops the verdict and it gets
    // another comparison.
    verdict_mark_body(body);
    // The new verdict ends the quiet of the pages it lies on. Without this refresh, stores into a
    // quiet page would skip kbless_note_store and the verdict would outlive the bytes it speaks
    // for.
    refresh_kernel_store_work();
    if (!equal) {
        ++g_code_page_state.kbless_mismatches;
        return 0;
    }
    ++g_code_page_state.kbless_native_hits;
    return 1;
}

void psx_kernel_bless_note_range(u32 start, u32 length)
{
    if (length == 0 || !kbless_on() || !kbless_body_count_ok())
        return;
    u64 end = std::min<u64>(static_cast<u64>(start) + length, 0xFFFFFFFFull);
    u64 lo = g_code_page_state.kb_lo;
    if (start >= lo + g_code_page_state.kb_span || end <= lo)
        return;
    kbless_drop_all(true);
}

// out must have room for six values: bodies in the table, equal, differing, native hits,
// comparisons made and verdicts dropped.
void psx_kernel_bless_stats(u64* out)
{
    if (!out)
        return;
    u64 equal = 0, changed = 0;
    u32 count = std::min(psx_bios_kernel_body_count, kMaxKernelBodies);
    for (u32 i = 0; i < count; ++i) {
        equal += g_code_page_state.kbless_state[i] == 1;
        changed += g_code_page_state.kbless_state[i] == 2;
    }
    out[0] = psx_bios_kernel_body_count;
    out[1] = equal;
    out[2] = changed;
    out[3] = g_code_page_state.kbless_native_hits;
    out[4] = g_code_page_state.kbless_verifies;
    out[5] = g_code_page_state.kbless_invalidations;
}

void psx_kernel_bless_resync_after_restore()
{
    // Clears the whole array without asking the body count, so nothing survives even when the
    // count is out of range. The drops are not counted as invalidations.
    std::memset(g_code_page_state.kbless_state, 0, sizeof g_code_page_state.kbless_state);
    std::memset(g_code_page_state.verdict_words, 0, sizeof g_code_page_state.verdict_words);
    g_code_page_state.verdict_count = 0;
    refresh_kernel_store_work();
}

void psx_kernel_bless_reset_for_boot()
{
    psx_kernel_bless_resync_after_restore();
    g_code_page_state.kb_lo = 0;
    g_code_page_state.kb_span = 0;
    g_code_page_state.kb_rom_off = 0;
    // Back to "not asked", so the next dispatch question reads the switch and the BIOS image's
    // window again.
    g_code_page_state.kbless_enabled = -1;
}

// ---- Overlay watch ----

void overlay_watch_set_range(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    for (u32 page = first; page <= last; ++page) {
        bit_set(g_code_page_state.overlay_watch_bitmap, page);
        refresh_store_work(page);
    }
}

// A page has one watch bit and no count of watchers, so this ends the watch for every range that
// shares a page with the one given.
void overlay_watch_clear_range(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return;
    for (u32 page = first; page <= last; ++page) {
        bit_clear(g_code_page_state.overlay_watch_bitmap, page);
        refresh_store_work(page);
    }
}

// Meant to be compared with an earlier sum of the same range: each watched store adds one to its
// page, so a changed sum shows that something was written. It works by page, so a store beside the
// range moves it too.
u32 overlay_watch_pagegen_sum(u32 r, u32 length)
{
    u32 first, last;
    if (!page_span(r, length, &first, &last))
        return 0;
    u32 sum = 0;
    for (u32 page = first; page <= last; ++page)
        sum += g_code_page_state.overlay_page_gen[page];
    return sum;
}

void overlay_watch_invalidate_after_ram_restore()
{
    // Each page moves on by one, so sums taken before the restore no longer match, whichever pages
    // really changed.
    for (u32& gen : g_code_page_state.overlay_page_gen)
        ++gen;
    ++g_shell_code_gen;
    g_machine_hooks.overlay_loader_note_code_write();
    remark_text_after_restore();
    kbless_drop_all(false);
    // Runs last, when the text marks and kernel verdicts already describe the restored RAM.
    g_machine_hooks.overlay_loader_resync_validation_after_restore();
}

// ---- The slow parts of the bus's store hook ----

void code_pages_kernel_store(u32 r)
{
    // r must lie in the kernel area, whose pages all have their bits in word 0. The generation
    // moves only as the page first turns dirty; if that leaves the page quiet, later stores need
    // not come here for the kernel's sake.
    u32 bit = 1u << (r >> kPageShift);
    if (!(g_code_page_state.dirty_ram_bitmap[0] & bit)) {
        g_code_page_state.dirty_ram_bitmap[0] |= bit;
        refresh_store_work(r >> kPageShift);
        ++g_dirty_ram_code_gen;
        code_gen_moved_for(r >> kPageShift, r >> kPageShift);
    }
    // Follows the dirty bit, so that if a verdict is dropped, the refresh it causes already sees a
    // dirty page and can find it quiet.
    kbless_note_store(r);
}

void code_pages_text_store(u32 r, u32 width, u32 value)
{
    CodePageState& st = g_code_page_state;
    u32 page = r >> kPageShift;
    // r must lie inside the reference. The value being stored is compared, not RAM, so the result
    // does not depend on whether the store has already landed.
    const u8* ref = st.text_ref_image + (r - st.text_ref_lo);
    if (bit_test(st.text_modified_bitmap, page)) {
        // A store of other bytes into a checked word ends what its comparison said (an
        // aligned store lies in one word).
        u32 w = r >> 2;
        u32 bit = 1u << (w & 31);
        if (bit_test(st.text_checked_bitmap, page) && (st.text_checked_words[w >> 5] & bit) &&
            code_pages_text_bytes_differ(value, ref, width)) {
            st.text_checked_words[w >> 5] &= ~bit;
            ++g_text_modified_gen;
        }
        return;
    }
    // A store that writes the reference's own bytes leaves the page unmodified. One differing
    // store marks it, and putting the old bytes back does not unmark it.
    if (code_pages_text_bytes_differ(value, ref, width)) {
        bit_set(g_code_page_state.text_modified_bitmap, page);
        ++g_text_modified_gen;
        refresh_store_work(page);  // later stores into the page need no comparison
    }
}

void code_pages_exec_pages_changed()
{
    for (u32 page = 0; page < kPageCount; ++page)
        keep_store_work_page(page);
}

// Clears the page's exec bit and its rows in both pc bitmaps together. The store-work byte falls
// to 0 only if store_work_bitmap does not hold the page as well.
void code_pages_exec_rows_clear(u32 page)
{
    bit_clear(g_dirty_ram_exec_page_bitmap, page);
    keep_store_work_page(page);
    std::memset(g_dirty_ram_exec_pc_bitmap + page * kExecPcRowBytes, 0, kExecPcRowBytes);
    std::memset(g_dirty_ram_dispatch_pc_bitmap + page * kExecPcRowBytes, 0, kExecPcRowBytes);
}

void code_pages_shell_store(u32 r)
{
    const CodePageState& st = g_code_page_state;
    // r must lie in the watched window, because one below shell_lo would wrap to a huge index. A
    // store into a watched word moves the generation even when it writes the same bytes; other
    // words in the page do not.
    const u32 w = (r - st.shell_lo) >> 2;
    if (st.shell_words[w >> 5] & (1u << (w & 31)))
        ++g_shell_code_gen;
}

void code_pages_watched_store(u32 r, u32 width)
{
    // The page's generation moves before the hooks are called, so a sum they take already includes
    // this store.
    ++g_code_page_state.overlay_page_gen[r >> kPageShift];
    g_machine_hooks.overlay_loader_note_code_write();
    g_machine_hooks.overlay_loader_active_write_check(r, width);
}

// ---- Snapshot section 14 ----

bool dirty_ram_snapshot_section(SnapshotCodec& io)
{
    u32 words[kPageBitmapWords] = {};
    u32 count = kPageBitmapWords;
    if (io.is_loading()) {
        // A body that is not whole words is rejected. The stored length sets the count, so bodies
        // of another size than today's bitmap can still be read.
        io.check(io.remaining() % 4 == 0);
        count = static_cast<u32>(std::min<size_t>(io.remaining() / 4, 0xFFFFFFFFu));
    } else {
        for (u32 i = 0; i < kPageBitmapWords; ++i)
            words[i] = dirty_ram_get_bitmap_word(i);
    }
    // A shorter body restores its first words, a longer one only the first 16.
    for (u32 i = 0; i < std::min(count, kPageBitmapWords); ++i)
        io.field(words[i]);
    io.ignore_rest();
    // The words were read into a local array, so a refused section leaves the live bitmap
    // untouched.
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        dirty_ram_set_bitmap_words(words, count);
    return true;
}
