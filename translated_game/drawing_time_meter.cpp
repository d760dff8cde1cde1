// The drawing-time meter: the drawing-completion callback keeps the line count at which the
// GPU finished a list, and the meter (while its switch is on) turns the frame's two line
// counts into two small triangles linked after entry 10 of the current ordering table: red
// for the end of the frame's work, blue for the end of the drawing, each pointing left at
// (16 n, L) where n counts the whole 262-line frames passed and L is the line in the last.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kDrawDoneCallback, 10, kDrawDoneAfterCount)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = 1;
        CALL(kVsync, kDrawDoneAfterCount);
    RESUME(kDrawDoneAfterCount)
        RUN(1);
        STORE16(kDrawEndLine, r[V0]);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Mark k from the line count in a0 and the frames passed in v1: the packet of the current
// buffer in s0, its six coordinates, linked after entry 10.
#define METER_MARK(k, linked)                                                                              \
    RUN(1);                                                                                                \
    r[V0] = LOAD8S(kFrameIndex);                                                                           \
    RUN(13);                                                                                               \
    r[S0] = kTimingMarks + kTimingMarkBufferBytes * r[V0] + kTimingMarkBytes * (k);                        \
    RUN(2);                                                                                                \
    r[T0] = r[V1] << 4;                                                                                    \
    r[T1] = r[T0] + 16;                                                                                    \
    STORE16(r[S0] + 8, r[T0]);                                                                             \
    STORE16(r[S0] + 12, r[T1]);                                                                            \
    STORE16(r[S0] + 16, r[T1]);                                                                            \
    RUN(1);                                                                                                \
    r[T2] = r[A0] + 4;                                                                                     \
    STORE16(r[S0] + 14, r[T2]);                                                                            \
    STORE16(r[S0] + 10, r[A0]);                                                                            \
    RUN(1);                                                                                                \
    r[T3] = r[A0] - 4;                                                                                     \
    STORE16(r[S0] + 18, r[T3]);                                                                            \
    RUN(1);                                                                                                \
    r[A0] = LOAD32(kFrameCurrent);                                                                         \
    RUN(3);                                                                                                \
    r[A0] += kFrameOrderingTable + 4 * kMeterTableEntry;                                                   \
    r[A1] = r[S0];                                                                                         \
    CALL(kGpuLinkPacket, linked);

// The whole frames in a line count (a0, 16 bits): v1 of them, a0 left the line in the last.
#define METER_FRAMES(head, not_taken, write)                                                                        \
    LABEL(head)                                                                                            \
        RUN(3);                                                                                            \
        GOTO_IF(r[A0] <= kFrameLines, write);                                                              \
    NOT_TAKEN(not_taken)                                                                                   \
        RUN(4);                                                                                            \
        r[A0] = (r[A0] - kFrameLines) & 0xFFFF;                                                            \
        r[V1] += 1;                                                                                        \
        GOTO(head);

GAME_ROUTINE(kTimingMeterDraw, 101, not_taken(0x800F8700), label(0x800F8710), not_taken(0x800F871C), label(0x800F872C),
             kMeterAfterMark0, label(0x800F87B0), not_taken(0x800F87BC), label(0x800F87CC), kMeterAfterMark1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        r[V0] = LOAD8U(kTimingMeterOn);
        RUN(3);
        GOTO_IF(r[V0] == 0, kMeterAfterMark1);
    NOT_TAKEN(0x800F8700)
        RUN(1);
        r[A0] = LOAD16U(kFrameEndLine);
        RUN(2);
        r[V1] = 0;
    METER_FRAMES(0x800F8710, 0x800F871C, 0x800F872C)
    LABEL(0x800F872C)
        METER_MARK(0, kMeterAfterMark0)
    RESUME(kMeterAfterMark0)
        RUN(1);
        r[A0] = LOAD16U(kDrawEndLine);
        RUN(1);
        r[V1] = 0;
    METER_FRAMES(0x800F87B0, 0x800F87BC, 0x800F87CC)
    LABEL(0x800F87CC)
        METER_MARK(1, kMeterAfterMark1)
    RESUME(kMeterAfterMark1)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
