// The mode machine walked in one machine and one run of the frame loop: slot 0 starts on the
// front end's scene task, which the hand-over chains to the game's scene task; slot 2 runs the
// screen-effect task. From the logo (Cross), through the title's loads, its flash and fade,
// the menu (Start, then Start on item 0) and the hand-over, into a new game: the movie, stage
// 0's start with its disc load behind the loading screen, play with the real player on the
// player's test stage (Right held into the lethal column: a life lost, the stage started
// again), the cleared part and the stage finished, then the stage select in progress phase 1
// (the cursor over every position by pad words, both wrap directions, the refused Down onto
// 12), Start on selection 3, whose record is not completed: its intro (the jumps, the flash,
// the fade, the countdown, the closing effect) into the exit, and stage 3's start and load
// into play. The scene bytes, the sub-mode and its step after every frame equal the table
// worked out from the scenes' rules; the disc layer is a recording double, and the files
// asked of it are the ones the scenes name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/player_states_rig.h"
#include "tests/translated_game/stage_select_screen.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kA0 = 4;
constexpr u32 kV = kStageVars;

// The effects' routines and the title's module routine: stand-ins at addresses of their own.
constexpr u32 effect_routine(u32 n)
{
    return 0x80076000 + 0x10 * n;
}
constexpr u32 kTitleModuleFrame = 0x80076100;
// Frames each effect the walk starts draws, the last one reporting its end.
struct EffectLength {
    u32 effect;
    u16 frames;
};
constexpr EffectLength kEffects[] = {{0, 2}, {1, 3}, {2, 3}, {3, 4}, {10, 3}, {11, 72}, {15, 5}};
constexpr u16 kLostEffectFrames = 3, kClearedEffectFrames = 5;
// Where the area set-up leaves the player: 23 frames of walking right short of the lethal column.
constexpr i32 kPlayerX = 470;
// The palette-cycle tables the stage start reads: every sequence begins at the loop mark.
constexpr u32 kCycleSets = 0x80077000;
constexpr u32 kCycleSequences = 0x80077040;
constexpr u32 kCycleEnd = 0x80077080;

constexpr u32 first_request(u32 stage) { return 40 + stage; }
constexpr u32 module_file(u32 module) { return 120 + module; }
constexpr u8 first_music(u32 stage) { return static_cast<u8>(10 + stage); }

constexpr u32 intro_sound(u32 selection) { return 100 + selection; }

u32 slot(u32 i)
{
    return kTaskTable + kTaskRecordBytes * i;
}

// The bytes of the mode machine after a frame, and runs of equal frames.
struct Modes {
    i8 scene, play, step;
    u8 submode, submode_step = 0;
    bool operator==(const Modes&) const = default;
};
std::string text_of(const Modes& m)
{
    return std::to_string(m.scene) + "/" + std::to_string(m.play) + "/" + std::to_string(m.step) + " sub-mode " +
           std::to_string(m.submode) + " step " + std::to_string(m.submode_step);
}
using ModeStretch = Stretch<Modes>;

// A pad word newly pressed on the select screen, and its cursor and return cursor after it.
struct CursorMove {
    u16 pad;
    u8 cursor, cursor_return;
};

// The disc layer's double. A request is done either from the `frames`-th frame after the
// frame it was started in, or on its `polls`-th poll (polls come without a frame passing).
struct DiscRule {
    u32 frames, polls;
};

class ModeMachine {
public:
    ModeMachine() : module_(load_guest_program("play_walk"))
    {
        for (u32 i = 0; i < kTaskSlots; ++i) {
            g.put_half(slot(i) + kTaskState, kTaskFree);
            g.put_word(slot(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        g.put_word(kTaskCurrent, kTaskWalkEnd);
        g.put_half(slot(0) + kTaskState, kTaskStartPending);
        g.put_word(slot(0) + kTaskEntry, kSceneTask);
        lay_front_end();
        lay_game();
        lay_stage();
        lay_disc();
        lay_play();
        // The drawing, the sound and the screens of later areas stand in.
        for (u32 callee : {kBgmPlay, kBgmStop, kSfxPlay, kSfxStopAll, kLayersDefaultSet, kFxRowSpawn,
                           kObjAnimSet, kDrawListsClear, kObjVisibleUpdate, kObjDrawAll, kTileLayersDraw,
                           kScreenObjectsInit, kDemoInit, kDemoPlaybackStep, kDemoStateRestore,
                           kOptionScreen, kOptionScreenOther, kItemFlagsBuild, kFadeReset, kGpuPrint, kMoviePlayWait,
                           kResourceLoadWait, kSceneFrameHook, kFxUpdateAll, kGpuSyncFront, kVsync, kSoftResetCheck,
                           kFrameFinish, kVramUploadQueue, kPause, kStageCompletion, kBetweenStages,
                           kMessageLinesClear, kLayerInit, kPaletteCycleBegin, kSelectModuleSetUp, kPaletteCycleStep,
                           kIntroModuleRoutine, kSequenceRun})
            g.record_calls(callee);
        // The select screen's music takes two frames to start; the stages' music is not waited for.
        g.record_calls(kBgmRequest, 0, 0, [this](CPUState* c) {
            if (c->gpr[kA0] == kSelectMusic) {
                music_frames_ = 2;
                put_byte(g, kBgmLoading, 1);
            }
        });
        // A loading frame advances the byte count by a sector.
        g.record_calls(kScreenObjectsFrame, 0, 0,
                       [this](CPUState*) { g.put_word(kCdBytesLoaded, g.word(kCdBytesLoaded) + kCdSectorBytes); });
        // A frame ends at the palette fade: its bytes kept, the next frame's pad word laid.
        g.record_calls(kPaletteFadeApply, 0, 0, [this](CPUState*) {
            seen.push_back({static_cast<i8>(byte_at(g, kSceneState)), static_cast<i8>(byte_at(g, kSceneSubstate)),
                            static_cast<i8>(byte_at(g, kSceneStep)), byte_at(g, kSubmodeState + kSubmode),
                            byte_at(g, kSubmodeState + kSubmodeStep)});
            cursors.push_back({0, byte_at(g, kSubmodeState + kSubmodeCursor),
                               byte_at(g, kSubmodeState + kSubmodeCursorReturn)});
            if (music_frames_ > 0 && --music_frames_ == 0)
                put_byte(g, kBgmLoading, 0);
            ++frame;
            const auto press = pads.find(frame + 1);
            g.put_half(kPad1Pressed, press == pads.end() ? 0 : press->second);
            g.put_half(kPad1Held, frame + 1 >= held_from && frame + 1 < held_to ? held : 0);
            if (frame == exit_done_after)
                put_byte(g, kExitDoneFlag, 1);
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
        return g.call(kMainAfterResetCheck, {}, {}, 200000);
    }


    GameMachine g;
    std::map<u32, u16> pads;  // newly pressed, by frame (1 the first)
    u16 held = 0;             // held from frame `held_from` to before `held_to`
    u32 held_from = 0, held_to = 0;
    u32 exit_done_after = 0;  // the stage's exit reports done at this frame's end
    std::vector<DiscRule> rules;  // by request in the order started
    std::vector<Modes> seen;
    std::vector<CursorMove> cursors;  // the select screen's cursor and return cursor by frame
    std::vector<u32> asked;           // the numbers of the requests and files asked for
    std::vector<u32> asked_in_frame;  // the frame each was asked in (1 the first)
    u32 frame = 0, last_frame = 0;

private:
    void lay_front_end()
    {
        const u32 scenes[] = {kSceneMovieStep, kSceneFrame, kDemoScene, kLogoScene, kGameHandover};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kSceneStateTable + 4 * i, scenes[i]);
        const u32 titles[] = {kTitleSetup, kTitleScreen, kTitleMenu, kTitleLeave, kTitleOption};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kSceneSubstateTable + 4 * i, titles[i]);
        g.put_word(kPlaySceneTable, kDemoLoad);
        g.put_word(kPlaySceneTable + 4, kDemoWatch);
        put_byte(g, kDemoNumber, 3);
        put_byte(g, kSceneState, 3);
        put_byte(g, kEffectState + kEffectRunning, 0);
        for (const EffectLength& e : kEffects) {
            g.put_word(kEffectTable + 4 * e.effect, effect_routine(e.effect));
            g.record_calls(effect_routine(e.effect), 0, 0, [this, e](CPUState* c) {
                const u16 drawn = static_cast<u16>(g.half(kEffectState + kEffectFrame) + 1);
                g.put_half(kEffectState + kEffectFrame, drawn);
                c->gpr[kV0] = drawn >= e.frames ? 1 : 0;
            });
        }
        // The title's module raises the step once its opening picture is complete: five frames
        // of the title screen at step 0, three of the menu at step 0.
        g.record_calls(kTitleModuleFrame, 0, 0, [this](CPUState*) {
            const u8 play = byte_at(g, kSceneSubstate), step = byte_at(g, kSceneStep);
            if (byte_at(g, kSceneState) == 1 && step == 0 && (play == 1 || play == 2) &&
                ++module_frames_[play] == (play == 1 ? 5 : 3))
                put_byte(g, kSceneStep, 1);
        });
    }

    // The game scene table and the sub-mode table as the image lays them out, the select
    // screen's positions: position p shows selection p (11 the special choice 14).
    void lay_game()
    {
        const u32 handlers[] = {kGameStartScene, kSelectEntryScene, kSelectScene, kStagePlayScene, kStageFinished,
                                kEndingScene,    kStageStart,       kPlayFrame,   kPlayerLostFrame, kPartClearedFrame};
        for (u32 i = 0; i < kGameSceneEntries; ++i)
            g.put_word(kGameSceneTable + 4 * i, handlers[i]);
        const u32 submodes[] = {kStageSelectEntry, kStageSelectCursor, kSubmodeExit,      kSubmodeWaitSwitch, kIntroRun,
                                kInterludeRun,     kSequenceSubmode,   kSwapEntrySubmode, kDelayEntrySubmode};
        for (u32 i = 0; i < kSubmodeCount; ++i)
            g.put_word(kSubmodeTable + 4 * i, submodes[i]);
        const u32 phases[] = {kIntroBegin, kIntroScrollFlash, kIntroFadeSetup, kIntroFinish};
        const u32 interlude[] = {kInterludeClose, kInterludeLoad, kInterludeScroll, kInterludeLeave};
        for (u32 i = 0; i < 4; ++i) {
            g.put_word(kIntroPhaseTable + 4 * i, phases[i]);
            g.put_word(kInterludeTable + 4 * i, interlude[i]);
        }
        for (u32 i = 1; i <= 8; ++i)
            g.put_half(kIntroSoundTable + 2 * i, static_cast<u16>(intro_sound(i)));
        lay_screen(g);
        for (u8 sel = 0; sel < 15; ++sel)
            put_byte(g, kSelectionCursorTable + sel, sel == 14 ? 11 : sel);
        put_byte(g, kBgmLoading, 0);
        // What the front end leaves behind that the new game must reset.
        put_byte(g, kV + kProgressPhase, 5);
        put_byte(g, kV + kLives, 9);
        put_byte(g, kV + kStage, 9);
        put_byte(g, kV + kStagePart, 0);
        put_byte(g, kV + kStageReload, 1);
        put_byte(g, kSubmodeState + kSubmode, 0);
    }

    void lay_stage()
    {
        for (u32 s = 0; s < 14; ++s) {
            g.put_word(kStageFirstRequests + 4 * s, first_request(s));
            g.put_word(kStageSecondRequests + 4 * s, 70 + s);
            put_byte(g, kStageFirstMusic + s, first_music(s));
            put_byte(g, kStageSecondMusic + s, static_cast<u8>(30 + s));
            g.put_word(kPaletteCycleTables + 4 * s, kCycleSets);
        }
        g.put_word(kCycleSets, kCycleSequences);
        for (u32 n = 0; n < 4; ++n)
            g.put_word(kCycleSequences + 4 * n, kCycleEnd);
        put_byte(g, kCycleEnd, kCycleLoopMark);
        put_byte(g, kV + kStagePaletteCycleSet, 0);
        // The modules: the title's is module 0, the stage's module 1 (stage 0's).
        for (u32 m = 0; m < kModules; ++m) {
            g.put_word(kModuleFiles + 4 * m, module_file(m));
            g.put_word(kModuleEntries + 4 * m, m == 0 ? kTitleModuleFrame : 0x801D8000 + 0x100 * m);
        for (u32 m = 1; m < kModules; ++m)
            g.put_word(kModuleEntries + 4 * m, module_.symbol("module_frame"));
        }
        put_byte(g, kModuleCurrent, 7);
        put_byte(g, kSpawnList + kSpawnAllocator, kSpawnListEnd);
        g.put_word(kCdBytesLoaded, 0);
    }

    void lay_disc()
    {
        auto begin = [this](u32 number) {
            asked.push_back(number);
            asked_in_frame.push_back(frame + 1);
            const DiscRule rule = started_ < rules.size() ? rules[started_] : DiscRule{0, 1};
            ++started_;
            done_from_ = rule.frames ? frame + rule.frames : 0;
            polls_left_ = rule.frames ? 0 : rule.polls;
        };
        g.record_calls(kCdRequestStart, 0, 0, [begin](CPUState* c) { begin(c->gpr[kA0]); });
        g.record_calls(kCdFileLoad, 0, 0, [begin](CPUState* c) { begin(c->gpr[kA0]); });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* c) {
            if (done_from_)
                c->gpr[kV0] = frame >= done_from_ ? 1 : 0;
            else
                c->gpr[kV0] = polls_left_ > 0 && --polls_left_ == 0 ? 1 : 0;
        });
    }

    // Play on the player's test stage: stage 0's module frame runs the real player's update
    // and map collision; the area set-up puts the player on the floor.
    void lay_play()
    {
        dirty_ram_mark_executable_range(module_.text & kRamMask, module_.size);
        g.put_word(module_.symbol("player_update"), kPlayerUpdate);
        g.put_word(module_.symbol("map_collide"), kObjMapCollide);
        g.put_word(module_.symbol("player_record"), kPlayerRecord);
        g.put_word(module_.symbol("frames_run"), 0);
        put_player_stage(g);
        put_player_tables(g);
        put_substate_tables(g);
        put_exit_steps(g);
        g.put_word(kRngState, 0);
        for (u32 stage = 0; stage < 14; ++stage)  // every stage on the test stage's water line
            g.put_half(kStageYLines + 4 * stage, static_cast<u16>(kStageSurfaceLine));
        // The stage start restores the tiles and the palette from their loaded copies.
        g.put_bytes(kLoadedTileBlocks, g.bytes(kBlockStore, kTileBlocksBytes));
        g.put_bytes(kLoadedPalette, g.bytes(kPaletteSource, kSourcePaletteBytes));
        g.record_calls(kAreaSetup, 0, 0, [this](CPUState*) {
            put_player_standing(g, kPlayerX);
            put_byte(g, kExitDoneFlag, 0);
        });
    }

    GuestProgram module_;
    std::map<u8, int> module_frames_;
    size_t started_ = 0;
    u32 music_frames_ = 0;
    u32 done_from_ = 0, polls_left_ = 0;
};

TEST(ModeMachineWalk, FromTheLogoThroughANewGameALostLifeTheClearedPartAndTheSelectIntoTheNextStage)
{
    ModeMachine w;
    // Cross on the logo; Start on the title's wait; Start on the menu's item 0.
    w.pads = {{3, 0x0040}, {78, 0x0800}, {82, 0x0800}};
    // The title's module done on its third poll, its request from the second frame after its
    // start; the stage's shared request after two pending polls, the stage's file after one,
    // the stage's module at once.
    // The select screen's module and request one frame each; stage 9's files at once.
    w.rules = {{0, 3}, {2, 0}, {0, 3}, {0, 2}, {0, 1}, {0, 2}, {0, 2}, {0, 1}, {0, 1}, {0, 1}};
    const std::vector<ModeStretch> front_end = {
        {2, {3, 1, 0, 0}},   // the logo's set-up frame, a drawn frame
        {4, {1, 0, 0, 0}},   // Cross ends it; the title's loads
        {4, {1, 1, 0, 0}},   // the title screen behind the opening effect
        {1, {1, 1, 1, 0}},   // the module raises the step
        {64, {1, 1, 2, 0}},  // the flash, then the fade
        {2, {1, 1, 3, 0}},   // the wait
        {2, {1, 2, 0, 0}},   // Start: the menu, behind its module's picture
        {2, {1, 2, 1, 0}},
        {4, {1, 3, 4, 0}},   // Start on item 0: the closing effect's four frames
        {1, {4, 0, 0, 0}},   // the leave step takes scene 4
        {1, {0, 0, 0, 0}},   // the hand-over's frame: slot 0 chained to the game's scene task
    };
    const std::vector<ModeStretch> new_game = {
        {1, {1, 0, 0, 0}},  // game scene 0: a new game; on to 1
        {1, {2, 0, 0, 0}},  // game scene 1
        {1, {3, 0, 0, 0}},  // game scene 2 in phase 0: stage 0, the start prepared
        {5, {3, 1, 0, 0}},  // the stage start: two frames on 113, one on the stage's file, one more,
                            // the module at once; then effect 0 in slot 2
    };
    // Right held from the first play frame: the lethal column reached on the 23rd walking
    // frame, the life lost on the 24th, the record out of use (the lost scene chosen) on the
    // 25th; 119 frames of the wait, effect 1 started in the 120th and drawn while it runs,
    // then the part left: the stage start again, without a load, and back in play.
    const std::vector<ModeStretch> lost = {
        {24, {3, 1, 0, 0}},
        {1, {3, 2, 0, 0}},
        {119, {3, 2, 0, 0}},
        {kLostEffectFrames, {3, 2, 1, 0}},
        {1, {3, 0, 0, 0}},
        {1, {3, 1, 0, 0}},
    };
    // Nothing held; the exit reports done at the end of the fifth frame after the restart:
    // the cleared part, effect 15 while it runs, the stage finished, the stage select.
    const std::vector<ModeStretch> cleared = {
        {5, {3, 1, 0, 0}},
        {1, {3, 3, 0, 0}},
        {kClearedEffectFrames, {3, 3, 1, 0}},
        {1, {4, 0, 0, 0}},
        {1, {2, 0, 0, 0}},
    };
    // The stage select: the entry's module, request 114, a loading frame and the music's two;
    // the screen built behind effect 10 (three frames); the cursor over every position, past
    // both ends of rows and columns (in progress phase 1 Down onto 12 is refused: 12 and 13
    // are reached by Up from 0), back on position 3; Start on selection 3, whose stage record
    // is not completed: its intro after 48 frames.
    const u16 R = kPadRight, L = kPadLeft, U = kPadUp, D = kPadDown;
    const std::vector<CursorMove> moves = {
        {R, 1, 0},   {R, 2, 1},   {R, 3, 2},   {R, 0, 3},   {L, 3, 0},   {D, 7, 3},   {L, 6, 7},  {L, 5, 6},
        {L, 4, 5},   {L, 7, 4},   {R, 4, 7},   {D, 8, 4},   {R, 9, 8},   {R, 10, 9},  {R, 11, 10}, {R, 8, 11},
        {L, 11, 8},  {L, 10, 11}, {L, 9, 10},  {L, 8, 9},   {D, 8, 9},   {U, 4, 8},   {U, 0, 4},  {U, 12, 0},
        {R, 13, 12}, {R, 12, 13}, {L, 13, 12}, {U, 12, 13}, {D, 0, 12},  {U, 12, 0},  {U, 0, 12}, {R, 1, 0},
        {R, 2, 1},   {R, 3, 2},
    };
    const size_t refused = 1;  // the one Down onto 12: no change, no sound
    const std::vector<ModeStretch> select = {
        {5, {2, 0, 0, 0}},
        {3, {2, 0, 0, 3}},
        {1, {2, 0, 0, 1}},
        {static_cast<u32>(moves.size()), {2, 0, 0, 1}},
        {1 + 48, {2, 0, 0, 3}},
        {1, {2, 0, 0, 4}},
    };
    // The intro: phase 0 in its first frame, the jumps to its 25th, the flash to its 32nd,
    // phase 2 in the 33rd, phase 3 from the 34th (the fade, the countdown to the 449th, effect
    // 11's 72 frames) and the way out to sub-mode 2 in the 521st; in the 522nd sub-mode 2's
    // exit finds the effect idle: stage 3 chosen, scene 3. Its start with the load done at
    // once, then play.
    const std::vector<ModeStretch> intro = {
        {31, {2, 0, 0, 4, 1}},
        {1, {2, 0, 0, 4, 2}},
        {488, {2, 0, 0, 4, 3}},
        {1, {2, 0, 0, 2, 1}},
        {1, {3, 0, 0, 0}},
        {3, {3, 1, 0, 0}},
    };
    const u32 handover = static_cast<u32>(frames_of(front_end).size());
    const u32 first_play = handover + static_cast<u32>(frames_of(new_game).size()) + 1;
    const u32 restart = first_play + static_cast<u32>(frames_of(lost).size()) - 1;
    w.held = kPadRight;
    w.held_from = first_play;
    w.held_to = restart;
    w.exit_done_after = restart + 5;
    const u32 select_start = restart + static_cast<u32>(frames_of(cleared).size());  // the frame before it
    const u32 first_move = select_start + 10;
    for (size_t i = 0; i < moves.size(); ++i)
        w.pads[first_move + static_cast<u32>(i)] = moves[i].pad;
    w.pads[first_move + static_cast<u32>(moves.size())] = 0x0800;
    std::vector<ModeStretch> all;
    for (const auto* part : {&front_end, &new_game, &lost, &cleared, &select, &intro})
        all.insert(all.end(), part->begin(), part->end());
    const std::vector<Modes> want = frames_of(all);
    ASSERT_EQ(w.walk(static_cast<u32>(want.size())), End::Stopped) << "the walk went on to its last frame";
    ASSERT_EQ(w.seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(w.seen[i], want[i]) << "frame " << i + 1 << ": " << text_of(w.seen[i]) << ", the table's "
                                      << text_of(want[i]);

    for (size_t i = 0; i < moves.size(); ++i) {
        const CursorMove& seen = w.cursors[first_move - 1 + i];
        EXPECT_EQ(seen.cursor, moves[i].cursor) << "move " << i;
        EXPECT_EQ(seen.cursor_return, moves[i].cursor_return) << "move " << i;
    }

    // The files: module 0 and the title's request, then the common request, stage 0's first
    // part and module 1, each in the frame the stage start reaches it; nothing for the restart;
    // the select screen's module 0 and request; the common request, stage 3's first part and
    // its module, 4.
    EXPECT_EQ(w.asked, (std::vector<u32>{module_file(0), 106, kCommonRequest, first_request(0), module_file(1),
                                         module_file(0), kSelectRequest, kCommonRequest, first_request(3),
                                         module_file(4)}));
    ASSERT_EQ(w.asked_in_frame.size(), 10u);
    EXPECT_EQ(w.asked_in_frame[2], handover + 4);
    EXPECT_EQ(w.asked_in_frame[3], handover + 6);
    EXPECT_EQ(w.asked_in_frame[4], handover + 8);
    EXPECT_EQ(first_args(w.g, kBgmPlay), std::vector<u32>{16});
    EXPECT_EQ(first_args(w.g, kBgmRequest), (std::vector<u32>{first_music(0), first_music(0), kSelectMusic, kIntroMusic, first_music(3)}));
    std::vector<u32> sounds = {157, 18, 346, kPlayerDefeatSound};  // the jingle, then the defeat
    sounds.insert(sounds.end(), moves.size() - refused, kSfxCursorMoved);
    sounds.push_back(kSfxConfirm);
    sounds.push_back(intro_sound(3));
    EXPECT_EQ(first_args(w.g, kSfxPlay), sounds);
    EXPECT_EQ(effects_started(w.g), (std::vector<u32>{2, 3, 0, 1, 0, 15, kSelectOpenEffect, 11, 0}));
    EXPECT_EQ(first_args(w.g, kMoviePlayWait), std::vector<u32>{kNewGameMovie});
    EXPECT_EQ(w.g.m.calls_to(kTaskChain).size(), 1u);
    EXPECT_EQ(w.g.word(slot(0) + kTaskEntry), kGameSceneTask);
    EXPECT_EQ(w.g.m.calls_to(kStageStart).size(), 3u);
    EXPECT_EQ(w.g.calls_of(kBgmStop).size(), 3u) << "the title's music, the loss, the cleared part";
    // The new game's stage variables after a life lost, stage 0 finished and stage 3 chosen.
    EXPECT_EQ(byte_at(w.g, kV + kResumeFlag), 0);
    EXPECT_EQ(byte_at(w.g, kV + kProgressPhase), 1);
    EXPECT_EQ(byte_at(w.g, kV + kStage), 3);
    EXPECT_EQ(byte_at(w.g, kV + kLives), kNewGameLives - 1);
    EXPECT_EQ(byte_at(w.g, kModuleCurrent), 4);
}

} // namespace
