// The spawn routines on the real pools: each writes exactly its fields into the first free
// record of its pool, in use first, and leaves the rest of the record as it was; a full pool
// gets nothing and the call returns 0 (fx_spawn_pair tries twice, each attempt on its own).
// Beside them the weighted choice of a parameter, the kind set-up and facing the player.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
// The spawning object is record 10 of the main pool, so a case that fills that pool must count
// records 0 to 10 as taken and lay the parent again afterwards.
const u32 kParent = record_of(kPoolMain, 10);

// Lays the parent afresh with values chosen so that each source can be told from the others in a
// new record. The whole 96 bytes are cleared first, so nothing of an earlier run or of a fill
// pattern is left in it.
void put_parent(GameMachine& g)
{
    g.put_bytes(kParent, std::string(96, '\0'));
    put_byte(g, kParent + kObjInUse, 1);
    // The pixel half is the upper 16 bits: 0x0064 is 100, and 0x1800 is the fraction. A routine
    // that copies only pixels leaves the new record's fraction bytes as they were; one that copies
    // whole words brings 0x1800 along.
    g.put_word(kParent + kObjX, 0x00641800);  // 100 pixels and a fraction
    g.put_word(kParent + kObjY, 0xFFFA0C00);  // 65530 pixels
    // Bit 0x40 is the mirror bit. The extra low bit shows that the child spawns copy the whole
    // byte and not just the mirroring.
    put_byte(g, kParent + kObjFlip, 0x41);
    // Layer 0 makes the pair's "one below" wrap to 255.
    put_byte(g, kParent + kObjDrawLayer, 0);
    // The hot spot differs from the position on both axes, so a child placed at 321 and 0xFF00 can
    // only have taken it from here.
    g.put_half(kParent + kObjHotSpotX, 321);
    g.put_half(kParent + kObjHotSpotY, 0xFF00);
}

// Every record of the pool filled with a pattern, the first `taken` in use.
void fill_pool(GameMachine& g, const ObjPool& pool, u32 taken)
{
    // The pattern would itself read as a nonzero in-use byte, so byte 0 of each record is
    // rewritten after the fill. Free records keep 0x66 everywhere else, which makes any stray
    // write visible.
    for (u32 i = 0; i < pool.records; ++i) {
        g.put_bytes(record_of(pool, i), std::string(pool.record_bytes, '\x66'));
        put_byte(g, record_of(pool, i), i < taken ? 1 : 0);
    }
}

// One expected write: the low `bytes` bytes of `value`, laid at `offset` from the start of the
// record.
struct Field {
    u32 offset, bytes, value;
};

// What a spawn leaves in v0: the record (0 when the pool is full), 0 always, or nothing of its
// own.
enum class Result { Record, Zero, None };

// One row of the spawn table: the routine, the pool it draws from, its four arguments and
// everything it may change in the record it takes. A byte not covered by `fields` must keep the
// fill pattern.
struct Spawn {
    const char* name;
    u32 routine;
    ObjPool pool;
    std::array<u32, 4> args;
    std::vector<Field> fields;  // what the new record holds, beside the pattern
    Result result;
};

// Several arguments are wider than the field they end in, to pin the truncation: 0x1234 leaves
// 0x34 as a parameter, 0x12345 leaves 0x2345 as x, and 0x107 leaves 7. The 99 given to fx_spawn_at
// appears in no field, so that argument must leave no trace.
const Spawn kSpawns[] = {
    {"fx_spawn_at", kFxSpawnAt, kPoolFx, {kParent, 99}, {{0, 1, 1}, {6, 1, 0}, {14, 2, 100}, {18, 2, 65530}}, Result::None},
    // x 100 - 8 (the parent is mirrored), y 65530 + 10 wrapped to 4.
    {"fx_spawn_offset", kFxSpawnOffset, kPoolFx, {kParent, 8, 10}, {{0, 1, 1}, {6, 1, 0}, {14, 2, 92}, {18, 2, 4}},
     Result::Record},
    {"p4_spawn_at", kP4SpawnAt, kPoolP4, {kParent, 0x1234}, {{0, 1, 1}, {6, 1, 0}, {7, 1, 0x34}, {14, 2, 100},
                                                             {18, 2, 65530}}, Result::Record},
    {"obj_spawn", kObjSpawn, kPoolMain, {0, 0x1FF, 0x12345, 0xFFFF8000},
     {{0, 1, 1}, {6, 1, 0}, {7, 1, 0}, {4, 1, 0xFF}, {14, 2, 0x2345}, {18, 2, 0x8000}, {72, 1, 0}}, Result::Zero},
    {"fx_spawn_xy", kFxSpawnXy, kPoolFx, {40, 0x10050, 0x107},
     {{0, 1, 1}, {6, 1, 6}, {7, 1, 7}, {14, 2, 40}, {18, 2, 0x50}, {38, 1, 5}, {57, 1, 0}}, Result::Record},
    {"obj_spawn_child", kObjSpawnChild, kPoolFx, {kParent, 3},
     {{0, 1, 1}, {6, 1, 10}, {7, 1, 3}, {38, 1, 0}, {37, 1, 0x41}, {14, 2, 321}, {18, 2, 0xFF00}}, Result::Record},
    {"obj_spawn_child_exact", kObjSpawnChildExact, kPoolP3, {kParent, 9},
     {{0, 1, 1}, {6, 1, 1}, {7, 1, 9}, {37, 1, 0x41}, {12, 4, 0x00641800}, {16, 4, 0xFFFA0C00}}, Result::Record},
};

// Works on its own copy of the record and returns it. The offsets are not checked against the
// length, so `bytes` must hold a whole record.
std::string with_fields(std::string bytes, const std::vector<Field>& fields)
{
    // Bytes go low first, as the guest stores them: 65530 (0xFFFA) at offset 18 puts 0xFA at 18
    // and 0xFF at 19.
    for (const Field& f : fields)
        for (u32 b = 0; b < f.bytes; ++b)
            bytes[f.offset + b] = static_cast<char>(f.value >> (8 * b));
    return bytes;
}

// Calls each routine until its pool is full and once more. The whole pool is compared after each
// call, so a write into a neighbouring record fails as surely as a wrong field.
TEST(SpawnRoutines, EachSpawnFillsThePoolToFullAndThenRefuses)
{
    for (const Spawn& s : kSpawns) {
        GameMachine g;
        put_parent(g);
        // A few records already taken: the spawns take the free ones after them, in order.
        const u32 taken = s.pool.base == kPoolMain.base ? 11 : 3;  // the parent lies in the main pool
        fill_pool(g, s.pool, taken);
        // The fill has just overwritten record 10 with the pattern, so the parent has to be laid
        // again.
        if (s.pool.base == kPoolMain.base)
            put_parent(g);
        // The bound is inclusive on purpose: the pass with i equal to the record count is the call
        // that must be refused.
        for (u32 i = taken; i <= s.pool.records; ++i) {
            // Taken anew before each call, so the expectation already holds the records made by
            // earlier passes and only the newest one has to be worked out.
            const std::string pool_before = g.bytes(s.pool.base, s.pool.bytes());
            g.forget_calls();
            ASSERT_EQ(g.call(s.routine, {s.args[0], s.args[1], s.args[2], s.args[3]}), End::Returned) << s.name;
            if (i == s.pool.records) {
                EXPECT_EQ(g.bytes(s.pool.base, s.pool.bytes()), pool_before) << s.name << ": full, nothing written";
                // A routine marked None promises nothing about v0, so its register is left
                // unchecked here and below.
                if (s.result != Result::None) {
                    EXPECT_EQ(g.r[kV0], 0u) << s.name;
                }
                break;
            }
            const u32 record = record_of(s.pool, i);
            std::string expected = pool_before;
            expected.replace(record - s.pool.base, s.pool.record_bytes,
                             with_fields(pool_before.substr(record - s.pool.base, s.pool.record_bytes), s.fields));
            ASSERT_EQ(g.bytes(s.pool.base, s.pool.bytes()), expected) << s.name << " record " << i;
            if (s.result != Result::None) {
                EXPECT_EQ(g.r[kV0], s.result == Result::Record ? record : 0u) << s.name << " record " << i;
            }
        }
        EXPECT_EQ(g.bytes(kParent, 96).substr(0, 1), std::string(1, '\1')) << s.name << ": the parent is kept";
    }
}

// Only bit 0x40 mirrors: 0xBF has all the other bits set and still adds the offset. The sums wrap
// at 16 bits, so mirrored 0xFFF8 (-8) gives 100 + 8 = 108, and y 65530 + 10 gives 4.
TEST(SpawnRoutines, AMirroredParentNegatesOnlyTheXOffset)
{
    struct Case {
        u8 flip;
        u32 dx, dy;
        u16 x, y;
    } cases[] = {
        {0x00, 8, 0, 108, 65530}, {0x40, 8, 0, 92, 65530}, {0xBF, 8, 0, 108, 65530}, {0x40, 0xFFF8, 10, 108, 4},
        {0x00, 0x18000, 0, static_cast<u16>(100 + 0x8000), 65530},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_parent(g);
        put_byte(g, kParent + kObjFlip, c.flip);
        ASSERT_EQ(g.call(kFxSpawnOffset, {kParent, c.dx, c.dy}), End::Returned);
        ASSERT_EQ(g.r[kV0], kPoolFx.base);
        EXPECT_EQ(g.half(kPoolFx.base + kObjXPixel), c.x) << int(c.flip) << " " << c.dx;
        EXPECT_EQ(g.half(kPoolFx.base + kObjYPixel), c.y) << int(c.flip) << " " << c.dx;
    }
}

// With one record free the first attempt gets it, with parameter 0 and layer 255, and the second
// is refused, so no parameter 1 appears. With none free both attempts are still made.
TEST(SpawnRoutines, ThePairTriesTwiceEachAttemptOnItsOwn)
{
    struct Case {
        u32 free;   // free effect records
        u32 made;   // records written
    } cases[] = {{kPoolFx.records, 2}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        GameMachine g;
        put_parent(g);
        // The free records are the last ones of the pool, so the first record made lies at index
        // records - free.
        fill_pool(g, kPoolFx, kPoolFx.records - c.free);
        const std::string before = g.bytes(kPoolFx.base, kPoolFx.bytes());
        // 0xFFFFFFF6 is -10 as a signed offset; it moves y only, x staying at the parent's 100.
        ASSERT_EQ(g.call(kFxSpawnPair, {kParent, 0xFFFFFFF6}), End::Returned);
        EXPECT_EQ(g.m.calls_to(kObjAllocFx).size(), 2u) << c.free;
        std::string expected = before;
        const u32 first = kPoolFx.records - c.free;
        for (u32 i = 0; i < c.made; ++i) {
            const u32 at = kPoolFx.record_bytes * (first + i);
            // Layers 0 - 1 = 255 and 0 + 1, y 65530 - 10.
            expected.replace(at, kPoolFx.record_bytes,
                             with_fields(before.substr(at, kPoolFx.record_bytes),
                                         {{0, 1, 1}, {6, 1, 7}, {7, 1, i}, {38, 1, i == 0 ? 255u : 1u}, {14, 2, 100},
                                          {1, 1, 0}, {18, 2, 65520}}));
        }
        EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()), expected) << c.free;
    }
}

// The weights are summed from index 0 and the first index whose running sum is at least the draw
// wins. With {10, 20}, draws 0 to 10 take index 0, 11 to 30 take index 1, and 31 and above take
// nothing. A draw of 0 therefore picks index 0 even when its weight is 0.
TEST(SpawnRoutines, TheWeightedChoiceTakesTheFirstIndexTheDrawReaches)
{
    struct Case {
        std::vector<u8> weights;
        u32 drawn;    // what rng_next returns (its low byte is the draw)
        i32 index;    // -1: nothing spawned
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, 0, 0},      {{0, 0, 0, 0, 0, 0}, 1, -1},    {{255, 0, 0, 0, 0, 0}, 255, 0},
        {{10, 20, 0, 0, 0, 0}, 10, 0},   {{10, 20, 0, 0, 0, 0}, 11, 1},  {{10, 20, 0, 0, 0, 0}, 30, 1},
        {{10, 20, 0, 0, 0, 0}, 31, -1},  {{1, 1, 1, 1, 1, 1}, 6, 5},     {{1, 1, 1, 1, 1, 1}, 7, -1},
        {{10, 20, 0, 0, 0, 0}, 0x7F0A, 0},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_parent(g);
        fill_pool(g, kPoolP4, 0);
        // The generator is stood in so that the draw is the case's own number; 0x7F0A shows that
        // only its low byte, 10, is used.
        g.record_calls(kRngNext, 0, c.drawn);
        // The weights are laid in row 7 while the call passes 0x307, so the row must come from the
        // low byte of the argument.
        g.put_bytes(kSpawnWeightTable + kSpawnWeights * 7, std::string(c.weights.begin(), c.weights.end()));
        ASSERT_EQ(g.call(kSpawnWeightedRandom, {kParent, 0x307}), End::Returned) << c.drawn;
        EXPECT_EQ(g.calls_of(kRngNext).size(), 1u);
        // The choice is handed on to p4_spawn_at, with the chosen index as the new record's
        // parameter; when nothing is chosen that routine must not be called at all.
        const auto spawns = g.m.calls_to(kP4SpawnAt);
        if (c.index < 0) {
            EXPECT_EQ(spawns.size(), 0u) << c.drawn;
            EXPECT_EQ(g.r[kV0], 0u) << c.drawn;
            EXPECT_EQ(byte_at(g, kPoolP4.base), 0) << c.drawn;
        } else {
            EXPECT_EQ(spawns.size(), 1u) << c.drawn;
            EXPECT_EQ(g.r[kV0], kPoolP4.base) << c.drawn;
            EXPECT_EQ(byte_at(g, kPoolP4.base + kObjParam), c.index) << c.drawn;
            EXPECT_EQ(g.half(kPoolP4.base + kObjXPixel), 100) << c.drawn;
        }
    }
    // A full pool: chosen, but nothing made.
    GameMachine g;
    put_parent(g);
    fill_pool(g, kPoolP4, kPoolP4.records);
    g.record_calls(kRngNext, 0, 0);
    // Row 0 needs no weights of its own here, since a draw of 0 is reached by the first index
    // whatever its weight.
    ASSERT_EQ(g.call(kSpawnWeightedRandom, {kParent, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
}

// The kind picks a four-byte entry (bank, life, damage, damage class), and the bank from it then
// indexes the palette and slot tables. The rows with 200 and 255 need both indexes taken as
// unsigned bytes; read as signed, they would land below the tables.
TEST(SpawnRoutines, TheKindSetUpFillsItsFieldsAndClearsTheMotion)
{
    struct Case {
        u8 kind, bank, life, damage, damage_class;
        u8 palette;
        u16 slot;
    } cases[] = {{3, 200, 5, 7, 2, 0x85, 0x1234}, {0, 0, 0, 0, 0, 0, 0}, {255, 255, 0, 255, 255, 0xFF, 0xFFFF}};
    for (const Case& c : cases) {
        GameMachine g;
        const u32 object = record_of(kPoolMain, 2);
        // A nonzero pattern tells a field that was cleared from one that was never touched.
        g.put_bytes(object, std::string(96, '\x77'));
        put_byte(g, object + kObjKind, c.kind);
        g.put_bytes(kObjKindTable + kObjKindEntryBytes * c.kind,
                    std::string{static_cast<char>(c.bank), static_cast<char>(c.life), static_cast<char>(c.damage),
                                static_cast<char>(c.damage_class)});
        put_byte(g, kBankPaletteTable + c.bank, c.palette);
        g.put_half(kBankVramSlotTable + 2 * c.bank, c.slot);
        const std::string before = g.bytes(object, 96);
        ASSERT_EQ(g.call(kObjInitKind, {object}), End::Returned);
        // Besides the looked-up values, the four words from offset 20 to 35 and the single bytes
        // 51, 64, 67 and 70 must become zero; all else keeps 0x77.
        const std::string expected =
            with_fields(before, {{36, 1, c.palette}, {39, 1, c.bank}, {44, 2, c.slot}, {69, 1, c.damage},
                                 {68, 1, c.damage_class}, {70, 1, 0}, {67, 1, 0}, {51, 1, 0}, {64, 1, 0}, {20, 4, 0},
                                 {24, 4, 0}, {28, 4, 0}, {32, 4, 0}, {71, 1, c.life}});
        EXPECT_EQ(g.bytes(object, 96), expected) << int(c.kind);
    }
    // The kind-3 entry lies 12 bytes into the table, bank 200's slot 400 bytes into its own.
    EXPECT_EQ(kObjKindTable + kObjKindEntryBytes * 3, 0x801393C0u);
}

TEST(SpawnRoutines, FacingThePlayerWritesTheWholeFlipByte)
{
    // The comparison covers the full signed word with its fraction, not just pixels, and equality
    // counts as the player being to the right. 0xFFFF0000 is -1 pixel, so it lies left of
    // 0x00010000.
    struct Case {
        u32 player_x, object_x;
        u8 flip;
    } cases[] = {
        {0x00640000, 0x00640000, 0x40},  // level: faces right
        {0x0063FFFF, 0x00640000, 0x00},  // one fraction unit to the left
        {0x00640001, 0x00640000, 0x40},
        {0xFFFF0000, 0x00010000, 0x00},  // signed words
        {0x00010000, 0xFFFF0000, 0x40},
    };
    GameMachine g;
    const u32 object = record_of(kPoolMain, 2);
    for (const Case& c : cases) {
        g.put_word(kPlayerX, c.player_x);
        g.put_word(object + kObjX, c.object_x);
        // Every bit but 0x40 is set beforehand, so an expected 0x40 or 0x00 shows that the old
        // bits are replaced and not merged.
        put_byte(g, object + kObjFlip, 0xBF);
        ASSERT_EQ(g.call(kObjFacePlayer, {object}), End::Returned);
        EXPECT_EQ(byte_at(g, object + kObjFlip), c.flip) << std::hex << c.player_x;
    }
}

// Untimed loads: the leaves' one block less their loads (two for facing, seven for the set-up).
TEST(SpawnRoutines, TheLeavesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 object = record_of(kPoolMain, 2);
    // Each routine runs twice and the count is read after the second call, so the first call's
    // warming up does not enter it.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kObjFacePlayer, {object}), End::Returned);
    // Twelve instructions of four bytes less two loads make 10 cycles; the set-up below comes to
    // 35 - 7 = 28.
    EXPECT_EQ(g.cycles(), instructions_of({{kObjFacePlayer, kObjFacePlayer + 4 * 12}}) - 2);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kObjInitKind, {object}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kObjInitKind, kObjInitKind + 4 * 35}}) - 7);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kNopRoutine), End::Returned);
    EXPECT_EQ(g.cycles(), 2u);
}

// Runs the spawns through check_resumes with the listed block starts; the empty list expected back
// means that no start gave a different outcome.
TEST(SpawnRoutines, TheSpawnsResumedAtEachBlockStart)
{
    GameMachine g;
    struct Case {
        u32 routine, a0, a1, a2;
        u32 fx_free, p4_free;
    } cases[] = {
        {kFxSpawnPair, kParent, 4, 0, 2, 0},       {kFxSpawnPair, kParent, 4, 0, 1, 0},
        {kSpawnWeightedRandom, kParent, 7, 0, 0, 1}, {kSpawnWeightedRandom, kParent, 8, 0, 0, 1},
        {kFxSpawnAt, kParent, 0, 0, 1, 0},         {kFxSpawnOffset, kParent, 3, 4, 1, 0},
        {kP4SpawnAt, kParent, 3, 0, 0, 1},         {kObjSpawn, 0, 3, 5, 0, 0},
        {kFxSpawnXy, 1, 2, 3, 1, 0},               {kObjSpawnChild, kParent, 2, 0, 1, 0},
        {kObjSpawnChildExact, kParent, 2, 0, 0, 0},
    };
    // With a draw of 25, row 7's running sums 10, 20, 30 pick index 2, while the all-zero row 8 is
    // never reached and spawns nothing. The two rows thus cover both ways out of the weighted
    // choice.
    g.record_calls(kRngNext, 0, 25);
    g.put_bytes(kSpawnWeightTable + kSpawnWeights * 7, std::string{10, 10, 10, 0, 0, 0});
    g.put_bytes(kSpawnWeightTable + kSpawnWeights * 8, std::string(6, '\0'));
    // One machine serves every run, so the parent and the three pools are rebuilt first; otherwise
    // records taken by an earlier run would change the result.
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_parent(g);
        fill_pool(g, kPoolFx, kPoolFx.records - c.fx_free);
        fill_pool(g, kPoolP4, kPoolP4.records - c.p4_free);
        fill_pool(g, kPoolP3, 0);
        EXPECT_EQ(g.call(c.routine, {c.a0, c.a1, c.a2}), End::Returned);
        // v0 is appended as text so that a differing return value shows up as well as differing
        // record bytes.
        return g.bytes(kPoolFx.base, 3 * kPoolFx.record_bytes) + g.bytes(kPoolP4.base, 2 * kPoolP4.record_bytes) +
               g.bytes(kPoolP3.base, kPoolP3.record_bytes) + std::to_string(g.r[kV0]);
    };
    const std::vector<u32> starts{0x80109340, 0x80108FF8, 0x80109060, 0x80108E9C, 0x80108EFC,
                                  0x80108F8C, 0x80109160, 0x801091C8, 0x80109238, 0x801092C0};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
