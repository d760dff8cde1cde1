// The frontend's entries of the hooks records other subsystems reach it through, filled at
// start-up. The functions they name belong to every part of the frontend, so this file
// stands above them all.
#pragma once

// The crash, signal and exit handlers, with the machine's diagnostic hooks and the
// diagnostics' record filled first.
void seam_crash_trace_install_handlers();
// The frontend's entries of the diagnostics' hooks record (stack profile, presenter and
// audio counters, load transitions, the renderer's VRAM readback).
void seam_diag_hooks_fill();
// Machine state's entries of its callers' hooks records, and the frontend services it calls
// back (frontend_install_hooks calls it).
void seam_state_install_hooks();
// Fills the upward hooks that the frontend owns (netplay, the present hand-off, the mod
// plugins' setters, the on-screen display, the debug server's commands) in the records of
// the libraries that call them; start-up calls it before the machine is built.
void frontend_install_hooks();
