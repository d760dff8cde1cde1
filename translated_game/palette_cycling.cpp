// The palette copies and a stage area's palette cycling. Four slots each show one step of a
// sequence of the area's: rows of 16 colours copied from the colour bank into the source
// palette, held for the step's frames and then replaced by the next step, a loop mark sending
// the sequence back. Every copy goes through the word copy, which marks the palette dirty so
// that the next frame's fade builds the working palette again, even when it copied nothing.
#include "runtime/kit/translated_kit.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

// palette_cycle_step: for slots 0-3 (s0 the slot, s1 its number, s2 the loop mark): an idle
// slot is passed over; a countdown not yet 0 is counted down; else the step after the one
// shown is taken, a loop mark there sending it back 4 x its second byte (the step found
// there is taken as it is). Taking step s: the slot keeps s and s's frames, then s's rows
// are copied from the bank.
GAME_ROUTINE(kPaletteCycleStep, 62, label(0x80103568), not_taken(0x80103578), not_taken(0x80103588), label(0x80103594),
             not_taken(0x801035AC), label(0x801035BC), kPaletteCycleStepAfterCopy, not_taken(0x8010360C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(5);
        r[S0] = kPaletteCycleSlots;
        r[S1] = 0;
        r[S2] = kCycleLoopMark;
    LABEL(0x80103568)
        r[V0] = LOAD8U(r[S0] + kCycleActive);
        RUN(3);
        GOTO_IF(r[V0] == 0, kPaletteCycleStepAfterCopy);
    NOT_TAKEN(0x80103578)
        r[V0] = LOAD8U(r[S0] + kCycleCountdown);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80103594);
    NOT_TAKEN(0x80103588)
        RUN(2);
        r[V0] -= 1;
        STORE8(r[S0] + kCycleCountdown, r[V0]);
        GOTO(kPaletteCycleStepAfterCopy);
    LABEL(0x80103594)
        r[A1] = LOAD32(r[S0] + kCycleStepWord);
        RUN(1);
        r[V1] = LOAD8U(r[A1] + kCycleStepBytes);
        RUN(3);
        r[A1] += kCycleStepBytes;
        GOTO_IF(r[V1] != r[S2], 0x801035BC);
    NOT_TAKEN(0x801035AC)
        r[V0] = LOAD8U(r[A1] + 1);
        RUN(3);
        r[A1] -= r[V0] << 2;
    LABEL(0x801035BC)
        STORE32(r[S0] + kCycleStepWord, r[A1]);
        r[V0] = LOAD8U(r[A1] + 3);
        r[A0] = LOAD8U(r[A1]);
        STORE8(r[S0] + kCycleCountdown, r[V0]);
        r[V0] = LOAD8U(r[A1] + 1);
        r[A2] = LOAD8U(r[A1] + 2);
        RUN(10);
        r[A0] = kPaletteSource + kColourBlockBytes * r[A0];
        r[A1] = kColourBank + kColourBlockBytes * r[V0];
        r[A2] <<= 3;
        CALL(kPaletteWordsCopy, kPaletteCycleStepAfterCopy);
    RESUME(kPaletteCycleStepAfterCopy)
        RUN(4);
        r[S1] += 1;
        r[S0] += kPaletteCycleSlotBytes;
        GOTO_IF(r[S1] < kPaletteCycleSlotCount, 0x80103568);
    NOT_TAKEN(0x8010360C)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(7);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// palette_cycle_start (a0 slot, a1 sequence number): the number kept; the sequence is word
// a1 of the area's table (palette_cycle_tables[stage], then the area's set number); an empty
// one (first byte 255) leaves the slot idle, any other begins at its first step.
GAME_ROUTINE(kPaletteCycleStart, 36, not_taken(0x801036A0), label(0x801036AC), kPaletteCycleStartAfterBegin)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[V1] = kPaletteCycleSlots + kPaletteCycleSlotBytes * r[A0];
        STORE8(r[V1] + kCycleSequence, r[A1]);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(1);
        r[T0] = LOAD8U(kStageVars + kStagePaletteCycleSet);
        RUN(3);
        r[V0] = LOAD32(kPaletteCycleTables + 4 * r[V0]);
        RUN(2);
        r[V0] = LOAD32(r[V0] + 4 * r[T0]);
        RUN(2);
        r[A1] = LOAD32(r[V0] + 4 * r[A1]);
        RUN(1);
        r[T0] = LOAD8U(r[A1]);
        RUN(3);
        GOTO_IF(r[T0] != kCycleLoopMark, 0x801036AC);
    NOT_TAKEN(0x801036A0)
        STORE8(r[V1] + kCycleActive, 0);
        RUN(2);
        GOTO(kPaletteCycleStartAfterBegin);
    LABEL(0x801036AC)
        RUN(2);
        CALL(kPaletteCycleBegin, kPaletteCycleStartAfterBegin);
    RESUME(kPaletteCycleStartAfterBegin)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// palette_cycle_begin (a0 slot, a1 step): `active` raised by 1, then the step taken.
GAME_ROUTINE(kPaletteCycleBegin, 29, kPaletteCycleBeginAfterCopy)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[V1] = kPaletteCycleSlots + kPaletteCycleSlotBytes * r[A0];
        r[V0] = LOAD8U(r[V1] + kCycleActive);
        r[T0] = LOAD8U(r[A1] + 3);
        RUN(1);
        STORE8(r[V1] + kCycleActive, r[V0] + 1);
        STORE32(r[V1] + kCycleStepWord, r[A1]);
        STORE8(r[V1] + kCycleCountdown, r[T0]);
        r[A0] = LOAD8U(r[A1]);
        r[V0] = LOAD8U(r[A1] + 1);
        r[A2] = LOAD8U(r[A1] + 2);
        RUN(10);
        r[A0] = kPaletteSource + kColourBlockBytes * r[A0];
        r[A1] = kColourBank + kColourBlockBytes * r[V0];
        r[A2] <<= 3;
        CALL(kPaletteWordsCopy, kPaletteCycleBeginAfterCopy);
    RESUME(kPaletteCycleBeginAfterCopy)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// palette_cycle_stop (a0 slot): both words of the slot cleared, the sequence number too.
GAME_ROUTINE(kPaletteCycleStop, 7)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] = kPaletteCycleSlots + kPaletteCycleSlotBytes * r[A0];
        STORE32(r[A0], 0);
        RUN(1);
        STORE32(r[A0] + 4, 0);
        RETURN();
    ROUTINE_END
}

// palette_words_copy (a0 to, a1 from, a2 words): the words in ascending order through t0 and
// t1, none for a count of 0; then `palette_dirty` set.
GAME_ROUTINE(kPaletteWordsCopy, 15, label(0x80103768), label(0x80103780))
{
    ROUTINE_BEGIN
        RUN(4);
        r[T0] = r[A0];
        r[T1] = r[A1];
        GOTO_IF(r[A2] == 0, 0x80103780);
    LABEL(0x80103768)
        r[V0] = LOAD32(r[T1]);
        RUN(1);
        r[A2] -= 1;
        STORE32(r[T0], r[V0]);
        RUN(3);
        r[T1] += 4;
        r[T0] += 4;
        GOTO_IF(r[A2] != 0, 0x80103768);
    LABEL(0x80103780)
        RUN(2);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// palette_block_copy (a0 to block, a1 from block, a2 blocks, each its low byte): a2 x 8 words
// from the bank's block a1 to the source palette's block a0, in one word copy.
GAME_ROUTINE(kPaletteBlockCopy, 19, kPaletteBlockCopyAfterCopy)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(13);
        r[A0] = kPaletteSource + kColourBlockBytes * (r[A0] & 0xFF);
        r[A1] = kColourBank + kColourBlockBytes * (r[A1] & 0xFF);
        r[A2] = 8 * (r[A2] & 0xFF);
        CALL(kPaletteWordsCopy, kPaletteBlockCopyAfterCopy);
    RESUME(kPaletteBlockCopyAfterCopy)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
