/* A code module as a game loads it from the disc at run time: placed in RAM by a CD-ROM
 * DMA and called once per frame by the game's translated code with a0 = its state record.
 * It only uses its arguments and the record (no data sections), so its .text is all of it.
 *
 * state[0]      frame counter
 * state[1]      running hash
 * state[2..17]  sixteen mixed words
 * state[18..21] sixteen bytes stepped each frame
 * state[22]     the hash divided by the frame count, state[23] its remainder by 7 (signed)
 * state[24]     half-word sum of the mixed words
 */
typedef unsigned int u32;
typedef int i32;
typedef unsigned short u16;
typedef unsigned char u8;

u32 ovl_mix(u32 x, u32 y) __attribute__((noinline));
u32 ovl_mix(u32 x, u32 y)
{
    x ^= y + 0x9E3779B9u + (x << 6) + (x >> 2);
    return x * 2654435761u;
}

void ovl_frame(u32* state)
{
    u32 n = state[0];
    u32 acc = state[1];
    for (u32 i = 0; i < 128; ++i) {
        acc = ovl_mix(acc, state[2 + (i & 15)] + i);
        state[2 + (i & 15)] = acc ^ n;
    }
    u8* bytes = (u8*)(state + 18);
    for (u32 i = 0; i < 16; ++i)
        bytes[i] = (u8)(bytes[i] + (acc >> i) + 1);
    const u16* halves = (const u16*)(state + 2);
    u32 sum = 0;
    for (u32 i = 0; i < 32; ++i)
        sum += halves[i];
    state[24] = sum;
    state[22] = acc / (n | 1);
    state[23] = (u32)((i32)acc % 7);
    state[0] = n + 1;
    state[1] = acc;
}
