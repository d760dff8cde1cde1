/* What the card status program (card_status.c) and its test share: the card file it uses
 * and the words of its report. Plain C, for the guest compiler and the host's alike. */
#ifndef DUREZAVOR_CARD_STATUS_H
#define DUREZAVOR_CARD_STATUS_H

#define CARD_STATUS_FILE "bu00:BESLUS-00000DZCARD"
#define CARD_STATUS_BYTES 384

/* The request events in the order the program tests them: the outcome word holds the
 * index of the first one delivered, or CARD_NO_OUTCOME. */
#define CARD_REQUEST_SPECS(X) X(0x0004) X(0x8000) X(0x0100) X(0x2000)
#define CARD_NO_OUTCOME 4u

enum {
    C_STEP,           /* the last step begun */
    C_FS_INIT,        /* A0:55h */
    C_REQUEST,        /* A0:ABh on port 0: non-zero when the request was started */
    C_OUTCOME,        /* the first request event delivered, or CARD_NO_OUTCOME */
    C_OUTCOMES,       /* every request event delivered by the end of the wait, one bit each */
    C_CREATE,         /* the card file's eight words (card_file.h), from here */
    C_WRITE_FD,
    C_WRITTEN,
    C_READ_FD,
    C_READ,
    C_SAME,
    C_ERASE,
    C_GONE,
    C_DONE,
    C_WORDS
};

#define CARD_STATUS_DONE 0xCA4DD0E5u

#endif
