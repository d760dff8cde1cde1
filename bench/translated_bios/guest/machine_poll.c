/* The polling loop of a guest that waits for the vertical blank: read the word at
   bench_poll_address until bit 0 is set, write it back with bit 0 clear (on I_STAT that
   acknowledges the blank), count the field, wait again. The host points it at I_STAT, or
   at bench_ram_word, which nothing sets, so that the loop reads RAM alone.
   Built with LOW_BITS_COUNT, the wait counts its passes and gives up when the count's low
   16 bits come round to 0 (a time-out, counted in bench_timeouts), as a game's waits are
   often written; the compiler lays such a pass over two blocks, the count moved in the
   first one's delay slot and tested in the second. */
#include "guest.h"

volatile u32 bench_ram_word;
/* Initialised, so that it lies in .data, which the start-up code does not clear. */
volatile u32* volatile bench_poll_address = (volatile u32*)0x1F801070u;
volatile u32 bench_fields;

#ifdef LOW_BITS_COUNT
volatile u32 bench_timeouts;
static u32 passes;

/* Whether `bit` came before the count's low bits ran round. */
static u32 __attribute__((noinline)) wait_bit(volatile u32* src, u32 bit)
{
    u32 n = passes, v;
    do {
        ++n;
        v = *src;
    } while ((v & bit) == 0 && (n & 0xFFFFu) != 0);
    passes = n;
    return v & bit;
}

int main(void)
{
    volatile u32* p = bench_poll_address;
    for (;;) {
        if (wait_bit(p, 1u) != 0) {
            *p = ~1u;
            ++bench_fields;
        } else {
            ++bench_timeouts;
        }
    }
    return 0;
}
#else
int main(void)
{
    volatile u32* p = bench_poll_address;
    for (;;) {
        while ((*p & 1u) == 0)
            ;
        *p = ~1u;
        ++bench_fields;
    }
    return 0;
}
#endif
