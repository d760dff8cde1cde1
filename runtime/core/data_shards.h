// Data shards: the capture hooks the bus and the timed loads report to while a capture
// records.
#pragma once

#include "runtime/core/psx_types.h"

// Nonzero while a capture records: loads take the slow path so that they reach the bus.
extern u32 g_ds_recording;
void ds_note_read(u32 address, u32 byte_count);
void ds_note_write(u32 address, u32 byte_count);
void ds_note_dma_write();
// A guest thread switch during a capture (the system-call trap).
void ds_note_thread_switch();
