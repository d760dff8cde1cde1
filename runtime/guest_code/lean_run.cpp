#include "runtime/guest_code/lean_run.h"

#include "runtime/guest_code/dirty_ram_dispatch.h"

#include <algorithm>
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_bios_table.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_fiber.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/guest_code/precise_slice.h"

namespace lean_run_detail {

namespace {

// ---- The lean run ----
// Most interpreted code is register arithmetic, branches, RAM loads and stores, run while
// every mode the step looks at is in its usual state: no pending or modelled load, no
// replay, widescreen or PGXP, no exact stepping. Then the whole step of a register
// instruction with an idle scoreboard (no credit held, no load just issued, no batch open)
// is: its executed bit already set, its cache tag holding its address, one cycle that does
// not reach the service horizon, and the result. The lean run does exactly that, with the
// clock and the counters in locals; a store hands them to its handler and takes them back;
// a RAM load followed by a register instruction leaves one register's credit, held in locals
// while the instructions in the load's shadow run; any other load, and the instructions
// after it while the scoreboard is at work, run in a loop of their own that makes the
// scoreboard's steps as the general step makes them. Anything else
// (a first execution, a cache miss, the horizon, the guard, a stop, a page end, a transfer
// the boundary check or the run's exits want) goes back to the general step, before the
// instruction has changed anything, or after it with its counting and tail left to the loop.

// The scoreboard has nothing to do: no credit held, no load just issued, no batch open.
[[gnu::always_inline]] inline bool lean_scoreboard_idle(const CPUState* ctx)
{
    u16 dests;
    std::memcpy(&dests, &ctx->last_load_dest, 2);  // last_load_dest and pending_load_dest
    return (dests == (kNoLoadReg | kNoLoadReg << 8)) & (ctx->credit[kNoLoadReg] == 0) & (g_psx_cyc_batch == 0) &&
           interp_detail::credits_all_clear(ctx->credit);
}

// The lean run's state while the scoreboard is at work (after a load).
struct LeanScoreboardRun {
    u32 cur;
    u32 stop_key;
    u64 clock;
    u64 limit;
    u64 pairs_less;
    u64 insns_less_clock;
    bool loads_ok;
    // Word reads of I_STAT and I_MASK are made here (psx_bus_interrupt_reads_plain), with
    // the latency the slow path charges for them.
    bool interrupt_reads_ok;
    u32 interrupt_read_latency;
    u32 word;  // out: the instruction left to the caller
    // Out: the interrupt-register reads made, the clock at the last of them, and which words
    // from reads_base on (in) they were, one bit per word.
    u32 interrupt_reads;
    u64 interrupt_read_clock;
    u32 reads_base;
    u32 reads_at;
};

// The register instructions that need nothing but their registers (the step without
// widescreen and PGXP). False, with nothing changed, for any other word.
[[gnu::always_inline]] inline bool lean_alu(u32* r, CPUState* ctx, u32 word)
{
    const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31;
    switch (word >> 26) {
    case 0x00: {
        const u32 rd = (word >> 11) & 31;
        const u32 a = r[rs], b = r[rt];
        u32 v;
        switch (word & 0x3F) {
        case 0x00: v = b << ((word >> 6) & 31); break;
        case 0x02: v = b >> ((word >> 6) & 31); break;
        case 0x03: v = static_cast<u32>(static_cast<i32>(b) >> ((word >> 6) & 31)); break;
        case 0x04: v = b << (a & 31); break;
        case 0x06: v = b >> (a & 31); break;
        case 0x07: v = static_cast<u32>(static_cast<i32>(b) >> (a & 31)); break;
        case 0x0F: return true;  // SYNC
        case 0x11: ctx->hi = a; return true;
        case 0x13: ctx->lo = a; return true;
        case 0x20:
        case 0x21: v = a + b; break;
        case 0x22:
        case 0x23: v = a - b; break;
        case 0x24: v = a & b; break;
        case 0x25: v = a | b; break;
        case 0x26: v = a ^ b; break;
        case 0x27: v = ~(a | b); break;
        case 0x2A: v = static_cast<i32>(a) < static_cast<i32>(b) ? 1u : 0u; break;
        case 0x2B: v = a < b ? 1u : 0u; break;
        default: return false;
        }
        r[rd] = v;
        r[0] = 0;
        return true;
    }
    case 0x08:
    case 0x09: r[rt] = r[rs] + interp_detail::sext16(word); break;
    case 0x0A: r[rt] = static_cast<i32>(r[rs]) < static_cast<i32>(interp_detail::sext16(word)) ? 1u : 0u; break;
    case 0x0B: r[rt] = r[rs] < interp_detail::sext16(word) ? 1u : 0u; break;
    case 0x0C: r[rt] = r[rs] & (word & 0xFFFF); break;
    case 0x0D: r[rt] = r[rs] | (word & 0xFFFF); break;
    case 0x0E: r[rt] = r[rs] ^ (word & 0xFFFF); break;
    case 0x0F: r[rt] = word << 16; break;
    default: return false;
    }
    r[0] = 0;
    return true;
}

// Which words lean_alu runs: primary opcodes 8-15, and SPECIAL functs below.
inline constexpr u64 kLeanSpecialFuncts = (1ull << 0x00) | (1ull << 0x02) | (1ull << 0x03) | (1ull << 0x04) |
                                          (1ull << 0x06) | (1ull << 0x07) | (1ull << 0x0F) | (1ull << 0x11) |
                                          (1ull << 0x13) | (0xFFull << 0x20) | (1ull << 0x2A) | (1ull << 0x2B);

[[gnu::always_inline]] inline bool lean_alu_word(u32 word)
{
    return word >> 26 == 0 ? ((kLeanSpecialFuncts >> (word & 0x3F)) & 1) != 0 : (word >> 26) - 8u < 8u;
}

// The scoreboard step of a non-load (the step's own, with the clock in s): a credit or one
// cycle (taking the open batch with it), the role credits cleared, the last load's latency
// made live.
[[gnu::always_inline]] inline void lean_scoreboard_step(CPUState* ctx, LeanScoreboardRun& s, u32 word)
{
    u8* const credit = ctx->credit;
    auto charge = [&]() __attribute__((always_inline)) {
        const u32 batch = g_psx_cyc_batch;
        s.clock += static_cast<u64>(batch) + 1;
        if (batch != 0) {
            g_psx_cyc_batch = 0;
            g_psx_cyc_batch_limit = 0;
        }
    };
    if (interp_detail::credits_all_clear(credit)) {
        charge();
        credit[kNoLoadReg] = 0;
    } else {
        u8& live = credit[ctx->credit_reg];
        if (live > 0)
            --live;
        else
            charge();
        // The role stores of the scoreboard (no instruction here names r31).
        const u32 op = word >> 26;
        const u32 role = interp_detail::kRoles.role[op == 0 ? interp_detail::kSpecial + (word & 0x3F) : op];
        const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
        credit[(role & 1) && rs ? rs : kNoLoadReg] = 0;
        credit[(role & 2) && rt ? rt : kNoLoadReg] = 0;
        credit[(role & 4) && rd ? rd : kNoLoadReg] = 0;
        credit[kNoLoadReg] = 0;
    }
    interp_detail::take_pending_load(ctx, credit);
}

// The timing of a RAM load (the timed load helpers with the model on and their charges going
// into the batch); false, with nothing changed, when the charges must be made apart.
[[gnu::always_inline]] inline bool lean_load_timing(CPUState* ctx, const LeanScoreboardRun& s, u32 rt, u32 mask)
{
    constexpr u32 kMostCharged = 1 + kRamLoadLatency + kLoadAfterNonLoadExtra;
    const u32 batch = g_psx_cyc_batch;
    bool opens;
    if (batch == 0) {
        const u64 horizon = psx_next_service_cycle;
        if (!(horizon > s.clock && horizon - s.clock >= kBatchRoomCap))
            return false;
        opens = true;
    } else {
        if (!(static_cast<u64>(batch) + kMostCharged < g_psx_cyc_batch_limit))
            return false;
        opens = false;
    }
    u8* const credit = ctx->credit;
    u8& live = credit[ctx->credit_reg];
    const u32 issue = live == 0 ? 1u : 0u;
    live = static_cast<u8>(live - (1u - issue));
    if (mask != 0)
        credit[__builtin_ctz(mask)] = 0;
    const u32 prev = ctx->pending_load_dest;
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    u32 extra;
    if (prev == rt) {
        credit[0] = latency;
        ctx->last_load_dest = 0;
        extra = 0;
        credit[ctx->credit_reg] = 0;
    } else {
        credit[prev] = latency;
        ctx->last_load_dest = static_cast<u8>(prev);
        extra = prev == kNoLoadReg ? kLoadAfterNonLoadExtra : 0;
        credit[ctx->credit_reg | (prev & 0x1F)] = 0;
    }
    ctx->credit_reg = 0;
    ctx->pending_load_latency = static_cast<i32>(kRamLoadLatency);
    const u32 n = issue + kRamLoadLatency + extra;
    if (opens) {
        g_psx_cyc_batch_limit = kBatchRoomCap;
        g_psx_cyc_batch = n;
    } else {
        g_psx_cyc_batch = batch + n;
    }
    ctx->pending_load_dest = static_cast<u8>(rt);
    return true;
}

// A word read of I_STAT or I_MASK as the slow path makes it: the issue (a credit or a cycle),
// the hand-over, the region's latency, the batch closed by the access's sync, the quiet
// sync itself, the access counted and the register read. False, with nothing changed, when
// its charges could reach the limit (which lies before the horizon) or the devices may not
// lag: the general step then makes the read.
[[gnu::always_inline]] inline bool lean_interrupt_read(CPUState* ctx, LeanScoreboardRun& s, u32 address, u32 rt,
                                                       u32 mask, u32* value)
{
    const u32 latency = s.interrupt_read_latency;
    const u64 latest = s.clock + g_psx_cyc_batch + 1 + latency + kLoadAfterNonLoadExtra;
    if (!(latest < s.limit) || !psx_devices_quiet_sync_fits(latest))
        return false;
    u8& live = ctx->credit[ctx->credit_reg];
    const u32 issue = live == 0 ? 1u : 0u;
    live = static_cast<u8>(live - (1u - issue));
    const u32 extra = psx_cyc_load_handover(ctx, rt, mask);
    ctx->pending_load_latency = static_cast<i32>(latency);
    const u64 now = s.clock + g_psx_cyc_batch + issue + latency + extra;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    ctx->pending_load_dest = static_cast<u8>(rt);
    s.clock = now;
    psx_devices_quiet_sync_at(now);
    ++g_mmio_access_count;
    ++s.interrupt_reads;
    s.interrupt_read_clock = now;
    *value = (address & 4) != 0 ? i_mask : i_stat;
    return true;
}

// The lean run's instructions while the scoreboard is at work: register instructions, the RAM
// fast path of the loads and the word reads of the interrupt registers, one at a time, until
// the scoreboard has nothing left to do.
// 0: idle again, go on at s.cur; 1: the general step is to run s.cur; 2: the instruction at
// s.cur ran (s.word) and its counting and tail are left to the caller; 3: the branch at s.cur
// and its delay slot ran, the pc slot holds where they go, and the transfer's tail is next.
template <bool kTags>
[[gnu::always_inline]] inline int lean_scoreboard_loop(CPUState* ctx, LeanScoreboardRun& s)
{
    u32* const r = ctx->gpr;
    for (;;) {
        const u32 pc = s.cur;
        if (s.clock >= s.limit || !lean_fetched<kTags>(pc))
            return 1;
        u32 word;
        std::memcpy(&word, g_interp_ram + (pc & (kRamMask & ~3u)), 4);
        const u64 before = s.clock;
        const u32 op = word >> 26;
        const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31;
        if (op >= 0x20) {
            if (!s.loads_ok)
                return 1;
            const u32 address = r[rs] + interp_detail::sext16(word);
            const u32 mask = 1u << rs;
            u32 v;
            switch (op) {
            case 0x20:
            case 0x24:
                if (psx_plain_ram_miss(address) != 0 || !lean_load_timing(ctx, s, rt, mask & ~1u))
                    return 1;
                v = g_psx_memory.ram[address & kRamMask];
                if (op == 0x20)
                    v = static_cast<u32>(static_cast<i32>(static_cast<i8>(v)));
                break;
            case 0x21:
            case 0x25: {
                if (psx_plain_ram_miss(address, 1) != 0 || !lean_load_timing(ctx, s, rt, mask))
                    return 1;
                u16 h;
                std::memcpy(&h, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
                v = op == 0x21 ? static_cast<u32>(static_cast<i32>(static_cast<i16>(h))) : h;
                break;
            }
            case 0x23:
                if ((address & 3) != 0)
                    return 1;
                if (psx_plain_ram_miss(address) != 0) {
                    if (!s.interrupt_reads_ok || (address & kNoRamBit) != 0 ||
                        ((address & kPhysMask) | 4) != kIMaskAddress ||
                        !lean_interrupt_read(ctx, s, address, rt, mask & ~1u, &v))
                        return 1;
                    if (const u32 at = (pc - s.reads_base) >> 2; at < 32)
                        s.reads_at |= 1u << at;
                    break;
                }
                if (!lean_load_timing(ctx, s, rt, mask))
                    return 1;
                std::memcpy(&v, &g_psx_memory.ram[address & (kRamMask & ~3u)], 4);
                break;
            default:
                return 1;
            }
            r[rt] = v;
            r[0] = 0;
        } else if (lean_alu_word(word)) {
            if (s.clock + g_psx_cyc_batch >= s.limit)
                return 1;
            lean_scoreboard_step(ctx, s, word);
            lean_alu(r, ctx, word);
        } else {
            // A branch or jump whose delay slot is a register instruction: both steps, and the
            // transfer's tail is left to the lean run.
            const u32 a = r[rs], b = r[rt];
            u32 target = pc + 4 + (interp_detail::sext16(word) << 2);
            bool taken;
            switch (op) {
            case 0x00:
                if ((word & 0x3F) != 0x08 || (a & 3) != 0)
                    return 1;
                taken = true;
                target = a;
                break;
            case 0x01:
                if (rt > 1)
                    return 1;
                taken = (static_cast<i32>(a) < 0) == (rt == 0);
                break;
            case 0x02:
                taken = true;
                target = ((pc + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
                break;
            case 0x04: taken = a == b; break;
            case 0x05: taken = a != b; break;
            case 0x06: taken = static_cast<i32>(a) <= 0; break;
            case 0x07: taken = static_cast<i32>(a) > 0; break;
            default: return 1;
            }
            const u32 slot = pc + 4;
            if ((slot & kPageOffsetBits) == 0 || s.clock + g_psx_cyc_batch + 1 >= s.limit || !lean_fetched<kTags>(slot))
                return 1;
            u32 slot_word;
            std::memcpy(&slot_word, g_interp_ram + (slot & (kRamMask & ~3u)), 4);
            if (!lean_alu_word(slot_word))
                return 1;
            lean_scoreboard_step(ctx, s, word);
            lean_scoreboard_step(ctx, s, slot_word);
            lean_alu(r, ctx, slot_word);
            g_interp_delay_exception = 0;
            ctx->pc = taken ? target : pc + 8;
            // The counters as after an idle pair (two cycles for two instructions, one count).
            const u64 adjust = 2 - (s.clock - before);
            s.insns_less_clock += adjust;
            s.pairs_less += adjust;
            if (s.clock == before)
                --s.limit;
            s.word = word;
            return 3;
        }
        // The counters follow the clock again; a count that moved without the clock takes
        // one off the limit (the guard's share of it).
        const u64 adjust = 1 - (s.clock - before);
        s.insns_less_clock += adjust;
        s.pairs_less += adjust;
        if (s.clock == before)
            --s.limit;
        const u32 next = pc + 4;
        if (next == s.stop_key || (next & kPageOffsetBits) == 0) {
            s.word = word;
            return 2;
        }
        s.cur = next;
        if (lean_scoreboard_idle(ctx))
            return 0;
    }
}

// How many words from pc on (at most n, all in pc's page) have their cache tag holding their
// own pc: the fetch has nothing to do for them. Out of line, as the lean run calls it only when
// it takes in a new range of words.
[[gnu::noinline]] u32 lean_tags_held(u32 pc, u32 n)
{
    // One tag for each word of a page: a page's words have their tags side by side.
    static_assert(kIcacheWords * 4 == kPageOffsetBits + 1);
    const u32* const tags = g_psx_icache_tv + ((pc >> 2) & (kIcacheWords - 1));
    u32 i = 0;
#ifdef __SSE2__
    __m128i want = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(pc)), _mm_setr_epi32(0, 4, 8, 12));
    for (; i + 4 <= n; i += 4) {
        const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + i));
        const u32 same = static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(held, want))));
        if (same != 0xF)
            return i + static_cast<u32>(std::countr_zero(~same));
        want = _mm_add_epi32(want, _mm_set1_epi32(16));
    }
#endif
    for (; i < n; ++i) {
        if (tags[i] != pc + 4 * i)
            break;
    }
    return i;
}

// The rs, rt and rd fields of an instruction word (bits 21, 16 and 11 up, side by side).
constexpr u32 kFieldLows = 1u << 21 | 1u << 16 | 1u << 11;

// Whether one of the three fields of x is zero. A subtraction of 1 from each field borrows
// through the top bit of the lowest field of zero (the usual test for a zero byte, with fields
// of five bits): a borrow from a field above it can only come from a zero field below.
[[gnu::always_inline]] inline bool lean_fields_match(u32 x)
{
    constexpr u32 kFieldHighs = kFieldLows << 4;
    const u32 fields = x & (kFieldLows * 31);
    return ((fields - kFieldLows) & ~fields & kFieldHighs) != 0;
}

// The fields a step's register roles (bit 0 rs, bit 1 rt, bit 2 rd) leave out, all ones: they
// never match.
constexpr u32 lean_fields_unnamed(u32 roles)
{
    return ((roles & 1) != 0 ? 0 : 31u << 21) | ((roles & 2) != 0 ? 0 : 31u << 16) | ((roles & 4) != 0 ? 0 : 31u << 11);
}

// For each step index (the primary opcode, or kSpecial + the funct): 0 for a word lean_alu
// does not run, else the fields its roles leave out (lean_fields_unnamed) with bit 0 set. The
// fused load's third word is tested with one read of it.
struct LeanAluFields {
    u32 of[128];
    constexpr LeanAluFields() : of{}
    {
        for (u32 i = 0; i < 128; ++i) {
            const u32 funct = i - interp_detail::kSpecial;
            const bool lean = i >= interp_detail::kSpecial ? ((kLeanSpecialFuncts >> funct) & 1) != 0 : i - 8u < 8u;
            of[i] = lean ? lean_fields_unnamed(interp_detail::role_of(i)) | 1u : 0u;
        }
    }
};
inline constexpr LeanAluFields kLeanAluFields{};

template <bool kTags>
[[gnu::noinline]] int lean_scoreboard_run(CPUState* ctx, LeanScoreboardRun& state)
{
    // Worked on in place: a copy costs more at every call than the reloads the credit stores
    // (bytes, which may alias anything) force on the counters.
    return lean_scoreboard_loop<kTags>(ctx, state);
}

// ---- The kept loop ----
// A poll or a delay loop runs the same few instructions pass after pass: a body of register
// instructions and loads, ending in the branch back to its first word. When a pass starts
// with the scoreboard and the batch as the pass before started, takes the same path and
// stays clear of every limit the lean run compares with, it charges what the pass before
// charged and leaves the scoreboard as it found it: the timing of every instruction is a
// function of that state and of the path alone. So once one pass has been run instruction by
// instruction from such a state and found to end in it again, further passes run each
// instruction's effect alone (every word fetched and decoded afresh) and add the measured
// pass's cycles and counts. A pass whose loads read elsewhere than the measured pass's (RAM
// against an interrupt register, or a misaligned address) is put back as it was and run the
// long way. Nothing else can happen inside such a pass: it stores nothing, meets no event
// (they lie beyond the limit) and leaves the lean run nowhere.
inline constexpr u32 kKeptMaxWords = 32;  // the body with its branch and delay slot
// The most any check of a lean instruction looks ahead of the clock (a load's charges, the
// batch's room): a kept pass ends at least this far short of the limit and of the batch's
// room.
inline constexpr u64 kKeptMargin = 16;

struct KeptLoop {
    // What the measured pass found, fixed while the loop is kept.
    u32 head;      // the body's first word
    u32 branch;    // its branch (the delay slot follows)
    bool busy;     // the branch ran with the scoreboard at work (its tail is the busy one)
    u32 written;   // the general registers the body writes (r0 left out)
    u32 reads_at;  // which body words read an interrupt register, one bit per word from head
    u32 reads;     // how many do
    u64 read_offset;  // the clock of the pass's last such read, from the pass's start
    u64 d_clock, d_insns_less_clock, d_pairs_less, d_limit;
    u64 batch_below;
    // The run's counters (see lean_run), in and out.
    u64 clock, insns_less_clock, pairs_less, limit, exits;
    // Out: the passes run, where the last pass's branch went, and the clock of the last read
    // made (valid when read_made).
    u64 passes;
    u32 dest;
    bool read_made;
    u64 read_clock;
    bool repeated;  // the last pass left every register it writes as it found it
};

// Whether the words from head to branch, with the delay slot after it, are a body kept passes
// can run: register instructions that write no HI or LO, the loads of the lean run, one
// branch or jump of the lean run at the end with a register instruction in its slot. The
// registers they write go to *written.
[[gnu::noinline]] bool kept_body_fits(const u8* page, u32 head, u32 branch, u32* written)
{
    u32 mask = 0;
    auto alu_ok = [&](u32 w) {
        const u32 funct = w & 0x3F;
        if (!lean_alu_word(w) || (w >> 26 == 0 && (funct == 0x11 || funct == 0x13)))
            return false;
        mask |= 1u << (w >> 26 == 0 ? (w >> 11) & 31 : (w >> 16) & 31);
        return true;
    };
    auto word_at = [&](u32 pc) {
        u32 w;
        std::memcpy(&w, page + (pc & (kPageOffsetBits & ~3u)), 4);
        return w;
    };
    for (u32 pc = head; pc != branch; pc += 4) {
        const u32 w = word_at(pc);
        const u32 op = w >> 26;
        if (op == 0x20 || op == 0x21 || op == 0x23 || op == 0x24 || op == 0x25)
            mask |= 1u << ((w >> 16) & 31);
        else if (!alu_ok(w))
            return false;
    }
    const u32 b = word_at(branch);
    const u32 op = b >> 26;
    const bool branch_ok = op == 0x02 || (op >= 0x04 && op <= 0x07) || (op == 0x01 && ((b >> 16) & 31) <= 1) ||
                           (op == 0x00 && (b & 0x3F) == 0x08);
    if (!branch_ok || !alu_ok(word_at(branch + 4)))
        return false;
    *written = mask & ~1u;
    return true;
}

// The register instructions of the lean run, as (name, effect on w). Each reads and writes
// only general registers (and HI/LO for MTHI/MTLO) and follows the step without widescreen
// and PGXP: r0 is put back to 0 after every register write.
// A handler knows its own opcode (kIndex_, its dispatch index), so the rs field needs no mask:
// the opcode above it is taken out of the index (nothing for SPECIAL, whose opcode is 0).
// The rd field is the top of the low half.
#define LEAN_RS_OF(w, index) r[static_cast<i64>((w) >> 21) - ((index) >= interp_detail::kSpecial ? 0 : i64{index} << 5)]
#define LEAN_RS(w) LEAN_RS_OF(w, kIndex_)
#define LEAN_RS_ANY(w) r[((w) >> 21) & 31]
#define LEAN_RT(w) r[((w) >> 16) & 31]
#define LEAN_SA(w) (((w) >> 6) & 31)
#define LEAN_SIMM(w) interp_detail::sext16(w)
#define LEAN_RD_SET(w, v)                \
    do {                                 \
        const u32 value_ = (v);          \
        r[((w) & 0xFFFF) >> 11] = value_; \
        r[0] = 0;                        \
    } while (0)
#define LEAN_RT_SET(w, v)            \
    do {                             \
        const u32 value_ = (v);      \
        r[((w) >> 16) & 31] = value_; \
        r[0] = 0;                    \
    } while (0)
// The second field is the step's dispatch index, whose register roles the scoreboard uses.
#define LEAN_SP(funct) (interp_detail::kSpecial + (funct))
#define LEAN_ALU_OPS(X)                                                                                        \
    X(sll, LEAN_SP(0x00), LEAN_RD_SET(w, LEAN_RT(w) << LEAN_SA(w)))                                            \
    X(srl, LEAN_SP(0x02), LEAN_RD_SET(w, LEAN_RT(w) >> LEAN_SA(w)))                                            \
    X(sra, LEAN_SP(0x03), LEAN_RD_SET(w, static_cast<u32>(static_cast<i32>(LEAN_RT(w)) >> LEAN_SA(w))))        \
    X(sllv, LEAN_SP(0x04), LEAN_RD_SET(w, LEAN_RT(w) << (LEAN_RS(w) & 31)))                                    \
    X(srlv, LEAN_SP(0x06), LEAN_RD_SET(w, LEAN_RT(w) >> (LEAN_RS(w) & 31)))                                    \
    X(srav, LEAN_SP(0x07), LEAN_RD_SET(w, static_cast<u32>(static_cast<i32>(LEAN_RT(w)) >> (LEAN_RS(w) & 31)))) \
    X(sync, LEAN_SP(0x0F), (void)w)                                                                            \
    X(mthi, LEAN_SP(0x11), ctx->hi = LEAN_RS(w))                                                               \
    X(mtlo, LEAN_SP(0x13), ctx->lo = LEAN_RS(w))                                                               \
    X(addu, LEAN_SP(0x21), LEAN_RD_SET(w, LEAN_RS(w) + LEAN_RT(w)))                                            \
    X(subu, LEAN_SP(0x23), LEAN_RD_SET(w, LEAN_RS(w) - LEAN_RT(w)))                                            \
    X(and, LEAN_SP(0x24), LEAN_RD_SET(w, LEAN_RS(w) & LEAN_RT(w)))                                             \
    X(or, LEAN_SP(0x25), LEAN_RD_SET(w, LEAN_RS(w) | LEAN_RT(w)))                                              \
    X(xor, LEAN_SP(0x26), LEAN_RD_SET(w, LEAN_RS(w) ^ LEAN_RT(w)))                                             \
    X(nor, LEAN_SP(0x27), LEAN_RD_SET(w, ~(LEAN_RS(w) | LEAN_RT(w))))                                          \
    X(slt, LEAN_SP(0x2A), LEAN_RD_SET(w, static_cast<i32>(LEAN_RS(w)) < static_cast<i32>(LEAN_RT(w)) ? 1u : 0u)) \
    X(sltu, LEAN_SP(0x2B), LEAN_RD_SET(w, LEAN_RS(w) < LEAN_RT(w) ? 1u : 0u))                                  \
    X(addi, 0x08, LEAN_RT_SET(w, LEAN_RS(w) + LEAN_SIMM(w)))                                                   \
    X(addiu, 0x09, LEAN_RT_SET(w, LEAN_RS(w) + LEAN_SIMM(w)))                                                  \
    X(slti, 0x0A, LEAN_RT_SET(w, static_cast<i32>(LEAN_RS(w)) < static_cast<i32>(LEAN_SIMM(w)) ? 1u : 0u))     \
    X(sltiu, 0x0B, LEAN_RT_SET(w, LEAN_RS(w) < LEAN_SIMM(w) ? 1u : 0u))                                        \
    X(andi, 0x0C, LEAN_RT_SET(w, LEAN_RS(w) & ((w) & 0xFFFF)))                                                 \
    X(ori, 0x0D, LEAN_RT_SET(w, LEAN_RS(w) | ((w) & 0xFFFF)))                                                  \
    X(xori, 0x0E, LEAN_RT_SET(w, LEAN_RS(w) ^ ((w) & 0xFFFF)))                                                 \
    X(lui, 0x0F, LEAN_RT_SET(w, (w) << 16))

// The lean run's dispatch tables with both levels in one, indexed by funct << 6 | opcode
// (the word turned left by 6): one lookup for a SPECIAL instruction too.
struct LeanFlatTables {
    const void* table[2][4096];
    LeanFlatTables(const void* const* main, const void* const* special, const void* const* main_b,
                   const void* const* special_b)
    {
        for (u32 i = 0; i < 4096; ++i) {
            const u32 op = i & 63, funct = i >> 6;
            table[0][i] = op == 0 ? special[funct] : main[op];
            table[1][i] = op == 0 ? special_b[funct] : main_b[op];
        }
    }
};

// The first j >= 1 for which c + j * step is a multiple of 4096 (the debug server's turn at a
// transfer), or 0 when there is none: j * step = -c modulo 4096, solved by the inverse of
// step's odd part modulo what its powers of two leave.
constexpr u64 kept_first_multiple_of_4096(u64 c, u64 step)
{
    const u64 need = (0 - c) & 4095;
    step &= 4095;
    if (step == 0)
        return need == 0 ? 1 : 0;
    const int twos = std::countr_zero(step);
    if ((need & ((u64{1} << twos) - 1)) != 0)
        return 0;
    const u64 modulus = u64{4096} >> twos, odd = step >> twos;
    u64 inverse = odd;  // right in its low 3 bits; each step doubles that
    for (int i = 0; i < 4; ++i)
        inverse *= 2 - odd * inverse;
    const u64 j = ((need >> twos) * inverse) & (modulus - 1);
    return j == 0 ? modulus : j;
}
static_assert(kept_first_multiple_of_4096(4095, 1) == 1 && kept_first_multiple_of_4096(0, 4) == 1024 &&
              kept_first_multiple_of_4096(4, 4) == 1023 && kept_first_multiple_of_4096(1, 2) == 0 &&
              kept_first_multiple_of_4096(5, 3) == 2729 && kept_first_multiple_of_4096(8, 4096) == 0 &&
              kept_first_multiple_of_4096(4096, 8192) == 1);

// Kept passes from the loop's head, the last transfer's tail made: each pass that fits runs,
// and while its branch goes back to the head and its tail would take the quick path that goes
// on there (no debug-server turn, no upkeep of the interrupt check), the tail is made here too.
// A pass that leaves every register it writes as it found it (a poll that finds nothing yet)
// is repeated by every pass after it, since nothing it reads can change before the limit:
// those passes are only counted. 0: stopped at the head, the last tail made (the pass that did
// not fit or read elsewhere is left to the lean run, with nothing of it done); 1: stopped at
// the tail of the last pass, not made yet (loop.dest holds where its branch went).
[[gnu::noinline, gnu::hot]] int kept_passes(CPUState* ctx, const u8* page, KeptLoop& loop)
{
    static const void* const kMain[64] = {
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&k_addi, &&k_addiu, &&k_slti, &&k_sltiu, &&k_andi, &&k_ori, &&k_xori, &&k_lui,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&k_lb, &&k_lh, &&undo, &&k_lw, &&k_lbu, &&k_lhu, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
    };
    static const void* const kSpecial[64] = {
        &&k_sll, &&undo, &&k_srl, &&k_sra, &&k_sllv, &&undo, &&k_srlv, &&k_srav,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&k_sync,
        // (a kept body moves nothing to HI or LO: kept_body_fits)
        &&undo, &&k_mthi, &&undo, &&k_mtlo, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&k_addu, &&k_addu, &&k_subu, &&k_subu, &&k_and, &&k_or, &&k_xor, &&k_nor,
        &&undo, &&undo, &&k_slt, &&k_sltu, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
        &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo, &&undo,
    };
    static const LeanFlatTables flat(kMain, kSpecial, kMain, kSpecial);
    const void* const* const table = flat.table[0];

    // Everything in locals: the passes' register stores may alias anything in memory.
    u32* const r = ctx->gpr;
    const u8* const words = page + (loop.head & (kPageOffsetBits & ~3u));
    const u8* const branch_at = words + (loop.branch - loop.head);
    const u32 head = loop.head, branch = loop.branch, written = loop.written, reads_at = loop.reads_at;
    const u32 reads = loop.reads;
    const u64 d_clock = loop.d_clock, d_ilc = loop.d_insns_less_clock, d_pl = loop.d_pairs_less;
    const u64 d_limit = loop.d_limit, read_offset = loop.read_offset;
    // Each pass must end short of both: the limit (which moves with the pass) and the batch's
    // room.
    const u64 end_below = loop.batch_below - kKeptMargin;
    u64 clock = loop.clock, ilc = loop.insns_less_clock, pl = loop.pairs_less, limit = loop.limit;
    u64 exits = loop.exits, passes = 0, read_clock = 0;
    int at_tail = 0;
    bool repeating = false;
    u32 saved[32];
    u32 w = 0, dest = 0;
    const u8* at;
    // Where the word stream stops (the branch, then the end of its slot) and what comes then.
    const u8* stop;
    const void* after;
    auto word_at = [](const u8* where) __attribute__((always_inline)) {
        u32 v;
        std::memcpy(&v, where, 4);
        return v;
    };
#define KEPT_DISPATCH()                               \
    do {                                              \
        if (at == stop)                               \
            goto* after;                              \
        w = word_at(at);                              \
        goto* table[std::rotl(w, 6) & 0xFFF];         \
    } while (0)
#define KEPT_OP(name, index, effect)                   \
    k_##name : {                                      \
        [[maybe_unused]] constexpr u32 kIndex_ = index; \
        effect;                                       \
    }                                                 \
    at += 4;                                          \
    KEPT_DISPATCH();
// A load: the measured pass's kind of read (RAM, or an interrupt register for the words
// reads_at names), else the pass is not the measured one.
#define KEPT_LOAD(name, index, kind_ok, read)                                        \
    k_##name : {                                                                     \
        const u32 address = LEAN_RS_OF(w, index) + LEAN_SIMM(w);                     \
        u32 v;                                                                       \
        if ((reads_at >> ((at - words) >> 2)) & 1) [[unlikely]] {                    \
            if ((index) != 0x23 || (address & kNoRamBit) != 0 || (address & 3) != 0 || \
                ((address & kPhysMask) | 4) != kIMaskAddress)                           \
                goto undo;                                                           \
            v = (address & 4) != 0 ? i_mask : i_stat;                                \
        } else {                                                                     \
            if (!(kind_ok))                                                          \
                goto undo;                                                           \
            read;                                                                    \
        }                                                                            \
        LEAN_RT_SET(w, v);                                                           \
    }                                                                                \
    at += 4;                                                                         \
    KEPT_DISPATCH();

    for (;;) {
        const u64 end = clock + d_clock;
        if (end + kKeptMargin >= limit + d_limit || end >= end_below)
            break;
        {
            for (u32 m = written; m != 0; m &= m - 1)
                saved[std::countr_zero(m)] = r[std::countr_zero(m)];
            at = words;
            stop = branch_at;
            after = &&at_branch;
            KEPT_DISPATCH();
            LEAN_ALU_OPS(KEPT_OP)
            KEPT_LOAD(lb, 0x20, psx_plain_ram_miss(address) == 0,
                      v = static_cast<u32>(static_cast<i32>(static_cast<i8>(g_psx_memory.ram[address & kRamMask]))))
            KEPT_LOAD(lbu, 0x24, psx_plain_ram_miss(address) == 0,
                      v = g_psx_memory.ram[address & kRamMask])
            KEPT_LOAD(lh, 0x21, psx_plain_ram_miss(address, 1) == 0, {
                u16 h;
                std::memcpy(&h, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
                v = static_cast<u32>(static_cast<i32>(static_cast<i16>(h)));
            })
            KEPT_LOAD(lhu, 0x25, psx_plain_ram_miss(address, 1) == 0, {
                u16 h;
                std::memcpy(&h, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
                v = h;
            })
            KEPT_LOAD(lw, 0x23, psx_plain_ram_miss(address, 3) == 0,
                      std::memcpy(&v, &g_psx_memory.ram[address & (kRamMask & ~3u)], 4))
        at_branch: {
            // The branch reads its registers before its delay slot runs.
            const u32 b = word_at(branch_at);
            const u32 a = r[(b >> 21) & 31], c = r[(b >> 16) & 31];
            const u32 taken_to = branch + 4 + (interp_detail::sext16(b) << 2);
            const u32 not_taken = branch + 8;
            switch (b >> 26) {
            case 0x00:
                dest = a;
                if (dest & 3)
                    goto undo;
                break;
            case 0x01: dest = (static_cast<i32>(a) < 0) == (((b >> 16) & 31) == 0) ? taken_to : not_taken; break;
            case 0x02: dest = ((branch + 4) & 0xF0000000u) | ((b & 0x03FFFFFFu) << 2); break;
            case 0x04: dest = a == c ? taken_to : not_taken; break;
            case 0x05: dest = a != c ? taken_to : not_taken; break;
            case 0x06: dest = static_cast<i32>(a) <= 0 ? taken_to : not_taken; break;
            default: dest = static_cast<i32>(a) > 0 ? taken_to : not_taken; break;
            }
            at = branch_at + 4;
            stop = branch_at + 8;
            after = &&passed;
            KEPT_DISPATCH();
        }
        undo:
            for (u32 m = written; m != 0; m &= m - 1)
                r[std::countr_zero(m)] = saved[std::countr_zero(m)];
            break;
        passed: {
            u32 moved = 0;
            for (u32 m = written; m != 0; m &= m - 1)
                moved |= r[std::countr_zero(m)] ^ saved[std::countr_zero(m)];
            repeating = moved == 0 && dest == head;
        }
        }
        read_clock = clock + read_offset;
        ++passes;
        clock = end;
        ilc += d_ilc;
        pl += d_pl;
        limit += d_limit;
        if (dest != head || ((clock + pl) & 4095) == 0 || ((exits + 1) & (kIrqPollInterval - 1)) == 0) {
            loop.dest = dest;
            at_tail = 1;
            break;
        }
        --pl;
        ++exits;
        if (repeating)
            goto repeat;
    }
    goto done;
repeat: {
    // Every pass from here on is the last one again: how many more fit, and which of them
    // has a tail that stops (a debug-server turn or the check's upkeep), is arithmetic.
    u64 fit = 0;
    if (limit > clock + kKeptMargin)
        fit = (limit - clock - kKeptMargin - 1) / (d_clock - d_limit);  // d_limit is never above 0
    fit = end_below > clock ? std::min(fit, (end_below - clock - 1) / d_clock) : 0;
    const u64 to_upkeep = kIrqPollInterval - (exits & (kIrqPollInterval - 1));
    // The count + 1 at the tail of the j-th pass is clock + pl + 1 + j * (d_clock + d_pl - 1).
    const u64 to_turn = kept_first_multiple_of_4096(clock + pl + 1, d_clock + d_pl - 1);
    u64 stops = 0;
    if (to_turn != 0 && to_turn <= fit)
        stops = to_turn;
    if (to_upkeep <= fit && (stops == 0 || to_upkeep < stops))
        stops = to_upkeep;
    const u64 n = stops != 0 ? stops : fit;
    if (n != 0) {
        read_clock = clock + (n - 1) * d_clock + read_offset;
        passes += n;
        clock += n * d_clock;
        ilc += n * d_ilc;
        limit += n * d_limit;
        if (stops != 0) {
            pl += n * d_pl - (n - 1);
            exits += n - 1;
            loop.dest = head;
            at_tail = 1;
        } else {
            pl += n * d_pl - n;
            exits += n;
        }
    }
}
done:
#undef KEPT_DISPATCH
#undef KEPT_OP
#undef KEPT_LOAD
    if (!at_tail)
        g_dirty_ram_state.last_dirty_irq_pump_insns = clock + ilc;
    if (reads != 0 && passes != 0) {
        g_mmio_access_count += reads * passes;
        loop.read_made = true;
        loop.read_clock = read_clock;
    }
    loop.passes = passes;
    loop.repeated = repeating;
    loop.clock = clock;
    loop.insns_less_clock = ilc;
    loop.pairs_less = pl;
    loop.limit = limit;
    loop.exits = exits;
    return at_tail;
}

// ---- Counted passes ----
// A loop whose passes move their counters by the same steps every pass (a time-out counted
// in a register or a stack slot, a pointer nothing reads through) leaves, after n passes that
// go the way the last one went, each counter n steps on and everything else as one pass
// leaves it (pass_steps.h, which reads that from the words and says for how many passes it
// holds). A pass is measured as the kept loop measures one, branches inside it included,
// from the tail of a transfer back to its head to the tail of the next transfer there: its
// cycles and counts, and each transfer's place in it. When it began and ended in the same
// state of the scoreboard and the batch, clear of the limits, and went the way the words say
// the next pass goes, the passes after it are counted: as many as go that way and fit before
// the limit, the batch's room, the debug server's next turn at a transfer and the check's
// next upkeep, each with every transfer tail the quick one. The pass after them is run (it
// may be the one that leaves, or the one that owes the turn).

// A kept loop's head whose kept passes moved their registers (odd: none): its next measured
// pass is counted if it can be, in this run and later ones.
u32 s_lean_count_first = 1;

// Heads whose words counting cannot follow, kept across runs (code that calls out re-enters
// the lean run often, and would read its loops again each time): the head, its word then,
// and how many more times the refusal stands before the head is read again (its next passes
// may go another way). A changed word at the head forgets it.
struct RefusedHead {
    u32 head, word;
    u32 left;
};
constexpr u32 kRefusedHeads = 64;
constexpr u32 kRefusalStands = 64;
RefusedHead s_refused_heads[kRefusedHeads];

RefusedHead& refused_slot(u32 head)
{
    return s_refused_heads[(head >> 2) & (kRefusedHeads - 1)];
}

u32 head_word(u32 head)
{
    u32 w;
    std::memcpy(&w, g_psx_memory.ram + (head & kRamMask & ~3u), 4);
    return w;
}

bool count_refused_before(u32 head)
{
    RefusedHead& r = refused_slot(head);
    if (r.head != head || r.left == 0 || r.word != head_word(head))
        return false;
    --r.left;
    return true;
}

// A loop the lean run goes round while the dispatches' wait passes have the bus watch a pass
// (one from a dispatch that spans this loop, which is no wait pass): every store of the loop
// leaves the plain path then, and none of its passes can be measured. After a few of its
// passes have come round so, that watch is given up, as the loops of translated routines
// give it up (wait_passes.h).
constexpr u32 kWatchedLoopPasses = 16;
u32 s_watched_loop_head = 0;
u32 s_watched_loop_passes = 0;

[[gnu::noinline, gnu::cold]] void loop_under_watch(u32 head)
{
    if (head != s_watched_loop_head) {
        s_watched_loop_head = head;
        s_watched_loop_passes = 0;
    }
    if (++s_watched_loop_passes >= kWatchedLoopPasses) {
        s_watched_loop_passes = 0;
        psx_wait_pass_stand_down();
    }
}

// The longest pass the lean run measures for counting, and its most transfers: the loops it
// meets are short, and a longer pass is one the words read (pass_steps.h) may follow for
// other callers.
constexpr u32 kLeanPassMostInsns = 64;
constexpr u32 kLeanPassMostTransfers = 8;

struct CountedLoop {
    // The lean run's heads the kept loop and counting refused (odd: none), and the passes of
    // miss_head that could not be counted: a head is refused after a few.
    u32 kept_refused, count_refused, miss_head, misses;
    void miss(u32 head)
    {
        if (head != miss_head) {
            miss_head = head;
            misses = 0;
        }
        if (++misses >= 3)
            count_refused = head;
    }
    PassSteps plan;
    // The measured pass's transfers before the closing one: where each went, and the run's
    // clock + pairs_less at its tail (before the tail's own step), from that at the head.
    u32 tails;
    u32 dest[kLeanPassMostTransfers];
    u64 tail_at[kLeanPassMostTransfers];
    // The measured pass up to its closing tail.
    u64 d_clock, d_insns_less_clock, d_pairs_less, d_limit, closing_at;
    u32 reads;
    u64 read_offset;
    u64 batch_below;
};

// Whether the passes after the measured one (of `insns` instructions, the run's registers in
// ctx) go its way, and what they move.
[[gnu::noinline]] bool counted_plan(CPUState* ctx, u32 head, u64 insns, CountedLoop& c)
{
    const PassVerdict verdict = psx_pass_steps_read(head, ctx->gpr, &c.plan);
    if (verdict == PassVerdict::kNever) {
        c.count_refused = head;
        refused_slot(head) = {head, head_word(head), kRefusalStands};
    }
    if (verdict != PassVerdict::kCounts) {
        c.miss(head);
        return false;
    }
    // The next pass goes another way than the measured one: a miss too (a loop whose passes
    // go ways the data decide is refused after a few).
    const PassSteps& p = c.plan;
    if (p.insns == insns && p.transfers == c.tails + 1 && p.dest[c.tails] == head &&
        std::equal(c.dest, c.dest + c.tails, p.dest) && p.interrupt_reads == c.reads)
        return true;
    c.miss(head);
    return false;
}

// A pass measured: its instructions and what it moved of the run's counters up to its
// closing tail (the clock at its last interrupt-register read from its start), and those reads.
struct MeasuredPass {
    u64 insns, d_clock, d_insns_less_clock, d_pairs_less, d_limit, read_offset;
    u32 reads;
};

// How many passes of d_clock cycles from clock end short of the limit (which moves by d_limit
// a pass, never up) and of the batch's room, as the measured one did.
[[gnu::always_inline]] inline u64 counted_room(u64 clock, u64 limit, u64 d_clock, u64 d_limit, u64 batch_below)
{
    const u64 end_below = batch_below - kKeptMargin;
    if (limit <= clock + kKeptMargin || end_below <= clock)
        return 0;
    return std::min((limit - clock - kKeptMargin - 1) / (d_clock - d_limit), (end_below - clock - 1) / d_clock);
}

// At a measured pass's end (the run's clock and limit there): whether the passes after it are
// to be counted, with c set up for counted_passes. A head neither the kept loop (not one
// straight body) nor counting can take, or counting not now, is noted in c's refusals. A pass
// whose timing did not repeat is a miss. (Nothing is tried when no pass after the measured
// one would fit: the run is about to end.)
[[gnu::noinline]] bool counted_takes(CPUState* ctx, u32 head, bool kept_body, bool timing_repeats, u64 clock, u64 limit,
                                     u64 batch_below, const MeasuredPass& m, CountedLoop& c)
{
    if (!kept_body)
        c.kept_refused = head;
    if (!g_wait_passes_enabled || count_refused_before(head))
        c.count_refused = head;
    if (head == c.count_refused)
        return false;
    if (!timing_repeats) {
        c.miss(head);
        return false;
    }
    if (counted_room(clock, limit, m.d_clock, m.d_limit, batch_below) == 0)
        return false;
    c.reads = m.reads;
    if (!counted_plan(ctx, head, m.insns, c))
        return false;
    c.d_clock = m.d_clock;
    c.d_insns_less_clock = m.d_insns_less_clock;
    c.d_pairs_less = m.d_pairs_less;
    c.d_limit = m.d_limit;
    c.closing_at = m.d_clock + m.d_pairs_less;
    c.read_offset = m.read_offset;
    c.batch_below = batch_below;
    return true;
}

// The run's counters at the head, after the closing tail of the measured pass or of a counted
// one; out, after the passes counted.
struct CountedRun {
    u64 clock, insns_less_clock, pairs_less, limit, exits;
    u64 passes;
};

[[gnu::noinline]] void counted_passes(CPUState* ctx, const CountedLoop& c, CountedRun& run)
{
    run.passes = 0;
    const u64 clock = run.clock, pl = run.pairs_less, limit = run.limit;
    const u64 d_clock = c.d_clock, d_limit = c.d_limit;
    u64 n = std::min(c.plan.same, counted_room(clock, limit, d_clock, d_limit, c.batch_below));
    // No tail of a counted pass may be one that owes the check's upkeep or the debug server's
    // turn: tail j of pass k (from 0) comes with clock + pairs_less at head + k * per_pass +
    // its place in the pass.
    const u32 tails = c.tails + 1;
    const u64 to_upkeep = (kIrqPollInterval - 1) - (run.exits & (kIrqPollInterval - 1));
    n = std::min<u64>(n, to_upkeep / tails);
    const u64 per_pass = c.closing_at - 1;
    for (u32 j = 0; j < tails; ++j) {
        const u64 at = j < c.tails ? c.tail_at[j] : c.closing_at;
        const u64 turn = kept_first_multiple_of_4096(clock + pl + at - per_pass, per_pass);
        if (turn != 0)
            n = std::min(n, turn - 1);
    }
    if (n == 0)
        return;
    if (n == c.plan.same)
        ++g_dirty_ram_counts_to_exit;
    psx_pass_steps_make(c.plan, n, ctx->gpr);
    g_guest_store_count += n * c.plan.stores;
    if (c.reads != 0) {
        g_mmio_access_count += n * c.reads;
        psx_devices_quiet_sync_at(clock + (n - 1) * d_clock + c.read_offset);
    }
    run.clock = clock + n * d_clock;
    run.insns_less_clock += n * c.d_insns_less_clock;
    run.pairs_less = pl + n * (c.d_pairs_less - 1);
    run.limit = limit + n * d_limit;
    run.exits += n * tails;
    run.passes = n;
    g_dirty_ram_counted_passes += n;
}

} // namespace

// Returns 1 when the instruction at run.cur ran and its counting and tail are left to the
// caller (run.word, run.next, run.transfer as the step gives them); 0 when the general step
// is to run run.cur. Every instruction before it ran whole, tail included.
//
// Every instruction the lean run completes adds one cycle and one executed instruction (a
// branch and its delay slot two of each), so the clock stands for the instruction counters
// too, and one limit on it covers both the service horizon and the instruction guard: the
// run's count grows no faster than the clock. Each instruction is dispatched through a
// table of its own handlers, and each handler ends with the next instruction's fetch.
// Without cross-jumping each handler keeps its own copy of the dispatch tail and so its own
// indirect jump, which the branch predictor can learn per handler; merged, GCC leaves about a
// dozen jumps shared by every handler. Same instructions, noticeably less time. (Clang has
// no per-function optimisation switches; its build, the fuzz targets', does without.)
#if defined(__clang__)
#define LEAN_RUN_NO_CROSSJUMPING
#else
#define LEAN_RUN_NO_CROSSJUMPING [[gnu::optimize("no-crossjumping")]]
#endif
template <bool kTags>
[[gnu::noinline, gnu::hot]] LEAN_RUN_NO_CROSSJUMPING int lean_run(CPUState* ctx, LeanRun& run)
{
    static const void* const kMain[64] = {
        &&m_special, &&m_regimm, &&m_j, &&none, &&m_beq, &&m_bne, &&m_blez, &&m_bgtz,
        &&m_addi, &&m_addiu, &&m_slti, &&m_sltiu, &&m_andi, &&m_ori, &&m_xori, &&m_lui,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&m_load, &&m_load, &&none, &&m_load, &&m_load, &&m_load, &&none, &&none,
        &&m_sb, &&m_sh, &&none, &&m_sw, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
    };
    static const void* const kSpecial[64] = {
        &&m_sll, &&none, &&m_srl, &&m_sra, &&m_sllv, &&none, &&m_srlv, &&m_srav,
        &&m_jr, &&none, &&none, &&none, &&none, &&none, &&none, &&m_sync,
        &&m_mfhi, &&m_mthi, &&m_mflo, &&m_mtlo, &&none, &&none, &&none, &&none,
        &&m_mult, &&m_multu, &&none, &&none, &&none, &&none, &&none, &&none,
        &&m_addu, &&m_addu, &&m_subu, &&m_subu, &&m_and, &&m_or, &&m_xor, &&m_nor,
        &&none, &&none, &&m_slt, &&m_sltu, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
    };
    static const void* const kSlot[64] = {
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&s_addi, &&s_addiu, &&s_slti, &&s_sltiu, &&s_andi, &&s_ori, &&s_xori, &&s_lui,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
    };
    static const void* const kSlotSpecial[64] = {
        &&s_sll, &&none, &&s_srl, &&s_sra, &&s_sllv, &&none, &&s_srlv, &&s_srav,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&s_sync,
        &&none, &&s_mthi, &&none, &&s_mtlo, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&s_addu, &&s_addu, &&s_subu, &&s_subu, &&s_and, &&s_or, &&s_xor, &&s_nor,
        &&none, &&none, &&s_slt, &&s_sltu, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
        &&none, &&none, &&none, &&none, &&none, &&none, &&none, &&none,
    };

    // The same while one register holds the credit of the load before (below).
    static const void* const kMainB[64] = {
        &&mb_special, &&mb_regimm, &&mb_j, &&b_none, &&mb_beq, &&mb_bne, &&mb_blez, &&mb_bgtz,
        &&mb_addi, &&mb_addiu, &&mb_slti, &&mb_sltiu, &&mb_andi, &&mb_ori, &&mb_xori, &&mb_lui,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_scoreboard, &&b_scoreboard, &&b_none, &&b_scoreboard, &&b_scoreboard, &&b_scoreboard, &&b_none, &&b_none,
        &&mb_sb, &&mb_sh, &&b_none, &&mb_sw, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
    };
    static const void* const kSpecialB[64] = {
        &&mb_sll, &&b_none, &&mb_srl, &&mb_sra, &&mb_sllv, &&b_none, &&mb_srlv, &&mb_srav,
        &&mb_jr, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&mb_sync,
        &&b_none, &&mb_mthi, &&b_none, &&mb_mtlo, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&mb_addu, &&mb_addu, &&mb_subu, &&mb_subu, &&mb_and, &&mb_or, &&mb_xor, &&mb_nor,
        &&b_none, &&b_none, &&mb_slt, &&mb_sltu, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
    };
    static const void* const kSlotB[64] = {
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&sb_addi, &&sb_addiu, &&sb_slti, &&sb_sltiu, &&sb_andi, &&sb_ori, &&sb_xori, &&sb_lui,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
    };
    static const void* const kSlotSpecialB[64] = {
        &&sb_sll, &&b_none, &&sb_srl, &&sb_sra, &&sb_sllv, &&b_none, &&sb_srlv, &&sb_srav,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&sb_sync,
        &&b_none, &&sb_mthi, &&b_none, &&sb_mtlo, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&sb_addu, &&sb_addu, &&sb_subu, &&sb_subu, &&sb_and, &&sb_or, &&sb_xor, &&sb_nor,
        &&b_none, &&b_none, &&sb_slt, &&sb_sltu, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
        &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none, &&b_none,
    };

    // One table for both levels, made once from the tables above.
    static const LeanFlatTables flat(kMain, kSpecial, kMainB, kSpecialB);
    // The delay slots' own, apart (one base register serves the step tables).
    static const LeanFlatTables flat_slot(kSlot, kSlotSpecial, kSlotB, kSlotSpecialB);
    const void* const* const idle_table = flat.table[0];
    const void* const* const shadow_table = flat.table[1];
#define LEAN_INDEX(w) (std::rotl(w, 6) & 0xFFF)

    u32* const r = ctx->gpr;
    const u8* const ram = g_interp_ram;
    const u32 stop_key = run.stop_key;
    // The instruction's pc is held as where its word lies in the run's page (pp) and what
    // turns that into the pc (pc_bias, fixed for a page in one segment): a sequential step
    // then moves one pointer, and the fetch reads through it.
    const u8* pp;
    u32 pc_bias;
    u32 known_page = run.known_page;
    u32 word = 0, slot_word = 0, dest = 0, dest_page, store_address, store_value;
    PsxWriteFn store;
    // While a load's credit is held (after the load and the instruction after it): the
    // register holding it and the clock at which it runs out. The instructions in its shadow
    // take no cycle, yet the clock in `clock` goes on by one for each, as if they did: then
    // the counters follow it as on the idle path, and `settle` takes the count of them out of
    // it at the end of the shadow. The credit itself is clock_end - clock.
    u32 live_reg = 0, live_fields = 0;
    u64 credit_end = 0;
    bool branch_clears = false, slot_clears = false;
    u64 left_charge;
    int left;
    // Set up from the machine's state at entry, and again after every store (the store's
    // handler may have moved anything the lean run holds in locals).
    u64 clock0, insns_less_clock, clock, pairs_less, limit, batch_below, exits0, exits;
    bool quiet, masked_pending, candidates, quiet_no_candidates, loads_ok, plain_stores, interrupt_reads_ok;
    static const u32 interrupt_read_latency = psx_load_region_latency(kIStatAddress, 4);
    u64 count = run.count;
    // The kept loop (kept_passes) and counted passes (counted_passes): nothing, a pass being
    // measured from kept.head, kept, or its next passes to be counted. A pass is measured
    // from the tail of a transfer back to its head to the tail of the next transfer that goes
    // back there, across the transfers on inside it; keep_ok falls when the pass does
    // something a kept pass cannot (a store, a multiply or a move from HI/LO). A head neither
    // can take is not measured again in this run: counted.kept_refused for the kept loop,
    // counted.count_refused for counting (after some passes that could not be counted), and
    // keep_refused when both refused it (odd: none). tail_from is the pc of the transfer
    // whose tail is being made.
    enum : u8 { kKeepNone, kKeepMeasuring, kKeepArmed, kKeepCounting };
    u8 keep_state = kKeepNone;
    bool keep_ok = false;
    u32 keep_refused = 1, tail_from = 0;
    CountedLoop counted;
    counted.tails = 0;
    counted.kept_refused = counted.count_refused = counted.miss_head = 1;
    counted.misses = 0;
    bool tail_busy = false;  // the tail being made is one with the scoreboard at work
    u64 keep_clock0 = 0, keep_ilc0 = 0, keep_pl0 = 0, keep_limit0 = 0, keep_exits0 = 0;
    u32 keep_batch0 = 0, keep_batch_limit0 = 0, keep_reads = 0, keep_reads_at = 0;
    u64 keep_read_clock = 0;
    // The scoreboard's bytes (credits, live register, last and pending load, its latency).
    constexpr size_t kScoreboardBytes = offsetof(CPUState, pending_load_latency) + 4 - offsetof(CPUState, credit);
    static_assert(kScoreboardBytes == 40);
    u8 keep_scoreboard[kScoreboardBytes];
    // Only the head is read before a pass is measured (every other field is written when a
    // loop is kept, or by kept_passes): clearing the whole struct at every call costs more.
    KeptLoop kept;
    kept.head = 0;

    // The words from seen_begin up to seen_end are known to be executed (their bits read a
    // group at a time) and, with the cache model on, to have their tags holding their pcs
    // (read as the range is taken in): the fetch has nothing to do for any of them. Nothing
    // between two setups changes an executed bit or a tag, since the lean run's own stores go
    // only where no code ran (and never with the cache isolated), it fetches nothing that
    // misses, and any other store is followed by a setup.
    // A sequential pc is never below seen_begin; a transfer below it starts a new range.
    // seq_end is where a sequential step must look twice: the range's end, or the stop pc
    // when that lies inside the range.
    u32 seen_begin = 0, seen_end = 0, seq_end = 0;
    // A transfer to a pc from seen_begin up to seen_begin + quick_len passes the stop, kernel
    // area, page and quiet tests of its tail without making them: the range lies in the run's
    // page, outside the kernel's 64 KiB and short of the stop pc, and it is empty while the
    // boundary check is not quiet or has candidates to look at.
    u32 quick_len = 0;
    // The run's page in RAM.
    const u8* ram_page = ram + (run.cur & (kRamMask & ~kPageOffsetBits));
    // seq_end as a place in the run's page.
    const u8* seq_end_p = ram_page;
    auto see = [&](u32 pc) __attribute__((always_inline)) {
        const u32 index = (pc & kRamMask) >> 2;
        u32 group;
        std::memcpy(&group, g_dirty_ram_exec_pc_bitmap + ((index >> 5) << 2), 4);
        u32 end = index + static_cast<u32>(std::countr_zero(~(group >> (index & 31))));
        if (end == index)
            return false;
        // Whole groups after it, up to the page's end.
        while ((end & 31) == 0 && (end & (kPageOffsetBits >> 2)) != 0) {
            std::memcpy(&group, g_dirty_ram_exec_pc_bitmap + ((end >> 5) << 2), 4);
            const u32 more = static_cast<u32>(std::countr_zero(~group));
            end += more;
            if (more != 32)
                break;
        }
        if constexpr (kTags) {
            const u32 held = lean_tags_held(pc, end - index);
            if (held == 0)
                return false;
            end = index + held;
        }
        if (pc != seen_end)
            seen_begin = pc;
        seen_end = pc + ((end - index) << 2);
        seq_end = stop_key > seen_begin && stop_key < seen_end ? stop_key : seen_end;
        seq_end_p = ram_page + ((seen_begin & kPageOffsetBits) + (seq_end - seen_begin));
        quick_len = quiet_no_candidates && stop_key != seen_begin && (seen_begin & 0x1FFF0000) != 0
                        ? seq_end - seen_begin
                        : 0;
        return true;
    };
    // The range before the one a transfer last took in, known as the current one is (the same
    // setup): a loop whose branch inside it jumps over words whose lines the code it called
    // evicted goes between two ranges every pass, and swaps them instead of reading them
    // again. It is used only for a pc short of its seq_end, so that what it gives is what
    // reading the range from that pc would give (the same end, the same stop pc ahead) but for
    // its start, which only widens the quick transfers to the words before pc, whose tests they
    // pass for the same reasons.
    u32 alt_begin = 0, alt_end = 0, alt_seq_end = 0, alt_quick_len = 0;
    const u8* alt_seq_end_p = ram_page;
    auto see_far = [&](u32 pc) __attribute__((always_inline)) {
        if (pc - alt_begin < alt_seq_end - alt_begin) {
            std::swap(seen_begin, alt_begin);
            std::swap(seen_end, alt_end);
            std::swap(seq_end, alt_seq_end);
            std::swap(seq_end_p, alt_seq_end_p);
            std::swap(quick_len, alt_quick_len);
            return true;
        }
        const u32 begin = seen_begin, end = seen_end, at_end = seq_end, quick = quick_len;
        const u8* const at_end_p = seq_end_p;
        if (!see(pc))
            return false;
        alt_begin = begin;
        alt_end = end;
        alt_seq_end = at_end;
        alt_seq_end_p = at_end_p;
        alt_quick_len = quick;
        return true;
    };
    // The fetch takes the word from its offset in the run's page (every pc the run fetches
    // lies in known_page).
#define LEAN_CUR() (static_cast<u32>(reinterpret_cast<uintptr_t>(pp)) + pc_bias)
// pp for a pc in the run's page (ram_page set for it).
#define LEAN_AT(pc_)                                                                   \
    do {                                                                               \
        const u32 at_ = (pc_);                                                         \
        pp = ram_page + (at_ & (kPageOffsetBits & ~3u));                               \
        pc_bias = at_ - static_cast<u32>(reinterpret_cast<uintptr_t>(pp));             \
    } while (0)
    auto word_at = [](const u8* at) __attribute__((always_inline)) {
        u32 w;
        std::memcpy(&w, at, 4);
        return w;
    };
    LEAN_AT(run.cur);

// The next instruction at cur, known executed.
#define LEAN_GO()                                   \
    do {                                            \
        if (clock >= limit)                         \
            goto none;                              \
        word = word_at(pp);                         \
        goto* idle_table[LEAN_INDEX(word)];         \
    } while (0)
// The next instruction at any cur.
#define LEAN_NEXT()                                                   \
    do {                                                              \
        const u32 at_ = LEAN_CUR();                                   \
        if ((at_ < seen_begin || at_ >= seen_end) && !see(at_))       \
            goto none;                                                \
        LEAN_GO();                                                    \
    } while (0)
// The tail of a sequential instruction: it stays here unless it reaches the stop pc or the
// end of the page. `left_` and `none_` are the exits of the state it runs in, `go_` goes on.
#define LEAN_SEQ_TAIL(left_, none_, go_)                                   \
    do {                                                                   \
        const u8* const next_p_ = pp + 4;                                  \
        if (next_p_ >= seq_end_p) [[unlikely]] {                           \
            const u32 next_ = LEAN_CUR() + 4;                              \
            if (next_ == stop_key || (next_ & kPageOffsetBits) == 0)       \
                goto left_;                                                \
            pp = next_p_;                                                  \
            if (!see(next_))                                               \
                goto none_;                                                \
        } else {                                                           \
            pp = next_p_;                                                  \
        }                                                                  \
        go_;                                                               \
    } while (0)
#define LEAN_SEQ()                                            \
    do {                                                      \
        ++clock;                                              \
        LEAN_SEQ_TAIL(left_sequential, none, LEAN_GO());      \
    } while (0)
#define LEAN_MAIN(name, index, effect) \
    m_##name : {                       \
        [[maybe_unused]] constexpr u32 kIndex_ = index; \
        const u32 w = word;            \
        effect;                        \
    }                                  \
    LEAN_SEQ();
#define LEAN_SLOT(name, index, effect) \
    s_##name : {                       \
        [[maybe_unused]] constexpr u32 kIndex_ = index; \
        const u32 w = slot_word;       \
        effect;                        \
    }                                  \
    goto slot_done;
// Whether w names the credited register in one of its roles (reading or writing a
// register ends its load's overlap; live_reg is never 0, so r0 never matches).
// The fields are matched at once (live_fields holds live_reg in each of rs, rt and rd), a field
// of no role set to all ones first, as the load matches its next word.
#define LEAN_CLEARS(w, index)                                                                          \
    lean_fields_match(((w) ^ live_fields) | lean_fields_unnamed(interp_detail::role_of(index)))
#define LEAN_GO_B()                                 \
    do {                                            \
        if (clock >= limit)                         \
            goto b_none;                            \
        word = word_at(pp);                         \
        goto* shadow_table[LEAN_INDEX(word)];       \
    } while (0)
// The shadow's end: the instructions in it took no cycle. Every formula of the counters
// (clock + insns_less_clock, clock + pairs_less) keeps its value; the limit drops with the
// count, which covers the guard (the horizon only gains room).
#define LEAN_SETTLE()                                                     \
    do {                                                                  \
        const u64 free_ = clock - (credit_end - kRamLoadLatency);          \
        clock -= free_;                                                   \
        insns_less_clock += free_;                                        \
        pairs_less += free_;                                              \
        limit -= free_;                                                   \
    } while (0)
// A sequential instruction in the shadow: its credit taken (or, naming the register, the
// whole credit ended), then its tail.
#define LEAN_SEQ_B(index)                                                         \
    do {                                                                          \
        ++clock;                                                                  \
        if (LEAN_CLEARS(word, index) || clock == credit_end)                      \
            goto b_idle_sequential;                                               \
        LEAN_SEQ_TAIL(b_left_sequential, b_none, LEAN_GO_B());                    \
    } while (0)
#define LEAN_MAIN_B(name, index, effect) \
    mb_##name : {                        \
        [[maybe_unused]] constexpr u32 kIndex_ = index; \
        const u32 w = word;              \
        effect;                          \
    }                                    \
    LEAN_SEQ_B(index);
#define LEAN_SLOT_B(name, index, effect)                 \
    sb_##name : {                                        \
        [[maybe_unused]] constexpr u32 kIndex_ = index; \
        const u32 w = slot_word;                         \
        effect;                                          \
    }                                                    \
    slot_clears = LEAN_CLEARS(slot_word, index);         \
    goto slot_done_b;

setup:
    seen_begin = 0;
    seen_end = 0;
    seq_end = 0;
    seq_end_p = ram_page;
    quick_len = 0;
    alt_begin = alt_end = alt_seq_end = alt_quick_len = 0;
    clock0 = psx_cycle_count;
    insns_less_clock = g_dirty_ram_insns_run - clock0;
    clock = clock0;
    // count + 1 at a transfer's tail (the clock then includes the pair) is clock + pairs_less,
    // which drops by one with each pair completed.
    pairs_less = count - clock0 - 1;
    {
        // A charge at clock c stays short of the horizon while c + 1 < horizon.
        const u64 horizon = psx_next_service_cycle;
        limit = horizon > 0 ? horizon - 1 : 0;
        // The batch opens while the horizon is at least its room away (the lean run moves
        // the horizon only on, by its interrupt-register reads, and the clock below is the
        // machine's own).
        batch_below = horizon >= kBatchRoomCap ? horizon - kBatchRoomCap + 1 : 0;
        const u64 guard = clock0 + (kInterpGuardInstructions - 1 - count);
        if (guard < limit)
            limit = guard;
    }
    // Nothing the lean run does between stores changes what the boundary check looks at,
    // except its own exit counter, kept here.
    quiet = psx_irq_check_quiet(ctx);
    masked_pending = (i_stat & i_mask) != 0;
    exits0 = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
    exits = exits0;
    candidates = overlay_loader_active() != 0;
    quiet_no_candidates = quiet && !candidates;
    // The RAM fast path of the timed loads, with the batch taking their charges. (A guest
    // that reads only RAM never takes the slow path that would read the poll-proof switch.)
    if (g_psx_poll_proof < 0) [[unlikely]]
        psx_poll_proof_cycles();
    loads_ok = (static_cast<u32>(g_ls_mode | psx_in_device_service) | g_ds_recording |
                static_cast<u32>(g_ram_read_watch_active)) == 0 &&
               g_psx_load_delay > 0 && g_psx_poll_proof == 0 && g_dma_exec_depth <= 0 && g_psx_cyc_bb_defer <= 0;
    // The bus's own store functions, in their common mode: a store they would make plainly
    // (RAM, no bookkeeping) changes nothing this run holds, so it is made here.
    plain_stores = psx_store_plain_mode() && ctx->write_byte == psx_write_byte && ctx->write_half == psx_write_half &&
                   ctx->write_word == psx_write_word;
    interrupt_reads_ok = loads_ok && psx_bus_interrupt_reads_plain() != 0;
    // A store's handler may have changed anything a kept loop depends on.
    keep_state = kKeepNone;
    if (!lean_scoreboard_idle(ctx))
        goto scoreboard;
    LEAN_NEXT();

    // A RAM load with the scoreboard idle, followed by a register instruction that names
    // none of the load's registers (the usual shape): the load's charges open the batch, the
    // next instruction closes it with its cycle and makes the load's latency the credit of
    // its register, and the shadow begins. The batch, the slot of no register and the
    // pending load are back where they were; only the register's credit (held in locals)
    // and the two last-load bytes are left. Anything else goes to the scoreboard loop
    // before anything changed.
m_load: {
    const u32 rt = (word >> 16) & 31;
    if (!loads_ok || rt == 0 || pp + 4 >= seq_end_p || clock + kRamLoadLatency + 3 >= limit)
        goto scoreboard;
    const u32 next_word = word_at(pp + 4);
    const u32 next_op = next_word >> 26;
    // Its rs, rt and rd fields against rt at once: a field that matches is a field of zero in
    // the difference, and a subtraction borrows through the top bit of the lowest such field
    // (the fields lie side by side, as bytes do in the usual test for a zero byte).
    if (!(next_op == 0 ? ((kLeanSpecialFuncts >> (next_word & 0x3F)) & 1) != 0 : (next_op - 8u < 8u)) ||
        lean_fields_match(next_word ^ (rt * kFieldLows)))
        goto scoreboard;
    if (clock >= batch_below)
        goto scoreboard;
    const u32 address = LEAN_RS_ANY(word) + LEAN_SIMM(word);
    u32 v;
    switch (word >> 26) {
    case 0x20:
    case 0x24:
        if (psx_plain_ram_miss(address) != 0)
            goto scoreboard;
        v = g_psx_memory.ram[address & kRamMask];
        if ((word >> 26) == 0x20)
            v = static_cast<u32>(static_cast<i32>(static_cast<i8>(v)));
        break;
    case 0x21:
    case 0x25: {
        if (psx_plain_ram_miss(address, 1) != 0)
            goto scoreboard;
        u16 h;
        std::memcpy(&h, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
        v = (word >> 26) == 0x21 ? static_cast<u32>(static_cast<i32>(static_cast<i16>(h))) : h;
        break;
    }
    default:  // 0x23
        if (psx_plain_ram_miss(address, 3) != 0)
            goto scoreboard;
        std::memcpy(&v, &g_psx_memory.ram[address & (kRamMask & ~3u)], 4);
        break;
    }
    r[rt] = v;
    ctx->credit_reg = static_cast<u8>(rt);
    ctx->pending_load_latency = static_cast<i32>(kRamLoadLatency);
    g_psx_cyc_batch_limit = 0;
    // The load and the next instruction: two counted, 1 + latency + 2 + 1 cycles. The next
    // instruction's handler adds its one.
    constexpr u32 kPairCycles = 1 + kRamLoadLatency + kLoadAfterNonLoadExtra + 1;
    // The commonest shape of all: the load, a NOP in its delay slot, and a register
    // instruction that names the loaded register. The NOP takes its cycle and one of the
    // credit; the third ends the shadow at once, taking no cycle: the settle takes its count
    // (one) back out of the clock, as the shadow's own steps would. So the three leave the
    // clock 1 + latency + 2 + 1 on, two instructions counted as cycles and one apart, the
    // limit one lower, the scoreboard idle, and the third's own handler (the idle one) runs
    // it with its tail. Only when the shadow's steps would have found nothing in the way:
    // the third inside the range the fetch knows, the NOP's step short of the limit.
    if (next_word == 0 && pp + 8 < seq_end_p && clock + kPairCycles < limit) {
        const u32 third = word_at(pp + 8);
        const u32 third_op = third >> 26;
        const u32 fields = kLeanAluFields.of[third_op == 0 ? interp_detail::kSpecial + (third & 0x3F) : third_op];
        if ((fields & 1) != 0 && lean_fields_match((third ^ (rt * kFieldLows)) | fields)) {
            ctx->last_load_dest = kNoLoadReg;
            clock += kPairCycles - 1;
            insns_less_clock -= kPairCycles - 3;
            pairs_less -= kPairCycles - 3;
            --limit;
            pp += 8;
            word = third;
            goto* idle_table[LEAN_INDEX(third)];
        }
    }
    ctx->last_load_dest = static_cast<u8>(rt);
    clock += kPairCycles - 1;
    insns_less_clock -= kPairCycles - 2;
    pairs_less -= kPairCycles - 2;
    credit_end = clock + 1 + kRamLoadLatency;
    live_reg = rt;
    live_fields = rt * kFieldLows;
    pp += 4;
    word = next_word;
    goto* shadow_table[LEAN_INDEX(next_word)];
}

    // A load, and every instruction while the scoreboard is at work, out of the idle loop.
scoreboard: {
    LeanScoreboardRun busy{LEAN_CUR(), stop_key, clock, limit, pairs_less, insns_less_clock, loads_ok,
                           interrupt_reads_ok, interrupt_read_latency, 0, 0, 0, kept.head, 0};
    const int outcome = lean_scoreboard_run<kTags>(ctx, busy);
    LEAN_AT(busy.cur);  // the same page
    clock = busy.clock;
    limit = busy.limit;
    pairs_less = busy.pairs_less;
    insns_less_clock = busy.insns_less_clock;
    if (busy.interrupt_reads != 0) {
        keep_reads += busy.interrupt_reads;
        keep_read_clock = busy.interrupt_read_clock;
        keep_reads_at |= busy.reads_at;
    }
    if (outcome == 0)
        LEAN_NEXT();
    if (outcome == 2) {
        word = busy.word;
        goto left_sequential;
    }
    if (outcome == 3) {
        word = busy.word;
        dest = ctx->pc;
        goto busy_transfer_tail;
    }
    goto none;
}

    // A store: one cycle, then the context's handler with the clock and the counters where
    // the step leaves them (the store not yet counted).
m_sb:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x28) + LEAN_SIMM(word);
    store_value = LEAN_RT(word) & 0xFF;
    if (plain_stores && psx_ram_store_plain_at<1>(store_address, store_value))
        goto stored_plain;
    store = ctx->write_byte;
    goto store;
m_sh:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x29) + LEAN_SIMM(word);
    if (store_address & 1)
        goto none;
    store_value = LEAN_RT(word) & 0xFFFF;
    if (plain_stores && psx_ram_store_plain_at<2>(store_address, store_value))
        goto stored_plain;
    store = ctx->write_half;
    goto store;
m_sw:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x2b) + LEAN_SIMM(word);
    if (store_address & 3)
        goto none;
    store_value = LEAN_RT(word);
    if (plain_stores && psx_ram_store_plain_at<4>(store_address, store_value))
        goto stored_plain;
    store = ctx->write_word;
    goto store;
stored_plain:
    g_debug_last_store_pc = LEAN_CUR();
    LEAN_SEQ();
store: {
    psx_cycle_count = clock + 1;
    g_dirty_ram_insns_run = clock + insns_less_clock;
    if (masked_pending)
        g_irq_check.fast_sr_exits += exits - exits0;
    else
        g_irq_check.fast_none_exits += exits - exits0;
    count = clock + pairs_less + 1;
    const u32 at = LEAN_CUR();
    g_debug_last_store_pc = at;
    store(store_address, store_value);
    const u32 next = at + 4;
    // The handler may have switched the cache model, which this run's fetch test is made for.
    if (next == stop_key || (next & kPageOffsetBits) == 0 || !lean_state(next, known_page) ||
        (g_psx_icache_active != 0) != kTags) {
        run.word = word;
        run.next = next;
        run.transfer = 0;
        run.cur = at;
        run.count = count;
        run.known_page = known_page;
        return 1;
    }
    ++g_dirty_ram_insns_run;
    ++count;
    LEAN_AT(next);  // the same page
    goto setup;
}

m_special:
    goto* kSpecial[word & 0x3F];
    LEAN_ALU_OPS(LEAN_MAIN)

    // Multiplies and the moves from HI/LO, with the scoreboard idle (in a load's shadow they
    // are the general step's). The step charges the instruction's cycle first, so the clock
    // the step sees is clock + 1: a multiply's result is ready its latency after that, and a
    // move that finds it not ready waits for it (a wait of one hides behind the move itself).
m_mult: {
    keep_ok = false;
    const u32 a = LEAN_RS_OF(word, LEAN_SP(0x18));
    const u64 product = static_cast<u64>(static_cast<i64>(static_cast<i32>(a)) * static_cast<i32>(LEAN_RT(word)));
    ctx->lo = static_cast<u32>(product);
    ctx->hi = static_cast<u32>(product >> 32);
    ctx->muldiv_ready_cycle = clock + 1 + psx_mult_latency_s(a);
}
    LEAN_SEQ();
m_multu: {
    keep_ok = false;
    const u32 a = LEAN_RS_OF(word, LEAN_SP(0x19));
    const u64 product = static_cast<u64>(a) * LEAN_RT(word);
    ctx->lo = static_cast<u32>(product);
    ctx->hi = static_cast<u32>(product >> 32);
    ctx->muldiv_ready_cycle = clock + 1 + psx_mult_latency_u(a);
}
    LEAN_SEQ();
m_mfhi:
    store_value = 1;  // which of the two
    goto muldiv_wait;
m_mflo:
    store_value = 0;
muldiv_wait: {
    keep_ok = false;
    const u64 now = clock + 1, ready = ctx->muldiv_ready_cycle;
    if (now < ready) {
        if (ready == now + 1) {
            ctx->muldiv_ready_cycle = now;
        } else {
            // The wait is cycles with no instruction: the counters take it out again. It
            // must stay short of the limit, as every charge here does (no credit is held,
            // so the step's credit update has nothing to do).
            const u64 wait = ready - now;
            if (wait >= limit - clock)
                goto none;
            clock += wait;
            insns_less_clock -= wait;
            pairs_less -= wait;
        }
    }
    LEAN_RD_SET(word, store_value != 0 ? ctx->hi : ctx->lo);
}
    LEAN_SEQ();

    // A branch or jump: its operands are read before the delay slot, which must itself be a
    // lean instruction (else the general step runs the pair).
m_jr:
    dest = LEAN_RS_OF(word, LEAN_SP(0x08));
    if (dest & 3)
        goto none;
    goto slot;
m_regimm: {
    const u32 rt = (word >> 16) & 31;
    if (rt > 1)  // the linking forms write r31 before the slot
        goto none;
    dest = (static_cast<i32>(LEAN_RS_OF(word, 0x1)) < 0) == (rt == 0) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    goto slot;
}
m_j:
    dest = ((LEAN_CUR() + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
    goto slot;
m_beq:
    dest = LEAN_RS_OF(word, 0x4) == LEAN_RT(word) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    goto slot;
m_bne:
    dest = LEAN_RS_OF(word, 0x5) != LEAN_RT(word) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    goto slot;
m_blez:
    dest = static_cast<i32>(LEAN_RS_OF(word, 0x6)) <= 0 ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    goto slot;
m_bgtz:
    dest = static_cast<i32>(LEAN_RS_OF(word, 0x7)) > 0 ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    goto slot;

slot: {
    const u32 slot_pc = LEAN_CUR() + 4;
    if ((slot_pc >= seen_end && ((slot_pc & kPageOffsetBits) == 0 || !see(slot_pc))) || clock + 1 >= limit)
        goto none;
    slot_word = word_at(pp + 4);
    goto* flat_slot.table[0][LEAN_INDEX(slot_word)];
}
    LEAN_ALU_OPS(LEAN_SLOT)

slot_done:
    clock += 2;
    g_interp_delay_exception = 0;
    ctx->pc = dest;
// The transfer's tail when it stays here: the boundary check's quiet exit, and nothing that
// ends the run or wants the debug server. Then `then_` goes on.
#define LEAN_TRANSFER_TAIL(then_, left_, none_)                                                                      \
    do {                                                                                                            \
        if (dest - seen_begin < quick_len && ((clock + pairs_less) & 4095) != 0 &&                                   \
            ((exits + 1) & (kIrqPollInterval - 1)) != 0) [[likely]] {                                                \
            --pairs_less;                                                                                           \
            ++exits;                                                                                                \
            g_dirty_ram_state.last_dirty_irq_pump_insns = clock + insns_less_clock;                               \
            pp = ram_page + (dest & (kPageOffsetBits & ~3u)); /* the range's page and segment */                    \
            then_;                                                                                                  \
        }                                                                                                           \
        dest_page = (dest & kPhysMask) >> kPageShift;                                                                  \
        /* A jump into the game's text leaves (the translation runs there); it always changes page: */                 \
        /* the text is whole pages and a lean run never starts in it. */                                               \
        if (dest == stop_key || (dest & 0x1FFF0000) == 0 || ((clock + pairs_less) & 4095) == 0 ||                   \
            ((exits + 1) & (kIrqPollInterval - 1)) == 0 ||                                                            \
            (dest_page != known_page && (!page_dirty(dest) || psx_game_address_in_text(dest))) ||                    \
            (!quiet_no_candidates && (!quiet || (candidates && overlay_loader_is_candidate(dest & kPhysMask))))) [[unlikely]] \
            goto left_;                                                                                             \
        --pairs_less;                                                                                               \
        ++exits;                                                                                                    \
        g_dirty_ram_state.last_dirty_irq_pump_insns = clock + insns_less_clock;                                   \
        if (dest_page != known_page) {                                                                              \
            known_page = dest_page;                                                                                 \
            ram_page = ram + (dest & (kRamMask & ~kPageOffsetBits));                                                \
        }                                                                                                           \
        LEAN_AT(dest);                                                                                              \
        if ((dest < seen_begin || dest >= seen_end) && !see_far(dest))                                              \
            goto none_;                                                                                             \
        then_;                                                                                                      \
    } while (0)
// A tail's way on: a transfer back to a kept loop's head runs kept passes; any other transfer
// back starts measuring a pass from its target (unless that head was refused). Then `go_`.
#define LEAN_KEPT_GO(go_)                                      \
    do {                                                       \
        if (dest == kept.head && keep_state >= kKeepArmed)     \
            goto kept_run;                                     \
        if (dest <= tail_from && dest != keep_refused) {       \
            if (g_psx_bus_watch.on != 0) [[unlikely]]          \
                loop_under_watch(dest);                        \
            keep_state = kKeepMeasuring;                       \
            kept.head = dest;                                  \
            keep_ok = true;                                    \
            counted.tails = 0;                                 \
            keep_clock0 = clock;                               \
            keep_ilc0 = insns_less_clock;                      \
            keep_pl0 = pairs_less;                             \
            keep_limit0 = limit;                               \
            keep_exits0 = exits;                               \
            keep_batch0 = g_psx_cyc_batch;                     \
            keep_batch_limit0 = g_psx_cyc_batch_limit;         \
            std::memcpy(keep_scoreboard, ctx->credit, kScoreboardBytes); \
            keep_reads = 0;                                    \
            keep_reads_at = 0;                                 \
        } else if (keep_state == kKeepMeasuring) [[unlikely]] { \
            goto keep_inner_tail;                              \
        } else {                                               \
            keep_state = kKeepNone;                            \
        }                                                      \
        go_;                                                   \
    } while (0)
idle_transfer_tail:
    tail_from = LEAN_CUR();
    tail_busy = false;
    if (keep_state == kKeepMeasuring && dest == kept.head) [[unlikely]]
        goto keep_complete;
idle_tail_checks:
    LEAN_TRANSFER_TAIL(LEAN_KEPT_GO(LEAN_GO()), left_transfer, none);

    // The measured pass is back at its head: kept when it ran as a kept pass can (one
    // straight body, no transfer inside, nothing refused), ended in the state it began in and
    // stayed clear of the limits.
keep_complete: {
    keep_state = kKeepNone;
    const u64 insns = (clock + insns_less_clock) - (keep_clock0 + keep_ilc0);
    const u32 words = ((tail_from - kept.head) >> 2) + 2;
    // The pass began and ended in one state of the scoreboard and the batch, clear of the
    // limits: the passes after it that go its way take its cycles.
    const bool timing_repeats = clock > keep_clock0 && clock + kKeptMargin < limit && clock + kKeptMargin < batch_below &&
                                g_psx_cyc_batch == keep_batch0 && g_psx_cyc_batch_limit == keep_batch_limit0 &&
                                std::memcmp(ctx->credit, keep_scoreboard, kScoreboardBytes) == 0;
    // One straight body the kept loop can take is the kept loop's first: a poll finding
    // nothing yet moves nothing, and the kept loop repeats such passes at no more cost. Once
    // its kept passes moved their registers, counting takes it.
    const bool kept_body = keep_ok && tail_from >= kept.head && insns == words && words <= kKeptMaxWords &&
                           exits == keep_exits0 && static_cast<u32>(std::popcount(keep_reads_at)) == keep_reads &&
                           stop_key - kept.head >= words * 4;
    if (!kept_body || kept.head == s_lean_count_first) {
        const MeasuredPass m{insns, clock - keep_clock0, insns_less_clock - keep_ilc0, pairs_less - keep_pl0,
                             limit - keep_limit0, keep_read_clock - keep_clock0, keep_reads};
        if (counted_takes(ctx, kept.head, kept_body, timing_repeats, clock, limit, batch_below, m, counted))
            keep_state = kKeepCounting;
        if (kept.head == counted.kept_refused && kept.head == counted.count_refused)
            keep_refused = kept.head;
    }
    if (keep_state != kKeepCounting && timing_repeats && kept_body &&
        kept_body_fits(ram_page, kept.head, tail_from, &kept.written)) {
        keep_state = kKeepArmed;
        kept.branch = tail_from;
        kept.busy = tail_busy;
        kept.reads = keep_reads;
        kept.reads_at = keep_reads_at;
        kept.read_offset = keep_read_clock - keep_clock0;
        kept.d_clock = clock - keep_clock0;
        kept.d_insns_less_clock = insns_less_clock - keep_ilc0;
        kept.d_pairs_less = pairs_less - keep_pl0;
        kept.d_limit = limit - keep_limit0;
        kept.batch_below = batch_below;
    }
    if (tail_busy)
        goto busy_tail_checks;
    goto idle_tail_checks;
}

    // A transfer on inside the pass being measured, its tail made (not one back to a head):
    // its place in the pass is noted, and the measurement goes on; else it ends.
keep_inner_tail:
    if (dest > tail_from && dest - kept.head < kLeanPassMostInsns * 4 && counted.tails < kLeanPassMostTransfers - 1) {
        counted.dest[counted.tails] = dest;
        counted.tail_at[counted.tails++] = clock + pairs_less + 1 - (keep_clock0 + keep_pl0);
    } else {
        keep_state = kKeepNone;
    }
    if (!lean_scoreboard_idle(ctx))
        goto scoreboard;
    LEAN_GO();

    // Kept passes from the head (the tail that came back to it made): then the lean run goes
    // on at the head, or makes the tail of the last pass. Only the tail of the measured pass
    // or of a kept one comes here, so the scoreboard is as the measured pass began; the test
    // is a cheap guard of that.
kept_run: {
    if (g_psx_cyc_batch != keep_batch0 || g_psx_cyc_batch_limit != keep_batch_limit0 ||
        std::memcmp(ctx->credit, keep_scoreboard, kScoreboardBytes) != 0) [[unlikely]] {
        keep_state = kKeepNone;
        if (!lean_scoreboard_idle(ctx))
            goto scoreboard;
        LEAN_GO();
    }
    if (keep_state == kKeepCounting) {
        // The passes that go the measured pass's way, counted; the next one runs (and may be
        // measured for the next count).
        CountedRun counts{clock, insns_less_clock, pairs_less, limit, exits, 0};
        counted_passes(ctx, counted, counts);
        clock = counts.clock;
        insns_less_clock = counts.insns_less_clock;
        pairs_less = counts.pairs_less;
        limit = counts.limit;
        exits = counts.exits;
        if (counts.passes != 0) {
            counted.miss_head = 1;
            g_dirty_ram_state.last_dirty_irq_pump_insns = clock + insns_less_clock;
        }
        keep_state = kKeepNone;
        if (!lean_scoreboard_idle(ctx))
            goto scoreboard;
        LEAN_GO();
    }
    kept.clock = clock;
    kept.insns_less_clock = insns_less_clock;
    kept.pairs_less = pairs_less;
    kept.limit = limit;
    kept.exits = exits;
    kept.read_made = false;
    const int at_tail = kept_passes(ctx, ram_page, kept);
    clock = kept.clock;
    insns_less_clock = kept.insns_less_clock;
    pairs_less = kept.pairs_less;
    limit = kept.limit;
    exits = kept.exits;
    g_dirty_ram_kept_passes += kept.passes;
    // Passes that moved their registers are counted from the next measured one on.
    const bool moved = kept.passes != 0 && !kept.repeated && g_wait_passes_enabled;
    if (moved)
        s_lean_count_first = kept.head;
    if (kept.read_made)
        psx_devices_quiet_sync_at(kept.read_clock);
    if (at_tail) {
        if (moved)
            keep_state = kKeepNone;
        dest = kept.dest;
        ctx->pc = dest;
        LEAN_AT(kept.branch);
        word = word_at(pp);
        tail_from = kept.branch;
        tail_busy = kept.busy;
        if (tail_busy)
            goto busy_tail_checks;
        goto idle_tail_checks;
    }
    // The next pass runs the long way (and may be measured again, unless not even the first
    // pass could be kept: its loads read elsewhere).
    keep_state = kKeepNone;
    if (kept.passes == 0) {
        counted.kept_refused = kept.head;
        if (kept.head == counted.count_refused)
            keep_refused = kept.head;
    }
    if (!lean_scoreboard_idle(ctx))
        goto scoreboard;
    LEAN_GO();
}

busy_transfer_tail:
    tail_from = LEAN_CUR();
    tail_busy = true;
    if (keep_state == kKeepMeasuring && dest == kept.head) [[unlikely]]
        goto keep_complete;
busy_tail_checks:
    LEAN_TRANSFER_TAIL(LEAN_KEPT_GO(if (!lean_scoreboard_idle(ctx)) goto scoreboard; LEAN_GO()), left_transfer, none);

    // ---- In a load's shadow (live_reg holds the credit, see m_load) ----
mb_special:
    goto* kSpecialB[word & 0x3F];
    LEAN_ALU_OPS(LEAN_MAIN_B)

    // Plain RAM stores as on the idle path; any other store is the general step's.
mb_sb:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x28) + LEAN_SIMM(word);
    store_value = LEAN_RT(word) & 0xFF;
    if (plain_stores && psx_ram_store_plain_at<1>(store_address, store_value))
        goto b_stored_plain;
    goto b_none;
mb_sh:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x29) + LEAN_SIMM(word);
    if (store_address & 1)
        goto b_none;
    store_value = LEAN_RT(word) & 0xFFFF;
    if (plain_stores && psx_ram_store_plain_at<2>(store_address, store_value))
        goto b_stored_plain;
    goto b_none;
mb_sw:
    keep_ok = false;
    store_address = LEAN_RS_OF(word, 0x2b) + LEAN_SIMM(word);
    if (store_address & 3)
        goto b_none;
    store_value = LEAN_RT(word);
    if (plain_stores && psx_ram_store_plain_at<4>(store_address, store_value))
        goto b_stored_plain;
    goto b_none;
b_stored_plain:
    g_debug_last_store_pc = LEAN_CUR();
    LEAN_SEQ_B(0x2B);  // every store has the roles rs and rt

mb_jr:
    dest = LEAN_RS_OF(word, LEAN_SP(0x08));
    if (dest & 3)
        goto b_none;
    branch_clears = LEAN_CLEARS(word, LEAN_SP(0x08));
    goto slot_b;
mb_regimm: {
    const u32 rt = (word >> 16) & 31;
    if (rt > 1)
        goto b_none;
    dest = (static_cast<i32>(LEAN_RS_OF(word, 0x1)) < 0) == (rt == 0) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    branch_clears = LEAN_CLEARS(word, 0x01);
    goto slot_b;
}
mb_j:
    dest = ((LEAN_CUR() + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
    branch_clears = false;
    goto slot_b;
mb_beq:
    dest = LEAN_RS_OF(word, 0x4) == LEAN_RT(word) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    branch_clears = LEAN_CLEARS(word, 0x04);
    goto slot_b;
mb_bne:
    dest = LEAN_RS_OF(word, 0x5) != LEAN_RT(word) ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    branch_clears = LEAN_CLEARS(word, 0x05);
    goto slot_b;
mb_blez:
    dest = static_cast<i32>(LEAN_RS_OF(word, 0x6)) <= 0 ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    branch_clears = LEAN_CLEARS(word, 0x06);
    goto slot_b;
mb_bgtz:
    dest = static_cast<i32>(LEAN_RS_OF(word, 0x7)) > 0 ? LEAN_CUR() + 4 + (LEAN_SIMM(word) << 2) : LEAN_CUR() + 8;
    branch_clears = LEAN_CLEARS(word, 0x07);
    goto slot_b;

slot_b: {
    const u32 slot_pc = LEAN_CUR() + 4;
    if ((slot_pc >= seen_end && ((slot_pc & kPageOffsetBits) == 0 || !see(slot_pc))) || clock + 1 >= limit)
        goto b_none;
    slot_word = word_at(pp + 4);
    goto* flat_slot.table[1][LEAN_INDEX(slot_word)];
}
    LEAN_ALU_OPS(LEAN_SLOT_B)

slot_done_b:
    g_interp_delay_exception = 0;
    ctx->pc = dest;
    if (branch_clears || clock + 1 == credit_end) {
        // The branch took the last of the credit (or ended it): its slot takes a cycle.
        ++clock;
        LEAN_SETTLE();
        ++clock;
        ctx->last_load_dest = kNoLoadReg;
        goto idle_transfer_tail;
    }
    clock += 2;
    if (slot_clears || clock == credit_end) {
        LEAN_SETTLE();
        ctx->last_load_dest = kNoLoadReg;
        goto idle_transfer_tail;
    }
    LEAN_TRANSFER_TAIL(LEAN_GO_B(), b_left_transfer, b_none);

    // The credit ended: the scoreboard is idle again.
b_idle_sequential: {
    LEAN_SETTLE();
    ctx->last_load_dest = kNoLoadReg;
    LEAN_SEQ_TAIL(left_sequential, none, LEAN_GO());
}

    // Leaving the shadow with the credit still held: the scoreboard's bytes as its steps
    // leave them (the last load's register is named until the first instruction after the
    // one that made its latency live).
#define LEAN_CREDIT_OUT()                                                       \
    do {                                                                        \
        ctx->credit[live_reg] = static_cast<u8>(credit_end - clock);           \
        if (clock != credit_end - kRamLoadLatency)                              \
            ctx->last_load_dest = kNoLoadReg;                                   \
        LEAN_SETTLE();                                                          \
    } while (0)
b_left_transfer:
    LEAN_CREDIT_OUT();
    goto left_transfer;
b_left_sequential:
    LEAN_CREDIT_OUT();
    goto left_sequential;
b_scoreboard:
    LEAN_CREDIT_OUT();
    goto scoreboard;
b_none:
    LEAN_CREDIT_OUT();
    goto none;

left_transfer:
    run.word = word;
    run.next = LEAN_CUR() + 4;
    run.transfer = 1;
    left = 1;
    left_charge = 2;
    goto out;
left_sequential:
    run.word = word;
    run.next = LEAN_CUR() + 4;
    run.transfer = 0;
    left = 1;
    left_charge = 1;
    goto out;
none:
    left = 0;
    left_charge = 0;
out:
    psx_cycle_count = clock;
    g_dirty_ram_insns_run = clock + insns_less_clock - static_cast<u64>(left);
    if (masked_pending)
        g_irq_check.fast_sr_exits += exits - exits0;
    else
        g_irq_check.fast_none_exits += exits - exits0;
    run.cur = LEAN_CUR();
    run.count = clock - left_charge + pairs_less + 1;
    run.known_page = known_page;
    return left;
#undef LEAN_NEXT
#undef LEAN_CUR
#undef LEAN_AT
#undef LEAN_INDEX
#undef LEAN_GO
#undef LEAN_GO_B
#undef LEAN_SEQ_TAIL
#undef LEAN_TRANSFER_TAIL
#undef LEAN_KEPT_GO
#undef LEAN_SEQ
#undef LEAN_MAIN
#undef LEAN_SLOT
#undef LEAN_CLEARS
#undef LEAN_SETTLE
#undef LEAN_SEQ_B
#undef LEAN_MAIN_B
#undef LEAN_SLOT_B
#undef LEAN_CREDIT_OUT
}

#undef LEAN_ALU_OPS
#undef LEAN_SP
#undef LEAN_RS
#undef LEAN_RS_OF
#undef LEAN_RS_ANY
#undef LEAN_RT
#undef LEAN_SA
#undef LEAN_SIMM
#undef LEAN_RD_SET
#undef LEAN_RT_SET

template int lean_run<true>(CPUState* ctx, LeanRun& run);
template int lean_run<false>(CPUState* ctx, LeanRun& run);

} // namespace lean_run_detail
