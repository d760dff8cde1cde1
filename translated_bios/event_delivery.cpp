// Event delivery: the whole event table walked for every enabled block of the delivered
// class and spec, each one marked delivered or its handler called at once, as its mode
// says; and the take-back, which makes delivered blocks of the marking mode enabled again.
// Handlers are guest code called through the pc slot with the class and spec; the walk's
// state lives in s0-s2 and the caller's argument area across such a call.
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 kEnabled = 0x2000;
constexpr u32 kDelivered = 0x4000;
constexpr u32 kModeMark = 0x2000;
constexpr u32 kModeCall = 0x1000;

} // namespace

// DeliverEvent (class a0, spec a1): s0 walks the table to its end s1, s2 = 0x2000. A
// 32-byte frame: s0, s1, s2, ra at +16..+28; a0 and a1 parked at +32 and +36 across a
// handler call.
BIOS_ROUTINE(VireZAZI, 00002610, 53, 0x263C, 0x2648, 0x2660, 0x2670, 0x2680, 0x2690, not_taken(0x00002694), 0x26A0,
             0x26A8, 0x26B0, 0x26B8, 0x26C8, 0x26D4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        r[S0] = LOAD32(kEventTableWord);
        r[V0] = LOAD32(kEventTableSizeWord);
        RUN(4);
        r[S1] = r[S0] + r[V0];
        r[S2] = kEnabled;
    RESUME(0x263C)
        RUN(3);
        r[V0] = r[S0] < r[S1] ? 1 : 0;
        GOTO_IF(r[V0] == 0, 0x26B0);
    RESUME(0x2648)
        r[V0] = LOAD32(r[S0] + kEvcbStatus);
        RUN(5);
        GOTO_IF(r[V0] != r[S2], 0x26A8);
    RESUME(0x2660)
        r[V0] = LOAD32(r[S0] + kEvcbClass);
        RUN(3);
        GOTO_IF(r[V0] != r[A0], 0x26A8);
    RESUME(0x2670)
        r[V0] = LOAD32(r[S0] + kEvcbSpec);
        RUN(3);
        GOTO_IF(r[V0] != r[A1], 0x26A8);
    RESUME(0x2680)
        r[V0] = LOAD32(r[S0] + kEvcbMode);
        RUN(2);
        const bool mark = r[V0] == kModeMark;
        STORE32_OR_RUN(mark, r[S0] + kEvcbStatus, kDelivered);
        GOTO_IF(mark, 0x26A8);
    RESUME(0x2690)
        RUN(1);
        GOTO_IF(r[V0] != kModeCall, 0x26A8);
    NOT_TAKEN(0x00002694)
        r[V0] = LOAD32(r[S0] + kEvcbHandler);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x26A8);
    RESUME(0x26A0)
        STORE32(r[SP] + 36, r[A1]);
        STORE32(r[SP] + 32, r[A0]);
        GOTO(0x26C8);
    RESUME(0x26A8)
        RUN(2);
        r[S0] += kEvcbBytes;
        GOTO(0x263C);
    RESUME(0x26B0)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
    RESUME(0x26B8)
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x26C8)
        RUN(3);  // the handler with the class and spec as delivered
        CALL(r[V0], 0x26D4);
    RESUME(0x26D4)
        r[A1] = LOAD32(r[SP] + 36);
        r[A0] = LOAD32(r[SP] + 32);
        RUN(2);
        GOTO(0x26A8);
    ROUTINE_END
}

// The take-back (class a0, spec a1): v0 walks to v1; a3 = 0x4000, t0 = 0x2000; no frame,
// no call.
BIOS_ROUTINE(VireZAZI, 000026E4, 30, 0x26FC, 0x2708, 0x2710, not_taken(0x00002714), 0x2720, not_taken(0x00002724),
             0x2730, not_taken(0x00002734), 0x2740, 0x2750, 0x2754)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kEventTableWord);
        r[V1] = LOAD32(kEventTableSizeWord);
        RUN(4);
        r[V1] += r[V0];
        r[A3] = kDelivered;
        r[T0] = kEnabled;
    RESUME(0x26FC)
        RUN(3);
        GOTO_IF(!(r[V0] < r[V1]), 0x2754);
    RESUME(0x2708)
        r[A2] = LOAD32(r[V0] + kEvcbStatus);
        RUN(1);
    RESUME(0x2710)
        RUN(1);
        GOTO_IF(r[A2] != r[A3], 0x2750);
    NOT_TAKEN(0x00002714)
        r[A2] = LOAD32(r[V0] + kEvcbClass);
        RUN(2);
    RESUME(0x2720)
        RUN(1);
        GOTO_IF(r[A2] != r[A0], 0x2750);
    NOT_TAKEN(0x00002724)
        r[A2] = LOAD32(r[V0] + kEvcbSpec);
        RUN(2);
    RESUME(0x2730)
        RUN(1);
        GOTO_IF(r[A2] != r[A1], 0x2750);
    NOT_TAKEN(0x00002734)
        r[A2] = LOAD32(r[V0] + kEvcbMode);
        RUN(2);
    RESUME(0x2740)
        RUN(3);
        STORE32_OR_RUN(r[A2] == r[T0], r[V0] + kEvcbStatus, r[T0]);
    RESUME(0x2750)
        r[V0] += kEvcbBytes;
        RUN(1);
        GOTO(0x26FC);
    RESUME(0x2754)
        RUN(2);
        RETURN();
    ROUTINE_END
}
