// The orderly stop of the runtime's host-side services, at the normal end of a run and
// when the window is closed: what must reach the disk is flushed, the threads other
// subsystems run are stopped, the controllers are released. The window, the OpenGL
// context and the SDL renderer are the caller's to release.
#include <SDL.h>

#include <cstdlib>

#include "frontend/frontend_seams.h"
#include "frontend/overlay_startup.h"
#include "netplay/psx_netplay.h"
#include "frontend/startup.h"
#include "runtime/sio/memcard.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/diag/trace/diag_entries.h"

void (*g_runtime_exit)(int status) = nullptr;

void release_player_controllers()
{
    for (PlayerInput& player : g_players) {
        auto* controller = reinterpret_cast<SDL_GameController*>(player.controller);
        bool rumbling = player.motor.active != 0 || player.motor.small != 0 || player.motor.large != 0;
        if (controller != nullptr && rumbling)
            SDL_GameControllerRumble(controller, 0, 0, 0);
        if (controller != nullptr) {
            SDL_GameControllerClose(controller);
            player.controller = nullptr;
            player.instance = -1;
        }
        player.motor = PlayerMotorState{};
    }
}

void shutdown_runtime()
{
    psx_netplay_shutdown();
    seam_rewind_shutdown();
    memcard_flush_all();
    overlay_pipeline_stop();
    // The device is closed before the ring's buffers are freed, so SDL's audio thread never
    // reads freed memory.
    sdl_audio_close_output();
    release_player_controllers();
    seam_debug_server_shutdown();
}

void runtime_quit(const char* origin)
{
    runtime_quit_status(origin, 0);
}

void runtime_quit_status(const char* origin, int status)
{
    g_diag_entries.psx_crash_trace_set_exit_origin(origin);
    shutdown_runtime();
    (g_runtime_exit ? g_runtime_exit : std::exit)(status);
}
