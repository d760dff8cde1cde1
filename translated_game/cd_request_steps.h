// Body pieces the CD request layer's routines share (translated_game/cd_requests.cpp,
// cd_part_handlers.cpp and cd_audio_and_reset.cpp): the end of both read starts, the drive
// paused and set back to the data mode, and the load queue's room test. Each expands inside a
// kit body; the block starts are the routine's own.
#pragma once

#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/timing_addresses.h"

// The end of a read start, from the first instruction of its block: the read's data-ready
// callback and the completion callback installed, the state set, then Setloc with the
// record's position (s0) and ReadN, each issued until accepted (a refused ReadN sets the
// position again), and the return through a 24-byte frame (ra +20, s0 +16).
#define CD_READ_START_TAIL(ready_cb, ready_set, done_set, setloc, setloc_done, readn, readn_done, out)        \
        RUN(3);                                                                                            \
        r[A0] = ready_cb;                                                                                  \
        CALL(::game::kCdSetReadyCallback, ready_set);                                                      \
    RESUME(ready_set)                                                                                      \
        RUN(3);                                                                                            \
        r[A0] = ::game::kCdCommandDoneCb;                                                                  \
        CALL(::game::kCdSetSyncCallback, done_set);                                                        \
    RESUME(done_set)                                                                                       \
        RUN(1);                                                                                            \
        STORE32(::game::kCdReadState, ::game::kCdReadRunning);                                             \
    RESUME(setloc)                                                                                         \
        RUN(4);                                                                                            \
        r[A0] = ::game::kCdCmdSetloc;                                                                      \
        r[A1] = r[S0] + ::game::kCdrPos;                                                                   \
        r[A2] = 0;                                                                                         \
        CALL(::game::kCdRetry, setloc_done);                                                               \
    RESUME(setloc_done)                                                                                    \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, setloc);                                                                       \
    NOT_TAKEN(readn)                                                                                       \
        RUN(4);                                                                                            \
        r[A0] = ::game::kCdCmdReadN;                                                                       \
        r[A1] = 0;                                                                                         \
        r[A2] = 0;                                                                                         \
        CALL(::game::kCdRetry, readn_done);                                                                \
    RESUME(readn_done)                                                                                     \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, setloc);                                                                       \
    NOT_TAKEN(out)                                                                                         \
        r[RA] = LOAD32(r[SP] + 20);                                                                        \
        r[S0] = LOAD32(r[SP] + 16);                                                                        \
        RUN(2);                                                                                            \
        r[SP] += 24;                                                                                       \
        RETURN();

// From the Pause's block on: Pause until the library has it done, the data mode set and
// issued until accepted, then three vertical blanks, back at `blanked`.
#define CD_PAUSE_TO_DATA_MODE(pause, paused, mode, setmode, setmode_done, blank, blanked)                    \
    RESUME(pause)                                                                                          \
        RUN(4);                                                                                            \
        r[A0] = ::game::kCdCmdPause;                                                                       \
        r[A1] = 0;                                                                                         \
        r[A2] = 0;                                                                                         \
        CALL(::game::kCdRetryComplete, paused);                                                            \
    RESUME(paused)                                                                                         \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, pause);                                                                        \
    NOT_TAKEN(mode)                                                                                        \
        RUN(1);                                                                                            \
        STORE8(::game::kCdRequestBlock + ::game::kCdrDriveMode, ::game::kCdDataMode);                      \
    RESUME(setmode)                                                                                        \
        RUN(5);                                                                                            \
        r[A0] = ::game::kCdCmdSetmode;                                                                     \
        r[A1] = ::game::kCdRequestBlock + ::game::kCdrDriveMode;                                           \
        r[A2] = 0;                                                                                         \
        CALL(::game::kCdRetry, setmode_done);                                                              \
    RESUME(setmode_done)                                                                                   \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, setmode);                                                                      \
    NOT_TAKEN(blank)                                                                                       \
        RUN(2);                                                                                            \
        r[A0] = 3;                                                                                         \
        CALL(::game::kVsync, blanked);

// A load-queue producer's count and room test (s0 the record): the sector counted, and with
// 15 or more unconsumed the request failed and the routine left at `out`; else, at `room`,
// the queue marked busy. `test` charges the test's instructions.
#define CD_QUEUE_ROOM(test, full, room, out)                                                               \
        r[V0] = LOAD32(r[S0] + ::game::kCdrQueueAdded);                                                    \
        RUN(1);                                                                                            \
        r[V0] += 1;                                                                                        \
        STORE32(r[S0] + ::game::kCdrQueueAdded, r[V0]);                                                    \
        r[V1] = LOAD32(r[S0] + ::game::kCdrQueueTaken);                                                    \
        RUN(test);                                                                                         \
        GOTO_IF(r[V0] - r[V1] < ::game::kCdQueueRoom, room);                                               \
    NOT_TAKEN(full)                                                                                        \
        r[V0] = LOAD8U(r[S0] + ::game::kCdrErrorFlags);                                                    \
        RUN(1);                                                                                            \
        r[V0] |= ::game::kCdErrQueueFull;                                                                  \
        STORE8(r[S0] + ::game::kCdrErrorFlags, r[V0]);                                                     \
        RUN(2);                                                                                            \
        GOTO(out);                                                                                         \
    LABEL(room)                                                                                            \
        RUN(1);                                                                                            \
        STORE8(r[S0] + ::game::kCdrQueueBusy, 1);
