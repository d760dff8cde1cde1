/*
 * Defines the shared host-frame record and restarts its FPS measurement by zeroing.
 */
#include "frontend/host_frame_state.h"

HostFrameState g_host_frame_state;

void host_frame_fps_restart()
{
    g_host_frame_state.fps_last_time = 0;
    g_host_frame_state.fps_base_frame = 0;
}
