/* The memory card's device operations called as the device layer calls them: a file
 * descriptor prepared (unit, number, the rest zero), then the operation word of the card's
 * device record (open, close or format; the test fills card_ops with the ROM routines'
 * addresses) called with it. Each row names the operation, the descriptor slot, the unit,
 * the file name and the open mode, and receives the result and the descriptor's fields. */
#include "guest.h"

enum { OP_OPEN, OP_CLOSE, OP_FORMAT };

typedef s32 (*open_op)(u32* descriptor, const char* name, u32 mode);
typedef s32 (*descriptor_op)(u32* descriptor);

struct card_call {
    u32 op, slot, unit, name, mode;
    s32 result;
    u32 error, size, start, position;
};

u32 card_ops[3];
struct card_call card_calls[16];
u32 card_call_count;
u32 card_descriptors[4][16];

void run_card_calls(void)
{
    for (u32 i = 0; i < card_call_count; ++i) {
        struct card_call* c = &card_calls[i];
        u32* d = card_descriptors[c->slot];
        if (c->op != OP_CLOSE) {
            memset(d, 0, sizeof card_descriptors[0]);
            d[1] = c->unit;
            d[10] = c->slot;
        }
        if (c->op == OP_OPEN)
            c->result = ((open_op)card_ops[OP_OPEN])(d, (const char*)c->name, c->mode);
        else
            c->result = ((descriptor_op)card_ops[c->op])(d);
        c->error = d[6];
        c->size = d[8];
        c->start = d[9];
        c->position = d[4];
    }
}

int main(void)
{
    run_card_calls();
    return 0;
}
