/* The polling loop of a guest that waits for the vertical blank: read the word at
   bench_poll_address until bit 0 is set, write it back with bit 0 clear (on I_STAT that
   acknowledges the blank), count the field, wait again. The host points it at I_STAT, or
   at bench_ram_word, which nothing sets, so that the loop reads RAM alone. */
#include "guest.h"

volatile u32 bench_ram_word;
/* Initialised, so that it lies in .data, which the start-up code does not clear. */
volatile u32* volatile bench_poll_address = (volatile u32*)0x1F801070u;
volatile u32 bench_fields;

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
