// Inert stand-ins for the GPU and widescreen services the GTE calls: widescreen off and no
// precise NCLIP. Each is weak, so the owner's definition replaces it once its module is
// linked in; a group is deleted here when its owner lands.
#include "runtime/gpu/gte_services.h"

#define PSX_STAND_IN __attribute__((weak))

PSX_STAND_IN void psx_ws_note_gte_project(int) {}
PSX_STAND_IN int gpu_ws_precise_nclip_enabled() { return 0; }
