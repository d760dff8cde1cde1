// The selection menu that Start opens during play: its runner (one state handler a frame,
// a frame's sleep between them, until the active byte clears), the three sub-state
// dispatchers, the entry step and the opening that saves the scene and swaps in the menu's
// colours, the run-state frame, the grid cursor with its sideways step over available
// entries, the option list, the panel-paced steps and the two leave routines. Every handler
// takes a0 = the record it serves and keeps what it knows in that record.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

// A copy of `count` items of `size` bytes upward, one at a time: four instructions of set-up
// at the end of the block before it, then its loop head at `head`, six a pass; the block
// after it, `next`, begins six instructions after the head.
#define COPY_LOOP(head, next, LOADOP, STOREOP, size, from, to, count)                                                \
    RUN(1);                                                                                                    \
    r[T0] = (from);                                                                                            \
    RUN(1);                                                                                                    \
    r[T1] = (to);                                                                                              \
    RUN(2);                                                                                                    \
    r[T2] = (from) + (size) * (count);                                                                         \
    LABEL(head)                                                                                                \
    r[V0] = LOADOP(r[T0]);                                                                                     \
    RUN(1);                                                                                                    \
    r[T0] += (size);                                                                                           \
    STOREOP(r[T1], r[V0]);                                                                                     \
    RUN(3);                                                                                                    \
    r[T1] += (size);                                                                                           \
    GOTO_IF(r[T0] != r[T2], head);                                                                             \
    NOT_TAKEN(next)

#define COPY_BYTES(head, next, from, to, count) COPY_LOOP(head, next, LOAD8U, STORE8, 1, from, to, count)
#define COPY_HALVES(head, next, from, to, count) COPY_LOOP(head, next, LOAD16U, STORE16, 2, from, to, count)
#define COPY_WORDS(head, next, from, to, count) COPY_LOOP(head, next, LOAD32, STORE32, 4, from, to, count)

// ---- The runner ----

// State 0, 1, 2 from `kMenuStateTable`; the active byte read after each handler ends the
// menu at once, without a further sleep.
GAME_ROUTINE(kPause, 36, label(0x801125D8), 0x801125F8, not_taken(0x80112608), 0x80112610, label(0x80112618))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(6);
        STORE8(kMenu + kMenuState, 0);
        STORE8(kMenu + kMenuSubState, 0);
        STORE8(kMenu + kMenuStep, 0);
    LABEL(0x801125D8)
        RUN(1);
        r[V0] = LOAD8U(kMenu + kMenuState);
        RUN(2);
        r[V0] = LOAD32(kMenuStateTable + 4 * r[V0]);
        RUN(1);
        r[A0] = kMenu;
        RUN(2);
        CALL(r[V0], 0x801125F8);
    RESUME(0x801125F8)
        r[V0] = LOAD8U(kMenu + kMenuActive);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80112618);
    NOT_TAKEN(0x80112608)
        RUN(1);
        r[A0] = 1;
        RUN(1);
        CALL(kTaskSleep, 0x80112610);
    RESUME(0x80112610)
        RUN(2);
        GOTO(0x801125D8);
    LABEL(0x80112618)
        RUN(5);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- The sub-state dispatchers (and a screen object's variant and index dispatchers) ----

// The routine of `table` that byte `field` of the record in a0 selects, with a0 unchanged.
#define SUB_DISPATCH(entry, field, table, ret)                                                                      \
    GAME_ROUTINE(entry, 15, ret)                                                            \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPEN_RA_FRAME(24);                                                                                 \
            RUN(2);                                                                                            \
            r[V0] = LOAD8U(r[A0] + (field));                                                                   \
            RUN(2);                                                                                            \
            r[V0] = LOAD32((table) + 4 * r[V0]);                                                               \
            RUN(3);                                                                                            \
            CALL(r[V0], ret);                                                               \
        RESUME(ret)                                                                         \
            CLOSE_RA_FRAME(24);                                                                                \
        ROUTINE_END                                                                                            \
    }

SUB_DISPATCH(kMenuEnterDispatch, kMenuSubState, kMenuEnterTable, 0x80112668)
SUB_DISPATCH(kMenuLeaveDispatch, kMenuSubState, kMenuLeaveTable, 0x80113988)
SUB_DISPATCH(kScreenVariantDispatch, kObjParam, kScreenVariantTable, 0x80114528)
SUB_DISPATCH(kScreenIndexDispatch, kObjScreenIndex, kScreenIndexTable, 0x80114564)

// ---- State 0: the entry step and the opening ----

// Sub-state on, the overlay dialog shut, game mode 17, sounds 25 and 26 stopped for the
// selections above 30, and the play scene drawn.
GAME_ROUTINE(kMenuEntryStep, 31, 0x801126A8, not_taken(0x801126B8), 0x801126C0, 0x801126C8, 0x801126D0, 0x801126D8,
             0x801126E0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kMenuSubState);
        RUN(1);
        STORE8(r[S0] + kMenuSubState, r[V0] + 1);
        RUN(1);
        STORE8(kPauseMenuActive, 0);
        RUN(2);
        r[A0] = kMenuModeOpen;
        CALL(kEffectStart, 0x801126A8);
    RESUME(0x801126A8)
        r[V0] = LOAD8U(kPlayerSelection);
        RUN(3);
        GOTO_IF(r[V0] <= 30, 0x801126C8);
    NOT_TAKEN(0x801126B8)
        r[A0] = kMenuHighSoundA;
        CALL_AT(kSfxStop, 0x801126C0)
        r[A0] = kMenuHighSoundB;
        CALL_AT(kSfxStop, 0x801126C8)
        CALL_AT(kObjDrawAll, 0x801126D0)
        CALL_AT(kTileLayersDraw, 0x801126D8)
        CALL_AT(kFrameFinish, 0x801126E0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The opening, once no game-mode task runs: the record's cursor, selectors and list position
// from the game's bytes, the draw lists, frame settings and two palette ranges saved, the
// pool cleared, the menu's colours, overlays, decorations and panel put in, the fade and the
// drawing camera cleared, and game mode 16. While a task runs it only draws the play scene.
GAME_ROUTINE(kMenuOpening, 353, not_taken(0x80112714), 0x8011271C, 0x80112724, 0x8011272C, label(0x80112734),
             label(0x801129F4), not_taken(0x80112A0C), label(0x80112A1C), not_taken(0x80112A34), label(0x80112A44),
             not_taken(0x80112A5C), label(0x80112A6C), not_taken(0x80112A84), label(0x80112A94), not_taken(0x80112AAC),
             label(0x80112ABC), not_taken(0x80112AD4), label(0x80112AE4), not_taken(0x80112AF4), label(0x80112B44),
             not_taken(0x80112B5C), label(0x80112B6C), not_taken(0x80112B84), label(0x80112B94), not_taken(0x80112BAC),
             label(0x80112BBC), not_taken(0x80112BD4), 0x80112C24, 0x80112C2C, 0x80112C54, 0x80112C5C, 0x80112C64)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80112734);
    NOT_TAKEN(0x80112714)
        CALL_AT(kObjDrawAll, 0x8011271C)
        CALL_AT(kTileLayersDraw, 0x80112724)
        CALL_AT(kFrameFinish, 0x8011272C)
        RUN(2);
        GOTO(0x80112C64);
    LABEL(0x80112734)
        RUN(1);
        STORE8(r[S0] + kMenuSubState, 0);
        STORE8(r[S0] + kMenuStep, 0);
        STORE8(r[S0] + kMenuPage, 0);
        r[V0] = LOAD8U(r[S0] + kMenuState);
        RUN(1);
        STORE8(r[S0] + kMenuState, r[V0] + 1);
        STORE8(r[S0] + kMenuPrevCursor, 0);
        RUN(1);
        STORE8(r[S0] + kMenuMessage, 1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(1);
        STORE8(r[S0] + kMenuCursor, r[V0] + 1);
        {
            // The four-way selector: the mask of the available choices in the high nibble and
            // the current one (the special record's while it is in use, else the first
            // available) as one bit in the low nibble; 0 when no choice is available or none
            // of the four game flags is set.
            const u32 f0 = LOAD8U(kFourWayFlags);
            const u32 f1 = LOAD8U(kFourWayFlags + 1);
            const u32 f2 = LOAD8U(kFourWayFlags + 2);
            const u32 f3 = LOAD8U(kFourWayFlags + 3);
            const u32 any = LOAD32(kFourWayAny);
            const u32 special = LOAD8U(kObjFixed96 + kObjInUse);
            const u32 special_choice = LOAD8U(kFixedChoice);
            RUN(40);
            const u32 m = (f0 ? 1u : 0u) | (f1 ? 2u : 0u) | (f2 ? 4u : 0u) | (f3 ? 8u : 0u);
            u32 selector = 0;
            if (m != 0 && any != 0) {
                if (special != 0)
                    selector = ((1u << (special_choice & 31)) | (m << 4)) & 0xFF;
                else
                    selector = (m << 4) | (m & (~m + 1));  // the lowest available choice
            }
            r[V0] = selector;
        }
        STORE8(r[S0] + kMenuSelectorA, r[V0]);
        {
            // The second selector: choice 0 always available, the other three by their flags.
            const u32 g0 = LOAD8U(kSecondFlags);
            const u32 g1 = LOAD8U(kSecondFlags + 1);
            const u32 g2 = LOAD8U(kSecondFlags + 2);
            const u32 choice = LOAD8U(kChargeLevel);
            RUN(30);
            const u32 b = 1u | (g0 ? 2u : 0u) | (g1 ? 4u : 0u) | (g2 ? 8u : 0u);
            r[V0] = ((b << 4) | (1u << (choice & 31))) & 0xFF;
        }
        STORE8(r[S0] + kMenuSelectorB, r[V0]);
        r[V0] = LOAD8U(kMenuFlagCopy);
        RUN(1);
        STORE8(r[S0] + kMenuAvailFlag, r[V0]);
        {
            // The list position: the first slot that is not empty, 8 when all are.
            u32 slots[kSlotCount];
            REPEAT(8, LOAD_SLOT)
            RUN(64);
            u32 p = 0;
            while (p < kSlotCount && slots[p] == 0)
                ++p;
            r[V0] = p;
        }
        STORE8(r[S0] + kMenuListPos, r[V0]);
        COPY_BYTES(0x801129F4, 0x80112A0C, kDrawListCounts, kSaveCounts, 13)
        COPY_WORDS(0x80112A1C, 0x80112A34, kSavedArrays[0].from, kSavedArrays[0].to, kSavedArrays[0].words)
        COPY_WORDS(0x80112A44, 0x80112A5C, kSavedArrays[1].from, kSavedArrays[1].to, kSavedArrays[1].words)
        COPY_WORDS(0x80112A6C, 0x80112A84, kSavedArrays[2].from, kSavedArrays[2].to, kSavedArrays[2].words)
        COPY_WORDS(0x80112A94, 0x80112AAC, kSavedArrays[3].from, kSavedArrays[3].to, kSavedArrays[3].words)
        COPY_WORDS(0x80112ABC, 0x80112AD4, kSavedArrays[4].from, kSavedArrays[4].to, kSavedArrays[4].words)
        RUN(2);
        r[T0] = kScreenPool;
        RUN(2);
        r[T2] = kScreenPoolEnd;
    LABEL(0x80112AE4)
        STORE32(r[T0], 0);
        RUN(3);
        r[T0] += 4;
        GOTO_IF(r[T0] != r[T2], 0x80112AE4);
    NOT_TAKEN(0x80112AF4)
        // The frame settings read, cleared and then saved.
        r[V0] = LOAD8U(kPlayerVisibleByte);
        r[V1] = LOAD8U(kStatusDisplayA);
        r[A0] = LOAD8U(kStatusDisplayB);
        r[A1] = LOAD32(kHudTarget);
        r[A2] = LOAD8U(kTimedModeActive);
        RUN(1);
        STORE8(kPlayerVisibleByte, 0);
        STORE8(kStatusDisplayA, 0);
        STORE8(kStatusDisplayB, 0);
        STORE32(kHudTarget, 0);
        STORE8(kTimedModeActive, 0);
        STORE8(kSaveVisible, r[V0]);
        STORE8(kSaveStatusA, r[V1]);
        STORE8(kSaveStatusB, r[A0]);
        STORE32(kSaveHudTarget, r[A1]);
        STORE8(kSaveTimed, r[A2]);
        COPY_HALVES(0x80112B44, 0x80112B5C, kPaletteHigh, kPaletteSaveHigh, kPaletteHighHalves)
        COPY_HALVES(0x80112B6C, 0x80112B84, kMenuPaletteHigh, kPaletteHigh, kPaletteHighHalves)
        COPY_HALVES(0x80112B94, 0x80112BAC, kPaletteLow, kPaletteSaveLow, kPaletteLowHalves)
        COPY_HALVES(0x80112BBC, 0x80112BD4, kMenuPaletteLow, kPaletteLow, kPaletteLowHalves)
        // The three overlay records: the first two on, all three at height 22.
        RUN(3);
        STORE8(kPlaneRecord0 + 0, 1);
        STORE8(kPlaneRecord0 + 1, 2);
        STORE16(kPlaneRecord0 + 2, 0);
        STORE16(kPlaneRecord0 + 4, 0);
        STORE16(kPlaneRecord0 + 6, 22);
        STORE8(kPlaneRecord0 + kPlaneRecordBytes + 0, 1);
        STORE8(kPlaneRecord0 + kPlaneRecordBytes + 1, 0);
        STORE16(kPlaneRecord0 + kPlaneRecordBytes + 2, 0);
        STORE16(kPlaneRecord0 + kPlaneRecordBytes + 4, 0);
        STORE16(kPlaneRecord0 + kPlaneRecordBytes + 6, 22);
        STORE8(kPlaneRecord0 + 2 * kPlaneRecordBytes + 0, 0);
        STORE8(kPlaneRecord0 + 2 * kPlaneRecordBytes + 1, 0);
        STORE16(kPlaneRecord0 + 2 * kPlaneRecordBytes + 2, 0);
        STORE16(kPlaneRecord0 + 2 * kPlaneRecordBytes + 4, 0);
        STORE16(kPlaneRecord0 + 2 * kPlaneRecordBytes + 6, 22);
        r[A0] = 0;
        CALL_AT(kMenuDecorCreate, 0x80112C24)
        r[A0] = 0;
        CALL_AT(kMenuPanelCreate, 0x80112C2C)
        r[V0] = LOAD8U(kFadeFlags);
        RUN(1);
        STORE8(kFadeFlags, 0);
        RUN(1);
        STORE8(kPaletteDirty, 1);
        STORE16(kObjViewX, 0);
        STORE16(kObjViewY, 0);
        STORE8(kSaveFade, r[V0]);
        CALL_AT(kDrawListsClear, 0x80112C54)
        CALL_AT(kScreenObjsUpdate, 0x80112C5C)
        r[A0] = kMenuModeShown;
        CALL_AT(kEffectStart, 0x80112C64)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 1: the run-state frame ----

// The overlay dialog first: while it takes the input the frame is objects, overlays and
// status sprites only. Otherwise the sub-state handler, the draw lists and screen objects
// (only while no game-mode task runs) and the full frame.
GAME_ROUTINE(kMenuRunFrame, 44, 0x80112C8C, not_taken(0x80112C98), 0x80112CA0, 0x80112CA8, 0x80112CB0,
             label(0x80112CB8), 0x80112CD4, not_taken(0x80112CE4), 0x80112CEC, 0x80112CF4, 0x80112CFC, 0x80112D04,
             0x80112D0C, 0x80112D14)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        CALL(kPauseMenuFrame, 0x80112C8C);
    RESUME(0x80112C8C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80112CB8);
    NOT_TAKEN(0x80112C98)
        CALL_AT(kObjDrawAll, 0x80112CA0)
        CALL_AT(kPlaneMapsDraw, 0x80112CA8)
        CALL_AT(kStatusBarsDraw, 0x80112CB0)
        RUN(2);
        GOTO(0x80112D14);
    LABEL(0x80112CB8)
        r[V0] = LOAD8U(r[S0] + kMenuSubState);
        RUN(2);
        r[V0] = LOAD32(kMenuRunTable + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x80112CD4);
    RESUME(0x80112CD4)
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80112CF4);
    NOT_TAKEN(0x80112CE4)
        CALL_AT(kDrawListsClear, 0x80112CEC)
        CALL_AT(kScreenObjsUpdate, 0x80112CF4)
        CALL_AT(kObjDrawAll, 0x80112CFC)
        CALL_AT(kPlaneMapsDraw, 0x80112D04)
        CALL_AT(kFrameFinish, 0x80112D0C)
        CALL_AT(kStatusBarsDraw, 0x80112D14)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- The grid cursor ----

// A vertical move, from the block after its button's test: from entry 0 into the column the
// cursor last left the grid from (`FROM_ZERO` of whether that was entry 2 or 10), else two entries
// on (`STEP`, the previous cursor kept), on past unavailable entries at most to entry 0; sound
// 20 in every case, then the frame's end.
#define GRID_VERTICAL(at, from_zero, step, test, check, sound, after, FROM_ZERO, STEP)                         \
    NOT_TAKEN(at)                                                                                              \
        RUN(2);                                                                                                \
        GOTO_IF(r[A1] != 0, step);                                                                             \
    NOT_TAKEN(from_zero)                                                                                       \
        r[V0] = static_cast<u32>(static_cast<i32>(LOAD8S(r[S0] + kMenuPrevCursor)));                           \
        RUN(4);                                                                                                \
        r[A1] = FROM_ZERO(r[V0] == 2 || r[V0] == 10);                                                          \
        STORE8(r[S0] + kMenuCursor, r[A1]);                                                                    \
        RUN(2);                                                                                                \
        GOTO(test);                                                                                            \
    LABEL(step)                                                                                                \
        STORE8(r[S0] + kMenuPrevCursor, r[A1]);                                                                \
        RUN(3);                                                                                                \
        r[A1] = STEP(static_cast<i32>(r[A1]));                                                                 \
        STORE8(r[S0] + kMenuCursor, r[A1]);                                                                    \
    LABEL(test)                                                                                                \
        RUN(2);                                                                                                \
        GOTO_IF(r[A1] == 0, sound);                                                                            \
    NOT_TAKEN(check)                                                                                           \
        r[V0] = LOAD8U(kMenuAvailTable + 4 * (r[A1] - 1));                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, step);                                                                             \
    LABEL(sound)                                                                                               \
        r[A0] = kMenuCursorSound;                                                                              \
        CALL_AT(kSfxPlay, after)                                                                               \
        RUN(2);                                                                                                \
        GOTO(0x80112EF0);
// Up lands on 10 or 9 and steps back two, not below 0; Down lands on 2 or 1 and steps on
// two, 11 and above being 0.
#define UP_FROM_ZERO(right_column) ((right_column) ? 10u : 9u)
#define UP_STEP(c) static_cast<u32>((c) - 2 < 0 ? 0 : (c) - 2)
#define DOWN_FROM_ZERO(right_column) ((right_column) ? 2u : 1u)
#define DOWN_STEP(c) static_cast<u32>((c) + 2 >= 11 ? 0 : (c) + 2)

// One frame of the grid page; v1 holds the new presses, a1 the cursor c. Up and Down go two
// entries on past unavailable ones (at most to entry 0) and play sound 20 in every case; Left
// and Right leave the column by the sideways step; Right on entry 0 and R1 switch to
// sub-state 2.
GAME_ROUTINE(kMenuGrid, 173, not_taken(0x80112D48), not_taken(0x80112D5C), not_taken(0x80112D74), not_taken(0x80112D84),
             0x80112D94, label(0x80112D9C), not_taken(0x80112DA4), not_taken(0x80112DAC), label(0x80112DCC),
             label(0x80112DE0), not_taken(0x80112DE8), label(0x80112DF8), 0x80112E00, label(0x80112E08),
             not_taken(0x80112E10), not_taken(0x80112E18), label(0x80112E38), label(0x80112E4C), not_taken(0x80112E54),
             label(0x80112E64), 0x80112E6C, label(0x80112E74), not_taken(0x80112E7C), not_taken(0x80112E88), 0x80112E90,
             label(0x80112E98), not_taken(0x80112EA0), not_taken(0x80112EA8), label(0x80112EB8), not_taken(0x80112EC4),
             0x80112ECC, label(0x80112ED4), not_taken(0x80112EE0), label(0x80112EF0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kMenu + kMenuMessage);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80112EF0);
    NOT_TAKEN(0x80112D48)
        r[V1] = LOAD16U(kPad1Pressed);
        r[A1] = static_cast<u32>(static_cast<i32>(LOAD8S(r[S0] + kMenuCursor)));
        RUN(3);
        GOTO_IF(!((r[V1] & kButtonStart) || ((r[V1] & kPadCross) && r[A1] != 0)), 0x80112D9C);
    // Confirm: the next state, and the selection of the entry applied unless it is entry 0
    // or the current one.
    NOT_TAKEN(0x80112D5C)
        r[V0] = LOAD8U(r[S0] + kMenuState);
        RUN(1);
        STORE8(r[S0] + kMenuState, r[V0] + 1);
        STORE8(r[S0] + kMenuSubState, 0);
        STORE8(r[S0] + kMenuStep, 0);
        RUN(1);
        GOTO_IF(r[A1] == 0, 0x80112EF0);
    NOT_TAKEN(0x80112D74)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(3);
        GOTO_IF(r[V0] == ((r[A1] - 1) & 0xFF), 0x80112EF0);
    NOT_TAKEN(0x80112D84)
        RUN(1);
        STORE8(kSelectedVariant, r[A1] - 1);
        RUN(2);
        CALL(kSelectionApply, 0x80112D94);
    RESUME(0x80112D94)
        RUN(2);
        GOTO(0x80112EF0);
    LABEL(0x80112D9C)
        RUN(2);
        GOTO_IF(!(r[V1] & kPadUp), 0x80112E08);
    GRID_VERTICAL(0x80112DA4, 0x80112DAC, 0x80112DCC, 0x80112DE0, 0x80112DE8, 0x80112DF8, 0x80112E00, UP_FROM_ZERO,
                  UP_STEP)
    LABEL(0x80112E08)
        RUN(2);
        GOTO_IF(!(r[V1] & kPadDown), 0x80112E74);
    GRID_VERTICAL(0x80112E10, 0x80112E18, 0x80112E38, 0x80112E4C, 0x80112E54, 0x80112E64, 0x80112E6C, DOWN_FROM_ZERO,
                  DOWN_STEP)
    LABEL(0x80112E74)
        RUN(2);
        GOTO_IF(!(r[V1] & kPadLeft), 0x80112E98);
    NOT_TAKEN(0x80112E7C)
        RUN(3);
        GOTO_IF(r[A1] == 0 || (r[A1] & 1) != 0, 0x80112EF0);
    NOT_TAKEN(0x80112E88)
        r[A0] = r[S0];
        r[A1] = static_cast<u32>(-1);
        CALL_AT(kMenuCursorStep, 0x80112E90)
        RUN(1);
        STORE8(r[S0] + kMenuCursor, r[V0]);
        GOTO(0x80112EF0);
    LABEL(0x80112E98)
        RUN(2);
        GOTO_IF(!(r[V1] & kPadRight), 0x80112ED4);
    NOT_TAKEN(0x80112EA0)
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x80112EB8);
    NOT_TAKEN(0x80112EA8)
        RUN(1);
        STORE8(r[S0] + kMenuSubState, 2);
        STORE8(r[S0] + kMenuStep, 0);
        RUN(1);
        GOTO(0x80112EF0);
    LABEL(0x80112EB8)
        RUN(3);
        GOTO_IF((r[A1] & 1) == 0, 0x80112EF0);
    NOT_TAKEN(0x80112EC4)
        r[A0] = r[S0];
        r[A1] = 1;
        CALL_AT(kMenuCursorStep, 0x80112ECC)
        RUN(1);
        STORE8(r[S0] + kMenuCursor, r[V0]);
        GOTO(0x80112EF0);
    LABEL(0x80112ED4)
        RUN(3);
        GOTO_IF(!(r[V1] & kButtonR1), 0x80112EF0);
    NOT_TAKEN(0x80112EE0)
        RUN(1);
        STORE8(r[S0] + kMenuSubState, 2);
        STORE8(r[S0] + kMenuStep, 0);
        STORE8(r[S0] + kMenuCursor, 0);
    LABEL(0x80112EF0)
        RUN(54);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- The option list: seven host functions of one guest routine ----

// The message window closed by Up or Down while the message flag is set: its cursor bytes
// cleared before the close.
#define WINDOW_CLOSE()                                                                                         \
    RUN(1);                                                                                                    \
    STORE8(kWindowCursorA, 0);                                                                                 \
    STORE8(kWindowCursorB, 0);                                                                                 \
    RUN(2)

// Entry: the busy byte, the new presses into v1, Up with its close (the busy byte set, the
// step and the message flag cleared), and Down's test and close. The record stays in s0 up
// to the return host function, which closes the frame.
GAME_ROUTINE(kMenuList, 51, not_taken(0x8011301C), not_taken(0x80113030), not_taken(0x80113040), 0x80113054,
             label(0x80113064), label(0x8011307C), not_taken(0x80113084), not_taken(0x80113094))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(9);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kMenuBusy);
        RUN(3);
        JUMP_IF(r[V0] != 0, kMenuListReturn);
    NOT_TAKEN(0x8011301C)
        r[V1] = LOAD16U(kPad1Pressed);
        RUN(4);
        GOTO_IF(!(r[V1] & kPadUp), 0x8011307C);
    NOT_TAKEN(0x80113030)
        r[V0] = LOAD8U(r[S0] + kMenuMessage);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80113064);
    NOT_TAKEN(0x80113040)
        WINDOW_CLOSE();
        CALL(kMessageClose, 0x80113054);
    RESUME(0x80113054)
        RUN(1);
        STORE8(r[S0] + kMenuBusy, 1);
        STORE8(r[S0] + kMenuStep, 0);
        STORE8(r[S0] + kMenuMessage, 0);
    LABEL(0x80113064)
        r[V0] = LOAD8U(r[S0] + kMenuCursor);
        RUN(2);
        r[V0] = static_cast<i8>(r[V0] - 1) < 0 ? 4 : r[V0] - 1;
        STORE8(r[S0] + kMenuCursor, r[V0]);
        RUN(2);
        JUMP(kMenuListSound);
    LABEL(0x8011307C)
        RUN(2);
        JUMP_IF(!(r[V1] & kPadDown), kMenuListOther);
    NOT_TAKEN(0x80113084)
        r[V0] = LOAD8U(r[S0] + kMenuMessage);
        RUN(3);
        JUMP_IF(r[V0] == 0, kMenuListDown);
    NOT_TAKEN(0x80113094)
        WINDOW_CLOSE();
        CALL(kMessageClose, kMenuListAfterClose);
    ROUTINE_END
}

// After Down's close: the busy byte set, the step and the message flag cleared.
GAME_ROUTINE(kMenuListAfterClose, 3)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kMenuBusy, 1);
        STORE8(r[S0] + kMenuStep, 0);
        STORE8(r[S0] + kMenuMessage, 0);
        FALL_THROUGH(kMenuListDown);
    ROUTINE_END
}

// Down: the cursor on by one, 4 wrapping to 0.
GAME_ROUTINE(kMenuListDown, 10)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kMenuCursor);
        RUN(3);
        r[V0] = static_cast<i8>(r[V0] + 1) > 4 ? 0 : r[V0] + 1;
        STORE8(r[S0] + kMenuCursor, r[V0]);
        RUN(5);
        FALL_THROUGH(kMenuListSound);
    ROUTINE_END
}

// The cursor sound of every move, then the position routine.
GAME_ROUTINE(kMenuListSound, 4, 0x801130E4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = kMenuCursorSound;
        RUN(1);
        CALL(kSfxPlay, 0x801130E4);
    RESUME(0x801130E4)
        RUN(2);
        JUMP(kMenuListPosition);
    ROUTINE_END
}

// Neither Up nor Down: nothing while the message flag is set; Start on position 0 moves the
// menu to its next state; Left on position 0, or L1 anywhere, switches to sub-state 2 with the
// cursor at 0 and the message flag set.
GAME_ROUTINE(kMenuListOther, 33, not_taken(0x801130FC), not_taken(0x80113114), label(0x80113130), not_taken(0x80113140),
             label(0x80113158))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kMenuMessage);
        RUN(3);
        JUMP_IF(r[V0] != 0, kMenuListPosition);
    NOT_TAKEN(0x801130FC)
        r[V0] = LOAD8U(r[S0] + kMenuCursor);
        RUN(5);
        GOTO_IF(!((r[V1] & kButtonStart) && r[V0] == 0), 0x80113130);
    NOT_TAKEN(0x80113114)
        r[A0] = LOAD8U(r[S0] + kMenuState);
        RUN(1);
        STORE8(r[S0] + kMenuState, r[A0] + 1);
        STORE8(r[S0] + kMenuSubState, 0);
        STORE8(r[S0] + kMenuStep, 0);
        RUN(2);
        JUMP(kMenuListPosition);
    LABEL(0x80113130)
        RUN(4);
        GOTO_IF(!(((r[V1] & kPadLeft) && r[V0] == 0) || (r[V1] & kButtonL1)), 0x80113158);
    NOT_TAKEN(0x80113140)
        RUN(1);
        STORE8(r[S0] + kMenuSubState, 2);
        STORE8(r[S0] + kMenuStep, 0);
        STORE8(r[S0] + kMenuCursor, 0);
        RUN(1);
        STORE8(r[S0] + kMenuMessage, 1);
    LABEL(0x80113158)
        RUN(6);
        FALL_THROUGH(kMenuListPosition);
    ROUTINE_END
}

// The routine of the cursor's position from `kMenuListTable` (none for position 0), which
// returns into the return host function.
GAME_ROUTINE(kMenuListPosition, 10, not_taken(0x80113180))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[S0] + kMenuCursor);
        RUN(3);
        JUMP_IF(r[V0] == 0, kMenuListReturn);
    NOT_TAKEN(0x80113180)
        RUN(1);
        r[V0] = LOAD32(kMenuListTable + 4 * static_cast<i32>(static_cast<i8>(r[V0])));
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], kMenuListReturn);
    ROUTINE_END
}

GAME_ROUTINE(kMenuListReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Panel-paced steps ----

// The slot browser's last step: the next state once the panel is done.
GAME_ROUTINE(kMenuPanelDone, 12, not_taken(0x80113910))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kMenuBusy);
        RUN(3);
        RETURN_IF(r[V0] != 0);
    NOT_TAKEN(0x80113910)
        r[V0] = LOAD8U(r[A0] + kMenuState);
        STORE8(r[A0] + kMenuSubState, 0);
        STORE8(r[A0] + kMenuStep, 0);
        STORE8(r[A0] + kMenuMessage, 0);
        RUN(1);
        STORE8(r[A0] + kMenuState, r[V0] + 1);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Sub-state 2 of the running state: a panel (argument 1) unless one is busy.
GAME_ROUTINE(kMenuPanelStart, 11, not_taken(0x80113944), 0x8011394C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kMenu + kMenuBusy);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011394C);
    NOT_TAKEN(0x80113944)
        r[A0] = 1;
        CALL_AT(kMenuPanelCreate, 0x8011394C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The leaving state's sub-state 0: a panel with argument 2 and sound 19, then the screen
// objects and a frame without `frame_finish`.
GAME_ROUTINE(kMenuLeavePanel, 24, 0x801139B8, 0x801139C0, 0x801139C8, 0x801139D0, 0x801139D8, 0x801139E0, 0x801139E8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kMenuSubState);
        RUN(2);
        STORE8(r[A0] + kMenuSubState, r[V0] + 1);
        RUN(2);
        r[A0] = 2;
        CALL(kMenuPanelCreate, 0x801139B8);
    RESUME(0x801139B8)
        r[A0] = kMenuPanelSound;
        CALL_AT(kSfxPlay, 0x801139C0)
        CALL_AT(kDrawListsClear, 0x801139C8)
        CALL_AT(kScreenObjsUpdate, 0x801139D0)
        CALL_AT(kObjDrawAll, 0x801139D8)
        CALL_AT(kPlaneMapsDraw, 0x801139E0)
        CALL_AT(kStatusBarsDraw, 0x801139E8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Sub-state 1: game mode 17 and the next sub-state once the panel is done; the screen objects
// and the frame every time.
GAME_ROUTINE(kMenuLeaveWait, 28, not_taken(0x80113A18), 0x80113A20, label(0x80113A2C), 0x80113A34, 0x80113A3C,
             0x80113A44, 0x80113A4C, 0x80113A54)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kMenu + kMenuBusy);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80113A2C);
    NOT_TAKEN(0x80113A18)
        r[A0] = kMenuModeOpen;
        CALL_AT(kEffectStart, 0x80113A20)
        r[V0] = LOAD8U(r[S0] + kMenuSubState);
        RUN(1);
        STORE8(r[S0] + kMenuSubState, r[V0] + 1);
    LABEL(0x80113A2C)
        CALL_AT(kDrawListsClear, 0x80113A34)
        CALL_AT(kScreenObjsUpdate, 0x80113A3C)
        CALL_AT(kObjDrawAll, 0x80113A44)
        CALL_AT(kPlaneMapsDraw, 0x80113A4C)
        CALL_AT(kStatusBarsDraw, 0x80113A54)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Leaving ----

// Sub-state 2: with the accept byte 1 the menu ends on the request bytes without restoring;
// otherwise the opening's saves come back (the draw-list counts after the clear), one frame
// of the restored scene is drawn and game mode 16 set. Only objects, overlays and status
// sprites while a game-mode task runs.
GAME_ROUTINE(kMenuRestore, 180, not_taken(0x80113A88), 0x80113A90, 0x80113A98, 0x80113AA0, label(0x80113AA8),
             not_taken(0x80113AB8), 0x80113AD4, label(0x80113ADC), label(0x80113B90), not_taken(0x80113BA8),
             label(0x80113BB8), not_taken(0x80113BD0), 0x80113BE8, label(0x80113BF8), not_taken(0x80113C10),
             label(0x80113C20), not_taken(0x80113C38), label(0x80113C48), not_taken(0x80113C60), label(0x80113C70),
             not_taken(0x80113C88), label(0x80113C98), not_taken(0x80113CB0), label(0x80113CC0), not_taken(0x80113CD8),
             0x80113CF8, 0x80113D00, 0x80113D08, 0x80113D10, label(0x80113D24))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80113AA8);
    NOT_TAKEN(0x80113A88)
        CALL_AT(kObjDrawAll, 0x80113A90)
        CALL_AT(kPlaneMapsDraw, 0x80113A98)
        CALL_AT(kStatusBarsDraw, 0x80113AA0)
        RUN(2);
        GOTO(0x80113D24);
    LABEL(0x80113AA8)
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x80113ADC);
    NOT_TAKEN(0x80113AB8)
        RUN(1);
        STORE8(kSceneSubstate, 3);
        RUN(1);
        STORE8(kSceneStep, 1);
        STORE8(r[S0] + kMenuActive, 0);
        CALL_AT(kBgmStop, 0x80113AD4)
        RUN(2);
        GOTO(0x80113D24);
    LABEL(0x80113ADC)
        r[V0] = LOAD8U(r[S0] + kMenuSubState);
        RUN(29);
        STORE8(r[S0] + kMenuSubState, r[V0] + 1);
        r[V0] = LOAD8U(kSaveVisible);
        STORE8(kPlayerVisibleByte, r[V0]);
        r[V0] = LOAD8U(kSaveStatusA);
        STORE8(kStatusDisplayA, r[V0]);
        r[V0] = LOAD8U(kSaveStatusB);
        STORE8(kStatusDisplayB, r[V0]);
        r[V0] = LOAD32(kSaveHudTarget);
        STORE32(kHudTarget, r[V0]);
        r[V0] = LOAD8U(kSaveTimed);
        STORE8(kTimedModeActive, r[V0]);
        COPY_HALVES(0x80113B90, 0x80113BA8, kPaletteSaveHigh, kPaletteHigh, kPaletteHighHalves)
        COPY_HALVES(0x80113BB8, 0x80113BD0, kPaletteSaveLow, kPaletteLow, kPaletteLowHalves)
        RUN(1);
        STORE8(kPlaneRecord0, 0);
        STORE8(kPlaneRecord0 + kPlaneRecordBytes, 0);
        STORE8(kPlaneRecord0 + 2 * kPlaneRecordBytes, 0);
        CALL_AT(kDrawListsClear, 0x80113BE8)
        COPY_BYTES(0x80113BF8, 0x80113C10, kSaveCounts, kDrawListCounts, 13)
        COPY_WORDS(0x80113C20, 0x80113C38, kSavedArrays[0].to, kSavedArrays[0].from, kSavedArrays[0].words)
        COPY_WORDS(0x80113C48, 0x80113C60, kSavedArrays[1].to, kSavedArrays[1].from, kSavedArrays[1].words)
        COPY_WORDS(0x80113C70, 0x80113C88, kSavedArrays[2].to, kSavedArrays[2].from, kSavedArrays[2].words)
        COPY_WORDS(0x80113C98, 0x80113CB0, kSavedArrays[3].to, kSavedArrays[3].from, kSavedArrays[3].words)
        COPY_WORDS(0x80113CC0, 0x80113CD8, kSavedArrays[4].to, kSavedArrays[4].from, kSavedArrays[4].words)
        r[V0] = LOAD16U(kCameraX);
        RUN(1);
        STORE16(kObjViewX, r[V0]);
        r[V0] = LOAD16U(kCameraY);
        RUN(1);
        STORE16(kObjViewY, r[V0]);
        CALL_AT(kObjDrawAll, 0x80113CF8)
        CALL_AT(kTileLayersDraw, 0x80113D00)
        CALL_AT(kFrameFinish, 0x80113D08)
        r[A0] = kMenuModeShown;
        CALL_AT(kEffectStart, 0x80113D10)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        r[V0] = LOAD8U(kSaveFade);
        RUN(1);
        STORE8(kFadeFlags, r[V0]);
    LABEL(0x80113D24)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the menu closed once no game-mode task runs, sound 26 restarted for selection
// 255 and sound 25 for 31-254; the play scene drawn every time.
GAME_ROUTINE(kMenuClose, 27, not_taken(0x80113D50), not_taken(0x80113D64), 0x80113D7C, 0x80113D84, 0x80113D8C,
             0x80113D94)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80113D7C);
    NOT_TAKEN(0x80113D50)
        STORE8(r[A0] + kMenuActive, 0);
        r[V0] = LOAD8U(kPlayerSelection);
        RUN(3);
        GOTO_IF(r[V0] <= 30, 0x80113D7C);
    NOT_TAKEN(0x80113D64)
        RUN(4);
        r[A0] = r[V0] == 255 ? kMenuHighSoundB : kMenuHighSoundA;
        CALL_AT(kSfxPlay, 0x80113D7C)
        CALL_AT(kObjDrawAll, 0x80113D84)
        CALL_AT(kTileLayersDraw, 0x80113D8C)
        CALL_AT(kFrameFinish, 0x80113D94)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- The sideways step over available entries ----

// Candidates c0, c0 + 2, c0 - 2, c0 + 4, c0 - 4 (c0 = cursor + step), turning into a walk of
// -2 or +2 a pass when one would leave 1-10; the first available is accepted with sound 20.
// a2 holds the distance d, a3 the direction lock; s1 keeps the accepted entry over the sound.
GAME_ROUTINE(kMenuCursorStep, 67, label(0x80113F3C), not_taken(0x80113F58), not_taken(0x80113F8C), label(0x80113F9C),
             0x80113FB4, label(0x80113FB8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(19);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kMenuCursor);
        RUN(1);
        STORE8(r[S0] + kMenuPrevCursor, r[V0]);
        RUN(1);
        STORE8(r[S0] + kMenuCursor, r[V0] + r[A1]);
        RUN(2);
        r[A2] = 2;
        r[A3] = 0;
    LABEL(0x80113F3C)
        r[V0] = static_cast<u32>(static_cast<i32>(LOAD8S(r[S0] + kMenuCursor)));
        RUN(2);
        r[V1] = LOAD8U(kMenuAvailTable + 4 * (r[V0] - 1));
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x80113F9C);
    NOT_TAKEN(0x80113F58)
        RUN(8);
        {
            const i32 c = static_cast<i32>(r[V0]);
            i32 next;
            if (r[A3] == 1) {
                next = c - 2;
            } else if (r[A3] == 2) {
                next = c + 2;
            } else if (r[A2] & 2) {
                const i32 t = c + static_cast<i32>(r[A2]);
                if (static_cast<i8>(t) <= 10) {
                    next = t;
                } else {
                    r[A3] = 1;
                    next = c - 2;
                }
            } else {
                const i32 t = c - static_cast<i32>(r[A2]);
                if (static_cast<i8>(t) > 0) {
                    next = t;
                } else {
                    r[A3] = 2;
                    next = c + 2;
                }
            }
            r[V0] = static_cast<u32>(next);
        }
        STORE8(r[S0] + kMenuCursor, r[V0]);
        RUN(1);
        r[A2] += 2;
        RUN(3);
        GOTO_IF(static_cast<i16>(r[A2]) <= 10, 0x80113F3C);
    NOT_TAKEN(0x80113F8C)
        r[V0] = static_cast<u32>(static_cast<i32>(LOAD8S(r[S0] + kMenuPrevCursor)));
        RUN(3);
        GOTO(0x80113FB8);
    LABEL(0x80113F9C)
        RUN(2);
        STORE8(r[S0] + kMenuPrevCursor, r[V0]);
        RUN(1);
        r[S1] = r[V0];
        r[A0] = kMenuCursorSound;
        CALL_AT(kSfxPlay, 0x80113FB4)
        RUN(1);
        r[V0] = r[S1];
    LABEL(0x80113FB8)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}
