// The sections of a machine snapshot, in the order they are written: one list, so the
// container, the digests and the tests walk the same devices. The ids, names, order and
// size rules are the container format's; the bodies are the device table's snapshot
// columns, except VRAM and SPU RAM, which the container owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/machine/snapshot_codec.h"

enum BootStateSectionId : uint8_t {
    kSectionCpu = 1,
    kSectionRam = 2,
    kSectionScratchpad = 3,
    kSectionInterrupts = 4,
    kSectionTimers = 5,
    kSectionCycles = 6,
    kSectionGpu = 7,
    kSectionVram = 8,
    kSectionSpu = 9,
    kSectionSpuRam = 10,
    kSectionCdrom = 11,
    kSectionDma = 12,
    kSectionSio = 13,
    kSectionDirtyRam = 14,
    kSectionMdec = 15,
    kSectionIcache = 16,
};

// How the stored size of a section's body is checked (before any section is applied).
enum class SectionSize : uint8_t {
    exact,             // `bytes` exactly
    exact_or,          // `bytes` or `alt` (an older layout the owner still reads)
    measured,          // what the owner measures now
    measured_or_less,  // what the owner measures now, or `alt` fewer (an older layout)
    at_least,          // `bytes` or more
    words,             // any whole number of words
};

struct MachineSection {
    uint8_t id;
    const char* name;
    // The device's own section function from the device table, or one the container owns.
    SnapshotSection section;
    SectionSize size_rule;
    uint32_t bytes;
    uint32_t alt;
    bool required;
    // Whether a body of this size can be the section's at all.
    bool size_ok(size_t size) const;
};

// Every section in write order (16 last but one, 14 last).
std::span<const MachineSection> machine_state_sections();
// The entry of an id, or null.
const MachineSection* machine_state_section(uint32_t id);

// The VRAM section (8) reads and writes the GPU's VRAM; how a write takes it.
enum class VramSource : uint8_t {
    readback,  // through the renderer's read-back; the host mirror is left alone
    mirror,    // raw saves: the host mirror, refreshed from the dirty rows
};
void machine_sections_set_vram_source(VramSource source);
