// The entries of the game's routines as the areas' address headers (translated_game/
// <area>_addresses.h) write them: each address once, as a macro named for the constant,
//
//   #define GAME_ENTRY_kRcntSetUp GAME_AT(800D67F4)
//   inline constexpr u32 kRcntSetUp = GAME_ENTRY(kRcntSetUp);  // what the tests use
//
// from which the routine's declaration takes its entry and its host function's name:
// GAME_ROUTINE(kRcntSetUp, ...) declares func_800D67F4 at 0x800D67F4
// (runtime/kit/translated_kit.h). The preprocessor gives a name its digits only through a
// macro, and the tests and the routines' other code read the constant.
#pragma once

// What a header's GAME_ENTRY_<name> stands for: the eight hex digits of the entry, behind a
// marker that tells the digits of a name from digits written out.
#define GAME_AT(hex) ~, hex

// The entry's eight hex digits: those of a name its header gives, or the digits themselves.
#define KIT_ENTRY_HEX_(entry) KIT_SECOND_(GAME_ENTRY_##entry, entry, ~)
#define KIT_SECOND_(...) KIT_SECOND_OF_(__VA_ARGS__)
#define KIT_SECOND_OF_(first, second, ...) second
#define KIT_HEX_OF_(hex) 0x##hex##u
#define KIT_HEX_(hex) KIT_HEX_OF_(hex)

// The entry as a constant (0x800D67F4u).
#define GAME_ENTRY(entry) KIT_HEX_(KIT_ENTRY_HEX_(entry))
