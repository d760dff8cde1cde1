// Declarations of translated routines, made where each routine is written.
//
// Every translated routine (a BIOS body or a game function) states beside its code the
// guest address it is entered at, the guest bytes it was made from and the addresses at
// which it can be resumed. The declaration registers itself in a routine set from a static
// constructor; the dispatch tables are gathered from the sets when the machine starts, so
// nobody keeps a second list of addresses. The kit (runtime/core/translated_kit.h) writes
// the declarations; tests may register doubles at run time with the same record.
#pragma once

#include "runtime/core/psx_types.h"

struct CPUState;
using PsxTranslatedFn = void (*)(CPUState* ctx);

struct PsxRoutineDecl {
    const char* name;     // host function name, for messages
    u32 entry;            // guest entry address
    u32 range_start;      // first guest byte the routine was made from
    u32 range_bytes;      // length of that range
    const u32* resumes;   // guest addresses it continues at with that value in the pc slot
    u32 resume_count;
    PsxTranslatedFn function;
};

struct PsxRoutineRegistration;

// One list of declarations: the game's functions, or the bodies of one BIOS backend. It is
// constant-initialised, so registrations made by static constructors in any order find it
// ready.
struct PsxRoutineSet {
    const char* name;
    PsxRoutineRegistration* head = nullptr;
    u32 count = 0;
    u32 generation = 1;  // grows with every registration and removal
};

// A declaration linked into its set for the lifetime of this object (routines keep theirs
// for the whole run; a test's double leaves the set when it goes out of scope).
struct PsxRoutineRegistration {
    PsxRoutineRegistration(PsxRoutineSet& set, const PsxRoutineDecl& decl);
    ~PsxRoutineRegistration();
    PsxRoutineRegistration(const PsxRoutineRegistration&) = delete;
    PsxRoutineRegistration& operator=(const PsxRoutineRegistration&) = delete;

    PsxRoutineSet* set;
    PsxRoutineDecl decl;
    PsxRoutineRegistration* prev = nullptr;
    PsxRoutineRegistration* next = nullptr;
};
