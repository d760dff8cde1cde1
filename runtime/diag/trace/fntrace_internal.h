// State of the function-entry hook that its tests reset and read.
#pragma once

// 1 once the game proper has started.
extern int g_fntrace_game_started;
// Gives the game-start test's hook back if the mark parked it (the mark is being cleared).
void fntrace_unpark_mark_hook();

// The record's summary of its rare steps, made again after a state it sums changed outside
// this file (the parity trace armed or disarmed).
void fntrace_refresh_more_due();

// Back to the state of a fresh run (rings empty, nothing armed, no game range).
void fntrace_reset_for_test();
// The game's entry address masked to 29 bits; 0: not set, the mark never happens.
extern unsigned g_fntrace_game_entry_phys;
