/* Callbacks the tests register with the game library's interrupt layers: guest code run
 * interpreted inside the interrupt, on the manager's handler stack, that calls the library's
 * translated routines as the game's own callbacks do. The test fills in the addresses of
 * the routines and words they use. */
#include "guest.h"

typedef u32 (*routine)(u32 a0, u32 a1);

/* ---- The vertical-blank callback: once a blank, as the game's per-frame callback ---- */
#define RUNS 16
u32 frame_counter;       /* the layer's frame counter */
u32 pad_read;            /* the controller read, or 0 */
u32 in_interrupt;        /* the manager's in-interrupt reader */
u32 vblank_runs;
u32 counter_seen[RUNS];  /* the frame counter as each run found it */
u32 buttons_seen[RUNS];  /* the controller read's answer in each run */
u32 inside_seen[RUNS];   /* what the in-interrupt reader answered */

void vblank_callback(void)
{
    u32 n = vblank_runs;
    if (n < RUNS) {
        counter_seen[n] = *(volatile u32*)frame_counter;
        buttons_seen[n] = pad_read != 0 ? ((routine)pad_read)(0, 0) : 0;
        inside_seen[n] = ((routine)in_interrupt)(0, 0);
    }
    vblank_runs = n + 1;
}

/* ---- DMA channel 1's completion: the movie decoder's next slice of pixels asked for from
 * inside the interrupt, through the decoder's receive routine, until none is left ---- */
u32 receive;       /* the receive routine: a0 destination, a1 words */
u32 slice_next;    /* where the next slice goes */
u32 slice_words;
u32 slices_left;
u32 slices_done;

void slice_callback(void)
{
    slices_done = slices_done + 1;
    if (slices_left != 0) {
        slices_left = slices_left - 1;
        ((routine)receive)(slice_next, slice_words);
        slice_next = slice_next + 4 * slice_words;
    }
}

int main(void)
{
    return 0;
}
