// The lists by kind over each pool (in-use records of the kind, the caller's own left out,
// ascending, the count returned, nothing written past it) and the world shift (the four
// whole-pixel halves of every record of the five pools and of the three fixed records moved
// with 16-bit wrap-around, free records too; fractions, the small pool and the menus' pool
// untouched).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

struct KindList {
    const char* name;
    u32 routine;
    ObjPool pool;
};

const KindList kLists[] = {
    {"obj_list_kind_p2", kObjListKindP2, kPoolP2},   {"obj_list_kind_p3", kObjListKindP3, kPoolP3},
    {"obj_list_kind", kObjListKind, kPoolMain},      {"obj_list_kind_p4", kObjListKindP4, kPoolP4},
    {"obj_list_kind_fx", kObjListKindFx, kPoolFx},   {"obj_list_kind_small", kObjListKindSmall, kPoolSmall},
};

constexpr u32 kStale = 0xCDCDCDCD;

TEST(ObjectKindLists, EachPoolsListHoldsItsInUseRecordsOfTheKind)
{
    struct Record {
        u32 index;
        u8 in_use, kind;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        i32 left_out;  // record index passed in a0, -1 for an address of no record
        u32 a1;
    } cases[] = {
        {"none of the kind", {{0, 1, 3}, {4, 1, 8}}, -1, 7},
        {"two, ascending", {{7, 1, 7}, {2, 1, 7}, {3, 0, 7}, {5, 1, 6}}, -1, 7},
        {"the low byte of a1", {{1, 1, 7}, {30, 2, 7}}, -1, 0x107},
        {"the caller left out", {{0, 1, 7}, {1, 1, 7}, {31, 255, 7}}, 1, 7},
        {"kind 255, the last record", {{31, 1, 255}, {0, 1, 254}}, -1, 0xFF},
        {"kind 0 in free records", {{3, 1, 0}}, -1, 0},
    };
    for (const KindList& l : kLists) {
        for (const Case& c : cases) {
            GameMachine g;
            std::string list_before;
            for (u32 i = 0; i < 128; ++i)
                list_before += le32(kStale);
            g.put_bytes(kObjKindList, list_before);
            for (const Record& r : c.records) {
                put_byte(g, record_of(l.pool, r.index), r.in_use);
                put_byte(g, record_of(l.pool, r.index) + kObjKind, r.kind);
            }
            // The oracle: every record of the pool, in order, by the three tests.
            std::vector<u32> expected;
            const u32 left_out = c.left_out < 0 ? 0x80001234 : record_of(l.pool, static_cast<u32>(c.left_out));
            for (u32 i = 0; i < l.pool.records; ++i) {
                const u32 record = record_of(l.pool, i);
                if (byte_at(g, record) != 0 && byte_at(g, record + kObjKind) == (c.a1 & 0xFF) && record != left_out)
                    expected.push_back(record);
            }
            ASSERT_EQ(g.call(l.routine, {left_out, c.a1}), End::Returned) << l.name << ": " << c.what;
            EXPECT_EQ(g.r[kV0], expected.size()) << l.name << ": " << c.what;
            std::vector<u32> listed;
            for (u32 i = 0; i < 128; ++i)
                listed.push_back(g.word(kObjKindList + 4 * i));
            std::vector<u32> want = expected;
            want.resize(128, kStale);
            EXPECT_EQ(listed, want) << l.name << ": " << c.what;
        }
    }
}

struct Position {
    u32 x, y;            // 16.16 words
    u16 prev_x, prev_y;
};

void put_position(GameMachine& g, u32 record, const Position& p)
{
    g.put_word(record + kObjX, p.x);
    g.put_word(record + kObjY, p.y);
    g.put_half(record + kObjPrevX, p.prev_x);
    g.put_half(record + kObjPrevY, p.prev_y);
}

Position position_of(const GameMachine& g, u32 record)
{
    return {g.word(record + kObjX), g.word(record + kObjY), g.half(record + kObjPrevX), g.half(record + kObjPrevY)};
}

Position shifted(const Position& p, u32 dx, u32 dy)
{
    return {((p.x + (dx << 16)) & 0xFFFF0000u) | (p.x & 0xFFFF), ((p.y + (dy << 16)) & 0xFFFF0000u) | (p.y & 0xFFFF),
            static_cast<u16>(p.prev_x + dx), static_cast<u16>(p.prev_y + dy)};
}

bool operator==(const Position& a, const Position& b)
{
    return a.x == b.x && a.y == b.y && a.prev_x == b.prev_x && a.prev_y == b.prev_y;
}

TEST(ObjectKindLists, WorldShiftMovesEveryPositionOfTheScene)
{
    struct Case {
        u32 dx, dy;
        Position at;
    } cases[] = {
        {16, static_cast<u32>(-8), {0x0064ABCD, 0x00321234, 100, 50}},  // (100, 50) to (116, 42)
        {1, 0, {0xFFFF8000, 0x00000001, 0xFFFF, 7}},                     // 0xFFFF + 1 wraps to 0
        {0x10010, 0xFFFF0003, {0x7FFF0000, 0x80000000, 0x8000, 0}},     // only the low halves count
    };
    std::vector<u32> records{kPlayerRecord, kObjFixed64, kObjFixed96};
    for (const ObjPool& pool : {kPoolP2, kPoolP3, kPoolMain, kPoolP4, kPoolFx})
        for (u32 i : {0u, 1u, pool.records - 1})
            records.push_back(record_of(pool, i));
    for (const Case& c : cases) {
        GameMachine g;
        for (u32 record : records)
            put_position(g, record, c.at);
        put_byte(g, record_of(kPoolMain, 1), 1);  // in use or not, shifted alike
        const u32 small = record_of(kPoolSmall, 2), screen = record_of(kPoolScreen, 0);
        g.put_bytes(small, std::string(24, '\x21'));
        put_position(g, screen, c.at);
        ASSERT_EQ(g.call(kWorldShift, {c.dx, c.dy}), End::Returned);
        for (u32 record : records)
            EXPECT_TRUE(position_of(g, record) == shifted(c.at, c.dx & 0xFFFF, c.dy & 0xFFFF))
                << std::hex << record << " x " << g.word(record + kObjX) << " y " << g.word(record + kObjY);
        EXPECT_EQ(g.bytes(small, 24), std::string(24, '\x21'));
        EXPECT_TRUE(position_of(g, screen) == c.at);
    }
}

// The shift's one path, with loads untimed: every block, each pool's pass once a record, less
// one load for each of the 332 halves.
TEST(ObjectKindLists, WorldShiftCostsItsBlocks)
{
    constexpr Block kEntry{0x80105F18, 0x80105FF4}, kPass{0x80105FF4, 0x80106044}, kSetUp{0x80106044, 0x80106058},
        kExit{0x801061D4, 0x801061DC};
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kWorldShift, {1, 1}), End::Returned);
    constexpr u64 kRecords = 32 + 64 + 64 + 32 + 128;
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kExit}) + kRecords * instructions_of({kPass}) +
                              4 * instructions_of({kSetUp}) - 4 * (3 + kRecords));
}

} // namespace
