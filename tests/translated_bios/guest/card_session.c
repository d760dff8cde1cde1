/* A program's memory-card session as the file layer runs it: the card device's operations are
 * called through the operation words of its device record (which the test fills), on file
 * descriptors laid out as the device layer keeps them. Each step is one call; the test runs
 * them one by one and checks the card in between. */
#include "guest.h"

struct device_record {
    const char* name;
    u32 flags, block_size;
    const char* description;
    u32 init, open, transfer, close, control, stream_read, stream_write, erase, unused48;
    u32 first_file, next_file, format, unused64, rename, shutdown, unused76;
};

struct file_descriptor {
    u32 mode, unit, buffer, count, position, device_flags, error;
    struct device_record* device;
    u32 size, start, number;
};

struct directory_entry {
    char name[20];
    u32 attributes, size, reserved, start;
    u32 more[3];
};

typedef s32 (*open_op)(struct file_descriptor*, const char*, u32);
typedef s32 (*stream_op)(struct file_descriptor*, void*, s32);
typedef s32 (*erase_op)(struct file_descriptor*, const char*);
typedef struct directory_entry* (*first_op)(struct file_descriptor*, const char*, struct directory_entry*);
typedef struct directory_entry* (*next_op)(struct file_descriptor*, struct directory_entry*);
typedef s32 (*rename_op)(struct file_descriptor*, const char*, struct file_descriptor*, const char*);

struct device_record card_device;
struct file_descriptor save_fd, data_fd, search_fd;
u8 written[2 * 8192];
u8 readback[2 * 8192];
struct directory_entry listing[16];
u32 listed;
/* What the step's calls returned, and the descriptor's error after them. */
s32 result;
u32 error;

static void open_file(struct file_descriptor* fd, const char* name, u32 mode)
{
    fd->mode = mode;
    fd->unit = 0;
    fd->device = &card_device;
    fd->device_flags = card_device.flags;
    result = ((open_op)card_device.open)(fd, name, mode);
    error = fd->error;
}

static void list(const char* pattern)
{
    struct directory_entry* e;
    search_fd.unit = 0;
    search_fd.device = &card_device;
    listed = 0;
    e = ((first_op)card_device.first_file)(&search_fd, pattern, &listing[0]);
    while (e != 0 && listed < 15) {
        listed++;
        e = ((next_op)card_device.next_file)(&search_fd, &listing[listed]);
    }
    error = search_fd.error;
}

void run_step(u32 step)
{
    u32 i;
    switch (step) {
    case 0: /* create a save of two blocks */
        open_file(&save_fd, "BESLUS-00001SAVE", 0x200 | (2u << 16) | 3);
        break;
    case 1: /* write it whole */
        for (i = 0; i < sizeof written; ++i)
            written[i] = (u8)(i * 7 + (i >> 7) * 3);
        result = ((stream_op)card_device.stream_write)(&save_fd, written, sizeof written);
        error = save_fd.error;
        break;
    case 2: /* back to the start (a seek) and read it back */
        save_fd.position = 0;
        result = ((stream_op)card_device.stream_read)(&save_fd, readback, sizeof readback);
        error = save_fd.error;
        break;
    case 3: /* a second file, of one block */
        open_file(&data_fd, "BESLUS-00002DATA", 0x200 | (1u << 16) | 3);
        break;
    case 4:
        result = ((rename_op)card_device.rename)(&save_fd, "BESLUS-00001SAVE", &save_fd, "BESLUS-00001GAME");
        error = save_fd.error;
        break;
    case 5:
        list("BESLUS-0000?GAME");
        break;
    case 6:
        list("*");
        break;
    case 7:
        list("BESLUS-0000?D*");
        break;
    case 8:
        list("X*");
        break;
    case 9:
        result = ((erase_op)card_device.erase)(&save_fd, "BESLUS-0000?GAME");
        error = save_fd.error;
        break;
    case 10:
        open_file(&save_fd, "BESLUS-00001GAME", 3);
        break;
    }
}

int main(void)
{
    return 0;
}
