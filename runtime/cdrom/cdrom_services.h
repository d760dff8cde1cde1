// What the CD-ROM controller uses of the subsystems beside the machine core: the SPU's
// CD-audio input, the diagnostics rings, and the command log's switch. None of them is
// defined in this folder: the SPU is linked below the controller, the diagnostics and the
// command log are reached through the machine's hooks and the controller's own
// (machine_hooks.h, cdrom_hooks.h) that their owners fill, and test programs fill them
// with recording doubles. Nothing the drive computes depends on what those calls do.
#pragma once

#include "runtime/platform/psx_types.h"

// ---- Sound: the SPU's CD-audio input (spu_cd_audio_push, spu_cd_audio_reset) -------------
#include "runtime/sound/spu.h"

// ---- Diagnostics ----------------------------------------------------------------------
// audio_trace_event: the drive reports runs of silent XA frames as kind 9.
// event_ring_record / event_ring_record_aux: the drive records kind 3 detail 2 when it
// raises its line, and with an auxiliary value kind 9 detail 17 (command executed), kind 9
// detail 18 (read start) and kind 10 detail 19 (interrupt set). All through the machine's
// hooks.
#include "runtime/machine/machine_hooks.h"
