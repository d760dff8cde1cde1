/* The game's side of a disc read, as its CD services make one: the CD library started, a
 * file located through the ISO 9660 volume descriptor and the root directory, its sectors
 * read with ReadN and taken by the readiness callback, which moves each sector into RAM.
 * Every library routine is called by its address. The test fills the rows and runs
 * run_cd_calls.
 *
 * Below them, stand-ins for the routines of the library's read layer that another part of
 * the game's code carries (drive reset, audio path, light and full reset, sector transfer,
 * the interrupt-time driver, the read layer's callback setter), written from what the
 * library relies on of them; the test lays a jump to each at its address. They print
 * nothing. */
#include "guest.h"

/* ---- The CD library's routines ---- */
#define CD_START 0x800CEC24u
#define CD_RETRY 0x800CEEE8u
#define CD_RETRY_COMPLETE 0x800CF14Cu
#define CD_SET_READY_CALLBACK 0x800CEED0u
#define CD_READY_WAIT 0x800CEE98u
#define CD_SYNC_WAIT_BODY 0x800CFA18u
#define CD_ISSUE 0x800CFF64u
#define CD_MIX 0x800CF290u
#define CD_TRANSFER 0x800CF2B4u
#define CD_SECTOR_TO_POSITION 0x800CF31Cu
#define CD_HANDLER 0x800CF4A0u
#define MANAGER_INSTALL 0x800CE0ECu
#define MANAGER_SET_HANDLER 0x800CE11Cu
#define CD_INTERRUPT_DRIVER 0x800D0AC0u

typedef u32 (*fn0)(void);
typedef u32 (*fn1)(u32);
typedef u32 (*fn2)(u32, u32);
typedef u32 (*fn3)(u32, u32, u32);
typedef u32 (*fn4)(u32, u32, u32, u32);
#define CALL0(a) ((fn0)(a))()
#define CALL1(a, x) ((fn1)(a))(x)
#define CALL2(a, x, y) ((fn2)(a))(x, y)
#define CALL3(a, x, y, z) ((fn3)(a))(x, y, z)
#define CALL4(a, x, y, z, w) ((fn4)(a))(x, y, z, w)

/* ---- The engine's variables ---- */
#define SYNC_STATE (*(volatile u8*)0x800DA33Cu)
#define READY_STATE (*(volatile u8*)0x800DA33Du)
#define END_STATE (*(volatile u8*)0x800DA33Eu)
#define SYNC_CALLBACK (*(volatile u32*)0x800DA060u)
#define READY_CALLBACK (*(volatile u32*)0x800DA064u)
#define LAST_STATUS (*(volatile u32*)0x800DA070u)
#define LAST_RESPONSE1 (*(volatile u32*)0x800DA074u)
#define COMMAND (*(volatile u8*)0x800DA081u)
#define MODE (*(volatile u8*)0x800DA080u)
#define READ_CALLBACK (*(volatile u32*)0x800DA36Cu)
#define SYNC_RESULT 0x800F0D40u
#define READY_RESULT 0x800F0D48u

/* ---- Devices ---- */
#define CD_REG(n) GUEST_IO8(0x1F801800u + (n))
#define COMMON_DELAY GUEST_IO32(0x1F801020u)
#define CD_DELAY GUEST_IO32(0x1F801018u)
#define DPCR GUEST_IO32(0x1F8010F0u)
#define DMA3_ADDRESS GUEST_IO32(0x1F8010B0u)
#define DMA3_BLOCK GUEST_IO32(0x1F8010B4u)
#define DMA3_CONTROL GUEST_IO32(0x1F8010B8u)
#define SPU_REG(off) GUEST_IO16(0x1F801C00u + (off))

/* ---- The read layer's stand-ins ---- */

/* Every pending controller interrupt acknowledged, the engine idle, index 0, request 0. */
u32 stand_drive_reset(void)
{
    CD_REG(0) = 1;
    while (CD_REG(3) & 7) {
        CD_REG(0) = 1;
        CD_REG(3) = 7;
        CD_REG(2) = 7;
    }
    END_STATE = 0;
    READY_STATE = END_STATE;
    SYNC_STATE = 2;
    CD_REG(0) = 0;
    CD_REG(3) = 0;
    COMMON_DELAY = 0x1325;
    return 0;
}

/* The SPU's main and CD-input volumes and its control; the mixing volumes 0x80, 0, 0x80, 0
 * applied. */
u32 stand_audio_path(void)
{
    if (SPU_REG(0x1B8) == 0 && SPU_REG(0x1BA) == 0) {
        SPU_REG(0x180) = 0x3FFF;
        SPU_REG(0x182) = 0x3FFF;
    }
    SPU_REG(0x1B0) = 0x3FFF;
    SPU_REG(0x1B2) = 0x3FFF;
    SPU_REG(0x1AA) = 0xC001;
    CD_REG(0) = 2;
    CD_REG(2) = 0x80;
    CD_REG(3) = 0;
    CD_REG(0) = 3;
    CD_REG(1) = 0x80;
    CD_REG(2) = 0;
    CD_REG(3) = 0x20;
    return 0;
}

/* Both callbacks and the status copy cleared; the interrupt-time driver installed as the
 * CD-ROM interrupt's handler. */
static void clear_and_install(void)
{
    READY_CALLBACK = 0;
    SYNC_CALLBACK = 0;
    LAST_RESPONSE1 = 0;
    LAST_STATUS = 0;
    CALL1(MANAGER_INSTALL, 0);
    CALL2(MANAGER_SET_HANDLER, 2, CD_INTERRUPT_DRIVER);
}

u32 stand_light_reset(void)
{
    clear_and_install();
    return 0;
}

/* The state cleared, the interrupt-time driver installed, the drive idle; GetStat (again
 * when the shell is open), Init and Demute through the engine, then the completion wait. */
u32 stand_full_init(u32 unused)
{
    (void)unused;
    COMMAND = 0;
    MODE = 0;
    clear_and_install();
    stand_drive_reset();
    CALL4(CD_ISSUE, 1, 0, 0, 0);
    if (LAST_STATUS & 0x10)
        CALL4(CD_ISSUE, 1, 0, 0, 0);
    if (CALL4(CD_ISSUE, 10, 0, 0, 0) != 0 || CALL4(CD_ISSUE, 12, 0, 0, 0) != 0)
        return (u32)-1;
    return CALL2(CD_SYNC_WAIT_BODY, 0, 0) == 2 ? 0 : (u32)-1;
}

/* `words` words of the sector the drive offers into RAM by DMA channel 3. */
u32 stand_sector_transfer(u32 dest, u32 words)
{
    CD_REG(0) = 0;
    CD_REG(3) = 0x80;
    CD_DELAY = 0x20943;
    COMMON_DELAY = 0x1323;
    DPCR |= 0x8000;
    DMA3_ADDRESS = dest;
    DMA3_BLOCK = words | 0x10000;
    while (!(CD_REG(0) & 0x40))
        ;
    DMA3_CONTROL = 0x11000000;
    while (DMA3_CONTROL & 0x01000000)
        ;
    COMMON_DELAY = 0x1325;
    return 0;
}

/* The CD-ROM interrupt: the handler until the controller has nothing more, the readiness
 * and completion callbacks after each event, the index written back. */
void stand_interrupt_driver(void)
{
    const u8 index = CD_REG(0) & 3;
    for (;;) {
        const u32 events = CALL0(CD_HANDLER);
        if (events == 0)
            break;
        if ((events & 4) && READY_CALLBACK)
            CALL2(READY_CALLBACK, READY_STATE, READY_RESULT);
        if ((events & 2) && SYNC_CALLBACK)
            CALL2(SYNC_CALLBACK, SYNC_STATE, SYNC_RESULT);
    }
    CD_REG(0) = index;
}

u32 stand_set_read_callback(u32 callback)
{
    const u32 before = READ_CALLBACK;
    READ_CALLBACK = callback;
    return before;
}

/* ---- The reader ---- */

struct cd_call {
    u32 op;
    u32 a0, a1, a2;
    u32 result;
};
enum { OP_START = 1, OP_LOCATE, OP_READ, OP_COMMAND, OP_MIX };

struct cd_call cd_calls[4];
u32 cd_call_count;

/* What the readiness callback saw and did. */
volatile u32 cd_ready_events;
volatile u32 cd_last_ready;
volatile u32 cd_sectors_moved;
u32 cd_sectors_wanted;
u32 cd_destination;
u8 cd_result[8];
u32 cd_directory_words[512];  /* word-aligned for the DMA */
#define cd_directory ((u8*)cd_directory_words)

#define WAIT_LOOKS 2000000u

static void on_ready(u32 state, u32 result)
{
    (void)result;
    ++cd_ready_events;
    cd_last_ready = state;
    if (state == 1 && cd_sectors_moved < cd_sectors_wanted) {
        CALL2(CD_TRANSFER, cd_destination, 512);
        cd_destination += 2048;
        ++cd_sectors_moved;
    }
}

/* `count` sectors from `lba` into RAM: ReadN from the position, every data-ready event's
 * sector taken by the callback while the readiness wait looks (inside the manager's dispatch
 * it runs the handler itself; outside it the interrupt does), then Pause. The sectors
 * moved, or -1 when the library refused the read. */
static u32 read_sectors(u32 lba, u32 count, u32 dest)
{
    u8 position[4];
    u32 looks;
    CALL2(CD_SECTOR_TO_POSITION, lba, (u32)position);
    cd_destination = dest;
    cd_sectors_wanted = count;
    cd_sectors_moved = 0;
    CALL1(CD_SET_READY_CALLBACK, (u32)on_ready);
    if (!CALL3(CD_RETRY, 6, (u32)position, (u32)cd_result))
        return (u32)-1;
    for (looks = 0; cd_sectors_moved < count && looks < WAIT_LOOKS; ++looks)
        CALL2(CD_READY_WAIT, 1, 0);
    CALL3(CD_RETRY_COMPLETE, 9, 0, (u32)cd_result);
    return cd_sectors_moved;
}

static u32 le32(const u8* p)
{
    return p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

/* The file `name` (its ISO name without the version) in the root directory: its first
 * sector and size. */
static u32 locate(const char* name, u32* lba, u32* size)
{
    const size_t length = strlen(name);
    u32 at = 0;
    if (read_sectors(16, 1, (u32)cd_directory) != 1)
        return (u32)-1;
    const u32 root = le32(cd_directory + 156 + 2);
    if (read_sectors(root, 1, (u32)cd_directory) != 1)
        return (u32)-1;
    while (at < 2048 && cd_directory[at] != 0) {
        const u8* record = cd_directory + at;
        if (record[32] == length + 2 && memcmp(record + 33, name, length) == 0 && record[33 + length] == ';') {
            *lba = le32(record + 2);
            *size = le32(record + 10);
            return 0;
        }
        at += record[0];
    }
    return (u32)-1;
}

void run_cd_calls(void)
{
    for (u32 i = 0; i < cd_call_count; ++i) {
        struct cd_call* c = &cd_calls[i];
        switch (c->op) {
        case OP_START:
            c->result = CALL0(CD_START);
            break;
        case OP_LOCATE:
            c->result = locate((const char*)c->a0, (u32*)c->a1, (u32*)c->a2);
            break;
        case OP_READ:
            c->result = read_sectors(c->a0, c->a1, c->a2);
            break;
        case OP_COMMAND:
            c->result = CALL3(CD_RETRY, c->a0, c->a1, c->a2);
            break;
        case OP_MIX:
            c->result = CALL1(CD_MIX, c->a0);
            break;
        default:
            c->result = (u32)-2;
            break;
        }
    }
}

int main(void)
{
    run_cd_calls();
    return 0;
}
