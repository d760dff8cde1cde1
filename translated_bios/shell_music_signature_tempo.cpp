// The music player's two settings from facts: the channel count from the module's
// signature at byte 1080 ("HIT" and one digit, or "HM" and two; any other form is no
// module), and the tick spacing in horizontal blanks from the tempo, with a line-rate
// constant picked by the GPU's video mode and the ROM's region byte.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kSignature = 1080;
constexpr u32 kDigit0 = 0x30;
constexpr u32 kPalMode = 0x00100000;  // GPU status bit 20
constexpr u32 kRegionE = 0x45;

// Line-rate constants: 50 Hz or 60 Hz video, European ROM or not.
constexpr u32 kPalE = 0x9896;
constexpr u32 kPalOther = 0x99FE;
constexpr u32 kNtscE = 0x9841;
constexpr u32 kNtscOther = 0x99A8;

} // namespace

// music_channel_count: the bytes are compared signed, the digits taken unsigned minus '0'
// unchecked, as the guest does.
BIOS_ROUTINE(VireZAZI, 1FC0D624, 29, 0x80033134, 0x8003313C, 0x8003314C, 0x8003315C, 0x80033160,
             0x80033168, 0x80033174)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8S(r[A0] + kSignature);
        RUN(3);
        r[V0] = 0x48;
        GOTO_IF(r[V1] == r[V0], 0x8003313C);
    RESUME(0x80033134)  // no module
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0x8003313C)
        r[V1] = LOAD8S(r[A0] + kSignature + 1);
        RUN(3);
        r[V0] = 0x49;
        GOTO_IF(r[V1] != r[V0], 0x80033168);
    RESUME(0x8003314C)
        const u32 third = LOAD8S(r[A0] + kSignature + 2);
        RUN(3);
        r[V0] = 0x54;
        r[V1] = third;  // in the branch's delay slot
        GOTO_IF(r[V1] != r[V0], 0x80033134);
    RESUME(0x8003315C)
        r[V0] = LOAD8U(r[A0] + kSignature + 3);
    RESUME(0x80033160)
        RUN(2);
        r[V0] -= kDigit0;
        RETURN();
    RESUME(0x80033168)
        RUN(3);
        r[V0] = 0x4D;
        GOTO_IF(r[V1] != r[V0], 0x80033134);
    RESUME(0x80033174)
        r[V1] = LOAD8U(r[A0] + kSignature + 2);
        RUN(4);
        r[V1] -= kDigit0;
        r[V0] = (r[V1] << 2) + r[V1];
        r[V1] = r[V0] << 1;
        r[V0] = LOAD8U(r[A0] + kSignature + 3);
        RUN(3);
        r[V0] = r[V0] - kDigit0 + r[V1];
        RETURN();
    ROUTINE_END
}

// music_set_tempo: the tempo is kept first, so it is there even when the division traps;
// K is loaded in the branches' delay slots (v1), the quotient stored in the return's.
BIOS_ROUTINE(VireZAZI, 1FC0CFC0, 25, 0x80032AEC, 0x80032AF4, 0x80032AF8, 0x80032B00, 0x80032B04,
             0x80032B14, 0x80032B1C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0x80040000;
        STORE32(kMusicTempo, r[A0]);
        RUN(1);
        r[V1] = LOAD32(kShellGpuStatus);
        RUN(3);
        r[V0] = kPalMode;
        r[V1] &= r[V0];
        r[V0] = LOAD8S(kRomRegionByte);
        RUN(3);
        r[A1] = kRegionE;
        GOTO_IF(r[V1] == 0, 0x80032B14);
    RESUME(0x80032AEC)  // 50 Hz
        RUN(2);
        r[V1] = kPalOther;
        GOTO_IF(r[V0] != r[A1], 0x80032AF8);
    RESUME(0x80032AF4)
        RUN(1);
        r[V1] = kPalE;
    RESUME(0x80032AF8)
        RUN(1);
        OP(divu, V1, A0);  // in the delay slot: HI/LO as the guest leaves them
        GOTO_IF(r[A0] != 0, 0x80032B04);
    RESUME(0x80032B00)
        OP(brk, 7);
    RESUME(0x80032B04)
        OP(mflo, V1);
        RUN(2);
        r[V0] = 0x80040000;
        STORE32(kMusicTickHblanks, r[V1]);
        RETURN();
    RESUME(0x80032B14)  // 60 Hz
        RUN(2);
        r[V1] = kNtscOther;
        GOTO_IF(r[V0] != r[A1], 0x80032AF8);
    RESUME(0x80032B1C)
        RUN(2);
        r[V1] = kNtscE;
        GOTO(0x80032AF8);
    ROUTINE_END
}
