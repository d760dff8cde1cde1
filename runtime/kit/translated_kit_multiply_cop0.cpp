// The kit's multiply unit (HI and LO, with the latency they become readable at) and COP0's
// moves and return from exception.
#include "runtime/kit/translated_kit.h"

#include "runtime/core/irq_check.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"

// ---- Multiply and divide ----

namespace {

// HI and LO of a multiply or divide, and the cycle they become readable.
void hi_lo(CPUState* ctx, u64 result, u32 latency)
{
    ctx->lo = static_cast<u32>(result);
    ctx->hi = static_cast<u32>(result >> 32);
    psx_muldiv_set(ctx, latency);
}

u64 hi_lo_of(kit::DivResult q)
{
    return q.lo | (static_cast<u64>(q.hi) << 32);
}

} // namespace

void psx_kit_mult(CPUState* ctx, u32 mask, u32 a, u32 b)
{
    psx_cyc_step(ctx, mask);
    hi_lo(ctx, static_cast<u64>(static_cast<i64>(static_cast<i32>(a)) * static_cast<i32>(b)), psx_mult_latency_s(a));
}

void psx_kit_multu(CPUState* ctx, u32 mask, u32 a, u32 b)
{
    psx_cyc_step(ctx, mask);
    hi_lo(ctx, static_cast<u64>(a) * b, psx_mult_latency_u(a));
}

void psx_kit_div(CPUState* ctx, u32 mask, u32 a, u32 b)
{
    psx_cyc_step(ctx, mask);
    hi_lo(ctx, hi_lo_of(kit::div_s(a, b)), kDivLatency);
}

void psx_kit_divu(CPUState* ctx, u32 mask, u32 a, u32 b)
{
    psx_cyc_step(ctx, mask);
    hi_lo(ctx, hi_lo_of(kit::div_u(a, b)), kDivLatency);
}

u32 psx_kit_mfhi(CPUState* ctx, u32 mask)
{
    psx_cyc_step(ctx, mask);
    psx_muldiv_stall(ctx);
    return ctx->hi;
}

u32 psx_kit_mflo(CPUState* ctx, u32 mask)
{
    psx_cyc_step(ctx, mask);
    psx_muldiv_stall(ctx);
    return ctx->lo;
}

// ---- COP0 (its moves name no general register in the step) ----

u32 psx_kit_mfc0(CPUState* ctx, u32 rt, u32 rd)
{
    psx_cyc_step(ctx, 0);
    u32 value = ctx->cop0[rd & 31];
    // A coprocessor read delivers its value like a load with no latency.
    ctx->pending_load_dest = static_cast<u8>(rt);
    ctx->pending_load_latency = 0;
    return value;
}

void psx_kit_mtc0(CPUState* ctx, u32 rd, u32 value)
{
    psx_cyc_step(ctx, 0);
    if ((rd & 31) == kCop0Cause)  // only the software interrupt bits are writable
        ctx->cop0[kCop0Cause] = (ctx->cop0[kCop0Cause] & ~kCauseSoftwareIrqs) | (value & kCauseSoftwareIrqs);
    else
        ctx->cop0[rd & 31] = value;
}

void psx_kit_rfe(CPUState* ctx)
{
    psx_cyc_step(ctx, 0);
    u32 sr = ctx->cop0[kCop0Sr];
    ctx->cop0[kCop0Sr] = (sr & ~0x0Fu) | ((sr >> 2) & 0x0F);
    psx_rfe_mark_escape();
}

void psx_kit_restore_state_escape()
{
    psx_restore_state_escape();
}
