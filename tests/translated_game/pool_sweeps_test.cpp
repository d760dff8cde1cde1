// The pool sweeps and the proximity test: the kind sweep frees exactly the in-use records of
// the kind through obj_free, in address order, over the pool the descriptor table names; the
// second-pool sweeps test every record taking part and report every overlap (the hit tests
// stood in, answering per record); the proximity test passes within the ranges, both bounds
// included, across the 16-bit wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kA1 = 5;

TEST(PoolSweeps, TheProximityTestIncludesItsBounds)
{
    struct Case {
        u16 ax, ay, bx, by;
        u32 rx, ry, near;
    } cases[] = {
        {10, 10, 10, 10, 0, 0, 1},     {11, 10, 10, 10, 0, 0, 0},     {10, 10, 10, 11, 0, 0, 0},
        {92, 50, 100, 50, 8, 0, 1},    {108, 50, 100, 50, 8, 0, 1},   {91, 50, 100, 50, 8, 0, 0},
        {109, 50, 100, 50, 8, 0, 0},   {100, 42, 100, 50, 0, 8, 1},   {100, 59, 100, 50, 0, 8, 0},
        {2, 0, 0xFFFE, 0, 4, 0, 1},    {0xFFFE, 0, 2, 0, 4, 0, 1},    {2, 0, 0xFFFD, 0, 4, 0, 0},
        {100, 50, 100, 50, 0x10000, 0, 1},  // only the low halves of the ranges count
        {101, 50, 100, 50, 0x10000, 0, 0},
    };
    GameMachine g;
    const u32 a = record_of(kPoolMain, 0), b = record_of(kPoolMain, 1);
    for (const Case& c : cases) {
        g.put_half(a + kObjXPixel, c.ax);
        g.put_half(a + kObjYPixel, c.ay);
        g.put_half(b + kObjXPixel, c.bx);
        g.put_half(b + kObjYPixel, c.by);
        ASSERT_EQ(g.call(kObjNear, {a, b, c.rx, c.ry}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.near) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    }
}

TEST(PoolSweeps, TheKindSweepFreesTheInUseRecordsOfTheKind)
{
    // Pool 2 of the table: 5 records of 40 bytes at a place of the test's.
    constexpr u32 kArea = 0x800A2000, kSize = 40, kCount = 5;
    struct Record {
        u8 in_use, kind;
    };
    struct Case {
        const char* name;
        u8 count;
        std::vector<Record> records;
        u32 kind;
        std::vector<u32> freed;  // indices
    } cases[] = {
        {"in use and of the kind", kCount, {{1, 9}, {0, 9}, {1, 8}, {2, 9}, {1, 9}}, 9, {0, 3, 4}},
        {"the kind's low byte", kCount, {{1, 9}, {1, 9}, {1, 8}, {1, 9}, {1, 9}}, 0x108, {2}},
        {"a count of 0", 0, {{1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}}, 9, {}},
        {"a count short of the records", 2, {{1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}}, 9, {0, 1}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.put_word(kPoolDescTable + 4 * 2, kArea);
        put_byte(g, kPoolDescSizes + 2, kSize);
        put_byte(g, kPoolDescCounts + 2, c.count);
        g.put_word(kPoolDescTable + 4 * 1, kPoolMain.base);  // another pool, not visited
        put_byte(g, kPoolDescCounts + 1, 64);
        for (u32 i = 0; i < kCount; ++i) {
            g.put_bytes(kArea + kSize * i, std::string(kSize, '\x21'));
            put_byte(g, kArea + kSize * i + kObjInUse, c.records[i].in_use);
            put_byte(g, kArea + kSize * i + kObjKind, c.records[i].kind);
        }
        const std::string before = g.bytes(kArea, kSize * kCount);
        ASSERT_EQ(g.call(kPoolFreeKind, {0x302, c.kind}), End::Returned) << c.name;
        EXPECT_EQ(g.r[kV0], 0u) << c.name;
        std::vector<u32> freed;
        for (const auto& d : g.m.calls_to(kObjFree))
            freed.push_back((d.a[0] - kArea) / kSize);
        EXPECT_EQ(freed, c.freed) << c.name;
        std::string expected = before;
        for (u32 i : c.freed)
            for (u32 at : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u})
                expected[kSize * i + at] = 0;
        EXPECT_EQ(g.bytes(kArea, kSize * kCount), expected) << c.name;
    }
}

// The second pool with a few records in use, the hit tests stood in: hitbox_overlap answers 1
// for the records in `overlapping`, obj_apply_damage the record's entry in `damage`.
struct Sweep {
    const char* name;
    std::vector<u32> in_use, locked, overlapping, repelling;  // record indices
    std::vector<std::pair<u32, u32>> damage;                  // record, result (its low byte counts)
};

u32 p2(u32 i)
{
    return record_of(kPoolP2, i);
}

void put_sweep(GameMachine& g, const Sweep& s)
{
    for (u32 i = 0; i < kPoolP2.records; ++i) {
        put_byte(g, p2(i) + kObjInUse, 0);
        put_byte(g, p2(i) + kObjHitLock, 0);
        put_byte(g, p2(i) + kObjKind, 4);
        put_byte(g, p2(i) + kObjDamageClass, static_cast<u8>(i + 100));
    }
    for (u32 i : s.in_use)
        put_byte(g, p2(i) + kObjInUse, 1);
    for (u32 i : s.locked)
        put_byte(g, p2(i) + kObjHitLock, 1);
    for (u32 i : s.repelling)
        put_byte(g, p2(i) + kObjKind, kKindRepelling);
    const std::set<u32> overlapping(s.overlapping.begin(), s.overlapping.end());
    g.record_calls(kHitboxOverlap, 0, 0, [overlapping](CPUState* ctx) {
        ctx->gpr[2] = overlapping.count((ctx->gpr[kA1] - kPoolP2.base) / kPoolP2.record_bytes) ? 1 : 0;
    });
    const auto damage = s.damage;
    g.record_calls(kObjApplyDamage, 0, 0, [damage](CPUState* ctx) {
        // a1 is the attack kind, 100 + the record's index.
        for (const auto& [i, result] : damage)
            if (ctx->gpr[kA1] == 100 + i)
                ctx->gpr[2] = result;
    });
    g.record_calls(kHitSourceUpdate);
}

TEST(PoolSweeps, TheSecondPoolSweepsReportEveryOverlap)
{
    const u32 a = record_of(kPoolMain, 3);
    const Sweep sweeps[] = {
        {"none overlaps", {0, 5, 31}, {}, {}, {}, {}},
        {"two overlap", {0, 5, 31}, {}, {5, 31}, {}, {{5, 2}, {31, 0x104}}},
        {"locked and free records are skipped", {0, 5}, {5}, {0, 5, 7}, {}, {{0, 1}, {5, 1}, {7, 1}}},
        {"damage 0 reports nothing but counts", {3, 4}, {}, {3, 4}, {}, {{3, 0}, {4, 0x100}}},
        {"a repelling kind takes no damage", {3, 4}, {}, {3, 4}, {4}, {{3, 6}, {4, 6}}},
    };
    for (const Sweep& s : sweeps)
        for (bool repel : {true, false}) {
            GameMachine g;
            put_sweep(g, s);
            ASSERT_EQ(g.call(repel ? kP2HitSweepRepel : kP2HitSweep, {a}), End::Returned) << s.name;
            // Every record taking part tested, in order, with A first.
            std::vector<u32> tested;
            for (u32 i = 0; i < kPoolP2.records; ++i) {
                const bool in_use = std::count(s.in_use.begin(), s.in_use.end(), i) > 0;
                const bool locked = std::count(s.locked.begin(), s.locked.end(), i) > 0;
                if (in_use && !locked)
                    tested.push_back(p2(i));
            }
            std::vector<u32> seen;
            for (const auto& call : g.calls_of(kHitboxOverlap)) {
                EXPECT_EQ(call.a[0], a) << s.name;
                seen.push_back(call.a[1]);
            }
            EXPECT_EQ(seen, tested) << s.name;
            // The reports the description gives, in order.
            std::vector<std::array<u32, 3>> reports, damaged;
            bool any = false;
            for (u32 r : tested) {
                const u32 i = (r - kPoolP2.base) / kPoolP2.record_bytes;
                if (!std::count(s.overlapping.begin(), s.overlapping.end(), i))
                    continue;
                any = true;
                const bool repelling = std::count(s.repelling.begin(), s.repelling.end(), i) > 0;
                if (repel || repelling) {
                    reports.push_back({a, r, kHitRepelled});
                    continue;
                }
                u32 result = 0;
                for (const auto& [j, v] : s.damage)
                    if (j == i)
                        result = v & 0xFF;
                damaged.push_back({a, 100 + i, 0});
                if (result != 0)
                    reports.push_back({a, r, result});
            }
            std::vector<std::array<u32, 3>> got;
            for (const auto& call : g.calls_of(kHitSourceUpdate))
                got.push_back({call.a[0], call.a[1], call.a[2]});
            EXPECT_EQ(got, reports) << s.name << (repel ? " (repel)" : "");
            std::vector<std::array<u32, 3>> got_damage;
            for (const auto& call : g.calls_of(kObjApplyDamage))
                got_damage.push_back({call.a[0], call.a[1], 0});
            EXPECT_EQ(got_damage, damaged) << s.name << (repel ? " (repel)" : "");
            EXPECT_EQ(g.r[kV0], !repel && any ? kHitRepelled : 0u) << s.name << (repel ? " (repel)" : "");
        }
}

TEST(PoolSweeps, AnObjectOfTheSecondPoolMeetsItself)
{
    GameMachine g;
    put_sweep(g, {"itself", {6}, {}, {6}, {}, {{6, 1}}});
    ASSERT_EQ(g.call(kP2HitSweep, {p2(6)}), End::Returned);
    ASSERT_EQ(g.calls_of(kHitSourceUpdate).size(), 1u);
    EXPECT_EQ(g.calls_of(kHitSourceUpdate)[0].a[1], p2(6));
}

// The sweeps' passes in guest cycles, with the callees stood in (at no cost, answering as the
// case says) and loads untimed, so a path costs its instructions less its loads. The kind sweep:
// the frame and the table's three reads (0x801096B4 to 0x80109714), then per record its in-use
// read and test (to 0x80109724), the kind's read and test (to 0x80109734) and obj_free's call
// (to 0x8010973C) as far as the record takes part, the step and the count's test (to 0x8010974C),
// and the close (to 0x8010976C, loads ra and s0-s3). A count of 0 goes from the reads to the close.
TEST(PoolSweeps, TheKindSweepsPassesCostTheirBlocks)
{
    constexpr u32 kArea = 0x800A2000, kSize = 24;
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjFree);
    g.put_word(kPoolDescTable + 4 * 3, kArea);
    put_byte(g, kPoolDescSizes + 3, kSize);
    enum Record : u8 { Free, Other, Freed };
    struct Case {
        const char* name;
        std::vector<Record> records;
    } cases[] = {
        {"a count of 0", {}},
        {"one record freed", {Freed}},
        {"three passes of each kind", {Free, Other, Freed}},
        {"eight passes", {Freed, Freed, Free, Other, Other, Freed, Free, Freed}},
    };
    const u64 entry = instructions_of({{kPoolFreeKind, 0x80109714}}) - 3;
    const u64 step = instructions_of({{0x8010973C, 0x8010974C}});
    const u64 pass[] = {instructions_of({{0x80109714, 0x80109724}}) - 1 + step,
                        instructions_of({{0x80109714, 0x80109734}}) - 2 + step,
                        instructions_of({{0x80109714, 0x8010973C}}) - 2 + step};
    const u64 close = instructions_of({{0x8010974C, 0x8010976C}}) - 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_byte(g, kPoolDescCounts + 3, static_cast<u8>(c.records.size()));
        u64 want = entry + close;
        std::vector<u32> freed;
        for (size_t i = 0; i < c.records.size(); ++i) {
            const u32 at = kArea + kSize * static_cast<u32>(i);
            put_byte(g, at + kObjInUse, c.records[i] == Free ? 0 : 1);
            put_byte(g, at + kObjKind, c.records[i] == Other ? 6 : 7);
            want += pass[c.records[i]];
            if (c.records[i] == Freed)
                freed.push_back(at);
        }
        for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
            g.forget_calls();
            ASSERT_EQ(g.call(kPoolFreeKind, {3, 7}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), want);
        std::vector<u32> got;
        for (const auto& call : g.calls_of(kObjFree))
            got.push_back(call.a[0]);
        EXPECT_EQ(got, freed);
    }
}

// The second-pool sweeps in guest cycles over all 32 records (loads untimed, callees at no
// cost). A record's pass: its in-use read and test, then as far as it takes part the hit-lock's
// read and test, the overlap's call and its answer's test, and for an overlap the report (the
// repelling sweep: its call; the other: the kind's read and test, then for kind 5 the report and
// the jump, else the damage's call with the attack kind read, its result's test and, when not 0,
// the report); then the step and the end's test.
TEST(PoolSweeps, TheSecondPoolSweepsPassesCostTheirBlocks)
{
    const u32 a = record_of(kPoolMain, 3);
    const Sweep sweeps[] = {
        {"every record free", {}, {}, {}, {}, {}},
        {"each way a record goes", {0, 1, 2, 3, 4, 5, 30}, {1}, {2, 3, 4, 30}, {3}, {{4, 0x100}, {30, 7}}},
        {"every record overlapping",
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         {},
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         {5, 9},
         {{0, 1}, {1, 2}, {2, 0}}},
    };
    for (const Sweep& s : sweeps)
        for (bool repel : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (repel ? " (repel)" : ""));
            GameMachine g;
            g.time_loads(false);
            put_sweep(g, s);
            for (int run = 0; run < 2; ++run)
                ASSERT_EQ(g.call(repel ? kP2HitSweepRepel : kP2HitSweep, {a}), End::Returned);
            const auto has = [](const std::vector<u32>& v, u32 i) { return std::count(v.begin(), v.end(), i) > 0; };
            u64 want =
                repel ? instructions_of({{kP2HitSweepRepel, 0x80109794}}) +
                            instructions_of({{0x801097E8, 0x80109804}}) - 4
                      : instructions_of({{kP2HitSweep, 0x80109830}}) + instructions_of({{0x801098C8, 0x801098E8}}) - 5;
            const u32 test = repel ? 0x80109794 : 0x80109830;
            for (u32 i = 0; i < kPoolP2.records; ++i) {
                want +=
                    repel ? instructions_of({{0x801097D8, 0x801097E8}}) : instructions_of({{0x801098B8, 0x801098C8}});
                if (!has(s.in_use, i)) {
                    want += instructions_of({{test, test + 16}}) - 1;
                } else if (has(s.locked, i)) {
                    want += instructions_of({{test, test + 32}}) - 2;
                } else if (!has(s.overlapping, i)) {
                    want += instructions_of({{test, test + 52}}) - 2;
                } else if (repel) {
                    want += instructions_of({{0x80109794, 0x801097D8}}) - 2;
                } else if (has(s.repelling, i)) {
                    want += instructions_of({{0x80109830, 0x80109890}}) - 3;
                } else {
                    u32 result = 0;
                    for (const auto& [j, v] : s.damage)
                        if (j == i)
                            result = v & 0xFF;
                    want += instructions_of({{0x80109830, 0x80109878}}) - 3;
                    want += instructions_of({{0x80109890, 0x801098AC}}) - 1;
                    if (result != 0)
                        want += instructions_of({{0x801098AC, 0x801098B8}});
                }
            }
            EXPECT_EQ(g.cycles(), want);
        }
}
TEST(PoolSweeps, TheSweepsResumedAtEachBlockStart)
{
    GameMachine g;
    const u32 a = record_of(kPoolMain, 3);
    const Sweep s{"mixed", {1, 2, 3, 4}, {}, {1, 2, 3}, {2}, {{1, 5}, {3, 0}}};
    put_sweep(g, s);
    constexpr u32 kArea = 0x800A2000;
    g.put_word(kPoolDescTable, kArea);
    put_byte(g, kPoolDescSizes, 16);
    put_byte(g, kPoolDescCounts, 3);
    const u32 routines[] = {kP2HitSweepRepel, kP2HitSweep, kPoolFreeKind};
    const auto run = [&](size_t i) {
        for (u32 k = 0; k < 3; ++k) {
            put_byte(g, kArea + 16 * k, 1);
            put_byte(g, kArea + 16 * k + kObjKind, 9);
        }
        g.forget_calls();
        EXPECT_EQ(g.call(routines[i], {i == 2 ? 0 : a, 9}), End::Returned);
        std::string out = g.bytes(kArea, 48) + std::to_string(g.r[kV0]);
        for (const auto& call : g.calls_of(kHitSourceUpdate))
            out += " " + std::to_string(call.a[1]) + ":" + std::to_string(call.a[2]);
        return out;
    };
    const std::vector<u32> starts{0x801097C0, 0x801097D8, 0x8010985C, 0x80109888, 0x801098A0, 0x801098B8, 0x8010973C};
    EXPECT_EQ(check_resumes(g, starts, std::size(routines), run), std::vector<u32>{});
}

} // namespace
