// Inert stand-ins for the modules the GPU calls that are not linked yet: the mod runtime
// and the netplay layer. Each definition is weak, so the owner's own definition replaces it
// as soon as the owner is linked in; a group is deleted here when its owner lands. They
// answer as if their feature were off. (The widescreen engine has landed.)
#include "runtime/gpu/gpu_internal.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- Mods: for programs that link the GPU without the mod runtime (wherever
// runtime/mods is linked, its hook replaces this one) ----
PSX_STAND_IN void mod_runtime_on_vblank() {}

// ---- Netplay ----
PSX_STAND_IN u32 psx_netplay_rb_sticky_bb_pc() { return 0; }
