// What the GPU asks of PGXP and the GTE's precision control: the sub-pixel position of a
// vertex word (`pgxp_get_precise_vertex`), the depth of a vertex word for perspective
// texturing (`gte_precision_load_word`), the geometry correction switch, and the PGXP
// switch the GPU's enable rule drives.
#pragma once

#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
