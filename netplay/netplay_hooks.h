// Netplay's answers to the questions the libraries below it ask about the run, each in the
// record of the library that asks: whether the run must stay deterministic (no idle skip),
// whether frames are being run again, the resume pc the rollback layer holds, the recovery
// after the top-level code ended and the snapshot poll (the run layer), whether the
// presenter holds (the host frame is owed), whether the CD-ROM command log runs and its tick,
// whether the OpenGL renderer may read VRAM back, whether a session feeds the controller
// ports, and whether this machine may save or load states of its own. None of those
// libraries names netplay; unfilled, each record answers as if no session ran. It also
// fills the launcher's record of the netplay screens (launcher_netplay_ops.h).
#pragma once

// Fills netplay's entries of those records (the frontend's start-up calls it).
void netplay_install_hooks();
