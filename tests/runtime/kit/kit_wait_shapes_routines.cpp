// The translated bodies of kit_wait_shapes.s (kit_loop.h), instruction by instruction: two
// waits that call kit_read_count each pass, kit_read_count, the poll of I_STAT and the same
// poll behind GPUSTAT, a wait that calls for I_STAT with the routine it calls, the two
// loops that keep their state in the scratchpad, the poll of I_STAT over two blocks that
// gives up on the low bits of its count, the bounded wait with a block that reaches no
// memory inside its pass, and the wait that leaves the multiplier and the GTE at work with the
// routine it calls.
#include "tests/runtime/kit/kit_loop.h"

#include "guest/kit_wait_shapes.h"
#include "runtime/kit/translated_kit.h"

using namespace kit;

static_assert(guest_words::kit_wait_shapes_kit_call_wait == kitloop::kCallWait &&
              guest_words::kit_wait_shapes_kit_call_wait_reg == kitloop::kCallWaitReg &&
              guest_words::kit_wait_shapes_kit_read_count == kitloop::kReadCount &&
              guest_words::kit_wait_shapes_kit_istat_wait == kitloop::kIStatWait &&
              guest_words::kit_wait_shapes_kit_gpustat_wait == kitloop::kGpuStatWait &&
              guest_words::kit_wait_shapes_kit_call_istat_wait == kitloop::kCallIStatWait &&
              guest_words::kit_wait_shapes_kit_read_istat == kitloop::kReadIStat);

// kit_call_wait: the polls counted up in the RAM word.
GAME_ROUTINE(800C8000, 27, label(0x800C8020), 0x800C8028, not_taken(0x800C8034), not_taken(0x800C804C),
             label(0x800C8054), label(0x800C8058))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, S1, SP, 16);
        OP(sw, S0, SP, 12);
        OP(move, S0, A0);
        OP(move, S1, A1);
        OP(lui, V1, 0x8001);
        OP(sw, ZERO, V1, 0x0104);
    LABEL(0x800C8020)
        JAL(0x800C80C0, OP(addiu, A0, ZERO, -1));
    RESUME(0x800C8028)
        OP(slt, V0, V0, S0);
        BRANCH(OP(beq, V0, ZERO), 0x800C8054, OP(lui, V1, 0x8001));
    NOT_TAKEN(0x800C8034)
        OP(lw, V0, V1, 0x0104);
        OP(nop);
        OP(addiu, V0, V0, 1);
        OP(sw, V0, V1, 0x0104);
        BRANCH(OP(bne, V0, S1), 0x800C8020, OP(nop));
    NOT_TAKEN(0x800C804C)
        B(0x800C8058, OP(move, V0, ZERO));
    LABEL(0x800C8054)
        OP(addiu, V0, ZERO, 1);
    LABEL(0x800C8058)
        OP(lw, RA, SP, 20);
        OP(lw, S1, SP, 16);
        OP(lw, S0, SP, 12);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// kit_call_wait_reg: the polls counted down in s1.
GAME_ROUTINE(800C806C, 21, label(0x800C8084), 0x800C808C, not_taken(0x800C8098), not_taken(0x800C80A0),
             label(0x800C80A8), label(0x800C80AC))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, S1, SP, 16);
        OP(sw, S0, SP, 12);
        OP(move, S0, A0);
        OP(move, S1, A1);
    LABEL(0x800C8084)
        JAL(0x800C80C0, OP(addiu, A0, ZERO, -1));
    RESUME(0x800C808C)
        OP(slt, V0, V0, S0);
        BRANCH(OP(beq, V0, ZERO), 0x800C80A8, OP(addiu, S1, S1, -1));
    NOT_TAKEN(0x800C8098)
        BRANCH(OP(bne, S1, ZERO), 0x800C8084, OP(nop));
    NOT_TAKEN(0x800C80A0)
        B(0x800C80AC, OP(move, V0, ZERO));
    LABEL(0x800C80A8)
        OP(addiu, V0, ZERO, 1);
    LABEL(0x800C80AC)
        OP(lw, RA, SP, 20);
        OP(lw, S1, SP, 16);
        OP(lw, S0, SP, 12);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// kit_read_count: v0 = the interrupt count.
GAME_ROUTINE(800C80C0, 4)
{
    ROUTINE_BEGIN
        OP(lui, V0, 0x8001);
        OP(lw, V0, V0, 0x0100);
        JR(RA, OP(nop));
    ROUTINE_END
}

// kit_istat_wait: I_STAT's blank bit polled, the polls counted down in a1.
GAME_ROUTINE(800C80D0, 12, label(0x800C80D4), not_taken(0x800C80E8), not_taken(0x800C80F0), label(0x800C80F8))
{
    ROUTINE_BEGIN
        OP(lui, V1, 0x1F80);
    LABEL(0x800C80D4)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 1);
        BRANCH(OP(bne, V0, ZERO), 0x800C80F8, OP(addiu, A1, A1, -1));
    NOT_TAKEN(0x800C80E8)
        BRANCH(OP(bne, A1, ZERO), 0x800C80D4, OP(nop));
    NOT_TAKEN(0x800C80F0)
        JR(RA, OP(move, V0, ZERO));
    LABEL(0x800C80F8)
        JR(RA, OP(addiu, V0, ZERO, 1));
    ROUTINE_END
}

// kit_gpustat_wait: GPUSTAT's ready bit, then I_STAT's blank bit, the polls counted down in a1.
GAME_ROUTINE(800C8100, 18, label(0x800C8104), not_taken(0x800C8118), label(0x800C812C), not_taken(0x800C8138),
             label(0x800C8140))
{
    ROUTINE_BEGIN
        OP(lui, V1, 0x1F80);
    LABEL(0x800C8104)
        OP(lw, V0, V1, 0x1814);
        OP(lui, T0, 0x0400);
        OP(and_, V0, V0, T0);
        BRANCH(OP(beq, V0, ZERO), 0x800C812C, OP(nop));
    NOT_TAKEN(0x800C8118)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 1);
        BRANCH(OP(bne, V0, ZERO), 0x800C8140, OP(nop));
    LABEL(0x800C812C)
        OP(addiu, A1, A1, -1);
        BRANCH(OP(bne, A1, ZERO), 0x800C8104, OP(nop));
    NOT_TAKEN(0x800C8138)
        JR(RA, OP(move, V0, ZERO));
    LABEL(0x800C8140)
        JR(RA, OP(addiu, V0, ZERO, 1));
    ROUTINE_END
}

// kit_call_istat_wait: I_STAT asked of a routine, the polls counted down in s1.
GAME_ROUTINE(800C8148, 20, label(0x800C815C), 0x800C8164, not_taken(0x800C8170), not_taken(0x800C8178),
             label(0x800C8180), label(0x800C8184))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, S1, SP, 16);
        OP(sw, S0, SP, 12);
        OP(move, S1, A1);
    LABEL(0x800C815C)
        JAL(0x800C8198, OP(nop));
    RESUME(0x800C8164)
        OP(andi, V0, V0, 0x0400);
        BRANCH(OP(bne, V0, ZERO), 0x800C8180, OP(addiu, S1, S1, -1));
    NOT_TAKEN(0x800C8170)
        BRANCH(OP(bne, S1, ZERO), 0x800C815C, OP(nop));
    NOT_TAKEN(0x800C8178)
        B(0x800C8184, OP(move, V0, ZERO));
    LABEL(0x800C8180)
        OP(addiu, V0, ZERO, 1);
    LABEL(0x800C8184)
        OP(lw, RA, SP, 20);
        OP(lw, S1, SP, 16);
        OP(lw, S0, SP, 12);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// kit_read_istat: v0 = I_STAT.
GAME_ROUTINE(800C8198, 3)
{
    ROUTINE_BEGIN
        OP(lui, V0, 0x1F80);
        JR(RA, OP(lw, V0, V0, 0x1070));
    ROUTINE_END
}

static_assert(guest_words::kit_wait_shapes_kit_scratchpad_wait == kitloop::kScratchpadWait &&
              guest_words::kit_wait_shapes_kit_scratchpad_copy == kitloop::kScratchpadCopy);

// kit_scratchpad_wait: the polls counted down in the scratchpad.
GAME_ROUTINE(800C81A4, 18, label(0x800C81B0), not_taken(0x800C81C4), not_taken(0x800C81DC), label(0x800C81E4))
{
    ROUTINE_BEGIN
        OP(lui, T0, 0x1F80);
        OP(sw, A1, T0, 0x10);
        OP(lui, V1, 0x8001);
    LABEL(0x800C81B0)
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(slt, V0, V0, A0);
        BRANCH(OP(beq, V0, ZERO), 0x800C81E4, OP(nop));
    NOT_TAKEN(0x800C81C4)
        OP(lw, V0, T0, 0x10);
        OP(nop);
        OP(addiu, V0, V0, -1);
        OP(sw, V0, T0, 0x10);
        BRANCH(OP(bne, V0, ZERO), 0x800C81B0, OP(nop));
    NOT_TAKEN(0x800C81DC)
        JR(RA, OP(move, V0, ZERO));
    LABEL(0x800C81E4)
        JR(RA, OP(addiu, V0, ZERO, 1));
    ROUTINE_END
}

// kit_scratchpad_copy: a pass of eighteen loads and stores, most of them the scratchpad's.
GAME_ROUTINE(800C81EC, 29, label(0x800C8200), not_taken(0x800C8258))
{
    ROUTINE_BEGIN
        OP(lui, T0, 0x1F80);
        OP(sw, A1, T0, 0x40);
        OP(sw, RA, T0, 0x44);
        OP(sw, ZERO, T0, 0x20);
        OP(lui, A2, 0x8003);
    LABEL(0x800C8200)
        OP(lw, T1, T0, 0x40);
        OP(lw, T2, T0, 0x44);
        OP(lw, T3, T0, 0x48);
        OP(lw, T4, T0, 0x4C);
        OP(lw, T5, T0, 0x50);
        OP(lw, T6, T0, 0x54);
        OP(lw, T7, T0, 0x58);
        OP(lw, T8, T0, 0x5C);
        OP(lw, T9, T0, 0x20);
        OP(sw, T1, A2, 0);
        OP(sw, T2, A2, 4);
        OP(sw, T3, A2, 8);
        OP(sw, T4, A2, 12);
        OP(sw, T5, A2, 16);
        OP(sw, T6, A2, 20);
        OP(sw, T7, A2, 24);
        OP(sw, T8, A2, 28);
        OP(addiu, T9, T9, 1);
        OP(sw, T9, T0, 0x20);
        OP(addiu, A1, A1, -1);
        BRANCH(OP(bne, A1, ZERO), 0x800C8200, OP(addiu, A2, A2, 32));
    NOT_TAKEN(0x800C8258)
        JR(RA, OP(move, V0, T9));
    ROUTINE_END
}

static_assert(guest_words::kit_wait_shapes_kit_low_bits_wait == kitloop::kLowBitsWait);

// kit_low_bits_wait: I_STAT's blank bit polled, the count moved in the first block's delay
// slot and its low 16 bits tested in the second block.
GAME_ROUTINE(800C8260, 13, label(0x800C8264), not_taken(0x800C8278), label(0x800C8280), not_taken(0x800C828C))
{
    ROUTINE_BEGIN
        OP(lui, V1, 0x1F80);
    LABEL(0x800C8264)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 1);
        BRANCH(OP(beq, V0, ZERO), 0x800C8280, OP(addiu, A1, A1, 1));
    NOT_TAKEN(0x800C8278)
        JR(RA, OP(addiu, V0, ZERO, 1));
    LABEL(0x800C8280)
        OP(andi, V0, A1, 0xFFFF);
        BRANCH(OP(bne, V0, ZERO), 0x800C8264, OP(nop));
    NOT_TAKEN(0x800C828C)
        JR(RA, OP(move, V0, ZERO));
    ROUTINE_END
}

static_assert(guest_words::kit_wait_shapes_kit_gap_wait == kitloop::kGapWait);

// kit_gap_wait: the bounded wait with a block that reaches no memory between its poll and its
// count of the polls.
GAME_ROUTINE(800C8294, 23, label(0x800C82A4), not_taken(0x800C82B8), label(0x800C82C4), not_taken(0x800C82DC),
             label(0x800C82E4))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(lui, V1, 0x8001);
        OP(sw, A1, SP, 0);
        OP(addiu, A1, ZERO, -1);
    LABEL(0x800C82A4)
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(slt, V0, V0, A0);
        BRANCH(OP(beq, V0, ZERO), 0x800C82E4, OP(nop));
    NOT_TAKEN(0x800C82B8)
        OP(addiu, T0, T0, 1);
        B(0x800C82C4, OP(nop));
    LABEL(0x800C82C4)
        OP(lw, V0, SP, 0);
        OP(nop);
        OP(addiu, V0, V0, -1);
        OP(sw, V0, SP, 0);
        BRANCH(OP(bne, V0, A1), 0x800C82A4, OP(move, V0, ZERO));
    NOT_TAKEN(0x800C82DC)
        JR(RA, OP(addiu, SP, SP, 8));
    LABEL(0x800C82E4)
        OP(addiu, V0, ZERO, 1);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

static_assert(guest_words::kit_wait_shapes_kit_call_mult_wait == kitloop::kCallMultWait &&
              guest_words::kit_wait_shapes_kit_mult_count == kitloop::kMultCount);

// kit_call_mult_wait: a multiply, then the interrupt count asked of kit_mult_count, until it
// reaches a0; root counter 1 counting lines.
GAME_ROUTINE(800C82F0, 23, label(0x800C8318), 0x800C8328, not_taken(0x800C8334))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, S1, SP, 16);
        OP(sw, S0, SP, 12);
        OP(move, S0, A0);
        OP(move, S1, A1);
        OP(lui, T1, 0x1F80);
        OP(addiu, T2, ZERO, 0x0100);
        OP(sw, T2, T1, 0x1114);
        OP(move, T0, ZERO);
    LABEL(0x800C8318)
        OP(move, A0, S1);
        OP(mult, T0, ZERO);
        JAL(0x800C834C, OP(move, T0, ZERO));
    RESUME(0x800C8328)
        OP(slt, V0, V0, S0);
        BRANCH(OP(bne, V0, ZERO), 0x800C8318, OP(nop));
    NOT_TAKEN(0x800C8334)
        OP(addiu, V0, ZERO, 1);
        OP(lw, RA, SP, 20);
        OP(lw, S1, SP, 16);
        OP(lw, S0, SP, 12);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// kit_mult_count: v0 = the interrupt count after the product, t0 the next multiply's operand,
// the GTE left at work.
GAME_ROUTINE(800C834C, 11)
{
    ROUTINE_BEGIN
        OP(mflo, V0);
        OP(lui, V0, 0x1F80);
        OP(lw, T1, V0, 0x1110);
        OP(lw, T0, A0, 0);
        OP(lui, V0, 0x8001);
        OP(lw, V0, V0, 0x0100);
        OP(andi, T0, T0, 1);
        OP(cop2, 0x1400006);
        OP(move, T1, ZERO);
        JR(RA, OP(sll, T0, T0, 20));
    ROUTINE_END
}
