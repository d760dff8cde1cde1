// The host side of the reports: where the program's own code lies, the stack bounds of the
// threads that may write a report, and the scan of a stack for return addresses into the
// program's code. The scan only reads memory known to be mapped, so it is safe in a signal
// handler.
#pragma once

#include <cstdint>

#include "runtime/diag/fatal/diag_text.h"

struct DiagNativeImage {
    uintptr_t base;     // where the program is loaded
    uintptr_t text_lo;  // its executable segment
    uintptr_t text_hi;
};
// Finds the program's image and its executable segment (once; later calls do nothing).
void diag_native_image_init();
const DiagNativeImage& diag_native_image();

// Records the calling thread's stack bounds for a later scan on that thread.
void diag_note_thread_stack();
// The calling thread's recorded bounds; false when it never recorded them.
bool diag_thread_stack(uintptr_t* lo, uintptr_t* hi);

// "native_stack":{...}: the return addresses found on the calling thread's stack from
// start_sp upward, as offsets from the image base, in runs of equal values, with a
// histogram of the first 24 distinct ones.
void diag_append_native_stack(DiagText& out, uintptr_t start_sp);
// True when the value is a return address into the program's code: a call instruction
// ends just before it.
bool diag_is_return_address(uintptr_t value);
