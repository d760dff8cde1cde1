/*
 * Adds a second address, through an object nothing else refers to.
 */
#include "tests/build/registry.h"

static SelfRegistration s_unit_b(0x801D2FF0u);
