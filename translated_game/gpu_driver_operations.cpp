// The GPU driver's operations, reached through the driver table: a control-port word with
// its shadow byte and the shadow read back, a GPU information read, a run of words to the
// data port, a linked-list DMA start on channel 2, the rectangle fill (one packet, or a
// set-up packet that opens the drawing area to all of VRAM and one that restores what the
// GPU reported), the image transfers between RAM and VRAM (single words for the first part,
// whole 16-word blocks by DMA for the rest), and the enqueue of an operation by address.
// Every port is reached through the library's register address words.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"

using namespace kit;
using namespace game;

namespace {

// The rest of a transfer's words after its whole 16-word blocks.
constexpr u32 rest_words(u32 words, u32 blocks)
{
    return words - 16 * blocks;
}

constexpr u32 block_control(u32 blocks)
{
    return (blocks << 16) + 16;
}

} // namespace

// Control-port write: a0 to GP1, then its low byte into the shadow at its command number.
GAME_ROUTINE(kGpuControlWrite, 10)
{
    ROUTINE_BEGIN
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, r[A0]);
        RUN(4);
        r[V0] = kGpuControlShadow + (r[A0] >> 24);
        STORE8(r[V0], r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Shadow read: v0 = the shadow byte of command a0.
GAME_ROUTINE(kGpuControlShadowRead, 5)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = LOAD8U(kGpuControlShadow + r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Word send: DMA off, then a1 words from a0 to the data port, one store each; v0 = 0.
GAME_ROUTINE(kGpuWordSend, 20, label(0x800D5938), label(0x800D5954))
{
    ROUTINE_BEGIN
        RUN(5);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000000);
        RUN(3);
        GOTO_IF(r[A1] == 0, 0x800D5954);
    LABEL(0x800D5938)
        r[V1] = LOAD32(r[A0]);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V1]);
        RUN(4);
        r[A1] -= 1;
        r[A0] += 4;
        GOTO_IF(r[A1] != 0, 0x800D5938);
    LABEL(0x800D5954)
        RUN(3);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// List start: the packet list at a0 to channel 2 in linked-list mode; no wait.
GAME_ROUTINE(kGpuListStart, 19)
{
    ROUTINE_BEGIN
        RUN(7);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000002);
        GPU_IO_WRITE(kGpuDmaAddressPtr, r[A0]);
        GPU_IO_WRITE(kGpuDmaBlockPtr, 0);
        RUN(2);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaListFromRam);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Information read: GP1 0x10000000 | a0, then v0 = the data port's word, bits 24-31 cleared.
GAME_ROUTINE(kGpuInfoRead, 12)
{
    ROUTINE_BEGIN
        RUN(4);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x10000000 | r[A0]);
        r[V0] = GPU_IO_READ(kGpuDataPortPtr);
        RUN(4);
        r[V0] &= 0x00FFFFFF;
        RETURN();
    ROUTINE_END
}

// Enqueue by address: a0 operation, a1 argument (kept as it is), a2 parameter.
GAME_ROUTINE(kGpuEnqueueByAddress, 9, 0x800D59F0)
{
    ROUTINE_BEGIN
        GPU_FRAME_RA(24, 16);
        RUN(3);
        r[A3] = r[A2];
        r[A2] = 0;
        CALL(kGpuEnqueue, 0x800D59F0);
    RESUME(0x800D59F0)
        RUN(1);
        GPU_FRAME_RA_RETURN(24, 16);
    ROUTINE_END
}

// Rectangle fill: a0 `vram_rect` (kept in s0), a1 colour (in s1). Width and height clamped
// to 0..limit - 1 and written back; a rectangle whose x and width are multiples of 64 is one
// VRAM fill, any other a flat rectangle drawn with the drawing area opened to all of VRAM
// and then put back as the GPU reported it. The list starts on channel 2; v0 = 0.
GAME_ROUTINE(kGpuFillOperation, 134, not_taken(0x800D52F0), label(0x800D5328), 0x800D5388, 0x800D539C, 0x800D53B0,
             label(0x800D53BC), 0x800D53CC)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(45);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD16S(r[S0] + kRectWidth);
        r[V1] = LOAD16S(kGpuVramWidthLimit);
        RUN(6);
        r[V0] = gpu_clamp(r[V0], r[V1] - 1);
        STORE16(r[S0] + kRectWidth, r[V0]);
        r[V0] = LOAD16S(r[S0] + kRectHeight);
        r[V1] = LOAD16S(kGpuVramHeightLimit);
        RUN(6);
        r[V0] = gpu_clamp(r[V0], r[V1] - 1);
        STORE16(r[S0] + kRectHeight, r[V0]);
        r[V0] = LOAD16U(r[S0] + kRectX);
        r[V1] = LOAD16U(r[S0] + kRectWidth);
        RUN(4);
        GOTO_IF(((r[V0] | r[V1]) & 0x3F) != 0, 0x800D5328);
    NOT_TAKEN(0x800D52F0)
        r[V0] = LOAD32(r[S0] + kRectX);
        r[V1] = LOAD32(r[S0] + kRectWidth);
        RUN(2);
        STORE32(kGpuFillPackets + 0, 0x04FFFFFF);
        RUN(1);
        STORE32(kGpuFillPackets + 4, 0xE6000000);
        RUN(2);
        STORE32(kGpuFillPackets + 8, 0x02000000 | (r[S1] & 0x00FFFFFF));
        STORE32(kGpuFillPackets + 12, r[V0]);
        STORE32(kGpuFillPackets + 16, r[V1]);
        RUN(2);
        GOTO(0x800D53BC);
    LABEL(0x800D5328)
        r[V0] = LOAD32(r[S0] + kRectX);
        r[V1] = LOAD32(r[S0] + kRectWidth);
        RUN(2);
        STORE32(kGpuFillPackets + 0, 0x07000000 | (kGpuFillRestorePacket & kPacketLinkMask));
        RUN(1);
        STORE32(kGpuFillPackets + 4, 0xE3000000);
        RUN(2);
        STORE32(kGpuFillPackets + 8, 0xE4FFFFFF);
        RUN(1);
        STORE32(kGpuFillPackets + 12, 0xE5000000);
        RUN(1);
        STORE32(kGpuFillPackets + 16, 0xE6000000);
        RUN(2);
        STORE32(kGpuFillPackets + 20, 0x60000000 | (r[S1] & 0x00FFFFFF));
        STORE32(kGpuFillPackets + 24, r[V0]);
        STORE32(kGpuFillPackets + 28, r[V1]);
        RUN(2);
        STORE32(kGpuFillRestorePacket + 0, 0x03FFFFFF);
        RUN(2);
        r[A0] = 3;
        CALL(kGpuInfoRead, 0x800D5388);
    RESUME(0x800D5388)
        RUN(2);
        STORE32(kGpuFillRestorePacket + 4, 0xE3000000 | r[V0]);
        RUN(2);
        r[A0] = 4;
        CALL(kGpuInfoRead, 0x800D539C);
    RESUME(0x800D539C)
        RUN(2);
        STORE32(kGpuFillRestorePacket + 8, 0xE4000000 | r[V0]);
        RUN(2);
        r[A0] = 5;
        CALL(kGpuInfoRead, 0x800D53B0);
    RESUME(0x800D53B0)
        RUN(2);
        STORE32(kGpuFillRestorePacket + 12, 0xE5000000 | r[V0]);
    LABEL(0x800D53BC)
        RUN(4);
        r[A0] = kGpuFillPackets;
        CALL(kGpuListStart, 0x800D53CC);
    RESUME(0x800D53CC)
        RUN(1);
        r[V0] = 0;
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// A transfer's start (both directions): the time-out armed, width and height clamped to
// 0..limit and written back, then the word count of width x height pixels (two a word, an
// odd one padded), its whole 16-word blocks into `blocks` and the rest into `rest`; on at
// `empty` with v0 = -1 when there is nothing to move.
#define TRANSFER_SIZES(rect, padding, blocks, rest, empty)                                                 \
        r[V0] = LOAD16S(r[rect] + kRectWidth);                                                             \
        r[V1] = LOAD16S(kGpuVramWidthLimit);                                                               \
        RUN(5);                                                                                            \
        r[V0] = gpu_clamp(r[V0], r[V1]);                                                                   \
        STORE16(r[rect] + kRectWidth, r[V0]);                                                              \
        r[V0] = LOAD16S(r[rect] + kRectHeight);                                                            \
        r[V1] = LOAD16S(kGpuVramHeightLimit);                                                              \
        RUN(5);                                                                                            \
        r[V0] = gpu_clamp(r[V0], r[V1]);                                                                   \
        STORE16(r[rect] + kRectHeight, r[V0]);                                                             \
        r[V0] = LOAD16S(r[rect] + kRectWidth);                                                             \
        RUN(padding);                                                                                      \
        r[V1] = LOAD16S(r[rect] + kRectHeight);                                                            \
        MULT(r[V0], r[V1]);                                                                                \
        r[V1] = MFLO();                                                                                    \
        RUN(4);                                                                                            \
        r[blocks] = sra32(r[V1] + 1, 5);                                                                   \
        r[rest] = rest_words(sra32(r[V1] + 1, 1), r[blocks]);                                              \
        r[V1] = sra32(r[V1] + 1, 1);                                                                       \
        r[V0] = 0xFFFFFFFF;                                                                                \
        GOTO_IF(static_cast<i32>(r[V1]) <= 0, empty);

// Main RAM to VRAM: a0 `vram_rect` (s0), a1 source (s1); the rest words through the data
// port, then the blocks by DMA from where they end. v0 = 0, or -1 for an empty rectangle or
// a time-out in the wait for the GPU.
GAME_ROUTINE(kGpuUploadOperation, 149, 0x800D5408, not_taken(0x800D550C), label(0x800D553C), 0x800D5544,
             not_taken(0x800D554C), label(0x800D5564), label(0x800D55AC), label(0x800D55C8), not_taken(0x800D55D0),
             label(0x800D5618), label(0x800D561C))
{
    ROUTINE_BEGIN
        GPU_FRAME(64, 16, 4);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        CALL(kGpuArmTimeOut, 0x800D5408);
    RESUME(0x800D5408)
        TRANSFER_SIZES(S0, 41, S2, S3, 0x800D5618)
    NOT_TAKEN(0x800D550C)
        RUN(6);
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        GOTO_IF((r[V0] & kGpuStatReady) != 0, 0x800D5564);
    LABEL(0x800D553C)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D5544);
    RESUME(0x800D5544)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D5618);
    NOT_TAKEN(0x800D554C)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        GOTO_IF((r[V0] & kGpuStatReady) == 0, 0x800D553C);
    LABEL(0x800D5564)
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000000);
        RUN(1);
        GPU_IO_WRITE(kGpuDataPortPtr, 0x01000000);
        RUN(1);
        GPU_IO_WRITE(kGpuDataPortPtr, 0xA0000000);
        r[V0] = LOAD32(r[S0] + kRectX);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V0]);
        r[V0] = LOAD32(r[S0] + kRectWidth);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V0]);
        RUN(3);
        r[T1] = r[S1];
        r[T2] = r[S3];
        GOTO_IF(r[S3] == 0, 0x800D55C8);
    LABEL(0x800D55AC)
        r[V1] = LOAD32(r[T1]);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V1]);
        RUN(4);
        r[T1] += 4;
        r[T2] -= 1;
        GOTO_IF(r[T2] != 0, 0x800D55AC);
    LABEL(0x800D55C8)
        RUN(2);
        r[V0] = 0;
        GOTO_IF(r[S2] == 0, 0x800D561C);
    NOT_TAKEN(0x800D55D0)
        RUN(2);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000002);
        RUN(2);
        GPU_IO_WRITE(kGpuDmaAddressPtr, r[S1] + 4 * r[S3]);
        RUN(2);
        GPU_IO_WRITE(kGpuDmaBlockPtr, block_control(r[S2]));
        RUN(2);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaBlocksFromRam);
        RUN(2);
        r[V0] = 0;
        GOTO(0x800D561C);
    LABEL(0x800D5618)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800D561C)
        GPU_FRAME_RETURN(64, 16, 4);
    ROUTINE_END
}

// VRAM to main RAM: a0 `vram_rect` (s1), a1 destination (s2); blocks in s4, the rest in s0,
// the ready mask in s3. One body with the entries its parts run through in address order:
// the size word and a first test of GPUSTAT bit 27, the bit-27 poll (its head and tail), the
// rest words read at GPUREAD with the blocks' DMA start, and the shared exit. v0 = 0, or -1
// for an empty rectangle or a time-out in either wait.
GAME_ALIAS_BODY(kGpuDownloadOperation, 167, (kGpuDownloadSize, kGpuDownloadPoll, kGpuDownloadPollTail, kGpuDownloadRead,
                kGpuDownloadExit), 0x800D5660, not_taken(0x800D5748), label(0x800D5778), 0x800D5780,
                not_taken(0x800D5788), label(0x800D579C), not_taken(0x800D57F0), 0x800D5804, not_taken(0x800D580C),
                label(0x800D5838), label(0x800D5854), not_taken(0x800D585C), label(0x800D589C))
{
    ALIAS_BODY_BEGIN
        GPU_FRAME(56, 16, 5);
        RUN(3);
        r[S1] = r[A0];
        r[S2] = r[A1];
        CALL(kGpuArmTimeOut, 0x800D5660);
    RESUME(0x800D5660)
        TRANSFER_SIZES(S1, 34, S4, S0, 0x800D58B0)
    NOT_TAKEN(0x800D5748)
        RUN(7);
        r[S3] = kGpuStatReady;
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(3);
        GOTO_IF((r[V0] & r[S3]) != 0, 0x800D579C);
    LABEL(0x800D5778)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D5780);
    RESUME(0x800D5780)
        RUN(2);
        r[V1] = r[V0];
        r[V0] = 0xFFFFFFFF;
        GOTO_IF(r[V1] != 0, 0x800D58B0);
    NOT_TAKEN(0x800D5788)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(3);
        GOTO_IF((r[V0] & r[S3]) == 0, 0x800D5778);
    LABEL(0x800D579C)
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000000);
        RUN(1);
        GPU_IO_WRITE(kGpuDataPortPtr, 0x01000000);
        RUN(1);
        GPU_IO_WRITE(kGpuDataPortPtr, 0xC0000000);
        r[V0] = LOAD32(r[S1] + kRectX);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V0]);
    ALIAS_ENTRY(0x800D57CC)
        r[V0] = LOAD32(r[S1] + kRectWidth);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V0]);
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        GOTO_IF((r[V0] & kGpuStatReadReady) != 0, 0x800D582C);
    NOT_TAKEN(0x800D57F0)
        RUN(3);
        r[S1] = kGpuStatReadReady;
    ALIAS_ENTRY(0x800D57FC)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D5804);
    RESUME(0x800D5804)
        RUN(2);
        r[V1] = r[V0];
        r[V0] = 0xFFFFFFFF;
        GOTO_IF(r[V1] != 0, 0x800D58B0);
    NOT_TAKEN(0x800D580C)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        r[V0] &= r[S1];
    ALIAS_ENTRY(0x800D5824)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D57FC);
    ALIAS_ENTRY(0x800D582C)
        RUN(3);
        r[T1] = r[S2];
        r[T2] = r[S0];
        GOTO_IF(r[S0] == 0, 0x800D5854);
    LABEL(0x800D5838)
        r[V1] = GPU_IO_READ(kGpuDataPortPtr);
        STORE32(r[T1], r[V1]);
        RUN(4);
        r[T1] += 4;
        r[T2] -= 1;
        GOTO_IF(r[T2] != 0, 0x800D5838);
    LABEL(0x800D5854)
        RUN(2);
        GOTO_IF(r[S4] == 0, 0x800D589C);
    NOT_TAKEN(0x800D585C)
        RUN(2);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x04000003);
        RUN(2);
        GPU_IO_WRITE(kGpuDmaAddressPtr, r[S2] + 4 * r[S0]);
        RUN(2);
        GPU_IO_WRITE(kGpuDmaBlockPtr, block_control(r[S4]));
        RUN(2);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaBlocksToRam);
    LABEL(0x800D589C)
        RUN(5);
        r[V0] = 0;
    ALIAS_ENTRY(0x800D58B0)
        RUN(1);
        GPU_FRAME_RETURN(56, 16, 5);
    ROUTINE_END
}
