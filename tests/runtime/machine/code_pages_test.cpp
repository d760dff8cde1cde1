// Code-page bookkeeping: the dirty-RAM bitmap, the reference text image, kernel-body
// verification, the overlay watch, the interpreter bitmaps and snapshot section 14.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/memory.h"
#include "runtime/core/known_addresses.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/snapshot_codec.h"
#include "tests/runtime/machine/doubles.h"
#include "tests/support/snapshot_support.h"

namespace {

// The reference bytes must outlive the registration: they stay registered for the run.
constexpr u32 kTextLo = 0x20000;
// Three pages of 4 KiB: 0x20, 0x21 and 0x22, the text ending just before 0x23000. In the per-page
// bitmaps they are bits 0, 1 and 2 of word 1, since 0x20 >> 5 is 1 and 0x20 & 31 is 0. That is why
// a store to 0x21006 is expected below as 1u << 1.
constexpr u32 kTextSize = 0x3000;
// The registered reference is this very array, not a copy of it: dirty_ram_text_bless writes its
// patches in here. A test that blesses or patches text therefore leaves changed bytes behind, and
// register_text fills the array afresh before each use.
u8 s_reference[kTextSize];

// Fixture for the page records as a whole. KernelBlessTest builds on it, so the two region limits
// set here hold for the kernel-body tests too, unless a test moves them.
class CodePagesTest : public CoreTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: whatever it leaves in the two region limits, the
        // values assigned after it are the ones the tests run with.
        CoreTest::SetUp();
        // The text starts right at the kernel's end, so no address lies between the two. A test
        // that needs such a gap raises this limit itself.
        g_text_image_lo = 0x10000;
        g_overlay_region_floor = 0x98000;
    }

    // Game text at kTextLo, RAM and reference equal.
    void register_text()
    {
        // Byte i is (i * 13 + 5) mod 256, a pattern that repeats every 256 bytes and in which
        // neighbouring bytes differ. Only the low byte of an offset matters: at 0x1104 it is 4 *
        // 13 + 5 = 57, or 0x39. Tests rely on such values being different from the ones they
        // store.
        for (u32 i = 0; i < kTextSize; ++i)
            s_reference[i] = static_cast<u8>(i * 13 + 5);
        // RAM is filled directly and not through psx_write_*, so the filling itself sets no page
        // mark, moves no generation and calls no hook.
        std::memcpy(&g_psx_memory.ram[kTextLo], s_reference, kTextSize);
        dirty_ram_register_text_image(kTextLo, s_reference, kTextSize);
        // Forgets the hook calls recorded so far, so that a test counts just the calls made by its
        // own stores.
        doubles::calls.clear();
    }
};

// ---- Dirty RAM ----

TEST_F(CodePagesTest, DirtyTestByRegion)
{
    // Raised from the fixture's 0x10000 to open a gap between the kernel and the text. Addresses
    // in that gap are dirty without any page bit being set.
    g_text_image_lo = 0x20000;
    // Each row gives the first and the last address of one region, so a limit that is off by one
    // byte shows up in the neighbouring row.
    const struct {
        u32 r;
        int dirty;
    } cases[] = {
        {0x0000, 0},   {0xFFFF, 0},    // kernel: its page bits
        {0x10000, 1},  {0x1FFFF, 1},   // between the kernel and the text
        {0x20000, 0},  {0x97FFF, 0},   // the text: its page bits
        {0x98000, 1},  {0x1FFFFF, 1},  // above the text
        {0x200000, 0}, {0xFFFFFFFF, 0},  // not RAM
    };
    for (const auto& c : cases)
        EXPECT_EQ(dirty_ram_is_dirty(c.r), c.dirty) << std::hex << "R 0x" << c.r;
    // A length of one byte marks the whole page 0x21: its last byte, 0x21FFF, turns dirty and the
    // next page does not.
    dirty_ram_mark_executable_range(0x21000, 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x21FFF), 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x22000), 0);
}

// The region above the floor is code placed at run time wherever the floor lies, the kernel's
// 64 KiB included: the floor is asked before the kernel's page bits.
TEST_F(CodePagesTest, DirtyTestFloorInsideTheKernelArea)
{
    g_overlay_region_floor = 0x8000;
    // Page 1 lies below the floor and is marked to show that page bits still decide there: 0x1000
    // is dirty, while 0x7FFF in the unmarked page 7 is not.
    dirty_ram_mark_executable_range(0x1000, 1);
    const struct {
        u32 r;
        int dirty;
    } cases[] = {
        {0x0000, 0}, {0x1000, 1}, {0x7FFF, 0},  // below the floor: the kernel's page bits
        {0x8000, 1}, {0xFFFF, 1}, {0x10000, 1}, {0x1FFFFF, 1},  // from the floor on
        {0x200000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dirty_ram_is_dirty(c.r), c.dirty) << std::hex << "R 0x" << c.r;
}

TEST_F(CodePagesTest, KernelStoreDirtiesItsPageOnce)
{
    // The generation tells holders of cached answers that something changed, so it has to grow
    // when a page turns dirty and stand still when a store finds the page dirty already. Each
    // check below is relative to this value.
    u32 gen = g_dirty_ram_code_gen;
    EXPECT_EQ(dirty_ram_is_dirty(0x8000), 0);
    // The store goes to the KSEG0 address, while the page records are asked by RAM offset:
    // 0x80008000 is offset 0x8000, page 8. One byte dirties the whole page, 0x8000 to 0x8FFF.
    psx_write_byte(0x80008000, 0x12);
    EXPECT_EQ(dirty_ram_is_dirty(0x8000), 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x8FFF), 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x9000), 0);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    psx_write_word(0x80008FFC, 1);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1) << "a second store into the page adds nothing";
    psx_write_half(0x80030000, 1);  // the game text: stores alone never dirty it
    // Word 1 covers pages 32 to 63, and 0x30000 is page 0x30, so a mark made by the text store
    // would show here.
    EXPECT_EQ(dirty_ram_get_bitmap_word(1), 0u);
    EXPECT_EQ(dirty_ram_get_bitmap(), 1u << 8);
}

TEST_F(CodePagesTest, RangeOperationsClampToThe512Pages)
{
    u32 gen = g_dirty_ram_code_gen;
    // The range runs from 0x1FF000 to 0x201000, and RAM ends at 0x200000. Only page 511 is left
    // after the clamp: bit 31 of word 15, as 511 = 15 * 32 + 31.
    dirty_ram_mark_executable_range(0x1FF000, 0x2000);
    EXPECT_EQ(dirty_ram_get_bitmap_word(15), 0x80000000u) << "page 511 only";
    EXPECT_EQ(dirty_ram_get_bitmap_word(14), 0u);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    dirty_ram_mark_executable_range(0x1000, 0);
    dirty_ram_mark_executable_range(0x200000, 0x1000);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1) << "empty and out-of-RAM ranges are ignored";
    // In 32 bits 0x1FFFFF + 0xFFFFFFFF is 0x1FFFFE, an end below the start. The start lies in page
    // 511, which is marked already, so the word must come out unchanged, with no lower page added
    // to it.
    dirty_ram_mark_executable_range(0x1FFFFF, 0xFFFFFFFF);  // wrapping end
    EXPECT_EQ(dirty_ram_get_bitmap_word(15), 0x80000000u);
    // Two bytes, 0x3FFF and 0x4000, one on each side of a page boundary. Bits 3 and 4 together are
    // 0x18.
    dirty_ram_mark_executable_range(0x3FFF, 2);  // straddles pages 3 and 4
    EXPECT_EQ(dirty_ram_get_bitmap(), 0x18u);

    // The watch clamps the same way: page 511 is watched and page 510 is not. The store to
    // 0x1FE000 therefore leaves its counter at 0, and the sum over both pages is 1 as well.
    overlay_watch_set_range(0x1FF000, 0x2000);
    psx_write_word(0x801FF000, 1);
    psx_write_word(0x801FE000, 1);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x1FF000, 0x2000), 1u) << "sums page 511 only";
    EXPECT_EQ(overlay_watch_pagegen_sum(0x1FE000, 0x2000), 1u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x1FF000, 0), 0u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x200000, 4), 0u);
}

TEST_F(CodePagesTest, ImageBaselineClearsTheTextPagesOnly)
{
    g_text_image_lo = 0x12000;
    g_overlay_region_floor = 0x14000;
    // Marks pages 0 to 0x1F, which are exactly the 32 bits of word 0, so every page the baseline
    // clears shows as a zero bit in a word of ones.
    dirty_ram_mark_executable_range(0x0000, 0x20000);  // kernel and text pages dirty
    u32 gen = g_dirty_ram_code_gen;
    dirty_ram_clear_image_baseline();
    EXPECT_EQ(dirty_ram_get_bitmap(), 0xFFF3FFFFu) << "pages 0x12 and 0x13 cleared";
    // Clearing the baseline does not move the generation, unlike marking a page or restoring the
    // bitmap.
    EXPECT_EQ(g_dirty_ram_code_gen, gen);

    // Pages 0x10 and 0x11 are now cleared in addition to 0x12 and 0x13, which gives 0xFFF0FFFF.
    // Pages 4 to 15 lie above this text start too, but they belong to the kernel and must keep
    // their marks.
    g_text_image_lo = 0x4000;  // below the kernel's end: the baseline starts at 0x10000
    g_overlay_region_floor = 0x12000;
    dirty_ram_clear_image_baseline();
    EXPECT_EQ(dirty_ram_get_bitmap(), 0xFFF0FFFFu);
    // With the floor at 0x10000 the span to clear is empty. Page 0x10 was cleared just before, so
    // it has to be marked again for the check to mean anything.
    g_overlay_region_floor = 0x10000;
    dirty_ram_mark_executable_range(0x10000, 0x1000);
    dirty_ram_clear_image_baseline();
    EXPECT_EQ(dirty_ram_get_bitmap() & 0x10000u, 0x10000u) << "a floor at the kernel's end clears nothing";
}

TEST_F(CodePagesTest, BitmapWordsAndSection14)
{
    // Every word has a value of its own, so words restored in the wrong place would be noticed.
    // The last one has only the bit of page 511.
    const u32 words[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80000000};
    u32 gen = g_dirty_ram_code_gen;
    dirty_ram_set_bitmap_words(words, 16);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    dirty_ram_set_bitmap_words(words, 0);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 2) << "even an empty restore grows the generation";
    EXPECT_EQ(dirty_ram_get_bitmap_word_count(), 16u);
    // There are 16 words, 0 to 15. Asking for one past the end gives 0.
    EXPECT_EQ(dirty_ram_get_bitmap_word(16), 0u);

    // 16 words of 4 bytes. Byte 60 is therefore where word 15, the last one, begins.
    ASSERT_EQ(snapshot_section_bytes(dirty_ram_snapshot_section), 64u);
    const std::vector<u8> body = test_support::section_body(dirty_ram_snapshot_section);
    u32 last;
    std::memcpy(&last, &body[60], 4);
    EXPECT_EQ(last, 0x80000000u);

    // Eight bytes are a valid body of two words. Words 0 and 1 are replaced, and word 2 keeps the
    // 3 it was given above.
    const u32 short_body[2] = {0xAAAA, 0xBBBB};
    EXPECT_TRUE(snapshot_section_read(dirty_ram_snapshot_section, short_body, 8));
    EXPECT_EQ(dirty_ram_get_bitmap_word(0), 0xAAAAu);
    EXPECT_EQ(dirty_ram_get_bitmap_word(1), 0xBBBBu);
    EXPECT_EQ(dirty_ram_get_bitmap_word(2), 3u) << "words past a short body stay as they were";

    // Six bytes are not a whole number of words. The length has to be checked before anything is
    // copied, because otherwise word 0 would already have been overwritten when the read is
    // refused.
    EXPECT_FALSE(snapshot_section_read(dirty_ram_snapshot_section, body.data(), 6));
    EXPECT_EQ(dirty_ram_get_bitmap_word(0), 0xAAAAu) << "a refused read changes nothing";

    // 68 bytes are one word more than the bitmap has. The first 64 are taken, which sets word 15
    // to 0, and the 0xFF in the 17th word is dropped without making the read fail.
    std::vector<u8> long_body(68, 0);
    long_body[64] = 0xFF;
    EXPECT_TRUE(snapshot_section_read(dirty_ram_snapshot_section, long_body.data(), long_body.size()));
    EXPECT_EQ(dirty_ram_get_bitmap_word(15), 0u);
    EXPECT_TRUE(snapshot_section_read(dirty_ram_snapshot_section, body.data(), 64));
    EXPECT_EQ(dirty_ram_get_bitmap_word(15), 0x80000000u);
}

TEST_F(CodePagesTest, BootResetClearsEveryPageRecordButTheReference)
{
    register_text();
    // From here on each kind of record gets one entry: a dirty page, a modified text page, a
    // watched page with its counter, and a bit in each interpreter bitmap. A record that the reset
    // forgets then fails its own check.
    dirty_ram_mark_executable_range(0x5000, 1);
    psx_write_word(0x80020000, 0xFFFFFFFF);  // modified text page
    overlay_watch_set_range(0x40000, 0x1000);
    psx_write_word(0x80040000, 1);
    g_dirty_ram_exec_page_bitmap[2] = 1;
    g_dirty_ram_exec_pc_bitmap[100] = 1;
    g_dirty_ram_dispatch_pc_bitmap[200] = 1;
    u32 gen = g_dirty_ram_code_gen;
    dirty_ram_reset_for_boot();
    // All the clearing counts as a single change, however many records it touches.
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    EXPECT_EQ(dirty_ram_get_bitmap(), 0u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 0u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x40000, 0x1000), 0u);
    EXPECT_EQ(g_dirty_ram_exec_page_bitmap[2], 0u);
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[100], 0u);
    EXPECT_EQ(g_dirty_ram_dispatch_pc_bitmap[200], 0u);
    // Emptied after the reset, so the count of 0 below is about the next store alone. That store
    // hits 0x40000, the page watched before the reset.
    doubles::calls.clear();
    psx_write_word(0x80040000, 2);
    EXPECT_EQ(doubles::count("overlay_loader_note_code_write"), 0u) << "the watch is gone";
    EXPECT_EQ(dirty_ram_text_image_registered(), 1);
}

// ---- Reference text image ----

TEST(CodePagesFresh, WithoutAReferenceTheDirtyBitsDecide)
{
    // The block needs a process of its own, because a reference registered by another test stays
    // registered for the rest of the run. Without one, an address passes exactly when its page is
    // not dirty: 0x20000 passes until it is marked, 0x98000 fails by its region, and 0x200000
    // passes as it is not RAM. The range test has no such fallback and refuses.
    EXPECT_IN_FRESH_PROCESS({
        fresh_check(dirty_ram_text_image_registered() == 0, "a reference is registered");
        fresh_check(dirty_ram_text_native_ok(0x20000) == 1, "0x20000 refused");
        fresh_check(dirty_ram_text_native_ok(0x98000) == 0, "0x98000 (the floor) accepted");
        fresh_check(dirty_ram_text_native_ok(0x200000) == 1, "0x200000 (not RAM) refused");
        dirty_ram_mark_executable_range(0x20000, 4);
        fresh_check(dirty_ram_text_native_ok(0x20000) == 0, "a dirty page accepted");
        PsxCodeRange range{0x80020000, 4};
        fresh_check(dirty_ram_text_native_ok_ranges(&range, 1) == 0, "a range accepted without a reference");
    });
}

TEST_F(CodePagesTest, EqualStoresLeaveTheTextUnmodified)
{
    // Fills RAM and reference alike, so every difference found below comes from a store of this
    // test.
    register_text();
    u32 same;
    std::memcpy(&same, &s_reference[0x100], 4);
    psx_write_word(0x80020100, same);
    psx_write_byte(0x80021005, s_reference[0x1005]);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 0u);
    EXPECT_EQ(dirty_ram_text_native_ok(0x20100), 1);

    // Stores the complement of the reference half-word, so that both bytes differ. The reference
    // bytes are 0x53 and 0x60, that is 0x6053 as a half-word, and 0x9FAC is stored.
    psx_write_half(0x80021006, 0xFFFF ^ (s_reference[0x1006] | s_reference[0x1007] << 8));
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 1) << "page 0x21 modified";
    // Asking is what marks the page diverged: a modified page is compared from the asked address
    // on, here 0x21000 to 0x210FF, and the changed bytes at 0x21006 make it fail. The store alone
    // sets the modified mark only.
    EXPECT_EQ(dirty_ram_text_native_ok(0x21000), 0) << "the change lies within the 256 bytes compared";
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(1), 1u << 1);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 1u);
    u64 blocked = dirty_ram_text_native_blocked();
    // The bytes from 0x21800 to 0x218FF still equal the reference, so a comparison would accept
    // them. The refusal can only come from the page's diverged mark, and it counts as a blocked
    // call like any other.
    EXPECT_EQ(dirty_ram_text_native_ok(0x21800), 0) << "a diverged page refuses without comparing";
    EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + 1);
}

TEST_F(CodePagesTest, ModifiedPageIsComparedOver256BytesOrUpToTheTextEnd)
{
    register_text();
    // A changed byte 256 bytes after R is outside the comparison.
    psx_write_byte(0x80020300, s_reference[0x300] ^ 0xFF);
    // Compares 0x20200 to 0x202FF, one byte short of the change at 0x20300, while starting at
    // 0x20201 reaches it. The passing address has to be asked first: the failure marks the page
    // diverged, and from then on every address in it is refused.
    EXPECT_EQ(dirty_ram_text_native_ok(0x20200), 1);
    EXPECT_EQ(dirty_ram_text_native_ok(0x20201), 0);
    // Near the end only the bytes up to the end are compared.
    const u32 hi = kTextLo + kTextSize;
    // The byte at 0x23000 is the first one past the reference. Were it compared, the question for
    // hi - 0x10 would fail.
    g_psx_memory.ram[hi] ^= 0xFF;  // past the text: never compared
    psx_write_byte(0x80000000 + hi - 0x20, s_reference[kTextSize - 0x20] ^ 1);
    // Sixteen bytes are left up to the end and all are equal. The next question starts at the
    // changed byte 0x22FE0 and fails. The order matters here as well, since both lie in page 0x22.
    EXPECT_EQ(dirty_ram_text_native_ok(hi - 0x10), 1);
    EXPECT_EQ(dirty_ram_text_native_ok(hi - 0x20), 0);
    // A store that straddles the text's end does not count as a text store.
    register_text();
    // The shortened text ends at 0x22FFE, so the word at 0x22FFC has two bytes inside and two
    // outside. The modified mark stays clear although the inner bytes change.
    dirty_ram_register_text_image(kTextLo, s_reference, kTextSize - 2);
    psx_write_word(0x80000000 + hi - 4, 0);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 0u);
    // The store has zeroed the last word in RAM. Registering again brings back equal bytes and
    // clear marks, so the same store now starts from the same state and differs only in lying
    // wholly inside the text.
    register_text();
    psx_write_word(0x80000000 + hi - 4, 0);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 2) << "the same store inside the text";
}

TEST_F(CodePagesTest, DirtyTextPageIsComparedInsteadOfRefused)
{
    register_text();
    // A dirty bit on a text page only says that its bytes may have changed. With a reference at
    // hand the question is settled by comparing, so code marked as executable but left unchanged
    // can still run natively.
    dirty_ram_mark_executable_range(0x22000, 0x1000);
    EXPECT_EQ(dirty_ram_text_native_ok(0x22000), 1) << "dirty but equal to the reference";
    // Written straight into the RAM array, so no store hook runs and no mark is set. Only the
    // comparison that the dirty page asks for can notice it.
    g_psx_memory.ram[0x22010] ^= 1;  // changed behind the bus (DMA-like)
    EXPECT_EQ(dirty_ram_text_native_ok(0x22000), 0);
    EXPECT_EQ(dirty_ram_text_native_ok(0x21000), 1) << "a clean page is trusted without a comparison";
}

// One call of the range test: the pairs handed over together and the single answer expected for
// all of them.
struct RangeCase {
    const char* name;
    std::vector<PsxCodeRange> ranges;
    int ok;
};

TEST_F(CodePagesTest, RangeTestsCompareOnlyWhatMayHaveChanged)
{
    // The marks must be clear before the two changes below, because the cases depend on which page
    // has a mark and which has not.
    register_text();
    // One modified byte in page 0x21 (through the bus), one change behind the bus in the
    // clean page 0x20: only the first is seen.
    psx_write_byte(0x80021100, s_reference[0x1100] ^ 0x5A);
    g_psx_memory.ram[0x20040] ^= 0xFF;
    // The changed byte lies at 0x21100. The equal range ends just before it, at 0x210FF, and the
    // changed range 0x210F0 to 0x2110F contains it. The clean range 0x20000 to 0x200FF holds the
    // change at 0x20040 and passes all the same, which proves that nothing was compared. A range
    // must lie wholly inside 0x20000 to 0x22FFF: one that sticks out at either end is refused, not
    // clipped.
    const RangeCase cases[] = {
        {"EmptyRangeFailsAtOnce", {{0x80010000, 0}}, 0},
        {"CleanPagePassesWithoutAComparison", {{0x80020000, 0x100}}, 1},
        {"ModifiedPageButEqualRange", {{0x80021000, 0x100}}, 1},
        {"ModifiedPageChangedRange", {{0x800210F0, 0x20}}, 0},
        {"StartBelowTheText", {{0x8001FFFC, 8}}, 0},
        {"StartAtTheEnd", {{0x80023000, 4}}, 0},
        {"RunsPastTheEnd", {{0x80022FFC, 8}}, 0},
        {"AllPairsMustPass", {{0x80020000, 0x10}, {0x80021100, 1}}, 0},
        {"KusegAndKseg1FormsToo", {{0x00022000, 0x10}, {0xA0022010, 0x10}}, 1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        u64 blocked = dirty_ram_text_native_blocked();
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(c.ranges.data(), static_cast<u32>(c.ranges.size())), c.ok);
        EXPECT_EQ(dirty_ram_text_native_ok_ranges_from(c.ranges.data(), static_cast<u32>(c.ranges.size()), 0), c.ok);
        // Both forms of the question were asked, and each refusal counts once, hence 2. A pass
        // leaves the counter alone.
        EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + (c.ok ? 0 : 2));
    }
    // This differs from dirty_ram_text_native_ok, which marks the page when its comparison fails.
    // A refused range says nothing about the rest of the page, so other ranges in it can still
    // pass.
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(1), 0u) << "range tests never mark pages diverged";
    // Without any pair there is nothing to vouch for the code, so the answer is 0. The second call
    // uses pairs that passed above, so its refusal is due to the count alone.
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(nullptr, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(cases[1].ranges.data(), 0), 0);
}

TEST_F(CodePagesTest, FailedRangeComparisonRecordsTheFirstDifference)
{
    register_text();
    // The reference has 0x39 at 0x21104 and 0x6D at 0x21108, so both zero bytes differ. The record
    // must name the lower address.
    psx_write_byte(0x80021104, 0x00);
    psx_write_byte(0x80021108, 0x00);
    PsxCodeRange range{0x80021100, 0x40};
    u64 count0;
    // The counter is read first because only its growth is checked here. The second pointer may be
    // null when just the count is wanted.
    dirty_ram_text_exact_mismatch_stats(&count0, nullptr);
    // Guards the premise of the test: if the reference byte were 0 itself, the store above would
    // change nothing.
    ASSERT_NE(s_reference[0x1104], 0u);
    ASSERT_EQ(dirty_ram_text_native_ok_ranges(&range, 1), 0);
    u64 count;
    u32 last[5];
    dirty_ram_text_exact_mismatch_stats(&count, last);
    EXPECT_EQ(count, count0 + 1);
    // The five values are the start of the range, its length, the address of the first difference,
    // the byte in RAM and the byte in the reference. Addresses are RAM offsets, without the
    // 0x80000000 of the range.
    EXPECT_EQ(last[0], 0x21100u);
    EXPECT_EQ(last[1], 0x40u);
    EXPECT_EQ(last[2], 0x21104u);
    EXPECT_EQ(last[3], 0x00u);
    EXPECT_EQ(last[4], s_reference[0x1104]);
}

TEST_F(CodePagesTest, BlessingAdoptsNewTextAndLiftsTheDivergedMark)
{
    register_text();
    u8 patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (u32 i = 0; i < 8; ++i)
        psx_write_byte(0x80021200 + i, patch[i]);
    // Not only a check: this refused question is what sets the diverged mark that the blessing has
    // to lift.
    ASSERT_EQ(dirty_ram_text_native_ok(0x21200), 0);
    ASSERT_EQ(dirty_ram_text_diverged_bitmap_word(1), 1u << 1);
    // Copies the patch into the reference, so RAM and reference agree again. The diverged mark has
    // to go with it, since it would refuse the page without looking at the new bytes.
    dirty_ram_text_bless(0x21200, patch, 8);
    EXPECT_EQ(std::memcmp(&s_reference[0x1200], patch, 8), 0);
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(1), 0u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 1) << "modified stays: compared again";
    EXPECT_EQ(dirty_ram_text_native_ok(0x21200), 1);

    // Only the overlap with the reference is adopted.
    u8 edge[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Starts four bytes before the end of the text, so four of the eight bytes are adopted. The
    // reference array ends there too, and copying all eight would write past it.
    dirty_ram_text_bless(kTextLo + kTextSize - 4, edge, 8);
    EXPECT_EQ(s_reference[kTextSize - 1], 9u);
    dirty_ram_text_bless(0x10000, edge, 8);  // outside: nothing
    // A null source and a length of 0 are ignored. Had one of these calls copied anything, the
    // byte at 0x1200 would no longer be the 1 of the patch.
    dirty_ram_text_bless(0x21200, nullptr, 8);
    dirty_ram_text_bless(0x21200, edge, 0);
    EXPECT_EQ(s_reference[0x1200], 1u);
}

// A range of a page written with other bytes is compared; its 1 is kept by the caller
// while the generations stand, so every change the 1 rests on must move one: a store of
// other bytes into the range (the page's later stores are otherwise not compared) and a
// new reference under it. Stores beside the range, or of its own bytes, leave the answer
// standing.
TEST_F(CodePagesTest, AComparedRangeStandsUntilItsBytesOrTheirReferenceChange)
{
    const PsxCodeRange range{0x80021100, 0x40};       // page 0x21, modified below
    const PsxCodeRange spanning{0x80021F80, 0x100};   // on into the clean page 0x22
    // The range has 0x88 / 4 = 34 words. With one bit a word, 32 words or 0x80 bytes make up a
    // bitmap word, so 31 of them (0x21204 to 0x2127C) fall into one and 3 (0x21280 to 0x21288)
    // into the next. The first and the last word of the range are both tried below, as are the
    // words just outside.
    const PsxCodeRange odd{0x80021204, 0x88};          // words 0x21204-0x21288: parts of two bitmap words
    // Each act is one change made after the range was compared. moved says whether the change
    // touches what the answer rests on: the bytes of the range or the reference under them.
    const struct {
        const char* name;
        const PsxCodeRange* range;
        void (*act)();
        bool moved;
    } cases[] = {
        {"ByteOfOtherBytesIntoTheRange", &range, [] { psx_write_byte(0x80021120, s_reference[0x1120] ^ 1); }, true},
        {"HalfIntoItsLastWord", &range, [] { psx_write_half(0x8002113E, 0xFFFF ^ s_reference[0x113E]); }, true},
        {"WordOfItsOwnBytes", &range,
         [] {
             u32 same;
             std::memcpy(&same, &s_reference[0x1120], 4);
             psx_write_word(0x80021120, same);
         },
         false},
        {"OtherBytesJustBeforeIt", &range, [] { psx_write_word(0x800210FC, 0x0BADC0DE); }, false},
        {"OtherBytesJustAfterIt", &range, [] { psx_write_byte(0x80021140, s_reference[0x1140] ^ 1); }, false},
        {"OtherBytesIntoTheFirstWordOfAnOddRange", &odd, [] { psx_write_word(0x80021204, 0x0BADC0DE); }, true},
        {"OtherBytesIntoTheLastWordOfAnOddRange", &odd, [] { psx_write_word(0x80021288, 0x0BADC0DE); }, true},
        {"OtherBytesBeforeAnOddRange", &odd, [] { psx_write_word(0x80021200, 0x0BADC0DE); }, false},
        {"OtherBytesAfterAnOddRange", &odd, [] { psx_write_word(0x8002128C, 0x0BADC0DE); }, false},
        {"OtherBytesIntoItsCleanPage", &spanning, [] { psx_write_byte(0x80022010, s_reference[0x2010] ^ 1); }, true},
        {"ANewReferenceUnderIt", &range,
         [] {
             // Only the first of the two bytes differs from the reference. RAM is not touched, so
             // after this it is the reference that has moved away, and the range no longer
             // compares equal.
             const u8 patch[2] = {static_cast<u8>(s_reference[0x1110] ^ 1), s_reference[0x1111]};
             dirty_ram_text_bless(0x21110, patch, 2);
         },
         true},
        {"TheSameReferenceAgain", &range, [] { dirty_ram_text_bless(0x21110, &g_psx_memory.ram[0x21110], 4); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from equal bytes and clear marks, and the reference has to be refilled
        // too, because one case blesses a changed byte into it.
        register_text();
        // Lies at 0x21F00, outside all three ranges: the nearest, spanning, begins at 0x21F80. The
        // page is marked modified while the bytes of the ranges stay equal, so the next question
        // has to compare them and succeeds.
        psx_write_word(0x80021F00, 0x0BADC0DE);  // page 0x21: its stores are no longer compared
        ASSERT_EQ(dirty_ram_text_ranges_pristine(c.range, 1), 0);
        // This successful comparison is what makes later stores into the range count as changes.
        // It must come before the generations are read, as they are the state a caller would keep
        // together with the 1.
        ASSERT_EQ(dirty_ram_text_native_ok_ranges(c.range, 1), 1) << "compared, and equal";
        const u64 gens = psx_code_generations();
        c.act();
        // A wrong move in either direction matters: a missing one would leave a stale 1 standing,
        // and a needless one would throw away an answer that still holds.
        EXPECT_EQ(psx_code_generations() != gens, c.moved);
        // The answer a fresh comparison gives: a kept 1 is right exactly while nothing moved.
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(c.range, 1), c.moved ? 0 : 1);
    }
}

// A snapshot taken after the guest patched its text carries the patch; loading it must
// not let the translation of the patched function run as if the text were the reference.
TEST_F(CodePagesTest, SnapshotLoadMarksTextThatDiffersFromTheReference)
{
    register_text();
    const PsxCodeRange patched[] = {{0x80021100, 0x40}};
    // One range in each of the two pages beside the patched one. They show that the restore marks
    // by comparing page by page and does not simply mark the whole text.
    const PsxCodeRange untouched[] = {{0x80020100, 0x40}, {0x80022100, 0x40}};
    psx_write_word(0x80021120, 0x0BADC0DE);
    const std::vector<u8> saved = test_support::section_body(memory_ram_snapshot_section);

    // Either function must do the marking when it is the only one called, so the whole sequence
    // runs once for each.
    const struct {
        const char* name;
        void (*restore)();
    } loads[] = {
        {"overlay watch", [] { overlay_watch_invalidate_after_ram_restore(); }},
        {"text guard", [] { dirty_ram_text_guard_resync_after_restore(); }},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        // The guest puts the original bytes back and is then reset: nothing marks the text.
        std::memcpy(&g_psx_memory.ram[0x21120], &s_reference[0x1120], 4);
        // Clears the modified mark that the patch left. RAM equals the reference again at this
        // point, so the text counts as pristine, and answers cached now would be wrong once the
        // patch is loaded.
        dirty_ram_reset_for_boot();
        ASSERT_EQ(dirty_ram_text_native_ok_ranges(patched, 1), 1);
        ASSERT_EQ(dirty_ram_text_ranges_pristine(patched, 1), 1);
        u32 gen = g_text_modified_gen;

        // Puts the patched bytes back into RAM. The marks are checked only after the restore call
        // that follows, which has to find the difference by itself.
        ASSERT_TRUE(snapshot_section_read(memory_ram_snapshot_section, saved.data(), saved.size()));
        load.restore();
        EXPECT_NE(g_text_modified_gen, gen) << "verdicts cached before the load are dropped";
        EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 1);
        // Pristine means that no page of the ranges has a mark, so no comparison is needed. With
        // page 0x21 marked, the question goes on to compare the bytes and finds the patch at
        // 0x21120.
        EXPECT_EQ(dirty_ram_text_ranges_pristine(patched, 1), 0);
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(patched, 1), 0) << "the patched code is compared and refused";
        EXPECT_EQ(dirty_ram_text_native_ok(0x21100), 0);
        EXPECT_EQ(dirty_ram_text_ranges_pristine(untouched, 2), 1) << "pages equal to the reference need no comparison";
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(untouched, 2), 1);
    }
}

TEST_F(CodePagesTest, RegistrationBoundsTheReferenceToRam)
{
    register_text();
    // A start outside RAM, a null reference and an empty one: none of the three may replace the
    // text registered above, which the store to its last byte then proves.
    dirty_ram_register_text_image(0x200000, s_reference, 16);  // ignored: start past RAM
    dirty_ram_register_text_image(0x20000, nullptr, 16);
    dirty_ram_register_text_image(0x20000, s_reference, 0);
    psx_write_byte(0x80022FFF, s_reference[kTextSize - 1] ^ 1);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 2) << "the first registration still holds";

    // Static because the registration keeps pointing at these bytes after the function has
    // returned.
    static u8 tail[0x2000];
    // Only the first 0x1000 bytes have RAM to mirror, as 0x1FF000 + 0x1000 is the end of RAM. The
    // second half of the array stands for a reference that is too long.
    std::memcpy(tail, &g_psx_memory.ram[0x1FF000], 0x1000);
    dirty_ram_register_text_image(0x1FF000, tail, sizeof tail);  // runs past RAM: clamped
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 0u) << "registration clears the marks";
    // The first range ends exactly at 0x200000 and passes, the second reaches four bytes further
    // and is refused. Together they fix the clamped end of the reference.
    PsxCodeRange inside{0x801FF000, 0x1000};
    PsxCodeRange beyond{0x801FF000, 0x1004};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&inside, 1), 1);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&beyond, 1), 0);
    // Makes s_reference the registered text again, so that tail does not stay in place for what
    // runs next.
    register_text();
}

// ---- Kernel bodies ----

class KernelBlessTest : public CodePagesTest {
protected:
    static constexpr u32 kLo = 0x500;
    static constexpr u32 kHi = 0x4BA0;
    // RAM from kLo up to but not including kHi, 0x46A0 bytes, is a copy of the ROM from this
    // offset on. A RAM address a thus belongs to ROM offset a - 0x500 + 0x1E4D4: the entry 0x540,
    // for example, is checked against 0x1E514.
    static constexpr u32 kRomOff = 0x1E4D4;

    void SetUp() override
    {
        CodePagesTest::SetUp();
        // A value inherited from the environment could switch the verification off and make every
        // test of this fixture fail.
        unsetenv("PSX_KERNEL_BLESS");
        psx_bios_image.kbless_ram_lo = kLo;
        psx_bios_image.kbless_ram_hi = kHi;
        psx_bios_image.kbless_rom_off = kRomOff;
        // The kernel copy in RAM equals the ROM it came from.
        for (u32 i = 0; i < kHi - kLo; ++i)
            g_psx_memory.bios_rom[kRomOff + i] = static_cast<u8>(i * 3 + 1);
        // Written directly into RAM, so the copying itself leaves no page dirty.
        std::memcpy(&g_psx_memory.ram[kLo], &g_psx_memory.bios_rom[kRomOff], kHi - kLo);
        psx_bios_kernel_bodies = kBodies;
        psx_bios_kernel_body_count = sizeof kBodies / sizeof kBodies[0];
        // Has to come last: the tests below that change the window, the body table or the switch
        // call it again for the change to take effect.
        psx_kernel_bless_reset_for_boot();
    }

    // The six counters are, in order: bodies in the table, verdicts that found a body equal,
    // verdicts that found it changed, native hits, verifications made and verdicts dropped. The
    // tests compare the last three only with an earlier reading.
    static u64 stat(int i)
    {
        u64 s[6];
        psx_kernel_bless_stats(s);
        return s[i];
    }

    // Each row is an entry address followed by the first address of its body and the address just
    // past its end. The last body ends at 0x4C00, beyond kHi (0x4BA0), so part of it has no ROM
    // bytes to be compared with.
    static constexpr PsxKernelBody kBodies[] = {
        {0x540, 0x540, 0x600},   // two entries of one body
        {0x580, 0x540, 0x600},
        {0x700, 0x700, 0x780},
        {0x1000, 0x1000, 0x1100},
        {0x4B00, 0x4B00, 0x4C00},  // runs past the kernel copy: never trusted
    };
};

TEST_F(KernelBlessTest, BodyEqualToRomIsVerifiedOnceAndThenTrusted)
{
    u64 hits = stat(3), verifies = stat(4);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    // The second question is answered from the stored verdict. Hits grow by two while
    // verifications grow by one, which is the saving the verdicts exist for.
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(stat(0), 5u);
    EXPECT_EQ(stat(1), 1u) << "one body verified equal";
    EXPECT_EQ(stat(3), hits + 2) << "native hits";
    EXPECT_EQ(stat(4), verifies + 1) << "one verification";
    // 0x580 shares the body 0x540 to 0x600 with the entry before it, but verdicts are kept per
    // table row, so the same bytes are verified once more.
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x580), 1) << "each entry has its own verdict";
    EXPECT_EQ(stat(4), verifies + 2);
    // 0x544 lies inside a verified body and is still refused: only the entry addresses of the
    // table may be dispatched.
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x544), 0) << "not an entry";
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x4C0), 0) << "below the kernel copy";
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x4B00), 0) << "a body outside the copy is never trusted";
}

TEST_F(KernelBlessTest, ChangedBodyIsRefusedUntilAStoreDropsTheVerdict)
{
    u64 verifies = stat(4);
    g_psx_memory.ram[0x710] ^= 1;  // changed behind the bus
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x700), 0);
    EXPECT_EQ(stat(2), 1u);
    // RAM equals the ROM again, but the change bypassed the store path, so nothing told the
    // verdict. It stands, whether it is right or not, until a store into the body drops it.
    g_psx_memory.ram[0x710] ^= 1;
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x700), 0) << "the verdict holds";
    EXPECT_EQ(stat(4), verifies + 1);
    // Stores the byte that is already there. A store into the body drops the verdict without
    // looking at the value, and the next question verifies anew, now with success.
    psx_write_byte(0x80000710, g_psx_memory.ram[0x710]);  // a store inside the body
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x700), 1);
    EXPECT_EQ(stat(4), verifies + 2);
}

TEST_F(KernelBlessTest, StoresDropOnlyTheVerdictsOfBodiesContainingThem)
{
    u64 verifies = stat(4);
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x580), 1);
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
    u64 invalidations = stat(5);
    // 0x680 lies between the body ending at 0x600 and the one starting at 0x700, and 0x6000 lies
    // above the window. Neither may cost a verdict.
    psx_write_word(0x80000680, 1);  // inside the window, outside every body
    psx_write_word(0x80006000, 1);  // outside the window
    EXPECT_EQ(stat(5), invalidations);
    EXPECT_EQ(stat(1), 3u);
    // Covers 0x5FE and 0x5FF, the last two bytes of a body that ends at 0x600. Both rows of the
    // table that name this body lose their verdicts, and only the one for 0x1000 remains.
    psx_write_half(0x800005FE, 0);  // the last half-word of the shared body
    EXPECT_EQ(stat(5), invalidations + 2) << "both entries of the body";
    EXPECT_EQ(stat(1), 1u);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
    EXPECT_EQ(stat(4), verifies + 3) << "the untouched body was not verified again";
    // The ROM has 0xFB and 0xFE at the two bytes that the store set to 0, so the new verification
    // finds a difference.
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0) << "verified again: now changed";
}

TEST_F(KernelBlessTest, BulkWritesMeetingTheWindowDropEveryVerdict)
{
    // The window is 0x500 up to but not including 0x4BA0, and range ends are exclusive. Hence a
    // range from 0 of 0x501 bytes just touches it and one of 0x500 does not, and a range starting
    // at 0x4BA0 is already outside. For the saturating row, 0x4000 + 0xFFFFFFFF would wrap to
    // 0x3FFF in 32 bits: the end must be held at the top, or the range would look empty and be
    // missed.
    const struct {
        const char* name;
        void (*write)();
        bool drops;
    } cases[] = {
        {"MarkedRangeMeetingTheWindow", [] { dirty_ram_mark_executable_range(0x4B00, 0x1000); }, true},
        {"MarkedRangeOutside", [] { dirty_ram_mark_executable_range(0x4BA0, 0x100); }, false},
        {"NotedRangeMeetingTheWindow", [] { psx_kernel_bless_note_range(0, 0x501); }, true},
        {"NotedRangeBelow", [] { psx_kernel_bless_note_range(0, 0x500); }, false},
        {"NotedEmptyRange", [] { psx_kernel_bless_note_range(0x600, 0); }, false},
        {"NotedRangeWithSaturatingEnd", [] { psx_kernel_bless_note_range(0x4000, 0xFFFFFFFF); }, true},
        {"RamSnapshotLoaded",
         [] {
             // Loads back the very bytes RAM already holds. The verdicts are dropped even so,
             // since a bulk write is not compared with what it replaces.
             const std::vector<u8> ram = test_support::section_body(memory_ram_snapshot_section);
             snapshot_section_read(memory_ram_snapshot_section, ram.data(), ram.size());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        psx_kernel_bless_reset_for_boot();
        ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
        ASSERT_EQ(psx_kernel_bless_dispatchable(0x700), 1);
        u64 invalidations = stat(5);
        c.write();
        // Two verdicts were given just before. A bulk write drops both or neither, with no regard
        // to which body it hits: the marked range from 0x4B00 on touches neither of them.
        EXPECT_EQ(stat(1), c.drops ? 0u : 2u);
        EXPECT_EQ(stat(5), invalidations + (c.drops ? 2 : 0));
    }
}

TEST_F(KernelBlessTest, RestoreDropsVerdictsAndTellsTheOverlayLoader)
{
    register_text();
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    overlay_watch_set_range(0x40000, 0x2000);
    psx_write_word(0x80040000, 1);
    u32 gen_watched = overlay_watch_pagegen_sum(0x40000, 0x2000);
    u32 gen_other = overlay_watch_pagegen_sum(0x1000, 0x1000);
    // The change and the refused question after it set both marks of page 0x21, so that the
    // restore has a diverged mark to lift and a modified mark to work out again.
    psx_write_byte(0x80021000, s_reference[0x1000] ^ 1);
    ASSERT_EQ(dirty_ram_text_native_ok(0x21000), 0);
    doubles::calls.clear();
    overlay_watch_invalidate_after_ram_restore();
    // The range covers two pages and each counter grows by one. Page 1, which is not watched,
    // grows as well: after a restore any page may hold other code.
    EXPECT_EQ(overlay_watch_pagegen_sum(0x40000, 0x2000), gen_watched + 2) << "every page counter grows";
    EXPECT_EQ(overlay_watch_pagegen_sum(0x1000, 0x1000), gen_other + 1);
    EXPECT_EQ(stat(1), 0u);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 0u);
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(1), 0u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), 1u << 1)
        << "the page whose RAM still differs from the reference is marked from a comparison";
    auto calls = doubles::device_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].fn, "overlay_loader_note_code_write");
    EXPECT_EQ(calls[1].fn, "overlay_loader_resync_validation_after_restore") << "runs last";

    // The text pages are watched for changed stores again, and the watch still counts.
    psx_write_byte(0x80022004, s_reference[0x2004] ^ 1);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(1), (1u << 1) | (1u << 2));
    psx_write_word(0x80040004, 2);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x40000, 0x2000), gen_watched + 3);
}

TEST_F(KernelBlessTest, VerificationSwitchAndWindowChecks)
{
    // The switch is looked at again after a reset, so the reset must follow each change of the
    // environment. The variable is removed at once so that it does not reach later tests.
    setenv("PSX_KERNEL_BLESS", "0", 1);
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0) << "switched off";
    unsetenv("PSX_KERNEL_BLESS");

    // With the end equal to the start, the window holds no byte that could be verified.
    psx_bios_image.kbless_ram_hi = kLo;
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0) << "an empty window turns it off";

    psx_bios_image.kbless_ram_hi = kHi;
    // The table really has five rows. The count must be refused as too large before the rows are
    // searched, because reading on to row 4097 would run past the array.
    psx_bios_kernel_body_count = 4097;
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0) << "more bodies than verdicts";

    psx_bios_kernel_body_count = 5;
    // Shows that the refusals above do not stick: valid settings and a reset turn the verification
    // on again.
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    psx_kernel_bless_resync_after_restore();
    EXPECT_EQ(stat(1), 0u);
}

TEST_F(KernelBlessTest, WindowBeyondTheRomIsFatal)
{
    // In the fast style the child is forked at the death statement and goes on from the state set
    // up here, instead of running the test again from its start.
    GTEST_FLAG_SET(death_test_style, "fast");
    // 0x7F000 + 0x46A0 is 0x836A0, beyond the ROM's 0x80000 bytes. The reset accepts the window,
    // and the first question about an entry is what ends the process.
    psx_bios_image.kbless_rom_off = 0x7F000;
    psx_kernel_bless_reset_for_boot();
    EXPECT_EXIT(psx_kernel_bless_dispatchable(0x540), ::testing::ExitedWithCode(1),
                "FATAL: psx_bios_image kbless window \\[0x7F000,\\+0x46A0\\) exceeds the 524288-byte ROM");
}

// ---- Overlay watch and interpreter bitmaps ----

// ---- The whole RAM store made quietly ----

// A store the whole RAM store makes as its bytes alone (its protections, hooks and bookkeeping
// having nothing to do) against the same store made the whole way (the switch off): the same
// RAM, the same records of every page, the same generations and the same hooks called, over
// stores that have work and stores that have none.
TEST_F(KernelBlessTest, QuietWholeStoresLeaveWhatTheWholeWayLeaves)
{
    // The kernel's quiet pages would take its stores past the whole store.
    g_kernel_quiet_pages_enabled = 0;
    // setup brings the page into the state the case is about and is not measured. store is the
    // measured part, and quiet tells whether it is expected to take the short way when the switch
    // is on.
    const struct {
        const char* name;
        void (*setup)();
        void (*store)();
        bool quiet;
    } cases[] = {
        {"KernelWordIntoADirtyPage", [] { psx_write_byte(0x80008000, 1); }, [] { psx_write_word(0x80008010, 7); },
         true},
        {"KernelByteIntoADirtyPage", [] { psx_write_byte(0x80008000, 1); }, [] { psx_write_byte(0x80008FFF, 7); },
         true},
        {"KernelStoreIntoACleanPage", [] {}, [] { psx_write_half(0x80009002, 7); }, false},
        {"KernelStoreIntoAVerifiedBody",
         [] {
             // Dirties page 0 through an address below the window, so the page's first-store work
             // is already done. What is left to decide the case is the verdict on the body at
             // 0x700.
             psx_write_byte(0x80000100, 0x5A);
             // An ASSERT inside a lambda leaves only the lambda. If it fails, the test is marked
             // failed but still goes on to the store.
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x700), 1);
         },
         [] { psx_write_byte(0x80000710, 3); }, false},
        {"KernelStoreBesideAVerifiedBody",
         [] {
             // Same preparation as above. The store then goes to 0x780, the first address past the
             // body, and has nothing to drop.
             psx_write_byte(0x80000100, 0x5A);
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x700), 1);
         },
         [] { psx_write_word(0x80000780, 3); }, true},
        {"WordZero", [] { psx_write_byte(0x80000100, 0x5A); }, [] { psx_write_word(0x80000000, 3); }, false},
        // The guarded stores' pcs (kGuardedStores): a word from one of them, or from a pc above
        // them, that no guard can take, and the ones a guard may.
        {"WordFromAPcAboveTheGuardedOnes",
         [] {
             psx_write_byte(0x80008000, 1);
             g_debug_last_store_pc = 0xBFC20000;
         },
         [] { psx_write_word(0x80008010, 3); }, true},
        {"BusyWordFromTheCardEventsPc",
         [] {
             psx_write_byte(0x80008000, 1);
             g_debug_last_store_pc = kGuardedStores.card_event_pc;
         },
         [] { psx_write_word(0x80008010, kCardEventBusy); }, false},
        {"OtherWordFromTheCardEventsPc",
         [] {
             psx_write_byte(0x80008000, 1);
             g_debug_last_store_pc = kGuardedStores.card_event_pc;
         },
         [] { psx_write_word(0x80008010, 3); }, true},
        {"BootScratchWordFromItsPc",
         [] {
             psx_write_byte(0x80000100, 1);
             g_debug_last_store_pc = kGuardedStores.boot_scratch_pc;
         },
         [] { psx_write_word(0x80000008, 3); }, false},
        {"BusyWordFromAnotherPc", [] { psx_write_byte(0x80008000, 1); }, [] { psx_write_word(0x80008010, kCardEventBusy); },
         true},
        {"TheWatchedWord", [] { memory_set_watched_word(0x79010); }, [] { psx_write_word(0x80079010, 3); }, false},
        {"BesideTheWatchedWord", [] { memory_set_watched_word(0x79010); }, [] { psx_write_word(0x80079014, 3); },
         true},
        {"TextOfItsOwnBytes", [] {},
         [] {
             u32 same;
             std::memcpy(&same, &s_reference[0x1120], 4);
             psx_write_word(0x80021120, same);
         },
         true},
        {"TextOfOtherBytes", [] {}, [] { psx_write_half(0x80021120, 0xBEEF); }, false},
        {"UncheckedWordOfACheckedPage",
         [] {
             // The store marks page 0x21 modified, and the range question then compares 0x21100 to
             // 0x2113F and records those words as checked. From then on only stores into checked
             // words have work: 0x21200 is not one of them, 0x21120 is.
             psx_write_word(0x80021F00, 0x0BADC0DE);
             const PsxCodeRange range{0x80021100, 0x40};
             ASSERT_EQ(dirty_ram_text_native_ok_ranges(&range, 1), 1);
         },
         [] { psx_write_byte(0x80021200, static_cast<u8>(s_reference[0x1200] ^ 1)); }, true},
        {"CheckedWordOfOtherBytes",
         [] {
             psx_write_word(0x80021F00, 0x0BADC0DE);
             const PsxCodeRange range{0x80021100, 0x40};
             ASSERT_EQ(dirty_ram_text_native_ok_ranges(&range, 1), 1);
         },
         [] { psx_write_byte(0x80021120, static_cast<u8>(s_reference[0x1120] ^ 1)); }, false},
        {"CheckedWordOfItsOwnBytes",
         [] {
             // A checked word that receives its own byte stays equal to the reference, so the
             // answer resting on it still holds and the store may be quiet.
             psx_write_word(0x80021F00, 0x0BADC0DE);
             const PsxCodeRange range{0x80021100, 0x40};
             ASSERT_EQ(dirty_ram_text_native_ok_ranges(&range, 1), 1);
         },
         [] { psx_write_byte(0x80021120, s_reference[0x1120]); }, true},
        {"PageWithInterpreterRows",
         [] {
             psx_write_byte(0x80008000, 1);
             g_dirty_ram_exec_page_bitmap[0] |= 1u << 8;
             // The bitmap was written directly, so the page code has to be told. Otherwise it
             // would not know that page 8 has rows for a store to clear.
             code_pages_exec_pages_changed();
         },
         [] { psx_write_word(0x80008010, 7); }, false},
        {"WatchedOverlayPage", [] { overlay_watch_set_range(0x21000, 0x1000); }, [] { psx_write_word(0x80021F00, 0); },
         false},
        {"PageAWalkReads",
         [] {
             psx_write_byte(0x80008000, 1);
             u32 pages[kPageBitmapWords] = {1u << 8};
             code_pages_set_walk_pages(pages);
         },
         [] { psx_write_word(0x80008010, 7); }, false},
    };
    // An empty set of pages, used to take back what the walk case puts in place.
    u32 no_walk[kPageBitmapWords] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a store can leave behind, taken once for each way and compared field by field
        // at the end.
        struct After {
            std::vector<u8> ram;
            std::vector<u32> pages;
            u64 generations, stores, invalidations;
            std::vector<std::string> calls;
        } after[2];
        u64 quiet[2] = {};
        for (int way = 0; way < 2; ++way) {
            // Called by hand because the framework runs it only once a test, and both ways have to
            // start from the same state.
            SetUp();
            memory_set_watched_word(kNoWatchedWord);
            code_pages_set_walk_pages(no_walk);
            register_text();
            // Runs after register_text, which resets the text marks and would otherwise undo the
            // state that the case prepares.
            c.setup();
            const CodePageState& st = g_code_page_state;
            const u64 generations = psx_code_generations(), stores = g_guest_store_count;
            const u64 invalidations = st.kbless_invalidations;
            // Switched only after the setup and before the measured store, so the switch affects
            // nothing but that store within this run. It is put back right after.
            g_ram_stores_quiet_enabled = way;
            doubles::calls.clear();
            const u64 before = g_ram_stores_quiet;
            c.store();
            quiet[way] = g_ram_stores_quiet - before;
            g_ram_stores_quiet_enabled = 1;
            After& a = after[way];
            a.ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
            // Strings all records together into one vector. Both runs append the same arrays in
            // the same order and length, so comparing the two vectors compares each record with
            // its counterpart.
            auto keep = [&](const u32* words, size_t n) { a.pages.insert(a.pages.end(), words, words + n); };
            keep(st.dirty_ram_bitmap, kPageBitmapWords);
            keep(st.text_modified_bitmap, kPageBitmapWords);
            keep(st.text_diverged_bitmap, kPageBitmapWords);
            keep(st.overlay_page_gen, kPageCount);
            keep(st.text_checked_bitmap, kPageBitmapWords);
            keep(st.store_work_bitmap, kPageBitmapWords);
            keep(st.verdict_words, std::size(st.verdict_words));
            keep(&st.verdict_count, 1);
            keep(st.text_checked_words, std::size(st.text_checked_words));
            keep(g_dirty_ram_exec_page_bitmap, kPageBitmapWords);
            for (u32 i = 0; i < kMaxKernelBodies; ++i)
                a.pages.push_back(st.kbless_state[i]);
            // Kept as growth since the setup, because the counters need not start from the same
            // value in the two runs.
            a.generations = psx_code_generations() - generations;
            a.stores = g_guest_store_count - stores;
            a.invalidations = st.kbless_invalidations - invalidations;
            // Each hook call becomes one text of its name and two arguments, so that the order,
            // the number and the arguments of the calls are compared at once.
            for (const doubles::Call& call : doubles::calls)
                a.calls.push_back(call.fn + " " + std::to_string(call.a) + " " + std::to_string(call.b));
        }
        EXPECT_EQ(quiet[0], 0u) << "off, every store goes the whole way";
        // Without this check the test could pass for the wrong reason: if no store ever took the
        // short way, both runs would be identical by themselves.
        EXPECT_EQ(quiet[1], c.quiet ? 1u : 0u);
        // Compared inside EXPECT_TRUE so that a failure prints the short label and not the
        // contents of the vectors.
        EXPECT_TRUE(after[1].ram == after[0].ram) << "RAM";
        EXPECT_TRUE(after[1].pages == after[0].pages) << "the pages' records";
        EXPECT_EQ(after[1].generations, after[0].generations);
        EXPECT_EQ(after[1].stores, after[0].stores);
        EXPECT_EQ(after[1].invalidations, after[0].invalidations);
        EXPECT_EQ(after[1].calls, after[0].calls);
    }
    // These settings are global and outlive the test, so they are put back for the ones that
    // follow.
    memory_set_watched_word(kNoWatchedWord);
    code_pages_set_walk_pages(no_walk);
    g_kernel_quiet_pages_enabled = 1;
}

// ---- The kernel's quiet pages ----

// A kernel page dirty already, with no body verdict on it and not page 0, is left out of the
// pages with store work (the switch on), so that its stores take the plain way: against the
// same stores with every kernel page in the store work (the switch off, as it was set at the
// boot), the same RAM, the same records of every page but the store work itself, the same
// generations, counts, invalidations and hooks called; over pages that are quiet, that turn
// quiet or stop being so with the store, and that never are.
TEST_F(KernelBlessTest, KernelQuietPagesLeaveWhatTheWholeWayLeaves)
{
    // Page 8 lies above the kernel window, which ends at 0x4BA0, so no verdict can keep it in the
    // store work.
    constexpr u32 kDirty = 0x8000;  // page 8: no body lies there
    const struct {
        const char* name;
        void (*setup)();
        void (*store)();
        u32 page_at;  // a RAM offset in the page the case looks at after its stores
        bool quiet;   // whether that page is then out of the store work (the switch on)
    } cases[] = {
        {"WordIntoADirtyPage", [] { psx_write_byte(0x80008000, 1); }, [] { psx_write_word(0x80008010, 7); }, kDirty,
         true},
        {"HalfAndByteIntoADirtyPage", [] { psx_write_byte(0x80008000, 1); },
         [] {
             // The last half-word and the second byte of page 8: being quiet applies to the page
             // as a whole, for every size of store.
             psx_write_half(0x80008FFE, 0x1234);
             psx_write_byte(0x80008001, 9);
         },
         kDirty, true},
        {"StoresIntoACleanPage", [] {},
         [] {
             // The first store finds page 9 clean and has to mark it dirty. That leaves the page
             // with nothing more to do, so the second store already meets a quiet page.
             psx_write_half(0x80009002, 7);
             psx_write_word(0x80009010, 8);
         },
         0x9000, true},
        {"PageZero", [] { psx_write_byte(0x80000100, 1); }, [] { psx_write_word(0x80000200, 3); }, 0, false},
        {"BootScratchWordFromItsPc",
         [] {
             psx_write_byte(0x80000100, 1);
             g_debug_last_store_pc = kGuardedStores.boot_scratch_pc;
         },
         [] { psx_write_word(0x80000008, 3); }, 0, false},
        {"StoreIntoAVerifiedBody",
         [] {
             psx_write_byte(0x80001F00, 1);
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
         },
         [] {
             psx_write_word(0x80001010, 3);  // drops the body's verdict: the page turns quiet
             psx_write_word(0x80001020, 4);
         },
         0x1000, true},
        {"StoreBesideAVerifiedBody",
         [] {
             // 0x1F00 is in page 1 but outside the body 0x1000 to 0x1100: the page becomes dirty
             // and the verdict given next is not disturbed. The store to 0x1800 misses the body
             // too, so the verdict stays and keeps the page in the store work.
             psx_write_byte(0x80001F00, 1);
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
         },
         [] { psx_write_word(0x80001800, 3); }, 0x1000, false},
        {"BodyVerifiedOnAQuietPage",
         [] {
             psx_write_byte(0x80001F00, 1);
             psx_write_word(0x80001010, 0x0BADC0DE);  // the body's bytes other than the ROM's
         },
         [] {
             // The verdict here is a refusal, but it is a verdict like any other. The store into
             // the body has to drop it, and the page, quiet before the question, is quiet again
             // afterwards.
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 0);
             psx_write_word(0x80001010, 5);
         },
         0x1000, true},
        {"VerdictsDroppedByAMark",
         [] {
             psx_write_byte(0x80001F00, 1);
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
             // Page 1 lies in the kernel window, so marking it drops every verdict, and with the
             // verdict goes the reason to keep the page in the store work.
             dirty_ram_mark_executable_range(0x1000, 4);
         },
         [] { psx_write_word(0x80001010, 3); }, 0x1000, true},
        {"VerdictsDroppedByARestore",
         [] {
             psx_write_byte(0x80001F00, 1);
             ASSERT_EQ(psx_kernel_bless_dispatchable(0x1000), 1);
             psx_kernel_bless_resync_after_restore();
         },
         [] { psx_write_word(0x80001010, 3); }, 0x1000, true},
        {"DirtyMarksRestored",
         [] {
             psx_write_byte(0x80008000, 1);
             u32 words[kPageBitmapWords] = {};  // every page clean again
             // Restoring an empty bitmap makes page 8 clean again. Its next store has a mark to
             // set, so the page may not still be treated as quiet when that store arrives.
             dirty_ram_set_bitmap_words(words, kPageBitmapWords);
         },
         [] { psx_write_word(0x80008010, 7); }, kDirty, true},
        {"DirtyMarkOfAnExecutableRange", [] { dirty_ram_mark_executable_range(0x8000, 0x20); },
         [] { psx_write_word(0x80008010, 7); }, kDirty, true},
        {"BusyWordFromTheCardEventsPc",
         [] {
             // The page is quiet even for this pc and value, since the guard is not switched on
             // here. With the guard on, the fresh-process test below expects the opposite.
             psx_write_byte(0x80008000, 1);
             g_debug_last_store_pc = kGuardedStores.card_event_pc;
         },
         [] { psx_write_word(0x80008010, kCardEventBusy); }, kDirty, true},
        {"TheWatchedWordsPage",
         [] {
             psx_write_byte(0x80008000, 1);
             // The watch is on one word, but store work is decided by page, so all of page 8 has
             // to stay in it.
             memory_set_watched_word(0x8010);
         },
         [] { psx_write_word(0x80008010, 3); }, kDirty, false},
        {"WatchedOverlayPage",
         [] {
             psx_write_byte(0x80008000, 1);
             overlay_watch_set_range(0x8000, 0x1000);
         },
         [] { psx_write_word(0x80008F00, 0); }, kDirty, false},
        {"PageAWalkReads",
         [] {
             psx_write_byte(0x80008000, 1);
             u32 pages[kPageBitmapWords] = {1u << 8};
             code_pages_set_walk_pages(pages);
         },
         [] { psx_write_word(0x80008010, 7); }, kDirty, false},
        {"PageWithInterpreterRows",
         [] {
             psx_write_byte(0x80008000, 1);
             g_dirty_ram_exec_page_bitmap[0] |= 1u << 8;
             code_pages_exec_pages_changed();
         },
         [] {
             // This store has the interpreter rows of page 8 to clear. Once they are gone nothing
             // holds the page back, and the store after it meets a quiet page.
             psx_write_word(0x80008010, 7);  // clears the rows
             psx_write_word(0x80008014, 8);
         },
         kDirty, true},
    };
    u32 no_walk[kPageBitmapWords] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct After {
            std::vector<u8> ram;
            std::vector<u32> pages;
            u64 generations, stores, invalidations, verifies;
            std::vector<std::string> calls;
            bool needs_work;
        } after[2];
        for (int way = 0; way < 2; ++way) {
            // Set before SetUp, unlike the switch of the test above, because this one takes effect
            // at the boot reset that the set-up performs.
            g_kernel_quiet_pages_enabled = way;
            SetUp();
            memory_set_watched_word(kNoWatchedWord);
            code_pages_set_walk_pages(no_walk);
            c.setup();
            const CodePageState& st = g_code_page_state;
            const u64 generations = psx_code_generations(), stores = g_guest_store_count;
            const u64 invalidations = st.kbless_invalidations, verifies = st.kbless_verifies;
            doubles::calls.clear();
            c.store();
            After& a = after[way];
            a.ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
            // Gathers the records as in the test above, but leaves store_work_bitmap out: that is
            // the one record in which the two ways are meant to differ.
            auto keep = [&](const u32* words, size_t n) { a.pages.insert(a.pages.end(), words, words + n); };
            keep(st.dirty_ram_bitmap, kPageBitmapWords);
            keep(st.text_modified_bitmap, kPageBitmapWords);
            keep(st.overlay_page_gen, kPageCount);
            keep(st.verdict_words, std::size(st.verdict_words));
            keep(&st.verdict_count, 1);
            keep(g_dirty_ram_exec_page_bitmap, kPageBitmapWords);
            for (u32 i = 0; i < kMaxKernelBodies; ++i)
                a.pages.push_back(st.kbless_state[i]);
            a.generations = psx_code_generations() - generations;
            a.stores = g_guest_store_count - stores;
            a.invalidations = st.kbless_invalidations - invalidations;
            a.verifies = st.kbless_verifies - verifies;
            for (const doubles::Call& call : doubles::calls)
                a.calls.push_back(call.fn + " " + std::to_string(call.a) + " " + std::to_string(call.b));
            // Read after the stores, so it shows the state the page ends up in and not the one it
            // started from.
            a.needs_work = code_pages_store_needs_work(c.page_at);
        }
        EXPECT_TRUE(after[0].needs_work) << "off, every kernel page has store work";
        // Proves that the switch had an effect at all. The comparisons that follow then show that
        // this effect changes nothing the guest or the page records can see.
        EXPECT_EQ(after[1].needs_work, !c.quiet) << "on, the page's store work";
        EXPECT_TRUE(after[1].ram == after[0].ram) << "RAM";
        EXPECT_TRUE(after[1].pages == after[0].pages) << "the pages' records";
        EXPECT_EQ(after[1].generations, after[0].generations);
        EXPECT_EQ(after[1].stores, after[0].stores);
        EXPECT_EQ(after[1].invalidations, after[0].invalidations);
        EXPECT_EQ(after[1].verifies, after[0].verifies);
        EXPECT_EQ(after[1].calls, after[0].calls);
    }
    g_kernel_quiet_pages_enabled = 1;
    memory_set_watched_word(kNoWatchedWord);
    code_pages_set_walk_pages(no_walk);
    // Takes page 8 off the watch that the case WatchedOverlayPage puts on it.
    overlay_watch_clear_range(0x8000, 0x1000);
}

// While the memory-card event guard is on, a word of the card's busy value into an event's
// status may be taken back, and some plain stores (a loop's counted passes) ask nothing of the
// value: no kernel page, where the events lie, is quiet then.
TEST(CodePagesFresh, NoKernelPageIsQuietWhileTheCardGuardIsOn)
{
    // The guard's variable is set before the first store, in a process that has not looked at it
    // yet. Page 8 is then dirty, has no verdict and is not page 0, so it would be quiet if the
    // guard were off.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_KRAV_CARD_EVCB_PROTECT", "1", 1);
        psx_write_byte(0x80008000, 1);
        fresh_check(dirty_ram_is_dirty(0x8000) == 1, "the page was not made dirty");
        fresh_check(code_pages_store_needs_work(0x8010), "a kernel page was quiet with the guard on");
    });
}

TEST_F(CodePagesTest, StoresIntoWatchedPagesCountAndTellTheOverlayLoader)
{
    // The range 0x41800 to 0x427FF starts and ends in the middle of a page. Both pages are watched
    // in full, which the store at 0x42000 and the one near the end of page 0x41 confirm.
    overlay_watch_set_range(0x41800, 0x1000);  // pages 0x41 and 0x42
    psx_write_half(0x80041FFE, 1);
    psx_write_byte(0x80042000, 1);
    psx_write_word(0x80043000, 1);  // not watched
    EXPECT_EQ(overlay_watch_pagegen_sum(0x41000, 0x1000), 1u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x42000, 0x1000), 1u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x43000, 0x1000), 0u);
    auto checks = doubles::calls_of("overlay_loader_active_write_check");
    ASSERT_EQ(checks.size(), 2u);
    // The hook receives the RAM offset, without the 0x80000000 of the guest address, and the size
    // of the store in bytes: 2 for the half-word, 1 for the byte.
    EXPECT_EQ(checks[0].a, 0x41FFEu);
    EXPECT_EQ(checks[0].b, 2u);
    EXPECT_EQ(checks[1].b, 1u);
    EXPECT_EQ(doubles::count("overlay_loader_note_code_write"), 2u);

    // One byte is enough to take the whole page 0x42 off the watch. Its counter is not reset but
    // stops, so the sum stays at 1 after the next store.
    overlay_watch_clear_range(0x42000, 1);
    psx_write_byte(0x80042000, 2);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x42000, 0x1000), 1u);
}

TEST_F(CodePagesTest, StoreClearsTheInterpreterRowsOfItsPage)
{
    const u32 page = 0x35;
    // Page 0x35 is bit 21 of word 1, as 53 = 32 + 21. The store looks at this bit to learn whether
    // the page has rows to clear, so it has to be set along with the rows.
    g_dirty_ram_exec_page_bitmap[page >> 5] |= 1u << (page & 31);
    code_pages_exec_pages_changed();
    // A page has 1024 instruction words and so 128 bytes of bits, starting at page * 128. Filling
    // 130 bytes from one byte earlier also sets one byte of each neighbouring page, which shows
    // whether the clearing goes too far.
    std::memset(g_dirty_ram_exec_pc_bitmap + page * 128 - 1, 0xFF, 130);
    std::memset(g_dirty_ram_dispatch_pc_bitmap + page * 128, 0xFF, 128);
    psx_write_word(0x80036000, 1);  // another page: nothing
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[page * 128], 0xFFu);
    // Any store into the page clears all of its rows in both bitmaps, not just the bit of the
    // stored word, and takes the page's own bit away as well.
    psx_write_byte(0x80035ABC, 1);
    EXPECT_EQ(g_dirty_ram_exec_page_bitmap[page >> 5] & (1u << (page & 31)), 0u);
    for (u32 i = 0; i < 128; ++i) {
        ASSERT_EQ(g_dirty_ram_exec_pc_bitmap[page * 128 + i], 0u) << i;
        ASSERT_EQ(g_dirty_ram_dispatch_pc_bitmap[page * 128 + i], 0u) << i;
    }
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[page * 128 - 1], 0xFFu) << "the neighbouring rows stay";
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[page * 128 + 128], 0xFFu);
}

// ---- Switches read once per run ----

TEST(CodePagesFresh, ForcedInterpretationDirtiesEverythingOutsideTheKernel)
{
    // The switch is read once, so it must be set before the first question, in a process that has
    // not asked yet. No page is marked here: 0x10000 and 0x50000 are dirty because of the switch
    // alone, while 0xFFFF, the kernel's last byte, still goes by its page bit.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_FORCE_INTERP", "1", 1);
        fresh_check(dirty_ram_is_dirty(0x10000) == 1, "0x10000 clean");
        fresh_check(dirty_ram_is_dirty(0x50000) == 1, "0x50000 clean");
        fresh_check(dirty_ram_is_dirty(0xFFFF) == 0, "the kernel dirty");
    });
}

TEST(CodePagesFresh, ShellWindowInterpretation)
{
    // The window covers 0x30000 to 0x5AFFF, and both ends are tried together with their outer
    // neighbours. With the text starting at 0x10000, the neighbours are ordinary text with clear
    // page bits, so they come out clean, and a dirty answer inside can only be due to the window.
    // The variable works with the value "yes" as well, not only with "1".
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_SHELLWIN_INTERP", "yes", 1);
        g_text_image_lo = 0x10000;
        fresh_check(dirty_ram_is_dirty(0x30000) == 1, "window start clean");
        fresh_check(dirty_ram_is_dirty(0x5AFFF) == 1, "window end clean");
        fresh_check(dirty_ram_is_dirty(0x5B000) == 0, "past the window dirty");
        fresh_check(dirty_ram_is_dirty(0x2FFFF) == 0, "before the window dirty");
    });
}

} // namespace
