/* A program that uses the CD-ROM device as the file calls do, through the operation words
 * of its device record: each file job opens a name on a descriptor of its own, reads the
 * file in pieces of whole sectors until the position reaches the size, seeks back to a
 * sector and reads it again, and closes; each search job lists the names a pattern finds
 * with first file and next file. A change of directory can come first. The test fills the
 * jobs and reads the results back. */
#include "guest.h"

typedef s32 (*op3)(u32, u32, u32);
typedef s32 (*op2)(u32, u32);

struct file_descriptor {
    u32 mode, unit, buffer, count, position, device_flags, error, device, size, start, number;
};

struct file_job {
    u32 name;        /* the path after "cdrom:" */
    u32 buffer;      /* where the file's bytes go */
    u32 chunk;       /* the bytes each read asks for */
    u32 seek;        /* a sector's position, read again into seek_buffer (0: no seek) */
    u32 seek_buffer;
    s32 opened;
    u32 size, start, unit, error;
    u32 reads, total;
    s32 last, seek_read, closed;
    u32 seek_position;
};

struct search_job {
    u32 pattern;
    u32 found;
    char names[16][20];
    u32 sizes[16];
};

u32 device;  /* the device record */
u32 chdir_path;
s32 chdir_result;
struct file_job files[8];
u32 file_count;
struct search_job searches[4];
u32 search_count;

static struct file_descriptor fd;
static u8 entry[40];

static u32 operation(u32 offset)
{
    return *(volatile u32*)(device + offset);
}

static void run_file(struct file_job* j)
{
    u32 i;
    for (i = 0; i < sizeof fd / 4; ++i)
        ((u32*)&fd)[i] = 0;
    fd.mode = 1;
    fd.device = device;
    fd.device_flags = operation(4);
    j->opened = ((op3)operation(20))((u32)&fd, j->name, 1);
    j->size = fd.size;
    j->start = fd.start;
    j->unit = fd.unit;
    j->error = fd.error;
    if (j->opened == 0) {
        while (fd.position < fd.size) {
            s32 r = ((op3)operation(36))((u32)&fd, j->buffer + j->total, j->chunk);
            j->reads++;
            j->last = r;
            if (r <= 0)
                break;
            j->total += r;
        }
        if (j->seek_buffer != 0) {
            fd.position = j->seek; /* as a seek from the start sets it */
            j->seek_read = ((op3)operation(36))((u32)&fd, j->seek_buffer, 2048);
            j->seek_position = fd.position;
        }
        j->closed = ((op2)operation(28))((u32)&fd, 0);
    }
    fd.mode = 0;
}

static void run_search(struct search_job* s)
{
    s32 v = ((op3)operation(52))((u32)&fd, s->pattern, (u32)entry);
    while (v != 0 && s->found < 16) {
        u32 i;
        for (i = 0; i < 20; ++i)
            s->names[s->found][i] = entry[i];
        s->sizes[s->found] = *(u32*)(entry + 24);
        s->found++;
        v = ((op2)operation(56))((u32)&fd, (u32)entry);
    }
}

void run(void)
{
    u32 i;
    if (chdir_path != 0)
        chdir_result = ((op2)operation(64))(0, chdir_path);
    for (i = 0; i < file_count; ++i)
        run_file(&files[i]);
    for (i = 0; i < search_count; ++i)
        run_search(&searches[i]);
}

int main(void)
{
    run();
    return 0;
}
