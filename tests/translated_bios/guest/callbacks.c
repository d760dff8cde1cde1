/* Guest routines the kernel services call back into, and a guest program that runs two
 * threads through the kernel's thread calls. The test loads it, points the services at the
 * routines below and reads back the logs.
 *
 * Comparison routines log every call (its two or four arguments) into call_log. */
#include "guest.h"

struct compare_call {
    u32 a0, a1, a2, a3;
};

struct compare_call call_log[256];
u32 call_count;
/* Linear search: the element whose word equals this answers 0. */
s32 wanted;

static void note(u32 a0, u32 a1, u32 a2, u32 a3)
{
    if (call_count < 256) {
        call_log[call_count].a0 = a0;
        call_log[call_count].a1 = a1;
        call_log[call_count].a2 = a2;
        call_log[call_count].a3 = a3;
    }
    call_count++;
}

/* Linear search: (key, element, elements left, width); 0 when the element's word is the
 * key's. */
s32 match_word(const s32* key, const s32* element, u32 left, u32 width)
{
    note((u32)key, (u32)element, left, width);
    return *element == *key ? 0 : 1;
}

/* Binary search: (element, key); negative when the key sorts before the element. */
s32 order_key(const s32* element, const s32* key)
{
    note((u32)element, (u32)key, 0, 0);
    return *key - *element;
}

/* Sort: (lower, higher); above 0 when they are out of order. Bytes 0-1 of an element are
 * its key (signed 16 bits), the rest travel with it. */
s32 by_key(const s16* lower, const s16* higher)
{
    note((u32)lower, (u32)higher, 0, 0);
    return *lower - *higher;
}

/* Sort of 3-byte elements: by the first byte, unsigned. */
s32 by_first_byte(const u8* lower, const u8* higher)
{
    note((u32)lower, (u32)higher, 0, 0);
    return *lower - *higher;
}

/* Sort: every pair in order. */
s32 all_equal(const void* lower, const void* higher)
{
    note((u32)lower, (u32)higher, 0, 0);
    return 0;
}

/* ---- Threads ---- */

/* kernel_call.S: t2 = vector, t1 = number, a tail jump to the vector. */
u32 kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

/* The test's B0 numbers of the thread calls. */
u32 open_number, close_number, change_number;

u32 thread_log[32];
u32 thread_log_count;
u32 handles[2];
u32 change_results[3];
u32 close_results[2];
u32 main_handle = 0xFF000000;
u32 worker_sp[2], worker_gp[2];
u8 worker_stacks[2][1024] __attribute__((aligned(8)));

static void log_step(u32 what)
{
    if (thread_log_count < 32)
        thread_log[thread_log_count] = what;
    thread_log_count++;
}

static u32 current_sp(void)
{
    u32 sp;
    __asm__ volatile("move %0, $sp" : "=r"(sp));
    return sp;
}

static u32 current_gp(void)
{
    u32 gp;
    __asm__ volatile("move %0, $gp" : "=r"(gp));
    return gp;
}

/* Each worker logs its number and how often it has run, then hands control back to the
 * main thread; it never returns (its TCB holds no return address). */
static void worker(u32 id)
{
    worker_sp[id] = current_sp();
    worker_gp[id] = current_gp();
    for (u32 turn = 0;; ++turn) {
        log_step(0x100 * (id + 1) + turn);
        kernel_call(main_handle, 0, 0, 0, 0xB0, change_number);
    }
}

static void worker_a(void)
{
    worker(0);
}

static void worker_b(void)
{
    worker(1);
}

void run_threads(void)
{
    handles[0] = kernel_call((u32)worker_a, (u32)&worker_stacks[0][1024], 0x12340000, 0, 0xB0, open_number);
    handles[1] = kernel_call((u32)worker_b, (u32)&worker_stacks[1][1024], 0x56780000, 0, 0xB0, open_number);
    change_results[0] = kernel_call(handles[0], 0, 0, 0, 0xB0, change_number);
    log_step(0xA1);
    change_results[1] = kernel_call(handles[1], 0, 0, 0, 0xB0, change_number);
    log_step(0xA2);
    change_results[2] = kernel_call(handles[0], 0, 0, 0, 0xB0, change_number);
    log_step(0xA3);
    close_results[0] = kernel_call(handles[0], 0, 0, 0, 0xB0, close_number);
    close_results[1] = kernel_call(handles[1], 0, 0, 0, 0xB0, close_number);
}

int main(void)
{
    return 0;
}
