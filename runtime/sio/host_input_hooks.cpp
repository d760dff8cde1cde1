// The inert answers of host input's hooks into the frontend.
#include "runtime/sio/host_input_services.h"

HostInputHooks g_host_input_hooks = {
    .exe_dir_from_argv = [](const char*) { return std::string(); },
    .psx_start_consumer_enabled = []() { return 0; },
    .psx_start_consumer_offline_frame = []() -> uint32_t { return 0; },
    .psx_start_consumer_note = [](int, uint32_t, uint16_t) {},
};
