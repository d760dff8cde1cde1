/* Kernel calls a test asks for, made as a program's library stubs make them: each row
 * names a vector (0xA0, 0xB0 or 0xC0), a function number and four arguments, and receives
 * the call's result. The test fills the rows and runs run_calls. */
#include "guest.h"

struct kernel_call_row {
    u32 vector, number;
    u32 a0, a1, a2, a3;
    u32 result;
};

struct kernel_call_row call_rows[8];
u32 call_row_count;

/* kernel_call.S: t2 = vector, t1 = number, a tail jump to the vector. */
u32 kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

void run_calls(void)
{
    for (u32 i = 0; i < call_row_count; ++i) {
        struct kernel_call_row* c = &call_rows[i];
        c->result = kernel_call(c->a0, c->a1, c->a2, c->a3, c->vector, c->number);
    }
}

int main(void)
{
    run_calls();
    return 0;
}
