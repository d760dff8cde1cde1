// The translated bodies of guest/translated_waits.s, instruction by instruction, for
// bench_machine's translated waits (translated_waits.h).
#include "bench/translated_bios/translated_waits.h"

#include "guest/bench_translated_waits.h"
#include "runtime/kit/translated_kit.h"

using namespace kit;

// Waits for a vertical blank in three bounded ways: each wait returns 1 once the blank is seen, or
// 0 when the polls given in a0 run out. The call wait compares the game's blank count and leaves
// I_STAT alone, while the other two poll I_STAT and clear its blank bit on success. The routines
// below spell their addresses as literals, so this assertion stops the build if the guest code's
// entries and the header's constants disagree.
static_assert(guest_words::bench_translated_waits_bench_call_wait == benchwaits::kCallWait &&
              guest_words::bench_translated_waits_bench_blank_count == benchwaits::kBlankCount &&
              guest_words::bench_translated_waits_bench_istat_wait == benchwaits::kIStatWait &&
              guest_words::bench_translated_waits_bench_gpustat_wait == benchwaits::kGpuStatWait);

// bench_call_wait: the polls counted up in the RAM word, the blank count asked each pass.
GAME_ROUTINE(801C0000, 29, 0x801C001C, label(0x801C0028), 0x801C0030, not_taken(0x801C003C), not_taken(0x801C0054),
             label(0x801C005C), label(0x801C0060))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, S1, SP, 16);
        OP(sw, S0, SP, 12);
        OP(move, S1, A0);
        JAL(0x801C0074, OP(addiu, A0, ZERO, -1));
    RESUME(0x801C001C)
        OP(addiu, S0, V0, 1);
        OP(lui, V1, 0x801D);
        // The offset is signed, so this is 0x801D0000 - 0x8000 = 0x801C8000. Clearing it before
        // the loop makes it hold this wait's failed polls alone.
        OP(sw, ZERO, V1, -0x8000);
    LABEL(0x801C0028)
        JAL(0x801C0074, OP(addiu, A0, ZERO, -1));
    RESUME(0x801C0030)
        OP(slt, V0, V0, S0);
        // slt gives 0 once the count reaches the starting count plus one, so a jump of several
        // blanks also ends the wait. The delay slot's lui runs on both paths; the fall-through
        // needs it to address the counter.
        BRANCH(OP(beq, V0, ZERO), 0x801C005C, OP(lui, V1, 0x801D));
    NOT_TAKEN(0x801C003C)
        OP(lw, V0, V1, -0x8000);
        OP(nop);
        OP(addiu, V0, V0, 1);
        OP(sw, V0, V1, -0x8000);
        // With a0 = 3 the word goes 1, 2, 3, and the third failed poll falls through to return 0.
        BRANCH(OP(bne, V0, S1), 0x801C0028, OP(nop));
    NOT_TAKEN(0x801C0054)
        B(0x801C0060, OP(move, V0, ZERO));
    LABEL(0x801C005C)
        OP(addiu, V0, ZERO, 1);
    LABEL(0x801C0060)
        OP(lw, RA, SP, 20);
        OP(lw, S1, SP, 16);
        OP(lw, S0, SP, 12);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// bench_blank_count: v0 = the game's vertical-blank count.
GAME_ROUTINE(801C0074, 4)
{
    ROUTINE_BEGIN
        OP(lui, V0, 0x800E);
        OP(lw, V0, V0, -0x6064);
        JR(RA, OP(nop));
    ROUTINE_END
}

// bench_istat_wait: I_STAT's blank bit polled, the polls counted down in a0.
GAME_ROUTINE(801C0084, 14, label(0x801C0088), not_taken(0x801C009C), not_taken(0x801C00A4), label(0x801C00AC))
{
    ROUTINE_BEGIN
        OP(lui, V1, 0x1F80);
    LABEL(0x801C0088)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 1);
        // The decrement sits in the delay slot, so the successful poll is counted too.
        BRANCH(OP(bne, V0, ZERO), 0x801C00AC, OP(addiu, A0, A0, -1));
    NOT_TAKEN(0x801C009C)
        BRANCH(OP(bne, A0, ZERO), 0x801C0088, OP(nop));
    NOT_TAKEN(0x801C00A4)
        JR(RA, OP(move, V0, ZERO));
    LABEL(0x801C00AC)
        OP(addiu, V0, ZERO, -2);
        // I_STAT keeps the bits written as 1, so -2 (0xFFFFFFFE) acknowledges bit 0 and leaves
        // other pending interrupts set.
        OP(sw, V0, V1, 0x1070);
        JR(RA, OP(addiu, V0, ZERO, 1));
    ROUTINE_END
}

// bench_gpustat_wait: GPUSTAT's ready bit, then I_STAT's blank bit, the polls counted down in a0.
GAME_ROUTINE(801C00BC, 20, label(0x801C00C0), not_taken(0x801C00D4), label(0x801C00E8), not_taken(0x801C00F4),
             label(0x801C00FC))
{
    ROUTINE_BEGIN
        OP(lui, V1, 0x1F80);
    LABEL(0x801C00C0)
        OP(lw, V0, V1, 0x1814);
        OP(lui, T0, 0x0400);
        OP(and_, V0, V0, T0);
        // While bit 26 (0x04000000) is clear, I_STAT is not read but the pass still uses up a
        // poll.
        BRANCH(OP(beq, V0, ZERO), 0x801C00E8, OP(nop));
    NOT_TAKEN(0x801C00D4)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 1);
        BRANCH(OP(bne, V0, ZERO), 0x801C00FC, OP(nop));
    LABEL(0x801C00E8)
        OP(addiu, A0, A0, -1);
        BRANCH(OP(bne, A0, ZERO), 0x801C00C0, OP(nop));
    NOT_TAKEN(0x801C00F4)
        JR(RA, OP(move, V0, ZERO));
    LABEL(0x801C00FC)
        OP(addiu, V0, ZERO, -2);
        OP(sw, V0, V1, 0x1070);
        JR(RA, OP(addiu, V0, ZERO, 1));
    ROUTINE_END
}
