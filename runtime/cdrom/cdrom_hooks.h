// The CD-ROM controller's upward calls that no other device makes: the event ring's plain
// record, and the command log's switch and the tick its lines are stamped with (the log
// that compares the drive's commands between machines run in step). The owners fill their
// entries at start-up; unfilled, nothing is recorded and the log is off.
#pragma once

#include "runtime/platform/psx_types.h"

struct CdromHooks {
    // Answers the execution mode recorded (the inert answer is 1, translated code); the
    // record's aux is 0 (event_ring_record_aux, in the machine's hooks, takes one).
    int (*event_ring_record)(u16 kind, u8 detail);
    int (*command_log_enabled)();
    u32 (*command_log_tick)();
};

extern CdromHooks g_cdrom_hooks;

// The inert record: what every entry answers while its owner has not filled it.
CdromHooks cdrom_hooks_none();
