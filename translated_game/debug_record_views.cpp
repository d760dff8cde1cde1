// The debug menu's record viewer and the record field dumps it prints with. Left and Right
// choose the view (the player record, six pools, the way back), Up and Down the record of
// the pool; the page then jumps through the game's table of view entries, which print a
// title and call the dumps on the chosen record (the views of the second, main and fourth
// pools finish with the player record's later fields). Each dump prints one field per call of
// the GPU library's print, the field's format from the game's data and its value as loaded:
// bytes zero-extended, the two previous-position halfwords sign-extended, words whole.
//
// The viewer is one body with an entry per view and per shared stretch: s0 the pool base
// (then the record), s1 the player record, t0 the pressed word.
#include "runtime/kit/translated_kit.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// ---- Record viewer ----

// A view's title with the record index in a1 (four instructions), back at `ret`.
#define VIEW_TITLE(view, ret)                                                                              \
    r[A1] = LOAD8U(kDebugValue);                                                                           \
    RUN(3);                                                                                                \
    r[A0] = kRecordViewTitles[view];                                                                       \
    CALL(kGpuPrint, ret)
// A dump of the record in `reg` (`n` instructions), back at `ret`.
#define VIEW_DUMP(n, dump, reg, ret)                                                                       \
    RUN(n);                                                                                                \
    r[A0] = r[reg];                                                                                        \
    CALL(dump, ret)

GAME_ALIAS_BODY(kDebugRecordView, 244,
                (kRecordViewUp, kRecordViewDown, kRecordViewPlayer, kRecordViewThird, kRecordViewSecond, kRecordViewMain,
                 kRecordViewWide, kRecordViewPlayerTail, kRecordViewFourth, kRecordViewEffect, kRecordViewNarrow,
                 kRecordViewSmall, kRecordViewLeave, kRecordViewReturn),
                not_taken(0x80135390), label(0x801353AC), not_taken(0x801353B8), label(0x801353D4),
                not_taken(0x8013540C), not_taken(0x80135430), not_taken(0x80135454), label(0x80135458),
                0x801354D8, 0x801354E4, 0x801354F0, 0x80135508, 0x80135538, 0x80135568, 0x801355A8, 0x801355B4, 0x801355C4,
                0x801355CC, 0x801355E4, 0x80135624, 0x80135630, 0x8013563C, 0x80135658, 0x80135688, 0x80135694,
                0x801356AC, 0x801356D8, 0x801356F0, not_taken(0x80135704))
{
    ALIAS_BODY_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S1] = kPlayerRecord;
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        RUN(3);
        GOTO_IF((r[T0] & kPadLeft) == 0, 0x801353AC);
    NOT_TAKEN(0x80135390)
        RUN(1);
        STORE8(kDebugValue, 0);
        RUN(1);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(2);
        STORE8(kDebugCursor, r[V0] - 1);
    LABEL(0x801353AC)
        RUN(3);
        GOTO_IF((r[T0] & kPadRight) == 0, 0x801353D4);
    NOT_TAKEN(0x801353B8)
        RUN(1);
        STORE8(kDebugValue, 0);
        RUN(1);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(2);
        STORE8(kDebugCursor, r[V0] + 1);
    LABEL(0x801353D4)
        RUN(7);
        GOTO_IF((r[T0] & kPadUp) == 0, kRecordViewDown);
    // Up: one record back; below 0 the bound itself (not the bound less one). The view number
    // indexes the bounds as Left and Right left it, before it is cut to three bits.
    ALIAS_ENTRY(kRecordViewUp)
        r[V0] = LOAD8U(kDebugValue);
        RUN(2);
        STORE8(kDebugValue, r[V0] - 1);
        RUN(3);
        GOTO_IF(((r[V0] - 1) & 0xFF) != 0xFF, kRecordViewDown);
    NOT_TAKEN(0x8013540C)
        r[V0] = LOAD8S(kDebugCursor);
        RUN(1);
        r[V1] = LOAD8U(kRecordViewBounds + r[V0]);
        STORE8(kDebugValue, r[V1]);
    // Down, on a fresh read of the word: one record on, back to 0 at the bound.
    ALIAS_ENTRY(kRecordViewDown)
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        RUN(3);
        GOTO_IF((r[T0] & kPadDown) == 0, 0x80135458);
    NOT_TAKEN(0x80135430)
        r[V0] = LOAD8U(kDebugValue);
        RUN(1);
        STORE8(kDebugValue, r[V0] + 1);
        r[V1] = LOAD8S(kDebugCursor);
        RUN(1);
        r[V1] = LOAD8U(kRecordViewBounds + r[V1]);
        RUN(3);
        GOTO_IF(((r[V0] + 1) & 0xFF) < r[V1], 0x80135458);
    NOT_TAKEN(0x80135454)
        STORE8(kDebugValue, 0);
    LABEL(0x80135458)
        STORE8(kDebugBoxColumn, 0);
        STORE8(kDebugBoxRow, 0);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(1);
        STORE8(kDebugCursor, r[V0] & 7);
        RUN(2);
        r[V0] = LOAD32(kRecordViewTable + 4 * (r[V0] & 7));
        RUN(20);
        JUMP(r[V0]);
    ALIAS_ENTRY(kRecordViewPlayer)
        RUN(4);
        r[A0] = kRecordViewTitles[0];
        CALL(kGpuPrint, 0x801354D8);
    RESUME(0x801354D8)
        VIEW_DUMP(3, kDumpHead, S1, 0x801354E4);
    RESUME(0x801354E4)
        VIEW_DUMP(3, kDumpMotion, S1, 0x801354F0);
    RESUME(0x801354F0)
        RUN(2);
        GOTO(kRecordViewPlayerTail);
    ALIAS_ENTRY(kRecordViewThird)
        VIEW_TITLE(1, 0x80135508);
    RESUME(0x80135508)
        RUN(8);
        r[S0] = kPoolP3.base;
        GOTO(kRecordViewNarrow);
    ALIAS_ENTRY(kRecordViewSecond)
        VIEW_TITLE(2, 0x80135538);
    RESUME(0x80135538)
        RUN(8);
        r[S0] = kPoolP2.base;
        GOTO(kRecordViewWide);
    ALIAS_ENTRY(kRecordViewMain)
        VIEW_TITLE(3, 0x80135568);
    RESUME(0x80135568)
        RUN(7);
        r[S0] = kPoolMain.base;
    // The two 96-byte pools: the record at the index, its first two dumps.
    ALIAS_ENTRY(kRecordViewWide)
        r[V0] = LOAD8U(kDebugValue);
        RUN(6);
        r[S0] += 96 * r[V0];
        VIEW_DUMP(2, kDumpHead, S0, 0x801355A8);
    RESUME(0x801355A8)
        VIEW_DUMP(3, kDumpMotion, S0, 0x801355B4);
    RESUME(0x801355B4)
        RUN(2);
    // The player record's later fields, for the player's view and the 96-byte pools.
    ALIAS_ENTRY(kRecordViewPlayerTail)
        VIEW_DUMP(2, kDumpBoxes, S1, 0x801355C4);
    RESUME(0x801355C4)
        VIEW_DUMP(2, kDumpHits, S1, 0x801355CC);
    RESUME(0x801355CC)
        RUN(2);
        GOTO(kRecordViewReturn);
    ALIAS_ENTRY(kRecordViewFourth)
        VIEW_TITLE(4, 0x801355E4);
    RESUME(0x801355E4)
        r[V0] = LOAD8U(kDebugValue);
        RUN(13);
        r[S0] = kPoolP4.base + 80 * r[V0];
        VIEW_DUMP(2, kDumpHead, S0, 0x80135624);
    RESUME(0x80135624)
        VIEW_DUMP(3, kDumpMotion, S0, 0x80135630);
    RESUME(0x80135630)
        VIEW_DUMP(3, kDumpBoxes, S1, 0x8013563C);
    RESUME(0x8013563C)
        RUN(3);
        GOTO(kRecordViewReturn);
    ALIAS_ENTRY(kRecordViewEffect)
        VIEW_TITLE(5, 0x80135658);
    RESUME(0x80135658)
        RUN(7);
        r[S0] = kPoolFx.base;
    // The two 64-byte pools: the record at the index, its first two dumps.
    ALIAS_ENTRY(kRecordViewNarrow)
        r[V0] = LOAD8U(kDebugValue);
        RUN(2);
        r[S0] += 64 * r[V0];
        VIEW_DUMP(2, kDumpHead, S0, 0x80135688);
    RESUME(0x80135688)
        VIEW_DUMP(3, kDumpMotion, S0, 0x80135694);
    RESUME(0x80135694)
        RUN(2);
        GOTO(kRecordViewReturn);
    ALIAS_ENTRY(kRecordViewSmall)
        VIEW_TITLE(6, 0x801356AC);
    RESUME(0x801356AC)
        r[V0] = LOAD8U(kDebugValue);
        RUN(8);
        r[S0] = kPoolSmall.base + 24 * r[V0];
        VIEW_DUMP(2, kDumpHead, S0, 0x801356D8);
    RESUME(0x801356D8)
        RUN(3);
        GOTO(kRecordViewReturn);
    // The way back, on Square (a fresh read): the page list, view and index 0.
    ALIAS_ENTRY(kRecordViewLeave)
        RUN(3);
        r[A0] = kLeaveLabel;
        CALL(kGpuPrint, 0x801356F0);
    RESUME(0x801356F0)
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        RUN(3);
        GOTO_IF((r[T0] & kPadSquare) == 0, kRecordViewReturn);
    NOT_TAKEN(0x80135704)
        STORE8(kDebugPage, 0);
        STORE8(kDebugCursor, 0);
        STORE8(kDebugValue, 0);
        RUN(5);
    ALIAS_ENTRY(kRecordViewReturn)
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// ---- Record field dumps ----

// Line k: the field's value in a1 as loaded by its width, then the print of its format
// (five instructions).
#define DUMP_LOADED_(k, ret, load)                                                                         \
    r[A1] = load(r[S0] + kDumpFields[k].offset);                                                           \
    RUN(4);                                                                                                \
    r[A0] = kDumpFormats + 12 * (k);                                                                       \
    CALL(kGpuPrint, ret)
#define DUMP_BYTE(k, ret)                                                                                  \
    static_assert(kDumpFields[k].width == 1);                                                              \
    DUMP_LOADED_(k, ret, LOAD8U)
#define DUMP_HALF(k, ret)                                                                                  \
    static_assert(kDumpFields[k].width == -2);                                                             \
    DUMP_LOADED_(k, ret, LOAD16S)
#define DUMP_WORD(k, ret)                                                                                  \
    static_assert(kDumpFields[k].width == 4);                                                              \
    DUMP_LOADED_(k, ret, LOAD32)

GAME_ROUTINE(kDumpHead, 45, 0x801364FC, 0x80136510, 0x80136524, 0x80136538, 0x8013654C, 0x80136560, 0x80136574, 0x80136588)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        DUMP_BYTE(0, 0x801364FC);
    RESUME(0x801364FC)
        DUMP_BYTE(1, 0x80136510);
    RESUME(0x80136510)
        DUMP_BYTE(2, 0x80136524);
    RESUME(0x80136524)
        DUMP_BYTE(3, 0x80136538);
    RESUME(0x80136538)
        DUMP_BYTE(4, 0x8013654C);
    RESUME(0x8013654C)
        DUMP_BYTE(5, 0x80136560);
    RESUME(0x80136560)
        DUMP_BYTE(6, 0x80136574);
    RESUME(0x80136574)
        DUMP_BYTE(7, 0x80136588);
    RESUME(0x80136588)
        r[A1] = LOAD32(r[S0] + 8);
        FALL_THROUGH(kDumpHeadTail);
    ROUTINE_END
}

GAME_ROUTINE(kDumpHeadTail, 19, 0x8013659C, 0x801365B0, 0x801365C4)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] = kDumpFormats + 12 * 8;
        CALL(kGpuPrint, 0x8013659C);
    RESUME(0x8013659C)
        DUMP_WORD(9, 0x801365B0);
    RESUME(0x801365B0)
        DUMP_WORD(10, 0x801365C4);
    RESUME(0x801365C4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kDumpMotion, 84, 0x801365FC, 0x80136610, 0x80136624, 0x80136638, 0x8013664C, 0x80136660, 0x80136674, 0x80136688, 0x8013669C, 0x801366B0, 0x801366C4, 0x801366D8, 0x801366EC, 0x80136700, 0x80136714)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        DUMP_WORD(11, 0x801365FC);
    RESUME(0x801365FC)
        DUMP_WORD(12, 0x80136610);
    RESUME(0x80136610)
        DUMP_WORD(13, 0x80136624);
    RESUME(0x80136624)
        DUMP_WORD(14, 0x80136638);
    RESUME(0x80136638)
        DUMP_BYTE(15, 0x8013664C);
    RESUME(0x8013664C)
        DUMP_BYTE(16, 0x80136660);
    RESUME(0x80136660)
        DUMP_BYTE(17, 0x80136674);
    RESUME(0x80136674)
        DUMP_BYTE(18, 0x80136688);
    RESUME(0x80136688)
        DUMP_WORD(19, 0x8013669C);
    RESUME(0x8013669C)
        DUMP_BYTE(20, 0x801366B0);
    RESUME(0x801366B0)
        DUMP_BYTE(21, 0x801366C4);
    RESUME(0x801366C4)
        DUMP_BYTE(22, 0x801366D8);
    RESUME(0x801366D8)
        DUMP_BYTE(23, 0x801366EC);
    RESUME(0x801366EC)
        DUMP_HALF(24, 0x80136700);
    RESUME(0x80136700)
        DUMP_HALF(25, 0x80136714);
    RESUME(0x80136714)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kDumpBoxes, 39, 0x8013674C, 0x80136760, 0x80136774, 0x80136788, 0x8013679C, 0x801367B0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        DUMP_WORD(26, 0x8013674C);
    RESUME(0x8013674C)
        DUMP_WORD(27, 0x80136760);
    RESUME(0x80136760)
        DUMP_BYTE(28, 0x80136774);
    RESUME(0x80136774)
        DUMP_BYTE(29, 0x80136788);
    RESUME(0x80136788)
        DUMP_BYTE(30, 0x8013679C);
    RESUME(0x8013679C)
        DUMP_BYTE(31, 0x801367B0);
    RESUME(0x801367B0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kDumpHits, 34, 0x801367E8, 0x801367FC, 0x80136810, 0x80136824, 0x80136838)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        DUMP_BYTE(32, 0x801367E8);
    RESUME(0x801367E8)
        DUMP_BYTE(33, 0x801367FC);
    RESUME(0x801367FC)
        DUMP_BYTE(34, 0x80136810);
    RESUME(0x80136810)
        DUMP_BYTE(35, 0x80136824);
    RESUME(0x80136824)
        DUMP_BYTE(36, 0x80136838);
    RESUME(0x80136838)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
