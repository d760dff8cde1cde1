// What the bus and the trap layer tell a data-shard capture (data_shards.h is the rest, the
// run layer's): the tracked space and the capture hooks, which data_shards_capture.cpp
// defines down here so the bus links them wherever it goes.
#pragma once

#include "runtime/platform/psx_types.h"

// ---- Tracked space: RAM at offsets 0-0x1FFFFF, the scratchpad at 0x200000-0x2003FF ----
inline constexpr u32 kDsRamBytes = 0x200000;
inline constexpr u32 kDsScratchpadOffset = 0x200000;
inline constexpr u32 kDsSpaceBytes = 0x200400;
inline constexpr u32 kDsPageShift = 12;
inline constexpr u32 kDsPageCount = (kDsSpaceBytes + (1u << kDsPageShift) - 1) >> kDsPageShift;  // 513
// A capture touching more bytes than this is abandoned.
inline constexpr u32 kDsTouchBudget = 0x400000;

// ---- Capture hooks ----
// Nonzero while a capture records: loads take the slow path so that they reach the bus.
extern u32 g_ds_recording;
void ds_note_read(u32 address, u32 byte_count);
void ds_note_write(u32 address, u32 byte_count);
void ds_note_dma_write();
void ds_note_mmio();
// A guest thread switch during a capture (the system-call trap).
void ds_note_thread_switch();
