// The interrupt-context ring: one record per delivery, opened when the handler is entered
// and completed by the delivery path when it returns or escapes.
#include "runtime/core/irq_check.h"
#include "runtime/core/known_addresses.h"

#include <cstdio>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/log.h"

DiagRing<IrqCtxRecord, kIrqCtxRingEntries> g_irqctx_ring;

IrqCtxRecord& irq_diag_open_delivery(const CPUState* ctx, u32 pending)
{
    // The slot is taken at once: a delivery nested in the handler gets the next one.
    IrqCtxRecord& rec = *g_irqctx_ring.next();
    // The ring reuses slots after 4096 deliveries, so the old contents go first. The fields the
    // delivery path fills in after the handler (exit_pc, restored and the like) therefore read
    // zero until then.
    std::memset(&rec, 0, sizeof rec);
    rec.seq = g_irqctx_ring.sequence();
    g_irqctx_ring.commit();
    rec.cycle = psx_get_cycle_count();
    rec.frame = static_cast<u32>(s_frame_count);
    rec.i_stat = i_stat;
    rec.i_mask = i_mask;
    rec.sr = ctx->cop0[kCop0Sr];
    rec.cdrom_dma_active = static_cast<u8>(dma_cdrom_transfer_active());
    // Taken from the caller's pending set, not from i_stat above;
    // interrupts_log_last_vblank_irqctx selects records by this flag.
    rec.vblank_pending = (pending & (1u << kIrqLineVblank)) ? 1 : 0;
    rec.dma_exec_depth = g_dma_exec_depth;
    rec.sp = ctx->gpr[kRegSp];
    rec.resume_site = g_cosim_dirty_pump_site;
    rec.take_pc = ctx->pc;
    const u8* ram = memory_get_ram_ptr();
    // Without RAM, d44 keeps the zero from the memset.
    if (ram)
        std::memcpy(&rec.d44, ram + kWatchedWordOffset, sizeof rec.d44);
    return rec;
}

// Walks back from the newest record and prints the first one with the vertical-blank flag, or
// nothing if there is none. Records enter the ring before their handler runs, so a call made
// during a handler can print one whose exit fields are still zero.
void interrupts_log_last_vblank_irqctx(const char* tag)
{
    for (u32 back = 0; back < kIrqCtxRingEntries; ++back) {
        const IrqCtxRecord* r = g_irqctx_ring.newest(back);
        // A null record ends the search before all 4096 slots are tried.
        if (!r)
            return;
        if (!r->vblank_pending)
            continue;
        psx_log_error("rb irqctx %s vb seq=%llu cyc=%llu restored=%u same_thr=%u reason=%u exit_pc=%08x epc=%08x "
                      "v0_exit=%08x v0_saved=%08x v1_exit=%08x v1_saved=%08x",
                      tag ? tag : "?", static_cast<unsigned long long>(r->seq),
                      static_cast<unsigned long long>(r->cycle), r->restored, r->same_thread, r->escape_reason,
                      r->exit_pc, r->epc, r->v0_exit, r->v0_saved, r->v1_exit, r->v1_saved);
        std::fflush(stderr);
        return;
    }
}
