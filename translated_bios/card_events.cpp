// The card file system's handlers of the driver's error, time-out and new-card reports, and
// the start of an asynchronous load. Each handler raises its completion flag for the
// synchronous waits and, when the reported port has an operation pending, ends it with the
// file system's event (0x8000, 0x0100, 0x2000).
//
// A load is started only on an idle port: a start while another operation is pending would
// take that operation's state word, so the pending operation's next report would run the
// load's step on its buffer. The start is refused (0) and nothing changes.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// One handler: entry e, flag word, spec; its blocks at e + 0x20 (after B0:58h), e + 0x28 (a
// negative port rounded toward zero), e + 0x2C (the port's state tested, the event spec loaded in
// the branch's delay slot), e + 0x54 (not taken: on to the finish) and e + 0x60 (return).
#define CARD_EVENT_HANDLER(flag, spec, after_call, negative, port, finish, done, pad)                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[SP] -= 24;                                                                                       \
            STORE32(r[SP] + 20, r[RA]);                                                                        \
            RUN(2);                                                                                            \
            r[T0] = 1;                                                                                         \
            STORE32(flag, r[T0]);                                                                              \
            RUN(3);                                                                                            \
            r[T2] = kB0Vector;                                                                                 \
            r[T1] = kB0EventPort;                                                                              \
            CALL(kB0Vector, after_call);                                                                       \
        RESUME(after_call)                                                                                     \
            RUN(2);                                                                                            \
            r[T0] = r[V0];                                                                                     \
            GOTO_IF(static_cast<i32>(r[V0]) >= 0, port);                                                       \
        RESUME(negative)                                                                                       \
            RUN(1);                                                                                            \
            r[T0] = r[V0] + 15;                                                                                \
        RESUME(port)                                                                                           \
            RUN(4);                                                                                            \
            r[A0] = static_cast<u32>(static_cast<i32>(r[T0]) >> 4);                                            \
            r[T1] = 4 * r[A0];                                                                                 \
            r[T2] = LOAD32(kPortState + r[T1]);                                                                \
            RUN(5);                                                                                            \
            r[A1] = (spec);                                                                                    \
            GOTO_IF(r[T2] == 0, done);                                                                         \
        RESUME(finish)                                                                                         \
            r[RA] = LOAD32(r[SP] + 20);                                                                        \
            RUN(2);                                                                                            \
            r[SP] += 24;                                                                                       \
            JUMP(kFinishOp);                                                                                   \
        RESUME(done)                                                                                           \
            r[RA] = LOAD32(r[SP] + 20);                                                                        \
            RUN(2);                                                                                            \
            r[SP] += 24;                                                                                       \
            RETURN();                                                                                          \
        /* The word after the return's delay slot: no path runs it. */                                         \
        LABEL(pad)                                                                                             \
            RUN(1);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC01570, 28, 0xBFC01590, 0xBFC01598, 0xBFC0159C, 0xBFC015C4, 0xBFC015D0, label(0xBFC015DC))
CARD_EVENT_HANDLER(kErrorFlag, kSpecError, 0xBFC01590, 0xBFC01598, 0xBFC0159C, 0xBFC015C4, 0xBFC015D0, 0xBFC015DC)

BIOS_ROUTINE(VireZAZI, 1FC015E0, 28, 0xBFC01600, 0xBFC01608, 0xBFC0160C, 0xBFC01634, 0xBFC01640, label(0xBFC0164C))
CARD_EVENT_HANDLER(kTimeoutFlag, kSpecTimeout, 0xBFC01600, 0xBFC01608, 0xBFC0160C, 0xBFC01634, 0xBFC01640, 0xBFC0164C)

BIOS_ROUTINE(VireZAZI, 1FC01650, 28, 0xBFC01670, 0xBFC01678, 0xBFC0167C, 0xBFC016A4, 0xBFC016B0, label(0xBFC016BC))
CARD_EVENT_HANDLER(kNewCardFlag, kSpecNewCard, 0xBFC01670, 0xBFC01678, 0xBFC0167C, 0xBFC016A4, 0xBFC016B0, 0xBFC016BC)

// a0 = port (unit): the port busy with state 4 and the header's read started into its frame
// buffer, then load step 1; 1 started, 0 not (the port idle again, or busy before and left
// as it was). s0 = 4 x port.
BIOS_ROUTINE(VireZAZI, 1FC016C0, 39, 0xBFC016D4, 0xBFC016D8, not_taken(0xBFC016EC), 0xBFC0170C, 0xBFC01714,
             label(0xBFC01720), 0xBFC01728, 0xBFC0173C, label(0xBFC0174C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[T0] = r[A0];
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0xBFC016D8);
    RESUME(0xBFC016D4)
        RUN(1);
        r[T0] = r[A0] + 15;
    RESUME(0xBFC016D8)
        RUN(2);
        r[S0] = 4 * static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[T1] = LOAD32(kPortState + r[S0]);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC01720);
    NOT_TAKEN(0xBFC016EC)  // past the idle test, which is ours: no resume row
        RUN(1);
        r[T0] = 4;
        STORE32(kPortState + r[S0], r[T0]);
        RUN(6);
        r[A1] = 0;
        r[A2] = kFrameBuffer + 32 * r[S0];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC0170C);
    RESUME(0xBFC0170C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC01728);
    RESUME(0xBFC01714)
        STORE32(kPortState + r[S0], 0);
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC0173C);
    LABEL(0xBFC01720)  // busy: refused, nothing changed
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC0173C);
    RESUME(0xBFC01728)
        RUN(1);
        r[T0] = 4;
        STORE32(kPortState + r[S0], r[T0]);
        RUN(1);
        r[T0] = 1;
        STORE32(kLoadStep + r[S0], r[T0]);
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC0173C)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0xBFC0174C)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}
