// The capture side of the launcher's event loop: while a binding capture, a hotkey capture
// or a camera capture runs, SDL events become bindings here instead of reaching the
// screens. The frame loop hands every event over first.
#pragma once

union SDL_Event;
struct LauncherModel;
struct LauncherPadInfo;

// True when a capture took the event (the screens must not see it).
bool launcher_capture_route_event(LauncherModel* model, const SDL_Event* event);
// Once per frame during a PS1 pad capture of a d-pad row: a d-pad press of the player's
// controller that sent no event is stored as if it had.
void launcher_capture_dpad_poll(LauncherModel* model, const LauncherPadInfo* pads, int count);
