/*
 * Adds one entry address to the shared list during static initialization.
 */
#include "tests/build/registry.h"

static SelfRegistration s_unit_a(0x800C0B34u);
