// Declarations of translated routines, made where each routine is written.
//
// Every translated routine (a BIOS body or a game function) states beside its code the
// guest address it is entered at, the guest bytes it was made from and the addresses at
// which it can be resumed. The declaration is linked into a routine set before main runs
// (PsxRoutineLink); the dispatch tables are gathered from the sets when the machine starts,
// so nobody keeps a second list of addresses. The kit (runtime/kit/translated_kit.h) writes
// the declarations; tests may register doubles at run time with the same record.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;
using PsxTranslatedFn = void (*)(CPUState* ctx);

// Addresses are run addresses (what the guest sees in pc and ra), except the resume values:
// what the pc slot holds when the routine is entered to continue inside. They are the run
// addresses too, except for BIOS code that runs from RAM but was translated from its ROM
// copy (the kernel and the intro shell), whose resume values are the ROM form (0xBFC.....).
// The tables key every address by the table's own remap, so both forms find one row.
// A specialised resume entry: a host function of its own that carries the routine's code
// from one resume point on (instead of the routine entered with that resume value). It is
// declared beside its routine and named there.
struct PsxResumeEntry {
    u32 resume;  // the resume value it serves (one of the routine's)
    PsxTranslatedFn function;
    const char* name;
};

struct PsxResumeEntries {
    const PsxResumeEntry* items;
    u32 count;
};

struct PsxRoutineDecl {
    const char* name;     // host function name, for messages
    u32 entry;            // run address of the entry
    u32 range_start;      // run address of the first guest byte the routine was made from
    u32 range_bytes;      // length of that range
    const u32* resumes;   // resume values
    u32 resume_count;
    PsxTranslatedFn function;
    // The resume points served by specialised entries; the others re-enter `function`.
    const PsxResumeEntries* specialised = nullptr;
    // Bytes of data at the entry, before the code range: a routine entered at a data word it
    // treats as an instruction without effect (the word may change while the code stays).
    u32 entry_data_bytes = 0;
};

struct PsxRoutineRegistration;
struct PsxRoutineLink;

// One list of declarations: the game's functions, or the bodies of one BIOS backend. It is
// constant-initialised, so registrations made by static constructors in any order find it
// ready.
struct PsxRoutineSet {
    const char* name;
    PsxRoutineRegistration* head = nullptr;
    PsxRoutineLink* links = nullptr;
    u32 count = 0;
    u32 generation = 1;  // grows with every registration and removal
};

// A translated routine's declaration, linked into its set for the whole run by a static
// object beside the routine (PSX_ROUTINE_LINK); the declaration itself is a constant the
// routine's unit holds. The objects are constants until the links are made: the linker lays
// them side by side in one section, and before main runs each joins its set
// (runtime/core/guest_routines.cpp), so that no routine has start-up code of its own.
struct PsxRoutineLink {
    constexpr PsxRoutineLink() = default;  // the section's own first link, of no set
    constexpr PsxRoutineLink(PsxRoutineSet& owner, const PsxRoutineDecl& declared) : set(&owner), decl(&declared) {}
    PsxRoutineLink(const PsxRoutineLink&) = delete;
    PsxRoutineLink& operator=(const PsxRoutineLink&) = delete;

    PsxRoutineSet* set = nullptr;
    const PsxRoutineDecl* decl = nullptr;
    PsxRoutineLink* next = nullptr;
};

// A routine's link: `PSX_ROUTINE_LINK(name, set, decl);` at namespace scope. The section's
// name is an identifier, so that the linker marks its bounds; the links' own alignment keeps
// the compiler from aligning them further, so that they lie in it as an array.
#define PSX_ROUTINE_LINK(name, set, decl)                                                                      \
    [[gnu::used, gnu::section("psx_routine_links")]] alignas(PsxRoutineLink) static constinit PsxRoutineLink name{set, decl}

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

// Where the game's translated functions register; its tables are gathered in
// runtime/guest_code/game_dispatch.cpp.
extern PsxRoutineSet psx_game_routines;
