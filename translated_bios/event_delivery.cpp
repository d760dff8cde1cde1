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
BIOS_ROUTINE(VireZAZI, 00002610, 53, 0x263C, 0x2648, 0x2660, 0x2670, 0x2680, 0x2690, 0x26A0, 0x26A8, 0x26B0,
             0x26B8, 0x26C8, 0x26D4)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 16, r[S0]);
        r[S0] = k.load32(kEventTableWord);
        r[V0] = k.load32(kEventTableSizeWord);
        k.run(4);
        r[S1] = r[S0] + r[V0];
        r[S2] = kEnabled;
    RESUME(0x263C)
        k.run(3);
        r[V0] = r[S0] < r[S1] ? 1 : 0;
        if (r[V0] == 0)
            GOTO(0x26B0);
    RESUME(0x2648)
        r[V0] = k.load32(r[S0] + kEvcbStatus);
        k.run(5);
        if (r[V0] != r[S2])
            GOTO(0x26A8);
    RESUME(0x2660)
        r[V0] = k.load32(r[S0] + kEvcbClass);
        k.run(3);
        if (r[V0] != r[A0])
            GOTO(0x26A8);
    RESUME(0x2670)
        r[V0] = k.load32(r[S0] + kEvcbSpec);
        k.run(3);
        if (r[V0] != r[A1])
            GOTO(0x26A8);
    RESUME(0x2680)
        r[V0] = k.load32(r[S0] + kEvcbMode);
        k.run(2);
        if (r[V0] == kModeMark) {
            k.store32(r[S0] + kEvcbStatus, kDelivered);
            GOTO(0x26A8);
        }
        k.run(1);
    RESUME(0x2690)
        k.run(1);
        if (r[V0] != kModeCall)
            GOTO(0x26A8);
        r[V0] = k.load32(r[S0] + kEvcbHandler);
        k.run(2);
        if (r[V0] == 0)
            GOTO(0x26A8);
    RESUME(0x26A0)
        k.store32(r[SP] + 36, r[A1]);
        k.store32(r[SP] + 32, r[A0]);
        GOTO(0x26C8);
    RESUME(0x26A8)
        k.run(2);
        r[S0] += kEvcbBytes;
        GOTO(0x263C);
    RESUME(0x26B0)
        r[RA] = k.load32(r[SP] + 28);
        r[S2] = k.load32(r[SP] + 24);
    RESUME(0x26B8)
        r[S1] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x26C8)
        k.run(3);  // the handler with the class and spec as delivered
        CALL(r[V0], 0x26D4);
    RESUME(0x26D4)
        r[A1] = k.load32(r[SP] + 36);
        r[A0] = k.load32(r[SP] + 32);
        k.run(2);
        GOTO(0x26A8);
    ROUTINE_END
}

// The take-back (class a0, spec a1): v0 walks to v1; a3 = 0x4000, t0 = 0x2000; no frame,
// no call.
BIOS_ROUTINE(VireZAZI, 000026E4, 30, 0x26FC, 0x2708, 0x2710, 0x2720, 0x2730, 0x2740, 0x2750, 0x2754)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(kEventTableWord);
        r[V1] = k.load32(kEventTableSizeWord);
        k.run(4);
        r[V1] += r[V0];
        r[A3] = kDelivered;
        r[T0] = kEnabled;
    RESUME(0x26FC)
        k.run(3);
        if (!(r[V0] < r[V1]))
            GOTO(0x2754);
    RESUME(0x2708)
        r[A2] = k.load32(r[V0] + kEvcbStatus);
        k.run(1);
    RESUME(0x2710)
        k.run(1);
        if (r[A2] != r[A3])
            GOTO(0x2750);
        r[A2] = k.load32(r[V0] + kEvcbClass);
        k.run(2);
    RESUME(0x2720)
        k.run(1);
        if (r[A2] != r[A0])
            GOTO(0x2750);
        r[A2] = k.load32(r[V0] + kEvcbSpec);
        k.run(2);
    RESUME(0x2730)
        k.run(1);
        if (r[A2] != r[A1])
            GOTO(0x2750);
        r[A2] = k.load32(r[V0] + kEvcbMode);
        k.run(2);
    RESUME(0x2740)
        k.run(3);
        if (r[A2] == r[T0])
            k.store32(r[V0] + kEvcbStatus, r[T0]);
        else
            k.run(1);
    RESUME(0x2750)
        r[V0] += kEvcbBytes;
        k.run(1);
        GOTO(0x26FC);
    RESUME(0x2754)
        k.run(2);
        RETURN();
    ROUTINE_END
}
