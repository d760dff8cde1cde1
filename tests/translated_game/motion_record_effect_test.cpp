// The motion effect (effect kind 6) run in the effect pool by the behaviours' runner: its look
// by its parameter, its motion record's speed and acceleration at closed-form points of every
// update (with layer 0's shift while it follows that layer), and its end at its animation's
// end mark, at a frame word of 0 or out of the drawing window; the resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/effect_kind_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindMotion = 6;
constexpr u8 kBank2PaletteByte = 0x41;
constexpr u16 kSlot2 = 0x0512, kSlot40 = 0x0540, kSlotOwn = 0x0577;
constexpr u8 kOwnBank = 7, kOwnAnim = 3, kOwnPalette = 0x99;

struct Motion {
    u32 vx, vy, ax, ay;
};
// The test's own records: 0-5 and one far along the table.
const Motion kRecords[6] = {
    {0x00010000, 0x00020000, 0, 0x00004000},           {0xFFFF8000, 0, 0x00000800, 0},
    {0, 0xFFFF0000, 0xFFFFF000, 0xFFFFE000},           {0x00020000, 0x00030000, 0xFFFFC000, 0x00002000},
    {0xFFFE0000, 0x00018000, 0x00001000, 0x00001800}, {0x00008000, 0xFFFF8000, 0, 0},
};
constexpr u32 kFarRecord = 0x7F;
const Motion kFar = {0x00030000, 0, 0, 0x00010000};

struct MotionStage : EffectStage {
    // Animations 14 of bank 2, 5 of bank 40 and 3 of bank 7: a first frame of `steps` steps
    // (frame word `first`), then the end-marked one.
    MotionStage(u8 steps, u16 first)
    {
        run.set_kind(kRunEffectPool, kKindMotion, kMotionFxUpdate);
        for (u32 n = 0; n < 6; ++n)
            put_words(g, kMotionRecordTable + kMotionRecordBytes * n,
                      {kRecords[n].vx, kRecords[n].vy, kRecords[n].ax, kRecords[n].ay});
        put_words(g, kMotionRecordTable + kMotionRecordBytes * kFarRecord, {kFar.vx, kFar.vy, kFar.ax, kFar.ay});
        put_byte(g, kMotionBank2Palette, kBank2PaletteByte);
        g.put_half(kMotionBank2Slot, kSlot2);
        g.put_half(kMotionBank40Slot, kSlot40);
        g.put_half(kBankVramSlotTable + 2 * kOwnBank, kSlotOwn);
        put_bank(g, kMotionSmallBank, {two_frame_animation(kMotionSmallAnim, first, steps, 0x0E01, 2)});
        put_bank(g, kMotionBigBank, {two_frame_animation(kMotionBigAnim, first, steps, 0x0501, 2)});
        put_bank(g, kOwnBank, {two_frame_animation(kOwnAnim, first, steps, 0x0301, 2)});
    }
};

struct MotionCase {
    const char* name;
    u8 param;
    u8 follow;       // +57
    u8 layer_mode;   // layer 0's mode byte
    i32 x, y;
    u8 steps;        // of the first frame
    u16 first;       // its frame word
    u8 bank, palette, anim;
    u16 slot;
    u32 gone;        // the update that frees it
};

const MotionCase kMotions[] = {
    {"record 3: bank 2, animation 14", 3, 0, 0, 160, 120, 6, 0x0E00 | 0x10, 2, kBank2PaletteByte, 14, kSlot2, 5},
    {"record 4: bank 40, the palette byte plus 1, animation 5", 4, 0, 0, 160, 120, 6, 0x0510, 40,
     kBank2PaletteByte + 1, 5, kSlot40, 5},
    {"record 5: bank 2 again", 5, 0, 0, 160, 120, 3, 0x0E10, 2, kBank2PaletteByte, 14, kSlot2, 2},
    {"0x84: record 4 in its own bank and palette, animation +56", 0x84, 0, 0, 160, 120, 4, 0x0310, kOwnBank,
     kOwnPalette, kOwnAnim, kSlotOwn, 3},
    {"0xFF: the last record", 0xFF, 0, 0, 160, 120, 4, 0x0310, kOwnBank, kOwnPalette, kOwnAnim, kSlotOwn, 3},
    {"an end on the first step: gone in its first update", 0, 0, 0, 160, 120, 1, 0x0E10, 2, kBank2PaletteByte, 14,
     kSlot2, 0},
    {"a frame word of 0 frees it as the end mark does", 1, 0, 0, 160, 120, 9, 0x0000, 2, kBank2PaletteByte, 14,
     kSlot2, 0},
    {"following layer 0 in its mode 1", 0, 1, 1, 160, 120, 8, 0x0E10, 2, kBank2PaletteByte, 14, kSlot2, 7},
    {"following, layer 0 in mode 2: no shift", 0, 1, 2, 160, 120, 8, 0x0E10, 2, kBank2PaletteByte, 14, kSlot2, 7},
    {"layer 0 in mode 1, not following: no shift", 0, 0, 1, 160, 120, 8, 0x0E10, 2, kBank2PaletteByte, 14, kSlot2, 7},
    // Up 1.75 pixels, then 1.5: y -29.75 (pixel -30), then -31.25 (pixel -32, on the window's edge).
    {"out of the drawing window: gone in the update that leaves it", 0, 0, 0, 100, -28, 60, 0x0E10, 2,
     kBank2PaletteByte, 14, kSlot2, 1},
};

constexpr u16 kShiftX = 3, kShiftY = 0xFFFE;

// x and y after k moves: vx grows by ax before each move, vy falls by ay; plus the layer's
// shift on the whole-pixel halves each update while it follows (32-bit sums on the words).
u32 x_after(const MotionCase& c, const Motion& m, u32 k, bool shifted)
{
    u32 x = static_cast<u32>(c.x) << 16;
    for (u32 i = 1; i <= k; ++i)
        x += m.vx + i * m.ax + (shifted ? u32{kShiftX} << 16 : 0);
    return x;
}
u32 y_after(const MotionCase& c, const Motion& m, u32 k, bool shifted)
{
    u32 y = static_cast<u32>(c.y) << 16;
    for (u32 i = 1; i <= k; ++i)
        y -= m.vy - i * m.ay - (shifted ? u32{kShiftY} << 16 : 0);
    return y;
}

TEST(MotionRecordEffectBehaviour, ItMovesByItsRecordAndGoesAtItsAnimationsEndOrOutOfView)
{
    for (const MotionCase& c : kMotions) {
        SCOPED_TRACE(c.name);
        MotionStage s(c.steps, c.first);
        put_byte(s.g, kLayerRecord0 + kLayerMode, c.layer_mode);
        s.g.put_half(kLayerRecord0 + kLayerVx, kShiftX);
        s.g.put_half(kLayerRecord0 + kLayerVy, kShiftY);
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindMotion, .param = c.param, .x = c.x, .y = c.y});
        put_byte(s.g, rec + kMotionFollowLayer, c.follow);
        put_byte(s.g, rec + kObjAnimBank, kOwnBank);
        put_byte(s.g, rec + kObjPalette, kOwnPalette);
        put_byte(s.g, rec + kMotionAnimByte, kOwnAnim);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        ASSERT_TRUE(s.run.run({{c.gone + 2, 0}})) << s.run.failure();

        const u32 n = c.param & 0x7F;
        const Motion& m = n == kFarRecord ? kFar : kRecords[n];
        const bool shifted = c.follow != 0 && c.layer_mode == 1;
        for (u32 f = 0; f <= c.gone; ++f) {
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), x_after(c, m, f + 1, shifted)) << f;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), y_after(c, m, f + 1, shifted)) << f;
        }
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.gone == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {c.gone, 0}}));
        std::vector<u32> drawn;
        for (u32 f = 0; f < c.gone; ++f)
            drawn.push_back(f);
        EXPECT_EQ(s.drawn(rec), drawn) << "never drawn in the update that frees it";
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), c.bank);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), c.palette);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), c.slot);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), c.anim);
        EXPECT_EQ(s.g.word(rec + kObjAx), m.ax);
        EXPECT_EQ(s.g.word(rec + kObjAy), m.ay);
    }
}

// A running update that keeps it, its services stood in: the state test, the three calls, the
// follow test, the frame and visibility tests and the close, less their six loads.
TEST(MotionRecordEffectBehaviour, ARunningUpdateCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 service : {kObjAnimStep, kObjMoveAccel, kObjVisibleUpdate})
        g.record_calls(service);
    const u32 rec = record_of(kPoolFx, 3);
    put_byte(g, rec + kObjInUse, 1);
    put_byte(g, rec + kObjState, 1);
    put_byte(g, rec + kObjVisible, 1);
    g.put_half(rec + kObjFrame, 0x0E10);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMotionFxUpdate, {rec}), End::Returned);
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012B89C, 0x8012B8BC},
                                           {0x8012B9A4, 0x8012B9C4},
                                           {0x8012BA08, 0x8012BA30},
                                           {0x8012BA38, 0x8012BA4C}}) -
                              6);
}

TEST(MotionRecordEffectBehaviour, ItsResumesLeaveWhatItsStraightRunLeaves)
{
    MotionStage s(3, 0x0E10);
    const u32 rec = record_of(kPoolFx, 17);
    const auto run = [&](size_t i) {
        const MotionCase& c = kMotions[i];
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindMotion);
        put_byte(s.g, rec + kObjParam, c.param);
        put_byte(s.g, rec + kMotionFollowLayer, c.follow);
        put_byte(s.g, rec + kObjAnimBank, kOwnBank);
        put_byte(s.g, rec + kMotionAnimByte, kOwnAnim);
        put_byte(s.g, kLayerRecord0 + kLayerMode, c.layer_mode);
        s.g.put_half(kLayerRecord0 + kLayerVx, kShiftX);
        s.g.put_half(kLayerRecord0 + kLayerVy, kShiftY);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(i == 0 ? 400 : c.x));  // the first out of view
        s.g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        EXPECT_EQ(s.g.call(kMotionFxUpdate, {rec}), End::Returned);
        return s.g.bytes(rec, 64);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kMotionFxUpdate), std::size(kMotions), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
