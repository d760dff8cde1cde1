// What the OpenGL back end uses of its neighbours: the GPU's display description and its
// 24-bit upload bookkeeping and the host frame counter; for presenting,
// the host frame's screenshot hand-off and cadence test, the on-screen display and the
// machine-state overlays, the diagnostics latency ring; and what the wide pass asks of
// the widescreen engine (ws_render_services.h). Each owner defines these names in its own
// module; the presenters call the frontend, machine state, diagnostics and the on-screen
// display through the GPU's upward hooks (gpu_host_hooks.h), which answer as if
// the feature were idle until their owners fill them.
#pragma once

#include <cstdint>

// GpuDisplayInfo, gpu_get_display_info, gpu_display_is_depth24,
// gpu_depth24_upload_span_reset.
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/ws_render_services.h"

// The host frame counter; its low 32 bits stamp the coherence and present records.
extern uint64_t s_frame_count;

// ---- Host frame ---------------------------------------------------------------------------
// 0 when no screenshot is pending (or the buffer is null or empty); else copies the pending
// path into the buffer (cut to size - 1 characters), clears the request and returns 1.
int present_shot_take(char* buffer, int size);
// 1 while a screenshot waits for the next present (which then shows the frame even when
// nothing in it changed).
int present_shot_pending();
// The taken screenshot was written (1) or not (0).
void present_shot_done(int ok);
// 1 while the driver's vertical sync paces presentation (a skipped present would then
// cost a frame of cadence).
int psx_present_vsync_owns_cadence();

// ---- Diagnostics ----------------------------------------------------------------------------
// Stamps stage 1, 2 or 3 of the newest latency record; the presents mark 2 just before the
// swap and 3 just after it.
void latency_ring_mark(int stage);
