// The scheduler's fiber wrappers over the platform's fibers; the interrupt check asks for
// the running fiber too, so they live apart from the scheduler.
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/host_shares.h"
#include "runtime/platform/host_fiber.h"

void* psx_fiber_convert_thread()
{
    return host_fiber_convert_thread();
}

void* psx_fiber_current()
{
    return host_fiber_current();
}

void* psx_fiber_create(u64 stack_bytes, void (*entry)(void*), void* param)
{
    return host_fiber_create(static_cast<size_t>(stack_bytes), entry, param);
}

void psx_fiber_switch(void* fiber)
{
    // The share running here when this fiber left runs again when it comes back.
    const HostShare mine = host_share_running();
    host_fiber_switch(static_cast<HostFiber*>(fiber));
    host_share_switch(mine);
}

void psx_fiber_destroy(void* fiber)
{
    host_fiber_destroy(static_cast<HostFiber*>(fiber));
}
