// The drawing environment: a `draw_env` filled with defaults, the builders of the GP0
// setting words 0xE1-0xE6 (the draw mode, texture window, drawing-area corners and offset in
// the layout the GPU type selects, read afresh on every call), the setting packet built
// inside the record, the two puts (the packet handed to the command queue with its 64 bytes
// copied, the record copied to the library's), the read-back of that copy, and five packets
// of one or two settings each.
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

constexpr u32 draw_mode_word(bool alt, u32 displayed_area, u32 dither, u32 page)
{
    if (alt)
        return 0xE1000000 | (page & 0x27FF) | (dither != 0 ? 0x800 : 0) | (displayed_area != 0 ? 0x1000 : 0);
    return 0xE1000000 | (page & 0x9FF) | (dither != 0 ? 0x200 : 0) | (displayed_area != 0 ? 0x400 : 0);
}

constexpr u32 corner_word(u32 command, bool alt, u32 x, u32 y)
{
    return alt ? command | (y & 0xFFF) << 12 | (x & 0xFFF) : command | (y & 0x3FF) << 10 | (x & 0x3FF);
}

constexpr u32 offset_word(bool alt, u32 x, u32 y)
{
    return alt ? 0xE5000000 | (y & 0xFFF) << 12 | (x & 0xFFF) : 0xE5000000 | (y & 0x7FF) << 11 | (x & 0x7FF);
}

constexpr u32 window_word(u32 x, u32 y, u32 w, u32 h)
{
    return 0xE2000000 | ((y & 0xFF) >> 3) << 15 | ((x & 0xFF) >> 3) << 10 | ((0 - h) & 0xFF) >> 3 << 5 |
           ((0 - w) & 0xFF) >> 3;
}

constexpr u32 mask_word(u32 check, u32 set)
{
    return 0xE6000000 | (check != 0 ? 2 : 0) | (set != 0 ? 1 : 0);
}

// The bottom-right corner of a rectangle: x + w - 1 of the unsigned halves, cut to 16 bits
// and sign-extended.
constexpr u32 far_edge(u32 at, u32 size)
{
    return sext16(at + size - 1);
}

} // namespace

// Defaults: a0 record, a1 x, a2 y, a3 width, sp+16 height; the clip area and offset at the
// position, no texture window, dither on, drawing into the displayed area allowed for a
// height of at most 256 lines (288 outside video mode 0), page 0x000A, no background. v0 =
// the record; the packet area stays as it was.
GAME_ROUTINE(kGpuDrawEnvDefaults, 52, 0x800D2398, 0x800D23EC, not_taken(0x800D23F8), 0x800D2400, label(0x800D2408))
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 16, 5);
        r[S4] = LOAD32(r[SP] + 56);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        CALL(kGetVideoMode, 0x800D2398);
    RESUME(0x800D2398)
        STORE16(r[S0] + kDrawEnvClip + kRectX, r[S1]);
        STORE16(r[S0] + kDrawEnvClip + kRectY, r[S2]);
        STORE16(r[S0] + kDrawEnvClip + kRectWidth, r[S3]);
        STORE16(r[S0] + kDrawEnvTextureWindow + kRectX, 0);
        STORE16(r[S0] + kDrawEnvTextureWindow + kRectY, 0);
        STORE16(r[S0] + kDrawEnvTextureWindow + kRectWidth, 0);
        STORE16(r[S0] + kDrawEnvTextureWindow + kRectHeight, 0);
        STORE8(r[S0] + kDrawEnvRed, 0);
        STORE8(r[S0] + kDrawEnvGreen, 0);
        STORE8(r[S0] + kDrawEnvBlue, 0);
        RUN(1);
        STORE8(r[S0] + kDrawEnvDither, 1);
        STORE16(r[S0] + kDrawEnvClip + kRectHeight, r[S4]);
        RUN(3);
        r[V1] = static_cast<i32>(r[S4]) <= (r[V0] == 0 ? 256 : 288) ? 1 : 0;
        STORE8(r[S0] + kDrawEnvDisplayedArea, r[V1]);
        STORE16(r[S0] + kDrawEnvOffsetX, r[S1]);
        STORE16(r[S0] + kDrawEnvOffsetY, r[S2]);
        RUN(2);
        CALL(kGpuGetType, 0x800D23EC);
    RESUME(0x800D23EC)
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800D2408);
    NOT_TAKEN(0x800D23F8)
        RUN(2);
        CALL(kGpuGetType, 0x800D2400);
    RESUME(0x800D2400)
        RUN(2);
    LABEL(0x800D2408)
        RUN(1);
        STORE16(r[S0] + kDrawEnvTexturePage, kDrawEnvDefaultPage);
        STORE8(r[S0] + kDrawEnvBackground, 0);
        RUN(1);
        r[V0] = r[S0];
        GPU_FRAME_RETURN(40, 16, 5);
    ROUTINE_END
}

// The layout test of the word builders: the type byte, on at `standard` for any type but 1
// and 2 (six instructions).
#define LAYOUT_TEST(standard)                                                                              \
    RUN(1);                                                                                                \
    r[V0] = LOAD8U(kGpuType);                                                                              \
    RUN(4);                                                                                                \
    GOTO_IF(!gpu_alternative_layout(r[V0]), standard)

// E1: a0 draw-into-displayed-area flag, a1 dither flag, a2 texture-page word.
GAME_ROUTINE(kGpuDrawModeWord, 23, not_taken(0x800D4D68), label(0x800D4D88))
{
    ROUTINE_BEGIN
        LAYOUT_TEST(0x800D4D88);
    NOT_TAKEN(0x800D4D68)
        RUN(8);
        r[V0] = draw_mode_word(true, r[A0], r[A1], r[A2]);
        RETURN();
    LABEL(0x800D4D88)
        RUN(9);
        r[V0] = draw_mode_word(false, r[A0], r[A1], r[A2]);
        RETURN();
    ROUTINE_END
}

// E2: a0 the texture window's `vram_rect`, or 0 for the word 0.
GAME_ROUTINE(kGpuTextureWindowWord, 33, not_taken(0x800D4F94), label(0x800D5008))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        GOTO_IF(r[A0] == 0, 0x800D5008);
    NOT_TAKEN(0x800D4F94)
        r[T0] = LOAD8U(r[A0] + kRectX);
        r[T1] = LOAD8U(r[A0] + kRectY);
        r[T2] = LOAD16S(r[A0] + kRectWidth);
        r[T3] = LOAD16S(r[A0] + kRectHeight);
        RUN(25);
        r[V0] = window_word(r[T0], r[T1], r[T2], r[T3]);
    LABEL(0x800D5008)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// E3 and E4: a0 x, a1 y (their low 16 bits signed), each clamped to the VRAM limits less
// one.
#define CORNER_WORD(entry, alternative_path, standard_path, command)                                       \
    GAME_ROUTINE(entry, 51, not_taken(alternative_path), label(standard_path))                             \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[V1] = LOAD16S(kGpuVramWidthLimit);                                                           \
            RUN(14);                                                                                       \
            r[A0] = gpu_clamp(r[A0], r[V1] - 1);                                                           \
            r[V1] = LOAD16S(kGpuVramHeightLimit);                                                          \
            RUN(13);                                                                                       \
            r[A1] = gpu_clamp(r[A1], r[V1] - 1);                                                           \
            LAYOUT_TEST(standard_path);                                                                    \
        NOT_TAKEN(alternative_path)                                                                        \
            RUN(7);                                                                                        \
            r[V0] = corner_word(command, true, r[A0], r[A1]);                                              \
            RETURN();                                                                                      \
        LABEL(standard_path)                                                                               \
            RUN(8);                                                                                        \
            r[V0] = corner_word(command, false, r[A0], r[A1]);                                             \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
CORNER_WORD(kGpuAreaTopLeftWord, 0x800D4E3C, 0x800D4E58, 0xE3000000)
CORNER_WORD(kGpuAreaBottomRightWord, 0x800D4F08, 0x800D4F24, 0xE4000000)

// E5: a0 x, a1 y, not clamped.
GAME_ROUTINE(kGpuOffsetWord, 18, not_taken(0x800D4F5C), label(0x800D4F74))
{
    ROUTINE_BEGIN
        LAYOUT_TEST(0x800D4F74);
    NOT_TAKEN(0x800D4F5C)
        RUN(6);
        r[V0] = offset_word(true, r[A0], r[A1]);
        RETURN();
    LABEL(0x800D4F74)
        RUN(6);
        r[V0] = offset_word(false, r[A0], r[A1]);
        RETURN();
    ROUTINE_END
}

// The setting packet: a0 packet (the record's +28, kept in s0), a1 record (s1). Drawing-area
// corners, offset, draw mode, texture window and the mask word, then with the background
// flag the clip area's clearing (a VRAM fill where x and the clamped width are multiples of
// 64, else a flat rectangle moved back by the offset). v0 = the command words, 6 or 9, also
// the packet's length byte.
GAME_ROUTINE(kGpuSettingPacket, 169, 0x800D4BC0, 0x800D4BFC, 0x800D4C10, 0x800D4C28, 0x800D4C38, not_taken(0x800D4C54),
             not_taken(0x800D4CCC), label(0x800D4CF8), label(0x800D4D30), label(0x800D4D34))
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(61);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = LOAD16S(r[S1] + kDrawEnvClip + kRectX);
        r[A1] = LOAD16S(r[S1] + kDrawEnvClip + kRectY);
        RUN(2);
        CALL(kGpuAreaTopLeftWord, 0x800D4BC0);
    RESUME(0x800D4BC0)
        STORE32(r[S0] + 4, r[V0]);
        r[A0] = LOAD16U(r[S1] + kDrawEnvClip + kRectX);
        r[V1] = LOAD16U(r[S1] + kDrawEnvClip + kRectWidth);
        r[A1] = LOAD16U(r[S1] + kDrawEnvClip + kRectY);
        r[T0] = LOAD16U(r[S1] + kDrawEnvClip + kRectHeight);
        RUN(10);
        r[A0] = far_edge(r[A0], r[V1]);
        r[A1] = far_edge(r[A1], r[T0]);
        CALL(kGpuAreaBottomRightWord, 0x800D4BFC);
    RESUME(0x800D4BFC)
        STORE32(r[S0] + 8, r[V0]);
        r[A0] = LOAD16S(r[S1] + kDrawEnvOffsetX);
        r[A1] = LOAD16S(r[S1] + kDrawEnvOffsetY);
        RUN(2);
        CALL(kGpuOffsetWord, 0x800D4C10);
    RESUME(0x800D4C10)
        STORE32(r[S0] + 12, r[V0]);
        r[A0] = LOAD8U(r[S1] + kDrawEnvDisplayedArea);
        r[A1] = LOAD8U(r[S1] + kDrawEnvDither);
        r[A2] = LOAD16U(r[S1] + kDrawEnvTexturePage);
        RUN(2);
        CALL(kGpuDrawModeWord, 0x800D4C28);
    RESUME(0x800D4C28)
        STORE32(r[S0] + 16, r[V0]);
        RUN(3);
        r[A0] = r[S1] + kDrawEnvTextureWindow;
        CALL(kGpuTextureWindowWord, 0x800D4C38);
    RESUME(0x800D4C38)
        STORE32(r[S0] + 20, r[V0]);
        RUN(1);
        STORE32(r[S0] + 24, 0xE6000000);
        r[V0] = LOAD8U(r[S1] + kDrawEnvBackground);
        RUN(3);
        r[T1] = 6;
        GOTO_IF(r[V0] == 0, 0x800D4D34);
    NOT_TAKEN(0x800D4C54)
        r[T2] = LOAD16U(r[S1] + kDrawEnvClip + kRectX);
        r[T3] = LOAD16U(r[S1] + kDrawEnvClip + kRectY);
        r[T4] = LOAD16S(r[S1] + kDrawEnvClip + kRectWidth);
        r[V1] = LOAD16S(kGpuVramWidthLimit);
        RUN(6);
        r[T4] = gpu_clamp(r[T4], r[V1] - 1);
        r[T5] = LOAD16S(r[S1] + kDrawEnvClip + kRectHeight);
        r[V1] = LOAD16S(kGpuVramHeightLimit);
        RUN(6);
        r[T5] = gpu_clamp(r[T5], r[V1] - 1);
        r[T6] = LOAD8U(r[S1] + kDrawEnvRed);
        r[T7] = LOAD8U(r[S1] + kDrawEnvGreen);
        r[T8] = LOAD8U(r[S1] + kDrawEnvBlue);
        RUN(5);
        r[T6] = (r[T8] << 16) | (r[T7] << 8) | r[T6];
        RUN(4);
        GOTO_IF(((r[T2] & 0x3F) | (r[T4] & 0x3F)) != 0, 0x800D4CF8);
    NOT_TAKEN(0x800D4CCC)
        RUN(1);
        STORE32(r[S0] + 28, 0x02000000 | r[T6]);
        RUN(3);
        STORE32(r[S0] + 32, (r[T3] << 16) | r[T2]);
        RUN(2);
        STORE32(r[S0] + 36, (r[T5] << 16) | r[T4]);
        RUN(2);
        GOTO(0x800D4D30);
    LABEL(0x800D4CF8)
        r[A0] = LOAD16S(r[S1] + kDrawEnvOffsetX);
        r[A1] = LOAD16S(r[S1] + kDrawEnvOffsetY);
        RUN(1);
        STORE32(r[S0] + 28, 0x60000000 | r[T6]);
        RUN(6);
        STORE32(r[S0] + 32, ((r[T3] - r[A1]) << 16) | ((r[T2] - r[A0]) & 0xFFFF));
        RUN(2);
        STORE32(r[S0] + 36, (r[T5] << 16) | r[T4]);
    LABEL(0x800D4D30)
        RUN(1);
        r[T1] = 9;
    LABEL(0x800D4D34)
        STORE8(r[S0] + kPacketLength, r[T1]);
        RUN(1);
        r[V0] = r[T1];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// A put: the trace line, the setting packet built at the record's +28 (kept in s0), its
// tag's link set by `LINK`, the list start enqueued with the packet's 64 bytes, then the
// record copied to the library's copy.
#define PUT_BODY(trace_call, built, enqueued, copied, record, LINK, link_run)                              \
    RESUME(trace_call)                                                                                     \
        RUN(3);                                                                                            \
        r[A0] = r[record] + kDrawEnvPacket;                                                                \
        r[A1] = r[record];                                                                                 \
        CALL(kGpuSettingPacket, built);                                                                    \
    RESUME(built)                                                                                          \
        r[V0] = LOAD32(r[record] + kDrawEnvPacket);                                                        \
        RUN(link_run);                                                                                     \
        STORE32(r[record] + kDrawEnvPacket, LINK);                                                         \
        RUN(1);                                                                                            \
        r[V0] = LOAD32(kGpuDriverPtr);                                                                     \
        r[A0] = LOAD32(r[V0] + kSlotListStart);                                                            \
        r[V1] = LOAD32(r[V0] + kSlotEnqueue);                                                              \
        RUN(5);                                                                                            \
        r[A1] = r[record] + kDrawEnvPacket;                                                                \
        r[A2] = kDrawEnvPacketBytes;                                                                       \
        r[A3] = 0;                                                                                         \
        CALL(r[V1], enqueued);                                                                             \
    RESUME(enqueued)                                                                                       \
        RUN(5);                                                                                            \
        r[A0] = kGpuDrawEnvCopy;                                                                           \
        r[A1] = r[record];                                                                                 \
        r[A2] = kDrawEnvBytes;                                                                             \
        CALL(kMemcpyStub, copied);

// Put: a0 record; the packet ends its chain. v0 = the record.
GAME_ROUTINE(kGpuPutDrawEnv, 49, not_taken(0x800D4274), 0x800D4290, 0x800D429C, 0x800D42D0, 0x800D42E4)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(8);
        r[S0] = r[A0];
        GPU_TRACE_S0(0x800D4274, kGpuPutDrawEnvTrace, 0x800D4290)
    PUT_BODY(0x800D4290, 0x800D429C, 0x800D42D0, 0x800D42E4, S0, r[V0] | kPacketEndMarker, 2)
    RESUME(0x800D42E4)
        RUN(1);
        r[V0] = r[S0];
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Put with a link: a0 the packet list the setting packet leads on to (s0), a1 record (s1).
// v0 as the copy service left it.
GAME_ROUTINE(kGpuPutDrawEnvLinked, 55, not_taken(0x800D433C), 0x800D435C, 0x800D4368, 0x800D43AC, 0x800D43C0)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(8);
        r[S0] = r[A0];
        r[S1] = r[A1];
        GPU_TRACE_TEST(0x800D435C);
    NOT_TAKEN(0x800D433C)
        RUN(2);
        r[A1] = r[S0];
        r[A2] = r[S1];
        GPU_TRACE_CALL(kGpuPutDrawEnvLinkedTrace, 0x800D435C);
    PUT_BODY(0x800D435C, 0x800D4368, 0x800D43AC, 0x800D43C0, S1,
             (r[V0] & kPacketLengthMask) | (r[S0] & kPacketLinkMask), 6)
    RESUME(0x800D43C0)
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Read-back of the last drawing environment put.
READ_BACK(kGpuGetDrawEnv, 0x800D43F8, kGpuDrawEnvCopy, kDrawEnvBytes)

// A packet of two settings: length 2 first, the link bits kept; a0 packet (s0). The first
// word is the routine's call's result; v0 = it.
#define ONE_SETTING_PACKET(entry, built, callee, ARGUMENTS, second)                                        \
    GAME_ROUTINE(entry, 15, built)                                                                         \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            GPU_FRAME(24, 16, 1);                                                                          \
            RUN(2);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            STORE8(r[S0] + kPacketLength, 2);                                                              \
            RUN(3);                                                                                        \
            ARGUMENTS;                                                                                     \
            CALL(callee, built);                                                                           \
        RESUME(built)                                                                                      \
            STORE32(r[S0] + 4, r[V0]);                                                                     \
            STORE32(r[S0] + 8, second);                                                                    \
            GPU_FRAME_RETURN(24, 16, 1);                                                                   \
        ROUTINE_END                                                                                        \
    }
// The texture window of the rectangle at a1.
ONE_SETTING_PACKET(kGpuTextureWindowPacket, 0x800D494C, kGpuTextureWindowWord, r[A0] = r[A1], 0)

// The drawing area of the rectangle at a1: E3 of its corner, then E4 of its far corner; v0
// = the E4 word.
GAME_ROUTINE(kGpuDrawAreaPacket, 33, 0x800D4994, 0x800D49D0)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        STORE8(r[S0] + kPacketLength, 2);
        r[A0] = LOAD16S(r[S1] + kRectX);
        r[A1] = LOAD16S(r[S1] + kRectY);
        RUN(2);
        CALL(kGpuAreaTopLeftWord, 0x800D4994);
    RESUME(0x800D4994)
        STORE32(r[S0] + 4, r[V0]);
        r[A0] = LOAD16U(r[S1] + kRectX);
        r[V1] = LOAD16U(r[S1] + kRectWidth);
        r[A1] = LOAD16U(r[S1] + kRectY);
        r[T0] = LOAD16U(r[S1] + kRectHeight);
        RUN(10);
        r[A0] = far_edge(r[A0], r[V1]);
        r[A1] = far_edge(r[A1], r[T0]);
        CALL(kGpuAreaBottomRightWord, 0x800D49D0);
    RESUME(0x800D49D0)
        STORE32(r[S0] + 8, r[V0]);
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// The drawing offset of the two signed half-words at a1.
GAME_ROUTINE(kGpuOffsetPacket, 17, 0x800D4A14)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(3);
        r[S0] = r[A0];
        STORE8(r[S0] + kPacketLength, 2);
        r[A0] = LOAD16S(r[A1]);
        r[A1] = LOAD16S(r[A1] + 2);
        RUN(2);
        CALL(kGpuOffsetWord, 0x800D4A14);
    RESUME(0x800D4A14)
        STORE32(r[S0] + 4, r[V0]);
        STORE32(r[S0] + 8, 0);
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// The mask setting: a1 check-mask flag, a2 set-mask flag; v0 = the E6 word.
GAME_ROUTINE(kGpuMaskPacket, 10)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kPacketLength, 2);
        RUN(5);
        r[V0] = mask_word(r[A1], r[A2]);
        STORE32(r[A0] + 4, r[V0]);
        RUN(1);
        STORE32(r[A0] + 8, 0);
        RETURN();
    ROUTINE_END
}

// Draw mode and texture window: a1 draw-into-displayed-area flag, a2 dither flag, a3
// texture-page word, sp+16 the window's `vram_rect` or 0 (kept in s1); v0 = the E2 word.
GAME_ROUTINE(kGpuDrawModeWindowPacket, 22, 0x800D4A88, 0x800D4A94)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD32(r[SP] + 48);
        RUN(1);
        STORE8(r[S0] + kPacketLength, 2);
        RUN(5);
        r[A0] = r[A1];
        r[A1] = r[A2];
        r[A2] = r[A3];
        CALL(kGpuDrawModeWord, 0x800D4A88);
    RESUME(0x800D4A88)
        STORE32(r[S0] + 4, r[V0]);
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuTextureWindowWord, 0x800D4A94);
    RESUME(0x800D4A94)
        STORE32(r[S0] + 8, r[V0]);
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}
