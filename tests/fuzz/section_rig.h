// The machine the snapshot-section targets load into: every device at power-on (the
// psxexe-run machine: memory, GPU with the software renderer, DMA, root counters,
// interrupts, SPU, CD-ROM, serial port, MDEC) before each input, so an input always meets
// the same machine and a saved fault replays alone.
//
// An input is offered to the section. An accepted one is used: the target's own bus
// accesses, then the devices run on. Then the section the device writes now must load
// again and, loaded, write the very same bytes: a savestate the program made is one it
// can read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/psx_types.h"
#include "tests/fuzz/driver/fuzz_target.h"

struct CPUState;

namespace section_fuzz {

using Use = void (*)(CPUState* ctx);

CPUState* power_on();
// The devices run this many cycles, serviced as guest code would have them.
void run(u64 cycles);
// Interprets guest code from ctx->pc until it leaves RAM or a frame has passed.
void interpret(CPUState* ctx);
// Words written into guest RAM at a guest address.
void put_words(u32 address, const std::vector<u32>& words);

// The body of a target: 0 always (faults abort). A unit that takes more than unit_ms of CPU
// is a fault too (fuzz::UnitBound): whatever value a section loads, running on from it is
// as quick as running on from the device's own values.
int fuzz_section(const char* name, SnapshotSection section, const uint8_t* data, size_t size, Use use,
                 double unit_ms);

// Seeds: the section as written after power-on and after each of the states.
std::vector<fuzz::Seed> seeds(SnapshotSection section, const std::vector<Use>& states);

} // namespace section_fuzz
