// The runtime's own overlays over the game picture: a transient message ("Saved slot 3",
// "Fullscreen"), a notice of several lines (a message the player must read that no message
// box could show), a persistent status line and a vertical volume bar while the host
// volume changes. Text is drawn with a built-in 8x8 font (at twice its size, a notice at
// its own) into ARGB32 images; the software present path draws everything through an SDL
// renderer, the OpenGL renderer takes the same images and draws them itself. Guest thread only; timed with
// the host-input tick counter.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

struct SDL_Renderer;

constexpr int OSD_TEXT_MAX = 63; // characters kept of a message or status text
constexpr int OSD_TEXT_IMAGE_HEIGHT = 24;
constexpr int OSD_TEXT_IMAGE_MAX_WIDTH = 1032;
constexpr int OSD_VOLUME_WIDTH = 32;
constexpr int OSD_VOLUME_HEIGHT = 240;
constexpr i32 OSD_DEFAULT_DURATION_MS = 2000;
// A notice's lines: at most this many characters, at most this many lines (a longer text
// ends with a line of "..."), drawn with the font at its own size.
constexpr int OSD_NOTICE_COLUMNS = 76;
constexpr int OSD_NOTICE_LINES = 28;
constexpr int OSD_NOTICE_LINE_HEIGHT = 10;

// Image colours (ARGB32).
constexpr u32 OSD_BACKGROUND = 0xFF202020;
constexpr u32 OSD_INK = 0xFFFFFFFF;
constexpr u32 OSD_FRAME = 0xFFE0E0E0;

// Shows `text` for `duration_ms` (2,000 ms when 0 or less); null or empty is ignored.
void host_osd_push(const char* text, i32 duration_ms);
// Shows `text` as a notice for `duration_ms` (2,000 ms when 0 or less), in place of the
// message while it lasts: its lines ("\n" ends one) are wrapped at blanks to
// OSD_NOTICE_COLUMNS characters, a longer word is cut. Null or empty is ignored.
void host_osd_show_notice(const char* text, i32 duration_ms);
// A non-empty text becomes the status line (returns the characters stored); null or empty
// clears it (returns whether one was shown).
int host_osd_set_status(const char* text);
// Shows the volume bar at `percent` (clamped 0-100) for `duration_ms` (2,000 when 0 or less).
void host_osd_show_volume(i32 percent, i32 duration_ms);
// Host volume + step, clamped to 0-100, and the bar shows it. Returns the new volume.
int host_volume_adjust(int step);

// 1 while something wants a present: the rewind strip or the save-state menu, a notice, a
// message or volume bar inside its time, a status line; once more after an overlay
// disappeared.
int host_osd_needs_present();
// The notice image while it is inside its time, else the message image while that is,
// else the status image; 0 (nulls) when none is shown. Pixels stay valid until the next
// OSD call.
int host_osd_image(const u32** pixels, int* width, int* height);
// The volume bar image (32 x 240) while inside its time; 0 (nulls) otherwise.
int host_osd_volume_image(const u32** pixels, int* width, int* height);
// Whether any message, status or bar is active; when none is, no clearing present is owed.
int host_osd_present_done();
// Draws every overlay through `renderer` (null draws nothing).
void host_osd_draw_sdl(SDL_Renderer* renderer);
// Destroys the textures cached for the renderer; call before destroying that renderer.
void host_osd_drop_textures();
