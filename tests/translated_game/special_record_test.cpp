// The special record through the behaviours' runner: started in each of its four kinds on
// the player's test stage, run once a frame by its own runner after the pools, its state and
// step bytes, position, picture fields, drops and sounds compared frame by frame with
// timelines worked out from the states' rules (and, for the flights, with the test's own
// model of the pacing). The edge tables call the routines directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/special_record_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kRec = kSpecialRecord;
constexpr u32 kKind18Double = 0x80050300;  // the second pool's kind 18 is another area's
constexpr i32 kCamX = 0, kCamY = 16;
constexpr i8 kBoxHalfHeight = 8;
constexpr i32 kRestY = kStageFloorTop - 1 - kBoxHalfHeight;  // on the floor, as the player rests
constexpr i32 kPlayerRestY = kStageFloorTop - 1 - kStageBoxHalfHeight;
constexpr u8 kBankPaletteValue = 0x2A;
constexpr u16 kBankSlotValue = 0x0222, kPlayerSlotValue = 0x0155;
constexpr u32 kSeed = 0x2468ACE1;

// The drop-weight rows the tests lay (subtypes 0-3 of each row).
constexpr u8 kWeights[4][4] = {{1, 2, 3, 10}, {4, 4, 4, 4}, {8, 4, 2, 2}, {13, 1, 1, 1}};

// Bank 25's scripts: a one-shot animation ends (its frame word negative) on its D-th step;
// a marked one shows its marker (+50 = 1) from its D1-th step and ends on its (D1 + D2)-th.
AnimEntry entry(u8 number, u8 k, u8 duration, u8 marker = 0)
{
    return {static_cast<u16>(16 * number + k), duration, marker};
}
BankAnimation one_shot(u8 number, u8 duration)
{
    return {number, {entry(number, 0, duration), {static_cast<u16>(0x8000 | (16 * number + 1)), 0, 0}, {1, 0, 0}}};
}
BankAnimation marked(u8 number, u8 d1, u8 d2)
{
    return {number,
            {entry(number, 0, d1), entry(number, 1, d2, 1), {static_cast<u16>(0x8000 | (16 * number + 2)), 0, 0},
             {1, 0, 0}}};
}
// The leaving animation: two marked entries of one step each, then the end.
BankAnimation leaving()
{
    return {18, {entry(18, 0, 1), entry(18, 1, 1, 1), entry(18, 2, 1, 1), {0x8000 | (16 * 18 + 3), 0, 0}}};
}
constexpr u8 kDropInSteps1 = 2, kDropInSteps2 = 2;  // animation 17
constexpr u8 kLandSteps = 3, kCallSteps = 3, kAppearSteps = 4, kRideOffSteps = 2;
constexpr u8 kLongSteps = 5, kDroppedSteps = 3, kShortSteps = 2, kEntranceSteps = 6, kTurnSteps = 3;

// What a case starts with.
struct Start {
    u8 kind;
    i32 player_x = 160, player_y = kPlayerRestY;
    u8 player_flip = kFlipX;
    std::vector<u8> first_states = {1, 1, 1, 5};
    u32 seed = kSeed;
    bool fourth_pool_full = false;
};

struct SpecialStage {
    GameMachine g;
    BehaviourRunner run{g};
    // The case's own step each frame, before the record's runner.
    std::function<void(u32)> before;

    explicit SpecialStage(const Start& s)
    {
        put_player_stage(g);
        put_camera(g, kCamX, kCamY);
        put_player_at(g, s.player_x, s.player_y, s.player_flip);
        g.put_half(kPlayerVramSlot, kPlayerSlotValue);
        put_words(g, kSpecialStates,
                  {kSpecialSetUp, kSpecialDropIn, kSpecialRideRun, kSpecialDropperRun, kSpecialFlyRightRun,
                   kSpecialFlyLeftRun, kSpecialLeaveRun});
        for (size_t k = 0; k < s.first_states.size(); ++k)
            put_byte(g, kSpecialFirstStates + static_cast<u32>(k), s.first_states[k]);
        put_words(g, kSpecialDropInSteps,
                  {kSpecialEnter, kSpecialFallAndLand, kSpecialLanding, kSpecialWait, kSpecialCallTwice});
        put_words(g, kSpecialRideSteps,
                  {kSpecialRideStart, kSpecialRideReady, kSpecialRideWait, kSpecialRideOn, kSpecialRideOff});
        put_words(g, kSpecialDropperSteps,
                  {kSpecialDropperStart, kSpecialDropperReady, kSpecialDropperDrop, kSpecialDropperPass,
                   kSpecialDropperEnd, kSpecialDropperPassAlt});
        put_words(g, kSpecialFlyRightSteps, {kSpecialFlyRightStart, kSpecialFlyEnter, kSpecialFlyRightPace, kSpecialFlyLeave});
        put_words(g, kSpecialFlyLeftSteps, {kSpecialFlyLeftStart, kSpecialFlyEnter, kSpecialFlyLeftPace, kSpecialFlyLeave});
        put_words(g, kSpecialLeaveSteps, {kSpecialLeaveStart, kSpecialLeaveAnim, kSpecialLeaveRise});
        g.put_bytes(kSpecialProbeBox, probe_box_bytes(6, kBoxHalfHeight, 0, 0, 2));
        for (u32 row = 0; row < 4; ++row)
            for (u32 i = 0; i < 4; ++i)
                put_byte(g, kSpecialDropWeights + 4 * row + i, kWeights[row][i]);
        put_byte(g, kSpecialBankPalette, kBankPaletteValue);
        g.put_half(kSpecialBankSlot, kBankSlotValue);
        put_bank(g, kSpecialBank,
                 {marked(17, kDropInSteps1, kDropInSteps2), one_shot(2, kLandSteps), one_shot(1, kCallSteps),
                  one_shot(7, kAppearSteps), one_shot(8, kRideOffSteps), one_shot(15, kLongSteps),
                  one_shot(16, kDroppedSteps), one_shot(19, kShortSteps), one_shot(20, kShortSteps), leaving(),
                  one_shot(4, kEntranceSteps), held_animation(kSpecialBank, 3), held_animation(kSpecialBank, 5),
                  one_shot(6, kTurnSteps)});
        g.put_word(kRngState, s.seed);
        if (s.fourth_pool_full)
            for (u32 i = 0; i < kPoolP4.records; ++i)
                put_byte(g, record_of(kPoolP4, i), 1);
        for (u8 k = 0; k < 4; ++k)
            put_byte(g, kFourWayFlags + k, 1);
        g.put_bytes(kRec, std::string(96, '\0'));
        put_byte(g, kRec + kObjInUse, 1);
        put_byte(g, kRec + kObjKind, s.kind);

        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kSpecialKindDropped, kKind18Double);
        run.listen(kKind18Double, "kind18");
        run.listen(kSfxPlay, "sfx_play");
        run.listen(kSfxPlayPanned, "sfx_panned");
        run.listen(kObjSpriteRefresh, "refresh");
        run.listen(kObjSpriteReload, "reload");
        // The per-kind flag clear (another area's): the byte of the record's kind cleared.
        run.listen(kKindFlagClear, "flag_clear", 0,
                   [this](CPUState* c) { put_byte(g, kFourWayFlags + byte_at(g, c->gpr[4] + kObjKind), 0); });
        run.after_pools([this](u32 f) {
            if (before)
                before(f);
            ASSERT_EQ(g.call(kSpecialRecordRun), End::Returned) << "frame " << f;
        });
        run.watch(kRec, {kFieldInUse, kFieldState, kFieldSub2, kFieldSub3, kFieldSub4, kFieldX, kFieldY, kFieldFlip,
                         kFieldFrame, kFieldAnim, kFieldVy, kPalette, kBank, kList, kSlot, kCount, kPeriod, kByte88});
        run.watch(kHudCounter, {kGlobal});
        run.watch(kHudCounterSwitch, {kGlobal});
    }

    // The frames in which a listened routine was called with the record.
    std::vector<u32> frames_of(const char* name) const
    {
        std::vector<u32> frames;
        for (const Heard& h : run.heard(name))
            frames.push_back(h.frame);
        return frames;
    }
    std::vector<std::pair<u32, u32>> sounds(const char* name, int arg) const
    {
        std::vector<std::pair<u32, u32>> out;
        for (const Heard& h : run.heard(name))
            out.push_back({h.frame, h.a[arg]});
        return out;
    }

    inline static constexpr RecordField kPalette{"palette", kObjPalette, 1, false};
    inline static constexpr RecordField kBank{"bank", kObjAnimBank, 1, false};
    inline static constexpr RecordField kList{"list", kObjDrawLayer, 1, false};
    inline static constexpr RecordField kSlot{"slot", kObjVramSlot, 2, false};
    inline static constexpr RecordField kCount{"count84", kSpecialCountdown, 1, false};
    inline static constexpr RecordField kPeriod{"period85", kSpecialPeriod, 1, false};
    inline static constexpr RecordField kByte88{"byte88", kSpecialFallThrough, 1, false};
    inline static constexpr RecordField kGlobal{"value", 0, 1, false};
};

// The drop-in with the player standing at x 160 facing right: the record enters at x 200 at
// the top of the view (y 16), falls 8 pixels a frame, is armed in the frame whose y before
// the move is within 48 pixels of the player's (y 104, frame 13) and lands in the frame its
// box's bottom reaches the floor (y 152 after the move, frame 18).
constexpr u32 kLand = 18;
constexpr u32 kLandingEnd = kLand + kDropInSteps1 + kDropInSteps2;  // sub-state 3, animation 2
constexpr u32 kWaitEnd = kLandingEnd + 60;                           // the call
constexpr u32 kSecondCall = kWaitEnd + kCallSteps;
constexpr u32 kDropInEnd = kSecondCall + kCallSteps;                 // state kind + 2

i32 falling_y(u32 frame)
{
    return kCamY + 8 * static_cast<i32>(frame - 1);
}

// The frame the leave state frees a record that starts its rise from y after frame `rise`:
// the first in which it is 32 pixels or more above the view.
u32 freed_after_rise(i32 y, u32 rise)
{
    u32 f = rise;
    while (y > kCamY - 32) {
        y -= 8;
        ++f;
    }
    return f;
}

// The drop-in's bytes, common to every kind that takes it.
void expect_drop_in(const SpecialStage& s, u8 kind)
{
    const BehaviourRunner& run = s.run;
    EXPECT_EQ(run.value(0, kRec, "state"), 1);
    EXPECT_EQ(run.value(0, kRec, "bank"), kSpecialBank);
    EXPECT_EQ(run.value(0, kRec, "list"), kSpecialDrawList);
    EXPECT_EQ(run.value(0, kRec, "slot"), kBankSlotValue);
    EXPECT_EQ(run.value(0, kRec, "palette"), kBankPaletteValue);
    EXPECT_EQ(run.value(0, kRec, "anim"), 17);
    EXPECT_EQ(run.value(0, kRec, "flip"), kFlipX) << "the player's facing";
    EXPECT_EQ(s.g.word(kRec + kObjProbeBox), kSpecialProbeBox);
    EXPECT_EQ(s.g.word(kRec + kObjHitbox), kSpecialHitbox);
    EXPECT_EQ(s.g.word(kRec + kObjImageBase), kSpecialImageBase);
    EXPECT_EQ(byte_at(s.g, kRec + kObjImageTable), 1);
    EXPECT_EQ(run.value(1, kRec, "x"), 200);
    EXPECT_EQ(run.value(1, kRec, "palette"), kSpecialDropInPalette);
    EXPECT_EQ(run.value(1, kRec, "vy"), -0x80000);
    for (u32 f = 1; f < kLand; ++f)
        EXPECT_EQ(run.value(f, kRec, "y"), falling_y(f)) << "frame " << f;
    EXPECT_EQ(run.changes(kRec, "sub3").at(1), (std::pair<u32, i64>{13, 1})) << "armed";
    EXPECT_EQ(run.value(kLand, kRec, "y"), kRestY);
    EXPECT_EQ(run.value(kLand, kRec, "flip"), kind == 0 ? kFlipX : 0) << "kind 0 faces away";
    EXPECT_EQ(byte_at(s.g, kRec + kObjGroundMode), 0);
    EXPECT_EQ(run.value(kLand + kDropInSteps1, kRec, "palette"), kBankPaletteValue) << "at the marker";
    EXPECT_EQ(run.value(kLand + kDropInSteps1 - 1, kRec, "palette"), kSpecialDropInPalette);
    EXPECT_EQ(run.value(kLandingEnd, kRec, "count84"), 60);
    EXPECT_EQ(run.value(kLandingEnd, kRec, "anim"), 2);
    EXPECT_EQ(run.value(kWaitEnd - 1, kRec, "count84"), 1);
    EXPECT_EQ(run.value(kWaitEnd, kRec, "anim"), 1);
    EXPECT_EQ(run.value(kWaitEnd, kRec, "flip"), 0) << "faces the player, to its left";
    const std::vector<std::pair<u32, u32>> calls = s.sounds("sfx_panned", 1);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector(calls.begin(), calls.begin() + 3),
              (std::vector<std::pair<u32, u32>>{{1, 0}, {kWaitEnd, 55}, {kSecondCall, 55}}));
    for (const Heard& h : run.heard("sfx_panned"))
        EXPECT_EQ(h.a[0], kRec);
    EXPECT_EQ(run.value(kDropInEnd, kRec, "anim"), 2);
    EXPECT_EQ(run.value(kDropInEnd, kRec, "sub2"), 0);
    EXPECT_EQ(run.value(kDropInEnd, kRec, "sub3"), 0);
    EXPECT_EQ(run.value(kDropInEnd, kRec, "state"), kind + 2);
    EXPECT_EQ(run.value(kDropInEnd - 1, kRec, "state"), 1);
}

// Kind 0: the drop-in, the appearance, the wait, the ride on the player while the timed mode
// runs (the player moving 3 pixels a frame), the ride-off 8 pixels lower, the leave with its
// palette once and the rise 8 pixels a frame until the record is out of sight and freed.
TEST(SpecialRecordBehaviour, KindZeroDropsInRidesOnThePlayerAndLeaves)
{
    SpecialStage s({.kind = 0});
    constexpr u32 kAppearStart = kDropInEnd + 1, kAppearEnd = kAppearStart + kAppearSteps;
    constexpr u32 kRide = 100, kRideEnd = 105;
    constexpr u32 kRideOff = kRideEnd + kRideOffSteps;  // state 6
    constexpr u32 kLeave = kRideOff + 1;
    constexpr u32 kRise = kLeave + 3;  // the end of the leaving animation: the rise is set
    s.before = [&](u32 f) {
        if (f >= kRide && f < kRideEnd) {
            put_byte(s.g, kPlayerAltLifeByte, 1);
            s.g.put_half(kPlayerXPixel, static_cast<u16>(160 + 3 * (f - kRide)));
            s.g.put_half(kPlayerFrameHalf, static_cast<u16>(0x8005 + (f - kRide)));
        }
        if (f == kRideEnd)
            put_byte(s.g, kPlayerAltLifeByte, 0);
        if (f == kLeave) {
            put_byte(s.g, kHudCounter, 12);
            put_byte(s.g, kHudCounterSwitch, 1);
        }
        if (f == kLeave + 2)
            put_byte(s.g, kRec + kObjPalette, 0x33);  // a second marker must not set it again
    };
    ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();
    expect_drop_in(s, 0);
    const BehaviourRunner& run = s.run;

    // Freed (bytes +0 to +5 cleared) in the first frame the rise leaves it out of sight.
    const u32 gone = freed_after_rise(kPlayerRestY + 8, kRise);
    EXPECT_EQ(run.changes(kRec, "state"), (Changes{{0, 1}, {kDropInEnd, 2}, {kRideOff, 6}, {gone, 0}}));
    EXPECT_EQ(run.changes(kRec, "sub2"),
              (Changes{{0, 0}, {1, 1}, {kLand, 2}, {kLandingEnd, 3}, {kWaitEnd, 4}, {kDropInEnd, 0}, {kAppearStart, 1},
                       {kAppearEnd, 2}, {kRide, 3}, {kRideEnd, 4}, {kRideOff, 0}, {kLeave, 1}, {kRise, 2}, {gone, 0}}));
    EXPECT_EQ(run.changes(kRec, "sub4"), (Changes{{0, 0}, {kAppearEnd, 1}, {kRide, 0}}));
    EXPECT_EQ(run.value(kAppearStart, kRec, "anim"), 7);
    // Riding: the player's picture, facing, frame less one (bit 15 off) and position.
    for (u32 f = kRide; f < kRideEnd; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(run.value(f, kRec, "x"), 160 + 3 * static_cast<i32>(f - kRide));
        EXPECT_EQ(run.value(f, kRec, "y"), kPlayerRestY);
        EXPECT_EQ(run.value(f, kRec, "frame"), 4 + static_cast<i32>(f - kRide));
        EXPECT_EQ(run.value(f, kRec, "flip"), kFlipX);
        EXPECT_EQ(run.value(f, kRec, "bank"), 0);
        EXPECT_EQ(run.value(f, kRec, "list"), kSpecialRideDrawList);
        EXPECT_EQ(run.value(f, kRec, "slot"), kPlayerSlotValue);
    }
    // The ride's last frame: the player's last place, its own picture again 8 pixels lower.
    EXPECT_EQ(run.value(kRideEnd, kRec, "x"), 160 + 3 * static_cast<i32>(kRideEnd - 1 - kRide));
    EXPECT_EQ(run.value(kRideEnd, kRec, "y"), kPlayerRestY + 8);
    EXPECT_EQ(run.value(kRideEnd, kRec, "bank"), kSpecialBank);
    EXPECT_EQ(run.value(kRideEnd, kRec, "list"), kSpecialDrawList);
    EXPECT_EQ(run.value(kRideEnd, kRec, "slot"), kBankSlotValue);
    EXPECT_EQ(run.value(kRideEnd, kRec, "anim"), 8);
    EXPECT_EQ(s.frames_of("flag_clear"), std::vector<u32>{kRide});
    EXPECT_EQ(byte_at(s.g, kFourWayFlags), 0);
    EXPECT_EQ(byte_at(s.g, kFourWayFlags + 1), 1);
    EXPECT_EQ(s.frames_of("reload"), (std::vector<u32>{0, kRideEnd}));

    // The leave: counter and display cleared, palette 26 at the first marker only, the rise.
    EXPECT_EQ(run.value(kLeave, kRec, "anim"), 18);
    EXPECT_EQ(run.value(kLeave, kRec, "palette"), kBankPaletteValue);
    EXPECT_EQ(run.value(kLeave, kHudCounter, "value"), 0);
    EXPECT_EQ(run.value(kLeave, kHudCounterSwitch, "value"), 0);
    EXPECT_EQ(run.value(kLeave + 1, kRec, "palette"), 26);
    EXPECT_EQ(run.value(kLeave + 2, kRec, "palette"), 0x33);
    EXPECT_EQ(run.value(kRise, kRec, "vy"), 0x80000);
    EXPECT_EQ(run.value(kRise, kRec, "y"), kPlayerRestY + 8) << "set, not moved";
    const i32 y0 = kPlayerRestY + 8;
    EXPECT_EQ(run.changes(kRec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
    EXPECT_EQ(run.value(gone - 1, kRec, "y"), y0 - 8 * static_cast<i32>(gone - 1 - kRise));
    EXPECT_EQ(s.sounds("sfx_panned", 1).back(), (std::pair<u32, u32>{kLeave, 6}));
    EXPECT_TRUE(s.run.heard("sfx_play").empty());
}

// A seed whose first one or two random values fall as asked.
u32 seed_where(bool rare, int second_odd = -1)
{
    for (u32 seed = 1;; seed += 0x10001) {
        RandomSequence r{seed};
        const u32 a = static_cast<u32>(r.next()), b = static_cast<u32>(r.next());
        if (((a & 15) < 4) == rare && (second_odd < 0 || static_cast<int>(b & 1) == second_odd))
            return seed;
    }
}

// Kind 1 after the drop-in: facing the player, three times in four the long animation, five
// frames, the drop (the fourth-pool record with its subtype from the random value and its
// facing byte), 20 frames, animation 16, animation 2 and the leave; one time in four the
// short animation (19 or 20 by a second random value) straight to animation 2. A full fourth
// pool drops nothing and plays no sound but still clears the kind's flag and waits.
TEST(SpecialRecordBehaviour, KindOneDropsAFourthPoolRecordAndLeaves)
{
    struct Case {
        const char* name;
        bool rare;
        int second_odd;
        bool pool_full;
    } const cases[] = {
        {"the long animation and the drop", false, -1, false},
        {"the drop into a full pool", false, -1, true},
        {"the short animation, even", true, 0, false},
        {"the short animation, odd", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u32 seed = seed_where(c.rare, c.second_odd);
        SpecialStage s({.kind = 1, .seed = seed, .fourth_pool_full = c.pool_full});
        ASSERT_TRUE(s.run.run({{130, 0}})) << s.run.failure();
        expect_drop_in(s, 1);
        const BehaviourRunner& run = s.run;
        constexpr u32 kStart = kDropInEnd + 1;
        RandomSequence rng{seed};
        rng.next();
        if (!c.rare) {
            const u32 ready = kStart + kLongSteps;  // countdown 5
            const u32 drop = ready + 5, moved = drop + 20;
            const u32 pass = moved + kDroppedSteps, leave = pass + kLandSteps;
            EXPECT_EQ(run.value(kStart, kRec, "anim"), 15);
            EXPECT_EQ(run.changes(kRec, "sub2"),
                      (Changes{{0, 0}, {1, 1}, {kLand, 2}, {kLandingEnd, 3}, {kWaitEnd, 4}, {kDropInEnd, 0}, {kStart, 1},
                               {ready, 2}, {moved, 3}, {pass, 4}, {leave, 0}, {leave + 1, 1}, {leave + 4, 2}}));
            EXPECT_EQ(run.value(ready, kRec, "count84"), 5);
            EXPECT_EQ(run.value(drop - 1, kRec, "count84"), 1);
            EXPECT_EQ(run.value(drop, kRec, "count84"), 20);
            EXPECT_EQ(run.value(drop, kRec, "sub3"), 1);
            EXPECT_EQ(run.value(moved, kRec, "anim"), 16);
            EXPECT_EQ(run.value(moved, kRec, "sub3"), 0);
            EXPECT_EQ(run.value(pass, kRec, "anim"), 2);
            EXPECT_EQ(run.changes(kRec, "state"), (Changes{{0, 1}, {kDropInEnd, 3}, {leave, 6}}));
            EXPECT_EQ(s.frames_of("flag_clear"), std::vector<u32>{drop});
            const std::vector<PoolRecord> dropped = records_in(s.g, kPoolP4);
            if (c.pool_full) {
                EXPECT_EQ(dropped.size(), kPoolP4.records);
                EXPECT_TRUE(run.heard("sfx_play").empty());
                continue;
            }
            const u8 subtype = static_cast<u8>(static_cast<u32>(rng.next()) & 6);
            EXPECT_EQ(dropped, (std::vector<PoolRecord>{{200, kRestY - 8, 0, subtype}}));
            EXPECT_EQ(byte_at(s.g, record_of(kPoolP4, 0) + kObjByte4), 2) << "the record faced left";
            EXPECT_EQ(s.sounds("sfx_play", 0), (std::vector<std::pair<u32, u32>>{{drop, 29}}));
        } else {
            const u32 second = static_cast<u32>(rng.next());
            const u32 pass = kStart + kShortSteps, leave = pass + kLandSteps;
            EXPECT_EQ(run.value(kStart, kRec, "anim"), (second & 1) != 0 ? 20 : 19);
            EXPECT_EQ(run.changes(kRec, "sub2"),
                      (Changes{{0, 0}, {1, 1}, {kLand, 2}, {kLandingEnd, 3}, {kWaitEnd, 4}, {kDropInEnd, 0}, {kStart, 5},
                               {pass, 4}, {leave, 0}, {leave + 1, 1}, {leave + 4, 2},
                               {freed_after_rise(kRestY, leave + 4), 0}}));
            EXPECT_EQ(s.frames_of("flag_clear"), std::vector<u32>{kStart});
            EXPECT_TRUE(records_in(s.g, kPoolP4).empty());
        }
        EXPECT_EQ(byte_at(s.g, kFourWayFlags + 1), 0);
        EXPECT_EQ(byte_at(s.g, kFourWayFlags), 1);
    }
}

// The flights' own model, from the states' rules: the entrance, the pacing with its turns,
// drops and counter, the flight out; the record's runner's visibility count.
struct Flight {
    bool left;  // state 5
    i32 x;
    bool right;
    bool turning = false;
    u32 turn_steps = 0;
    u8 sub = 1;
    u32 entrance = 0;
    u8 drop = 1, period = 0, counter = 0;
    bool seen = true, gone = false;
    bool dropped = false;  // this frame
    u8 counter_at_drop = 0;
    u32 unseen = 0;

    explicit Flight(bool state5) : left(state5), x(state5 ? kCamX + 336 : kCamX - 16), right(!state5) {}
    i32 vx() const { return right ? 4 : -4; }

    // One frame after the step-0 frame.
    void frame()
    {
        dropped = false;
        if (sub == 1) {
            x += vx();
            if (++entrance == kEntranceSteps)
                sub = 2;
            counter = 40;
            period = 30;
        } else if (sub == 2) {
            if (turning) {
                if (++turn_steps == kTurnSteps) {
                    turning = false;
                    right = !right;
                }
            } else {
                x += vx();
                drop = static_cast<u8>(drop - 1);
                if (drop == 0) {
                    dropped = true;
                    counter_at_drop = counter;
                    drop = left ? kDropLeftEvery : kDropRightEvery;
                }
                if ((!right && x < kCamX + 16) || (right && kCamX + 304 < x)) {
                    turning = true;
                    turn_steps = 0;
                }
            }
            if (period != 0)
                --period;
            if (period == 0 && counter != 0) {
                --counter;
                period = left ? 10 : 30;
            }
            if (counter == 0 && !turning)
                sub = 3;
        } else if (sub == 3) {
            x += vx();
            if (!seen) {
                gone = true;
                return;
            }
        }
        seen = kCamX - 32 < x && x < kCamX + 352;
        unseen = seen ? 0 : unseen + 1;
        if (unseen == 61)
            gone = true;
    }
    inline static constexpr u8 kDropLeftEvery = 20, kDropRightEvery = 10;
};

i32 bob_offset(u32 phase)
{
    const u32 p = phase & 0xFF;
    const u32 o = (p >> 1) & 7;
    return static_cast<i32>((p & 0x10) != 0 ? 8 - o : o);
}

// Kinds 2 and 3: state 4 after the drop-in from the view's left edge, state 5 straight from
// the set-up at its right edge; frame by frame the step, position, facing, the counter and
// its display, the drops (state 4: second-pool kind 18 records until the pool is full; state
// 5: fourth-pool records whose subtypes follow the weight rows by the counter), and the free.
TEST(SpecialRecordBehaviour, KindsTwoAndThreeFlyPaceDropAndCountDown)
{
    for (const bool state5 : {false, true}) {
        SCOPED_TRACE(state5 ? "kind 3, state 5" : "kind 2, state 4");
        SpecialStage s({.kind = static_cast<u8>(state5 ? 3 : 2)});
        const u32 f0 = state5 ? 1 : kDropInEnd + 1;  // step 0
        const u32 frames = f0 + (state5 ? 520 : 1320);
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        const BehaviourRunner& run = s.run;
        if (!state5)
            expect_drop_in(s, 2);
        EXPECT_EQ(run.value(f0, kRec, "state"), state5 ? 5 : 4);
        EXPECT_EQ(run.value(f0, kRec, "anim"), 4);
        EXPECT_EQ(s.frames_of("flag_clear"), std::vector<u32>{f0});
        EXPECT_EQ(s.sounds("sfx_play", 0).front(), (std::pair<u32, u32>{f0, 76}));

        Flight m(state5);
        RandomSequence rng{kSeed};
        u32 p2_drops = 0, p4_drops = 0, freed = 0;
        std::vector<PoolRecord> want_p4;
        for (u32 f = f0; f < frames && freed == 0; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            if (f > f0)
                m.frame();
            if (m.gone) {
                freed = f;
                break;
            }
            ASSERT_EQ(run.value(f, kRec, "sub2"), m.sub);
            ASSERT_EQ(run.value(f, kRec, "x"), m.x);
            ASSERT_EQ(run.value(f, kRec, "y"), kCamY + 44 + bob_offset(f - f0 + 1));
            ASSERT_EQ(run.value(f, kRec, "flip"), m.right ? kFlipX : 0);
            ASSERT_EQ(run.value(f, kRec, "sub3"), m.turning ? 1 : 0);
            if (f > f0) {
                ASSERT_EQ(run.value(f, kHudCounter, "value"), m.counter);
                ASSERT_EQ(run.value(f, kHudCounterSwitch, "value"), 1);
            }
            if (m.dropped && !state5) {
                const bool room = p2_drops < kPoolP2.records;
                ASSERT_EQ(run.spawned_in(f, kRunSecondPool).size(), room ? 1u : 0u);
                p2_drops += room ? 1 : 0;
            } else if (!state5) {
                ASSERT_TRUE(run.spawned_in(f, kRunSecondPool).empty());
            }
            if (m.dropped && state5) {
                const u32 r = static_cast<u32>(rng.next()) & 15;
                const u8 c = m.counter_at_drop;
                const u32 row = c >= 31 ? 0 : c >= 21 ? 1 : c >= 11 ? 2 : 3;
                i32 rest = static_cast<i32>(r);
                u8 i = 4;
                do
                    rest -= kWeights[row][--i];
                while (rest >= 0);
                // Under the record as it was before this frame's bob.
                want_p4.push_back({m.x, static_cast<i32>(run.value(f - 1, kRec, "y")) + 8, 0, i});
                ++p4_drops;
            }
        }
        ASSERT_NE(freed, 0u) << "the flight ended within the run";
        EXPECT_EQ(run.changes(kRec, "in_use").back(), (std::pair<u32, i64>{freed, 0}));
        EXPECT_EQ(run.value(freed, kHudCounterSwitch, "value"), 0);
        // The counter's last step on the frame the Part's periods give: 40 x 30 frames of
        // pacing in state 4; 30 then 39 x 10 in state 5.
        const u32 pacing = f0 + 1 + kEntranceSteps;
        const u32 last_step = pacing + (state5 ? 30 + 39 * 10 : 40 * 30) - 1;
        EXPECT_EQ(run.value(last_step - 1, kHudCounter, "value"), 1);
        EXPECT_EQ(run.value(last_step, kHudCounter, "value"), 0);
        if (state5) {
            EXPECT_EQ(records_in(s.g, kPoolP4), want_p4);
            EXPECT_GT(p4_drops, 15u);
        } else {
            EXPECT_EQ(p2_drops, kPoolP2.records) << "drops stop when the pool is full";
            const u32 first = record_of(kPoolP2, 0);
            EXPECT_EQ(byte_at(s.g, first + kObjKind), kSpecialKindDropped);
            EXPECT_EQ(byte_at(s.g, first + kObjFlip), 0);
            EXPECT_EQ(s16_of(s.g, first + kObjXPixel), kCamX - 16 + 4 * (kEntranceSteps + 1));
        }
    }
}

// The leave signal from any step: state 6 from the next frame, the frame itself still
// refreshed; a record out of sight 61 frames in a row is freed in any step.
TEST(SpecialRecordBehaviour, TheLeaveSignalAndSixtyOneFramesOutOfSight)
{
    {
        SCOPED_TRACE("the leave signal in the pacing of state 5");
        SpecialStage s({.kind = 3});
        s.before = [&](u32 f) { put_byte(s.g, kExitRequest, f == 20 ? 1 : 0); };
        ASSERT_TRUE(s.run.run({{23, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(kRec, "state"), (Changes{{0, 5}, {20, 6}}));
        EXPECT_EQ(s.run.value(20, kRec, "sub2"), 0);
        EXPECT_EQ(s.run.value(21, kRec, "sub2"), 1);
        EXPECT_EQ(s.run.value(21, kRec, "anim"), 18);
        std::vector<u32> refreshed = s.frames_of("refresh");
        EXPECT_EQ(refreshed, (std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                               22}));
    }
    {
        SCOPED_TRACE("out of sight while entering");
        SpecialStage s({.kind = 3});
        s.before = [&](u32 f) {
            if (f == 3)
                put_camera(s.g, 2000, kCamY);
        };
        ASSERT_TRUE(s.run.run({{70, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(62, kRec, "byte88"), 60);
        EXPECT_EQ(s.run.changes(kRec, "in_use"), (Changes{{0, 1}, {63, 0}}));
        EXPECT_EQ(s.run.value(63, kHudCounterSwitch, "value"), 0);
    }
}

// Drop-in edges: the landing window's bounds (camera x + 32 and + 288 land, a pixel further
// falls through and is freed out of sight), a player 48 pixels or more away in height never
// arms the landing, a wall ahead delays it.
TEST(SpecialRecordBehaviour, TheDropInLandsOnlyInsideItsWindow)
{
    struct Case {
        const char* name;
        i32 player_x;
        u8 player_flip;
        i32 player_y;
        bool lands;
        i32 x;
        u8 fall_through;
    } const cases[] = {
        {"32 right of the view's edge", 72, 0, kPlayerRestY, true, 32, 0},
        {"31 right of it", 71, 0, kPlayerRestY, false, 31, 1},
        {"288 right of it", 248, kFlipX, kPlayerRestY, true, 288, 0},
        {"289 right of it", 249, kFlipX, kPlayerRestY, false, 289, 1},
        {"the player far above", 160, kFlipX, -40, false, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialStage s({.kind = 1, .player_x = c.player_x, .player_y = c.player_y, .player_flip = c.player_flip});
        ASSERT_TRUE(s.run.run({{50, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(1, kRec, "x"), c.x);
        EXPECT_EQ(s.run.value(1, kRec, "byte88"), c.fall_through);
        if (c.lands) {
            EXPECT_EQ(s.run.changes(kRec, "sub2").at(2), (std::pair<u32, i64>{kLand, 2}));
            continue;
        }
        // Falling through the floor 8 pixels a frame until out of sight (y 368 and more).
        u32 gone = 1;
        while (falling_y(gone) < kCamY + 352)
            ++gone;
        EXPECT_EQ(s.run.changes(kRec, "sub2"), (Changes{{0, 0}, {1, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(kRec, "sub3"), (Changes{{0, 0}}));
        EXPECT_EQ(s.run.changes(kRec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.value(gone - 1, kRec, "y"), falling_y(gone - 1));
    }
    {
        SCOPED_TRACE("a wall ahead until frame 19");
        SpecialStage s({.kind = 1});
        u32 frame = 0;
        s.before = [&](u32 f) { frame = f; };
        s.run.listen(kTileBoxTest, "wall", 1, [&](CPUState* c) { c->gpr[2] = frame < 19 ? 1 : 0; });
        ASSERT_TRUE(s.run.run({{24, 0}})) << s.run.failure();
        std::vector<u32> asked;
        for (const Heard& h : s.run.heard("wall"))
            asked.push_back(h.frame);
        EXPECT_EQ(asked, (std::vector<u32>{13, 14, 15, 16, 17, 18, 19})) << "asked while unarmed and near";
        // Armed in frame 19, in the floor already: it lands in that frame.
        EXPECT_EQ(s.run.changes(kRec, "sub2"), (Changes{{0, 0}, {1, 1}, {19, 2}, {19 + kDropInSteps1 + kDropInSteps2, 3}}));
        EXPECT_EQ(s.run.value(19, kRec, "y"), kRestY);
    }
}

// The bob: the phase one on (a byte), y 44 pixels below the view's top plus 0..8..0 over 32
// phases, the fraction left alone.
TEST(SpecialRecordBob, SetsTheHeightFromThePhase)
{
    struct Case {
        u8 phase;
        i32 cam_y;
        i32 y;
    } const cases[] = {{0, 16, 60}, {14, 16, 67}, {15, 16, 68}, {30, 16, 61}, {31, 16, 60}, {255, 16, 60},
                       {14, -100, -49}};
    SpecialStage s({.kind = 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase));
        put_camera(s.g, kCamX, c.cam_y);
        put_byte(s.g, kRec + kSpecialBobPhase, c.phase);
        s.g.put_half(kRec + kObjY, 0x1234);
        ASSERT_EQ(s.g.call(kSpecialBob, {kRec}), End::Returned);
        EXPECT_EQ(byte_at(s.g, kRec + kSpecialBobPhase), static_cast<u8>(c.phase + 1));
        EXPECT_EQ(s16_of(s.g, kRec + kObjYPixel), c.y);
        EXPECT_EQ(s.g.half(kRec + kObjY), 0x1234);
    }
}

// The drop of state 5: nothing on a tile of attribute 48 or more; the weight row by the
// counter; entries tried from 3 down until the remainder's low byte goes negative, on past
// entry 0 into the bytes before the row (the index a byte); nothing into a full pool.
TEST(SpecialRecordDrop, PicksItsSubtypeByTheCountersRow)
{
    struct Case {
        const char* name;
        u32 attr;
        u8 counter;
        u32 random;
        bool pool_full;
        int subtype;  // -1: no drop
    } const cases[] = {
        {"attribute 47 drops", 47, 40, 5, false, 3},
        {"attribute 48 does not", 48, 40, 5, false, -1},
        {"counter 31: row 0", 0, 31, 0xFFF5, false, 3},
        {"counter 30: row 1", 0, 30, 5, false, 2},
        {"counter 21: row 1", 0, 21, 5, false, 2},
        {"counter 20: row 2", 0, 20, 5, false, 1},
        {"counter 11: row 2", 0, 11, 5, false, 1},
        {"counter 10: row 3", 0, 10, 5, false, 0},
        {"counter 0: row 3", 0, 0, 5, false, 0},
        {"even weights, remainder 0", 0, 25, 0, false, 3},
        {"even weights, remainder 15", 0, 25, 15, false, 0},
        {"past entry 0", 0, 0, 0x1F, false, 255},
        {"a full pool", 0, 40, 5, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialStage s({.kind = 3, .fourth_pool_full = c.pool_full});
        if (std::string(c.name) == "past entry 0") {
            for (u32 i = 0; i < 4; ++i)
                put_byte(s.g, kSpecialDropWeights + 12 + i, 1);
            put_byte(s.g, kSpecialDropWeights + 12 + 255, 20);
        }
        s.g.record_calls(kMapTileAttr, 0, c.attr);
        s.g.record_calls(kRngNext, 0, c.random);
        s.g.put_half(kRec + kObjXPixel, 100);
        s.g.put_half(kRec + kObjYPixel, static_cast<u16>(-3));
        put_byte(s.g, kHudCounter, c.counter);
        ASSERT_EQ(s.g.call(kSpecialDrop, {kRec}), End::Returned);
        ASSERT_EQ(s.g.calls_of(kMapTileAttr).size(), 1u);
        EXPECT_EQ(s.g.calls_of(kMapTileAttr)[0].a[0], 100u);
        EXPECT_EQ(s.g.calls_of(kMapTileAttr)[0].a[1], 5u);
        EXPECT_EQ(s.g.calls_of(kRngNext).size(), c.attr >= 48 ? 0u : 1u);
        const std::vector<PoolRecord> got = records_in(s.g, kPoolP4);
        if (c.pool_full)
            EXPECT_EQ(got.size(), kPoolP4.records);
        else if (c.subtype < 0)
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, (std::vector<PoolRecord>{{100, 5, 0, static_cast<u8>(c.subtype)}}));
    }
}

// The weighted pick in guest cycles, the tile, the random number and the pool's record stood
// in (at no cost) and loads untimed: row 1's even weights (4 each) take one subtraction for a
// remainder below 4 and one more for every 4 above; each costs the weight's load and the
// subtraction and the sign test; the subtype is the entry one below the last subtracted.
TEST(SpecialRecordDrop, EachWeightSubtractedCostsOnePass)
{
    constexpr u32 kDropped = 0x801F0000;
    const u64 pass = instructions_of({{0x8011C410, 0x8011C424}}) - 1 + instructions_of({{0x8011C424, 0x8011C448}});
    u64 one = 0;
    for (u32 random : {0u, 4u, 11u, 15u, 0x23u}) {
        SCOPED_TRACE(random);
        SpecialStage s({.kind = 3});
        s.g.time_loads(false);
        s.g.record_calls(kMapTileAttr, 0, 0);
        s.g.record_calls(kRngNext, 0, random);
        s.g.record_calls(kObjAllocP4, 0, kDropped);
        s.g.put_half(kRec + kObjXPixel, 100);
        s.g.put_half(kRec + kObjYPixel, 60);
        put_byte(s.g, kHudCounter, 25);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(s.g.call(kSpecialDrop, {kRec}), End::Returned);
        const u32 passes = (random & 15) / 4 + 1;
        EXPECT_EQ(byte_at(s.g, kDropped + kObjParam), 4 - passes);
        EXPECT_EQ(byte_at(s.g, kDropped + kObjInUse), 1);
        EXPECT_EQ(s.g.half(kDropped + kObjXPixel), 100u);
        if (random == 0)
            one = s.g.cycles();
        EXPECT_EQ(s.g.cycles() - one, (passes - 1) * pass);
    }
}

// State 4's refresh call's delay slot, entered at its own address with the record in s0 and
// the runner's 24-byte frame above sp: one instruction, then on into what follows the refresh,
// with the same record, calls and globals as entering there.
TEST(SpecialRecordBehaviour, TheRefreshsDelaySlotRunsOnIntoWhatFollows)
{
    std::string results[2];
    u64 cycles[2] = {};
    const u32 entries[2] = {kSpecialFlyRightAfterRefresh, kSpecialFlyRightSlot};
    for (u32 k = 0; k < 2; ++k) {
        SpecialStage s({.kind = 3});
        s.g.time_loads(false);
        s.g.record_calls(kObjVisibleUpdate);
        put_byte(s.g, kRec + kObjState, 4);
        put_byte(s.g, kRec + kObjVisible, 0);
        put_byte(s.g, kRec + kSpecialUnseen, 7);
        put_byte(s.g, kExitRequest, 1);
        for (int warm = 0; warm < 2; ++warm) {
            s.g.forget_calls();
            put_byte(s.g, kRec + kSpecialUnseen, 7);
            put_byte(s.g, kRec + kObjState, 4);
            s.g.put_word(kStack + 16, 0x5A5A5A5A);
            s.g.put_word(kStack + 20, kSentinel);
            s.g.r[16] = kRec;
            ASSERT_EQ(s.g.call(entries[k], {0x13}), End::Returned);
        }
        cycles[k] = s.g.cycles();
        ASSERT_EQ(s.g.calls_of(kObjVisibleUpdate).size(), 1u);
        EXPECT_EQ(s.g.calls_of(kObjVisibleUpdate)[0].a[0], kRec);
        EXPECT_EQ(byte_at(s.g, kRec + kSpecialUnseen), 8);
        EXPECT_EQ(s.g.r[16], 0x5A5A5A5Au) << "s0 back from the frame";
        results[k] = s.g.bytes(kRec, 0x60);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(cycles[1], cycles[0] + 1);
}

// The runner calls nothing while the record is free; kind 2 with the game's first-state byte
// 0 repeats its set-up every frame; the fall check leaves a grounded record alone and sends
// one in the air to the leave state.
TEST(SpecialRecordBehaviour, TheRunnerTheSetUpAndTheFallCheck)
{
    {
        SpecialStage s({.kind = 2, .first_states = {1, 1, 0, 5}});
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(kRec, "state"), (Changes{{0, 0}}));
        EXPECT_EQ(s.frames_of("reload"), (std::vector<u32>{0, 1, 2, 3}));
        put_byte(s.g, kRec + kObjInUse, 0);
        s.g.record_calls(kSpecialSetUp);
        ASSERT_EQ(s.g.call(kSpecialRecordRun), End::Returned);
        EXPECT_TRUE(s.g.calls_of(kSpecialSetUp).empty());
        // Its cycles: the in-use test and the close, 12 instructions of which two loads.
        s.g.time_loads(false);
        ASSERT_EQ(s.g.call(kSpecialRecordRun), End::Returned);
        EXPECT_EQ(s.g.cycles(), instructions_of({{kSpecialRecordRun, kSpecialRecordRun + 8 * 4},
                                                 {kSpecialRecordRun + 0x48, kSpecialRecordRun + 0x58}}) - 2);
    }
    struct Case {
        const char* name;
        i32 y;
        u8 state;
    } const cases[] = {{"on the floor", kRestY, 2}, {"in the air", 60, kSpecialLeaveState}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialStage s({.kind = 0});
        s.g.put_half(kRec + kObjXPixel, 100);
        s.g.put_half(kRec + kObjYPixel, static_cast<u16>(c.y));
        s.g.put_word(kRec + kObjProbeBox, kSpecialProbeBox);
        put_byte(s.g, kRec + kObjState, 2);
        put_byte(s.g, kRec + kObjSubState, 3);
        put_byte(s.g, kRec + kObjByte3, 1);
        put_byte(s.g, kRec + kObjByte4, 1);
        ASSERT_EQ(s.g.call(kSpecialFallCheck, {kRec}), End::Returned);
        EXPECT_EQ(byte_at(s.g, kRec + kObjState), c.state);
        const u8 kept = c.state == 2 ? 1 : 0;
        EXPECT_EQ(byte_at(s.g, kRec + kObjSubState), c.state == 2 ? 3 : 0);
        EXPECT_EQ(byte_at(s.g, kRec + kObjByte3), kept);
        EXPECT_EQ(byte_at(s.g, kRec + kObjByte4), kept);
    }
}

// The routines taken at each of their block starts with an interrupt: the same record,
// drops, globals and calls as without it.
TEST(SpecialRecordBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    SpecialStage s({.kind = 0});
    GameMachine& g = s.g;
    for (u32 callee : {kSfxPlay, kSfxPlayPanned, kObjSpriteRefresh, kObjSpriteReload})
        g.record_calls(callee);
    g.record_calls(kKindFlagClear, 0, 0, [&g](CPUState* c) {
        put_byte(g, kFourWayFlags + byte_at(g, c->gpr[4] + kObjKind), 0);
    });
    // A field set before the call; `ends` has the current animation end at its next step.
    struct Field {
        u32 offset;
        u32 value;
        u8 bytes = 1;
    };
    struct Case {
        u32 routine;
        std::vector<Field> fields;
        u8 anim = 2;
        bool ends = false;
        std::vector<Field> globals = {};
        bool p4_full = false;
    };
    constexpr u32 kY = kObjYPixel, kX = kObjXPixel;
    const u32 t = kPlayerAltLifeByte, e = kPlayerTimedEndByte;
    std::vector<Case> cases = {
        // Fall and land: armed and landing (kinds 0 and 1), unarmed, falling through.
        {kSpecialFallAndLand, {{kY, 144, 2}, {kObjGroundMode, 1}, {kObjVy, 0xFFF80000, 4}}},
        {kSpecialFallAndLand, {{kY, 144, 2}, {kObjGroundMode, 1}, {kObjKind, 1}, {kObjVy, 0xFFF80000, 4}}},
        {kSpecialFallAndLand, {{kY, 20, 2}, {kObjGroundMode, 1}}},
        {kSpecialFallAndLand, {{kY, 144, 2}, {kSpecialFallThrough, 1}}},
        {kSpecialFallAndLand, {{kY, 144, 2}, {kObjByte3, 1}, {kObjGroundMode, 1}}},
        // Enter: each side, each window edge.
        {kSpecialEnter, {{kObjFlip, 0}}, 2, false, {{kPlayerXPixel, 71, 2}}},
        {kSpecialEnter, {{kObjFlip, kFlipX}}, 2, false, {{kPlayerXPixel, 249, 2}}},
        {kSpecialEnter, {{kObjFlip, kFlipX}}},
        // The landing animation, the wait, the two calls.
        {kSpecialLanding, {{kY, kRestY, 2}}, 17, true},
        {kSpecialLanding, {{kY, kRestY, 2}, {kObjByte3, 1}}, 2, true},
        {kSpecialLanding, {{kY, 60, 2}}, 17, false},
        {kSpecialWait, {{kY, kRestY, 2}, {kSpecialCountdown, 1}}},
        {kSpecialWait, {{kY, kRestY, 2}, {kSpecialCountdown, 9}}},
        {kSpecialCallTwice, {{kObjByte3, 1}}, 1, true},
        {kSpecialCallTwice, {{kObjByte3, 0}, {kObjKind, 3}}, 1, true},
        {kSpecialCallTwice, {}, 1, false},
        {kSpecialDropIn, {{kObjSubState, 4}, {kY, kRestY, 2}}, 1, false},
        {kSpecialDropIn, {{kObjSubState, 4}, {kY, 900, 2}}, 1, false},
        // State 2: its steps and runner.
        {kSpecialRideRun, {{kObjSubState, 0}, {kY, kRestY, 2}}},
        {kSpecialRideRun, {{kObjSubState, 2}, {kX, 1000, 2}, {kY, kRestY, 2}}},
        {kSpecialRideReady, {{kY, kRestY, 2}}, 7, true},
        {kSpecialRideWait, {{kY, kRestY, 2}}, 2, false, {{e, 1}}},
        {kSpecialRideWait, {{kY, kRestY, 2}}, 2, false, {{kExitRequest, 1}}},
        {kSpecialRideWait, {{kY, kRestY, 2}}, 2, false, {{t, 1}}},
        {kSpecialRideWait, {{kY, kRestY, 2}}},
        {kSpecialRideWait, {{kX, 1000, 2}, {kY, kRestY, 2}}},
        {kSpecialRideOn, {}, 2, false, {{t, 1}}},
        {kSpecialRideOn, {}},
        {kSpecialRideOff, {}, 8, true},
        {kSpecialRideOff, {}, 8, false},
        // State 3: its runner and steps.
        {kSpecialDropperRun, {{kObjSubState, 1}, {kY, kRestY, 2}}, 15, false, {{kExitRequest, 1}}},
        {kSpecialDropperRun, {{kObjSubState, 1}, {kY, kRestY, 2}, {kX, 1000, 2}}, 15},
        {kSpecialDropperRun, {{kObjSubState, 1}, {kY, kRestY, 2}}, 15},
        {kSpecialDropperStart, {}, 2, false, {{kRngState, seed_where(true, 1), 4}}},
        {kSpecialDropperStart, {}, 2, false, {{kRngState, seed_where(true, 0), 4}}},
        {kSpecialDropperStart, {}, 2, false, {{kRngState, seed_where(false), 4}}},
        {kSpecialDropperReady, {}, 15, true},
        {kSpecialDropperDrop, {{kSpecialCountdown, 1}}},
        {kSpecialDropperDrop, {{kSpecialCountdown, 1}, {kObjFlip, kFlipX}}},
        {kSpecialDropperDrop, {{kSpecialCountdown, 1}}, 2, false, {}, true},
        {kSpecialDropperDrop, {{kSpecialCountdown, 3}}},
        {kSpecialDropperDrop, {{kSpecialCountdown, 1}, {kObjByte3, 1}}},
        {kSpecialDropperDrop, {{kSpecialCountdown, 4}, {kObjByte3, 1}}},
        {kSpecialDropperPass, {}, 16, true},
        {kSpecialDropperPassAlt, {}, 19, true},
        {kSpecialDropperEnd, {}, 2, true},
        // States 4 and 5.
        {kSpecialFlyRightRun, {{kObjSubState, 1}, {kX, 100, 2}}, 4},
        {kSpecialFlyRightRun, {{kObjSubState, 1}, {kX, 100, 2}}, 4, false, {{kExitRequest, 1}}},
        {kSpecialFlyRightRun, {{kObjSubState, 1}, {kX, 1000, 2}, {kSpecialUnseen, 60}}, 4},
        {kSpecialFlyRightRun, {{kObjSubState, 1}, {kX, 1000, 2}, {kSpecialUnseen, 3}}, 4},
        {kSpecialFlyRightRun, {{kObjSubState, 3}, {kX, 1000, 2}, {kObjVisible, 0}}, 5},
        {kSpecialFlyLeftRun, {{kObjSubState, 1}, {kX, 100, 2}}, 4},
        {kSpecialFlyLeftRun, {{kObjSubState, 1}, {kX, 100, 2}}, 4, false, {{kExitRequest, 1}}},
        {kSpecialFlyLeftRun, {{kObjSubState, 1}, {kX, 1000, 2}, {kSpecialUnseen, 60}}, 4},
        {kSpecialFlyLeftRun, {{kObjSubState, 1}, {kX, 1000, 2}, {kSpecialUnseen, 3}}, 4},
        {kSpecialFlyLeftRun, {{kObjSubState, 3}, {kX, 1000, 2}, {kObjVisible, 0}}, 5},
        {kSpecialFlyRightStart, {}},
        {kSpecialFlyLeftStart, {}},
        {kSpecialFlyEnter, {}, 4, true},
        {kSpecialFlyEnter, {}, 4, false},
        {kSpecialFlyLeave, {{kObjVisible, 1}}, 5},
        {kSpecialFlyLeave, {{kObjVisible, 0}}, 5},
        // State 6, the bob, the drop.
        {kSpecialLeaveRun, {{kObjSubState, 2}, {kObjVy, 0x80000, 4}}, 18},
        {kSpecialLeaveRun, {{kObjSubState, 2}, {kY, 0xFFF4, 2}, {kObjVy, 0x80000, 4}}, 18},
        {kSpecialLeaveStart, {}},
        {kSpecialLeaveAnim, {}, 17, true},
        {kSpecialLeaveAnim, {{kObjByte3, 1}}, 17, true},
        {kSpecialLeaveAnim, {}, 2, true},
        {kSpecialLeaveAnim, {{kObjFrameParam, 0}}, 2, false},
        {kSpecialLeaveRise, {{kObjVy, 0x80000, 4}}},
        {kSpecialBob, {{kSpecialBobPhase, 20}}},
        {kSpecialBob, {{kSpecialBobPhase, 3}}},
        {kSpecialDrop, {{kX, kStageLethalLeft + 4, 2}, {kY, kStageFloorTop - 4, 2}}},
        {kSpecialDrop, {{kX, 100, 2}, {kY, 60, 2}}, 2, false, {{kHudCounter, 35}}},
        {kSpecialDrop, {{kX, 100, 2}, {kY, 60, 2}}, 2, false, {{kHudCounter, 25}}},
        {kSpecialDrop, {{kX, 100, 2}, {kY, 60, 2}}, 2, false, {{kHudCounter, 15}}},
        {kSpecialDrop, {{kX, 100, 2}, {kY, 60, 2}}, 2, false, {{kHudCounter, 5}}},
        {kSpecialDrop, {{kX, 100, 2}, {kY, 60, 2}}, 2, false, {{kHudCounter, 5}}, true},
        // The runner, the set-up and the fall check.
        {kSpecialRecordRun, {{kObjState, 0}}},
        {kSpecialRecordRun, {{kObjInUse, 0}}},
        {kSpecialSetUp, {{kObjKind, 3}}},
        {kSpecialFallCheck, {{kY, kRestY, 2}}},
        {kSpecialFallCheck, {{kY, 60, 2}}},
    };
    // The pacing of each state: a drop and a turn at the near edge with a counter step; a
    // turn's end with the counter at 0 (the leave); a turn at the far edge; a turn held with
    // a counter step; the period running.
    for (const u32 pace : {kSpecialFlyRightPace, kSpecialFlyLeftPace}) {
        const u32 drop = pace == kSpecialFlyRightPace ? kSpecialDropRight : kSpecialDropLeft;
        cases.push_back(
            {pace, {{kX, 18, 2}, {kObjFlip, 0}, {kObjVx, 0xFFFC0000, 4}, {drop, 1}, {kSpecialPeriod, 1}}, 3, false,
             {{kHudCounter, 5}}});
        cases.push_back(
            {pace, {{kObjByte3, 1}, {kX, 18, 2}, {kObjVx, 0x40000, 4}}, 6, true, {{kHudCounter, 0}}});
        cases.push_back(
            {pace, {{kX, 302, 2}, {kObjFlip, kFlipX}, {kObjVx, 0x40000, 4}, {drop, 4}, {kSpecialPeriod, 5}}, 3, false,
             {{kHudCounter, 5}}});
        cases.push_back(
            {pace, {{kObjByte3, 1}, {kX, 150, 2}}, 6, false, {{kHudCounter, 3}}});
        cases.push_back(
            {pace, {{kX, 150, 2}, {kObjFlip, kFlipX}, {kObjVx, 0x40000, 4}, {drop, 1}}, 3, false,
             {{kHudCounter, 0}}, true});
    }
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        for (const ObjPool& pool : {kPoolP2, kPoolP4})
            for (u32 r = 0; r < pool.records; ++r) {
                g.put_bytes(record_of(pool, r), std::string(pool.record_bytes, '\0'));
                put_byte(g, record_of(pool, r), c.p4_full && pool.base == kPoolP4.base ? 1 : 0);
            }
        g.put_bytes(kRec, std::string(96, '\0'));
        for (const auto& [offset, value] : std::vector<std::pair<u32, u32>>{
                 {kObjInUse, 1}, {kObjAnimBank, kSpecialBank}, {kObjState, 1}})
            put_byte(g, kRec + offset, static_cast<u8>(value));
        g.put_half(kRec + kX, 200);
        g.put_half(kRec + kY, 100);
        g.put_word(kRec + kObjProbeBox, kSpecialProbeBox);
        g.put_word(kRngState, kSeed);
        for (u32 a : {kExitRequest, kHudCounter, kHudCounterSwitch, t, e})
            put_byte(g, a, 0);
        g.put_half(kPlayerXPixel, 160);
        for (u8 k = 0; k < 4; ++k)
            put_byte(g, kFourWayFlags + k, 1);
        EXPECT_EQ(g.call(kObjAnimSet, {kRec, c.anim}), End::Returned);
        put_byte(g, kRec + kObjFrameTimer, c.ends ? 1 : 3);
        for (const Field& f : c.fields) {
            if (f.bytes == 1)
                put_byte(g, kRec + f.offset, static_cast<u8>(f.value));
            else if (f.bytes == 2)
                g.put_half(kRec + f.offset, static_cast<u16>(f.value));
            else
                g.put_word(kRec + f.offset, f.value);
        }
        for (const Field& f : c.globals) {
            if (f.bytes == 1)
                put_byte(g, f.offset, static_cast<u8>(f.value));
            else if (f.bytes == 2)
                g.put_half(f.offset, static_cast<u16>(f.value));
            else
                g.put_word(f.offset, f.value);
        }
        const End end = g.call(c.routine, {kRec});
        std::string calls;
        for (u32 callee : {kSfxPlay, kSfxPlayPanned, kObjSpriteRefresh, kObjSpriteReload, kKindFlagClear})
            for (const GameMachine::GuestCall& call : g.calls_of(callee))
                calls += std::to_string(callee) + ":" + std::to_string(call.a[0]) + "," + std::to_string(call.a[1]) + " ";
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kRec, 96) + g.bytes(record_of(kPoolP2, 0), 20) +
               g.bytes(record_of(kPoolP4, 0), 20) + g.bytes(kHudCounterSwitch, 2) + g.bytes(kFourWayFlags, 4) +
               g.bytes(kRngState, 4) + calls + " sp " + std::to_string(g.r[29]);
    };
    std::vector<u32> starts;
    for (const u32 routine :
         {kSpecialRecordRun, kSpecialFallCheck, kSpecialSetUp, kSpecialDropIn, kSpecialEnter, kSpecialFallAndLand,
          kSpecialLanding, kSpecialWait, kSpecialCallTwice, kSpecialRideRun, kSpecialRideStart, kSpecialRideReady,
          kSpecialRideWait, kSpecialRideOn, kSpecialRideOff, kSpecialDropperRun, kSpecialDropperStart,
          kSpecialDropperReady, kSpecialDropperDrop, kSpecialDropperDropWait, kSpecialDropperDropAfter,
          kSpecialDropperPass, kSpecialDropperEnd, kSpecialDropperPassAlt, kSpecialFlyRightRun,
          kSpecialFlyRightAfterRefresh, kSpecialFlyRightStart, kSpecialFlyEnter, kSpecialFlyRightPace,
          kSpecialFlyLeave, kSpecialFlyLeftRun, kSpecialFlyLeftStart, kSpecialFlyLeftPace, kSpecialLeaveRun,
          kSpecialLeaveStart, kSpecialLeaveAnim, kSpecialLeaveRise, kSpecialBob, kSpecialDrop})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_GT(starts.size(), 200u);
    EXPECT_EQ(check_resumes(g, starts, cases.size(), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
