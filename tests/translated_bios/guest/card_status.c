/* A program the disc boot starts (TEST.EXE) that asks the memory card in port 0 for its
 * status as a game's card library does: the card driver set up and started, the card file
 * system started, the four request events opened (finished, error, time-out, new card),
 * the status request made (A0:ABh) and its outcome waited for. When the card answered
 * ready, a file is created, written, read back and erased through the file calls. It writes
 * what it saw into `report` (card_status.h) and then stays in a loop. */
#include "guest.h"
#include "card_file.h"
#include "card_status.h"

int kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

#define A0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xA0, (n))
#define B0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xB0, (n))

#define CARD_REQUEST_CLASS 0xF4000001u
#define WAIT_TURNS 300000u

#define CARD_SPEC_ROW(spec) spec,
static const u32 specs[] = {CARD_REQUEST_SPECS(CARD_SPEC_ROW)};

volatile u32 report[C_WORDS];
u32 events[CARD_NO_OUTCOME];
u8 card_out[CARD_STATUS_BYTES];
u8 card_in[CARD_STATUS_BYTES];

static void critical_section_leave(void)
{
    __asm__ volatile("li $a0, 2\n\tsyscall 0" ::: "a0", "v0", "memory");
}

/* One bit per request event delivered since the last test of it (TestEvent takes it). */
static u32 delivered(void)
{
    u32 i, bits = 0;
    for (i = 0; i < CARD_NO_OUTCOME; ++i)
        if (B0(0x0B, events[i], 0, 0, 0) == 1)
            bits |= 1u << i;
    return bits;
}

static void ask_for_the_status(void)
{
    u32 i, bits = 0;
    for (i = 0; i < CARD_NO_OUTCOME; ++i) {
        events[i] = B0(0x08, CARD_REQUEST_CLASS, specs[i], 0x2000, 0);
        B0(0x0C, events[i], 0, 0, 0);
    }
    B0(0x4A, 1, 0, 0, 0); /* the card driver, reading the pads too */
    B0(0x4B, 0, 0, 0, 0);
    report[C_FS_INIT] = A0(0x55, 0, 0, 0, 0);
    delivered(); /* what the start-up left behind */
    report[C_REQUEST] = A0(0xAB, 0x00, 0, 0, 0);
    for (i = 0; i < WAIT_TURNS && bits == 0; ++i)
        bits = delivered();
    report[C_OUTCOMES] = bits;
    for (i = 0; i < CARD_NO_OUTCOME && (bits & (1u << i)) == 0; ++i)
        ;
    report[C_OUTCOME] = i;
}

static void use_a_file(void)
{
    u32 i;
    for (i = 0; i < sizeof card_out; ++i)
        card_out[i] = (u8)(i * 13 + 5);
    card_file_round_trip(CARD_STATUS_FILE, card_out, card_in, sizeof card_out, &report[C_CREATE]);
}

int main(void)
{
    report[C_STEP] = 1;
    critical_section_leave();
    report[C_STEP] = 2;
    ask_for_the_status();
    report[C_STEP] = 3;
    if (report[C_OUTCOME] == 0)
        use_a_file();
    report[C_DONE] = CARD_STATUS_DONE;
    for (;;)
        ;
    return 0;
}
