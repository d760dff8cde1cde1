// What every translated VireZAZI routine includes: the kit and the routine set its bodies
// register into (defined with the backend in virezazi_backend.cpp).
#pragma once

#include "runtime/kit/translated_kit.h"

PSX_DECLARE_ROUTINE_SET(VireZAZI);
