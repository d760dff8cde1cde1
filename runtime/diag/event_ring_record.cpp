/*
 * Logs an event through event_append with a zero auxiliary word.
 */
#include "runtime/diag/trace_rings_internal.h"

int event_ring_record(u16 kind, u8 detail)
{
    return trace_rings::event_append(kind, detail, 0);
}
