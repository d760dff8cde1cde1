/* What the booted program (boot_program.c) and its test share: the formats it prints, each
 * with one argument, where the BIOS's formatted output agrees with the C library (the test
 * prints each with its own), the disc files it reads, and the words of its report. Plain C,
 * for the guest compiler and the host's alike. */
#ifndef DUREZAVOR_BOOT_PROGRAM_H
#define DUREZAVOR_BOOT_PROGRAM_H

/* X(format, integer argument, string argument): the string is passed when it is not 0. */
#define BOOT_FORMATS(X)            \
    X("[%d]\n", -5, 0)             \
    X("[%i]\n", 12, 0)             \
    X("[%5d]\n", 42, 0)            \
    X("[%-5d]\n", 42, 0)           \
    X("[%05d]\n", -5, 0)           \
    X("[%.3d]\n", -5, 0)           \
    X("[%6.3d]\n", -5, 0)          \
    X("[%+d]\n", 7, 0)             \
    X("[% d]\n", 7, 0)             \
    X("[%u]\n", 0xFFFFFFFF, 0)     \
    X("[%x]\n", 0xBEEF, 0)         \
    X("[%X]\n", 0xBEEF, 0)         \
    X("[%#x]\n", 255, 0)           \
    X("[%08x]\n", 0x1F, 0)         \
    X("[%o]\n", 8, 0)              \
    X("[%#o]\n", 8, 0)             \
    X("[%c]\n", 'A', 0)            \
    X("[%s]\n", 0, "hello")        \
    X("[%8s]\n", 0, "abc")         \
    X("[%-8s]\n", 0, "abc")        \
    X("[%.2s]\n", 0, "hello")      \
    X("[100%%]\n", 0, 0)

#define BOOT_FORMAT_COUNT_ONE(f, i, s) +1
enum { BOOT_FORMAT_COUNT = 0 BOOT_FORMATS(BOOT_FORMAT_COUNT_ONE) };

/* The disc file: read in pieces of BOOT_PIECE bytes, then BOOT_SEEK_BYTES from BOOT_SEEK. */
#define BOOT_DATA_FILE "cdrom:\\DATA\\FILE.BIN;1"
#define BOOT_DATA_BYTES 100000
#define BOOT_PIECE 8192
#define BOOT_SEEK 51200
#define BOOT_SEEK_BYTES 4096
#define BOOT_SECOND_FILE "cdrom:\\SECOND.EXE;1"
#define BOOT_CARD_FILE "bu00:BESLUS-00000DZBOOT"
#define BOOT_CARD_BYTES 256
#define BOOT_HEAP_WORDS 0x1000

/* The report, word by word. */
enum {
    R_STEP,            /* the last step begun */
    R_SR,              /* the status register as main found it */
    R_PRINTED_FIRST,   /* printf's count for each format, BOOT_FORMAT_COUNT words */
    R_FD = R_PRINTED_FIRST + BOOT_FORMAT_COUNT,
    R_PIECES,          /* reads made of the whole file */
    R_READ_TOTAL,      /* the bytes they gave */
    R_READ_LAST,       /* what the last of them gave */
    R_FILE_CRC,        /* CRC-32 of the whole file as read */
    R_SEEK,            /* the seek's answer */
    R_SEEK_READ,       /* the read after it */
    R_SEEK_CRC,        /* CRC-32 of those bytes */
    R_CLOSE,
    R_MISSING,         /* open of a missing file */
    R_HEAP_A,          /* malloc(100) */
    R_HEAP_B,          /* malloc(200) */
    R_HEAP_AGAIN,      /* malloc(100) after freeing A */
    R_HEAP_C,          /* calloc(16, 8) */
    R_HEAP_ZERO,       /* 1 when the calloc block reads as zero */
    R_HEAP_GROWN,      /* realloc(B, 1000) */
    R_HEAP_KEPT,       /* 1 when the grown block kept B's 200 bytes */
    R_VBLANK_EVENT,    /* the vertical blank's event handle */
    R_VBLANK_BEFORE,   /* TestEvent as soon as it was enabled */
    R_VBLANK_SEEN,     /* 1 when it was delivered within the wait */
    R_VBLANK_AGAIN,    /* TestEvent right after (the delivery was taken) */
    R_RCNT_SET,        /* SetRCnt of counter 2 */
    R_RCNT_EVENT,
    R_RCNT_START,      /* StartRCnt */
    R_RCNT_SEEN,       /* 1 when counter 2's event was delivered within the wait */
    R_RCNT_HANDLED,    /* calls of the handler event's function within a second wait */
    R_RCNT_STOP,       /* StopRCnt */
    R_RCNT_RESET,      /* ResetRCnt */
    R_RCNT_COUNT,      /* GetRCnt right after */
    R_THREAD,          /* the second thread's handle */
    R_THREAD_FIRST,    /* what it wrote the first time */
    R_THREAD_SECOND,   /* and the second */
    R_THREAD_BACK,     /* 2 when the main thread ran again both times */
    R_THREAD_CLOSE,
    R_PAD_START,       /* the pad driver's start */
    R_BUTTONS,         /* the button word after some frames */
    R_CARD_INIT,
    R_CARD_CREATE,     /* the card file's eight words (card_file.h), from here */
    R_CARD_WRITE_FD,
    R_CARD_WRITTEN,
    R_CARD_READ_FD,
    R_CARD_READ,
    R_CARD_SAME,
    R_CARD_ERASE,
    R_CARD_GONE,
    R_LOAD,            /* Load of the second executable */
    R_EXEC,            /* Exec of it */
    R_SECOND_VALUE,    /* what the second program got as its first argument */
    R_SECOND_MARK,     /* and wrote as its mark */
    R_DONE,
    R_WORDS
};

#define BOOT_DONE 0xD0D0D0D0u
#define BOOT_SECOND_ARGUMENT 0x1234u
#define BOOT_SECOND_MARK 0x5EC0DE01u

#endif
