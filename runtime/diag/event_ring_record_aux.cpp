/*
 * Logs an event with the caller's auxiliary word, returning event_append's result.
 */
#include "runtime/diag/trace_rings_internal.h"

int event_ring_record_aux(u16 kind, u8 detail, u32 aux)
{
    return trace_rings::event_append(kind, detail, aux);
}
