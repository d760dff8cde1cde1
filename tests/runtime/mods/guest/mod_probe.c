/* The game the mod tests patch: main reports a constant its code carries and a word of
   its data, so a patched instruction and a patched data byte both show in the results. */
#include "guest.h"

volatile u32 mod_word = 0x11111111;
u32 results[4];

__attribute__((noinline)) u32 magic(void)
{
    return 0x1234;
}

int main(void)
{
    results[0] = magic();
    results[1] = mod_word;
    results[2] = 0xC0FFEE;
    return 0;
}
