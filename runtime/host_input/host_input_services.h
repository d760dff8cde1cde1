// What host input and the on-screen display use of their neighbours. None of these are
// defined in this folder: the frontend and the audio output provide them, and the tests
// link doubles in their place. Machine state, which stands above host input, is reached
// through host input's own records only (g_host_input_hooks below, host_osd_overlays.h).
#pragma once

#include <cstdint>
#include <string>

// ---- Frontend ---------------------------------------------------------------------------

// The directory that holds the running executable (input.ini lives there). The program
// path from the command line is passed along; the module's own file name decides.
std::string exe_dir_from_argv(const char* program_path);

#include "runtime/platform/psx_types.h"

// Start-button diagnostics: recording only, nothing here depends on them.
int psx_start_consumer_enabled();
u32 psx_start_consumer_offline_frame();
void psx_start_consumer_note(int port, u32 frame, u16 buttons);

// ---- Audio output -----------------------------------------------------------------------

// The host output volume 0-100 that the audio pump applies. The audio side keeps it; the
// volume hotkeys reach it through host_volume_adjust (host_osd.h).
int host_volume_get();
void host_volume_set(int volume);

// ---- The hooks host input reaches the frontend and machine state through ----
// The frontend fills them at start-up (frontend_install_hooks), machine state its entry
// (state_install_machine_hooks); unfilled, the executable's folder is unknown (input.ini is
// looked for in the working folder), the Start-button diagnostics are off and no pad sample
// is recorded.
struct HostInputHooks {
    std::string (*exe_dir_from_argv)(const char* program_path);
    int (*psx_start_consumer_enabled)();
    u32 (*psx_start_consumer_offline_frame)();
    void (*psx_start_consumer_note)(int port, u32 frame, u16 buttons);
    // Machine state's self-check, which keeps a record of every pad sample; machine state
    // fills it (state_install_hooks).
    void (*psx_selfcheck_note_pad)(int port, u16 buttons, u8 lx, u8 ly, u8 rx, u8 ry, int analog);
    // 1 while a session layer feeds the controller ports: the players' devices are opened
    // and sampled for it, never presented on a port here.
    int (*ports_fed_by_session)();
};
extern HostInputHooks g_host_input_hooks;
