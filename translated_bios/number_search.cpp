// The kernel library's number routines (the two decimal conversions, a hexadecimal digit's
// value, the absolute value, the decimal parse that returns where it stopped), its
// pseudo-random generator with the seed setter, and the linear and binary searches that
// call a comparison routine of the caller's (the fifth argument, at the caller's sp + 16)
// as a guest call.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// The seed word as its routines address it: 0x10000 in a register, -0x7AB8 from it.
constexpr u32 kSeedBase = 0x10000;
constexpr i32 kSeedOffset = static_cast<i32>(kRandomSeed) - static_cast<i32>(kSeedBase);

} // namespace

// Decimal conversion: base 10, no end pointer, a tail jump to the string-to-integer routine.
BIOS_ROUTINE(VireZAZI, 1FC05C00, 3)
{
    ROUTINE_BEGIN
        OP(addiu, A2, ZERO, 10);
        J_OUT(kStringToInteger, OP(move, A1, ZERO));
    ROUTINE_END
}

// The second entry: a jump to the first.
BIOS_ROUTINE(VireZAZI, 1FC05C0C, 2)
{
    ROUTINE_BEGIN
        J_OUT(kDecimalToInteger, OP(nop));
    ROUTINE_END
}

// A hexadecimal digit's value on the whole register: c - 0x30 for 0-9, 10-15 for a-f and
// A-F (bit 5 set first when c is an upper-case letter), else 9999999.
BIOS_ROUTINE(VireZAZI, 1FC05E74, 20, 0xBFC05E84, 0xBFC05E9C, 0xBFC05EA4, 0xBFC05EB4, 0xBFC05EB8, 0xBFC05EBC)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = r[A0] - 0x30;
        r[V1] = r[V0] < 10 ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0xBFC05EBC);
    RESUME(0xBFC05E84)
        RUN(6);
        r[V1] = ((r[A0] & 0xFFFFFFDFu) - 0x41) < 6 ? 1 : 0;
        r[V0] = kNotADigit & 0xFFFF0000u;  // in the delay slot of the letter test
        GOTO_IF(r[V1] != 0, 0xBFC05EA4);
    RESUME(0xBFC05E9C)
        RUN(2);
        r[V0] |= kNotADigit & 0xFFFF;
        GOTO(0xBFC05EBC);
    RESUME(0xBFC05EA4)
        RUN(4);
        r[V1] = (r[A0] - 0x41) < 26 ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0xBFC05EB8);
    RESUME(0xBFC05EB4)
        RUN(1);
        r[A0] |= 0x20;
    RESUME(0xBFC05EB8)
        RUN(1);
        r[V0] = r[A0] - 0x57;
    RESUME(0xBFC05EBC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Absolute value: (a0 ^ s) - s with s the sign, wrapping (0x80000000 stays).
BIOS_ROUTINE(VireZAZI, 1FC05EC4, 4)
{
    ROUTINE_BEGIN
        OP(sra, V1, A0, 31);
        OP(xor_, V0, A0, V1);
        JR(RA, OP(subu, V0, V0, V1));
    ROUTINE_END
}

// Decimal parse with end: the value stored at a1 (kept in s0), the end pointer the
// conversion left at sp + 16 returned; a 32-byte frame, s0 at +24, ra at +28.
BIOS_ROUTINE(VireZAZI, 1FC05ED4, 13, 0xBFC05EF0)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -32);
        OP(sw, S0, SP, 24);
        OP(sw, RA, SP, 28);
        OP(move, S0, A1);
        OP(addiu, A1, SP, 16);
        JAL(kStringToInteger, OP(addiu, A2, ZERO, 10));
    RESUME(0xBFC05EF0)
        OP(sw, V0, S0, 0);
        OP(lw, V0, SP, 16);
        OP(lw, RA, SP, 28);
        OP(lw, S0, SP, 24);
        JR(RA, OP(addiu, SP, SP, 32));
    ROUTINE_END
}

// The next pseudo-random number: seed = seed x 1103515245 + 12345, the result bits 16-30.
BIOS_ROUTINE(VireZAZI, 1FC060E4, 11)
{
    ROUTINE_BEGIN
        OP(lui, V1, kSeedBase >> 16);
        OP(lw, V0, V1, kSeedOffset);
        OP(lui, T0, 0x41C6);
        OP(ori, T0, T0, 0x4E6D);
        OP(mult, V0, T0);
        OP(mflo, V0);
        OP(addiu, V0, V0, 0x3039);
        OP(sw, V0, V1, kSeedOffset);
        OP(srl, V0, V0, 16);
        JR(RA, OP(andi, V0, V0, 0x7FFF));
    ROUTINE_END
}

// The seed setter: v0 keeps the base it used.
BIOS_ROUTINE(VireZAZI, 1FC06110, 3)
{
    ROUTINE_BEGIN
        OP(lui, V0, kSeedBase >> 16);
        JR(RA, OP(sw, A0, V0, kSeedOffset));
    ROUTINE_END
}

// Linear search: the routine called with (key, element, elements left after this one,
// width) on each element in turn until it answers 0; a 24-byte frame (ra at +20) opened
// only for n > 0, key, element and count kept in the caller's argument area across calls.
BIOS_ROUTINE(VireZAZI, 1FC0611C, 25, 0xBFC06124, 0xBFC06130, 0xBFC06138, 0xBFC06150, 0xBFC06164, 0xBFC0616C,
             0xBFC06170, label(0xBFC06178))
{
    ROUTINE_BEGIN
        RUN(2);
        const bool none = static_cast<i32>(r[A2]) <= 0;
        r[V0] = 0;
        GOTO_IF(none, 0xBFC06178);
    RESUME(0xBFC06124)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
    RESUME(0xBFC06130)
        r[V0] = LOAD32(r[SP] + 40);
        RUN(1);
        r[A2] -= 1;
    RESUME(0xBFC06138)
        STORE32(r[SP] + 32, r[A2]);
        STORE32(r[SP] + 28, r[A1]);
        STORE32(r[SP] + 24, r[A0]);
        RUN(3);
        CALL(r[V0], 0xBFC06150);
    RESUME(0xBFC06150)
        r[A0] = LOAD32(r[SP] + 24);
        r[A1] = LOAD32(r[SP] + 28);
        r[A2] = LOAD32(r[SP] + 32);
        RUN(2);
        const bool match = r[V0] == 0;
        r[V0] = r[A1];
        GOTO_IF(match, 0xBFC06170);
    RESUME(0xBFC06164)
        RUN(2);
        const bool more = static_cast<i32>(r[A2]) > 0;
        r[A1] += r[A3];
        GOTO_IF(more, 0xBFC06130);
    RESUME(0xBFC0616C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06170)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        r[SP] += 24;
    LABEL(0xBFC06178)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Binary search over [lo, hi) (s1, a2), mid in s0, base in s2: the routine called with
// (element, key); 0 is a match, a negative answer moves to the lower half [lo, mid). A 40-byte frame:
// element +16, s0 +24, s1 +28, s2 +32, ra +36; key, hi and width in the caller's argument
// area (+40, +48, +52).
BIOS_ROUTINE(VireZAZI, 1FC06180, 40, 0xBFC061A0, 0xBFC061AC, 0xBFC061B0, 0xBFC061CC, 0xBFC061F4, 0xBFC06200,
             not_taken(0xBFC06208), 0xBFC06210, 0xBFC06218, label(0xBFC061C8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 40, r[A0]);
        RUN(2);
        r[S2] = r[A1];
        r[S1] = 0;
    RESUME(0xBFC061A0)
        RUN(3);
        const bool more = static_cast<i32>(r[S1]) < static_cast<i32>(r[A2]);
        r[V0] = r[A2] - r[S1];
        GOTO_IF(more, 0xBFC061CC);
    RESUME(0xBFC061AC)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC061B0)
        r[RA] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC061C8)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    RESUME(0xBFC061CC)
        RUN(4);
        r[S0] = r[S1] + sra32(r[V0], 1);
        r[A0] = r[S2] + r[S0] * r[A3];
        STORE32(r[SP] + 48, r[A2]);
        STORE32(r[SP] + 52, r[A3]);
        r[V0] = LOAD32(r[SP] + 56);
        r[A1] = LOAD32(r[SP] + 40);
        RUN(1);
        STORE32(r[SP] + 16, r[A0]);  // in the delay slot of the call
        CALL(r[V0], 0xBFC061F4);
    RESUME(0xBFC061F4)
        r[A3] = LOAD32(r[SP] + 52);
        RUN(1);
        const bool match = r[V0] == 0;
        r[A2] = LOAD32(r[SP] + 48);
        GOTO_IF(match, 0xBFC06210);
    RESUME(0xBFC06200)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC06218);
    NOT_TAKEN(0xBFC06208)
        // hi is the end of the range still open, so the probe itself is the new end (the
        // probe minus one would pass over the element below it).
        RUN(2);
        r[A2] = r[S0];
        GOTO(0xBFC061A0);
    RESUME(0xBFC06210)
        RUN(1);
        r[V0] = LOAD32(r[SP] + 16);
        GOTO(0xBFC061B0);
    RESUME(0xBFC06218)
        RUN(2);
        r[S1] = r[S0] + 1;
        GOTO(0xBFC061A0);
    ROUTINE_END
}
