/* A guest that draws a field at a time: it sets up a 320 x 240 display, builds an ordering
   list of 256 flat triangles (one primitive per node, as a game's packets are), and then
   for every field waits for the vertical blank on I_STAT, acknowledges it, moves the
   triangles a little and sends the whole list with DMA channel 2 in linked-list mode,
   waiting for the channel to finish. Built with COUNTED_WAIT, the wait for the blank counts
   its passes in a register and leaves every 65,536 passes to wait again, as the waits of
   counted_waits.c do; built with LOW_BITS_WAIT, the wait counts its passes on from wait to
   wait and gives up when the count's low 16 bits come round to 0 (counted in bench_timeouts), a pass the compiler lays
   over two blocks (machine_poll.c's LOW_BITS_COUNT). */
#include "ports.h"

#define I_STAT 0x1F801070u

#define PRIMITIVES 256
#define NODE_WORDS 5 /* the node's header, then the flat triangle's four words */

static u32 nodes[PRIMITIVES + 1][NODE_WORDS];
volatile u32 bench_fields;
#ifdef LOW_BITS_WAIT
volatile u32 bench_timeouts;
#endif

static u32 xy(u32 x, u32 y)
{
    return (y & 0x7FFu) << 16 | (x & 0x7FFu);
}

static void place(u32 field)
{
    u32 i;
    for (i = 0; i < PRIMITIVES; ++i) {
        u32 x = (i % 16) * 20 + (field & 3);
        u32 y = (i / 16) * 15;
        nodes[i][2] = xy(x, y);
        nodes[i][3] = xy(x + 16, y + 2);
        nodes[i][4] = xy(x + 4, y + 12);
    }
}

int main(void)
{
    u32 i, field = 0;
#ifdef LOW_BITS_WAIT
    u32 n = 0;
#endif
    /* 320 x 240 NTSC, 15-bit, display at (0, 0), enabled */
    gp1_write(0x00000000u);
    gp1_write(0x08000001u);
    gp1_write(0x06000000u | 608u | 3168u << 12);
    gp1_write(0x07000000u | 16u | 256u << 10);
    gp1_write(0x05000000u);
    gp1_write(0x03000000u);
    /* drawing environment: the whole screen, no offset */
    gp0_write(0xE1000000u);
    gp0_write(0xE3000000u);
    gp0_write(0xE4000000u | 319u | 239u << 10);
    gp0_write(0xE5000000u);
    for (i = 0; i < PRIMITIVES; ++i) {
        nodes[i][0] = 4u << 24 | ((u32)&nodes[i + 1][0] & 0xFFFFFFu);
        nodes[i][1] = 0x20000000u | (i * 0x010203u & 0xFFFFFFu);
    }
    nodes[PRIMITIVES][0] = 0x00FFFFFFu; /* the end of the list: an empty node */
    gp1_write(0x04000002u);                   /* DMA direction: CPU to GP0 */
    GUEST_IO32(DMA_DPCR) |= 0x800u;     /* channel 2 enabled */
    for (;;) {
#ifdef COUNTED_WAIT
        {
            u32 n = 0;
            while ((GUEST_IO32(I_STAT) & 1u) == 0 && ++n != 0x10000u)
                ;
            if ((GUEST_IO32(I_STAT) & 1u) == 0)
                continue;
        }
#elif defined LOW_BITS_WAIT
        {
            u32 v;
            do {
                ++n;
                v = GUEST_IO32(I_STAT);
            } while ((v & 1u) == 0 && (n & 0xFFFFu) != 0);
            if ((v & 1u) == 0) {
                ++bench_timeouts;
                continue;
            }
        }
#else
        while ((GUEST_IO32(I_STAT) & 1u) == 0)
            ;
#endif
        GUEST_IO32(I_STAT) = ~1u;
        place(field++);
        GUEST_IO32(DMA2_MADR) = (u32)&nodes[0][0] & 0xFFFFFFu;
        GUEST_IO32(DMA2_BCR) = 0;
        GUEST_IO32(DMA2_CHCR) = 0x01000401u; /* linked list, from RAM, start */
        while (GUEST_IO32(DMA2_CHCR) & 0x01000000u)
            ;
        ++bench_fields;
    }
    return 0;
}
