// Shortcuts of the kit's runtime side that its header does not name: each leaves the
// machine exactly as the way it shortens would (the same clock, scoreboard, counts and
// deliveries), and each has a switch (1, as a machine runs; 0: the long way, so that runs
// can be held equal both ways) and a count of the times it was taken.
#pragma once

#include "runtime/platform/psx_types.h"

// A block end whose run starts with a load's credit still live (the run's first
// instructions overlap the load): settled at once as the run's steps and the check's fast
// exit would settle it, in place of stepping the run and making the whole check.
extern i32 g_psx_kit_live_ends_enabled;
extern u64 g_psx_kit_live_ends;

// A loop of kept blocks that the counted loop passes followed when it last came round: its
// closing fast exit asks them again at once, and while they follow it leaves the trail
// behind, in place of noting the pass on the trail to find the loop there again.
extern i32 g_psx_kept_followed_loops_enabled;
extern u64 g_psx_kept_followed_loops;

// A block end whose run's line fetches miss (a line filled in cached code, a fetch from the
// ROM while a credit is live): the fills made and the run, the fetches' cycles and the
// check's fast exit settled at once, in place of stepping the run and making the whole
// check; and a run inside a block whose first fetch misses, settled with its fill as one
// charge.
extern i32 g_psx_kit_missed_fetches_enabled;
extern u64 g_psx_kit_missed_fetches;

// A block end whose run starts with a credit live and whose one later line misses in cached
// code (its first fetch a hit or not due): the run's spending of the credit, the fill that
// stalls it away and the check's fast exit settled at once, in place of stepping the run and
// making the whole check.
extern i32 g_psx_kit_live_lines_missed_enabled;
extern u64 g_psx_kit_live_lines_missed;

// A run inside a block that starts with a load's credit still live: settled at once as its
// steps one by one would settle it.
extern i32 g_psx_kit_live_runs_enabled;
extern u64 g_psx_kit_live_runs;

// A kept start the conditions were carried to whose scoreboard is known to be its
// measurement's start without the compare: the measurement the block before it ran from is
// remembered to end in the state this one starts from (found once by the compare; both
// states are fixed for a measurement's life). Off (0), none is remembered from then on;
// a boot forgets every measurement, and what was remembered with them.
extern i32 g_psx_kept_follows_enabled;
extern u64 g_psx_kept_follows_known;
