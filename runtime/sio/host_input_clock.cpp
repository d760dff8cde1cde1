/*
 * One file-local pointer picks the clock on each call, so a swap acts at once.
 */
#include "runtime/sio/host_input_clock.h"

#include <SDL2/SDL.h>

namespace {
uint32_t (*s_tick_source)() = nullptr;
}

uint32_t host_input_ticks()
{
    return s_tick_source ? s_tick_source() : SDL_GetTicks();
}

void host_input_set_tick_source(uint32_t (*source)())
{
    s_tick_source = source;
}
