/*
 * Takes one card file through create, write, read and erase, going on after a failed call so that
 * every report word is filled.
 */
#include "card_file.h"

int kernel_call(u32 a0, u32 a1, u32 a2, u32 a3, u32 vector, u32 number);

#define B0(n, a, b, c, d) kernel_call((u32)(a), (u32)(b), (u32)(c), (u32)(d), 0xB0, (n))

void card_file_round_trip(const char* name, const u8* out, u8* in, u32 bytes, volatile u32* report)
{
    /* 0x200 asks for creation; the upper half is the file's size in blocks, here 1. */
    report[CARD_FILE_CREATE] = B0(0x32, name, 0x200 | (1u << 16), 0, 0);
    B0(0x36, report[CARD_FILE_CREATE], 0, 0, 0);
    report[CARD_FILE_WRITE_FD] = B0(0x32, name, 2, 0, 0);
    report[CARD_FILE_WRITTEN] = B0(0x35, report[CARD_FILE_WRITE_FD], out, bytes, 0);
    B0(0x36, report[CARD_FILE_WRITE_FD], 0, 0, 0);
    report[CARD_FILE_READ_FD] = B0(0x32, name, 1, 0, 0);
    report[CARD_FILE_READ] = B0(0x34, report[CARD_FILE_READ_FD], in, bytes, 0);
    B0(0x36, report[CARD_FILE_READ_FD], 0, 0, 0);
    /* Compares all `bytes` whatever the read answered, so a 1 proves the read only if `in`
       differed beforehand. */
    report[CARD_FILE_SAME] = memcmp(in, out, bytes) == 0;
    report[CARD_FILE_ERASE] = B0(0x45, name, 0, 0, 0);
    report[CARD_FILE_GONE] = B0(0x32, name, 1, 0, 0);
}
