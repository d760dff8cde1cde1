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
        going down by 3 tested by blez; a count going up tested by sltiu against a constant;
     7-10 the poll of mode 0 with a pass count that goes on from wait to wait (bench_count,
        its start) and a wait that gives up when the count's low bits come round to 0: its
        low 16 bits (C, as the compiler lays it out here: two blocks, the count moved in the
        load's delay, its low bits taken in the branch's delay slot and tested in the second
        block); the bits below bench_wait_passes, a power of two (C, the mask in a register);
        the low 16 bits in the compiler's other layouts (counted_waits_shapes.S), the count
        moved in the delay slot of the branch on the bit: the bit's handling after the first
        block, the low bits tested in a second block that goes back to it; and a second block
        that tests them and falls through to the first.
   With bench_interrupts set, any mode runs with mode 1's vertical-blank handler, which
   advances vblank_count (a poll of it sees its bit 0 set when a blank advances it from the
   ~1 the program leaves there). */
#include "guest.h"

#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u
#define DATA __attribute__((section(".data")))

volatile u32 bench_wait_mode DATA = 0;
volatile u32 bench_wait_passes DATA = 0x10000;
volatile u32* volatile bench_poll_address DATA = (volatile u32*)I_STAT;
volatile u32 bench_routine DATA = 0;
volatile u32 bench_interrupts DATA = 0;
u32 bench_count DATA = 0;
volatile u32 bench_blank_count; /* bench_count as the last wait that saw the bit left it */
volatile u32 bench_ram_word;
volatile u32 bench_fields, bench_timeouts;
volatile u32 vblank_count;

int wait_bgtz(volatile u32* p, u32 passes);
int wait_ram_slt(volatile u32* p, u32 passes);
int wait_pointer_beq(volatile u32* p, u32 passes);
int wait_stack_blez(volatile u32* p, u32 passes);
int wait_up_sltiu(volatile u32* p, u32 passes);
int wait_low_bits_split(volatile u32* p);
int wait_low_bits_fall(volatile u32* p);
extern const u32 waits_vector[], waits_vector_end[];

static int __attribute__((noinline)) wait_flag(volatile u32* p, u32 passes)
{
    u32 n = 0;
    while ((*p & 1u) == 0)
        if (++n == passes)
            return 0;
    return 1;
}

static int __attribute__((noinline)) wait_low_bits(volatile u32* p)
{
    u32 n = bench_count, v;
    do {
        ++n;
        v = *p;
    } while ((v & 1u) == 0 && (n & 0xFFFFu) != 0);
    bench_count = n;
    return (int)(v & 1u);
}

static int __attribute__((noinline)) wait_low_bits_masked(volatile u32* p, u32 mask)
{
    u32 n = bench_count, v;
    do {
        ++n;
        v = *p;
    } while ((v & 1u) == 0 && (n & mask) != 0);
    bench_count = n;
    return (int)(v & 1u);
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
    if ((mode == 1 && bench_routine == 0) || bench_interrupts != 0)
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
        case 7: came = wait_low_bits(p); break;
        case 8: came = wait_low_bits_masked(p, passes - 1); break;
        case 9: came = wait_low_bits_split(p); break;
        case 10: came = wait_low_bits_fall(p); break;
        default: came = wait_up_sltiu(p, passes); break;
        }
        if (came) {
            if (mode != 1)
                *p = ~1u;
            ++bench_fields;
            bench_blank_count = bench_count;
        } else {
            ++bench_timeouts;
        }
    }
    return 0;
}
