// Effect kind 57 through the behaviours' runner over the effect pool: the set-up of every
// subtype from the test's own set-up, attachment and debris tables; the attached sprite on a
// moving parent until the parent goes or changes or an entry with a parameter byte comes; the
// falling charge from its spawn to its burst (fall, landing, rest, ticks, five pieces, the
// effect group, the sounds, the shakes and the messages to its parent), also with the pool
// nearly full; the debris pieces under gravity with their one bounce on the test stage's map,
// their blinking and their end off screen, against the test's own integer fall; the rider
// below the player. The sound service and the effect group are recording doubles; animation,
// movement, the map, the view and the draw lists are the game's own routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/attack_object_fixtures.h"
#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/charge_and_ring_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kAttachBank = 150;
constexpr u16 kChargeSlotValue = 0x0300, kAttachSlotValue = 0x0340;
constexpr u8 kChargePaletteValue = 0x44, kAttachDefaultPalette = 0x55, kAttachOwnPalette = 0x66;
constexpr u8 kParentKind = 33, kParentParam = 5;
constexpr i8 kAttachDx = 12, kAttachDy = -20;
constexpr u32 kCounterStart = 0x100;
constexpr u32 kFillerRoutine = 0x80050000;  // the routine of the records that fill the pool

struct SetUpEntry {
    u8 anim, layer, state, index;
};
// The test's set-up table: subtype 0 the attached sprite, 1 the charge, 2-6 debris, 7 the rider.
const SetUpEntry kSetUps[8] = {{2, 6, 1, 0}, {1, 4, 2, 0}, {6, 1, 3, 0}, {6, 2, 3, 1},
                               {6, 3, 3, 2}, {6, 4, 3, 3}, {6, 5, 3, 4}, {8, 7, 4, 0}};
struct DebrisEntry {
    i16 vx, vy;
    i8 px, py;
};
const DebrisEntry kDebrisEntries[5] = {{-128, 1728, 3, 8}, {16, 1536, -2, 6}, {-256, 1024, 5, 0},
                                       {384, 1248, 0, 7}, {-512, 800, -4, 5}};

// Durations of the scripts' entries up to the end-marked one.
const std::vector<u8> kLandingTicks = {2, 3, 1};
const std::vector<u8> kTickingTicks = {2, 2, 1, 3, 1};
const std::vector<u8> kTickingParams = {0, 1, 0, 2, 0};

std::vector<AnimEntry> script(u16 frame0, const std::vector<u8>& ticks, const std::vector<u8>& params = {})
{
    std::vector<AnimEntry> out;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const bool last = i + 1 == ticks.size();
        const u8 param = params.empty() ? u8{0} : params[i];
        out.push_back({static_cast<u16>((last ? 0x8000 : 0) | (frame0 + i)), ticks[i], param});
    }
    out.push_back({static_cast<u16>(ticks.size()), 0, 0});
    return out;
}

void put_set_up(GameMachine& g, u8 subtype, const SetUpEntry& e)
{
    const u32 at = kChargeSetUps + 4u * subtype;
    put_byte(g, at + 0, e.anim);
    put_byte(g, at + 1, e.layer);
    put_byte(g, at + 2, e.state);
    put_byte(g, at + 3, e.index);
}

void put_attachment(GameMachine& g, u8 palette)
{
    const u8 bytes[8] = {kAttachBank, palette, kParentKind, kParentParam, static_cast<u8>(kAttachDx),
                         static_cast<u8>(kAttachDy), 0xEE, 0xEE};
    for (u32 i = 0; i < 8; ++i)
        put_byte(g, kChargeAttach + i, bytes[i]);
}

void put_charge_data(GameMachine& g)
{
    const u32 states[5] = {kChargeSetUp, kChargeAttached, kChargeFalling, kChargeDebris, kChargeRider};
    for (u32 s = 0; s < 5; ++s)
        g.put_word(kChargeStates + 4 * s, states[s]);
    for (u8 t = 0; t < 8; ++t)
        put_set_up(g, t, kSetUps[t]);
    put_attachment(g, kAttachOwnPalette);
    for (u32 i = 0; i < 5; ++i) {
        const u32 at = kChargeDebrisTable + kChargeDebrisBytes * i;
        g.put_half(at + 0, static_cast<u16>(kDebrisEntries[i].vx));
        g.put_half(at + 2, static_cast<u16>(kDebrisEntries[i].vy));
        put_byte(g, at + 4, static_cast<u8>(kDebrisEntries[i].px));
        put_byte(g, at + 5, 0xEE);
        put_byte(g, at + 6, static_cast<u8>(kDebrisEntries[i].py));
        put_byte(g, at + 7, 0xEE);
    }
    g.put_half(kChargeBankSlot, kChargeSlotValue);
    put_byte(g, kChargeBankPalette, kChargePaletteValue);
    g.put_half(kBankVramSlotTable + 2 * kAttachBank, kAttachSlotValue);
    put_byte(g, kBankPaletteTable + kAttachBank, kAttachDefaultPalette);
    put_scripts(g, kChargeBank,
                {{1, {{0x0110, 0, 0}}},
                 {2, script(0x0120, {2, 2, 1})},
                 {3, script(0x0130, {1, 1})},
                 {kChargeLandAnim, script(0x0140, kLandingTicks)},
                 {kChargeTickAnim, script(0x0150, kTickingTicks, kTickingParams)},
                 {6, script(0x0160, {0, 0, 0, 0, 0, 0})},
                 {8, script(0x0180, {2, 2, 1})}});
    put_scripts(g, kAttachBank, {{2, script(0x0500, {3, 3, 3, 2, 1}, {0, 0, 0, 9, 0})}});
}

u32 parent_record()
{
    return record_of(kPoolMain, 5);
}

// The stage's map, the camera at the origin, the data, the effect pool emptied and run.
struct ChargeStage {
    GameMachine& g;
    BehaviourRunner run;
    DrawnRecords drawn;
    std::vector<u32> shakes;  // the frames that left the shake counter set (cleared after each)

    explicit ChargeStage(GameMachine& machine) : g(machine), run(machine), drawn(run)
    {
        put_player_stage(g);
        put_camera(g, 0, 0);
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        g.put_bytes(parent_record(), std::string(kPoolMain.record_bytes, '\0'));
        put_charge_data(g);
        g.put_word(kPlayFrameCounter, kCounterStart);
        g.put_half(kCameraShakeV, 0);
        g.put_half(kCameraYLimit, 0);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kChargeKind, kChargeUpdate);
        run.listen(kSfxPlayPanned, "sfx");
        run.listen(kFxSpawnGroup, "group");
        run.after_pools([this](u32 f) {
            g.put_word(kPlayFrameCounter, kCounterStart + f + 1);
            if (g.half(kCameraShakeV) != 0)
                shakes.push_back(f);
            EXPECT_TRUE(g.half(kCameraShakeV) == 0 || g.half(kCameraShakeV) == kChargeShake);
            g.put_half(kCameraShakeV, 0);
        });
    }

    u32 spawn(u8 param, i32 x, i32 y, u16 x_fraction = 0, u16 y_fraction = 0)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kChargeKind, .param = param, .x = x, .y = y});
        g.put_half(rec + kObjX, x_fraction);
        g.put_half(rec + kObjY, y_fraction);
        g.put_word(rec + kChargeParent, parent_record());
        return rec;
    }

    void put_parent(i32 x, i32 y, u8 flip, u8 frame_index)
    {
        const u32 p = parent_record();
        put_byte(g, p + kObjInUse, 1);
        put_byte(g, p + kObjKind, kParentKind);
        put_byte(g, p + kObjParam, kParentParam);
        g.put_half(p + kObjXPixel, static_cast<u16>(x));
        g.put_half(p + kObjYPixel, static_cast<u16>(y));
        put_byte(g, p + kObjFlip, flip);
        put_byte(g, p + kParentFrameIndex, frame_index);
    }

    std::vector<u32> drawn_frames(u32 rec) const
    {
        std::vector<u32> out;
        for (u32 f = 0; f < run.frames(); ++f)
            if (drawn.drawn(f, rec))
                out.push_back(f);
        return out;
    }
};

// ---- The set-up ----

struct SetUpCase {
    const char* name;
    u8 param;
    u8 attach_palette;  // the attachment entry's palette byte
    bool subtype7_attaches;  // subtype 7's entry given first state 1
    u8 state, layer, index, anim, bank;
    u16 slot;
    u8 palette;
    u16 frame;   // the script entry current after the set-up
    u8 timer;    // +49: obj_anim_set's, which obj_anim_set_at keeps
    bool attached;  // the attachment's four bytes written
    int debris;     // the debris entry taken, or -1
};

const SetUpCase kSetUpCases[] = {
    {"subtype 0: the attachment's bank and palette, restarted at the parent's frame index", 0, kAttachOwnPalette, false,
     1, 6, 0, 2, kAttachBank, kAttachSlotValue, kAttachOwnPalette, 0x0501, 2, true, -1},
    {"subtype 0 with palette 255: the attachment bank's own palette", 0, 255, false, 1, 6, 0, 2, kAttachBank,
     kAttachSlotValue, kAttachDefaultPalette, 0x0501, 2, true, -1},
    {"subtype 1: bank 149 kept, no attachment", 1, kAttachOwnPalette, false, 2, 4, 0, 1, kChargeBank,
     kChargeSlotValue, kChargePaletteValue, 0x0110, 0, false, -1},
    {"subtype 2: debris entry 0 at frame 0", 2, kAttachOwnPalette, false, 3, 1, 0, 6, kChargeBank, kChargeSlotValue,
     kChargePaletteValue, 0x0160, 0, false, 0},
    {"subtype 4: debris entry 2 at frame 2", 4, kAttachOwnPalette, false, 3, 3, 2, 6, kChargeBank, kChargeSlotValue,
     kChargePaletteValue, 0x0162, 0, false, 2},
    {"subtype 6: debris entry 4 at frame 4", 6, kAttachOwnPalette, false, 3, 5, 4, 6, kChargeBank, kChargeSlotValue,
     kChargePaletteValue, 0x0164, 0, false, 4},
    {"0x83: bit 7 kept, subtype 3", 0x83, kAttachOwnPalette, false, 3, 2, 1, 6, kChargeBank, kChargeSlotValue,
     kChargePaletteValue, 0x0161, 0, false, 1},
    {"0x85: bit 7 kept, subtype 5", 0x85, kAttachOwnPalette, false, 3, 4, 3, 6, kChargeBank, kChargeSlotValue,
     kChargePaletteValue, 0x0163, 0, false, 3},
    {"subtype 7 with first state 4: no attachment", 7, kAttachOwnPalette, false, 4, 7, 0, 8, kChargeBank,
     kChargeSlotValue, kChargePaletteValue, 0x0180, 2, false, -1},
    {"subtype 7 with first state 1: the attachment, the animation not restarted", 0x87, 255, true, 1, 7, 0, 8,
     kAttachBank, kAttachSlotValue, kAttachDefaultPalette, 0x0180, 2, true, -1},
};

TEST(FallingChargeBehaviour, TheSetUpTakesItsSubtypesEntryAndPreparesItsRole)
{
    for (const SetUpCase& c : kSetUpCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        ChargeStage s(g);
        put_attachment(g, c.attach_palette);
        if (c.subtype7_attaches)
            put_set_up(g, 7, {8, 7, 1, 0});
        s.put_parent(200, 100, 0, 1);
        const u32 rec = s.spawn(c.param, 100, 50, 0x1234, 0x5678);
        s.run.watch(rec, {kFieldState, kFieldXFixed, kFieldYFixed, kFieldVisible});
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), c.layer);
        EXPECT_EQ(byte_at(g, rec + kChargeIndex), c.index);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.anim);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), c.bank);
        EXPECT_EQ(g.half(rec + kObjVramSlot), c.slot);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), c.palette);
        EXPECT_EQ(g.half(rec + kObjFrame), c.frame);
        EXPECT_EQ(byte_at(g, rec + kObjFrameTimer), c.timer);
        EXPECT_EQ(byte_at(g, rec + kObjParam), c.param);
        // Neither moved nor drawn on its set-up frame.
        EXPECT_EQ(s.run.value(0, rec, "x16"), (100 << 16) | 0x1234);
        EXPECT_EQ(s.run.value(0, rec, "y16"), (50 << 16) | 0x5678);
        EXPECT_EQ(s.run.value(0, rec, "visible"), 0);
        EXPECT_FALSE(s.drawn.drawn(0, rec));
        if (c.attached) {
            EXPECT_EQ(byte_at(g, rec + kChargeParentKind), kParentKind);
            EXPECT_EQ(byte_at(g, rec + kChargeParentParam), kParentParam);
            EXPECT_EQ(static_cast<i8>(byte_at(g, rec + kChargeOffsetX)), kAttachDx);
            EXPECT_EQ(static_cast<i8>(byte_at(g, rec + kChargeOffsetY)), kAttachDy);
        } else {
            EXPECT_EQ(byte_at(g, rec + kChargeParentKind), 0);
        }
        if (c.debris >= 0) {
            const DebrisEntry& d = kDebrisEntries[c.debris];
            EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), d.vx * 256);
            EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), d.vy * 256);
            EXPECT_EQ(g.word(rec + kObjAy), kChargeDebrisGravity);
            EXPECT_EQ(static_cast<i8>(byte_at(g, rec + kChargeOffsetX)), d.px);
            EXPECT_EQ(static_cast<i8>(byte_at(g, rec + kChargeOffsetY)), d.py);
        }
        EXPECT_TRUE(s.run.heard("sfx").empty());
    }
}

// ---- State 1: the attached sprite ----

enum class ParentChange { None, Freed, OtherKind, OtherVariant };
struct AttachedCase {
    const char* name;
    u8 flip;
    ParentChange change;
    u32 change_after;  // the frame after whose pools the parent changes
    u32 gone;          // the frame the sprite is freed in
};
const AttachedCase kAttachedCases[] = {
    {"facing right: parent x + 12, freed when the entry with a parameter comes", 0x00, ParentChange::None, 0, 5},
    {"mirrored both ways: parent x - 12, the whole flip byte", 0xC0, ParentChange::None, 0, 5},
    {"the parent freed", 0x40, ParentChange::Freed, 2, 3},
    {"the parent's record reused by another kind", 0x00, ParentChange::OtherKind, 1, 2},
    {"the parent's record with another variant", 0x00, ParentChange::OtherVariant, 3, 4},
};

TEST(FallingChargeBehaviour, TheAttachedSpriteFollowsItsParentUntilItGoesOrChanges)
{
    for (const AttachedCase& c : kAttachedCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        ChargeStage s(g);
        const u32 p = parent_record();
        s.put_parent(200, 100, c.flip, 1);
        const u32 rec = s.spawn(0, 10, 10, 0x8000, 0x4000);
        // The parent moves 3 pixels right and 1 down a frame.
        s.run.after_pools([&](u32 f) {
            g.put_half(p + kObjXPixel, static_cast<u16>(200 + 3 * (f + 1)));
            g.put_half(p + kObjYPixel, static_cast<u16>(100 + (f + 1)));
            if (f == c.change_after && c.change == ParentChange::Freed)
                put_byte(g, p + kObjInUse, 0);
            if (f == c.change_after && c.change == ParentChange::OtherKind)
                put_byte(g, p + kObjKind, kParentKind + 1);
            if (f == c.change_after && c.change == ParentChange::OtherVariant)
                put_byte(g, p + kObjParam, kParentParam + 1);
        });
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFlip, kFieldFrame});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.gone, 0}}));
        std::vector<u32> drawn;
        for (u32 f = 1; f < c.gone; ++f) {
            drawn.push_back(f);
            const i32 dx = (c.flip & kFlipX) != 0 ? -kAttachDx : kAttachDx;
            EXPECT_EQ(s.run.value(f, rec, "x16"), ((200 + 3 * static_cast<i64>(f) + dx) << 16) | 0x8000) << f;
            EXPECT_EQ(s.run.value(f, rec, "y16"), ((100 + static_cast<i64>(f) + kAttachDy) << 16) | 0x4000) << f;
            EXPECT_EQ(s.run.value(f, rec, "flip"), c.flip) << f;
        }
        EXPECT_EQ(s.drawn_frames(rec), drawn);
        // Started at entry 1 of the attachment bank's script with bank 149's first timer (2):
        // entry 2 from frame 2, entry 3 (parameter 9) from frame 5.
        if (c.change == ParentChange::None) {
            EXPECT_EQ(s.run.series(rec, "frame"), (std::vector<i64>{0x0501, 0x0501, 0x0502, 0x0502, 0x0502, 0x0503,
                                                                   0x0503, 0x0503}));
        }
    }
}

// ---- State 2: the falling charge ----

struct ChargeCase {
    const char* name;
    i32 y0;
    i16 y_limit;
    u32 free_records;  // free records beside the charge's (all the others fill the pool)
    u32 land;          // the frame it lands in
};
const ChargeCase kChargeCases[] = {
    {"124 above the floor line: 21 frames down, snapped up 2", 20, 0, 127, 21},
    {"one under the line after 20 frames: snapped up 1", 19, 0, 127, 21},
    {"on the floor line: lands on its first moving frame", 144, 0, 127, 1},
    {"under the floor line: lands at once, moved up to it", 150, 0, 127, 1},
    {"a negative limit, from above the view", -200, -100, 127, 41},
    {"three free records: three pieces", 20, 0, 3, 21},
    {"a full pool: no piece, the group, the sound and the end all the same", 20, 0, 0, 21},
};

TEST(FallingChargeBehaviour, TheChargeFallsLandsRestsTicksAndBursts)
{
    for (const ChargeCase& c : kChargeCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        ChargeStage s(g);
        g.put_half(kCameraYLimit, static_cast<u16>(c.y_limit));
        const i32 floor = c.y_limit + kChargeFloorBelow;
        const u32 rec = s.spawn(1, 100, c.y0, 0x1234, 0x4000);
        ASSERT_EQ(rec, record_of(kPoolFx, 0));
        // The rest of the pool filled, but for the free records at the top.
        s.run.set_kind(kRunEffectPool, 1, kFillerRoutine);
        s.run.listen(kFillerRoutine, "filler");
        std::vector<u32> free;
        for (u32 i = 1; i < kPoolFx.records; ++i) {
            if (i >= kPoolFx.records - c.free_records) {
                free.push_back(record_of(kPoolFx, i));
                continue;
            }
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 1);
            put_byte(g, record_of(kPoolFx, i) + kObjKind, 1);
        }
        s.run.watch(rec, {kFieldInUse, kFieldY, kFieldYFixed, kFieldSub2, kFieldSub3, kFieldAnim});
        const u32 p = parent_record();
        s.run.watch(p, {{"message", kParentMessage, 1, false}});

        const u32 rested = c.land + 5;    // the landing animation's end mark
        const u32 ticking = rested + 60;  // the countdown's end: animation 5
        const u32 burst = ticking + 8;    // animation 5's end mark
        ASSERT_TRUE(s.run.run({{burst + 3, 0}})) << s.run.failure();

        for (u32 f = 1; f < c.land; ++f)
            EXPECT_EQ(s.run.value(f, rec, "y16"), ((static_cast<i64>(c.y0) + 6 * f) << 16) | 0x4000) << f;
        EXPECT_EQ(s.run.value(c.land, rec, "y16"), (static_cast<i64>(floor) << 16) | 0x4000);
        EXPECT_EQ(s.run.changes(p, "message"), (Changes{{0, 0}, {c.land, 1}, {burst, 2}}));
        EXPECT_EQ(s.shakes, (std::vector<u32>{c.land, burst}));
        EXPECT_EQ(s.run.changes(rec, "anim"),
                  (Changes{{0, 1}, {c.land, kChargeLandAnim}, {rested, kChargeRestAnim}, {ticking, kChargeTickAnim}}));
        EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {rested, 1}, {burst, 0}}));
        EXPECT_EQ(s.run.changes(rec, "sub3"),
                  (Changes{{0, 0}, {c.land, 1}, {rested, 0}, {ticking, 1}, {burst, 0}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {burst, 0}}));
        EXPECT_EQ(two_arguments(s.run.heard("sfx")),
                  (std::vector<FirstTwo>{{c.land, rec, kSfxChargeLand},
                                         {ticking + 2, rec, kSfxChargeTick},
                                         {ticking + 5, rec, kSfxChargeTick},
                                         {burst, rec, kSfxChargeBurst}}));
        EXPECT_EQ(two_arguments(s.run.heard("group")), (std::vector<FirstTwo>{{burst, rec, kChargeGroup}}));
        // Drawn every frame it is in view from its first moving frame to the one before the
        // burst, the landing frame among them.
        std::vector<u32> drawn;
        for (u32 f = 1; f < burst; ++f)
            if (in_view(100, static_cast<i32>(s.run.value(f, rec, "y"))))
                drawn.push_back(f);
        EXPECT_EQ(s.drawn_frames(rec), drawn);
        EXPECT_TRUE(s.drawn.drawn(c.land, rec));

        // The pieces: the first free records, subtypes 2 on, on the charge's whole position,
        // set up in the same frame (they lie after it in the pool).
        const size_t pieces = std::min<size_t>(5, free.size());
        const std::vector<u32> made = s.run.spawned_in(burst, kRunEffectPool);
        ASSERT_EQ(made.size(), pieces);
        for (size_t i = 0; i < pieces; ++i) {
            SCOPED_TRACE(i);
            const u32 piece = record_of(kPoolFx, made[i]);
            EXPECT_EQ(piece, free[i]);
            EXPECT_EQ(byte_at(g, piece + kObjKind), kChargeKind);
            EXPECT_EQ(byte_at(g, piece + kObjParam), i + 2);
            EXPECT_EQ(byte_at(g, piece + kObjState), 3);
        }
    }
}

// A piece's words as the charge left them, looked at in the burst frame itself.
TEST(FallingChargeBehaviour, ThePiecesStartOnTheChargesWholePosition)
{
    GameMachine g;
    ChargeStage s(g);
    const u32 rec = s.spawn(1, 100, 144, 0x1234, 0x4000);
    u32 piece_x = 0, piece_y = 0, made = 0;
    // The first piece lands in record 1; read before any later frame moves it.
    s.run.after_pools([&](u32) {
        if (made == 0 && byte_at(g, record_of(kPoolFx, 1) + kObjInUse) != 0) {
            made = 1;
            piece_x = g.word(record_of(kPoolFx, 1) + kObjX);
            piece_y = g.word(record_of(kPoolFx, 1) + kObjY);
        }
    });
    ASSERT_TRUE(s.run.run({{1 + 5 + 60 + 8 + 1, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
    ASSERT_EQ(made, 1u);
    EXPECT_EQ(piece_x, (100u << 16) | 0x1234);
    EXPECT_EQ(piece_y, (144u << 16) | 0x4000);
}

// ---- State 3: debris ----

// The test's own fall: per frame vy -= ay, x += vx, y -= vy; moving down and not yet bounced,
// a tile of the stage's picture other than open under the probe point sends it up at half
// its speed; drawn (every frame, or on odd counters with the blink bit) when in view; freed
// out of the widened window.
struct DebrisFrame {
    u32 x, y, vy;
    bool bounced, drawn, gone;
};
std::vector<DebrisFrame> debris_oracle(const DebrisEntry& d, u32 x, u32 y, bool blink, u32 frames)
{
    std::vector<DebrisFrame> out;
    u32 vx = static_cast<u32>(d.vx * 256), vy = static_cast<u32>(d.vy * 256);
    bool bounced = false;
    for (u32 f = 1; f < frames; ++f) {
        vy -= kChargeDebrisGravity;
        x += vx;
        y -= vy;
        if (!bounced && static_cast<i32>(vy) < 0) {
            const i32 px = static_cast<i16>((x >> 16) + static_cast<u32>(d.px));
            const i32 py = static_cast<i16>((y >> 16) + static_cast<u32>(d.py));
            EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 256) << "the probe stays on the picture";
            const char tile = player_stage_picture()[static_cast<u32>(py) >> 4][static_cast<u32>(px) >> 4];
            if (tile != '.') {
                bounced = true;
                vy = 0u - static_cast<u32>(static_cast<i32>(vy) >> 1);
            }
        }
        const i32 xi = static_cast<i16>(x >> 16), yi = static_cast<i16>(y >> 16);
        const bool shown = !blink || ((kCounterStart + f) & 1) != 0;
        const bool drawn = shown && in_view(xi, yi);
        const bool gone = !(xi > -56 && xi < 376 && yi > -56 && yi < 296);
        out.push_back({x, y, vy, bounced, drawn, gone});
        if (gone)
            break;
    }
    return out;
}

TEST(FallingChargeBehaviour, DebrisFliesBouncesOnceBlinksAndGoesOffScreen)
{
    const u8 params[] = {2, 3, 4, 5, 6, 0x82, 0x86};
    for (u8 param : params) {
        SCOPED_TRACE(static_cast<int>(param));
        GameMachine g;
        ChargeStage s(g);
        const u32 rec = s.spawn(param, 100, 144, 0x1234, 0x4000);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVy, kFieldSub2});
        ASSERT_TRUE(s.run.run({{120, 0}})) << s.run.failure();
        const std::vector<DebrisFrame> want = debris_oracle(kDebrisEntries[(param & 0x7F) - 2], (100u << 16) | 0x1234,
                                                            (144u << 16) | 0x4000, (param & 0x80) != 0, 120);
        ASSERT_TRUE(want.back().gone) << "leaves the window within the frames run";
        bool bounced = false;
        std::vector<u32> drawn;
        for (size_t i = 0; i < want.size(); ++i) {
            const u32 f = static_cast<u32>(i) + 1;
            SCOPED_TRACE(f);
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), want[i].x);
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), want[i].y);
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "vy")), want[i].vy);
            EXPECT_EQ(s.run.value(f, rec, "sub2"), want[i].bounced && !want[i].gone ? 1 : 0);
            EXPECT_EQ(s.run.value(f, rec, "in_use"), want[i].gone ? 0 : 1);
            bounced = bounced || want[i].bounced;
            if (want[i].drawn)
                drawn.push_back(f);
        }
        EXPECT_TRUE(bounced) << "each piece meets the floor once";
        if ((param & 0x7F) == 2) {
            // Debris entry 0: vy 0x6C000 less the gravity 0x4000 before the first move.
            EXPECT_EQ(s.run.value(1, rec, "y16"), (static_cast<i64>(144) << 16 | 0x4000) - 0x68000);
        }
        EXPECT_EQ(s.drawn_frames(rec), drawn);
    }
}

// The bounce's arithmetic at the edges the rule names, a piece put on the floor by hand.
TEST(FallingChargeBehaviour, TheBounceHalvesTheFallRoundingTowardMinusInfinity)
{
    struct Case {
        u32 vy_after_move, bounced_vy;
        u8 bounced_before;
    };
    const Case cases[] = {{0u - 0x50000, 0x28000, 0}, {0u - 0x30001, 0x18001, 0}, {0u - 1, 1, 0},
                          {0, 0, 0},                  {0x10000, 0x10000, 0},      {0u - 0x50000, 0u - 0x50000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy_after_move);
        GameMachine g;
        ChargeStage s(g);
        const u32 rec = record_of(kPoolFx, 3);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kChargeKind);
        put_byte(g, rec + kObjState, 3);
        put_byte(g, rec + kObjParam, 2);
        put_byte(g, rec + kObjSubState, c.bounced_before);
        put_byte(g, rec + kChargeOffsetX, 0);
        put_byte(g, rec + kChargeOffsetY, 0);
        g.put_word(rec + kObjVx, 0);
        g.put_word(rec + kObjAy, kChargeDebrisGravity);
        g.put_word(rec + kObjVy, c.vy_after_move + kChargeDebrisGravity);
        // After the move the point is (100, 165): inside the floor row.
        g.put_word(rec + kObjX, 100u << 16);
        g.put_word(rec + kObjY, (165u << 16) + c.vy_after_move);
        ASSERT_EQ(g.call(kChargeDebris, {rec}), End::Returned);
        EXPECT_EQ(g.word(rec + kObjVy), c.bounced_vy);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), static_cast<signed>(c.vy_after_move) < 0 ? 1 : 0);
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    }
}

// The second entry at the move's delay-slot word, entered with the record in a0 inside the frame
// the first part opened (s0 at +16, ra at +20): s0 taken from a0 and the rest run as after the
// move (no move of its own), the frame closed. A piece found moving down into the floor bounces.
TEST(FallingChargeBehaviour, TheDelaySlotEntryRunsTheRestOnItsRecord)
{
    GameMachine g;
    ChargeStage s(g);
    g.record_calls(kObjMoveGravity);
    const u32 rec = record_of(kPoolFx, 3);
    put_byte(g, rec + kObjInUse, 1);
    put_byte(g, rec + kObjKind, kChargeKind);
    put_byte(g, rec + kObjState, 3);
    put_byte(g, rec + kObjParam, 2);
    put_byte(g, rec + kObjSubState, 0);
    put_byte(g, rec + kChargeOffsetX, 0);
    put_byte(g, rec + kChargeOffsetY, 0);
    g.put_word(rec + kObjVy, 0u - 0x50000);
    g.put_word(rec + kObjX, 100u << 16);
    g.put_word(rec + kObjY, 165u << 16);
    g.put_word(kStack + 16, 0x5A5A0016);  // the caller's s0, kept in the frame
    g.put_word(kStack + 20, kSentinel);
    g.r[16] = 0x12345678;
    ASSERT_EQ(g.call(kChargeDebrisSlot, {rec}), End::Returned);
    EXPECT_TRUE(g.calls_of(kObjMoveGravity).empty());
    EXPECT_EQ(g.word(rec + kObjVy), 0x28000u) << "bounced at half the speed";
    EXPECT_EQ(byte_at(g, rec + kObjSubState), 1);
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    EXPECT_EQ(g.r[16], 0x5A5A0016u) << "s0 given back from the frame";
    EXPECT_EQ(g.r[29], kStack + 24) << "the frame released";
}

// ---- State 4: the rider ----

TEST(FallingChargeBehaviour, TheRiderRidesBelowThePlayerUntilItsEndOrThePlayerGoes)
{
    struct Case {
        const char* name;
        u32 player_gone_after;  // 0: stays
        u32 gone;
    };
    const Case cases[] = {{"to its animation's end mark, not waiting for its timer", 0, 4},
                          {"the player's record no longer in use", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        ChargeStage s(g);
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        g.put_half(kPlayerRecord + kObjXPixel, 150);
        g.put_half(kPlayerRecord + kObjYPixel, 100);
        put_byte(g, kPlayerRecord + kObjFlip, 0x40);
        const u32 rec = s.spawn(7, 10, 10);
        s.run.after_pools([&](u32 f) {
            g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(150 + 2 * (f + 1)));
            put_byte(g, kPlayerRecord + kObjFlip, (f & 1) != 0 ? 0x40 : 0);
            if (c.player_gone_after != 0 && f == c.player_gone_after)
                put_byte(g, kPlayerRecord + kObjInUse, 0);
        });
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFlip});
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.gone, 0}}));
        std::vector<u32> drawn;
        for (u32 f = 1; f < c.gone; ++f) {
            drawn.push_back(f);
            EXPECT_EQ(s.run.value(f, rec, "x"), 150 + 2 * f);
            EXPECT_EQ(s.run.value(f, rec, "y"), 100 + kRiderBelow);
            EXPECT_EQ(s.run.value(f, rec, "flip"), ((f - 1) & 1) != 0 ? 0x40 : 0);
        }
        EXPECT_EQ(s.drawn_frames(rec), drawn);
    }
}

// ---- Resume points and cycles ----

TEST(FallingChargeBehaviour, ItsRoutinesResumedAtEachBlockStartLeaveWhatTheStraightRunLeft)
{
    GameMachine g;
    // A charge to its burst with its pieces run on to their end, an attached sprite, a rider,
    // and subtype 7 given the attached sprite's first state.
    const auto run = [&](size_t i) {
        g.forget_calls();
        ChargeStage s(g);
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        s.put_parent(200, 100, 0x40, 1);
        if (i == 3)
            put_set_up(g, 7, {8, 7, 1, 0});
        const u32 rec = i == 0 ? s.spawn(1, 100, 120, 0x1234, 0x4000) : s.spawn(i == 1 ? 0 : 7, 100, 120);
        const bool ran = s.run.run({{i == 0 ? 170u : 8u, 0}});
        std::string calls;
        for (const char* name : {"sfx", "group"})
            for (const Heard& h : s.run.heard(name))
                calls += std::to_string(h.frame) + ":" + std::to_string(h.a[1]) + " ";
        std::string drawn;
        for (u32 f = 0; f < s.run.frames(); ++f)
            for (u32 r = 0; r < 8; ++r)
                drawn += s.drawn.drawn(f, record_of(kPoolFx, r)) ? '1' : '0';
        return std::to_string(ran) + g.bytes(kPoolFx.base, 64 * 8) + g.bytes(parent_record(), 96) + calls + drawn +
               std::to_string(rec);
    };
    const std::vector<u32> starts =
        resume_rows_of({kChargeUpdate, kChargeSetUp, kChargeSubtype0SetUp, kChargeDebrisSetUp, kChargeAttachedStep,
                        kChargeAttachedFree, kChargeFalling, kChargeFallPhase, kChargeFusePhase, kChargeDebrisRest,
                        kChargeRider});
    EXPECT_EQ(starts.size(), 31u);
    EXPECT_EQ(check_resumes(g, starts, 4, run), std::vector<u32>{});
}

TEST(FallingChargeBehaviour, TheAttachmentSetUpsCyclesAreItsInstructionsLessItsLoads)
{
    GameMachine g;
    ChargeStage s(g);
    const u32 rec = record_of(kPoolFx, 2);
    g.time_loads(false);
    // Without the default palette: 24 + 16 instructions, 8 loads; with it the 4 instructions
    // and one load of the bank's own palette besides.
    struct Case {
        u8 palette;
        u64 cycles;
    };
    for (const Case& c : {Case{kAttachOwnPalette, 40 - 8}, Case{255, 44 - 9}}) {
        put_attachment(g, c.palette);
        ASSERT_EQ(g.call(kChargeAttachSetUp, {rec}), End::Returned);
        ASSERT_EQ(g.call(kChargeAttachSetUp, {rec}), End::Returned);
        EXPECT_EQ(g.cycles(), c.cycles);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), c.palette == 255 ? kAttachDefaultPalette : kAttachOwnPalette);
    }
}

// The burst's piece loop in guest cycles with every callee stood in (at no cost; the pool handing
// out the case's records, then none) and loads untimed, so a path costs its instructions less its
// loads: the frame and the step's test (0x80131420 to 0x80131440, one load), the animation's
// step (to 0x8013147C), the parameter byte's test (to 0x80131488, one load) and for one the tick's
// sound and the byte's clear (to 0x80131498), the frame's test (to 0x801314A4, one load), the
// message and the shake (to 0x801314C0, loads the parent); five passes of the allocation's call
// and test (to 0x801314D0) with, for a record, its fields (to 0x801314F8, loads x and y) and the
// count's step and test (to 0x80131508); then the group's call (to 0x80131528), the burst's sound
// (to 0x80131534), the free (to 0x8013153C) and the close (to 0x80131554, loads ra, s0 and s1).
TEST(FallingChargeBehaviour, TheBurstsPiecePassesCostTheirBlocks)
{
    struct Case {
        u32 records;  // what the pool hands out before it is full
        u8 frame_param;
    } cases[] = {{5, 0}, {5, 9}, {2, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, parameter byte " << int(c.frame_param));
        GameMachine g;
        g.time_loads(false);
        const u32 rec = record_of(kPoolFx, 9), parent = parent_record();
        u32 handed = 0;
        g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* ctx) {
            ctx->gpr[2] = handed < c.records ? record_of(kPoolFx, handed) : 0;
            handed += handed < c.records ? 1 : 0;
        });
        for (const u32 callee : {kObjAnimStep, kSfxPlayPanned, kFxSpawnGroup, kObjFree})
            g.record_calls(callee);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.forget_calls();
            handed = 0;
            g.put_bytes(kPoolFx.base, std::string(10 * kPoolFx.record_bytes, '\0'));
            g.put_bytes(parent, std::string(kPoolMain.record_bytes, '\0'));
            put_byte(g, rec + kObjInUse, 1);
            put_byte(g, rec + kObjByte3, 1);
            put_byte(g, rec + kObjFrameParam, c.frame_param);
            g.put_half(rec + kObjFrame, 0x8001);
            g.put_word(rec + kObjX, 0x00640123);
            g.put_word(rec + kObjY, 0x00A04567);
            g.put_word(rec + kChargeParent, parent);
            g.put_half(kCameraShakeV, 0);
            ASSERT_EQ(g.call(kChargeFusePhase, {rec}), End::Returned);
        }
        u64 want = instructions_of({{kChargeFusePhase, 0x80131440}}) - 1 + instructions_of({{0x80131474, 0x80131488}}) -
                   1 + instructions_of({{0x80131498, 0x801314C0}}) - 2 +
                   kChargePieces * (instructions_of({{0x801314C0, 0x801314D0}}) + instructions_of({{0x801314F8, 0x80131508}})) +
                   c.records * (instructions_of({{0x801314D0, 0x801314F8}}) - 2) +
                   instructions_of({{0x80131508, 0x80131554}}) - 3;
        if (c.frame_param != 0)
            want += instructions_of({{0x80131488, 0x80131498}});
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kObjAllocFx).size(), kChargePieces);
        for (u32 i = 0; i < c.records; ++i) {
            const u32 piece = record_of(kPoolFx, i);
            EXPECT_EQ(byte_at(g, piece + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, piece + kObjKind), kChargeKind) << i;
            EXPECT_EQ(byte_at(g, piece + kObjParam), kChargeFirstPiece + i) << i;
            EXPECT_EQ(g.word(piece + kObjX), 0x00640123u) << i;
            EXPECT_EQ(g.word(piece + kObjY), 0x00A04567u) << i;
            EXPECT_EQ(byte_at(g, piece + kObjState), 0) << i;
        }
        EXPECT_EQ(byte_at(g, parent + kParentMessage), 2);
        EXPECT_EQ(g.half(kCameraShakeV), kChargeShake);
        EXPECT_EQ(byte_at(g, rec + kObjFrameParam), 0);
        const auto& sounds = g.calls_of(kSfxPlayPanned);
        ASSERT_EQ(sounds.size(), c.frame_param != 0 ? 2u : 1u);
        if (c.frame_param != 0) {
            EXPECT_EQ(sounds[0].a[1], kSfxChargeTick);
        }
        EXPECT_EQ(sounds.back().a[0], rec);
        EXPECT_EQ(sounds.back().a[1], kSfxChargeBurst);
        ASSERT_EQ(g.calls_of(kFxSpawnGroup).size(), 1u);
        EXPECT_EQ(g.calls_of(kFxSpawnGroup)[0].a[0], rec);
        EXPECT_EQ(g.calls_of(kFxSpawnGroup)[0].a[1], kChargeGroup);
        ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
    }
}

} // namespace
} // namespace gametest
