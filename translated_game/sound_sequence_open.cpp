// The sequence open: the lowest free slot of `seq_open_mask` taken and its track 0 set up
// from the sequence data's header (tag, version, resolution, tempo) and first delta time:
// the read, start and loop positions, the tempo in beats a minute (rounded), the channels'
// defaults, the first wait and the tick step. A rejected tag still hands the slot out; a
// wrong version returns -1 with the slot left taken, as the game's code does.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

// The open: a0 the sequence data, a1 the bank; v0 the slot, or -1. 24-byte frame: s0 (the
// slot) at +16, ra at +20.
GAME_ROUTINE(kSeqOpen, 51, not_taken(0x800C2FA4), label(0x800C2FA8), not_taken(0x800C2FB8), label(0x800C2FC0),
             0x800C2FF0, not_taken(0x800C3000), label(0x800C3008), 0x800C303C, label(0x800C3040))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[V1] = LOAD32(kSeqOpenMask);
        RUN(3);
        GOTO_IF(r[V1] == 0xFFFFFFFF, 0x800C3008);
    NOT_TAKEN(0x800C2FA4)
        RUN(1);
        r[S0] = 0;
    LABEL(0x800C2FA8)
        // The first clear bit (the mask is not all ones, so the scan ends below 32).
        RUN(4);
        GOTO_IF(((r[V1] >> (r[S0] & 31)) & 1) == 0, 0x800C2FC0);
    NOT_TAKEN(0x800C2FB8)
        RUN(2);
        r[S0] += 1;
        GOTO(0x800C2FA8);
    LABEL(0x800C2FC0)
        RUN(1);
        r[V0] = LOAD32(kSeqOpenMask);
        RUN(3);
        STORE32(kSeqOpenMask, r[V0] | (1u << (r[S0] & 31)));
        RUN(6);
        r[A2] = r[A0];
        r[A0] = r[S0];
        r[A1] = sext16(r[A1]);
        CALL(kSeqSetUpTrack, 0x800C2FF0);
    RESUME(0x800C2FF0)
        RUN(4);
        GOTO_IF(sext16(r[V0]) == 0xFFFFFFFF, 0x800C303C);
    NOT_TAKEN(0x800C3000)
        RUN(2);
        r[V0] = r[S0];
        GOTO(0x800C3040);
    LABEL(0x800C3008)
        RUN(13);
        r[A0] = kSeqFullText;
        CALL(kPrintfStub, 0x800C303C);
    RESUME(0x800C303C)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C3040)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One byte of the header through the read position: the position's word read, the byte
// taken, the position stored one on (into `into`).
#define HEADER_BYTE(into)                                                                                  \
    r[V1] = LOAD32(r[S0] + kTrRead);                                                                       \
    RUN(1);                                                                                                \
    r[into] = LOAD8U(r[V1]);                                                                               \
    RUN(1);                                                                                                \
    STORE32(r[S0] + kTrRead, r[V1] + 1)

// Track 0 of slot a0 set up for bank a1 from the data at a2; v0 = 0 (set up, or the tag
// rejected) or -1 (the version). 24-byte frame: s0 (the record) at +16, ra at +20; the
// slot and the data's address kept in their home slots of the caller's frame (+24, +32).
GAME_ROUTINE(kSeqSetUpTrack, 202, label(0x800C2CF8), not_taken(0x800C2D18), not_taken(0x800C2D40), not_taken(0x800C2D4C),
             0x800C2D54, label(0x800C2D5C), not_taken(0x800C2D74), 0x800C2D7C, label(0x800C2D84), 0x800C2E50,
             not_taken(0x800C2EF8), label(0x800C2F24), label(0x800C2F64), label(0x800C2F74))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[A0] = sext16(r[A0]);
        STORE32(r[SP] + 32, r[A2]);
        STORE32(r[SP] + 24, r[A0]);
        RUN(2);
        r[S0] = LOAD32(kSeqTable + 4 * r[A0]);
        RUN(2);
        // The defaults, in the order the stores happen.
        STORE16(r[S0] + kTrBank, r[A1]);
        STORE16(r[S0] + kTrResolution, 0);
        STORE8(r[S0] + kTrFirstLow, 0);
        STORE8(r[S0] + kTrFirstHigh, 0);
        STORE8(r[S0] + kTrFirstCount, 0);
        STORE8(r[S0] + kTrSecondLow, 0);
        STORE8(r[S0] + kTrSecondHigh, 0);
        STORE8(r[S0] + kTrSecondCount, 0);
        STORE8(r[S0] + kTrChannel, 0);
        STORE32(r[S0] + kTrWaitOpened, 0);
        STORE32(r[S0] + kTrElapsed, 0);
        STORE32(r[S0] + kTrTempoOpened, 0);
        STORE16(r[S0] + kTrStepOpened, 0);
        STORE16(r[S0] + kTrPassesDone, 0);
        STORE8(r[S0] + kTrPlayState, 0);
        STORE32(r[S0] + kTrWait, 0);
        STORE8(r[S0] + kTrLoopSeen, 0);
        STORE8(r[S0] + kTrLoopCount, 0);
        STORE8(r[S0] + kTrLoopGiven, 0);
        STORE8(r[S0] + kTrStatus, 0);
        RUN(1);
        STORE16(r[S0] + kTrVelocity, 127);
        STORE16(r[S0] + kTrChannelMask, 0);
        RUN(3);
        r[V1] = 0;
    LABEL(0x800C2CF8)
        STORE8(r[S0] + kTrProgram + r[V1], r[V1]);
        STORE8(r[S0] + kTrPan + r[V1], 64);
        STORE16(r[S0] + kTrVolume + 2 * r[V1], 127);
        RUN(5);
        r[V1] += 1;
        GOTO_IF(static_cast<i32>(r[V1]) < 16, 0x800C2CF8);
    NOT_TAKEN(0x800C2D18)
        RUN(1);
        STORE16(r[S0] + kTrDivider, 1);
        r[A2] = LOAD32(r[SP] + 32);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[A2]);
        r[V0] = LOAD8U(r[A2]);
        RUN(4);
        GOTO_IF(r[V0] == kSeqTagS, 0x800C2D5C);
    NOT_TAKEN(0x800C2D40)
        RUN(3);
        GOTO_IF(r[V0] == kSeqTagP, 0x800C2D5C);
    NOT_TAKEN(0x800C2D4C)
        RUN(2);
        r[A0] = kSeqTagText;
        CALL(kPrintfStub, 0x800C2D54);
    RESUME(0x800C2D54)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800C2F74);
    LABEL(0x800C2D5C)
        RUN(1);
        STORE32(r[S0] + kTrRead, r[A2] + 8);
        r[V0] = LOAD8U(r[A2] + 7);
        RUN(3);
        GOTO_IF(r[V0] == kSeqVersion, 0x800C2D84);
    NOT_TAKEN(0x800C2D74)
        RUN(2);
        r[A0] = kSeqVersionText;
        CALL(kPrintfStub, 0x800C2D7C);
    RESUME(0x800C2D7C)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800C2F74);
    LABEL(0x800C2D84)
        HEADER_BYTE(A0);
        HEADER_BYTE(A1);
        RUN(2);
        STORE16(r[S0] + kTrResolution, (r[A0] << 8) + r[A1]);
        HEADER_BYTE(A0);
        HEADER_BYTE(A1);
        HEADER_BYTE(A3);
        RUN(4);
        r[A0] = (r[A0] << 16) + (r[A1] << 8) + r[A3];
        STORE32(r[S0] + kTrTempoOpened, r[A0]);
        // Beats a minute: the quotient rounded to the nearest, an exact half down.
        RUN(2);
        r[V0] = kMicrosecondsPerMinute;
        DIV(r[V0], r[A0]);
        RUN(1);
        r[V0] = MFLO();
        r[V1] = MFHI();
        RUN(4);
        if (static_cast<i32>(r[A0] >> 1) < static_cast<i32>(r[V1]))
            r[V0] += 1;
        STORE32(r[S0] + kTrTempoOpened, r[V0]);
        STORE32(r[S0] + kTrTempo, r[V0]);
        // The first wait; bytes 13 and 14 are passed over.
        r[A2] = LOAD32(r[SP] + 32);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[A2] + kSeqHeaderBytes);
        r[A0] = LOAD32(r[SP] + 24);
        RUN(2);
        r[A1] = 0;
        CALL(kDeltaTime, 0x800C2E50);
    RESUME(0x800C2E50)
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        STORE32(r[S0] + kTrLoopStart, r[V1]);
        STORE32(r[S0] + kTrWaitOpened, r[V0]);
        STORE32(r[S0] + kTrWait, r[V0]);
        STORE32(r[S0] + kTrStart, r[V1]);
        // The step: tenths of a sequence tick a sound tick, or a divider of sound ticks.
        RUN(1);
        r[A1] = LOAD32(kSoundTickRate);
        r[A2] = LOAD16S(r[S0] + kTrResolution);
        r[V0] = LOAD32(r[S0] + kTrTempo);
        RUN(1);
        MULT(r[A2], r[V0]);
        RUN(1);
        r[T0] = MFLO();
        RUN(28);
        r[T1] = 60 * r[A1];
        GOTO_IF(10 * r[T0] >= r[T1], 0x800C2F24);
    NOT_TAKEN(0x800C2EF8)
        RUN(4);
        DIVU(600 * r[A1], r[T0]);
        RUN(1);
        r[V0] = MFLO();
        STORE16(r[S0] + kTrDivider, r[V0]);
        STORE16(r[S0] + kTrStep, r[V0]);
        RUN(2);
        GOTO(0x800C2F64);
    LABEL(0x800C2F24)
        RUN(4);
        DIVU(10 * r[T0], r[T1]);
        RUN(2);
        STORE16(r[S0] + kTrDivider, 0xFFFF);
        r[V0] = MFLO();
        r[V1] = MFHI();
        RUN(5);
        STORE16(r[S0] + kTrStep, r[V1] > 30 * r[A1] ? r[V0] + 1 : r[V0]);
    LABEL(0x800C2F64)
        r[V0] = LOAD16U(r[S0] + kTrStep);
        RUN(1);
        STORE16(r[S0] + kTrStepOpened, r[V0]);
        RUN(1);
        r[V0] = 0;
    LABEL(0x800C2F74)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
