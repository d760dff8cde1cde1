/* A task body for the scheduler's tests, entered as a BIOS thread: it sleeps a frame through
 * the game's task_sleep, which gives the processor back to the main thread; resumed, it calls
 * the service the test put in task_service with task_a0 and task_a1, counts the call's
 * return in task_returns and sleeps again. Interpreted, it calls the services as the game's
 * own task code does, by address through a register. */
#include "guest.h"

#define TASK_SLEEP 0x800F7ECCu

typedef void (*fn1)(u32);
typedef void (*fn2)(u32, u32);

u32 task_service;
u32 task_a0, task_a1;
u32 task_returns;

void task_body(void)
{
    for (;;) {
        ((fn1)TASK_SLEEP)(1);
        ((fn2)task_service)(task_a0, task_a1);
        task_returns = task_returns + 1;
    }
}

/* The program is never started: its body is entered as a thread. */
int main(void)
{
    return 0;
}
