// The widescreen engine joins the program: start-up (and a test's set-up) calls this before
// anything can ask the engine.
#pragma once

// Fills the hooks record the GPU and the interpreter call the engine through
// (runtime/gpu/ws_hooks.h) and the DMA controller's linked-list ports
// (runtime/machine/device_ports.h) with the engine's functions.
void widescreen_install_hooks();
