/*
 * Brings the machine's global state to power-on around a caller's CPU context, then links the
 * hooks and, if given, a backend. Registering the game text is a separate step that relies on RAM
 * still being zero there, so it belongs after power-on and before anything is written to that
 * range.
 */
#include "tests/support/core_power_on.h"

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/sio/sio.h"
#include "runtime/widescreen/ws_install.h"

namespace core_rig {

namespace {
u8 s_text_reference[kGameTextEnd - kGameTextStart];
}

void power_on(CPUState* ctx, const PsxBiosBackend* backend)
{
    std::memset(&g_psx_memory, 0, sizeof g_psx_memory);
    g_psx_bus = PsxBusRegisters{};
    psx_cycles_reset_for_boot();
    cpu_state_setup(ctx);
    // These take addresses inside ctx, so ctx must outlive the machine's use of them.
    memory_set_sr_ptr(&ctx->cop0[kCop0Sr]);
    psx_irq_set_cause_ptr(&ctx->cop0[kCop0Cause]);
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
    timers_init();
    dma_init();
    sio_init();
    interrupts_init();
    psx_set_idle_skip_enabled(0);
    // Power-on links the RAM-code dispatcher and the widescreen engine the way start-up does
    // (a rig with a double of either fills the hook again afterwards).
    guest_code_install_hooks();
    widescreen_install_hooks();
    bios_code_reset();
    if (backend != nullptr)
        psx_bios_activate(backend);
}

void register_game_text()
{
    g_text_image_lo = kGameTextPhysStart;
    // The mask drops the top three address bits, leaving a physical address: 0x80010000 would
    // become 0x00010000.
    g_overlay_region_floor = kGameTextEnd & 0x1FFFFFFF;
    std::memset(s_text_reference, 0, sizeof s_text_reference);
    dirty_ram_register_text_image(kGameTextPhysStart, s_text_reference, sizeof s_text_reference);
}

} // namespace core_rig
