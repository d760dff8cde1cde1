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

// One pass of the loops that wrap an angle into one turn: a turn off while it is 1.0 or
// more, a turn on while it is negative; false when the angle is in range.
inline bool turn_down(u32& a)
{
    if (!at_end(a))
        return false;
    a -= kOne;
    return true;
}
inline bool turn_up(u32& a)
{
    if (static_cast<i32>(a) >= 0)
        return false;
    a += kOne;
    return true;
}

// fx from the halves the multiplier left in T8 (low) and T9 (high).
inline u32 fx_halves(const u32* r)
{
    return (r[T8] >> 24) + (r[T9] << 8);
}

} // namespace

// Two host functions: the start-up, the end steps, the tracks and the cube's rotations; then,
// from the return of the matrix scale on (0x800305C0, where the body leaves for the call
// anyway), the motion, the corners, the drive, the field wait and the drawing.
BIOS_ROUTINE_PARTS(VireZAZI, 1FC0A564, 767,
                   0x8003009C, 0x800300C8, 0x800300CC, 0x800300D8, 0x800300E8, 0x800300EC, 0x8003012C, 0x80030134,
                   0x8003013C, 0x80030144, 0x80030168, 0x80030180, 0x80030190, 0x800301A8, 0x800301B0, 0x800301CC,
                   0x800301D0, 0x800301D4, 0x800301E8, 0x800301F8, 0x8003020C, 0x80030210, 0x80030220, 0x80030228,
                   0x80030260, 0x80030278, 0x8003027C, 0x80030280, 0x8003028C, 0x800302A4, 0x800302AC, 0x800302C4,
                   0x800302C8, 0x800302D8, 0x800302EC, 0x800302F8, 0x80030300, 0x80030310, 0x80030314, 0x80030358,
                   0x8003035C, 0x80030380, 0x8003038C, 0x800303B0, 0x800303C4, 0x800303D0, 0x800303E4, 0x80030408,
                   0x80030410, 0x80030434, 0x80030440, 0x80030448, 0x80030450, 0x80030458, 0x80030468, 0x80030474,
                   0x8003047C, 0x8003048C, 0x80030490, 0x8003049C, 0x800304A8, 0x800304BC, 0x800304EC, 0x800304F0,
                   0x80030534, 0x80030554, 0x80030568, 0x80030584, 0x80030588, part_at(0x800305C0), 0x800305CC, 0x800305D4,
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
        RUN(1);
        r[SP] -= 208;
        STORE32(r[SP] + 204, r[RA]);
        STORE32(r[SP] + 200, r[FP]);
        STORE32(r[SP] + 196, r[S7]);
        STORE32(r[SP] + 192, r[S6]);
        STORE32(r[SP] + 188, r[S5]);
        STORE32(r[SP] + 184, r[S4]);
        STORE32(r[SP] + 180, r[S3]);
        STORE32(r[SP] + 176, r[S2]);
        STORE32(r[SP] + 172, r[S1]);
        STORE32(r[SP] + 168, r[S0]);
        RUN(3);
        r[A0] = kStartText;
        CALL(kPrintfStub, 0x8003009C);
    RESUME(0x8003009C)  // critical section, the field rate, the cosine table
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        STORE32(r[SP] + 160, r[V0]);
        r[T0] = static_cast<u32>(static_cast<i32>(static_cast<int8_t>(LOAD8S(kRegionByte))));
        RUN(2);
        r[S1] = r[T0] == 'E' ? 1 : 0;
        r[S0] = r[S1] != 0 ? 50 : 60;
        STORE32(kFps, r[S0]);
        RUN(4);
        CALL(kBuildCosTable, 0x800300C8);
    RESUME(0x800300C8)
        RUN(1);
    RESUME(0x800300CC)
        RUN(3);
    RESUME(0x800300D8)  // the default track speed, a quarter second
        RUN(1);
        r[T0] = 0x04000000;
        OP(divu, T0, S0);
        OP(mflo, T1);
        STORE32(kTrackSpeed, r[T1]);
    RESUME(0x800300E8)
        RUN(1);
    RESUME(0x800300EC)  // all three colours black, then preset 0
        STORE16(kDarkColour, 0);
        STORE8(kDarkColour + 2, 0);
        r[T0] = LOAD32(kDarkColour);
        STORE32(kLightColour, r[T0]);
        STORE32(kBackgroundColour, r[T0]);
        RUN(11);
        r[A0] = 0;
        CALL(kTrackPreset, 0x8003012C);
    RESUME(0x8003012C)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuInit, 0x80030134);
    RESUME(0x80030134)
        RUN(2);
        CALL(kSndStart, 0x8003013C);
    RESUME(0x8003013C)
        RUN(2);
        CALL(kCdStart, 0x80030144);
    RESUME(0x80030144)  // display on
        STORE32(kGp1, 0x03000000);
        RUN(8);

    // ---- The frame loop ----
    RESUME(0x80030168)  // an end step when the end is requested and a second has passed
        r[T0] = LOAD32(kEndRequested);
        r[T1] = LOAD32(kOneSecond);
        RUN(4);
        GOTO_IF(r[T0] == 0 || r[T1] == 0, 0x80030220);
    RESUME(0x80030180)
        r[S3] = LOAD32(kEndSteps);
        RUN(1);
        STORE32(kEndSteps, r[S3] + 1);
        RUN(1);
        GOTO_IF(r[S3] != 0, 0x800301A8);
    RESUME(0x80030190)  // the first: preset 1, and the cube spins up
        RUN(1);
        r[A0] = 1;
        STORE32(kAcceleration2, kSpinUp);
        STORE32(kAcceleration1, kSpinUp);
        STORE32(kAcceleration0, kSpinUp);
        RUN(2);
        CALL(kTrackPreset, 0x800301A8);
    RESUME(0x800301A8)
        RUN(2);
        GOTO_IF(r[S3] != r[S0], 0x800301D4);
    RESUME(0x800301B0)  // one second on: the cue off, preset 3
        RUN(7);
        CALL(kSndCueOff, 0x800301CC);
    RESUME(0x800301CC)
        r[A0] = 3;
        RUN(1);
        CALL(kTrackPreset, 0x800301D0);
    RESUME(0x800301D0)
        RUN(1);
    RESUME(0x800301D4)  // two seconds on: preset 4
        RUN(5);
        GOTO_IF(r[S3] != 2 * r[S0], 0x800301F8);
    RESUME(0x800301E8)
        RUN(4);
        r[A0] = 4;
        CALL(kTrackPreset, 0x800301F8);
    RESUME(0x800301F8)  // four seconds on: the end
        RUN(5);
        GOTO_IF(r[S3] != 4 * r[S0], 0x80030220);
    RESUME(0x8003020C)
        RUN(1);
        CALL(kSndStop, 0x80030210);
    RESUME(0x80030210)
        r[V0] = LOAD32(r[SP] + 160);
        RUN(1);
        // The critical section is left only where the answer kept at the start is 0.
        if (r[V0] == 0)
            r[A0] = 2;
        SYSCALL_OR_RUN(r[V0] == 0);
        RUN(1);
        GOTO(0x80030228);
    RESUME(0x80030220)  // the tracks: s2 = record, s3 = records left
        RUN(2);
        r[S2] = kTrackTable;
        r[S3] = 7;
        GOTO(0x80030260);
    RESUME(0x80030228)  // the registers back, 0 to the boot code
        r[RA] = LOAD32(r[SP] + 204);
        r[FP] = LOAD32(r[SP] + 200);
        r[S7] = LOAD32(r[SP] + 196);
        r[S6] = LOAD32(r[SP] + 192);
        r[S5] = LOAD32(r[SP] + 188);
        r[S4] = LOAD32(r[SP] + 184);
        r[S3] = LOAD32(r[SP] + 180);
        r[S2] = LOAD32(r[SP] + 176);
        r[S1] = LOAD32(r[SP] + 172);
        r[S0] = LOAD32(r[SP] + 168);
        RUN(4);
        r[SP] += 208;
        r[V0] = 0;
        RETURN();

    RESUME(0x80030260)  // a record: s4 = t, s5 = kind, s6 = 1.0 - t
        r[T0] = LOAD32(r[S2] + 16);
        RUN(5);
        GOTO_IF(r[T0] == 0, 0x800303B0);
    RESUME(0x80030278)
        r[S4] = LOAD32(r[S2] + 12);
    RESUME(0x8003027C)
        RUN(1);
    RESUME(0x80030280)
        STORE32_OR_RUN(at_end(r[S4]), r[S2] + 16, 0);
        RUN(2);
        r[S6] = kOne - r[S4];
    RESUME(0x8003028C)
        r[S5] = LOAD32(r[S2] + 20);
        RUN(5);
        GOTO_IF(r[S5] == 2, 0x80030314);
    RESUME(0x800302A4)
        RUN(2);
        GOTO_IF(r[S5] == 3, 0x8003035C);
    RESUME(0x800302AC)
        RUN(6);
        GOTO_IF(r[S5] > 1, 0x8003038C);
    RESUME(0x800302C4)  // kinds 0 and 1: 256 steps
        r[T0] = LOAD32(r[S2]);
    RESUME(0x800302C8)
        r[T1] = LOAD32(r[S2] + 4);
        RUN(3);
        r[T2] = sra(r[S4], 16);
    RESUME(0x800302D8)
        RUN(1);
        r[T3] = SHELL_MUL_LO(r[T0], 256 - r[T2]);
        RUN(2);
    RESUME(0x800302EC)
        r[T3] += SHELL_MUL_LO(r[T1], r[T2]);
        RUN(1);
    RESUME(0x800302F8)
        RUN(1);
        r[T3] >>= 8;
        r[T4] = LOAD32(r[S2] + 8);
    RESUME(0x80030300)
        STORE32(r[T4], r[T3]);
        RUN(3);
    RESUME(0x80030310)
        RUN(1);
        GOTO(0x8003038C);
    RESUME(0x80030314)  // kind 2: 8.24
        r[T0] = LOAD32(r[S2]);
        r[T1] = LOAD32(r[S2] + 4);
        r[T3] = SHELL_FX(r[S6], r[T0]);
        r[T3] += SHELL_FX(r[S4], r[T1]);
        RUN(1);
        r[T4] = LOAD32(r[S2] + 8);
        STORE32(r[T4], r[T3]);
    RESUME(0x80030358)
        RUN(1);
        GOTO(0x8003038C);
    RESUME(0x8003035C)  // kind 3: a colour through the blend
        r[A0] = LOAD32(r[S2] + 8);
        r[A1] = LOAD8U(r[S2]);
        r[A2] = LOAD8U(r[S2] + 1);
        r[A3] = LOAD8U(r[S2] + 2);
        r[T0] = LOAD8U(r[S2] + 4);
        r[T1] = LOAD8U(r[S2] + 5);
        r[T2] = LOAD8U(r[S2] + 6);
        RUN(1);
        r[T3] = sra(r[S4], 16);
        STORE32(r[SP] + 28, r[T3]);
    RESUME(0x80030380)
        STORE32(r[SP] + 16, r[T0]);
        STORE32(r[SP] + 20, r[T1]);
        STORE32(r[SP] + 24, r[T2]);
        CALL(kLerpRgb, 0x8003038C);
    RESUME(0x8003038C)  // t moves on by the speed read again, clamped at 1.0
        r[T0] = LOAD32(r[S2] + 16);
        RUN(3);
        r[T1] = r[S4] + r[T0];
        if (static_cast<i32>(r[T1]) >= static_cast<i32>(kOne + 1))
            r[T1] = kOne;
        STORE32(r[S2] + 12, r[T1]);
        RUN(4);
    RESUME(0x800303B0)
        RUN(5);
        r[S2] += 24;
        r[S3] -= 1;
        GOTO_IF(r[S3] != 0, 0x80030260);

    RESUME(0x800303C4)  // the frame counter: s6 = c
        r[S6] = LOAD32(kFrameCounter);
        STORE32(kFrameCounter, r[S6] + 1);
        RUN(1);
    RESUME(0x800303D0)
        STORE32_OR_RUN(r[S6] == r[S0], kOneSecond, 1);
        RUN(4);
    RESUME(0x800303E4)  // an outline flash every five seconds
        RUN(2);
        r[T0] = r[S6] + 4 * r[S0];
        r[T1] = 5 * r[S0];
        OP(divu, T0, T1);
        OP(mfhi, T2);
        RUN(5);
        GOTO_IF(r[T2] != 1, 0x80030440);
    RESUME(0x80030408)
        STORE32(kOutlineFrames, 0);
        RUN(1);
    RESUME(0x80030410)
        RUN(9);
        r[A0] = kProjected;
        r[A1] = 8;
        CALL(kConvexHull, 0x80030434);
    RESUME(0x80030434)
        STORE32(kOutlineCount, r[V0]);
        RUN(2);
        CALL(kSndCueRefresh, 0x80030440);

    RESUME(0x80030440)  // the cube's matrix
        r[T0] = LOAD32(kOneSecond);
        RUN(1);
        GOTO_IF(r[T0] != 0, 0x800304BC);
    RESUME(0x80030448)  // the first second: s4 = t
        RUN(1);
        r[T0] = r[S6] << 24;
        OP(divu, T0, S0);
    RESUME(0x80030450)
        OP(mflo, S4);
        RUN(1);
        r[T0] = r[S6] << 8;
    RESUME(0x80030458)
        OP(divu, T0, S0);
        OP(mflo, T1);
        RUN(2);
        r[A1] = 2048 - ((3 * r[T1]) & 0x00FFFFFF);
    RESUME(0x80030468)
        RUN(3);
        r[A0] = r[SP] + 96;
        r[A2] = 2;
        CALL(kRotMatrix, 0x80030474);
    RESUME(0x80030474)
        RUN(1);
        r[T8] = kOne - r[S4];
        r[T9] = 0x01947AE1;
        OP(mult, T8, T9);
    RESUME(0x8003047C)
        OP(mflo, T8);
        OP(mfhi, T9);
        OP(srl, T8, T8, 24);
        OP(sll, T9, T9, 8);
    RESUME(0x8003048C)
        OP(addu, T8, T8, T9);
    RESUME(0x80030490)
        RUN(3);
        r[A1] = r[S4] + r[T8];
        r[A0] = r[SP] + 96;
        CALL(kMatScale, 0x8003049C);
    RESUME(0x8003049C)
        RUN(3);
    RESUME(0x800304A8)
        RUN(5);
        GOTO(0x800306D8);
    RESUME(0x800304BC)  // later: about axis 2, then 0, then 1, then the scale
        r[T0] = LOAD32(kAngle2);
        RUN(11);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 96;
        r[A2] = 2;
        CALL(kRotMatrix, 0x800304EC);
    RESUME(0x800304EC)
        RUN(1);
    RESUME(0x800304F0)
        r[T0] = LOAD32(kAngle0);
        RUN(16);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 56;
        r[A2] = 0;
        CALL(kRotMatrix, 0x80030534);
    RESUME(0x80030534)
        RUN(8);
        r[A0] = r[SP] + 96;
        r[A1] = r[SP] + 56;
        r[A2] = r[SP] + 96;
        CALL(kMatMul, 0x80030554);
    RESUME(0x80030554)
        r[T0] = LOAD32(kAngle1);
        RUN(4);
        r[A1] = sra(r[T0], 13);
        r[A0] = r[SP] + 56;
        r[A2] = 1;
        CALL(kRotMatrix, 0x80030568);
    RESUME(0x80030568)
        RUN(7);
        r[A0] = r[SP] + 96;
        r[A1] = r[SP] + 56;
        r[A2] = r[SP] + 96;
        CALL(kMatMul, 0x80030584);
    RESUME(0x80030584)
        RUN(1);
    RESUME(0x80030588)
        r[A1] = LOAD32(kCubeScale);
        RUN(13);
        r[A0] = r[SP] + 96;
        CALL(kMatScale, 0x800305C0);
    PART(0x800305C0)  // the motion, from the values before the update
        r[T0] = LOAD32(kVelocity0);
        r[T1] = LOAD32(kAcceleration0);
        RUN(1);
        r[T2] = r[T0] + r[T1];
    RESUME(0x800305CC)
        STORE32(kVelocity0, r[T2]);
        r[T3] = LOAD32(kAngle0);
    RESUME(0x800305D4)
        RUN(1);
        r[T3] += r[T0];
        STORE32(kAngle0, r[T3]);
        r[T0] = LOAD32(kVelocity1);
        r[T1] = LOAD32(kAcceleration1);
        RUN(1);
        r[T2] = r[T0] + r[T1];
        STORE32(kVelocity1, r[T2]);
    RESUME(0x800305EC)
        r[T3] = LOAD32(kAngle1);
    RESUME(0x800305F0)
        RUN(1);
        r[T3] += r[T0];
    RESUME(0x800305F4)
        STORE32(kAngle1, r[T3]);
        r[T0] = LOAD32(kVelocity2);
        r[T1] = LOAD32(kAcceleration2);
    RESUME(0x80030600)
        RUN(1);
        r[T2] = r[T0] + r[T1];
        STORE32(kVelocity2, r[T2]);
        r[T3] = LOAD32(kAngle2);
        RUN(1);
        r[T3] += r[T0];
    RESUME(0x80030610)
        STORE32(kAngle2, r[T3]);
        RUN(3);
    RESUME(0x80030620)  // each angle back into one turn
        r[T0] = LOAD32(kAngle0);
        RUN(2);
    RESUME(0x8003062C)
        RUN(2);
        GOTO_IF(turn_down(r[T0]), 0x8003062C);
    RESUME(0x80030634)
        RUN(3);
        GOTO_IF(turn_up(r[T0]), 0x80030634);
    RESUME(0x80030640)
        STORE32(kAngle0, r[T0]);
        r[T0] = LOAD32(kAngle1);
        RUN(1);
    RESUME(0x8003064C)
        RUN(2);
        GOTO_IF(turn_down(r[T0]), 0x8003064C);
    RESUME(0x80030654)  // a pass turning up, or angle 1 stored and angle 2 read: the same charge
        const bool up = turn_up(r[T0]);
        STORE32_OR_RUN(!up, kAngle1, r[T0]);
        LOAD32_OR_RUN(!up, T0, kAngle2);
        RUN(20);
        GOTO_IF(up, 0x80030654);
    RESUME(0x800306AC)
        RUN(6);
        GOTO_IF(turn_down(r[T0]), 0x800306AC);
    RESUME(0x800306C4)  // a pass turning up, or angle 2 stored: the same charge
        const bool up = turn_up(r[T0]);
        STORE32_OR_RUN(!up, kAngle2, r[T0]);
        RUN(4);
        GOTO_IF(up, 0x800306C4);

    RESUME(0x800306D8)  // the corners: s2 = corner, s3 = i, s4/s5 = the projected point
        RUN(9);
        r[S2] = kCubeCorners;
        r[S3] = 0;
    RESUME(0x800306FC)
        RUN(5);
        r[A0] = r[SP] + 96;
        r[A1] = r[S2];
        r[A2] = r[SP] + 32;
        CALL(kMatVec, 0x80030710);
    RESUME(0x80030710)
        r[T0] = LOAD32(kOneSecond);
        RUN(4);
        GOTO_IF(r[T0] == 0, 0x800307D0);
    RESUME(0x80030724)  // perspective: 12 / (13 - z)
        r[T0] = LOAD32(r[SP] + 40);
        RUN(4);
        r[A0] = 0x0C000000;
        r[A1] = 0x0D000000 - r[T0];
        CALL(kFixDiv, 0x80030738);
    RESUME(0x80030738)
        r[T0] = LOAD32(r[SP] + 32);
        OP(mult, V0, T0);
    RESUME(0x80030740)
        OP(mflo, T8);
        OP(mfhi, T9);
    RESUME(0x80030748)
        OP(srl, T8, T8, 24);
        OP(sll, T9, T9, 8);
    RESUME(0x80030750)
        OP(addu, T8, T8, T9);
    RESUME(0x80030754)
        RUN(1);
        r[S4] = r[T8];
        r[T0] = LOAD32(r[SP] + 36);
    RESUME(0x8003075C)
        OP(mult, V0, T0);
        OP(mflo, T8);
    RESUME(0x80030764)
        OP(mfhi, T9);
        OP(srl, T8, T8, 24);
        OP(sll, T9, T9, 8);
    RESUME(0x80030770)
        OP(addu, T8, T8, T9);
        RUN(1);
        r[S5] = r[T8];
    RESUME(0x80030778)
        RUN(2);
        GOTO(0x800307D8);
    RESUME(0x80030780)
        RUN(2);
    RESUME(0x80030788)
        RUN(4);
    RESUME(0x80030798)
        RUN(1);
    RESUME(0x8003079C)
        RUN(13);
    RESUME(0x800307D0)  // the first second: no perspective
        r[S4] = LOAD32(r[SP] + 32);
        r[S5] = LOAD32(r[SP] + 36);
    RESUME(0x800307D8)
        STORE32(kProjected + 8 * r[S3], r[S4]);
        STORE32(kProjected + 8 * r[S3] + 4, r[S5]);
        RUN(14);
        r[S3] += 1;
        r[S2] += 12;
        GOTO_IF(r[S3] < 8, 0x800306FC);
    RESUME(0x80030818)  // the face lights
        r[T0] = LOAD32(kOneSecond);
        RUN(1);
        GOTO_IF(r[T0] != 0, 0x80030874);
    RESUME(0x80030820)  // the first second: face 0 alone, fully lit
        STORE32(kFaceLights, kOne);
#define SHELL_UNLIT(i) STORE32(kFaceLights + 4 + 4 * (i), 0xFF000000);
        REPEAT(5, SHELL_UNLIT)
#undef SHELL_UNLIT
        RUN(15);
        GOTO(0x800308BC);
    RESUME(0x80030874)  // s2 = normal, s3 = face
        RUN(6);
        r[S3] = 0;
        r[S2] = kFaceNormals;
    RESUME(0x8003088C)
        RUN(7);
        r[A0] = r[SP] + 96;
        r[A1] = r[S2];
        CALL(kMatVecZ, 0x800308A8);
    RESUME(0x800308A8)
        STORE32(kFaceLights + 4 * r[S3], r[V0]);
        RUN(4);
        r[S3] += 1;
        r[S2] += 12;
        GOTO_IF(r[S3] < 6, 0x8003088C);

    RESUME(0x800308BC)  // the drive: s7 = gave up, fp = found
        RUN(5);
        r[A0] = r[S0];
        CALL(kCdPoll, 0x800308D0);
    RESUME(0x800308D0)
        RUN(4);
        CALL(kCdGaveUp, 0x800308E0);
    RESUME(0x800308E0)
        RUN(4);
        r[S7] = r[V0];
        CALL(kCdFound, 0x800308F0);
    RESUME(0x800308F0)  // the decisions: s4 = no-disc flag, s5 = disc seen
        RUN(1);
        r[FP] = r[V0];
        r[S4] = LOAD32(kNoDisc);
        r[S5] = LOAD32(kDiscSeen);
        RUN(28);
        GOTO_IF(r[S7] == 0, 0x80030994);
    RESUME(0x8003096C)
        RUN(3);
        GOTO_IF(r[S4] != 0, 0x80030988);
    RESUME(0x80030978)  // the drive gave up: the no-disc presentation
        STORE32(kNoDisc, 1);
        RUN(1);
        CALL(kSndCueStop, 0x80030980);
    RESUME(0x80030980)
        RUN(2);
        r[A0] = 2;
        CALL(kTrackPreset, 0x80030988);
    RESUME(0x80030988)  // s4 = 0: the no-disc presentation has just begun
        STORE32_OR_RUN(r[S4] == 0, kExpansion2Word, kExpansionItem);
        RUN(2);
        GOTO_IF(r[S4] == 0 || r[FP] == 0, 0x800309E8);
    RESUME(0x80030994)
        RUN(3);
        GOTO_IF(r[FP] == 0, 0x800309D0);
    RESUME(0x800309A0)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0x800309C8);
    RESUME(0x800309A8)  // found for the first time
        STORE32(kDiscSeen, 1);
        RUN(1);
        CALL(kCdState15, 0x800309B0);
    RESUME(0x800309B0)
        RUN(3);
        r[A0] = kFoundText;
        GOTO_IF(r[V0] != 0, 0x800309E8);
    RESUME(0x800309BC)
        RUN(3);
        CALL(kPrintfStub, 0x800309C8);
    RESUME(0x800309C8)  // s5 = 0: the text is out, the end is requested
        STORE32_OR_RUN(r[S5] == 0, kEndRequested, 1);
        RUN(1);
        GOTO_IF(r[S5] == 0 || r[S7] != 0, 0x800309E8);
    RESUME(0x800309D0)  // back from the no-disc presentation
        RUN(2);
        GOTO_IF(r[S4] != 1, 0x800309E8);
    RESUME(0x800309D8)
        STORE32(kNoDisc, 0);
        RUN(1);
        CALL(kSndCueOn, 0x800309E0);
    RESUME(0x800309E0)
        RUN(2);
        r[A0] = 0;
        CALL(kTrackPreset, 0x800309E8);

    RESUME(0x800309E8)  // the field, then the screen cleared
        RUN(2);
        r[A0] = 1;
        r[A1] = kFieldPoll;
        CALL(kWaitField, 0x800309F0);
    RESUME(0x800309F0)
        r[A1] = LOAD32(kBackgroundColour);
    RESUME(0x800309F4)
        RUN(2);
        r[A0] = 0;
        CALL(kFillFrame, 0x800309FC);

    RESUME(0x800309FC)  // the outline: s4 = corners, s5 = u
        r[S4] = LOAD32(kOutlineCount);
        RUN(1);
        GOTO_IF(r[S4] == 0, 0x80030B50);
    RESUME(0x80030A04)
        r[S5] = LOAD32(kOutlineFrames);
        STORE32(kOutlineFrames, r[S5] + 1);
    RESUME(0x80030A0C)
        RUN(1);
        r[T0] = (3 * r[S5]) << 8;
        r[T1] = 2 * r[S0];
    RESUME(0x80030A10)
        OP(divu, T0, T1);
        OP(mflo, T2);
    RESUME(0x80030A18)  // from the light colour to the background's
        STORE32(r[SP] + 28, r[T2]);
        r[A1] = LOAD8U(kLightColour);
    RESUME(0x80030A20)
        r[A2] = LOAD8U(kLightColour + 1);
        r[A3] = LOAD8U(kLightColour + 2);
    RESUME(0x80030A28)
        r[T0] = LOAD8U(kBackgroundColour);
        r[T1] = LOAD8U(kBackgroundColour + 1);
    RESUME(0x80030A30)
        r[T2] = LOAD8U(kBackgroundColour + 2);
        STORE32(r[SP] + 16, r[T0]);
        STORE32(r[SP] + 20, r[T1]);
    RESUME(0x80030A3C)
        STORE32(r[SP] + 24, r[T2]);
        RUN(2);
        r[A0] = r[SP] + 44;
        CALL(kLerpRgb, 0x80030A48);
    RESUME(0x80030A48)
        r[V0] = LOAD32(kGp1);
        RUN(2);
        GOTO_IF((r[V0] & kGpuReady) == 0, 0x80030A48);
    RESUME(0x80030A54)
        r[T0] = LOAD8U(r[SP] + 44);
        r[T1] = LOAD8U(r[SP] + 45);
        r[T2] = LOAD8U(r[SP] + 46);
    RESUME(0x80030A60)  // a single-colour poly-line
        RUN(2);
        STORE32(kGp0, 0x48000000 | r[T2] << 16 | r[T1] << 8 | r[T0]);
    RESUME(0x80030A6C)  // s6 = the scale, 1 + 0.75 of the way
        RUN(2);
        r[T0] = (3 * r[S5]) << 24;
        r[T1] = 2 * r[S0];
        OP(divu, T0, T1);
    RESUME(0x80030A78)
        OP(mflo, S6);
        r[T8] = r[S6];
        r[T9] = 0x01C00000;
        OP(mult, T8, T9);
        OP(mflo, T8);
        OP(mfhi, T9);
        RUN(2);
        r[S6] = (kOne - r[S6]) + fx_halves(r);
    RESUME(0x80030A90)  // s2 = the scaled point, s3 = the corner, s7 = i
        RUN(18);
        r[S2] = r[SP] + 48;
        r[S3] = kOutline;
        r[S7] = 0;
    RESUME(0x80030AD8)
        r[T0] = LOAD32(r[S3]);
        OP(mult, S6, T0);
        OP(mflo, T8);
        OP(mfhi, T9);
    RESUME(0x80030AE8)
        RUN(1);
        r[T8] = fx_halves(r);
        STORE32(r[S2], r[T8]);
        r[T0] = LOAD32(r[S3] + 4);
        OP(mult, S6, T0);
        OP(mflo, T8);
    RESUME(0x80030AFC)
        OP(mfhi, T9);
        RUN(1);
        r[T8] = fx_halves(r);
        STORE32(r[S2] + 4, r[T8]);
        RUN(3);
        r[A0] = r[S2];
    RESUME(0x80030B14)
        RUN(2);
        CALL(kGpuVertex, 0x80030B1C);
    RESUME(0x80030B1C)
        RUN(2);
        r[S7] += 1;
        r[S2] += 8;
        r[S3] += 8;
        GOTO_IF(r[S7] < r[S4], 0x80030AD8);
    RESUME(0x80030B24)  // closed on the first point
        RUN(1);
        r[A0] = r[SP] + 48;
        CALL(kGpuVertex, 0x80030B28);
    RESUME(0x80030B28)
        STORE32(kGp0, 0x50005000);
        STORE32_OR_RUN(r[S5] >= 40, kOutlineCount, 0);
        RUN(2);
    RESUME(0x80030B38)
        RUN(2);
    RESUME(0x80030B40)
        RUN(2);
    RESUME(0x80030B48)
        RUN(2);

    RESUME(0x80030B50)  // the lit faces: s4 = count, s3 = i; s5 = pass, s6 = j in the sort
        r[S4] = 0;
#define SHELL_LIT(f)                                                                                    \
    r[T0] = LOAD32(kFaceLights + 4 * (f));                                                             \
    STORE32_OR_RUN(static_cast<i32>(r[T0]) > 0, r[SP] + 136 + 4 * r[S4], f);                           \
    r[S4] += static_cast<i32>(r[T0]) > 0 ? 1 : 0;
        REPEAT(6, SHELL_LIT)
#undef SHELL_LIT
        RUN(7);
        r[S3] = 0;
        r[S5] = 0;
        r[S6] = 0;
    RESUME(0x80030B9C)
        RUN(2);
        GOTO_IF(r[S4] < 2, 0x80030BDC);
    RESUME(0x80030BA4)  // the brighter of two neighbours after the other
        const u32 at = r[SP] + 136 + 4 * r[S6];
        r[T0] = LOAD32(at);
        r[T1] = LOAD32(at + 4);
        r[T2] = LOAD32(kFaceLights + 4 * r[T0]);
        r[T3] = LOAD32(kFaceLights + 4 * r[T1]);
        RUN(2);
        const bool swap = static_cast<i32>(r[T3]) < static_cast<i32>(r[T2]);
        STORE32_OR_RUN(swap, at, r[T1]);
        STORE32_OR_RUN(swap, at + 4, r[T0]);
        RUN(4);
        r[S6] += 1;
        GOTO_IF(r[S6] < r[S4] - 1 - r[S5], 0x80030BA4);
    RESUME(0x80030BD4)
        RUN(2);
        r[S5] += 1;
        r[S6] = 0;
        GOTO_IF(r[S5] < r[S4] - 1, 0x80030BA4);
    RESUME(0x80030BDC)  // a face: s5 = its number
        RUN(2);
        GOTO_IF(r[S3] >= r[S4], 0x80030168);
    RESUME(0x80030BE4)
        r[S5] = LOAD32(r[SP] + 136 + 4 * r[S3]);
        r[T0] = LOAD32(kFaceLights + 4 * r[S5]);
        r[A1] = LOAD8U(kDarkColour);
    RESUME(0x80030BF0)  // from the dark colour to the light one by the light
        STORE32(r[SP] + 28, sra(r[T0], 16));
        r[A2] = LOAD8U(kDarkColour + 1);
    RESUME(0x80030BF8)
        r[A3] = LOAD8U(kDarkColour + 2);
        r[T0] = LOAD8U(kLightColour);
        r[T1] = LOAD8U(kLightColour + 1);
        r[T2] = LOAD8U(kLightColour + 2);
    RESUME(0x80030C08)
        STORE32(r[SP] + 16, r[T0]);
        STORE32(r[SP] + 20, r[T1]);
    RESUME(0x80030C10)
        STORE32(r[SP] + 24, r[T2]);
        RUN(4);
        r[A0] = r[SP] + 44;
        CALL(kLerpRgb, 0x80030C24);
    RESUME(0x80030C24)
        r[V0] = LOAD32(kGp1);
        RUN(2);
        GOTO_IF((r[V0] & kGpuReady) == 0, 0x80030C24);
    RESUME(0x80030C30)
        r[T0] = LOAD8U(r[SP] + 44);
        r[T1] = LOAD8U(r[SP] + 45);
    RESUME(0x80030C38)  // a flat four-corner polygon; s6 = the corner sent
        r[T2] = LOAD8U(r[SP] + 46);
        STORE32(kGp0, 0x28000000 | r[T2] << 16 | r[T1] << 8 | r[T0]);
        RUN(1);
        r[S6] = 0;
    RESUME(0x80030C44)
        // c0, c1, c3, c2: the corners in strip order
        const u32 slot = (r[S6] ^ (r[S6] >> 1)) & 3;
        r[T0] = LOAD32(kFaceCorners + 16 * r[S5] + 4 * slot);
        RUN(2);
        r[A0] = kProjected + 8 * r[T0];
        CALL(kGpuVertex, 0x80030C50);
    RESUME(0x80030C50)
        RUN(2);
        r[S6] += 1;
        GOTO_IF(r[S6] < 4, 0x80030C44);
    RESUME(0x80030C58)
        RUN(2);
        r[S3] += 1;
        GOTO(0x80030BDC);
    ROUTINE_END
}
