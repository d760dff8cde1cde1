// What serves the code that places guest code in RAM: the instruction-cache flush and the
// four-word copy of 16-byte code stubs. Their steps and registers are given, so they are
// written instruction by instruction.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// The flush: with the cache isolated (SR bit 16, so the bus drops the stores), a zero word
// at every 16-byte line address of the 4 KiB cache, the cache-control register set for the
// invalidation and then back; SR restored at the end. Changes t0-t5.
BIOS_ROUTINE(VireZAZI, 1FC057F0, 26, 0xBFC05818, 0xBFC05840)
{
    ROUTINE_BEGIN
        OP(mfc0, T0, SR);
        OP(mtc0, ZERO, SR);
        OP(lui, T1, kCacheControl >> 16);
        OP(lui, T2, kCacheControlInvalidate >> 16);
        OP(ori, T2, T2, kCacheControlInvalidate & 0xFFFF);
        OP(sw, T2, T1, kCacheControl & 0xFFFF);
        OP(lui, T3, kSrIsolateCache >> 16);
        OP(mtc0, T3, SR);
        OP(move, T4, ZERO);
        OP(addiu, T5, ZERO, kICacheBytes);
    RESUME(0xBFC05818)
        // One group of eight lines per pass; the last store sits in the branch's delay slot.
        OP(sw, ZERO, T4, 0);
        OP(sw, ZERO, T4, 16);
        OP(sw, ZERO, T4, 32);
        OP(sw, ZERO, T4, 48);
        OP(sw, ZERO, T4, 64);
        OP(sw, ZERO, T4, 80);
        OP(sw, ZERO, T4, 96);
        OP(addiu, T4, T4, kICacheGroup);
        BRANCH(OP(bne, T4, T5), 0xBFC05818, OP(sw, ZERO, T4, -16));
    RESUME(0xBFC05840)
        OP(mtc0, ZERO, SR);
        OP(lui, T2, kCacheControlNormal >> 16);
        OP(ori, T2, T2, kCacheControlNormal & 0xFFFF);
        OP(sw, T2, T1, kCacheControl & 0xFFFF);
        JR(RA, OP(mtc0, T0, SR));
    ROUTINE_END
}

// Four-word copy: the words at a0 + 0, 4, 8, 12 to a1 + the same offsets, each load before
// its store; v0 ends as 16. Changes v0, v1, a2 and a3; the addresses must be word-aligned.
BIOS_ROUTINE(VireZAZI, 1FC05AFC, 10, 0xBFC05B00, 0xBFC05B1C)
{
    ROUTINE_BEGIN
        OP(move, V0, ZERO);
    RESUME(0xBFC05B00)
        OP(addu, V1, A0, V0);
        OP(lw, V1, V1, 0);
        OP(addu, A2, A1, V0);
        OP(addiu, V0, V0, 4);
        OP(slti, A3, V0, 16);
        BRANCH(OP(bne, A3, ZERO), 0xBFC05B00, OP(sw, V1, A2, 0));
    RESUME(0xBFC05B1C)
        JR(RA, OP(nop));
    ROUTINE_END
}
