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
// include only this header and link dz::kit.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/kit/translated_kit_skips.h"

namespace kit {

// Bit 0 of a block end's check pc: the pc has no dispatch row (the runtime side strips it).
inline constexpr u32 kCheckWithoutRow = 1;
// The most instructions in one part of a body (one host function); a longer body is split
// at resume points declared part_at(...).
inline constexpr u32 kPartMost = 512;
// What a part of a body hands back: kPartLeft (the body has left to the dispatch loop) or the
// resume value and part of the block it goes on at (a transfer into another part).
inline constexpr u64 kPartLeft = 0;
inline constexpr u64 kPartHandOver = 1ull << 63;
// Switch cases of blocks in another part of the body: never a resume value.
inline constexpr u32 kForeignCases = 0xFFFF0000;

// How a block ends, as far as the block start after it sees: it falls through (None), its
// conditional branch goes on into the next block when not taken (Branch), or it always
// leaves (Always).
enum class End : u8 { None, Branch, Always };

// A block's end as the block start after it reads it: how, and the transfer's position.
constexpr int end_code(End kind, int at)
{
    return at * 4 + static_cast<int>(kind);
}
constexpr End end_kind(int code)
{
    return static_cast<End>(code & 3);
}
constexpr int end_at(int code)
{
    return code >> 2;
}

// ---- li ----
// Never defined: reaching one while li's value is built is the compile error that names it.
void li_value_takes_two_instructions_write_LI();
void li_value_takes_one_instruction_write_OP_li();

// Whether the assembler's li loads v with one instruction (addiu, ori or lui).
consteval bool li_one_instruction(u32 v)
{
    return sext16(v) == v || (v >> 16) == 0 || (v & 0xFFFF) == 0;
}

struct Li1 {
    u32 value;
    consteval Li1(i64 v) : value(static_cast<u32>(v))
    {
        if (v < -0x80000000ll || v > 0xFFFFFFFFll)
            value_does_not_fit_32_bits();
        if (!li_one_instruction(value))
            li_value_takes_two_instructions_write_LI();
    }
};

struct Li2 {
    u32 value;
    consteval Li2(i64 v) : value(static_cast<u32>(v))
    {
        if (v < -0x80000000ll || v > 0xFFFFFFFFll)
            value_does_not_fit_32_bits();
        if (li_one_instruction(value))
            li_value_takes_one_instruction_write_OP_li();
    }
};

// ---- The routine's parts ----
template <u32 N>
constexpr u32 part_count(const StartList<N>& s)
{
    u32 n = 1;
    for (u32 i = 0; i < N; ++i)
        n += s.items[i].kind == StartKind::Part ? 1 : 0;
    return n;
}

// The part a block start belongs to: the part starts at or before it.
template <u32 N>
constexpr int part_of(const StartList<N>& s, u32 a)
{
    int p = 0;
    for (u32 i = 0; i < N && s.items[i].address <= a; ++i)
        p += s.items[i].kind == StartKind::Part ? 1 : 0;
    return p;
}

// Every part holds at most kPartMost instructions.
template <u32 N>
constexpr bool parts_fit(const StartList<N>& s, u32 entry, u32 end)
{
    u32 from = entry;
    for (u32 i = 0; i < N; ++i)
        if (s.items[i].kind == StartKind::Part) {
            if ((s.items[i].address - from) / 4 > kPartMost)
                return false;
            from = s.items[i].address;
        }
    return (end - from) / 4 <= kPartMost;
}

// Resume values and their parts, sorted by value: where the trampoline of a split body
// enters.
template <u32 N>
struct PartKeys {
    u32 values[N + 1] = {};
    int parts[N + 1] = {};
    u32 count = 0;

    // The part whose block the resume value names, or -1.
    constexpr int part_for(u32 v) const
    {
        u32 lo = 0, hi = count;
        while (lo < hi) {
            u32 mid = lo + (hi - lo) / 2;
            if (values[mid] < v)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < count && values[lo] == v ? parts[lo] : -1;
    }
};

template <u32 N>
constexpr PartKeys<N> part_keys(Flavor f, const StartList<N>& s)
{
    PartKeys<N> k;
    for (u32 i = 0; i < N; ++i)
        if (has_row(s.items[i].kind)) {
            u32 v = resume_value(f, s.items[i].address);
            int p = part_of(s, s.items[i].address);
            u32 at = k.count++;
            while (at > 0 && k.values[at - 1] > v) {
                k.values[at] = k.values[at - 1];
                k.parts[at] = k.parts[at - 1];
                --at;
            }
            k.values[at] = v;
            k.parts[at] = p;
        }
    return k;
}

// ---- A block, as the compiler sees it ----
// Where it starts and ends, how it is entered, and whether the dispatch table has a row for
// its start (an interrupt check there may leave the guest resumable at it).
struct BlockInfo {
    u32 start;
    u32 end;     // the next declared start, or the end of the range
    u32 length;  // instructions
    StartKind kind;
    bool declared;
    bool row;
    // A block a not-taken branch goes on into fetches no line of its own at its start, unless
    // its start begins a line (which its first instruction then fetches).
    bool fetches_first;
    int part;
    u32 check_pc;  // its start, with kCheckWithoutRow where it has no row
    u32 resume;    // the resume value the pc slot names it by (0: none)
    u32 index;     // its place among the declared starts
    u64 hand_over; // what another part of the body hands back to reach it (hand_over())
};

// What a part of a body hands back to its trampoline to go on at a block of another part:
// that part and the block's resume value (0: the entry).
constexpr u64 hand_over(int part, u32 resume)
{
    return kPartHandOver | (static_cast<u64>(part) << 32) | resume;
}

template <class D>
constexpr BlockInfo block_of(u32 a)
{
    const u32 i = D::starts.find(a);
    BlockInfo b{};
    b.start = a;
    b.end = D::next(a);
    b.length = (b.end - a) / 4;
    b.declared = a == D::entry || i < D::starts.count;
    b.kind = a == D::entry ? StartKind::Entry : i < D::starts.count ? D::starts.items[i].kind : StartKind::Label;
    b.row = b.kind == StartKind::Entry || has_row(b.kind);
    b.fetches_first = b.kind != StartKind::NotTaken || (a & 15) == 0;
    b.part = part_of(D::starts, a);
    b.check_pc = a | (b.row ? 0u : kCheckWithoutRow);
    b.resume = has_row(b.kind) ? resume_value(D::flavor, a) : 0u;
    b.index = i;
    b.hand_over = b.row ? hand_over(b.part, b.resume) : kPartLeft;
    return b;
}

// The switch case of a block with a row: its resume value in its own part; a value that
// never comes in the other parts (their blocks are only reached there to hand over).
constexpr u32 case_value(const BlockInfo& b, int part)
{
    return b.part == part ? b.resume : kForeignCases + b.index;
}

// What FALL_THROUGH leaves for ROUTINE_END (or for the block start after it, where the
// range goes on at its beginning): a closed block at the end of the range.
template <class D>
constexpr BlockInfo closed_block()
{
    BlockInfo b{};
    b.start = b.end = D::range_end;
    b.fetches_first = true;
    return b;
}

// What `k` names inside the arguments of a one-position form (STORE32_OR_RUN ...): a kit
// with no operation, so that an operation written there is the compile error that names the
// mistake (no member of this type).
struct no_kit_operation_in_the_arguments_of_a_one_position_form {};

// A constant where the body needs a value (so that no block record is built at run time).
consteval u32 cv(u32 v)
{
    return v;
}
consteval u64 cv64(u64 v)
{
    return v;
}

// A position in a block, as the one word an operation gets as a constant: the run address
// of its instruction, with bit 0 set when that instruction fetches its cache line (the
// block's first, unless a not-taken branch leads into the block, and every one that begins
// a 16-byte line).
using Pos = u32;

consteval Pos at(u32 start, bool fetches_first, int pos)
{
    const u32 pc = start + 4u * static_cast<u32>(pos);
    return pc | (((pos == 0 && fetches_first) || (pc & 15) == 0) ? 1u : 0u);
}

constexpr u32 pc_of(Pos p)
{
    return p & ~1u;
}

constexpr bool fetches(Pos p)
{
    return (p & 1) != 0;
}

// ---- What the compiler checks ----
// Each check is one constant evaluation (static_assert on a consteval function). A mistake
// reaches one of these functions, never defined, and the compile error names it; the line
// it is declared on says more, and the error's context shows the values checked.
// Block ends:
void undercharged_block_its_transfer_comes_before_its_last_instruction();  // or the transfer is not the block's last step: the path a branch not taken goes on is another block (declare its start)
void overcharged_block_the_operations_before_its_transfer_run_past_its_end();  // into the next declared block start
void undercharged_block_it_falls_through_before_its_last_instruction();
void overcharged_block_or_a_transfer_inside_braces_or_an_if();  // a transfer ends a block only at the block's top level
void operations_after_the_blocks_transfer();  // a transfer is its block's last step: what follows it is another block (declare its start)
void not_the_next_block_start();  // blocks follow one another in address order, and every block start is declared
void not_taken_block_after_a_block_without_a_conditional_branch();
void last_block_does_not_end_with_a_transfer();
void last_blocks_branch_not_taken_goes_past_the_range_write_FALL_THROUGH();
void blocks_stop_before_the_end_of_the_range_a_declared_start_has_no_block();
void fall_through_not_at_the_end_of_the_range();  // a routine falls through at the end of its code range, into the routine there
void fall_through_after_a_transfer_that_always_leaves();
// Transfers:
void transfer_target_is_no_block_start_of_this_routine();
void delay_slot_in_the_next_block_a_branch_not_taken_goes_on_past_it_only_at_the_end_of_the_range();
void two_way_target_is_the_next_block_write_GOTO_IF();
void two_way_targets_are_one_block_write_GOTO();
void branch_target_declared_not_taken_declare_it_label_or_a_resume_point();
void transfer_into_another_part_goes_to_a_resume_point();
void call_return_address_is_not_a_declared_resume_point();
void call_return_address_must_start_the_block_after_the_call();
// Declarations:
void entry_outside_the_code_range();
void block_start_outside_the_code_range_at_the_entry_or_off_a_word_boundary();
void block_start_declared_twice();
void two_resume_points_have_one_resume_value();
void split_body_does_not_begin_its_range_at_its_entry();
void entry_data_words_leave_no_code_or_none_are_declared();
void block_start_among_the_entrys_data_words();
void part_longer_than_kPartMost_instructions_split_it_at_a_resume_point_declared_part_at();

// A transfer at position `at` of a block of `length` instructions (one more when its delay
// slot is the first word of what follows).
consteval bool transfer_ends(int at, u32 length, int delay)
{
    if (at < static_cast<int>(length) + delay)
        undercharged_block_its_transfer_comes_before_its_last_instruction();
    if (at > static_cast<int>(length) + delay)
        overcharged_block_the_operations_before_its_transfer_run_past_its_end();
    return true;
}

// A transfer from a block of part `from_part` to block `to`.
consteval bool transfer_into(const BlockInfo& to, int from_part)
{
    if (!to.declared)
        transfer_target_is_no_block_start_of_this_routine();
    if (to.kind == StartKind::NotTaken)
        branch_target_declared_not_taken_declare_it_label_or_a_resume_point();
    if (to.part != from_part && !to.row)
        transfer_into_another_part_goes_to_a_resume_point();
    return true;
}

// A conditional transfer whose delay slot is the first word of what follows (`delay`): not
// taken, it goes on at the word after, which only another body can start.
consteval bool not_taken_past_the_delay_slot(int delay, u32 end, u32 range_end)
{
    if (delay != 0 && end != range_end)
        delay_slot_in_the_next_block_a_branch_not_taken_goes_on_past_it_only_at_the_end_of_the_range();
    return true;
}

// A block that goes on at one of two of the routine's block starts, neither the next one.
consteval bool either_targets(u32 a, u32 b, u32 next)
{
    if (a == next || b == next)
        two_way_target_is_the_next_block_write_GOTO_IF();
    if (a == b)
        two_way_targets_are_one_block_write_GOTO();
    return true;
}

// A call whose return address is `ret`, from a block ending at `end`.
consteval bool call_returns(bool ret_has_row, u32 ret, u32 end, u32 range_end)
{
    if (!ret_has_row && ret != range_end)
        call_return_address_is_not_a_declared_resume_point();
    if (ret != end)
        call_return_address_must_start_the_block_after_the_call();
    return true;
}

// The block start `next` after a block that ended as `end` (end_code) with its operations at
// position `pos`; `successor` is the start the source goes on at after a block that always
// leaves.
consteval bool block_follows(int end, int pos, u32 length, u32 block_end, const BlockInfo& next, u32 successor)
{
    const End kind = end_kind(end);
    if (kind == End::None && pos < static_cast<int>(length))
        undercharged_block_it_falls_through_before_its_last_instruction();
    if (kind == End::None && pos > static_cast<int>(length))
        overcharged_block_or_a_transfer_inside_braces_or_an_if();
    if (kind != End::None && pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    if (next.start != (kind == End::Always ? successor : block_end))
        not_the_next_block_start();
    if (next.kind == StartKind::NotTaken && kind != End::Branch)
        not_taken_block_after_a_block_without_a_conditional_branch();
    return true;
}

// The routine's last block (`successor`: where the source would go on, 1 when nowhere).
consteval bool last_block(int end, int pos, u32 successor)
{
    if (end_kind(end) == End::None)
        last_block_does_not_end_with_a_transfer();
    if (end_kind(end) == End::Branch)
        last_blocks_branch_not_taken_goes_past_the_range_write_FALL_THROUGH();
    if (pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    if (successor != 1)
        blocks_stop_before_the_end_of_the_range_a_declared_start_has_no_block();
    return true;
}

// FALL_THROUGH(next) after a block.
consteval bool falls_through(int end, int pos, u32 length, u32 block_end, u32 next, u32 range_end)
{
    const End kind = end_kind(end);
    if (next != range_end || block_end != range_end)
        fall_through_not_at_the_end_of_the_range();
    if (kind == End::Always)
        fall_through_after_a_transfer_that_always_leaves();
    if (kind == End::None && pos < static_cast<int>(length))
        undercharged_block_it_falls_through_before_its_last_instruction();
    if (kind == End::None && pos > static_cast<int>(length))
        overcharged_block_or_a_transfer_inside_braces_or_an_if();
    if (kind == End::Branch && pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    return true;
}

// A routine's declaration: its entry and starts inside its range, each start once, each
// resume value once, its parts.
consteval bool declaration_ok(bool entry_inside, bool starts_inside, bool starts_distinct, bool resumes_distinct,
                              bool parts_begin_at_entry, bool parts_fit)
{
    if (!entry_inside)
        entry_outside_the_code_range();
    if (!starts_inside)
        block_start_outside_the_code_range_at_the_entry_or_off_a_word_boundary();
    if (!starts_distinct)
        block_start_declared_twice();
    if (!resumes_distinct)
        two_resume_points_have_one_resume_value();
    if (!parts_begin_at_entry)
        split_body_does_not_begin_its_range_at_its_entry();
    if (!parts_fit)
        part_longer_than_kPartMost_instructions_split_it_at_a_resume_point_declared_part_at();
    return true;
}

// A routine entered at `data_bytes` of data in front of its code: at least a word of it, some
// code after it, and no block start of its own among it.
template <u32 N>
consteval bool data_entry_ok(const StartList<N>& s, u32 entry, u32 data_bytes, u32 range_end)
{
    if (data_bytes == 0 || entry + data_bytes >= range_end)
        entry_data_words_leave_no_code_or_none_are_declared();
    for (u32 i = 0; i < N; ++i)
        if (s.items[i].address < entry + data_bytes)
            block_start_among_the_entrys_data_words();
    return true;
}

// ---- The kit: the open run of one straight stretch ----
// Plain instructions (those the kit performs itself) are stepped together: each leaves its
// register mask here, and the run is stepped in guest order, with its line fetches, before
// anything else can look (a load, a store, a block end, a call into the runtime, SETTLE()).
// The state is scratch of one block (every block start finds it empty); the positions are
// constants, so in a body whose charges are straight-line code all of it folds.
template <Flavor F>
class Kit {
public:
    static constexpr bool kGame = F == Flavor::Game;
    static constexpr bool kBios = F == Flavor::Bios;
    static constexpr u32 kRunMax = kRunMasksMost;

    Kit(CPUState* c, u32* masks) : ctx(c), r(c->gpr), run_masks_(masks) {}

    CPUState* const ctx;
    u32* const r;

    // ---- Description level ----
    [[gnu::always_inline]] void run(Pos p, u32 n)
    {
        kept_sig_ += p * 3 + n;
        settle_run();
        if (n > kRunLongest) {
            psx_kit_run(ctx, pc_of(p), n, fetches(p));
        } else {
            run_pc_ = pc_of(p);
            run_shape_ = n | kRunNamesNone | (fetches(p) ? kRunFetchFirst : 0) | (((pc_of(p) & 15) + 4 * n > 16) ? kRunFetchLater : 0);
        }
    }

    [[gnu::always_inline]] u32 load32(Pos p, u32 a)
    {
        return load<3>(p, a, psx_kit_lw, 0, 0);
    }
    [[gnu::always_inline]] u32 load16u(Pos p, u32 a)
    {
        return load<1>(p, a, psx_kit_lh, 0, 0);
    }
    [[gnu::always_inline]] u32 load16s(Pos p, u32 a)
    {
        return sext16(load<1>(p, a, psx_kit_lh, 0, 0));
    }
    [[gnu::always_inline]] u32 load8u(Pos p, u32 a)
    {
        return load<0>(p, a, psx_kit_lb, 0, 0);
    }
    [[gnu::always_inline]] u32 load8s(Pos p, u32 a)
    {
        return sext8(load<0>(p, a, psx_kit_lb, 0, 0));
    }
    [[gnu::always_inline]] void store32(Pos p, u32 a, u32 v)
    {
        store(p, a, 3, psx_kit_sw, 0, v);
    }
    [[gnu::always_inline]] void store16(Pos p, u32 a, u32 v)
    {
        store(p, a, 1, psx_kit_sh, 0, v);
    }
    [[gnu::always_inline]] void store8(Pos p, u32 a, u32 v)
    {
        store(p, a, 0, psx_kit_sb, 0, v);
    }

    // Multiply and divide with their latency; HI and LO are read back with their stall.
    [[gnu::always_inline]] void mult(Pos p, u32 a, u32 b)
    {
        muldiv(p, psx_kit_mult, 0, a, b);
    }
    [[gnu::always_inline]] void multu(Pos p, u32 a, u32 b)
    {
        muldiv(p, psx_kit_multu, 0, a, b);
    }
    [[gnu::always_inline]] void div(Pos p, u32 a, u32 b)
    {
        muldiv(p, psx_kit_div, 0, a, b);
    }
    [[gnu::always_inline]] void divu(Pos p, u32 a, u32 b)
    {
        muldiv(p, psx_kit_divu, 0, a, b);
    }
    [[gnu::always_inline]] u32 mfhi(Pos p, u32 named = 0)
    {
        kept_spoil();
        settle_run();
        line(p);
        return psx_kit_mfhi(ctx, named);
    }
    [[gnu::always_inline]] u32 mflo(Pos p, u32 named = 0)
    {
        kept_spoil();
        settle_run();
        line(p);
        return psx_kit_mflo(ctx, named);
    }
    [[gnu::always_inline]] void mthi(Pos p, u32 v, u32 named = 0)
    {
        op(p, named);
        ctx->hi = v;
    }
    [[gnu::always_inline]] void mtlo(Pos p, u32 v, u32 named = 0)
    {
        op(p, named);
        ctx->lo = v;
    }

    // GTE moves and commands, one instruction each.
    [[gnu::always_inline]] u32 gte_data(Pos p, CopReg rd, Reg rt = ZERO)
    {
        return cop_read(p, psx_kit_mfc2, rt, rd.value);
    }
    [[gnu::always_inline]] u32 gte_ctrl(Pos p, CopReg rd, Reg rt = ZERO)
    {
        return cop_read(p, psx_kit_cfc2, rt, rd.value);
    }
    [[gnu::always_inline]] void set_gte_data(Pos p, CopReg rd, u32 v)
    {
        cop_write(p, psx_kit_mtc2, rd.value, v);
    }
    [[gnu::always_inline]] void set_gte_ctrl(Pos p, CopReg rd, u32 v)
    {
        cop_write(p, psx_kit_ctc2, rd.value, v);
    }
    [[gnu::always_inline]] void cop2(Pos p, GteCommand command)
    {
        kept_spoil();
        settle_run();
        line(p);
        psx_kit_cop2(ctx, command.value);
    }

    // The SYSCALL instruction: true when the routine must leave.
    [[gnu::always_inline]] bool syscall(Pos p)
    {
        kept_spoil();
        settle_run();
        line(p);
        return psx_kit_syscall(ctx, pc_of(p));
    }

    // An operation that a kept block cannot have (or one the body decides at run time): the
    // block is never measured, so never kept (PsxKeptBlock).
    [[gnu::always_inline]] void kept_spoil() { kept_ok_ = false; }

    // The block's first load or store: whether it runs kept, is measured, or runs the long
    // way. Nothing before it in the block has reached the machine (its run is still open),
    // so the block is asked here what its start would have found, and a block without a
    // load or store asks nothing (such a block is never kept). A block never kept runs the
    // long way without asking; one going round kept at its own start runs kept again.
    [[gnu::always_inline]] void kept_first()
    {
        if (kept_point_ == 0 && kept_ok_ && kept_block_->way == kKeptAsk)
            psx_kit_kept_begin(ctx, kept_block_);
    }

    // Brings the guest clock up to the last instruction and closes the cycle batch.
    [[gnu::always_inline]] void settle()
    {
        kept_spoil();
        settle_run();
        psx_kit_flush();
    }

    // ---- Plain instructions (the per-instruction helpers call these) ----
    // One instruction naming the registers in `named` (as source or destination).
    [[gnu::always_inline]] void op(Pos p, u32 named)
    {
        kept_sig_ += p * 3 + named;
        if (run_n() == kRunMax || (run_shape_ & kRunNamesNone) != 0)
            settle_run();
        const u32 n = run_n();
        if (n == 0)
            run_pc_ = pc_of(p);
        u32 m = named & ~1u;
        u64 flags = static_cast<u64>(m) << 32;
        if (fetches(p)) {
            m |= 1;
            flags |= n == 0 ? kRunFetchFirst : kRunFetchLater;
        }
        if (n < 2)
            run_head_ |= static_cast<u64>(m) << (32 * n);
        else
            run_masks_[n] = m;
        run_shape_ = (run_shape_ + 1) | flags;
    }

    // A load instruction through the timed load helpers (the low bits of a word's, a half's or
    // a byte's address that must be clear).
    // (The run before it is charged first, so that an address error finds it charged.)
    template <u32 LowBits>
    [[gnu::always_inline]] u32 load(Pos p, u32 a, u32 (*fn)(CPUState*, u32, u32, u32, u32), u32 rt, u32 named)
    {
        constexpr u32 low_bits = LowBits;
        kept_sig_ += p * 3 + 1 + rt;
        kept_first();
        const u32 point = kept_point_++;
        // A kept block's load of plain RAM: the byte, half or word as it lies (one test of
        // the mode and the address).
        if (((g_psx_kept.mode ^ kKeptRun) | psx_plain_ram_miss(a, low_bits)) == 0) [[likely]] {
            clear_run();
            const u8* at = reinterpret_cast<const u8*>(&g_psx_memory) + (a & kRamMask);
            if constexpr (low_bits == 3) {
                u32 v;
                __builtin_memcpy(&v, at, 4);
                return v;
            } else if constexpr (low_bits == 1) {
                u16 h;
                __builtin_memcpy(&h, at, 2);
                return h;
            } else {
                return *at;
            }
        }
        settle_run();
        aligned(p, a, low_bits, point);
        line(p);
        return fn(ctx, a, rt, named, point);
    }
    [[gnu::always_inline]] u32 merge_load(Pos p, u32 (*fn)(CPUState*, u32, u32, u32, u32), u32 a, u32 old, u32 rt, u32 named)
    {
        kept_spoil();
        settle_run();
        line(p);
        return fn(ctx, a, old, rt, named);
    }
    // A store: the store pc, then the context's write handler.
    [[gnu::always_inline]] void store(Pos p, u32 a, u32 low_bits, void (*fn)(CPUState*, u32, u32, u32, u32, u32), u32 named,
                                      u32 value, bool merges = false)
    {
        kept_sig_ += p * 3 + 2 + named;
        kept_first();
        const u32 point = kept_point_++;
        if (merges)
            kept_spoil();
        settle_run();
        aligned(p, a, low_bits, point);
        line(p);
        fn(ctx, named, store_pc_of(F, pc_of(p)), a, value, point);
    }
    [[gnu::always_inline]] void muldiv(Pos p, void (*fn)(CPUState*, u32, u32, u32), u32 named, u32 a, u32 b)
    {
        kept_spoil();
        settle_run();
        line(p);
        fn(ctx, named, a, b);
    }
    [[gnu::always_inline]] u32 cop_read(Pos p, u32 (*fn)(CPUState*, u32, u32), u32 rt, u32 rd)
    {
        kept_spoil();
        settle_run();
        line(p);
        return fn(ctx, rt, rd);
    }
    [[gnu::always_inline]] void cop_write(Pos p, void (*fn)(CPUState*, u32, u32), u32 rd, u32 value)
    {
        kept_spoil();
        settle_run();
        line(p);
        fn(ctx, rd, value);
    }
    [[gnu::always_inline]] void lwc2(Pos p, u32 a, u32 rt, u32 named)
    {
        kept_spoil();
        aligned(p, a, 3);
        settle_run();
        line(p);
        psx_kit_lwc2(ctx, a, rt, named);
    }
    [[gnu::always_inline]] void swc2(Pos p, u32 a, u32 rt, u32 named)
    {
        kept_spoil();
        aligned(p, a, 3);
        settle_run();
        line(p);
        psx_kit_swc2(ctx, named, store_pc_of(F, pc_of(p)), a, rt);
    }
    [[gnu::always_inline]] void rfe(Pos p)
    {
        kept_spoil();
        settle_run();
        line(p);
        psx_kit_rfe(ctx);
    }
    [[noreturn, gnu::always_inline]] void brk(Pos p, u32 code)
    {
        kept_spoil();
        settle_run();
        line(p);
        psx_kit_break(ctx, code, pc_of(p));
    }
    // The kernel's context restore that resumes a saved register set instead of returning
    // through RFE (after the pc slot is set): leaves a running handler, else returns.
    [[gnu::always_inline]] void restore_state_escape()
    {
        kept_spoil();
        settle_run();
        psx_kit_restore_state_escape();
    }

    // BIOS code tests word and half-word addresses; the hardware raises an address error.
    [[gnu::always_inline]] void aligned(Pos p, u32 a, u32 low_bits, u32 point = kKeptNoPoint) const
    {
        if constexpr (kBios) {
            if (a & low_bits) [[unlikely]]
                psx_kit_unaligned(ctx, a, pc_of(p), point);
        }
    }
    [[gnu::always_inline]] u32 add_trapping(Pos p, u32 a, u32 b)
    {
        if constexpr (kBios) {
            kept_spoil();
            i32 sum;
            if (__builtin_add_overflow(static_cast<i32>(a), static_cast<i32>(b), &sum)) [[unlikely]]
                psx_kit_overflow(ctx, pc_of(p));
        }
        return a + b;
    }
    [[gnu::always_inline]] u32 sub_trapping(Pos p, u32 a, u32 b)
    {
        if constexpr (kBios) {
            kept_spoil();
            i32 diff;
            if (__builtin_sub_overflow(static_cast<i32>(a), static_cast<i32>(b), &diff)) [[unlikely]]
                psx_kit_overflow(ctx, pc_of(p));
        }
        return a - b;
    }

    [[gnu::always_inline]] void set(Reg rd, u32 value)
    {
        if (rd != ZERO)
            r[rd] = value;
    }

    // ---- The transfer macros' steps (a routine uses the macros) ----
    // A block starts (game code: the entry's block records the entry; then the precise
    // slicer may take the block, KIT_OPEN_).
    [[gnu::always_inline]] void block(u32 start, u32 length, bool entry, PsxKeptBlock* kept)
    {
        g_psx_translated_instructions += length;
        clear_run();
        kept_point_ = 0;
        kept_sig_ = 0;
        kept_ok_ = true;
        kept_block_ = kept;
        if constexpr (kGame) {
            if (entry)
                g_psx_last_fn_entry = start;
        }
    }
    // The block ends with an interrupt check where it goes on (a block start's check pc:
    // kCheckWithoutRow set where the dispatch table has no row); OwnStart: that is the
    // block's own start.
    template <bool OwnStart = false>
    [[gnu::always_inline]] void check(u32 check_pc)
    {
        // A kept pass that goes on at its own start within the passes its last check allowed
        // takes the same fast exit: it is counted, and made with the others later.
        if constexpr (OwnStart) {
            if (g_psx_kept.budget != 0) [[likely]] {
                --g_psx_kept.budget;
                clear_run();
                return;
            }
        }
        const PsxKitEnd end = run_n() == 0 ? ((check_pc & kCheckWithoutRow) ? psx_kit_end_check_inside : psx_kit_end_check_plain)
                              : !fetches_first_only()     ? psx_kit_end_check_any
                              : run_pc_ > kUncachedAbove ? psx_kit_end_check_uncached
                                                         : psx_kit_end_check_cached;
        end(ctx, end_run(), shape() | kept_shape(), run_pc_, check_pc);
        clear_run();
    }
    // The block ends and the routine leaves to the dispatch loop, which goes on at address.
    [[gnu::always_inline]] void leave(u32 address)
    {
        const PsxKitEnd end = run_n() == 0              ? psx_kit_end_leave_plain
                              : !fetches_first_only()     ? psx_kit_end_leave_any
                              : run_pc_ > kUncachedAbove ? psx_kit_end_leave_uncached
                                                         : psx_kit_end_leave_cached;
        end(ctx, end_run(), shape() | kept_shape(), run_pc_, address);
        clear_run();
    }
    // Leaving with the pc slot as a service left it.
    [[gnu::always_inline]] void leave_as_is()
    {
        kept_spoil();
        settle_run();
        psx_kit_leave_as_is();
    }
    // The routine goes on into the one at `next`: a block end that leaves there (a game
    // function runs the next one directly after the check while its bytes are unchanged).
    [[gnu::always_inline]] void fall_through(u32 next)
    {
        if constexpr (kGame) {
            check(next);
            psx_kit_fall_through(ctx, next);
        } else {
            leave(next);
        }
    }
    [[noreturn, gnu::always_inline]] void ran_off_end(const char* name) { psx_kit_ran_off_end(name, 0); }

    [[gnu::always_inline]] void j_(Pos p)
    {
        op(p, 0);
    }
    [[gnu::always_inline]] void jal_(Pos p, u32 link)
    {
        op(p, bit(RA));
        set(RA, link);
    }
    [[gnu::always_inline]] u32 jr_(Pos p, Reg rs)
    {
        u32 target = r[rs];
        op(p, bit(rs));
        return target;
    }
    [[gnu::always_inline]] u32 jalr_(Pos p, Reg rd, Reg rs, u32 link)
    {
        u32 target = r[rs];
        op(p, mask(rs, rd));
        set(rd, link);
        return target;
    }
    // After a call's delay slot: the link again, then the dispatch loop runs the target.
    [[gnu::always_inline]] void call_(u32 target, Reg link_reg, u32 link)
    {
        set(link_reg, link);
        leave(target);
    }


    // ---- The per-instruction helpers: OP(addiu, SP, SP, -8) and their kin ----
    // Each is one instruction at its position: charged with the registers it names, its
    // cache line fetched, performed with the R3000's arithmetic.
    [[gnu::always_inline]] void op_plain(Pos p_, u32 named) { op(p_, named); }
    [[gnu::always_inline]] void op_nop(Pos p_) { op(p_, 0); }

    [[gnu::always_inline]] void op_addiu(Pos p_, Reg rt, Reg rs, Simm16 i) { alu(p_, rt, r[rs] + i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void op_addi(Pos p_, Reg rt, Reg rs, Simm16 i) { alu(p_, rt, add_trapping(p_, r[rs], i.value), mask(rs, rt)); }
    [[gnu::always_inline]] void op_addu(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] + r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_add(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, add_trapping(p_, r[rs], r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_subu(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] - r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_sub(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, sub_trapping(p_, r[rs], r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_and_(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] & r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_or_(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] | r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_xor_(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] ^ r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_nor(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, ~(r[rs] | r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_slt(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, static_cast<i32>(r[rs]) < static_cast<i32>(r[rt]) ? 1 : 0, mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_sltu(Pos p_, Reg rd, Reg rs, Reg rt) { alu(p_, rd, r[rs] < r[rt] ? 1 : 0, mask(rs, rt, rd)); }
    [[gnu::always_inline]] void op_slti(Pos p_, Reg rt, Reg rs, Simm16 i) { alu(p_, rt, static_cast<i32>(r[rs]) < static_cast<i32>(i.value) ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void op_sltiu(Pos p_, Reg rt, Reg rs, Simm16 i) { alu(p_, rt, r[rs] < i.value ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void op_andi(Pos p_, Reg rt, Reg rs, Uimm16 i) { alu(p_, rt, r[rs] & i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void op_ori(Pos p_, Reg rt, Reg rs, Uimm16 i) { alu(p_, rt, r[rs] | i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void op_xori(Pos p_, Reg rt, Reg rs, Uimm16 i) { alu(p_, rt, r[rs] ^ i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void op_lui(Pos p_, Reg rt, Uimm16 i) { alu(p_, rt, i.value << 16, bit(rt)); }
    [[gnu::always_inline]] void op_sll(Pos p_, Reg rd, Reg rt, Shamt s) { alu(p_, rd, r[rt] << s.value, mask(rt, rd)); }
    [[gnu::always_inline]] void op_srl(Pos p_, Reg rd, Reg rt, Shamt s) { alu(p_, rd, r[rt] >> s.value, mask(rt, rd)); }
    [[gnu::always_inline]] void op_sra(Pos p_, Reg rd, Reg rt, Shamt s) { alu(p_, rd, sra32(r[rt], s.value), mask(rt, rd)); }
    [[gnu::always_inline]] void op_sllv(Pos p_, Reg rd, Reg rt, Reg rs) { alu(p_, rd, r[rt] << (r[rs] & 31), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void op_srlv(Pos p_, Reg rd, Reg rt, Reg rs) { alu(p_, rd, r[rt] >> (r[rs] & 31), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void op_srav(Pos p_, Reg rd, Reg rt, Reg rs) { alu(p_, rd, sra32(r[rt], r[rs]), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void op_move(Pos p_, Reg rd, Reg rs) { alu(p_, rd, r[rs], mask(rs, rd)); }
    // The assembler's li of a value one instruction loads (addiu, ori or lui); a value that
    // takes lui and ori is LI(rt, value).
    [[gnu::always_inline]] void op_li(Pos p_, Reg rt, Li1 w) { alu(p_, rt, w.value, bit(rt)); }

    // ---- Multiply and divide ----
    [[gnu::always_inline]] void op_mult(Pos p_, Reg rs, Reg rt) { muldiv(p_, psx_kit_mult, mask(rs, rt), r[rs], r[rt]); }
    [[gnu::always_inline]] void op_multu(Pos p_, Reg rs, Reg rt) { muldiv(p_, psx_kit_multu, mask(rs, rt), r[rs], r[rt]); }
    [[gnu::always_inline]] void op_div(Pos p_, Reg rs, Reg rt) { muldiv(p_, psx_kit_div, mask(rs, rt), r[rs], r[rt]); }
    [[gnu::always_inline]] void op_divu(Pos p_, Reg rs, Reg rt) { muldiv(p_, psx_kit_divu, mask(rs, rt), r[rs], r[rt]); }
    [[gnu::always_inline]] void op_mfhi(Pos p_, Reg rd) { set(rd, mfhi(p_, bit(rd))); }
    [[gnu::always_inline]] void op_mflo(Pos p_, Reg rd) { set(rd, mflo(p_, bit(rd))); }
    [[gnu::always_inline]] void op_mthi(Pos p_, Reg rs) { mthi(p_, r[rs], bit(rs)); }
    [[gnu::always_inline]] void op_mtlo(Pos p_, Reg rs) { mtlo(p_, r[rs], bit(rs)); }

    // ---- Loads: the timed load helpers; each returns the value it put in rt ----
    [[gnu::always_inline]] u32 op_lw(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, load<3>(p_, address(base, o), psx_kit_lw, rt, bit(base))); }
    [[gnu::always_inline]] u32 op_lh(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, sext16(load<1>(p_, address(base, o), psx_kit_lh, rt, bit(base)))); }
    [[gnu::always_inline]] u32 op_lhu(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, load<1>(p_, address(base, o), psx_kit_lh, rt, bit(base))); }
    [[gnu::always_inline]] u32 op_lb(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, sext8(load<0>(p_, address(base, o), psx_kit_lb, rt, bit(base)))); }
    [[gnu::always_inline]] u32 op_lbu(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, load<0>(p_, address(base, o), psx_kit_lb, rt, bit(base))); }
    [[gnu::always_inline]] u32 op_lwl(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, merge_load(p_, psx_kit_lwl, address(base, o), r[rt], rt, mask(base, rt))); }
    [[gnu::always_inline]] u32 op_lwr(Pos p_, Reg rt, Reg base, Simm16 o) { return loaded(rt, merge_load(p_, psx_kit_lwr, address(base, o), r[rt], rt, mask(base, rt))); }

    // ---- Stores: the store pc, then the context's write handlers ----
    [[gnu::always_inline]] void op_sw(Pos p_, Reg rt, Reg base, Simm16 o) { store(p_, address(base, o), 3, psx_kit_sw, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void op_sh(Pos p_, Reg rt, Reg base, Simm16 o) { store(p_, address(base, o), 1, psx_kit_sh, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void op_sb(Pos p_, Reg rt, Reg base, Simm16 o) { store(p_, address(base, o), 0, psx_kit_sb, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void op_swl(Pos p_, Reg rt, Reg base, Simm16 o) { store(p_, address(base, o), 0, psx_kit_swl, mask(base, rt), r[rt], true); }
    [[gnu::always_inline]] void op_swr(Pos p_, Reg rt, Reg base, Simm16 o) { store(p_, address(base, o), 0, psx_kit_swr, mask(base, rt), r[rt], true); }

    // ---- COP0 (its moves name no general register in the step) ----
    [[gnu::always_inline]] void op_mfc0(Pos p_, Reg rt, CopReg rd) { set(rt, cop_read(p_, psx_kit_mfc0, rt, rd.value)); }
    [[gnu::always_inline]] void op_mtc0(Pos p_, Reg rt, CopReg rd) { cop_write(p_, psx_kit_mtc0, rd.value, r[rt]); }
    // RFE pops the interrupt-enable/mode stack; inside a handler the kernel's return from
    // exception ends the delivery at the next dispatch.
    [[gnu::always_inline]] void op_rfe(Pos p_) { rfe(p_); }

    // ---- COP2 (GTE) ----
    [[gnu::always_inline]] void op_mfc2(Pos p_, Reg rt, CopReg rd) { set(rt, cop_read(p_, psx_kit_mfc2, rt, rd.value)); }
    [[gnu::always_inline]] void op_cfc2(Pos p_, Reg rt, CopReg rd) { set(rt, cop_read(p_, psx_kit_cfc2, rt, rd.value)); }
    [[gnu::always_inline]] void op_mtc2(Pos p_, Reg rt, CopReg rd) { cop_write(p_, psx_kit_mtc2, rd.value, r[rt]); }
    [[gnu::always_inline]] void op_ctc2(Pos p_, Reg rt, CopReg rd) { cop_write(p_, psx_kit_ctc2, rd.value, r[rt]); }
    [[gnu::always_inline]] void op_lwc2(Pos p_, CopReg rt, Reg base, Simm16 o) { lwc2(p_, address(base, o), rt.value, bit(base)); }
    [[gnu::always_inline]] void op_swc2(Pos p_, CopReg rt, Reg base, Simm16 o) { swc2(p_, address(base, o), rt.value, bit(base)); }
    [[gnu::always_inline]] void op_cop2(Pos p_, GteCommand command) { cop2(p_, command); }

    // ---- Traps ----
    [[noreturn, gnu::always_inline]] void op_brk(Pos p_, BreakCode code) { brk(p_, code.value); }

    // ---- Conditional branches: the instruction, charged; the condition for BRANCH ----
    [[nodiscard, gnu::always_inline]] bool op_beq(Pos p_, Reg rs, Reg rt) { return branch(p_, r[rs] == r[rt], mask(rs, rt)); }
    [[nodiscard, gnu::always_inline]] bool op_bne(Pos p_, Reg rs, Reg rt) { return branch(p_, r[rs] != r[rt], mask(rs, rt)); }
    [[nodiscard, gnu::always_inline]] bool op_blez(Pos p_, Reg rs) { return branch(p_, static_cast<i32>(r[rs]) <= 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool op_bgtz(Pos p_, Reg rs) { return branch(p_, static_cast<i32>(r[rs]) > 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool op_bltz(Pos p_, Reg rs) { return branch(p_, static_cast<i32>(r[rs]) < 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool op_bgez(Pos p_, Reg rs) { return branch(p_, static_cast<i32>(r[rs]) >= 0, bit(rs)); }
    // The linking forms write ra whether or not the branch is taken (BRANCH_CALL).
    [[nodiscard, gnu::always_inline]] bool op_bltzal(Pos p_, Reg rs) { return branch_link(p_, static_cast<i32>(r[rs]) < 0, rs); }
    [[nodiscard, gnu::always_inline]] bool op_bgezal(Pos p_, Reg rs) { return branch_link(p_, static_cast<i32>(r[rs]) >= 0, rs); }


    // The two instructions of li for a value that needs lui and ori (LI).
    [[gnu::always_inline]] void op_li2(Pos lui, Pos ori, Reg rt, Li2 w)
    {
        op(lui, bit(rt));
        set(rt, w.value & 0xFFFF0000u);
        op(ori, bit(rt));
        set(rt, w.value);
    }

private:
    [[gnu::always_inline]] void alu(Pos p_, Reg rd, u32 value, u32 named)
    {
        op(p_, named);
        set(rd, value);
    }
    [[gnu::always_inline]] bool branch(Pos p_, bool taken, u32 named)
    {
        op(p_, named);
        return taken;
    }
    [[gnu::always_inline]] bool branch_link(Pos p_, bool taken, Reg rs)
    {
        op(p_, mask(rs, RA));
        set(RA, pc_of(p_) + 8);
        return taken;
    }
    [[gnu::always_inline]] u32 address(Reg base, Simm16 offset) const { return r[base] + offset.value; }
    [[gnu::always_inline]] u32 loaded(Reg rt, u32 v)
    {
        set(rt, v);
        return v;
    }


    // What the block did, for the runtime side at its end, in the bits of the end's run
    // shape kept for it (kRunKeptOneWay and the signature above it): a block is measured
    // only when the compiler sees one way through it (every operation made once, the same
    // ones every time), it has a load or store and nothing a kept block cannot have; a kept
    // block that did other than it was measured doing is not kept again.
    [[gnu::always_inline]] u64 kept_shape() const
    {
        // (Not a constant: the initializer of one would be tried as a constant expression, in
        // which no value is known.)
        bool one_way = __builtin_constant_p(kept_point_) && kept_point_ != 0 && __builtin_constant_p(kept_sig_) &&
                       __builtin_constant_p(kept_ok_) && kept_ok_;
        return one_way ? kRunKeptOneWay | (static_cast<u64>(kept_sig_ & kRunKeptSignatureMask) << kRunKeptSignatureShift)
                       : 0;
    }

    [[gnu::always_inline]] void clear_run()
    {
        run_shape_ = 0;
        run_head_ = 0;
    }

    // The open run in the form the runtime side takes (kit::run_shape): its length, flags and
    // every register it names, kept as one word.
    [[gnu::always_inline]] u64 shape() const { return run_shape_; }
    [[gnu::always_inline]] u32 run_n() const { return static_cast<u32>(run_shape_ & 0xFF); }
    [[gnu::always_inline]] void settle_run()
    {
        if (run_n() != 0) {
            // (A kept block's runs are in its measured cycles.)
            if (g_psx_kept.mode != kKeptRun)
                psx_kit_steps(ctx, masks(), shape(), run_pc_);
            clear_run();
        }
    }
    // The commonest run at a block end fetches its first line and no other.
    [[gnu::always_inline]] bool fetches_first_only() const
    {
        return (run_shape_ & (kRunFetchFirst | kRunFetchLater)) == kRunFetchFirst;
    }
    // A block end's run: the first two masks by value, the array too for a longer run that
    // names registers (the runtime side puts the first two in it).
    [[gnu::always_inline]] PsxKitRun end_run() const
    {
        return {run_head_, run_n() > 2 && (run_shape_ & kRunNamesNone) == 0 ? run_masks_ : nullptr};
    }
    // A run that names no register has no masks to read; the first two join the rest.
    [[gnu::always_inline]] const u32* masks()
    {
        if (run_shape_ & kRunNamesNone)
            return nullptr;
        run_masks_[0] = static_cast<u32>(run_head_);
        run_masks_[1] = static_cast<u32>(run_head_ >> 32);
        return run_masks_;
    }
    // The line fetch of an instruction the runtime performs (the run is settled already).
    [[gnu::always_inline]] void line(Pos p)
    {
        if (fetches(p))
            psx_kit_fetch(ctx, pc_of(p));
    }

    u32* const run_masks_;
    u32 kept_point_ = 0;  // the loads and stores of the block so far
    u32 kept_sig_ = 0;    // what the block has done so far, a constant where it has one way
    bool kept_ok_ = true;
    PsxKeptBlock* kept_block_ = nullptr;
    u64 run_shape_ = 0;
    u32 run_pc_ = 0;    // where the run starts
    u64 run_head_ = 0;  // the run's first two masks (the first in the low half)
};

// ---- Entering a body ----
// The prologue: the entry in g_psx_last_fn_entry (BIOS bodies; game functions record it when
// they start at the entry), one nesting level more, the pc slot read and cleared.
template <class D>
[[gnu::always_inline]] inline u32 enter(CPUState* ctx)
{
    if constexpr (D::flavor == Flavor::Bios)
        g_psx_last_fn_entry = D::key;
    ++g_psx_cyc_bb_defer;
    u32 slot = ctx->pc;
    ctx->pc = 0;
    return slot;
}

// A specialised resume entry: the prologue, then on at its own resume point without
// looking at the pc slot.
template <class D>
[[gnu::always_inline]] inline u32 enter_at(CPUState* ctx, u32 resume)
{
    if constexpr (D::flavor == Flavor::Bios)
        g_psx_last_fn_entry = D::key;
    ++g_psx_cyc_bb_defer;
    ctx->pc = 0;
    return resume;
}

// An alias body: a pc slot that names no resume point starts it at the entry it was called
// for.
template <class D>
[[gnu::always_inline]] inline u32 enter_alias(CPUState* ctx, u32 entry)
{
    u32 slot = enter<D>(ctx);
    for (u32 i = 0; i < D::resume_values.count; ++i)
        if (D::resume_values.values[i] == slot)
            return slot;
    return entry;
}

// A body of several parts: each a host function of its own, entered with the resume value
// of its block (0: the entry). A transfer into another part hands the block's resume value
// back here, after its block end's check, and the part that holds it goes on; so no part
// calls another and the host stack does not grow.
// The parts 0 .. n - 1 of a body (without <utility>, which costs every unit its parse).
template <int... I>
struct PartList {};
template <int N, int... I>
struct MakeParts : MakeParts<N - 1, N - 1, I...> {};
template <int... I>
struct MakeParts<0, I...> {
    using type = PartList<I...>;
};

template <class D, class Body, int... I>
[[gnu::noinline]] void run_parts(CPUState* ctx, u32 key, PartList<I...>)
{
    using PartFn = u64 (*)(CPUState*, u32);
    static constexpr PartFn parts[] = {&Body::template run<I>...};
    int part = D::part_keys.part_for(key);
    if (part < 0) {
        part = 0;
        key = 0;  // no resume value of the body: its entry
    }
    for (;;) {
        u64 next = parts[part](ctx, key);
        if (next == kPartLeft)
            return;
        key = static_cast<u32>(next);
        part = static_cast<int>((next >> 32) & 0x7FFFFFFF);
    }
}

// The key a body's switch starts from: a body that is its routine's function enters here
// (the prologue reads the pc slot); a template body is given it.
template <class D, bool Direct>
[[gnu::always_inline]] inline u32 body_key(CPUState* ctx, u32 given)
{
    if constexpr (Direct)
        return enter<D>(ctx);
    else
        return given;
}

// What a block of another part does when this part reaches it: hands over to that part
// (only blocks with rows are reached so; the entry is key 0).


} // namespace kit

// ---- Declaring a routine ----

// The declaration of one body: its addresses, its block starts, its parts, the checks on
// them.
#define KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, starts_)                                          \
    struct Decl {                                                                                              \
        static constexpr const char* name = #fn;                                                               \
        static constexpr ::kit::Flavor flavor = flavor_;                                                       \
        static constexpr u32 key = key_;                                                                       \
        static constexpr u32 entry = entry_;                                                                   \
        static constexpr u32 range_start = start_;                                                             \
        static constexpr u32 range_end = (start_) + (bytes_);                                                  \
        static constexpr auto starts = starts_;                                                                \
        static constexpr auto resume_values = ::kit::resume_values(flavor, starts);                            \
        static constexpr u32 parts = ::kit::part_count(starts);                                                \
        static constexpr auto part_keys = ::kit::part_keys(flavor, starts);                                    \
        static constexpr u32 next(u32 a) { return starts.next(a, range_end); }                                 \
        static constexpr bool inside(u32 a) { return a - range_start < range_end - range_start; }              \
        /* The block start that follows the block ending at e in the source: blocks follow in address order   \
           from the entry; a range that begins before the entry goes on at its beginning (1: none). */        \
        static constexpr u32 successor(u32 e)                                                                  \
        {                                                                                                      \
            if (e != range_end)                                                                                \
                return e;                                                                                      \
            return range_start != entry ? range_start : 1u;                                                    \
        }                                                                                                      \
    };                                                                                                         \
    static_assert(::kit::declaration_ok(                                                                       \
        Decl::range_end > Decl::range_start && Decl::inside(Decl::entry) && (Decl::entry & 3) == 0,            \
        Decl::starts.inside(Decl::range_start, Decl::range_end, Decl::entry), Decl::starts.distinct(),         \
        Decl::resume_values.distinct(), Decl::parts == 1 || Decl::range_start == Decl::entry,                  \
        ::kit::parts_fit(Decl::starts, Decl::entry, Decl::range_end)));                                        \
    inline constexpr u32 ENTRY = Decl::entry

// A body that is its host function: the routine's own function holds the blocks.
#define KIT_DIRECT_BODY_                                                                                       \
    static_assert(Decl::parts == 1, "a body with part_at(...) starts is declared with the _PARTS macro");     \
    inline constexpr bool kit_direct_ = true;                                                                  \
    inline constexpr int kit_part_ = 0;                                                                        \
    inline constexpr u32 kit_at_ = 0;                                                                          \
    using kit_ret_ = void

// A body that is a template the routine's functions run: once per part of a long body, or
// inlined into each specialised resume entry.
#define KIT_TEMPLATE_BODY_(inline_)                                                                            \
    inline constexpr bool kit_direct_ = false;                                                                 \
    using kit_ret_ = u64;                                                                                      \
    struct kit_body_ {                                                                                         \
        template <int kit_part_>                                                                               \
        inline_ static u64 run(CPUState* ctx, u32 kit_at_);                                                    \
    }

#define KIT_ROUTINE_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                               \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void fn(CPUState* ctx);                                                                         \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn);                                       \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)

// A body split into parts (resume points declared part_at(...)): each part is a host
// function of its own, and the routine's function runs them.
#define KIT_ROUTINE_PARTS_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                         \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    static_assert(Decl::parts > 1, "a body declared with the _PARTS macro has part_at(...) starts");           \
    KIT_TEMPLATE_BODY_();                                                                                      \
    extern "C" void fn(CPUState* ctx);                                                                         \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn);                                       \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)                                                                              \
    {                                                                                                          \
        ::kit::run_parts<Decl, kit_body_>(ctx, ::kit::enter<Decl>(ctx),                                        \
                                          typename ::kit::MakeParts<static_cast<int>(Decl::parts)>::type{});   \
    }                                                                                                          \
    template <int kit_part_>                                                                                   \
    u64 space::kit_body_::run(CPUState* ctx, u32 kit_at_)

// A game function: `func_` + the entry's eight hex digits, its code range the `instructions`
// words from the entry, then its block starts. The entry is the name its area's header gives
// it (GAME_ENTRY_<name>, runtime/kit/game_entries.h), or the eight digits themselves.
#define GAME_ROUTINE(entry, instructions, ...)                                                                 \
    KIT_GAME_(KIT_GAME_ROUTINE_, entry, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_(hex, instructions, ...)                                                              \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 0x##hex##u, 4u * (instructions), __VA_ARGS__)

#define GAME_ROUTINE_PARTS(entry, instructions, ...)                                                           \
    KIT_GAME_(KIT_GAME_ROUTINE_PARTS_, entry, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_PARTS_(hex, instructions, ...)                                                        \
    KIT_ROUTINE_PARTS_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u,         \
                       0x##hex##u, 0x##hex##u, 4u * (instructions), __VA_ARGS__)

// A game function whose code range does not start at its entry.
#define GAME_ROUTINE_RANGE(entry, range_start, range_bytes, ...)                                               \
    KIT_GAME_(KIT_GAME_ROUTINE_RANGE_, entry, range_start, range_bytes __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_RANGE_(hex, range_start, range_bytes, ...)                                            \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 range_start, range_bytes, __VA_ARGS__)

// A game function entered at `words` data words in front of its code (a word the routine
// writes, say): it runs them as instructions without effect (its first block charges them),
// and its code range, which its translation is checked against, begins after them, so that
// the data may change while the routine stays translated. `instructions` counts the words
// from the entry, the data words too.
#define GAME_ROUTINE_DATA_ENTRY(entry, words, instructions, ...)                                               \
    KIT_GAME_(KIT_GAME_DATA_ENTRY_, entry, words, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_DATA_ENTRY_(hex, words, instructions, ...)                                                    \
    namespace kit_game_##hex {                                                                                 \
    KIT_DECL_(func_##hex, ::kit::Flavor::Game, 0x##hex##u, 0x##hex##u, 0x##hex##u, 4u * (instructions),       \
              ::kit::make_starts(__VA_ARGS__));                                                                \
    static_assert(::kit::data_entry_ok(Decl::starts, Decl::entry, 4u * (words), Decl::range_end));            \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void func_##hex(CPUState* ctx);                                                                 \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_data_entry_decl<Decl>("func_" #hex, func_##hex, 4u * (words)); \
    PSX_ROUTINE_LINK(kit_link, psx_game_routines, kit_decl);                                               \
    }                                                                                                          \
    void kit_game_##hex::func_##hex(CPUState* ctx)

// A game declaration with its entry's eight hex digits (KIT_ENTRY_HEX_ of a name or of the
// digits).
#define KIT_GAME_(form, entry, ...) KIT_GAME_WITH_(form, KIT_ENTRY_HEX_(entry), __VA_ARGS__)
#define KIT_GAME_WITH_(form, hex, ...) form(hex, __VA_ARGS__)

// A BIOS body of the routine set `set`: `<set>_func_` + the eight hex digits of its table
// key, its code range the `instructions` words from its entry, then its block starts (run
// addresses).
#define BIOS_ROUTINE(set, hex, instructions, ...)                                                              \
    KIT_ROUTINE_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set, 0x##hex##u,     \
                 ::kit::bios_run_of_name(0x##hex##u), ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), \
                 __VA_ARGS__)

#define BIOS_ROUTINE_PARTS(set, hex, instructions, ...)                                                        \
    KIT_ROUTINE_PARTS_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set,           \
                       0x##hex##u, ::kit::bios_run_of_name(0x##hex##u), ::kit::bios_run_of_name(0x##hex##u),   \
                       4u * (instructions), __VA_ARGS__)

// ---- Specialised resume entries ----
// A body some of whose resume points have resume entries of their own, which carry the
// body's code from that point on instead of entering the body with the resume value:
//
//   BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001DA0, 9, 0x1DAC, 0x1DBC)
//   {
//       ROUTINE_BEGIN ... ROUTINE_END           // written as any body
//   }
//   RESUME_ENTRIES(VireZAZI, 00001DA0, BFC1FD80, BFC1FD90)
//
// RESUME_ENTRIES names them by their resume values (the kseg1 ROM form for kernel code):
// VireZAZI_func_00001DA0_cont_BFC1FD80 ... Each is the body compiled for that one start: the
// body's prologue (its entry in g_psx_last_fn_entry, the nesting count raised, the pc slot
// cleared), its blocks from the resume point along every path that stays in the body, with
// the same interrupt checks, and its exits. The dispatch row of the point runs the entry;
// the other resume points re-enter the body as usual.
#define KIT_ROUTINE_WITH_ENTRIES_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                  \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    static_assert(Decl::parts == 1, "a body with specialised resume entries is one part");                     \
    KIT_TEMPLATE_BODY_([[gnu::always_inline]] inline);                                                         \
    extern "C" void fn(CPUState* ctx);                                                                         \
    extern const PsxResumeEntries kit_entries;                                                                 \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn, true, &kit_entries);                  \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)                                                                              \
    {                                                                                                          \
        kit_body_::run<0>(ctx, ::kit::enter<Decl>(ctx));                                                       \
    }                                                                                                          \
    template <int kit_part_>                                                                                   \
    u64 space::kit_body_::run(CPUState* ctx, u32 kit_at_)

#define BIOS_ROUTINE_WITH_ENTRIES(set, hex, instructions, ...)                                                 \
    KIT_ROUTINE_WITH_ENTRIES_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set,    \
                              0x##hex##u, ::kit::bios_run_of_name(0x##hex##u),                                 \
                              ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), __VA_ARGS__)

#define KIT_RESUME_ENTRY_FN_(body, value)                                                                      \
    static_assert(::kit::resume_point_of(Decl::flavor, Decl::starts, 0x##value##u) != 1,                       \
                  #body "_cont_" #value ": the body declares no resume point with this resume value");         \
    extern "C" void body##_cont_##value(CPUState* ctx)                                                         \
    {                                                                                                          \
        kit_body_::run<0>(ctx, ::kit::enter_at<Decl>(ctx, 0x##value##u));                                     \
    }

#define RESUME_ENTRIES(set, hex, ...)                                                                          \
    namespace kit_##set##_##hex {                                                                              \
    KIT_FOR_EACH_(KIT_RESUME_ENTRY_FN_, set##_func_##hex, __VA_ARGS__)                                         \
    inline constexpr PsxResumeEntry kit_entry_rows[] = {                                                       \
        KIT_FOR_EACH_(KIT_RESUME_ENTRY_ROW_, set##_func_##hex, __VA_ARGS__)};                                  \
    constinit const PsxResumeEntries kit_entries{kit_entry_rows, sizeof kit_entry_rows / sizeof kit_entry_rows[0]}; \
    }

// ---- Alias bodies ----
#define KIT_ALIAS_ADDRESS_(body, entry) GAME_ENTRY(entry),
#define KIT_ALIAS_ENTRY_FN_(body, entry) KIT_ALIAS_ENTRY_FN_AT_(body, KIT_ENTRY_HEX_(entry))
// One level more, so that the digits are expanded before they are pasted.
#define KIT_ALIAS_ENTRY_FN_AT_(body, hex) KIT_ALIAS_ENTRY_FN_OF_(body, hex)
#define KIT_ALIAS_ENTRY_FN_OF_(body, hex)                                                                      \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##body(ctx, 0x##hex##u);                                                                \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl_##hex = ::kit::make_alias_entry_decl<Decl>("func_" #hex, func_##hex, 0x##hex##u); \
    PSX_ROUTINE_LINK(kit_link_##hex, psx_game_routines, kit_decl_##hex);

// An alias body (its entry and its further entries named as GAME_ROUTINE's are).
#define GAME_ALIAS_BODY(entry, instructions, entries, ...)                                                     \
    KIT_GAME_(KIT_GAME_ALIAS_BODY_, entry, instructions, entries __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ALIAS_BODY_(hex, instructions, entries, ...)                                                  \
    namespace kit_alias_##hex {                                                                                \
    inline constexpr u32 kEntries[] = {KIT_FOR_EACH_(KIT_ALIAS_ADDRESS_, hex, KIT_UNPAREN_ entries) 0u};        \
    KIT_DECL_(psx_alias_body_##hex, ::kit::Flavor::Game, 0x##hex##u, 0x##hex##u, 0x##hex##u, 4u * (instructions), \
              ::kit::make_alias_starts<sizeof kEntries / sizeof kEntries[0] - 1>(kEntries __VA_OPT__(, ) __VA_ARGS__)); \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void psx_alias_body_##hex(CPUState* ctx, u32 entry);                                            \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##hex(ctx, 0x##hex##u);                                                                 \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>("func_" #hex, func_##hex);                      \
    PSX_ROUTINE_LINK(kit_link, psx_game_routines, kit_decl);                                               \
    KIT_FOR_EACH_(KIT_ALIAS_ENTRY_FN_, hex, KIT_UNPAREN_ entries)                                               \
    }                                                                                                          \
    void kit_alias_##hex::psx_alias_body_##hex(CPUState* ctx, u32 entry)

// ---- The body ----
// Positions: every operation takes the next of its block (a run of n takes n), counted from
// the counter value its block start took.
#define KIT_POS_ (__COUNTER__ - kit_base_ - 1)
#define KIT_AT_ ::kit::at(kit_blk_.start, kit_blk_.fetches_first, KIT_POS_)

#define KIT_BODY_PROLOGUE_                                                                                     \
    u32 kit_masks_[::kit::kRunMasksMost];                                                                      \
    ::kit::Kit<Decl::flavor> k(ctx, kit_masks_);                                                               \
    [[maybe_unused]] u32* const r = ctx->gpr;                                                                  \
    [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = 0;                                                        \
    [[maybe_unused]] constexpr int kit_delay_out_ = 0;                                                         \
    if constexpr (Decl::parts > 1) {                                                                           \
        if (kit_at_ >= ::kit::kForeignCases)                                                                   \
            __builtin_unreachable();                                                                           \
    }

// A block opens: in its own part its code, in another a hand-over to that part.
#define KIT_OPEN_(a, entry)                                                                                    \
    {                                                                                                          \
        static constexpr ::kit::BlockInfo kit_blk_ = ::kit::block_of<Decl>(a);                                 \
        if constexpr (kit_blk_.part != kit_part_) {                                                            \
            return static_cast<kit_ret_>(::kit::cv64(kit_blk_.hand_over));                                    \
        } else {                                                                                               \
            constexpr int kit_base_ = __COUNTER__;                                                             \
            static constinit PsxKeptBlock kit_kept_{nullptr, 0, ::kKeptAsk, 0, kit_blk_.start, kit_blk_.length,  \
                                                    kit_blk_.fetches_first};                                   \
            k.block(::kit::cv(kit_blk_.start), ::kit::cv(kit_blk_.length), entry, &kit_kept_);                                             \
            KIT_SLICED_

// A game block the precise slicer takes: the routine leaves at once (the test written in the
// body, so that the slicer's answer joins no other way through the block start).
#define KIT_SLICED_                                                                                            \
    if constexpr (Decl::flavor == ::kit::Flavor::Game) {                                                       \
        if (g_psx_precise_slice != 0) [[unlikely]] {                                                           \
            if (psx_kit_slice_block(ctx, ::kit::cv(kit_blk_.start), ::kit::cv(kit_blk_.length)))              \
                return static_cast<kit_ret_>(::kit::kPartLeft);                                                \
        }                                                                                                      \
    }

// The block before a start at a ends: the checks on it, and where it falls through (or its
// branch is not taken) the interrupt check at a.
#define KIT_CLOSE_(a)                                                                                          \
    static_assert(::kit::block_follows(kit_a_block_has_one_transfer_, KIT_POS_, kit_blk_.length, kit_blk_.end,                      \
                                       ::kit::block_of<Decl>(a), Decl::successor(kit_blk_.end)));              \
    if constexpr (::kit::end_kind(kit_a_block_has_one_transfer_) != ::kit::End::Always)                                             \
        KIT_CHECK_AT_(a);                                                                                      \
    }                                                                                                          \
    }

#define ROUTINE_BEGIN                                                                                          \
    KIT_BODY_PROLOGUE_                                                                                         \
    switch (::kit::body_key<Decl, kit_direct_>(ctx, kit_at_)) {                                                \
    default:                                                                                                   \
    kit_at_ENTRY:                                                                                              \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(Decl::entry, true)

#define ALIAS_BODY_BEGIN                                                                                       \
    KIT_BODY_PROLOGUE_                                                                                         \
    switch (::kit::enter_alias<Decl>(ctx, entry)) {                                                            \
    default:                                                                                                   \
    kit_at_ENTRY:                                                                                              \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(Decl::entry, false)

#define KIT_DECLARED_(a, kind, message) static_assert(Decl::starts.has(a, ::kit::StartKind::kind), message);

// A declared block start of a kind: the block before it closes, and a label for branches
// and jumps opens the next; a start with a dispatch row is also a case of the pc-slot switch.
#define KIT_START_(a, kind, message)                                                                           \
    KIT_DECLARED_(a, kind, message)                                                                            \
    KIT_CLOSE_(a)                                                                                              \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(a, false)
#define KIT_CASE_START_(a, case_value_, kind, message)                                                         \
    KIT_DECLARED_(a, kind, message)                                                                            \
    KIT_CLOSE_(a)                                                                                              \
    [[fallthrough]];                                                                                           \
    case case_value_:                                                                                          \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(a, false)

// A resume point: a case of the pc-slot switch and a label for branches and jumps.
#define RESUME(a)                                                                                              \
    KIT_CASE_START_(a, ::kit::case_value(::kit::block_of<Decl>(a), kit_part_), Resume,                         \
                    "RESUME(" #a ") is not among the routine's declared resume points")

// A resume point at which the body goes on in its next part (declared part_at(a)).
#define PART(a)                                                                                                \
    KIT_CASE_START_(a, ::kit::case_value(::kit::block_of<Decl>(a), kit_part_), Part,                           \
                    "PART(" #a ") is not among the routine's declared parts (part_at)")

// A branch target that is no resume point (declared label(a)).
#define LABEL(a) KIT_START_(a, Label, "LABEL(" #a ") is not among the routine's declared labels")

// Where a conditional branch goes on when not taken, when nothing else starts a block there
// (declared not_taken(a)).
#define NOT_TAKEN(a)                                                                                           \
    KIT_START_(a, NotTaken, "NOT_TAKEN(" #a ") is not among the routine's declared not_taken starts")

// Another entry of an alias body.
#define ALIAS_ENTRY(a) KIT_CASE_START_(a, a, Entry, "ALIAS_ENTRY(" #a ") is not among the body's entries")

#define ROUTINE_END                                                                                            \
    static_assert(::kit::last_block(kit_a_block_has_one_transfer_, KIT_POS_, Decl::successor(kit_blk_.end)));                      \
    }                                                                                                          \
    }                                                                                                          \
    }                                                                                                          \
    k.ran_off_end(Decl::name);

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

// ---- Block ends ----
// Every transfer is its block's last step: it takes the block's last position.
#define KIT_ENDS_(kind)                                                                                        \
    [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = ::kit::end_code(kind, KIT_POS_);                                 \
    static_assert(::kit::transfer_ends(::kit::end_at(kit_a_block_has_one_transfer_), kit_blk_.length, kit_delay_out_));

// A conditional transfer ends its block as a branch that goes on into the next block when
// not taken; with its delay slot in the next body (DELAY_IN_NEXT, at the end of the range)
// the way not taken leaves too, past the delay slot.
#define KIT_BRANCH_ENDS_                                                                                       \
    KIT_ENDS_(kit_delay_out_ != 0 ? ::kit::End::Always : ::kit::End::Branch)                                   \
    static_assert(::kit::not_taken_past_the_delay_slot(kit_delay_out_, kit_blk_.end, Decl::range_end));
#define KIT_NOT_TAKEN_                                                                                         \
    if constexpr (kit_delay_out_ != 0) {                                                                       \
        k.leave(::kit::cv(kit_blk_.end + 4));                                                                  \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }

// The block ends with the check at the start a of this routine where it goes on.
#define KIT_CHECK_AT_(a)                                                                                       \
    k.template check<::kit::block_of<Decl>(a).start == kit_blk_.start>(::kit::cv(::kit::block_of<Decl>(a).check_pc))

// A transfer to block a of this routine.
#define KIT_INTO_(a) static_assert(::kit::transfer_into(::kit::block_of<Decl>(a), kit_blk_.part));

#define KIT_GO_(a)                                                                                             \
    if constexpr (::kit::block_of<Decl>(a).part == kit_part_)                                                  \
        goto kit_at_##a;                                                                                       \
    else                                                                                                       \
        return static_cast<kit_ret_>(::kit::cv64(::kit::block_of<Decl>(a).hand_over));

// ---- Transfers, description level ----

// A jump inside the routine (to ENTRY or a declared block start): an interrupt check there.
#define GOTO(a)                                                                                                \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                               \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// A conditional branch inside the routine: taken, an interrupt check at a and on there; not
// taken, on into the next block (or, after DELAY_IN_NEXT at the end of the range, on past the
// delay slot: KIT_NOT_TAKEN_).
#define GOTO_IF(cond, a)                                                                                       \
    KIT_BRANCH_ENDS_                                                                                           \
    KIT_INTO_(a)                                                                                               \
    if (cond) {                                                                                                \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// A block with two ways on and no way down into the next block: to a when cond holds, else
// to b, each with its interrupt check, both block starts of this routine.
#define GOTO_EITHER(cond, a, b)                                                                                \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                               \
    KIT_INTO_(b)                                                                                               \
    static_assert(::kit::either_targets((a), (b), kit_blk_.end));                                             \
    if (cond) {                                                                                                \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_CHECK_AT_(b);                                                                                          \
    KIT_GO_(b)


// A guest call: ra = ret, the dispatch loop runs target and comes back at RESUME(ret), or
// goes on at the end of the range (the next routine) when the call ends the last block.
#define CALL(target, ret)                                                                                      \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    static_assert(::kit::call_returns(Decl::starts.has_row_at(ret), (ret), kit_blk_.end, Decl::range_end));     \
    k.call_((target), ::kit::RA, ret);                                                                         \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// Back to ra.
#define RETURN()                                                                                               \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(r[::kit::RA]);                                                                                     \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define RETURN_IF(cond)                                                                                        \
    KIT_BRANCH_ENDS_                                                                                           \
    if (cond) {                                                                                                \
        k.leave(r[::kit::RA]);                                                                                 \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// On at any other address (a tail jump, a jump through a register or a table).
#define JUMP(target)                                                                                           \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JUMP_IF(cond, target)                                                                                  \
    KIT_BRANCH_ENDS_                                                                                           \
    if (cond) {                                                                                                \
        k.leave(target);                                                                                       \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// On at target with a register set the body reloaded from guest memory (a non-local
// return): the pc slot is set first, then a running exception handler is left there and
// the guest goes on outside it; with no handler running the body leaves as JUMP does.
#define JUMP_RESTORED(target)                                                                                  \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    psx_kit_restore_state_escape();                                                                            \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// Leaves with the pc slot as a runtime service set it.
#define LEAVE_AS_IS()                                                                                          \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave_as_is();                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// The last block flows on into the routine at `next`, the end of the code range (after its
// last instruction, or when its branch is not taken). ROUTINE_END follows.
#define FALL_THROUGH(next)                                                                                     \
    static_assert(::kit::falls_through(kit_a_block_has_one_transfer_, KIT_POS_, kit_blk_.length, kit_blk_.end, (next), Decl::range_end)); \
    k.fall_through(next);                                                                                      \
    return static_cast<kit_ret_>(::kit::kPartLeft);                                                                                       \
    }                                                                                                          \
    }                                                                                                          \
    {                                                                                                          \
        {                                                                                                      \
            static constexpr ::kit::BlockInfo kit_blk_ = ::kit::closed_block<Decl>();                          \
            constexpr int kit_base_ = __COUNTER__;                                                             \
            [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = ::kit::end_code(::kit::End::Always, -1);

// ---- Transfers, per instruction: the jump or branch, then its delay slot ----
// A macro's arguments are expanded before the rest of its replacement list, so a delay slot
// passed as an argument would take its position before the jump's own. The transfers paste
// the delay slot's first token onto KIT_DELAY_ instead: pasted tokens are expanded in
// their place, after the jump. A delay slot is therefore one of these operations (or
// nothing).
#define KIT_DELAY_
#define KIT_DELAY_OP(...) OP(__VA_ARGS__)
#define KIT_DELAY_LI(...) LI(__VA_ARGS__)
#define KIT_DELAY_RUN(n) RUN(n)
#define KIT_DELAY_DELAY_IN_NEXT(...) DELAY_IN_NEXT(__VA_ARGS__)
#define KIT_DELAY_LOAD32(...) LOAD32(__VA_ARGS__)
#define KIT_DELAY_LOAD16U(...) LOAD16U(__VA_ARGS__)
#define KIT_DELAY_LOAD16S(...) LOAD16S(__VA_ARGS__)
#define KIT_DELAY_LOAD8U(...) LOAD8U(__VA_ARGS__)
#define KIT_DELAY_LOAD8S(...) LOAD8S(__VA_ARGS__)
#define KIT_DELAY_STORE32(...) STORE32(__VA_ARGS__)
#define KIT_DELAY_STORE16(...) STORE16(__VA_ARGS__)
#define KIT_DELAY_STORE8(...) STORE8(__VA_ARGS__)
#define KIT_DELAY_MULT(...) MULT(__VA_ARGS__)
#define KIT_DELAY_MULTU(...) MULTU(__VA_ARGS__)
#define KIT_DELAY_DIV(...) DIV(__VA_ARGS__)
#define KIT_DELAY_DIVU(...) DIVU(__VA_ARGS__)

#define KIT_LINK_ ::kit::cv(kit_blk_.end + 4u * kit_delay_out_)
#define KIT_LINK_IS_RESUME_(what)                                                                              \
    static_assert(::kit::call_returns(Decl::starts.has_row_at(KIT_LINK_), KIT_LINK_, KIT_LINK_, Decl::range_end))

#define J(a, ...)                                                                                              \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                  \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// b label: the same as j inside the routine (written out: a macro handing its delay slot
// on would expand it first).
#define B(a, ...)                                                                                              \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                  \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// A jump into another routine.
#define J_OUT(target, ...)                                                                                     \
    static_assert(((target) & 3u) == 0, "J_OUT(" #target "): the target is not word-aligned");                \
    static_assert(!Decl::inside(target), "J_OUT(" #target "): the target lies inside this routine: use J");   \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JR(rs, ...)                                                                                            \
    const u32 kit_target_ = k.jr_(KIT_AT_, rs);                                                       \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(kit_target_);                                                                                      \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JAL(target, ...)                                                                                       \
    static_assert(((target) & 3u) == 0, "JAL(" #target "): the target is not word-aligned");                  \
    k.jal_(KIT_AT_, KIT_LINK_);                                                                       \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JAL(" #target ")");                                                                   \
    k.call_(target, ::kit::RA, KIT_LINK_);                                                                     \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JALR(rs, ...)                                                                                 \
    const u32 kit_target_ = k.jalr_(KIT_AT_, ::kit::RA, rs, KIT_LINK_);                                      \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JALR");                                                                               \
    k.call_(kit_target_, ::kit::RA, KIT_LINK_);                                                                       \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// jalr rd, rs: the link in rd.
#define JALR_LINK(rd, rs, ...)                                                                                 \
    const u32 kit_target_ = k.jalr_(KIT_AT_, rd, rs, KIT_LINK_);                                      \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JALR");                                                                               \
    k.call_(kit_target_, rd, KIT_LINK_);                                                                       \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// A conditional branch (OP(beq, ...) and its kin charge it and give the condition): taken
// goes to the label; not taken goes on into the next block.
#define BRANCH(cond, a, ...)                                                                                   \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_BRANCH_ENDS_                                                                                           \
    KIT_INTO_(a)                                                                                               \
    if (kit_taken_) {                                                                                          \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// A conditional branch into another routine.
#define BRANCH_OUT(cond, target, ...)                                                                          \
    static_assert(!Decl::inside(target), "BRANCH_OUT(..., " #target "): the target lies inside this routine: use BRANCH"); \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_BRANCH_ENDS_                                                                                           \
    if (kit_taken_) {                                                                                          \
        k.leave(target);                                                                                       \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// bltzal/bgezal: a conditional call (ra is written either way).
#define BRANCH_CALL(cond, target, ...)                                                                         \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Branch)                                                                              \
    KIT_LINK_IS_RESUME_("BRANCH_CALL(..., " #target ")");                                                      \
    if (kit_taken_) {                                                                                          \
        k.call_(target, ::kit::RA, KIT_LINK_);                                                                 \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                                                   \
    }
