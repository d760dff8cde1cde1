// The first form of the translated-routine kit, kept while the BIOS's bodies move to the
// form of runtime/core/translated_kit.h; a unit built with KIT_LEGACY_FORM gets it from that
// header instead of the new form. Its block layout is checked at run time (the checks fold
// away in a correct body, and a call of psx_kit_layout_fault left in an object names a
// miscounted block). This file goes when no unit is built with KIT_LEGACY_FORM.
#pragma once

#include "runtime/core/translated_kit_base.h"

#ifndef KIT_CHECKS
#ifdef NDEBUG
#define KIT_CHECKS 0
#else
#define KIT_CHECKS 1
#endif
#endif

namespace kit::legacy {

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


} // namespace kit::legacy

// ---- Declaring a routine ----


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
    u32 kit_masks_[::kit::legacy::Kit<Decl::flavor, Decl::checks>::kRunMax];                                           \
    ::kit::legacy::Kit<Decl::flavor, Decl::checks> k(ctx, kit_masks_, Decl::key, Decl::range_start, Decl::range_end,   \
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
