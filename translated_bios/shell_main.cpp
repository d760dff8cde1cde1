// The intro shell's main routine: the display, sound pacing and CD-ROM driver set up, then
// one pass of the frame loop per field. A pass runs the end sequence's step when one is
// due, glides the seven animation tracks, counts the frame, starts an outline flash every
// five seconds, builds the cube's matrix (a flat turning square for the first second, then
// the spinning lit cube in perspective), polls the drive and decides between the normal
// and the no-disc presentation, waits for the field, clears the screen and draws the
// outline and the lit faces, darkest first. It returns 0 to the boot code four seconds
// after the disc was identified (and at least five seconds after the start).
//
// Every step keeps its state in guest registers and memory: s0 = fps, s1 = the 50 Hz flag,
// s2-s7 and fp hold the step's pointers and counters over its calls. The frame keeps the
// critical section's answer at sp+160, the vector at sp+32, the second matrix at sp+56, the
// cube matrix at sp+96, the colour the blend writes at sp+44, the outline's scaled points
// from sp+48 and the visible faces from sp+136.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kPrintfStub = 0x80033B50;
constexpr u32 kExpansion2Word = 0x1F802084;
constexpr u32 kOne = 0x01000000;
constexpr u32 kGpuReady = 1u << 26;
constexpr u32 kSpinUp = 2503;

// The end of the track's run: t = 1.0 is written once more, then the track stops.
inline bool at_end(u32 t)
{
    return static_cast<i32>(t) >= static_cast<i32>(kOne);
}

// fx from the halves the multiplier left in T8 (low) and T9 (high).
inline u32 fx_halves(const u32* r)
{
    return (r[T8] >> 24) + (r[T9] << 8);
}

} // namespace

BIOS_ROUTINE(VireZAZI, 1FC0A564, 767,
             0x8003009C, 0x800300C8, 0x800300CC, 0x800300D8, 0x800300E8, 0x800300EC, 0x8003012C, 0x80030134,
             0x8003013C, 0x80030144, 0x80030168, 0x80030180, 0x80030190, 0x800301A8, 0x800301B0, 0x800301CC,
             0x800301D0, 0x800301D4, 0x800301E8, 0x800301F8, 0x8003020C, 0x80030210, 0x80030220, 0x80030228,
             0x80030260, 0x80030278, 0x8003027C, 0x80030280, 0x8003028C, 0x800302A4, 0x800302AC, 0x800302C4,
             0x800302C8, 0x800302D8, 0x800302EC, 0x800302F8, 0x80030300, 0x80030310, 0x80030314, 0x80030358,
             0x8003035C, 0x80030380, 0x8003038C, 0x800303B0, 0x800303C4, 0x800303D0, 0x800303E4, 0x80030408,
             0x80030410, 0x80030434, 0x80030440, 0x80030448, 0x80030450, 0x80030458, 0x80030468, 0x80030474,
             0x8003047C, 0x8003048C, 0x80030490, 0x8003049C, 0x800304A8, 0x800304BC, 0x800304EC, 0x800304F0,
             0x80030534, 0x80030554, 0x80030568, 0x80030584, 0x80030588, 0x800305C0, 0x800305CC, 0x800305D4,
             0x800305EC, 0x800305F0, 0x800305F4, 0x80030600, 0x80030610, 0x80030620, 0x8003062C, 0x80030634,
             0x80030640, 0x8003064C, 0x80030654, 0x800306AC, 0x800306C4, 0x800306D8, 0x800306FC, 0x80030710,
             0x80030724, 0x80030738, 0x80030740, 0x80030748, 0x80030750, 0x80030754, 0x8003075C, 0x80030764,
             0x80030770, 0x80030778, 0x80030780, 0x80030788, 0x80030798, 0x8003079C, 0x800307D0, 0x800307D8,
             0x80030818, 0x80030820, 0x80030874, 0x8003088C, 0x800308A8, 0x800308BC, 0x800308D0, 0x800308E0,
             0x800308F0, 0x8003096C, 0x80030978, 0x80030980, 0x80030988, 0x80030994, 0x800309A0, 0x800309A8,
             0x800309B0, 0x800309BC, 0x800309C8, 0x800309D0, 0x800309D8, 0x800309E0, 0x800309E8, 0x800309F0,
             0x800309F4, 0x800309FC, 0x80030A04, 0x80030A0C, 0x80030A10, 0x80030A18, 0x80030A20, 0x80030A28,
             0x80030A30, 0x80030A3C, 0x80030A48, 0x80030A54, 0x80030A60, 0x80030A6C, 0x80030A78, 0x80030A90,
             0x80030AD8, 0x80030AE8, 0x80030AFC, 0x80030B14, 0x80030B1C, 0x80030B24, 0x80030B28, 0x80030B38,
             0x80030B40, 0x80030B48, 0x80030B50, 0x80030B9C, 0x80030BA4, 0x80030BD4, 0x80030BDC, 0x80030BE4,
             0x80030BF0, 0x80030BF8, 0x80030C08, 0x80030C10, 0x80030C24, 0x80030C30, 0x80030C38, 0x80030C44,
             0x80030C50, 0x80030C58)
{
    ROUTINE_BEGIN
        // Start-up: the frame, the start text.
        k.run(1);
        r[SP] -= 208;
        k.store32(r[SP] + 204, r[RA]);
        k.store32(r[SP] + 200, r[FP]);
        k.store32(r[SP] + 196, r[S7]);
        k.store32(r[SP] + 192, r[S6]);
        k.store32(r[SP] + 188, r[S5]);
        k.store32(r[SP] + 184, r[S4]);
        k.store32(r[SP] + 180, r[S3]);
        k.store32(r[SP] + 176, r[S2]);
        k.store32(r[SP] + 172, r[S1]);
        k.store32(r[SP] + 168, r[S0]);
        k.run(1);
        r[A0] = kStartText;
        SHELL_FILL();
        CALL(kPrintfStub, 0x8003009C);
    RESUME(0x8003009C)  // critical section, the field rate, the cosine table
        k.run(1);
        r[A0] = 1;
        SYSCALL();
        k.store32(r[SP] + 160, r[V0]);
        r[T0] = static_cast<u32>(static_cast<i32>(static_cast<int8_t>(k.load8s(kRegionByte))));
        k.run(2);
        r[S1] = r[T0] == 'E' ? 1 : 0;
        r[S0] = r[S1] != 0 ? 50 : 60;
        k.store32(kFps, r[S0]);
        SHELL_FILL();
        CALL(kBuildCosTable, 0x800300C8);
    RESUME(0x800300C8)
        SHELL_FILL();
    RESUME(0x800300CC)
        SHELL_FILL();
    RESUME(0x800300D8)  // the default track speed, a quarter second
        k.run(1);
        r[T0] = 0x04000000;
        k.divu(T0, S0);
        k.mflo(T1);
        k.store32(kTrackSpeed, r[T1]);
    RESUME(0x800300E8)
        SHELL_FILL();
    RESUME(0x800300EC)  // all three colours black, then preset 0
        k.store16(kDarkColour, 0);
        k.store8(kDarkColour + 2, 0);
        r[T0] = k.load32(kDarkColour);
        k.store32(kLightColour, r[T0]);
        k.store32(kBackgroundColour, r[T0]);
        k.run(1);
        r[A0] = 0;
        SHELL_FILL();
        CALL(kTrackPreset, 0x8003012C);
    RESUME(0x8003012C)
        k.run(1);
        r[A0] = r[S1];
        SHELL_FILL();
        CALL(kGpuInit, 0x80030134);
    RESUME(0x80030134)
        SHELL_FILL();
        CALL(kSndStart, 0x8003013C);
    RESUME(0x8003013C)
        SHELL_FILL();
        CALL(kCdStart, 0x80030144);
    RESUME(0x80030144)  // display on
        k.store32(kGp1, 0x03000000);
        SHELL_FILL();

    // ---- The frame loop ----
    RESUME(0x80030168)  // an end step when the end is requested and a second has passed
        r[T0] = k.load32(kEndRequested);
        r[T1] = k.load32(kOneSecond);
        SHELL_FILL();
        if (r[T0] == 0 || r[T1] == 0)
            GOTO(0x80030220);
    RESUME(0x80030180)
        r[S3] = k.load32(kEndSteps);
        k.run(1);
        k.store32(kEndSteps, r[S3] + 1);
        SHELL_FILL();
        if (r[S3] != 0)
            GOTO(0x800301A8);
    RESUME(0x80030190)  // the first: preset 1, and the cube spins up
        k.run(1);
        r[A0] = 1;
        k.store32(kAcceleration2, kSpinUp);
        k.store32(kAcceleration1, kSpinUp);
        k.store32(kAcceleration0, kSpinUp);
        SHELL_FILL();
        CALL(kTrackPreset, 0x800301A8);
    RESUME(0x800301A8)
        SHELL_FILL();
        if (r[S3] != r[S0])
            GOTO(0x800301D4);
    RESUME(0x800301B0)  // one second on: the cue off, preset 3
        SHELL_FILL();
        CALL(kSndCueOff, 0x800301CC);
    RESUME(0x800301CC)
        r[A0] = 3;
        SHELL_FILL();
        CALL(kTrackPreset, 0x800301D0);
    RESUME(0x800301D0)
        SHELL_FILL();
    RESUME(0x800301D4)  // two seconds on: preset 4
        SHELL_FILL();
        if (r[S3] != 2 * r[S0])
            GOTO(0x800301F8);
    RESUME(0x800301E8)
        k.run(1);
        r[A0] = 4;
        SHELL_FILL();
        CALL(kTrackPreset, 0x800301F8);
    RESUME(0x800301F8)  // four seconds on: the end
        SHELL_FILL();
        if (r[S3] != 4 * r[S0])
            GOTO(0x80030220);
    RESUME(0x8003020C)
        SHELL_FILL();
        CALL(kSndStop, 0x80030210);
    RESUME(0x80030210)
        r[V0] = k.load32(r[SP] + 160);
        if (r[V0] == 0) {
            k.run(1);
            r[A0] = 2;
            SYSCALL();
        } else {
            k.run(2);
        }
        SHELL_FILL();
        GOTO(0x80030228);
    RESUME(0x80030220)  // the tracks: s2 = record, s3 = records left
        k.run(2);
        r[S2] = kTrackTable;
        r[S3] = 7;
        SHELL_FILL();
        GOTO(0x80030260);
    RESUME(0x80030228)  // the registers back, 0 to the boot code
        r[RA] = k.load32(r[SP] + 204);
        r[FP] = k.load32(r[SP] + 200);
        r[S7] = k.load32(r[SP] + 196);
        r[S6] = k.load32(r[SP] + 192);
        r[S5] = k.load32(r[SP] + 188);
        r[S4] = k.load32(r[SP] + 184);
        r[S3] = k.load32(r[SP] + 180);
        r[S2] = k.load32(r[SP] + 176);
        r[S1] = k.load32(r[SP] + 172);
        r[S0] = k.load32(r[SP] + 168);
        k.run(2);
        r[SP] += 208;
        r[V0] = 0;
        SHELL_FILL();
        RETURN();

    RESUME(0x80030260)  // a record: s4 = t, s5 = kind, s6 = 1.0 - t
        r[T0] = k.load32(r[S2] + 16);
        SHELL_FILL();
        if (r[T0] == 0)
            GOTO(0x800303B0);
    RESUME(0x80030278)
        r[S4] = k.load32(r[S2] + 12);
    RESUME(0x8003027C)
        SHELL_FILL();
    RESUME(0x80030280)
        if (at_end(r[S4]))
            k.store32(r[S2] + 16, 0);
        else
            k.run(1);
        k.run(1);
        r[S6] = kOne - r[S4];
        SHELL_FILL();
    RESUME(0x8003028C)
        r[S5] = k.load32(r[S2] + 20);
        SHELL_FILL();
        if (r[S5] == 2)
            GOTO(0x80030314);
    RESUME(0x800302A4)
        SHELL_FILL();
        if (r[S5] == 3)
            GOTO(0x8003035C);
    RESUME(0x800302AC)
        SHELL_FILL();
        if (r[S5] > 1)
            GOTO(0x8003038C);
    RESUME(0x800302C4)  // kinds 0 and 1: 256 steps
        r[T0] = k.load32(r[S2]);
    RESUME(0x800302C8)
        r[T1] = k.load32(r[S2] + 4);
        k.run(1);
        r[T2] = sra(r[S4], 16);
        SHELL_FILL();
    RESUME(0x800302D8)
        k.run(1);
        r[T3] = mul_lo(k, r[T0], 256 - r[T2]);
        SHELL_FILL();
    RESUME(0x800302EC)
        mul_lo(k, r[T1], r[T2]);
        k.run(1);
        r[T3] += r[T8];
    RESUME(0x800302F8)
        k.run(1);
        r[T3] >>= 8;
        r[T4] = k.load32(r[S2] + 8);
    RESUME(0x80030300)
        k.store32(r[T4], r[T3]);
        SHELL_FILL();
    RESUME(0x80030310)
        SHELL_FILL();
        GOTO(0x8003038C);
    RESUME(0x80030314)  // kind 2: 8.24
        r[T0] = k.load32(r[S2]);
        r[T1] = k.load32(r[S2] + 4);
        r[T3] = fx(k, r[S6], r[T0]);
        fx(k, r[S4], r[T1]);
        k.run(1);
        r[T3] += r[T8];
        r[T4] = k.load32(r[S2] + 8);
        k.store32(r[T4], r[T3]);
        SHELL_FILL();
    RESUME(0x80030358)
        SHELL_FILL();
        GOTO(0x8003038C);
    RESUME(0x8003035C)  // kind 3: a colour through the blend
        r[A0] = k.load32(r[S2] + 8);
        r[A1] = k.load8u(r[S2]);
        r[A2] = k.load8u(r[S2] + 1);
        r[A3] = k.load8u(r[S2] + 2);
        r[T0] = k.load8u(r[S2] + 4);
        r[T1] = k.load8u(r[S2] + 5);
        r[T2] = k.load8u(r[S2] + 6);
        k.run(1);
        r[T3] = sra(r[S4], 16);
        k.store32(r[SP] + 28, r[T3]);
    RESUME(0x80030380)
        k.store32(r[SP] + 16, r[T0]);
        k.store32(r[SP] + 20, r[T1]);
        k.store32(r[SP] + 24, r[T2]);
        CALL(kLerpRgb, 0x8003038C);
    RESUME(0x8003038C)  // t moves on by the speed read again, clamped at 1.0
        r[T0] = k.load32(r[S2] + 16);
        k.run(3);
        r[T1] = r[S4] + r[T0];
        if (static_cast<i32>(r[T1]) >= static_cast<i32>(kOne + 1))
            r[T1] = kOne;
        k.store32(r[S2] + 12, r[T1]);
        SHELL_FILL();
    RESUME(0x800303B0)
        k.run(2);
        r[S2] += 24;
        r[S3] -= 1;
        SHELL_FILL();
        if (r[S3] != 0)
            GOTO(0x80030260);

    RESUME(0x800303C4)  // the frame counter: s6 = c
        r[S6] = k.load32(kFrameCounter);
        k.store32(kFrameCounter, r[S6] + 1);
        SHELL_FILL();
    RESUME(0x800303D0)
        if (r[S6] == r[S0])
            k.store32(kOneSecond, 1);
        else
            k.run(1);
        SHELL_FILL();
    RESUME(0x800303E4)  // an outline flash every five seconds
        k.run(2);
        r[T0] = r[S6] + 4 * r[S0];
        r[T1] = 5 * r[S0];
        k.divu(T0, T1);
        k.mfhi(T2);
        SHELL_FILL();
        if (r[T2] != 1)
            GOTO(0x80030440);
    RESUME(0x80030408)
        k.store32(kOutlineFrames, 0);
        SHELL_FILL();
    RESUME(0x80030410)
        k.run(2);
        r[A0] = kProjected;
        r[A1] = 8;
        SHELL_FILL();
        CALL(kConvexHull, 0x80030434);
    RESUME(0x80030434)
        k.store32(kOutlineCount, r[V0]);
        SHELL_FILL();
        CALL(kSndCueRefresh, 0x80030440);

    RESUME(0x80030440)  // the cube's matrix
        r[T0] = k.load32(kOneSecond);
        SHELL_FILL();
        if (r[T0] != 0)
            GOTO(0x800304BC);
    RESUME(0x80030448)  // the first second: s4 = t
        k.run(1);
        r[T0] = r[S6] << 24;
        k.divu(T0, S0);
    RESUME(0x80030450)
        k.mflo(S4);
        k.run(1);
        r[T0] = r[S6] << 8;
    RESUME(0x80030458)
        k.divu(T0, S0);
        k.mflo(T1);
        k.run(2);
        r[A1] = 2048 - ((3 * r[T1]) & 0x00FFFFFF);
    RESUME(0x80030468)
        k.run(2);
        r[A0] = r[SP] + 96;
        r[A2] = 2;
        SHELL_FILL();
        CALL(kRotMatrix, 0x80030474);
    RESUME(0x80030474)
        k.run(1);
        r[T8] = kOne - r[S4];
        r[T9] = 0x01947AE1;
        k.mult(T8, T9);
    RESUME(0x8003047C)
        k.mflo(T8);
        k.mfhi(T9);
        k.srl(T8, T8, 24);
        k.sll(T9, T9, 8);
    RESUME(0x8003048C)
        k.addu(T8, T8, T9);
    RESUME(0x80030490)
        k.run(2);
        r[A1] = r[S4] + r[T8];
        r[A0] = r[SP] + 96;
        SHELL_FILL();
        CALL(kMatScale, 0x8003049C);
    RESUME(0x8003049C)
        SHELL_FILL();
    RESUME(0x800304A8)
        SHELL_FILL();
        GOTO(0x800306D8);
    RESUME(0x800304BC)  // later: about axis 2, then 0, then 1, then the scale
        r[T0] = k.load32(kAngle2);
        k.run(3);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 96;
        r[A2] = 2;
        SHELL_FILL();
        CALL(kRotMatrix, 0x800304EC);
    RESUME(0x800304EC)
        SHELL_FILL();
    RESUME(0x800304F0)
        r[T0] = k.load32(kAngle0);
        k.run(3);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 56;
        r[A2] = 0;
        SHELL_FILL();
        CALL(kRotMatrix, 0x80030534);
    RESUME(0x80030534)
        k.run(3);
        r[A0] = r[SP] + 96;
        r[A1] = r[SP] + 56;
        r[A2] = r[SP] + 96;
        SHELL_FILL();
        CALL(kMatMul, 0x80030554);
    RESUME(0x80030554)
        r[T0] = k.load32(kAngle1);
        k.run(3);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 56;
        r[A2] = 1;
        SHELL_FILL();
        CALL(kRotMatrix, 0x80030568);
    RESUME(0x80030568)
        k.run(3);
        r[A0] = r[SP] + 96;
        r[A1] = r[SP] + 56;
        r[A2] = r[SP] + 96;
        SHELL_FILL();
        CALL(kMatMul, 0x80030584);
    RESUME(0x80030584)
        SHELL_FILL();
    RESUME(0x80030588)
        r[A1] = k.load32(kCubeScale);
        k.run(1);
        r[A0] = r[SP] + 96;
        SHELL_FILL();
        CALL(kMatScale, 0x800305C0);
    RESUME(0x800305C0)  // the motion, from the values before the update
        r[T0] = k.load32(kVelocity0);
        r[T1] = k.load32(kAcceleration0);
        k.run(1);
        r[T2] = r[T0] + r[T1];
    RESUME(0x800305CC)
        k.store32(kVelocity0, r[T2]);
        r[T3] = k.load32(kAngle0);
    RESUME(0x800305D4)
        k.run(1);
        r[T3] += r[T0];
        k.store32(kAngle0, r[T3]);
        r[T0] = k.load32(kVelocity1);
        r[T1] = k.load32(kAcceleration1);
        k.run(1);
        r[T2] = r[T0] + r[T1];
        k.store32(kVelocity1, r[T2]);
    RESUME(0x800305EC)
        r[T3] = k.load32(kAngle1);
    RESUME(0x800305F0)
        k.run(1);
        r[T3] += r[T0];
    RESUME(0x800305F4)
        k.store32(kAngle1, r[T3]);
        r[T0] = k.load32(kVelocity2);
        r[T1] = k.load32(kAcceleration2);
    RESUME(0x80030600)
        k.run(1);
        r[T2] = r[T0] + r[T1];
        k.store32(kVelocity2, r[T2]);
        r[T3] = k.load32(kAngle2);
        k.run(1);
        r[T3] += r[T0];
    RESUME(0x80030610)
        k.store32(kAngle2, r[T3]);
        SHELL_FILL();
    RESUME(0x80030620)  // each angle back into one turn
        r[T0] = k.load32(kAngle0);
        SHELL_FILL();
    RESUME(0x8003062C)
        k.run(2);
        if (at_end(r[T0])) {
            r[T0] -= kOne;
            GOTO(0x8003062C);
        }
    RESUME(0x80030634)
        k.run(3);
        if (static_cast<i32>(r[T0]) < 0) {
            r[T0] += kOne;
            GOTO(0x80030634);
        }
    RESUME(0x80030640)
        k.store32(kAngle0, r[T0]);
        r[T0] = k.load32(kAngle1);
        SHELL_FILL();
    RESUME(0x8003064C)
        k.run(2);
        if (at_end(r[T0])) {
            r[T0] -= kOne;
            GOTO(0x8003064C);
        }
    RESUME(0x80030654)
        if (static_cast<i32>(r[T0]) < 0) {
            k.run(22);
            r[T0] += kOne;
            GOTO(0x80030654);
        }
        k.store32(kAngle1, r[T0]);
        r[T0] = k.load32(kAngle2);
        SHELL_FILL();
    RESUME(0x800306AC)
        k.run(6);
        if (at_end(r[T0])) {
            r[T0] -= kOne;
            GOTO(0x800306AC);
        }
    RESUME(0x800306C4)
        if (static_cast<i32>(r[T0]) < 0) {
            k.run(5);
            r[T0] += kOne;
            GOTO(0x800306C4);
        }
        k.store32(kAngle2, r[T0]);
        SHELL_FILL();

    RESUME(0x800306D8)  // the corners: s2 = corner, s3 = i, s4/s5 = the projected point
        k.run(2);
        r[S2] = kCubeCorners;
        r[S3] = 0;
        SHELL_FILL();
    RESUME(0x800306FC)
        k.run(3);
        r[A0] = r[SP] + 96;
        r[A1] = r[S2];
        r[A2] = r[SP] + 32;
        SHELL_FILL();
        CALL(kMatVec, 0x80030710);
    RESUME(0x80030710)
        r[T0] = k.load32(kOneSecond);
        SHELL_FILL();
        if (r[T0] == 0)
            GOTO(0x800307D0);
    RESUME(0x80030724)  // perspective: 12 / (13 - z)
        r[T0] = k.load32(r[SP] + 40);
        k.run(3);
        r[A0] = 0x0C000000;
        r[A1] = 0x0D000000 - r[T0];
        SHELL_FILL();
        CALL(kFixDiv, 0x80030738);
    RESUME(0x80030738)
        r[T0] = k.load32(r[SP] + 32);
        k.mult(V0, T0);
    RESUME(0x80030740)
        k.mflo(T8);
        k.mfhi(T9);
    RESUME(0x80030748)
        k.srl(T8, T8, 24);
        k.sll(T9, T9, 8);
    RESUME(0x80030750)
        k.addu(T8, T8, T9);
    RESUME(0x80030754)
        k.run(1);
        r[S4] = r[T8];
        r[T0] = k.load32(r[SP] + 36);
    RESUME(0x8003075C)
        k.mult(V0, T0);
        k.mflo(T8);
    RESUME(0x80030764)
        k.mfhi(T9);
        k.srl(T8, T8, 24);
        k.sll(T9, T9, 8);
    RESUME(0x80030770)
        k.addu(T8, T8, T9);
        k.run(1);
        r[S5] = r[T8];
    RESUME(0x80030778)
        SHELL_FILL();
        GOTO(0x800307D8);
    RESUME(0x80030780)
        SHELL_FILL();
    RESUME(0x80030788)
        SHELL_FILL();
    RESUME(0x80030798)
        SHELL_FILL();
    RESUME(0x8003079C)
        SHELL_FILL();
    RESUME(0x800307D0)  // the first second: no perspective
        r[S4] = k.load32(r[SP] + 32);
        r[S5] = k.load32(r[SP] + 36);
    RESUME(0x800307D8)
        k.store32(kProjected + 8 * r[S3], r[S4]);
        k.store32(kProjected + 8 * r[S3] + 4, r[S5]);
        k.run(2);
        r[S3] += 1;
        r[S2] += 12;
        SHELL_FILL();
        if (r[S3] < 8)
            GOTO(0x800306FC);
    RESUME(0x80030818)  // the face lights
        r[T0] = k.load32(kOneSecond);
        SHELL_FILL();
        if (r[T0] != 0)
            GOTO(0x80030874);
    RESUME(0x80030820)  // the first second: face 0 alone, fully lit
        k.store32(kFaceLights, kOne);
#pragma GCC unroll 8
        for (u32 f = 1; f < 6; ++f)
            k.store32(kFaceLights + 4 * f, 0xFF000000);
        SHELL_FILL();
        GOTO(0x800308BC);
    RESUME(0x80030874)  // s2 = normal, s3 = face
        k.run(2);
        r[S3] = 0;
        r[S2] = kFaceNormals;
        SHELL_FILL();
    RESUME(0x8003088C)
        k.run(2);
        r[A0] = r[SP] + 96;
        r[A1] = r[S2];
        SHELL_FILL();
        CALL(kMatVecZ, 0x800308A8);
    RESUME(0x800308A8)
        k.store32(kFaceLights + 4 * r[S3], r[V0]);
        k.run(2);
        r[S3] += 1;
        r[S2] += 12;
        SHELL_FILL();
        if (r[S3] < 6)
            GOTO(0x8003088C);

    RESUME(0x800308BC)  // the drive: s7 = gave up, fp = found
        k.run(1);
        r[A0] = r[S0];
        SHELL_FILL();
        CALL(kCdPoll, 0x800308D0);
    RESUME(0x800308D0)
        SHELL_FILL();
        CALL(kCdGaveUp, 0x800308E0);
    RESUME(0x800308E0)
        k.run(1);
        r[S7] = r[V0];
        SHELL_FILL();
        CALL(kCdFound, 0x800308F0);
    RESUME(0x800308F0)  // the decisions: s4 = no-disc flag, s5 = disc seen
        k.run(1);
        r[FP] = r[V0];
        r[S4] = k.load32(kNoDisc);
        r[S5] = k.load32(kDiscSeen);
        SHELL_FILL();
        if (r[S7] == 0)
            GOTO(0x80030994);
    RESUME(0x8003096C)
        SHELL_FILL();
        if (r[S4] != 0)
            GOTO(0x80030988);
    RESUME(0x80030978)  // the drive gave up: the no-disc presentation
        k.store32(kNoDisc, 1);
        SHELL_FILL();
        CALL(kSndCueStop, 0x80030980);
    RESUME(0x80030980)
        k.run(1);
        r[A0] = 2;
        SHELL_FILL();
        CALL(kTrackPreset, 0x80030988);
    RESUME(0x80030988)  // s4 = 0: the no-disc presentation has just begun
        if (r[S4] == 0)
            k.store32(kExpansion2Word, kExpansionItem);
        else
            k.run(1);
        SHELL_FILL();
        if (r[S4] == 0 || r[FP] == 0)
            GOTO(0x800309E8);
    RESUME(0x80030994)
        SHELL_FILL();
        if (r[FP] == 0)
            GOTO(0x800309D0);
    RESUME(0x800309A0)
        SHELL_FILL();
        if (r[S5] != 0)
            GOTO(0x800309C8);
    RESUME(0x800309A8)  // found for the first time
        k.store32(kDiscSeen, 1);
        SHELL_FILL();
        CALL(kCdState15, 0x800309B0);
    RESUME(0x800309B0)
        k.run(1);
        r[A0] = kFoundText;
        SHELL_FILL();
        if (r[V0] != 0)
            GOTO(0x800309E8);
    RESUME(0x800309BC)
        SHELL_FILL();
        CALL(kPrintfStub, 0x800309C8);
    RESUME(0x800309C8)  // s5 = 0: the text is out, the end is requested
        if (r[S5] == 0)
            k.store32(kEndRequested, 1);
        else
            k.run(1);
        SHELL_FILL();
        if (r[S5] == 0 || r[S7] != 0)
            GOTO(0x800309E8);
    RESUME(0x800309D0)  // back from the no-disc presentation
        SHELL_FILL();
        if (r[S4] != 1)
            GOTO(0x800309E8);
    RESUME(0x800309D8)
        k.store32(kNoDisc, 0);
        SHELL_FILL();
        CALL(kSndCueOn, 0x800309E0);
    RESUME(0x800309E0)
        k.run(1);
        r[A0] = 0;
        SHELL_FILL();
        CALL(kTrackPreset, 0x800309E8);

    RESUME(0x800309E8)  // the field, then the screen cleared
        k.run(2);
        r[A0] = 1;
        r[A1] = kFieldPoll;
        CALL(kWaitField, 0x800309F0);
    RESUME(0x800309F0)
        r[A1] = k.load32(kBackgroundColour);
    RESUME(0x800309F4)
        k.run(1);
        r[A0] = 0;
        SHELL_FILL();
        CALL(kFillFrame, 0x800309FC);

    RESUME(0x800309FC)  // the outline: s4 = corners, s5 = u
        r[S4] = k.load32(kOutlineCount);
        SHELL_FILL();
        if (r[S4] == 0)
            GOTO(0x80030B50);
    RESUME(0x80030A04)
        r[S5] = k.load32(kOutlineFrames);
        k.store32(kOutlineFrames, r[S5] + 1);
    RESUME(0x80030A0C)
        k.run(1);
        r[T0] = (3 * r[S5]) << 8;
        r[T1] = 2 * r[S0];
    RESUME(0x80030A10)
        k.divu(T0, T1);
        k.mflo(T2);
    RESUME(0x80030A18)  // from the light colour to the background's
        k.store32(r[SP] + 28, r[T2]);
        r[A1] = k.load8u(kLightColour);
    RESUME(0x80030A20)
        r[A2] = k.load8u(kLightColour + 1);
        r[A3] = k.load8u(kLightColour + 2);
    RESUME(0x80030A28)
        r[T0] = k.load8u(kBackgroundColour);
        r[T1] = k.load8u(kBackgroundColour + 1);
    RESUME(0x80030A30)
        r[T2] = k.load8u(kBackgroundColour + 2);
        k.store32(r[SP] + 16, r[T0]);
        k.store32(r[SP] + 20, r[T1]);
    RESUME(0x80030A3C)
        k.store32(r[SP] + 24, r[T2]);
        k.run(1);
        r[A0] = r[SP] + 44;
        SHELL_FILL();
        CALL(kLerpRgb, 0x80030A48);
    RESUME(0x80030A48)
        r[V0] = k.load32(kGp1);
        k.run(2);
        if ((r[V0] & kGpuReady) == 0)
            GOTO(0x80030A48);
    RESUME(0x80030A54)
        r[T0] = k.load8u(r[SP] + 44);
        r[T1] = k.load8u(r[SP] + 45);
        r[T2] = k.load8u(r[SP] + 46);
    RESUME(0x80030A60)  // a single-colour poly-line
        k.run(2);
        k.store32(kGp0, 0x48000000 | r[T2] << 16 | r[T1] << 8 | r[T0]);
    RESUME(0x80030A6C)  // s6 = the scale, 1 + 0.75 of the way
        k.run(2);
        r[T0] = (3 * r[S5]) << 24;
        r[T1] = 2 * r[S0];
        k.divu(T0, T1);
    RESUME(0x80030A78)
        k.mflo(S6);
        r[T8] = r[S6];
        r[T9] = 0x01C00000;
        k.mult(T8, T9);
        k.mflo(T8);
        k.mfhi(T9);
        k.run(2);
        r[S6] = (kOne - r[S6]) + fx_halves(r);
    RESUME(0x80030A90)  // s2 = the scaled point, s3 = the corner, s7 = i
        k.run(3);
        r[S2] = r[SP] + 48;
        r[S3] = kOutline;
        r[S7] = 0;
        SHELL_FILL();
    RESUME(0x80030AD8)
        r[T0] = k.load32(r[S3]);
        k.mult(S6, T0);
        k.mflo(T8);
        k.mfhi(T9);
    RESUME(0x80030AE8)
        k.run(1);
        r[T8] = fx_halves(r);
        k.store32(r[S2], r[T8]);
        r[T0] = k.load32(r[S3] + 4);
        k.mult(S6, T0);
        k.mflo(T8);
    RESUME(0x80030AFC)
        k.mfhi(T9);
        k.run(1);
        r[T8] = fx_halves(r);
        k.store32(r[S2] + 4, r[T8]);
        k.run(1);
        r[A0] = r[S2];
        SHELL_FILL();
    RESUME(0x80030B14)
        SHELL_FILL();
        CALL(kGpuVertex, 0x80030B1C);
    RESUME(0x80030B1C)
        k.run(2);
        r[S7] += 1;
        r[S2] += 8;
        r[S3] += 8;
        SHELL_FILL();
        if (r[S7] < r[S4])
            GOTO(0x80030AD8);
    RESUME(0x80030B24)  // closed on the first point
        k.run(1);
        r[A0] = r[SP] + 48;
        CALL(kGpuVertex, 0x80030B28);
    RESUME(0x80030B28)
        k.store32(kGp0, 0x50005000);
        if (r[S5] >= 40)
            k.store32(kOutlineCount, 0);
        else
            k.run(1);
        SHELL_FILL();
    RESUME(0x80030B38)
        SHELL_FILL();
    RESUME(0x80030B40)
        SHELL_FILL();
    RESUME(0x80030B48)
        SHELL_FILL();

    RESUME(0x80030B50)  // the lit faces: s4 = count, s3 = i; s5 = pass, s6 = j in the sort
        r[S4] = 0;
#pragma GCC unroll 8
        for (u32 f = 0; f < 6; ++f) {
            r[T0] = k.load32(kFaceLights + 4 * f);
            if (static_cast<i32>(r[T0]) > 0) {
                k.store32(r[SP] + 136 + 4 * r[S4], f);
                r[S4] += 1;
            } else {
                k.run(1);
            }
        }
        k.run(1);
        r[S3] = 0;
        r[S5] = 0;
        r[S6] = 0;
        SHELL_FILL();
    RESUME(0x80030B9C)
        SHELL_FILL();
        if (r[S4] < 2)
            GOTO(0x80030BDC);
    RESUME(0x80030BA4)  // the brighter of two neighbours after the other
    {
        const u32 at = r[SP] + 136 + 4 * r[S6];
        r[T0] = k.load32(at);
        r[T1] = k.load32(at + 4);
        r[T2] = k.load32(kFaceLights + 4 * r[T0]);
        r[T3] = k.load32(kFaceLights + 4 * r[T1]);
        k.run(2);
        if (static_cast<i32>(r[T3]) < static_cast<i32>(r[T2])) {
            k.store32(at, r[T1]);
            k.store32(at + 4, r[T0]);
        } else {
            k.run(2);
        }
        k.run(1);
        r[S6] += 1;
        SHELL_FILL();
        if (r[S6] < r[S4] - 1 - r[S5])
            GOTO(0x80030BA4);
    }
    RESUME(0x80030BD4)
        k.run(2);
        r[S5] += 1;
        r[S6] = 0;
        if (r[S5] < r[S4] - 1)
            GOTO(0x80030BA4);
    RESUME(0x80030BDC)  // a face: s5 = its number
        SHELL_FILL();
        if (r[S3] >= r[S4])
            GOTO(0x80030168);
    RESUME(0x80030BE4)
        r[S5] = k.load32(r[SP] + 136 + 4 * r[S3]);
        r[T0] = k.load32(kFaceLights + 4 * r[S5]);
        r[A1] = k.load8u(kDarkColour);
    RESUME(0x80030BF0)  // from the dark colour to the light one by the light
        k.store32(r[SP] + 28, sra(r[T0], 16));
        r[A2] = k.load8u(kDarkColour + 1);
    RESUME(0x80030BF8)
        r[A3] = k.load8u(kDarkColour + 2);
        r[T0] = k.load8u(kLightColour);
        r[T1] = k.load8u(kLightColour + 1);
        r[T2] = k.load8u(kLightColour + 2);
    RESUME(0x80030C08)
        k.store32(r[SP] + 16, r[T0]);
        k.store32(r[SP] + 20, r[T1]);
    RESUME(0x80030C10)
        k.store32(r[SP] + 24, r[T2]);
        k.run(1);
        r[A0] = r[SP] + 44;
        SHELL_FILL();
        CALL(kLerpRgb, 0x80030C24);
    RESUME(0x80030C24)
        r[V0] = k.load32(kGp1);
        k.run(2);
        if ((r[V0] & kGpuReady) == 0)
            GOTO(0x80030C24);
    RESUME(0x80030C30)
        r[T0] = k.load8u(r[SP] + 44);
        r[T1] = k.load8u(r[SP] + 45);
    RESUME(0x80030C38)  // a flat four-corner polygon; s6 = the corner sent
        r[T2] = k.load8u(r[SP] + 46);
        k.store32(kGp0, 0x28000000 | r[T2] << 16 | r[T1] << 8 | r[T0]);
        k.run(1);
        r[S6] = 0;
    RESUME(0x80030C44)
    {
        // c0, c1, c3, c2: the corners in strip order
        const u32 slot = (r[S6] ^ (r[S6] >> 1)) & 3;
        r[T0] = k.load32(kFaceCorners + 16 * r[S5] + 4 * slot);
        k.run(2);
        r[A0] = kProjected + 8 * r[T0];
        CALL(kGpuVertex, 0x80030C50);
    }
    RESUME(0x80030C50)
        k.run(2);
        r[S6] += 1;
        if (r[S6] < 4)
            GOTO(0x80030C44);
    RESUME(0x80030C58)
        k.run(2);
        r[S3] += 1;
        GOTO(0x80030BDC);
    ROUTINE_END
}
