/*
 * Stores the pointer itself, so the text must outlive later reads.
 */
#include "runtime/diag/crash_trace.h"

extern const char* volatile g_diag_exit_origin;

void psx_crash_trace_set_exit_origin(const char* origin)
{
    if (origin != nullptr)
        g_diag_exit_origin = origin;
}
