// Who hears a vertical blank besides the GPU. The machine raises line 0 once and the GPU
// does its own work (its field, its per-frame counts); then the listeners below run, always
// in this order, since what each does can be seen by the ones after it and by the guest:
// the mods' plugins, the memory card's stuck-transfer pump, and the host frame (which a
// held presenter defers and presents later).
#pragma once

#include "runtime/platform/psx_types.h"

enum class PsxVblankListener : u8 {
    mods,
    card_pump,
    host_frame,
};
inline constexpr u32 kPsxVblankListenerCount = 3;

using PsxVblankListenerFn = void (*)();

// Fills (or, with null, empties) a listener's place. The run layer fills the card pump's and
// the host frame's at start-up; the mods fill theirs when a plan commits.
void psx_vblank_listener_set(PsxVblankListener who, PsxVblankListenerFn fn);
// Every filled place in order (what the machine calls after the GPU's vertical blank).
void psx_vblank_listeners_run();

// ---- The host frame and its deferral while the presenter holds ----
// The frontend's frame, run at every vertical blank (null: none).
void psx_set_vblank_present(PsxVblankListenerFn fn);
// A frame owed while the presenter held runs now, unless the guest is where presenting would
// break its frame hand-off.
void psx_vblank_flush_present();
void psx_vblank_clear_deferred_present();
void psx_vblank_release_present_flush_guard();
i32 psx_vblank_arm_deferred_present();
int psx_vblank_present_pending();
