// The game library's routines that make one guest call in a 24-byte frame with ra at +16
// (forwarders, callback setters, the CD library's small entries): written once, for the
// files of translated_game/ that carry them. Each expands to a whole GAME_ROUTINE.
#pragma once

#include "runtime/kit/translated_kit.h"

// `run` instructions after ra's store (with the call and its delay slot), `arguments` set,
// the call; back at `resume`, ra loaded, `after` more instructions (with the return and its
// delay slot) and `result` (v0 from the callee's, or nothing to return it as it is).
#define ONE_CALL_ROUTINE(entry, instructions, resume, callee, run, arguments, after, result)              \
    GAME_ROUTINE(entry, instructions, resume)                                                              \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            RUN(run);                                                                                      \
            arguments;                                                                                     \
            CALL(callee, resume);                                                                          \
        RESUME(resume)                                                                                     \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(after);                                                                                    \
            result;                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Eight instructions: a0-a3 passed on, the callee's v0 returned.
#define FORWARDER(entry, resume, callee) ONE_CALL_ROUTINE(entry, 8, resume, callee, 2, , 3, )
