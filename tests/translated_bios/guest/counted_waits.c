/* Waits that count their passes, as games write them: the program waits again and again in
   the way bench_wait_mode names, and counts the waits that ended on what they waited for
   (bench_fields) and those that ran out of passes (bench_timeouts). The host sets the words
   in .data before the run (the start-up code clears only .bss).
     0  the word at bench_poll_address polled until its bit 0 is set (on I_STAT: the vertical
        blank, acknowledged then), with the pass count in a register: the wait leaves on the
        bit or after bench_wait_passes passes (C, as the compiler lays it out);
     1  a game's main loop calling its vertical-sync routine once a field: the routine
        bench_routine names with a0 = bench_wait_passes, by default this program's own, the
        bounded wait of a game's vertical-sync routine (interrupts on, a vertical-blank
        handler advancing vblank_count, the waiter counting down a poll count kept in its
        stack frame, bench_wait_passes of them, and reading vblank_count again each pass
        until it reaches the count at the start plus one; C). Another routine (a translated
        one of the game's) brings its own interrupt handling; a result of 0 is a time-out;
     2-6 the poll of mode 0 in other shapes (counted_waits_shapes.S): a register count
        tested by bgtz; a count in a RAM word tested by slt against a register; a pointer
        moving on until it meets an end held in a register (beq); a count in a stack slot
        going down by 3 tested by blez; a count going up tested by sltiu against a constant. */
#include "guest.h"

#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u
#define DATA __attribute__((section(".data")))

volatile u32 bench_wait_mode DATA = 0;
volatile u32 bench_wait_passes DATA = 0x10000;
volatile u32* volatile bench_poll_address DATA = (volatile u32*)I_STAT;
volatile u32 bench_routine DATA = 0;
volatile u32 bench_ram_word;
volatile u32 bench_fields, bench_timeouts;
volatile u32 vblank_count;

int wait_bgtz(volatile u32* p, u32 passes);
int wait_ram_slt(volatile u32* p, u32 passes);
int wait_pointer_beq(volatile u32* p, u32 passes);
int wait_stack_blez(volatile u32* p, u32 passes);
int wait_up_sltiu(volatile u32* p, u32 passes);
extern const u32 waits_vector[], waits_vector_end[];

static int __attribute__((noinline)) wait_flag(volatile u32* p, u32 passes)
{
    u32 n = 0;
    while ((*p & 1u) == 0)
        if (++n == passes)
            return 0;
    return 1;
}

/* True when vblank_count reached target; false after `polls` re-reads without it. */
static int __attribute__((noinline)) bounded_wait(int target, u32 polls)
{
    volatile int count = (int)polls;
    if ((int)vblank_count >= target)
        return 1;
    for (;;) {
        if (--count == -1)
            return 0;
        if ((int)vblank_count >= target)
            return 1;
    }
}

static int __attribute__((noinline)) vsync_wait(u32 polls)
{
    return bounded_wait((int)vblank_count + 1, polls);
}

static void blank_interrupt_on(void)
{
    volatile u32* vector = (volatile u32*)0x80000080u;
    const u32* w;
    for (w = waits_vector; w != waits_vector_end; ++w)
        *vector++ = *w;
    GUEST_IO32(I_STAT) = ~1u;
    GUEST_IO32(I_MASK) = 1u;
    __asm__ volatile("mtc0 %0, $12" : : "r"(0x401u)); /* IEc, and IM2 for the interrupt lines */
}

int main(void)
{
    const u32 mode = bench_wait_mode;
    volatile u32* p = bench_poll_address;
    int (*const routine)(u32) = bench_routine != 0 ? (int (*)(u32))bench_routine : vsync_wait;
    if (mode == 1 && bench_routine == 0)
        blank_interrupt_on();
    for (;;) {
        const u32 passes = bench_wait_passes;
        int came;
        switch (mode) {
        case 0: came = wait_flag(p, passes); break;
        case 1: came = routine(passes); break;
        case 2: came = wait_bgtz(p, passes); break;
        case 3: came = wait_ram_slt(p, passes); break;
        case 4: came = wait_pointer_beq(p, passes); break;
        case 5: came = wait_stack_blez(p, passes); break;
        default: came = wait_up_sltiu(p, passes); break;
        }
        if (came) {
            if (mode != 1)
                *p = ~1u;
            ++bench_fields;
        } else {
            ++bench_timeouts;
        }
    }
    return 0;
}
