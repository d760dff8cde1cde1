/* The game's side of a disc read, as its CD services make one: the CD library started, a
 * file located through the ISO 9660 volume descriptor and the root directory, its sectors
 * read with ReadN and taken by the readiness callback, which moves each sector into RAM.
 * Every library routine is called by its address. The test fills the rows and runs
 * run_cd_calls. */
#include "guest.h"

/* ---- The CD library's routines ---- */
#define CD_START 0x800CEC24u
#define CD_RETRY 0x800CEEE8u
#define CD_RETRY_COMPLETE 0x800CF14Cu
#define CD_SET_READY_CALLBACK 0x800CEED0u
#define CD_READY_WAIT 0x800CEE98u
#define CD_MIX 0x800CF290u
#define CD_TRANSFER 0x800CF2B4u
#define CD_SECTOR_TO_POSITION 0x800CF31Cu

typedef u32 (*fn0)(void);
typedef u32 (*fn1)(u32);
typedef u32 (*fn2)(u32, u32);
typedef u32 (*fn3)(u32, u32, u32);
#define CALL0(a) ((fn0)(a))()
#define CALL1(a, x) ((fn1)(a))(x)
#define CALL2(a, x, y) ((fn2)(a))(x, y)
#define CALL3(a, x, y, z) ((fn3)(a))(x, y, z)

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
