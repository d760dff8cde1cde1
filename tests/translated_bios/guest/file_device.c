/* A test device for the BIOS's file calls, in guest code: a small RAM disk of block size 16
 * whose files the test fills, with every operation a device record names (open, transfer,
 * close, control, erase, first and next file, format, rename, init, shutdown). Its record
 * template goes to the device table through B0:47h; the operations log each call. Beside
 * it, the driver that makes the kernel calls a test asks for (one row per call), as a
 * program's library stubs make them. */
#include "guest.h"

#define BLOCK 16
#define FILES 8
#define CAPACITY 256
#define NAME 20

struct descriptor {
    u32 mode, unit, buffer, count, position, device_flags, error, device, size, start, number;
};

struct directory_entry {
    char name[NAME];
    u32 attributes, size, reserved, start, reserved2;
};

struct file {
    char name[24];
    u32 size;
    u32 live;
    u8 data[CAPACITY];
};

struct file files[FILES];

/* ---- The operation log ---- */
struct op_call {
    u32 op, a0, a1, a2, a3;
};
struct op_call op_log[128];
u32 op_count;
/* What close answers (the test can make it refuse with error 16). */
s32 close_answer;

enum { OP_INIT = 1, OP_OPEN, OP_TRANSFER, OP_CLOSE, OP_CONTROL, OP_ERASE, OP_FIRST, OP_NEXT, OP_FORMAT,
       OP_RENAME, OP_SHUTDOWN };

static void note(u32 op, u32 a0, u32 a1, u32 a2, u32 a3)
{
    if (op_count < 128) {
        op_log[op_count].op = op;
        op_log[op_count].a0 = a0;
        op_log[op_count].a1 = a1;
        op_log[op_count].a2 = a2;
        op_log[op_count].a3 = a3;
    }
    op_count++;
}

static int same_name(const char* a, const char* b)
{
    for (u32 i = 0; i < NAME; ++i) {
        if (a[i] != b[i])
            return 0;
        if (a[i] == 0)
            return 1;
    }
    return 1;
}

static s32 find(const char* name)
{
    for (u32 i = 0; i < FILES; ++i)
        if (files[i].live && same_name(files[i].name, name))
            return (s32)i;
    return -1;
}

static void copy_name(char* to, const char* from)
{
    u32 i = 0;
    for (; i < NAME - 1 && from[i] != 0; ++i)
        to[i] = from[i];
    to[i] = 0;
}

/* '?' stands for one character, '*' for the rest of the name. */
static int matches(const char* pattern, const char* name)
{
    for (u32 i = 0; i < NAME; ++i) {
        if (pattern[i] == '*')
            return 1;
        if (pattern[i] == 0 || name[i] == 0)
            return pattern[i] == name[i];
        if (pattern[i] != '?' && pattern[i] != name[i])
            return 0;
    }
    return 1;
}

static char search_pattern[NAME];
static u32 search_next;

s32 rd_init(void)
{
    note(OP_INIT, 0, 0, 0, 0);
    return 0;
}

s32 rd_open(struct descriptor* d, const char* name, u32 mode)
{
    note(OP_OPEN, (u32)d, (u32)name, mode, d->unit);
    s32 at = find(name);
    if (at < 0 && (mode & 0x200) != 0) {
        for (u32 i = 0; i < FILES && at < 0; ++i)
            if (!files[i].live) {
                copy_name(files[i].name, name);
                files[i].size = 0;
                files[i].live = 1;
                at = (s32)i;
            }
    }
    if (at < 0) {
        d->error = 2;
        return -1;
    }
    d->size = files[at].size;
    d->start = (u32)at;
    return 0;
}

/* Direction 1 reads, 2 writes; count is in blocks. The bytes moved, or -1 with error 28
 * for a write past the capacity. */
s32 rd_transfer(struct descriptor* d, u32 direction)
{
    note(OP_TRANSFER, (u32)d, direction, d->count, d->position);
    struct file* f = &files[d->start];
    u32 bytes = d->count * BLOCK;
    u32 at = d->position;
    if (direction == 1) {
        if (at >= f->size)
            return 0;
        u32 n = f->size - at < bytes ? f->size - at : bytes;
        memcpy((void*)d->buffer, f->data + at, n);
        return (s32)n;
    }
    if (at > CAPACITY || CAPACITY - at < bytes) {
        d->error = 28;
        return -1;
    }
    memcpy(f->data + at, (const void*)d->buffer, bytes);
    if (at + bytes > f->size)
        f->size = at + bytes;
    return (s32)bytes;
}

s32 rd_close(struct descriptor* d)
{
    note(OP_CLOSE, (u32)d, d->number, 0, 0);
    if (close_answer != 0)
        d->error = 16;
    return close_answer;
}

s32 rd_control(struct descriptor* d, u32 command, u32 argument)
{
    note(OP_CONTROL, (u32)d, command, argument, 0);
    return 0;
}

s32 rd_erase(struct descriptor* d, const char* name)
{
    note(OP_ERASE, (u32)d, (u32)name, d->unit, 0);
    s32 at = find(name);
    if (at < 0) {
        d->error = 2;
        return 1;
    }
    files[at].live = 0;
    return 0;
}

s32 rd_next_file(struct descriptor* d, struct directory_entry* e)
{
    note(OP_NEXT, (u32)d, (u32)e, 0, 0);
    for (u32 i = search_next; i < FILES; ++i) {
        if (files[i].live && matches(search_pattern, files[i].name)) {
            copy_name(e->name, files[i].name);
            e->attributes = 0;
            e->size = files[i].size;
            e->start = i;
            search_next = i + 1;
            return (s32)e;
        }
    }
    search_next = FILES;
    d->error = 2;
    return 0;
}

s32 rd_first_file(struct descriptor* d, const char* pattern, struct directory_entry* e)
{
    note(OP_FIRST, (u32)d, (u32)pattern, (u32)e, d->unit);
    copy_name(search_pattern, pattern);
    search_next = 0;
    return rd_next_file(d, e);
}

s32 rd_format(struct descriptor* d)
{
    note(OP_FORMAT, (u32)d, d->unit, 0, 0);
    for (u32 i = 0; i < FILES; ++i)
        files[i].live = 0;
    return 0;
}

s32 rd_rename(struct descriptor* a, const char* old_name, struct descriptor* b, const char* new_name)
{
    note(OP_RENAME, (u32)a, (u32)old_name, (u32)b, (u32)new_name);
    s32 at = find(old_name);
    if (at < 0 || find(new_name) >= 0) {
        a->error = at < 0 ? 2 : 17;
        return 1;
    }
    copy_name(files[at].name, new_name);
    return 0;
}

s32 rd_shutdown(const char* name)
{
    note(OP_SHUTDOWN, (u32)name, 0, 0, 0);
    return 0;
}

/* The device record template: name, flags (a block device), block size, description and
 * the operation words. */
const u32 rd_template[20] = {
    (u32) "rd", 0x4, BLOCK, (u32) "test ram disk", (u32)rd_init, (u32)rd_open, (u32)rd_transfer,
    (u32)rd_close, (u32)rd_control, 0, 0, (u32)rd_erase, 0, (u32)rd_first_file, (u32)rd_next_file,
    (u32)rd_format, 0, (u32)rd_rename, (u32)rd_shutdown, 0,
};

/* ---- The call driver ---- */
struct kernel_call_row {
    u32 vector, number;
    u32 a0, a1, a2, a3;
    u32 result;
};

struct kernel_call_row call_rows[16];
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
