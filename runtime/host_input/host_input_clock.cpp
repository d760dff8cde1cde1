/*
 * Answers tick requests from the installed clock, or from SDL's counter while none is set.
 */
#include "runtime/host_input/host_input_clock.h"

#include <SDL2/SDL.h>
#include "runtime/platform/psx_types.h"

namespace {
u32 (*s_tick_source)() = nullptr;
}

u32 host_input_ticks()
{
    return s_tick_source ? s_tick_source() : SDL_GetTicks();
}

void host_input_set_tick_source(u32 (*source)())
{
    s_tick_source = source;
}
