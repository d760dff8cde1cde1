// The sequence runners' shared routines: the front sequence's message and its layout byte,
// the message wait, the kind-41 effect placed with the real allocator, the id list's search,
// the effect pool's update through the game's effect routine table, the layer reset and the
// sideways scroll, against the numbers their descriptions give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/module_stand_in.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/thrown_object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The index of v0, the register in which a MIPS routine returns its value.
constexpr u32 kV0 = 2;

u8 byte_at(const GameMachine& g, u32 a)
{
    // The cast keeps bytes from 0x80 up positive where char is signed, so an index of 128 compares
    // equal to 128.
    return static_cast<u8>(g.bytes(a, 1)[0]);
}

TEST(SeqMessagePrint, LayoutByteWindowValuesAndTheResult)
{
    // Only the low byte of the message counts: 261 is 0x105 and behaves as 5. The layout byte
    // changes from 2 to 3 between messages 5 and 6. The result is the low byte of the printed
    // value, sign-extended, so 0x1FF gives 0xFFFFFFFF and 0x80 gives 0xFFFFFF80.
    const struct {
        u32 message;
        u32 printed;  // what message_print leaves in v0
        u8 layout;
        u32 result;
    } cases[] = {
        {5, 1, 2, 1}, {6, 0, 3, 0}, {261, 1, 2, 1}, {0, 0, 2, 0}, {255, 0x1FF, 3, 0xFFFFFFFF}, {0x80, 0x80, 3, 0xFFFFFF80},
    };
    GameMachine g;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        g.forget_calls();
        g.record_calls(kMessagePrint, 1, k.printed);
        // A value that no case expects, so a layout byte left unwritten shows up.
        g.put_bytes(kFrontSeqRecord + kSeqMessageLayout, "\xEE");
        ASSERT_EQ(g.call(kSeqMessagePrint, {k.message}), End::Returned);
        EXPECT_EQ(byte_at(g, kFrontSeqRecord + kSeqMessageLayout), k.layout);
        ASSERT_EQ(g.calls_of(kMessagePrint).size(), 1u);
        const GameMachine::GuestCall& c = g.calls_of(kMessagePrint)[0];
        EXPECT_EQ(c.a[0], kMessageTable);
        EXPECT_EQ(c.a[1], k.message & 0xFF);
        EXPECT_EQ(c.a[2], 12u);
        EXPECT_EQ(c.a[3], 24u);
        // The fifth argument travels on the stack, as only four fit in a0 to a3.
        EXPECT_EQ(c.stack.at(0), 61u);
        EXPECT_EQ(g.r[kV0], k.result);
    }
}

TEST(SeqAwaitMessage, WaitStateAndReturnState)
{
    GameMachine g;
    const u32 record = 0x80140000;
    g.put_bytes(record, std::string(16, '\x11'));
    // The high byte of 0x1207 must be dropped: 0x07 is stored at +12 as the state to return to,
    // while the state at +0 becomes 2.
    ASSERT_EQ(g.call(kSeqAwaitMessage, {record, 0x1207}), End::Returned);
    EXPECT_EQ(byte_at(g, record + 12), 0x07);
    EXPECT_EQ(byte_at(g, record + 0), 2);
    EXPECT_EQ(g.r[kV0], 2u);
    EXPECT_EQ(g.bytes(record + 1, 11), std::string(11, '\x11'));
}

TEST(SeqFxSpawn, EffectFieldsByVariantAndAFullPool)
{
    GameMachine g;
    // State and cursor get different values, so that a swap of the two copies at +57 and +58 of
    // the effect would be seen.
    g.put_bytes(kFrontSeqRecord + kSeqState, "\x05");
    g.put_bytes(kFrontSeqRecord + kSeqCursor, "\x03");
    // The variant is judged by its low byte: 0x101 acts as 1 and watches, 0x1FF acts as 255 and
    // does not.
    const struct {
        u32 variant;
        bool watches;
    } cases[] = {{0, true}, {1, true}, {2, false}, {0x101, true}, {0x1FF, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.variant);
        // Two records taken at the front, the rest free with old bytes in them.
        g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0xAA);
        for (u32 i = 0; i < kPoolFx.records; ++i)
            g.put_bytes(kPoolFx.base + 64 * i, std::string(1, i < 2 ? '\x01' : '\0'));
        // Records 0 and 1 are taken, so the first free one is record 2, at 2 x 64 = 128 bytes into
        // the pool.
        const u32 rec = kPoolFx.base + 128;
        ASSERT_EQ(g.call(kSeqFxSpawn, {k.variant, 0x1234, 0xFFFF8123, 0x00020045}), End::Returned);
        EXPECT_EQ(g.r[kV0], kFrontSeqRecord + kSeqCursor);
        // The expected record starts as the old fill with the in-use byte set; a byte not replaced
        // below must come through the spawn as 0xAA, since the routine does not clear the record
        // first.
        std::string want = std::string(1, '\x01') + std::string(63, '\xAA');
        want[6] = 41;
        want[7] = static_cast<char>(k.variant & 0xFF);
        // Positions are kept as little-endian low halves: 0xFFFF8123 leaves 23 81 at +14, and
        // 0x00020045 leaves 45 00 at +18.
        want.replace(14, 2, "\x23\x81");
        want.replace(18, 2, std::string("\x45\x00", 2));
        want[56] = 0x34;
        want[57] = 5;
        want[58] = 3;
        // The pointer at +28 is written for the watching variants alone; for the others the old
        // 0xAA bytes stay there.
        if (k.watches)
            want.replace(28, 4, "\x54\x28\x1D\x80");
        const std::string got = g.bytes(rec, 64);
        for (u32 i = 0; i < 64; ++i)
            EXPECT_EQ(static_cast<u8>(got[i]), static_cast<u8>(want[i])) << "byte +" << i;
        EXPECT_EQ(g.bytes(rec + 64, 1), std::string(1, '\0')) << "one record";
    }
    // A full pool: nothing written, v0 1.
    g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0x01);
    ASSERT_EQ(g.call(kSeqFxSpawn, {0, 1, 2, 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()), std::string(kPoolFx.bytes(), '\x01'));
}

TEST(IdListFind, FirstEmptyListedOrFull)
{
    // An entry holds the id plus one, and 0 means empty, so id 3 is looked for as 4. The search
    // stops at the first empty entry and returns its address, even if the id stands further on; it
    // returns kIdListHasIt for a match and 0 when eight other ids fill the list.
    const struct {
        const char* what;
        std::string list;
        u32 id;
        u32 result;
    } cases[] = {
        {"an empty list", std::string(8, '\0'), 3, kIdList},
        {"listed", std::string("\x07\x09\x04\0\0\0\0\0", 8), 3, kIdListHasIt},
        {"not listed: the first empty entry", std::string("\x07\x09\x04\0\0\0\0\0", 8), 5, kIdList + 3},
        {"behind an empty entry: not seen", std::string("\x07\0\x04\0\0\0\0\0", 8), 3, kIdList + 1},
        {"all eight taken by others", std::string("\x01\x02\x03\x05\x06\x07\x08\x09", 8), 3, 0},
        {"the last entry", std::string("\x01\x02\x03\x05\x06\x07\x08\x04", 8), 3, kIdListHasIt},
        {"the id's low byte: 0x1FF is 255", std::string("\x01\x02\0\0\0\0\0\0", 8), 0x1FF, kIdList + 2},
        {"id 255 matches 0 (an empty entry) first", std::string("\x05\0\0\0\0\0\0\0", 8), 255, kIdList + 1},
    };
    GameMachine g;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        g.put_bytes(kIdList, k.list);
        ASSERT_EQ(g.call(kIdListFind, {k.id}), End::Returned);
        EXPECT_EQ(g.r[kV0], k.result);
    }
    // The cycles of a search over n taken entries: its entry block, n passes of three blocks
    // (eight instructions, one load) and the empty entry's two blocks (five, one load).
    g.time_loads(false);
    u64 cycles[2];
    for (u32 n : {1u, 5u}) {
        std::string list(8, '\0');
        // The entries 10 to 14 stand for ids 9 to 13, so id 0 matches none of them and the search
        // runs on to the empty entry.
        for (u32 i = 0; i < n; ++i)
            list[i] = static_cast<char>(10 + i);
        g.put_bytes(kIdList, list);
        ASSERT_EQ(g.call(kIdListFind, {0}), End::Returned);
        // The same call again: the first one warms up, and the cycles read below are those of the
        // second.
        ASSERT_EQ(g.call(kIdListFind, {0}), End::Returned);
        cycles[n == 5] = g.cycles();
    }
    EXPECT_EQ(cycles[1] - cycles[0], 4 * (8 - 1));
    // One taken entry costs 6 + 7 + 4 = 17 cycles; each further one adds 7, which makes 45 for
    // five.
    EXPECT_EQ(cycles[0], 6 + 1 * (8 - 1) + (5 - 1));
}

TEST(FxUpdateAll, EveryEffectInUseThroughItsKindsRoutine)
{
    GameMachine g;
    const u32 kRoutines[] = {0x80141000, 0x80141100, 0x80141200};
    const u32 kKinds[] = {41, 3, 58};
    for (u32 i = 0; i < 3; ++i)
        g.put_word(kKindTableFx + 4 * kKinds[i], kRoutines[i]);
    std::vector<u32> order;
    for (u32 i = 0; i < 3; ++i)
        g.record_calls(kRoutines[i], 0, 0, [&order, i](CPUState*) { order.push_back(i); });
    struct Effect {
        u32 record;
        u32 kind;  // index into kKinds
    };
    // The first and last records, two neighbours, and one kind used twice: the expected order
    // follows the records, not the kind numbers.
    const Effect effects[] = {{0, 0}, {5, 1}, {6, 0}, {127, 2}};
    g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0);
    for (const Effect& e : effects) {
        const u32 at = kPoolFx.base + 64 * e.record;
        g.put_bytes(at, "\x01");
        g.put_bytes(at + kObjKind, std::string(1, static_cast<char>(kKinds[e.kind])));
        g.put_half(at + kObjXPixel, static_cast<u16>(0x100 + e.record));
        g.put_half(at + kObjYPixel, static_cast<u16>(0x200 + e.record));
    }
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(order, (std::vector<u32>{0, 1, 0, 2}));
    for (const Effect& e : effects) {
        const u32 at = kPoolFx.base + 64 * e.record;
        EXPECT_EQ(g.half(at + kObjPrevX), 0x100 + e.record);
        EXPECT_EQ(g.half(at + kObjPrevY), 0x200 + e.record);
    }
    EXPECT_EQ(g.calls_of(kRoutines[0]).at(1).a[0], kPoolFx.base + 64 * 6);
    EXPECT_EQ(g.calls_of(kRoutines[2]).at(0).a[0], kPoolFx.base + 64 * 127);
    EXPECT_EQ(byte_at(g, kFxUpdateIndex), 128);

    // A routine that moves the index on: the records after it are left out.
    g.forget_calls();
    order.clear();
    // The index in memory counts the passes, while the record address steps on by itself. After
    // record 5 sets 126, the count goes to 127, record 6 is still updated, and 128 ends the loop.
    g.record_calls(kRoutines[1], 0, 0, [&order, &g](CPUState*) {
        order.push_back(1);
        g.put_bytes(kFxUpdateIndex, "\x7E");
    });
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(order, (std::vector<u32>{0, 1, 0})) << "record 5 sets 126: record 6 is the last visited, 127 never";
    EXPECT_EQ(byte_at(g, kFxUpdateIndex), 128);

    // No effect in use: nothing called, the index at 128.
    g.forget_calls();
    order.clear();
    g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0);
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(byte_at(g, kFxUpdateIndex), 128);
}

// The effect kinds whose routines the disc-loaded module holds: called through the game's
// table into the module's code, which runs interpreted and comes back for the next record.
TEST(FxUpdateAll, ModuleEffectRoutinesThroughTheTable)
{
    GameMachine g;
    ModuleStandIn module(g);
    for (u32 i = 0; i < std::size(kModuleEffectKinds); ++i)
        g.put_word(kKindTableFx + 4 * kModuleEffectKinds[i], kModuleEffectRoutines[i]);
    g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0);
    const u32 records[] = {3, 9, 10, 64};
    std::vector<ModuleCall> want;
    // The kinds are handed out in reverse, so a walk in table order instead of record order would
    // give a different list. The loop needs at least four entries in the module's kind table.
    for (u32 i = 0; i < 4; ++i) {
        const u32 at = kPoolFx.base + 64 * records[i];
        g.put_bytes(at, "\x01");
        g.put_bytes(at + kObjKind, std::string(1, static_cast<char>(kModuleEffectKinds[3 - i])));
        want.push_back({kModuleEffectRoutines[3 - i], {at, 0, 0, 0}});
    }
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(module.calls(), want);
    EXPECT_EQ(byte_at(g, kFxUpdateIndex), 128);
}

TEST(TileLayerReset, StartingStateAndOtherBytesKept)
{
    GameMachine g;
    for (const u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2}) {
        g.m.fill(layer, kLayerRecordBytes, 0xCC);
        ASSERT_EQ(g.call(kTileLayerReset, {layer, 0x3107}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u);
        // Every byte not replaced below must keep the 0xCC fill. Of the argument 0x3107 only the
        // low byte, 7, is stored, at +5.
        std::string want(kLayerRecordBytes, '\xCC');
        want[0] = 1;
        want[1] = 1;
        want[5] = 7;
        // Little-endian halves: 00 01 here is 0x0100, or 256, while 01 00 at +38 and +40 is 1.
        for (const u32 at : {6u, 8u, 18u, 20u, 22u, 24u})
            want.replace(at, 2, std::string("\x00\x01", 2));
        want.replace(14, 2, std::string(2, '\0'));
        want.replace(16, 2, std::string(2, '\0'));
        want.replace(38, 2, std::string("\x01\x00", 2));
        want.replace(40, 2, std::string("\x01\x00", 2));
        EXPECT_TRUE(g.bytes(layer, kLayerRecordBytes) == want);
    }
}

TEST(LayersAutoScroll, StepsAndWraps)
{
    // The first layer moves by its step and goes back by 1280 once past 1536: 1537 becomes 257,
    // but 1536 stays. Its comparison is signed, as 0x8000 does not wrap. Flipping the low two bits
    // of the step gives the next one, 1 to 2 and 2 to 1, so two calls move it by 3. The second
    // layer moves by 1 and goes to 256 only on reaching exactly 2560; 2561 stays.
    const struct {
        u16 x1, step, x2;
        u16 x1_after, step_after, x2_after;
    } cases[] = {
        {1535, 2, 2559, 257, 1, 256}, {100, 1, 2560, 101, 2, 2561}, {1535, 1, 0, 1536, 2, 1},
        {1530, 7, 300, 257, 4, 301}, {0xFFFF, 1, 0xFFFF, 0, 2, 0}, {0x7FFF, 1, 2558, 0x8000, 2, 2559},
    };
    GameMachine g;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x1 << " " << k.step << " " << k.x2);
        g.put_half(kLayerRecord1 + kLayerX, k.x1);
        g.put_half(kLayerRecord1 + kLayerVx, k.step);
        g.put_half(kLayerRecord2 + kLayerX, k.x2);
        ASSERT_EQ(g.call(kLayersAutoScroll), End::Returned);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerX), k.x1_after);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerVx), k.step_after);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerX), k.x2_after);
    }
}

// An interrupt at the return of each call leaves what the straight run leaves.
TEST(SequenceRoutines, ResumedAfterTheirCalls)
{
    GameMachine g;
    g.record_calls(kMessagePrint, 1, 1);
    g.put_word(kKindTableFx + 4 * 41, 0x80141000);
    g.record_calls(0x80141000);
    // Each run clears the pool and the index first, so that a resumed run starts from the same
    // pool as the straight one. The text it returns is what gets compared.
    const auto run = [&](size_t i) {
        g.forget_calls();
        g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0);
        g.put_bytes(kFxUpdateIndex, std::string(1, '\0'));
        // Record 2 is in use with kind 0x29, which is 41, so the update has one routine to call;
        // the spawn finds record 0 free.
        g.put_bytes(kPoolFx.base + 64 * 2, "\x01");
        g.put_bytes(kPoolFx.base + 64 * 2 + kObjKind, "\x29");
        const u32 routine = i == 0 ? kSeqMessagePrint : i == 1 ? kSeqFxSpawn : kFxUpdateAll;
        const End end = g.call(routine, {7, 8, 9, 10});
        std::string out = std::to_string(static_cast<int>(end)) + " v0 " + std::to_string(g.r[kV0]) +
                          g.bytes(kPoolFx.base, 256) + g.bytes(kFrontSeqRecord, 16) + g.bytes(kFxUpdateIndex, 1);
        for (const auto& c : g.calls_of(kMessagePrint))
            out += " print " + std::to_string(c.a[1]) + "," + std::to_string(c.stack.at(0));
        out += " effects " + std::to_string(g.calls_of(0x80141000).size());
        // These are s0 to s3, the stack pointer and the return address. A resume that restored one
        // of them wrongly would show here even with memory unchanged.
        for (u32 reg : {16u, 17u, 18u, 19u, 29u, 31u})
            out += " r" + std::to_string(reg) + "=" + std::to_string(g.r[reg]);
        return out;
    };
    EXPECT_EQ(check_resumes(g, {0x8011EE00, 0x8011EE54, 0x8011EFA8}, 3, run), std::vector<u32>{});
}

}  // namespace
