// Machine state's functions as their callers declare them (the frontend's host frame, host
// input's overlays, the core's interrupt check) and as machine state defines them: the
// declarations must agree, or this file does not compile (a mismatch in a result type
// would otherwise link and misbehave).
#include <type_traits>

#include "frontend/host_frame_services.h"
#include "runtime/core/machine_services.h"
#include "runtime/sio/host_input_services.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"

static_assert(std::is_same_v<decltype(&psx_rewind_toggle), int (*)()>);
static_assert(std::is_same_v<decltype(&psx_rewind_overlay_image), bool (*)(const uint32_t**, int*, int*)>);
static_assert(std::is_same_v<decltype(&psx_savestate_menu_needs_present), bool (*)()>);
static_assert(std::is_same_v<decltype(&psx_selfcheck_enabled), int32_t (*)()>);
static_assert(std::is_same_v<decltype(&savestate_request_save), int (*)(int)>);
