// The global sequence and the menus that lead from it: `seq_state_run` runs the handler of
// `seq_state` once a frame until a handler sets the top-level state; its three-entry menu
// (set-up, input, timed leave), the card menu's start from a menu, and the two-entry title
// menu. Both menus keep their pictures in the first records of the effect pool and draw them
// with `menu_draw` (menu_screen_objects.cpp).
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/disc_load_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u32 kCursorRecord = kPoolFx.base;
constexpr u32 kFirstItemRecord = kPoolFx.base + kPoolFx.record_bytes;
}  // namespace

// One item picture: record t1 from the table entry at t0 (18 positions).
#define MENU_ITEM_PASS()                                                                                       \
    RUN(1);                                                                                                    \
    STORE8(r[T1] + kObjInUse, 1);                                                                              \
    RUN(1);                                                                                                    \
    STORE8(r[T1] + kObjAnimBank, kItemBank);                                                                   \
    r[V0] = LOAD16U(r[T0]);                                                                                    \
    STORE16(r[T1] + kObjFrame, r[V0]);                                                                         \
    r[V0] = LOAD16U(r[T0] + 2);                                                                                \
    STORE16(r[T1] + kObjXPixel, r[V0]);                                                                        \
    STORE8(r[T1] + kObjDrawLayer, 0);                                                                          \
    STORE8(r[T1] + kObjFlip, 0);                                                                               \
    r[V0] = LOAD16U(r[T0] + 4);                                                                                \
    STORE16(r[T1] + kObjYPixel, r[V0]);                                                                        \
    r[V0] = LOAD16U(kBankVramSlotTable + 2 * kItemBank);                                                       \
    RUN(1);                                                                                                    \
    STORE16(r[T1] + kObjVramSlot, r[V0]);                                                                      \
    r[V0] = LOAD8U(kBankPaletteTable + kItemBank);                                                             \
    RUN(1);                                                                                                    \
    STORE8(r[T1] + kObjPalette, r[V0])

// The cursor in record 0, a0 (14 positions); obj_anim_set (record 0, 1) follows.
#define MENU_CURSOR_SET_UP()                                                                                   \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjInUse, 1);                                                                              \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjAnimBank, kCursorBank);                                                                 \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjFlip, kCursorFlip);                                                                     \
    STORE8(r[A0] + kObjDrawLayer, 0);                                                                          \
    RUN(1);                                                                                                    \
    STORE16(r[A0] + kObjXPixel, kCursorX);                                                                     \
    r[V0] = LOAD16U(kBankVramSlotTable + 2 * kCursorBank);                                                     \
    STORE16(r[A0] + kObjVramSlot, r[V0]);                                                                      \
    r[V0] = LOAD8U(kBankPaletteTable + kCursorBank);                                                           \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjPalette, r[V0])

// seq_state_run: the item flag decides the lives byte that the packed entry carries; the two
// sequence bytes cleared (the second through at in the body).
GAME_ROUTINE(kGameOver, 8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V1] = LOAD8U(kLivesFloorFlag);
        RUN(2);
        STORE8(kSceneState, 0);
        RUN(2);
        r[AT] = kSeqStoreBase;
        FALL_THROUGH(kGameOverBody);
    ROUTINE_END
}

// The handler runs with whatever a0 the last call left: the table's handlers take none. The
// frame's sleep comes before the end test, so a handler that ends the sequence in its first
// call still gets its frame.
GAME_ROUTINE(kGameOverBody, 42, kGameOverLoop, kGameOverAfterHandler, kGameOverAfterSleep, not_taken(0x80121440),
             0x80121448)
{
    ROUTINE_BEGIN
        STORE8(r[AT] + (kSceneSubstate - kSeqStoreBase), 0);
        RUN(3);
        r[V0] = r[V1] != 0 ? kSeqLivesWithFlag : kSeqLivesWithoutFlag;
        STORE8(kStageVars + kLives, r[V0]);
        RUN(2);
        CALL(kSaveEntryBuild, kGameOverLoop);
    RESUME(kGameOverLoop)
        r[V0] = LOAD8S(kSceneSubstate);
        r[V1] = LOAD8U(kSeqFrame);
        RUN(3);
        r[V0] = LOAD32(kSeqStateHandlers + (r[V0] << 2));
        RUN(1);
        STORE8(kSeqFrame, (r[V1] + 1) & 0xFF);
        RUN(2);
        CALL(r[V0], kGameOverAfterHandler);
    RESUME(kGameOverAfterHandler)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kGameOverAfterSleep);
    RESUME(kGameOverAfterSleep)
        r[V0] = LOAD8S(kSceneState);
        RUN(3);
        GOTO_IF(r[V0] == 0, kGameOverLoop);
    NOT_TAKEN(0x80121440)
        RUN(2);
        CALL(kObjPoolsReset, 0x80121448);
    RESUME(0x80121448)
        RUN(4);
        STORE8(kSceneSubstate, 0);
        RUN(3);
        STORE8(kSceneStep, 0);
        RUN(3);
        STORE8(kPendingSceneId, 0);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 0: the menus' data loaded, the kept palette put back, the pools emptied and the
// cursor and five item pictures set up; state 1 draws the first frame.
GAME_ROUTINE(kMenu3Setup, 89, 0x8012149C, 0x801214B4, 0x801214D0, label(0x801214DC), not_taken(0x80121534),
             0x801215E0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kMenuDataLoad, 0x8012149C);
    RESUME(0x8012149C)
        WORD_COPY(kPaletteSource, kLoadedPalette, kSourcePaletteBytes, 0x801214B4)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        STORE8(kSceneSubstate, 1);
        STORE8(kMenuSelect, 0);
        STORE8(kSeqFrame, 0);
        RUN(2);
        CALL(kObjPoolsReset, 0x801214D0);
    RESUME(0x801214D0)
        RUN(3);
        r[T0] = kMenu3Items;
        r[T1] = kFirstItemRecord;
        r[T2] = kMenu3Items + kMenuItemBytes * kMenu3ItemCount;
    LABEL(0x801214DC)
        MENU_ITEM_PASS();
        RUN(4);
        r[T0] += kMenuItemBytes;
        r[T1] += kPoolFx.record_bytes;
        GOTO_IF(r[T0] != r[T2], 0x801214DC);
    NOT_TAKEN(0x80121534)
        RUN(26);
        r[A0] = kCursorRecord;
        MENU_CURSOR_SET_UP();
        RUN(3);
        r[A1] = kCursorAnim;
        CALL(kObjAnimSet, 0x801215E0);
    RESUME(0x801215E0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 1, its entry: s0 keeps the old selection for the sound test. Up moves back unless at
// entry 0; the Down step follows only when Down is newly pressed.
GAME_ROUTINE(kMenu3Input, 24)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[S0] = LOAD8U(kMenuSelect);
        r[A3] = LOAD16U(kPad1Pressed);
        RUN(5);
        STORE8_OR_RUN((r[A3] & kButtonUp) != 0 && r[S0] != 0, kMenuSelect, r[S0] - 1);
        RUN(2);
        r[V1] = LOAD8U(kMenuSelect);
        RUN(10);
        JUMP((r[A3] & kButtonDown) != 0 ? kMenu3InputDown : kMenu3InputSound);
    ROUTINE_END
}

// The Down step: no wrap past entry 2.
GAME_ROUTINE(kMenu3InputDown, 5)
{
    ROUTINE_BEGIN
        RUN(3);
        STORE8_OR_RUN(r[V1] < 2, kMenuSelect, r[V1] + 1);
        RUN(1);
        FALL_THROUGH(kMenu3InputSound);
    ROUTINE_END
}

GAME_ROUTINE(kMenu3InputSound, 7, not_taken(0x80121678))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kMenuSelect);
        RUN(4);
        JUMP_IF(r[V0] == r[S0], kMenu3InputDraw);
    NOT_TAKEN(0x80121678)
        RUN(2);
        r[A0] = kSoundMenuMove;
        CALL(kSfxPlay, kMenu3InputDraw);
    ROUTINE_END
}

// The menu is drawn before the confirm test: a confirm frame still shows it. Entry 2 sets up
// the loading picture for the card screens in the same frame.
GAME_ROUTINE(kMenu3InputDraw, 30, 0x80121688, not_taken(0x80121698), not_taken(0x801216A8), 0x801216B8, label(0x801216C0),
             label(0x801216C8), 0x801216D0, label(0x801216E4))
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = kMenu3Objects;
        CALL(kMenuDraw, 0x80121688);
    RESUME(0x80121688)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonsEnter) == 0, 0x801216E4);
    NOT_TAKEN(0x80121698)
        r[V0] = LOAD8U(kMenuSelect);
        RUN(3);
        GOTO_IF(r[V0] != kMenu3CardEntry, 0x801216C0);
    NOT_TAKEN(0x801216A8)
        RUN(1);
        STORE8(kSceneSubstate, 2);
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, 0x801216B8);
    RESUME(0x801216B8)
        RUN(2);
        GOTO(0x801216C8);
    LABEL(0x801216C0)
        RUN(1);
        STORE8(kSceneSubstate, 3);
    LABEL(0x801216C8)
        RUN(2);
        r[A0] = kSoundMenuConfirm;
        CALL(kSfxPlay, 0x801216D0);
    RESUME(0x801216D0)
        RUN(4);
        STORE8(kSeqFrame, 0);
    LABEL(0x801216E4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The card screens from a menu: code module 0 waited for without a frame's sleep, request
// 106 with the loading picture drawn while it arrives, the tile blocks put in place.
GAME_ROUTINE(kCardMenuStart, 36, 0x80121720, 0x80121728, not_taken(0x80121730), 0x80121738, 0x80121740,
             not_taken(0x80121748), 0x80121750, 0x80121758, label(0x80121760), 0x80121778)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        CD_TITLE_TABLES();
        MODULE0_LOAD_AND_WAIT(0x80121720, 0x80121728, 0x80121730)
        RUN(2);
        r[A0] = kCardScreenRequest;
        CALL(kCdRequestStart, 0x80121738);
    RESUME(0x80121738)
        RUN(2);
        CALL(kCdRequestDone, 0x80121740);
    RESUME(0x80121740)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80121760);
    NOT_TAKEN(0x80121748)
        RUN(2);
        CALL(kScreenObjectsFrame, 0x80121750);
    RESUME(0x80121750)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121758);
    RESUME(0x80121758)
        RUN(2);
        GOTO(0x80121738);
    LABEL(0x80121760)
        WORD_COPY(kBlockStore, kLoadedTileBlocks, kTileBlocksBytes, 0x80121778)
        RUN(4);
        r[A0] = kPaletteSource;
        FALL_THROUGH(kCardMenuStartPalette);
    ROUTINE_END
}

// a0 the source palette; the card menu runs to its end (it does not come back when it leaves
// into play), then the top-level state 2.
GAME_ROUTINE(kCardMenuStartPalette, 18, 0x80121798, 0x801217A8, 0x801217B0)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A1] = kLoadedPalette;
        r[A2] = kSourcePaletteBytes;
        CALL(kWordCopy, 0x80121798);
    RESUME(0x80121798)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x801217A8);
    RESUME(0x801217A8)
        RUN(2);
        r[A0] = 0;
        CALL(kCardMenuRun, 0x801217B0);
    RESUME(0x801217B0)
        RUN(3);
        STORE8(kSceneState, kTopStateOther);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 3: the menu stays on screen for 30 calls; the 31st ends the sequence.
GAME_ROUTINE(kMenu3Leave, 6)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kSeqFrame);
        RUN(3);
        JUMP(r[V0] < kMenu3LeaveFrames ? kMenu3LeaveDraw : kMenu3LeaveEnd);
    ROUTINE_END
}

#define MENU3_CLEAR_BYTE(i) STORE8(kStageVars + kStagePerStageBytes + (i), 0);
static_assert(kSeqClearedCount == 8, "the REPEAT below clears eight bytes");

// Entry 1: top-level state 2. Entry 0: state 3, with the stage's second-part area unless
// the byte at 0x801C3374 is 0 (read before anything is stored).
GAME_ROUTINE(kMenu3LeaveEnd, 48, not_taken(0x801217F8), label(0x80121808), not_taken(0x80121850), label(0x80121860))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kMenuSelect);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80121808);
    NOT_TAKEN(0x801217F8)
        RUN(1);
        STORE8(kSceneState, kTopStateOther);
        RUN(2);
        JUMP(kMenu3LeaveDraw);
    LABEL(0x80121808)
        r[V1] = LOAD8U(kStageVars + kStagePart);
        RUN(1);
        STORE8(kSceneState, kTopStateEntry0);
        RUN(1);
        STORE8(kStageVars + kStageEntryMark, 1);
        STORE8(kStageVars + kStageReload, 1);
        RUN(1);
        REPEAT(8, MENU3_CLEAR_BYTE)
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[V1] == 0, 0x80121860);
    NOT_TAKEN(0x80121850)
        r[V0] = LOAD8U(kStageIndex);
        RUN(2);
        r[V0] = LOAD8U(kSecondPartAreas + r[V0]);
    LABEL(0x80121860)
        RUN(1);
        STORE8(kStageVars + kStageArea, r[V0]);
        RUN(16);
        FALL_THROUGH(kMenu3LeaveDraw);
    ROUTINE_END
}

GAME_ROUTINE(kMenu3LeaveDraw, 6, 0x801218B0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = kMenu3Objects;
        CALL(kMenuDraw, 0x801218B0);
    RESUME(0x801218B0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// title_menu_run: the set-up, then a frame at a time Up and Down over two entries until Start
// or Cross, tested after the frame's draw and sleep on the next frame's word: a confirm frame
// ends the loop before its own Up or Down. Entry 0 leads into the card screens, entry 1 back.
GAME_ROUTINE(kBetweenStages, 144, 0x801218D0, 0x801218D8, 0x801218F0, 0x80121900, 0x80121910, label(0x8012191C),
             not_taken(0x80121974), 0x80121A38, 0x80121A40, not_taken(0x80121A74), 0x80121A80, 0x80121A88, 0x80121A90,
             not_taken(0x80121AA0), not_taken(0x80121AB0), 0x80121AB8, label(0x80121AC0), 0x80121AC8, 0x80121AD0,
             0x80121AD8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kSaveEntryBuild, 0x801218D0);
    RESUME(0x801218D0)
        RUN(2);
        CALL(kMenuDataLoad, 0x801218D8);
    RESUME(0x801218D8)
        WORD_COPY(kPaletteSource, kLoadedPalette, kSourcePaletteBytes, 0x801218F0)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121900);
    RESUME(0x80121900)
        STORE8(kMenuSelect, 0);
        STORE8(kSeqFrame, 0);
        RUN(2);
        CALL(kObjPoolsReset, 0x80121910);
    RESUME(0x80121910)
        RUN(3);
        r[T0] = kMenu2Items;
        r[T1] = kFirstItemRecord;
        r[T2] = kMenu2Items + kMenuItemBytes * kMenu2ItemCount;
    LABEL(0x8012191C)
        MENU_ITEM_PASS();
        RUN(4);
        r[T0] += kMenuItemBytes;
        r[T1] += kPoolFx.record_bytes;
        GOTO_IF(r[T0] != r[T2], 0x8012191C);
    NOT_TAKEN(0x80121974)
        RUN(32);
        r[A0] = kCursorRecord;
        MENU_CURSOR_SET_UP();
        RUN(3);
        r[A1] = kCursorAnim;
        CALL(kObjAnimSet, 0x80121A38);
    RESUME(0x80121A38)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121A40);
    // A frame of the menu: t0 the selection as it was, v1 the new one.
    RESUME(0x80121A40)
        r[T0] = LOAD8U(kMenuSelect);
        r[V0] = LOAD8U(kSeqFrame);
        RUN(1);
        STORE8(kSeqFrame, (r[V0] + 1) & 0xFF);
        r[A3] = LOAD16U(kPad1Pressed);
        RUN(6);
        r[V1] = r[T0];
        if ((r[A3] & kButtonUp) != 0)
            r[V1] = 0;
        if ((r[A3] & kButtonDown) != 0)
            r[V1] = 1;
        RUN(2);
        GOTO_IF(r[V1] == r[T0], 0x80121A80);
    NOT_TAKEN(0x80121A74)
        STORE8(kMenuSelect, r[V1]);
        RUN(2);
        r[A0] = kSoundMenuMove;
        CALL(kSfxPlay, 0x80121A80);
    RESUME(0x80121A80)
        RUN(2);
        r[A0] = kMenu2Objects;
        CALL(kMenuDraw, 0x80121A88);
    RESUME(0x80121A88)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121A90);
    RESUME(0x80121A90)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonsEnter) == 0, 0x80121A40);
    NOT_TAKEN(0x80121AA0)
        r[V0] = LOAD8U(kMenuSelect);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80121AC0);
    NOT_TAKEN(0x80121AB0)
        RUN(2);
        r[A0] = kSoundMenuSecond;
        CALL(kSfxPlay, 0x80121AB8);
    RESUME(0x80121AB8)
        RUN(2);
        GOTO(0x80121AD8);
    LABEL(0x80121AC0)
        RUN(2);
        r[A0] = kSoundMenuConfirm;
        CALL(kSfxPlay, 0x80121AC8);
    RESUME(0x80121AC8)
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, 0x80121AD0);
    RESUME(0x80121AD0)
        RUN(2);
        CALL(kCardMenuStart, 0x80121AD8);
    RESUME(0x80121AD8)
        RUN(6);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
