// The kit every translated BIOS body and game function is written with.
//
// A translated routine is a host function `void f(CPUState*)` that carries out one guest
// routine under the machine's contract. It can be left at any interrupt check, guest call,
// SYSCALL or dispatch and entered again later from guest state alone (after a thread
// switch, a snapshot load, on another fiber), so no C++ variable carries a value from one
// block to the next: what a routine keeps lives in guest registers (r[...], ctx->hi/lo)
// and guest memory. The kit makes the compiler hold to that: a body is a switch on the pc
// slot in which every block is a scope of its own, so a local cannot be seen past the next
// RESUME or LABEL.
//
// ---- Declaring a routine ----
//
//   GAME_ROUTINE(800C1000, 30, 0x800C1020, label(0x800C1044))
//       func_800C1000: entry 0x800C1000, 30 instructions from the entry (its code range),
//       then its block starts: resume points (the return addresses of its calls and the
//       block starts the dispatch tables list) and, as label(...), branch targets that
//       are no resume points.
//   GAME_ROUTINE_RANGE(800C1010, 0x800C1000, 0x40, ...)   a range that does not start at
//       the entry (start, bytes).
//   BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059E4)
//       VireZAZI_func_1FC059CC: the name carries the body's table key, as the naming rule
//       says (ROM code by its physical ROM address, kernel code by its RAM address, the
//       intro shell by the ROM address it is stored at); everything else in the source is
//       a run address, what the guest sees in pc, ra and EPC: 0xBFC059CC.. for ROM code,
//       0x540.. for the kernel, 0x80030000 + n for the shell body VireZAZI_func_1FC0A500+n.
//       The kit derives the dispatch keys, the resume values the pc slot carries (the
//       kseg1 ROM form for kernel and shell code) and the store pc itself. Resume lists a
//       description gives in the ROM form are written as run addresses (shell: ROM form
//       - 0xBFC0A500 + 0x80030000; kernel: ROM form - 0xBFC1DFD4).
//   BIOS_ROUTINE_WITH_ENTRIES(...) and RESUME_ENTRIES(...): a body some of whose resume
//       points have specialised resume entries of their own (see "Specialised resume
//       entries" below).
//   GAME_ALIAS_BODY(800C8000, 4, (800C8008))
//       psx_alias_body_800C8000(ctx, entry), one body for the entries func_800C8000 and
//       those in the parentheses; each entry function records its address in
//       g_psx_last_fn_entry and starts the body there (resume points may follow the list):
//
//           GAME_ALIAS_BODY(800C8000, 4, (800C8008))
//           {
//               ALIAS_BODY_BEGIN                    // func_800C8000 starts here
//                   k.run(2);
//               ALIAS_ENTRY(0x800C8008)             // func_800C8008 here
//                   k.run(2);
//                   RETURN();
//               ROUTINE_END
//           }
//
// A body is ROUTINE_BEGIN, its blocks, ROUTINE_END; RESUME(address) and LABEL(address)
// start the declared blocks (braces around a block are allowed, not needed), and the
// entry is ENTRY (GOTO(ENTRY)). Guest registers are r[...] (r[A0]), the context is k.ctx.
//
// The compiler checks the declaration against the body: every RESUME, LABEL and
// ALIAS_ENTRY is declared and every declared start has its label; the return address of a
// call is the declared resume point that starts the next block; immediates, shift amounts
// and jump targets are constants that fit their fields. A build with KIT_CHECKS (the
// default without NDEBUG; the tests turn it on) also checks at run time that the
// instructions a block charges reach exactly to the next block start and never pass the
// end of the range. In an optimised build the checks of a body whose charges are right
// fold away to nothing, so the translated libraries are built with them on: a call of
// psx_kit_layout_fault left in an object names a miscounted block (the translated BIOS's
// tests look for one in its archive).
//
// A body that several ROM copies share (the same routine at two addresses) is written once
// as a macro taking the literal block addresses (RESUME and LABEL need them as tokens) and
// expanded after each declaration.
//
// ---- Two ways to write a body ----
//
// Description level, for routines whose description gives an algorithm: C++ for the
// steps, guest registers and memory for the state, and one charge per straight run of
// guest instructions. The length routine (count bytes before the terminator):
//
//   BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059D8, 0xBFC059E8)
//   {
//       ROUTINE_BEGIN
//           k.run(3);                                   // three instructions from the entry
//           r[V0] = 0;
//       RESUME(0xBFC059D8)                              // the loop
//           if (k.load8s(r[A0] + r[V0]) != 0) {         // a load is an instruction of its own
//               k.run(3);
//               r[V0] += 1;
//               GOTO(0xBFC059D8);                       // a back-edge: check, then again
//           }
//           k.run(3);
//       RESUME(0xBFC059E8)
//           k.run(3);
//           RETURN();                                   // to ra through the dispatch loop
//       ROUTINE_END
//   }
//
//   k.run(n)                n instructions from where the block has got to (their cache
//                           lines fetched, each one charged)
//   k.load32/load16s/load16u/load8s/load8u(address)   one load instruction each, through the
//                           timed loads (RAM fast path, the bus for the rest)
//   k.store32/store16/store8(address, value)          one store each: the store pc, then
//                           the context's write handler
//   CALL(target, ret)       a guest call: ra = ret, then the dispatch loop runs target and
//                           comes back to RESUME(ret), the next block; target may be read
//                           from a guest table (never turn it into a host pointer). A call
//                           in the last block may return to the end of the range (the next
//                           routine's entry, where the guest goes on if the callee returns)
//   RETURN()                back to ra;  JUMP(target): to any other address
//   JUMP_RESTORED(target)   on at target after the body reloaded a saved register set
//                           (a non-local return): a running exception handler is left
//   GOTO(label)             a jump inside the routine (a loop's back-edge): the block ends
//                           with an interrupt check there
//   SYSCALL()               the SYSCALL instruction (a0 holds the function number)
//   k.gte_data(rd), k.set_gte_data(rd, v), k.gte_ctrl / set_gte_ctrl, k.cop2(command)
//                           GTE moves and commands, one instruction each
//   k.settle()              the clock brought up to the last instruction, for a runtime
//                           service that reads it
//
// Every run, load and store advances the block's position, so the instructions charged
// from a label up to the next one (or up to a transfer) are that block's instructions.
//
// Per instruction, where a description gives the instructions or their order matters to
// what the guest sees: one helper per instruction (charged with its register mask, cache
// line fetched, performed with the R3000's arithmetic), and one macro per transfer that
// takes its delay slot as the last argument:
//
//   GAME_ROUTINE(800C2000, 8, 0x800C2010)
//   {
//       ROUTINE_BEGIN
//           k.addiu(SP, SP, -8);
//           k.sw(RA, SP, 4);
//           JAL(0x800C3000, k.move(A0, S0));            // ra = 0x800C2010, twice
//       RESUME(0x800C2010)
//           k.lw(RA, SP, 4);
//           k.nop();
//           JR(RA, k.addiu(SP, SP, 8));
//       ROUTINE_END
//   }
//
//   BRANCH(k.beq(T0, ZERO), 0x800C2040, k.nop())   taken: to the label; not taken: on into
//                           the next block, which must start after the delay slot
//   J(label, delay)  B(label, delay)               jumps inside the routine
//   J_OUT(target, delay)  JR(rs, delay)            jumps that leave it
//   JAL(target, delay)  JALR(rs, delay)            calls
//   BRANCH_OUT(cond, target, delay), BRANCH_CALL(k.bgezal(rs), target, delay)
//   FALL_THROUGH(next)      the last instruction flows into the next routine
//
// Both forms mix freely in one body.
//
// ---- Calling runtime services ----
// A body may call any runtime function between two instructions. Plain instructions are
// charged together when something needs them to be (a load, a store, a block end): call
// k.settle() first when the service reads the guest clock or the load-delay scoreboard
// (it charges them and closes the cycle batch). A service that sets the pc slot for the
// dispatch loop is followed by LEAVE_AS_IS().
//
// ---- Linking ----
// The helpers' runtime side is the library dz::kit (translated_kit.cpp): translated units
// include only this header and link dz::kit.
#pragma once

#include "runtime/core/cpu_state.h"
#include "runtime/core/guest_routines.h"

#ifndef KIT_CHECKS
#ifdef NDEBUG
#define KIT_CHECKS 0
#else
#define KIT_CHECKS 1
#endif
#endif

// ---- The runtime side (runtime/core/translated_kit.cpp, library dz::kit) ----
// Entry, blocks and leaving.
bool psx_kit_slice_block(CPUState* ctx, u32 pc, u32 block_instructions);
void psx_kit_fetch(CPUState* ctx, u32 pc);
void psx_kit_check(CPUState* ctx, u32 pc);
void psx_kit_leave(CPUState* ctx, u32 pc);
void psx_kit_fall_through(CPUState* ctx, u32 next, bool game);
void psx_kit_flush();
// Time. A run of plain instructions is stepped at once: masks[i] names the registers of the
// run's i-th instruction (counted from pc), with bit 0 set when that instruction's cache
// line is fetched first; `shape` is kit::run_shape(n, flags, registers all of them name).
void psx_kit_steps(CPUState* ctx, const u32* masks, u64 shape, u32 pc);
// At a block end the masks come as the routine keeps them: the first two by value (the
// first in the low half) and, for a longer run, all of them in the routine's array (null
// for a shorter run), so that a short run's end stores none.
struct PsxKitRunMasks {
    u64 head;
    const u32* rest;
};
void psx_kit_steps_check(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 check_pc);
void psx_kit_steps_leave(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 next_pc);
// The same for a run that fetches its first line and no other, from cached code (_cached)
// or uncached code (_uncached, a pc above kit::kUncachedAbove): the routine knows which.
void psx_kit_steps_check_cached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 check_pc);
void psx_kit_steps_leave_cached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 next_pc);
void psx_kit_steps_check_uncached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 check_pc);
void psx_kit_steps_leave_uncached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 next_pc);
void psx_kit_run(CPUState* ctx, u32 pc, u32 n, bool fetch_first);
// Loads (halves and bytes zero-extended) and stores.
u32 psx_kit_lw(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_kit_lh(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_kit_lb(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_kit_lwl(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask);
u32 psx_kit_lwr(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask);
void psx_kit_sw(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value);
void psx_kit_sh(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value);
void psx_kit_sb(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value);
void psx_kit_swl(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value);
void psx_kit_swr(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value);
// Multiply and divide.
void psx_kit_mult(CPUState* ctx, u32 mask, u32 a, u32 b);
void psx_kit_multu(CPUState* ctx, u32 mask, u32 a, u32 b);
void psx_kit_div(CPUState* ctx, u32 mask, u32 a, u32 b);
void psx_kit_divu(CPUState* ctx, u32 mask, u32 a, u32 b);
u32 psx_kit_mfhi(CPUState* ctx, u32 mask);
u32 psx_kit_mflo(CPUState* ctx, u32 mask);
// Coprocessors.
u32 psx_kit_mfc0(CPUState* ctx, u32 rt, u32 rd);
void psx_kit_mtc0(CPUState* ctx, u32 rd, u32 value);
void psx_kit_rfe(CPUState* ctx);
void psx_kit_restore_state_escape();
u32 psx_kit_mfc2(CPUState* ctx, u32 rt, u32 rd);
u32 psx_kit_cfc2(CPUState* ctx, u32 rt, u32 rd);
void psx_kit_mtc2(CPUState* ctx, u32 rd, u32 value);
void psx_kit_ctc2(CPUState* ctx, u32 rd, u32 value);
void psx_kit_lwc2(CPUState* ctx, u32 address, u32 rd, u32 mask);
void psx_kit_swc2(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 rd);
void psx_kit_cop2(CPUState* ctx, u32 command);
// System calls and traps.
bool psx_kit_syscall(CPUState* ctx, u32 pc);
[[noreturn, gnu::cold]] void psx_kit_break(CPUState* ctx, u32 code, u32 pc);
[[noreturn, gnu::cold]] void psx_kit_overflow(CPUState* ctx, u32 pc);
[[noreturn, gnu::cold]] void psx_kit_unaligned(CPUState* ctx, u32 address, u32 pc);
[[noreturn, gnu::cold]] void psx_kit_ran_off_end(const char* routine, u32 pc);
[[noreturn, gnu::cold]] void psx_kit_layout_fault(const char* routine, const char* what, u32 pc, u32 expected);

namespace kit {

// ---- Registers ----
enum Reg : u32 {
    ZERO, AT, V0, V1, A0, A1, A2, A3,
    T0, T1, T2, T3, T4, T5, T6, T7,
    S0, S1, S2, S3, S4, S5, S6, S7,
    T8, T9, K0, K1, GP, SP, FP, RA,
};

// COP0 registers the routines use.
enum Cop0 : u32 { SR = 12, CAUSE = 13, EPC = 14 };

constexpr u32 bit(Reg r)
{
    return 1u << r;
}

template <class... R>
constexpr u32 mask(R... regs)
{
    return (0u | ... | bit(regs));
}

// ---- R3000 arithmetic ----
constexpr u32 sext16(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(v & 0xFFFF)));
}

constexpr u32 sext8(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i8>(v & 0xFF)));
}

constexpr u32 sra32(u32 v, u32 shift)
{
    return static_cast<u32>(static_cast<i32>(v) >> (shift & 31));
}

struct DivResult {
    u32 lo;
    u32 hi;
};

// DIV as the hardware gives it: x / 0 leaves LO = -1 (x >= 0) or 1 (x < 0) and HI = x;
// 0x80000000 / -1 leaves LO = 0x80000000 and HI = 0.
constexpr DivResult div_s(u32 n, u32 d)
{
    i32 sn = static_cast<i32>(n);
    i32 sd = static_cast<i32>(d);
    if (sd == 0)
        return {sn >= 0 ? 0xFFFFFFFFu : 1u, n};
    if (n == 0x80000000u && sd == -1)
        return {0x80000000u, 0};
    return {static_cast<u32>(sn / sd), static_cast<u32>(sn % sd)};
}

// DIVU: x / 0 leaves LO = 0xFFFFFFFF and HI = x.
constexpr DivResult div_u(u32 n, u32 d)
{
    if (d == 0)
        return {0xFFFFFFFFu, n};
    return {n / d, n % d};
}

// ---- Instruction fields: constants that must fit ----
// Never defined: reaching one while a field is built is the compile error that names it.
void signed_16_bit_immediate_out_of_range();
void unsigned_16_bit_immediate_out_of_range();
void shift_amount_out_of_range();
void register_number_out_of_range();
void break_code_out_of_range();
void gte_command_out_of_range();
void value_does_not_fit_32_bits();

// A constant for an instruction field of the range [Lo, Hi] (negative numbers are their
// two's complement).
template <i64 Lo, i64 Hi, void (*OutOfRange)()>
struct Field {
    u32 value;
    consteval Field(i64 v) : value(static_cast<u32>(v))
    {
        if (v < Lo || v > Hi)
            OutOfRange();
    }
};

using Simm16 = Field<-32768, 32767, signed_16_bit_immediate_out_of_range>;
using Uimm16 = Field<0, 0xFFFF, unsigned_16_bit_immediate_out_of_range>;
using Shamt = Field<0, 31, shift_amount_out_of_range>;
using CopReg = Field<0, 31, register_number_out_of_range>;  // a coprocessor register
using BreakCode = Field<0, 0xFFFFF, break_code_out_of_range>;
using GteCommand = Field<0, 0x1FFFFFF, gte_command_out_of_range>;
using Word32 = Field<-0x80000000ll, 0xFFFFFFFFll, value_does_not_fit_32_bits>;  // li

// The assembler's %hi and %lo: lui rt, hi(x) then addiu/lw/sw ..., lo(x)(rt) reaches x.
consteval u32 hi(u32 address)
{
    return ((address + 0x8000u) >> 16) & 0xFFFF;
}

consteval i32 lo(u32 address)
{
    return static_cast<i32>(static_cast<i16>(address & 0xFFFF));
}

// ---- Where BIOS code runs ----
// The layout of the BIOS image the routines are written for: the kernel copied from ROM
// to low RAM, the intro shell copied from ROM to 0x80030000. The backend's tables map the
// same way at run time and check that its image agrees (runtime/core/guest_routines.cpp).
struct BiosLayout {
    static constexpr u32 kRomPhys = 0x1FC00000;
    static constexpr u32 kKseg1 = 0xA0000000;
    static constexpr u32 kKernelRam = 0x500;
    static constexpr u32 kKernelBytes = 0x46A0;
    static constexpr u32 kKernelRomPhys = 0x1FC1E4D4;
    static constexpr u32 kShellRam = 0x30000;
    static constexpr u32 kShellRun = 0x80030000;
    static constexpr u32 kShellRomPhys = 0x1FC0A500;
    static constexpr u32 kShellBytes = 0x13D44;
};

enum class Flavor : u8 { Game, Bios };

// The run address of a BIOS body from the address in its name.
constexpr u32 bios_run_of_name(u32 name)
{
    using L = BiosLayout;
    if (name - L::kShellRomPhys < L::kShellBytes)
        return name - L::kShellRomPhys + L::kShellRun;
    if (name >= L::kRomPhys)
        return name | L::kKseg1;
    return name;
}

// The kseg1 ROM form of code that runs from RAM but was translated from the ROM, or 0.
constexpr u32 bios_rom_form(u32 run)
{
    using L = BiosLayout;
    u32 p = run & 0x1FFFFFFF;
    if (p - L::kShellRam < L::kShellBytes)
        return p - L::kShellRam + L::kShellRomPhys + L::kKseg1;
    if (p - L::kKernelRam < L::kKernelBytes)
        return p - L::kKernelRam + L::kKernelRomPhys + L::kKseg1;
    return 0;
}

// What the pc slot holds to resume at a run address.
constexpr u32 resume_value(Flavor f, u32 run)
{
    if (f == Flavor::Bios && bios_rom_form(run) != 0)
        return bios_rom_form(run);
    return run;
}

// What a store at a run address records as the store pc: kernel code by its ROM form.
constexpr u32 store_pc_of(Flavor f, u32 run)
{
    using L = BiosLayout;
    if (f == Flavor::Bios && (run & 0x1FFFFFFF) - L::kKernelRam < L::kKernelBytes)
        return bios_rom_form(run);
    return run;
}

// ---- Block starts of a routine ----
enum class StartKind : u8 { Resume, Label, Entry };

struct Start {
    u32 address = 0;
    StartKind kind = StartKind::Resume;
};

struct LabelAt {
    u32 address;
};
struct EntryAt {
    u32 address;
};

// label(a): a branch target that is no resume point.
constexpr LabelAt label(u32 address)
{
    return {address};
}

constexpr Start start_of(u32 address)
{
    return {address, StartKind::Resume};
}
constexpr Start start_of(LabelAt l)
{
    return {l.address, StartKind::Label};
}
constexpr Start start_of(EntryAt e)
{
    return {e.address, StartKind::Entry};
}

template <u32 N>
struct StartList {
    Start items[N + 1] = {};  // sorted by address; items[N] is never used
    u32 count = N;

    constexpr bool has(u32 a, StartKind kind) const
    {
        for (u32 i = 0; i < N; ++i)
            if (items[i].address == a && items[i].kind == kind)
                return true;
        return false;
    }
    constexpr bool is_start(u32 a) const
    {
        for (u32 i = 0; i < N; ++i)
            if (items[i].address == a)
                return true;
        return false;
    }
    // The first block start after a (the end of the range when none follows).
    constexpr u32 next(u32 a, u32 end) const
    {
        for (u32 i = 0; i < N; ++i)
            if (items[i].address > a)
                return items[i].address;
        return end;
    }
    constexpr bool inside(u32 start, u32 end, u32 entry) const
    {
        for (u32 i = 0; i < N; ++i)
            if (items[i].address == entry || items[i].address - start >= end - start || (items[i].address & 3) != 0)
                return false;
        return true;
    }
    constexpr bool distinct() const
    {
        for (u32 i = 1; i < N; ++i)
            if (items[i].address == items[i - 1].address)
                return false;
        return true;
    }
};

template <class... T>
constexpr StartList<sizeof...(T)> make_starts(T... starts)
{
    StartList<sizeof...(T)> list;
    u32 i = 0;
    ((list.items[i++] = start_of(starts)), ...);
    for (u32 a = 1; a < sizeof...(T); ++a)
        for (u32 b = a; b > 0 && list.items[b].address < list.items[b - 1].address; --b) {
            Start t = list.items[b];
            list.items[b] = list.items[b - 1];
            list.items[b - 1] = t;
        }
    return list;
}

// An alias body's entries (other than its first) ahead of its other starts.
template <u32 E, class... T>
constexpr StartList<E + sizeof...(T)> make_alias_starts(const u32 (&entries)[E + 1], T... starts)
{
    StartList<sizeof...(T)> rest = make_starts(starts...);
    StartList<E + sizeof...(T)> list;
    for (u32 i = 0; i < E; ++i)
        list.items[i] = start_of(EntryAt{entries[i]});
    for (u32 i = 0; i < sizeof...(T); ++i)
        list.items[E + i] = rest.items[i];
    for (u32 a = 1; a < E + sizeof...(T); ++a)
        for (u32 b = a; b > 0 && list.items[b].address < list.items[b - 1].address; --b) {
            Start t = list.items[b];
            list.items[b] = list.items[b - 1];
            list.items[b - 1] = t;
        }
    return list;
}

template <u32 N>
struct ResumeValues {
    u32 values[N + 1] = {};
    u32 count = 0;

    constexpr bool distinct() const
    {
        for (u32 i = 0; i < count; ++i)
            for (u32 j = i + 1; j < count; ++j)
                if (values[i] == values[j])
                    return false;
        return true;
    }
};

template <u32 N>
constexpr ResumeValues<N> resume_values(Flavor f, const StartList<N>& starts)
{
    ResumeValues<N> out;
    for (u32 i = 0; i < N; ++i)
        if (starts.items[i].kind == StartKind::Resume)
            out.values[out.count++] = resume_value(f, starts.items[i].address);
    return out;
}

constexpr u32 instructions(u32 from, u32 to)
{
    return to > from ? (to - from) / 4 : 1;
}

constexpr bool counted(int)
{
    return true;
}

template <class D>
constexpr PsxRoutineDecl make_decl(const char* name, PsxTranslatedFn fn, bool with_resumes = true,
                                   const PsxResumeEntries* specialised = nullptr)
{
    return PsxRoutineDecl{name,
                          D::entry,
                          D::range_start,
                          D::range_end - D::range_start,
                          D::resume_values.values,
                          with_resumes ? D::resume_values.count : 0u,
                          fn,
                          specialised};
}

// The run address of the block start whose resume value is v, or 1 (no address) when v is
// none of the routine's.
template <u32 N>
constexpr u32 resume_point_of(Flavor f, const StartList<N>& starts, u32 v)
{
    for (u32 i = 0; i < N; ++i)
        if (starts.items[i].kind == StartKind::Resume && resume_value(f, starts.items[i].address) == v)
            return starts.items[i].address;
    return 1;
}

// ---- The per-call helper ----
// A run's shape: its length, whether its first instruction and whether later ones fetch
// their lines, and every register it names.
inline constexpr u64 kRunFetchFirst = 1u << 8;
inline constexpr u64 kRunFetchLater = 1u << 9;
// The run names no register at all (k.run(n)): its masks are not kept.
inline constexpr u64 kRunNamesNone = 1u << 10;
inline constexpr u32 kRunLongest = 0xFF;
// The most masks a run keeps.
inline constexpr u32 kRunMasksMost = 16;
// Code above this address is fetched uncached (KSEG1).
inline constexpr u32 kUncachedAbove = 0x9FFFFFFF;

constexpr u64 run_shape(u32 n, u64 flags, u32 named)
{
    return n | flags | (static_cast<u64>(named) << 32);
}

// Where the block has got to (the run address of its next instruction), where it began
// and the plain instructions not yet charged: scratch of one straight run, set again at
// every block start, never relied on across a point where the routine can be left.
template <Flavor F, bool Checks>
class Kit {
public:
    static constexpr bool kGame = F == Flavor::Game;
    static constexpr bool kBios = F == Flavor::Bios;

    // The run's masks live apart from the kit (in `masks`, kRunMax words), so that the kit
    // itself stays in registers and its position folds to constants.
    static constexpr u32 kRunMax = kRunMasksMost;

    Kit(CPUState* c, u32* masks, u32 key, u32 range_start, u32 range_end, const char* name)
        : ctx(c), r(c->gpr), run_masks_(masks), key_(key), range_start_(range_start), range_end_(range_end),
          name_(name)
    {
    }

    CPUState* const ctx;
    u32* const r;

private:
    u32* const run_masks_;

public:
    // The run address of the next instruction.
    [[gnu::always_inline]] u32 pc() const { return pc_; }

    // ---- Description level ----
    // n instructions from where the block has got to.
    [[gnu::always_inline]] void run(u32 n)
    {
        settle_run();
        const bool first = fetch_due_ || line_start();
        fetch_due_ = false;
        if (n > kRunLongest) {
            psx_kit_run(ctx, pc_, n, first);
        } else if (n != 0) {
            // Kept for the next charge point, which steps it with whatever comes there.
            run_pc_ = pc_;
            run_n_ = n;
            run_flags_ = kRunNamesNone | (first ? kRunFetchFirst : 0) |
                         (((pc_ & 15) + 4 * n > 16) ? kRunFetchLater : 0);
        }
        advance(n);
    }
    [[gnu::always_inline]] void ops(u32 n) { run(n); }

    [[gnu::always_inline]] u32 load32(u32 a) { return load(a, 3, psx_kit_lw, 0, 0); }
    [[gnu::always_inline]] u32 load16u(u32 a) { return load(a, 1, psx_kit_lh, 0, 0); }
    [[gnu::always_inline]] u32 load16s(u32 a) { return sext16(load(a, 1, psx_kit_lh, 0, 0)); }
    [[gnu::always_inline]] u32 load8u(u32 a) { return load(a, 0, psx_kit_lb, 0, 0); }
    [[gnu::always_inline]] u32 load8s(u32 a) { return sext8(load(a, 0, psx_kit_lb, 0, 0)); }
    [[gnu::always_inline]] void store32(u32 a, u32 v) { store(a, 3, psx_kit_sw, 0, v); }
    [[gnu::always_inline]] void store16(u32 a, u32 v) { store(a, 1, psx_kit_sh, 0, v); }
    [[gnu::always_inline]] void store8(u32 a, u32 v) { store(a, 0, psx_kit_sb, 0, v); }

    // GTE moves and commands, one instruction each.
    [[gnu::always_inline]] u32 gte_data(CopReg rd) { return cop_read(psx_kit_mfc2, ZERO, rd.value); }
    [[gnu::always_inline]] u32 gte_ctrl(CopReg rd) { return cop_read(psx_kit_cfc2, ZERO, rd.value); }
    [[gnu::always_inline]] void set_gte_data(CopReg rd, u32 v) { cop_write(psx_kit_mtc2, rd.value, v); }
    [[gnu::always_inline]] void set_gte_ctrl(CopReg rd, u32 v) { cop_write(psx_kit_ctc2, rd.value, v); }

    // Brings the guest clock up to the last instruction and closes the cycle batch.
    [[gnu::always_inline]] void settle()
    {
        settle_run();
        psx_kit_flush();
    }

    // ---- Plain instructions ----
    // One instruction naming the registers in `named` (as source or destination) that the
    // kit has no helper for.
    [[gnu::always_inline]] void op(u32 named)
    {
        if (run_n_ == kRunMax || (run_flags_ & kRunNamesNone) != 0)
            settle_run();
        if (run_n_ == 0)
            run_pc_ = pc_;
        u32 m = named & ~1u;
        if (fetch_due_ || line_start()) {
            m |= 1;
            fetch_due_ = false;
            run_flags_ |= run_n_ == 0 ? kRunFetchFirst : kRunFetchLater;
        }
        run_named_ |= m & ~1u;
        if (run_n_ < 2)
            run_head_ |= static_cast<u64>(m) << (32 * run_n_);
        else
            run_masks_[run_n_] = m;
        ++run_n_;
        advance(1);
    }
    [[gnu::always_inline]] void nop() { op(0); }

    [[gnu::always_inline]] void addiu(Reg rt, Reg rs, Simm16 i) { alu(rt, r[rs] + static_cast<u32>(i.value), mask(rs, rt)); }
    [[gnu::always_inline]] void addi(Reg rt, Reg rs, Simm16 i) { alu(rt, add_trapping(r[rs], static_cast<u32>(i.value)), mask(rs, rt)); }
    [[gnu::always_inline]] void addu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] + r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void add(Reg rd, Reg rs, Reg rt) { alu(rd, add_trapping(r[rs], r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void subu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] - r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void sub(Reg rd, Reg rs, Reg rt) { alu(rd, sub_trapping(r[rs], r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void and_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] & r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void or_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] | r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void xor_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] ^ r[rt], mask(rs, rt, rd)); }
    [[gnu::always_inline]] void nor(Reg rd, Reg rs, Reg rt) { alu(rd, ~(r[rs] | r[rt]), mask(rs, rt, rd)); }
    [[gnu::always_inline]] void slt(Reg rd, Reg rs, Reg rt) { alu(rd, static_cast<i32>(r[rs]) < static_cast<i32>(r[rt]) ? 1 : 0, mask(rs, rt, rd)); }
    [[gnu::always_inline]] void sltu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] < r[rt] ? 1 : 0, mask(rs, rt, rd)); }
    [[gnu::always_inline]] void slti(Reg rt, Reg rs, Simm16 i) { alu(rt, static_cast<i32>(r[rs]) < static_cast<i32>(i.value) ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void sltiu(Reg rt, Reg rs, Simm16 i) { alu(rt, r[rs] < static_cast<u32>(i.value) ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void andi(Reg rt, Reg rs, Uimm16 i) { alu(rt, r[rs] & i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void ori(Reg rt, Reg rs, Uimm16 i) { alu(rt, r[rs] | i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void xori(Reg rt, Reg rs, Uimm16 i) { alu(rt, r[rs] ^ i.value, mask(rs, rt)); }
    [[gnu::always_inline]] void lui(Reg rt, Uimm16 i) { alu(rt, i.value << 16, bit(rt)); }
    [[gnu::always_inline]] void sll(Reg rd, Reg rt, Shamt s) { alu(rd, r[rt] << s.value, mask(rt, rd)); }
    [[gnu::always_inline]] void srl(Reg rd, Reg rt, Shamt s) { alu(rd, r[rt] >> s.value, mask(rt, rd)); }
    [[gnu::always_inline]] void sra(Reg rd, Reg rt, Shamt s) { alu(rd, sra32(r[rt], s.value), mask(rt, rd)); }
    [[gnu::always_inline]] void sllv(Reg rd, Reg rt, Reg rs) { alu(rd, r[rt] << (r[rs] & 31), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void srlv(Reg rd, Reg rt, Reg rs) { alu(rd, r[rt] >> (r[rs] & 31), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void srav(Reg rd, Reg rt, Reg rs) { alu(rd, sra32(r[rt], r[rs]), mask(rt, rs, rd)); }
    [[gnu::always_inline]] void move(Reg rd, Reg rs) { alu(rd, r[rs], mask(rs, rd)); }

    // The assembler's li/la: one instruction when the value fits an immediate form, else
    // lui + ori.
    [[gnu::always_inline]] void li(Reg rt, Word32 w)
    {
        const u32 v = w.value;
        if (sext16(v) != v && (v >> 16) != 0 && (v & 0xFFFF) != 0)
            alu(rt, v & 0xFFFF0000u, bit(rt));  // lui, then ori below
        alu(rt, v, bit(rt));
    }

    // ---- Multiply and divide ----
    [[gnu::always_inline]] void mult(Reg rs, Reg rt) { muldiv(psx_kit_mult, rs, rt); }
    [[gnu::always_inline]] void multu(Reg rs, Reg rt) { muldiv(psx_kit_multu, rs, rt); }
    [[gnu::always_inline]] void div(Reg rs, Reg rt) { muldiv(psx_kit_div, rs, rt); }
    [[gnu::always_inline]] void divu(Reg rs, Reg rt) { muldiv(psx_kit_divu, rs, rt); }
    [[gnu::always_inline]] void mfhi(Reg rd)
    {
        settle_run();
        line();
        set(rd, psx_kit_mfhi(ctx, bit(rd)));
        advance(1);
    }
    [[gnu::always_inline]] void mflo(Reg rd)
    {
        settle_run();
        line();
        set(rd, psx_kit_mflo(ctx, bit(rd)));
        advance(1);
    }
    [[gnu::always_inline]] void mthi(Reg rs)
    {
        u32 v = r[rs];
        op(bit(rs));
        ctx->hi = v;
    }
    [[gnu::always_inline]] void mtlo(Reg rs)
    {
        u32 v = r[rs];
        op(bit(rs));
        ctx->lo = v;
    }

    // ---- Loads: the timed load helpers; each returns the value it put in rt ----
    [[gnu::always_inline]] u32 lw(Reg rt, Reg base, Simm16 o) { return set_loaded(rt, load(address(base, o), 3, psx_kit_lw, rt, bit(base))); }
    [[gnu::always_inline]] u32 lh(Reg rt, Reg base, Simm16 o) { return set_loaded(rt, sext16(load(address(base, o), 1, psx_kit_lh, rt, bit(base)))); }
    [[gnu::always_inline]] u32 lhu(Reg rt, Reg base, Simm16 o) { return set_loaded(rt, load(address(base, o), 1, psx_kit_lh, rt, bit(base))); }
    [[gnu::always_inline]] u32 lb(Reg rt, Reg base, Simm16 o) { return set_loaded(rt, sext8(load(address(base, o), 0, psx_kit_lb, rt, bit(base)))); }
    [[gnu::always_inline]] u32 lbu(Reg rt, Reg base, Simm16 o) { return set_loaded(rt, load(address(base, o), 0, psx_kit_lb, rt, bit(base))); }
    [[gnu::always_inline]] u32 lwl(Reg rt, Reg base, Simm16 o) { return merge_load(psx_kit_lwl, rt, base, o); }
    [[gnu::always_inline]] u32 lwr(Reg rt, Reg base, Simm16 o) { return merge_load(psx_kit_lwr, rt, base, o); }

    // ---- Stores: the store pc, then the context's write handlers ----
    [[gnu::always_inline]] void sw(Reg rt, Reg base, Simm16 o) { store(address(base, o), 3, psx_kit_sw, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void sh(Reg rt, Reg base, Simm16 o) { store(address(base, o), 1, psx_kit_sh, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void sb(Reg rt, Reg base, Simm16 o) { store(address(base, o), 0, psx_kit_sb, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void swl(Reg rt, Reg base, Simm16 o) { store(address(base, o), 0, psx_kit_swl, mask(base, rt), r[rt]); }
    [[gnu::always_inline]] void swr(Reg rt, Reg base, Simm16 o) { store(address(base, o), 0, psx_kit_swr, mask(base, rt), r[rt]); }

    // ---- COP0 ----
    [[gnu::always_inline]] void mfc0(Reg rt, CopReg rd) { set(rt, cop_read(psx_kit_mfc0, rt, rd.value)); }
    [[gnu::always_inline]] void mtc0(Reg rt, CopReg rd) { cop_write(psx_kit_mtc0, rd.value, r[rt]); }
    // RFE pops the interrupt-enable/mode stack; inside a handler the kernel's return from
    // exception ends the delivery at the next dispatch.
    [[gnu::always_inline]] void rfe()
    {
        settle_run();
        line();
        psx_kit_rfe(ctx);
        advance(1);
    }
    // The kernel's context restore that resumes a saved register set instead of returning
    // through RFE (after the pc slot is set): leaves a running handler, else returns.
    [[gnu::always_inline]] void restore_state_escape()
    {
        settle_run();
        psx_kit_restore_state_escape();
    }

    // ---- COP2 (GTE) ----
    [[gnu::always_inline]] void mfc2(Reg rt, CopReg rd) { set(rt, cop_read(psx_kit_mfc2, rt, rd.value)); }
    [[gnu::always_inline]] void cfc2(Reg rt, CopReg rd) { set(rt, cop_read(psx_kit_cfc2, rt, rd.value)); }
    [[gnu::always_inline]] void mtc2(Reg rt, CopReg rd) { cop_write(psx_kit_mtc2, rd.value, r[rt]); }
    [[gnu::always_inline]] void ctc2(Reg rt, CopReg rd) { cop_write(psx_kit_ctc2, rd.value, r[rt]); }
    [[gnu::always_inline]] void lwc2(CopReg rt, Reg base, Simm16 o)
    {
        u32 a = address(base, o);
        aligned(a, 3);
        settle_run();
        line();
        psx_kit_lwc2(ctx, a, rt.value, bit(base));
        advance(1);
    }
    [[gnu::always_inline]] void swc2(CopReg rt, Reg base, Simm16 o)
    {
        u32 a = address(base, o);
        aligned(a, 3);
        settle_run();
        line();
        psx_kit_swc2(ctx, bit(base), store_pc(), a, rt.value);
        advance(1);
    }
    [[gnu::always_inline]] void cop2(GteCommand command)
    {
        settle_run();
        line();
        psx_kit_cop2(ctx, command.value);
        advance(1);
    }

    // ---- Traps and system calls ----
    [[noreturn]] void brk(BreakCode code)
    {
        settle_run();
        line();
        psx_kit_break(ctx, code.value, pc_);
    }
    // The SYSCALL instruction (SYSCALL()): true when the routine must leave.
    [[gnu::always_inline]] bool syscall()
    {
        const u32 at = pc_;
        settle_run();
        line();
        advance(1);
        return psx_kit_syscall(ctx, at);
    }

    // ---- Conditional branches: the instruction, charged; the condition for BRANCH ----
    [[nodiscard, gnu::always_inline]] bool beq(Reg rs, Reg rt) { return branch(r[rs] == r[rt], mask(rs, rt)); }
    [[nodiscard, gnu::always_inline]] bool bne(Reg rs, Reg rt) { return branch(r[rs] != r[rt], mask(rs, rt)); }
    [[nodiscard, gnu::always_inline]] bool blez(Reg rs) { return branch(static_cast<i32>(r[rs]) <= 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool bgtz(Reg rs) { return branch(static_cast<i32>(r[rs]) > 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool bltz(Reg rs) { return branch(static_cast<i32>(r[rs]) < 0, bit(rs)); }
    [[nodiscard, gnu::always_inline]] bool bgez(Reg rs) { return branch(static_cast<i32>(r[rs]) >= 0, bit(rs)); }
    // The linking forms write ra whether or not the branch is taken (BRANCH_CALL).
    [[nodiscard, gnu::always_inline]] bool bltzal(Reg rs) { return branch_link(static_cast<i32>(r[rs]) < 0, rs); }
    [[nodiscard, gnu::always_inline]] bool bgezal(Reg rs) { return branch_link(static_cast<i32>(r[rs]) >= 0, rs); }

    // ---- The transfer macros' steps (a routine uses the macros) ----
    [[gnu::always_inline]] u32 enter()
    {
        if constexpr (kBios)
            g_psx_last_fn_entry = key_;
        ++g_psx_cyc_bb_defer;
        u32 slot = ctx->pc;
        ctx->pc = 0;
        return slot;
    }
    // A specialised resume entry: the routine's prologue, then on at its own resume point
    // without looking at the pc slot.
    [[gnu::always_inline]] u32 enter_at(u32 resume)
    {
        if constexpr (kBios)
            g_psx_last_fn_entry = key_;
        ++g_psx_cyc_bb_defer;
        ctx->pc = 0;
        return resume;
    }
    // An alias body: a pc slot that names no resume point starts it at the entry it was
    // called for.
    template <u32 N>
    [[gnu::always_inline]] u32 enter_alias(const ResumeValues<N>& resumes, u32 entry)
    {
        u32 slot = enter();
        for (u32 i = 0; i < resumes.count; ++i)
            if (resumes.values[i] == slot)
                return slot;
        return entry;
    }
    [[gnu::always_inline]] bool start(u32 entry, u32 block_instructions)
    {
        if constexpr (kGame)
            g_psx_last_fn_entry = entry;
        return block(entry, block_instructions);
    }
    // A block starts: the precise slicer may take it (game code), and its first
    // instruction is fetched. True when the routine must leave at once.
    [[gnu::always_inline]] bool block(u32 address, u32 block_instructions)
    {
        at(address);
        if constexpr (kGame) {
            if (g_psx_precise_slice != 0) [[unlikely]]
                return psx_kit_slice_block(ctx, address, block_instructions);
        }
        return false;
    }
    // The end of a block that flows on into the next one.
    [[gnu::always_inline]] void fall_into(u32 address)
    {
        ends_at(address);
        check(address);
    }
    [[gnu::always_inline]] void check(u32 address)
    {
        if (run_n_ != 0) {
            (!fetches_first_only()       ? psx_kit_steps_check
             : run_pc_ > kUncachedAbove ? psx_kit_steps_check_uncached
                                        : psx_kit_steps_check_cached)(ctx, end_masks(), shape(), run_pc_, address);
        } else {
            fetch_block_start();
            psx_kit_check(ctx, address);
        }
        clear_run();
    }
    [[gnu::always_inline]] void leave(u32 address)
    {
        if (run_n_ != 0) {
            (!fetches_first_only()       ? psx_kit_steps_leave
             : run_pc_ > kUncachedAbove ? psx_kit_steps_leave_uncached
                                        : psx_kit_steps_leave_cached)(ctx, end_masks(), shape(), run_pc_, address);
        } else {
            fetch_block_start();
            psx_kit_leave(ctx, address);
        }
        clear_run();
    }
    // Leaving with the pc slot as a service left it.
    [[gnu::always_inline]] void leave_as_is()
    {
        settle_run();
        fetch_block_start();
        i32 depth = g_psx_cyc_bb_defer;
        if (depth > 0)
            g_psx_cyc_bb_defer = --depth;
        if (depth == 0)
            psx_kit_flush();
    }
    [[gnu::always_inline]] void fall_through(u32 next)
    {
        ends_at(next);
        settle_run();
        fetch_block_start();
        psx_kit_fall_through(ctx, next, kGame);
    }
    [[noreturn]] void ran_off_end() { psx_kit_ran_off_end(name_, pc_); }

    [[gnu::always_inline]] void j_() { op(0); }
    [[gnu::always_inline]] void jal_(u32 link)
    {
        op(bit(RA));
        set(RA, link);
    }
    [[gnu::always_inline]] u32 jr_(Reg rs)
    {
        u32 target = r[rs];
        op(bit(rs));
        return target;
    }
    [[gnu::always_inline]] u32 jalr_(Reg rd, Reg rs, u32 link)
    {
        u32 target = r[rs];
        op(mask(rs, rd));
        set(rd, link);
        return target;
    }
    // After a call's delay slot: the link again, then the dispatch loop runs the target.
    [[gnu::always_inline]] void call_(u32 target, Reg link_reg, u32 link)
    {
        set(link_reg, link);
        ends_at(link);
        leave(target);
    }

    // The block must end exactly here: its instructions reach the next block start.
    [[gnu::always_inline]] void ends_at(u32 expected) const
    {
        if constexpr (Checks) {
            if (pc_ != expected)
                psx_kit_layout_fault(name_, "the block's instructions end where no block starts", pc_, expected);
        }
    }
    // A transfer out of the middle of a block: its instructions stay inside the block.
    [[gnu::always_inline]] void ends_by(u32 limit) const
    {
        if constexpr (Checks) {
            if (pc_ > limit)
                psx_kit_layout_fault(name_, "the block's instructions run into the next block", pc_, limit);
        }
    }

private:
    [[gnu::always_inline]] void at(u32 address)
    {
        pc_ = address;
        block_start_ = address;
        clear_run();
        fetch_due_ = true;
    }

    [[gnu::always_inline]] void clear_run()
    {
        run_n_ = 0;
        run_flags_ = 0;
        run_named_ = 0;
        run_head_ = 0;
    }

    [[gnu::always_inline]] u64 shape() const { return run_shape(run_n_, run_flags_, run_named_); }
    // The commonest run at a block end fetches its first line and no other.
    [[gnu::always_inline]] bool fetches_first_only() const
    {
        return (run_flags_ & (kRunFetchFirst | kRunFetchLater)) == kRunFetchFirst;
    }
    // A run that names no register has no masks to read; the first two join the rest.
    [[gnu::always_inline]] const u32* masks()
    {
        if (run_flags_ & kRunNamesNone)
            return nullptr;
        run_masks_[0] = static_cast<u32>(run_head_);
        run_masks_[1] = static_cast<u32>(run_head_ >> 32);
        return run_masks_;
    }
    // A block end's masks: the first two by value; a longer run's also in the array, after
    // them the rest.
    [[gnu::always_inline]] PsxKitRunMasks end_masks()
    {
        if (run_n_ <= 2 || (run_flags_ & kRunNamesNone) != 0)
            return {run_head_, nullptr};
        return {run_head_, masks()};
    }

    // ---- The open run ----
    // Plain instructions (those the kit performs itself) are stepped together: each leaves
    // its register mask here, and the run is stepped in guest order, with its line
    // fetches, before anything else can look (a load, a store, a block end, a call into
    // the runtime, settle()). The block's first fetch waits for its first instruction.
    [[gnu::always_inline]] void settle_run()
    {
        if (run_n_ != 0) {
            psx_kit_steps(ctx, masks(), shape(), run_pc_);
            clear_run();
        }
    }

    [[gnu::always_inline]] void fetch_block_start()
    {
        if (fetch_due_) {
            psx_kit_fetch(ctx, block_start_);
            fetch_due_ = false;
        }
    }

    [[gnu::always_inline]] bool line_start() const { return (pc_ & 15) == 0 && pc_ != block_start_; }

    // The line fetch of an instruction the runtime performs (the run is settled already).
    [[gnu::always_inline]] void line()
    {
        if (fetch_due_ || line_start()) {
            psx_kit_fetch(ctx, pc_);
            fetch_due_ = false;
        }
    }

    [[gnu::always_inline]] void advance(u32 n)
    {
        pc_ += 4 * n;
        if constexpr (Checks) {
            if (pc_ - range_start_ > range_end_ - range_start_)
                psx_kit_layout_fault(name_, "instructions charged past the end of the code range", pc_, range_end_);
        }
    }

    [[gnu::always_inline]] void set(Reg rd, u32 value)
    {
        if (rd != ZERO)
            r[rd] = value;
    }

    [[gnu::always_inline]] void alu(Reg rd, u32 value, u32 named)
    {
        op(named);
        set(rd, value);
    }

    [[gnu::always_inline]] bool branch(bool taken, u32 named)
    {
        op(named);
        return taken;
    }

    [[gnu::always_inline]] bool branch_link(bool taken, Reg rs)
    {
        u32 link = pc_ + 8;
        op(mask(rs, RA));
        set(RA, link);
        return taken;
    }

    [[gnu::always_inline]] u32 address(Reg base, Simm16 offset) const { return r[base] + static_cast<u32>(offset.value); }

    // BIOS code tests word and half-word addresses; the hardware raises an address error.
    [[gnu::always_inline]] void aligned(u32 a, u32 low_bits) const
    {
        if constexpr (kBios) {
            if (a & low_bits) [[unlikely]]
                psx_kit_unaligned(ctx, a, pc_);
        }
    }

    using LoadFn = u32 (*)(CPUState*, u32, u32, u32);
    using StoreFn = void (*)(CPUState*, u32, u32, u32, u32);

    [[gnu::always_inline]] u32 load(u32 a, u32 low_bits, LoadFn fn, u32 rt, u32 named)
    {
        aligned(a, low_bits);
        settle_run();
        line();
        u32 v = fn(ctx, a, rt, named);
        advance(1);
        return v;
    }

    [[gnu::always_inline]] u32 set_loaded(Reg rt, u32 v)
    {
        set(rt, v);
        return v;
    }

    [[gnu::always_inline]] u32 merge_load(u32 (*fn)(CPUState*, u32, u32, u32, u32), Reg rt, Reg base, Simm16 o)
    {
        u32 a = address(base, o);
        settle_run();
        line();
        u32 v = fn(ctx, a, r[rt], rt, mask(base, rt));
        advance(1);
        return set_loaded(rt, v);
    }

    [[gnu::always_inline]] void store(u32 a, u32 low_bits, StoreFn fn, u32 named, u32 value)
    {
        aligned(a, low_bits);
        settle_run();
        line();
        fn(ctx, named, store_pc(), a, value);
        advance(1);
    }

    [[gnu::always_inline]] u32 store_pc() const { return store_pc_of(F, pc_); }

    [[gnu::always_inline]] void muldiv(void (*fn)(CPUState*, u32, u32, u32), Reg rs, Reg rt)
    {
        settle_run();
        line();
        fn(ctx, mask(rs, rt), r[rs], r[rt]);
        advance(1);
    }

    [[gnu::always_inline]] u32 cop_read(u32 (*fn)(CPUState*, u32, u32), Reg rt, u32 rd)
    {
        settle_run();
        line();
        u32 v = fn(ctx, rt, rd);
        advance(1);
        return v;
    }

    [[gnu::always_inline]] void cop_write(void (*fn)(CPUState*, u32, u32), u32 rd, u32 value)
    {
        settle_run();
        line();
        fn(ctx, rd, value);
        advance(1);
    }

    [[gnu::always_inline]] u32 add_trapping(u32 a, u32 b)
    {
        if constexpr (kBios) {
            i32 sum;
            if (__builtin_add_overflow(static_cast<i32>(a), static_cast<i32>(b), &sum)) [[unlikely]]
                psx_kit_overflow(ctx, pc_);
        }
        return a + b;
    }

    [[gnu::always_inline]] u32 sub_trapping(u32 a, u32 b)
    {
        if constexpr (kBios) {
            i32 diff;
            if (__builtin_sub_overflow(static_cast<i32>(a), static_cast<i32>(b), &diff)) [[unlikely]]
                psx_kit_overflow(ctx, pc_);
        }
        return a - b;
    }

    const u32 key_;
    const u32 range_start_;
    const u32 range_end_;
    const char* const name_;
    u32 pc_ = 0;
    u32 block_start_ = 0;
    bool fetch_due_ = false;  // the block's first fetch has not been made
    u32 run_n_ = 0;
    u64 run_flags_ = 0;
    u32 run_named_ = 0;
    u32 run_pc_ = 0;  // where the run starts
    u64 run_head_ = 0;  // the run's first two masks (the first in the low half)
};

} // namespace kit

// ---- Declaring a routine ----

// The body of a routine set's registration list (one per BIOS backend): declare it in a
// header with PSX_DECLARE_ROUTINE_SET(name) and define it once with PSX_DEFINE_ROUTINE_SET.
#define PSX_DECLARE_ROUTINE_SET(set) extern PsxRoutineSet psx_routines_##set
#define PSX_DEFINE_ROUTINE_SET(set) constinit PsxRoutineSet psx_routines_##set{#set}

// The declaration of one body: its addresses, its block starts, the checks on them.
#define KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, starts_)                                          \
    struct Decl {                                                                                              \
        static constexpr const char* name = #fn;                                                               \
        static constexpr ::kit::Flavor flavor = flavor_;                                                       \
        static constexpr bool checks = KIT_CHECKS != 0;                                                        \
        static constexpr u32 key = key_;                                                                       \
        static constexpr u32 entry = entry_;                                                                   \
        static constexpr u32 range_start = start_;                                                             \
        static constexpr u32 range_end = (start_) + (bytes_);                                                  \
        static constexpr auto starts = starts_;                                                                \
        static constexpr auto resume_values = ::kit::resume_values(flavor, starts);                            \
        static constexpr u32 next(u32 a) { return starts.next(a, range_end); }                                 \
        static constexpr bool inside(u32 a) { return a - range_start < range_end - range_start; }              \
    };                                                                                                         \
    static_assert(Decl::range_end > Decl::range_start && Decl::inside(Decl::entry) && (Decl::entry & 3) == 0,  \
                  "the routine's entry lies outside its code range");                                          \
    static_assert(Decl::starts.inside(Decl::range_start, Decl::range_end, Decl::entry),                        \
                  "a block start lies outside the code range, at the entry or off a word boundary");           \
    static_assert(Decl::starts.distinct(), "a block start is declared twice");                                 \
    static_assert(Decl::resume_values.distinct(), "two resume points have one resume value");                  \
    inline constexpr u32 ENTRY = Decl::entry;                                                                  \
    /* The resume value a specialised entry of the body runs from (0: the body itself). */                    \
    inline constexpr u32 kit_special_at = 0

#define KIT_ROUTINE_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                               \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    extern "C" void fn(CPUState* ctx);                                                                         \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn);                               \
    static PsxRoutineLink kit_link{set_, kit_decl};                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)

// A game function: `func_` + the entry's eight hex digits, its code range the `instructions`
// words from the entry, then its block starts.
#define GAME_ROUTINE(hex, instructions, ...)                                                                   \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 0x##hex##u, 4u * (instructions), __VA_ARGS__)

// A game function whose code range does not start at its entry.
#define GAME_ROUTINE_RANGE(hex, range_start, range_bytes, ...)                                                 \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 range_start, range_bytes, __VA_ARGS__)

// A BIOS body of the routine set `set`: `<set>_func_` + the eight hex digits of its table
// key, its code range the `instructions` words from its entry, then its block starts (run
// addresses).
#define BIOS_ROUTINE(set, hex, instructions, ...)                                                              \
    KIT_ROUTINE_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set, 0x##hex##u,     \
                 ::kit::bios_run_of_name(0x##hex##u), ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), \
                 __VA_ARGS__)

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
    extern "C" void fn(CPUState* ctx);                                                                         \
    template <u32 kit_special_at>                                                                              \
    [[gnu::always_inline]] inline void kit_body(CPUState* ctx);                                                \
    extern const PsxResumeEntries kit_entries;                                                                 \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn, true, &kit_entries);                  \
    static PsxRoutineLink kit_link{set_, kit_decl};                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)                                                                              \
    {                                                                                                          \
        kit_body<0>(ctx);                                                                                      \
    }                                                                                                          \
    template <u32 kit_special_at>                                                                              \
    void space::kit_body(CPUState* ctx)

#define BIOS_ROUTINE_WITH_ENTRIES(set, hex, instructions, ...)                                                 \
    KIT_ROUTINE_WITH_ENTRIES_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set,    \
                              0x##hex##u, ::kit::bios_run_of_name(0x##hex##u),                                 \
                              ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), __VA_ARGS__)

#define KIT_RESUME_ENTRY_FN_(body, value)                                                                      \
    static_assert(::kit::resume_point_of(Decl::flavor, Decl::starts, 0x##value##u) != 1,                       \
                  #body "_cont_" #value ": the body declares no resume point with this resume value");         \
    extern "C" void body##_cont_##value(CPUState* ctx)                                                         \
    {                                                                                                          \
        kit_body<0x##value##u>(ctx);                                                                           \
    }
#define KIT_RESUME_ENTRY_ROW_(body, value) PsxResumeEntry{0x##value##u, body##_cont_##value, #body "_cont_" #value},

#define RESUME_ENTRIES(set, hex, ...)                                                                          \
    namespace kit_##set##_##hex {                                                                              \
    KIT_FOR_EACH_(KIT_RESUME_ENTRY_FN_, set##_func_##hex, __VA_ARGS__)                                         \
    inline constexpr PsxResumeEntry kit_entry_rows[] = {                                                       \
        KIT_FOR_EACH_(KIT_RESUME_ENTRY_ROW_, set##_func_##hex, __VA_ARGS__)};                                  \
    constinit const PsxResumeEntries kit_entries{kit_entry_rows, sizeof kit_entry_rows / sizeof kit_entry_rows[0]}; \
    }

// ---- Alias bodies ----
// GAME_ALIAS_BODY(hex, instructions, (entry, ...), starts...): the body
// psx_alias_body_<hex>(ctx, entry) over the range of `instructions` words from hex, and
// one entry function per entry (func_<hex> and each in the parentheses), which records its
// address in g_psx_last_fn_entry and runs the body from there. The body's resume points
// are registered with func_<hex>.
#define KIT_UNPAREN_(...) __VA_ARGS__
#define KIT_PARENS_ ()
#define KIT_EXPAND_(...) KIT_EXPAND3_(KIT_EXPAND3_(KIT_EXPAND3_(__VA_ARGS__)))
#define KIT_EXPAND3_(...) KIT_EXPAND2_(KIT_EXPAND2_(KIT_EXPAND2_(__VA_ARGS__)))
#define KIT_EXPAND2_(...) KIT_EXPAND1_(KIT_EXPAND1_(KIT_EXPAND1_(__VA_ARGS__)))
#define KIT_EXPAND1_(...) __VA_ARGS__
#define KIT_FOR_EACH_(macro, arg, ...) __VA_OPT__(KIT_EXPAND_(KIT_FOR_EACH_STEP_(macro, arg, __VA_ARGS__)))
#define KIT_FOR_EACH_STEP_(macro, arg, first, ...)                                                             \
    macro(arg, first) __VA_OPT__(KIT_FOR_EACH_AGAIN_ KIT_PARENS_(macro, arg, __VA_ARGS__))
#define KIT_FOR_EACH_AGAIN_() KIT_FOR_EACH_STEP_
#define KIT_ALIAS_ADDRESS_(body, hex) 0x##hex##u,
#define KIT_ALIAS_ENTRY_FN_(body, hex)                                                                         \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##body(ctx, 0x##hex##u);                                                                \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl_##hex =                                                           \
        ::kit::make_alias_entry_decl<Decl>("func_" #hex, func_##hex, 0x##hex##u);                              \
    static PsxRoutineLink kit_link_##hex{psx_game_routines, kit_decl_##hex};

namespace kit {
template <class D>
constexpr PsxRoutineDecl make_alias_entry_decl(const char* name, PsxTranslatedFn fn, u32 entry)
{
    PsxRoutineDecl d = make_decl<D>(name, fn, false);
    d.entry = entry;
    return d;
}
} // namespace kit

#define GAME_ALIAS_BODY(hex, instructions, entries, ...)                                                       \
    namespace kit_alias_##hex {                                                                                \
    inline constexpr u32 kEntries[] = {KIT_FOR_EACH_(KIT_ALIAS_ADDRESS_, hex, KIT_UNPAREN_ entries) 0u};        \
    KIT_DECL_(psx_alias_body_##hex, ::kit::Flavor::Game, 0x##hex##u, 0x##hex##u, 0x##hex##u, 4u * (instructions), \
              ::kit::make_alias_starts<sizeof kEntries / sizeof kEntries[0] - 1>(kEntries __VA_OPT__(, ) __VA_ARGS__)); \
    extern "C" void psx_alias_body_##hex(CPUState* ctx, u32 entry);                                            \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##hex(ctx, 0x##hex##u);                                                                 \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>("func_" #hex, func_##hex);              \
    static PsxRoutineLink kit_link{psx_game_routines, kit_decl};                                               \
    KIT_FOR_EACH_(KIT_ALIAS_ENTRY_FN_, hex, KIT_UNPAREN_ entries)                                               \
    }                                                                                                          \
    void kit_alias_##hex::psx_alias_body_##hex(CPUState* ctx, u32 entry)

// ---- The body ----

#define KIT_BODY_BEGIN_(selector)                                                                              \
    u32 kit_masks_[::kit::Kit<Decl::flavor, Decl::checks>::kRunMax];                                           \
    ::kit::Kit<Decl::flavor, Decl::checks> k(ctx, kit_masks_, Decl::key, Decl::range_start, Decl::range_end,   \
                                             Decl::name);                                                      \
    [[maybe_unused]] u32* const r = ctx->gpr;                                                                  \
    constexpr int kit_counter_base_ = __COUNTER__;                                                             \
    switch (selector) {                                                                                        \
    default:                                                                                                   \
    kit_at_ENTRY:                                                                                              \
        __attribute__((unused));                                                                               \
        {                                                                                                      \
            constexpr u32 kit_block_ = Decl::entry;

#define ROUTINE_BEGIN                                                                                          \
    KIT_BODY_BEGIN_(kit_special_at == 0 ? k.enter() : k.enter_at(kit_special_at))                              \
    if (k.start(kit_block_, ::kit::instructions(kit_block_, Decl::next(kit_block_))))                          \
        return;

#define ALIAS_BODY_BEGIN                                                                                       \
    KIT_BODY_BEGIN_(k.enter_alias(Decl::resume_values, entry))                                                 \
    if (k.block(kit_block_, ::kit::instructions(kit_block_, Decl::next(kit_block_))))                          \
        return;

#define KIT_BLOCK_(a, kind, message)                                                                           \
    {                                                                                                          \
        static_assert(Decl::starts.has(a, ::kit::StartKind::kind), message);                                   \
        static_assert(::kit::counted(__COUNTER__));                                                            \
        constexpr u32 kit_block_ = a;                                                                          \
        if (k.block(kit_block_, ::kit::instructions(kit_block_, Decl::next(kit_block_))))                      \
            return;

// A resume point: a case of the pc-slot switch and a label for branches and jumps.
#define RESUME(a)                                                                                              \
    k.fall_into(a);                                                                                            \
    }                                                                                                          \
    [[fallthrough]];                                                                                           \
    case ::kit::resume_value(Decl::flavor, a):                                                                 \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_BLOCK_(a, Resume, "RESUME(" #a ") is not among the routine's declared resume points")

// A branch target that is no resume point.
#define LABEL(a)                                                                                               \
    k.fall_into(a);                                                                                            \
    }                                                                                                          \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_BLOCK_(a, Label, "LABEL(" #a ") is not among the routine's declared labels")

// Another entry of an alias body.
#define ALIAS_ENTRY(a)                                                                                         \
    k.fall_into(a);                                                                                            \
    }                                                                                                          \
    [[fallthrough]];                                                                                           \
    case a:                                                                                                    \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_BLOCK_(a, Entry, "ALIAS_ENTRY(" #a ") is not among the body's entries")

#define ROUTINE_END                                                                                            \
    k.ran_off_end();                                                                                           \
    }                                                                                                          \
    }                                                                                                          \
    static_assert(__COUNTER__ - kit_counter_base_ - 1 == static_cast<int>(Decl::starts.count),                 \
                  "a declared block start has no RESUME, LABEL or ALIAS_ENTRY");

// ---- Transfers, description level ----

// A jump inside the routine (to ENTRY or a declared block start): an interrupt check there.
#define GOTO(a)                                                                                                \
    do {                                                                                                       \
        static_assert(Decl::starts.is_start(a) || (a) == Decl::entry, "GOTO(" #a "): no block of this routine starts there"); \
        k.ends_by(Decl::next(kit_block_));                                                                     \
        k.check(a);                                                                                            \
        goto kit_at_##a;                                                                                       \
    } while (0)

// A guest call: ra = ret, the dispatch loop runs target and comes back at RESUME(ret), or
// goes on at the end of the range (the next routine) when the call ends the last block.
#define CALL(target, ret)                                                                                      \
    do {                                                                                                       \
        static_assert(Decl::starts.has(ret, ::kit::StartKind::Resume) || (ret) == Decl::range_end,             \
                      "CALL(" #target ", " #ret "): the return address is not a declared resume point");       \
        static_assert((ret) == Decl::next(kit_block_),                                                         \
                      "CALL(" #target ", " #ret "): the return address must start the block after the call");  \
        const u32 kit_target_ = (target);                                                                      \
        k.call_(kit_target_, ::kit::RA, ret);                                                                  \
        return;                                                                                                \
    } while (0)

// Back to ra.
#define RETURN()                                                                                               \
    do {                                                                                                       \
        k.ends_by(Decl::next(kit_block_));                                                                     \
        k.leave(r[::kit::RA]);                                                                                 \
        return;                                                                                                \
    } while (0)

// On at any other address (a tail jump, a jump through a register or a table).
#define JUMP(target)                                                                                           \
    do {                                                                                                       \
        const u32 kit_target_ = (target);                                                                      \
        k.ends_by(Decl::next(kit_block_));                                                                     \
        k.leave(kit_target_);                                                                                  \
        return;                                                                                                \
    } while (0)

// On at target with a register set the body reloaded from guest memory (a non-local
// return): the pc slot is set first, then a running exception handler is left there and
// the guest goes on outside it; with no handler running the body leaves as JUMP does.
#define JUMP_RESTORED(target)                                                                                  \
    do {                                                                                                       \
        const u32 kit_target_ = (target);                                                                      \
        k.ends_by(Decl::next(kit_block_));                                                                     \
        k.leave(kit_target_);                                                                                  \
        psx_kit_restore_state_escape();                                                                        \
        return;                                                                                                \
    } while (0)

// ---- Transfers, per instruction: the jump or branch, then its delay slot ----

#define KIT_LINK_ Decl::next(kit_block_)
#define KIT_LINK_IS_RESUME_(what)                                                                              \
    static_assert(Decl::starts.has(KIT_LINK_, ::kit::StartKind::Resume) || KIT_LINK_ == Decl::range_end,       \
                  what ": the instruction after the delay slot must start the next block, a declared resume point")

#define J(a, ...)                                                                                              \
    do {                                                                                                       \
        static_assert(Decl::starts.is_start(a) || (a) == Decl::entry, "J(" #a "): no block of this routine starts there"); \
        k.j_();                                                                                                \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        k.check(a);                                                                                            \
        goto kit_at_##a;                                                                                       \
    } while (0)

// b label: the same as j inside the routine.
#define B(a, ...) J(a, __VA_ARGS__)

// A jump into another routine.
#define J_OUT(target, ...)                                                                                     \
    do {                                                                                                       \
        static_assert(((target) & 3u) == 0, "J_OUT(" #target "): the target is not word-aligned");            \
        static_assert(!Decl::inside(target), "J_OUT(" #target "): the target lies inside this routine: use J"); \
        k.j_();                                                                                                \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        k.leave(target);                                                                                       \
        return;                                                                                                \
    } while (0)

#define JR(rs, ...)                                                                                            \
    do {                                                                                                       \
        const u32 kit_target_ = k.jr_(rs);                                                                     \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        k.leave(kit_target_);                                                                                  \
        return;                                                                                                \
    } while (0)

#define JAL(target, ...)                                                                                       \
    do {                                                                                                       \
        static_assert(((target) & 3u) == 0, "JAL(" #target "): the target is not word-aligned");              \
        KIT_LINK_IS_RESUME_("JAL(" #target ")");                                                               \
        k.jal_(KIT_LINK_);                                                                                     \
        __VA_ARGS__;                                                                                           \
        k.call_(target, ::kit::RA, KIT_LINK_);                                                                 \
        return;                                                                                                \
    } while (0)

#define JALR(rs, ...) JALR_LINK(::kit::RA, rs, __VA_ARGS__)

// jalr rd, rs: the link in rd.
#define JALR_LINK(rd, rs, ...)                                                                                 \
    do {                                                                                                       \
        KIT_LINK_IS_RESUME_("JALR");                                                                           \
        const u32 kit_target_ = k.jalr_(rd, rs, KIT_LINK_);                                                    \
        __VA_ARGS__;                                                                                           \
        k.call_(kit_target_, rd, KIT_LINK_);                                                                   \
        return;                                                                                                \
    } while (0)

// A conditional branch (k.beq(...) and its kin charge it and give the condition): taken
// goes to the label; not taken goes on into the next block.
#define BRANCH(cond, a, ...)                                                                                   \
    do {                                                                                                       \
        static_assert(Decl::starts.is_start(a) || (a) == Decl::entry, "BRANCH(..., " #a "): no block of this routine starts there"); \
        const bool kit_taken_ = (cond);                                                                        \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        if (kit_taken_) {                                                                                      \
            k.check(a);                                                                                        \
            goto kit_at_##a;                                                                                   \
        }                                                                                                      \
    } while (0)

// A conditional branch into another routine.
#define BRANCH_OUT(cond, target, ...)                                                                          \
    do {                                                                                                       \
        static_assert(!Decl::inside(target), "BRANCH_OUT(..., " #target "): the target lies inside this routine: use BRANCH"); \
        const bool kit_taken_ = (cond);                                                                        \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        if (kit_taken_) {                                                                                      \
            k.leave(target);                                                                                   \
            return;                                                                                            \
        }                                                                                                      \
    } while (0)

// bltzal/bgezal: a conditional call (ra is written either way).
#define BRANCH_CALL(cond, target, ...)                                                                         \
    do {                                                                                                       \
        KIT_LINK_IS_RESUME_("BRANCH_CALL(..., " #target ")");                                                  \
        const bool kit_taken_ = (cond);                                                                        \
        __VA_ARGS__;                                                                                           \
        k.ends_at(KIT_LINK_);                                                                                  \
        if (kit_taken_) {                                                                                      \
            k.call_(target, ::kit::RA, KIT_LINK_);                                                             \
            return;                                                                                            \
        }                                                                                                      \
    } while (0)

// ---- Shared ----

// The last instruction flows on into the routine at `next`, the end of the code range.
#define FALL_THROUGH(next)                                                                                     \
    do {                                                                                                       \
        static_assert((next) == Decl::range_end, "FALL_THROUGH(" #next "): a routine falls through at the end of its code range"); \
        k.fall_through(next);                                                                                  \
        return;                                                                                                \
    } while (0)

// The SYSCALL instruction: goes on with the next instruction, or leaves when the system
// call says the dispatch loop goes on at the pc slot.
#define SYSCALL()                                                                                              \
    do {                                                                                                       \
        if (k.syscall()) {                                                                                     \
            k.leave_as_is();                                                                                   \
            return;                                                                                            \
        }                                                                                                      \
    } while (0)

// Leaves with the pc slot as a runtime service set it.
#define LEAVE_AS_IS()                                                                                          \
    do {                                                                                                       \
        k.leave_as_is();                                                                                       \
        return;                                                                                                \
    } while (0)
