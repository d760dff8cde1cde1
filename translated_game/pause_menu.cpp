// The pause menu over a menu screen's main state: Select opens it while the game-mode task
// is not running, the window plays its opening animation, then the first page offers close
// (item 0) and the second page (item 1), the second page a restart request (item 1) and
// close (item 2); Triangle closes it at any time. Its frame routine tells the menu screen
// whether it took the frame (1: the screen only draws, its objects stay as they are).
// Draw list 0 is emptied on every call: all five menu records are drawn from it.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with the routine's set-up and exit. The
// frame routine keeps the newly pressed word in s0.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kItemA = kPauseItems, kItemB = kPauseItems + kPauseRecordBytes;
constexpr u32 kItemC = kPauseItems + 2 * kPauseRecordBytes;

} // namespace

// pause_menu_frame: v0 = 1 when the open menu took the frame, else 0.
GAME_ROUTINE(kPauseMenuFrame, 154, not_taken(0x8011509C), not_taken(0x801150A8), not_taken(0x801150B8),
             0x801150C0, not_taken(0x801150D0), label(0x801150DC), not_taken(0x801150EC), not_taken(0x801150F4),
             not_taken(0x801150FC), 0x80115108, 0x80115114, not_taken(0x80115120), label(0x80115130),
             not_taken(0x80115138), label(0x8011513C), not_taken(0x80115148), label(0x80115150),
             not_taken(0x8011515C), not_taken(0x80115168), label(0x8011517C), label(0x80115180), 0x80115188,
             0x801151A4, 0x801151B0, 0x801151BC, label(0x801151C4), not_taken(0x801151CC), label(0x801151D4),
             not_taken(0x801151E0), label(0x801151E8), not_taken(0x801151F4), not_taken(0x80115204),
             label(0x80115214), label(0x80115218), 0x80115220, 0x80115244, 0x80115250, 0x8011525C, 0x80115268,
             label(0x80115270), label(0x80115274))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(kPauseMenuActive);
        RUN(1);
        STORE8(kDrawListCounts, 0);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801150C0);
    NOT_TAKEN(0x8011509C)
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80115270);
    NOT_TAKEN(0x801150A8)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadSelect) == 0, 0x80115270);
    NOT_TAKEN(0x801150B8)
        RUN(2);
        CALL(kPauseMenuOpen, 0x801150C0);
    RESUME(0x801150C0)
        r[S0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[S0] & kPadTriangle) == 0, 0x801150DC);
    NOT_TAKEN(0x801150D0)
        STORE8(kPauseMenuActive, 0);
        RUN(2);
        GOTO(0x80115270);
    LABEL(0x801150DC)
        r[V0] = LOAD8U(kPauseMenuPage);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x80115130);
    NOT_TAKEN(0x801150EC)
        RUN(2);
        GOTO_IF(r[V0] == 2, 0x801151C4);
    NOT_TAKEN(0x801150F4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80115268);
    NOT_TAKEN(0x801150FC)
        // Opening: the window's animation on, the window drawn, the first page at its end mark.
        RUN(3);
        r[A0] = kPauseWindow;
        CALL(kObjAnimStep, 0x80115108);
    RESUME(0x80115108)
        RUN(3);
        r[A0] = kPauseWindow;
        CALL(kObjDrawQueue, 0x80115114);
    RESUME(0x80115114)
        r[V0] = LOAD16S(kPauseWindow + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80115268);
    NOT_TAKEN(0x80115120)
        RUN(1);
        STORE8(kPauseMenuPage, 1);
        RUN(2);
        GOTO(0x80115268);
    LABEL(0x80115130)
        // The first page: Up, Down, then Cross on the cursor as just moved.
        RUN(2);
        GOTO_IF((r[S0] & kPadUp) == 0, 0x8011513C);
    NOT_TAKEN(0x80115138)
        STORE8(kPauseMenuRow, 0);
    LABEL(0x8011513C)
        RUN(3);
        GOTO_IF((r[S0] & kPadDown) == 0, 0x80115150);
    NOT_TAKEN(0x80115148)
        RUN(1);
        STORE8(kPauseMenuRow, 1);
    LABEL(0x80115150)
        RUN(3);
        GOTO_IF((r[S0] & kPadCross) == 0, 0x80115180);
    NOT_TAKEN(0x8011515C)
        r[V0] = LOAD8U(kPauseMenuRow);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011517C);
    NOT_TAKEN(0x80115168)
        RUN(1);
        STORE8(kPauseMenuPage, 2);
        STORE8(kPauseMenuRow, 2);
        RUN(2);
        GOTO(0x80115180);
    LABEL(0x8011517C)
        STORE8(kPauseMenuActive, 0);
    LABEL(0x80115180)
        RUN(2);
        CALL(kPauseMenuCursor, 0x80115188);
    RESUME(0x80115188)
        RUN(1);
        STORE16(kItemA + kObjFrame, kPausePage1Frames);
        RUN(1);
        STORE16(kItemB + kObjFrame, kPausePage1Frames + 1);
        RUN(3);
        r[A0] = kItemA;
        CALL(kObjDrawQueue, 0x801151A4);
    RESUME(0x801151A4)
        RUN(3);
        r[A0] = kItemB;
        CALL(kObjDrawQueue, 0x801151B0);
    RESUME(0x801151B0)
        RUN(3);
        r[A0] = kPauseWindow;
        CALL(kObjDrawQueue, 0x801151BC);
    RESUME(0x801151BC)
        RUN(2);
        GOTO(0x80115268);
    LABEL(0x801151C4)
        // The second page: the cursor between items 1 and 2; Cross on 1 asks for the restart.
        RUN(2);
        GOTO_IF((r[S0] & kPadUp) == 0, 0x801151D4);
    NOT_TAKEN(0x801151CC)
        RUN(1);
        STORE8(kPauseMenuRow, 1);
    LABEL(0x801151D4)
        RUN(3);
        GOTO_IF((r[S0] & kPadDown) == 0, 0x801151E8);
    NOT_TAKEN(0x801151E0)
        RUN(1);
        STORE8(kPauseMenuRow, 2);
    LABEL(0x801151E8)
        RUN(3);
        GOTO_IF((r[S0] & kPadCross) == 0, 0x80115218);
    NOT_TAKEN(0x801151F4)
        r[V0] = LOAD8U(kPauseMenuRow);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x80115214);
    NOT_TAKEN(0x80115204)
        RUN(1);
        STORE8(kResetHoldCount, kResetRequest);
        RUN(2);
        GOTO(0x80115218);
    LABEL(0x80115214)
        STORE8(kPauseMenuActive, 0);
    LABEL(0x80115218)
        RUN(2);
        CALL(kPauseMenuCursor, 0x80115220);
    RESUME(0x80115220)
        RUN(1);
        STORE16(kItemA + kObjFrame, kPausePage2Frames);
        RUN(1);
        STORE16(kItemB + kObjFrame, kPausePage2Frames + 1);
        RUN(1);
        STORE16(kItemC + kObjFrame, kPausePage2Frames + 2);
        RUN(3);
        r[A0] = kItemA;
        CALL(kObjDrawQueue, 0x80115244);
    RESUME(0x80115244)
        RUN(3);
        r[A0] = kItemB;
        CALL(kObjDrawQueue, 0x80115250);
    RESUME(0x80115250)
        RUN(3);
        r[A0] = kItemC;
        CALL(kObjDrawQueue, 0x8011525C);
    RESUME(0x8011525C)
        RUN(3);
        r[A0] = kPauseWindow;
        CALL(kObjDrawQueue, 0x80115268);
    RESUME(0x80115268)
        RUN(2);
        r[V0] = 1;
        GOTO(0x80115274);
    LABEL(0x80115270)
        RUN(1);
        r[V0] = 0;
    LABEL(0x80115274)
        RUN(23);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The menu opened: the window set up whole before its animation 0 starts, then the cursor
// and the three item records (a loop over them, t0 the record, t1 the count).
GAME_ROUTINE(kPauseMenuOpen, 85, 0x80115340, label(0x80115384), not_taken(0x801153C4))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(kPauseMenuActive, 1);
        RUN(2);
        STORE8(kPauseWindow + kObjAnimBank, kPauseBank);
        RUN(1);
        STORE8(kPauseWindow + kObjPalette, kPausePalette);
        STORE8(kPauseWindow + kObjFlip, 0);
        RUN(1);
        STORE16(kPauseWindow + kObjXPixel, kPauseWindowX);
        RUN(1);
        STORE16(kPauseWindow + kObjYPixel, kPauseWindowY);
        STORE8(kPauseWindow + kObjDrawLayer, 0);
        r[V0] = LOAD16U(kPauseSlot);
        RUN(1);
        STORE16(kPauseWindow + kObjVramSlot, r[V0]);
        STORE8(kPauseMenuPage, 0);
        STORE8(kPauseMenuRow, 0);
        RUN(3);
        r[A0] = kPauseWindow;
        r[A1] = 0;
        CALL(kObjAnimSet, 0x80115340);
    RESUME(0x80115340)
        RUN(1);
        STORE8(kPauseCursorRecord + kObjAnimBank, kPauseBank);
        RUN(1);
        STORE8(kPauseCursorRecord + kObjPalette, kPausePalette);
        STORE8(kPauseCursorRecord + kObjFlip, 0);
        RUN(1);
        STORE16(kPauseCursorRecord + kObjXPixel, kPauseCursorX);
        RUN(1);
        STORE16(kPauseCursorRecord + kObjYPixel, kPauseWindowY);
        STORE8(kPauseCursorRecord + kObjDrawLayer, 0);
        RUN(1);
        STORE16(kPauseCursorRecord + kObjFrame, kPauseCursorFrame);
        r[V1] = LOAD16U(kPauseSlot);
        RUN(1);
        STORE16(kPauseCursorRecord + kObjVramSlot, r[V1]);
        RUN(2);
        r[T0] = kPauseItems;
        r[T1] = 0;
    LABEL(0x80115384)
        RUN(1);
        STORE8(r[T0] + kObjAnimBank, kPauseBank);
        RUN(1);
        STORE16(r[T0] + kObjYPixel, kPauseItemTop + kPauseRowStep * r[T1]);
        RUN(1);
        STORE8(r[T0] + kObjPalette, kPausePalette);
        STORE8(r[T0] + kObjFlip, 0);
        STORE8(r[T0] + kObjDrawLayer, 0);
        RUN(1);
        STORE16(r[T0] + kObjXPixel, kPauseItemX);
        STORE16(r[T0] + kObjVramSlot, r[V1]);
        RUN(5);
        r[T0] += kPauseRecordBytes;
        r[T1] += 1;
        GOTO_IF(r[T1] < 3, 0x80115384);
    NOT_TAKEN(0x801153C4)
        RUN(25);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The cursor record put on its row (y = 96 + 24 × cursor; x stays) and queued for drawing.
GAME_ROUTINE(kPauseMenuCursor, 17, 0x8011546C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kPauseMenuRow);
        RUN(6);
        STORE16(kPauseCursorRecord + kObjYPixel, kPauseCursorTop + kPauseRowStep * r[V0]);
        RUN(3);
        r[A0] = kPauseCursorRecord;
        CALL(kObjDrawQueue, 0x8011546C);
    RESUME(0x8011546C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
