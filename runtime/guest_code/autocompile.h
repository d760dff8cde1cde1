// Automatic overlay compilation: runs the configured overlay generator (a command that turns
// the captured guest code into native overlay libraries) as a child process while the game
// runs, reads its output on a watch thread and hands each library it announces to the
// native overlay loader: a publish-prepare thread maps the library, and the guest thread
// registers it at its next poll. When the child ends the run is judged from its result line,
// its exit status and the publication counters; failed runs back off exponentially, and a
// pipeline that keeps failing is reported once and marked degraded.
//
// The command is split into an argument vector and run directly, never through a shell, in
// a process group of its own with an explicit environment (this process's, plus
// PSX_OVERLAY_CACHE_DIR, PSX_OVERLAY_CAPTURES, PSX_OVERLAY_LIVE_AUTOCOMPILE=1 and
// PSX_OVERLAY_FLAVOR=0), at a lowered priority. When the child ends, whatever it left running
// in its group is killed with it; shutdown kills the whole group and waits until it is gone.
//
// Child output protocol (standard output and standard error, lines of at most 1023
// characters, CR ignored):
//   "PSX_SHARD_PUBLISHED <path>"                      a finished library: load it now
//   "PSX_SHARD_RESULT ok=%u failed=%u skipped=%u"     the run's result (further tokens must
//                                                     be key=number)
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

// ---- Configuration (the overlay set-up, in this order) ----
// A gcc-family compiler ("gcc", "cc" or "clang") is on the PATH; computed once.
bool autocompile_toolchain_available();
// 0 (nothing stored) when either path is 512 bytes or longer; null is empty.
int autocompile_set_cache_paths(const char* cache_dir, const char* captures);
// 0 (no command) when the command is 4096 bytes or longer or the working directory 512 or
// longer, or when the command is not a well-formed word list. Checks that the program and
// the --tavrixiler and --runtime-include paths it names exist; a problem is reported once
// and marks the pipeline degraded (runs are still tried).
int autocompile_configure(const char* cmd, const char* cwd);

// ---- The code provider's operations ----
bool autocompile_configured();
bool autocompile_busy();
int autocompile_request();
void autocompile_poll_main();

// ---- Shutdown, status ----
// Kills a running child with its group and joins the threads; returns (the previous state)
// only once no process of the group runs any more.
int autocompile_shutdown();
// Null while healthy.
const char* autocompile_degraded_reason();
// The status object; the characters formatted.
int autocompile_status_json(char* buffer, size_t size);
// Back to the state of a fresh process (after autocompile_shutdown). For tests.
void autocompile_reset();
