// The debug menu's driver and its two small helpers. The driver is a loop of its own, paced
// by the vertical-sync wait alone (it never yields to the task scheduler): each pass hands
// the finished buffer to the vertical-blank callback, waits, flushes the text the last pass
// printed, leaves on a new Select of the second pad, runs the page routine the page byte
// selects through the game's table of call sites, and draws the cursor box. The cursor box
// is a red 8 x 8 tile in the packet of the current buffer; the slot-value step finds the
// next number in a direction that no slot of the list holds yet.
#include "runtime/kit/translated_kit.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

// A call site: the page's routine, back at the site plus 8 (two instructions each way).
#define DEBUG_MENU_SITE(site, page, back)                                                                  \
    ALIAS_ENTRY(site)                                                                                      \
        RUN(2);                                                                                            \
        CALL(page, back);                                                                                  \
    RESUME(back)                                                                                           \
        RUN(2);                                                                                            \
        GOTO(kDebugMenuCursorBox);

// debug_menu: s0 holds the work bytes' base across the pass.
GAME_ALIAS_BODY(kDebugMenu, 73,
                (kDebugMenuSite0, kDebugMenuSite1, kDebugMenuSite2, kDebugMenuSite3, kDebugMenuSite4, kDebugMenuSite5),
                kDebugMenuPass, kDebugMenuAfterVsync, kDebugMenuAfterFlush, not_taken(0x80134EE8),
                not_taken(0x80134F00), 0x80134F2C, 0x80134F3C, 0x80134F4C, 0x80134F5C, 0x80134F6C,
                kDebugMenuCursorBox, kDebugMenuAfterBox, label(kDebugMenuLeave))
{
    ALIAS_BODY_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = kDebugSwitches;
        STORE8(kDebugPage, 0);
        STORE8(kDebugCursor, 0);
        STORE8(kDebugValue, 0);
        STORE8(kDebugBoxColumn, 0);
        RUN(1);
        r[V1] = 1;
        STORE8(kDebugBoxRow, r[V1]);
    RESUME(kDebugMenuPass)
        RUN(2);
        r[V0] = 1;
        STORE8(kFlipRequest, r[V0]);
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, kDebugMenuAfterVsync);
    RESUME(kDebugMenuAfterVsync)
        RUN(1);
        STORE8(kFlipRequest, 0);
        RUN(2);
        r[A0] = 0xFFFFFFFF;
        CALL(kGpuStreamFlush, kDebugMenuAfterFlush);
    RESUME(kDebugMenuAfterFlush)
        RUN(1);
        r[V0] = LOAD16U(kPad2Pressed);
        RUN(4);
        GOTO_IF((r[V0] & kPadSelect) != 0, kDebugMenuLeave);
    NOT_TAKEN(0x80134EE8)
        r[V0] = LOAD8S(kDebugPage);
        RUN(5);
        // Compared unsigned: a negative page byte is as far out of the table as 6.
        GOTO_IF(r[V0] >= kDebugPages, kDebugMenuCursorBox);
    NOT_TAKEN(0x80134F00)
        RUN(4);
        r[V0] = LOAD32(kDebugMenuPageTable + 4 * r[V0]);
        RUN(4);
        JUMP(r[V0]);
    DEBUG_MENU_SITE(kDebugMenuSite0, kDebugPageList, 0x80134F2C)
    DEBUG_MENU_SITE(kDebugMenuSite1, kDebugSwitchPage, 0x80134F3C)
    DEBUG_MENU_SITE(kDebugMenuSite2, kDebugRecordView, 0x80134F4C)
    DEBUG_MENU_SITE(kDebugMenuSite3, kDebugSoundPage, 0x80134F5C)
    DEBUG_MENU_SITE(kDebugMenuSite4, kDebugFlagPage, 0x80134F6C)
    ALIAS_ENTRY(kDebugMenuSite5)
        RUN(2);
        CALL(kDebugSlotPage, kDebugMenuCursorBox);
    RESUME(kDebugMenuCursorBox)
        RUN(2);
        CALL(kDebugCursorBox, kDebugMenuAfterBox);
    RESUME(kDebugMenuAfterBox)
        RUN(2);
        GOTO(kDebugMenuPass);
    LABEL(kDebugMenuLeave)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// debug_cursor_box: the tile of the current buffer's packet set up, coloured, placed on the
// cursor cell and linked behind the first entry of the current ordering table.
GAME_ROUTINE(kDebugCursorBox, 40, 0x80136468, 0x80136474, 0x801364C8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[V0] = LOAD8S(kFrameIndex);
        RUN(5);
        r[S0] = kCursorBoxPackets + kCursorBoxPacketBytes * r[V0];
        RUN(2);
        r[A0] = r[S0];
        CALL(kGpuSetRectangle8, 0x80136468);
    RESUME(0x80136468)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kGpuSetSemiTransparent, 0x80136474);
    RESUME(0x80136474)
        RUN(1);
        r[V0] = 255;
        STORE8(r[S0] + 4, r[V0]);
        STORE8(r[S0] + 5, 0);
        STORE8(r[S0] + 6, 0);
        RUN(1);
        r[V1] = LOAD8U(kDebugBoxColumn);
        r[V0] = LOAD8U(kDebugBoxRow);
        RUN(3);
        STORE16(r[S0] + 8, r[V1] * 8 + 24);
        RUN(2);
        STORE16(r[S0] + 10, r[V0] * 8 + 16);
        RUN(1);
        r[V0] = LOAD32(kFrameCurrent);
        RUN(5);
        r[A0] = r[V0] + kFrameTable;
        r[A1] = r[S0];
        CALL(kGpuLinkPacket, 0x801364C8);
    RESUME(0x801364C8)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// slot_value_step: from a0 by the step a1 (1 up, 255 down) to the first number 1-17 that
// no byte of the slot list holds, or 0 once the search leaves 1-17. Only the low byte of the
// running sum counts; the list is read and nothing written.
GAME_ROUTINE(kSlotValueStep, 30, label(0x80136858), not_taken(0x80136864), not_taken(0x80136870),
             label(0x80136888), not_taken(0x801368A0), not_taken(0x801368A8), label(0x801368B0),
             label(0x801368BC))
{
    ROUTINE_BEGIN
        RUN(3);
        r[A0] += r[A1];
        r[T4] = kSlotBytes;
    LABEL(0x80136858)
        RUN(3);
        r[V1] = r[A0] & 0xFF;
        GOTO_IF(r[V1] == 0, 0x801368BC);
    NOT_TAKEN(0x80136864)
        RUN(3);
        GOTO_IF(r[V1] > kSlotValueLast, 0x801368BC);
    NOT_TAKEN(0x80136870)
        RUN(6);
        r[T1] = r[T4];
        r[T2] = kSlotCount;
    LABEL(0x80136888)
        r[T3] = LOAD8U(r[T1]);
        RUN(5);
        r[T1] += 1;
        r[T2] -= 1;
        GOTO_IF(r[T3] == r[V1], 0x801368B0);
    NOT_TAKEN(0x801368A0)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x80136888);
    NOT_TAKEN(0x801368A8)
        RUN(2);
        r[V0] = r[V1];
        RETURN();
    LABEL(0x801368B0)
        RUN(3);
        r[A0] += r[A1];
        GOTO(0x80136858);
    LABEL(0x801368BC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
