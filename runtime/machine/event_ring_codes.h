// The codes a device writes into the diagnostic event ring: the kind, which the ring's
// reports name ("ISTAT_RAISE", "ENQ", "DEQ", ...), and the source, the device or counter the
// event belongs to. One table, so that a kind means the same in every device's record.
#pragma once

// Kinds (the report's names in the comments).
inline constexpr int kEventIstatRaised = 3; // ISTAT_RAISE: an interrupt line raised
inline constexpr int kEventScheduled = 9;   // ENQ: an event scheduled, its due cycle in aux
inline constexpr int kEventFired = 10;      // DEQ: a scheduled event fired

// Sources (the CD-ROM controller's command, read and interrupt, the serial port).
inline constexpr int kEventSourceVblank = 16;
inline constexpr int kEventSourceCdCommand = 17;
inline constexpr int kEventSourceCdRead = 18;
inline constexpr int kEventSourceCdIrq = 19;
inline constexpr int kEventSourceTimer0 = 24; // timers 1 and 2 follow
inline constexpr int kEventSourceSio = 28;
