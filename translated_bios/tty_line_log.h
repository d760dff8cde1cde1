// What the TTY device writes to the expansion-port serial line, kept on the host: nothing
// is attached to that line on this machine (its transmitter never reports ready), so the
// bytes would otherwise be lost. Every byte the guest hands the line is kept here (the
// latest 64 KiB), each finished line (ended by CR, LF or CR LF) goes to the log, and the
// bytes given up after the bounded transmitter wait are counted.
#pragma once

#include <string>

#include "runtime/platform/psx_types.h"
#include "translated_bios/tty_line_note.h"

namespace virezazi {

// The bytes written so far (sent or dropped), oldest first.
const std::string& tty_line_written();
// Bytes dropped because the transmitter never reported ready.
u64 tty_line_dropped();
// Empties the record and the counts (a new machine).
void tty_line_clear();

} // namespace virezazi
