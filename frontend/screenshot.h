// Screenshots: requested by file path from any thread (the debug server's present-shot
// command), taken by the presenter on the guest thread the next time it presents a frame
// (the SDL software presenter here, or the OpenGL renderer's swap). The hand-off is one
// pending path under a mutex, a result flag and a completion count the requester polls:
// remember present_shot_seq(), request, wait until it changes, then read present_shot_ok().
// Pictures are written by the program's PNG writer (runtime/platform/png_writer.h).
#pragma once

#include <cstdint>

struct SDL_Renderer;

// 0 for a missing or empty path or in a headless run (which never presents); else the
// path (cut to 511 characters) replaces any pending one and the result is 1.
int present_shot_request(const char* path);
// For the presenter: 0 when nothing is pending or the buffer is missing or empty; else
// copies the path (cut to size - 1 characters), clears the request and returns 1.
int present_shot_take(char* buffer, int size);
// 1 while a request waits for the presenter.
int present_shot_pending();
// The taken screenshot was written (non-zero) or not; advances the completion count.
void present_shot_done(int ok);
uint32_t present_shot_seq();
int present_shot_ok();

// The SDL presenter's part, after the on-screen display is drawn and before the present:
// when a shot is pending, the renderer's current viewport at the output resolution goes to
// the requested file. Returns 1 when a shot was taken (whether it was written or not).
int present_shot_capture_sdl(SDL_Renderer* renderer);
