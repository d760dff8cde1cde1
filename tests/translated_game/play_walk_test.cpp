// The play scenes walked frame by frame with the real player on the player's test stage: the
// stage module's frame (guest/play_walk.c, interpreted) runs the player's update and map
// collision inside the play frame's tail, the pad words come from the pad layer's word through
// the real button mapping, and each frame the test calls the handler that `scene_id` and
// `play_scene_id` name, as the game scene task does, then lets the transition of slot 2 run
// (the test's model of the effect task: running from the frame it is started for kEffectFrames
// frames). A walk into the lethal tile loses the player: the lost scene, a life taken and the
// part started again, then with no life left the game over; the exit clears the part: the
// stage is finished and recorded, then the stage select or, after stage 13, the ending; a
// behaviour's exit with bit 7 goes on to the second part. The scene bytes and the stage
// variables of every frame are held to a table worked out from the scenes' descriptions and
// the player's figures (the lethal column reached on the 23rd walking frame, the life lost
// on the 24th, the record out of use on the 25th; the exit done flag on the 55th frame
// after the exit begins).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/player_states_rig.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kP = kPlayerRecord;
constexpr u32 kStageStart = 0x80100C34;  // play scene 0: another area's routine, stood in
constexpr u32 kEffectFrames = 6;         // the stand-in transition's length

// The stage variables +0..+8: phase, count, stage, resume, lives, area, entry mark, reload, part.
struct Vars {
    u8 phase = 1, count = 0, stage = 4, resume = 0, lives = 1, area = 2, mark = 7, reload = 0, part = 0;
    std::string bytes() const
    {
        return std::string{static_cast<char>(phase), static_cast<char>(count), static_cast<char>(stage),
                           static_cast<char>(resume), static_cast<char>(lives), static_cast<char>(area),
                           static_cast<char>(mark),  static_cast<char>(reload), static_cast<char>(part)};
    }
};

// What a frame leaves: the scene bytes and the stage variables.
struct Frame {
    i8 scene, play, step;
    std::string vars;
    bool operator==(const Frame&) const = default;
};
std::string text_of(const Frame& f)
{
    std::string v;
    for (char c : f.vars)
        v += " " + std::to_string(static_cast<u8>(c));
    return std::to_string(f.scene) + "/" + std::to_string(f.play) + "/" + std::to_string(f.step) + " vars" + v;
}

// A run of frames that leave the same.
struct FrameRun {
    u32 frames;
    i8 scene, play, step;
    Vars vars;
};
std::vector<Frame> frames_of(const std::vector<FrameRun>& runs)
{
    std::vector<Frame> out;
    for (const FrameRun& r : runs)
        out.insert(out.end(), r.frames, Frame{r.scene, r.play, r.step, r.vars.bytes()});
    return out;
}

class PlayWalk : public testing::Test {
protected:
    PlayWalk() : module_(load_guest_program("play_walk"))
    {
        dirty_ram_mark_executable_range(module_.text & kRamMask, module_.size);
        g.put_word(module_.symbol("player_update"), kPlayerUpdate);
        g.put_word(module_.symbol("map_collide"), kObjMapCollide);
        g.put_word(module_.symbol("player_record"), kP);
        g.put_word(module_.symbol("frames_run"), 0);
        g.put_word(kModuleEntry, module_.symbol("module_frame"));
        put_player_stage(g);
        put_player_tables(g);
        put_substate_tables(g);
        put_exit_steps(g);
        g.put_word(kRngState, 0);
        // The spawn table holds nothing: its first entry is the end mark.
        put_byte(g, kSpawnList + kSpawnAllocator, kSpawnListEnd);
        // The drawing, the sound and the screens of later areas stand in.
        for (u32 a : {kObjDrawAll, kTileLayersDraw, kFrameFinish, kVramUploadQueue, kBgmStop, kSfxStopAll, kEffectStart,
                      kPause, kFadeReset, kStageCompletion, kBetweenStages, kMoviePlayWait})
            g.record_calls(a);
        // The stage start puts the player back on the floor and goes on to play.
        g.record_calls(kStageStart, 0, 0, [this](CPUState*) {
            put_player_standing(g, x0_);
            put_byte(g, kExitDoneFlag, 0);
            put_byte(g, kSceneSubstate, 1);
        });
        // The game over: two lives, the stage select chosen, the play scene bytes cleared.
        g.record_calls(kGameOver, 0, 0, [this](CPUState*) {
            put_byte(g, kStageVars + kLives, 2);
            put_byte(g, kSceneState, 2);
            put_byte(g, kSceneSubstate, 0);
            put_byte(g, kSceneStep, 0);
            put_byte(g, kPendingSceneId, 0);
        });
        g.record_calls(kEndingSequence, 0, 0, [this](CPUState*) { g.m.stop(); });
    }

    void start(i32 x0, const Vars& vars)
    {
        x0_ = x0;
        put_player_standing(g, x0_);
        g.put_bytes(kStageVars, vars.bytes());
        put_byte(g, kSceneState, 3);
        put_byte(g, kSceneSubstate, 1);
        put_byte(g, kSceneStep, 0);
        put_byte(g, kExitDoneFlag, 0);
        put_byte(g, kEffectState + kEffectRunning, 0);
        for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
            put_byte(g, layer + kLayerEnable, 1);
    }

    // One frame: the pad layer's word, the handler of the scene, then slot 2's transition.
    // False when the handler did not return (the ending's sequence).
    bool frame(u16 pad)
    {
        g.put_half(kPad1Held, pad);
        const i8 scene = static_cast<i8>(byte_at(g, kSceneState));
        const i8 play = static_cast<i8>(byte_at(g, kSceneSubstate));
        u32 handler = 0;
        if (scene == 3) {
            const u32 plays[] = {kStageStart, kPlayFrame, kPlayerLostFrame, kPartClearedFrame};
            handler = plays[play];
        } else {
            handler = scene == 4 ? kStageFinished : kEndingScene;
        }
        const size_t effects = g.calls_of(kEffectStart).size();
        if (g.call(handler) != End::Returned)
            return false;
        if (g.calls_of(kEffectStart).size() > effects) {
            put_byte(g, kEffectState + kEffectRunning, 1);
            effect_frames_ = 1;
        } else if (byte_at(g, kEffectState + kEffectRunning) != 0 && ++effect_frames_ == kEffectFrames) {
            put_byte(g, kEffectState + kEffectRunning, 0);
        }
        seen.push_back({static_cast<i8>(byte_at(g, kSceneState)), static_cast<i8>(byte_at(g, kSceneSubstate)),
                        static_cast<i8>(byte_at(g, kSceneStep)), g.bytes(kStageVars, 9)});
        return true;
    }

    void walk_to_stage_end(const Vars& before, const Vars& after, i8 next);

    void expect_frames(const std::vector<FrameRun>& runs)
    {
        const std::vector<Frame> want = frames_of(runs);
        ASSERT_EQ(seen.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(seen[i], want[i]) << "frame " << i + 1 << ": " << text_of(seen[i]) << ", the table's "
                                        << text_of(want[i]);
    }

    GameMachine g;
    std::vector<Frame> seen;

private:
    GuestProgram module_;
    i32 x0_ = 0;
    u32 effect_frames_ = 0;
};

// Walking right from 470 into the lethal column, twice, with one life in reserve.
TEST_F(PlayWalk, TheLostPlayerCostsALifeThenTheGame)
{
    const Vars v;  // stage 4, one life left, area 2, entry mark 7
    Vars restart = v;
    restart.lives = 0, restart.mark = 0, restart.reload = 0;
    Vars over = restart;
    over.lives = 2;
    // One loss: 24 frames of play, the record out of use in the 25th (the lost scene chosen
    // in it), 119 frames of the wait, effect 1 started in the 120th, drawn while it runs,
    // then the part left without a frame.
    const auto loss = [](const Vars& before, const Vars& after) {
        return std::vector<FrameRun>{{24, 3, 1, 0, before},
                                {1, 3, 2, 0, before},
                                {119, 3, 2, 0, before},
                                {kEffectFrames, 3, 2, 1, before},
                                {1, after.lives == 2 ? i8{2} : i8{3}, 0, 0, after}};
    };
    std::vector<FrameRun> runs = loss(v, restart);
    runs.push_back({1, 3, 1, 0, restart});  // the stage start: back in play
    for (const FrameRun& r : loss(restart, over))
        runs.push_back(r);

    start(470, v);
    for (size_t i = 0; i < frames_of(runs).size(); ++i)
        ASSERT_TRUE(frame(kPadRight)) << "frame " << i + 1;
    expect_frames(runs);
    EXPECT_EQ(g.calls_of(kStageStart).size(), 1u);
    EXPECT_EQ(g.calls_of(kGameOver).size(), 1u);
    EXPECT_EQ(g.calls_of(kBgmStop).size(), 2u) << "once a loss";
    EXPECT_EQ(g.calls_of(kSfxStopAll).size(), 2u);
    ASSERT_EQ(g.calls_of(kEffectStart).size(), 2u);
    for (const auto& call : g.calls_of(kEffectStart))
        EXPECT_EQ(call.a[0], 1u) << "effect 1";
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), 0) << "no layer drawn until the area is set up again";
}

// The exit from x 220 with the camera at 100 (the stage's award already held, so none is
// given): the exit begins after the first frame and sets the done flag in the 55th frame
// after; the cleared part, then the stage finished choosing `next` with the stage variables
// `after`.
void PlayWalk::walk_to_stage_end(const Vars& before, const Vars& after, i8 next)
{
    for (u32 s = 1; s <= 8; ++s)
        put_byte(g, kStageRecordIndex + s, static_cast<u8>(s + 1));
    for (u32 k = 0; k < 16; ++k)
        put_byte(g, kVariantRecords + kVariantRecordBytes * k, k >= 2 && k <= 4 ? 1 : 0);
    if (before.stage >= 1 && before.stage <= 8)  // the award table covers stages 1-8
        put_byte(g, kStageVariantAwards + before.stage - 1, 2);
    g.put_half(kLayerRecord0 + kLayerX, 100);
    g.put_half(kLayerRecord0 + kLayerY, kStageCameraY);
    start(220, before);
    ASSERT_TRUE(frame(0));
    ASSERT_EQ(g.call(kPlayerToState4), End::Returned) << "the stage's exit begins";
    for (int i = 0; i < 55; ++i)
        ASSERT_TRUE(frame(0)) << i;
    for (u32 i = 0; i < 1 + kEffectFrames; ++i)
        ASSERT_TRUE(frame(0)) << i;
    ASSERT_TRUE(frame(0)) << "the stage finished";
    expect_frames({{55, 3, 1, 0, before},
                   {1, 3, 3, 0, before},
                   {kEffectFrames, 3, 3, 1, before},
                   {1, 4, 0, 0, before},
                   {1, next, 0, 0, after}});
    EXPECT_EQ(byte_at(g, kExitDoneFlag), 1);
    EXPECT_EQ(g.calls_of(kBetweenStages).size(), next == 2 ? 1u : 0u);
    for (const auto& call : g.calls_of(kEffectStart))
        EXPECT_EQ(call.a[0], 15u) << "effect 15";
}

// Stage 4 completes records 2-5 in phase 1: recorded after its completion sequence, phase 2,
// the stage select.
TEST_F(PlayWalk, TheClearedPartFinishesTheStageThenTheSelect)
{
    const Vars fourth;
    Vars after = fourth;
    after.phase = 2;
    walk_to_stage_end(fourth, after, 2);
    EXPECT_EQ(byte_at(g, kVariantRecords + kVariantRecordBytes * 5), 1);
    ASSERT_EQ(g.calls_of(kStageCompletion).size(), 1u);
    EXPECT_EQ(g.calls_of(kStageCompletion)[0].a[0], 3u);
}

// Stage 13: counted, then the ending, whose sequence does not come back.
TEST_F(PlayWalk, TheClearedLastStageLeadsToTheEnding)
{
    Vars last;
    last.stage = 13;
    Vars after = last;
    after.count = 1;
    walk_to_stage_end(last, after, 5);
    EXPECT_FALSE(frame(0)) << "the ending's sequence does not come back";
    ASSERT_EQ(g.calls_of(kMoviePlayWait).size(), 1u);
    EXPECT_EQ(g.calls_of(kMoviePlayWait)[0].a[0], 7u) << "movie 7";
    EXPECT_EQ(g.calls_of(kEndingSequence).size(), 1u);
}

// A behaviour's exit with bit 7 in the 10th frame: the second part is loaded from its area.
TEST_F(PlayWalk, AnExitWithBit7GoesOnToTheSecondPart)
{
    const Vars v;
    put_byte(g, kSecondPartAreas + v.stage, 5);
    Vars second = v;
    second.mark = 0, second.reload = 1, second.part = 1, second.area = 5;
    start(100, v);
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(frame(0));
    put_byte(g, kExitDoneFlag, 0x80);
    for (u32 i = 0; i < 1 + 1 + kEffectFrames + 1 + 1; ++i)
        ASSERT_TRUE(frame(0)) << i;
    expect_frames({{9, 3, 1, 0, v},
                   {1, 3, 3, 0, v},
                   {kEffectFrames, 3, 3, 1, v},
                   {1, 3, 0, 0, second},
                   {1, 3, 1, 0, second},
                   {1, 3, 1, 0, second}});
    for (const auto& call : g.calls_of(kEffectStart))
        EXPECT_EQ(call.a[0], 15u) << "effect 15";
}

} // namespace
