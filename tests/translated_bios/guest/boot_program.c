/* The program the disc boot starts (TEST.EXE): it uses the BIOS through the kernel-call
 * vectors as a program does and writes what it saw into `report` (boot_program.h), step by
 * step, so a test can tell how far it got. The steps: interrupts on; printf over a table of
 * formats; a file of the disc read in pieces with its CRC-32, again after a seek, and a
 * missing file; the heap; events of the vertical blank and of root counter 2; a second
 * thread switched to and back twice; the pad button word the kernel's driver keeps; a
 * memory-card file created, written, read back and erased; a second executable loaded and
 * started. Then it stores BOOT_DONE and stays in a loop. */
#include "guest.h"
#include "boot_program.h"
#include "card_file.h"

int kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

#define A0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xA0, (n))
#define B0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xB0, (n))

#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u
#define WAIT_TURNS 3000000u

struct format {
    const char* text;
    u32 value;
    const char* string;
};
#define BOOT_FORMAT_ROW(f, i, s) {f, (u32)(i), s},
static const struct format formats[] = {BOOT_FORMATS(BOOT_FORMAT_ROW)};

volatile u32 report[R_WORDS];
u8 piece[BOOT_PIECE];
volatile u32 handler_calls;
volatile u32 thread_word;
volatile u32 buttons;
u8 card_out[BOOT_CARD_BYTES];
u8 card_in[BOOT_CARD_BYTES];
u32 heap_area[BOOT_HEAP_WORDS];
u32 thread_stack[256];
u32 main_thread = 0xFF000000;
u32 exec_record[15];
volatile u32 second_result[2];

static void critical_section_leave(void)
{
    __asm__ volatile("li $a0, 2\n\tsyscall 0" ::: "a0", "v0", "memory");
}

static u32 crc32_update(u32 crc, const u8* bytes, u32 n)
{
    u32 i, bit;
    for (i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

static void on_event(void)
{
    ++handler_calls;
}

static void second_thread(void)
{
    for (;;) {
        thread_word += 0x7EAD0001;
        B0(0x10, main_thread, 0, 0, 0); /* ChangeTh back */
    }
}

static u32 gp_value(void)
{
    u32 gp;
    __asm__ volatile("move %0, $gp" : "=r"(gp));
    return gp;
}

/* 1 when TestEvent answers 1 within the wait. */
static u32 wait_event(u32 event)
{
    u32 i;
    for (i = 0; i < WAIT_TURNS; ++i)
        if (B0(0x0B, event, 0, 0, 0) == 1)
            return 1;
    return 0;
}

static void print_formats(void)
{
    u32 i;
    for (i = 0; i < BOOT_FORMAT_COUNT; ++i)
        report[R_PRINTED_FIRST + i] =
            A0(0x3F, formats[i].text, formats[i].string ? (u32)formats[i].string : formats[i].value, 0, 0);
}

static void read_disc_file(void)
{
    u32 fd, got, crc = 0xFFFFFFFFu;
    fd = B0(0x32, BOOT_DATA_FILE, 1, 0, 0);
    report[R_FD] = fd;
    do {
        got = B0(0x34, fd, piece, BOOT_PIECE, 0);
        report[R_READ_LAST] = got;
        if ((s32)got <= 0)
            break;
        ++report[R_PIECES];
        report[R_READ_TOTAL] += got;
        crc = crc32_update(crc, piece, got);
    } while (got == BOOT_PIECE);
    report[R_FILE_CRC] = ~crc;
    report[R_SEEK] = B0(0x33, fd, BOOT_SEEK, 0, 0);
    report[R_SEEK_READ] = B0(0x34, fd, piece, BOOT_SEEK_BYTES, 0);
    report[R_SEEK_CRC] = ~crc32_update(0xFFFFFFFFu, piece, BOOT_SEEK_BYTES);
    report[R_CLOSE] = B0(0x36, fd, 0, 0, 0);
    report[R_MISSING] = B0(0x32, "cdrom:\\NOFILE.BIN;1", 1, 0, 0);
}

static void use_the_heap(void)
{
    u32 i;
    volatile u8* b;
    A0(0x39, heap_area, sizeof heap_area, 0, 0);
    report[R_HEAP_A] = A0(0x33, 100, 0, 0, 0);
    report[R_HEAP_B] = A0(0x33, 200, 0, 0, 0);
    memset((void*)report[R_HEAP_A], 0x5A, 100);
    b = (volatile u8*)report[R_HEAP_B];
    for (i = 0; i < 200; ++i)
        b[i] = (u8)(i * 3 + 1);
    A0(0x34, report[R_HEAP_A], 0, 0, 0);
    report[R_HEAP_AGAIN] = A0(0x33, 100, 0, 0, 0);
    report[R_HEAP_C] = A0(0x37, 16, 8, 0, 0);
    report[R_HEAP_ZERO] = 1;
    for (i = 0; i < 128; ++i)
        if (((volatile u8*)report[R_HEAP_C])[i] != 0)
            report[R_HEAP_ZERO] = 0;
    report[R_HEAP_GROWN] = A0(0x38, report[R_HEAP_B], 1000, 0, 0);
    b = (volatile u8*)report[R_HEAP_GROWN];
    report[R_HEAP_KEPT] = 1;
    for (i = 0; i < 200; ++i)
        if (b[i] != (u8)(i * 3 + 1))
            report[R_HEAP_KEPT] = 0;
}

static void use_events(void)
{
    u32 h, i;
    /* The vertical blank (counter 3 to the kernel): its interrupt unmasked as a library does,
       the flag of the blanks gone by cleared first. */
    report[R_VBLANK_EVENT] = B0(0x08, 0xF2000003, 2, 0x2000, 0);
    B0(0x0C, report[R_VBLANK_EVENT], 0, 0, 0);
    GUEST_IO32(I_STAT) = ~1u;
    GUEST_IO32(I_MASK) |= 1;
    report[R_VBLANK_BEFORE] = B0(0x0B, report[R_VBLANK_EVENT], 0, 0, 0);
    report[R_VBLANK_SEEN] = wait_event(report[R_VBLANK_EVENT]);
    report[R_VBLANK_AGAIN] = B0(0x0B, report[R_VBLANK_EVENT], 0, 0, 0);
    B0(0x0D, report[R_VBLANK_EVENT], 0, 0, 0);
    B0(0x09, report[R_VBLANK_EVENT], 0, 0, 0);

    /* Root counter 2: an interrupt each time it reaches its target. */
    report[R_RCNT_SET] = B0(0x02, 0xF2000002, 0x1000, 0x1000, 0);
    report[R_RCNT_EVENT] = B0(0x08, 0xF2000002, 2, 0x2000, 0);
    B0(0x0C, report[R_RCNT_EVENT], 0, 0, 0);
    report[R_RCNT_START] = B0(0x04, 0xF2000002, 0, 0, 0);
    report[R_RCNT_SEEN] = wait_event(report[R_RCNT_EVENT]);
    B0(0x09, report[R_RCNT_EVENT], 0, 0, 0);
    h = B0(0x08, 0xF2000002, 2, 0x1000, on_event);
    B0(0x0C, h, 0, 0, 0);
    for (i = 0; i < WAIT_TURNS && handler_calls < 3; ++i)
        ;
    report[R_RCNT_HANDLED] = handler_calls;
    report[R_RCNT_STOP] = B0(0x05, 0xF2000002, 0, 0, 0);
    B0(0x09, h, 0, 0, 0);
    report[R_RCNT_RESET] = B0(0x06, 0xF2000002, 0, 0, 0);
    report[R_RCNT_COUNT] = B0(0x03, 2, 0, 0, 0);
}

static void use_threads(void)
{
    report[R_THREAD] = B0(0x0E, second_thread, &thread_stack[252], gp_value(), 0);
    B0(0x10, report[R_THREAD], 0, 0, 0);
    report[R_THREAD_FIRST] = thread_word;
    ++report[R_THREAD_BACK];
    B0(0x10, report[R_THREAD], 0, 0, 0);
    report[R_THREAD_SECOND] = thread_word;
    ++report[R_THREAD_BACK];
    report[R_THREAD_CLOSE] = B0(0x0F, report[R_THREAD], 0, 0, 0);
}

static void use_the_pad(void)
{
    u32 i;
    buttons = 0x12345678;
    report[R_PAD_START] = B0(0x15, 0x20000001, &buttons, 0, 0);
    for (i = 0; i < WAIT_TURNS && buttons == 0x12345678; ++i)
        ;
    for (i = 0; i < 200000; ++i)
        ;
    report[R_BUTTONS] = buttons;
    B0(0x14, 0, 0, 0, 0);
}

static void use_the_card(void)
{
    u32 i;
    B0(0x4A, 0, 0, 0, 0);
    B0(0x4B, 0, 0, 0, 0);
    report[R_CARD_INIT] = A0(0x55, 0, 0, 0, 0);
    for (i = 0; i < sizeof card_out; ++i)
        card_out[i] = (u8)(i * 7 + 3);
    card_file_round_trip(BOOT_CARD_FILE, card_out, card_in, sizeof card_out, &report[R_CARD_CREATE]);
}

static void load_and_exec(void)
{
    report[R_LOAD] = A0(0x42, BOOT_SECOND_FILE, exec_record, 0, 0);
    exec_record[8] = 0; /* no stack of its own: it runs on this one */
    report[R_EXEC] = A0(0x43, exec_record, BOOT_SECOND_ARGUMENT, second_result, 0);
    report[R_SECOND_VALUE] = second_result[0];
    report[R_SECOND_MARK] = second_result[1];
}

int main(void)
{
    u32 sr;
    __asm__ volatile("mfc0 %0, $12" : "=r"(sr));
    report[R_SR] = sr;
    report[R_STEP] = 1;
    critical_section_leave();
    report[R_STEP] = 2;
    print_formats();
    report[R_STEP] = 3;
    read_disc_file();
    report[R_STEP] = 4;
    use_the_heap();
    report[R_STEP] = 5;
    use_events();
    report[R_STEP] = 6;
    use_threads();
    report[R_STEP] = 7;
    use_the_pad();
    report[R_STEP] = 8;
    use_the_card();
    report[R_STEP] = 9;
    load_and_exec();
    report[R_DONE] = BOOT_DONE;
    for (;;)
        ;
    return 0;
}
