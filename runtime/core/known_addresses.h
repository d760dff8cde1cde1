// The BIOS's and the game's addresses that the devices act on, kept by the run layer: the
// devices know only their hardware and are told these at start-up (known_addresses.cpp).
#pragma once

#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"

// The BIOS's GP0 copy loop's store: the word it sends comes from the packet at a0 - 4.
inline constexpr u32 kBiosGp0CopyLoopStorePc = 0xBFC38B1C;

// Word stores dropped once the game has started: the BIOS's to the low boot scratch, the
// game's loader's and the kernel's to word 0, and the BIOS's that would set a memory-card
// event's status back from ready to busy.
inline constexpr u32 kBootScratchStorePc = 0xBFC10A00;
inline constexpr u32 kWord0StorePcs[] = {0x80012434, 0x800125AC, 0xBFC04E90, 0xBFC04EF0, 0xBFC05164,
                                         0xBFC0D634, 0xBFC3EEB4, 0xBFC405E4, 0xBFC40788, 0xBFC41C50};
inline constexpr u32 kCardEventStorePc = 0xBFC117E4;
inline constexpr MemoryGuardedStores kGuardedStores = {
    kBootScratchStorePc, kWord0StorePcs, sizeof kWord0StorePcs / sizeof kWord0StorePcs[0], kCardEventStorePc};

// Two places in the game where presenting a frame the held presenter owes would break its
// frame hand-off.
inline constexpr u32 kPresentHoldPcs[] = {0x8006CD54, 0x800768C8};

// The game's RAM word whose every word store the bus records for the diagnostics (its ring,
// and the interrupt check's record of a delivery).
inline constexpr u32 kWatchedWordOffset = 0x79D44;

// Tells the devices the addresses above (the run layer's start-up does).
void psx_known_addresses_tell_devices();
