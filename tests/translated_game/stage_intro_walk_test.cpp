// The stage intro and the later sub-modes walked frame by frame through the game's own frame
// loop: slot 0 holds a task (interpreted) that calls the real sub-mode step once a frame, as
// game scene 2 does, over the sub-mode table as the game's image holds it; the screen effects
// run on the real effect start and effect task in slot 2, the effect routines standing in
// with the frame counts of the effect table; the sub-modes of the select screen's other
// handlers, the loading screen, the CD layer, the music and the sound stand in as recording
// doubles. After every frame (at the palette fade, which follows the slot walk) the bytes the
// walk moves are kept and compared with a table worked out from the intro's frame budget and
// the sub-modes' step counts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/submode_record.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

// The handlers of sub-modes 0-3 (the select screen's entry, cursor, exit and delayed switch)
// stand in: the walk ends where one of them takes over.
constexpr u32 kOtherHandlers[4] = {kStageSelectEntry, kStageSelectCursor, kSubmodeExit, kSubmodeWaitSwitch};
constexpr u32 kSubmodeHandlers[9] = {kStageSelectEntry, kStageSelectCursor, kSubmodeExit,      kSubmodeWaitSwitch, kIntroRun,
                                     kInterludeRun,     kSequenceSubmode,   kSwapEntrySubmode, kDelayEntrySubmode};
constexpr u32 kPhaseHandlers[4] = {kIntroBegin, kIntroScrollFlash, kIntroFadeSetup, kIntroFinish};
constexpr u32 kInterludeSteps[4] = {kInterludeClose, kInterludeLoad, kInterludeScroll, kInterludeLeave};

// The effect routines the walk's effects use, standing in; each raises the record's frame
// counter and ends on the call the effect table gives.
struct EffectLength {
    u32 effect, calls;
};
constexpr EffectLength kEffects[] = {{11, 72}, {12, 60}, {13, 60}};
constexpr u32 effect_routine(u32 n)
{
    return 0x80044E00 + 0x10 * n;
}

u32 slot_record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

// What a frame leaves of the bytes the walk moves.
struct Frame {
    u8 submode = 0, step = 0, substep = 0, swap_locked = 0, cursor = 0, page = 0, input_locked = 0, entry_flags = 0;
    u16 delay = 0;
    i16 camera_x = 0, camera_y = 0, layer1_y = 0, layer2_x = 0;
    u8 layer1_on = 0, fade_flags = 0, level = 0, running = 0;
    i8 scene_id = 0, play_scene_id = 0, scene_step = 0;
    u8 stage = 0;

    bool operator==(const Frame&) const = default;
};

std::string text_of(const Frame& f)
{
    std::ostringstream o;
    o << "submode " << +f.submode << " step " << +f.step << " substep " << +f.substep << " swap_locked "
      << +f.swap_locked << " cursor " << +f.cursor << " page " << +f.page << " locked " << +f.input_locked
      << " entry " << +f.entry_flags << " delay " << f.delay << " camera "
      << f.camera_x << "," << f.camera_y << " layer1 y " << f.layer1_y << " on " << +f.layer1_on << " layer2 x "
      << f.layer2_x << " fade " << +f.fade_flags << "/" << +f.level << " running " << +f.running << " scene "
      << +f.scene_id << "/" << +f.play_scene_id << "/" << +f.scene_step << " stage " << +f.stage;
    return o.str();
}

struct Walk {
    GameMachine g;
    GuestProgram body = load_guest_program("game_task_calls");
    std::vector<Frame> frames;  // walk frame 1 on: from the first frame slot 0's call has run
    u32 last_frame = 0;
    std::function<void(u32)> after_frame;  // the test's own doing between frames
    std::map<u32, std::vector<u32>> called_in;  // by callee: the walk frames of its calls

    u32 frame_now() const { return static_cast<u32>(frames.size()) + 1; }

    explicit Walk(const SubmodeRecord& start)
    {
        for (u32 i = 0; i < kTaskSlots; ++i) {
            g.put_half(slot_record(i) + kTaskState, kTaskFree);
            g.put_word(slot_record(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        g.put_word(kTaskCurrent, kTaskWalkEnd);
        g.put_word(body.symbol("task_service"), kSubmodeTaskStep);
        g.put_word(body.symbol("task_returns"), 0);
        EXPECT_EQ(g.call(kOpenThreadStub, {body.symbol("task_body"), kTaskStackTop0, body.gp}), End::Returned);
        g.put_word(slot_record(0) + kTaskThread, g.r[kV0]);
        g.put_half(slot_record(0) + kTaskState, kTaskSleeping);
        g.put_half(slot_record(0) + kTaskWait, 1);

        // The game image's tables.
        for (u32 i = 0; i < 9; ++i)
            g.put_word(kSubmodeTable + 4 * i, kSubmodeHandlers[i]);
        for (u32 i = 0; i < 4; ++i) {
            g.put_word(kIntroPhaseTable + 4 * i, kPhaseHandlers[i]);
            g.put_word(kInterludeTable + 4 * i, kInterludeSteps[i]);
        }
        for (u32 i = 1; i <= 8; ++i)
            g.put_half(kIntroSoundTable + 2 * i, static_cast<u16>(100 + i));
        for (const EffectLength& e : kEffects) {
            g.put_word(kEffectTable + 4 * e.effect, effect_routine(e.effect));
            g.record_calls(effect_routine(e.effect), 0, 0, [this, e](CPUState* ctx) {
                called_in[effect_routine(e.effect)].push_back(frame_now());
                const u16 frame = static_cast<u16>(g.half(ctx->gpr[4] + kEffectFrame) + 1);
                g.put_half(ctx->gpr[4] + kEffectFrame, frame);
                ctx->gpr[kV0] = frame == e.calls ? 1 : 0;
            });
        }
        put_effect_running(g, 0);

        for (u32 a : kOtherHandlers)
            watch(a);
        for (u32 a : {kDrawListsClear, kFxUpdateAll, kScreenObjectsInit, kScreenObjectsFrame, kCdRequestStart, kBgmPlay,
                      kBgmStop, kSfxPlay, kIntroModuleRoutine, kSequenceRun, kObjPoolsReset})
            watch(a);
        for (u32 a : {kGpuSyncFront, kVsync, kSoftResetCheck})
            g.record_calls(a);
        g.record_calls(kPaletteFadeApply, 0, 0, [this](CPUState*) { keep_frame(); });

        put_submode_record(g, start);
        put_byte(g, kSceneState, 2);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kSceneStep, 0);
        put_byte(g, kStageVars + kStage, 5);
    }

    // A recording double that also keeps the walk frame of each call; `v0` its result.
    void watch(u32 callee, std::function<u32()> v0 = {})
    {
        g.record_calls(callee, 0, 0, [this, callee, v0](CPUState* ctx) {
            called_in[callee].push_back(frame_now());
            if (v0)
                ctx->gpr[kV0] = v0();
        });
    }

    std::vector<u32> frames_of(u32 callee) const
    {
        const auto it = called_in.find(callee);
        return it == called_in.end() ? std::vector<u32>{} : it->second;
    }

    void keep_frame()
    {
        if (g.word(body.symbol("task_returns")) == 0 && frames.empty())
            return;  // slot 0 has not run its first call yet
        const SubmodeRecord s = submode_record(g);
        frames.push_back({s.submode, s.step, s.substep, s.swap_locked, s.cursor, s.page, s.input_locked, s.entry_flags,
                          s.delay,
                          static_cast<i16>(g.half(kCameraX)), static_cast<i16>(g.half(kCameraY)),
                          static_cast<i16>(g.half(kLayerRecord1 + kLayerY)),
                          static_cast<i16>(g.half(kLayerRecord2 + kLayerX)), byte_at(g, kLayerRecord1 + kLayerEnable),
                          byte_at(g, kFadeFlags), byte_at(g, kFadeLevels), byte_at(g, kEffectRunningByte),
                          static_cast<i8>(byte_at(g, kSceneState)), static_cast<i8>(byte_at(g, kSceneSubstate)),
                          static_cast<i8>(byte_at(g, kSceneStep)), byte_at(g, kStageVars + kStage)});
        if (after_frame)
            after_frame(static_cast<u32>(frames.size()));
        if (frames.size() == last_frame)
            g.m.stop();
    }

    void run(u32 walk_frames)
    {
        last_frame = walk_frames;
        g.forget_calls();
        ASSERT_EQ(g.call(kMainAfterResetCheck, {}, {}, 20 * walk_frames + 100), End::Stopped);
        ASSERT_EQ(frames.size(), walk_frames);
    }
};

std::vector<u32> frame_run(u32 first, u32 last)
{
    std::vector<u32> v;
    for (u32 n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

// The first walk frame that differs from the table, named.
void expect_frames(const std::vector<Frame>& got, const std::vector<Frame>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(text_of(got[i]), text_of(want[i])) << "walk frame " << i + 1;
}

TEST(StageIntroWalk, FromTheIntrosFirstFrameToSubmode2)
{
    Walk w({.submode = 4, .selection = 3, .cursor = 3, .entry_flags = 0x04});
    w.g.put_half(kCameraX, 256);
    w.g.put_half(kCameraY, 512);
    w.g.put_half(kLayerRecord1 + kLayerY, 40);
    w.g.put_half(kLayerRecord2 + kLayerX, 100);
    put_byte(w.g, kLayerRecord1 + kLayerEnable, 1);
    put_byte(w.g, kFadeFlags, 0);
    w.g.put_bytes(kFadeLevels, std::string(3, '\x80'));
    w.run(522);

    // The table: phase 0 in frame 1, the jumps in 2-25, the flash in 26-32, phase 2 in 33,
    // phase 3 from 34: the fade to frame 97, the countdown to 449 (effect 11 started), the
    // effect's 72 frames to 520, the way out in 521; sub-mode 2's handler runs in 522.
    std::vector<Frame> want;
    Frame f{.submode = 4, .cursor = 3, .entry_flags = 0x04, .camera_x = 256, .camera_y = 512, .layer1_y = 40, .layer2_x = 100,
            .layer1_on = 1, .level = 128, .scene_id = 2, .stage = 5};
    for (u32 n = 1; n <= 522; ++n) {
        if (n == 1) {
            f.step = 1;
        } else if (n <= 25) {
            f.camera_x = static_cast<i16>(f.camera_x + 512);
            if (f.camera_x == 7936) {
                f.camera_x = 256;
                f.camera_y = static_cast<i16>(f.camera_y + 256);
            }
            if (n == 25)
                f.substep = 1;
        } else if (n <= 32) {
            f.fade_flags = 14;
            f.level = (n - 25) % 2 ? 255 : 128;
            if (n == 32) {
                f.step = 2;
                f.substep = 0;
            }
        } else if (n == 33) {
            f.step = 3;
            f.level = 255;
            f.layer1_on = 0;
            f.layer2_x = 768;
        } else {
            const u32 k = n - 33;  // frame of phase 3
            f.layer2_x = static_cast<i16>(768 + 512 * ((k / 5) % 5));
            if (k <= 64) {
                f.level = static_cast<u8>(255 - 2 * k);
                if (k == 64) {
                    f.fade_flags = 0;
                    f.substep = 1;
                    f.delay = 352;
                }
            } else if (k <= 64 + 352) {
                f.delay = static_cast<u16>(352 - (k - 64));
                if (k == 64 + 352)
                    f.swap_locked = 1;
            }
            if (n == 521) {
                f.submode = 2;
                f.step = 1;
            }
        }
        f.running = n >= 449 && n < 520 ? 1 : 0;
        want.push_back(f);
    }
    expect_frames(w.frames, want);
    EXPECT_EQ(w.frames_of(kIntroModuleRoutine), std::vector<u32>{97});
    EXPECT_EQ(w.frames_of(kSfxPlay), std::vector<u32>{97 + 48});
    ASSERT_EQ(w.g.calls_of(kSfxPlay).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kSfxPlay)[0].a[0], 103u) << "selection 3's sound";
    EXPECT_EQ(w.frames_of(effect_routine(11)), frame_run(449, 520));
    EXPECT_EQ(w.frames_of(kObjPoolsReset), std::vector<u32>{521});
    EXPECT_EQ(w.frames_of(kSubmodeExit), std::vector<u32>{522});
    EXPECT_EQ(w.frames_of(kDrawListsClear), frame_run(1, 522)) << "every frame drawn";
}

// The interlude from its first frame: effect 11 for 72 frames, the world reset in 73, the
// load in 74-77 (the request done on its third test), effect 12 started in 77, 480 frames of
// scrolling to 557, effect 13 from 558 for 60 frames, the stage started in 618; sub-mode 0's
// handler runs in 619.
TEST(StageIntroWalk, FromTheInterludesFirstFrameToTheNextLaterStage)
{
    Walk w({.submode = 5, .selection = 10, .cursor = 10, .entry_flags = 0xF6});
    put_byte(w.g, kStageVars + kProgressCount, 2);
    w.g.put_half(kCameraX, 1000);
    w.g.put_half(kCameraY, 2000);
    w.g.put_half(kLayerRecord1 + kLayerY, 40);
    w.g.put_half(kLayerRecord2 + kLayerX, 100);
    put_byte(w.g, kFadeFlags, 0);
    w.g.put_bytes(kFadeLevels, std::string(3, '\x80'));
    u32 tests = 0;
    w.watch(kCdRequestDone, [&] { return ++tests > 2 ? 1u : 0u; });
    w.run(619);

    std::vector<Frame> want;
    Frame f{.submode = 5, .cursor = 10, .entry_flags = 0xF6, .camera_x = 1000, .camera_y = 2000, .layer1_y = 40,
            .layer2_x = 100, .level = 128, .scene_id = 2, .stage = 5};
    for (u32 n = 1; n <= 619; ++n) {
        if (n == 1)
            f.substep = 1;
        if (n == 73) {
            f.step = 1;
            f.substep = 0;
        }
        if (n == 77) {
            f.step = 2;
            f.delay = 480;
            f.entry_flags = 0x06;
            f.camera_x = f.camera_y = f.layer1_y = 256;
            f.layer1_on = 1;
        }
        if (n >= 78 && n <= 618)
            f.layer1_y = static_cast<i16>(256 + 4 * ((n - 77) % 192));
        if (n >= 78 && n <= 557)
            f.delay = static_cast<u16>(480 - (n - 77));
        if (n == 557)
            f.step = 3;
        if (n == 558)
            f.substep = 1;
        if (n == 618) {
            f.submode = f.step = f.substep = 0;
            f.scene_id = 3;
            f.stage = 12;
        }
        f.running = n < 72 || (n >= 77 && n < 136) || (n >= 558 && n < 617) ? 1 : 0;
        want.push_back(f);
    }
    expect_frames(w.frames, want);
    EXPECT_EQ(w.frames_of(effect_routine(11)), frame_run(1, 72));
    EXPECT_EQ(w.frames_of(effect_routine(12)), frame_run(77, 136));
    EXPECT_EQ(w.frames_of(effect_routine(13)), frame_run(558, 617));
    EXPECT_EQ(w.frames_of(kObjPoolsReset), (std::vector<u32>{73, 618}));
    EXPECT_EQ(w.frames_of(kScreenObjectsInit), std::vector<u32>{74});
    EXPECT_EQ(w.frames_of(kCdRequestStart), std::vector<u32>{74});
    ASSERT_EQ(w.g.calls_of(kCdRequestStart).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kCdRequestStart)[0].a[0], 136u);
    EXPECT_EQ(w.frames_of(kCdRequestDone), (std::vector<u32>{74, 75, 76}));
    EXPECT_EQ(w.frames_of(kScreenObjectsFrame), (std::vector<u32>{74, 75, 76}));
    EXPECT_EQ(w.frames_of(kBgmPlay), std::vector<u32>{77});
    EXPECT_EQ(w.g.calls_of(kBgmPlay)[0].a[0], 60u);
    EXPECT_EQ(w.frames_of(kBgmStop), std::vector<u32>{618});
    std::vector<u32> drawn = frame_run(1, 73);
    for (u32 n : frame_run(77, 617))
        drawn.push_back(n);
    EXPECT_EQ(w.frames_of(kDrawListsClear), drawn) << "no drawing by the step while the load holds slot 0";
    EXPECT_EQ(w.frames_of(kStageSelectEntry), std::vector<u32>{619});
}

// Sub-mode 6: effect 11 for 72 frames, the sequence in 73 and the screen's entry in 74.
TEST(StageIntroWalk, FromTheSequenceSubmodeBackToTheScreensEntry)
{
    Walk w({.submode = 6, .swap_locked = 1, .selection = 14, .cursor = 14});
    w.run(74);
    std::vector<Frame> want;
    Frame f{.submode = 6, .swap_locked = 1, .cursor = 14, .scene_id = 2, .stage = 5};
    for (u32 n = 1; n <= 74; ++n) {
        if (n == 1)
            f.step = 1;
        if (n == 73) {
            f.submode = f.step = f.swap_locked = 0;
            f.stage = 14;
        }
        f.running = n < 72 ? 1 : 0;
        want.push_back(f);
    }
    expect_frames(w.frames, want);
    EXPECT_EQ(w.frames_of(kSequenceRun), std::vector<u32>{73});
    EXPECT_EQ(w.frames_of(kStageSelectEntry), std::vector<u32>{74});
}

// Sub-modes 7 and 8 as the screen's entry leaves them; after sub-mode 7's swap the pad lock is
// let go by the test after frame 52 (the routine that does it is not among these handlers).
TEST(StageIntroWalk, FromTheEntryVariantsToTheCursor)
{
    struct Case {
        const char* what;
        SubmodeRecord start;
        u32 swap, handover;  // frames; 0: no swap
        u8 cursor_after, page_after;
    };
    const Case cases[] = {
        {"sub-mode 7", {.submode = 7, .cursor = 12, .page = 0, .entry_flags = 0x0C, .delay = 48}, 49, 53, 8, 1},
        {"sub-mode 8", {.submode = 8, .cursor = 9, .page = 1, .entry_flags = 0x0F, .delay = 120}, 0, 121, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk w(c.start);
        w.after_frame = [&](u32 n) {
            if (n == 52)
                put_byte(w.g, kSubmodeState + kSubmodeInputLocked, 0);
        };
        w.run(c.handover + 1);
        std::vector<Frame> want;
        Frame f{.submode = c.start.submode, .cursor = c.start.cursor, .page = c.start.page,
                .entry_flags = c.start.entry_flags, .delay = c.start.delay, .scene_id = 2, .stage = 5};
        for (u32 n = 1; n <= c.handover + 1; ++n) {
            if (n <= c.start.delay)
                f.delay = static_cast<u16>(c.start.delay - n);
            if (n == c.swap) {
                f.step = 1;
                f.input_locked = 1;
                f.page ^= 1;
                f.cursor ^= 1;
            }
            if (c.swap != 0 && n == 53)
                f.input_locked = 0;  // let go after frame 52
            if (n == c.handover) {
                f.submode = 1;
                f.step = 0;
                f.cursor = c.cursor_after;
                f.entry_flags &= 3;
            }
            want.push_back(f);
        }
        expect_frames(w.frames, want);
        EXPECT_EQ(w.frames.back().page, c.page_after);
        EXPECT_EQ(w.frames_of(kStageSelectCursor), std::vector<u32>{c.handover + 1}) << "the cursor's handler";
    }
}

} // namespace
