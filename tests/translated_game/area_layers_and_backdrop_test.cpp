// The area's layer set-up (the area record of the stage and area into layers 1 and 2, their
// enable bytes kept, one scroll step each), the camera limit sets (the low half of a0 signed,
// the second mode byte cleared) and the screen-object backdrop: its records, colours and
// palette entries, and frame by frame the grid falling and wrapping, the queue order and the
// drawing from (0, 0); resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

// Reads the halfword as signed, so a sprite wrapped to -16, stored as 0xFFF0, compares equal to a
// model kept in i32.
i16 s16_at(const GameMachine& g, u32 a)
{
    return static_cast<i16>(g.half(a));
}

TEST(TileLayerSetup, PutsTheAreaRecordIntoLayersOneAndTwo)
{
    struct Case {
        const char* what;
        u8 stage, area;
        u8 enable1, enable2;
        u8 bytes[4];
        u16 offsets[4];
    };
    // The second and third cases use offsets with the top bit set, which must arrive as the same
    // 16 bits, and the three cases cover enabled and disabled layers.
    const Case cases[] = {
        {"stage 0 area 0", 0, 0, 1, 1, {2, 3, 0, 1}, {0x0010, 0x0020, 0x0030, 0x0040}},
        {"stage 3 area 5, layer 2 disabled", 3, 5, 1, 0, {11, 13, 2, 2}, {0xFFF0, 0x8000, 0x7FFF, 0x0001}},
        {"the largest numbers, both disabled", 255, 255, 0, 0, {0, 0, 1, 0}, {0xFFFF, 0, 0xFFFF, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, {kLayer1ScrollStep, kLayer2ScrollStep});
        // The pointer table and the record must not overlap: area 255 puts its pointer at kAreas +
        // 0x3FC, still below kRecord.
        constexpr u32 kAreas = 0x80074000, kRecord = 0x80074800;
        // Two look-ups lead to the record: the stage picks a table of areas, then the area picks
        // the record. Stage 3 area 5 goes through table + 12, then kAreas + 20.
        g.put_word(kAreaLayerTable + 4 * c.stage, kAreas);
        g.put_word(kAreas + 4 * c.area, kRecord);
        for (u32 i = 0; i < 4; ++i) {
            put_byte(g, kRecord + i, c.bytes[i]);
            g.put_half(kRecord + 4 + 2 * i, c.offsets[i]);
        }
        put_byte(g, kStageVars + kStage, c.stage);
        put_byte(g, kStageVars + kStageLayerSet, c.area);
        // A filler of 0x77 makes a write to a byte outside the expected ones show up. The single
        // fill and comparison rely on record 2 lying directly after record 1.
        g.put_bytes(kLayerRecord1, std::string(2 * kLayerRecordBytes, '\x77'));
        put_byte(g, kLayerRecord1 + kLayerEnable, c.enable1);
        put_byte(g, kLayerRecord2 + kLayerEnable, c.enable2);
        // Taken after the enable bytes are in place, so the comparison also demands that the
        // routine leaves them as they were.
        std::string expected = g.bytes(kLayerRecord1, 2 * kLayerRecordBytes);
        // Writes v low byte first, as the guest stores it: 0x8000 in two bytes becomes 00 then 80.
        auto put = [&](u32 at, u32 bytes, u32 v) {
            for (u32 i = 0; i < bytes; ++i)
                expected[at - kLayerRecord1 + i] = static_cast<char>(v >> (8 * i));
        };
        put(kLayerRecord1 + kLayerMode, 1, c.bytes[0]);
        put(kLayerRecord2 + kLayerMode, 1, c.bytes[1]);
        put(kLayerRecord1 + kLayerDepth, 1, c.bytes[2]);
        put(kLayerRecord2 + kLayerDepth, 1, c.bytes[3]);
        // The record's four halfwords go in pairs: the first two to bytes 14 and 16 of layer 1,
        // the last two to the same bytes of layer 2.
        put(kLayerRecord1 + 14, 2, c.offsets[0]);
        put(kLayerRecord1 + 16, 2, c.offsets[1]);
        put(kLayerRecord2 + 14, 2, c.offsets[2]);
        put(kLayerRecord2 + 16, 2, c.offsets[3]);
        // Layer 1 is set before its step, layer 2 before its own.
        std::string at_step1;
        // Copies layer 1's record at the moment its step is called. Comparing only the final bytes
        // would not notice a step made too early.
        calls.hooks[kLayer1ScrollStep] = [&](CPUState*) { at_step1 = g.bytes(kLayerRecord1, kLayerRecordBytes); };
        ASSERT_EQ(g.call(kTileLayerSetup), End::Returned);
        // Only the callee and a0 are compared; a1 and a2 are zeroed to match the expected entries,
        // which leave them out.
        for (LoggedCall& l : calls.log)
            l.a1 = l.a2 = 0;
        EXPECT_EQ(g.bytes(kLayerRecord1, 2 * kLayerRecordBytes), expected);
        EXPECT_EQ(at_step1, expected.substr(0, kLayerRecordBytes));
        EXPECT_EQ(calls.log, (std::vector<LoggedCall>{{kLayer1ScrollStep, kLayerRecord1}, {kLayer2ScrollStep, kLayerRecord2}}));
    }
}

TEST(CameraLimitsSet, LoadsTheSetOfTheLowHalfSigned)
{
    struct Case {
        const char* what;
        u32 a0;
        i32 set;
    };
    // The low 16 bits alone choose the set, read as signed: 0x10071 keeps 0x71, which is 113, and
    // 0xFFFF becomes -1, the entry just before the table.
    const Case cases[] = {{"set 0", 0, 0}, {"set 113", 113, 113}, {"0x10071 is set 113", 0x10071, 113},
                          {"0xFFFF is set -1", 0xFFFF, -1}, {"0x8000 the lowest", 0x8000, -32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        // An entry is 8 bytes, four halfwords. For a negative set the unsigned sum wraps to the
        // right address: -1 gives 0xFFFFFFF8, so table - 8, and -32768 lands 0x40000 below the
        // table.
        const u32 entry = kCameraLimitTable + static_cast<u32>(c.set * 8);
        const u16 limits[4] = {static_cast<u16>(0x1000 + c.set), 0xFF00, static_cast<u16>(0x2000 - c.set), 7};
        for (u32 i = 0; i < 4; ++i)
            g.put_half(entry + 2 * i, limits[i]);
        g.put_bytes(kLayerRecord0, std::string(kLayerRecordBytes, '\x44'));
        // Starts at a nonzero value so that the clearing can be seen.
        put_byte(g, kLayerRecord0 + kLayerYMode, 3);
        std::string expected = g.bytes(kLayerRecord0, kLayerRecordBytes);
        expected[kLayerYMode] = 0;
        // The four limits fill bytes 18 to 25 in table order, low byte first; the rest of the
        // record must keep its 0x44 filler.
        for (u32 i = 0; i < 4; ++i) {
            expected[18 + 2 * i] = static_cast<char>(limits[i]);
            expected[19 + 2 * i] = static_cast<char>(limits[i] >> 8);
        }
        ASSERT_EQ(g.call(kCameraLimitsSet, {c.a0}), End::Returned);
        EXPECT_EQ(g.bytes(kLayerRecord0, kLayerRecordBytes), expected);
    }
}

// One block: 26 instructions, four loads.
TEST(CameraLimitsSet, CostsItsInstructionsLessTheLoads)
{
    GameMachine g;
    g.time_loads(false);
    // The same call is made twice, and the count expected is that of one call, the last.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kCameraLimitsSet, {5}), End::Returned);
    EXPECT_EQ(g.cycles(), 26u - 4u);
}

// ---- The backdrop ----

struct Sprite {
    u16 x, y;
    u8 bank;
    u16 vram;
    u8 palette, flip, list;
};
Sprite sprite_of(const GameMachine& g, u32 r)
{
    // The values are matched to the fields by position, so this order must follow the struct's
    // declaration.
    return {g.half(r + kObjXPixel), g.half(r + kObjYPixel), byte_at(g, r + kObjAnimBank), g.half(r + kObjVramSlot),
            byte_at(g, r + kObjPalette), byte_at(g, r + kObjFlip), byte_at(g, r + kObjDrawLayer)};
}
void expect_sprite(const GameMachine& g, u32 r, Sprite s)
{
    // Each field has its own EXPECT, so one run reports all the wrong fields, with the record's
    // address in hex.
    const Sprite got = sprite_of(g, r);
    EXPECT_EQ(got.x, s.x) << std::hex << r;
    EXPECT_EQ(got.y, s.y) << std::hex << r;
    EXPECT_EQ(got.bank, s.bank) << std::hex << r;
    EXPECT_EQ(got.vram, s.vram) << std::hex << r;
    EXPECT_EQ(got.palette, s.palette) << std::hex << r;
    EXPECT_EQ(got.flip, s.flip) << std::hex << r;
    EXPECT_EQ(got.list, s.list) << std::hex << r;
}
u32 grid(u32 i)
{
    // Sprites are numbered along the rows, eight to a row, so grid(8) starts the second row.
    return kScreenGrid + kScreenObjectBytes * i;
}

struct Backdrop {
    // The machine must be declared before the call log, which is constructed from it.
    GameMachine g;
    CallLog calls{g, {kObjAnimSet, kObjAnimStep, kObjDrawQueue, kObjDrawAll, kDrawListsClear}};
    std::string colours;
    Backdrop()
    {
        // Neighbouring bytes differ, so a shifted or partial copy of the colours is noticed;
        // values past 255 keep their low byte.
        for (u32 i = 0; i < kBackdropColourBytes; ++i)
            colours += static_cast<char>(i * 7 + 1);
        g.put_bytes(kDemoPaletteLoaded, colours);
        // The 67 records are A, B, C and the 64 of the grid, in one run of memory. The 0x99 filler
        // shows which bytes the set-up leaves alone.
        g.put_bytes(kScreenObjectA, std::string(67 * kScreenObjectBytes, '\x99'));
    }
};

TEST(ScreenObjectsInit, BuildsTheBackdrop)
{
    struct Case {
        const char* what;
        u32 a0;
        bool c_shown;
    };
    const Case cases[] = {{"a0 0", 0, false}, {"a0 1 shows C", 1, true}, {"a0 0x100: only the low byte", 0x100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Backdrop b;
        GameMachine& g = b.g;
        put_byte(g, kPaletteDirty, 0);
        ASSERT_EQ(g.call(kScreenObjectsInit, {c.a0}), End::Returned);
        expect_sprite(g, kScreenObjectA, {192, 176, kBackdropBank, kBackdropVramSlot, 1, 0, 0});
        expect_sprite(g, kScreenObjectB, {160, 60, kBackdropBank, kBackdropVramSlot, 1, 0, 0});
        // The set-up does not write the in-use byte of A, B or the grid sprites; C's is the one it
        // sets, to 1 or 0.
        EXPECT_EQ(byte_at(g, kScreenObjectA + kObjInUse), 0x99);
        EXPECT_EQ(byte_at(g, kScreenObjectB + kObjInUse), 0x99);
        EXPECT_EQ(byte_at(g, kScreenObjectC + kObjInUse), c.c_shown ? 1 : 0);
        if (c.c_shown)
            expect_sprite(g, kScreenObjectC, {160, 100, kBackdropBank, kBackdropVramSlot, 1, 0, 0});
        else
            EXPECT_EQ(g.bytes(kScreenObjectC + 1, 63), std::string(63, '\x99'));
        // The animations must be set in this order: A, B, C when shown, then the grid, with the
        // draw lists cleared last.
        std::vector<LoggedCall> anims = {{kObjAnimSet, kScreenObjectA, 1}, {kObjAnimSet, kScreenObjectB, 12}};
        if (c.c_shown)
            anims.push_back({kObjAnimSet, kScreenObjectC, 11});
        for (u32 i = 0; i < kScreenGridCount; ++i) {
            // Odd columns sit half a cell lower. Sprite 11 is row 1, column 3: x = 192, y = 64 +
            // 32 = 96.
            const u16 x = static_cast<u16>((i % 8) * 64), y = static_cast<u16>((i / 8) * 64 + (i % 2) * 32);
            expect_sprite(g, grid(i), {x, y, kBackdropBank, kBackdropVramSlot, 5, 0, 1});
            EXPECT_EQ(g.word(grid(i) + kObjVx), 0u);
            // This is -1 with the whole pixels in the upper half. The frame test finds y growing
            // by one a frame, so a negative vertical speed moves a sprite down.
            EXPECT_EQ(g.word(grid(i) + kObjVy), 0xFFFF0000u);
            EXPECT_EQ(byte_at(g, grid(i) + kObjInUse), 0x99);
            anims.push_back({kObjAnimSet, grid(i), 13});
        }
        anims.push_back({kDrawListsClear});
        // The clear is expected with no arguments, so its a0 and a1 are dropped; for the animation
        // calls both are compared, as record and animation number.
        for (LoggedCall& l : b.calls.log)
            if (l.callee == kDrawListsClear)
                l.a0 = l.a1 = 0;
        for (LoggedCall& l : b.calls.log)
            l.a2 = 0;
        EXPECT_EQ(b.calls.log, anims);
        EXPECT_EQ(byte_at(g, kBackRed), 0);
        EXPECT_EQ(byte_at(g, kBackGreen), 64);
        EXPECT_EQ(byte_at(g, kBackBlue), 160);
        EXPECT_EQ(g.bytes(kBackdropEntries, kBackdropColourBytes), b.colours);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    }
}

// Frame by frame: every grid sprite one pixel lower, back to -16 on reaching 256 (rows 4-7 at
// once on the first frame); A, B, C (while in use) and the grid queued in that order, B and C
// stepped; the sector mark and the origin (0, 0) before the drawing.
TEST(ScreenObjectsFrame, TheGridFallsAndWraps)
{
    Backdrop b;
    GameMachine& g = b.g;
    ASSERT_EQ(g.call(kScreenObjectsInit, {1}), End::Returned);
    std::vector<i32> y(kScreenGridCount);
    for (u32 i = 0; i < kScreenGridCount; ++i)
        y[i] = static_cast<i32>((i / 8) * 64 + (i % 2) * 32);
    // In 300 frames every sprite wraps at least once: one starting at y = 0 does so on frame 256.
    // Rows 4-7 wrap on frame 1 and again on frame 273, since a full cycle from -16 takes 272
    // frames.
    for (u32 frame = 1; frame <= 300; ++frame) {
        SCOPED_TRACE(frame);
        // C is switched off partway, which shows that the routine reads its in-use byte afresh
        // each frame.
        const bool c_in_use = frame < 150;
        put_byte(g, kScreenObjectC + kObjInUse, c_in_use ? 1 : 0);
        // The mark and the origin are spoiled before each frame, so values left by the previous
        // one cannot pass the checks.
        g.put_word(kCdSectorMark, 0);
        g.put_half(kObjViewX, 0x5555);
        g.put_half(kObjViewY, 0x5555);
        b.calls.clear();
        std::vector<u16> origin_at_draw;
        // Captures the state as the drawing starts. The mark is shifted right by 12 to fit a
        // halfword; the whole word is compared after the frame.
        b.calls.hooks[kObjDrawAll] = [&](CPUState*) {
            origin_at_draw = {g.half(kObjViewX), g.half(kObjViewY), static_cast<u16>(g.word(kCdSectorMark) >> 12)};
        };
        ASSERT_EQ(g.call(kScreenObjectsFrame), End::Returned);
        // A is queued without an animation step, unlike B and C.
        std::vector<LoggedCall> expected = {{kObjDrawQueue, kScreenObjectA}, {kObjAnimStep, kScreenObjectB},
                                            {kObjDrawQueue, kScreenObjectB}};
        if (c_in_use)
            expected.insert(expected.end(), {{kObjAnimStep, kScreenObjectC}, {kObjDrawQueue, kScreenObjectC}});
        for (u32 i = 0; i < kScreenGridCount; ++i) {
            // The model moves first and wraps second, so 255 becomes 256 and then -16, and 256 is
            // never left in a record.
            y[i] += 1;
            if (y[i] >= 256)
                y[i] = -16;
            expected.push_back({kObjDrawQueue, grid(i)});
        }
        expected.insert(expected.end(), {{kObjDrawAll}, {kDrawListsClear}});
        for (LoggedCall& l : b.calls.log) {
            l.a1 = l.a2 = 0;
            if (l.callee == kObjDrawAll || l.callee == kDrawListsClear)
                l.a0 = 0;
        }
        ASSERT_EQ(b.calls.log, expected);
        for (u32 i = 0; i < kScreenGridCount; ++i)
            ASSERT_EQ(s16_at(g, grid(i) + kObjYPixel), y[i]) << i;
        EXPECT_EQ(origin_at_draw, (std::vector<u16>{0, 0, kCdSectorMarkValue >> 12}));
        EXPECT_EQ(g.word(kCdSectorMark), kCdSectorMarkValue);
    }
}

TEST(ScreenObjectsFrame, ResumedAtEachBlockStart)
{
    Backdrop b;
    GameMachine& g = b.g;
    // With C in use its step and queue blocks run; with it free the routine passes over them to
    // the grid.
    const u8 c_states[] = {1, 0};
    const auto run = [&](size_t i) {
        // The runs share one machine, so each rebuilds the backdrop first. EXPECT is used because
        // ASSERT cannot appear in a lambda that returns a value.
        EXPECT_EQ(g.call(kScreenObjectsInit, {1}), End::Returned);
        put_byte(g, kScreenObjectC + kObjInUse, c_states[i]);
        // These five end the frame at 251 to 255, just short of the wrap, while rows 4-7 do wrap,
        // so both ways through the loop are taken.
        for (u32 k = 0; k < 5; ++k)
            g.put_half(grid(k) + kObjYPixel, static_cast<u16>(250 + k));
        b.calls.clear();
        EXPECT_EQ(g.call(kScreenObjectsFrame), End::Returned);
        // The result joins every backdrop record with the logged calls, so a resumed run that
        // differs in memory or in its calls gives a different string.
        return g.bytes(kScreenObjectA, 67 * kScreenObjectBytes) + b.calls.text({kObjDrawAll, kDrawListsClear});
    };
    const std::vector<u32> starts = {kScreenFrameAfterQueueA, kScreenFrameAfterStepB, kScreenFrameAfterQueueB,
                                     kScreenFrameStepC,       kScreenFrameAfterStepC, kScreenFrameGrid,
                                     kScreenFrameGridHead,    kScreenFrameAfterMove,  kScreenFrameWrap,
                                     kScreenFrameQueue,       kScreenFrameAfterQueue, kScreenFrameTail,
                                     kScreenFrameAfterDraw,   kScreenFrameAfterClear};
    EXPECT_EQ(check_resumes(g, starts, std::size(c_states), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
