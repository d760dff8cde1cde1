// The overlay loader's side of what the machine core calls (machine_services.h): the bus's
// write checks, the restore and escape fix-ups, and the two globals the core reads. They
// forward to the loader through the hooks record it installs at start-up, so the core
// links against these small files alone and names nothing else of the loader. The
// globals, the code-page calls and the escape calls are three objects, so a test that
// stands in for one group links the others.
#include "runtime/core/machine_services.h"
#include "runtime/guest_code/overlay_loader_internal.h"

// g_overlay_flush_pending_cycles and g_call_unit_depth live with the machine's state
// (runtime/core/machine_state.cpp): the bus and the interrupt check read them.

namespace overlay_detail {
const OverlayCoreHooks* g_overlay_core_hooks = nullptr;
}
