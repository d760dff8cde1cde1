// The lock-on table: the recount emptying stale slots, the spawn's limit from the charge and
// its marker filed at the nearest target, the launch of one projectile per filed marker with
// the gauge paid once (never below 0), and the release of all markers with the lock counts of
// the targets still in use. The object pools are the real ones; nearest_target and the shot
// pose are recording doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Targets start at record 10 of the main pool, markers at record 0 of theirs. A marker's index is
// therefore also its place in the order in which free records are handed out.
u32 target(u32 i)
{
    return record_of(kPoolMain, 10 + i);
}
u32 marker(u32 i)
{
    return record_of(kPoolP3, i);
}

// The 48 bytes are two arrays of six 4-byte slots, targets and markers. The gauge and the live
// count are not reset here, so a test that checks them has to set them itself.
void clear_pools(GameMachine& g)
{
    for (const ObjPool* p : {&kPoolMain, &kPoolP2, &kPoolP3})
        g.put_bytes(p->base, std::string(p->bytes(), '\0'));
    g.put_bytes(kLockonCount, std::string(1, '\0'));
    g.put_bytes(kLockonTargets, std::string(48, '\0'));
}

// Writes the two words of a slot and nothing else. The table's count and the target's own lock
// count have to be set separately when a test needs them to agree.
void file(GameMachine& g, u32 slot, u32 m, u32 t)
{
    g.put_word(kLockonMarkers + 4 * slot, m);
    g.put_word(kLockonTargets + 4 * slot, t);
}

u32 marker_in(const GameMachine& g, u32 slot)
{
    return g.word(kLockonMarkers + 4 * slot);
}
u32 target_in(const GameMachine& g, u32 slot)
{
    return g.word(kLockonTargets + 4 * slot);
}

// Sets just the in-use byte and the kind; the other bytes of the record stay. A filed marker has
// kind 6.
void put_marker(GameMachine& g, u32 m, u8 in_use, u8 kind)
{
    put_byte(g, m + kObjInUse, in_use);
    put_byte(g, m + kObjKind, kind);
}

// A slot survives if its marker is in use and still of kind 6. Survivors are not moved together:
// marker 3 stays in slot 5 with empty slots before it, so code that walks the table must expect
// gaps.
TEST(PlayerLockon, TheRecountEmptiesStaleSlots)
{
    GameMachine g;
    clear_pools(g);
    put_marker(g, marker(0), 1, 6);
    put_marker(g, marker(1), 0, 6);   // freed by its own behaviour
    put_marker(g, marker(2), 1, 12);  // become another kind
    put_marker(g, marker(3), 1, 6);
    file(g, 0, marker(0), target(0));
    file(g, 1, marker(1), target(1));
    file(g, 3, marker(2), target(2));
    file(g, 5, marker(3), target(3));
    // Six slots cannot hold 9 markers, so the 2 expected below shows that the count is rebuilt
    // from the slots and not adjusted from its old value.
    put_byte(g, kLockonCount, 9);
    ASSERT_EQ(g.call(kPlayerLockonRecount), End::Returned);
    EXPECT_EQ(byte_at(g, kLockonCount), 2);
    const u32 markers[] = {marker(0), 0, 0, 0, 0, marker(3)};
    const u32 targets[] = {target(0), 0, 0, 0, 0, target(3)};
    for (u32 i = 0; i < kLockonSlots; ++i) {
        EXPECT_EQ(marker_in(g, i), markers[i]) << i;
        EXPECT_EQ(target_in(g, i), targets[i]) << i;
    }
}

// The rows fit a limit of charge / 10 - 3, at most 6, with a spawn allowed while the count is
// below it. Charge 39 gives 0 and never spawns, 40 gives 1, 89 gives 5, and 90 gives 6, where 255
// also ends.
TEST(PlayerLockon, TheSpawnLimitFromTheCharge)
{
    struct Case {
        u8 charge, count;
        bool spawns;
    } const cases[] = {
        {29, 0, false}, {30, 0, false}, {39, 0, false}, {40, 0, true},  {40, 1, false}, {49, 0, true},
        {50, 1, true},  {89, 4, true},  {89, 5, false}, {90, 5, true},  {255, 5, true}, {255, 6, false},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_pools(g);
        clear_player(g);
        put_byte(g, kP + kPlayerCharge, c.charge);
        put_byte(g, kLockonCount, c.count);
        // The first slots and the first records are filled alike, so the next free slot and the
        // next free record both have the index c.count.
        for (u32 i = 0; i < c.count; ++i) {
            put_marker(g, marker(i), 1, 6);
            file(g, i, marker(i), target(0));
        }
        put_byte(g, target(0) + kObjTargetCount, c.count);
        g.forget_calls();
        g.record_calls(kNearestTarget, 0, target(0));
        ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
        const std::string what = std::to_string(c.charge) + " with " + std::to_string(c.count);
        // At the limit nearest_target is not even asked, so the limit is tested before the search.
        EXPECT_EQ(g.calls_of(kNearestTarget).size(), c.spawns ? 1u : 0u) << what;
        EXPECT_EQ(byte_at(g, kLockonCount), c.count + (c.spawns ? 1 : 0)) << what;
        // With six markers there is no slot at index c.count, so slot 0 is checked instead and
        // must still hold marker 0. Otherwise the slot holds the new marker after a spawn, or 0
        // after a refusal: charge 89 with 5 leaves slot 5 empty.
        EXPECT_EQ(marker_in(g, c.count < kLockonSlots ? c.count : 0),
                  c.spawns ? marker(c.count) : c.count < kLockonSlots ? 0 : marker(0))
            << what;
    }
}

TEST(PlayerLockon, TheSpawnFilesAMarkerAtTheNearestTarget)
{
    GameMachine g;
    clear_pools(g);
    clear_player(g);
    put_byte(g, kP + kPlayerCharge, 255);
    // The coordinates are passed on as signed values: the halfword 0xFFF6 must arrive as -10 and
    // not as 65526.
    g.put_half(kP + kObjXPixel, 0xFFF6);  // -10
    g.put_half(kP + kObjYPixel, 300);
    // Slot 0 taken, slot 1 empty: the marker goes to slot 1; the third pool's first two records
    // are in use, so it is record 2.
    put_marker(g, marker(0), 1, 6);
    // In use but of another kind and not filed, this record makes the slot index (1) and the
    // record index (2) differ, so a mix-up of the two would be seen.
    put_marker(g, marker(1), 1, 9);
    file(g, 0, marker(0), target(1));
    put_byte(g, kLockonCount, 1);
    put_byte(g, target(0), 1);
    put_byte(g, target(0) + kObjTargetCount, 1);
    // The filler shows which bytes the spawn writes. Its first byte also lands on the in-use flag,
    // which has to be put back to 0 or the record would count as taken.
    g.put_bytes(marker(2), std::string(64, '\x44'));
    put_byte(g, marker(2), 0);
    g.record_calls(kNearestTarget, 0, target(0));
    ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
    const auto& calls = g.calls_of(kNearestTarget);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(static_cast<i32>(calls[0].a[0]), -10);
    EXPECT_EQ(calls[0].a[1], 300u);
    EXPECT_EQ(byte_at(g, kLockonCount), 2);
    EXPECT_EQ(byte_at(g, target(0) + kObjTargetCount), 2);
    EXPECT_EQ(marker_in(g, 1), marker(2));
    EXPECT_EQ(target_in(g, 1), target(0));
    EXPECT_EQ(byte_at(g, marker(2) + kObjInUse), 1);
    EXPECT_EQ(byte_at(g, marker(2) + kObjKind), 6);
    // The word at 28 keeps the marker's target. The word at 32 is cleared from the filler and
    // stays 0 until the launch stores the projectile's address there.
    EXPECT_EQ(g.word(marker(2) + 28), target(0));
    EXPECT_EQ(g.word(marker(2) + 32), 0u);
    EXPECT_EQ(byte_at(g, marker(2) + kObjParam), 0x44);  // the rest as it was

    // No target, or a full third pool: nothing changes.
    g.record_calls(kNearestTarget, 0, 0);
    ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
    EXPECT_EQ(byte_at(g, kLockonCount), 2);
    g.record_calls(kNearestTarget, 0, target(0));
    // With a target available again, it is now the lack of a free record that stops the spawn. The
    // lock count must not have been raised for a marker that was never made.
    for (u32 i = 0; i < kPoolP3.records; ++i)
        put_byte(g, marker(i), 1);
    ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
    EXPECT_EQ(byte_at(g, kLockonCount), 2);
    EXPECT_EQ(byte_at(g, target(0) + kObjTargetCount), 2);
    EXPECT_EQ(marker_in(g, 2), 0u);
}

// While the count lags behind a full table (released, not recounted), a spawn finds no empty
// slot: the search ends after the sixth and writes nothing past the table.
TEST(PlayerLockon, ASpawnIntoAFullTableStaysInsideIt)
{
    GameMachine g;
    clear_pools(g);
    clear_player(g);
    put_byte(g, kP + kPlayerCharge, 255);
    for (u32 i = 0; i < kLockonSlots; ++i) {
        put_marker(g, marker(i), 1, 6);
        file(g, i, marker(i), target(0));
    }
    // A count of 0 lets the spawn pass its limit although the six slots are taken.
    put_byte(g, kLockonCount, 0);
    // The marker array is 24 bytes long, so these are the 32 bytes right behind it, where a
    // seventh slot would be written.
    const std::string after_table = g.bytes(kLockonMarkers + 24, 32);
    g.record_calls(kNearestTarget, 0, target(1));
    ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
    EXPECT_EQ(g.bytes(kLockonMarkers + 24, 32), after_table);
    for (u32 i = 0; i < kLockonSlots; ++i)
        EXPECT_EQ(marker_in(g, i), marker(i)) << i;
    // The count goes up even though no slot took the marker; the recount later derives it from the
    // slots again.
    EXPECT_EQ(byte_at(g, kLockonCount), 1);
}

// One launch: the table and pool before it, then the returned v0, the gauge and the live count. v0
// is 1 if at least one projectile was launched, whatever their number.
struct Fire {
    const char* what;
    std::vector<u32> filled;  // slots with a marker
    u32 p2_taken;             // second-pool records in use from the first
    i16 gauge, cost;
    u8 v0;
    i16 gauge_after;
    u8 live_after;
};

// The price is twice the table's cost, taken once per launch: 1000 - 2 * 100 = 800 for one marker
// or six. From 150 it would be -50, so the gauge ends at 0. The live count rises by the
// projectiles made, from 3 to 9 with six markers. If none can be made, nothing is paid.
TEST(PlayerLockon, TheLaunch)
{
    const Fire cases[] = {
        {"no filled slot", {}, 0, 1000, 100, 0, 1000, 3},
        {"two markers", {1, 4}, 0, 1000, 100, 1, 800, 5},
        {"six markers pay once", {0, 1, 2, 3, 4, 5}, 0, 1000, 100, 1, 800, 9},
        {"a gauge below twice the cost ends at 0", {2}, 0, 150, 100, 1, 0, 4},
        {"exactly twice the cost", {2}, 0, 200, 100, 1, 0, 4},
        {"a full second pool launches nothing", {0, 3}, 32, 1000, 100, 0, 1000, 3},
        {"one record left: the first slot goes", {0, 3}, 31, 1000, 100, 1, 800, 4},
    };
    GameMachine g;
    g.record_calls(kPlayerShotPose);
    for (const Fire& c : cases) {
        clear_pools(g);
        clear_player(g);
        g.put_half(kP + kObjXPixel, 123);
        g.put_half(kP + kObjYPixel, 0xFF00);
        put_byte(g, kP + kObjFlip, 0x40);
        for (u32 i = 0; i < c.p2_taken; ++i)
            put_byte(g, record_of(kPoolP2, i), 1);
        for (const u32 s : c.filled) {
            // Marker, target and slot share one index, so a projectile given the wrong slot's
            // target would be noticed.
            put_marker(g, marker(s), 1, 6);
            file(g, s, marker(s), target(s));
        }
        put_byte(g, kLockonLiveCount, 3);
        g.put_half(kVariant8Gauge, static_cast<u16>(c.gauge));
        constexpr u32 kCosts = 0x801E0000;
        g.put_word(kVariantCostTablePtr, kCosts);
        g.put_bytes(kCosts, std::string(32, '\0'));
        // The cost is the halfword at byte 16 of the table. The rest of the table is zero, so
        // reading another entry would leave the gauge unpaid.
        g.put_half(kCosts + 16, static_cast<u16>(c.cost));
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerLockonFire, {kP}), End::Returned) << c.what;
        EXPECT_EQ(g.r[2], c.v0) << c.what;
        EXPECT_EQ(s16_at(g, kVariant8Gauge), c.gauge_after) << c.what;
        EXPECT_EQ(byte_at(g, kLockonLiveCount), c.live_after) << c.what;
        const auto& poses = g.calls_of(kPlayerShotPose);
        // The pose is set once for the whole launch and not at all when nothing was launched, so
        // the number of calls equals v0.
        ASSERT_EQ(poses.size(), c.v0) << c.what;
        if (!poses.empty()) {
            EXPECT_EQ(poses[0].a[0], kP) << c.what;
        }
        // Each launched slot's projectile, in slot order from the second pool's first free record.
        u32 next = c.p2_taken;
        for (const u32 s : c.filled) {
            // When the second pool has run out, the slot keeps its marker, and the marker's link
            // at 32 stays 0. With 31 records taken, slot 0 gets the last one and slot 3 ends here.
            if (next >= kPoolP2.records) {
                EXPECT_EQ(marker_in(g, s), marker(s)) << c.what << " slot " << s;
                EXPECT_EQ(g.word(marker(s) + 32), 0u) << c.what;
                continue;
            }
            const u32 p = record_of(kPoolP2, next++);
            EXPECT_EQ(marker_in(g, s), 0u) << c.what << " slot " << s;
            EXPECT_EQ(target_in(g, s), 0u) << c.what << " slot " << s;
            // The launch links the records both ways round: the marker points to its projectile at
            // 32, and the projectile takes over the target at 56. The slot itself is emptied.
            EXPECT_EQ(g.word(marker(s) + 32), p) << c.what;
            EXPECT_EQ(byte_at(g, p + kObjInUse), 1) << c.what;
            EXPECT_EQ(byte_at(g, p + kObjKind), 12) << c.what;
            EXPECT_EQ(byte_at(g, p + kObjFlip), 0x40) << c.what;
            EXPECT_EQ(g.half(p + kObjXPixel), 123) << c.what;
            EXPECT_EQ(g.half(p + kObjYPixel), 0xFF00) << c.what;
            EXPECT_EQ(g.word(p + 56), target(s)) << c.what;
            EXPECT_EQ(byte_at(g, marker(s) + kObjInUse), 1) << c.what;  // the marker is not freed
        }
    }
}

// Both entry points must give the same result. The lock count of a target in use drops once per
// marker, here from 2 to 0, while the target no longer in use keeps its 1.
TEST(PlayerLockon, TheReleaseOfAllMarkers)
{
    for (const u32 entry : {kPlayerLockonFreeAll, kPlayerLockonReset}) {
        GameMachine g;
        clear_pools(g);
        // Two markers at target 0 (in use), one at target 1 (no longer in use).
        put_byte(g, target(0), 1);
        put_byte(g, target(0) + kObjTargetCount, 2);
        put_byte(g, target(1) + kObjTargetCount, 1);
        for (const u32 s : {0u, 2u, 5u}) {
            put_marker(g, marker(s), 1, 6);
            put_byte(g, marker(s) + kObjState, 3);
        }
        file(g, 0, marker(0), target(0));
        file(g, 2, marker(2), target(1));
        file(g, 5, marker(5), target(0));
        put_byte(g, kLockonCount, 3);
        // The argument is no player record, and the expected results do not depend on it.
        ASSERT_EQ(g.call(entry, {0x1234}), End::Returned);
        EXPECT_EQ(byte_at(g, kLockonCount), 0) << entry;
        EXPECT_EQ(byte_at(g, target(0) + kObjTargetCount), 0) << entry;
        EXPECT_EQ(byte_at(g, target(1) + kObjTargetCount), 1) << entry;
        for (const u32 s : {0u, 2u, 5u}) {
            EXPECT_EQ(byte_at(g, marker(s) + kObjInUse), 0) << entry << " " << s;
            EXPECT_EQ(byte_at(g, marker(s) + kObjState), 0) << entry << " " << s;  // obj_free's header clear
            EXPECT_EQ(marker_in(g, s), marker(s)) << entry << " " << s;             // filed until the recount
        }
        // The release leaves the slots filled with markers that are no longer in use. The recount
        // then finds them stale and empties them, so the two calls together clear the table.
        ASSERT_EQ(g.call(kPlayerLockonRecount), End::Returned);
        for (u32 s = 0; s < kLockonSlots; ++s)
            EXPECT_EQ(marker_in(g, s), 0u) << entry << " " << s;
    }
}

// Untimed loads: the recount over an empty table runs its entry, six passes of the slot test
// and the slot step, and its end; a pass's loads are its marker word.
TEST(PlayerLockon, TheRecountCostsItsBlocks)
{
    GameMachine g;
    clear_pools(g);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerLockonRecount), End::Returned);
    // An empty slot skips the instructions from 0x801113DC up to 0x80111408, so they are left out
    // of the pass. The 1 taken off is the load of the marker word.
    const u64 pass = instructions_of({{0x801113D0, 0x801113DC}, {0x80111408, 0x80111418}}) - 1;
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerLockonRecount, 0x801113D0}, {0x80111418, 0x80111434}}) + 6 * pass);
}

TEST(PlayerLockon, TheLaunchResumedAtItsCallsReturns)
{
    // The runs cover two launches, a full pool, an empty table, and a pool with one record left
    // for two markers.
    struct Run {
        std::vector<u32> filled;
        u32 p2_taken;
    } const runs[] = {{{0, 3}, 0}, {{1}, 32}, {{}, 0}, {{2, 5}, 31}};
    GameMachine g;
    g.record_calls(kPlayerShotPose);
    const auto run = [&](size_t i) {
        clear_pools(g);
        clear_player(g);
        for (u32 k = 0; k < runs[i].p2_taken; ++k)
            put_byte(g, record_of(kPoolP2, k), 1);
        for (const u32 s : runs[i].filled) {
            put_marker(g, marker(s), 1, 6);
            file(g, s, marker(s), target(s));
        }
        g.put_half(kVariant8Gauge, 500);
        g.put_word(kVariantCostTablePtr, 0x801E0000);
        g.put_half(0x801E0010, 100);
        g.forget_calls();
        const End end = g.call(kPlayerLockonFire, {kP});
        // Besides v0, the table, the gauge and the stack pointer, the first 384 bytes of the
        // second pool are compared, so a projectile created twice or left half written there would
        // show.
        return std::to_string(static_cast<int>(end)) + " v0 " + std::to_string(g.r[2]) + " " +
               g.bytes(kLockonMarkers, 24) + g.bytes(kPoolP2.base, 96 * 4) + " gauge " +
               std::to_string(g.half(kVariant8Gauge)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x8011168C, 0x80111790}, std::size(runs), run), std::vector<u32>{});
}

TEST(PlayerLockon, TheSpawnAndTheReleaseResumedAtTheirCallsReturns)
{
    struct Run {
        u32 routine;
        u32 nearest;  // what nearest_target answers
        u32 p3_taken;
    } const runs[] = {{kPlayerLockonSpawn, 1, 0}, {kPlayerLockonSpawn, 0, 0}, {kPlayerLockonSpawn, 1, 64},
                      {kPlayerLockonFreeAll, 0, 0}, {kPlayerLockonReset, 0, 0}};
    GameMachine g;
    const auto run = [&](size_t i) {
        clear_pools(g);
        clear_player(g);
        put_byte(g, kP + kPlayerCharge, 200);
        for (u32 k = 0; k < runs[i].p3_taken; ++k)
            put_byte(g, marker(k), 1);
        // The spawn runs start from an empty table. The release runs need something to release:
        // two markers on target 0, whose lock count of 2 matches them.
        if (runs[i].routine != kPlayerLockonSpawn) {
            put_byte(g, target(0), 1);
            put_byte(g, target(0) + kObjTargetCount, 2);
            for (const u32 s : {1u, 4u}) {
                put_marker(g, marker(s), 1, 6);
                file(g, s, marker(s), target(0));
            }
        }
        g.forget_calls();
        // A spawn is answered with target 2, apart from the target 0 of the release runs, and both
        // lock counts go into the string below.
        g.record_calls(kNearestTarget, 0, runs[i].nearest != 0 ? target(2) : 0);
        const End end = g.call(runs[i].routine, {kP});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kLockonCount, 1) + g.bytes(kLockonTargets, 48) +
               g.bytes(marker(0), 64 * 6) + " lock " + std::to_string(byte_at(g, target(0) + kObjTargetCount)) +
               " " + std::to_string(byte_at(g, target(2) + kObjTargetCount)) + " sp " + std::to_string(g.r[29]);
    };
    // The addresses belong to different routines, so a given run passes through just those on its
    // own path.
    EXPECT_EQ(check_resumes(g, {0x801115AC, 0x801115BC, 0x801114A0, 0x8011144C}, std::size(runs), run),
              std::vector<u32>{});
}

} // namespace
