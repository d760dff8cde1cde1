// A native overlay library for the loader tests: native versions of the guest functions
// mix, sum, poke and twice (guest/overlay_funcs.s), written against the overlay ABI alone
// and charging time exactly as the interpreter does (instruction-cache fetch, then a
// credit or a cycle, then the load-delay scoreboard). The build makes several libraries
// from this source:
//   FIXTURE_ABI=n          overlay_abi returns n instead of the runtime's value
//   FIXTURE_PAIR_ID=x      overlay_pair_id is exported and returns x
//   FIXTURE_OMIT_TWICE     no export for twice
//   FIXTURE_CORRUPT        mix leaves v0 one too high
#include "guest/overlay_funcs.h"
#include "runtime/guest_code/overlay_abi.h"

#ifndef FIXTURE_ABI
#define FIXTURE_ABI kOverlayAbiVersion
#endif

namespace {

using namespace guest_words;

static_assert(overlay_funcs_mix == 0x801E0000);
static_assert(overlay_funcs_sum == 0x801E0014);
static_assert(overlay_funcs_poke == 0x801E0030);
static_assert(overlay_funcs_twice == 0x801E003C);

constexpr u32 kOwnerTag = 0x001E0000;
constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6, kSp = 29, kRa = 31;

const OverlayServices* s_svc = nullptr;
u32 s_pending = 0;  // cycles counted and not yet charged

constexpr u32 bit(u32 reg)
{
    return reg == 0 ? 0u : 1u << reg;
}

void flush()
{
    if (s_pending != 0) {
        u32 n = s_pending;
        s_pending = 0;
        s_svc->advance_cycles(n);
    }
}

// One non-load instruction at pc naming the registers in `regs`.
void step(CPUState* ctx, u32 pc, u32 regs)
{
    s_svc->icache_fetch(ctx, pc);
    u8& live = ctx->credit[ctx->credit_reg];
    if (live > 0)
        --live;
    else
        ++s_pending;
    for (u32 m = regs & ~1u; m != 0; m &= m - 1)
        ctx->credit[__builtin_ctz(m)] = 0;
    u32 p = ctx->pending_load_dest;
    ctx->credit[p] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = static_cast<u8>(p);
    if (p != kNoLoadReg) {
        ctx->credit_reg |= static_cast<u8>(p & 0x1F);
        ctx->pending_load_dest = kNoLoadReg;
    }
}

void leave(CPUState* ctx, u32 target)
{
    s_svc->check_interrupts_at(ctx, target);
    ctx->pc = target;
}

void refuse(CPUState* ctx, u32 slot)
{
    s_svc->native_bad_entry(ctx, kOwnerTag, slot);
}

} // namespace

OVERLAY_EXPORT u32 overlay_abi()
{
    return FIXTURE_ABI;
}

#ifdef FIXTURE_PAIR_ID
OVERLAY_EXPORT u64 overlay_pair_id()
{
    return FIXTURE_PAIR_ID;
}
#endif

OVERLAY_EXPORT void overlay_init(const OverlayServices* services)
{
    s_svc = services;
    s_pending = 0;
}

OVERLAY_EXPORT void overlay_flush_cycles()
{
    flush();
}

// mix: no resume points.
OVERLAY_EXPORT void func_801E0000(CPUState* ctx)
{
    constexpr u32 m = overlay_funcs_mix;
    if (ctx->pc != 0)
        return refuse(ctx, ctx->pc);
    u32* r = ctx->gpr;
    step(ctx, m, bit(kA0) | bit(kA1) | bit(kV0));
    r[kV0] = r[kA0] + r[kA1];
    step(ctx, m + 4, bit(kV0));
    r[kV0] <<= 2;
    step(ctx, m + 8, bit(kV0) | bit(kA2));
    r[kV0] -= r[kA2];
    step(ctx, m + 12, bit(kRa));
    const u32 target = r[kRa];
    step(ctx, m + 16, bit(kV0) | bit(kV1));
    r[kV1] = r[kV0] ^ 0x55;
#ifdef FIXTURE_CORRUPT
    r[kV0] += 1;
#endif
    leave(ctx, target);
}

// sum: resumes at sum_loop and sum_done; any other pc is refused.
OVERLAY_EXPORT void func_801E0014(CPUState* ctx)
{
    constexpr u32 s = overlay_funcs_sum;
    const u32 slot = ctx->pc;
    if (slot != 0 && slot != overlay_funcs_sum_loop && slot != overlay_funcs_sum_done)
        return refuse(ctx, slot);
    ctx->pc = 0;
    u32* r = ctx->gpr;
    if (slot == overlay_funcs_sum_done)
        goto done;
    if (slot == 0) {
        step(ctx, s, bit(kV0));
        r[kV0] = 0;
    }
    for (;;) {
        step(ctx, overlay_funcs_sum_loop, bit(kV0) | bit(kA0));
        r[kV0] += r[kA0];
        step(ctx, overlay_funcs_sum_loop + 4, bit(kA1));
        r[kA1] -= 1;
        step(ctx, overlay_funcs_sum_loop + 8, bit(kA1));
        const bool taken = r[kA1] != 0;
        step(ctx, overlay_funcs_sum_loop + 12, 0);
        s_svc->check_interrupts_at(ctx, taken ? overlay_funcs_sum_loop : overlay_funcs_sum_done);
        if (!taken)
            break;
    }
done:
    step(ctx, overlay_funcs_sum_done, bit(kRa));
    {
        const u32 target = r[kRa];
        step(ctx, overlay_funcs_sum_done + 4, 0);
        leave(ctx, target);
    }
}

// poke: a store through the context's handler.
OVERLAY_EXPORT void func_801E0030(CPUState* ctx)
{
    constexpr u32 p = overlay_funcs_poke;
    if (ctx->pc != 0)
        return refuse(ctx, ctx->pc);
    u32* r = ctx->gpr;
    step(ctx, p, bit(kA1) | bit(kA0));
    ctx->write_word(r[kA1], r[kA0]);
    step(ctx, p + 4, bit(kRa));
    const u32 target = r[kRa];
    step(ctx, p + 8, 0);
    leave(ctx, target);
}

#ifndef FIXTURE_OMIT_TWICE
// twice: a guest call through the runtime's call service, resumable at its return address.
OVERLAY_EXPORT void func_801E003C(CPUState* ctx)
{
    constexpr u32 t = overlay_funcs_twice;
    const u32 slot = ctx->pc;
    if (slot != 0 && slot != overlay_funcs_twice_ret)
        return refuse(ctx, slot);
    ctx->pc = 0;
    u32* r = ctx->gpr;
    if (slot == 0) {
        step(ctx, t, bit(kSp));
        r[kSp] -= 8;
        step(ctx, t + 4, bit(kSp) | bit(kRa));
        ctx->write_word(r[kSp] + 4, r[kRa]);
        step(ctx, t + 8, bit(kRa));
        r[kRa] = overlay_funcs_twice_ret;
        step(ctx, t + 12, 0);
        flush();
        s_svc->dispatch_call(ctx, overlay_funcs_mix, overlay_funcs_twice_ret);
        if (*s_svc->call_bail)
            return;
        ctx->pc = 0;
    }
    s_svc->icache_fetch(ctx, overlay_funcs_twice_ret);
    r[kRa] = s_svc->load_word_slow(ctx, r[kSp] + 4, kRa, bit(kSp));
    step(ctx, overlay_funcs_twice_ret + 4, bit(kV0));
    r[kV0] += 1;
    step(ctx, overlay_funcs_twice_ret + 8, bit(kRa));
    const u32 target = r[kRa];
    step(ctx, overlay_funcs_twice_ret + 12, bit(kSp));
    r[kSp] += 8;
    leave(ctx, target);
}
#endif
