/*
 * Reports the game-start flag, which setting a new range clears.
 */
#include "runtime/diag/fntrace.h"
#include "runtime/diag/fntrace_internal.h"

int fntrace_is_game_started()
{
    return g_fntrace_game_started;
}
