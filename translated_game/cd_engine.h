// Body pieces the CD drive engine's routines share (translated_game/cd_drive_*.cpp,
// cd_audio_volume.cpp and cd_read_layer.cpp): a byte register of the controller reached
// through its pointer word, the ascending copy of an 8-byte response, and a callback slot's
// call for an event of the handler. Each expands inside a kit body.
#pragma once

#include "translated_game/cd_addresses.h"

// A byte register through its pointer word (two instructions: the word, the store).
#define CD_WRITE(ptr, value)                                                                               \
    r[V1] = LOAD32(ptr);                                                                                   \
    STORE8(r[V1], value)

// The copy's registers: a0 the source, a2 its end, a1 the destination.
#define CD_COPY_FROM(source, destination)                                                                  \
    r[A0] = source;                                                                                        \
    r[A2] = r[A0] + ::game::kCdResultBytes;                                                                \
    r[A1] = destination

// One block: the copy loop of eight bytes in ascending order (six instructions a pass).
#define CD_COPY_LOOP(loop)                                                                                 \
    RESUME(loop)                                                                                           \
        r[V0] = LOAD8U(r[A0]);                                                                             \
        RUN(1);                                                                                            \
        STORE8(r[A1], r[V0]);                                                                              \
        RUN(3);                                                                                            \
        r[A0] += 1;                                                                                        \
        r[A1] += 1;                                                                                        \
        GOTO_IF(r[A0] != r[A2], loop);

// The drive's start-up and the read layer reach a register through its pointer word with
// the word's high half and the value (or the load delay) an instruction each: four.
#define CD_PUT(ptr, value)                                                                                 \
    RUN(1);                                                                                                \
    r[V1] = LOAD32(ptr);                                                                                   \
    RUN(1);                                                                                                \
    STORE8(r[V1], value)
#define CD_GET(ptr)                                                                                        \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(ptr);                                                                                   \
    RUN(1);                                                                                                \
    r[V0] = LOAD8U(r[V0])

// With the event's bit and a callback in its slot, the callback called with its state and
// result buffer (back at `back`); else on at `skip`.
#define CALLBACK_FOR(bit_test, slot_test, call, back, bit, slot, state, result, skip, EV)                  \
    RESUME(bit_test)                                                                                       \
        RUN(2);                                                                                            \
        GOTO_IF((r[EV] & bit) == 0, skip);                                                                 \
    RESUME(slot_test)                                                                                      \
        r[V0] = LOAD32(slot);                                                                              \
        RUN(4);                                                                                            \
        GOTO_IF(r[V0] == 0, skip);                                                                         \
    RESUME(call)                                                                                           \
        r[A0] = LOAD8U(state);                                                                             \
        RUN(4);                                                                                            \
        r[A1] = result;                                                                                    \
        CALL(r[V0], back);
