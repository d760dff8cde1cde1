// The ROM font's glyph lookup for two-byte Shift-JIS codes: the code's range picks one of
// the two font blocks, a table of code runs gives the glyph's index, and the glyph lies
// 30 bytes per index into its block. The font and the run table are the ROM image's.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

namespace {

constexpr u32 kIndexedFirst = 0x8140;
constexpr u32 kIndexedCodes = 0x1733;  // 0x8140-0x9872
constexpr u32 kBlock1First = 0x8140;
constexpr u32 kBlock1Codes = 0x37F;    // 0x8140-0x84BE
constexpr u32 kBlock2First = 0x889F;
constexpr u32 kBlock2Codes = 0xFD4;    // 0x889F-0x9872
constexpr u32 kRowBytes = 4;

} // namespace

// ---- a0 = code (low 16 bits): its glyph index, or 0 outside 0x8140-0x9872 ----
// The range is tested at both ends. t1 walks the run table from row 1, the loop entered
// at its test; the row before the first whose first code is above the code converts it.
BIOS_ROUTINE(VireZAZI, 1FC03DE0, 36, 0xBFC03DF0, 0xBFC03DFC, 0xBFC03E08, 0xBFC03E0C, 0xBFC03E20, 0xBFC03E3C,
             0xBFC03E40, 0xBFC03E48)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] &= 0xFFFF;
        GOTO_IF(r[A0] < kIndexedFirst, 0xBFC03E3C);
    RESUME(0xBFC03DF0)
        RUN(3);
        GOTO_IF(r[A0] >= kIndexedFirst + kIndexedCodes, 0xBFC03E3C);
    RESUME(0xBFC03DFC)
        RUN(3);
        r[T1] = kFontRuns + kRowBytes;  // the low half in the delay slot of the jump
        GOTO(0xBFC03E0C);
    RESUME(0xBFC03E08)
        RUN(1);
        r[T1] += kRowBytes;
    RESUME(0xBFC03E0C)
        r[T2] = LOAD16U(r[T1]);
        RUN(4);
        GOTO_IF(r[A0] >= r[T2], 0xBFC03E08);
    RESUME(0xBFC03E20)
        r[T4] = LOAD16U(r[T1] - kRowBytes);
        r[T5] = LOAD16U(r[T1] - kRowBytes + 2);
        RUN(5);
        r[V0] = (r[A0] + r[T5] - r[T4]) & 0xFFFF;  // in the delay slot of the jump
        GOTO(0xBFC03E40);
    RESUME(0xBFC03E3C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC03E40)
        RUN(2);
        RETURN();
    RESUME(0xBFC03E48)
        // The words after the return's delay slot (a block start of the guest code): no path
        // runs them.
        RUN(10);
        RETURN();
    ROUTINE_END
}

// ---- a0 = code (low 16 bits): the ROM address of its glyph, or -1 outside both blocks ----
// s0 = the block's base.
BIOS_ROUTINE(VireZAZI, 1FC03E70, 36, 0xBFC03E94, 0xBFC03EA0, 0xBFC03EB4, 0xBFC03EBC, 0xBFC03EC4, 0xBFC03ECC,
             0xBFC03EDC, 0xBFC03EEC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(6);
        r[A0] &= 0xFFFF;
        GOTO_IF(((r[A0] - kBlock1First) & 0xFFFF) >= kBlock1Codes, 0xBFC03EA0);
    RESUME(0xBFC03E94)
        RUN(3);
        r[S0] = kFontBlock1;
        GOTO(0xBFC03EC4);
    RESUME(0xBFC03EA0)
        RUN(5);
        GOTO_IF(((r[A0] - kBlock2First) & 0xFFFF) < kBlock2Codes, 0xBFC03EBC);
    RESUME(0xBFC03EB4)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC03EDC);
    RESUME(0xBFC03EBC)
        RUN(2);
        r[S0] = kFontBlock2;
    RESUME(0xBFC03EC4)
        RUN(2);
        CALL(kSjisGlyphIndex, 0xBFC03ECC);
    RESUME(0xBFC03ECC)
        RUN(4);
        r[V0] = r[S0] + kGlyphBytes * r[V0];
    RESUME(0xBFC03EDC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC03EEC)
        // The words after the return's delay slot (a block start of the guest code): no path
        // runs them.
        RUN(5);
        RETURN();
    ROUTINE_END
}
