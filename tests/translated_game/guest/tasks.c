/* Task bodies for the game's scheduler: each runs on a BIOS thread of its own, opened by the
 * frame loop's slot walk, and gives the processor back only through the game's task services,
 * called by their addresses. Every run of a body is logged as (frame << 8) | tag in the log
 * the test reads; the frame is the count the test's vertical-sync stand-in keeps.
 *
 * Slot 0, after the root task: boot_task, which stands in for the game's scene handlers (the
 * root task chains slot 0 to the scene task, which calls it from the state table). It
 * clears the boot flag on its first run as the sequence does, arms slots 1 and 3, then runs
 * every frame: on its first life it holds Start + Select (and cross) in pad 1's held word
 * from frame 100 on, which the frame loop's reset check reads; at the last frame it calls
 * the address where the test stops the run.
 *
 * Slot 1: task_a runs three times, three frames apart, then chains its slot to task_b, which
 * runs twice and exits. Slot 3: task_d, below, starts slot 2 while it is free and again
 * while its task sleeps. The bodies are interpreted and call the services as the game's own
 * task code does, by address through a register. */
#include "guest.h"

#define TASK_START 0x800F7E08u
#define TASK_SLEEP 0x800F7ECCu
#define TASK_EXIT 0x800F7F00u
#define TASK_CHAIN 0x800F8000u
#define BOOT_FLAG_PTR (*(volatile u32*)0x8015B16Cu)
#define PAD1_HELD (*(volatile u16*)0x801B2954u)
#define RESET_CHORD 0x0900u

/* What the test reads and clears: the frame count, the log, the stack pointers slot 3's
 * task starts with, how many times the boot task started. */
#define FRAME (*(volatile u32*)0x800B0000u)
#define LOG_COUNT (*(volatile u32*)0x800B0004u)
#define BOOT_RUNS (*(volatile u32*)0x800B0008u)
#define LAST_FRAME (*(volatile u32*)0x800B000Cu)
#define D_STACK_COUNT (*(volatile u32*)0x800B0010u)
#define D_STACKS ((volatile u32*)0x800B0100u)
#define LOG ((volatile u32*)0x800B1000u)

typedef void (*fn0)(void);
typedef void (*fn1)(u32);
typedef void (*fn2)(u32, u32);
#define CALL0(a) ((fn0)(a))()
#define CALL1(a, x) ((fn1)(a))(x)
#define CALL2(a, x, y) ((fn2)(a))(x, y)

void task_a(void);
void task_b(void);
void task_c(void);
void task_d(void);

static void log_run(u32 tag)
{
    LOG[LOG_COUNT] = (FRAME << 8) | tag;
    LOG_COUNT = LOG_COUNT + 1;
}

/* The test stops the run at this address (a stopping stand-in, where the ROM has no code). */
#define STOP_RUN 0xBFC7F000u

void boot_task(void)
{
    volatile u8* flag = (volatile u8*)BOOT_FLAG_PTR;
    *flag = 0;
    BOOT_RUNS = BOOT_RUNS + 1;
    log_run(0);
    CALL2(TASK_START, 1, (u32)task_a);
    CALL2(TASK_START, 3, (u32)task_d);
    for (;;) {
        CALL1(TASK_SLEEP, 1);
        log_run(0);
        PAD1_HELD = BOOT_RUNS == 1 && FRAME >= 100 ? RESET_CHORD | 0x0040u : 0;
        if (FRAME >= LAST_FRAME)
            ((fn0)STOP_RUN)();
    }
}

void task_a(void)
{
    for (u32 i = 0; i < 3; ++i) {
        log_run(1);
        CALL1(TASK_SLEEP, 3);
    }
    CALL1(TASK_CHAIN, (u32)task_b);
}

void task_b(void)
{
    log_run(7);
    CALL1(TASK_SLEEP, 4);
    log_run(8);
    CALL0(TASK_EXIT);
}

void task_c(void)
{
    for (;;) {
        log_run(2);
        CALL1(TASK_SLEEP, 5);
    }
}

/* Slot 3: arms slot 2 (behind the walk: it starts in the next frame), sleeps two frames,
 * arms slot 2 again while its task sleeps (its thread closed, a fresh one in the next
 * frame), sleeps one frame (0x10001), then 65536 (0): parked for the rest of the run. */
void task_d(void)
{
    u32 sp;
    __asm__ volatile("move %0, $sp" : "=r"(sp));
    D_STACKS[D_STACK_COUNT] = sp;
    D_STACK_COUNT = D_STACK_COUNT + 1;
    log_run(3);
    CALL2(TASK_START, 2, (u32)task_c);
    CALL1(TASK_SLEEP, 2);
    log_run(4);
    CALL2(TASK_START, 2, (u32)task_c);
    CALL1(TASK_SLEEP, 0x10001u);
    log_run(5);
    CALL1(TASK_SLEEP, 0);
    log_run(6);
    for (;;)
        CALL1(TASK_SLEEP, 0);
}

/* The program is never started: its bodies are entered as threads. */
int main(void)
{
    return 0;
}
