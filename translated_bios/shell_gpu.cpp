// The intro shell's own GPU words, straight to the ports: the ready wait on status bit 26,
// the reset into the 640x480 interlaced display with its full-screen drawing environment,
// the frame fill (which can also swap the display and drawing halves of VRAM) and the
// vertex word of a point with 17 fraction bits around the screen centre. No DMA, no
// interrupt controller.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kReady = 0x04000000;  // status bit 26: a command word can go

} // namespace

// The ready wait: v1 = bit 26, v0 = status AND v1 until it is set; every pass is a block.
BIOS_ROUTINE(VireZAZI, 1FC0B928, 9, 0x80031430, 0x80031444)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = kReady;
    RESUME(0x80031430)
        r[V0] = LOAD32(kGp1);
        RUN(4);
        r[V0] &= r[V1];
        GOTO_IF(r[V0] == 0, 0x80031430);
    RESUME(0x80031444)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The reset: the display words to GP1 back to back, then the drawing area and offset to
// GP0, each after a ready wait.
BIOS_ROUTINE(VireZAZI, 1FC0BB94, 36, 0x800316E8, 0x800316F8, 0x8003170C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[V0] = 0x08000027 | (r[A0] != 0 ? 8 : 0);
        STORE32(kGp1, 0x00000000);
        STORE32(kGp1, r[V0]);
        RUN(2);
        STORE32(kGp1, 0x06C60260);
        RUN(2);
        STORE32(kGp1, 0x0703FC10);
        RUN(1);
        STORE32(kGp1, 0x05000800);
        RUN(6);
        CALL(kGpuWaitReady, 0x800316E8);
    RESUME(0x800316E8)
        RUN(1);
        STORE32(kGp0, 0xE3000000);
        RUN(2);
        CALL(kGpuWaitReady, 0x800316F8);
    RESUME(0x800316F8)
        RUN(2);
        STORE32(kGp0, 0xE4077E7F);
        RUN(2);
        CALL(kGpuWaitReady, 0x8003170C);
    RESUME(0x8003170C)
        RUN(1);
        STORE32(kGp0, 0xE5000000);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);  // the load's delay slot, the return and sp raised in its delay slot
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The frame fill with a1 = colour (bytes R, G, B, kept at sp+28) and a0 = swap. The swap
// toggles the drawing half, shows the other one and moves the drawing area and offset;
// both roads end in the fill of 640x480 at the top-left in a3. The ready wait changes only
// v0 and v1, so a2, a3 and t0-t3 carry values over it.
BIOS_ROUTINE(VireZAZI, 1FC0B94C, 87, 0x8003145C, 0x80031478, 0x8003147C, 0x8003149C, 0x800314A0,
             0x800314B0, 0x800314D0, 0x800314F0, 0x8003150C, 0x80031540, 0x80031550, 0x8003155C,
             0x80031570)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 28, r[A1]);
        RUN(1);
        r[A3] = 0;
        GOTO_IF(r[A0] == 0, 0x8003155C);
    RESUME(0x8003145C)  // toggle the drawing half, show the old one
        r[T0] = LOAD32(kDrawBuffer);
        RUN(2);
        STORE32(kDrawBuffer, r[T0] ^ 1);
        RUN(2);
        STORE32(kGp1, r[T0] == 1 ? 0x05000000 : 0x05000280);
    RESUME(0x80031478)
        r[T0] = LOAD32(kDrawBuffer);
    RESUME(0x8003147C)
        RUN(8);
        CALL(kGpuWaitReady, 0x8003149C);
    RESUME(0x8003149C)
        r[T0] = LOAD32(kDrawBuffer);
    RESUME(0x800314A0)
        RUN(3);
        STORE32(kGp0, 0xE3000000 | (r[T0] != 0 ? 0 : 640));
    RESUME(0x800314B0)
        RUN(8);
        CALL(kGpuWaitReady, 0x800314D0);
    RESUME(0x800314D0)
        r[T0] = LOAD32(kDrawBuffer);
        RUN(3);
        const u32 span = r[T0] != 0 ? 640 : 1280;
        STORE32(kGp0, 0xE4077C00 | ((span - 1) & 0xFFFF));
        RUN(3);
    RESUME(0x800314F0)
        r[T0] = LOAD32(kDrawBuffer);
        RUN(2);
        r[A2] = 0xE5000000 | (r[T0] == 0 ? 640 : 0);
        RUN(4);
    RESUME(0x8003150C)
        RUN(13);
        CALL(kGpuWaitReady, 0x80031540);
    RESUME(0x80031540)
        STORE32(kGp0, r[A2]);
        RUN(1);
        r[A3] = r[T0] == 0 ? 640 : 0;
        RUN(2);
    RESUME(0x80031550)
        RUN(3);
    RESUME(0x8003155C)  // the fill: colour bytes, a wait, three words back to back
        r[T1] = LOAD8U(r[SP] + 28);
        r[T2] = LOAD8U(r[SP] + 29);
        r[T3] = LOAD8U(r[SP] + 30);
        RUN(2);
        CALL(kGpuWaitReady, 0x80031570);
    RESUME(0x80031570)
        RUN(6);  // the command word: its top byte, blue and green shifted, the three or-ed in
        STORE32(kGp0, 0x02000000 | (r[T3] << 16) | (r[T2] << 8) | r[T1]);
        STORE32(kGp0, r[A3]);
        RUN(2);  // 0x01E00280 takes two instructions
        STORE32(kGp0, 0x01E00280);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The vertex word of the point at a0: (y >> 17) + 240 in the high half, (x >> 17) + 320 in
// the low one.
BIOS_ROUTINE(VireZAZI, 1FC0C0DC, 13)
{
    ROUTINE_BEGIN
        const u32 y = sra(LOAD32(r[A0] + 4), 17) + 240;
        const u32 x = sra(LOAD32(r[A0]), 17) + 320;
        RUN(8);  // two shifts and two adds, y moved up, x masked, the or and the port's base
        STORE32(kGp0, (y << 16) | (x & 0xFFFF));
        RUN(2);
        RETURN();
    ROUTINE_END
}
