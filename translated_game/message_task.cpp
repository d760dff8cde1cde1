// The message task's start in slot 2 (what occupies the slot is ended first) and the
// scroll's end: the rows moved up by the scroll's count once its frames have run out.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

// a0 message number. s0 the number; 24-byte frame, s0 at +0x10, ra at +0x14.
GAME_ROUTINE(kMessageTaskStart, 20, not_taken(0x801037FC), 0x80103804, 0x80103818)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(1);
        r[S0] = r[A0] & 0xFF;
        r[V0] = LOAD8U(kMessageWindow + kWindowShown);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80103804);
    NOT_TAKEN(0x801037FC)
        RUN(2);
        r[A0] = kMessageSlot;
        CALL(kTaskKill, 0x80103804);
    RESUME(0x80103804)
        STORE8(kMessageWindow + kWindowNumber, r[S0]);
        RUN(4);
        r[A0] = kMessageSlot;
        r[A1] = kMessageTask;
        CALL(kTaskStart, 0x80103818);
    RESUME(0x80103818)
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 window; v0 3 while the scroll's frames run, 0 once the rows have moved. t0 the rows
// scrolled n, t1 and t2 the copy's source and destination, t3 the cells left to copy, then
// t1 the row cleared.
GAME_ROUTINE(kMessageScrollShift, 56, not_taken(0x80103D9C), label(0x80103DC8), label(0x80103DE0), label(0x80103DEC),
             label(0x80103DFC), label(0x80103E08))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kWindowScrollFrames);
        RUN(3);
        r[V1] = (r[V1] - 1) & 0xFF;
        STORE8(r[A0] + kWindowScrollFrames, r[V1]);
        RUN(2);
        r[V0] = 3;
        GOTO_IF(r[V1] != 0, 0x80103E08);
    NOT_TAKEN(0x80103D9C)
        r[T0] = LOAD8U(r[A0] + kWindowScrollOn);
        STORE8(r[A0] + kWindowColumn, 0);
        r[V1] = LOAD8U(r[A0] + kWindowRow);
        RUN(4);
        r[V1] = (r[V1] - r[T0]) & 0xFF;
        if (static_cast<i8>(r[V1]) < 0)
            r[V1] = 0;
        STORE8(r[A0] + kWindowRow, r[V1]);
        RUN(3);
        r[T1] = kTextGrid + 2 * kTextCells * r[T0];
        r[T2] = kTextGrid;
        r[T3] = (kScrolledRows - r[T0]) * kTextCells;
        GOTO_IF(static_cast<i32>(r[T3]) <= 0, 0x80103DE0);
    LABEL(0x80103DC8)
        r[V0] = LOAD16U(r[T1]);
        STORE16_OR_RUN(in_text_grid(r[T2]), r[T2], r[V0]);
        RUN(4);
        r[T1] += 2;
        r[T2] += 2;
        r[T3] -= 1;
        GOTO_IF(static_cast<i32>(r[T3]) > 0, 0x80103DC8);
    LABEL(0x80103DE0)
        // the rows the scroll emptied, 6 - n to 5 (none below row 0)
        RUN(3);
        r[T1] = kScrolledRows - r[T0];
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(kScrolledRows), 0x80103DFC);
    LABEL(0x80103DEC)
        STORE16_OR_RUN(in_text_grid(kTextGrid + 2 * kTextCells * r[T1]), kTextGrid + 2 * kTextCells * r[T1], 0);
        RUN(3);
        r[T1] += 1;
        GOTO_IF(static_cast<i32>(r[T1]) < static_cast<i32>(kScrolledRows), 0x80103DEC);
    LABEL(0x80103DFC)
        STORE8(r[A0] + kWindowScrollOn, 0);
        STORE8(r[A0] + kWindowScroll, 0);
        RUN(1);
        r[V0] = 0;
    LABEL(0x80103E08)
        RUN(22);
        RETURN();
    ROUTINE_END
}
