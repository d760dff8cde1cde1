/*
 * Carries out the rare parts of the interpreter's instruction step: calls, exceptions, the
 * coprocessors and loads whose result arrives one instruction late. Handlers return 0 to go on at
 * *next and 1 when the pc slot decides, so ctx->pc is cleared before a nested call and a nonzero
 * value afterwards means the callee ended elsewhere. A call runs its delay slot first, then tries
 * translated code, native code, interpretation in place and finally the general dispatcher. The
 * delay-slot globals and the single pending load are shared with the inline step, and both must be
 * kept in step with it.
 */
#include "runtime/guest_code/interp.h"

#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/traps.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"

i32 g_unsupported_seen = 0;
u32 g_unsupported_pc = 0;
u32 g_unsupported_insn = 0;
const char* g_unsupported_reason = nullptr;
u64 g_dirty_ram_aborts = 0;

// An interrupt delivered where the interpreter stopped at a GTE command runs the command
// first, as the CPU does (the kernel resumes past it).
[[maybe_unused]] static const bool s_issues_interrupted_gte = (g_irq_issue_gte = &gte_execute, true);

i32 g_precise_mode = 0;
u32 g_nl_exit_code = 0;
u8* g_interp_ram = nullptr;
u32 g_interp_delay_branch_pc = 0;
i32 g_interp_delay_exception = 0;

namespace {



// Compares two addresses without their segment bits, so a return address matches whichever mirror
// of memory the guest used to reach it.
inline bool same_low29(u32 a, u32 b)
{
    return ((a ^ b) & kPhysMask) == 0;
}

// Needed before anything fetches through g_interp_ram, which starts out null; the inline delay
// slot reads its word straight from it.
inline void ensure_ram()
{
    if (g_interp_ram == nullptr) [[unlikely]]
        g_interp_ram = memory_get_ram_ptr();
}

inline void commit_pending(u32* r)
{
    dirty_ram_ld_delay_flush(r);
}

// A RAM page the interpreter may follow a call into: above the kernel's 64 KiB, inside the
// RAM window, holding code placed at run time.
inline bool dirty_code_page(u32 target)
{
    // The masks drop the segment bits: 0x80012340 passes both range tests, 0x80001000 fails the
    // first (kernel area) and 0x80200000 the second (past 2 MiB).
    return (target & 0x1FFF0000) != 0 && (target & 0x1FE00000) == 0 && dirty_ram_is_dirty(target & kRamMask);
}

// A call from interpreted code (JAL and JALR), after the link register is written. The
// outcome codes are the call/return watch's (callret_note_end).
int interp_call_made(CPUState* ctx, u32 target, u32 ret, u32 sp, bool is_jal, bool check_contract, u32* next,
                     u32* outcome)
{
    // In these modes no host call is nested: the delay slot has already run, so leaving the target
    // in the pc slot is the whole call.
    if (g_precise_mode | g_ls_replay_active) {
        ctx->pc = target;
        *outcome = kCallretNotFollowed;
        return 1;
    }
    ctx->pc = 0;
    u32 base = kCallretTranslated;
    int ran = interp_enter_compiled(ctx, target);
    if (!ran) {
        ran = overlay_loader_call_native(ctx, target);
        base = kCallretNative;
    }
    if (!ran) {
        if (dirty_code_page(target)) {
            bool follow = true;
            // A JAL target is followed only if its first word looks like an instruction; otherwise
            // the call goes to the dispatcher below. A JALR target is followed on the page test
            // alone.
            if (is_jal) {
                ensure_ram();
                u32 w = interp_detail::fetch_ram_word(target);
                follow = w != 0xFFFFFFFFu && w != 0xFFFFFFFDu && interp_word_admissible(w);
            }
            if (follow) {
                ctx->pc = target;  // the interpreter loop follows the call itself
                *outcome = kCallretInterpreted;
                return 1;
            }
        }
        // The exit code becomes 13 before the boundary check runs, so a nonzero result together
        // with 13 can only mean that the check redirected execution.
        const int r = dispatch_nonlocal_call(ctx, target, ret, next);
        *outcome = g_nl_exit_code + (r && g_nl_exit_code == 13 ? kCallretRedirected : 0);
        return r;
    }
    if (g_psx_call_bail || ctx->pc != 0) {
        *outcome = base + (g_psx_call_bail ? kCallretBail : kCallretLeftPc);
        return 1;
    }
    // Reached only with no bail pending and a zero pc, so the callee claims a normal return; this
    // verifies the claim against the stack pointer and r31.
    if (check_contract && psx_call_contract(ctx, ret, sp)) {
        *outcome = base + kCallretContract;
        return 1;
    }
    // The interrupt check needs the return address as its resume point. The slot is zeroed again
    // afterwards because the caller goes on through *next.
    ctx->pc = ret;
    if (dirty_ram_pump_boundary(ctx, ret, 5)) {
        *outcome = base + kCallretReturned + kCallretRedirected;
        return 1;
    }
    *outcome = base + kCallretReturned;
    ctx->pc = 0;
    *next = ret;
    return 0;
}

int interp_call(CPUState* ctx, u32 pc, u32 target, u32 ret, bool is_jal, bool check_contract, u32* next)
{
    // The link register is already written and the target already read, so the slot sees the new
    // link and cannot change where the call goes.
    if (exec_delay_slot(ctx, pc + 4))
        return 1;  // the delay slot's exception wins
    // Read after the delay slot, which may itself move the stack: with sp at 0x801FFF00 and a slot
    // that subtracts 24, the callee must come back with 0x801FFEE8.
    const u32 sp = ctx->gpr[kRegSp];
    u32 outcome = 0;
    if (!is_jal && callret_armed() && callret_in_window(pc)) [[unlikely]] {
        const u64 seq = callret_note_call(ctx, pc, target);
        const int r = interp_call_made(ctx, target, ret, sp, is_jal, check_contract, next, &outcome);
        callret_note_end(seq, ctx, outcome);
        return r;
    }
    return interp_call_made(ctx, target, ret, sp, is_jal, check_contract, next, &outcome);
}

} // namespace

// ---- The load-delay model ----

u32 dirty_ram_ld_delay_flush(u32* gpr)
{
    DirtyRamState& ld = g_dirty_ram_state;
    if (!ld.ld_pend_armed)
        return 0;
    u32 rt = ld.ld_pend_rt;
    ld.ld_pend_armed = 0;
    ld.ld_pend_age = 0;
    // A load into r0 is dropped, and its return value of 0 looks the same as nothing pending.
    if (rt != 0)
        gpr[rt] = ld.ld_pend_val;
    gpr[0] = 0;
    return rt;
}

namespace interp_detail {

namespace {

// Loads into r0 are left out, having no visible result to delay, and so is LWC2, whose opcode lies
// above this range.
bool modelled_load(u32 pc, u32 word)
{
    u32 op = word >> 26;
    bool kernel_or_rom = (pc & 0x1FFF0000) == 0 || (pc & 0x1FF80000) == kBiosRomBase;
    return kernel_or_rom && op >= 0x20 && op <= 0x26 && ((word >> 16) & 31) != 0;
}

// Performs the load at once, then hides its result. If r8 holds 5 and memory gives 9, r8 goes back
// to 5 and 9 is parked, so the next instruction still reads 5.
int run_modelled(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    u32* r = ctx->gpr;
    u32 rt = (word >> 16) & 31;
    u32 old = r[rt];
    int result = interp_exec(ctx, pc, word, next);
    u32 loaded = r[rt];
    // An equal value leaves nothing to hide. This also covers a load that raised an address error,
    // which never wrote its register.
    if (loaded == old)
        return result;
    DirtyRamState& ld = g_dirty_ram_state;
    // There is room for one parked load. An older one for another register lands now; one for the
    // same register is replaced, since the newer load would overwrite it anyway.
    if (ld.ld_pend_armed && ld.ld_pend_rt != rt && ld.ld_pend_rt != 0)
        commit_pending(r);
    r[rt] = old;
    ld.ld_pend_armed = 1;
    ld.ld_pend_age = 0;
    ld.ld_pend_rt = rt;
    ld.ld_pend_val = loaded;
    r[0] = 0;
    return result;
}

// The step with a pending load (exec_with_pending's, inline in both of its entries).
[[gnu::always_inline]] inline int with_pending(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    u32* r = ctx->gpr;
    DirtyRamState& ld = g_dirty_ram_state;
    // Age 1 means the delay slot has already run, so the value must land before this instruction
    // reads its registers. Age 0 means this instruction is the delay slot and still sees the old
    // value.
    if (ld.ld_pend_armed && ld.ld_pend_age == 1)
        commit_pending(r);
    if (ld.ld_pend_armed) {
        u32 rt = (word >> 16) & 31;
        // The mask ignores the one opcode bit in which LWL (0x22) and LWR (0x26) differ, so a
        // single compare catches both.
        if ((word & 0xEC000000u) == 0x88000000u && rt == ld.ld_pend_rt) {
            // An LWL/LWR merging into the pending register works on the loaded value.
            if (rt != 0)
                r[rt] = ld.ld_pend_val;
            ld.ld_pend_armed = 0;
            ld.ld_pend_age = 0;
            r[0] = 0;
            if (rt == 0)
                return interp_exec(ctx, pc, word, next);
        } else {
            ld.ld_pend_age = 1;
        }
    }
    if (modelled_load(pc, word))
        return run_modelled(ctx, pc, word, next);
    return interp_exec(ctx, pc, word, next);
}

} // namespace

int exec_with_pending(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return with_pending(ctx, pc, word, next);
}

int exec_with_pending_landing(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    const int result = with_pending(ctx, pc, word, next);
    // A pending load still armed and aged is the one whose delay slot this step ran (a load
    // arms its own unaged; a branch's slot landed the one before it).
    const DirtyRamState& ld = g_dirty_ram_state;
    // After a result of 1 the load stays parked, and the age test at the start of a later step
    // lands it.
    if (result == 0 && ld.ld_pend_armed && ld.ld_pend_age == 1)
        commit_pending(ctx->gpr);
    return result;
}

int exec_modelled_load(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return run_modelled(ctx, pc, word, next);
}

void icache_first_fetch(CPUState* ctx, u32 pc)
{
    psx_icache_fetch(ctx, pc);
}

// ---- Exceptions and the not-executable record ----

int address_error(CPUState* ctx, u32 pc, u32 address, u32 code)
{
    u32 epc = pc;
    u32 bd = 0;
    if (g_interp_delay_branch_pc != 0) {
        epc = g_interp_delay_branch_pc;
        bd = kCauseBd;
        g_interp_delay_exception = 1;
    }
    u32* c0 = ctx->cop0;
    c0[kCop0Epc] = epc;
    c0[8] = address;  // BadVaddr
    // Replaces only BD (bit 31) and the exception code (bits 2 to 6); the interrupt-pending bits
    // survive.
    c0[kCop0Cause] = (c0[kCop0Cause] & 0x7FFFFF83u) | (code << 2) | bd;
    u32 sr = c0[kCop0Sr];
    // Pushes the three-level mode stack: low bits 0x03 (user mode, interrupts on) become 0x0C,
    // leaving kernel mode with interrupts off. RFE in op_cop0 undoes this.
    sr = (sr & ~kSrModeStackMask) | ((sr << 2) & 0x3C);
    c0[kCop0Sr] = sr;
    ctx->pc = (sr & kSrBev) ? kExceptionVectorBev : kExceptionVector;
    return 1;
}

// Leaves the pc slot alone, so g_unsupported_seen is what tells this 1 from a jump's. The reason
// pointer is kept, not copied, so it must outlive the call, as the literals passed here do.
int not_executable(u32 pc, u32 word, const char* reason)
{
    ++g_dirty_ram_aborts;
    g_unsupported_seen = 1;
    g_unsupported_pc = pc;
    g_unsupported_insn = word;
    g_unsupported_reason = reason;
    return 1;
}

int op_syscall(CPUState* ctx, u32 pc)
{
    u32& cause = ctx->cop0[kCop0Cause];
    const u32 old_cause = cause;
    const bool in_slot = g_interp_delay_branch_pc != 0;
    // A system call that raises the exception names the branch when it sits in its delay
    // slot, with Cause.BD set; the calls the scheduler serves itself change nothing.
    cause = in_slot ? (cause | kCauseBd) : (cause & ~kCauseBd);
    ctx->pc = in_slot ? g_interp_delay_branch_pc : pc;
    if (psx_syscall(ctx) == 0)
        cause = (cause & ~kCauseBd) | (old_cause & kCauseBd);
    // A zero pc slot means the call was served and execution goes on in sequence.
    if (ctx->pc == 0)
        return 0;
    // delay_slot ignores the step's return value and reads this flag, so without it the branch
    // would overwrite the pc chosen here.
    if (in_slot)
        g_interp_delay_exception = 1;
    return 1;
}

void op_break(CPUState* ctx, u32 pc, u32 word)
{
    psx_break(ctx, word >> 6, pc);
}

// ---- Calls ----

int op_jal(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    u32 ret = pc + 8;
    // The top four bits come from the delay slot's address: word 0x0C008000 at 0x80010000 calls
    // 0x80020000.
    u32 target = ((pc + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
    set_reg(ctx->gpr, kRegRa, ret);
    return interp_call(ctx, pc, target, ret, true, true, next);
}

int op_jalr(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    // Read before the link is written, because rd may name the same register as rs.
    u32 target = ctx->gpr[(word >> 21) & 31];
    if (target & 3)
        return address_error(ctx, pc, target, kExcAdel);
    u32 rd = (word >> 11) & 31;
    u32 link = rd != 0 ? rd : kRegRa;
    u32 ret = pc + 8;
    set_reg(ctx->gpr, link, ret);
    // The contract compares r31 with the return address, which means something only when the link
    // went into r31.
    return interp_call(ctx, pc, target, ret, false, link == kRegRa, next);
}

// ---- Coprocessors ----

int op_cop0(CPUState* ctx, u32 pc, u32 word, u32* /*next*/)
{
    u32* r = ctx->gpr;
    u32* c0 = ctx->cop0;
    u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
    switch (rs) {
    case 0:
    case 2:
        set_reg(r, rt, c0[rd]);
        // For the cycle scoreboard this move counts as a load with no latency, picked up by the
        // next instruction's take_pending_load.
        ctx->pending_load_dest = static_cast<u8>(rt);
        ctx->pending_load_latency = 0;
        return 0;
    case 4:
    case 6: {
        if (rd == kCop0Cause)
            c0[rd] = (c0[rd] & ~kCauseSoftwareIrqs) | (r[rt] & kCauseSoftwareIrqs);
        else
            c0[rd] = r[rt];
        // Only a write to SR or Cause can make a software interrupt deliverable. It then needs the
        // same bit in both registers plus the global enable: SR 0x101 with Cause 0x100 qualifies,
        // SR 0x100 does not.
        if (rd != kCop0Sr && rd != kCop0Cause)
            return 0;
        u32 sr = c0[kCop0Sr];
        if ((sr & c0[kCop0Cause] & kCauseSoftwareIrqs) == 0 || (sr & kSrIec) == 0)
            return 0;
        // The move itself is finished, so an interrupt must resume after it. The resume pc is
        // published only for the duration of the check, and a changed pc slot shows that the
        // interrupt was taken.
        ctx->pc = pc + 4;
        g_dirty_safe_resume_pc = pc + 4;
        psx_check_interrupts(ctx);
        g_dirty_safe_resume_pc = 0;
        return ctx->pc != pc + 4 ? 1 : 0;
    }
    case 16:
        if ((word & 0x3F) == 0x10) {
            u32 sr = c0[kCop0Sr];
            // Pops the mode stack by one level, 0x0C back to 0x03; the oldest pair, bits 4 and 5,
            // stays as it is.
            c0[kCop0Sr] = (sr & ~0xFu) | ((sr >> 2) & 0xF);
            psx_rfe_mark_escape();
            return 0;
        }
        break;
    default:
        break;
    }
    return not_executable(pc, word, "COP0 op");
}

int op_cop2(CPUState* ctx, u32 pc, u32 word)
{
    u32* r = ctx->gpr;
    u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
    switch (rs) {
    case 0: {
        psx_gte_read(ctx, rt);
        u32 v = gte_read_data(ctx, rd);
        set_reg(r, rt, v);
        if (g_pgxp_active)
            psx_pgxp_cop2(ctx, word, v, 0);
        return 0;
    }
    case 2: {
        psx_gte_read(ctx, rt);
        u32 v = gte_read_ctrl(ctx, rd);
        set_reg(r, rt, v);
        if (g_pgxp_active)
            psx_pgxp_cop2(ctx, word, v, 0);
        return 0;
    }
    case 4:
        psx_gte_stall(ctx);
        gte_write_data(ctx, rd, r[rt]);
        if (g_pgxp_active)
            psx_pgxp_cop2(ctx, word, r[rt], 0);
        return 0;
    case 6:
        psx_gte_stall(ctx);
        gte_write_ctrl(ctx, rd, r[rt]);
        return 0;
    default:
        // Bit 25 marks a GTE command rather than a register move; the 25 bits below it are the
        // command.
        if (word & (1u << 25)) {
            gte_execute(ctx, word & 0x01FFFFFF);
            return 0;
        }
        return not_executable(pc, word, "COP2 op");
    }
}

void op_lwc2(CPUState* ctx, u32 word)
{
    psx_gte_stall(ctx);
    u32 address = ctx->gpr[(word >> 21) & 31] + sext16(word);
    u32 v = psx_cyc_lwc2_read(ctx, address);
    gte_write_data(ctx, (word >> 16) & 31, v);
    if (g_pgxp_active)
        psx_pgxp_cop2(ctx, word, v, address);
}

void op_swc2(CPUState* ctx, u32 pc, u32 word)
{
    psx_gte_stall(ctx);
    u32 address = ctx->gpr[(word >> 21) & 31] + sext16(word);
    u32 rt = (word >> 16) & 31;
    // Set before the write, so that whatever the store triggers can already see which instruction
    // made it.
    g_debug_last_store_pc = pc;
    u32 v = gte_read_data(ctx, rt);
    ctx->write_word(address, v);
    gte_precision_store_word(address, rt);
    if (g_pgxp_active)
        psx_pgxp_cop2(ctx, word, v, address);
}

} // namespace interp_detail

// ---- Public steps ----

int exec_one_fetched(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    ensure_ram();
    return interp_step(ctx, pc, word, next);
}

int exec_one_fetched_inner(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    ensure_ram();
    return interp_exec(ctx, pc, word, next);
}

int exec_delay_slot(CPUState* ctx, u32 pc)
{
    ensure_ram();
    return interp_detail::delay_slot<true>(ctx, pc);
}

// ---- The call protocol ----

int dispatch_nonlocal_call(CPUState* ctx, u32 target, u32 ret, u32* out)
{
    // The phase is saved and put back because dispatched code may come through here again before
    // returning.
    const i32 phase = g_exec_phase;
    g_exec_phase = 3;
    ctx->pc = 0;
    psx_dispatch_call(ctx, target, ret);
    g_exec_phase = phase;
    if (g_psx_call_bail) {
        g_nl_exit_code = 11;
        return 1;
    }
    if (ctx->pc != 0) {
        g_nl_exit_code = 12;
        return 1;
    }
    g_nl_exit_code = 13;
    ctx->pc = ret;
    if (dirty_ram_pump_boundary(ctx, ret, 5))
        return 1;
    ctx->pc = 0;
    *out = ret;
    return 0;
}

// Decides whether a callee really returned to this caller. A pending bail ends here only if its pc
// and stack pointer match this call; otherwise it keeps unwinding. With none pending, a mismatch
// starts one: a callee that comes back with r31 at 0x80030000 instead of ret bails towards
// 0x80030000, until a caller expecting that address and stack pointer claims it.
int psx_call_contract(CPUState* ctx, u32 ret, u32 sp)
{
    if (g_psx_call_bail) {
        if (same_low29(ctx->pc, ret) && ctx->gpr[kRegSp] == sp) {
            ctx->pc = 0;
            g_psx_call_bail = 0;
            ++g_psx_bail_resolved;
            return 0;
        }
        return 1;
    }
    if (ctx->gpr[kRegSp] == sp && same_low29(ctx->gpr[kRegRa], ret))
        return 0;
    ++g_psx_bail_first;
    g_psx_call_bail = 1;
    psx_bail_record(ret, sp, ctx->gpr[kRegRa], ctx->gpr[kRegSp]);
    ctx->pc = ctx->gpr[kRegRa];
    return 1;
}

// Judges the encoding alone (opcode, funct, REGIMM rt), so data can pass by chance: a zero word is
// a valid shift into r0, while 0xFFFFFFFF is refused for its opcode 0x3F.
int interp_word_admissible(u32 word)
{
    u32 op = word >> 26;
    if (op == 0) {
        u32 f = word & 0x3F;
        return (f == 0 || f == 2 || f == 3 || f == 4 || f == 6 || f == 7 || f == 8 || f == 9 || f == 0x0C ||
                f == 0x0D || (f >= 0x10 && f <= 0x13) || (f >= 0x18 && f <= 0x1B) || (f >= 0x20 && f <= 0x27) ||
                f == 0x2A || f == 0x2B)
                   ? 1
                   : 0;
    }
    if (op == 1) {
        u32 rt = (word >> 16) & 31;
        return (rt == 0 || rt == 1 || rt == 16 || rt == 17) ? 1 : 0;
    }
    return ((op >= 2 && op <= 0x10) || op == 0x12 || (op >= 0x20 && op <= 0x26) || (op >= 0x28 && op <= 0x2B) ||
            op == 0x2E || op == 0x30 || op == 0x32 || op == 0x38 || op == 0x3A)
               ? 1
               : 0;
}
