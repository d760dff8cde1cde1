// The display environment: a `disp_env` filled with defaults, its put (the display start
// every time; the horizontal and vertical ranges when the screen area differs from the
// library's copy; the display mode when the flags or the display area differ; then the copy
// taken), the display start's x for GPU types 1 and 2, the read-back of the copy and the
// odd-field query. The control words go out through the driver's control-port write at
// once, not through the queue.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"

using namespace kit;
using namespace game;

namespace {

// The horizontal range word (GPU clocks from 608, ten per step) of a screen area.
constexpr u32 horizontal_range(i32 x, i32 width)
{
    i32 start = 608 + 10 * x;
    i32 end = start + (width != 0 ? 10 * width : 2560);
    start = start < 500 ? 500 : start > 3290 ? 3290 : start;
    end = end < start + 80 ? start + 80 : end > 3290 ? 3290 : end;
    return 0x06000000 | (static_cast<u32>(end) & 0xFFF) << 12 | (static_cast<u32>(start) & 0xFFF);
}

// The vertical range word (lines from 16, or 19 outside video mode 0) of a screen area.
constexpr u32 vertical_range(i32 y, i32 height, u32 video_mode)
{
    i32 start = y + (video_mode == 0 ? 16 : 19);
    i32 end = start + (height != 0 ? height : 240);
    const i32 start_most = video_mode == 0 ? 256 : 310;
    const i32 end_most = video_mode == 0 ? 258 : 312;
    start = start < 16 ? 16 : start > start_most ? start_most : start;
    end = end < start + 2 ? start + 2 : end > end_most ? end_most : end;
    return 0x07000000 | (static_cast<u32>(end) & 0x3FF) << 10 | (static_cast<u32>(start) & 0x3FF);
}

constexpr u32 display_mode(u32 video_mode, u32 colour24, u32 interlace, u32 flag, i32 width, i32 height)
{
    u32 word = 0x08000000;
    word |= video_mode == 1 ? 0x08 : 0;
    word |= colour24 != 0 ? 0x10 : 0;
    word |= interlace != 0 ? 0x20 : 0;
    word |= flag != 0 ? 0x80 : 0;
    word |= width < 281 ? 0 : width < 353 ? 0x01 : width < 401 ? 0x40 : width < 561 ? 0x02 : 0x03;
    word |= height > (video_mode != 0 ? 288 : 256) ? 0x24 : 0;
    return word;
}

} // namespace

// Defaults: a0 record, a1 x, a2 y, a3 width, sp+16 height; no screen offset or size, no
// interlace or 24-bit colour, video mode byte 0; the height stored last. v0 = the record.
GAME_ROUTINE(kGpuDispEnvDefaults, 15)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(r[SP] + 16);
        STORE16(r[A0] + kDispEnvDisplay + kRectX, r[A1]);
        STORE16(r[A0] + kDispEnvDisplay + kRectY, r[A2]);
        STORE16(r[A0] + kDispEnvDisplay + kRectWidth, r[A3]);
        STORE16(r[A0] + kDispEnvScreenX, 0);
        STORE16(r[A0] + kDispEnvScreenY, 0);
        STORE16(r[A0] + kDispEnvScreenWidth, 0);
        STORE16(r[A0] + kDispEnvScreenHeight, 0);
        STORE8(r[A0] + kDispEnv24Bit, 0);
        STORE8(r[A0] + kDispEnvInterlace, 0);
        STORE8(r[A0] + kDispEnvReserved, 0);
        STORE8(r[A0] + kDispEnvVideoMode, 0);
        RUN(2);
        r[V0] = r[A0];
        STORE16(r[A0] + kDispEnvDisplay + kRectHeight, r[V1]);
        RETURN();
    ROUTINE_END
}

// Put: a0 record (s0). v0 = the record.
GAME_ROUTINE(kGpuPutDispEnv, 300, not_taken(0x800D44D4), 0x800D44F0, not_taken(0x800D4508), 0x800D4510,
             label(0x800D4534), label(0x800D4554), 0x800D456C, not_taken(0x800D45B4), 0x800D45BC, 0x800D4704,
             0x800D471C, not_taken(0x800D476C), 0x800D4774, 0x800D4890, 0x800D48A4)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(41);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D44D4, kGpuPutDispEnvTrace, 0x800D44F0)
    RESUME(0x800D44F0)
        RUN(1);
        r[V0] = LOAD8U(kGpuType);
        RUN(4);
        GOTO_IF(!gpu_alternative_layout(r[V0]), 0x800D4534);
    NOT_TAKEN(0x800D4508)
        RUN(2);
        r[A0] = r[S0];
        CALL(kGpuDisplayStartX, 0x800D4510);
    RESUME(0x800D4510)
        r[V1] = LOAD16U(r[S0] + kDispEnvDisplay + kRectY);
        RUN(6);
        r[A0] = 0x05000000 | (r[V1] & 0xFFF) << 12 | (r[V0] & 0xFFF);
        RUN(2);
        GOTO(0x800D4554);
    LABEL(0x800D4534)
        r[V0] = LOAD16U(r[S0] + kDispEnvDisplay + kRectX);
        r[V1] = LOAD16U(r[S0] + kDispEnvDisplay + kRectY);
        RUN(6);
        r[A0] = 0x05000000 | (r[V1] & 0x3FF) << 10 | (r[V0] & 0x3FF);
    LABEL(0x800D4554)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        CALL(r[V0], 0x800D456C);
    RESUME(0x800D456C)
        r[T0] = LOAD16U(r[S0] + kDispEnvScreenX);
        r[T1] = LOAD16U(r[S0] + kDispEnvScreenY);
        r[T2] = LOAD16U(r[S0] + kDispEnvScreenWidth);
        r[T3] = LOAD16U(r[S0] + kDispEnvScreenHeight);
        r[T4] = LOAD16U(kGpuDispEnvCopy + kDispEnvScreenX);
        r[T5] = LOAD16U(kGpuDispEnvCopy + kDispEnvScreenY);
        r[T6] = LOAD16U(kGpuDispEnvCopy + kDispEnvScreenWidth);
        r[T7] = LOAD16U(kGpuDispEnvCopy + kDispEnvScreenHeight);
        RUN(10);
        GOTO_IF(r[T0] == r[T4] && r[T1] == r[T5] && r[T2] == r[T6] && r[T3] == r[T7], 0x800D471C);
    NOT_TAKEN(0x800D45B4)
        RUN(2);
        CALL(kGetVideoMode, 0x800D45BC);
    RESUME(0x800D45BC)
        STORE8(r[S0] + kDispEnvVideoMode, r[V0]);
        r[T0] = LOAD16S(r[S0] + kDispEnvScreenX);
        r[T1] = LOAD16S(r[S0] + kDispEnvScreenY);
        r[T2] = LOAD16S(r[S0] + kDispEnvScreenWidth);
        r[T3] = LOAD16S(r[S0] + kDispEnvScreenHeight);
        r[T4] = LOAD8U(r[S0] + kDispEnvVideoMode);
        RUN(70);
        r[A0] = horizontal_range(static_cast<i32>(r[T0]), static_cast<i32>(r[T2]));
        r[S1] = vertical_range(static_cast<i32>(r[T1]), static_cast<i32>(r[T3]), r[T4]);
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        CALL(r[V0], 0x800D4704);
    RESUME(0x800D4704)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        r[A0] = r[S1];
        CALL(r[V0], 0x800D471C);
    RESUME(0x800D471C)
        r[T0] = LOAD32(r[S0] + kDispEnvInterlace);
        r[T1] = LOAD32(kGpuDispEnvCopy + kDispEnvInterlace);
        r[T2] = LOAD16U(r[S0] + kDispEnvDisplay + kRectX);
        r[T3] = LOAD16U(r[S0] + kDispEnvDisplay + kRectY);
        r[T4] = LOAD16U(r[S0] + kDispEnvDisplay + kRectWidth);
        r[T5] = LOAD16U(r[S0] + kDispEnvDisplay + kRectHeight);
        r[T6] = LOAD16U(kGpuDispEnvCopy + kDispEnvDisplay + kRectX);
        r[T7] = LOAD16U(kGpuDispEnvCopy + kDispEnvDisplay + kRectY);
        r[T8] = LOAD16U(kGpuDispEnvCopy + kDispEnvDisplay + kRectWidth);
        r[T9] = LOAD16U(kGpuDispEnvCopy + kDispEnvDisplay + kRectHeight);
        RUN(10);
        GOTO_IF(r[T0] == r[T1] && r[T2] == r[T6] && r[T3] == r[T7] && r[T4] == r[T8] && r[T5] == r[T9], 0x800D4890);
    NOT_TAKEN(0x800D476C)
        RUN(2);
        CALL(kGetVideoMode, 0x800D4774);
    RESUME(0x800D4774)
        STORE8(r[S0] + kDispEnvVideoMode, r[V0]);
        r[T0] = LOAD8U(r[S0] + kDispEnvVideoMode);
        r[T1] = LOAD8U(r[S0] + kDispEnv24Bit);
        r[T2] = LOAD8U(r[S0] + kDispEnvInterlace);
        r[T3] = LOAD8U(kGpuDispModeFlag);
        r[T4] = LOAD16S(r[S0] + kDispEnvDisplay + kRectWidth);
        r[T5] = LOAD16S(r[S0] + kDispEnvDisplay + kRectHeight);
        RUN(58);
        r[A0] = display_mode(r[T0], r[T1], r[T2], r[T3], static_cast<i32>(r[T4]), static_cast<i32>(r[T5]));
        RUN(1);
        r[V0] = GPU_SLOT(kSlotControlWrite);
        RUN(3);
        CALL(r[V0], 0x800D4890);
    RESUME(0x800D4890)
        RUN(5);
        r[A0] = kGpuDispEnvCopy;
        r[A1] = r[S0];
        r[A2] = kDispEnvBytes;
        CALL(kMemcpyStub, 0x800D48A4);
    RESUME(0x800D48A4)
        RUN(1);
        r[V0] = r[S0];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Read-back of the last display environment put.
READ_BACK(kGpuGetDispEnv, 0x800D48E0, kGpuDispEnvCopy, kDispEnvBytes)

// Odd field: bit 31 of the status the driver's read (slot +56) returns.
GAME_ROUTINE(kGpuOddField, 13, 0x800D4914)
{
    ROUTINE_BEGIN
        GPU_FRAME_RA(24, 16);
        RUN(1);
        r[V0] = GPU_SLOT(kSlotStatusRead);
        RUN(3);
        CALL(r[V0], 0x800D4914);
    RESUME(0x800D4914)
        RUN(2);
        r[V0] >>= 31;
        GPU_FRAME_RA_RETURN(24, 16);
    ROUTINE_END
}

// Display start x for GPU types 1 and 2, a0 record: v0 = 1 and v1 = the type, then on into
// the routine behind, which does the choice.
GAME_ROUTINE(kGpuDisplayStartX, 6)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = LOAD8U(kGpuType);
        RUN(3);
        r[V0] = 1;
        FALL_THROUGH(0x800D5028);
    ROUTINE_END
}

// Type 1: 1024 - width - x with the display-mode flag, else x; type 2: 1024 - width / 2 - x
// with the flag, else x / 2 (halves rounded toward zero); any other type x. v0 the full
// 32-bit value.
GAME_ROUTINE(kGpuDisplayStartXTail, 41, not_taken(0x800D5030), not_taken(0x800D503C), not_taken(0x800D5050),
             label(0x800D5074), label(0x800D508C), not_taken(0x800D50A0), label(0x800D50C0))
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V1] == 1, 0x800D508C);
    NOT_TAKEN(0x800D5030)
        RUN(3);
        GOTO_IF(r[V1] != 2, 0x800D50C0);
    NOT_TAKEN(0x800D503C)
        RUN(1);
        r[V0] = LOAD8U(kGpuDispModeFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D5074);
    NOT_TAKEN(0x800D5050)
        r[V1] = LOAD16S(r[A0] + kDispEnvDisplay + kRectWidth);
        r[V0] = LOAD16S(r[A0] + kDispEnvDisplay + kRectX);
        RUN(7);
        r[V0] = 1024 - static_cast<u32>(static_cast<i32>(r[V1]) / 2) - r[V0];
        RETURN();
    LABEL(0x800D5074)
        r[V0] = LOAD16S(r[A0] + kDispEnvDisplay + kRectX);
        RUN(5);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0]) / 2);
        RETURN();
    LABEL(0x800D508C)
        RUN(1);
        r[V0] = LOAD8U(kGpuDispModeFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D50C0);
    NOT_TAKEN(0x800D50A0)
        r[V1] = LOAD16S(r[A0] + kDispEnvDisplay + kRectWidth);
        r[V0] = LOAD16S(r[A0] + kDispEnvDisplay + kRectX);
        RUN(6);
        r[V0] = 1024 - r[V1] - r[V0];
        RETURN();
    LABEL(0x800D50C0)
        r[V0] = LOAD16S(r[A0] + kDispEnvDisplay + kRectX);
        RUN(2);
        RETURN();
    ROUTINE_END
}
