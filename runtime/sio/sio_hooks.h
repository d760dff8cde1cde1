// The serial port's upward calls into the diagnostics' memory-card records: the card-data
// watch armed by a received byte and the summary of a sector read. Diagnostics fills them
// at start-up (diag_install_machine_hooks); unfilled, nothing is recorded.
#pragma once

#include "runtime/platform/psx_types.h"

struct SioHooks {
    void (*card_data_writes_arm)(u8 received_byte, u16 card_state, u8 data_index, u8 slot);
    void (*card_read_summary_record)(u8 slot, u8 command, u16 sector, u8 checksum, u8 data_index, const u8* data);
};

extern SioHooks g_sio_hooks;

// The inert record: nothing is recorded.
SioHooks sio_hooks_none();
