// The front end walked frame by frame through the frame loop's slot walk: slot 0 runs the
// scene task on the scene tables as the game lays them out, slot 2 the screen-effect task
// with effects that take a few frames; pad words reach pad 1's pressed word one frame at a
// time. From the logo through the title (its set-up, the flash, the fade, the menu, item 0)
// to the hand-over, which chains slot 0 to the game's scene task; and the attract way with no
// button: the title's timeout, the demo's load and its 1800 frames, back to the logo. The
// scene bytes after every frame equal the table worked out from the scenes' rules; the loads,
// the music and the effects are the ones the scenes name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kA0 = 4;

// The effects' routines and the title's module routine: stand-ins at addresses of their own.
constexpr u32 effect_routine(u32 n)
{
    return 0x80076000 + 0x10 * n;
}
constexpr u32 kTitleModuleFrame = 0x80076100;
// Frames each effect draws, the last one reporting its end.
constexpr u16 kEffectFrames[] = {2, 3, 3, 4};

// The scene bytes after a frame, and runs of equal frames.
struct Scene {
    u8 scene, play, step;
    bool operator==(const Scene&) const = default;
};
using Run = Stretch<Scene>;

class FrontEnd {
public:
    explicit FrontEnd(u8 first_scene)
    {
        for (u32 i = 0; i < kTaskSlots; ++i) {
            g.put_half(slot(i) + kTaskState, kTaskFree);
            g.put_word(slot(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        g.put_word(kTaskCurrent, kTaskWalkEnd);
        g.put_half(slot(0) + kTaskState, kTaskStartPending);
        g.put_word(slot(0) + kTaskEntry, kSceneTask);
        // The game's tables.
        const u32 scenes[] = {kSceneMovieStep, kSceneFrame, kDemoScene, kLogoScene, kGameHandover};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kSceneStateTable + 4 * i, scenes[i]);
        const u32 titles[] = {kTitleSetup, kTitleScreen, kTitleMenu, kTitleLeave, kTitleOption};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kSceneSubstateTable + 4 * i, titles[i]);
        g.put_word(kPlaySceneTable, kDemoLoad);
        g.put_word(kPlaySceneTable + 4, kDemoWatch);
        put_byte(g, kDemoNumber, 3);
        for (u32 n = 0; n < kDemoCount; ++n) {
            g.put_word(kDemoRequests + 4 * n, 120 + n);
            put_byte(g, kDemoMusic + n, static_cast<u8>(30 + n));
        }
        put_byte(g, kSceneState, first_scene);
        g.put_word(kModuleEntry, kTitleModuleFrame);
        put_byte(g, kEffectState + kEffectRunning, 0);

        for (u32 n = 0; n < 4; ++n) {
            g.put_word(kEffectTable + 4 * n, effect_routine(n));
            g.record_calls(effect_routine(n), 0, 0, [this, n](CPUState* c) {
                const u16 drawn = static_cast<u16>(g.half(kEffectState + kEffectFrame) + 1);
                g.put_half(kEffectState + kEffectFrame, drawn);
                c->gpr[kV0] = drawn >= kEffectFrames[n] ? 1 : 0;
            });
        }
        // The title's module raises the step once its opening picture is complete: five frames
        // of the title screen at step 0, three of the menu at step 0.
        g.record_calls(kTitleModuleFrame, 0, 0, [this](CPUState*) {
            const u8 play = byte_at(g, kSceneSubstate), step = byte_at(g, kSceneStep);
            if (step == 0 && (play == 1 || play == 2) && ++module_frames[play] == (play == 1 ? 5 : 3))
                put_byte(g, kSceneStep, 1);
        });
        // The disc: a request is done from the second frame after its start; a module after
        // its third poll (it is polled without a frame passing).
        g.record_calls(kCdRequestStart, 0, 0, [this](CPUState* c) {
            requests.push_back(c->gpr[kA0]);
            started_frame = frame;
            module_polls = -1;
        });
        g.record_calls(kModuleLoad, 0, 0, [this](CPUState* c) {
            modules.push_back(c->gpr[kA0]);
            module_polls = 0;
            module_frames.clear();
        });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* c) {
            c->gpr[kV0] = module_polls >= 0 ? ++module_polls >= 3 : frame >= started_frame + 2;
        });
        for (u32 callee : {kBgmPlay, kBgmStop, kBgmRequest, kSfxPlay, kSfxStopAll, kWordCopy, kObjPoolsReset,
                           kLayersDefaultSet, kFxRowSpawn, kObjAnimSet, kDrawListsClear, kObjVisibleUpdate,
                           kObjDrawAll, kTileLayersDraw, kScreenObjectsInit, kScreenObjectsFrame, kDemoInit,
                           kAreaSetup, kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow, kDemoPlaybackStep,
                           kDemoStateRestore, kOptionScreen, kOptionScreenOther})
            g.record_calls(callee);
        g.m.stand_in(kGameSceneTask, biostest::stopping());
        for (u32 callee : {kGpuSyncFront, kVsync, kSoftResetCheck})
            g.record_calls(callee);
        // A frame ends at the palette fade: its scene bytes kept, the next frame's pad word laid.
        g.record_calls(kPaletteFadeApply, 0, 0, [this](CPUState*) {
            seen.push_back({byte_at(g, kSceneState), byte_at(g, kSceneSubstate), byte_at(g, kSceneStep)});
            ++frame;
            const auto press = pads.find(frame + 1);
            g.put_half(kPad1Pressed, press == pads.end() ? 0 : press->second);
            if (frame == last_frame)
                g.m.stop();
        });
        g.forget_calls();
    }
    End walk(u32 frames)
    {
        last_frame = frames;
        const auto press = pads.find(1);
        g.put_half(kPad1Pressed, press == pads.end() ? 0 : press->second);
        return g.call(kMainAfterResetCheck, {}, {}, 100000);
    }
    static u32 slot(u32 i) { return kTaskTable + kTaskRecordBytes * i; }

    GameMachine g;
    std::map<u32, u16> pads;  // by frame (1 the first)
    std::vector<Scene> seen;
    std::vector<u32> requests, modules;
    std::map<u8, int> module_frames;
    u32 frame = 0, started_frame = 0, last_frame = 0;
    int module_polls = -1;
};

TEST(FrontEndWalk, FromTheLogoThroughTheTitleAndItsMenuToTheGameScenes)
{
    FrontEnd f(3);
    f.pads = {{3, 0x0040}, {78, 0x0800}, {82, 0x0800}};
    EXPECT_EQ(f.walk(1000), End::Stopped);
    const std::vector<Scene> expected = frames_of<Scene>({
        {2, {3, 1, 0}},   // the logo's set-up frame, a drawn frame
        {4, {1, 0, 0}},   // Cross ends it; the title's loads: the request done in the second frame after its start
        {4, {1, 1, 0}},   // the title screen behind the opening effect
        {1, {1, 1, 1}},   // the module raises the step
        {64, {1, 1, 2}},  // the flash, then the fade
        {2, {1, 1, 3}},   // the wait
        {2, {1, 2, 0}},   // Start: the menu, behind its module's picture
        {2, {1, 2, 1}},
        {4, {1, 3, 4}},   // Start on item 0: the closing effect's four frames
        {1, {4, 0, 0}},   // the leave step takes scene 4
        {1, {0, 0, 0}},   // the hand-over's frame; the next frame enters the game's scene task
    });
    EXPECT_EQ(f.seen.size(), expected.size());
    for (size_t i = 0; i < expected.size() && i < f.seen.size(); ++i)
        ASSERT_EQ(f.seen[i], expected[i]) << "frame " << i + 1 << ": " << int(f.seen[i].scene) << " "
                                          << int(f.seen[i].play) << " " << int(f.seen[i].step);
    EXPECT_EQ(f.modules, std::vector<u32>{0});
    EXPECT_EQ(f.requests, std::vector<u32>{106});
    EXPECT_EQ(first_args(f.g, kBgmPlay), std::vector<u32>{16});
    EXPECT_EQ(f.g.calls_of(kBgmStop).size(), 1u);
    EXPECT_EQ(first_args(f.g, kSfxPlay), (std::vector<u32>{157, 18, 346})) << "the jingle in the fade";
    EXPECT_EQ(effects_started(f.g), (std::vector<u32>{2, 3}));
    // The chain re-armed slot 0, and the next frame's walk started it there.
    EXPECT_EQ(f.g.half(FrontEnd::slot(0) + kTaskState), kTaskRunning);
    EXPECT_EQ(f.g.word(FrontEnd::slot(0) + kTaskEntry), kGameSceneTask);
    EXPECT_EQ(f.g.m.calls_to(kTaskChain).size(), 1u);
    EXPECT_EQ(byte_at(f.g, kStageVars + kResumeFlag), 0);
}

TEST(FrontEndWalk, WithoutAButtonTheTitleTimesOutIntoTheDemoAndTheDemoBackToTheLogo)
{
    FrontEnd f(1);
    EXPECT_EQ(f.walk(3689), End::Stopped);
    const std::vector<Scene> expected = frames_of<Scene>({
        {3, {1, 0, 0}},     // the title's loads
        {4, {1, 1, 0}},
        {1, {1, 1, 1}},
        {64, {1, 1, 2}},
        {1800, {1, 1, 3}},  // the wait, to its timeout
        {4, {1, 3, 2}},     // the closing effect
        {7, {2, 0, 0}},     // the demo's load: the common data, the stage data, the module
        {1801, {2, 1, 0}},  // the demo under its opening effect, then its 1800 frames
        {3, {2, 1, 1}},     // the time is up: the closing effect
        {1, {3, 0, 0}},     // the state back, the logo chosen
        {1, {3, 1, 0}},     // the logo's set-up
    });
    EXPECT_EQ(f.seen.size(), expected.size());
    for (size_t i = 0; i < expected.size() && i < f.seen.size(); ++i)
        ASSERT_EQ(f.seen[i], expected[i]) << "frame " << i + 1 << ": " << int(f.seen[i].scene) << " "
                                          << int(f.seen[i].play) << " " << int(f.seen[i].step);
    EXPECT_EQ(f.modules, (std::vector<u32>{0, 4}));
    EXPECT_EQ(f.requests, (std::vector<u32>{106, 113, 123}));
    EXPECT_EQ(first_args(f.g, kBgmRequest), std::vector<u32>{33});
    EXPECT_EQ(first_args(f.g, kSfxPlay), std::vector<u32>{157}) << "the jingle once";
    EXPECT_EQ(effects_started(f.g), (std::vector<u32>{2, 3, 0, 1}));
    EXPECT_EQ(f.g.calls_of(kDemoPlaybackStep).size(), 1803u) << "a frame from the load's end to the closing effect's end";
    EXPECT_EQ(f.g.calls_of(kDemoStateRestore).size(), 1u);
    EXPECT_EQ(byte_at(f.g, kDemoNumber), 4);
    EXPECT_EQ(f.g.word(kDemoTimer), 0u);
}

} // namespace
