// The scene reset (every area it clears, with the unit and order it clears it in: the fade
// levels 128 after the clear, what lies around the areas untouched, its two calls in order),
// the purge of the main pool (only records whose in-use byte is exactly 1 released, through
// the link) and the word copy (counts, the dropped low bits, an overlap copied ascending).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// A byte range in guest memory; the name only labels failure messages.
struct Area {
    const char* name;
    u32 start, bytes;
};

// The ranges here and in kKept must not share a byte, because one must read zero after the reset
// and the other must keep its filler. Sizes are in bytes, so the one area counted in words is
// multiplied by 4.
const Area kCleared[] = {
    {"scene_vars_b", kSceneVarsB, kSceneVarsBBytes},
    {"scene_vars_a", kSceneVarsA, kSceneVarsABytes},
    {"player_record", kPlayerRecord, kPlayerRecordBytes},
    {"obj_fixed_96", kObjFixed96, kObjFixed96Bytes},
    {"layer records", kLayerRecord0, 3 * kLayerRecordBytes},
    {"second pool", kPoolP2.base, kPoolP2.bytes()},
    {"third pool", kPoolP3.base, kPoolP3.bytes()},
    {"main pool", kPoolMain.base, kPoolMain.bytes()},
    {"fourth pool", kPoolP4.base, kPoolP4.bytes()},
    {"effect pool", kPoolFx.base, kPoolFx.bytes()},
    {"small pool", kPoolSmall.base, kPoolSmall.bytes()},
    {"obj_fixed_64", kObjFixed64, 4 * kObjFixed64Words},
    {"stage_area_records", kStageAreaRecords, kStageAreaBytes},
    {"stage_slot_table", kStageSlotTable, kStageSlotBytes},
    {"message_state_a", kMessageStateA, 1},
    {"message_state_b", kMessageStateB, 1},
};

// Words just outside the cleared areas, and the areas the reset leaves alone.
const Area kKept[] = {
    {"before scene_vars_b", kSceneVarsB - 4, 4},
    {"after scene_vars_b", kSceneVarsB + kSceneVarsBBytes, 4},
    {"after scene_vars_a", kSceneVarsA + kSceneVarsABytes, 2},
    {"after player_record", kPlayerRecord + kPlayerRecordBytes, 4},
    {"after obj_fixed_96", kObjFixed96 + kObjFixed96Bytes, 4},
    {"after the layer records", kLayerRecord0 + 3 * kLayerRecordBytes, 4},
    {"after the second pool", kPoolP2.end(), 4},
    {"after obj_fixed_64", kObjFixed64 + 4 * kObjFixed64Words, 4},
    {"between the message bytes", kMessageStateA + 1, kMessageStateB - kMessageStateA - 1},
    {"after stage_area_records", kStageAreaRecords + kStageAreaBytes, 4},
    {"after stage_slot_table", kStageSlotTable + kStageSlotBytes, 4},
    {"obj_pool_screen", kPoolScreen.base, kPoolScreen.bytes()},
    {"spawn_list", kSpawnList, 256 * kSpawnEntryBytes},
    {"draw_list_counts", kDrawListCounts, kDrawLists},
};

// Both lists are filled with known bytes, the reset runs once with its two callees stood in, and
// each range is then compared whole, so one byte missed or one byte too many fails under the
// area's name.
TEST(SceneReset, EveryAreaClearedTheFadeNeutralAndNothingElseTouched)
{
    GameMachine g;
    // The two fillers differ from each other, from 0 and from the neutral level, so an uncleared
    // byte cannot pass for a cleared one.
    for (const Area& a : kCleared)
        g.put_bytes(a.start, std::string(a.bytes, '\xEE'));
    for (const Area& a : kKept)
        g.put_bytes(a.start, std::string(a.bytes, '\x3C'));
    // The recorder keeps a separate call list for each callee, which cannot show which came first;
    // both doubles therefore append to this one list.
    std::vector<std::string> order;
    g.record_calls(kMessageLinesClear, 0, 0, [&](CPUState*) { order.push_back("text lines"); });
    g.record_calls(kFadeReset, 0, kFadeNeutral, [&](CPUState*) { order.push_back("fade"); });
    ASSERT_EQ(g.call(kObjPoolsReset), End::Returned);
    for (const Area& a : kCleared) {
        std::string expected(a.bytes, '\0');
        // The three fade levels lie inside scene_vars_b, so that area is expected to be zero
        // except for three bytes at their offset.
        if (a.start == kSceneVarsB)
            expected.replace(kFadeLevels - kSceneVarsB, 3, 3, static_cast<char>(kFadeNeutral));
        EXPECT_EQ(g.bytes(a.start, a.bytes), expected) << a.name;
    }
    for (const Area& a : kKept)
        EXPECT_EQ(g.bytes(a.start, a.bytes), std::string(a.bytes, '\x3C')) << a.name;
    // The levels read 128 after step 1 cleared them: step 2 wrote them (the fade_reset double
    // writes nothing).
    EXPECT_EQ(order, (std::vector<std::string>{"text lines", "fade"}));
    ASSERT_EQ(g.calls_of(kMessageLinesClear).size(), 1u);
    // The return addresses pin the call sites. A MIPS jal returns 8 bytes past itself, so the
    // second call, returning to 0x80105BDC, sits at 0x80105BD4, exactly where the first one
    // returns.
    EXPECT_EQ(g.calls_of(kMessageLinesClear)[0].ra, 0x80105BD4u);
    ASSERT_EQ(g.calls_of(kFadeReset).size(), 1u);
    EXPECT_EQ(g.calls_of(kFadeReset)[0].ra, 0x80105BDCu);
    EXPECT_EQ(g.r[2], kFadeNeutral) << "v0 as fade_reset leaves it";
    // The frame is 24 bytes with ra at offset 16, which is kStack - 8. The word is still readable
    // after the return because popping the frame only moves the stack pointer.
    EXPECT_EQ(g.word(kStack - 24 + 16), kSentinel) << "ra kept in the frame";
}

// The real release runs here, so the test checks its effect on the records and on the spawn
// entries they link to.
TEST(SceneReset, PurgeReleasesOnlyRecordsInUseExactlyOnce)
{
    struct Slot {
        u32 index;
        u8 in_use;
        bool linked;
    };
    const Slot slots[] = {{0, 1, true}, {1, 2, true}, {2, 3, false}, {5, 255, true}, {6, 0, true}, {63, 1, false},
                          {40, 1, true}};
    GameMachine g;
    for (const Slot& s : slots) {
        const u32 record = record_of(kPoolMain, s.index);
        // The filler goes in first, since the in-use byte and the link word are then written over
        // it.
        g.put_bytes(record, std::string(96, '\x44'));
        put_byte(g, record, s.in_use);
        // Unlinked slots get an entry too, so the later check can show that a release without a
        // link leaves it at 0x80.
        const u32 entry = kSpawnList + s.index * kSpawnEntryBytes;
        g.put_bytes(entry, spawn_entry_bytes({0x80, 1, 2, 3, 4, 5}));
        g.put_word(record + kObjSpawnLink, s.linked ? entry : 0);
    }
    ASSERT_EQ(g.call(kObjPurgeMain), End::Returned);
    for (const Slot& s : slots) {
        const u32 record = record_of(kPoolMain, s.index);
        const u32 entry = kSpawnList + s.index * kSpawnEntryBytes;
        if (s.in_use == 1) {
            // A release zeroes bytes 0 to 5 and 7 to 11 and leaves byte 6 as it was, hence the
            // single 0x44 in the middle.
            EXPECT_EQ(g.bytes(record, 12), std::string(6, '\0') + "\x44" + std::string(5, '\0')) << s.index;
            EXPECT_EQ(byte_at(g, entry), s.linked ? kLinkSpawnAgain : 0x80) << s.index;
        } else {
            std::string kept(12, '\x44');
            kept[0] = static_cast<char>(s.in_use);
            // Only 8 bytes are compared because the link word, written above, takes up bytes 8 to
            // 11 and no longer holds the filler.
            EXPECT_EQ(g.bytes(record, 12).substr(0, 8), kept.substr(0, 8)) << s.index;
            EXPECT_EQ(byte_at(g, entry), 0x80) << s.index;
        }
        EXPECT_EQ(g.bytes(record + 12, 84), std::string(84, '\x44')) << s.index;
    }
    // s0-s2 and ra come back from the frame.
    EXPECT_EQ(g.word(kStack - 32 + 28), kSentinel);
}

// With the release stood in, nothing is freed, and the recorded arguments show which records the
// purge picks.
TEST(SceneReset, PurgeCallsTheReleaseForEachOrdinaryRecordInOrder)
{
    GameMachine g;
    g.record_calls(kObjFreeClearLink);
    ASSERT_EQ(g.call(kObjPurgeMain), End::Returned);
    EXPECT_TRUE(g.calls_of(kObjFreeClearLink).empty()) << "an empty pool calls nothing";
    // Marked out of order on purpose: the calls must come by ascending index, 2, 9, 63, with
    // record 4 passed over because its in-use byte is 2.
    for (u32 i : {9u, 2u, 63u})
        put_byte(g, record_of(kPoolMain, i), 1);
    put_byte(g, record_of(kPoolMain, 4), 2);
    g.forget_calls();
    ASSERT_EQ(g.call(kObjPurgeMain), End::Returned);
    const auto& calls = g.calls_of(kObjFreeClearLink);
    ASSERT_EQ(calls.size(), 3u);
    const u32 order[] = {2, 9, 63};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].a[0], record_of(kPoolMain, order[i])) << i;
        EXPECT_EQ(calls[i].ra, 0x80105C30u) << i;
    }
}

TEST(SceneReset, WordCopyMovesWholeWordsAscending)
{
    // The largest case ends at 0x80171C3C + 0x1E000 = 0x8018FC3C, below the source, so no case
    // overlaps.
    constexpr u32 kSource = 0x80190040, kDestination = 0x80171C3C;
    struct Case {
        u32 bytes;
        u32 words;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {0x1E000, 30720}};
    // The count is cut to whole words: 7 bytes copy one word, and 3 bytes copy none.
    for (const Case& c : cases) {
        GameMachine g;
        std::string source;
        // One word more than the count is prepared on both sides, so a pass too many would replace
        // the 0x99 guard with a different value.
        for (u32 i = 0; i < c.words + 1; ++i)
            source += le32(0xA0000000u + i * 0x01010101u);
        g.put_bytes(kSource, source);
        g.put_bytes(kDestination, std::string(4 * (c.words + 1), '\x99'));
        ASSERT_EQ(g.call(kWordCopy, {kDestination, kSource, c.bytes}), End::Returned) << c.bytes;
        EXPECT_EQ(g.bytes(kDestination, 4 * c.words), source.substr(0, 4 * c.words)) << c.bytes;
        EXPECT_EQ(g.word(kDestination + 4 * c.words), 0x99999999u) << c.bytes << ": one word past the count";
    }
}

TEST(SceneReset, WordCopyUpwardOverItsSourceRepeatsTheFirstWord)
{
    constexpr u32 kAt = 0x80190040;
    GameMachine g;
    g.put_bytes(kAt, le32(0x11111111) + le32(0x22222222) + le32(0x33333333) + le32(0x44444444) + le32(0x55555555));
    // The destination is one word above the source, so each of the four passes reads the word the
    // previous pass wrote. A copy that allowed for overlap would give 1, 1, 2, 3, 4 instead of
    // five equal words.
    ASSERT_EQ(g.call(kWordCopy, {kAt + 4, kAt, 16}), End::Returned);
    EXPECT_EQ(g.bytes(kAt, 20), le32(0x11111111) + le32(0x11111111) + le32(0x11111111) + le32(0x11111111) +
                                    le32(0x11111111));
}

// With loads untimed a word costs its pass (8 instructions less the load) and the call the
// entry and the exit once.
TEST(SceneReset, WordCopyCostsItsBlocks)
{
    constexpr Block kEntry{0x801061DC, 0x801061EC}, kPass{0x801061EC, 0x8010620C}, kExit{0x8010620C, 0x80106214};
    GameMachine g;
    g.time_loads(false);
    for (u32 words : {0u, 1u, 16u}) {
        // The call is made twice and the count read after the second, so the first serves as
        // warm-up.
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kWordCopy, {0x80190040, 0x80170000, 4 * words}), End::Returned);
        // Entry is 4 instructions, exit 2 and a pass 8 less its load, giving 6 + 7 per word: 6, 13
        // and 118 cycles for 0, 1 and 16 words.
        EXPECT_EQ(g.cycles(), instructions_of({kEntry, kExit}) + words * (instructions_of({kPass}) - 1)) << words;
    }
}

} // namespace
