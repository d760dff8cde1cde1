// The inert answers of host input's hooks into the frontend.
#include "runtime/host_input/host_input_services.h"
#include "runtime/platform/psx_types.h"

HostInputHooks g_host_input_hooks = {
    .exe_dir_from_argv = [](const char*) { return std::string(); },
    .psx_start_consumer_enabled = []() { return 0; },
    .psx_start_consumer_offline_frame = []() -> u32 { return 0; },
    .psx_start_consumer_note = [](int, u32, u16) {},
};
