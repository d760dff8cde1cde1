// The fluttering particle and the stream effect, run in the effect pool by the behaviours'
// runner: their set-ups against the test's own reading of the five (or the variant's) random
// draws, their flight frame by frame against the test's own integer model of the moves and
// clamps until they leave the view, the animation paces against the game's own animation
// routines, and the stream's seeding records and bursts, a full pool included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/effect_bank_fixture.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/effect_group_addresses.h"

namespace gametest {
namespace {

using namespace game;

// The two banks get different palette bytes and slot codes, so an effect that loads from the wrong
// bank fails the comparison.
constexpr u8 kFlutterPaletteByte = 0x2C, kStreamPaletteByte = 0x40;
constexpr u16 kFlutterSlotCode = 0x0321, kStreamSlotCode = 0x0288;
// Another subsystem's kind in the records a case takes, stood in.
constexpr u8 kOtherKind = 9;
constexpr u32 kOtherRoutine = 0x80050000;

// A machine with an empty effect pool, both effect banks and both state tables in place, plus a
// runner that steps the pool. The runner is built on g, so g must stay declared before it.
struct Stage {
    GameMachine g;
    BehaviourRunner run{g};

    explicit Stage(i16 camera_x = 0, i16 camera_y = 0)
    {
        // Zeroing every record clears its in-use byte, which leaves the whole pool free.
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.records * kPoolFx.record_bytes, '\0'));
        put_effect_bank(g, kFlutterBank, kFlutterPaletteByte, kFlutterSlotCode);
        put_effect_bank(g, kStreamBank, kStreamPaletteByte, kStreamSlotCode);
        // The table holds one routine address per state, four bytes apart: state 0 sets up, 1
        // sways, 2 rises. The set-up picks the next entry by writing 1 or 2 to the record's state
        // byte.
        g.put_word(kFlutterStates, kFlutterInit);
        g.put_word(kFlutterStates + 4, kFlutterSwayStep);
        g.put_word(kFlutterStates + 8, kFlutterRiseStep);
        // The stream has two states: 0 sets up and 1 drifts.
        g.put_word(kStreamStates, kStreamInit);
        g.put_word(kStreamStates + 4, kStreamDrift);
        // The cast keeps the bit pattern of a negative camera position in the halfword.
        g.put_half(kCameraX, static_cast<u16>(camera_x));
        g.put_half(kCameraY, static_cast<u16>(camera_y));
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kFxKindFlutter, kFlutterUpdate);
        run.set_kind(kRunEffectPool, kFxKindStream, kStreamUpdate);
        run.set_kind(kRunEffectPool, kOtherKind, kOtherRoutine);
        run.listen(kOtherRoutine, "other");
    }
};

// ---- The fluttering particle: the test's own model ----

struct Flight {
    // All six are 16.16 fixed point. Positive vy moves the particle up the screen, because the
    // frame step subtracts it from y, and ay is subtracted from vy in turn.
    i32 x, y, vx, vy, ax, ay;
    // drop counts the frames of a rise in which ax is still held back; pace picks the animation
    // steps a frame. Both stay 0 for a sway.
    u8 flip, drop, pace;
    bool rise;
};

// Reads the low 16 bits of a draw as a signed number, so bit 15 can pick a direction while the low
// 15 bits give a size.
i32 sext16(u32 v)
{
    return static_cast<i16>(v & 0xFFFF);
}

// Models the set-up. It advances s by the draws it takes, so the caller can compare s with the
// machine's generator state afterwards.
Flight flutter_start(u8 param, i32 x, i32 y, u32& s)
{
    // Parameter 2 alone rises; every other value sways, which is why the cases include a 7.
    Flight f{x << 16, y << 16, 0, 0, 0, 0, 0, 0, 0, param == 2};
    // The declarators are evaluated left to right, so r1 to r5 are the draws in order. All five
    // are taken before the variant is looked at, so both variants leave the generator in the same
    // place.
    const i32 r1 = sext16(rng_step(s)), r2 = sext16(rng_step(s)), r3 = sext16(rng_step(s)),
              r4 = sext16(rng_step(s)), r5 = sext16(rng_step(s));
    if (!f.rise) {
        // The size runs from 0x1200 to 0x211FC, so a start can lie beyond the 0x18000 clamp. A
        // draw of 0x8001 is negative with low bits 1, giving m = 0x1204 and vx = -0x1204.
        const i32 m = (r1 & 0x7FFF) * 4 + 0x1200;
        f.vx = r1 < 0 ? -m : m;
        const i32 n = (r2 & 0xFFF) + 0x200;
        // The acceleration opposes the speed, so the particle slows, turns and swings back.
        f.ax = f.vx < 0 ? n : -n;
        // A non-negative draw starts it upwards at up to 0xFFFE; a negative one starts it
        // downwards at up to 0x1FFFC, just inside the fall clamp of 0x20000.
        f.vy = r3 >= 0 ? (r3 & 0x7FFF) * 2 : -((r3 & 0x7FFF) * 4);
        f.ay = (r4 & 0x7FF) + 0x800;
        // Keeps the top two bits of the low byte, so the flip is 0, 0x40, 0x80 or 0xC0.
        f.flip = static_cast<u8>(r5 & 0xC0);
    } else {
        const i32 m = (r1 & 0x7FFF) + 0x1400;
        f.vx = r1 < 0 ? -m : m;
        const i32 n = (r2 & 0xFFF) + 0x400;
        // Here the acceleration has the sign of the speed, unlike in the sway, so the particle
        // speeds up sideways once its drop is over.
        f.ax = f.vx < 0 ? -n : n;
        f.flip = f.vx > 0 ? 0x40 : 0;
        // A rise first falls, at 0x6000 to 0x15FFE a frame. Its negative ay adds to vy each frame,
        // which slows the fall and then turns it into a climb.
        f.vy = -0x6000 - (r3 & 0x7FFF) * 2;
        f.ay = -(r4 & 0xFFF) - 0x200;
        f.drop = 24;
        f.pace = static_cast<u8>(r5 & 3);
    }
    return f;
}

// One frame of flight. Accelerations are added first, the position then moves by the new speeds,
// and the clamps come last, so a clamp changes the stored speed but not the move just made.
void flutter_frame(Flight& f)
{
    // While a rise still has drop frames, ax is left out and everything else is the same. The
    // frame that takes drop from 1 to 0 still omits it; the next one applies it.
    if (!f.rise || f.drop == 0) {
        f.vx += f.ax;
        f.vy -= f.ay;
        f.x += f.vx;
        f.y -= f.vy;
    } else {
        f.vy -= f.ay;
        f.x += f.vx;
        f.y -= f.vy;
        --f.drop;
    }
    // A rise has no speed limits, so it skips the clamps.
    if (f.rise)
        return;
    // Once the fall passes 2 pixels a frame it is held there, and with ay at 0 it stays at that
    // speed for good.
    if (f.vy < -0x20000) {
        f.vy = -0x20000;
        f.ay = 0;
    }
    // The comparison is strict, so a speed of exactly 0x18000 leaves ax alone. From 0x21000 with
    // ax -0x300 the frame reaches 0x20D00, is held at 0x18000 and turns ax to +0x300; the next
    // reaches 0x18300, is held again and turns it back to -0x300.
    if (f.vx > 0x18000) {
        f.vx = 0x18000;
        f.ax = -f.ax;
    } else if (f.vx < -0x18000) {
        f.vx = -0x18000;
        f.ax = -f.ax;
    }
}

// obj_visible_update's window with the camera at 0.
bool in_view(const Flight& f)
{
    // The shift rounds towards minus infinity, so a position just left of 0 counts as pixel -1.
    // The bounds are strict: pixels -31 to 351 are in view.
    const i32 x = f.x >> 16, y = f.y >> 16;
    return x > -32 && x < 352 && y > -32 && y < 352;
}

// The number of animation steps in one frame. Each comparison that holds adds a step: pace 1 gives
// 0 + 1 + 1 + 1 = 3, and pace 4 or more gives none. A sway takes one step whatever its pace byte
// says.
u32 flutter_steps(const Flight& f)
{
    if (!f.rise)
        return 1;
    return (f.pace == 0) + (f.pace < 2) + (f.pace < 3) + (f.pace < 4);
}

struct FlutterCase {
    u8 param;
    i32 x, y;
    u32 seed;
};

// Both the set-up tests and the flight test use this table, so each start position must lie in
// view and the flight must leave the view within the flight test's 400 frames.
const FlutterCase kFlutters[] = {
    {0, 160, 60, 0x12345678}, {1, 100, 40, 0x0BADBEEF}, {2, 200, 30, 0xCAFEF00D}, {7, 60, 100, 0x7FFF8000},
    {2, 160, 20, 0x00010001}, {0, 300, 10, 0x13579BDF}, {2, 40, 200, 0x2468ACE0}, {1, 250, 150, 0xFFFFFFFF},
};

// Calls the set-up directly on a record, without the runner, and compares each field it fills with
// the model's start.
TEST(FlutteringParticleBehaviour, ItsSetUpTakesFiveDrawsByItsVariant)
{
    for (const FlutterCase& c : kFlutters) {
        SCOPED_TRACE(c.seed);
        GameMachine g;
        put_effect_bank(g, kFlutterBank, kFlutterPaletteByte, kFlutterSlotCode);
        const u32 rec = record_of(kPoolFx, 9);
        // The model expects 0 in the drop and pace of a sway, so the record has to start cleared.
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, c.param);
        g.put_word(kRngState, c.seed);
        ASSERT_EQ(g.call(kFlutterInit, {rec}), End::Returned);
        u32 s = c.seed;
        // The position is passed as 0 because this test compares speeds, accelerations and bytes,
        // not the place.
        const Flight f = flutter_start(c.param, 0, 0, s);
        // Equal generator states mean the routine took as many draws as the model did.
        EXPECT_EQ(g.word(kRngState), s) << "five draws";
        EXPECT_EQ(byte_at(g, rec + kObjState), f.rise ? 2 : 1);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kFlutterBank);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kFlutterSlotCode);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kFlutterPaletteByte);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), f.vx);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAx)), f.ax);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), f.vy);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAy)), f.ay);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), f.flip);
        EXPECT_EQ(byte_at(g, rec + kFlutterDrop), f.drop);
        EXPECT_EQ(byte_at(g, rec + kFlutterPace), f.pace);
        // The animation is the parameter plus 2, also for odd values: parameter 7 plays animation
        // 9.
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.param + 2);
        EXPECT_EQ(g.half(rec + kObjFrame), effect_frame(c.param + 2, 0));
        // The stack pointer must be back where the call found it.
        EXPECT_EQ(g.r[29], kStack);
    }
}

TEST(FlutteringParticleBehaviour, ItsSetUpsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    put_effect_bank(g, kFlutterBank, kFlutterPaletteByte, kFlutterSlotCode);
    const u32 rec = record_of(kPoolFx, 9);
    // Builds the case from nothing each time, because it is run repeatedly and a field left over
    // from an earlier run would hide or fake a difference. What it returns is everything compared:
    // the record, the generator state, the stack pointer and register 17.
    const auto run = [&](size_t i) {
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjParam, kFlutters[i].param);
        g.put_word(kRngState, kFlutters[i].seed);
        EXPECT_EQ(g.call(kFlutterInit, {rec}), End::Returned);
        return g.bytes(rec, 64) + g.bytes(kRngState, 4) + std::to_string(g.r[29]) + "/" + std::to_string(g.r[17]);
    };
    // The two inner entry points are starts themselves, and the rows listed for each are added to
    // them.
    std::vector<u32> starts{kFlutterInitVariant, kFlutterInitMotion};
    for (u32 f : {kFlutterInitVariant, kFlutterInitMotion})
        for (u32 a : resume_rows_of(f))
            starts.push_back(a);
    // The check returns the starts whose outcome differed, so the expected list is empty and a
    // failure prints the addresses.
    EXPECT_EQ(check_resumes(g, starts, std::size(kFlutters), run), std::vector<u32>{});
}

// Spawned in the effect pool: set up in its first frame, then moved frame by frame as the
// model moves it, its animation stepped by its pace, freed in the first frame it is out of view.
TEST(FlutteringParticleBehaviour, ItFliesAsItsVariantMovesItUntilItLeavesTheView)
{
    // The machine flies the whole course first with its fields recorded, and the model is then
    // replayed against the recording, frame by frame.
    for (const FlutterCase& c : kFlutters) {
        SCOPED_TRACE(c.seed);
        Stage st;
        st.g.put_word(kRngState, c.seed);
        const u32 rec = st.run.spawn(kRunEffectPool, {.kind = kFxKindFlutter, .param = c.param, .x = c.x, .y = c.y});
        st.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldFrame});
        st.run.watch(rec, {{"ax", kObjAx, 4, true}, {"ay", kObjAy, 4, true}});
        constexpr u32 kFrames = 400;
        ASSERT_TRUE(st.run.run({{kFrames, 0}})) << st.run.failure();
        u32 s = c.seed;
        Flight f = flutter_start(c.param, c.x, c.y, s);
        // Four steps a frame is the fastest pace, so this list is long enough for every case.
        // Entry 0 is the picture the set-up leaves.
        const std::vector<i64> frames = stepped_frames(st.g, kFlutterBank, c.param + 2, 4 * kFrames);
        // end holds the frame of the release plus one, so 0 can mean that the particle has not
        // left yet, and 1 that it went in its set-up frame.
        u32 end = in_view(f) ? 0 : 1;
        u32 steps = 0;
        // Starts at 1 because frame 0 runs the set-up and does not move the particle.
        for (u32 m = 1; m < kFrames && end == 0; ++m) {
            flutter_frame(f);
            // Steps add up over the flight, since the animation carries on from where the last
            // frame left it.
            steps += flutter_steps(f);
            if (!in_view(f)) {
                // A particle that leaves in frame 57 gives end = 58, and the in-use byte is then
                // expected to drop at frame 57. The fields of that last frame are not compared.
                end = m + 1;
                break;
            }
            ASSERT_EQ(st.run.value(m, rec, "x16"), f.x) << m;
            ASSERT_EQ(st.run.value(m, rec, "y16"), f.y) << m;
            ASSERT_EQ(st.run.value(m, rec, "vx"), f.vx) << m;
            ASSERT_EQ(st.run.value(m, rec, "vy"), f.vy) << m;
            ASSERT_EQ(st.run.value(m, rec, "ax"), f.ax) << m;
            ASSERT_EQ(st.run.value(m, rec, "ay"), f.ay) << m;
            ASSERT_EQ(st.run.value(m, rec, "frame"), frames[steps]) << m;
        }
        ASSERT_NE(end, 0u) << "still in view";
        EXPECT_EQ(st.run.changes(rec, "in_use"), end == 1 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {end - 1, 0}}));
    }
}

// The sway's clamps at their edges, one state-1 frame each, the move first.
TEST(FlutteringParticleBehaviour, TheSwaysClampsHoldAtTheirEdges)
{
    struct Case {
        const char* name;
        i32 vx, ax, vy, ay;
        i32 want_vx, want_ax, want_vy, want_ay;
    } const cases[] = {
        {"vx reaching 0x18000 kept", 0x17000, 0x1000, 0, 0x100, 0x18000, 0x1000, -0x100, 0x100},
        {"vx reaching 0x18001 held, ax turned", 0x17001, 0x1000, 0, 0x100, 0x18000, -0x1000, -0x100, 0x100},
        {"vx reaching -0x18001 held, ax turned", -0x17001, -0x1000, 0, 0x100, -0x18000, 0x1000, -0x100, 0x100},
        {"vx reaching -0x18000 kept", -0x17000, -0x1000, 0, 0x100, -0x18000, -0x1000, -0x100, 0x100},
        {"vy reaching -0x20000 keeps ay", 0, 0, -0x1F000, 0x1000, 0, 0, -0x20000, 0x1000},
        {"vy below: held, ay 0", 0, 0, -0x1F000, 0x1001, 0, 0, -0x20000, 0},
        {"a fast start clamped at once", 0x21000, -0x300, 0x10000, 0x800, 0x18000, 0x300, 0xF800, 0x800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        const u32 rec = st.run.spawn(kRunEffectPool, {.kind = kFxKindFlutter, .x = 160, .y = 100});
        // Writing the state skips the set-up, which would overwrite the speeds. The bank byte that
        // the set-up normally fills therefore has to be put in by hand, before the animation is
        // set.
        put_byte(st.g, rec + kObjState, kFlutterSway);
        put_byte(st.g, rec + kObjAnimBank, kFlutterBank);
        ASSERT_EQ(st.g.call(kObjAnimSet, {rec, 2}), End::Returned);
        st.g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        st.g.put_word(rec + kObjAx, static_cast<u32>(c.ax));
        st.g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        st.g.put_word(rec + kObjAy, static_cast<u32>(c.ay));
        ASSERT_TRUE(st.run.frame()) << st.run.failure();
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjVx)), c.want_vx);
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjAx)), c.want_ax);
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjVy)), c.want_vy);
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjAy)), c.want_ay);
        // The position moved with the speeds before the clamps.
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjX)), (160 << 16) + c.vx + c.ax);
        EXPECT_EQ(static_cast<i32>(st.g.word(rec + kObjY)), (100 << 16) - (c.vy - c.ay));
    }
}

// The rise's pace: four steps a frame for 0, three for 1, two for 2, one for 3, none from 4;
// gravity alone while its 24 frames last, then both accelerations.
TEST(FlutteringParticleBehaviour, TheRisesPaceStepsItsAnimation)
{
    // The set-up draws paces 0 to 3; 4 and 200 are put in by hand to show that larger values stop
    // the animation.
    for (u8 pace : {u8{0}, u8{1}, u8{2}, u8{3}, u8{4}, u8{200}}) {
        SCOPED_TRACE(pace);
        Stage st;
        const u32 rec = st.run.spawn(kRunEffectPool, {.kind = kFxKindFlutter, .param = 2, .x = 160, .y = 100});
        put_byte(st.g, rec + kObjState, kFlutterRise);
        put_byte(st.g, rec + kObjAnimBank, kFlutterBank);
        ASSERT_EQ(st.g.call(kObjAnimSet, {rec, 4}), End::Returned);
        put_byte(st.g, rec + kFlutterPace, pace);
        // Two drop frames, so a run of five shows both halves of the rise and the change between
        // them.
        put_byte(st.g, rec + kFlutterDrop, 2);
        st.g.put_word(rec + kObjAx, 0x100);
        // The subtraction wraps to the two's complement pattern of -0x200.
        st.g.put_word(rec + kObjAy, 0u - 0x200);
        st.run.watch(rec, {kFieldFrame, kFieldVx, kFieldVy});
        st.run.watch(rec, {{"drop", kFlutterDrop, 1, false}});
        ASSERT_TRUE(st.run.run({{5, 0}})) << st.run.failure();
        const u32 per = (pace == 0) + (pace < 2) + (pace < 3) + (pace < 4);
        const std::vector<i64> frames = stepped_frames(st.g, kFlutterBank, 4, 5 * per);
        for (u32 f = 0; f < 5; ++f) {
            // The record begins in the rise state, so its first frame already steps the animation,
            // and frame f shows entry (f + 1) * per.
            EXPECT_EQ(st.run.value(f, rec, "frame"), frames[(f + 1) * per]) << f;
            // Frames 0 and 1 use up the drop with vx still 0; frame 2 is the first to add ax and
            // gives 0x100, frame 4 gives 0x300.
            EXPECT_EQ(st.run.value(f, rec, "vx"), f < 2 ? 0 : 0x100 * static_cast<i64>(f - 1)) << f;
            // Subtracting an ay of -0x200 raises vy by 0x200 in every frame, during the drop as
            // well as after it.
            EXPECT_EQ(st.run.value(f, rec, "vy"), 0x200 * static_cast<i64>(f + 1)) << f;
            EXPECT_EQ(st.run.value(f, rec, "drop"), f < 2 ? 1 - f : 0) << f;
        }
    }
}

// The per-frame routine, the sway and the rise resumed at every block start.
TEST(FlutteringParticleBehaviour, ItsFramesResumeAtEveryBlockStart)
{
    // The routine is called directly here, without a Stage, so the state table it dispatches
    // through has to be written first.
    GameMachine g;
    put_effect_bank(g, kFlutterBank, kFlutterPaletteByte, kFlutterSlotCode);
    g.put_word(kFlutterStates, kFlutterInit);
    g.put_word(kFlutterStates + 4, kFlutterSwayStep);
    g.put_word(kFlutterStates + 8, kFlutterRiseStep);
    // The cases are chosen for the paths they take: both vx clamps and the vy clamp, each pace
    // with and without drop frames left, the set-up from state 0, and a particle at x 400, outside
    // the view.
    struct Case {
        u8 state, pace, drop;
        i32 x, vx, ax, vy, ay;
    } const cases[] = {
        {1, 0, 0, 160, 0x17001, 0x1000, -0x1F000, 0x1001}, {1, 0, 0, 160, -0x17001, -0x1000, 0, 0},
        {1, 0, 0, 160, 0x100, 0, 0, 0},                    {2, 0, 3, 160, 0x100, 0x10, -0x100, -0x10},
        {2, 1, 0, 160, 0x100, 0x10, -0x100, -0x10},        {2, 2, 0, 160, 0, 0, 0, 0},
        {2, 3, 1, 160, 0, 0, 0, 0},                        {2, 4, 0, 160, 0, 0, 0, 0},
        {0, 0, 0, 160, 0, 0, 0, 0},                        {1, 0, 0, 400, 0, 0, 0, 0},
    };
    const u32 rec = record_of(kPoolFx, 4);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_animated_record(g, rec, kFlutterBank, 3);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kFlutterPace, c.pace);
        put_byte(g, rec + kFlutterDrop, c.drop);
        g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(rec + kObjYPixel, 100);
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        g.put_word(rec + kObjAx, static_cast<u32>(c.ax));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjAy, static_cast<u32>(c.ay));
        // Each case gets a fixed seed so that repeated runs are comparable; the state 0 case draws
        // from it.
        g.put_word(kRngState, 0x600D0000 + static_cast<u32>(i));
        EXPECT_EQ(g.call(kFlutterUpdate, {rec}), End::Returned);
        return g.bytes(rec, 64) + g.bytes(kRngState, 4) + std::to_string(g.r[29]);
    };
    std::vector<u32> starts{kFlutterUpdateCall};
    for (u32 f : {kFlutterUpdateCall, kFlutterSwayStep, kFlutterRiseStep})
        for (u32 a : resume_rows_of(f))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- The stream effect ----

struct StreamStart {
    // What the model expects after the set-up. The sounds are listed in the order they are asked
    // for, and the list is empty for a plain stream.
    i32 vx, vy, ay;
    u8 layer, seed_left, pace;
    u8 palette;
    std::vector<u32> sounds;
};

// The model of `stream_fx_init` for parameter p with its layer and countdown bytes as the
// record held them; `records` gets the seeding records' (param, layer, x, y) in spawn order.
struct StreamRecord {
    u8 param, layer;
    u16 x, y;
    // The memberwise comparison lets whole lists of records be compared in one expectation.
    bool operator==(const StreamRecord&) const = default;
};

// The old layer and countdown are passed in because some variants leave those bytes as they were.
// records must come in empty, since its size is compared with the free room.
StreamStart stream_start(u8 p, u8 old_layer, u8 old_left, size_t room, u16 cx, u16 cy, u32& s,
                         std::vector<StreamRecord>& records)
{
    StreamStart st{};
    st.layer = old_layer;
    st.seed_left = old_left;
    // The first draw picks one of four neighbouring palettes. The sum wraps to a byte: parameter
    // 0x05 gives 0x54 to 0x57, while 0x3F gives 0x40 + 0xFC = 0x13C, kept as 0x3C to 0x3F.
    st.palette = static_cast<u8>(kStreamPaletteByte + (p & 0x3F) * 4 + (rng_step(s) & 3));
    // Bit 7 is tested before bit 6, so 0xC0 is fast: it seeds no records here, and its countdown
    // byte keeps the old value.
    if ((p & 0x80) != 0) {
        st.vx = -0x30000;
        st.ay = -0x1000;
        st.layer = 8;
        st.sounds = {kSfxStreamFast};
    } else if ((p & 0x40) != 0) {
        st.vx = -0x20000;
        st.ay = -0x200;
        st.layer = 6;
        st.seed_left = 120;
        for (u32 i = 0; i < 3; ++i) {
            // A pass that finds the pool full takes no draws, so the generator state depends on
            // how much room there was.
            if (records.size() == room)
                continue;
            // The parameter's draw comes before the one for y; swapping them would change both
            // values.
            const u8 param = (rng_step(s) & 7) >= 4 ? 1 : 0;
            // The height lies between 60 pixels above the camera's y and 195 below it, wrapped to
            // 16 bits.
            const u16 y = static_cast<u16>(cy + (rng_step(s) & 0xFF) - 60);
            // New records start 330 pixels right of the camera's x, on layers 2, 3 and 4 for the
            // three passes.
            records.push_back({param, static_cast<u8>((i & 7) + 2), static_cast<u16>(cx + 330), y});
        }
        st.sounds = {kSfxStreamSeeding};
    } else {
        const u32 r1 = rng_step(s), r2 = rng_step(s), r3 = rng_step(s);
        // The shift and mask keep the low 11 bits of the draw. A draw of 0x1234 becomes 0x23400,
        // and vx is then -(0x23400 + 0x1F000) = -0x42400, a little over 4 pixels a frame to the
        // left.
        st.vx = -static_cast<i32>(((r1 << 8) & 0x7FFFF) + 0x1F000);
        st.vy = -static_cast<i32>(r2 & 0x7FFF);
        st.ay = -static_cast<i32>(r3 & 0xFFF);
    }
    // The pace is the last draw, after any taken for seeded records. That makes two draws for a
    // fast stream, five for a plain one and two plus two per record for a seeding one.
    st.pace = static_cast<u8>(rng_step(s) & 3);
    return st;
}

struct StreamCase {
    const char* name;
    u8 param;
    size_t room;  // free effect records besides the effect's own
    u32 seed;
};

// The parameters cover each variant and the case with both top bits set; the rooms of 127, 1 and 0
// cover seeding that fits, is cut short and fails altogether.
const StreamCase kStreams[] = {
    {"fast", 0x85, 127, 0x12345678},
    {"fast and seeding bits: fast", 0xC0, 127, 0x0BADBEEF},
    {"seeding, animation 5", 0x45, 127, 0xCAFEF00D},
    {"seeding with room for one", 0x40, 1, 0x7FFF8000},
    {"seeding into a full pool", 0x41, 0, 0x00010001},
    {"plain", 0x05, 127, 0x13579BDF},
    {"plain, animation 63", 0x3F, 127, 0xFFFFFFFF},
};

constexpr u32 kStreamRecord = 0x801CF848 + 64 * 127;  // the last effect record
// The camera is away from 0 in both axes, so a position that leaves out the camera offset is
// caught.
constexpr u16 kCamX = 0x0100, kCamY = 0x0040;

// The effect in the pool's last record, the others free or, past `room`, taken.
void put_stream(GameMachine& g, const StreamCase& c)
{
    // The taken records come first and the free ones last: with room 5, records 0 to 121 are taken
    // and 122 to 126 are free.
    for (u32 i = 0; i < 127; ++i) {
        const u32 rec = record_of(kPoolFx, i);
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, i < 127 - c.room ? 1 : 0);
        // Free records carry the other kind too, so a seeded record shows the stream's kind only
        // if the routine wrote it.
        put_byte(g, rec + kObjKind, kOtherKind);
    }
    g.put_bytes(kStreamRecord, std::string(64, '\0'));
    put_byte(g, kStreamRecord + kObjInUse, 1);
    put_byte(g, kStreamRecord + kObjKind, kFxKindStream);
    put_byte(g, kStreamRecord + kObjParam, c.param);
    // The layer 0x77 and countdown 0x55 are marks that the set-up must either overwrite or leave,
    // depending on the variant; callers pass the same values to stream_start.
    put_byte(g, kStreamRecord + kObjDrawLayer, 0x77);
    put_byte(g, kStreamRecord + kStreamSeedLeft, 0x55);
    // A vy that no variant produces, so a set-up that forgot to write the field would be noticed.
    g.put_word(kStreamRecord + kObjVy, 0x0ABC0000);
    g.put_word(kRngState, c.seed);
}

// Collects the seeded records by scanning what was the free part of the pool. The list is in
// record order, so it matches the model's spawn order when the lowest free record is handed out
// first.
std::vector<StreamRecord> records_made(const GameMachine& g, size_t room)
{
    std::vector<StreamRecord> made;
    for (u32 i = 127 - static_cast<u32>(room); i < 127; ++i) {
        const u32 rec = record_of(kPoolFx, i);
        if (byte_at(g, rec + kObjInUse) == 0)
            continue;
        EXPECT_EQ(byte_at(g, rec + kObjKind), kFxKindStream);
        // A seeded record is still in state 0: it has been filled in but has not run its own
        // set-up.
        EXPECT_EQ(byte_at(g, rec + kObjState), 0);
        made.push_back({byte_at(g, rec + kObjParam), byte_at(g, rec + kObjDrawLayer), g.half(rec + kObjXPixel),
                        g.half(rec + kObjYPixel)});
    }
    return made;
}

TEST(StreamEffectBehaviour, ItsSetUpTakesItsVariantFromItsParameter)
{
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        Stage st(kCamX, kCamY);
        put_stream(st.g, c);
        st.g.record_calls(kSfxPlayPanned);
        ASSERT_EQ(st.g.call(kStreamInit, {kStreamRecord}), End::Returned);
        u32 s = c.seed;
        std::vector<StreamRecord> want;
        const StreamStart w = stream_start(c.param, 0x77, 0x55, c.room, kCamX, kCamY, s, want);
        EXPECT_EQ(st.g.word(kRngState), s) << "the draws";
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjState), 1);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjAnimBank), kStreamBank);
        EXPECT_EQ(st.g.half(kStreamRecord + kObjVramSlot), kStreamSlotCode);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjPalette), w.palette);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjFlip), 0);
        EXPECT_EQ(static_cast<i32>(st.g.word(kStreamRecord + kObjVx)), w.vx);
        // The fast and seeding variants must clear the mark left in vy; a plain stream replaces it
        // with a drawn speed.
        if ((c.param & 0xC0) != 0) {
            EXPECT_EQ(st.g.word(kStreamRecord + kObjVy), 0u);
        } else {
            EXPECT_EQ(static_cast<i32>(st.g.word(kStreamRecord + kObjVy)), w.vy);
        }
        EXPECT_EQ(static_cast<i32>(st.g.word(kStreamRecord + kObjAy)), w.ay);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjDrawLayer), w.layer);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kStreamSeedLeft), w.seed_left);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kStreamPace), w.pace);
        // The low six bits choose the animation, so 0x85 and 0x45 both play number 5.
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjAnimNumber), c.param & 0x3F);
        std::vector<u32> sounds;
        for (const auto& call : st.g.calls_of(kSfxPlayPanned)) {
            EXPECT_EQ(call.a[0], kStreamRecord);
            sounds.push_back(call.a[1]);
        }
        EXPECT_EQ(sounds, w.sounds);
        EXPECT_EQ(records_made(st.g, c.room), want);
        for (u32 i = 0; i < 127 - c.room; ++i) {
            EXPECT_EQ(byte_at(st.g, record_of(kPoolFx, i) + kObjKind), kOtherKind) << "a taken record left alone";
        }
    }
}

TEST(StreamEffectBehaviour, ItsSetUpsResumesLeaveWhatItsStraightRunLeaves)
{
    Stage st(kCamX, kCamY);
    st.g.record_calls(kSfxPlayPanned);
    // The result covers the whole pool, since a seeding set-up writes into records other than its
    // own.
    const auto run = [&](size_t i) {
        put_stream(st.g, kStreams[i]);
        EXPECT_EQ(st.g.call(kStreamInit, {kStreamRecord}), End::Returned);
        return st.g.bytes(kPoolFx.base, kPoolFx.records * kPoolFx.record_bytes) + st.g.bytes(kRngState, 4) +
               std::to_string(st.g.r[29]) + "/" + std::to_string(st.g.r[20]);
    };
    EXPECT_EQ(check_resumes(st.g, resume_rows_of(kStreamInit), std::size(kStreams), run), std::vector<u32>{});
}

// A seeding effect's drift: the move, its pace's steps, and a burst of eight records on layers
// 2-9 whenever its countdown reaches a multiple of 16 (its 8th, 24th, ..., 120th drift frame);
// the records it makes are taken out after each frame so that only the effect draws numbers.
TEST(StreamEffectBehaviour, ASeedingEffectBurstsEverySixteenFramesForItsCountdown)
{
    // With room for five, each burst is cut to five records, which also shows that the missing
    // three take no draws.
    for (size_t room : {size_t{127}, size_t{5}}) {
        SCOPED_TRACE(room);
        Stage st(kCamX, kCamY);
        const StreamCase c{"seeding", 0x40, room, 0x5EED5EED};
        put_stream(st.g, c);
        // A slow drift that stays in view for the whole countdown.
        st.g.put_half(kStreamRecord + kObjXPixel, static_cast<u16>(kCamX + 319));
        st.g.put_half(kStreamRecord + kObjYPixel, static_cast<u16>(kCamY + 120));
        st.run.listen(kSfxPlayPanned, "sfx");
        std::vector<std::vector<StreamRecord>> bursts;
        // After each frame the new records are noted first and then freed. Freeing them also gives
        // the next burst its full room again.
        st.run.after_pools([&](u32) {
            bursts.push_back(records_made(st.g, room));
            for (u32 i = 127 - static_cast<u32>(room); i < 127; ++i)
                put_byte(st.g, record_of(kPoolFx, i) + kObjInUse, 0);
            // Slow the drift to a standstill so that the effect outlives its countdown.
            st.g.put_word(kStreamRecord + kObjVx, 0);
            st.g.put_word(kStreamRecord + kObjVy, 0);
            st.g.put_word(kStreamRecord + kObjAy, 0);
        });
        st.run.watch(kStreamRecord, {kFieldInUse, kFieldFrame, {"left", kStreamSeedLeft, 1, false}});
        // One set-up frame, 120 frames of countdown and nine more that show the countdown resting
        // at 0 without further bursts.
        ASSERT_TRUE(st.run.run({{130, 0}})) << st.run.failure();
        u32 s = c.seed;
        std::vector<StreamRecord> first;
        const StreamStart w = stream_start(c.param, 0x77, 0x55, room, kCamX, kCamY, s, first);
        EXPECT_EQ(bursts[0], first);
        u32 left = 120;
        // Frame 0 was the set-up, so the countdown starts in frame 1. Frame 8 brings it to 112 for
        // the first burst and frame 120 to 0 for the last, eight bursts in all.
        for (u32 f = 1; f < 130; ++f) {
            SCOPED_TRACE(f);
            std::vector<StreamRecord> want;
            if (left != 0) {
                --left;
                // Zero is a multiple of 16 as well, so the last count bursts. The outer test keeps
                // a countdown already at 0 from bursting in every later frame.
                if ((left & 15) == 0)
                    for (u32 i = 0; i < 8 && want.size() < room; ++i) {
                        const u8 param = (rng_step(s) & 7) >= 4 ? 1 : 0;
                        const u16 y = static_cast<u16>(kCamY + (rng_step(s) & 0xFF) - 60);
                        want.push_back({param, static_cast<u8>(i + 2), static_cast<u16>(kCamX + 330), y});
                    }
            }
            EXPECT_EQ(bursts[f], want);
            EXPECT_EQ(st.run.value(f, kStreamRecord, "left"), left);
        }
        EXPECT_EQ(st.g.word(kRngState), s) << "no draw for a record the pool had no room for";
        // Its pace's steps: three for pace 0, two for 1, one for 2 and 3.
        const u32 per = (w.pace == 0) + (w.pace < 2) + (w.pace < 4);
        const std::vector<i64> frames = stepped_frames(st.g, kStreamBank, c.param & 0x3F, 130 * per);
        for (u32 f = 0; f < 130; ++f) {
            // The set-up frame takes no animation step, so frame f shows entry f * per, not the
            // one after it.
            ASSERT_EQ(st.run.value(f, kStreamRecord, "frame"), frames[f * per]) << f;
        }
        // The one sound is the set-up's; the bursts are silent.
        EXPECT_EQ(st.run.heard("sfx").size(), 1u);
        EXPECT_EQ(st.run.changes(kStreamRecord, "in_use"), (Changes{{0, 1}}));
    }
}

// A fast effect leaves the screen at 3 pixels a frame and floats up: x = x0 - 3m, vy = m/16,
// y = y0 - m(m + 1)/32 (16.16); it goes in the first frame obj_on_screen rejects.
TEST(StreamEffectBehaviour, AFastEffectDriftsLeftAndGoesOffScreen)
{
    Stage st(kCamX, kCamY);
    const StreamCase c{"fast", 0x80, 127, 0x31415926};
    put_stream(st.g, c);
    const i32 x0 = kCamX + 200, y0 = kCamY + 100;
    st.g.put_half(kStreamRecord + kObjXPixel, static_cast<u16>(x0));
    st.g.put_half(kStreamRecord + kObjYPixel, static_cast<u16>(y0));
    st.run.listen(kSfxPlayPanned, "sfx");
    st.run.watch(kStreamRecord, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVy});
    ASSERT_TRUE(st.run.run({{120, 0}})) << st.run.failure();
    u32 gone = 0;
    for (u32 m = 1; m < 120; ++m) {
        // The expected path is computed in closed form from the frame number, without stepping a
        // model.
        const i64 x = (static_cast<i64>(x0) << 16) - 0x30000 * static_cast<i64>(m);
        // The speed after m frames is m * 0x1000, so the distance risen is the sum 0x1000 * m(m +
        // 1) / 2. At m = 16 that is 136 * 0x1000 = 0x88000, or 8.5 pixels.
        const i64 y = (static_cast<i64>(y0) << 16) - 0x1000 * static_cast<i64>(m) * (m + 1) / 2;
        // Pixels from camera - 55 to camera + 375 across and camera + 295 down are kept. From this
        // start the top edge is met first: at m = 70 it has risen 155.3 pixels from 100, which
        // rounds down to -56, while x is still at -10.
        if (!((x >> 16) > kCamX - 56 && (x >> 16) < kCamX + 376 && (y >> 16) > kCamY - 56 && (y >> 16) < kCamY + 296)) {
            gone = m;
            break;
        }
        ASSERT_EQ(st.run.value(m, kStreamRecord, "x16"), x) << m;
        ASSERT_EQ(st.run.value(m, kStreamRecord, "y16"), y) << m;
        ASSERT_EQ(st.run.value(m, kStreamRecord, "vy"), 0x1000 * static_cast<i64>(m)) << m;
    }
    ASSERT_NE(gone, 0u);
    EXPECT_EQ(st.run.changes(kStreamRecord, "in_use"), (Changes{{0, 1}, {gone, 0}}));
    ASSERT_EQ(st.run.heard("sfx").size(), 1u);
    EXPECT_EQ(st.run.heard("sfx")[0].frame, 0u);
    EXPECT_EQ(st.run.heard("sfx")[0].a[0], kStreamRecord);
    EXPECT_EQ(st.run.heard("sfx")[0].a[1], kSfxStreamFast);
}

// A fast effect with bit 6 set counts the record's old countdown byte down and bursts at its
// multiples of 16; the drift's resumes leave what its straight run leaves.
TEST(StreamEffectBehaviour, TheDriftsResumesLeaveWhatItsStraightRunLeaves)
{
    Stage st(kCamX, kCamY);
    // The countdowns 17, 33 and 1 step to 16, 32 and 0, each a burst; 0 has nothing left to count,
    // and the 0x00 case has bit 6 clear.
    struct Case {
        u8 param, pace, left;
    } const cases[] = {{0x40, 0, 17}, {0xC1, 1, 33}, {0x40, 2, 0}, {0x00, 3, 16}, {0x42, 4, 1}};
    const auto run = [&](size_t i) {
        put_stream(st.g, {"", cases[i].param, 127, 0xABCDEF01});
        // put_stream leaves a cleared record, so the state, bank and animation that a set-up would
        // have written are filled in before the drift is called.
        put_byte(st.g, kStreamRecord + kObjState, 1);
        put_byte(st.g, kStreamRecord + kObjAnimBank, kStreamBank);
        put_byte(st.g, kStreamRecord + kStreamPace, cases[i].pace);
        put_byte(st.g, kStreamRecord + kStreamSeedLeft, cases[i].left);
        EXPECT_EQ(st.g.call(kObjAnimSet, {kStreamRecord, 3}), End::Returned);
        EXPECT_EQ(st.g.call(kStreamDrift, {kStreamRecord}), End::Returned);
        return st.g.bytes(kPoolFx.base, kPoolFx.records * kPoolFx.record_bytes) + st.g.bytes(kRngState, 4) +
               std::to_string(st.g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 f : {kStreamDrift, kStreamBurst, kStreamBurstPlace, kStreamBurstNext, kStreamDriftExit}) {
        // The drift's own entry is left out, because starting there is simply the straight run.
        if (f != kStreamDrift)
            starts.push_back(f);
        for (u32 a : resume_rows_of(f))
            starts.push_back(a);
    }
    EXPECT_EQ(check_resumes(st.g, starts, std::size(cases), run), std::vector<u32>{});
    // 17 -> 16 bursts eight records (the old countdown of a fast effect counts too).
    put_stream(st.g, {"", 0xC0, 127, 0xABCDEF01});
    put_byte(st.g, kStreamRecord + kObjState, 1);
    put_byte(st.g, kStreamRecord + kObjAnimBank, kStreamBank);
    put_byte(st.g, kStreamRecord + kStreamSeedLeft, 17);
    ASSERT_EQ(st.g.call(kStreamDrift, {kStreamRecord}), End::Returned);
    EXPECT_EQ(records_made(st.g, 127).size(), 8u);
    EXPECT_EQ(byte_at(st.g, kStreamRecord + kStreamSeedLeft), 16);
}

// The drift's pace: three steps a frame for 0, two for 1, one for 2 and 3, none from 4.
TEST(StreamEffectBehaviour, TheDriftsPaceStepsItsAnimation)
{
    for (u8 pace : {u8{0}, u8{1}, u8{2}, u8{3}, u8{4}, u8{255}}) {
        SCOPED_TRACE(pace);
        Stage st(kCamX, kCamY);
        put_stream(st.g, {"", 0x00, 127, 1});
        put_byte(st.g, kStreamRecord + kObjState, 1);
        put_byte(st.g, kStreamRecord + kObjAnimBank, kStreamBank);
        put_byte(st.g, kStreamRecord + kStreamPace, pace);
        // The record is placed well inside the screen and its vy mark cleared; left in, the mark
        // would carry the effect over 2700 pixels in a single frame and off the screen.
        st.g.put_half(kStreamRecord + kObjXPixel, kCamX + 100);
        st.g.put_half(kStreamRecord + kObjYPixel, kCamY + 100);
        st.g.put_word(kStreamRecord + kObjVy, 0);
        ASSERT_EQ(st.g.call(kObjAnimSet, {kStreamRecord, 9}), End::Returned);
        st.run.watch(kStreamRecord, {kFieldFrame});
        ASSERT_TRUE(st.run.run({{4, 0}})) << st.run.failure();
        const u32 per = (pace == 0) + (pace < 2) + (pace < 4);
        const std::vector<i64> frames = stepped_frames(st.g, kStreamBank, 9, 4 * per);
        for (u32 f = 0; f < 4; ++f) {
            // The record starts in the drift state, so its first frame already steps, unlike a run
            // that begins with the set-up.
            EXPECT_EQ(st.run.value(f, kStreamRecord, "frame"), frames[(f + 1) * per]) << f;
        }
    }
}

// The per-frame routine's blocks, on screen and off.
TEST(StreamEffectBehaviour, ItsFrameResumesAtEveryBlockStart)
{
    Stage st(kCamX, kCamY);
    // Offsets 376 and -56 are the first pixels rejected on the right and left, and 375 is the last
    // one kept on the right.
    const i32 xs[] = {kCamX + 100, kCamX + 376, kCamX - 56, kCamX + 375};
    const auto run = [&](size_t i) {
        put_stream(st.g, {"", 0x05, 127, 0x77 + static_cast<u32>(i)});
        put_byte(st.g, kStreamRecord + kObjState, 1);
        put_byte(st.g, kStreamRecord + kObjAnimBank, kStreamBank);
        st.g.put_half(kStreamRecord + kObjXPixel, static_cast<u16>(xs[i]));
        st.g.put_half(kStreamRecord + kObjYPixel, kCamY + 50);
        // With vx left at 0 by put_stream and vy cleared here, the drift does not shift the
        // record, so the edge positions are tested exactly.
        st.g.put_word(kStreamRecord + kObjVy, 0);
        EXPECT_EQ(st.g.call(kObjAnimSet, {kStreamRecord, 1}), End::Returned);
        EXPECT_EQ(st.g.call(kStreamUpdate, {kStreamRecord}), End::Returned);
        return st.g.bytes(kStreamRecord, 64) + std::to_string(st.g.r[29]);
    };
    std::vector<u32> starts = resume_rows_of(kStreamUpdate);
    starts.push_back(kStreamUpdateFree);
    starts.push_back(kStreamUpdateExit);
    EXPECT_EQ(check_resumes(st.g, starts, std::size(xs), run), std::vector<u32>{});
    // Off screen by one pixel on either side it goes; on its last pixels it stays.
    for (size_t i = 0; i < std::size(xs); ++i) {
        // Runs the case straight through again, so that the record examined is not one left by a
        // resumed run.
        run(i);
        EXPECT_EQ(byte_at(st.g, kStreamRecord + kObjInUse), (i == 1 || i == 2) ? 0 : 1) << xs[i];
    }
}

// A seeding stream's set-up in guest cycles, its callees stood in (at no cost; the pool hands
// out the case's room, the draws are 0x100, 0x101, ...) and loads untimed: the look up to the
// palette's draw (0x8012B3A4 to 0x8012B3F0, three loads), the palette and the variant's tests
// (0x8012B3F0 to 0x8012B420, one load) and the seeding test (3), the seeding look and countdown
// (0x8012B45C to 0x8012B488); a pass is the allocation's call and test (2 + 3), the record's
// bytes and the first draw (4), its parameter, layer and x with the second draw (12, the
// camera's x loaded), its y (5, the camera's y loaded) and the count's test (4); a pass the full
// pool refuses goes from the test to the count (2 + 3 + 4); the sound (2 + 2), the pace's draw
// (2) and the animation (5), the end (9, six loads).
TEST(StreamEffectBehaviour, TheSeedingSetUpsRecordPassesCostTheirBlocks)
{
    // These hide the file's camera constants inside this test.
    constexpr u16 kCamX = 0x0400, kCamY = 0x0100;
    GameMachine g;
    g.time_loads(false);
    u32 handed = 0, room = 0, draws = 0;
    // Hands out records 70 onwards until the room is used up, then answers 0 for a full pool. The
    // answer goes in register 2, where the caller looks for a result.
    g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolFx, 70 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    // Draws that count upwards make each record's height predictable from its index.
    g.record_calls(kRngNext, 0, 0, [&](CPUState* c) { c->gpr[2] = 0x100 + draws++; });
    g.record_calls(kSfxPlayPanned);
    g.record_calls(kObjAnimSet);
    g.put_half(kCameraX, kCamX);
    g.put_half(kCameraY, kCamY);
    const u32 stream = record_of(kPoolFx, 69);
    for (u32 r : {3u, 2u, 0u}) {
        SCOPED_TRACE(r);
        // Each room is run twice from the same starting state, with the counters and call lists
        // reset, and the expectations apply to the second run.
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            handed = draws = 0;
            room = r;
            g.put_bytes(stream, std::string(64, '\0'));
            put_byte(g, stream + kObjParam, kStreamSeeding | 5);
            for (u32 i = 0; i < 3; ++i)
                g.put_bytes(record_of(kPoolFx, 70 + i), std::string(64, '\0'));
            ASSERT_EQ(g.call(kStreamInit, {stream}), End::Returned);
        }
        const u32 made = std::min(r, 3u);
        // With three records this comes to 41 + 3 * 28 + 14 = 139 cycles; with two, 41 + 56 + 9 +
        // 14 = 120; with none, 41 + 27 + 14 = 82.
        EXPECT_EQ(g.cycles(), 19u - 3 + 12 - 1 + 3 + 11 + made * (2 + 3 + 4 + (12 - 1) + (5 - 1) + 4) +
                                  (3 - made) * (2 + 3 + 4) + 2 + 2 + 2 + 5 + (9 - 6));
        EXPECT_EQ(draws, 1 + 2 * made + 1) << "the palette's, two a record, the pace's";
        for (u32 i = 0; i < made; ++i) {
            const u32 rec = record_of(kPoolFx, 70 + i);
            EXPECT_EQ(byte_at(g, rec + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, rec + kObjKind), kFxKindStream) << i;
            EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), (i & 7) + 2) << i;
            EXPECT_EQ(g.half(rec + kObjXPixel), kCamX + kStreamEnterX) << i;
            // The palette takes draw 0x100, so record i takes 0x101 + 2i for its parameter and
            // 0x102 + 2i for its height, whose low byte is 2 + 2i.
            EXPECT_EQ(g.half(rec + kObjYPixel), kCamY + ((2 + 2 * i) & 0xFF) - kStreamEnterAbove) << i;
        }
        EXPECT_EQ(byte_at(g, stream + kStreamSeedLeft), kStreamSeedFrames);
        ASSERT_EQ(g.calls_of(kSfxPlayPanned).size(), 1u);
        EXPECT_EQ(g.calls_of(kSfxPlayPanned)[0].a[0], stream);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 5u);
        EXPECT_EQ(g.r[29], kStack);
    }
}

// The on-screen branch's delay-slot word, entered alone in the update's frame (s0 at +16, ra at
// +20): nothing, then the free of the record and the exit.
TEST(StreamEffectBehaviour, TheOnScreenBranchsDelaySlotWordGoesOnIntoTheFree)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.record_calls(kObjFree);
    const u32 rec = record_of(kPoolFx, 71);
    // The entry lies past the point where the routine saves its registers, so the test writes the
    // saved s0 and return address that the exit will load.
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, kSentinel);
    g.r[kS0] = rec;
    // The argument 0x77 is a decoy: the record to free must come from s0, not from the argument
    // register.
    ASSERT_EQ(g.call(kStreamUpdateSlot, {0x77}), End::Returned);
    ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
    EXPECT_EQ(g.calls_of(kObjFree)[0].ra, kStreamUpdateExit);
    EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
    // The exit drops a 24-byte frame that this entry never opened, so the stack pointer ends 24
    // above its start.
    EXPECT_EQ(g.r[29], kStack + 24);
}

} // namespace
} // namespace gametest
