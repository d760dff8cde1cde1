// The pickups' collection effects, each through the behaviours' runner with the real player
// standing on the pickup (or walking into it): the life refills and their cap at 40, the
// selection refills with the current entry, the wasted refill, the fallback to the lowest
// available entry and entry 0, the signed level and the cap that clears byte +2, the lives
// raised to 9 at most, the fills of entries 1-9, the sounds by amount, and which pickups stay
// when nothing takes them; then `selection_refill` on its own with its resume points. The
// expected tables are worked out from the routines' rules by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kV0 = 2;  // the result register

constexpr u8 kLifeSmall = 0, kLifeLarge = 1, kLevelSmall = 2, kLevelLarge = 3, kLivesUp = 4, kLevelsFull = 5,
             kAllFull = 6;

struct Entry {
    u8 available, fraction;
    i8 level;
};
using Table = std::vector<Entry>;  // ten entries

// Every entry available, entry i at level 20 + i with byte +2 0x50 + i.
Table base_table()
{
    Table t;
    for (u8 i = 0; i < kSelectionEntries; ++i)
        t.push_back({1, static_cast<u8>(0x50 + i), static_cast<i8>(20 + i)});
    return t;
}

void put_table(GameMachine& g, const Table& t)
{
    for (u32 i = 0; i < t.size(); ++i) {
        const u32 at = kVariantRecords + kVariantRecordBytes * i;
        put_byte(g, at + kVariantAvailable, t[i].available);
        put_byte(g, at + kSelectionFraction, t[i].fraction);
        put_byte(g, at + kSelectionLevel, static_cast<u8>(t[i].level));
    }
}

std::string text_of(const Table& t)
{
    std::string s;
    for (const Entry& e : t)
        s += std::to_string(e.available) + "/" + std::to_string(e.fraction) + "/" + std::to_string(e.level) + " ";
    return s;
}

Table table_in(const GameMachine& g)
{
    Table t;
    for (u32 i = 0; i < kSelectionEntries; ++i) {
        const u32 at = kVariantRecords + kVariantRecordBytes * i;
        t.push_back({byte_at(g, at + kVariantAvailable), byte_at(g, at + kSelectionFraction),
                     static_cast<i8>(byte_at(g, at + kSelectionLevel))});
    }
    return t;
}

struct Change {
    u32 entry;
    i8 level;
    bool fraction_cleared;
};

struct Flags {
    u8 bigger = 0, full_life = 0, any_entry = 0;
};

struct EffectCase {
    const char* name;
    u8 variant;
    u8 life;
    Flags flags;
    u8 index;
    std::vector<std::pair<u32, Entry>> entries;  // over the base table
    u8 lives;
    // What the frame of the touch leaves.
    bool collected;
    std::vector<u32> sounds;
    u8 life_after;
    std::vector<Change> changes;
    u8 lives_after;
};

const EffectCase kEffects[] = {
    {"life 38 + 4 capped at 40", kLifeSmall, 38, {}, 1, {}, 3, true, {kSfxLifeSmall}, 40, {}, 3},
    {"life 20 + 6 with the bigger amounts", kLifeSmall, 20, {.bigger = 1}, 1, {}, 3, true, {kSfxLifeSmall}, 26, {}, 3},
    {"life 39 + 18 capped at 40", kLifeLarge, 39, {.bigger = 1}, 1, {}, 3, true, {kSfxLifeLarge}, 40, {}, 3},
    {"life 10 + 12", kLifeLarge, 10, {}, 1, {}, 3, true, {kSfxLifeLarge}, 22, {}, 3},
    {"full life, no refill flag: taken for nothing", kLifeSmall, 40, {}, 3, {}, 3, true, {kSfxLifeSmall}, 40, {}, 3},
    {"full life, large, no refill flag", kLifeLarge, 40, {.any_entry = 1}, 3, {}, 3, true, {kSfxLifeLarge}, 40, {}, 3},
    {"full life with the flag: entry 3 at 30 takes 4",
     kLifeSmall,
     40,
     {.full_life = 1},
     3,
     {{3, {1, 0x53, 30}}},
     3,
     true,
     {kSfxLevelSmall},
     40,
     {{3, 34, false}},
     3},
    {"full life with the flag, index 0: nothing refilled",
     kLifeLarge,
     40,
     {.full_life = 1},
     0,
     {},
     3,
     true,
     {kSfxLevelLarge},
     40,
     {},
     3},
    {"level pickup at index 0 without the any-entry flag stays", kLevelSmall, 30, {}, 0, {}, 3, false, {}, 30, {}, 3},
    {"level pickup at index 0 with the flag: entry 0 takes it",
     kLevelSmall,
     30,
     {.any_entry = 1},
     0,
     {{0, {0, 0x50, 10}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {{0, 14, false}},
     3},
    {"current entry full, no flag: wasted",
     kLevelSmall,
     30,
     {},
     5,
     {{5, {1, 0x55, 40}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {},
     3},
    {"current entry full, flag: the lower of two at 10",
     kLevelLarge,
     30,
     {.any_entry = 1},
     7,
     {{7, {1, 0x57, 40}},
      {1, {1, 0x51, 40}},
      {2, {1, 0x52, 10}},
      {3, {0, 0x53, 5}},
      {4, {1, 0x54, 40}},
      {5, {1, 0x55, 10}},
      {6, {1, 0x56, 40}},
      {8, {1, 0x58, 40}},
      {9, {1, 0x59, 40}}},
     3,
     true,
     {kSfxLevelLarge},
     30,
     {{2, 22, false}},
     3},
    {"current entry full, flag, none lower: entry 0 capped",
     kLevelLarge,
     30,
     {.any_entry = 1},
     7,
     {{0, {0, 0x50, 38}},
      {1, {1, 0x51, 40}},
      {2, {0, 0x52, 3}},
      {3, {1, 0x53, 40}},
      {4, {1, 0x54, 40}},
      {5, {1, 0x55, 40}},
      {6, {1, 0x56, 40}},
      {7, {1, 0x57, 40}},
      {8, {1, 0x58, 40}},
      {9, {1, 0x59, 40}}},
     3,
     true,
     {kSfxLevelLarge},
     30,
     {{0, 40, true}},
     3},
    {"36 + 4 fills it and clears byte +2",
     kLevelSmall,
     30,
     {},
     4,
     {{4, {1, 0x54, 36}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {{4, 40, true}},
     3},
    {"30 + 4 leaves byte +2",
     kLevelSmall,
     30,
     {},
     4,
     {{4, {1, 0x54, 30}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {{4, 34, false}},
     3},
    {"38 + 18 capped",
     kLevelLarge,
     30,
     {.bigger = 1},
     4,
     {{4, {1, 0x54, 38}}},
     3,
     true,
     {kSfxLevelLarge},
     30,
     {{4, 40, true}},
     3},
    {"20 + 6 with the bigger amounts",
     kLevelSmall,
     30,
     {.bigger = 1},
     4,
     {{4, {1, 0x54, 20}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {{4, 26, false}},
     3},
    {"a negative level takes the amount and stays below 40",
     kLevelSmall,
     30,
     {},
     4,
     {{4, {1, 0x54, -56}}},
     3,
     true,
     {kSfxLevelSmall},
     30,
     {{4, -52, false}},
     3},
    {"lives 3 + 1", kLivesUp, 30, {}, 1, {}, 3, true, {kSfxLifeUp}, 30, {}, 4},
    {"lives 9 stay 9", kLivesUp, 30, {}, 1, {}, 9, true, {kSfxLifeUp}, 30, {}, 9},
    {"lives 255 wrap to 0", kLivesUp, 30, {}, 1, {}, 255, true, {kSfxLifeUp}, 30, {}, 0},
    {"entries 1, 3 and 9 filled",
     kLevelsFull,
     30,
     {},
     1,
     {{1, {1, 0x51, 2}},
      {2, {0, 0x52, 2}},
      {3, {1, 0x53, 2}},
      {4, {0, 0x54, 2}},
      {5, {0, 0x55, 2}},
      {6, {0, 0x56, 2}},
      {7, {0, 0x57, 2}},
      {8, {0, 0x58, 2}},
      {9, {1, 0x59, 2}}},
     3,
     true,
     {kSfxLevelsFull},
     30,
     {{1, 40, true}, {3, 40, true}, {9, 40, true}},
     3},
    {"all full from a life above 40",
     kAllFull,
     45,
     {},
     1,
     {{1, {0, 0x51, 2}},
      {2, {0, 0x52, 2}},
      {3, {0, 0x53, 2}},
      {4, {0, 0x54, 2}},
      {5, {1, 0x55, 2}},
      {6, {0, 0x56, 2}},
      {7, {0, 0x57, 2}},
      {8, {0, 0x58, 2}},
      {9, {0, 0x59, 2}}},
     3,
     true,
     {kSfxLevelsFull},
     40,
     {{5, 40, true}},
     3},
};

TEST(PickupBehaviour, CollectionEffectsAsEachVariantGivesThem)
{
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE(c.name);
        ItemStage s(true, 100);
        Table t = base_table();
        for (const auto& [i, e] : c.entries)
            t[i] = e;
        put_table(s.g, t);
        put_byte(s.g, kSelectedVariant, c.index);
        put_byte(s.g, kBiggerRefills, c.flags.bigger);
        put_byte(s.g, kFullLifeRefills, c.flags.full_life);
        put_byte(s.g, kRefillAnyEntry, c.flags.any_entry);
        put_byte(s.g, kLivesByte, c.lives);
        const u32 rec = s.pickup(c.variant, 100, kItemRestY, 0, true);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        put_byte(s.g, kPlayerLife, c.life);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), c.collected ? 0 : 1);
        EXPECT_EQ(s.sounds(), c.sounds);
        EXPECT_EQ(byte_at(s.g, kPlayerLife), c.life_after);
        EXPECT_EQ(byte_at(s.g, kLivesByte), c.lives_after);
        Table want = t;
        for (const Change& ch : c.changes) {
            want[ch.entry].level = ch.level;
            if (ch.fraction_cleared)
                want[ch.entry].fraction = 0;
        }
        EXPECT_EQ(text_of(table_in(s.g)), text_of(want));
        EXPECT_EQ(byte_at(s.g, kSpawnByte), 1) << "a collected pickup's spawn entry stays marked";
    }
}

// The player walks right from x 64 into two pickups resting on the floor; each is taken on the
// first frame its hitbox overlaps the player's (the player's centre one pixel behind its x when
// it faces right; the half widths 6 and 4): the small one lifts the life from 30 to 34, the
// large one to 40 (46 capped).
TEST(PickupBehaviour, APlayerWalkingIntoPickupsCollectsEachOnTheFrameItsHitboxMeetsThem)
{
    ItemStage s(true, kStageStartX);
    put_byte(s.g, kPlayerLife, 30);
    const u32 small = s.pickup(kLifeSmall, 100, kItemRestY, 0, true);
    const u32 large = s.pickup(kLifeLarge, 140, kItemRestY, 0, true);
    s.run.watch(kPlayerRecord, {kFieldX});
    s.run.watch(small, {kFieldInUse});
    s.run.watch(large, {kFieldInUse});
    ASSERT_TRUE(s.run.run({{90, kPadRight}})) << s.run.failure();
    const auto touch = [&](i32 x) {
        const std::vector<i64> px = s.run.series(kPlayerRecord, "x");
        for (u32 f = 1; f < px.size(); ++f)
            if (std::abs(px[f] - 1 - x) <= kStageBoxHalfWidth + kItemBoxHalf)
                return f;
        return 0u;
    };
    const u32 at_small = touch(100), at_large = touch(140);
    ASSERT_NE(at_small, 0u);
    ASSERT_NE(at_large, 0u);
    EXPECT_EQ(s.run.changes(small, "in_use"), (Changes{{0, 1}, {at_small, 0}}));
    EXPECT_EQ(s.run.changes(large, "in_use"), (Changes{{0, 1}, {at_large, 0}}));
    EXPECT_EQ(s.item_sounds(),
              (std::vector<Heard>{{at_small, {kSfxLifeSmall, 0, 0, 0}}, {at_large, {kSfxLifeLarge, 0, 0, 0}}}));
    EXPECT_EQ(byte_at(s.g, kPlayerLife), 40);
}

// ---- selection_refill on its own: a1 the amount, v0 whether the pickup is taken ----

struct RefillCase {
    const char* name;
    u8 index, any_entry, amount;
    std::vector<std::pair<u32, Entry>> entries;
    u32 taken;
    std::vector<Change> changes;
};

const RefillCase kRefills[] = {
    {"index 0, no flag", 0, 0, 4, {}, 0, {}},
    {"index 0, flag: entry 0", 0, 1, 4, {}, 1, {{0, 24, false}}},
    {"current below 40", 6, 0, 6, {}, 1, {{6, 36, false}}},
    {"current filled", 6, 0, 18, {}, 1, {{6, 40, true}}},
    {"current full, no flag", 6, 0, 4, {{6, {1, 0x56, 40}}}, 1, {}},
    {"current full, flag: the lowest available",
     6, 1, 4,
     {{6, {1, 0x56, 40}}, {1, {0, 0x51, 1}}, {3, {1, 0x53, 12}}, {8, {1, 0x58, 11}}, {9, {1, 0x59, 11}}},
     1,
     {{8, 15, false}}},
    {"current full, flag, the last entry lowest", 2, 1, 12,
     {{2, {1, 0x52, 40}}, {9, {1, 0x59, -3}}}, 1, {{9, 9, false}}},
};

TEST(PickupBehaviour, SelectionRefillPicksItsTargetAndItsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        const RefillCase& c = kRefills[i];
        Table t = base_table();
        // No entry of 1-9 below the current one's level unless the case puts one there.
        for (u32 e = 1; e < kSelectionEntries; ++e)
            t[e].level = 30;
        for (const auto& [e, v] : c.entries)
            t[e] = v;
        put_table(g, t);
        put_byte(g, kSelectedVariant, c.index);
        put_byte(g, kRefillAnyEntry, c.any_entry);
        EXPECT_EQ(g.call(kSelectionRefill, {0xDEADBEEF, c.amount}), End::Returned);
        Table want = t;
        for (const Change& ch : c.changes) {
            want[ch.entry].level = ch.level;
            if (ch.fraction_cleared)
                want[ch.entry].fraction = 0;
        }
        EXPECT_EQ(g.r[kV0], c.taken) << c.name;
        EXPECT_EQ(text_of(table_in(g)), text_of(want)) << c.name;
        return std::to_string(g.r[kV0]) + text_of(table_in(g));
    };
    const std::vector<u32> starts = {0x80129098, 0x801290AC, 0x801290B8, 0x801290D4, 0x801290F4,
                                     0x801290FC, 0x80129110, 0x8012914C, 0x80129168};
    EXPECT_EQ(check_resumes(g, starts, std::size(kRefills), run), std::vector<u32>{});
}

// The levels-full loop in guest cycles, entered at its own entry and at the word in the touch
// branch's delay slot (40 into a0 first), in the pickup's frame (s0 at +16, ra at +20), the sound
// and the free stood in (at no cost), loads untimed: the first entry (1), nine passes of the
// head (6, the available byte loaded), the fill when available (6) and the step (4), the sound
// and the free's calls (4), the end (5, two loads); every available entry of 1-9 at 40 with
// byte +2 cleared.
TEST(PickupBehaviour, TheLevelsFullLoopsPassesCostTheirBlocks)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kSfxPlay);
    g.record_calls(kObjFree);
    const u32 pickup = record_of(kPoolMain, 29);
    for (u32 entry : {kPickupLevelsFullLoop, kPickupLevelsFullSlot})
        for (u32 mask : {0x000u, 0x3FEu, 0x20Au}) {
            SCOPED_TRACE(testing::Message() << std::hex << entry << " " << mask);
            Table t = base_table();
            for (u32 e = 0; e < kSelectionEntries; ++e)
                t[e].available = (mask >> e) & 1;
            for (int warm = 0; warm < 2; ++warm) {
                g.forget_calls();
                put_table(g, t);
                g.put_word(kStack + 16, 0x5A5A0016);
                g.put_word(kStack + 20, kSentinel);
                g.r[kS0] = pickup;
                ASSERT_EQ(g.call(entry, {kLevelFull}), End::Returned);
            }
            u32 available = 0;
            Table want = t;
            for (u32 e = 1; e < kSelectionEntries; ++e)
                if (t[e].available != 0) {
                    ++available;
                    want[e].level = kLevelFull;
                    want[e].fraction = 0;
                }
            EXPECT_EQ(g.cycles(),
                      (entry == kPickupLevelsFullSlot ? 1u : 0u) + 1 + 9 * ((6 - 1) + 4) + available * 6 + 4 + (5 - 2));
            EXPECT_EQ(text_of(table_in(g)), text_of(want));
            ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kSfxLevelsFull);
            ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], pickup);
            EXPECT_EQ(g.r[29], kStack + 24);
        }
}

// The all-full pickup's frame in guest cycles, its callees stood in (at no cost; the touch
// answering 1), loads untimed: the frame and the fall (5), the touch (2) and its test (2), the
// life to 40 and the loop's start (4), nine passes of the head (6, one load), the fill (6) and the
// step (4), the sound (2), the free (2), the end (5, two loads).
TEST(PickupBehaviour, TheAllFullPickupsLoopPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 callee : {kPickupFallStep, kSfxPlay, kObjFree})
        g.record_calls(callee);
    g.record_calls(kPickupTouchPlayer, 0, 1);
    const u32 pickup = record_of(kPoolMain, 30);
    for (u32 mask : {0x3FFu, 0x004u}) {
        SCOPED_TRACE(mask);
        Table t = base_table();
        for (u32 e = 0; e < kSelectionEntries; ++e)
            t[e].available = (mask >> e) & 1;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_table(g, t);
            put_byte(g, kPlayerLife, 12);
            ASSERT_EQ(g.call(kPickupAllFull, {pickup}), End::Returned);
        }
        u32 available = 0;
        for (u32 e = 1; e < kSelectionEntries; ++e)
            available += t[e].available;
        EXPECT_EQ(g.cycles(), 5u + 2 + 2 + 4 + 9 * ((6 - 1) + 4) + available * 6 + 2 + 2 + (5 - 2));
        EXPECT_EQ(byte_at(g, kPlayerLife), kLifeFull);
        ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], pickup);
    }
}

// The refill's search for the lowest available entry in guest cycles (the current entry full,
// the any-entry flag set), loads untimed: the frame and the two bytes (5, two loads), their test
// (5), the current entry's level (11, two loads), the flag (5, one load), the search's start (3);
// an entry: its record and available byte (7, one load), and available its level's test (5, one
// load) and, lower than the lowest yet, its keeping (3); the count's step and test (2 + 2); the
// lowest's level (3, one load), the add and its read back (7, one load), 40 and more held at 40
// (8), the result (1) and the return (3).
TEST(PickupBehaviour, TheRefillsSearchPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<u32, Entry>> entries;
        u8 amount;
    } const cases[] = {
        {"the lowest of three", {{3, {1, 0x53, 12}}, {8, {1, 0x58, 11}}, {9, {1, 0x59, 11}}}, 4},
        {"none lower: entry 0 filled", {}, 30},
        {"some not available", {{1, {0, 0x51, 1}}, {2, {0, 0x52, 2}}, {7, {1, 0x57, 39}}}, 1},
    };
    GameMachine g;
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t = base_table();
        for (u32 e = 0; e < kSelectionEntries; ++e)
            t[e].level = e == 0 ? 38 : 40;
        t[6].level = 40;
        for (const auto& [e, v] : c.entries)
            t[e] = v;
        for (int warm = 0; warm < 2; ++warm) {
            put_table(g, t);
            put_byte(g, kSelectedVariant, 6);
            put_byte(g, kRefillAnyEntry, 1);
            ASSERT_EQ(g.call(kSelectionRefill, {0, c.amount}), End::Returned);
        }
        u64 want = (5 - 2) + 5 + (11 - 2) + (5 - 1) + 3;
        i32 lowest = kLevelFull;
        u32 target = 0;
        for (u32 e = 1; e < kSelectionEntries; ++e) {
            want += 7 - 1;
            if (t[e].available != 0) {
                want += 5 - 1;
                if (t[e].level < lowest) {
                    want += 3;
                    lowest = t[e].level;
                    target = e;
                }
            }
            want += 2 + 2;
        }
        const i32 after = static_cast<i8>(static_cast<u8>(t[target].level + c.amount));
        want += (3 - 1) + (7 - 1) + (after >= kLevelFull ? 8 : 0) + 1 + 3;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], 1u);
        EXPECT_EQ(static_cast<i8>(byte_at(g, kVariantRecords + kVariantRecordBytes * target + kSelectionLevel)),
                  std::min<i32>(after, kLevelFull));
    }
}

// The two delay-slot words of the life pickups entered alone in their frame (s0 at +16, ra at
// +20): the small one's (the refill's call) frees the pickup, the large one's (the touch's)
// takes the touch's answer in v0 on as the frame after the touch does.
TEST(PickupBehaviour, TheLifePickupsDelaySlotWordsGoOnAsTheGuestWould)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.record_calls(kObjFree);
    g.record_calls(kPickupRefillLife);
    const u32 pickup = record_of(kPoolMain, 31);
    const auto enter = [&](u32 entry, u32 v0) {
        g.forget_calls();
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[kS0] = pickup;
        g.r[kV0] = v0;
        EXPECT_EQ(g.call(entry, {0x77}), End::Returned);
        EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
        EXPECT_EQ(g.r[29], kStack + 24);
    };
    enter(kPickupLifeSmallSlot, 0);
    ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], pickup);
    EXPECT_TRUE(g.calls_of(kPickupRefillLife).empty());
    // Not touched: nothing; touched: the refill of 12 (18 with the bigger amounts), then the free.
    for (u8 bigger : {0, 1}) {
        put_byte(g, kBiggerRefills, bigger);
        enter(kPickupLifeLargeSlot, 0);
        EXPECT_TRUE(g.calls_of(kPickupRefillLife).empty());
        EXPECT_TRUE(g.calls_of(kObjFree).empty());
        enter(kPickupLifeLargeSlot, 1);
        ASSERT_EQ(g.calls_of(kPickupRefillLife).size(), 1u);
        EXPECT_EQ(g.calls_of(kPickupRefillLife)[0].a[0], pickup);
        EXPECT_EQ(g.calls_of(kPickupRefillLife)[0].a[1], bigger != 0 ? 18u : 12u);
        ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
    }
}

} // namespace
} // namespace gametest
