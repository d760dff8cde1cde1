// The GPU library's front: the library reset (its banner, the state block rebuilt with the
// GPU type, request mode and VRAM limits), the debug level, the drawing-completion callback,
// the request mode, the display enable and display-mode flag, the synchronisation, the four
// VRAM image requests (fill, load, store, move) with their rectangle check and trace, the
// drawing of a packet chain or of one packet at once, and two packet builders (an image-load
// header, two packets merged). Requests go to the command queue through the driver table,
// whose slots are read at the time of each call.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kLevelFull = 0;
constexpr u32 kLevelFullKeepingType = 3;

// The colour word of three bytes: red in bits 0-7, green 8-15, blue 16-23.
constexpr u32 colour_of(u32 red, u32 green, u32 blue)
{
    return ((blue & 0xFF) << 16) | ((green & 0xFF) << 8) | (red & 0xFF);
}

// The rectangle check's test at debug level 1, all comparisons signed.
constexpr bool bad_rectangle(i32 x, i32 y, i32 w, i32 h, i32 width, i32 height)
{
    return w > width || x + w > width || y > height || y + h > height || w <= 0 || x < 0 || y < 0 || h <= 0;
}

} // namespace

// The slot's routine into v1 after the operation in slot `operation` into a0 (three loads).
#define SLOT_AND_ENQUEUE(operation)                                                                        \
    r[V0] = LOAD32(kGpuDriverPtr);                                                                         \
    r[A0] = LOAD32(r[V0] + (operation));                                                                   \
    r[V1] = LOAD32(r[V0] + kSlotEnqueue)


// Library reset: a0 & 7 the level. Levels 0 and 3 print the banner, zero the state block,
// install the callback manager, send the driver table's address as a GPU command word,
// reset the queue (level 0 detecting the type), set request mode 1, take the VRAM limits of
// the type and fill both environment copies with 0xFF; v0 = the type. Other levels trace
// and reset the queue through slot +52 with 1; v0 = its result.
GAME_ROUTINE(kGpuReset, 86, not_taken(0x800D37E0), not_taken(0x800D37E8), not_taken(0x800D37FC), 0x800D3818,
             0x800D3830, label(0x800D3838), 0x800D3858, 0x800D386C, 0x800D3874, 0x800D388C, 0x800D389C, 0x800D38EC,
             0x800D3900, label(0x800D3908))
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(5);
        r[S0] = r[A0];
        r[V0] = r[A0] & 7;
        GOTO_IF(r[V0] == kLevelFull, 0x800D3838);
    NOT_TAKEN(0x800D37E0)
        RUN(2);
        GOTO_IF(r[V0] == kLevelFullKeepingType, 0x800D3838);
    NOT_TAKEN(0x800D37E8)
        GPU_TRACE_S0(0x800D37FC, kGpuResetTrace, 0x800D3818)
    RESUME(0x800D3818)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotReset);
        RUN(3);
        r[A0] = 1;
        CALL(r[V0], 0x800D3830);
    RESUME(0x800D3830)
        RUN(2);
        GOTO(0x800D3908);
    LABEL(0x800D3838)
        RUN(8);
        r[A0] = kGpuResetBanner;
        r[A1] = kGpuDriverTable;
        r[A2] = kGpuState;
        CALL(kPrintfStub, 0x800D3858);
    RESUME(0x800D3858)
        RUN(5);
        r[A0] = kGpuState;
        r[A1] = 0;
        r[A2] = kGpuStateBytes;
        CALL(kGpuByteFill, 0x800D386C);
    RESUME(0x800D386C)
        RUN(2);
        CALL(kInstallCallbackManager, 0x800D3874);
    RESUME(0x800D3874)
        RUN(1);
        r[V0] = LOAD32(kGpuDriverPtr);
        RUN(4);
        r[A0] = r[V0] & 0x00FFFFFF;
        CALL(kGpuCommandWordStub, 0x800D388C);
    RESUME(0x800D388C)
        RUN(4);
        r[A0] = (r[S0] & 7) == kLevelFull ? 0 : 1;
        CALL(kGpuQueueReset, 0x800D389C);
    RESUME(0x800D389C)
        RUN(1);
        STORE8(kGpuType, r[V0]);
        RUN(2);
        STORE8(kGpuQueueMode, 1);
        r[V0] = LOAD8U(kGpuType);
        RUN(3);
        r[V1] = LOAD16U(kGpuVramWidthTable + 4 * r[V0]);
        RUN(1);
        STORE16(kGpuVramWidthLimit, r[V1]);
        r[V1] = LOAD16U(kGpuVramHeightTable + 4 * r[V0]);
        RUN(1);
        STORE16(kGpuVramHeightLimit, r[V1]);
        RUN(5);
        r[A0] = kGpuDrawEnvCopy;
        r[A1] = 0xFF;
        r[A2] = kDrawEnvBytes;
        CALL(kGpuByteFill, 0x800D38EC);
    RESUME(0x800D38EC)
        RUN(5);
        r[A0] = kGpuDispEnvCopy;
        r[A1] = 0xFF;
        r[A2] = kDispEnvBytes;
        CALL(kGpuByteFill, 0x800D3900);
    RESUME(0x800D3900)
        RUN(1);
        r[V0] = LOAD8U(kGpuType);
    LABEL(0x800D3908)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Debug level: the low byte of a0 stored; a non-zero level prints its line (level, type,
// display-mode flag, each read back) through the print routine. v0 = the previous level.
GAME_ROUTINE(kGpuSetDebugLevel, 27, not_taken(0x800D3A60), 0x800D3A84)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(1);
        r[S0] = LOAD8U(kGpuDebugLevel);
        RUN(5);
        STORE8(kGpuDebugLevel, r[A0]);
        RUN(2);
        GOTO_IF((r[A0] & 0xFF) == 0, 0x800D3A84);
    NOT_TAKEN(0x800D3A60)
        r[A1] = LOAD8U(kGpuDebugLevel);
        r[A2] = LOAD8U(kGpuType);
        r[A3] = LOAD8U(kGpuDispModeFlag);
        RUN(2);
        r[A0] = kGpuDebugLevelLine;
        r[V0] = LOAD32(kGpuDebugPrint);
        RUN(3);
        CALL(r[V0], 0x800D3A84);
    RESUME(0x800D3A84)
        RUN(1);
        r[V0] = r[S0];
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Drawing-completion callback: traced, then a0 replaces it with one store; v0 = the
// previous one.
GAME_ROUTINE(kGpuSetDrawCallback, 23, not_taken(0x800D3B8C), 0x800D3BA8)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(2);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D3B8C, kGpuDrawCallbackTrace, 0x800D3BA8)
    RESUME(0x800D3BA8)
        r[V0] = LOAD32(kGpuDrawCallback);
        STORE32(kGpuDrawCallback, r[S0]);
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Request mode: traced; a0 equal to the mode changes nothing. Otherwise the queue is reset
// through slot +52, the low byte of a0 stored and DMA channel 2's callback removed. v0 =
// the previous mode.
GAME_ROUTINE(kGpuSetQueueMode, 43, not_taken(0x800D3ADC), 0x800D3AF8, not_taken(0x800D3B00), 0x800D3B18, 0x800D3B2C)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(7);
        r[S0] = r[A0];
        r[S1] = LOAD8U(kGpuQueueMode);
        GPU_TRACE_S0(0x800D3ADC, kGpuQueueModeTrace, 0x800D3AF8)
    RESUME(0x800D3AF8)
        RUN(2);
        GOTO_IF(r[S0] == r[S1], 0x800D3B2C);
    NOT_TAKEN(0x800D3B00)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotReset);
        RUN(3);
        r[A0] = 1;
        CALL(r[V0], 0x800D3B18);
    RESUME(0x800D3B18)
        RUN(1);
        STORE8(kGpuQueueMode, r[S0]);
        RUN(3);
        r[A0] = kGpuDmaChannel;
        r[A1] = 0;
        CALL(kSetDmaCallback, 0x800D3B2C);
    RESUME(0x800D3B2C)
        RUN(1);
        r[V0] = r[S1];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Display enable: traced; a0 = 0 fills the display-environment copy with 0xFF and sends
// display off (GP1 03h with 1), any other a0 display on; v0 = the control write's result.
GAME_ROUTINE(kGpuDisplayEnable, 39, not_taken(0x800D3BE0), 0x800D3BFC, not_taken(0x800D3C04), 0x800D3C18, 0x800D3C30,
             label(0x800D3C38), 0x800D3C4C)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D3BE0, kGpuDisplayEnableTrace, 0x800D3BFC)
    RESUME(0x800D3BFC)
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800D3C38);
    NOT_TAKEN(0x800D3C04)
        RUN(5);
        r[A0] = kGpuDispEnvCopy;
        r[A1] = 0xFF;
        r[A2] = kDispEnvBytes;
        CALL(kGpuByteFill, 0x800D3C18);
    RESUME(0x800D3C18)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        r[A0] = 0x03000001;
        CALL(r[V0], 0x800D3C30);
    RESUME(0x800D3C30)
        RUN(2);
        GOTO(0x800D3C4C);
    LABEL(0x800D3C38)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(2);
        r[A0] = 0x03000000;
        CALL(r[V0], 0x800D3C4C);
    RESUME(0x800D3C4C)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Display-mode flag: the low byte of a0 stored; the display-mode shadow (slot +40 with 8)
// sent back through slot +16 with bit 27 and, for the flag, bit 7 added; GPU type 2 also
// gets GP1 20h. v0 = the previous flag.
GAME_ROUTINE(kGpuDisplayModeFlag, 69, not_taken(0x800D3970), 0x800D398C, 0x800D39AC, 0x800D39D8, not_taken(0x800D39EC),
             0x800D3A14)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(12);
        r[S0] = r[A0];
        r[S1] = LOAD8U(kGpuDispModeFlag);
        GPU_TRACE_S0(0x800D3970, kGpuDisplayModeTrace, 0x800D398C)
    RESUME(0x800D398C)
        RUN(1);
        STORE8(kGpuDispModeFlag, r[S0]);
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlShadowRead);
        RUN(3);
        r[A0] = 8;
        CALL(r[V0], 0x800D39AC);
    RESUME(0x800D39AC)
        RUN(1);
        r[V1] = LOAD8U(kGpuDispModeFlag);
        RUN(3);
        r[A0] = r[V0] | 0x08000000 | (r[V1] != 0 ? 0x80 : 0);
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        CALL(r[V0], 0x800D39D8);
    RESUME(0x800D39D8)
        RUN(1);
        r[V0] = LOAD8U(kGpuType);
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x800D3A14);
    NOT_TAKEN(0x800D39EC)
        r[V1] = LOAD8U(kGpuDispModeFlag);
        RUN(4);
        r[A0] = r[V1] != 0 ? 0x20000501 : 0x20000504;
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        CALL(r[V0], 0x800D3A14);
    RESUME(0x800D3A14)
        RUN(1);
        r[V0] = r[S1];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Synchronisation: traced, then slot +60 with a0 as it came; v0 its result.
GAME_ROUTINE(kGpuSyncFront, 27, not_taken(0x800D3C84), 0x800D3CA0, 0x800D3CB8)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(2);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D3C84, kGpuSyncTrace, 0x800D3CA0)
    RESUME(0x800D3CA0)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotSync);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x800D3CB8);
    RESUME(0x800D3CB8)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Rectangle check: a0 request label, a1 `vram_rect`. Debug level 1 prints the error line
// and the rectangle line for a rectangle outside the VRAM limits; level 2 prints the label's
// trace line and the rectangle line for every request; other levels nothing. Nothing is
// ever stopped.
GAME_ROUTINE(kGpuCheckRect, 74, not_taken(0x800D3CF4), not_taken(0x800D3D00), 0x800D3D1C, label(0x800D3D24),
             not_taken(0x800D3D94), 0x800D3DB0, 0x800D3DDC)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 20, 2);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(kGpuDebugLevel);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800D3D24);
    NOT_TAKEN(0x800D3CF4)
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x800D3DDC);
    NOT_TAKEN(0x800D3D00)
        RUN(1);
        r[A1] = r[S0];
        GPU_TRACE_CALL(kGpuRectTraceLine, 0x800D3D1C);
    RESUME(0x800D3D1C)
        RUN(2);
        GOTO(0x800D3DB0);
    LABEL(0x800D3D24)
        r[T0] = LOAD16S(r[S1] + kRectX);
        r[T1] = LOAD16S(r[S1] + kRectY);
        r[T2] = LOAD16S(r[S1] + kRectWidth);
        r[T3] = LOAD16S(r[S1] + kRectHeight);
        r[T4] = LOAD16S(kGpuVramWidthLimit);
        r[T5] = LOAD16S(kGpuVramHeightLimit);
        RUN(22);
        GOTO_IF(!bad_rectangle(static_cast<i32>(r[T0]), static_cast<i32>(r[T1]), static_cast<i32>(r[T2]),
                               static_cast<i32>(r[T3]), static_cast<i32>(r[T4]), static_cast<i32>(r[T5])),
                0x800D3DDC);
    NOT_TAKEN(0x800D3D94)
        RUN(1);
        r[A1] = r[S0];
        GPU_TRACE_CALL(kGpuRectErrorLine, 0x800D3DB0);
    RESUME(0x800D3DB0)
        r[A1] = LOAD16S(r[S1] + kRectX);
        r[A2] = LOAD16S(r[S1] + kRectY);
        r[A3] = LOAD16S(r[S1] + kRectWidth);
        r[V0] = LOAD16S(r[S1] + kRectHeight);
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        r[A0] = kGpuRectLine;
        r[V0] = LOAD32(kGpuDebugPrint);
        RUN(3);
        CALL(r[V0], 0x800D3DDC);
    RESUME(0x800D3DDC)
        GPU_FRAME_RETURN(32, 20, 2);
    ROUTINE_END
}

// Fill: a0 `vram_rect`, a1-a3 red, green, blue; checked, then the fill operation (slot +12)
// enqueued with the rectangle copied and the colour word. v0 = the enqueue's result.
GAME_ROUTINE(kGpuFillRect, 37, 0x800D3E30, 0x800D3E68)
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 16, 4);
        RUN(10);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        r[A1] = r[S0];
        r[A0] = kGpuFillLabel;
        CALL(kGpuCheckRect, 0x800D3E30);
    RESUME(0x800D3E30)
        RUN(1);
        SLOT_AND_ENQUEUE(kSlotFill);
        RUN(10);
        r[A1] = r[S0];
        r[A2] = kRectBytes;
        r[A3] = colour_of(r[S1], r[S2], r[S3]);
        CALL(r[V1], 0x800D3E68);
    RESUME(0x800D3E68)
        GPU_FRAME_RETURN(40, 16, 4);
    ROUTINE_END
}

// An image request: a0 `vram_rect`, a1 the RAM address; checked with its label, then the
// transfer in slot `operation` enqueued with the rectangle copied and a1 as the parameter.
#define IMAGE_REQUEST(entry, checked, enqueued, label, operation)                                          \
    GAME_ROUTINE(entry, 25, checked, enqueued)                                                             \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            GPU_FRAME(32, 16, 2);                                                                          \
            RUN(8);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[S1] = r[A1];                                                                                 \
            r[A1] = r[S0];                                                                                 \
            r[A0] = label;                                                                                 \
            CALL(kGpuCheckRect, checked);                                                                  \
        RESUME(checked)                                                                                    \
            RUN(1);                                                                                        \
            SLOT_AND_ENQUEUE(operation);                                                                   \
            RUN(4);                                                                                        \
            r[A1] = r[S0];                                                                                 \
            r[A2] = kRectBytes;                                                                            \
            r[A3] = r[S1];                                                                                 \
            CALL(r[V1], enqueued);                                                                         \
        RESUME(enqueued)                                                                                   \
            GPU_FRAME_RETURN(32, 16, 2);                                                                   \
        ROUTINE_END                                                                                        \
    }
IMAGE_REQUEST(kGpuLoadImage, 0x800D3EB4, 0x800D3ED4, kGpuLoadLabel, kSlotUpload)
IMAGE_REQUEST(kGpuStoreImage, 0x800D3F18, 0x800D3F38, kGpuStoreLabel, kSlotDownload)

// Move: a0 `vram_rect` (the source), a1, a2 the destination; checked, -1 for a zero width
// or height, else the move packet's source, destination and size words written and the
// list start (slot +24) enqueued with its 20 bytes copied.
GAME_ROUTINE(kGpuMoveImage, 49, 0x800D3F90, not_taken(0x800D3F9C), not_taken(0x800D3FA8), 0x800D3FF0, label(0x800D4008))
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 3);
        RUN(12);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[A1] = r[S0];
        r[A0] = kGpuMoveLabel;
        CALL(kGpuCheckRect, 0x800D3F90);
    RESUME(0x800D3F90)
        r[V1] = LOAD16S(r[S0] + kRectWidth);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800D4008);
    NOT_TAKEN(0x800D3F9C)
        r[V1] = LOAD16S(r[S0] + kRectHeight);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800D4008);
    NOT_TAKEN(0x800D3FA8)
        r[V0] = LOAD32(r[S0] + kRectX);
        RUN(1);
        STORE32(kGpuMovePacket + 8, r[V0]);
        RUN(3);
        STORE32(kGpuMovePacket + 12, (r[S2] << 16) | (r[S1] & 0xFFFF));
        r[V0] = LOAD32(r[S0] + kRectWidth);
        STORE32(kGpuMovePacket + 16, r[V0]);
        RUN(1);
        SLOT_AND_ENQUEUE(kSlotListStart);
        RUN(5);
        r[A1] = kGpuMovePacket;
        r[A2] = kGpuMovePacketBytes;
        r[A3] = 0;
        CALL(r[V1], 0x800D3FF0);
    RESUME(0x800D3FF0)
        GPU_FRAME_RETURN(32, 16, 3);
    LABEL(0x800D4008)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800D3FF0);
    ROUTINE_END
}

// Draw a packet chain: traced, then the list start enqueued with the chain's address (no
// copy) and parameter 0; v0 = the enqueue's result.
GAME_ROUTINE(kGpuDrawChain, 29, not_taken(0x800D41E8), 0x800D4204, 0x800D4224)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(2);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D41E8, kGpuDrawChainTrace, 0x800D4204)
    RESUME(0x800D4204)
        RUN(1);
        SLOT_AND_ENQUEUE(kSlotListStart);
        RUN(4);
        r[A1] = r[S0];
        r[A2] = 0;
        r[A3] = 0;
        CALL(r[V1], 0x800D4224);
    RESUME(0x800D4224)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Draw one packet at once: the queue waited for (slot +60 with 0), then the packet's command
// words sent straight to the data port (slot +20); v0 that send's result.
GAME_ROUTINE(kGpuDrawPacketNow, 24, 0x800D4190, 0x800D41AC)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD8U(r[A0] + kPacketLength);
        RUN(1);
        r[V0] = GPU_SLOT(kSlotSync);
        RUN(3);
        r[A0] = 0;
        CALL(r[V0], 0x800D4190);
    RESUME(0x800D4190)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotWordSend);
        RUN(4);
        r[A0] = r[S0] + kPacketWords;
        r[A1] = r[S1];
        CALL(r[V0], 0x800D41AC);
    RESUME(0x800D41AC)
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Image-load header: a0 packet, a1 `vram_rect`. Length N + 4 for N pixel words of 1 to 11
// (N = (width x height + 1) / 2), else 0; then the cache clear, the copy command and the
// rectangle's two words. The link bits stay.
GAME_ROUTINE(kGpuImageLoadHeader, 25)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A1] + kRectWidth);
        r[V1] = LOAD16S(r[A1] + kRectHeight);
        MULT(r[V0], r[V1]);
        r[V0] = MFLO();
        RUN(11);
        r[V0] = static_cast<u32>((static_cast<i32>(r[V0]) + 1) / 2);
        r[V1] = r[V0] - 1 <= 10 ? r[V0] + 4 : 0;
        STORE8(r[A0] + kPacketLength, r[V1]);
        RUN(1);
        STORE32(r[A0] + 4, 0x01000000);
        RUN(1);
        STORE32(r[A0] + 8, 0xA0000000);
        r[V0] = LOAD32(r[A1] + kRectX);
        STORE32(r[A0] + 12, r[V0]);
        r[V0] = LOAD32(r[A1] + kRectWidth);
        RUN(1);
        STORE32(r[A0] + 16, r[V0]);
        RETURN();
    ROUTINE_END
}

// Merge: a0 first packet, a1 the second right behind it. Length n = both lengths + 1; above
// 32 v0 = -1 and nothing changes, else n stored, the second tag zeroed and v0 = 0.
GAME_ROUTINE(kGpuMergePackets, 14, not_taken(0x800D357C), label(0x800D358C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPacketLength);
        r[V1] = LOAD8U(r[A1] + kPacketLength);
        RUN(6);
        r[T0] = r[V0] + r[V1] + 1;
        GOTO_IF(static_cast<i32>(r[T0]) > 32, 0x800D358C);
    NOT_TAKEN(0x800D357C)
        STORE8(r[A0] + kPacketLength, r[T0]);
        STORE32(r[A1], 0);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800D358C)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}
