// A context's write handlers (CPUState::write_word, write_half, write_byte): the machine's
// own (psx_write_word, psx_write_half, psx_write_byte, as cpu_state_setup gives them) or
// another's (a test's or a tool's that watches stores). Every writer of them but
// cpu_state_setup goes through psx_set_write_handlers, which keeps the contexts with
// another's handlers, so that a kept block's start reads one bit of the plain-access word
// (kPlainWatchWriteHandlers) in place of every handler.
#pragma once

#include "runtime/machine/cpu_state.h"

void psx_set_write_handlers(CPUState* ctx, PsxWriteFn word, PsxWriteFn half, PsxWriteFn byte);
// The contexts whose write handlers are not all the machine's now (set so and not set back,
// nor set up again).
u32 psx_contexts_with_other_write_handlers();
