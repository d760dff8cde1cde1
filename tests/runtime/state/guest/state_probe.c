/* A deterministic guest for the machine-state tests: until the host sets `stop`, it steps
   a pseudo-random generator and writes the results round a 4 KiB buffer, counting its
   passes. Restoring a snapshot and running the same frames again must give the same
   buffer, counter and generator state. */
#include "guest.h"

volatile u32 stop;
volatile u32 passes;
u32 seed = 0x1234567u;
u32 ring[1024];

int main(void)
{
    u32 i = 0;
    while (!stop) {
        seed = seed * 1103515245u + 12345u;
        ring[i & 1023] ^= seed >> 7;
        i += (seed >> 28) + 1;
        passes = passes + 1;
    }
    return (int)(passes & 0x7FFFFFFF);
}
