// The kit every translated BIOS body and game function is written with.
//
// A translated routine is a host function `void f(CPUState*)` that carries out one guest
// routine under the machine's contract: it can be left at any interrupt check, guest call,
// SYSCALL or dispatch and entered again later from guest state alone (after a thread
// switch, a snapshot load, on another fiber). So no C++ variable may carry a value across
// such a point: whatever a routine keeps lives in guest registers and guest memory. The kit
// shapes a routine so that the compiler enforces this:
//
//   GAME_ROUTINE(800C1000, 24, 0x800C1030)   // entry, instruction count, resume points
//   {
//       ROUTINE_BEGIN
//       {
//           k.addiu(SP, SP, -24);           // one guest instruction each: charged, then done
//           k.sw(RA, SP, 20);
//           k.jal(0x800C2000);              // a guest call ...
//           k.move(A0, S0);                 // ... its delay slot ...
//           LEAVE();                        // ... and back to the dispatch loop
//       }
//       RESUME(0x800C1030) {                // the return address: re-entered here
//           ...
//       }
//       ROUTINE_END
//   }
//
// The body is a switch on the pc slot: every RESUME is a case label, each straight run sits
// in its own { } block, and C++ refuses a jump into the scope of an initialised local, so a
// local cannot live across a resume point. The declaration registers the routine (entry,
// code range, resume points) for the dispatch tables; the compiler checks that the RESUME
// labels and the declared resume points are the same set.
//
// Every instruction helper charges its instruction (per-instruction step with the mask of
// the registers it reads, timed loads, instruction-cache fetches at the block start and at
// every 16-byte line), keeps track of the guest pc, and performs the instruction with the
// R3000's arithmetic (32-bit wrapping, masked shift counts, the hardware's division
// results); BIOS routines also test alignment and signed overflow where the hardware traps.
// Loads go through the timed load helpers and stores through the context's write handlers;
// no routine touches guest memory through a host pointer.
//
// Transfers take the guest's shape: the jump or branch instruction (which reads its
// registers at once), then its delay-slot instruction, then one of
//   LEAVE()           the jump's target is run by the dispatch loop (calls, returns, jumps
//                     through registers, jumps into other routines);
//   BRANCH(addr)      a conditional branch inside the routine: taken goes to RESUME(addr),
//                     not taken goes on with the next RESUME (the successor);
//   BRANCH_OUT(addr)  a conditional branch into another routine;
//   GOTO(addr), GOTO_ENTRY()  an unconditional jump inside the routine;
// and FALL_THROUGH(addr) for a routine whose last instruction flows into the next one. Each
// makes the interrupt check at the address where the guest goes on (a game function's
// fall-through, which calls the next function directly, makes none), and so does a block
// that flows into the next RESUME. SYSCALL() is the system call (the routine goes on after
// it or leaves, as the scheduler says); k.brk(), k.rfe() and k.restore_state_escape() are
// BREAK, RFE and the kernel's context-restore exit.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/core/cpu_state.h"
#include "runtime/core/guest_routines.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/machine_services.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/psx_icache.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/psx_timing.h"
#include "runtime/core/traps.h"
#include "runtime/diag/fatal.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/guest_code/game_dispatch.h"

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

// ---- Declarations ----
enum class Flavor { Game, Bios };

template <class... T>
constexpr std::array<u32, sizeof...(T)> resume_list(T... addresses)
{
    return {static_cast<u32>(addresses)...};
}

template <size_t N>
constexpr bool declared(const std::array<u32, N>& resumes, u32 address)
{
    for (u32 r : resumes)
        if (r == address)
            return true;
    return false;
}

template <size_t N>
constexpr bool resumes_inside(const std::array<u32, N>& resumes, u32 entry, u32 start, u32 bytes)
{
    for (u32 r : resumes)
        if (r == entry || r < start || r - start >= bytes)
            return false;
    return true;
}

template <size_t N>
constexpr bool resumes_distinct(const std::array<u32, N>& resumes)
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (resumes[i] == resumes[j])
                return false;
    return true;
}

// Instructions from a block start to the next resume point or the end of the range: what
// the precise slicer is told a block holds.
template <size_t N>
constexpr u32 block_length(const std::array<u32, N>& resumes, u32 range_end, u32 start)
{
    u32 next = range_end;
    for (u32 r : resumes)
        if (r > start && r < next)
            next = r;
    u32 n = (next - start) / 4;
    return n == 0 ? 1 : n;
}

template <u32 V>
inline constexpr u32 constant = V;

constexpr bool counted(int)
{
    return true;
}

template <class D, size_t N>
PsxRoutineDecl make_decl(const char* name, PsxTranslatedFn fn)
{
    return PsxRoutineDecl{name,           D::entry, D::range_start, D::range_bytes, D::resumes.data(),
                          static_cast<u32>(N), fn};
}

// ---- The per-call helper ----
// Scratch state of one straight run (the pc of the next instruction, the target of the
// transfer being made): re-established at every entry and RESUME, never relied on across
// a point where the routine can be left.
template <Flavor F>
class Kit {
public:
    static constexpr bool kGame = F == Flavor::Game;
    static constexpr bool kBios = F == Flavor::Bios;

    Kit(CPUState* c, u32 entry) : ctx(c), r(c->gpr), entry_(entry) {}

    CPUState* const ctx;
    u32* const r;

    // ---- Entry, blocks, leaving ----
    [[gnu::always_inline]] u32 enter()
    {
        if constexpr (kBios)
            g_psx_last_fn_entry = entry_;
        ++g_psx_cyc_bb_defer;
        u32 slot = ctx->pc;
        ctx->pc = 0;
        return slot;
    }

    [[gnu::always_inline]] bool start(u32 block_instructions)
    {
        if constexpr (kGame)
            g_psx_last_fn_entry = entry_;
        return block(entry_, block_instructions);
    }

    // A block starts: the precise slicer may take it (game code), and its first
    // instruction is fetched. True when the routine must leave at once.
    [[gnu::always_inline]] bool block(u32 address, u32 block_instructions)
    {
        sync();
        if constexpr (kGame) {
            if (g_psx_precise_slice && psx_slice_block_impl(ctx, address, block_instructions, 0)) [[unlikely]] {
                psx_cyc_bb_defer_end();
                return true;
            }
        }
        pc_ = running_address(address);
        block_start_ = pc_;
        checked_ = 0;
        psx_icache_fetch(ctx, pc_);
        return false;
    }

    // Where the guest runs the code at a declared address: BIOS ROM bodies are named by
    // their physical address but run from the ROM through KSEG1 (uncached fetches, and the
    // return addresses their calls leave), everything else where it is declared.
    static constexpr u32 running_address(u32 declared)
    {
        if constexpr (kBios) {
            if (declared - kBiosRomBase < kBiosRomSize)
                return declared | 0xA0000000u;
        }
        return declared;
    }

    // The end of a block that flows on into the next one.
    [[gnu::always_inline]] void fall_into(u32 address)
    {
        if (checked_ != address)
            check(address);
    }

    [[gnu::always_inline]] void check(u32 address)
    {
        sync();
        psx_check_interrupts_at(ctx, address);
        checked_ = address;
    }

    [[gnu::always_inline]] bool taken() const { return taken_; }
    // The address of the next instruction.
    [[gnu::always_inline]] u32 pc() const { return pc_; }

    // After a jump and its delay slot: the dispatch loop goes on at the target.
    [[gnu::always_inline]] void leave() { leave_to(target_); }

    [[gnu::always_inline]] void leave_to(u32 address)
    {
        sync();
        psx_check_interrupts_at(ctx, address);
        ctx->pc = address;
        psx_cyc_bb_defer_end();
    }

    // Leaving with the pc slot as a service left it.
    [[gnu::always_inline]] void leave_as_is()
    {
        sync();
        psx_cyc_bb_defer_end();
    }

    [[gnu::always_inline]] void fall_through(u32 next)
    {
        sync();
        if constexpr (kGame) {
            // The next function runs directly while its bytes are unchanged.
            if (!psx_game_fall_through(ctx, next))
                ctx->pc = next;
        } else {
            psx_check_interrupts_at(ctx, next);
            ctx->pc = next;
        }
        psx_cyc_bb_defer_end();
    }

    [[noreturn]] void ran_off_end()
    {
        sync();
        trap_crashf("translated routine 0x%08X ran past its last block at 0x%08X", entry_, pc_);
    }

    // ---- Time ----
    // One instruction that reads the registers in `reads` (and does nothing the kit sees).
    [[gnu::always_inline]] void op(u32 reads = 0)
    {
        fetch_line();
        step(reads);
        pc_ += 4;
    }

    // An instruction whose work goes on outside the kit (the runtime reads the clock or
    // the scoreboard): its step is made and the run settled first.
    [[gnu::always_inline]] void op_sync(u32 reads = 0)
    {
        op(reads);
        sync();
    }

    // n instructions with no register reads worth tracking.
    [[gnu::always_inline]] void ops(u32 n)
    {
        for (u32 i = 0; i < n; ++i)
            op(0);
    }

    [[gnu::always_inline]] void nop() { op(0); }

    // ---- ALU ----
    [[gnu::always_inline]] void addiu(Reg rt, Reg rs, i32 imm) { alu(rt, r[rs] + sext16(static_cast<u32>(imm)), bit(rs)); }
    [[gnu::always_inline]] void addi(Reg rt, Reg rs, i32 imm) { alu(rt, add_trapping(r[rs], sext16(static_cast<u32>(imm))), bit(rs)); }
    [[gnu::always_inline]] void addu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] + r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void add(Reg rd, Reg rs, Reg rt) { alu(rd, add_trapping(r[rs], r[rt]), mask(rs, rt)); }
    [[gnu::always_inline]] void subu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] - r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void sub(Reg rd, Reg rs, Reg rt) { alu(rd, sub_trapping(r[rs], r[rt]), mask(rs, rt)); }
    [[gnu::always_inline]] void and_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] & r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void or_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] | r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void xor_(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] ^ r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void nor(Reg rd, Reg rs, Reg rt) { alu(rd, ~(r[rs] | r[rt]), mask(rs, rt)); }
    [[gnu::always_inline]] void slt(Reg rd, Reg rs, Reg rt) { alu(rd, static_cast<i32>(r[rs]) < static_cast<i32>(r[rt]) ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void sltu(Reg rd, Reg rs, Reg rt) { alu(rd, r[rs] < r[rt] ? 1 : 0, mask(rs, rt)); }
    [[gnu::always_inline]] void slti(Reg rt, Reg rs, i32 imm) { alu(rt, static_cast<i32>(r[rs]) < static_cast<i32>(sext16(static_cast<u32>(imm))) ? 1 : 0, bit(rs)); }
    [[gnu::always_inline]] void sltiu(Reg rt, Reg rs, i32 imm) { alu(rt, r[rs] < sext16(static_cast<u32>(imm)) ? 1 : 0, bit(rs)); }
    [[gnu::always_inline]] void andi(Reg rt, Reg rs, u32 imm) { alu(rt, r[rs] & (imm & 0xFFFF), bit(rs)); }
    [[gnu::always_inline]] void ori(Reg rt, Reg rs, u32 imm) { alu(rt, r[rs] | (imm & 0xFFFF), bit(rs)); }
    [[gnu::always_inline]] void xori(Reg rt, Reg rs, u32 imm) { alu(rt, r[rs] ^ (imm & 0xFFFF), bit(rs)); }
    [[gnu::always_inline]] void lui(Reg rt, u32 imm) { alu(rt, (imm & 0xFFFF) << 16, 0); }
    [[gnu::always_inline]] void sll(Reg rd, Reg rt, u32 sa) { alu(rd, r[rt] << (sa & 31), bit(rt)); }
    [[gnu::always_inline]] void srl(Reg rd, Reg rt, u32 sa) { alu(rd, r[rt] >> (sa & 31), bit(rt)); }
    [[gnu::always_inline]] void sra(Reg rd, Reg rt, u32 sa) { alu(rd, sra32(r[rt], sa), bit(rt)); }
    [[gnu::always_inline]] void sllv(Reg rd, Reg rt, Reg rs) { alu(rd, r[rt] << (r[rs] & 31), mask(rt, rs)); }
    [[gnu::always_inline]] void srlv(Reg rd, Reg rt, Reg rs) { alu(rd, r[rt] >> (r[rs] & 31), mask(rt, rs)); }
    [[gnu::always_inline]] void srav(Reg rd, Reg rt, Reg rs) { alu(rd, sra32(r[rt], r[rs]), mask(rt, rs)); }
    [[gnu::always_inline]] void move(Reg rd, Reg rs) { alu(rd, r[rs], bit(rs)); }

    // The assembler's li/la: one instruction when the value fits an immediate form, else
    // lui + ori.
    [[gnu::always_inline]] void li(Reg rt, u32 value)
    {
        if (sext16(value) == value)
            addiu(rt, ZERO, static_cast<i32>(value));
        else if ((value >> 16) == 0)
            ori(rt, ZERO, value);
        else if ((value & 0xFFFF) == 0)
            lui(rt, value >> 16);
        else {
            lui(rt, value >> 16);
            ori(rt, rt, value);
        }
    }

    // ---- Multiply and divide ----
    [[gnu::always_inline]] void mult(Reg rs, Reg rt)
    {
        op_sync(mask(rs, rt));
        i64 p = static_cast<i64>(static_cast<i32>(r[rs])) * static_cast<i32>(r[rt]);
        ctx->lo = static_cast<u32>(p);
        ctx->hi = static_cast<u32>(static_cast<u64>(p) >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_s(r[rs]));
    }
    [[gnu::always_inline]] void multu(Reg rs, Reg rt)
    {
        op_sync(mask(rs, rt));
        u64 p = static_cast<u64>(r[rs]) * r[rt];
        ctx->lo = static_cast<u32>(p);
        ctx->hi = static_cast<u32>(p >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_u(r[rs]));
    }
    [[gnu::always_inline]] void div(Reg rs, Reg rt)
    {
        op_sync(mask(rs, rt));
        DivResult q = div_s(r[rs], r[rt]);
        ctx->lo = q.lo;
        ctx->hi = q.hi;
        psx_muldiv_set(ctx, kDivLatency);
    }
    [[gnu::always_inline]] void divu(Reg rs, Reg rt)
    {
        op_sync(mask(rs, rt));
        DivResult q = div_u(r[rs], r[rt]);
        ctx->lo = q.lo;
        ctx->hi = q.hi;
        psx_muldiv_set(ctx, kDivLatency);
    }
    [[gnu::always_inline]] void mfhi(Reg rd)
    {
        op_sync(0);
        psx_muldiv_stall(ctx);
        set(rd, ctx->hi);
    }
    [[gnu::always_inline]] void mflo(Reg rd)
    {
        op_sync(0);
        psx_muldiv_stall(ctx);
        set(rd, ctx->lo);
    }
    [[gnu::always_inline]] void mthi(Reg rs) { op(bit(rs)); ctx->hi = r[rs]; }
    [[gnu::always_inline]] void mtlo(Reg rs) { op(bit(rs)); ctx->lo = r[rs]; }

    // ---- Loads: the timed load helpers; each returns the value it put in rt ----
    [[gnu::always_inline]] u32 lw(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 3);
        fetch_line();
        sync();
        u32 v = psx_cyc_load_word(ctx, a, rt, bit(base));
        return loaded(rt, v);
    }
    [[gnu::always_inline]] u32 lh(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 1);
        fetch_line();
        sync();
        return loaded(rt, sext16(psx_cyc_load_half(ctx, a, rt, bit(base))));
    }
    [[gnu::always_inline]] u32 lhu(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 1);
        fetch_line();
        sync();
        return loaded(rt, psx_cyc_load_half(ctx, a, rt, bit(base)));
    }
    [[gnu::always_inline]] u32 lb(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        fetch_line();
        sync();
        return loaded(rt, sext8(psx_cyc_load_byte(ctx, a, rt, bit(base))));
    }
    [[gnu::always_inline]] u32 lbu(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        fetch_line();
        sync();
        return loaded(rt, psx_cyc_load_byte(ctx, a, rt, bit(base)));
    }
    [[gnu::always_inline]] u32 lwl(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        fetch_line();
        sync();
        return loaded(rt, psx_lwl(ctx, a, r[rt], rt, mask(base, rt)));
    }
    [[gnu::always_inline]] u32 lwr(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        fetch_line();
        sync();
        return loaded(rt, psx_lwr(ctx, a, r[rt], rt, mask(base, rt)));
    }

    // ---- Stores: the store pc, then the context's write handlers ----
    [[gnu::always_inline]] void sw(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 3);
        store_step(mask(base, rt));
        ctx->write_word(a, r[rt]);
    }
    [[gnu::always_inline]] void sh(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 1);
        store_step(mask(base, rt));
        ctx->write_half(a, r[rt]);
    }
    [[gnu::always_inline]] void sb(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        store_step(mask(base, rt));
        ctx->write_byte(a, r[rt]);
    }
    [[gnu::always_inline]] void swl(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        store_step(mask(base, rt));
        psx_swl(ctx, a, r[rt]);
    }
    [[gnu::always_inline]] void swr(Reg rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        store_step(mask(base, rt));
        psx_swr(ctx, a, r[rt]);
    }

    // ---- COP0 ----
    [[gnu::always_inline]] void mfc0(Reg rt, u32 rd)
    {
        op_sync(0);
        set(rt, ctx->cop0[rd & 31]);
        // A coprocessor read delivers its value like a load with no latency.
        ctx->pending_load_dest = static_cast<u8>(rt);
        ctx->pending_load_latency = 0;
    }
    [[gnu::always_inline]] void mtc0(Reg rt, u32 rd)
    {
        op_sync(bit(rt));
        if ((rd & 31) == CAUSE)  // only the software interrupt bits are writable
            ctx->cop0[CAUSE] = (ctx->cop0[CAUSE] & ~kCauseSoftwareIrqs) | (r[rt] & kCauseSoftwareIrqs);
        else
            ctx->cop0[rd & 31] = r[rt];
    }
    // RFE pops the interrupt-enable/mode stack; inside a handler the kernel's return from
    // exception ends the delivery at the next dispatch.
    [[gnu::always_inline]] void rfe()
    {
        op_sync(0);
        u32 sr = ctx->cop0[SR];
        ctx->cop0[SR] = (sr & ~0x0Fu) | ((sr >> 2) & 0x0F);
        psx_rfe_mark_escape();
    }
    // The kernel's context restore that resumes a saved register set instead of returning
    // through RFE (after the pc slot is set): leaves a running handler, else returns.
    [[gnu::always_inline]] void restore_state_escape()
    {
        sync();
        psx_restore_state_escape();
    }

    // ---- COP2 (GTE) ----
    [[gnu::always_inline]] void mfc2(Reg rt, u32 rd)
    {
        op_sync(0);
        psx_gte_read(ctx, rt);
        set(rt, gte_read_data(ctx, rd));
    }
    [[gnu::always_inline]] void cfc2(Reg rt, u32 rd)
    {
        op_sync(0);
        psx_gte_read(ctx, rt);
        set(rt, gte_read_ctrl(ctx, rd));
    }
    [[gnu::always_inline]] void mtc2(Reg rt, u32 rd)
    {
        op_sync(bit(rt));
        psx_gte_stall(ctx);
        gte_write_data(ctx, rd, r[rt]);
    }
    [[gnu::always_inline]] void ctc2(Reg rt, u32 rd)
    {
        op_sync(bit(rt));
        psx_gte_stall(ctx);
        gte_write_ctrl(ctx, rd, r[rt]);
    }
    [[gnu::always_inline]] void lwc2(u32 rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 3);
        fetch_line();
        sync();
        psx_gte_stall(ctx);
        gte_write_data(ctx, rt, psx_cyc_lwc2_read(ctx, a));
        pc_ += 4;
    }
    [[gnu::always_inline]] void swc2(u32 rt, Reg base, i32 offset)
    {
        u32 a = address(base, offset);
        aligned(a, 3);
        store_step(bit(base));
        psx_gte_stall(ctx);
        ctx->write_word(a, gte_read_data(ctx, rt));
        gte_precision_store_word(a, rt);
    }
    [[gnu::always_inline]] void cop2(u32 command)
    {
        op_sync(0);
        gte_execute(ctx, command & 0x01FFFFFF);
    }

    // ---- Traps and system calls ----
    [[noreturn]] void brk(u32 code)
    {
        u32 at = pc_;
        op_sync(0);
        psx_break(ctx, code & 0xFFFFF, at);
    }
    // The SYSCALL instruction (use SYSCALL()): true when the routine must leave.
    [[gnu::always_inline]] bool syscall()
    {
        u32 at = pc_;
        op_sync(0);
        ctx->pc = at;
        return psx_syscall(ctx) != 0;
    }

    // ---- Jumps and branches: the instruction; its delay slot follows ----
    [[gnu::always_inline]] void j(u32 target)
    {
        op(0);
        target_ = target;
    }
    [[gnu::always_inline]] void jal(u32 target)
    {
        u32 link = pc_ + 8;
        op(0);
        set(RA, link);
        target_ = target;
    }
    [[gnu::always_inline]] void jr(Reg rs)
    {
        target_ = r[rs];
        op(bit(rs));
    }
    [[gnu::always_inline]] void jalr(Reg rs, Reg rd = RA)
    {
        u32 link = pc_ + 8;
        target_ = r[rs];
        op(bit(rs));
        set(rd, link);
    }
    [[gnu::always_inline]] void b() { branch(true, 0); }
    [[gnu::always_inline]] void beq(Reg rs, Reg rt) { branch(r[rs] == r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void bne(Reg rs, Reg rt) { branch(r[rs] != r[rt], mask(rs, rt)); }
    [[gnu::always_inline]] void blez(Reg rs) { branch(static_cast<i32>(r[rs]) <= 0, bit(rs)); }
    [[gnu::always_inline]] void bgtz(Reg rs) { branch(static_cast<i32>(r[rs]) > 0, bit(rs)); }
    [[gnu::always_inline]] void bltz(Reg rs) { branch(static_cast<i32>(r[rs]) < 0, bit(rs)); }
    [[gnu::always_inline]] void bgez(Reg rs) { branch(static_cast<i32>(r[rs]) >= 0, bit(rs)); }
    // The linking forms write ra whether or not the branch is taken.
    [[gnu::always_inline]] void bltzal(Reg rs)
    {
        u32 link = pc_ + 8;
        branch(static_cast<i32>(r[rs]) < 0, bit(rs));
        set(RA, link);
    }
    [[gnu::always_inline]] void bgezal(Reg rs)
    {
        u32 link = pc_ + 8;
        branch(static_cast<i32>(r[rs]) >= 0, bit(rs));
        set(RA, link);
    }

    // A conditional branch's successor when it is not taken: the next instruction after the
    // delay slot gets the block-end check (BRANCH does it).
    [[gnu::always_inline]] void not_taken() { check(pc_); }

private:
    [[gnu::always_inline]] void set(Reg rd, u32 value)
    {
        if (rd != ZERO)
            r[rd] = value;
    }

    [[gnu::always_inline]] void alu(Reg rd, u32 value, u32 reads)
    {
        op(reads);
        set(rd, value);
    }

    [[gnu::always_inline]] void branch(bool taken, u32 reads)
    {
        taken_ = taken;
        op(reads);
    }

    [[gnu::always_inline]] void fetch_line()
    {
        if ((pc_ & 15) == 0 && pc_ != block_start_ && g_psx_icache_tv[(pc_ >> 2) & (kIcacheWords - 1)] != pc_) {
            sync();
            psx_icache_fetch(ctx, pc_);
        }
    }

    // ---- The open run ----
    // Instructions that follow no load charge only their issue cycle (or the live load's
    // credit) and clear the credits of what they read: while nothing outside the kit can
    // look, a straight run of them is kept here and written back at once by sync(), with
    // the state the same steps one by one would leave. A run opens only when no load is
    // waiting to become live and a charge would only grow the batch.
    [[gnu::always_inline]] void step(u32 reads)
    {
        if (!run_open_) {
            if (ctx->pending_load_dest != kNoLoadReg || !psx_cyc_charge_grows_batch()) {
                psx_cyc_step(ctx, reads);
                return;
            }
            run_open_ = true;
            run_reg_ = ctx->credit_reg;
            run_live_ = ctx->credit[run_reg_];
            run_cycles_ = 0;
            run_cleared_ = 0;
        }
        if (run_live_ > 0)
            --run_live_;
        else
            ++run_cycles_;
        u32 m = reads & ~1u;
        if ((m >> run_reg_) & 1)
            run_live_ = 0;
        run_cleared_ |= m;
    }

    [[gnu::always_inline]] void sync()
    {
        if (!run_open_)
            return;
        run_open_ = false;
        psx_cyc_clear_sources(ctx, run_cleared_);
        ctx->credit[run_reg_] = run_live_;
        ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
        ctx->last_load_dest = kNoLoadReg;
        psx_cyc_charge_run(run_cycles_);
    }

    [[gnu::always_inline]] u32 address(Reg base, i32 offset) const { return r[base] + sext16(static_cast<u32>(offset)); }

    // BIOS code tests word and half-word addresses; the hardware raises an address error.
    [[gnu::always_inline]] void aligned(u32 a, u32 low_bits)
    {
        if constexpr (kBios) {
            if (a & low_bits) [[unlikely]] {
                sync();
                psx_unaligned_access(ctx, a, pc_);
            }
        }
    }

    [[gnu::always_inline]] u32 loaded(Reg rt, u32 value)
    {
        set(rt, value);
        pc_ += 4;
        return value;
    }

    // The store pc the diagnostics see: kernel code by its address in the ROM image.
    [[gnu::always_inline]] u32 store_pc() const
    {
        if constexpr (kBios) {
            u32 p = pc_ & 0x1FFFFFFF;
            u32 lo = psx_bios_image.kbless_ram_lo;
            if (p - lo < psx_bios_image.kbless_ram_hi - lo)
                return p - lo + 0xA0000000u + kBiosRomBase + psx_bios_image.kbless_rom_off;
        }
        return pc_;
    }

    [[gnu::always_inline]] void store_step(u32 reads)
    {
        fetch_line();
        sync();
        psx_cyc_step(ctx, reads);
        g_debug_last_store_pc = store_pc();
        pc_ += 4;
    }

    [[gnu::always_inline]] u32 add_trapping(u32 a, u32 b)
    {
        if constexpr (kBios) {
            i32 sum;
            if (__builtin_add_overflow(static_cast<i32>(a), static_cast<i32>(b), &sum)) [[unlikely]]
                overflow();
        }
        return a + b;
    }

    [[gnu::always_inline]] u32 sub_trapping(u32 a, u32 b)
    {
        if constexpr (kBios) {
            i32 diff;
            if (__builtin_sub_overflow(static_cast<i32>(a), static_cast<i32>(b), &diff)) [[unlikely]]
                overflow();
        }
        return a - b;
    }

    // The report names the instruction: the pc slot is set to it first.
    [[noreturn]] void overflow()
    {
        sync();
        ctx->pc = pc_;
        psx_arith_overflow(ctx);
    }

    u32 entry_;
    u32 pc_ = 0;
    u32 block_start_ = 0;
    u32 checked_ = 0;
    u32 target_ = 0;
    bool taken_ = false;
    bool run_open_ = false;
    u8 run_reg_ = 0;      // the register whose credit is live (credit_reg)
    u8 run_live_ = 0;     // its credit as the run has spent it
    u32 run_cycles_ = 0;  // issue cycles charged by the run
    u32 run_cleared_ = 0; // registers whose credits the run has read away
};

} // namespace kit

// ---- Declaring a routine ----

// The body of a routine set's registration list (one per BIOS backend): declare it in a
// header with PSX_DECLARE_ROUTINE_SET(name) and define it once with PSX_DEFINE_ROUTINE_SET.
#define PSX_DECLARE_ROUTINE_SET(set) extern PsxRoutineSet psx_routines_##set
#define PSX_DEFINE_ROUTINE_SET(set) constinit PsxRoutineSet psx_routines_##set{#set}

#define KIT_ROUTINE_(fn, space, flavor_, set_, entry_, start_, bytes_, ...)                                       \
    namespace space {                                                                                          \
    struct Decl {                                                                                              \
        static constexpr ::kit::Flavor flavor = flavor_;                                                       \
        static constexpr u32 entry = entry_;                                                                   \
        static constexpr u32 range_start = start_;                                                             \
        static constexpr u32 range_bytes = bytes_;                                                             \
        static constexpr u32 range_end = start_ + (bytes_);                                                    \
        static constexpr auto resumes = ::kit::resume_list(__VA_ARGS__);                                       \
        static_assert(range_bytes > 0 && entry >= range_start && entry - range_start < range_bytes,           \
                      "the routine's entry lies outside its code range");                                      \
        static_assert(::kit::resumes_inside(resumes, entry, range_start, range_bytes),                         \
                      "a resume point lies outside the code range or at the entry");                           \
        static_assert(::kit::resumes_distinct(resumes), "a resume point is declared twice");                   \
    };                                                                                                         \
    extern "C" void fn(CPUState* ctx);                                                                         \
    static const PsxRoutineRegistration kit_registration{                                                      \
        set_, ::kit::make_decl<Decl, Decl::resumes.size()>(#fn, fn)};                                          \
    }                                                                                                          \
    void space::fn(CPUState* ctx)

// A game function: `func_` + the entry's eight hex digits, its code range the `instructions`
// words from the entry, then its resume points (KSEG0 addresses).
#define GAME_ROUTINE(hex, instructions, ...)                                                                   \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 4u * (instructions), __VA_ARGS__)

// A game function whose code range does not start at its entry.
#define GAME_ROUTINE_RANGE(hex, range_start, range_bytes, ...)                                                 \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, range_start,  \
                 range_bytes, __VA_ARGS__)

// A BIOS body of the routine set `set`: `<set>_func_` + the entry's eight hex digits, its
// code range from the entry to range_end (exclusive), then its resume points.
#define BIOS_ROUTINE(set, hex, range_end, ...)                                                                 \
    KIT_ROUTINE_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set, 0x##hex##u,     \
                 0x##hex##u, (range_end) - 0x##hex##u, __VA_ARGS__)

// ---- The body ----

#define ROUTINE_BEGIN                                                                                          \
    constexpr int kit_counter_base_ = __COUNTER__;                                                             \
    ::kit::Kit<Decl::flavor> k(ctx, Decl::entry);                                             \
    [[maybe_unused]] u32* const r = ctx->gpr;                                                                  \
    switch (k.enter()) {                                                                                       \
    default:                                                                                                   \
    kit_at_entry_:                                                                                             \
        __attribute__((unused));                                                                               \
        if (k.start(::kit::constant<::kit::block_length(Decl::resumes, Decl::range_end, Decl::entry)>))        \
            return;

// A resume point: a case of the pc-slot switch and a label for branches and jumps.
#define RESUME(address)                                                                                        \
    k.fall_into(address);                                                                                      \
    [[fallthrough]];                                                                                           \
    case address:                                                                                              \
    kit_at_##address:                                                                                          \
        __attribute__((unused));                                                                               \
        static_assert(::kit::declared(Decl::resumes, address),                                                 \
                      "RESUME(" #address ") is not among the routine's declared resume points");               \
        static_assert(::kit::counted(__COUNTER__));                                                            \
        if (k.block(address, ::kit::constant<::kit::block_length(Decl::resumes, Decl::range_end, address)>))   \
            return;

#define ROUTINE_END                                                                                            \
    k.ran_off_end();                                                                                           \
    }                                                                                                          \
    static_assert(__COUNTER__ - kit_counter_base_ - 1 == static_cast<int>(Decl::resumes.size()),               \
                  "a declared resume point has no RESUME label");

// ---- Leaving and branching ----

// After a jump (j, jal, jr, jalr) and its delay slot: the dispatch loop runs the target.
#define LEAVE()                                                                                                \
    do {                                                                                                       \
        k.leave();                                                                                             \
        return;                                                                                                \
    } while (0)

// After a conditional branch and its delay slot: taken goes to RESUME(address) inside the
// routine; not taken goes on with the next RESUME.
#define BRANCH(address)                                                                                        \
    do {                                                                                                       \
        if (k.taken()) {                                                                                       \
            k.check(address);                                                                                  \
            goto kit_at_##address;                                                                             \
        }                                                                                                      \
        k.not_taken();                                                                                         \
    } while (0)

// A conditional branch into another routine: taken leaves to address.
#define BRANCH_OUT(address)                                                                                    \
    do {                                                                                                       \
        if (k.taken()) {                                                                                       \
            k.leave_to(address);                                                                               \
            return;                                                                                            \
        }                                                                                                      \
        k.not_taken();                                                                                         \
    } while (0)

// After j/b and its delay slot: a jump inside the routine.
#define GOTO(address)                                                                                          \
    do {                                                                                                       \
        k.check(address);                                                                                      \
        goto kit_at_##address;                                                                                 \
    } while (0)

#define GOTO_ENTRY()                                                                                           \
    do {                                                                                                       \
        k.check(Decl::entry);                                                                                  \
        goto kit_at_entry_;                                                                                    \
    } while (0)

// The last instruction flows on into the routine at address.
#define FALL_THROUGH(address)                                                                                  \
    do {                                                                                                       \
        k.fall_through(address);                                                                               \
        return;                                                                                                \
    } while (0)

// The SYSCALL instruction: continues with the next instruction, or leaves when the system
// call says the dispatch loop goes on at the pc slot.
#define SYSCALL()                                                                                              \
    do {                                                                                                       \
        if (k.syscall()) {                                                                                     \
            k.leave_as_is();                                                                                   \
            return;                                                                                            \
        }                                                                                                      \
    } while (0)
