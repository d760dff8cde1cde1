// Guest addresses of the executable's start routine (the work area cleared, the stack, the
// kernel heap, the call of the game's main) and of the empty routine main calls first, with
// the data words the start routine reads. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/game_main_addresses.h"  // the game's main, kGameMain

namespace game {

// ---- Routines ----
#define GAME_ENTRY_kProgramStart GAME_AT(800C0B3C)
inline constexpr u32 kProgramStart = GAME_ENTRY(kProgramStart);       // the executable's entry
inline constexpr u32 kProgramStartBytes = 188;
inline constexpr u32 kProgramStartAfterHeap = 0x800C0BBC;  // the heap call's return
inline constexpr u32 kProgramStartAfterMain = 0x800C0BE4;  // main's return: five no-ops
#define GAME_ENTRY_kMainFirstCall GAME_AT(800C0B34)
inline constexpr u32 kMainFirstCall = GAME_ENTRY(kMainFirstCall);      // returns at once

// ---- The uninitialised-data area and the stack ----
inline constexpr u32 kBssStart = 0x800F05E0;           // its first word keeps the loader's ra
inline constexpr u32 kBssEnd = 0x800F75B0;             // not written
inline constexpr u32 kHeapStart = 0x800F75B4;
inline constexpr u32 kStackTopWord = 0x800C0BEC;       // `stack_top_word`, among the start's words
inline constexpr u32 kStackTopBase = 0x800C0BE8;       // the address the routine forms, + 4
inline constexpr u32 kStackSizeWord = 0x800D8EC8;      // `stack_size_word`

} // namespace game
