// The fallback R3000 interpreter: one guest instruction at a time, on the same CPUState as
// translated code, charged through the same timing models, reaching memory through the
// same timed load helpers and bus handlers, feeding the same PGXP hooks and raising the
// same traps. Every piece of guest code without a trusted translation runs here.
//
// Its own decisions: the MIPS load delay slot is modelled only for code in the BIOS ROM and
// the first 64 KiB of RAM; a branch runs its delay slot inside the branch; a call into any
// other code (translated, native, BIOS) is a nested host call that must come back to the
// return address with the stack pointer intact; arithmetic overflow never traps; and the
// widescreen engine may replace single results at configured sites (through its hooks
// record, runtime/gpu/ws_hooks.h; the substitutions live in runtime/widescreen/ws_interp.h).
//
// An exception raised by a delay-slot instruction wins over its branch: EPC is the
// branch's address, Cause.BD is set, and the branch leaves the pc slot at the vector.
//
// The instruction step is inline below so the dispatcher's loop runs it without a call;
// everything rare (exceptions, calls, COP0, the GTE, widescreen sites) is out of line.
#pragma once

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/guest_code/dirty_ram_state.h"
#include "runtime/guest_code/guest_code_services.h"

// The pending load of the load-delay model is in g_dirty_ram_state (dirty_ram_state.h).

// ---- Not-executable record (cleared by the caller before a run) ----
extern i32 g_unsupported_seen;
extern u32 g_unsupported_pc;
extern u32 g_unsupported_insn;
extern const char* g_unsupported_reason;
extern u64 g_dirty_ram_aborts;

// ---- Modes and shared counters ----
extern i32 g_precise_mode;        // set by the precise slicer: calls are followed, not made
extern u32 g_nl_exit_code;        // 11 bail, 12 left a pc, 13 returned (last non-local call)
extern u64 g_dirty_ram_insns_run; // instructions interpreted (delay slots included)
extern u64 g_async_rfe_fire_count;
extern u8* g_interp_ram;          // the guest RAM base, fetched once
// While a delay slot runs: its branch's address (0 otherwise), and whether the slot raised
// an exception (which then wins over the branch).
extern u32 g_interp_delay_branch_pc;
extern i32 g_interp_delay_exception;

// ---- Interface ----
// Executes word as the instruction at pc. 0: go on sequentially at *next; 1: the pc slot
// holds where to go on (every branch and jump, a call that did not return normally, an
// exception, a not-executable instruction).
int exec_one_fetched(CPUState* ctx, u32 pc, u32 word, u32* next);
// The same without the load-delay model (the lockstep replays apply it themselves).
int exec_one_fetched_inner(CPUState* ctx, u32 pc, u32 word, u32* next);
// Executes the instruction at pc as a delay slot. 1 when it raised an exception that took
// the pc slot (the branch then leaves the slot alone), else 0.
int exec_delay_slot(CPUState* ctx, u32 pc);
// Commits the pending load; returns its register (0 when nothing was pending).
u32 dirty_ram_ld_delay_flush(u32* gpr);
void dirty_ram_ld_delay_discard();

// The call protocol.
int dispatch_nonlocal_call(CPUState* ctx, u32 target, u32 ret, u32* out);
int psx_call_contract(CPUState* ctx, u32 ret, u32 sp);
// Interrupt check of the given site kind at pc: 1 when a bail is pending or the check
// redirected execution (the pc slot holds where to go), else 0 with the pc slot = pc.
int dirty_ram_pump_boundary(CPUState* ctx, u32 pc, int kind);
// The word admission test: 1 for the instructions the interpreter accepts at an entry.
int interp_word_admissible(u32 word);

// ---- Out-of-line pieces of the step ----
namespace interp_detail {

inline constexpr u32 kCauseBd = 0x80000000u;
inline constexpr u32 kExcAdel = 4;  // loads and jump targets
inline constexpr u32 kExcAdes = 5;  // stores

int address_error(CPUState* ctx, u32 pc, u32 address, u32 code);
int not_executable(u32 pc, u32 word, const char* reason);
int op_syscall(CPUState* ctx, u32 pc);
[[noreturn]] void op_break(CPUState* ctx, u32 pc, u32 word);
int op_jal(CPUState* ctx, u32 pc, u32 word, u32* next);
int op_jalr(CPUState* ctx, u32 pc, u32 word, u32* next);
int op_cop0(CPUState* ctx, u32 pc, u32 word, u32* next);
int op_cop2(CPUState* ctx, u32 pc, u32 word);
void op_lwc2(CPUState* ctx, u32 word);
void op_swc2(CPUState* ctx, u32 pc, u32 word);
// The load-delay model around one modelled load or a pending load.
int exec_with_pending(CPUState* ctx, u32 pc, u32 word, u32* next);
// The same, the load landing as soon as its delay slot ran in sequence (see
// interp_step_landing).
int exec_with_pending_landing(CPUState* ctx, u32 pc, u32 word, u32* next);
int exec_modelled_load(CPUState* ctx, u32 pc, u32 word, u32* next);
void icache_first_fetch(CPUState* ctx, u32 pc);
// The widescreen substitutions are g_ws_hooks.interp_* (runtime/gpu/ws_hooks.h), asked
// only while widescreen is on.

// The step's dispatch index of a SPECIAL instruction: kSpecial + its funct (every other
// instruction: its primary opcode).
inline constexpr u32 kSpecial = 64;

// Register roles for the cycle step: bit 0 rs, 1 rt, 2 rd, 3 r31, by dispatch index.
constexpr u8 role_of(u32 index)
{
    if (index >= kSpecial) {
        u32 f = index - kSpecial;
        if (f == 0 || f == 2 || f == 3)
            return 6;
        if (f == 4 || f == 6 || f == 7)
            return 7;
        if (f == 8 || f == 9)
            return 5;
        if (f == 16 || f == 18)
            return 4;
        if (f == 17 || f == 19)
            return 1;
        if (f >= 24 && f <= 27)
            return 3;
        if ((f >= 32 && f <= 39) || f == 42 || f == 43)
            return 7;
        return 0;
    }
    u32 op = index;
    if (op == 1 || op == 6 || op == 7)
        return 1;
    if (op == 3)
        return 8;
    if (op == 4 || op == 5 || (op >= 8 && op <= 14) || (op >= 40 && op <= 43) || op == 46)
        return 3;
    if (op == 15)
        return 2;
    return 0;
}

struct RoleTable {
    u8 role[128];
    constexpr RoleTable() : role{}
    {
        for (u32 i = 0; i < 128; ++i)
            role[i] = role_of(i);
    }
};
inline constexpr RoleTable kRoles{};

inline u32 sext16(u32 word)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(word & 0xFFFF)));
}

inline bool ws_on()
{
    return g_ws.mode != 0;
}

// One cycle straight onto the clock (the interpreter does not batch): flush-and-add of 1,
// which also takes a batch a timed load opened.
[[gnu::always_inline]] inline void charge_one()
{
    u32 batch = g_psx_cyc_batch;
    if ((batch | static_cast<u32>(g_event_step_conservative)) != 0) [[unlikely]] {
        if ((g_event_step_conservative != 0) | (batch == 0xFFFFFFFFu)) {
            psx_advance_cycles(1);
            return;
        }
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    u64 now = psx_cycle_count += batch + 1;
    if (now >= psx_next_service_cycle && !psx_in_device_service) [[unlikely]]
        psx_devices_service_to_now();
}

// True when no register 0-31 holds a credit: then the live slot is spent and the role stores
// would only write zeros over zeros (slot 32, which nothing reads as live, is written apart).
[[gnu::always_inline]] inline bool credits_all_clear(const u8* credit)
{
#if defined(__SSE2__)
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(credit));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(credit + 16));
    __m128i any = _mm_or_si128(lo, hi);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
    u64 w[4];
    std::memcpy(w, credit, sizeof w);
    return ((w[0] | w[1]) | (w[2] | w[3])) == 0;
#endif
}

// The role stores of the scoreboard: reading (or writing) a register ends its load overlap;
// r0 never counts, and slot 32 takes the stores of the roles the instruction does not have.
// Out of the straight path: only an instruction that follows a load whose credit is still
// held gets here.
[[gnu::noinline]] inline void clear_role_credits(u8* credit, u32 word, u32 op)
{
    u32 index = op == 0 ? kSpecial + (word & 0x3F) : op;
    u32 role = kRoles.role[index];
    u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
    if (op == 1 && (rt & 0x1E) == 0x10)
        role |= 8;  // BLTZAL, BGEZAL write r31
    credit[(role & 1) && rs ? rs : kNoLoadReg] = 0;
    credit[(role & 2) && rt ? rt : kNoLoadReg] = 0;
    credit[(role & 4) && rd ? rd : kNoLoadReg] = 0;
    credit[(role & 8) ? 31u : kNoLoadReg] = 0;
}

// The scoreboard's last step of an instruction: the load issued just before it (if any) makes
// its latency live as the credit of its register.
[[gnu::always_inline]] inline void take_pending_load(CPUState* ctx, u8* credit)
{
    u32 p = ctx->pending_load_dest;
    if (p == kNoLoadReg) [[likely]] {
        // No load before this instruction: only slot 32, which nothing reads, would change.
        ctx->last_load_dest = kNoLoadReg;
        return;
    }
    credit[p] = static_cast<u8>(ctx->pending_load_latency);
    ctx->credit_reg |= static_cast<u8>(p & 0x1F);
    ctx->last_load_dest = static_cast<u8>(p);
    ctx->pending_load_dest = kNoLoadReg;
}

// The per-instruction step of every non-load: a credit or one cycle, then the scoreboard.
// replay: g_ls_replay_active as the step read it (a cache fill never changes it).
[[gnu::always_inline]] inline void cycle_step(CPUState* ctx, u32 word, u32 op, i32 replay)
{
    u8* credit = ctx->credit;
    if (credits_all_clear(credit)) [[likely]] {
        // The live slot (a register 0-31) holds no credit either: one cycle, and of the role
        // stores only slot 32's can change anything, since every role set lacks a role.
        if (!replay)
            charge_one();
        credit[kNoLoadReg] = 0;
    } else {
        u8& live = credit[ctx->credit_reg];
        if (live > 0)
            --live;
        else if (!replay)
            charge_one();
        clear_role_credits(credit, word, op);
    }
    take_pending_load(ctx, credit);
}

[[gnu::always_inline]] inline void mark_executed(u32 pc)
{
    if ((pc & 0x1FE00003) != 0)
        return;
    // The word bits read 32 at a time (the bitmap's bytes in little-endian order), so the
    // test of an already executed word is one load and one bit test.
    static_assert(std::endian::native == std::endian::little);
    u32 word_index = (pc & kRamMask) >> 2;
    u32 group;
    std::memcpy(&group, &g_dirty_ram_exec_pc_bitmap[(word_index >> 5) << 2], 4);
    if ((group >> (word_index & 31)) & 1) [[likely]]
        return;
    u32 r = pc & kRamMask;
    g_dirty_ram_exec_pc_bitmap[r >> 5] |= static_cast<u8>(1u << ((r >> 2) & 7));
    g_dirty_ram_exec_page_bitmap[r >> 17] |= 1u << ((r >> 12) & 31);
    g_store_work_pages.page[r >> 12] = 1;
}

[[gnu::always_inline]] inline u32 fetch_ram_word(u32 pc)
{
    u32 w;
    std::memcpy(&w, g_interp_ram + (pc & (kRamMask & ~3u)), 4);
    return w;
}

// The word at pc as the CPU fetches it: from the BIOS ROM for a pc there (BIOS code no
// translated routine covers runs interpreted from the image), else from RAM.
[[gnu::always_inline]] inline u32 fetch_code_word(u32 pc)
{
    if ((pc & 0x1FF80000) == kBiosRomBase) [[unlikely]] {
        u32 w;
        std::memcpy(&w, g_psx_memory.bios_rom + (pc & (kBiosRomSize - 4)), 4);
        return w;
    }
    return fetch_ram_word(pc);
}

[[gnu::always_inline]] inline void set_reg(u32* r, u32 reg, u32 value)
{
    r[reg] = value;
    r[0] = 0;
}

template <bool kPlain>
[[gnu::always_inline]] inline bool ws_on_t()
{
    return !kPlain && ws_on();
}

template <bool kPlain>
[[gnu::always_inline]] inline bool pgxp_on_t()
{
    return !kPlain && g_pgxp_active != 0;
}

template <bool kPlain>
[[gnu::always_inline]] inline void pgxp_alu_t(CPUState* ctx, u32 word, u32 result, u32 a, u32 b)
{
    if (pgxp_on_t<kPlain>()) [[unlikely]]
        psx_pgxp_alu(ctx, word, result, a, b);
}

template <bool kSlot, bool kMayDelay>
int interp_exec_t(CPUState* ctx, u32 pc, u32 word, u32* next);

// An out-of-line step that may set the next pc, given a slot of its own: the caller's slot
// then never has its address taken, so the inline step keeps it in a register.
[[gnu::always_inline]] inline int call_through(int (*op)(CPUState*, u32, u32, u32*), CPUState* ctx, u32 pc, u32 word,
                                               u32* next)
{
    u32 slot = *next;
    int r = op(ctx, pc, word, &slot);
    *next = slot;
    return r;
}

// The delay slot of a branch, inline: a control transfer there is refused, anything else
// runs as one instruction (with the load-delay model) that may raise an exception.
template <bool kMayDelay>
[[gnu::always_inline]] inline int delay_slot(CPUState* ctx, u32 pc);

// A branch: the delay slot, then the pc slot (unless the slot's exception took it). A
// delay slot never holds a branch, so its own step needs no inline slot of its own.
template <bool kSlot, bool kMayDelay>
[[gnu::always_inline]] inline int branch(CPUState* ctx, u32 pc, bool taken, u32 target)
{
    int raised;
    if constexpr (kSlot)
        raised = exec_delay_slot(ctx, pc + 4);
    else
        raised = delay_slot<kMayDelay>(ctx, pc + 4);
    if (raised) [[unlikely]]
        return 1;
    ctx->pc = taken ? target : pc + 8;
    return 1;
}



// The instruction step without the load-delay model (kSlot: the step of a delay slot;
// kPlain: widescreen and PGXP were both off when the step began).
template <bool kSlot, bool kMayDelay, bool kPlain>
[[gnu::always_inline]] inline int interp_exec_body(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    mark_executed(pc);
    *next = pc + 4;
    const i32 replay = g_ls_replay_active;
    // A tag that holds pc settles the fetch in every mode (a hit, a cache not consulted, or a
    // first fetch that finds it), so the modes are read only on a miss.
    if (g_psx_icache_tv[(pc >> 2) & (kIcacheWords - 1)] != pc) [[unlikely]] {
        if (!replay) {
            i32 icache = g_psx_icache_active;
            if (icache > 0)
                psx_icache_fetch_miss(ctx, pc);
            else if (icache < 0) [[unlikely]]
                icache_first_fetch(ctx, pc);
        }
    }
    u32 op = word >> 26;
    if (op < 0x20 || op > 0x26) [[likely]]
        cycle_step(ctx, word, op, replay);
    if (ws_on_t<kPlain>()) [[unlikely]] {
        u32 funct = word & 0x3F;
        bool site = op == 0x08 || op == 0x09 || (op == 0 && (funct == 0x21 || funct == 0x25));
        if (site && g_ws_hooks.interp_backdrop_step(ctx, pc, word))
            return 0;
    }
    u32* r = ctx->gpr;
    u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31, sa = (word >> 6) & 31;
    u32 a = r[rs], b = r[rt];
    // One dispatch for every instruction: the primary opcode, or kSpecial + the funct.
    switch (op != 0 ? op : kSpecial + (word & 0x3F)) {
    case kSpecial + 0x00: {
        u32 v = b << sa;
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, sa);
        return 0;
    }
    case kSpecial + 0x02: {
        u32 v = b >> sa;
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, sa);
        return 0;
    }
    case kSpecial + 0x03: {
        u32 v = static_cast<u32>(static_cast<i32>(b) >> sa);
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, sa);
        return 0;
    }
    case kSpecial + 0x04: {
        u32 v = b << (a & 31);
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, a);
        return 0;
    }
    case kSpecial + 0x06: {
        u32 v = b >> (a & 31);
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, a);
        return 0;
    }
    case kSpecial + 0x07: {
        u32 v = static_cast<u32>(static_cast<i32>(b) >> (a & 31));
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, b, a);
        return 0;
    }
    case kSpecial + 0x08:  // JR
        if (a & 3) [[unlikely]]
            return address_error(ctx, pc, a, kExcAdel);
        return branch<kSlot, kMayDelay>(ctx, pc, true, a);
    case kSpecial + 0x09:
        return call_through(op_jalr, ctx, pc, word, next);
    case kSpecial + 0x0C:
        return op_syscall(ctx, pc);
    case kSpecial + 0x0D:
        op_break(ctx, pc, word);
    case kSpecial + 0x0F:  // SYNC
        return 0;
    case kSpecial + 0x10:
        psx_muldiv_stall(ctx);
        set_reg(r, rd, ctx->hi);
        pgxp_alu_t<kPlain>(ctx, word, ctx->hi, ctx->hi, 0);
        return 0;
    case kSpecial + 0x11:
        ctx->hi = a;
        pgxp_alu_t<kPlain>(ctx, word, a, a, 0);
        return 0;
    case kSpecial + 0x12:
        psx_muldiv_stall(ctx);
        set_reg(r, rd, ctx->lo);
        pgxp_alu_t<kPlain>(ctx, word, ctx->lo, ctx->lo, 0);
        return 0;
    case kSpecial + 0x13:
        ctx->lo = a;
        pgxp_alu_t<kPlain>(ctx, word, a, a, 0);
        return 0;
    case kSpecial + 0x18: {
        u64 p = static_cast<u64>(static_cast<i64>(static_cast<i32>(a)) * static_cast<i64>(static_cast<i32>(b)));
        ctx->lo = static_cast<u32>(p);
        ctx->hi = static_cast<u32>(p >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_s(a));
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_muldiv(ctx, word, ctx->hi, ctx->lo);
        return 0;
    }
    case kSpecial + 0x19: {
        u64 p = static_cast<u64>(a) * static_cast<u64>(b);
        ctx->lo = static_cast<u32>(p);
        ctx->hi = static_cast<u32>(p >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_u(a));
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_muldiv(ctx, word, ctx->hi, ctx->lo);
        return 0;
    }
    case kSpecial + 0x1A: {
        i32 n = static_cast<i32>(a), d = static_cast<i32>(b);
        if (d == 0) {
            ctx->lo = n < 0 ? 1u : 0xFFFFFFFFu;
            ctx->hi = a;
        } else if (a == 0x80000000u && b == 0xFFFFFFFFu) {
            ctx->lo = 0x80000000u;
            ctx->hi = 0;
        } else {
            ctx->lo = static_cast<u32>(n / d);
            ctx->hi = static_cast<u32>(n % d);
        }
        psx_muldiv_set(ctx, kDivLatency);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_muldiv(ctx, word, ctx->hi, ctx->lo);
        return 0;
    }
    case kSpecial + 0x1B:
        if (b == 0) {
            ctx->lo = 0xFFFFFFFFu;
            ctx->hi = a;
        } else {
            ctx->lo = a / b;
            ctx->hi = a % b;
        }
        psx_muldiv_set(ctx, kDivLatency);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_muldiv(ctx, word, ctx->hi, ctx->lo);
        return 0;
    case kSpecial + 0x20:
    case kSpecial + 0x21: {
        u32 v = a + b;
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, a, b);
        return 0;
    }
    case kSpecial + 0x22:
    case kSpecial + 0x23: {
        u32 v = (rs == 0 && ws_on_t<kPlain>()) ? g_ws_hooks.interp_sub(ctx, pc, word, a, b) : a - b;
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, a, b);
        return 0;
    }
    case kSpecial + 0x24:
        set_reg(r, rd, a & b);
        return 0;
    case kSpecial + 0x25: {
        u32 v = a | b;
        set_reg(r, rd, v);
        pgxp_alu_t<kPlain>(ctx, word, v, a, b);
        return 0;
    }
    case kSpecial + 0x26:
        set_reg(r, rd, a ^ b);
        return 0;
    case kSpecial + 0x27:
        set_reg(r, rd, ~(a | b));
        return 0;
    case kSpecial + 0x2A: {
        u32 v = static_cast<i32>(a) < static_cast<i32>(b) ? 1u : 0u;
        if (ws_on_t<kPlain>()) [[unlikely]]
            v = g_ws_hooks.interp_slt(ctx, pc, word, v);
        set_reg(r, rd, v);
        return 0;
    }
    case kSpecial + 0x2B: {
        u32 v = a < b ? 1u : 0u;
        if (ws_on_t<kPlain>()) [[unlikely]]
            v = g_ws_hooks.interp_sltu(pc, word, v);
        set_reg(r, rd, v);
        return 0;
    }
    case 0x01: {
        bool taken;
        switch (rt) {
        case 0x00:
            taken = static_cast<i32>(a) < 0;
            if (ws_on_t<kPlain>()) [[unlikely]]
                taken = g_ws_hooks.interp_bltz(pc, a);
            break;
        case 0x01:
            taken = static_cast<i32>(a) >= 0;
            break;
        case 0x10:
            taken = static_cast<i32>(a) < 0;
            set_reg(r, 31, pc + 8);
            break;
        case 0x11:
            taken = static_cast<i32>(a) >= 0;
            set_reg(r, 31, pc + 8);
            break;
        default:
            return not_executable(pc, word, "REGIMM rt");
        }
        return branch<kSlot, kMayDelay>(ctx, pc, taken, pc + 4 + (sext16(word) << 2));
    }
    case 0x02:
        return branch<kSlot, kMayDelay>(ctx, pc, true, ((pc + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2));
    case 0x03:
        return call_through(op_jal, ctx, pc, word, next);
    case 0x04:
        return branch<kSlot, kMayDelay>(ctx, pc, r[rs] == r[rt], pc + 4 + (sext16(word) << 2));
    case 0x05:
        return branch<kSlot, kMayDelay>(ctx, pc, r[rs] != r[rt], pc + 4 + (sext16(word) << 2));
    case 0x06:
        return branch<kSlot, kMayDelay>(ctx, pc, static_cast<i32>(r[rs]) <= 0, pc + 4 + (sext16(word) << 2));
    case 0x07:
        return branch<kSlot, kMayDelay>(ctx, pc, static_cast<i32>(r[rs]) > 0, pc + 4 + (sext16(word) << 2));
    case 0x08:
    case 0x09: {
        u32 v = ws_on_t<kPlain>() ? g_ws_hooks.interp_addi(pc, word, a) : a + sext16(word);
        set_reg(r, rt, v);
        pgxp_alu_t<kPlain>(ctx, word, v, a, sext16(word));
        return 0;
    }
    case 0x0A: {
        u32 v = ws_on_t<kPlain>() ? g_ws_hooks.interp_slti(ctx, pc, word, a)
                                  : (static_cast<i32>(a) < static_cast<i32>(sext16(word)) ? 1u : 0u);
        set_reg(r, rt, v);
        return 0;
    }
    case 0x0B: {
        u32 v = ws_on_t<kPlain>() ? g_ws_hooks.interp_sltiu(pc, word, a) : (a < sext16(word) ? 1u : 0u);
        set_reg(r, rt, v);
        return 0;
    }
    case 0x0C:
        set_reg(r, rt, r[rs] & (word & 0xFFFF));
        return 0;
    case 0x0D: {
        u32 v = a | (word & 0xFFFF);
        set_reg(r, rt, v);
        pgxp_alu_t<kPlain>(ctx, word, v, a, word & 0xFFFF);
        return 0;
    }
    case 0x0E:
        set_reg(r, rt, r[rs] ^ (word & 0xFFFF));
        return 0;
    case 0x0F: {
        u32 v = ws_on_t<kPlain>() ? g_ws_hooks.interp_lui(pc, word) : word << 16;
        set_reg(r, rt, v);
        pgxp_alu_t<kPlain>(ctx, word, v, 0, 0);
        return 0;
    }
    case 0x10:
        return call_through(op_cop0, ctx, pc, word, next);
    case 0x12:
        return op_cop2(ctx, pc, word);
    case 0x20: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        u32 v = static_cast<u32>(static_cast<i32>(static_cast<i8>(psx_cyc_load_byte(ctx, address, rt, mask))));
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x24: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        u32 v = psx_cyc_load_byte(ctx, address, rt, mask) & 0xFF;
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x21:
    case 0x25: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        if (address & 1) [[unlikely]]
            return address_error(ctx, pc, address, kExcAdel);
        u32 h = psx_cyc_load_half(ctx, address, rt, mask) & 0xFFFF;
        u32 v = op == 0x21 ? static_cast<u32>(static_cast<i32>(static_cast<i16>(h))) : h;
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x23: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        if (address & 3) [[unlikely]]
            return address_error(ctx, pc, address, kExcAdel);
        u32 v = psx_cyc_load_word(ctx, address, rt, mask);
        if (ws_on_t<kPlain>()) [[unlikely]]
            v = g_ws_hooks.interp_lw(pc, v);
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x22: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        u32 v = psx_lwl(ctx, address, r[rt], rt, mask | (1u << rt));
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x26: {
        const u32 address = a + sext16(word);
        const u32 mask = 1u << rs;
        u32 v = psx_lwr(ctx, address, r[rt], rt, mask | (1u << rt));
        set_reg(r, rt, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_load(ctx, word, address, v);
        return 0;
    }
    case 0x28: {
        const u32 address = a + sext16(word);
        u32 v = r[rt] & 0xFF;
        g_debug_last_store_pc = pc;
        ctx->write_byte(address, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_store(ctx, word, address, v);
        return 0;
    }
    case 0x29: {
        const u32 address = a + sext16(word);
        if (address & 1) [[unlikely]]
            return address_error(ctx, pc, address, kExcAdes);
        u32 v = r[rt] & 0xFFFF;
        if (ws_on_t<kPlain>()) [[unlikely]]
            v = g_ws_hooks.interp_sh(pc, v);
        g_debug_last_store_pc = pc;
        ctx->write_half(address, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_store(ctx, word, address, v);
        return 0;
    }
    case 0x2B: {
        const u32 address = a + sext16(word);
        if (address & 3) [[unlikely]]
            return address_error(ctx, pc, address, kExcAdes);
        u32 v = r[rt];
        g_debug_last_store_pc = pc;
        ctx->write_word(address, v);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_store(ctx, word, address, v);
        return 0;
    }
    case 0x2A: {
        const u32 address = a + sext16(word);
        g_debug_last_store_pc = pc;
        psx_swl(ctx, address, r[rt]);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_store(ctx, word, address, r[rt]);
        return 0;
    }
    case 0x2E: {
        const u32 address = a + sext16(word);
        g_debug_last_store_pc = pc;
        psx_swr(ctx, address, r[rt]);
        if (pgxp_on_t<kPlain>()) [[unlikely]]
            psx_pgxp_store(ctx, word, address, r[rt]);
        return 0;
    }
    case 0x32:
        op_lwc2(ctx, word);
        return 0;
    case 0x3A:
        op_swc2(ctx, pc, word);
        return 0;
    default:
        return not_executable(pc, word, op == 0 ? "SPECIAL funct" : "primary opcode");
    }
}

// The step with widescreen or PGXP on, out of the straight path.
template <bool kSlot, bool kMayDelay>
[[gnu::noinline]] int interp_exec_modes(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return interp_exec_body<kSlot, kMayDelay, false>(ctx, pc, word, next);
}

// Both modes are settings that no instruction changes, so one test at the start of the
// step stands for the tests at each of their sites.
template <bool kSlot, bool kMayDelay>
[[gnu::always_inline]] inline int interp_exec_t(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    if ((g_ws.mode | g_pgxp_active) != 0) [[unlikely]]
        return interp_exec_modes<kSlot, kMayDelay>(ctx, pc, word, next);
    return interp_exec_body<kSlot, kMayDelay, true>(ctx, pc, word, next);
}

// The step once no pending load is in its way. kMayDelay false: the caller knows pc lies
// outside the kernel area and the ROM, where no load is delayed (the dispatcher's runs of
// entries above the kernel's 64 KiB).
template <bool kSlot, bool kMayDelay>
[[gnu::always_inline]] inline int interp_step_unpending(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    if constexpr (kMayDelay) {
        u32 op = word >> 26;
        if (op >= 0x20 && op <= 0x26 && ((word >> 16) & 31) != 0) {
            if ((pc & 0x1FFF0000) == 0 || (pc & 0x1FF80000) == kBiosRomBase)
                return call_through(exec_modelled_load, ctx, pc, word, next);
        }
    }
    return interp_exec_t<kSlot, kMayDelay>(ctx, pc, word, next);
}

template <bool kSlot, bool kMayDelay>
[[gnu::always_inline]] inline int interp_step_t(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    if (g_dirty_ram_state.ld_pend_armed) [[unlikely]]
        return call_through(exec_with_pending, ctx, pc, word, next);
    return interp_step_unpending<kSlot, kMayDelay>(ctx, pc, word, next);
}

template <bool kMayDelay>
inline int delay_slot(CPUState* ctx, u32 pc)
{
    u32 word = fetch_code_word(pc);
    u32 op = word >> 26;
    u32 funct = word & 0x3F;
    if ((op >= 1 && op <= 7) || (op == 0 && (funct == 8 || funct == 9))) [[unlikely]] {
        not_executable(pc, word, "control-transfer in delay slot");
        return 0;
    }
    const u32 outer_branch = g_interp_delay_branch_pc;
    g_interp_delay_branch_pc = pc - 4;
    g_interp_delay_exception = 0;
    // The step may copy the slot before writing it: give it a defined value.
    u32 scratch = pc + 4;
    interp_step_t<true, kMayDelay>(ctx, pc, word, &scratch);
    ++g_dirty_ram_insns_run;
    g_interp_delay_branch_pc = outer_branch;
    int raised = g_interp_delay_exception;
    g_interp_delay_exception = 0;
    return raised;
}

} // namespace interp_detail

// The instruction step without the load-delay model.
[[gnu::always_inline]] inline int interp_exec(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return interp_detail::interp_exec_t<false, true>(ctx, pc, word, next);
}

// The instruction step with the load-delay model: only kernel-area and ROM loads are
// delayed, and only while nothing is pending does the step take the direct road.
[[gnu::always_inline]] inline int interp_step(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return interp_detail::interp_step_t<false, true>(ctx, pc, word, next);
}

// The step of a loop that, after an instruction that went on in sequence, makes nothing but
// the next step, or first commits the pending load itself (the RAM-code dispatcher's kernel
// runs): a load whose delay slot has run lands at once instead of at the start of the next
// step, which would land it before anything else. The instruction after it then takes the
// direct road.
// The commonest such step, the load's delay slot itself (no LWL or LWR merging into the
// load's register), is made inline: the load aged, the step, then the landing.
[[gnu::always_inline]] inline int interp_step_landing(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    DirtyRamState& ld = g_dirty_ram_state;
    bool delay_slot_of_load = false;
    if (ld.ld_pend_armed) [[unlikely]] {
        if (ld.ld_pend_age != 0 || ((word & 0xEC000000u) == 0x88000000u && ((word >> 16) & 31) == ld.ld_pend_rt))
            return interp_detail::call_through(interp_detail::exec_with_pending_landing, ctx, pc, word, next);
        ld.ld_pend_age = 1;
        delay_slot_of_load = true;
    }
    const int result = interp_detail::interp_step_unpending<false, true>(ctx, pc, word, next);
    if (delay_slot_of_load && result == 0 && ld.ld_pend_armed && ld.ld_pend_age == 1) [[unlikely]]
        dirty_ram_ld_delay_flush(ctx->gpr);
    return result;
}

// The same for a pc known to lie above the kernel's 64 KiB in RAM.
[[gnu::always_inline]] inline int interp_step_above_kernel(CPUState* ctx, u32 pc, u32 word, u32* next)
{
    return interp_detail::interp_step_t<false, false>(ctx, pc, word, next);
}
