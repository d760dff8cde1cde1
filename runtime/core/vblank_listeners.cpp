/*
 * Runs the filled vertical-blank listeners in enum order and keeps track of a host frame owed
 * while the presenter holds. host_frame either presents at once or leaves a debt in s_vblank,
 * which psx_vblank_flush_present pays later. The card pump and host frame places are filled during
 * static initialisation.
 */
#include "runtime/core/vblank_listeners.h"

#include "runtime/core/core_hooks.h"
#include "runtime/core/known_addresses.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_card_handoff.h"

namespace {

struct VblankListeners {
    PsxVblankListenerFn in_order[kPsxVblankListenerCount];
    PsxVblankListenerFn present;
    i32 present_pending;
    i32 flushing_present;
};
VblankListeners s_vblank = {};

// The host frame's place: the frame now, or owed while the presenter holds.
void host_frame()
{
    VblankListeners& v = s_vblank;
    if (!v.present)
        return;
    // Held blanks do not add up: the first takes present_pending from 0 to 1, a second leaves it
    // at 1, so one frame is owed.
    if (!g_core_hooks.host_frame_held())
        v.present();
    else if (v.present_pending <= 0)
        v.present_pending = 1;
}

[[maybe_unused]] const bool s_listeners_filled = [] {
    psx_vblank_listener_set(PsxVblankListener::card_pump, sio_zul_card_unstick_pump);
    psx_vblank_listener_set(PsxVblankListener::host_frame, host_frame);
    g_machine_hooks.vblank_listeners = psx_vblank_listeners_run;
    return true;
}();

} // namespace

void psx_vblank_listener_set(PsxVblankListener who, PsxVblankListenerFn fn)
{
    s_vblank.in_order[static_cast<u32>(who)] = fn;
}

void psx_vblank_listeners_run()
{
    for (PsxVblankListenerFn fn : s_vblank.in_order)
        if (fn)
            fn();
}

void psx_set_vblank_present(PsxVblankListenerFn fn)
{
    s_vblank.present = fn;
}

void psx_vblank_flush_present()
{
    VblankListeners& v = s_vblank;
    if (v.flushing_present || v.present_pending <= 0 || psx_get_in_exception())
        return;
    if (g_core_hooks.host_frame_held()) {
        if (sio_hold_present_for_card())
            return;
        // The first non-zero pc of three sources is taken; on a match with a hold pc the debt
        // stays for a later flush.
        u32 pc = psx_compiled_irq_resume_pc();
        if (!pc)
            pc = psx_last_irq_check_pc();
        if (!pc)
            pc = g_machine_hooks.resume_pc_fallback();
        for (u32 hold : kPresentHoldPcs)
            if (pc == hold)
                return;
    }
    // Makes a flush re-entered from present() return at once instead of nesting.
    v.flushing_present = 1;
    while (v.present && v.present_pending > 0) {
        // Lowered before the call, so a frame armed inside present() brings the count back to 1
        // and this loop runs it too.
        --v.present_pending;
        v.present();
    }
    if (!v.present && v.present_pending > 0)
        v.present_pending = 0;
    v.flushing_present = 0;
}

void psx_vblank_clear_deferred_present()
{
    s_vblank.present_pending = 0;
    s_vblank.flushing_present = 0;
}

void psx_vblank_release_present_flush_guard()
{
    s_vblank.flushing_present = 0;
}

// Returns the count from before arming: 0 means this call created the debt, 1 that a frame was
// already owed.
i32 psx_vblank_arm_deferred_present()
{
    const i32 previous = s_vblank.present_pending;
    if (previous <= 0)
        s_vblank.present_pending = 1;
    return previous;
}

int psx_vblank_present_pending()
{
    return s_vblank.present_pending > 0 ? 1 : 0;
}
