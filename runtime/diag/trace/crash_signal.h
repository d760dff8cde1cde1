#pragma once

#include <csignal>

// Nonzero while a signal handler of this module writes a report: the writers then leave
// out whatever is not async-signal-safe.
extern volatile sig_atomic_t g_diag_in_signal;
