/* Puts each packet of the list scene into its own node and sends the list with DMA
   channel 2 in linked-list mode. */
#include "ports.h"
#include "scenes.h"

#define MAX_NODES 16
#define MAX_NODE_WORDS 16

static u32 nodes[MAX_NODES][MAX_NODE_WORDS];

int main(void)
{
    const unsigned* p = scene_list_packets;
    int n = 0, i;

    scene_send_display(gp1_write);
    while (*p != 0 && n < MAX_NODES) {
        for (i = 0; i < (int)*p; ++i)
            nodes[n][1 + i] = p[1 + i];
        nodes[n][0] = *p << 24;
        if (n > 0)
            nodes[n - 1][0] |= (u32)&nodes[n][0] & 0xFFFFFFu;
        p += 1 + *p;
        ++n;
    }
    nodes[n - 1][0] |= 0xFFFFFFu;

    gp1_write(SCENE_GP1(0x04, 2));                  /* DMA direction: CPU to GP0 */
    GUEST_IO32(DMA_DPCR) |= 0x800u;                 /* channel 2 enabled */
    GUEST_IO32(DMA2_MADR) = (u32)&nodes[0][0] & 0xFFFFFFu;
    GUEST_IO32(DMA2_BCR) = 0;
    GUEST_IO32(DMA2_CHCR) = 0x01000401u;            /* linked list, from RAM, start */
    while (GUEST_IO32(DMA2_CHCR) & 0x01000000u)
        ;
    return 0;
}
