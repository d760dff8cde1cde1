// Effect kind 61 through the behaviours' runner over the effect pool: the set-up of its three
// subtypes from the test's own table; the overlay following a moving kind-86 parent and
// obeying its command byte; the fixed screen sprite placed from the camera limits with its
// passes, its random pauses worked out from the random generator's rule, its sounds and its
// end when tile layer 1 goes off; the falling piece under gravity held at 3 pixels a frame to
// a landing line drawn from the test's offset table, blinking, and gone at its landing
// animation's end. The sound service is a recording double; animation, movement, random
// numbers, the view and the draw lists are the game's own routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/attack_object_fixtures.h"
#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/charge_and_ring_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKind61 = 61;
// These values are planted in the machine by OverlayStage and expected back in the records. They
// differ from the cleared bytes, so a field the set-up skipped would show as zero.
constexpr u16 kSlotValue = 0x0280;
constexpr u8 kPaletteValue = 0x30;
// An even start makes the counter's parity equal the frame's: frame 1 runs with 0x201, so "odd
// counters" in the blinking checks below are the odd frames.
constexpr u32 kCounterStart = 0x200;
// The y limit is negative so that reading it without its sign would misplace both the screen
// sprite and the landing line.
constexpr i16 kXLimit = 40, kYLimit = -20;

// The fields stand in the order of the table's four bytes, which the stage writes one by one at +0
// to +3 of each entry.
struct SetUpEntry {
    u8 anim, layer, state, table_byte;
};
// Entry t has animation t + 1 and state t + 1. The animation number also gives the first frame,
// 0x0A00 + 0x10 * anim, which the set-up test relies on.
const SetUpEntry kSetUps[3] = {{1, 3, 1, 0x11}, {2, 6, 2, 0x22}, {3, 2, 3, 0x33}};
// With the y limit of -20 added, the landing lines run from 40 to 96. The falling test picks its
// starting heights around that range.
const i16 kLandings[16] = {60, 64, 68, 72, 76, 84, 88, 80, 92, 96, 100, 104, 108, 112, 116, 80};
// The screen sprite's pass: entry 2 end-marked; after it the loop back to entry 0.
const std::vector<u8> kPassTicks = {2, 1, 2};

// Builds a script of consecutive frames whose last one carries the 0x8000 end mark, followed by a
// closing entry that holds the step count with zero ticks. For 0x0A20 and ticks {2, 1, 2} the
// entries are 0x0A20 for 2, 0x0A21 for 1, 0x8A22 for 2, then 3 with 0 for the loop back.
std::vector<AnimEntry> looped(u16 frame0, const std::vector<u8>& ticks)
{
    std::vector<AnimEntry> out;
    for (size_t i = 0; i < ticks.size(); ++i)
        out.push_back({static_cast<u16>((i + 1 == ticks.size() ? 0x8000 : 0) | (frame0 + i)), ticks[i], 0});
    out.push_back({static_cast<u16>(ticks.size()), 0, 0});
    return out;
}

// Parents live in the main pool, apart from the effect pool the overlays are spawned in, so the
// runner does not update them. The tests move them by hand.
u32 parent_record(u32 i = 0)
{
    return record_of(kPoolMain, 9 + i);
}

// Holds one prepared machine and its runner for a single test case. The members must stay in this
// order because drawn is built from run. The constructor's hook keeps a pointer to this object, so
// a stage must not be copied or moved once built.
struct OverlayStage {
    GameMachine& g;
    BehaviourRunner run;
    DrawnRecords drawn;

    explicit OverlayStage(GameMachine& machine) : g(machine), run(machine), drawn(run)
    {
        put_camera(g, 0, 0);
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        // The parent records are cleared because they lie outside the effect pool wiped above, and
        // a leftover kind, flip or command byte would change what an overlay does.
        for (u32 i = 0; i < 2; ++i)
            g.put_bytes(parent_record(i), std::string(kPoolMain.record_bytes, '\0'));
        // The index in this array is the state number: 0 is the set-up, and 1 to 3 are the states
        // that kSetUps hands out.
        const u32 states[4] = {kOverlaySetUp, kOverlayFollow, kScreenSprite, kFallingPiece};
        for (u32 s = 0; s < 4; ++s)
            g.put_word(kOverlayStates + 4 * s, states[s]);
        for (u32 t = 0; t < 3; ++t) {
            put_byte(g, kOverlaySetUps + 4 * t + 0, kSetUps[t].anim);
            put_byte(g, kOverlaySetUps + 4 * t + 1, kSetUps[t].layer);
            put_byte(g, kOverlaySetUps + 4 * t + 2, kSetUps[t].state);
            put_byte(g, kOverlaySetUps + 4 * t + 3, kSetUps[t].table_byte);
        }
        for (u32 i = 0; i < 16; ++i)
            g.put_half(kOverlayLandings + 2 * i, static_cast<u16>(kLandings[i]));
        g.put_half(kOverlayBankSlot, kSlotValue);
        put_byte(g, kOverlayBankPalette, kPaletteValue);
        // The first three scripts belong to the subtypes in order. The fourth is the landing
        // animation, whose end mark is reached after 2 + 2 ticks, which is where the falling
        // test's "land + 4" comes from.
        put_scripts(g, kOverlayBank,
                    {{1, looped(0x0A10, {2, 2, 2})},
                     {2, looped(0x0A20, kPassTicks)},
                     {3, looped(0x0A30, {3, 3, 3})},
                     {kPieceLandAnim, looped(0x0A70, {2, 2, 1})}});
        g.put_half(kCameraXLimit, static_cast<u16>(kXLimit));
        g.put_half(kCameraYLimit, static_cast<u16>(kYLimit));
        // Layer 1 has to start enabled, since the screen sprite frees itself as soon as it finds
        // the layer off.
        put_byte(g, kLayerRecord1 + kLayerEnable, 1);
        g.put_word(kPlayFrameCounter, kCounterStart);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kKind61, kOverlayUpdate);
        run.listen(kSfxPlayPanned, "sfx");
        // The counter is moved on after each frame's pools, so the pools of frame f see
        // kCounterStart + f. The write above serves frame 0. Moving this ahead of the pools would
        // shift the predicted blinking by one frame.
        run.after_pools([this](u32 f) { g.put_word(kPlayFrameCounter, kCounterStart + f + 1); });
    }

    u32 spawn(u8 subtype, i32 x, i32 y, u32 parent = 0)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kKind61, .param = subtype, .x = x, .y = y});
        // A nonzero hidden byte is planted so that the set-up's clearing of it can be seen. Left
        // at zero, the check in the first test would pass without any clearing.
        put_byte(g, rec + kOverlayHidden, 7);
        g.put_word(rec + kOverlayParent, parent);
        return rec;
    }

    // Lists the frames in which the record was drawn, up to the number of frames run so far, so it
    // is meaningful only after the run.
    std::vector<u32> drawn_frames(u32 rec) const
    {
        std::vector<u32> out;
        for (u32 f = 0; f < run.frames(); ++f)
            if (drawn.drawn(f, rec))
                out.push_back(f);
        return out;
    }
};

TEST(Kind61EffectBehaviour, TheSetUpTakesItsSubtypesEntry)
{
    for (u8 t = 0; t < 3; ++t) {
        SCOPED_TRACE(static_cast<int>(t));
        GameMachine g;
        OverlayStage s(g);
        const u32 rec = s.spawn(t, 100, 50);
        s.run.watch(rec, {kFieldState, kFieldX, kFieldY});
        // The seed is checked unchanged at the end: the set-up itself draws no random number. The
        // later tests depend on this when they replay the generator from the same seed.
        g.put_word(kRngState, 0x12345678);
        // Stopped after the set-up: the pools run no more.
        s.run.pools_when([](u32 f) { return f == 0; });
        ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjState), kSetUps[t].state);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), kSetUps[t].layer);
        EXPECT_EQ(byte_at(g, rec + kOverlayTableByte), kSetUps[t].table_byte);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), kSetUps[t].anim);
        EXPECT_EQ(g.half(rec + kObjFrame), 0x0A00 + 0x10 * kSetUps[t].anim);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kOverlayBank);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kSlotValue);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPaletteValue);
        EXPECT_EQ(byte_at(g, rec + kOverlayHidden), 0);
        EXPECT_EQ(s.run.value(0, rec, "x"), 100);
        EXPECT_EQ(s.run.value(0, rec, "y"), 50);
        // The set-up frame draws nothing, which is why the drawn lists in the other tests begin at
        // frame 1.
        EXPECT_TRUE(s.drawn_frames(rec).empty());
        EXPECT_TRUE(s.run.heard("sfx").empty());
        EXPECT_EQ(g.word(kRngState), 0x12345678u);
    }
}

// ---- State 1: the overlay ----

struct Command {
    u32 after;  // written after this frame's pools
    u8 value;
};
// Freed clears the parent's in-use byte. OtherKind leaves the record in use but changes its kind,
// as when a slot has been given to something else. Either must end the overlay in the next frame.
enum class ParentEnd { None, Freed, OtherKind };
struct OverlayCase {
    const char* name;
    std::vector<Command> commands;
    ParentEnd end;
    u32 end_after;
    u32 gone;                  // 0: lives through the run
    std::vector<u32> hidden;   // frames (1 on) it is not drawn in while live
    std::vector<i64> command;  // the parent's +81 after each frame
};
// A command written after frame f is sampled in that same frame and obeyed in frame f + 1. In the
// second case 129 is written after frame 1, so the sample for frame 1 is 129; frame 2 takes it,
// puts back 255 and hides the overlay. The 0 written after frame 3 shows it again in frame 4,
// leaving frames 2 and 3 hidden.
const OverlayCase kOverlayCases[] = {
    {"no command: drawn every frame", {}, ParentEnd::None, 0, 0, {}, {255, 255, 255, 255, 255, 255}},
    {"129 hides until 0 shows again, both taken",
     {{1, 129}, {3, 0}},
     ParentEnd::None,
     0,
     0,
     {2, 3},
     {255, 129, 255, 0, 255, 255}},
    {"131 and 254 taken unheeded, 128 and 127 show",
     {{0, 129}, {1, 131}, {2, 128}, {3, 129}, {4, 254}, {5, 127}},
     ParentEnd::None,
     0,
     0,
     {1, 2, 4, 5},
     {129, 131, 128, 129, 254, 127}},
    {"130 frees it and stays", {{2, 130}}, ParentEnd::None, 0, 3, {}, {255, 255, 130, 130, 130, 130}},
    {"the parent gone", {}, ParentEnd::Freed, 3, 4, {}, {255, 255, 255, 255, 255, 255}},
    {"the parent's record now of another kind", {}, ParentEnd::OtherKind, 1, 2, {}, {255, 255, 255, 255, 255, 255}},
};

TEST(Kind61EffectBehaviour, TheOverlayFollowsItsParentAndObeysItsCommands)
{
    for (const OverlayCase& c : kOverlayCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        OverlayStage s(g);
        const u32 p = parent_record();
        put_byte(g, p + kObjInUse, 1);
        put_byte(g, p + kObjKind, kOverlayParentKind);
        // The parent's palette differs from the bank's 0x30, so finding 0x17 in the overlay proves
        // it was copied from the parent after the set-up.
        put_byte(g, p + kObjPalette, 0x17);
        put_byte(g, p + kParentCommand, kCommandNone);
        // Positions are 16.16 fixed point with nonzero fractions, so a copy of the whole pixels
        // alone would fail. In frame 2 the parent stands at x 0x009A8000 (154.5) and y 0x00580123.
        const auto parent_x = [](u32 f) { return (static_cast<u32>(150 + 2 * f) << 16) | 0x8000; };
        const auto parent_y = [](u32 f) { return (static_cast<u32>(90 - f) << 16) | 0x0123; };
        g.put_word(p + kObjX, parent_x(0));
        g.put_word(p + kObjY, parent_y(0));
        // The overlay starts away from its parent, so its later position can only come from
        // following.
        const u32 rec = s.spawn(0, 10, 10, p);
        s.run.after_pools([&](u32 f) {
            // The hook prepares the parent for the next frame, hence f + 1. During the pools of
            // frame f the parent is therefore at parent_x(f), which the checks below compare with.
            g.put_word(p + kObjX, parent_x(f + 1));
            g.put_word(p + kObjY, parent_y(f + 1));
            put_byte(g, p + kObjFlip, (f & 1) != 0 ? 0x40 : 0x80);
            for (const Command& cmd : c.commands)
                if (cmd.after == f)
                    put_byte(g, p + kParentCommand, cmd.value);
            if (c.end == ParentEnd::Freed && f == c.end_after)
                put_byte(g, p + kObjInUse, 0);
            if (c.end == ParentEnd::OtherKind && f == c.end_after)
                put_byte(g, p + kObjKind, kOverlayParentKind + 1);
        });
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFlip, {"palette", kObjPalette, 1, false}});
        s.run.watch(p, {{"command", kParentCommand, 1, false}});
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.gone == 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {c.gone, 0}}));
        std::vector<u32> drawn;
        // Frame 0 is left out because only the set-up runs in it, and the frames from c.gone on
        // are left out because the record is free by then.
        for (u32 f = 1; f < 6 && (c.gone == 0 || f < c.gone); ++f) {
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), parent_x(f)) << f;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), parent_y(f)) << f;
            // The flip seen in frame f was written after frame f - 1, so the parity is taken one
            // frame back: frame 1 sees the 0x80 written after frame 0.
            EXPECT_EQ(s.run.value(f, rec, "flip"), ((f - 1) & 1) != 0 ? 0x40 : 0x80) << f;
            EXPECT_EQ(s.run.value(f, rec, "palette"), 0x17) << f;
            if (std::find(c.hidden.begin(), c.hidden.end(), f) == c.hidden.end())
                drawn.push_back(f);
        }
        EXPECT_EQ(s.drawn_frames(rec), drawn);
        EXPECT_EQ(s.run.series(p, "command"), c.command);
    }
}

TEST(Kind61EffectBehaviour, Command130FreesEveryOverlayOfTheParent)
{
    GameMachine g;
    OverlayStage s(g);
    const u32 p = parent_record();
    put_byte(g, p + kObjInUse, 1);
    put_byte(g, p + kObjKind, kOverlayParentKind);
    put_byte(g, p + kParentCommand, kCommandNone);
    g.put_word(p + kObjX, 100u << 16);
    g.put_word(p + kObjY, 100u << 16);
    // Two overlays share one parent and its single command byte. Were 130 taken and reset to 255
    // like 129, the first overlay would consume it and the second would live on.
    const u32 first = s.spawn(0, 0, 0, p), second = s.spawn(0, 0, 0, p);
    s.run.after_pools([&](u32 f) {
        // Written after frame 2, the command reaches both overlays in frame 3.
        if (f == 2)
            put_byte(g, p + kParentCommand, kCommandFree);
    });
    s.run.watch(first, {kFieldInUse});
    s.run.watch(second, {kFieldInUse});
    ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(first, "in_use"), (Changes{{0, 1}, {3, 0}}));
    EXPECT_EQ(s.run.changes(second, "in_use"), (Changes{{0, 1}, {3, 0}}));
    EXPECT_EQ(byte_at(g, p + kParentCommand), kCommandFree);
}

// ---- State 2: the screen sprite ----

TEST(Kind61EffectBehaviour, TheScreenSpritePlaysPausesAtRandomAndGoesWithLayer1)
{
    struct Case {
        u32 seed;
        u32 layer_off_after;
    };
    // A pause lasts 1, 17, 33 or 49 frames and a pass shows for 4, so the 150-frame cases hold at
    // least two full rounds whatever is drawn. The shorter ones cut the sprite off early in its
    // life.
    const Case cases[] = {{0x12345678, 150}, {0x0BADBEEF, 150}, {0xCAFEF00D, 40}, {0x00010001, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        GameMachine g;
        OverlayStage s(g);
        g.put_word(kRngState, c.seed);
        const u32 rec = s.spawn(1, 5, 5);
        s.run.after_pools([&](u32 f) {
            if (f == c.layer_off_after)
                put_byte(g, kLayerRecord1 + kLayerEnable, 0);
        });
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFlip, kFieldFrame});
        // The run goes on past the freeing frame, so the change list would also show a record that
        // came back into use.
        ASSERT_TRUE(s.run.run({{c.layer_off_after + 3, 0}})) << s.run.failure();

        // The test's own timeline: placed in frame 1 with its sound, the first pass's steps in
        // frames 1-3 and its pause in frame 4 (the end-marked entry's timer at 1); a pause of
        // n = (draw & 3) x 16 + 1 frames ends with the step into the next pass and the sound,
        // whose pause comes 4 frames later. Layer 1 off frees it in the next frame, after that
        // frame's step, pause or sound.
        const u32 gone = c.layer_off_after + 1;
        // The generator is replayed from the same seed: rng_step advances state in place, and the
        // final value is compared with the machine's to count the draws.
        u32 state = c.seed;
        std::vector<u32> drawn, sounds = {1};
        for (u32 f = 1; f < std::min(4u, gone); ++f)
            drawn.push_back(f);
        // The bound includes gone itself, because a pause starting in the freeing frame still
        // makes its draw before the layer is tested. If the draw's low bits are 2 in frame 4, the
        // pause is 33 frames: the sprite shows in frames 37 to 40 and pauses again in 41.
        for (u32 pause = 4; pause <= gone;) {
            // The draw is made even when the next pass falls beyond the end, so the break must
            // come after it or the final generator state would not match.
            const u32 show = pause + (rng_step(state) & 3) * 16 + 1;
            if (show > gone)
                break;
            // The sound is expected even when show equals gone, since it is played before the
            // layer test frees the sprite. The drawing in that frame is not, so the checks below
            // use a strict comparison.
            sounds.push_back(show);
            if (show < gone) {
                EXPECT_EQ(s.run.value(show, rec, "frame"), 0x0A20) << "the next pass starts at entry 0";
            }
            for (u32 f = show; f < std::min(show + 4, gone); ++f)
                drawn.push_back(f);
            pause = show + 4;
        }
        EXPECT_EQ(s.drawn_frames(rec), drawn);
        std::vector<u32> heard;
        for (const Heard& h : s.run.heard("sfx")) {
            heard.push_back(h.frame);
            EXPECT_EQ(h.a[0], rec);
            EXPECT_EQ(h.a[1], kSfxScreenSprite);
        }
        EXPECT_EQ(heard, sounds);
        EXPECT_EQ(g.word(kRngState), state) << "one draw a pause";
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        // The position is derived from the camera limits and not from the spawn point of (5, 5).
        EXPECT_EQ(s.run.value(1, rec, "x"), kXLimit + kScreenSpriteRight);
        EXPECT_EQ(s.run.value(1, rec, "y"), kYLimit + kScreenSpriteBelow);
        EXPECT_EQ(s.run.value(1, rec, "flip"), 0);
        // The set-up leaves the bank's palette, and this state adds one to it. The sum is still
        // only one higher after many frames, so it is added once and not in each frame.
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPaletteValue + 1);
    }
}

// ---- State 3: the falling piece ----

TEST(Kind61EffectBehaviour, TheFallingPieceFallsToItsRandomLineBlinksAndGoesAtItsLandingsEnd)
{
    struct Case {
        u32 seed;
        i32 y0;
    };
    // A start at 200 lies beyond the lowest possible line, 96, and so lands on its first move. The
    // others start above the highest line, 40, and have to fall to it.
    const Case cases[] = {{0x12345678, 30}, {0x0BADBEEF, -60}, {0x00070000, 10}, {0xFFFF0007, 0}, {0x13579BDF, 200}};
    u32 held = 0;  // the cases that fall long enough to reach the held speed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        GameMachine g;
        OverlayStage s(g);
        g.put_word(kRngState, c.seed);
        const u32 rec = s.spawn(2, 120, c.y0);
        // The low half of the y word is its fraction. A nonzero one shows that the fall keeps the
        // full 32-bit position from the start.
        g.put_half(rec + kObjY, 0x4321);
        s.run.watch(rec, {kFieldInUse, kFieldYFixed, kFieldVy, kFieldSub3, kFieldAnim});
        ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();

        u32 state = c.seed;
        // One draw picks the line through its low four bits: index 5 gives 84, and -20 + 84 is a
        // line at 64. The generator state checked after the run shows that no second draw
        // followed.
        const i32 line = kYLimit + kLandings[rng_step(state) & 15];
        EXPECT_EQ(static_cast<i16>(g.half(rec + kOverlayLandLine)), line);
        EXPECT_EQ(g.word(kRngState), state);
        // Velocity counts upward as positive, so y is reduced by vy and a falling piece has a
        // negative vy. Unsigned arithmetic is used so that both wrap in 32 bits; the signed casts
        // are needed only for the comparison.
        u32 y = (static_cast<u32>(c.y0) << 16) | 0x4321, vy = kPieceStartVy;
        u32 land = 0;
        std::vector<u32> drawn;
        for (u32 f = 1; land == 0 && f < 140; ++f) {
            // Gravity is applied before the move, and the threshold is tested before gravity.
            // Another order would put each expected y one step off.
            if (static_cast<i32>(vy) > static_cast<i32>(kPieceGravityUntil)) {
                vy -= kPieceGravity;
            } else {
                // Past the threshold the speed is set to the limit, not reduced further, so it
                // stays exactly at -0x30000.
                vy = kPieceFallLimit;
            }
            y -= vy;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), y) << f;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "vy")), vy) << f;
            // Only the whole pixels are compared with the line, and the piece stays where its last
            // move put it, which may be beyond the line.
            if (static_cast<i16>(y >> 16) >= line)
                land = f;
            // The landing frame itself can still be drawn, so this comes after the landing test
            // without leaving the loop. Pieces starting above the screen are skipped until in_view
            // accepts them.
            if (((kCounterStart + f) & 1) != 0 && in_view(120, static_cast<i16>(y >> 16)))
                drawn.push_back(f);
        }
        ASSERT_NE(land, 0u);
        // Beyond 20 means that frames 19 and 20 both belong to the fall. A shorter fall would
        // already have landed by then.
        if (land > 20) {
            ++held;
            // Nineteen frames of gravity bring vy to -0x2E000; from the next it is held at
            // 3 pixels a frame down.
            EXPECT_EQ(static_cast<u32>(s.run.value(19, rec, "vy")), 0u - 0x2E000);
            EXPECT_EQ(static_cast<u32>(s.run.value(20, rec, "vy")), 0u - 0x30000);
        }
        if (c.y0 >= line) {
            EXPECT_EQ(land, 1u) << "a line above its start: landed after one move";
        }
        // The landing animation: 2 + 2 steps to its end mark, which frees it; drawn on odd
        // counters meanwhile.
        const u32 gone = land + 4;
        // y is no longer changed here: the piece rests at its landing position while its animation
        // plays. The frame that frees it is not drawn.
        for (u32 f = land + 1; f < gone; ++f)
            if (((kCounterStart + f) & 1) != 0 && in_view(120, static_cast<i16>(y >> 16)))
                drawn.push_back(f);
        // The sub-state byte marks the landing and is back at zero once the record is freed.
        EXPECT_EQ(s.run.changes(rec, "sub3"), (Changes{{0, 0}, {land, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, 3}, {land, kPieceLandAnim}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_EQ(s.drawn_frames(rec), drawn);
        EXPECT_EQ(g.word(rec + kObjAy), kPieceGravity);
        EXPECT_EQ(g.word(rec + kObjVx), 0u);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPaletteValue + 1);
    }
    // Guards the speed checks above, which would otherwise pass unnoticed if no case fell long
    // enough.
    EXPECT_GT(held, 0u);
}

// ---- Resume points and cycles ----

TEST(Kind61EffectBehaviour, ItsRoutinesResumedAtEachBlockStartLeaveWhatTheStraightRunLeft)
{
    GameMachine g;
    // One machine serves every run, so each builds a new stage to put the pools, tables and
    // counter back to the same start, with i choosing the subtype.
    const auto run = [&](size_t i) {
        // Without this, the sounds heard in earlier runs could enter the result string.
        g.forget_calls();
        OverlayStage s(g);
        g.put_word(kRngState, 0x12345678);
        const u32 p = parent_record();
        put_byte(g, p + kObjInUse, 1);
        put_byte(g, p + kObjKind, kOverlayParentKind);
        put_byte(g, p + kParentCommand, kCommandNone);
        const u32 rec = s.spawn(static_cast<u8>(i), 120, 20, p);
        // The schedule leads the overlay through hiding, an ignored command, showing and freeing,
        // and ends the screen sprite in frame 61. Each routine thus passes through its different
        // branches while being resumed.
        s.run.after_pools([&](u32 f) {
            if (f == 2)
                put_byte(g, p + kParentCommand, 129);
            if (f == 4)
                put_byte(g, p + kParentCommand, 131);
            if (f == 6)
                put_byte(g, p + kParentCommand, 0);
            if (f == 8)
                put_byte(g, p + kParentCommand, kCommandFree);
            if (f == 60)
                put_byte(g, kLayerRecord1 + kLayerEnable, 0);
        });
        const bool ran = s.run.run({{70, 0}});
        std::string calls;
        for (const Heard& h : s.run.heard("sfx"))
            calls += std::to_string(h.frame) + " ";
        std::string drawn;
        for (u32 f = 0; f < s.run.frames(); ++f)
            drawn += s.drawn.drawn(f, rec) ? '1' : '0';
        // The result is one string, so two runs are equal only if the run flag, the effect's 64
        // bytes, the parent's 96 bytes with its command, the sound frames and the drawn frames
        // agree.
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(p, 96) + calls + drawn;
    };
    const std::vector<u32> starts =
        resume_rows_of({kOverlayUpdate, kOverlaySetUp, kOverlayFollow, kScreenSprite, kFallingPiece});
    // The count is fixed so that an incomplete list of starting points cannot let the comparison
    // below pass with less tested.
    EXPECT_EQ(starts.size(), 18u);
    EXPECT_EQ(check_resumes(g, starts, 3, run), std::vector<u32>{});
}

TEST(Kind61EffectBehaviour, AScreenSpritesPausedFrameCostsItsBlocks)
{
    GameMachine g;
    // The stage is needed although the runner is not used: it enables layer 1, without which the
    // call would take the freeing path and cost different blocks.
    OverlayStage s(g);
    const u32 rec = record_of(kPoolFx, 4);
    put_byte(g, rec + kObjInUse, 1);
    put_byte(g, rec + kObjState, 2);
    put_byte(g, rec + kObjSubState, 1);
    put_byte(g, rec + kObjByte3, 1);
    g.time_loads(false);
    // The countdown is set back to 9 before each call, so both take the same paused path and the
    // value afterwards is 8, not 7.
    for (u32 pass = 0; pass < 2; ++pass) {
        put_byte(g, rec + kOverlayTableByte, 9);
        ASSERT_EQ(g.call(kScreenSprite, {rec}), End::Returned);
    }
    EXPECT_EQ(byte_at(g, rec + kOverlayTableByte), 8);
    // The first-frame test, the pause test, the countdown, the layer test, the show test and
    // the close: seven loads (+2, +3, +56, layer 1's byte, +3, ra and s0).
    EXPECT_EQ(g.cycles(), instructions_of({{0x801318BC, 0x801318D8},
                                           {0x80131938, 0x80131944},
                                           {0x80131990, 0x801319A8},
                                           {0x801319C0, 0x801319DC},
                                           {0x801319F4, 0x80131A08}}) -
                              7);
}

// The entry at the jump's delay-slot word, inside the falling piece's frame (s0 at +16, ra at +20)
// with s0 the piece: the word does nothing, then the blinking draw (on odd frames only) and the
// close.
TEST(Kind61EffectBehaviour, TheFallingPiecesDelaySlotEntryDrawsOnOddFrames)
{
    for (const u32 counter : {7u, 8u}) {
        SCOPED_TRACE(counter);
        GameMachine g;
        g.record_calls(kObjVisibleUpdate);
        const u32 rec = record_of(kPoolFx, 4);
        g.put_word(kPlayFrameCounter, counter);
        // The stack frame is laid out by hand, as if the routine had already saved its caller's
        // registers. The sentinel as the saved return address is what ends the call.
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[16] = rec;
        // The argument is a junk value: the piece must be taken from s0, and the recorded call's
        // first argument confirms it.
        ASSERT_EQ(g.call(kFallingPieceSlot, {0x11111111}), End::Returned);
        ASSERT_EQ(g.calls_of(kObjVisibleUpdate).size(), counter & 1);
        if (counter & 1) {
            EXPECT_EQ(g.calls_of(kObjVisibleUpdate)[0].a[0], rec);
        }
        EXPECT_EQ(g.r[16], 0x5A5A0016u) << "s0 given back";
        // The close gives back the 24-byte frame, so the stack pointer ends that far above where
        // the entry found it.
        EXPECT_EQ(g.r[29], kStack + 24);
    }
}

} // namespace
} // namespace gametest
