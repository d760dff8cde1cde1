/* A program that uses the BIOS's files as a game does: a session of kernel calls (open,
 * read, seek, write, close, directory search, rename, erase, printf ...) made one after
 * the other through a library stub, each row's result kept. An argument can name the result
 * of an earlier row (the descriptor an open gave), so a whole session runs in one go. The
 * test writes the rows and reads the results back. */
#include "guest.h"

#define ROWS 64
/* An argument FROM_ROW | n stands for the result of row n. */
#define FROM_ROW 0xFEED0000u
#define ROW_MASK 0xFFFF0000u

struct call_row {
    u32 vector, number;
    u32 a[4];
    u32 result;
};

struct call_row rows[ROWS];
u32 row_count;
u32 rows_done;

/* kernel_call.S: t2 = vector, t1 = number, a tail jump to the vector. */
u32 kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

static u32 argument(u32 value)
{
    if ((value & ROW_MASK) == FROM_ROW && (value & ~ROW_MASK) < ROWS)
        return rows[value & ~ROW_MASK].result;
    return value;
}

void run_session(void)
{
    rows_done = 0;
    for (u32 i = 0; i < row_count && i < ROWS; ++i) {
        struct call_row* c = &rows[i];
        c->result = kernel_call(argument(c->a[0]), argument(c->a[1]), argument(c->a[2]), argument(c->a[3]),
                                c->vector, c->number);
        rows_done = i + 1;
    }
}

int main(void)
{
    run_session();
    return 0;
}
