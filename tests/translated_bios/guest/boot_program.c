/* The program the disc boot starts (TEST.EXE): it uses the BIOS through the kernel-call
 * vectors as a program does and writes what it saw into `report`, step by step, so a test
 * can tell how far it got. The steps: interrupts on; printf; a file of the disc read in
 * pieces and again after a seek, and a missing file; the heap; an event delivered and
 * tested and one whose handler runs; a second thread switched to and back; the pad button
 * word the kernel's driver keeps; a memory-card file created, written, read back. At the
 * end it calls DONE_ADDRESS, where no code lives and the test stops the run. */
#include "guest.h"

#define DONE_ADDRESS 0xBFC7E3F0u

int kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

#define A0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xA0, (n))
#define B0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xB0, (n))

/* What the test reads, in this order. */
enum {
    R_STEP,          /* the last step begun */
    R_PRINTED,       /* printf's count */
    R_FD,            /* open of the disc file */
    R_READ1,         /* first read: 4096 bytes */
    R_SEEK,          /* seek to 2048 */
    R_READ2,         /* read after the seek: 2048 bytes */
    R_CLOSE,
    R_MISSING,       /* open of a missing file */
    R_HEAP_A,        /* malloc(100) */
    R_HEAP_B,        /* malloc(200) */
    R_HEAP_C,        /* calloc(16, 8) after freeing A */
    R_HEAP_ZERO,     /* 1 when the calloc block reads as zero */
    R_EVENT,         /* the event's handle */
    R_TEST_BEFORE,   /* TestEvent before the delivery */
    R_TEST_AFTER,    /* after */
    R_TEST_AGAIN,    /* once more (the delivery was taken) */
    R_HANDLED,       /* calls of the handler event's function */
    R_THREAD,        /* the second thread's handle */
    R_THREAD_RAN,    /* what the second thread wrote */
    R_BACK,          /* 1 when the main thread runs again */
    R_PAD_START,     /* the pad driver's start */
    R_BUTTONS,       /* the button word after some frames */
    R_CARD_INIT,
    R_CARD_CREATE,   /* open with create */
    R_CARD_WRITE_FD,
    R_CARD_WRITTEN,
    R_CARD_READ_FD,
    R_CARD_READ,
    R_CARD_SAME,     /* 1 when the bytes read back equal those written */
    R_DONE,
    R_SR,            /* the status register as main found it */
    R_WORDS
};

volatile u32 report[R_WORDS];
volatile u8 first_read[4096];
volatile u8 second_read[2048];
volatile u32 handler_calls;
volatile u32 thread_word;
volatile u32 buttons;
u8 card_out[256];
u8 card_in[256];
u32 heap_area[0x1000];
u32 thread_stack[256];
u32 main_thread = 0xFF000000;

static void critical_section_leave(void)
{
    __asm__ volatile("li $a0, 2\n\tsyscall 0" ::: "a0", "v0", "memory");
}

static void on_event(void)
{
    ++handler_calls;
}

static void second_thread(void)
{
    thread_word = 0x7EAD0002;
    B0(0x10, main_thread, 0, 0, 0); /* ChangeTh back */
    for (;;)
        ;
}

static u32 gp_value(void)
{
    u32 gp;
    __asm__ volatile("move %0, $gp" : "=r"(gp));
    return gp;
}

int main(void)
{
    u32 i, sr;
    __asm__ volatile("mfc0 %0, $12" : "=r"(sr));
    report[R_SR] = sr;
    report[R_STEP] = 1;
    critical_section_leave();

    report[R_STEP] = 2;
    report[R_PRINTED] = A0(0x3F, "boot program %d %s\n", 42, "ok", 0);

    report[R_STEP] = 3;
    report[R_FD] = B0(0x32, "cdrom:\\DATA\\FILE.BIN;1", 1, 0, 0);
    report[R_READ1] = B0(0x34, report[R_FD], first_read, 4096, 0);
    report[R_SEEK] = B0(0x33, report[R_FD], 2048, 0, 0);
    report[R_READ2] = B0(0x34, report[R_FD], second_read, 2048, 0);
    report[R_CLOSE] = B0(0x36, report[R_FD], 0, 0, 0);
    report[R_MISSING] = B0(0x32, "cdrom:\\NOFILE.BIN;1", 1, 0, 0);

    report[R_STEP] = 4;
    A0(0x39, heap_area, sizeof heap_area, 0, 0);
    report[R_HEAP_A] = A0(0x33, 100, 0, 0, 0);
    report[R_HEAP_B] = A0(0x33, 200, 0, 0, 0);
    memset((void*)report[R_HEAP_A], 0x5A, 100);
    A0(0x34, report[R_HEAP_A], 0, 0, 0);
    report[R_HEAP_C] = A0(0x37, 16, 8, 0, 0);
    report[R_HEAP_ZERO] = 1;
    for (i = 0; i < 128; ++i)
        if (((volatile u8*)report[R_HEAP_C])[i] != 0)
            report[R_HEAP_ZERO] = 0;

    report[R_STEP] = 5;
    report[R_EVENT] = B0(0x08, 0xF4000002, 0x10, 0x2000, 0);
    B0(0x0C, report[R_EVENT], 0, 0, 0);
    report[R_TEST_BEFORE] = B0(0x0B, report[R_EVENT], 0, 0, 0);
    B0(0x07, 0xF4000002, 0x10, 0, 0);
    report[R_TEST_AFTER] = B0(0x0B, report[R_EVENT], 0, 0, 0);
    report[R_TEST_AGAIN] = B0(0x0B, report[R_EVENT], 0, 0, 0);
    {
        u32 h = B0(0x08, 0xF4000002, 0x20, 0x1000, on_event);
        B0(0x0C, h, 0, 0, 0);
        B0(0x07, 0xF4000002, 0x20, 0, 0);
        report[R_HANDLED] = handler_calls;
    }

    report[R_STEP] = 6;
    report[R_THREAD] = B0(0x0E, second_thread, &thread_stack[252], gp_value(), 0);
    B0(0x10, report[R_THREAD], 0, 0, 0);
    report[R_THREAD_RAN] = thread_word;
    report[R_BACK] = 1;
    B0(0x0F, report[R_THREAD], 0, 0, 0);

    report[R_STEP] = 7;
    buttons = 0x12345678;
    report[R_PAD_START] = B0(0x15, 0x20000001, &buttons, 0, 0);
    for (i = 0; i < 2000000 && buttons == 0x12345678; ++i)
        ;
    for (i = 0; i < 200000; ++i)
        ;
    report[R_BUTTONS] = buttons;
    B0(0x14, 0, 0, 0, 0);

    report[R_STEP] = 8;
    B0(0x4A, 0, 0, 0, 0);
    B0(0x4B, 0, 0, 0, 0);
    report[R_CARD_INIT] = A0(0x55, 0, 0, 0, 0);
    for (i = 0; i < sizeof card_out; ++i)
        card_out[i] = (u8)(i * 7 + 3);
    report[R_CARD_CREATE] = B0(0x32, "bu00:BESLUS-00000DZBOOT", 0x200 | (1u << 16), 0, 0);
    B0(0x36, report[R_CARD_CREATE], 0, 0, 0);
    report[R_CARD_WRITE_FD] = B0(0x32, "bu00:BESLUS-00000DZBOOT", 2, 0, 0);
    report[R_CARD_WRITTEN] = B0(0x35, report[R_CARD_WRITE_FD], card_out, sizeof card_out, 0);
    B0(0x36, report[R_CARD_WRITE_FD], 0, 0, 0);
    report[R_CARD_READ_FD] = B0(0x32, "bu00:BESLUS-00000DZBOOT", 1, 0, 0);
    report[R_CARD_READ] = B0(0x34, report[R_CARD_READ_FD], card_in, sizeof card_in, 0);
    B0(0x36, report[R_CARD_READ_FD], 0, 0, 0);
    report[R_CARD_SAME] = memcmp(card_in, card_out, sizeof card_in) == 0;

    report[R_DONE] = 0xD0D0D0D0;
    ((void (*)(void))DONE_ADDRESS)();
    return 0;
}
