// The translated-routine kit (routines include runtime/kit/translated_kit.h): the open run
// of one block, whose steps every operation and block end takes: the loads and stores, the
// kept blocks' tests, multiply and divide, the coprocessors, the per-instruction helpers.
#pragma once

#include "runtime/kit/translated_kit_checks.h"

namespace kit {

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

} // namespace kit
