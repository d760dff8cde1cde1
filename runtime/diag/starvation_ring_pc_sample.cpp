#include "runtime/diag/trace_rings.h"

// Kept for its callers; records nothing.
void starvation_ring_pc_sample() {}
