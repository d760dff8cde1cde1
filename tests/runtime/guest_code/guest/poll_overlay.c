/* A code module that polls devices as a game's does, placed in RAM by a CD-ROM DMA and
 * called once per frame with a0 = its state record: it restarts root counter 0 and reads
 * it around a stretch of arithmetic, then reads GPUSTAT until its line flag turns at a
 * vertical blank (at most 4096 times) and reads the counter once more.
 *
 * state[0] calls
 * state[1] the counter after the arithmetic, state[2] the counter when the flag turned
 * state[3] the polls of GPUSTAT, state[4] the last GPUSTAT read
 * state[5] the arithmetic's running result
 * state[6] the sum of every counter value read, state[7] the sum of every poll count
 */
typedef unsigned int u32;

#define COUNTER0_VALUE (*(volatile u32*)0x1F801100)
#define COUNTER0_MODE (*(volatile u32*)0x1F801104)
#define GPUSTAT (*(volatile u32*)0x1F801814)
#define LINE_FLAG 0x80000000u

void poll_frame(u32* state)
{
    COUNTER0_MODE = 0; /* system clock, free running: the write restarts it from 0 */
    u32 x = state[5];
    x = (x << 5) + x + 7;
    x ^= x >> 11;
    x = (x << 3) - x;
    x ^= x << 7;
    x += 0x9E3779B9u;
    x ^= x >> 13;
    x = (x << 4) + x;
    x ^= x >> 6;
    /* The arithmetic stays before the read, as written. */
    __asm__ volatile("" : "+r"(x)::"memory");
    const u32 after = COUNTER0_VALUE;
    const u32 flag = GPUSTAT & LINE_FLAG;
    u32 polls = 0, stat;
    do {
        stat = GPUSTAT;
        ++polls;
        x = (x << 1) ^ (x >> 3);
    } while ((stat & LINE_FLAG) == flag && polls < 4096);
    const u32 at = COUNTER0_VALUE;
    state[0] += 1;
    state[1] = after;
    state[2] = at;
    state[3] = polls;
    state[4] = stat;
    state[5] = x;
    state[6] += after + at;
    state[7] += polls;
}
