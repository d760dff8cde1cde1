// The music player's smallest SPU routines, straight to the registers: the reset of the
// whole SPU (channel 4 enabled in DPCR, every voice keyed off, the SPU left on and muted),
// the reset of one voice to silence with the player's only envelope, the volume pair of
// one voice scaled by the shell's volume word, and the wait for a quiet status register.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kStatusBusy = 0x07FF;  // status bits 0-10
constexpr u32 kIdleDelay = 2045;

// Cleared after the transfer control: CD input volume, pitch modulation, noise, reverb,
// external input volume, each pair left then right (or voices 0-15 then 16-23).
constexpr u32 kClearedPairs[] = {0x1F801DB0, 0x1F801DB2, 0x1F801D90, 0x1F801D92, 0x1F801D94,
                                 0x1F801D96, 0x1F801D98, 0x1F801D9A, 0x1F801DB4, 0x1F801DB6};

static_assert(sizeof kClearedPairs / sizeof kClearedPairs[0] == 10, "REPEAT below clears ten registers");

} // namespace

#define SHELL_CLEAR_PAIR(i) STORE16(kClearedPairs[i], 0);
// shell_spu_init: the stores in the order the SPU expects them (control 0 before the key
// bits, control 0x8000 last); v1 holds the I/O base, a0 the DPCR bits, v0 each value.
BIOS_ROUTINE(VireZAZI, 1FC0CE9C, 30)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = kShellIoBase;
        r[V0] = LOAD32(kDpcr);
        RUN(3);
        r[A0] = 0x000B0000;
        r[V0] |= r[A0];
        STORE32(kDpcr, r[V0]);
        RUN(1);
        r[V0] = 0x3800;
        STORE16(0x1F801D80, r[V0]);
        STORE16(0x1F801D82, r[V0]);
        STORE16(kShellSpuControl, 0);
        STORE16(0x1F801D88, 0);
        STORE16(0x1F801D8A, 0);
        RUN(1);
        r[V0] = 0xFFFF;
        STORE16(0x1F801D8C, r[V0]);
        STORE16(0x1F801D8E, r[V0]);
        RUN(1);
        r[V0] = 0x0004;
        STORE16(0x1F801DAC, r[V0]);
        REPEAT(10, SHELL_CLEAR_PAIR)
        RUN(2);  // the value, then the return
        r[V0] = 0x8000;
        STORE16(kShellSpuControl, r[V0]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}
#undef SHELL_CLEAR_PAIR

// shell_voice_reset: a0 becomes the voice's register base; the volumes, pitch and start
// address cleared, the ADSR low half 0x000F (v0), the envelope and repeat address cleared
// and the ADSR high half last, in the return's delay slot.
BIOS_ROUTINE(VireZAZI, 1FC0CF14, 15)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = kShellSpuVoices;
        r[A0] = (r[A0] << 4) + r[V0];
        STORE16(r[A0] + 0, 0);
        STORE16(r[A0] + 2, 0);
        STORE16(r[A0] + 4, 0);
        STORE16(r[A0] + 6, 0);
        RUN(1);
        r[V0] = 15;
        STORE16(r[A0] + 8, r[V0]);
        STORE16(r[A0] + 12, 0);
        STORE16(r[A0] + 14, 0);
        RUN(2);
        STORE16(r[A0] + 10, 0);
        RETURN();
    ROUTINE_END
}

// shell_voice_set_volume: each side is the low word of scale x volume (a signed product
// through HI/LO, as the guest forms it), its bits 16-31 to the register. a1-a3 and t0-t9
// are left alone: the effect handlers keep their loop state there.
BIOS_ROUTINE(VireZAZI, 1FC0CF50, 16)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kMusicVolumeScale);
        RUN(4);
        r[V0] = kShellSpuVoices;
        r[A0] = (r[A0] << 4) + r[V0];
        OP(mult, V1, A1);
        OP(mflo, V0);
        OP(srl, V0, V0, 16);
        STORE16(r[A0] + 0, r[V0]);
        RUN(1);  // HI/LO are not touched again this soon after mflo
        OP(mult, V1, A2);
        OP(mflo, V0);
        OP(srl, V0, V0, 16);
        RUN(1);
        STORE16(r[A0] + 2, r[V0]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// shell_spu_wait_idle: a delay of 2045 passes, then the status bits 0-10; the counter is
// reloaded in the branch's delay slot, so v0 = 2045 on the way out too.
BIOS_ROUTINE(VireZAZI, 1FC0CF90, 12, 0x80032A98, 0x80032AA4, 0x80032AB8)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = kShellIoBase;
        r[V0] = kIdleDelay;
    RESUME(0x80032A98)
        RUN(3);
        r[V0] -= 1;
        GOTO_IF(r[V0] != 0, 0x80032A98);
    RESUME(0x80032AA4)
        const u32 busy = LOAD16U(kShellSpuStatus) & kStatusBusy;
        RUN(4);
        r[V0] = kIdleDelay;
        GOTO_IF(busy != 0, 0x80032A98);
    RESUME(0x80032AB8)
        RUN(2);
        RETURN();
    ROUTINE_END
}
