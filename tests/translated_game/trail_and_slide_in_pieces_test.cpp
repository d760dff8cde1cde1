// The third pool's trail (kind 2) and slide-in pieces (kind 3) through the behaviours' runner.
// The trail follows an object the test moves: the head on it, facing its way and drawn on odd
// frames only while it moves, each segment where the record ahead stood a frame earlier (the
// pool loop saves every record's position before its routine), all freed the frame the live
// count reads 0. The pieces are run against a model of their five states worked out from the
// rules: the mode task's hold, the delays (0 wrapping to 256), the 20-frame slide, the wait
// for the end of an animation pass, the hold for the signal, the random drift at speed 2048,
// the release of the player's byte by subtype 0 off the screen.
#include <gtest/gtest.h>

#include <map>

#include "tests/translated_game/attack_object_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot9 = 0x2C40, kSlot2 = 0x0E80;
constexpr u8 kPalette9 = 0x31, kPalette2 = 0x44;

// ---- The trail ----

struct Step {
    // Whole pixels moved in one frame: positive dx is to the right, positive dy is down.
    i32 dx, dy;
};

// The run is recorded first and checked afterwards: the object's path is fixed in advance, so the
// expected place of the head and of each segment is a look-up into that path by frame number.
TEST(TrailBehaviour, HeadAndSegmentsFollowTheObjectAFrameApartAndGoWithTheLiveCount)
{
    GameMachine g;
    BehaviourRunner run(g);
    DrawnRecords drawn(run);
    put_camera(g, 0, 0);
    g.put_half(kBankSlot9, kSlot9);
    put_byte(g, kBankPalette9, kPalette9);
    std::vector<BankAnimation> anims;
    // Each subtype gets a script of its own, so a frame number tells which subtype's animation a
    // record shows. Bit 15 on the third frame ends the pass, and the next entry's 3 is the number
    // of entries to go back, from index 3 to index 0.
    for (u8 sub = 0; sub < 18; ++sub) {
        put_byte(g, kTrailAnims + sub, static_cast<u8>(20 + sub));
        anims.push_back({static_cast<u8>(20 + sub), {{static_cast<u16>(0x700 + 0x10 * sub), 1, 0},
                                                     {static_cast<u16>(0x701 + 0x10 * sub), 1, 0},
                                                     {static_cast<u16>(0x8702 + 0x10 * sub), 1, 0},
                                                     {3, 0, 0}}});
    }
    put_scripts(g, kBank9, anims);
    put_words(g, kTrailStates, {kTrailSetUp, kTrailHead, kTrailSegment});
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 2, kTrailFrame);
    const u32 followed = record_of(kPoolMain, 7);
    constexpr i32 kX0 = 100, kY0 = 150;
    g.put_half(followed + kObjXPixel, kX0);
    g.put_half(followed + kObjYPixel, kY0);
    // The count must not be 0 here, or the records would be freed in their first frame instead of
    // being set up.
    put_byte(g, kVariantLiveCount1, 1);
    // The creator's records: the head (subtype 1), then four segments each following the one
    // before, all at the object's position.
    std::vector<u32> trail;
    // The records start with flip 0x40, so the 0 expected of the segments further down cannot
    // simply be the value they were created with.
    for (u8 sub = 1; sub <= 5; ++sub) {
        const u32 r = run.spawn(kRunThirdPool, {.kind = 2, .param = sub, .x = kX0, .y = kY0, .flip = 0x40});
        g.put_word(r + kTrailFollowed, trail.empty() ? followed : trail.back());
        trail.push_back(r);
    }
    for (u32 r : trail)
        run.watch(r, {kFieldInUse, kFieldX, kFieldY, kFieldFlip, kFieldFrame});
    // The object's steps, one a frame after the pools: right and down, still, left and up.
    const std::vector<Step> steps = {{3, 1}, {3, 1}, {3, 1}, {0, 0}, {0, 0}, {-2, -4}, {-2, 0}, {0, 5},
                                     {4, -1}, {0, 0}, {1, 1}, {1, 1}};
    std::vector<std::pair<i32, i32>> path = {{kX0, kY0}};  // path[t + 1]: after frame t's step
    for (const Step& s : steps)
        path.push_back({path.back().first + s.dx, path.back().second + s.dy});
    // The object moves after the pools have run, so the head sees the step of frame f only in
    // frame f + 1. The head's place in frame f is therefore path[f].
    run.after_pools([&](u32 f) {
        g.put_half(followed + kObjXPixel, static_cast<u16>(path[f + 1].first));
        g.put_half(followed + kObjYPixel, static_cast<u16>(path[f + 1].second));
        g.put_word(kPlayFrameCounter, f + 1);  // frame f reads f
    });
    g.put_word(kPlayFrameCounter, 0);
    ASSERT_TRUE(run.run({{static_cast<u32>(steps.size()), 0}})) << run.failure();

    // Times before the start count as the start: in frame 2 segment 4 asks for t = -2 and gets
    // path[0], (100, 150), where it was created.
    const auto at = [&](i32 t) { return path[std::max(t, 0)]; };
    i32 head_steps = 0;
    for (u32 f = 0; f < steps.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The head in frame f: the object as frame f - 1 left it; the record stood where the
        // frame before put it.
        const auto now = at(static_cast<i32>(f)), before = at(static_cast<i32>(f) - 1);
        // The head moves in frame f by steps[f - 1], so frames 0, 4, 5 and 10 are its still ones.
        // Frame 0 is still because both times fall on path[0].
        const bool moved = now != before;
        EXPECT_EQ(run.value(f, trail[0], "x"), now.first);
        EXPECT_EQ(run.value(f, trail[0], "y"), now.second);
        if (moved) {
            ++head_steps;
            // Both comparisons are strict, so an axis that did not change leaves its bit clear:
            // (0, 5) in frame 8 gives 0x80 and (4, -1) in frame 9 gives 0x40. The flip is checked
            // only in frames with movement.
            const u8 flip = static_cast<u8>((before.first < now.first ? 0x40 : 0) | (before.second < now.second ? 0x80 : 0));
            EXPECT_EQ(run.value(f, trail[0], "flip"), flip);
        }
        // The play counter equals f during frame f, so its low bit is that of f. Frame 1 is drawn,
        // frame 2 moves but is even, and frame 5 is odd but still.
        EXPECT_EQ(drawn.drawn(f, trail[0]), moved && (f & 1) != 0);
        // The head's animation steps only in the frames it moved (subtype 1's script loops
        // over three frames).
        const u16 frames[3] = {0x710, 0x711, 0x8712};
        // With a duration of 1, each step of the script changes the frame. Frame 3 is the third
        // moving one and is back at 0x710, which then stays through the still frames 4 and 5.
        EXPECT_EQ(static_cast<u16>(run.value(f, trail[0], "frame")), frames[head_steps % 3]);
        for (u32 k = 1; k < trail.size(); ++k) {
            const auto seg = at(static_cast<i32>(f) - static_cast<i32>(k));
            EXPECT_EQ(run.value(f, trail[k], "x"), seg.first) << "segment " << k;
            EXPECT_EQ(run.value(f, trail[k], "y"), seg.second) << "segment " << k;
            EXPECT_TRUE(drawn.drawn(f, trail[k])) << "segment " << k;
            EXPECT_EQ(drawn.list_of(f, trail[k]), kTrailSegmentLayer) << "segment " << k;
            // Segment k has subtype k + 1, so segment 1 holds 0x720, the first frame of subtype
            // 2's script.
            EXPECT_EQ(run.value(f, trail[k], "frame"), 0x700 + 0x10 * (k + 1)) << "never stepped";
            EXPECT_EQ(run.value(f, trail[k], "flip"), 0);
        }
    }
    for (u32 r : trail)
        EXPECT_EQ(byte_at(g, r + kObjPalette), kPalette9 + kTrailPaletteAdd);
    // The live count at 0: every record goes in the next frame.
    put_byte(g, kVariantLiveCount1, 0);
    ASSERT_TRUE(run.frame()) << run.failure();
    for (u32 r : trail)
        EXPECT_EQ(byte_at(g, r + kObjInUse), 0);
}

TEST(TrailBehaviour, WithTheCountAtZeroItIsFreedBeforeItsSetUp)
{
    GameMachine g;
    BehaviourRunner run(g);
    put_words(g, kTrailStates, {kTrailSetUp, kTrailHead, kTrailSegment});
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 2, kTrailFrame);
    run.listen(kObjAnimSet, "anim_set");
    put_byte(g, kVariantLiveCount1, 0);
    const u32 r = run.spawn(kRunThirdPool, {.kind = 2, .param = 0, .x = 5, .y = 5});
    ASSERT_TRUE(run.run({{1, 0}})) << run.failure();
    EXPECT_EQ(byte_at(g, r + kObjInUse), 0);
    // No animation was ever started, which shows that the live count is tested ahead of the set-up
    // and not after it.
    EXPECT_EQ(run.heard("anim_set").size(), 0u);
}

// ---- The slide-in pieces ----

struct ScriptModel {
    // A model of the animation player: i is the entry being shown, timer the steps it has left,
    // and frame the entry's whole halfword, including the end mark in bit 15.
    std::vector<AnimEntry> e;
    u32 i = 0;
    u8 timer = 0;
    u16 frame = 0;
    void set()
    {
        i = 0;
        frame = e[0].frame;
        timer = e[0].duration;
    }
    void step()
    {
        timer = static_cast<u8>(timer - 1);
        if (timer != 0)
            return;
        ++i;
        // A negative frame was the last of its pass, and the entry after it holds how many entries
        // to go back. In the slide script, i goes from 1 to 2, then back by 2 to 0.
        if (static_cast<i16>(frame) < 0)
            i -= static_cast<i16>(e[i].frame);
        frame = e[i].frame;
        timer = e[i].duration;
    }
};

const std::vector<AnimEntry> kSlideScript = {{0x1300, 2, 0}, {0x9301, 3, 0}, {2, 0, 0}};
const std::vector<AnimEntry> kShowScript = {{0x1400, 1, 0}, {0x1401, 2, 0}, {0x9402, 1, 0}, {3, 0, 0}};

// The offsets and steps are 16.16 fixed point relative to the camera, while x and y are whole
// pixels in the world. The countdown serves twice, first for the start delay and then for the
// length of the slide.
struct PieceModel {
    u8 sub;
    u8 state = 0, countdown = 0, layer = 0;
    i32 relx = 0, rely = 0, stepx = 0, stepy = 0;
    i32 x = 0, y = 0;
    bool live = true, drawn = false;
    ScriptModel anim;
};

// What the pieces share in one frame. The random sequence, the sound list and the release flag are
// pointers because a piece changes them for those that run after it.
struct PieceWorld {
    i32 camx, camy;
    bool running;
    u8 signal;
    RandomSequence* rng;
    std::vector<u32>* sounds;
    bool* released;
};

// All four bounds are exclusive. With the camera at (1000, 40) a piece counts as on the screen for
// x from 945 to 1375 and y from -15 to 335.
bool on_screen(const PieceWorld& w, i32 x, i32 y)
{
    return x > w.camx - 56 && x < w.camx + 376 && y > w.camy - 56 && y < w.camy + 296;
}

// Runs one frame of one piece. A break leads on to the placing at the end, so a waiting piece is
// still placed and tested for drawing; only a piece that is freed returns early.
void piece_frame(PieceModel& p, const PieceWorld& w, u8 xo, u8 yo, u8 delay)
{
    p.drawn = false;
    switch (p.state) {
    case 0:
        p.state = 1;
        p.layer = p.sub < 32 ? 0 : 1;
        p.anim.e = kSlideScript;
        p.anim.set();
        // The start is 385 pixels right of the camera and 95 below its top, plus the piece's own
        // bytes. Subtype 0, with 10 and 20, starts at (395, 115) and stands at (75, 115) after the
        // slide of 320 pixels.
        p.relx = (xo << 16) + 0x1810000;
        p.rely = (yo << 16) + 0x5F0000;
        p.countdown = delay;
        break;
    case 1:
        if (w.running)
            break;
        // Decremented before the test and kept to 8 bits, so a delay of 1 ends in the first free
        // frame, while 0 becomes 255 and takes 256 frames.
        p.countdown = static_cast<u8>(p.countdown - 1);
        if (p.countdown != 0)
            break;
        p.state = 2;
        p.stepx = -0x100000;
        p.stepy = 0;
        p.countdown = 20;
        break;
    case 2:
        // The script is stepped during the slide as well, so the wait after it depends on where
        // the pass stands. The 21st step shows 0x1300 and the piece stays; the 22nd brings up
        // 0x9301 and the hold begins.
        p.anim.step();
        if (p.countdown != 0) {
            p.relx += p.stepx;
            --p.countdown;
            break;
        }
        if (static_cast<i16>(p.anim.frame) >= 0)
            break;
        p.state = 3;
        p.anim.e = kShowScript;
        p.anim.set();
        if (p.sub == 50)
            w.sounds->push_back(p.sub);
        break;
    case 3:
        // The show script moves only in frames where the signal is 3, and its third step reaches
        // the end mark. A single frame of 3 therefore advances a holding piece by one step without
        // letting it go.
        if (w.signal != 3)
            break;
        p.anim.step();
        if (static_cast<i16>(p.anim.frame) >= 0)
            break;
        p.state = 4;
        p.anim.e = kSlideScript;
        p.anim.set();
        {
            // One random number serves both axes: its low byte is the angle, and the other
            // component is taken 64 steps further on, a quarter of the 256-step circle. The
            // vertical step is subtracted later, so a positive one moves the piece up.
            const u8 d = static_cast<u8>(w.rng->next() & 0xFF);
            p.stepx = velocity_component(d, kSlideInDriftSpeed);
            p.stepy = velocity_component(static_cast<u8>(d + 64), kSlideInDriftSpeed);
        }
        break;
    case 4:
        // The position tested is the one the previous frame left, before this frame's step.
        // Subtype 49 already stands 350 pixels below the camera's top, so it is freed in its first
        // drift frame.
        if (!on_screen(w, p.x, p.y)) {
            if (p.sub == 0)
                *w.released = true;
            p.live = false;
            return;
        }
        p.relx += p.stepx;
        p.rely -= p.stepy;
        p.anim.step();
        break;
    }
    // The division drops the fraction toward zero, where a right shift would round down. The cast
    // then wraps the sum to a signed halfword, as the record stores it.
    p.x = static_cast<i16>(w.camx + (p.relx / 65536));
    p.y = static_cast<i16>(w.camy + (p.rely / 65536));
    p.drawn = in_view(p.x - w.camx, p.y - w.camy);
}

TEST(SlideInPieceBehaviour, PiecesWaitSlideInHoldAndDriftOffAsTheirModelGives)
{
    // Subtypes 31 and 32 lie on either side of the layer change, 0 is the one that releases the
    // player's byte and 50 the one with the sound. Delay 0 exercises the wrap, and 255, 255 the
    // largest offsets.
    struct Piece {
        u8 sub, xo, yo, delay;
    } const pieces[] = {{0, 10, 20, 3}, {1, 0, 0, 1}, {7, 200, 100, 0}, {31, 50, 5, 12}, {32, 60, 150, 2},
                        {49, 255, 255, 30}, {50, 90, 70, 5}};
    constexpr i32 kCamX = 1000, kCamY = 40;
    // The long run is needed for the piece with delay 0: it starts to slide at the end of frame
    // 261, holds from frame 283 and still has to drift off.
    constexpr u32 kRunningUntil = 6, kSignalFrom = 80, kFrames = 420;
    constexpr u32 kSeed = 0x2468ACE1;
    GameMachine g;
    BehaviourRunner run(g);
    DrawnRecords drawn(run);
    put_camera(g, kCamX, kCamY);
    put_quarter_sine(g);
    g.put_half(kBankSlot2, kSlot2);
    put_byte(g, kBankPalette2, kPalette2);
    put_scripts(g, kSlideInBank, {{kSlideInAnimSlide, kSlideScript}, {kSlideInAnimShow, kShowScript}});
    put_words(g, kSlideInStates,
              {kSlideInPieceSetUp, kSlideInPieceWait, kSlideInPieceSlide, kSlideInPieceHold, kSlideInPieceDrift});
    for (const Piece& p : pieces) {
        put_byte(g, kSlideInOffsets + 2 * p.sub, p.xo);
        put_byte(g, kSlideInOffsets + 2 * p.sub + 1, p.yo);
        put_byte(g, kSlideInDelays + p.sub, p.delay);
    }
    g.put_word(kRngState, kSeed);
    put_byte(g, kSlideInPlayerRelease, 0);
    put_byte(g, kModeTaskRunning, 1);
    put_byte(g, kSlideInSignal, 0);
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 3, kSlideInPieceFrame);
    run.listen(kSfxPlay, "sfx_play");
    std::vector<u32> rec;
    for (const Piece& p : pieces) {
        rec.push_back(run.spawn(kRunThirdPool, {.kind = 3, .param = p.sub, .x = 0, .y = 0}));
        run.watch(rec.back(), {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldFrame});
    }
    // These writes come after the pools of frame f and are first read in frame f + 1, hence the
    // comparisons with f + 1. The model below changes its inputs at f itself.
    run.after_pools([&](u32 f) {
        if (f + 1 == kRunningUntil)
            put_byte(g, kModeTaskRunning, 0);
        if (f + 1 == kSignalFrom)
            put_byte(g, kSlideInSignal, 3);
        if (f + 1 == kSignalFrom + 1)
            put_byte(g, kSlideInSignal, 2);  // one frame of 3, then 3 again from 120 on
        if (f + 1 == 120)
            put_byte(g, kSlideInSignal, 3);
    });
    ASSERT_TRUE(run.run({{kFrames, 0}})) << run.failure();

    // The model is played only now, against the recorded frames, and starts from the same seed as
    // the game's generator.
    RandomSequence rng{kSeed};
    std::vector<u32> sounds;
    bool released = false;
    std::vector<PieceModel> model;
    for (const Piece& p : pieces) {
        model.emplace_back();
        model.back().sub = p.sub;
    }
    u8 signal = 0;
    std::map<u32, u32> left_at;
    bool released_seen = false;
    for (u32 f = 0; f < kFrames; ++f) {
        if (f == kSignalFrom)
            signal = 3;
        if (f == kSignalFrom + 1)
            signal = 2;
        if (f == 120)
            signal = 3;
        const PieceWorld w{kCamX, kCamY, f < kRunningUntil, signal, &rng, &sounds, &released};
        // The pieces must run in the order they were spawned: several enter the drift in the same
        // frame, and each takes the next random number.
        for (size_t i = 0; i < model.size(); ++i) {
            PieceModel& p = model[i];
            if (!p.live)
                continue;
            piece_frame(p, w, pieces[i].xo, pieces[i].yo, pieces[i].delay);
            SCOPED_TRACE(testing::Message() << "subtype " << int(p.sub) << " frame " << f);
            ASSERT_EQ(run.value(f, rec[i], "in_use"), p.live ? 1 : 0);
            // In the frame a piece is freed only its in-use byte is compared, as the model
            // returned before placing it.
            if (!p.live) {
                left_at[p.sub] = f;
                continue;
            }
            ASSERT_EQ(run.value(f, rec[i], "state"), p.state);
            ASSERT_EQ(run.value(f, rec[i], "x"), p.x);
            ASSERT_EQ(run.value(f, rec[i], "y"), p.y);
            ASSERT_EQ(static_cast<u16>(run.value(f, rec[i], "frame")), p.anim.frame);
            ASSERT_EQ(drawn.drawn(f, rec[i]), p.drawn);
            if (p.drawn) {
                ASSERT_EQ(drawn.list_of(f, rec[i]), p.layer);
            }
        }
        if (released && !released_seen) {
            released_seen = true;
            EXPECT_EQ(byte_at(g, kSlideInPlayerRelease), 1);
        }
    }
    // Every piece drifted off and was freed; the last piece's sound once.
    EXPECT_EQ(left_at.size(), std::size(pieces));
    EXPECT_TRUE(released);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(first_arguments(run.heard("sfx_play")).size(), 1u);
    for (const Heard& h : run.heard("sfx_play"))
        EXPECT_EQ(h.a[0], kSlideInSfx);
    // The record has been freed by now, but its palette and slot are expected to keep what the
    // set-up wrote.
    EXPECT_EQ(byte_at(g, rec[0] + kObjPalette), kPalette2);
    EXPECT_EQ(g.half(rec[0] + kObjVramSlot), kSlot2);
}

// A relative offset of -1.5 pixels stands 1 pixel left of the camera, not 2.
TEST(SlideInPieceBehaviour, RelativePositionsRoundTowardZero)
{
    struct Case {
        // In the first column 0xFFFF0000 is exactly -1 and gives 99; in the second 0xFFFFFFFF is a
        // tiny fraction below 0 and gives 50. A y offset of 0x7FFF pixels passes the halfword's
        // range, so 32817 is expected as -32719.
        u32 relx, rely;
        i32 x, y;
    } const cases[] = {{0xFFFE8000, 0x00018000, 99, 51}, {0xFFFF0000, 0xFFFFFFFF, 99, 50}, {0x00000000, 0x7FFF0000, 100, 50 + 0x7FFF},
                       {0x80000000, 0x00010000, 100 - 0x8000, 51}};
    GameMachine g;
    put_camera(g, 100, 50);
    const u32 piece = record_of(kPoolP3, 4);
    // Every state leads to the wait, which does nothing while the mode task runs, so the offsets
    // reach the placing code unchanged.
    put_words(g, kSlideInStates, {kSlideInPieceWait, kSlideInPieceWait, kSlideInPieceWait, kSlideInPieceWait, kSlideInPieceWait});
    put_byte(g, kModeTaskRunning, 1);
    g.record_calls(kObjVisibleUpdate);
    for (const Case& c : cases) {
        put_byte(g, piece + kObjInUse, 1);
        put_byte(g, piece + kObjState, 1);
        g.put_word(piece + kSlideInRelX, c.relx);
        g.put_word(piece + kSlideInRelY, c.rely);
        ASSERT_EQ(g.call(kSlideInPieceFrame, {piece}), End::Returned);
        EXPECT_EQ(s16_of(g, piece + kObjXPixel), static_cast<i16>(c.x)) << std::hex << c.relx;
        EXPECT_EQ(s16_of(g, piece + kObjYPixel), static_cast<i16>(c.y)) << std::hex << c.rely;
    }
}

// An interrupt at each block start of the pieces' frame routine and of the trail's head leaves
// what the run without it leaves.
TEST(SlideInPieceBehaviour, FrameAndTrailHeadResumeAtEveryBlockStart)
{
    GameMachine g;
    put_camera(g, 30, 40);
    put_words(g, kSlideInStates, {kSlideInPieceWait, kSlideInPieceWait, kSlideInPieceWait, kSlideInPieceWait,
                                  kSlideInPieceWait});
    put_byte(g, kModeTaskRunning, 0);
    const u32 piece = record_of(kPoolP3, 2);
    // Between them the two cases give each axis a positive and a negative offset with a fraction,
    // and let the countdown both go on and run out.
    struct Case {
        u32 relx, rely;
        u8 countdown;  // 1: the wait ends in this call
    } const cases[] = {{0x00028000, 0xFFFD8000, 5}, {0xFFFE8000, 0x00010000, 1}};
    // The record is rebuilt from zeros on every call, so repeated runs of a case start alike and
    // the returned bytes can be compared.
    const auto run = [&](size_t k) {
        g.put_bytes(piece, std::string(64, '\0'));
        put_byte(g, piece + kObjInUse, 1);
        put_byte(g, piece + kObjState, 1);
        put_byte(g, piece + kSlideInCountdown, cases[k].countdown);
        g.put_word(piece + kSlideInRelX, cases[k].relx);
        g.put_word(piece + kSlideInRelY, cases[k].rely);
        EXPECT_EQ(g.call(kSlideInPieceFrame, {piece}), End::Returned);
        return g.bytes(piece, 64);
    };
    const std::vector<u32> starts = {0x8011A82C, 0x8011A83C, 0x8011A84C, 0x8011A858,
                                     0x8011A870, 0x8011A878, 0x8011A894};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});

    const u32 head = record_of(kPoolP3, 5), followed = record_of(kPoolMain, 1);
    struct Head {
        // px and py are the head's saved position, x and y the object's. The cases are no
        // movement, right, up with an even counter, and left and down.
        i16 px, py, x, y;
        u32 counter;
    } const heads[] = {{10, 10, 10, 10, 1}, {10, 10, 12, 10, 1}, {10, 10, 10, 8, 0}, {10, 10, 5, 20, 1}};
    const auto trail = [&](size_t k) {
        const Head& h = heads[k];
        g.put_bytes(head, std::string(64, '\0'));
        g.put_word(head + kTrailFollowed, followed);
        // The saved position is written by hand because the head's routine is called directly
        // here, without the pool loop that normally saves it.
        g.put_half(head + kObjPrevX, static_cast<u16>(h.px));
        g.put_half(head + kObjPrevY, static_cast<u16>(h.py));
        g.put_half(followed + kObjXPixel, static_cast<u16>(h.x));
        g.put_half(followed + kObjYPixel, static_cast<u16>(h.y));
        g.put_word(kPlayFrameCounter, h.counter);
        EXPECT_EQ(g.call(kTrailHead, {head}), End::Returned);
        return g.bytes(head, 64);
    };
    const std::vector<u32> head_starts = {0x8011A748, 0x8011A75C, 0x8011A77C, 0x8011A780,
                                          0x8011A78C, 0x8011A7A4, 0x8011A7AC};
    EXPECT_EQ(check_resumes(g, head_starts, std::size(heads), trail), std::vector<u32>{});
}

} // namespace
} // namespace gametest
