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

} // namespace

// shell_spu_init: the stores in the order the SPU expects them (control 0 before the key
// bits, control 0x8000 last); v1 holds the I/O base, a0 the DPCR bits, v0 each value.
BIOS_ROUTINE(VireZAZI, 1FC0CE9C, 30)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V1] = kShellIoBase;
        r[V0] = k.load32(kDpcr);
        k.run(3);
        r[A0] = 0x000B0000;
        r[V0] |= r[A0];
        k.store32(kDpcr, r[V0]);
        k.run(1);
        r[V0] = 0x3800;
        k.store16(0x1F801D80, r[V0]);
        k.store16(0x1F801D82, r[V0]);
        k.store16(kShellSpuControl, 0);
        k.store16(0x1F801D88, 0);
        k.store16(0x1F801D8A, 0);
        k.run(1);
        r[V0] = 0xFFFF;
        k.store16(0x1F801D8C, r[V0]);
        k.store16(0x1F801D8E, r[V0]);
        k.run(1);
        r[V0] = 0x0004;
        k.store16(0x1F801DAC, r[V0]);
#pragma GCC unroll 32
        for (u32 a : kClearedPairs)
            k.store16(a, 0);
        k.run(2);  // the value, then the return
        r[V0] = 0x8000;
        k.store16(kShellSpuControl, r[V0]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// shell_voice_reset: a0 becomes the voice's register base; the volumes, pitch and start
// address cleared, the ADSR low half 0x000F (v0), the envelope and repeat address cleared
// and the ADSR high half last, in the return's delay slot.
BIOS_ROUTINE(VireZAZI, 1FC0CF14, 15)
{
    ROUTINE_BEGIN
        k.run(4);
        r[V0] = kShellSpuVoices;
        r[A0] = (r[A0] << 4) + r[V0];
        k.store16(r[A0] + 0, 0);
        k.store16(r[A0] + 2, 0);
        k.store16(r[A0] + 4, 0);
        k.store16(r[A0] + 6, 0);
        k.run(1);
        r[V0] = 15;
        k.store16(r[A0] + 8, r[V0]);
        k.store16(r[A0] + 12, 0);
        k.store16(r[A0] + 14, 0);
        k.run(2);
        k.store16(r[A0] + 10, 0);
        RETURN();
    ROUTINE_END
}

// shell_voice_set_volume: each side is the low word of scale x volume (a signed product
// through HI/LO, as the guest forms it), its bits 16-31 to the register. a1-a3 and t0-t9
// are left alone: the effect handlers keep their loop state there.
BIOS_ROUTINE(VireZAZI, 1FC0CF50, 16)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V1] = k.load32(kMusicVolumeScale);
        k.run(4);
        r[V0] = kShellSpuVoices;
        r[A0] = (r[A0] << 4) + r[V0];
        k.mult(V1, A1);
        k.mflo(V0);
        k.srl(V0, V0, 16);
        k.store16(r[A0] + 0, r[V0]);
        k.run(1);  // HI/LO are not touched again this soon after mflo
        k.mult(V1, A2);
        k.mflo(V0);
        k.srl(V0, V0, 16);
        k.run(1);
        k.store16(r[A0] + 2, r[V0]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// shell_spu_wait_idle: a delay of 2045 passes, then the status bits 0-10; the counter is
// reloaded in the branch's delay slot, so v0 = 2045 on the way out too.
BIOS_ROUTINE(VireZAZI, 1FC0CF90, 12, 0x80032A98, 0x80032AA4, 0x80032AB8)
{
    ROUTINE_BEGIN
        k.run(2);
        r[V1] = kShellIoBase;
        r[V0] = kIdleDelay;
    RESUME(0x80032A98)
        k.run(3);
        r[V0] -= 1;
        if (r[V0] != 0)
            GOTO(0x80032A98);
    RESUME(0x80032AA4)
    {
        const u32 busy = k.load16u(kShellSpuStatus) & kStatusBusy;
        k.run(4);
        r[V0] = kIdleDelay;
        if (busy != 0)
            GOTO(0x80032A98);
    }
    RESUME(0x80032AB8)
        k.run(2);
        RETURN();
    ROUTINE_END
}
