// The one call the translated TTY device makes into the host record of the serial line
// (tty_line_log.h holds the rest of it): apart, so that the translated unit includes no
// string header it does not use.
#pragma once

#include "runtime/platform/psx_types.h"

namespace virezazi {

// A byte the TTY device wrote; `sent` is false when the transmitter never became ready
// and the byte was dropped.
void tty_line_note(u8 byte, bool sent);

} // namespace virezazi
