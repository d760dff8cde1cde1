/* A memory-card file made, written, read back and erased through the BIOS's file calls, as
 * a program does, with what each call answered in eight report words in this order. */
#ifndef DUREZAVOR_CARD_FILE_H
#define DUREZAVOR_CARD_FILE_H

#include "guest.h"

enum {
    CARD_FILE_CREATE,   /* open with create */
    CARD_FILE_WRITE_FD,
    CARD_FILE_WRITTEN,
    CARD_FILE_READ_FD,
    CARD_FILE_READ,
    CARD_FILE_SAME,     /* 1 when the bytes read back equal those written */
    CARD_FILE_ERASE,
    CARD_FILE_GONE,     /* open after the erase */
    CARD_FILE_WORDS
};

/* `bytes` of `out` written to the file `name` and read back into `in`. */
void card_file_round_trip(const char* name, const u8* out, u8* in, u32 bytes, volatile u32* report);

#endif
