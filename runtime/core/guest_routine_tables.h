// Gathering the dispatch rows of a routine set: one row for every entry and every resume
// point of every declared routine, sorted by its lookup key, each key present once. Used
// by the BIOS backend's table (runtime/core/psx_bios_backend.cpp) and the game's table
// (runtime/guest_code/game_dispatch.cpp) when they are built at start-up.
#pragma once

#include <vector>

#include "runtime/core/guest_routines.h"

struct PsxRoutineRow {
    u32 key;        // the table's lookup key for `address`
    u32 address;    // entry or resume address as declared
    u32 resume_pc;  // what the pc slot gets: 0 for an entry and a specialised resume entry,
                    // else the resume address
    const PsxRoutineDecl* decl;
    PsxTranslatedFn function;  // the routine's function, or the specialised resume entry
};

using PsxRoutineKeyFn = u32 (*)(u32 address);

// Checks every declaration of the set (a non-empty range that holds its entry and its
// resume points, no resume point at the entry, specialised entries only for declared
// resume points) and returns the rows sorted by key. A
// malformed declaration or two rows with one key is a defect of the build: the message
// names the table, the key and both routines, goes to psx_crash.txt, and the machine stops.
std::vector<PsxRoutineRow> psx_routine_rows(const PsxRoutineSet& set, PsxRoutineKeyFn key_of);
