// The stage intro: the phase handler chosen by the step from the table behind the sub-mode
// table; the 24 jumps of the camera layer with the wrap onto the next row only at 7936; the
// seven flash frames; the full-bright set-up; and phase 3's fade, layer-2 animation, module
// call, sound, closing effect and way out, frame by frame against the frame numbers the
// intro's description gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/submode_record.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Register numbers of the MIPS convention: v0 carries a routine's result, and s0 is a register a
// routine must give back unchanged.
constexpr u32 kV0 = 2, kS0 = 16;

constexpr u32 phase_handler(u32 i)
{
    return 0x80044800 + 0x10 * i;
}

// The cast brings back the sign, which coordinates need: a camera that starts at -768 would
// otherwise read as 64768.
i16 half_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

std::string levels_of(const GameMachine& g)
{
    return g.bytes(kFadeLevels, 3);
}

// Three equal bytes to compare with levels_of; the cast to char keeps the bit pattern, so 255
// matches a stored 0xFF.
std::string level_bytes(u8 level)
{
    return std::string(3, static_cast<char>(level));
}

TEST(IntroRun, CallsThePhaseHandlerOfTheStepWithTheRecord)
{
    struct Case {
        u8 step;
        u32 v0;
    };
    // Each handler answers with a different value, so the v0 check below also tells which
    // handler's result came back.
    const Case cases[] = {{0, 0x11}, {1, 0x22}, {2, 0x33}, {3, 0x44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.step);
        GameMachine g;
        // All four table entries get a double, not just the chosen one, so a call through a wrong
        // entry is counted instead of running into empty memory.
        for (u32 i = 0; i < 4; ++i) {
            g.put_word(kIntroPhaseTable + 4 * i, phase_handler(i));
            g.record_calls(phase_handler(i), 0, cases[i].v0);
        }
        put_submode_record(g, {.step = c.step});
        ASSERT_EQ(g.call(kIntroRun, {kSubmodeState}), End::Returned);
        for (u32 i = 0; i < 4; ++i) {
            const auto& calls = g.calls_of(phase_handler(i));
            ASSERT_EQ(calls.size(), i == c.step ? 1u : 0u);
            if (i == c.step) {
                EXPECT_EQ(calls[0].a[0], kSubmodeState);
            }
        }
        EXPECT_EQ(g.r[kV0], c.v0) << "the handler's result is handed back";
    }
}

TEST(IntroBeginAndFadeSetup, ArmTheScrollAndSetUpTheFade)
{
    GameMachine g;
    // The fields that phase 0 must write start at other values than the expected ones: substep 9,
    // timer 7 and timed 8 have to become 0, 1 and 0. Selection 3 and next 9 have to come through
    // unchanged.
    put_submode_record(g, {.submode = 4, .step = 0, .substep = 9, .selection = 3, .timer = 7, .timed = 8, .next = 9});
    ASSERT_EQ(g.call(kIntroBegin, {kSubmodeState}), End::Returned);
    EXPECT_EQ(submode_record(g), (SubmodeRecord{.submode = 4, .step = 1, .selection = 3, .timer = 1, .timed = 0, .next = 9}));

    // The same approach for phase 2: the record, the levels, the layer 1 enable byte and the layer
    // 2 x all start away from their expected values, so a missing write fails. Timer 7 and timed
    // 24 are what the scroll and flash phase ends with.
    put_submode_record(g, {.submode = 4, .step = 2, .substep = 6, .selection = 3, .timer = 7, .timed = 24, .next = 1});
    put_byte(g, kFadeFlags, kIntroFlashFlags);
    g.put_bytes(kFadeLevels, level_bytes(128));
    put_byte(g, kLayerRecord1 + kLayerEnable, 1);
    g.put_half(kLayerRecord2 + kLayerX, 40);
    ASSERT_EQ(g.call(kIntroFadeSetup, {kSubmodeState}), End::Returned);
    EXPECT_EQ(submode_record(g), (SubmodeRecord{.submode = 4, .step = 3, .selection = 3, .timer = 5, .timed = 0, .next = 255}));
    EXPECT_EQ(levels_of(g), level_bytes(255));
    EXPECT_EQ(byte_at(g, kFadeFlags), kIntroFlashFlags) << "the flash's fade flags stay";
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), 0);
    // 768 is the x from which phase 3's layer-2 animation counts its steps; Finish starts from the
    // same value.
    EXPECT_EQ(half_at(g, kLayerRecord2 + kLayerX), 768);
}

// The camera after jump j from (x0, y0): 512 a jump, and a jump that lands exactly on 7936
// starts the row 256 lower at x 256.
struct Camera {
    i16 x, y;
};
// Replays the jumps from the start, so the expected position never depends on what the machine
// held a frame earlier. The test is for equality: only a start that is 256 above a multiple of 512
// can hit 7936. From 300, the 15th jump gives 7980 and the x simply runs on.
Camera after_jumps(i16 x0, i16 y0, int jumps)
{
    i32 x = x0, y = y0;
    for (int j = 0; j < jumps; ++j) {
        x = static_cast<i16>(x + 512);
        if (x == 7936) {
            x = 256;
            y = static_cast<i16>(y + 256);
        }
    }
    return {static_cast<i16>(x), static_cast<i16>(y)};
}

TEST(IntroScrollFlash, JumpsTheCameraLayer24TimesThenFlashesSevenFrames)
{
    struct Case {
        const char* what;
        i16 x0, y0;
        // A check on after_jumps as well as on the game's code, since a mistake in the helper
        // would otherwise go into every expected frame. From 7424: jump 1 gives 256, jump 16 gives
        // 256 again, and eight more give 256 + 8 * 512 = 4352, two rows down at 612.
        Camera last;  // after the 24th jump, worked out by hand
    };
    const Case cases[] = {
        {"from 256: the 15th jump wraps, the 24th leaves 4864 on the second row", 256, 0, {4864, 256}},
        {"from 300: never on 7936, one row", 300, 16, {static_cast<i16>(300 + 24 * 512), 16}},
        {"from 7424: the first jump wraps and the 16th wraps again", 7424, 100, {4352, 612}},
        {"from -768: the 17th jump wraps", -768, -256, {3840, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        // The record as phase 0 leaves it: step 1, timer 1, timed 0. It is written once per case,
        // and the 31 calls that follow build on each other.
        put_submode_record(g, {.submode = 4, .step = 1, .selection = 2, .timer = 1, .timed = 0, .next = 0});
        g.put_half(kCameraX, static_cast<u16>(c.x0));
        g.put_half(kCameraY, static_cast<u16>(c.y0));
        put_byte(g, kFadeFlags, 0);
        g.put_bytes(kFadeLevels, level_bytes(128));
        for (int frame = 1; frame <= 24; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_EQ(g.call(kIntroScrollFlash, {kSubmodeState}), End::Returned);
            const Camera want = after_jumps(c.x0, c.y0, frame);
            EXPECT_EQ(half_at(g, kCameraX), want.x);
            EXPECT_EQ(half_at(g, kCameraY), want.y);
            const SubmodeRecord s = submode_record(g);
            // While the camera jumps, timed is the jump count and timer stays 1. The 24th jump
            // sets timer to 0 and substep to 1, so that the flash can count its own frames in
            // timer.
            EXPECT_EQ(s.timed, frame);
            EXPECT_EQ(s.timer, frame < 24 ? 1 : 0);
            EXPECT_EQ(s.substep, frame < 24 ? 0 : 1);
            EXPECT_EQ(s.step, 1);
        }
        EXPECT_EQ(half_at(g, kCameraX), c.last.x);
        EXPECT_EQ(half_at(g, kCameraY), c.last.y);
        EXPECT_EQ(byte_at(g, kFadeFlags), 0) << "no flash during the jumps";
        // Odd flash frames show 255 and even ones 128. With seven frames the flash ends bright, on
        // the level that phase 2 then sets too.
        const u8 flash[7] = {255, 128, 255, 128, 255, 128, 255};
        for (int frame = 1; frame <= 7; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_EQ(g.call(kIntroScrollFlash, {kSubmodeState}), End::Returned);
            EXPECT_EQ(byte_at(g, kFadeFlags), kIntroFlashFlags);
            EXPECT_EQ(levels_of(g), level_bytes(flash[frame - 1]));
            const SubmodeRecord s = submode_record(g);
            EXPECT_EQ(s.timer, frame);
            // The seventh flash frame moves on to step 2 and clears substep, but leaves timer at
            // 7.
            EXPECT_EQ(s.step, frame < 7 ? 1 : 2);
            EXPECT_EQ(s.substep, frame < 7 ? 1 : 0);
            EXPECT_EQ(half_at(g, kCameraX), c.last.x) << "the camera stays during the flash";
        }
        // The untouched bytes of the record.
        EXPECT_EQ(submode_record(g).submode, 4);
        EXPECT_EQ(submode_record(g).selection, 2);
    }
}

TEST(IntroScrollFlash, AJumpWithoutTheWrapCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    // The record and the camera x are put back before each pass, so the second takes the same path
    // as the first: timed 3 is far from 24, and 300 + 512 misses 7936. The cycle count is read
    // after the second pass only.
    for (int warm = 0; warm < 2; ++warm) {
        put_submode_record(g, {.step = 1, .timer = 1, .timed = 3});
        g.put_half(kCameraX, 300);
        ASSERT_EQ(g.call(kIntroScrollFlash, {kSubmodeState}), End::Returned);
    }
    // five loads: the substep, the timer, the count, the camera x, the count again
    EXPECT_EQ(g.cycles(), instructions_of({{kIntroScrollFlash, 0x80100190}, {0x801001A8, 0x801001B8},
                                           {kIntroScrollFlashDone, kIntroFadeSetup}}) - 5);
}

TEST(IntroScrollFlash, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    // Two starts that reach the three resume points between them. The first is the last jump, with
    // the wrap from 7424 to 256; the second is the last flash frame, where timer goes from 6 to 7
    // and the step changes.
    const SubmodeRecord starts[] = {{.step = 1, .timer = 1, .timed = 23}, {.step = 1, .substep = 1, .timer = 6}};
    const std::vector<u32> unreached = check_resumes(
        g, {kIntroJumpFrame, kIntroFlashFrame, kIntroScrollFlashDone}, std::size(starts), [&](size_t i) {
            // The state is rebuilt inside the callback because the callback may run many times for
            // one start, and the call changes everything it reads.
            put_submode_record(g, starts[i]);
            g.put_half(kCameraX, 7424);
            g.put_half(kCameraY, 0);
            g.put_bytes(kFadeFlags, std::string(4, '\0'));
            EXPECT_EQ(g.call(kIntroScrollFlash, {kSubmodeState}), End::Returned);
            // The returned bytes are what a resumed run is compared by, so a difference outside
            // these three areas would go unnoticed.
            return g.bytes(kSubmodeState, 15) + g.bytes(kCameraX, 4) + g.bytes(kFadeFlags, 4);
        });
    EXPECT_TRUE(unreached.empty());
}

// Phase 3 run frame by frame from the state phase 2 leaves; the effect task's running byte is
// the test's: 1 for `effect_frames` frames after effect 11 was started, then 0.
struct Finish {
    GameMachine g;
    int frame = 0;
    int effect_frames = 3;
    // 0 can mean "not started" because step() raises the frame number before its call, which makes
    // 1 the first frame.
    int effect_started = 0;  // the frame effect 11 was started in
    std::vector<int> module_frames, sound_frames, reset_frames;
    // Taken at the moment of the call: s0 is restored before the phase returns, so it could not be
    // read afterwards.
    u32 module_a0 = 0, module_s0 = 0;

    // The doubles capture this, so a Finish has to stay where it was built; a copy's doubles would
    // still write to the first object.
    explicit Finish(u8 selection, const std::vector<u16>& sounds)
    {
        for (u32 s = 0; s < sounds.size(); ++s)
            g.put_half(kIntroSoundTable + 2 * s, sounds[s]);
        // swap_locked starts at 1 and delay at 1234 so that the clearing and the reload with 352
        // at the fade's end can be seen. next holds the current fade level.
        put_submode_record(g, {.submode = 4, .step = 3, .swap_locked = 1, .selection = selection, .entry_flags = 0x0C,
                               .delay = 1234, .timer = 5, .timed = 0, .next = 255});
        put_byte(g, kFadeFlags, kIntroFlashFlags);
        g.put_bytes(kFadeLevels, level_bytes(255));
        g.put_half(kLayerRecord2 + kLayerX, 768);
        put_effect_running(g, 0);
        g.record_calls(kIntroModuleRoutine, 0, 0, [this](CPUState* ctx) {
            module_frames.push_back(frame);
            module_a0 = ctx->gpr[4];
            module_s0 = ctx->gpr[kS0];
        });
        g.record_calls(kSfxPlay, 0, 0, [this](CPUState*) { sound_frames.push_back(frame); });
        g.record_calls(kEffectStart, 0, 0, [this](CPUState*) { effect_started = frame; });
        g.record_calls(kObjPoolsReset, 0, 0, [this](CPUState*) { reset_frames.push_back(frame); });
    }

    void step()
    {
        ++frame;
        // The effect task runs after slot 0: the byte read in a frame is the last frame's.
        put_effect_running(g, effect_started != 0 && frame - effect_started <= effect_frames ? 1 : 0);
        ASSERT_EQ(g.call(kIntroFinish, {kSubmodeState}), End::Returned);
    }
};

TEST(IntroFinish, FadesDownThenCountsToTheSoundAndTheEffectAndLeavesThroughSubmode2)
{
    struct Case {
        u8 selection;
        u16 sound;
    };
    // Indexed by selection itself: 1 gives 41 and 8 gives 0x1234. Entry 0 holds a marker that
    // neither case may play.
    const std::vector<u16> sounds = {0xEEEE, 41, 42, 43, 44, 45, 46, 47, 0x1234};
    for (const Case& c : {Case{1, 41}, Case{8, 0x1234}}) {
        SCOPED_TRACE(+c.selection);
        Finish f(c.selection, sounds);
        // The fade takes 64 frames and the countdown 352, so the effect starts in frame 416 and
        // the way out is frame 420.
        const int effect_frame = 64 + 352, out_frame = effect_frame + f.effect_frames + 1;
        while (f.frame < out_frame) {
            f.step();
            SCOPED_TRACE(f.frame);
            // Layer 2: a step every fifth frame through five frames of the map.
            EXPECT_EQ(half_at(f.g, kLayerRecord2 + kLayerX), 768 + 512 * ((f.frame / 5) % 5));
            const SubmodeRecord s = submode_record(f.g);
            // The timer is reloaded in the frame it runs out, so it reads 1 in frame 4 and 5 in
            // frame 5, never 0. The animation goes on through the fade, the countdown and the wait
            // alike.
            EXPECT_EQ(s.timer, 5 - f.frame % 5);
            if (f.frame <= 64) {
                // Two levels a frame: 253 after the first, 127 after the 64th. The record's next
                // must follow the level bytes exactly.
                EXPECT_EQ(levels_of(f.g), level_bytes(static_cast<u8>(255 - 2 * f.frame)));
                EXPECT_EQ(s.next, 255 - 2 * f.frame);
                EXPECT_EQ(byte_at(f.g, kFadeFlags), f.frame < 64 ? kIntroFlashFlags : 0);
                EXPECT_EQ(s.substep, f.frame < 64 ? 0 : 1);
            } else {
                EXPECT_EQ(levels_of(f.g), level_bytes(127)) << "the last level stays";
                EXPECT_EQ(s.delay, f.frame <= effect_frame ? 352 - (f.frame - 64) : 0);
            }
            if (f.frame < out_frame) {
                EXPECT_EQ(s.submode, 4);
                EXPECT_EQ(s.step, 3);
                // The lock is open only during the countdown, frames 64 to 415; it closes again in
                // the frame that starts the effect.
                EXPECT_EQ(s.swap_locked, f.frame >= 64 && f.frame < effect_frame ? 0 : 1);
            }
        }
        EXPECT_EQ(f.module_frames, std::vector<int>{64});
        EXPECT_EQ(f.module_a0, kSceneVarsB);
        EXPECT_EQ(f.module_s0, kSubmodeState);
        // 48 frames into the countdown, when delay has come down to 304.
        EXPECT_EQ(f.sound_frames, std::vector<int>{64 + 48});
        ASSERT_EQ(f.g.calls_of(kSfxPlay).size(), 1u);
        EXPECT_EQ(f.g.calls_of(kSfxPlay)[0].a[0], c.sound);
        EXPECT_EQ(f.effect_started, effect_frame);
        ASSERT_EQ(f.g.calls_of(kEffectStart).size(), 1u);
        EXPECT_EQ(f.g.calls_of(kEffectStart)[0].a[0], 11u);
        EXPECT_EQ(f.reset_frames, std::vector<int>{out_frame});
        const SubmodeRecord s = submode_record(f.g);
        EXPECT_EQ(s.submode, 2);
        EXPECT_EQ(s.step, 1);
        EXPECT_EQ(s.entry_flags, 0x0C) << "left to sub-mode 2";
    }
}

TEST(IntroRun, ResumesAfterThePhaseWithTheHandlersResult)
{
    GameMachine g;
    for (u32 i = 0; i < 4; ++i) {
        g.put_word(kIntroPhaseTable + 4 * i, phase_handler(i));
        g.record_calls(phase_handler(i), 0, 0x70 + i);
    }
    const u8 steps[] = {0, 3};
    const std::vector<u32> unreached = check_resumes(g, {kIntroRunAfterPhase}, std::size(steps), [&](size_t i) {
        put_submode_record(g, {.step = steps[i]});
        // Forgetting earlier calls keeps the count in the returned text to this run alone; step 3
        // gives "115,1" on a straight run.
        g.forget_calls();
        EXPECT_EQ(g.call(kIntroRun, {kSubmodeState}), End::Returned);
        return std::to_string(g.r[kV0]) + "," + std::to_string(g.calls_of(phase_handler(steps[i])).size());
    });
    EXPECT_TRUE(unreached.empty());
}

// s0 comes back as the caller had it, also after the module's routine.
TEST(IntroFinish, KeepsTheCallersS0)
{
    GameMachine g;
    g.record_calls(kIntroModuleRoutine);
    // 129 is the last level before the end, so this single call brings it to 127 and goes through
    // the module's routine, the path on which s0 is most at risk.
    put_submode_record(g, {.step = 3, .timer = 2, .next = 129});
    g.r[kS0] = 0x12345678;
    ASSERT_EQ(g.call(kIntroFinish, {kSubmodeState}), End::Returned);
    ASSERT_EQ(g.calls_of(kIntroModuleRoutine).size(), 1u);
    EXPECT_EQ(g.r[kS0], 0x12345678u);
}

TEST(IntroFinish, AFadeFrameWithoutTheAnimationStepCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        // Timer 4 does not run out and level 200 only falls to 198, so neither the animation step
        // nor the fade's end adds to the count.
        put_submode_record(g, {.step = 3, .timer = 4, .next = 200});
        ASSERT_EQ(g.call(kIntroFinish, {kSubmodeState}), End::Returned);
    }
    // five loads: the timer, the substep, the level, s0 and ra
    EXPECT_EQ(g.cycles(), instructions_of({{kIntroFinish, 0x801002A4}, {0x801002E4, 0x80100328},
                                           {kIntroFinishDone, kInterludeRun}}) - 5);
}

TEST(IntroFinish, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    g.put_half(kIntroSoundTable + 2 * 3, 77);
    for (u32 callee : {kIntroModuleRoutine, kSfxPlay, kEffectStart, kObjPoolsReset})
        g.record_calls(callee);
    struct Start {
        SubmodeRecord record;
        u8 running;
    };
    // Each start is one call away from its event: level 129 falls to 127, delay 305 to 304 (the
    // sound), delay 1 to 0 (the effect). The last two differ only in the running byte, which
    // decides between waiting and leaving.
    const Start starts[] = {
        {{.step = 3, .timer = 1, .timed = 4, .next = 129}, 0},                     // the fade's end
        {{.step = 3, .substep = 1, .selection = 3, .delay = 305, .timer = 2}, 0},  // the sound
        {{.step = 3, .substep = 1, .delay = 1, .timer = 2}, 0},                    // the effect
        {{.step = 3, .substep = 1, .swap_locked = 1, .timer = 2}, 1},              // still running
        {{.step = 3, .substep = 1, .swap_locked = 1, .timer = 2}, 0},              // the way out
    };
    const std::vector<u32> unreached = check_resumes(
        g,
        {kIntroFinishAfterModule, kIntroFinishDelayReload, kIntroFinishCountdown, kIntroFinishAfterEffect,
         kIntroFinishAfterSound, kIntroFinishEffectWait, kIntroFinishAfterReset, kIntroFinishDone},
        std::size(starts), [&](size_t i) {
            put_submode_record(g, starts[i].record);
            put_effect_running(g, starts[i].running);
            g.forget_calls();
            EXPECT_EQ(g.call(kIntroFinish, {kSubmodeState}), End::Returned);
            // The calls go into the text with their first argument, so a resume that drops or
            // repeats a call, or passes another value, differs even when memory ends up the same.
            std::string left = g.bytes(kSubmodeState, 15) + g.bytes(kFadeFlags, 4) + g.bytes(kLayerRecord2 + kLayerX, 2);
            for (u32 callee : {kIntroModuleRoutine, kSfxPlay, kEffectStart, kObjPoolsReset})
                for (const auto& call : g.calls_of(callee))
                    left += std::to_string(callee) + ":" + std::to_string(call.a[0]) + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
