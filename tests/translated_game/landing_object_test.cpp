// The landing object through the behaviours' runner, on an open stage with a floor: its
// drift, bob and shedding, the hover, the fall and landing with its copy, records and
// bounce, the second landing, the four messages on a message engine the test drives, the
// shower and its sounds, and the fade to white with the scene-end flag; every frame against
// the test's own model of the sub-states' rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "tests/translated_game/thrown_object_stage.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/screen_transition_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {
namespace {

using namespace game;

// The slot matters to the checks: records 11 and up are where the tests look for what the lander
// spawns.
constexpr u32 kLander = 0x8015B174 + 96 * 10;  // main-pool record 10
constexpr u8 kLanderKind = 7;
constexpr u32 kShowerDouble = 0x80050400;      // kind 92's routine is another area's
constexpr u8 kBank = 30;
constexpr i8 kHalfHeight = 8;
constexpr i32 kFloorY = 160;
constexpr i32 kStartX = 250, kStartY = 120;
constexpr u32 kSeed = 0x13572468;
// Used twice: as the length of the first entry of animation 58 in put_scene and as the runs the
// model spends in sub-state 5. Both sides must read the same constant or the second landing ends
// on different frames.
constexpr u8 kLandAgainSteps = 4;
constexpr u32 kMessageLasts = 5;  // frames a message runs on the test's engine
constexpr u32 kCueAfter = 7;      // frames into sub-states 9 and 11 the cue comes

// The two values are whichever call arguments a check picks, with 0 where one is not compared. The
// defaulted comparison lets whole lists be matched at once, frames included.
struct Event {
    u32 frame;
    u32 a, b;
    bool operator==(const Event&) const = default;
};
// A record the model expects to be made. A place of -1, -1 means the test does not compare where
// it was put.
struct Spawned {
    u32 frame;
    u8 param;
    i32 x, y;
    bool operator==(const Spawned&) const = default;
};

// The sub-states' rules, frame by frame.
struct Model {
    u8 sub = 0, flag3 = 0;
    // Positions are 16.16 fixed point, held in 64 bits so that the shifts and sums cannot
    // overflow. Pixel 250 is stored as 250 * 65536.
    i64 x16 = static_cast<i64>(kStartX) << 16, y16 = static_cast<i64>(kStartY) << 16;
    i64 vx = 0, vy = 0, ay = 0;
    u8 c84 = 0, c88 = 0, c89 = 0, c90 = 0, c91 = 0;
    u8 message = 0;  // the engine's byte
    u32 message_ends = 0;
    bool cue = false;
    u32 entered = 0;  // the frame the current sub-state began
    // Starts from the seed put_scene writes to the game's own generator, so the model has to draw
    // as many numbers, in the same order, as the routines do.
    RandomSequence rng{kSeed};
    std::vector<Event> shed, panned, played, messages, fade_all, fade_level;
    std::vector<Spawned> spawned;
    std::vector<u32> cue_frames;
    u32 scene_end = 0;

    i32 x() const { return static_cast<i32>(x16 >> 16); }
    i32 y() const { return static_cast<i32>(y16 >> 16); }
    // Replaces the whole pixels and keeps the fraction, which carries over: the fall reaches y
    // 155.25, and landing makes that 151.25, not 151.
    void set_y(i32 v) { y16 = (static_cast<i64>(v) << 16) | (y16 & 0xFFFF); }
    void set_x(i32 v) { x16 = (static_cast<i64>(v) << 16) | (x16 & 0xFFFF); }
    // The new sub-state first runs on the next frame, so that is the frame recorded as its
    // beginning.
    void to(u8 s, u32 f)
    {
        sub = s;
        entered = f + 1;
    }
    // The byte is set on frame f and cleared at the start of frame f + 5, before the sub-state
    // runs, so a waiting sub-state moves on in that very frame.
    void start_message(u32 f, u32 id)
    {
        messages.push_back({f, id, 0});
        message = 1;
        message_ends = f + kMessageLasts;
    }
    // The counter is raised before its bit 3 is tested, so the first rise is 7 pixels and later
    // swings are 8: from 120 up to 113, down to 121, up to 113 again. The byte's wrap at 256 falls
    // on a whole swing and does not break the rhythm.
    void bob()
    {
        ++c89;
        set_y(y() + ((c89 & 8) != 0 ? 1 : -1));
    }
    // Sheds on every eighth run. The count is not reset between sub-states 1, 2 and 3, so the
    // spacing holds across their borders, and no random number is drawn on the runs that return
    // early.
    void shed_step(u32 f)
    {
        if ((++c90 & 7) != 0)
            return;
        // The x offset must be drawn first, since both come from one sequence. It ranges from -32
        // to 31, and the y offset from -38 to 25.
        const i32 dx = (rng.next() & 63) - 32;
        const i32 dy = (rng.next() & 63) - 38;
        shed.push_back({f, static_cast<u32>(dx), static_cast<u32>(dy)});
    }
    void shower(u32 f, u8 period)
    {
        // The count still holds what bob left in it, 83 with these start values, so the first
        // shower run passes the test at once and makes a record. The comparison must be "at
        // least", because a count can also be beyond the period when it shrinks from 20 to 10.
        if (++c89 >= period) {
            c89 = 0;
            spawned.push_back({f, 20, -1, -1});
        }
        // This count is the one shed_step used and enters the shower at 100, so the first sound
        // plays on the shower's first run and the next ones 26 runs apart.
        if (++c90 >= 26) {
            c90 = 0;
            played.push_back({f, 495, 0});
        }
    }
    void chime(u32 f)
    {
        // The test is "above 40", so a sound comes every 41 runs, the first on the 41st.
        if (++c91 > 40) {
            c91 = 0;
            played.push_back({f, 496, 0});
        }
    }
    bool grounded() const { return y() + kHalfHeight >= kFloorY; }
    // Puts the lower edge one pixel above the floor line: 160 - 1 - 8 = 151. At 151 grounded() is
    // false again, since 151 + 8 is 159.
    void land() { set_y(kFloorY - 1 - kHalfHeight); }

    // One frame: the test's engine and cue first, then the lander.
    void frame(u32 f)
    {
        if (message != 0 && f == message_ends)
            message = 0;
        // The cue is raised before the switch, so the sub-state sees it in the same frame.
        // Sub-state 9 begins on frame 181 and gets it on 188. In sub-state 11 it is due only until
        // message 33 has been started.
        if ((sub == 9 || (sub == 11 && flag3 == 0)) && f == entered + kCueAfter) {
            cue = true;
            cue_frames.push_back(f);
        }
        switch (sub) {
        case 0:
            to(1, f);
            break;
        case 1:
            bob();
            shed_step(f);
            set_x(x() + 1);
            // The bound itself does not count: from 250 at a pixel a run, x reaches 273 on the
            // 23rd run, which is frame 23.
            if (272 < x()) {
                to(2, f);
                c88 = 60;
            }
            break;
        case 2:
            bob();
            shed_step(f);
            if (--c88 == 0) {
                to(3, f);
                vx = vy = 0;
                ay = 0x4000;
            }
            break;
        case 3:
            shed_step(f);
            // Positive vy is upward, which is why gravity is subtracted from the speed and the
            // speed from y. Speed changes before position, so the first fall step is already a
            // quarter pixel.
            vy -= ay;
            x16 += vx;
            y16 -= vy;
            // From y 117 the fall has covered n(n + 1) / 8 pixels after n runs: 34 after 16, one
            // short of the floor test, and 38.25 after 17. The landing therefore comes on frame
            // 100.
            if (grounded()) {
                land();
                to(4, f);
                panned.push_back({f, 491, 0});
                // Both records take the landing place, 273 and 151, so they must be noted before
                // the lander is shifted 8 left and 32 up for its bounce. Their order is also the
                // order of the pool slots checked later.
                spawned.push_back({f, 15, x(), y()});
                spawned.push_back({f, 8, x(), y()});
                ay = 0x3000;
                vy = 0x27A49;
                vx = -0x18000;
                set_x(x() - 8);
                set_y(y() - 32);
            }
            break;
        case 4:
            vy -= ay;
            x16 += vx;
            y16 -= vy;
            // The floor counts only once the rise is over. With these speeds that is the 36th run,
            // frame 136.
            if (vy <= 0 && grounded()) {
                land();
                to(5, f);
                panned.push_back({f, 492, 0});
            }
            break;
        case 5:
            // The entry frame counts as the first run, hence the + 1: entered on frame 137, this
            // ends on 140.
            if (f - entered + 1 == kLandAgainSteps) {
                to(6, f);
                c88 = 20;
            }
            break;
        case 6:
            if (--c88 == 0) {
                to(7, f);
                start_message(f, 30);
            }
            break;
        case 7:
            if (message == 0) {
                to(8, f);
                c88 = 10;
            }
            break;
        case 8:
            // One counter splits the sub-state in two: ten runs of pause, then the wait. The run
            // that reaches 0 also starts message 31, so the wait never finds the byte clear before
            // the message has begun.
            if (c88 != 0) {
                if (--c88 == 0)
                    start_message(f, 31);
            } else if (message == 0) {
                to(9, f);
                c88 = 30;
                // Dropped on leaving, so that sub-state 9 waits for a fresh cue. The same is done
                // before sub-state 11.
                cue = false;
                spawned.push_back({f, 13, -1, -1});
            }
            break;
        case 9:
            if (cue) {
                to(10, f);
                start_message(f, 32);
            }
            break;
        case 10:
            if (message == 0) {
                to(11, f);
                cue = false;
            }
            break;
        case 11:
            // flag3 marks which half of the sub-state is running: 0 waits for the cue, 1 for the
            // end of message 33. It goes back to 0 on leaving because sub-state 13 uses it again.
            if (flag3 == 0) {
                if (cue) {
                    flag3 = 1;
                    start_message(f, 33);
                }
            } else if (message == 0) {
                to(12, f);
                flag3 = 0;
                c88 = 120;
            }
            // Also runs on the frame that hands over to sub-state 12, still with the period of 20.
            shower(f, 20);
            break;
        case 12:
            if (--c88 == 0) {
                to(13, f);
                c84 = 0;
                fade_all.push_back({f, 0, 0});
            }
            shower(f, 10);
            chime(f);
            break;
        case 13:
            if (flag3 == 0) {
                // The level rises on odd counts only, as the second increment is skipped on even
                // ones. c88 enters at 0, so the levels go 1, 1, 2, 2 and so on, and 32 is reached
                // on the 63rd run, frame 389. After that flag3 holds both counters still.
                if ((++c88 & 1) != 0 && ++c84 == 32) {
                    flag3 = 1;
                    scene_end = f;
                }
            }
            shower(f, 10);
            chime(f);
            // Sent on every run, so the level of 32 is repeated to the end of the walk.
            fade_level.push_back({f, c84, 0});
            break;
        }
    }
};

// Turns the recorded calls of one routine into the model's form. a and b are argument positions,
// and a negative one puts 0 in that place.
std::vector<Event> events(const BehaviourRunner& run, const char* name, int a, int b)
{
    std::vector<Event> out;
    for (const Heard& h : run.heard(name))
        out.push_back({h.frame, a < 0 ? 0 : h.a[a], b < 0 ? 0 : h.a[b]});
    return out;
}

// The stage, the lander's data and record, the globals it changes, as a case starts.
void put_scene(GameMachine& g)
{
    // Clearing every record lets the scene be set up again on the same machine, as the resume test
    // does for each run.
    for (u32 i = 0; i < kPoolMain.records; ++i)
        g.put_bytes(record_of(kPoolMain, i), std::string(kPoolMain.record_bytes, '\0'));
    put_byte(g, kMessageStateB, 0);
    put_byte(g, kScriptCue, 0);
    put_byte(g, kExitDoneFlag, 0);
    put_thrown_stage(g, thrown_map(open_rows()), {});
    // The position in this list is the sub-state's number, the same number the model's switch
    // uses.
    put_words(g, kLanderSubStates,
              {kLanderStart, kLanderCross, kLanderHover, kLanderFallLand, kLanderBounceLand, kLanderLandAnimEnd,
               kLanderPauseMsg30, kLanderWaitMsg30, kLanderMsg31Prop, kLanderCueMsg32, kLanderWaitMsg32,
               kLanderCueMsg33, kLanderShowerCountdown, kLanderFadeOut});
    // Side probes well inside the box's height, so that a landing's overshoot into the floor
    // never reads as a wall.
    g.put_bytes(kLanderBox, probe_box_bytes(6, kHalfHeight, 0, 0, 6));
    g.put_bytes(kLanderBounceBox, probe_box_bytes(6, kHalfHeight, 0, 0, 6));
    // Animation 58 is the one given a counted length here; sub-state 5 ends when it does.
    put_bank(g, kBank,
             {held_animation(kBank, 50), held_animation(kBank, 62), held_animation(kBank, 57),
              {58, {{0x100 * kBank + 58, kLandAgainSteps, 0}, {static_cast<u16>(0x8000 | 0x0701), 0, 0}, {1, 0, 0}}},
              held_animation(kBank, 59), held_animation(kBank, 60)});
    g.put_word(kRngState, kSeed);
    g.put_bytes(kLander, std::string(96, '\0'));
    put_byte(g, kLander + kObjInUse, 1);
    put_byte(g, kLander + kObjKind, kLanderKind);
    put_byte(g, kLander + kObjAnimBank, kBank);
    put_byte(g, kLander + kObjGroundMode, 1);
    put_byte(g, kLander + kObjPalette, 0x1C);
    put_byte(g, kLander + kObjDrawLayer, 3);
    g.put_half(kLander + kObjXPixel, kStartX);
    g.put_half(kLander + kObjYPixel, kStartY);
    // These three start away from 0, so the zeros the landing stores show up as changes.
    put_byte(g, kHudLifeSwitch, 1);
    g.put_word(kHudTarget, kLander);
    put_byte(g, kSelectedVariant, 3);
}

// The runner's pool, doubles and the test's message engine and cue (before the pools).
void attach(GameMachine& g, BehaviourRunner& run, const Model& m)
{
    for (const auto& [routine, name] : std::vector<std::pair<u32, const char*>>{
             {kFxSpawnOffset, "shed"}, {kSfxPlayPanned, "panned"}, {kSfxPlay, "played"}, {kFxSpawnGroup, "group"},
             {kFadeSetAll, "fade_all"}, {kFadeSetLevel, "fade_level"}})
        run.listen(routine, name);
    // The double only raises the byte, as the model's start_message does; taking it down is left
    // to the hook below.
    run.listen(kMessageTaskStart, "message", 0, [&g](CPUState*) { put_byte(g, kMessageStateB, 1); });
    run.add_pool(kRunMainPool);
    run.set_kind(kRunMainPool, kLanderKind, kLanderUpdate);
    // Everything the lander spawns is of this kind. Its routine is replaced by a double, so the
    // records keep the contents they were made with and go on filling the pool.
    run.set_kind(kRunMainPool, kShowerKind, kShowerDouble);
    run.listen(kShowerDouble, "kind92");
    // The test's message engine and cue before the pools run: a message runs kMessageLasts
    // frames; the cue comes on the model's frames.
    run.pools_when([&g, &m](u32 f) {
        // m is captured by reference and read on every frame, so the model must be run to its end
        // beforehand and outlive the runner.
        for (const Event& e : m.messages)
            if (e.frame + kMessageLasts == f)
                put_byte(g, kMessageStateB, 0);
        // Nothing here lowers the cue again. If the lander left it up after sub-state 9, sub-state
        // 11 would start message 33 on its first run instead of its eighth, and the frame
        // comparison would fail.
        for (u32 c : m.cue_frames)
            if (c == f)
                put_byte(g, kScriptCue, 1);
        return true;
    });
}

// When states is given, entry f is a copy of the model after frame f, which lines up with the
// value the runner records for that frame.
Model model_of(u32 frames, std::vector<Model>* states = nullptr)
{
    Model m;
    for (u32 f = 0; f < frames; ++f) {
        m.frame(f);
        if (states != nullptr)
            states->push_back(m);
    }
    return m;
}

TEST(LandingObjectBehaviour, DriftsLandsBouncesAndPlaysItsSceneToTheFade)
{
    constexpr u32 kFrames = 700;
    std::vector<Model> states;
    const Model m = model_of(kFrames, &states);
    ASSERT_EQ(m.sub, 13) << "the model reaches the fade";
    ASSERT_NE(m.scene_end, 0u);

    GameMachine g;
    BehaviourRunner run(g);
    put_scene(g);

    attach(g, run, m);
    run.watch(kLander, {kFieldState, kFieldSub2, kFieldSub3, kFieldX, kFieldY, kFieldFlip, kFieldAnim});
    // The globals the landing and message 30 set, each set otherwise the frame after the
    // landing so that both frames' stores show.
    put_byte(g, kPlayerRecord + kPlayerSelectTimer, 9);
    run.watch(kPlayerRecord, {{"select_timer", kPlayerSelectTimer, 1, false}});
    run.watch(kSelectedVariant, {{"variant", 0, 1, false}});
    run.watch(kHudLifeSwitch, {{"meters", 0, 1, false}});
    run.watch(kHudTarget, {{"meter_target", 0, 4, false}});
    ASSERT_FALSE(m.panned.empty());
    ASSERT_FALSE(m.messages.empty());
    // By the model's rules these are frames 100 and 160, which leaves room for the test's own
    // writes on frame 101.
    const u32 landed = m.panned[0].frame, talked = m.messages[0].frame;
    ASSERT_LT(landed + 1, talked);
    run.after_pools([&g, landed](u32 f) {
        if (f == landed + 1) {
            put_byte(g, kPlayerRecord + kPlayerSelectTimer, 7);
            put_byte(g, kSelectedVariant, 5);
            put_byte(g, kHudLifeSwitch, 1);
        }
    });
    ASSERT_TRUE(run.run({{kFrames, 0}})) << run.failure();
    EXPECT_EQ(run.changes(kPlayerRecord, "select_timer"), (Changes{{0, 9}, {landed, 1}, {landed + 1, 7}, {talked, 1}}));
    EXPECT_EQ(run.changes(kSelectedVariant, "variant"), (Changes{{0, 3}, {landed, 0}, {landed + 1, 5}, {talked, 0}}));
    EXPECT_EQ(run.changes(kHudLifeSwitch, "meters"), (Changes{{0, 1}, {landed, 0}, {landed + 1, 1}, {talked, 0}}));
    // The hook leaves this word alone, so the landing's store is its single change.
    EXPECT_EQ(run.changes(kHudTarget, "meter_target"), (Changes{{0, kLander}, {landed, 0}}));

    for (u32 f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(run.value(f, kLander, "sub2"), states[f].sub);
        ASSERT_EQ(run.value(f, kLander, "x"), states[f].x());
        ASSERT_EQ(run.value(f, kLander, "y"), states[f].y());
    }
    EXPECT_EQ(run.changes(kLander, "flip"), (Changes{{0, kFlipX}, {273 - kStartX, 0}}));
    EXPECT_EQ(events(run, "shed", 1, 2), m.shed);
    for (const Heard& h : run.heard("shed"))
        EXPECT_EQ(h.a[0], kLander);
    EXPECT_EQ(events(run, "panned", 1, -1), m.panned);
    EXPECT_EQ(events(run, "played", 0, -1), m.played);
    EXPECT_EQ(events(run, "message", 0, -1), m.messages);
    EXPECT_EQ(events(run, "fade_all", 0, 1), m.fade_all);
    EXPECT_EQ(events(run, "fade_level", 0, -1), m.fade_level);
    // The model does not track this call, so its count and arguments are checked on their own.
    ASSERT_EQ(run.heard("group").size(), 1u);
    EXPECT_EQ(run.heard("group")[0].a[0], kLander);
    EXPECT_EQ(run.heard("group")[0].a[1], 64u);
    EXPECT_EQ(byte_at(g, kExitDoneFlag), 1);
    EXPECT_EQ(byte_at(g, kHudLifeSwitch), 0);
    EXPECT_EQ(g.word(kHudTarget), 0u);
    EXPECT_EQ(byte_at(g, kSelectedVariant), 0);
    EXPECT_EQ(byte_at(g, kPlayerRecord + kPlayerSelectTimer), 1);
    EXPECT_EQ(g.half(kShowerHoldWord), 120);

    // The records it left after it in the pool, in allocation order.
    std::vector<Spawned> got;
    for (u32 i = 11; i < kPoolMain.records; ++i) {
        const u32 rec = record_of(kPoolMain, i);
        if (byte_at(g, rec + kObjInUse) == 0)
            continue;
        EXPECT_EQ(byte_at(g, rec + kObjKind), kShowerKind);
        const u8 param = byte_at(g, rec + kObjParam);
        // Params 8 and 15 are the landing's two records, the ones the model gives a place. The
        // others get -1 on both sides, and the frame is 0 on both because only order and content
        // are compared here.
        const bool placed = param == 8 || param == 15;
        got.push_back({0, param, placed ? s16_of(g, rec + kObjXPixel) : -1, placed ? s16_of(g, rec + kObjYPixel) : -1});
    }
    std::vector<Spawned> want;
    for (const Spawned& s : m.spawned)
        want.push_back({0, s.param, s.x, s.y});
    // The pool has room for 53 after the lander; the shower's later records are skipped.
    const size_t room = kPoolMain.records - 11;
    // The frame count is just long enough: two records at the landing, one with sub-state 9, one
    // shower record at the slow period and 50 at the fast one make 54, against 53 free slots.
    // Without the surplus the full pool would not be met.
    ASSERT_GT(want.size(), room);
    want.resize(room);
    EXPECT_EQ(got, want);
    // The standing copy: the landing's first frame, the lander's look.
    const u32 copy = record_of(kPoolMain, 12);
    EXPECT_EQ(g.half(copy + kObjFrame), 0x100 * kBank + 62);
    EXPECT_EQ(byte_at(g, copy + kObjPalette), 0x1C);
    EXPECT_EQ(byte_at(g, copy + kObjDrawLayer), 3);
    EXPECT_EQ(byte_at(g, copy + kObjAnimBank), kBank);
}

// The scene with every other record of the main pool in use: the landing's copy and record,
// message 31's record and the shower's records are all skipped (the shower's counts still
// run), and the scene plays on frame for frame as with room.
TEST(LandingObjectBehaviour, AFullPoolSkipsEveryRecordItWouldMake)
{
    constexpr u32 kFrames = 700;
    std::vector<Model> states;
    const Model m = model_of(kFrames, &states);
    GameMachine g;
    BehaviourRunner run(g);
    put_scene(g);
    attach(g, run, m);
    for (u32 i = 0; i < kPoolMain.records; ++i) {
        const u32 rec = record_of(kPoolMain, i);
        if (rec == kLander)
            continue;
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kShowerKind);
        // A param the lander does not use, so an overwritten record would differ from the bytes
        // saved below.
        put_byte(g, rec + kObjParam, 99);
    }
    // The pool's bytes on both sides of the lander's 96, which has to be left out because it
    // changes throughout.
    const std::string others_before = g.bytes(kPoolMain.base, kLander - kPoolMain.base) +
                                      g.bytes(kLander + 96, kPoolMain.base + kPoolMain.bytes() - kLander - 96);
    run.watch(kLander, {kFieldSub2, kFieldX, kFieldY});
    ASSERT_TRUE(run.run({{kFrames, 0}})) << run.failure();
    for (u32 f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(run.value(f, kLander, "sub2"), states[f].sub);
        ASSERT_EQ(run.value(f, kLander, "y"), states[f].y());
    }
    EXPECT_EQ(g.bytes(kPoolMain.base, kLander - kPoolMain.base) +
                  g.bytes(kLander + 96, kPoolMain.base + kPoolMain.bytes() - kLander - 96),
              others_before)
        << "no record written";
    EXPECT_EQ(events(run, "played", 0, -1), m.played) << "the shower's sounds by its counts";
    EXPECT_EQ(events(run, "message", 0, -1), m.messages);
    EXPECT_EQ(byte_at(g, kExitDoneFlag), 1);
}

// The whole scene taken at each block start of its routines with an interrupt (the first
// time the walk reaches it): the same records, globals and calls as without it.
TEST(LandingObjectBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    constexpr u32 kFrames = 700;
    const Model m = model_of(kFrames);
    GameMachine g;
    // Everything is rebuilt on each call, with the recorded calls dropped first, so two runs can
    // differ only through the interrupt. The result is one string, and any difference in it
    // counts.
    const auto run = [&](size_t) {
        put_scene(g);
        g.forget_calls();
        BehaviourRunner walk(g);
        attach(g, walk, m);
        const bool ran = walk.run({{kFrames, 0}});
        std::string calls;
        // Calls are gathered routine by routine, so each one's order, frame and first three
        // arguments are compared, but not the order between different routines within a frame.
        for (const char* name : {"shed", "panned", "played", "group", "fade_all", "fade_level", "message"})
            for (const Heard& h : walk.heard(name))
                calls += std::string(name) + std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + "," +
                         std::to_string(h.a[1]) + "," + std::to_string(h.a[2]) + " ";
        // The generator's word is included so that a random draw made twice or lost on resuming
        // shows up.
        return std::to_string(ran) + g.bytes(kPoolMain.base, kPoolMain.bytes()) + g.bytes(kExitDoneFlag, 1) +
               g.bytes(kHudTarget, 4) + g.bytes(kRngState, 4) + calls;
    };
    std::vector<u32> starts;
    for (const u32 routine :
         {kLanderUpdate, kLanderStart, kLanderCross, kLanderHover, kLanderFallLand, kLanderBounceLand,
          kLanderLandAnimEnd, kLanderPauseMsg30, kLanderWaitMsg30, kLanderMsg31Prop, kLanderCueMsg32,
          kLanderWaitMsg32, kLanderCueMsg33, kLanderShowerCountdown, kLanderFadeOut, kLanderShed,
          kLanderSpawnProp15, kLanderShowerStep})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    // Keeps the test from passing with few or no starts to try.
    EXPECT_GT(starts.size(), 40u);
    EXPECT_EQ(check_resumes(g, starts, 1, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
