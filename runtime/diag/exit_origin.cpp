/*
 * Keeps the exit-origin pointer, which names "unknown" until it is replaced.
 */
#include "runtime/diag/crash_trace.h"

const char* volatile g_diag_exit_origin = "unknown";

const char* psx_crash_trace_exit_origin()
{
    return g_diag_exit_origin;
}
