// Inert stand-ins for the frontend services machine state calls, for programs that link
// machine state without the frontend: nothing to reset after a load, no netplay session.
// Each is weak, so the frontend's own definition replaces it wherever it is linked.
#include "runtime/state/state_services.h"

#define PSX_STAND_IN __attribute__((weak))

PSX_STAND_IN void psx_frontend_on_savestate_notify(int, int, int) {}
PSX_STAND_IN void psx_frontend_on_savestate_loaded() {}
PSX_STAND_IN void psx_frontend_on_rb_snap_loaded() {}
PSX_STAND_IN int psx_netplay_is_host()
{
    return 0;
}
