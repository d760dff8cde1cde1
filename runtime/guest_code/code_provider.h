// The code provider: the small table of operations through which the autocapture tick, the
// host frame and the debug server ask for native code without knowing how it is made. This
// build has one provider, backed by automatic compilation (autocompile.h).
#pragma once

#include "runtime/platform/psx_types.h"

struct CodeProvider {
    const char* name;
    int (*configured)();  // a compile command is configured
    int (*request)();     // 1 when a compile run was started
    int (*busy)();        // a run is in progress
    void (*poll)();       // advances the run on the guest thread, once per host frame
};

// Resolves the backend and makes the provider active; the last call of the overlay set-up.
void code_provider_init(const char* want, int gcc_toolchain);
// The active provider (never null); a null operation is skipped by every caller.
const CodeProvider* code_provider_active();
