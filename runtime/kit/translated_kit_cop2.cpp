// The kit's GTE operations, apart from the rest so that code without COP2 instructions
// does not link the GTE. Moves name no general register in the step.
#include "runtime/kit/translated_kit.h"

#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"

u32 psx_kit_mfc2(CPUState* ctx, u32 rt, u32 rd)
{
    psx_cyc_step(ctx, 0);
    psx_gte_read(ctx, rt);
    return gte_read_data(ctx, rd);
}

u32 psx_kit_cfc2(CPUState* ctx, u32 rt, u32 rd)
{
    psx_cyc_step(ctx, 0);
    psx_gte_read(ctx, rt);
    return gte_read_ctrl(ctx, rd);
}

void psx_kit_mtc2(CPUState* ctx, u32 rd, u32 value)
{
    psx_cyc_step(ctx, 0);
    psx_gte_stall(ctx);
    gte_write_data(ctx, rd, value);
}

void psx_kit_ctc2(CPUState* ctx, u32 rd, u32 value)
{
    psx_cyc_step(ctx, 0);
    psx_gte_stall(ctx);
    gte_write_ctrl(ctx, rd, value);
}

// LWC2: the load charges the instruction itself.
void psx_kit_lwc2(CPUState* ctx, u32 address, u32 rd, u32)
{
    psx_gte_stall(ctx);
    gte_write_data(ctx, rd, psx_cyc_lwc2_read(ctx, address));
}

void psx_kit_swc2(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 rd)
{
    psx_cyc_step(ctx, mask);
    g_debug_last_store_pc = store_pc;
    psx_gte_stall(ctx);
    ctx->write_word(address, gte_read_data(ctx, rd));
    gte_precision_store_word(address, rd);
}

void psx_kit_cop2(CPUState* ctx, u32 command)
{
    psx_cyc_step(ctx, 0);
    gte_execute(ctx, command & 0x01FFFFFF);
}

