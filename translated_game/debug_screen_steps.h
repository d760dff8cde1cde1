// A step the debug and status screens share, for bodies written with the kit.
#pragma once

#include "translated_game/gpu_addresses.h"

// A print of the format at `format` without values of its own (three instructions: its
// address built in a0 around the call), back at `ret`.
#define PRINT_FORMAT(format, ret)                                                                          \
    RUN(3);                                                                                                \
    r[A0] = (format);                                                                                      \
    CALL(kGpuPrint, ret)
