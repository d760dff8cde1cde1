// CPU traps and unresolved dispatch: the part of their surface the interrupt check uses.
#pragma once

#include "runtime/core/psx_types.h"

// 1 unless pc is 0 or the exception sentinel 0x80000048.
int psx_is_dispatchable(u32 pc);
