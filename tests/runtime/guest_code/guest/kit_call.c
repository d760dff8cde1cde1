/* Interpreted code calling translated routines at fixed addresses in the game's text
 * (0x800C1000: v0 = 3 * a0 + 1, with a stack frame of its own; 0x800C1100: the same plus
 * 100, through a call of the first) and using their results. */
#include <stdint.h>

typedef uint32_t (*routine_fn)(uint32_t);

uint32_t results[8];
static volatile uint32_t seed = 5;

static uint32_t nested(uint32_t depth, uint32_t x)
{
    routine_fn routine = (routine_fn)0x800C1000u;
    if (depth == 0)
        return routine(x);
    return routine(nested(depth - 1, x + depth)) + depth;
}

int main(void)
{
    routine_fn routine = (routine_fn)0x800C1000u;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 4; ++i)
        sum += routine(seed + i);
    results[0] = sum;
    results[1] = nested(3, seed);
    results[2] = ((routine_fn)0x800C1100u)(seed + 20);
    results[3] = 0xC0FFEE;
    return 0;
}
