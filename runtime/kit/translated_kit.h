// The kit every translated BIOS body and game function is written with.
//
// A translated routine is a host function `void f(CPUState*)` that carries out one guest
// routine under the machine's contract. It can be left at any interrupt check, guest call,
// SYSCALL or dispatch and entered again later from guest state alone (after a thread
// switch, a snapshot load, on another fiber), so no C++ variable carries a value from one
// block to the next: what a routine keeps lives in guest registers (r[...], HI and LO) and
// guest memory. A body is a switch on the pc slot in which every block is a scope of its
// own, so a local cannot be seen past the next block start.
//
// The examples below are routines of translated_bios/ and translated_game/ as they stand
// there, whole or (where the guide says so) a stretch of one (a test compares them with
// their files and runs them: tests/translated_bios/kit_guide_test.cpp).
//
// ---- Declaring a routine ----
//
//   BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059D0, 0xBFC059E4, 0xBFC059EC)
//       VireZAZI_func_1FC059CC: the name carries the body's table key (ROM code by its
//       physical ROM address, kernel code by its RAM address, the intro shell by the ROM
//       address it is stored at), then the number of instructions of its code range from
//       the entry, then its block starts as run addresses (what pc, ra and EPC hold):
//       resume points (the return addresses of its calls and the starts the dispatch
//       tables list; each gets a dispatch row), label(a) for a branch target that is no
//       resume point, not_taken(a) for where a branch not taken goes on when nothing else
//       starts a block there, part_at(a) for a resume point where a long body is split.
//       The kit derives the keys, the resume values (the kseg1 ROM form for kernel and
//       shell code) and the store pc itself.
//   GAME_ROUTINE(kRcntSetUp, 40, ...)
//       func_800D67F4: a game function is declared by the name its area's address header
//       gives its entry (translated_game/<area>_addresses.h: `#define GAME_ENTRY_kRcntSetUp
//       GAME_AT(800D67F4)` and `inline constexpr u32 kRcntSetUp = GAME_ENTRY(kRcntSetUp);`,
//       runtime/kit/game_entries.h), so that the address is written once for the routine,
//       its host function's name and its tests; the kit's own tests, at made-up addresses,
//       write the eight hex digits instead (GAME_ROUTINE(800C1000, 30, ...)).
//   GAME_ROUTINE_RANGE(entry, start, bytes, ...) (a range that does not start at the entry),
//       GAME_ALIAS_BODY(800C8000, 4, (800C8008)) (one body for several entries,
//       ALIAS_BODY_BEGIN and ALIAS_ENTRY(a)), the _PARTS forms (a body of more than
//       kPartMost instructions, split at part_at starts: PART(a)), and
//       BIOS_ROUTINE_WITH_ENTRIES with RESUME_ENTRIES (resume entries that carry the code).
//   GAME_ROUTINE_DATA_ENTRY(entry, words, instructions, ...)   a game function entered at
//       `words` data words in front of its code (a word it writes): it runs them as
//       instructions without effect, and its code range, which its translation is checked
//       against and which the dispatch tables hold, begins after them, so that the data may
//       change while the routine stays translated. The movie decoder's limit setter,
//       entered at the limit word:
//
//   | GAME_ROUTINE_DATA_ENTRY(kVlcSetLimit, 1, 9, 0x800D8024)
//   | {
//   |     ROUTINE_BEGIN
//   |         RUN(2);  // the limit word, then lui t0
//   |         r[T0] = kVlcOutputLimit;
//   |         r[V0] = LOAD32(r[T0]);
//   |         RUN(3);
//   |         r[T1] = r[A0] - 1;
//   |         JUMP_IF(static_cast<i32>(r[T1]) <= 0, kVlcClearLimit);
//   |     RESUME(0x800D8024)
//   |         RUN(2);
//   |         r[T1] = r[A0] << 1;
//   |         STORE32(r[T0], r[T1]);  // in the return's delay slot
//   |         RETURN();
//   |     ROUTINE_END
//   | }
//
// A body is ROUTINE_BEGIN, its blocks in address order, ROUTINE_END. A block runs from its
// start to the next declared start (or the end of the range); RESUME(a), LABEL(a),
// NOT_TAKEN(a) and PART(a) open the declared ones. The compiler checks every block: its
// operations take its positions one by one (a RUN(n) takes n), its transfer stands at its
// last position at the block's top level, the next block starts where it ends, a call
// returns to the next block's start, a transfer goes to a declared start. A mistake is a
// compile error naming it (kit::undercharged_block_..., kit::overcharged_block_..., ...;
// translated_bios/CONVERTING.md says what each means).
//
// ---- Description level ----
//
// For routines whose description gives an algorithm: C++ for the steps, guest registers and
// memory for the state, one charge per straight run of guest instructions. The length
// routine (the bytes before the terminator):
//
//   | BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059D0, 0xBFC059E4, 0xBFC059EC)
//   | {
//   |     ROUTINE_BEGIN
//   |         RUN(1);
//   |         r[V0] = 0;
//   |     RESUME(0xBFC059D0)
//   |         RUN(1);
//   |         r[V1] = LOAD8S(r[A0] + r[V0]);
//   |         RUN(3);
//   |         GOTO_IF(r[V1] == 0, 0xBFC059EC);
//   |     RESUME(0xBFC059E4)
//   |         RUN(2);
//   |         r[V0] += 1;
//   |         GOTO(0xBFC059D0);
//   |     RESUME(0xBFC059EC)
//   |         RUN(2);
//   |         RETURN();
//   |     ROUTINE_END
//   | }
//
//   RUN(n)                  n instructions (a decimal number): their cache lines fetched,
//                           each one charged
//   LOAD32/LOAD16S/LOAD16U/LOAD8S/LOAD8U(address)   one load instruction each, through the
//                           timed loads; STORE32/STORE16/STORE8(address, value): one store
//                           each, the store pc, then the context's write handler
//   MULT/MULTU/DIV/DIVU(a, b), MFLO(), MFHI(), MTLO(v), MTHI(v)   one instruction each:
//                           HI and LO with the latency the operand gives (a divide 37
//                           cycles), the hardware's results for a zero divisor and for
//                           0x80000000 / -1; MFLO and MFHI wait for the result
//   GOTO(a), GOTO_IF(cond, a)   a jump or conditional branch inside the routine: the block
//                           ends with an interrupt check where it goes on (not taken: at the
//                           next block, which starts after the branch's delay slot)
//   GOTO_EITHER(cond, a, b)  a block with two ways on and no way down into the next block:
//                           to a when cond holds, else to b, each with its check, both
//                           block starts of the routine (never through the dispatch loop)
//   CALL(target, ret)       ra = ret; the dispatch loop runs target and comes back at
//                           RESUME(ret), the next block; target may be read from a table
//   RETURN(), RETURN_IF(cond), JUMP(target), JUMP_IF(cond, target), JUMP_RESTORED(target),
//   LEAVE_AS_IS(), FALL_THROUGH(next)   leaving the routine
//   SYSCALL(), BREAK(code), GTE_DATA/GTE_CTRL/SET_GTE_DATA/SET_GTE_CTRL, COP2(command)
//   SETTLE()                the clock brought up to the last instruction, for a runtime
//                           service that reads it
//   STORE32_OR_RUN(cond, a, v), STORE16_OR_RUN(cond, a, v), STORE8_OR_RUN(cond, a, v),
//   LOAD32_OR_RUN(cond, rt, a),
//   SYSCALL_OR_RUN(cond)    one instruction that is a store (a load into rt, SYSCALL) on
//                           one way and a plain instruction on the other: the block's one
//                           position either way (`if (c) STORE32(...); else RUN(1);` would
//                           take two); no kit operation in their arguments
//   REPEAT(n, M), REPEAT2(n, m, M)   M(0) .. M(n - 1) (and M(i, j) row by row): a loop the
//                           description unrolls, each copy on at the next positions (a C++
//                           loop would give its operations one position each)
//
// The last block of the portamento toward a note (a stretch of the routine), which goes on
// at the clamp or the store, and a status written only when the mode matches (a stretch of
// the delivery to every matching event):
//
//   |     RESUME(0x80032D88)
//   |         RUN(5);
//   |         r[V1] -= r[A1];
//   |         // Either way the block goes on elsewhere: to the clamp when it went below the target,
//   |         // else to the store; both ways charge the block's five instructions.
//   |         GOTO_EITHER(static_cast<i32>(r[V1]) < static_cast<i32>(r[A0]), 0x80032D44, 0x80032D48);
//   |     ROUTINE_END
//
//   |     RESUME(0x2740)
//   |         RUN(3);
//   |         STORE32_OR_RUN(r[A2] == r[T0], r[V0] + kEvcbStatus, r[T0]);
//   |     RESUME(0x2750)
//
// One kit operation per statement (or in an expression evaluated in the order written):
// the positions follow the text. A division at the description level, with the block a
// branch not taken goes on into (the first free thread control block):
//
//   | BIOS_ROUTINE(VireZAZI, 1FC06834, 22, 0xBFC06850, 0xBFC06854, not_taken(0xBFC0685C), 0xBFC06860, 0xBFC06868, 0xBFC06870,
//   |              0xBFC0687C, 0xBFC06884)
//   | {
//   |     ROUTINE_BEGIN
//   |         r[V1] = LOAD32(kThreadTableSizeWord);
//   |         RUN(1);
//   |         r[T0] = kTcbBytes;
//   |         r[T2] = LOAD32(kThreadTableWord);
//   |         DIVU(r[V1], r[T0]);
//   |         RUN(1);
//   |         r[T1] = MFLO();
//   |         RUN(1);
//   |         r[T0] = kTcbFree;
//   |     RESUME(0xBFC06850)
//   |         RUN(1);
//   |         r[V0] = 0;
//   |     RESUME(0xBFC06854)
//   |         RUN(2);
//   |         GOTO_IF(r[V0] == r[T1], 0xBFC06884);
//   |     NOT_TAKEN(0xBFC0685C)
//   |         r[T3] = LOAD32(r[T2]);
//   |     RESUME(0xBFC06860)
//   |         RUN(2);
//   |     RESUME(0xBFC06868)
//   |         RUN(2);
//   |         GOTO_IF(r[T3] == r[T0], 0xBFC0687C);
//   |     RESUME(0xBFC06870)
//   |         RUN(3);
//   |         r[V0] += 1;
//   |         r[T2] += kTcbBytes;
//   |         GOTO(0xBFC06854);
//   |     RESUME(0xBFC0687C)
//   |         RUN(2);
//   |         RETURN();
//   |     RESUME(0xBFC06884)
//   |         RUN(2);
//   |         r[V0] = 0xFFFFFFFF;
//   |         RETURN();
//   |     ROUTINE_END
//   | }
//
// ---- Per instruction ----
//
// Where a description gives the instructions, or their order matters to what the guest
// sees: OP(name, operands...) per instruction (charged with the registers it names, its
// cache line fetched, performed with the R3000's arithmetic: OP(addiu, SP, SP, -8),
// OP(lw, RA, SP, 4), OP(mult, T0, T1), OP(mflo, V0)), LI(rt, value) for a two-instruction
// li, and one macro per transfer taking its delay slot as its last argument:
//
//   BRANCH(OP(beq, T0, ZERO), a, OP(nop))   taken: to the start a; not taken: on into the
//                           next block, which starts after the delay slot
//   J(a, delay), B(a, delay); J_OUT(target, delay), JR(rs, delay); JAL(target, delay),
//   JALR(rs, delay), JALR_LINK(rd, rs, delay); BRANCH_OUT(cond, target, delay),
//   BRANCH_CALL(OP(bgezal, rs), target, delay)
//
// A delay slot that is the first word of what follows (the next body, at the end of the
// range) is DELAY_IN_NEXT(operation): charged, fetched and recorded at its own address by
// the routine that jumps or branches. A conditional transfer with it (BRANCH, BRANCH_OUT,
// GOTO_IF, JUMP_IF, RETURN_IF; DELAY_IN_NEXT before the description-level ones) ends the
// range both ways: not taken, it leaves past the delay slot, at the next body's second
// word. A count of 0 made -1 first (0x824), the bank-0 select in the delay slot either way:
//
//   | BIOS_ROUTINE(VireZAZI, 0000081C, 1)
//   | {
//   |     ROUTINE_BEGIN
//   |         BRANCH_OUT(OP(bne, V0, ZERO), 0x828, DELAY_IN_NEXT(OP(sb, ZERO, A0, 0x1800)));
//   |     ROUTINE_END
//   | }
//
// A0:40h as a tail call, the frame released in the delay slot:
//
//   | BIOS_ROUTINE(VireZAZI, 00002060, 4)
//   | {
//   |     ROUTINE_BEGIN
//   |         OP(addiu, T1, ZERO, kExceptionCall);
//   |         OP(lw, RA, SP, 20);
//   |         OP(addiu, T9, ZERO, kA0Vector);
//   |         JR(T9, DELAY_IN_NEXT(OP(addiu, SP, SP, 24)));
//   |     ROUTINE_END
//   | }
//
// Both forms mix freely in one body.
//
// ---- Calling runtime services ----
// A body may call any runtime function between two operations. Plain instructions are
// charged together when something needs them (a load, a store, a block end): SETTLE()
// first when the service reads the guest clock or the load-delay scoreboard, or reaches a
// device. A service that sets the pc slot for the dispatch loop is followed by
// LEAVE_AS_IS().
//
// ---- Kept blocks ----
// A block with one way through it (every operation made once, the same ones every time)
// whose loads and stores reach plain RAM or the scratchpad is measured by the runtime side
// once from each scoreboard state it starts from, and then run kept: no steps, its loads and stores made
// at once, its end charging the measured cycles (PsxKeptBlock in translated_kit_base.h).
// Nothing to write for it; SETTLE(), SYSCALL(), multiply and divide, coprocessor moves and
// an operation the body decides at run time (STORE32_OR_RUN and its kin) keep a block
// from being kept.
//
// ---- Linking ----
// The helpers' runtime side is the library dz::kit (translated_kit.cpp): translated units
// include only this header and link dz::kit. It holds the kit in parts, each of one kind:
// translated_kit_checks.h (what the compiler checks of a body's blocks and positions),
// translated_kit_run.h (the open run: the steps of every operation and block end),
// translated_kit_declare.h (entering a body; the declaration forms),
// translated_kit_blocks.h (block starts and ends), translated_kit_operations.h (the
// operations) and translated_kit_branches.h (the transfers at both levels).
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/kit/translated_kit_skips.h"
#include "runtime/kit/translated_kit_checks.h"
#include "runtime/kit/translated_kit_run.h"
#include "runtime/kit/translated_kit_declare.h"
#include "runtime/kit/translated_kit_blocks.h"
#include "runtime/kit/translated_kit_operations.h"
#include "runtime/kit/translated_kit_branches.h"
