/* A small program with code, read-only data, initialised data and bss, so every part of
   the PS-X EXE header has something to describe. */
#include "guest.h"

static const char greeting[] = "durezavor guest";
int counter = 3;
u32 scratch[64];

int main(void)
{
    u32 sum = 0;
    for (u32 i = 0; i < 64; ++i) {
        scratch[i] = i * (u32)counter;
        sum += scratch[i];
    }
    return (int)(sum + strlen(greeting));
}
