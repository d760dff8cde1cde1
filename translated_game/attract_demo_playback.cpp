// The attract demo's playback over its buffer at 0x80060000: the set-up that saves four
// stretches of live state into the buffer and puts the recorded start state in their place,
// the frame step that feeds the recorded pad words under the demo's own frame counter, and
// the restore of the saved state.
//
// The state blocks A, C and D move as unaligned words (lwl/lwr, swl/swr from t1 to t2),
// block B as aligned words: two passes of four, then three.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

inline constexpr u32 kBuffer = kDemoBuffer;
inline constexpr u32 kPlayerHeld = kPlayerRecord + kPlayerPadHeld;
inline constexpr u32 kPlayerPrevious = kPlayerRecord + kPlayerPadPrevious;
inline constexpr u32 kPlayerPressed = kPlayerRecord + kPlayerPadPressed;
inline constexpr u32 kOverlay0 = kBuffer + kDemoOverlay0;

constexpr u32 live_state_of(u32 block)
{
    return kDemoStateBlocks[block].live;
}
constexpr u32 start_state_of(u32 block)
{
    return kBuffer + kDemoStartState + kDemoStateBlocks[block].offset;
}
constexpr u32 saved_state_of(u32 block)
{
    return kBuffer + kDemoSavedState + kDemoStateBlocks[block].offset;
}

// Word i of an unaligned move from t1 to t2: four instructions.
#define DEMO_MOVE_UNALIGNED(i)                                                                                 \
    OP(lwl, T0, T1, 4 * (i) + 3);                                                                             \
    OP(lwr, T0, T1, 4 * (i));                                                                                 \
    OP(swl, T0, T2, 4 * (i) + 3);                                                                             \
    OP(swr, T0, T2, 4 * (i));
#define DEMO_MOVE_UNALIGNED_FROM_1(i) DEMO_MOVE_UNALIGNED((i) + 1)

// One pass of block B's loop, four aligned words from t1 to t2 (eight instructions), and its
// three last words (six).
#define DEMO_B_PASS_LOADS()                                                                                    \
    r[T3] = LOAD32(r[T1] + 0);                                                                                \
    r[T4] = LOAD32(r[T1] + 4);                                                                                \
    r[T5] = LOAD32(r[T1] + 8);                                                                                \
    r[T6] = LOAD32(r[T1] + 12)
#define DEMO_B_PASS_STORES_3()                                                                                 \
    STORE32(r[T2] + 0, r[T3]);                                                                                \
    STORE32(r[T2] + 4, r[T4]);                                                                                \
    STORE32(r[T2] + 8, r[T5])
#define DEMO_B_TAIL()                                                                                          \
    r[T3] = LOAD32(r[T1] + 0);                                                                                \
    STORE32(r[T2] + 0, r[T3]);                                                                                \
    r[T3] = LOAD32(r[T1] + 4);                                                                                \
    STORE32(r[T2] + 4, r[T3]);                                                                                \
    r[T3] = LOAD32(r[T1] + 8);                                                                                \
    STORE32(r[T2] + 8, r[T3])

// The end of a block B pass: its fourth store and the pointers on (4, before the loop's branch).
#define DEMO_B_PASS_END()                                                                                      \
    STORE32(r[T2] + 12, r[T6]);                                                                               \
    RUN(3);                                                                                                   \
    r[T1] += 16;                                                                                              \
    r[T2] += 16
#define DEMO_B_PASS(head)                                                                                      \
    DEMO_B_PASS_LOADS();                                                                                      \
    DEMO_B_PASS_STORES_3();                                                                                   \
    DEMO_B_PASS_END();                                                                                        \
    GOTO_IF(r[T1] != r[T7], head)

// Block B's last three words, block C, and block D's pointers, from `from` to `to` (36).
#define DEMO_B_TAIL_AND_C(from, to)                                                                            \
    DEMO_B_TAIL();                                                                                            \
    RUN(3);                                                                                                   \
    r[T1] = from(2);                                                                                          \
    r[T2] = to(2);                                                                                            \
    REPEAT(6, DEMO_MOVE_UNALIGNED)                                                                            \
    RUN(3);                                                                                                   \
    r[T1] = from(3);                                                                                          \
    r[T2] = to(3);                                                                                            \
    r[T7] = from(3) + kDemoStateBlocks[3].bytes

// A block D pass, one word (10).
#define DEMO_D_PASS(head)                                                                                      \
    DEMO_MOVE_UNALIGNED(0)                                                                                    \
    RUN(6);                                                                                                   \
    r[T1] += 4;                                                                                               \
    r[T2] += 4;                                                                                               \
    GOTO_IF(r[T1] != r[T7], head)

} // namespace

// demo_init: steps 1-4, the save of the four blocks, and the copy of A, B and C's first word.
GAME_ROUTINE(kDemoInit, 159, kDemoInitSaveA, kDemoInitSaveA1, kDemoInitSaveB, kDemoInitSaveC, kDemoInitSaveD,
             kDemoInitCopyA, kDemoInitCopyB, kDemoInitCopyB3)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        STORE32(kBuffer + kDemoFrameIndex, 0);
        STORE16(kProgressRecord, 0);
        STORE8(kChargeLevel, 0);
        r[V0] = LOAD32(kBuffer + kDemoSeed);
        STORE32(kRngState, r[V0]);
        STORE8(kProgressFlagBytes + 4, 0);
        STORE8(kProgressFlagBytes + 3, 0);
        STORE8(kProgressFlagBytes + 2, 0);
        STORE8(kProgressFlagBytes + 1, 0);
        STORE8(kProgressFlagBytes + 0, 0);
        RUN(7);
        r[T1] = live_state_of(0);
        r[T2] = saved_state_of(0);
    RESUME(kDemoInitSaveA)
        DEMO_MOVE_UNALIGNED(0)
    RESUME(kDemoInitSaveA1)
        REPEAT(4, DEMO_MOVE_UNALIGNED_FROM_1)
        RUN(11);
        r[T1] = live_state_of(1);
        r[T2] = saved_state_of(1);
        r[T7] = live_state_of(1) + 32;
    RESUME(kDemoInitSaveB)
        DEMO_B_PASS(kDemoInitSaveB);
    RESUME(kDemoInitSaveC)
        DEMO_B_TAIL_AND_C(live_state_of, saved_state_of);
    RESUME(kDemoInitSaveD)
        DEMO_D_PASS(kDemoInitSaveD);
    RESUME(kDemoInitCopyA)
        RUN(3);
        r[T1] = start_state_of(0);
        r[T2] = live_state_of(0);
        REPEAT(5, DEMO_MOVE_UNALIGNED)
        RUN(4);
        r[T1] = start_state_of(1);
        r[T2] = live_state_of(1);
        r[T7] = start_state_of(1) + 32;
    RESUME(kDemoInitCopyB)
        DEMO_B_PASS(kDemoInitCopyB);
    RESUME(kDemoInitCopyB3)
        DEMO_B_TAIL();
        RUN(1);
        r[T1] = start_state_of(2);
        r[T2] = live_state_of(2);
        DEMO_MOVE_UNALIGNED(0)
        FALL_THROUGH(kDemoInitBlockC);
    ROUTINE_END
}

// The rest of block C: words 1-5.
GAME_ROUTINE(kDemoInitBlockC, 24)
{
    ROUTINE_BEGIN
        REPEAT(5, DEMO_MOVE_UNALIGNED_FROM_1)
        RUN(4);
        FALL_THROUGH(kDemoInitOverlays);
    ROUTINE_END
}

// Block D's copy, then the two overlay records from their descriptions: shown, blink timer
// 40. s0 walks the records, s1 the descriptions and s2 counts them.
GAME_ROUTINE(kDemoInitOverlays, 56, kDemoInitCopyD, kDemoInitOverlaySetUp, kDemoInitOverlay, kDemoInitAfterAnim,
             kDemoInitLeave)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T1] = start_state_of(3);
        r[T2] = live_state_of(3);
        r[T7] = start_state_of(3) + kDemoStateBlocks[3].bytes;
    RESUME(kDemoInitCopyD)
        DEMO_D_PASS(kDemoInitCopyD);
    RESUME(kDemoInitOverlaySetUp)
        RUN(9);
        r[S0] = kOverlay0;
        r[S1] = kDemoOverlayTable;
        r[S2] = 0;
    RESUME(kDemoInitOverlay)
        STORE8(r[S0] + kObjInUse, 1);
        r[V0] = LOAD8U(r[S1] + kOverlayDescBank);
        STORE8(r[S0] + kObjAnimBank, r[V0]);
        STORE8(r[S0] + kObjDrawLayer, 0);
        STORE8(r[S0] + kObjFlip, 0);
        r[V1] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        STORE16(r[S0] + kObjVramSlot, r[V1]);
        r[V1] = LOAD8U(r[S1] + kOverlayDescPalette);
        STORE8(r[S0] + kObjPalette, r[V1]);
        r[A1] = LOAD8U(r[S1] + kOverlayDescAnim);
        RUN(9);
        r[A0] = r[S0];
        CALL(kObjAnimSet, kDemoInitAfterAnim);
    RESUME(kDemoInitAfterAnim)
        STORE8(r[S0] + kOverlayBlinkTimer, kOverlayShownFrames);
        STORE8(r[S0] + kOverlayShown, 1);
        RUN(4);
        r[S0] += kScreenObjectBytes;
        r[S1] += 8;
        r[S2] += 1;
        GOTO_IF(r[S2] < 2, kDemoInitOverlay);
    RESUME(kDemoInitLeave)
        RUN(4);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// demo_playback_step: s0 keeps the play frame counter for the frame's end; the frame runs
// under the demo's own counter. The recorded words end at frame 3000, after which the pads
// read 0.
GAME_ROUTINE(kDemoPlaybackStep, 61, kDemoStepAfterRng, kDemoStepRecorded, kDemoStepAtEnd, kDemoStepPressedWord)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        r[S0] = LOAD32(kPlayFrameCounter);
        r[V0] = LOAD32(kBuffer + kDemoFrameCounter);
        RUN(1);
        STORE32(kBuffer + kDemoFrameCounter, r[V0] + 1);
        STORE32(kPlayFrameCounter, r[V0] + 1);
        RUN(12);
        CALL(kRngNext, kDemoStepAfterRng);
    RESUME(kDemoStepAfterRng)
        r[V0] = LOAD16U(kPlayerHeld);
        STORE16(kPlayerPrevious, r[V0]);
        r[V1] = LOAD32(kBuffer + kDemoFrameIndex);
        RUN(9);
        GOTO_IF(r[V1] == kDemoFrames, kDemoStepAtEnd);
    RESUME(kDemoStepRecorded)
        r[V0] = LOAD16U(kBuffer + kDemoStreamA + 2 * r[V1]);
        RUN(2);
        STORE16(kPad1Held, r[V0]);
        STORE32(kBuffer + kDemoFrameIndex, r[V1] + 1);
        r[V0] = LOAD16U(kBuffer + kDemoStreamB + 2 * r[V1]);
        RUN(7);
        STORE16(kPlayerHeld, r[V0]);
        GOTO(kDemoStepPressedWord);
    RESUME(kDemoStepAtEnd)
        RUN(1);
        STORE16(kPlayerHeld, 0);
        STORE16(kPad1Held, 0);
        RUN(2);
    RESUME(kDemoStepPressedWord)
        r[V1] = LOAD16U(kPlayerPrevious);
        r[A0] = LOAD16U(kPlayerHeld);
        RUN(5);
        r[V0] = (r[V1] ^ r[A0]) & r[A0];
        STORE16(kPlayerPressed, r[V0]);
        CALL(kSpawnScanScroll, kDemoStepFrame);
    ROUTINE_END
}

// The new-press store of the call's delay slot, entered on its own.
GAME_ROUTINE(kDemoStepPressed, 1)
{
    ROUTINE_BEGIN
        STORE16(kPlayerPressed, r[V0]);
        FALL_THROUGH(kDemoStepFrame);
    ROUTINE_END
}

// The rest of the frame: record 0 blinks (40 frames shown, 20 hidden), the shown ones are
// queued, the module's frame runs, the overlays follow the camera and the frame is drawn.
// s1 counts the overlays, s2 walks them, t3 their descriptions.
GAME_ROUTINE(kDemoStepFrame, 77, kDemoStepAfterClear, kDemoStepOverlay, kDemoStepBlink, kDemoStepBlinkOut,
             kDemoStepBlinkFlip, kDemoStepShown, kDemoStepQueue, kDemoStepAfterQueue, kDemoStepModule,
             kDemoStepAfterModule, kDemoStepPlace, kDemoStepDraw, kDemoStepAfterObjects, kDemoStepAfterLayers,
             kDemoStepAfterFinish)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kDrawListsClear, kDemoStepAfterClear);
    RESUME(kDemoStepAfterClear)
        RUN(2);
        r[S1] = 0;
        r[S2] = kOverlay0;
    RESUME(kDemoStepOverlay)
        RUN(8);
        GOTO_IF(r[S1] != 0, kDemoStepShown);
    RESUME(kDemoStepBlink)
        r[V0] = LOAD8U(r[S2] + kOverlayBlinkTimer);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S2] + kOverlayBlinkTimer, r[V0]);
        GOTO_IF(r[V0] != 0, kDemoStepShown);
    RESUME(kDemoStepBlinkOut)
        r[V1] = LOAD8U(r[S2] + kOverlayShown);
    RESUME(kDemoStepBlinkFlip)
        STORE8(r[S2] + kOverlayBlinkTimer, r[V1] != 0 ? kOverlayHiddenFrames : kOverlayShownFrames);
        RUN(1);
        STORE8(r[S2] + kOverlayShown, r[V1] ^ 1);
        RUN(1);
    RESUME(kDemoStepShown)
        r[V0] = LOAD8U(r[S2] + kOverlayShown);
        RUN(3);
        GOTO_IF(r[V0] == 0, kDemoStepAfterQueue);
    RESUME(kDemoStepQueue)
        RUN(2);
        r[A0] = r[S2];
        CALL(kObjDrawQueue, kDemoStepAfterQueue);
    RESUME(kDemoStepAfterQueue)
        RUN(4);
        r[S1] += 1;
        r[S2] += kScreenObjectBytes;
        GOTO_IF(r[S1] < 2, kDemoStepOverlay);
    RESUME(kDemoStepModule)
        r[V0] = LOAD32(kModuleEntry);
        RUN(4);
        CALL(r[V0], kDemoStepAfterModule);
    RESUME(kDemoStepAfterModule)
        RUN(3);
        r[S1] = 0;
        r[S2] = kOverlay0;
        r[T3] = kDemoOverlayTable;
    RESUME(kDemoStepPlace)
        r[V0] = LOAD16U(kCameraX);
        r[V1] = LOAD16U(r[T3] + kOverlayDescX);
        RUN(1);
        STORE16(r[S2] + kObjXPixel, r[V0] + r[V1]);
        r[V0] = LOAD16U(kCameraY);
        r[V1] = LOAD16U(r[T3] + kOverlayDescY);
        RUN(1);
        STORE16(r[S2] + kObjYPixel, r[V0] + r[V1]);
        RUN(5);
        r[S1] += 1;
        r[S2] += kScreenObjectBytes;
        r[T3] += 8;
        GOTO_IF(r[S1] < 2, kDemoStepPlace);
    RESUME(kDemoStepDraw)
        r[V0] = LOAD16U(kCameraX);
        STORE16(kObjViewX, r[V0]);
        r[V0] = LOAD16U(kCameraY);
        STORE16(kObjViewY, r[V0]);
        RUN(4);
        CALL(kObjDrawAll, kDemoStepAfterObjects);
    RESUME(kDemoStepAfterObjects)
        RUN(2);
        CALL(kTileLayersDraw, kDemoStepAfterLayers);
    RESUME(kDemoStepAfterLayers)
        RUN(2);
        CALL(kFrameFinish, kDemoStepAfterFinish);
    RESUME(kDemoStepAfterFinish)
        RUN(5);
        STORE32(kPlayFrameCounter, r[S0]);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// demo_restore: block A, and block B's first pass set up.
GAME_ROUTINE(kDemoStateRestore, 32)
{
    ROUTINE_BEGIN
        RUN(3);
        r[T1] = saved_state_of(0);
        r[T2] = live_state_of(0);
        REPEAT(5, DEMO_MOVE_UNALIGNED)
        RUN(9);
        r[T1] = saved_state_of(1);
        r[T2] = live_state_of(1);
        r[T7] = saved_state_of(1) + 32;
        FALL_THROUGH(kDemoRestoreBLoop);
    ROUTINE_END
}

// Block B's loop body up to its fourth store; the loop jumps back here.
GAME_ROUTINE(kDemoRestoreBLoop, 7)
{
    ROUTINE_BEGIN
        DEMO_B_PASS_LOADS();
        DEMO_B_PASS_STORES_3();
        FALL_THROUGH(kDemoRestoreRest);
    ROUTINE_END
}

// The pass's last word and the jump back, B's three last words, C and D.
GAME_ROUTINE(kDemoRestoreRest, 52, kDemoRestoreBTail, kDemoRestoreD, kDemoRestoreLeave)
{
    ROUTINE_BEGIN
        DEMO_B_PASS_END();
        JUMP_IF(r[T1] != r[T7], kDemoRestoreBLoop);
    RESUME(kDemoRestoreBTail)
        DEMO_B_TAIL_AND_C(saved_state_of, live_state_of);
    RESUME(kDemoRestoreD)
        DEMO_D_PASS(kDemoRestoreD);
    RESUME(kDemoRestoreLeave)
        RUN(2);
        RETURN();
    ROUTINE_END
}
