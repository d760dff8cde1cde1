// The game text's dispatch: the dispatch loop's tier for the game's own text while its
// translation stands (the RAM-code dispatcher's first tier, asked before the rest of it),
// and the loop's own steps between two runs while game text follows game text, so that a
// chain of translated game routines goes from one to the next without coming back to the
// loop. Anything else, and anything the loop decides itself, goes back to the loop.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// The first tier alone: 1 when the standing translation of pc ran, else 0 with nothing
// done that shows.
int game_text_dispatch(CPUState* ctx, u32 pc, u32 stop_pc);
// The dispatch loop's game-text tier (its hook): the first tier for pc, then, while the
// loop would only go on with the pc slot to more game text, the loop's steps and tiers for
// each next pc (runtime/core/dispatch_steps.h). 0 when the first tier declined pc; 1 when
// something ran, and the loop goes on from the pc slot as after any run.
int game_text_dispatch_run(CPUState* ctx, u32 pc, u32 return_pc);

// Switch: 1 (the default) lets game text follow game text at once past a filled BIOS call
// interception that does nothing at the next pc (its quiet answer says so), as past none; 0
// sends every next pc through the interception's call while one is filled.
extern i32 g_dispatch_quiet_interception_enabled;
// Next pcs that went on at once past a filled interception quiet there.
extern u64 g_dispatch_quiet_interception_passed;
// Switch: 1 (the default) lets game text follow game text at once while a guest handler
// runs or a thread switch waits for a check, the entry's check then made in full as the
// entry makes it; 0 sends every next pc the whole way then.
extern i32 g_dispatch_at_once_in_handler_enabled;
// Runs started at once so, with a handler running or a switch waiting.
extern u64 g_dispatch_at_once_in_handler;
// Switch: 1 (the default) lets a stretch of game text going on at once read the intro's entry
// once, where it begins: found outside the text, the core's interception is quiet at every
// next pc the stretch's own tests pass, which then leave that compare out; 0 (or the entry
// found inside the text) sends every next pc to the stretch's tests in full. Read where a
// stretch begins, so it may be written in place.
extern i32 g_dispatch_at_once_entry_read_once_enabled;
// Stretches that began so.
extern u64 g_dispatch_at_once_entry_read_once;
// The two switches above the last are set only through these (1 on, 0 off), which keep the dispatch
// watch's bit for them; a table that writes them in place calls the last after it writes.
void game_text_dispatch_set_quiet_interception(i32 on);
void game_text_dispatch_set_at_once_in_handler(i32 on);
void game_text_dispatch_switches_written();
