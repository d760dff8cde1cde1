// The translated bodies of kit_loop.s (kit_loop.h), instruction by instruction at the first
// address and at the description level at the second.
#include "tests/runtime/kit/kit_loop.h"

#include "guest/kit_loop.h"
#include "guest/kit_loop_desc.h"
#include "runtime/kit/translated_kit.h"

using namespace kit;

static_assert(guest_words::kit_loop_kit_wait == 0x800C6000 && guest_words::kit_loop_desc_kit_wait == 0x800C7000);
static_assert(sizeof guest_words::kit_loop >= 26 * 4);

// kit_wait, instruction by instruction.
GAME_ROUTINE(800C6000, 26, not_taken(0x800C6020), label(0x800C6028), label(0x800C603C), not_taken(0x800C6054),
             label(0x800C605C))
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(lui, V1, 0x8001);
        OP(sw, A1, SP, 0);
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(slt, V0, V0, A0);
        BRANCH(OP(beq, V0, ZERO), 0x800C605C, OP(addiu, A1, ZERO, -1));
    NOT_TAKEN(0x800C6020)
        B(0x800C603C, OP(nop));
    LABEL(0x800C6028)
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(slt, V0, V0, A0);
        BRANCH(OP(beq, V0, ZERO), 0x800C605C, OP(addiu, V0, ZERO, 1));
    LABEL(0x800C603C)
        OP(lw, V0, SP, 0);
        OP(nop);
        OP(addiu, V0, V0, -1);
        OP(sw, V0, SP, 0);
        BRANCH(OP(bne, V0, A1), 0x800C6028, OP(move, V0, ZERO));
    NOT_TAKEN(0x800C6054)
        JR(RA, OP(addiu, SP, SP, 8));
    LABEL(0x800C605C)
        OP(addiu, V0, ZERO, 1);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

// kit_wait at the description level: wait until the interrupt count reaches a0, or until
// a1 polls (kept in the frame) have run out.
GAME_ROUTINE(800C7000, 26, not_taken(0x800C7020), label(0x800C7028), label(0x800C703C), not_taken(0x800C7054),
             label(0x800C705C))
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 8;
        r[V1] = 0x80010000;
        STORE32(r[SP], r[A1]);
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(plain, bit(V0) | bit(A0));  // the test of the count waits for the load
        r[V0] = static_cast<i32>(r[V0]) < static_cast<i32>(r[A0]) ? 1u : 0u;
        OP(plain, bit(V0));
        OP(plain, bit(A1));
        r[A1] = 0xFFFFFFFF;
        GOTO_IF(r[V0] == 0, 0x800C705C);
    NOT_TAKEN(0x800C7020)
        RUN(2);
        GOTO(0x800C703C);
    LABEL(0x800C7028)
        OP(lw, V0, V1, 0x0100);
        OP(nop);
        OP(plain, bit(V0) | bit(A0));
        r[V0] = static_cast<i32>(r[V0]) < static_cast<i32>(r[A0]) ? 1u : 0u;
        OP(plain, bit(V0));
        OP(plain, bit(V0));
        const bool reached = r[V0] == 0;
        r[V0] = 1;
        GOTO_IF(reached, 0x800C705C);
    LABEL(0x800C703C)
        OP(lw, V0, SP, 0);
        OP(nop);
        OP(plain, bit(V0));  // the count down waits for the load
        r[V0] -= 1;
        STORE32(r[SP], r[V0]);
        OP(plain, bit(V0) | bit(A1));
        OP(plain, bit(V0));
        const bool polls_left = r[V0] != r[A1];
        r[V0] = 0;
        GOTO_IF(polls_left, 0x800C7028);
    NOT_TAKEN(0x800C7054)
        RUN(2);
        r[SP] += 8;
        RETURN();
    LABEL(0x800C705C)
        RUN(3);
        r[V0] = 1;
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}
