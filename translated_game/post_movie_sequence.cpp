// The sequence after the ending movie: its runner (the state's handler once a frame, the skip
// to the closing state, layer 2's creep, the frame's drawing and count, a frame's sleep; it
// never returns), its set-up, the three timed shows the loaded module presents, the waits
// between them, and the closing state that resets the saved progress and hands the task to
// the top-level sequence. Also the effect placement the shows use and the progress reset.
// The handlers keep the record in s0 (state 5 and state 8 in a0).
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/disc_load_steps.h"
#include "translated_game/entry_copy_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/metered_object_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {
// The enable byte of each of the three tile layer records, written by the handlers as 0 or 1. A
// switch touches this byte alone, so a layer keeps its x and y while it is off.
constexpr u32 kLayer0Enable = kLayerRecord0 + kLayerEnable;
constexpr u32 kLayer1Enable = kLayerRecord1 + kLayerEnable;
constexpr u32 kLayer2Enable = kLayerRecord2 + kLayerEnable;
}  // namespace

// The runner: the handler is called before the skip test, so a skip shows with the next
// frame's handler. State 7 lets the skip through only once its phase is 1 and the mode task
// idle; state 6 is never restarted by it.
GAME_ROUTINE(kEndingSequence, 66, kEndingLoop, kEndingAfterHandler, not_taken(0x80121D1C), not_taken(0x80121D2C),
             not_taken(0x80121D38), not_taken(0x80121D48), label(0x80121D58), label(0x80121D64), 0x80121DA4,
             0x80121DAC, 0x80121DB4, 0x80121DBC, kEndingAfterSleep)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = kPostMovieSeq;
        // State 0 is the set-up, which tests no phase, so the state byte is the one field that has
        // to be cleared before the loop starts. The set-up clears the phase, flag, timer and both
        // counters itself.
        STORE8(r[S0] + kPmState, 0);
    RESUME(kEndingLoop)
        r[V0] = LOAD8U(r[S0] + kPmState);
        RUN(3);
        // The state byte indexes a table of 4-byte routine addresses, so state 7 is read from
        // offset 28. The states stored in this sequence run from 0 to 8, and each needs its entry
        // in the table.
        r[V0] = LOAD32(kPostMovieHandlers + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], kEndingAfterHandler);
    RESUME(kEndingAfterHandler)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kPmSkipButtons) == 0, 0x80121D64);
    NOT_TAKEN(0x80121D1C)
        r[V1] = LOAD8U(r[S0] + kPmState);
        RUN(3);
        // The state is read after the handler ran, so this sees a change the handler has just
        // made. A skip during state 6 would put its phase back to 0 and start game mode 3 again,
        // and repeated presses would hold off the end.
        GOTO_IF(r[V1] == kPmStateEnd, 0x80121D64);
    NOT_TAKEN(0x80121D2C)
        RUN(3);
        GOTO_IF(r[V1] != kPmStateMusicWait, 0x80121D58);
    NOT_TAKEN(0x80121D38)
        r[V0] = LOAD8U(r[S0] + kPmPhase);
        RUN(3);
        // Phase 0 of state 7 means the CD audio bit has not been seen yet. The set-up leaves the
        // record in just this condition, so a button pressed on the set-up frame does not skip.
        GOTO_IF(r[V0] == 0, 0x80121D64);
    NOT_TAKEN(0x80121D48)
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80121D64);
    LABEL(0x80121D58)
        RUN(1);
        // State and phase change together: the closing handler starts its mode from phase 0 and
        // with a leftover phase of 1 would go straight to the test for the mode having finished.
        // The timer and flag may keep old values, as that handler reads neither.
        STORE8(r[S0] + kPmState, kPmStateEnd);
        STORE8(r[S0] + kPmPhase, 0);
    // Layer 2 creeps a pixel every second frame, switched on or not; x wraps at 256.
    LABEL(0x80121D64)
        r[V1] = LOAD16U(kLayerRecord2 + kLayer2Step);
        r[V0] = LOAD16U(kLayerRecord2 + kLayerX);
        RUN(9);
        // The step flips between 0 and 1 and is itself the amount added to x. From step 0 and x
        // 255 one frame gives step 1 and x 0, and the next gives step 0 and x still 0.
        r[V1] ^= 1;
        r[V0] = (r[V0] + r[V1]) & 0xFF;
        RUN(1);
        STORE16(kLayerRecord2 + kLayer2Step, r[V1]);
        STORE16(kLayerRecord2 + kLayerX, r[V0]);
        RUN(2);
        CALL(kDrawListsClear, 0x80121DA4);
    RESUME(0x80121DA4)
        RUN(2);
        CALL(kFxUpdateAll, 0x80121DAC);
    RESUME(0x80121DAC)
        RUN(2);
        CALL(kObjDrawAll, 0x80121DB4);
    RESUME(0x80121DB4)
        RUN(2);
        CALL(kTileLayersDraw, 0x80121DBC);
    RESUME(0x80121DBC)
        r[V0] = LOAD16U(r[S0] + kPmFrames);
        RUN(2);
        // The count is kept in 16 bits and goes from 65535 to 0. The set-up zeroes it inside its
        // handler, so it stands at 1 when the set-up's frame ends; frames slept inside the
        // set-up's own wait are not counted.
        STORE16(r[S0] + kPmFrames, r[V0] + 1);
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kEndingAfterSleep);
    RESUME(kEndingAfterSleep)
        RUN(2);
        // No frame close matches the one opened at the top, because the loop has no way out. The
        // task leaves this routine through the task chain call at the end of the closing state.
        GOTO(kEndingLoop);
    ROUTINE_END
}

// State 0: code module 0 waited for without a frame's sleep, request 104 waited for a frame at
// a time with nothing drawn; the back colour cleared, tile blocks and palette in place, pools
// and layers reset with every layer off, CD audio started; then state 7.
GAME_ROUTINE(kPostMovieSetup, 96, 0x80121E2C, 0x80121E34, not_taken(0x80121E3C), 0x80121E44, 0x80121E4C,
             not_taken(0x80121E54), 0x80121E5C, label(0x80121E64), 0x80121E94, 0x80121EAC, 0x80121EBC, 0x80121ED4,
             0x80121EEC, 0x80121EFC, 0x80121F0C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        CD_TITLE_TABLES();
        MODULE0_LOAD_AND_WAIT(0x80121E2C, 0x80121E34, 0x80121E3C)
        RUN(2);
        r[A0] = kEndingRequest;
        CALL(kCdRequestStart, 0x80121E44);
    RESUME(0x80121E44)
        RUN(2);
        CALL(kCdRequestDone, 0x80121E4C);
    RESUME(0x80121E4C)
        RUN(2);
        // The request is polled before the sleep, so one that is already done costs no frame.
        // While it is pending the set-up sleeps here without going back to the runner, so the
        // runner's skip test, drawing and frame count stand still too.
        GOTO_IF(r[V0] != 0, 0x80121E64);
    NOT_TAKEN(0x80121E54)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121E5C);
    RESUME(0x80121E5C)
        RUN(2);
        GOTO(0x80121E44);
    LABEL(0x80121E64)
        RUN(1);
        STORE8(kBackGreen, 0);
        RUN(1);
        STORE8(kBackBlue, 0);
        RUN(1);
        STORE8(kBackRed, 0);
        WORD_COPY(kBlockStore, kLoadedTileBlocks, kTileBlocksBytes, 0x80121E94)
        WORD_COPY(kPaletteSource, kLoadedPalette, kSourcePaletteBytes, 0x80121EAC)
        RUN(1);
        // The palette is marked as changed after the new colours have been copied, so the mark
        // does not stand over a half-copied palette.
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kObjPoolsReset, 0x80121EBC);
    RESUME(0x80121EBC)
        STORE16(kObjViewY, 0);
        STORE16(kObjViewX, 0);
        RUN(4);
        r[A0] = kLayerRecord0;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x80121ED4);
    RESUME(0x80121ED4)
        RUN(1);
        // The reset of layer 0 is followed by switching it off at once, while layers 1 and 2 are
        // switched off further down. All three enable bytes are written there again, so the set-up
        // ends with every layer off whatever the resets left in them.
        STORE8(kLayer0Enable, 0);
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x80121EEC);
    RESUME(0x80121EEC)
        RUN(4);
        r[A0] = kLayerRecord2;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x80121EFC);
    RESUME(0x80121EFC)
        RUN(1);
        // State 7 waits for a bit of this byte, so it is cleared before the audio is started. A
        // bit left over from earlier playing would let state 7 go on at once, and clearing it
        // after the call could wipe out what the call had set.
        STORE8(kCdAudioState, 0);
        RUN(2);
        r[A0] = kEndingMusicVolume;
        CALL(kCdAudioPlay, 0x80121F0C);
    RESUME(0x80121F0C)
        RUN(13);
        STORE16(r[S0] + kPmFrames, 0);
        STORE16(r[S0] + kPmTimer, 0);
        STORE16(r[S0] + kPmSteps, 0);
        STORE8(kLayer0Enable, 0);
        STORE8(kLayer1Enable, 0);
        STORE8(kLayer2Enable, 0);
        RUN(1);
        // The following state is stored with phase 0, so its handler opens from the start on the
        // next frame. The handlers rely on this pairing at each change of state, since the phase
        // is one byte shared by all of them.
        STORE8(r[S0] + kPmState, kPmStateMusicWait);
        STORE8(r[S0] + kPmPhase, 0);
        STORE8(r[S0] + kPmFlag, 0);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The handlers' opening: the record kept in s0; phase 0 goes on below, a later phase at `running`.
#define RECORD_PHASE_TEST(running)                                                                             \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(1);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    r[V0] = LOAD8U(r[S0] + kPmPhase);                                                                          \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] != 0, running)

// The timer counted down a frame; v0 its new value.
#define SHOW_TIMER_DOWN(runs)                                                                                  \
    r[V0] = LOAD16U(r[S0] + kPmTimer);                                                                         \
    RUN(runs);                                                                                                 \
    r[V0] = (r[V0] - 1) & 0xFFFF;                                                                              \
    STORE16(r[S0] + kPmTimer, r[V0])

// `show_step` + 1 and the module's show entry, back at `back`.
#define SHOW_NEXT_STEP(back)                                                                                   \
    r[V0] = LOAD8U(kFollowerPermission);                                                                       \
    RUN(2);                                                                                                    \
    STORE8(kFollowerPermission, (r[V0] + 1) & 0xFF);                                                           \
    RUN(2);                                                                                                    \
    CALL(kModuleShow, back)

// State 1: six steps of 480 frames; at 360 left in each an effect of kind 38 and the step's
// sub-item; each new step its item from `show_item_table`. Then state 5, `show_step` 13.
GAME_ROUTINE(kShowFirst, 89, not_taken(0x80121F9C), 0x80121FD4, 0x80121FDC, label(0x80121FE4), not_taken(0x80122000),
             0x8012200C, label(0x80122018), not_taken(0x80122028), not_taken(0x80122068), label(0x80122094),
             0x801220AC)
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x80121FE4);
    NOT_TAKEN(0x80121F9C)
        RUN(1);
        // The opening frame of a show loads the timer without counting it down. Counting begins
        // with the next call, so a timer of 480 ends its step on the 480th call after this one.
        STORE16(r[S0] + kPmTimer, kShowFirstTiming.first_frames);
        RUN(1);
        STORE8(r[S0] + kPmPhase, 1);
        STORE16(r[S0] + kPmSteps, 0);
        RUN(1);
        STORE8(kScenePhase, kShowFirstItem);
        RUN(1);
        STORE8(kShowMode, 1);
        STORE8(kFollowerPermission, 0);
        STORE8(kLayer0Enable, 1);
        RUN(3);
        r[A0] = kShowFxKindFrame;
        r[A1] = 1;
        CALL(kFxSpawnKind, 0x80121FD4);
    RESUME(0x80121FD4)
        RUN(2);
        CALL(kModuleShow, 0x80121FDC);
    RESUME(0x80121FDC)
        RUN(2);
        GOTO(0x801220AC);
    LABEL(0x80121FE4)
        SHOW_TIMER_DOWN(2);
        RUN(3);
        // The test is for equality after the countdown, so the effect is placed on a single frame
        // of the step. From 480 the value 360 comes on the 120th count.
        GOTO_IF(r[V0] != kShowFirstFxAt, 0x80122018);
    NOT_TAKEN(0x80122000)
        RUN(3);
        r[A0] = kShowFxKindBurst;
        r[A1] = kShowFxBurstVariant;
        CALL(kFxSpawnKind, 0x8012200C);
    RESUME(0x8012200C)
        r[V0] = LOAD8U(r[S0] + kPmSteps);
        RUN(1);
        // The low byte of the step counter is enough here, as the counter runs from 0 to 5 while
        // the show plays. The stored value is one higher, 1 in the first step and 6 in the last,
        // and it goes back to 0 when the step ends.
        STORE8(kSequenceStep, (r[V0] + 1) & 0xFF);
    LABEL(0x80122018)
        r[V0] = LOAD16U(r[S0] + kPmTimer);
        RUN(3);
        // The timer is read again because v0 no longer holds it when the effect branch has run.
        GOTO_IF(r[V0] != 0, 0x801220AC);
    NOT_TAKEN(0x80122028)
        r[V0] = LOAD16U(r[S0] + kPmSteps);
        RUN(2);
        STORE16(r[S0] + kPmSteps, r[V0] + 1);
        RUN(1);
        STORE16(r[S0] + kPmTimer, kShowFirstTiming.frames);
        r[V1] = LOAD16U(r[S0] + kPmSteps);
        RUN(2);
        // The counter has already been raised, so the table is read at 1 to 6 and entry 0 is not
        // used by this line. Entry 6 is read on the last pass too, but its value is replaced by 0
        // in the ending branch below before the handler returns.
        r[V0] = LOAD8U(kShowItemTable + r[V1]);
        STORE8(kSequenceStep, 0);
        RUN(1);
        STORE8(kScenePhase, r[V0]);
        RUN(3);
        GOTO_IF(r[V1] != kShowFirstTiming.steps, 0x80122094);
    NOT_TAKEN(0x80122068)
        RUN(1);
        // The ending undoes what was stored just above: the timer reloaded for a further step and
        // the item taken from the table are both set to 0. The module's show entry is not called
        // on this path.
        STORE8(r[S0] + kPmState, kShowFirstTiming.next);
        STORE8(r[S0] + kPmPhase, 0);
        STORE16(r[S0] + kPmTimer, 0);
        STORE16(r[S0] + kPmSteps, 0);
        STORE8(kLayer0Enable, 0);
        STORE8(kScenePhase, 0);
        RUN(1);
        // State 5 picks the show to play by testing this byte for 0. Leaving 13 here makes the
        // pause after the first show lead to the second one instead of the first again.
        STORE8(kFollowerPermission, kShowFirstEndStep);
        RUN(2);
        GOTO(0x801220AC);
    LABEL(0x80122094)
        SHOW_NEXT_STEP(0x801220AC);
    RESUME(0x801220AC)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: five steps of 432 frames, then state 8 with `show_mode` 255.
GAME_ROUTINE(kShowSecond, 54, not_taken(0x80122100), 0x80122124, label(0x8012212C), not_taken(0x80122144),
             not_taken(0x80122168), label(0x8012218C), 0x801221A4)
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x8012212C);
    NOT_TAKEN(0x80122100)
        RUN(1);
        STORE16(r[S0] + kPmTimer, kShowSecondTiming.first_frames);
        RUN(1);
        STORE8(r[S0] + kPmPhase, 1);
        STORE16(r[S0] + kPmSteps, 0);
        STORE8(kShowMode, 2);
        // The module's show entry is called once here with step 0 and then once for each of steps
        // 1 to 4. The end of the fifth step leaves without a call, so five steps give five calls,
        // over 5 x 432 = 2160 frames.
        STORE8(kFollowerPermission, 0);
        RUN(2);
        CALL(kModuleShow, 0x80122124);
    RESUME(0x80122124)
        RUN(2);
        GOTO(0x801221A4);
    LABEL(0x8012212C)
        SHOW_TIMER_DOWN(1);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801221A4);
    NOT_TAKEN(0x80122144)
        RUN(1);
        // The timer is reloaded before the step count is tested, so on the last pass the ending
        // branch has to set it back to 0.
        STORE16(r[S0] + kPmTimer, kShowSecondTiming.frames);
        r[V0] = LOAD16U(r[S0] + kPmSteps);
        RUN(2);
        r[V0] = (r[V0] + 1) & 0xFFFF;
        STORE16(r[S0] + kPmSteps, r[V0]);
        RUN(3);
        // The new count is still in v0, so it is compared without another load. With five steps
        // the counts 1 to 4 go on to the next step and 5 ends the show.
        GOTO_IF(r[V0] != kShowSecondTiming.steps, 0x8012218C);
    NOT_TAKEN(0x80122168)
        RUN(1);
        STORE8(r[S0] + kPmState, kShowSecondTiming.next);
        STORE16(r[S0] + kPmSteps, 0);
        STORE16(r[S0] + kPmTimer, 0);
        STORE8(r[S0] + kPmPhase, 0);
        RUN(1);
        STORE8(kShowMode, 255);
        RUN(2);
        GOTO(0x801221A4);
    LABEL(0x8012218C)
        SHOW_NEXT_STEP(0x801221A4);
    RESUME(0x801221A4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: a step of 480 frames, then 21 of 360; the cue at 72 frames left of each and 2 at
// step 20; steps 18 and 19 dark (layer 0 off, the item saved at 18 and put back at 20).
// Then state 4, `show_item` 255.
GAME_ROUTINE(kShowThird, 109, not_taken(0x801221D8), 0x80122210, 0x8012221C, label(0x80122224), not_taken(0x8012223C),
             label(0x80122244), not_taken(0x80122254), not_taken(0x8012227C), not_taken(0x80122294),
             label(0x801222A0), label(0x801222B0), not_taken(0x801222C8), label(0x801222D8), label(0x801222E4),
             label(0x801222EC), not_taken(0x801222FC), label(0x80122304), not_taken(0x80122314), label(0x80122338),
             0x80122350)
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x80122224);
    NOT_TAKEN(0x801221D8)
        RUN(1);
        // The first step has a length of its own, and later ones take the shorter reload. The 22
        // steps last 480 + 21 x 360 = 8040 frames in all.
        STORE16(r[S0] + kPmTimer, kShowThirdTiming.first_frames);
        RUN(1);
        STORE8(r[S0] + kPmPhase, 1);
        STORE16(r[S0] + kPmSteps, 0);
        RUN(1);
        STORE8(kScenePhase, kShowThirdItem);
        RUN(1);
        STORE8(kLayer0Enable, 1);
        RUN(1);
        STORE8(kShowMode, 3);
        STORE8(kFollowerPermission, 0);
        RUN(2);
        CALL(kModuleShow, 0x80122210);
    RESUME(0x80122210)
        RUN(3);
        r[A0] = kShowFxKindFrame;
        r[A1] = 2;
        CALL(kFxSpawnKind, 0x8012221C);
    RESUME(0x8012221C)
        RUN(2);
        GOTO(0x80122350);
    LABEL(0x80122224)
        SHOW_TIMER_DOWN(1);
        RUN(3);
        // This is reached after 408 frames of the first step and after 288 of a later one. The cue
        // is also given in the two dark steps, since nothing here looks at the step number.
        GOTO_IF(r[V0] != kShowCueAt, 0x80122244);
    NOT_TAKEN(0x8012223C)
        RUN(1);
        STORE8(kScriptCue, 1);
    LABEL(0x80122244)
        r[V0] = LOAD16U(r[S0] + kPmTimer);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80122350);
    NOT_TAKEN(0x80122254)
        RUN(1);
        STORE16(r[S0] + kPmTimer, kShowThirdTiming.frames);
        r[V0] = LOAD16U(r[S0] + kPmSteps);
        RUN(2);
        STORE16(r[S0] + kPmSteps, r[V0] + 1);
        RUN(4);
        // One unsigned comparison covers both dark steps. v0 holds the old count, so 1 is added
        // first: new step 18 gives 0 and 19 gives 1, both dark; 17 gives 65535 after the mask and
        // 20 gives 2, both lit.
        GOTO_IF(((r[V0] + 1 - kShowDarkFrom) & 0xFFFF) >= 2, 0x801222B0);
    NOT_TAKEN(0x8012227C)
        RUN(1);
        STORE8(kShowMode, 4);
        r[V0] = LOAD8U(kScenePhase);
        RUN(3);
        // An item of 0 means it has already been put away. At step 18 it is not 0 and is saved; at
        // step 19 it is 0 and the save is passed over, which keeps the saved item from being
        // overwritten with 1.
        GOTO_IF(r[V0] == 0, 0x801222A0);
    NOT_TAKEN(0x80122294)
        RUN(1);
        // The item is saved already moved on by one, so the two dark steps together use up no
        // item. If step 17 shows item n, the show comes back at step 20 with n + 1 and step 21 has
        // n + 2.
        STORE8(r[S0] + kPmSavedItem, (r[V0] + 1) & 0xFF);
        STORE8(kScenePhase, 0);
    LABEL(0x801222A0)
        RUN(1);
        STORE8(kLayer0Enable, 0);
        RUN(2);
        GOTO(0x801222EC);
    LABEL(0x801222B0)
        RUN(1);
        STORE8(kShowMode, 3);
        r[V0] = LOAD8U(kScenePhase);
        RUN(3);
        // An item of 0 in a lit step means the dark steps have just ended, and the saved item is
        // taken as it is, without another 1 added. This depends on no lit step having 0 as its own
        // item.
        GOTO_IF(r[V0] == 0, 0x801222D8);
    NOT_TAKEN(0x801222C8)
        RUN(1);
        STORE8(kScenePhase, (r[V0] + 1) & 0xFF);
        RUN(2);
        GOTO(0x801222E4);
    LABEL(0x801222D8)
        r[V0] = LOAD8U(r[S0] + kPmSavedItem);
        RUN(1);
        STORE8(kScenePhase, r[V0]);
    LABEL(0x801222E4)
        RUN(1);
        // The layer is switched on again in each lit step, though only the one after the dark
        // steps needs it. The ending does not switch it off, so layer 0 is still on when state 4
        // takes over and places it.
        STORE8(kLayer0Enable, 1);
    LABEL(0x801222EC)
        r[V0] = LOAD16U(r[S0] + kPmSteps);
        RUN(3);
        GOTO_IF(r[V0] != kShowCueStep, 0x80122304);
    NOT_TAKEN(0x801222FC)
        RUN(1);
        STORE8(kScriptCue, 2);
    LABEL(0x80122304)
        r[V0] = LOAD16U(r[S0] + kPmSteps);
        RUN(3);
        GOTO_IF(r[V0] != kShowThirdTiming.steps, 0x80122338);
    NOT_TAKEN(0x80122314)
        RUN(1);
        // The timer and step count are left as they are, unlike in the other two shows. State 4
        // loads its own timer in phase 0 and does not use the step count.
        STORE8(r[S0] + kPmState, kShowThirdTiming.next);
        STORE8(r[S0] + kPmPhase, 0);
        STORE8(kShowMode, 0);
        STORE8(kFollowerPermission, 0);
        RUN(1);
        // This replaces the item that the lit branch moved on a moment earlier in the same call,
        // so the item for step 22 does not last beyond this handler.
        STORE8(kScenePhase, 255);
        RUN(2);
        GOTO(0x80122350);
    LABEL(0x80122338)
        SHOW_NEXT_STEP(0x80122350);
    RESUME(0x80122350)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: game mode 3; once the mode task is idle the layers placed and mode 2; then 1800
// frames, or fewer when Start is newly pressed; then state 6.
GAME_ROUTINE(kPostMovieModeWait, 62, not_taken(0x8012238C), 0x80122394, label(0x801223B0), not_taken(0x801223C0),
             not_taken(0x801223D0), 0x801223F8, label(0x80122400), not_taken(0x8012241C), label(0x8012242C),
             label(0x8012243C))
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x801223B0);
    NOT_TAKEN(0x8012238C)
        RUN(2);
        r[A0] = kPostMovieMode;
        CALL(kEffectStart, 0x80122394);
    RESUME(0x80122394)
        RUN(1);
        STORE8(r[S0] + kPmPhase, 1);
        STORE8(r[S0] + kPmFlag, 0);
        RUN(1);
        // The timer is loaded here but does not run yet: it is counted down only after the flag
        // has been set, so the time the first mode takes does not shorten the 1800 frames.
        STORE16(r[S0] + kPmTimer, kModeWaitFrames);
        RUN(2);
        GOTO(0x8012243C);
    LABEL(0x801223B0)
        r[V0] = LOAD8U(r[S0] + kPmFlag);
        RUN(3);
        // The flag splits phase 1 in two. While it is 0 the handler waits for the first mode to
        // finish; once it is 1 the handler counts frames and looks at Start.
        GOTO_IF(r[V0] != 0, 0x80122400);
    NOT_TAKEN(0x801223C0)
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012243C);
    NOT_TAKEN(0x801223D0)
        RUN(1);
        // The flag is set in the same call that starts the second mode, so this block runs once.
        // Without it the mode would be started again each time the mode task fell idle, and the
        // countdown would not begin.
        STORE8(r[S0] + kPmFlag, 1);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerX, kModeWaitLayerX);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerY, kModeWaitLayerY);
        STORE8(kLayer1Enable, 0);
        STORE8(kLayer2Enable, 0);
        RUN(2);
        r[A0] = kPostMovieShowMode;
        CALL(kEffectStart, 0x801223F8);
    RESUME(0x801223F8)
        RUN(2);
        GOTO(0x8012243C);
    LABEL(0x80122400)
        SHOW_TIMER_DOWN(2);
        RUN(3);
        // Running out and pressing Start share one ending. The count does not wait for the second
        // mode to finish, so its time is part of the 1800 frames.
        GOTO_IF(r[V0] == 0, 0x8012242C);
    NOT_TAKEN(0x8012241C)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonStart) == 0, 0x8012243C);
    LABEL(0x8012242C)
        RUN(1);
        STORE8(r[S0] + kPmState, kPmStateEnd);
        STORE8(r[S0] + kPmPhase, 0);
        STORE8(r[S0] + kPmFlag, 0);
    LABEL(0x8012243C)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5, its entry: phase 0 goes on past the delay slot, which loads the 1 it stores.
GAME_ROUTINE(kPostMoviePause, 5)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V1] = LOAD8U(r[A0] + kPmPhase);
        RUN(2);
        // The 1 is loaded before the branch and is needed on the phase 0 path alone, where it is
        // stored as the new phase. The counting path loads v0 afresh.
        r[V0] = 1;
        DELAY_IN_NEXT(RUN(1));
        JUMP_IF(r[V1] != 0, kPostMoviePauseCount);
    ROUTINE_END
}

// The delay slot's instruction as an entry of its own: it loads the 1 and goes on into the start
// of the pause. It opens no frame, so the frame must already be open and a0 must hold the record.
GAME_ROUTINE(kPostMoviePauseOne, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 1;
        FALL_THROUGH(kPostMoviePauseStart);
    ROUTINE_END
}

// v0 = 1: 420 frames with `show_mode` 0, the module told.
GAME_ROUTINE(kPostMoviePauseStart, 9, 0x80122498)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kPmPhase, r[V0]);
        RUN(1);
        // Phase and timer are stored before the module is called. The record is held in a0 alone,
        // which a call need not preserve, and nothing after the call uses it.
        STORE16(r[A0] + kPmTimer, kPauseFrames);
        RUN(1);
        STORE8(kShowMode, 0);
        RUN(2);
        CALL(kModuleShow, 0x80122498);
    RESUME(0x80122498)
        RUN(2);
        JUMP(kPostMoviePauseExit);
    ROUTINE_END
}

// The first show when no show has run (`show_step` 0), else the second.
GAME_ROUTINE(kPostMoviePauseCount, 21, not_taken(0x801224BC))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kPmTimer);
        RUN(2);
        // A timer of 0 would become 65535 here and take 65536 frames to come back to 0. The start
        // of the pause therefore loads it before phase 1 can lead to this count.
        r[V0] = (r[V0] - 1) & 0xFFFF;
        STORE16(r[A0] + kPmTimer, r[V0]);
        RUN(3);
        JUMP_IF(r[V0] != 0, kPostMoviePauseExit);
    NOT_TAKEN(0x801224BC)
        r[V0] = LOAD8U(kFollowerPermission);
        RUN(3);
        // The choice uses the byte as loaded above, before 255 is written over it below. With that
        // store first, the test would find 255 and state 2 would follow each time.
        STORE8(r[A0] + kPmState, r[V0] == 0 ? 1 : 2);
        STORE8(r[A0] + kPmPhase, 0);
        RUN(1);
        STORE8(kShowMode, 255);
        STORE8(kFollowerPermission, 255);
        RUN(5);
        FALL_THROUGH(kPostMoviePauseExit);
    ROUTINE_END
}

// The common way out of the pause routines. It closes the frame opened in the entry routine, so
// each path that comes here must still have that frame open and untouched.
GAME_ROUTINE(kPostMoviePauseExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 7: nothing until bit 1 of the CD-audio byte; then mode 2 with layers 1 and 2 on, and
// 168 frames counted only while the mode task is idle; then state 5.
GAME_ROUTINE(kPostMovieMusicWait, 45, not_taken(0x80122524), not_taken(0x80122534), 0x8012253C, label(0x8012255C),
             not_taken(0x8012256C), not_taken(0x80122588), label(0x80122594))
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x8012255C);
    NOT_TAKEN(0x80122524)
        r[V0] = LOAD8U(kCdAudioState);
        RUN(3);
        // Until the bit appears the phase stays 0 and this test is repeated each frame, with no
        // limit on the wait. The runner refuses a skip in the meantime, because it looks at the
        // same phase.
        GOTO_IF((r[V0] & kCdAudioPlayingBit) == 0, 0x80122594);
    NOT_TAKEN(0x80122534)
        RUN(2);
        r[A0] = kPostMovieShowMode;
        CALL(kEffectStart, 0x8012253C);
    RESUME(0x8012253C)
        RUN(1);
        STORE8(kLayer1Enable, 1);
        STORE8(kLayer2Enable, 1);
        STORE8(r[S0] + kPmPhase, 1);
        RUN(1);
        STORE16(r[S0] + kPmTimer, kMusicWaitFrames);
        RUN(2);
        GOTO(0x80122594);
    LABEL(0x8012255C)
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        // The timer stands still while the mode task is busy, so the 168 frames begin after the
        // fade or other work of that task is over. The runner tests the same byte before it lets a
        // skip through.
        GOTO_IF(r[V0] != 0, 0x80122594);
    NOT_TAKEN(0x8012256C)
        SHOW_TIMER_DOWN(2);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80122594);
    NOT_TAKEN(0x80122588)
        RUN(1);
        STORE8(r[S0] + kPmState, 5);
        STORE8(r[S0] + kPmPhase, 0);
    LABEL(0x80122594)
        RUN(4);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 8: 240 frames, then state 3.
GAME_ROUTINE(kPostMovieHold, 20, not_taken(0x801225C8), label(0x801225E0), not_taken(0x801225F4))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPmPhase);
        RUN(3);
        // This handler makes no calls, so it opens no frame and works on the record straight from
        // a0. The call that loads the timer does not count, so the state takes 241 calls: one to
        // load 240 and 240 to count it down.
        GOTO_IF(r[V0] != 0, 0x801225E0);
    NOT_TAKEN(0x801225C8)
        RUN(1);
        STORE8(r[A0] + kPmPhase, 1);
        RUN(1);
        STORE16(r[A0] + kPmTimer, kHoldFrames);
        RUN(2);
        RETURN();
    LABEL(0x801225E0)
        r[V0] = LOAD16U(r[A0] + kPmTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFFFF;
        STORE16(r[A0] + kPmTimer, r[V0]);
        RUN(2);
        RETURN_IF(r[V0] != 0);
    NOT_TAKEN(0x801225F4)
        RUN(1);
        STORE8(r[A0] + kPmState, 3);
        STORE8(r[A0] + kPmPhase, 0);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 6: game mode 3, and once it has finished the end: CD audio stopped, the sequence and
// scene bytes cleared (the rest, from `seq_state` on, in the function after it).
GAME_ROUTINE(kPostMovieEnd, 30, not_taken(0x80122628), 0x80122630, label(0x80122640), not_taken(0x80122650),
             0x80122658)
{
    ROUTINE_BEGIN
        RECORD_PHASE_TEST(0x80122640);
    NOT_TAKEN(0x80122628)
        RUN(2);
        r[A0] = kPostMovieMode;
        CALL(kEffectStart, 0x80122630);
    RESUME(0x80122630)
        RUN(1);
        STORE8(r[S0] + kPmPhase, 1);
        RUN(2);
        // The way out is a routine of its own, shared with the clearing routine below, and it
        // closes the frame opened by the phase test above.
        JUMP(kPostMovieEndExit);
    LABEL(0x80122640)
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        JUMP_IF(r[V0] != 0, kPostMovieEndExit);
    NOT_TAKEN(0x80122650)
        RUN(2);
        // The audio is stopped once the mode has finished, so it goes on playing while that mode
        // runs.
        CALL(kCdAudioStop, 0x80122658);
    RESUME(0x80122658)
        STORE8(r[S0] + kPmState, 0);
        STORE8(r[S0] + kPmPhase, 0);
        RUN(1);
        // The top-level sequence's starting state has to be in place before the task is chained to
        // it in the next routine.
        STORE8(kSceneState, kTopStateEntry0);
        STORE8(kPendingSceneId, 0);
        STORE8(kSceneStep, 0);
        RUN(4);
        // The next routine makes its first store relative to this register and does not load it
        // itself, so whatever enters there must have set it.
        r[AT] = kSeqStoreBase;
        FALL_THROUGH(kPostMovieEndClear);
    ROUTINE_END
}

// Clears one word of the table of scene words; the repeat below expands it four times, once for
// each index.
#define POST_MOVIE_CLEAR_WORD(i) STORE32(kSceneWords[i], 0);

// The progress reset keeps the player's options; the task goes on in the top-level sequence,
// state 3. The sleep is reached only if the chain came back.
GAME_ROUTINE(kPostMovieEndClear, 21, 0x801226A0, 0x801226A8, 0x801226B0, 0x801226C0, 0x801226C8)
{
    ROUTINE_BEGIN
        STORE8(r[AT] + (kSceneSubstate - kSeqStoreBase), 0);
        RUN(1);
        REPEAT(4, POST_MOVIE_CLEAR_WORD)
        RUN(2);
        CALL(kObjPoolsReset, 0x801226A0);
    RESUME(0x801226A0)
        RUN(2);
        // The blank entry goes in first and the options are stored afterwards. In the other order
        // the blank copy would overwrite the options just stored.
        CALL(kSaveEntryReset, 0x801226A8);
    RESUME(0x801226A8)
        RUN(2);
        CALL(kSaveEntryStoreOptions, 0x801226B0);
    RESUME(0x801226B0)
        RUN(4);
        r[A0] = kSceneTask;
        CALL(kTaskChain, 0x801226C0);
    RESUME(0x801226C0)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x801226C8);
    RESUME(0x801226C8)
        RUN(3);
        FALL_THROUGH(kPostMovieEndExit);
    ROUTINE_END
}

// Closes the frame opened by the closing state's phase test. The paths for a mode just started, a
// mode still running and a chain that came back all end here.
GAME_ROUTINE(kPostMovieEndExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_spawn_kind: v0 = 1 whether or not a record was free.
GAME_ROUTINE(kFxSpawnKind, 19, 0x80122704, not_taken(0x8012270C), label(0x80122718))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(1);
        // Kind and parameter are cut to bytes and kept in saved registers, because the allocation
        // call that follows may change a0 and a1.
        r[S0] = r[A0] & 0xFF;
        RUN(2);
        r[S1] = r[A1] & 0xFF;
        CALL(kObjAllocFx, 0x80122704);
    RESUME(0x80122704)
        RUN(2);
        r[V1] = 1;
        // A result of 0 means no record was free, and the three stores are skipped so that nothing
        // is written near address 0. The effect is then simply not shown, and the caller is not
        // told.
        GOTO_IF(r[V0] == 0, 0x80122718);
    NOT_TAKEN(0x8012270C)
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, r[S0]);
        STORE8(r[V0] + kObjParam, r[S1]);
    LABEL(0x80122718)
        RUN(1);
        r[V0] = 1;
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// save_entry_reset: `save_entry_blank` over `save_entry_work`, 16 bytes at a time and then
// the last word; both are word-aligned, so the word form runs.
GAME_ROUTINE(kSaveEntryReset, 8)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = kSaveEntryWork;
        r[A1] = kSaveEntryBlank;
        // The end mark for the source pointer is 48 bytes in, which makes three rounds of 16. The
        // last word follows at offset 48, so 52 bytes are copied in all.
        r[A2] = kSaveEntryBlank + 48;
        RUN(3);
        JUMP(BOTH_ALIGNED() ? kSaveEntryResetAligned : kSaveEntryResetUnaligned);
    ROUTINE_END
}

// The loading half of a round. The source pointer moves on here, before the stores, so the end
// test in the next routine sees it already advanced; the loaded words must stay in their registers
// until then.
GAME_ROUTINE(kSaveEntryResetUnaligned, 12)
{
    ROUTINE_BEGIN
        UNALIGNED_STEP_LOADS()
        RUN(4);
        r[A1] += 16;
        FALL_THROUGH(kSaveEntryResetUnalignedStores);
    ROUTINE_END
}

// The storing half of the round. The end is tested for equality, which works because the source
// moves in steps of 16 towards a mark 48 bytes from its start.
GAME_ROUTINE(kSaveEntryResetUnalignedStores, 9)
{
    ROUTINE_BEGIN
        UNALIGNED_STEP_STORES()
        RUN(1);
        r[A0] += 16;
        JUMP(r[A1] != r[A2] ? kSaveEntryResetUnaligned : kSaveEntryResetLast);
    ROUTINE_END
}

// Loads and stores of a round in one routine, with both pointers moved on before the test. Rounds
// end with the source at 16, 32 and 48, and the third leaves the loop.
GAME_ROUTINE(kSaveEntryResetAligned, 11)
{
    ROUTINE_BEGIN
        WORD_STEP()
        RUN(3);
        r[A1] += 16;
        r[A0] += 16;
        JUMP(r[A1] != r[A2] ? kSaveEntryResetAligned : kSaveEntryResetLast);
    ROUTINE_END
}

// Both copying forms meet here with a0 and a1 standing 48 bytes into their blocks, which is where
// the remaining word lies.
GAME_ROUTINE(kSaveEntryResetLast, 6)
{
    ROUTINE_BEGIN
        LAST_WORD()
        RUN(2);
        RETURN();
    ROUTINE_END
}

// obj_state_dispatch: the routine of the record's state byte from `obj_state_table`.
GAME_ROUTINE(kObjStateDispatch, 15, kObjStateDispatchAfter)
{
    // The state byte is used as an index, so the table must have an entry for each state that a
    // record sent here can hold.
    DISPATCH_BY(kObjState, kObjStateTable, kObjStateDispatchAfter)
}
