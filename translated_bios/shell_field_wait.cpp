// The intro shell's frame pacing: the wait for the next display field, calling a poll
// routine on every pass, by the vertical-blank bit of the interrupt controller or (on this
// machine) by the GPU status word's field bits, alternating between the two field kinds;
// and the poll routine the shell hands it, which keeps the CD-ROM driver and the sound
// pacing going while the shell waits.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kEmulatorSignature = 0x58534350;

} // namespace

// a0 = mode (0: the interrupt bit), a1 = the poll routine, kept in s0 and called through it.
// s1 and s2 are bases; on the interrupt-bit road s2 keeps I_MASK as found.
BIOS_ROUTINE(VireZAZI, 1FC0BAA8, 59, 0x800315C4, 0x800315DC, 0x800315E0, 0x800315F4, 0x800315FC,
             0x80031604, 0x80031610, 0x80031624, 0x80031638, 0x8003164C, 0x80031664, 0x8003166C,
             0x80031674, 0x8003167C, 0x80031684, 0x8003168C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 20, r[S1]);
        k.run(2);
        r[S0] = r[A1];
        if (r[A0] == 0)
            GOTO(0x800315DC);
    RESUME(0x800315C4)
        r[V0] = k.load32(kSignatureWord);
        k.run(5);
        if (r[V0] != kEmulatorSignature)
            GOTO(0x80031624);
    RESUME(0x800315DC)  // the interrupt-bit road: the vertical blank unmasked
        r[S2] = k.load32(kIMask);
    RESUME(0x800315E0)
        k.run(1);
        k.store32(kIMask, r[S2] | 1);
        SHELL_FILL();
    RESUME(0x800315F4)
        r[V0] = k.load32(kIStat);
        k.run(1);
        if ((r[V0] & 1) == 0)
            GOTO(0x80031664);
    RESUME(0x800315FC)  // the blank has come: acknowledge its bit alone, I_MASK back
        r[V0] = k.load32(kIStat);
        k.run(1);
    RESUME(0x80031604)
        k.run(2);
        k.store32(kIStat, r[V0] & 0xFFFFFFFE);
    RESUME(0x80031610)
        k.store32(kIMask, r[S2]);
        k.run(1);
        GOTO(0x8003164C);
    RESUME(0x80031624)  // the status road
        k.run(5);
        r[S1] = 0x80040000;
        r[S2] = 0x1F800000;
    RESUME(0x80031638)
    {
        r[V1] = k.load32(kGp1);
        r[V0] = k.load32(kFieldParity);
        k.run(3);
        r[A0] = r[V1] & 0x2000;
        const bool odd = (r[V1] >> 31) != 0;
        const bool come = r[V0] != 0 ? (!odd && r[A0] != 0) : (odd && r[A0] == 0);
        if (!come)
            GOTO(0x80031684);
        GOTO(0x80031674);
    }
    RESUME(0x8003164C)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x80031664)
        k.run(2);
        CALL(r[S0], 0x8003166C);
    RESUME(0x8003166C)
        k.run(2);
        GOTO(0x800315F4);
    RESUME(0x80031674)  // the field has come: look for the other kind next time
        k.run(2);
        r[V0] = r[V0] == 0 ? 1 : 0;
    RESUME(0x8003167C)
        k.store32(kFieldParity, r[V0]);
        k.run(1);
        GOTO(0x8003164C);
    RESUME(0x80031684)
        k.run(2);
        CALL(r[S0], 0x8003168C);
    RESUME(0x8003168C)
        k.run(2);
        GOTO(0x80031638);
    ROUTINE_END
}

// The poll routine: the CD-ROM driver's poll with no retry limit, then on into the sound
// tick, which returns to the wait.
BIOS_ROUTINE(VireZAZI, 1FC0C2AC, 7, 0x80031DBC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.run(2);
        r[A0] = 0;
        CALL(kCdPoll, 0x80031DBC);
    RESUME(0x80031DBC)
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        JUMP(kSndTick);
    ROUTINE_END
}
