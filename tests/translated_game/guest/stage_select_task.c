/* Slot 0's body for the stage-select screen's walk, entered as a BIOS thread by the frame
 * loop's slot walk: once a frame it runs the sub-mode step, as game scene 2 does, and sleeps
 * a frame through the game's task_sleep. Interpreted, it calls both by address through a
 * register, as the game's own task code does. */
#include "guest.h"

#define SUBMODE_TASK_STEP 0x800FF8C4u
#define TASK_SLEEP 0x800F7ECCu

typedef void (*fn0)(void);
typedef void (*fn1)(u32);

void select_task(void)
{
    for (;;) {
        ((fn0)SUBMODE_TASK_STEP)();
        ((fn1)TASK_SLEEP)(1);
    }
}

/* The program is never started: its body is entered as a thread. */
int main(void)
{
    return 0;
}
