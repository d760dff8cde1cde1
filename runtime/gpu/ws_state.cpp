// The state the GPU shares with the widescreen engine above it: the engine's record, which
// the GPU reads and writes on every primitive, and the primitive census the GPU records
// and the engine reads out.
#include "runtime/gpu/ws_state.h"

#include "runtime/gpu/gpu_services.h"

WsState g_ws;

LazyDiagRing<WsCensusRecord, kWsCensusCapacity> ws_census;
