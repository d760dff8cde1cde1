// The texture-page, CLUT and draw-mode words in the layout the library's GPU type selects
// (the alternative one for types 1 and 2, read afresh through the type getter on every
// call), the one-word draw-mode packet, and the getters of the type and debug-level bytes.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 standard_page(u32 mode, u32 blending, u32 x, u32 y)
{
    return ((mode & 3) << 7) | ((blending & 3) << 5) | ((y & 0x100) >> 4) | ((x & 0x3FF) >> 6) | ((y & 0x200) << 2);
}

constexpr u32 alternative_page(u32 mode, u32 blending, u32 x, u32 y)
{
    return ((mode & 3) << 9) | ((blending & 3) << 7) | ((y & 0x300) >> 3) | ((x & 0x3FF) >> 6);
}

} // namespace

// A getter of a state byte, zero-extended.
#define STATE_BYTE_GETTER(entry, address)                                                                  \
    GAME_ROUTINE(entry, 4)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = LOAD8U(address);                                                                       \
            RUN(2);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
STATE_BYTE_GETTER(kGpuGetType, kGpuType)
STATE_BYTE_GETTER(kGpuGetDebugLevel, kGpuDebugLevel)

// CLUT word: a0 x (shifted arithmetically), a1 y.
GAME_ROUTINE(kGpuClut, 6)
{
    ROUTINE_BEGIN
        RUN(6);
        r[V0] = ((r[A1] << 6) | (sra32(r[A0], 4) & 0x3F)) & 0xFFFF;
        RETURN();
    ROUTINE_END
}



// Texture-page word: a0 colour mode, a1 semi-transparency mode, a2 x, a3 y (kept in s0, s2,
// s3, s1 across the getter calls).
GAME_ROUTINE(kGpuTexturePage, 50, 0x800D2F40, not_taken(0x800D2F4C), 0x800D2F54, label(0x800D2F60), label(0x800D2F90),
             label(0x800D2FC0))
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 16, 4);
        RUN(5);
        r[S0] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        r[S1] = r[A3];
        CALL(kGpuGetType, 0x800D2F40);
    GPU_TYPE_TEST(0x800D2F40, 0x800D2F4C, 0x800D2F54, 0x800D2F60, 0x800D2F90)
    LABEL(0x800D2F60)
        RUN(12);
        r[V0] = alternative_page(r[S0], r[S2], r[S3], r[S1]);
        GOTO(0x800D2FC0);
    LABEL(0x800D2F90)
        RUN(12);
        r[V0] = standard_page(r[S0], r[S2], r[S3], r[S1]);
    LABEL(0x800D2FC0)
        GPU_FRAME_RETURN(40, 16, 4);
    ROUTINE_END
}

// Draw-mode packet: a0 packet, a1 draw-into-displayed-area flag, a2 dither flag, a3
// texture-page word. Length 1 first, then the 0xE1 word of the type's layout at +4; v0 =
// that word.
GAME_ROUTINE(kGpuDrawModePacket, 45, 0x800D3478, not_taken(0x800D3484), 0x800D348C, label(0x800D3498),
             label(0x800D34B8), label(0x800D34D4))
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 16, 4);
        RUN(4);
        r[S3] = r[A0];
        r[S2] = r[A1];
        r[S0] = r[A2];
        STORE8(r[S3] + kPacketLength, 1);
        RUN(2);
        r[S1] = r[A3];
        CALL(kGpuGetType, 0x800D3478);
    GPU_TYPE_TEST(0x800D3478, 0x800D3484, 0x800D348C, 0x800D3498, 0x800D34B8)
    LABEL(0x800D3498)
        RUN(8);
        r[V0] = 0xE1000000 | (r[S0] != 0 ? 0x800 : 0);
        r[V1] = (r[S1] & 0x27FF) | (r[S2] != 0 ? 0x1000 : 0);
        GOTO(0x800D34D4);
    LABEL(0x800D34B8)
        RUN(7);
        r[V0] = 0xE1000000 | (r[S0] != 0 ? 0x200 : 0);
        r[V1] = (r[S1] & 0x9FF) | (r[S2] != 0 ? 0x400 : 0);
    LABEL(0x800D34D4)
        RUN(1);
        r[V0] |= r[V1];
        STORE32(r[S3] + kPacketWords, r[V0]);
        GPU_FRAME_RETURN(40, 16, 4);
    ROUTINE_END
}
