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
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 20, r[S1]);
        RUN(2);
        r[S0] = r[A1];
        GOTO_IF(r[A0] == 0, 0x800315DC);
    RESUME(0x800315C4)
        r[V0] = LOAD32(kSignatureWord);
        RUN(5);
        GOTO_IF(r[V0] != kEmulatorSignature, 0x80031624);
    RESUME(0x800315DC)  // the interrupt-bit road: the vertical blank unmasked
        r[S2] = LOAD32(kIMask);
    RESUME(0x800315E0)
        RUN(1);
        STORE32(kIMask, r[S2] | 1);
        RUN(3);
    RESUME(0x800315F4)
        r[V0] = LOAD32(kIStat);
        RUN(1);
        GOTO_IF((r[V0] & 1) == 0, 0x80031664);
    RESUME(0x800315FC)  // the blank has come: acknowledge its bit alone, I_MASK back
        r[V0] = LOAD32(kIStat);
        RUN(1);
    RESUME(0x80031604)
        RUN(2);
        STORE32(kIStat, r[V0] & 0xFFFFFFFE);
    RESUME(0x80031610)
        STORE32(kIMask, r[S2]);
        RUN(4);  // the rest of the block up to the status road: on to the restore
        GOTO(0x8003164C);
    RESUME(0x80031624)  // the status road
        RUN(5);
        r[S1] = 0x80040000;
        r[S2] = 0x1F800000;
    RESUME(0x80031638)
        r[V1] = LOAD32(kGp1);
        r[V0] = LOAD32(kFieldParity);
        RUN(3);
        r[A0] = r[V1] & 0x2000;
        const bool odd = (r[V1] >> 31) != 0;
        const bool come = r[V0] != 0 ? (!odd && r[A0] != 0) : (odd && r[A0] == 0);
        // Either way the block goes on elsewhere: on to the parity flip when the field has
        // come, else to the poll call; both ways charge the block's five instructions.
        GOTO_EITHER(come, 0x80031674, 0x80031684);
    RESUME(0x8003164C)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x80031664)
        RUN(2);
        CALL(r[S0], 0x8003166C);
    RESUME(0x8003166C)
        RUN(2);
        GOTO(0x800315F4);
    RESUME(0x80031674)  // the field has come: look for the other kind next time
        RUN(2);
        r[V0] = r[V0] == 0 ? 1 : 0;
    RESUME(0x8003167C)
        STORE32(kFieldParity, r[V0]);
        RUN(1);
        GOTO(0x8003164C);
    RESUME(0x80031684)
        RUN(2);
        CALL(r[S0], 0x8003168C);
    RESUME(0x8003168C)
        RUN(2);
        GOTO(0x80031638);
    ROUTINE_END
}

// The poll routine: the CD-ROM driver's poll with no retry limit, then on into the sound
// tick, which returns to the wait.
BIOS_ROUTINE(VireZAZI, 1FC0C2AC, 7, 0x80031DBC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[A0] = 0;
        CALL(kCdPoll, 0x80031DBC);
    RESUME(0x80031DBC)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        JUMP(kSndTick);
    ROUTINE_END
}
