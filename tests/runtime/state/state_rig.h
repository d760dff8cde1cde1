// The machine for the machine-state tests: the real core (with the core tests' BIOS
// backend), GPU with the software renderer, MDEC, SPU and CD-ROM controller (no disc),
// powered on; helpers that give it a recognisable state and fingerprint all of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

struct CPUState;

namespace state_rig {

// Everything at power-on, with machine state's own entries in the machine's hooks;
// returns the one CPU context.
CPUState* boot();
// Fills RAM (mostly structured, some noise, so a compressed container stays small),
// scratchpad, VRAM, SPU RAM, registers, interrupt registers and the clock from the seed.
void fill(CPUState* ctx, uint32_t seed);
// A CRC over everything a container holds and every field a failed load could touch:
// the whole CPU context, every section body as its owner writes it, the clock with its
// open batch and the service horizon.
// skip_id leaves one section out.
uint32_t fingerprint(CPUState* ctx, uint32_t skip_id = 0);
// The same part by part, for failure messages.
std::string fingerprint_parts(CPUState* ctx);

inline constexpr uint32_t kBios = 0x1BADB002;
inline constexpr uint32_t kEntry = 0x80010000;

} // namespace state_rig
