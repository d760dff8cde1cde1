/* The GPU's and the DMA controller's ports as the scene programs use them. */
#ifndef DUREZAVOR_TEST_SCENE_PORTS_H
#define DUREZAVOR_TEST_SCENE_PORTS_H

#include "guest.h"

#define GP0_PORT 0x1F801810u
#define GP1_PORT 0x1F801814u
#define DMA2_MADR 0x1F8010A0u
#define DMA2_BCR 0x1F8010A4u
#define DMA2_CHCR 0x1F8010A8u
#define DMA_DPCR 0x1F8010F0u

static inline void gp0_write(unsigned word)
{
    GUEST_IO32(GP0_PORT) = word;
}

static inline void gp1_write(unsigned word)
{
    GUEST_IO32(GP1_PORT) = word;
}

#endif
