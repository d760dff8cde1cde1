// The translated-routine kit (routines include runtime/kit/translated_kit.h): the
// operations a block is written with (RUN, the loads and stores, multiply and divide, the
// GTE, OP, LI, SETTLE, SYSCALL, the one-position forms, DELAY_IN_NEXT).
#pragma once

#include "runtime/kit/translated_kit_skips.h"
#include "runtime/kit/translated_kit_blocks.h"

// ---- Operations: each takes the next position of its block ----

// n plain instructions (n a decimal number): their cache lines fetched, each one charged.
#define RUN(n) (k.run(KIT_AT_, n) KIT_SKIP_##n)
// M(0) M(1) ... M(n - 1) (n a decimal number up to 64), and M(0, 0) ... M(n - 1, m - 1) row
// by row (up to 16 by 16): the unrolled loop of a macro M of the body's operations, each copy
// on at the positions the one before left.
#define REPEAT(n, M) KIT_REPEAT_##n(M)
#define REPEAT2(n, m, M) KIT_REPEAT2_##n(m, M)
// One load instruction each, through the timed loads (halves and bytes extended as named).
#define LOAD32(a) k.load32(KIT_AT_, a)
#define LOAD16U(a) k.load16u(KIT_AT_, a)
#define LOAD16S(a) k.load16s(KIT_AT_, a)
#define LOAD8U(a) k.load8u(KIT_AT_, a)
#define LOAD8S(a) k.load8s(KIT_AT_, a)
// One store instruction each: the store pc, then the context's write handler.
#define STORE32(a, v) k.store32(KIT_AT_, a, v)
#define STORE16(a, v) k.store16(KIT_AT_, a, v)
#define STORE8(a, v) k.store8(KIT_AT_, a, v)
// MULT, MULTU, DIV, DIVU of two values into HI and LO, with their latency (a zero divisor
// and 0x80000000 / -1 give what the hardware gives); MFHI() and MFLO() read them back after
// the stall; MTHI(v), MTLO(v).
#define MULT(a, b) k.mult(KIT_AT_, a, b)
#define MULTU(a, b) k.multu(KIT_AT_, a, b)
#define DIV(a, b) k.div(KIT_AT_, a, b)
#define DIVU(a, b) k.divu(KIT_AT_, a, b)
#define MFHI() k.mfhi(KIT_AT_)
#define MFLO() k.mflo(KIT_AT_)
#define MTHI(v) k.mthi(KIT_AT_, v)
#define MTLO(v) k.mtlo(KIT_AT_, v)
// GTE moves and commands.
#define GTE_DATA(rd) k.gte_data(KIT_AT_, rd)
#define GTE_CTRL(rd) k.gte_ctrl(KIT_AT_, rd)
#define SET_GTE_DATA(rd, v) k.set_gte_data(KIT_AT_, rd, v)
#define SET_GTE_CTRL(rd, v) k.set_gte_ctrl(KIT_AT_, rd, v)
#define COP2(command) k.cop2(KIT_AT_, command)
// The BREAK instruction (a fatal report).
#define BREAK(code) k.brk(KIT_AT_, ::kit::BreakCode(code).value)
// The per-instruction helpers: OP.addiu(SP, SP, -8), OP.lw(RA, SP, 4), OP.beq(T0, ZERO).
#define OP(name, ...) k.op_##name(KIT_AT_ __VA_OPT__(, ) __VA_ARGS__)
// li of a value that takes lui and ori: two instructions.
#define LI(rt, value) k.op_li2(KIT_AT_, KIT_AT_, rt, value)
// The clock brought up to the last instruction, for a runtime service that reads it.
#define SETTLE() k.settle()
// The SYSCALL instruction: goes on with the next instruction, or leaves when the system
// call says the dispatch loop goes on at the pc slot.
#define SYSCALL()                                                                                              \
    do {                                                                                                       \
        if (k.syscall(KIT_AT_)) {                                                                   \
            k.leave_as_is();                                                                                   \
            return static_cast<kit_ret_>(::kit::kPartLeft);                                                                               \
        }                                                                                                      \
    } while (0)

// ---- One position, two ways ----
// One instruction whose effect the body decides at run time: the store (the load into rt,
// the system call) when cond holds, else a plain instruction in its place. Both take the
// block's one position, so the block's time is the same either way (`if (c) STORE32(...);
// else RUN(1);` would take two), and the block is never kept. A system call after which the
// dispatch loop goes on at the pc slot leaves the body, as SYSCALL() does. The arguments
// hold no kit operation: one there would take a position that the plain way never charges,
// so inside them `k` names a kit that has none.
#define KIT_ONE_POSITION_                                                                                      \
    constexpr ::kit::Pos kit_one_ = KIT_AT_;                                                                   \
    auto& kit_k_ = k;                                                                                          \
    kit_k_.kept_spoil();                                                                                       \
    [[maybe_unused]] const ::kit::no_kit_operation_in_the_arguments_of_a_one_position_form k{};

#define KIT_STORE_OR_RUN_(width, cond, a, v)                                                                   \
    do {                                                                                                       \
        KIT_ONE_POSITION_                                                                                      \
        if (cond)                                                                                              \
            kit_k_.store##width(kit_one_, a, v);                                                               \
        else                                                                                                   \
            kit_k_.run(kit_one_, 1);                                                                           \
    } while (0)
#define STORE8_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(8, cond, a, v)
#define STORE16_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(16, cond, a, v)
#define STORE32_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(32, cond, a, v)

#define LOAD32_OR_RUN(cond, rt, a)                                                                             \
    do {                                                                                                       \
        KIT_ONE_POSITION_                                                                                      \
        if (cond)                                                                                              \
            r[rt] = kit_k_.load32(kit_one_, a);                                                                \
        else                                                                                                   \
            kit_k_.run(kit_one_, 1);                                                                           \
    } while (0)

#define SYSCALL_OR_RUN(cond)                                                                                   \
    do {                                                                                                       \
        KIT_ONE_POSITION_                                                                                      \
        if (cond) {                                                                                            \
            if (kit_k_.syscall(kit_one_)) {                                                                    \
                kit_k_.leave_as_is();                                                                          \
                return static_cast<kit_ret_>(::kit::kPartLeft);                                                \
            }                                                                                                  \
        } else {                                                                                               \
            kit_k_.run(kit_one_, 1);                                                                           \
        }                                                                                                      \
    } while (0)

// The delay slot of the block's closing transfer when it is the first word of what follows
// (the next block, or the next body at the end of the range): DELAY_IN_NEXT(STORE32(a, v))
// before JUMP, or as the delay argument of a per-instruction transfer.
#define DELAY_IN_NEXT(...)                                                                                     \
    [[maybe_unused]] constexpr int kit_delay_out_ = 1;                                                         \
    __VA_ARGS__
