/* Formatted prints a test asks for, made as a program makes them: each row holds a
 * format address and eight argument words, passed as the variadic arguments of one call,
 * and receives the call's result. print_stub.S gives the two calls: kprintf through the
 * A0 vector (A0:3Fh) and dprintf straight to the ROM's compact debug-port print. */
#include "guest.h"

struct print_row {
    u32 format;
    u32 args[8];
    u32 result;
};

struct print_row print_rows[64];
u32 print_row_count;
u32 print_compact; /* 1: the compact debug-port print instead of A0:3Fh */

int kprintf(const char* format, ...);
int dprintf(const char* format, ...);

void run_prints(void)
{
    for (u32 i = 0; i < print_row_count; ++i) {
        struct print_row* p = &print_rows[i];
        const char* f = (const char*)p->format;
        if (print_compact)
            p->result = dprintf(f, p->args[0], p->args[1], p->args[2], p->args[3], p->args[4], p->args[5],
                                p->args[6], p->args[7]);
        else
            p->result = kprintf(f, p->args[0], p->args[1], p->args[2], p->args[3], p->args[4], p->args[5],
                                p->args[6], p->args[7]);
    }
}

int main(void)
{
    run_prints();
    return 0;
}
