// The sections of a machine snapshot, in the order they are written: one list, so the
// container, the digests and the tests walk the same devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/core/snapshot_codec.h"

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

struct MachineSection {
    uint8_t id;
    const char* name;
    SnapshotSection section;
    // Whether a body of this size can be the section's at all: checked for every section
    // before any is applied.
    bool (*size_ok)(size_t size);
    bool required;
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
