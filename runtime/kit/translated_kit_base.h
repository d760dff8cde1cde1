// The parts of the translated-routine kit that do not depend on how a body is written:
// the runtime side's entry points (library dz::kit), the guest registers and the R3000's
// arithmetic, instruction fields, where BIOS code runs, and the routine declarations the
// dispatch rows are gathered from. Routines include runtime/kit/translated_kit.h.
#pragma once

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/plain_ram.h"
#include "runtime/core/guest_routines.h"

// Kept blocks. A block whose loads and stores all reach plain RAM or the scratchpad, run from a given
// scoreboard state with every line it fetches in the cache and every charge growing the
// batch, takes the same cycles and leaves the same scoreboard every time: they are a
// function of that state and of its instructions alone. Such a block is measured once from
// each state it starts from (run the long way, the state before each of its loads and
// stores noted) and from then on run kept: its runs are not stepped, its loads read RAM,
// its stores go to memory as the write handler sends them, and its end charges the
// measured cycles and leaves the measured scoreboard. A load or store that reaches anything
// else puts back the state noted before it and the block goes on the long way from there;
// so does one that reaches RAM where the measurement reached the scratchpad or the other
// way round (the two take different cycles).
// A kept block that goes on at its own start after its check's fast exit, with the
// scoreboard as it found it, counts the passes whose fast exits are certain and makes them
// later at once. The runtime side keeps the mode (g_psx_kept): the body only asks at its
// block starts and at its ends that go on at its own start.
struct PsxKeptTape;
struct PsxKeptBlock {
    PsxKeptTape* tape;  // the measurements made, the last one used first
    u32 tries;          // measurements that did not take since the last that did
    u32 way;            // how its first load or store finds it (kKeptAsk ...)
    u32 misses;         // starts from no measured state since the last from one
    u32 pc;             // its first instruction
    u32 length;         // its instructions
    bool fetch_first;   // the first fetches its line
    bool listed = false;  // on the list of blocks with something learned, forgotten at a boot
    // The instruction cache's count of tag writes when every line the block fetches was last
    // found in it: while the count stands, the lines are still there.
    u64 cached_at = ~u64{0};
};
// A kept block whose measurement has a load or store of the scratchpad runs as
// kKeptRunScratchpad: each of its loads asks the runtime side, which knows where the
// measurement's went (bit 0 is set in both kept modes).
inline constexpr u32 kKeptNot = 0, kKeptRun = 1, kKeptMeasuring = 2, kKeptRunScratchpad = 3;
// A block's way: it asks the runtime side at its first load or store how it runs; it is
// never kept (no measurement can take, or too many did not: the long way without asking);
// it goes round kept at its own start (kept again without asking).
inline constexpr u32 kKeptAsk = 0, kKeptNever = 1, kKeptRound = 2;
// The most loads and stores a kept block has; a load or store the kit does not count.
inline constexpr u32 kKeptPointsMost = 32;
inline constexpr u32 kKeptNoPoint = 0xFFFFFFFFu;
struct PsxKeptState {
    u32 mode;                   // how the block running now runs
    u32 budget;                 // passes it may still count at its own start
    u32 granted;                // the budget when last made: granted - budget are counted
    PsxKeptBlock* block;        // the block kept or measured
    PsxKeptBlock* again;        // a kept block going on at its own start (its way kKeptRound)
};
extern PsxKeptState g_psx_kept;
// A kept block's loads and stores of plain RAM (plain_ram.h) reach it as it lies here.
struct PsxMemory;
extern PsxMemory g_psx_memory;
// At a block start: how it runs, in g_psx_kept (a kept block going on at its own start
// from its check's fast exit runs kept again).
void psx_kit_kept_begin(CPUState* ctx, PsxKeptBlock* block);
// Whether blocks may be kept (1, as a machine runs) or every block runs the long way (0: the
// same results, cycles and scoreboard, so that runs can be held equal both ways). Read at
// every block start that asks; a block that asks while it is off runs the long way and
// learns nothing from it (neither a measurement nor a verdict).
extern i32 g_psx_kept_enabled;
// Whether a kept block's fast exit that goes straight into the next block start carries the
// machine-wide conditions it was kept under to that block's start (1, as a machine runs), or
// every kept start reads them all again (0: the same results either way).
extern i32 g_psx_kept_carry_enabled;
// Kept starts the conditions were carried to.
extern u64 g_psx_kept_carried;
// Whether the kit makes a word, half or byte load or store of the scratchpad as plain memory
// (1, as a machine runs: the timing the timed load gives it, the store the bus makes, without
// the bus's way there) and a kept block may have them; 0: they go through the bus and a block
// that reaches the scratchpad is not kept. The same results, cycles and scoreboard either way.
extern i32 g_psx_kit_scratchpad_enabled;
// Scratchpad loads and stores the kit made so (kept blocks' among them).
extern u64 g_psx_kit_scratchpad_plain;
// What every kept block has learned (its measurements and verdicts) is forgotten when a
// machine boots: a verdict reached on another machine's run (a block given up while a watch
// was on, say) must not keep this one's blocks from being kept. Counted here.
extern u64 g_psx_kept_forgets;
// Kept blocks that did other than they were measured doing (one way through a block
// cannot): each was charged as measured and is not kept again.
extern u64 g_psx_kept_strays;
// Block ends made kept (counted passes included), and kept blocks that went on the long way
// from a load or store.
extern u64 g_psx_kept_ends;
extern u64 g_psx_kept_left_off;
// Block ends counted in loops of kept blocks (a pass of more than one block), among the kept
// ends.
extern u64 g_psx_kept_chain_ends;

// The guest instructions of the translated blocks begun (each block's whole length when it
// starts; passes counted without running their blocks are not among them): what a benchmark
// divides its host time by.
extern u64 g_psx_translated_instructions;

// ---- The runtime side (runtime/kit/translated_kit.cpp, library dz::kit) ----
// Entry, blocks and leaving.
bool psx_kit_slice_block(CPUState* ctx, u32 pc, u32 block_instructions);
void psx_kit_fetch(CPUState* ctx, u32 pc);
// A game function's fall-through, after the block end's check at `next`.
void psx_kit_fall_through(CPUState* ctx, u32 next);
// Leaving with the pc slot as a runtime service set it: one nesting level less (the
// outermost leave settles the batch).
void psx_kit_leave_as_is();
void psx_kit_flush();
// Time. A run of plain instructions is stepped at once: masks[i] names the registers of the
// run's i-th instruction (counted from pc), with bit 0 set when that instruction's cache
// line is fetched first; `shape` is kit::run_shape(n, flags, registers all of them name).
void psx_kit_steps(CPUState* ctx, const u32* masks, u64 shape, u32 pc);
// A block end's masks as the runtime side reads them: the first two by value (the first in
// the low half) and, for a longer run, all of them in the routine's array (null for a
// shorter run).
struct PsxKitRunMasks {
    u64 head;
    const u32* rest;
};
void psx_kit_run(CPUState* ctx, u32 pc, u32 n, bool fetch_first);
// A block end as one call: the body picks the way from its run (folded to one direct call,
// so that a block end is not a choice among several calls to compile). The run comes as the
// body keeps it: its first two masks by value (the first in the low half) and, for a longer
// run that names registers, its array (else null), whose first two entries the runtime side
// fills from `head`.
struct PsxKitRun {
    u64 head;
    u32* masks;
};
using PsxKitEnd = void (*)(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to);
// No run: the check at `to` (with a row, or inside: kit::kCheckWithoutRow set) or the leave.
void psx_kit_end_check_plain(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc);
void psx_kit_end_check_inside(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc);
void psx_kit_end_leave_plain(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 next_pc);
// A run: any run, or one that fetches its first line and no other, from cached code
// (_cached) or uncached code (_uncached, a pc above kit::kUncachedAbove).
void psx_kit_end_check_any(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc);
void psx_kit_end_check_cached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc);
void psx_kit_end_check_uncached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc);
void psx_kit_end_leave_any(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 next_pc);
void psx_kit_end_leave_cached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 next_pc);
void psx_kit_end_leave_uncached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 next_pc);
// Loads (halves and bytes zero-extended) and stores.
u32 psx_kit_lw(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point = kKeptNoPoint);
u32 psx_kit_lh(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point = kKeptNoPoint);
u32 psx_kit_lb(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point = kKeptNoPoint);
u32 psx_kit_lwl(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask);
u32 psx_kit_lwr(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask);
void psx_kit_sw(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point = kKeptNoPoint);
void psx_kit_sh(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point = kKeptNoPoint);
void psx_kit_sb(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point = kKeptNoPoint);
void psx_kit_swl(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point = kKeptNoPoint);
void psx_kit_swr(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point = kKeptNoPoint);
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
[[noreturn, gnu::cold]] void psx_kit_unaligned(CPUState* ctx, u32 address, u32 pc, u32 point = kKeptNoPoint);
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
// Resume points (the pc slot can name them, so they have dispatch rows), branch targets that
// are no resume points (label), the blocks a not-taken branch goes on into that nothing
// jumps to (not_taken), resume points where a long body goes on in its next part
// (part_at), and an alias body's further entries.
enum class StartKind : u8 { Resume, Label, NotTaken, Part, Entry };

// Whether the dispatch table has a row for a start of this kind.
constexpr bool has_row(StartKind k)
{
    return k == StartKind::Resume || k == StartKind::Part;
}

struct Start {
    u32 address = 0;
    StartKind kind = StartKind::Resume;
};

struct LabelAt {
    u32 address;
};
struct NotTakenAt {
    u32 address;
};
struct PartAt {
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

// not_taken(a): where a branch that is not taken goes on, when no branch targets it and it
// is no resume point.
constexpr NotTakenAt not_taken(u32 address)
{
    return {address};
}

// part_at(a): a resume point at which a long body is split into its next part.
constexpr PartAt part_at(u32 address)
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
constexpr Start start_of(NotTakenAt l)
{
    return {l.address, StartKind::NotTaken};
}
constexpr Start start_of(PartAt l)
{
    return {l.address, StartKind::Part};
}
constexpr Start start_of(EntryAt e)
{
    return {e.address, StartKind::Entry};
}

template <u32 N>
struct StartList {
    Start items[N + 1] = {};  // sorted by address; items[N] is never used
    u32 count = N;

    // The index of the start at a, or N.
    constexpr u32 find(u32 a) const
    {
        u32 lo = 0, hi = N;
        while (lo < hi) {
            u32 mid = lo + (hi - lo) / 2;
            if (items[mid].address < a)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < N && items[lo].address == a ? lo : N;
    }
    constexpr bool has(u32 a, StartKind kind) const
    {
        u32 i = find(a);
        return i < N && items[i].kind == kind;
    }
    constexpr bool has_row_at(u32 a) const
    {
        u32 i = find(a);
        return i < N && has_row(items[i].kind);
    }
    constexpr bool is_start(u32 a) const { return find(a) < N; }
    // The first block start after a (the end of the range when none follows).
    constexpr u32 next(u32 a, u32 end) const
    {
        u32 lo = 0, hi = N;
        while (lo < hi) {
            u32 mid = lo + (hi - lo) / 2;
            if (items[mid].address <= a)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < N && items[lo].address < end ? items[lo].address : end;
    }
    // The last block start before a (0 when none precedes).
    constexpr u32 previous(u32 a) const
    {
        u32 found = 0;
        for (u32 i = 0; i < N && items[i].address < a; ++i)
            found = items[i].address;
        return found;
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

template <u32 N>
constexpr void sort_starts(StartList<N>& list)
{
    for (u32 a = 1; a < N; ++a)
        for (u32 b = a; b > 0 && list.items[b].address < list.items[b - 1].address; --b) {
            Start t = list.items[b];
            list.items[b] = list.items[b - 1];
            list.items[b - 1] = t;
        }
}

template <class... T>
constexpr StartList<sizeof...(T)> make_starts(T... starts)
{
    StartList<sizeof...(T)> list;
    u32 i = 0;
    ((list.items[i++] = start_of(starts)), ...);
    sort_starts(list);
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
    sort_starts(list);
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
        if (has_row(starts.items[i].kind))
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

// A routine entered at data_bytes of data in front of its code: its code range begins after
// them.
template <class D>
constexpr PsxRoutineDecl make_data_entry_decl(const char* name, PsxTranslatedFn fn, u32 data_bytes)
{
    PsxRoutineDecl d = make_decl<D>(name, fn);
    d.range_start = D::entry + data_bytes;
    d.range_bytes = D::range_end - d.range_start;
    d.entry_data_bytes = data_bytes;
    return d;
}

template <class D>
constexpr PsxRoutineDecl make_alias_entry_decl(const char* name, PsxTranslatedFn fn, u32 entry)
{
    PsxRoutineDecl d = make_decl<D>(name, fn, false);
    d.entry = entry;
    return d;
}

// The run address of the block start whose resume value is v, or 1 (no address) when v is
// none of the routine's.
template <u32 N>
constexpr u32 resume_point_of(Flavor f, const StartList<N>& starts, u32 v)
{
    for (u32 i = 0; i < N; ++i)
        if (has_row(starts.items[i].kind) && resume_value(f, starts.items[i].address) == v)
            return starts.items[i].address;
    return 1;
}

// ---- The runs the runtime side steps ----
// A run's shape: its length, whether its first instruction and whether later ones fetch
// their lines, and every register it names.
inline constexpr u64 kRunFetchFirst = 1u << 8;
inline constexpr u64 kRunFetchLater = 1u << 9;
// The run names no register at all (k.run(n)): its masks are not kept.
inline constexpr u64 kRunNamesNone = 1u << 10;
// A block end's shape also says what its block did, for a kept block (the run's steps read
// none of these bits): one way through it, with a load or store and nothing a kept block
// cannot have, and its signature (what it did, the same every time it has one way).
inline constexpr u64 kRunKeptOneWay = 1u << 11;
inline constexpr u32 kRunKeptSignatureShift = 12;
inline constexpr u32 kRunKeptSignatureMask = 0xFFFFF;
inline constexpr u64 kRunKept = kRunKeptOneWay | (static_cast<u64>(kRunKeptSignatureMask) << kRunKeptSignatureShift);
inline constexpr u32 kRunLongest = 0xFF;
// The most masks a run keeps.
inline constexpr u32 kRunMasksMost = 16;
// Code above this address is fetched uncached (KSEG1).
inline constexpr u32 kUncachedAbove = 0x9FFFFFFF;

constexpr u64 run_shape(u32 n, u64 flags, u32 named)
{
    return n | flags | (static_cast<u64>(named) << 32);
}

} // namespace kit


// The body of a routine set's registration list (one per BIOS backend): declare it in a
// header with PSX_DECLARE_ROUTINE_SET(name) and define it once with PSX_DEFINE_ROUTINE_SET.
#define PSX_DECLARE_ROUTINE_SET(set) extern PsxRoutineSet psx_routines_##set
#define PSX_DEFINE_ROUTINE_SET(set) constinit PsxRoutineSet psx_routines_##set{#set}

// A macro applied to each of a list (the alias entries, the specialised resume entries).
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
#define KIT_RESUME_ENTRY_ROW_(body, value) PsxResumeEntry{0x##value##u, body##_cont_##value, #body "_cont_" #value},
