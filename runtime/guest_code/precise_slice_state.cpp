// The slicing switch alone: the machine core tests it in several places, and linking it
// must not pull the slicer (and the interpreter behind it) into builds that have doubles.
#include "runtime/core/machine_services.h"

i32 g_psx_precise_slice = 0;
