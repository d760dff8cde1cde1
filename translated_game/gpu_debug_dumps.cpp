// Debug dumps of the GPU settings, one line per call of the print routine the library's
// word names (read anew for every line): a texture-page word's fields in the layout of the
// GPU type, a CLUT word's position, a drawing environment in six lines and a display
// environment in four. They print whatever the debug level.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"

using namespace kit;
using namespace game;

namespace {

// A texture-page word's fields: colour mode, semi-transparency mode, page x; `page_y` its
// page y.
constexpr u32 page_mode(bool alt, u32 t)
{
    return alt ? (t >> 9) & 3 : (t >> 7) & 3;
}
constexpr u32 page_blending(bool alt, u32 t)
{
    return alt ? (t >> 7) & 3 : (t >> 5) & 3;
}
constexpr u32 page_x(bool alt, u32 t)
{
    return alt ? (t & 0x1F) * 64 : (t & 0x0F) * 64;
}
constexpr u32 page_y(bool alt, u32 t)
{
    return alt ? ((t >> 5) & 3) * 256 : ((t >> 4) & 1) * 256 + ((t >> 11) & 1) * 512;
}

} // namespace

// The texture-page line's values of the word in `t`: a1-a3 and sp+16.
#define PAGE_VALUES(alt, t)                                                                                \
    r[A1] = page_mode(alt, r[t]);                                                                          \
    r[A2] = page_blending(alt, r[t]);                                                                      \
    r[A3] = page_x(alt, r[t]);                                                                             \
    r[V0] = page_y(alt, r[t])
// One line: the format in a0, then the print routine (six instructions).
#define PRINT_LINE(format, ret)                                                                            \
    RUN(2);                                                                                                \
    r[A0] = format;                                                                                        \
    r[V0] = LOAD32(kGpuDebugPrint);                                                                        \
    RUN(3);                                                                                                \
    CALL(r[V0], ret)

// A texture-page word (a0, low 16 bits): colour mode, semi-transparency mode, page x, y.
GAME_ROUTINE(kGpuDumpTexturePage, 52, 0x800D300C, not_taken(0x800D3018), 0x800D3020, label(0x800D302C),
             label(0x800D3060), label(0x800D309C), 0x800D30B4)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 20, 1);
        RUN(3);
        r[S0] = r[A0] & 0xFFFF;
        CALL(kGpuGetType, 0x800D300C);
    GPU_TYPE_TEST(0x800D300C, 0x800D3018, 0x800D3020, 0x800D302C, 0x800D3060)
    LABEL(0x800D302C)
        RUN(10);
        PAGE_VALUES(true, S0);
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        GOTO(0x800D309C);
    LABEL(0x800D3060)
        RUN(14);
        PAGE_VALUES(false, S0);
        STORE32(r[SP] + 16, r[V0]);
    LABEL(0x800D309C)
        PRINT_LINE(kDumpTexturePageFormat, 0x800D30B4);
    RESUME(0x800D30B4)
        GPU_FRAME_RETURN(32, 20, 1);
    ROUTINE_END
}

// A CLUT word (a0, low 16 bits): x and y of the colour table.
GAME_ROUTINE(kGpuDumpClut, 16, 0x800D30F8)
{
    ROUTINE_BEGIN
        GPU_FRAME_RA(24, 16);
        RUN(5);
        r[A1] = (r[A0] & 0x3F) * 16;
        r[A2] = (r[A0] & 0xFFFF) >> 6;
        PRINT_LINE(kDumpClutFormat, 0x800D30F8);
    RESUME(0x800D30F8)
        GPU_FRAME_RA_RETURN(24, 16);
    ROUTINE_END
}

// A rectangle's four signed half-words from `base` into a1-a3 and sp+16 (five instructions).
#define RECT_ARGUMENTS(base)                                                                               \
    r[A1] = LOAD16S(r[base] + kRectX);                                                                     \
    r[A2] = LOAD16S(r[base] + kRectY);                                                                     \
    r[A3] = LOAD16S(r[base] + kRectWidth);                                                                 \
    r[V0] = LOAD16S(r[base] + kRectHeight);                                                                \
    STORE32(r[SP] + 16, r[V0])

// A drawing environment (a0, kept in s0): clip area, offset, texture window, dither, drawing
// into the displayed area, texture page.
GAME_ROUTINE(kGpuDumpDrawEnv, 96, 0x800D35D0, 0x800D35F0, 0x800D361C, 0x800D3638, 0x800D3654, 0x800D365C,
             not_taken(0x800D3668), 0x800D3670, label(0x800D367C), label(0x800D36B0), label(0x800D36EC), 0x800D3704)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 20, 1);
        RUN(1);
        r[S0] = r[A0];
        RECT_ARGUMENTS(S0);
        PRINT_LINE(kDumpClipFormat, 0x800D35D0);
    RESUME(0x800D35D0)
        r[A1] = LOAD16S(r[S0] + kDrawEnvOffsetX);
        r[A2] = LOAD16S(r[S0] + kDrawEnvOffsetY);
        PRINT_LINE(kDumpOffsetFormat, 0x800D35F0);
    RESUME(0x800D35F0)
        r[V1] = r[S0] + kDrawEnvTextureWindow;
        RECT_ARGUMENTS(V1);
        PRINT_LINE(kDumpWindowFormat, 0x800D361C);
    RESUME(0x800D361C)
        r[A1] = LOAD8U(r[S0] + kDrawEnvDither);
        PRINT_LINE(kDumpDitherFormat, 0x800D3638);
    RESUME(0x800D3638)
        r[A1] = LOAD8U(r[S0] + kDrawEnvDisplayedArea);
        PRINT_LINE(kDumpDisplayedAreaFormat, 0x800D3654);
    RESUME(0x800D3654)
        RUN(2);
        CALL(kGpuGetType, 0x800D365C);
    GPU_TYPE_TEST(0x800D365C, 0x800D3668, 0x800D3670, 0x800D367C, 0x800D36B0)
    LABEL(0x800D367C)
        r[T0] = LOAD16U(r[S0] + kDrawEnvTexturePage);
        RUN(9);
        PAGE_VALUES(true, T0);
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        GOTO(0x800D36EC);
    LABEL(0x800D36B0)
        r[T0] = LOAD16U(r[S0] + kDrawEnvTexturePage);
        RUN(13);
        PAGE_VALUES(false, T0);
        STORE32(r[SP] + 16, r[V0]);
    LABEL(0x800D36EC)
        PRINT_LINE(kDumpTexturePageFormat, 0x800D3704);
    RESUME(0x800D3704)
        GPU_FRAME_RETURN(32, 20, 1);
    ROUTINE_END
}

// A display environment (a0, kept in s0): display area, screen area, interlace, 24-bit.
GAME_ROUTINE(kGpuDumpDispEnv, 43, 0x800D374C, 0x800D3778, 0x800D3794, 0x800D37B0)
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 20, 1);
        r[S0] = r[A0];
        RECT_ARGUMENTS(S0);
        PRINT_LINE(kDumpDisplayFormat, 0x800D374C);
    RESUME(0x800D374C)
        r[V1] = r[S0] + kDispEnvScreenX;
        RECT_ARGUMENTS(V1);
        PRINT_LINE(kDumpScreenFormat, 0x800D3778);
    RESUME(0x800D3778)
        r[A1] = LOAD8U(r[S0] + kDispEnvInterlace);
        PRINT_LINE(kDumpInterlaceFormat, 0x800D3794);
    RESUME(0x800D3794)
        r[A1] = LOAD8U(r[S0] + kDispEnv24Bit);
        PRINT_LINE(kDump24BitFormat, 0x800D37B0);
    RESUME(0x800D37B0)
        GPU_FRAME_RETURN(32, 20, 1);
    ROUTINE_END
}
