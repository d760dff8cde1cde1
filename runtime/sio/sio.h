// Serial port 0: the two controller ports, each carrying a pad and a memory card on one
// shared line. The guest sees five registers at 0x1F801040-0x1F80104E; a byte written to
// the data register shifts out in 1,088 guest cycles, is exchanged with whichever device
// the transaction addresses, and an acknowledging device pulses ACK 170 cycles later,
// which the port turns into interrupt 7. Everything runs on the guest thread in guest
// cycles. The pad lives in pad.h, the card images in memcard.h, the card hand-off fix-up
// in sio_card_handoff.h and the diagnostic views in sio_inspect.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

// ---- Register map ---------------------------------------------------------------------

constexpr u32 SIO_REG_DATA = 0x1F801040;
constexpr u32 SIO_REG_STAT = 0x1F801044;
constexpr u32 SIO_REG_MODE = 0x1F801048;
constexpr u32 SIO_REG_CTRL = 0x1F80104A;
constexpr u32 SIO_REG_BAUD = 0x1F80104E;
constexpr u32 SIO_REG_FIRST = 0x1F801040;
constexpr u32 SIO_REG_LAST = 0x1F80105F;

// Status register bits.
constexpr u16 SIO_STAT_TX_READY = 0x0001; // transmitter can take a byte
constexpr u16 SIO_STAT_RX_READY = 0x0002; // a received byte waits in the data register
constexpr u16 SIO_STAT_TX_DONE = 0x0004;  // nothing shifting or buffered
constexpr u16 SIO_STAT_ACK = 0x0080;      // ACK input level, visible for two status reads
constexpr u16 SIO_STAT_IRQ = 0x0200;      // interrupt request
constexpr u16 SIO_STAT_RESET_VALUE = SIO_STAT_TX_READY | SIO_STAT_TX_DONE;

// Control register bits.
constexpr u16 SIO_CTRL_TX_ENABLE = 0x0001;
constexpr u16 SIO_CTRL_SELECT = 0x0002;
constexpr u16 SIO_CTRL_ACKNOWLEDGE = 0x0010;
constexpr u16 SIO_CTRL_RESET = 0x0040;
constexpr u16 SIO_CTRL_ACK_IRQ_ENABLE = 0x1000;
constexpr u16 SIO_CTRL_PORT2 = 0x2000;
constexpr int SIO_CTRL_PORT_SHIFT = 13;

// The interrupt line the port raises.
constexpr int SIO_IRQ_NUMBER = 7;
constexpr u32 SIO_IRQ_BIT = 1u << SIO_IRQ_NUMBER;

// ---- Timing (guest cycles) ------------------------------------------------------------

constexpr int SIO_BYTE_SHIFT_CYCLES = 1088;
constexpr int SIO_ACK_DELAY_CYCLES = 170;
constexpr int SIO_CARD_ACK_RETRY_CYCLES = 16;
constexpr int SIO_SYNC_PAD_ACK_DELAY_CYCLES = 1258;
constexpr u64 SIO_CARD_THREAD_SWITCH_WINDOW = 1128960;
constexpr int SIO_TICK_QUANTUM_CYCLES = 64;

// Set exactly while a shift, a buffered byte or a pending ACK exists; lets the core skip
// the port with one test when it is idle.
extern int g_sio_timing_active;

// ---- Port -----------------------------------------------------------------------------

// Power-on reset of the port, both pads and both cards' protocol state.
void sio_init();

// Guest accesses to 0x1F801040-0x1F80105F (physical addresses, any width).
u32 sio_read(u32 address);
void sio_write(u32 address, u32 value);
// Whether sio_read(address) now would move no event of the port's and nothing its advance or
// another device acts on: the interrupt countdown and the card fix-up idle, no data byte
// taken from a card, and the debugger's poll not due at this access.
bool sio_read_keeps_events(u32 address);
// For a wait loop counted rather than run (the device table's read_repeats): right after a
// read of the status register (width bytes) that gave `value`, how many more reads would give
// it again and leave the port as that read left it, but for the count of accesses: none while
// the ACK level shows for its last reads, an interrupt counts down or the card fix-up is
// armed, and only the reads short of the one that polls the diagnostics. The value holds up to
// the port's next event (a byte's shift or its ACK), which the machine's next event bounds.
// Every other register: 0.
u64 sio_read_repeats(u32 address, u32 width, u32 value);
// What n such reads leave, made in one go: the count of accesses moved on.
void sio_reads_repeated(u32 address, u32 width, u64 n);
// Whether status reads promise their repeats (1, as it starts) or none (0: every pass of a
// status poll run, the long way, for tests that compare the two); the reads so made in one go.
extern i32 g_sio_status_repeats_enabled;
extern u64 g_sio_status_reads_repeated;
// The registers whose reads see nothing of where the port's countdowns stand (the row's
// registers_leaving_row: bit i for kSioBase + i, reads in [0], writes in [1]): the status.
// Short of its next event (a byte's shift done or its ACK) the port's advance only counts those
// down (and a card's wait before its writes go to the file), while the status moves only at
// those events and at the accesses themselves; so the sync before a status poll may leave the
// port where it stands, to move on later in one step, as it leaves the others. A status read
// that may move an event (the interrupt countdown or the card fix-up under way, the debugger's
// poll due) brings every row on before it anyway.
extern u8 g_sio_registers_leaving_row[2];
inline constexpr u8 kSioRegistersLeavingRowRead = 1u << (SIO_REG_STAT - SIO_REG_DATA);
// Whether the status reads leave the port's row so (1, as it starts) or every sync before one
// brings the port up to the clock (0: the long way, for tests that compare the two; written
// through sio_status_leaves_row_written, which sets the row's bits from it); the status reads
// made while they may (a count for tests and benchmarks).
extern i32 g_sio_status_leaves_row_enabled;
extern u64 g_sio_status_reads_leaving_row;
void sio_status_leaves_row_written();

// One pacing step of `cycles` (when positive), one countdown step and the card fix-up
// pump. The bus calls sio_tick(0) before every guest read of I_STAT.
void sio_tick(i64 cycles);
// 1 when sio_tick(0) does nothing: no interrupt counting down and no card pulse check armed.
// It stays so until the port's own state moves (an access to its registers, a step of its
// pacing at a service).
int sio_tick_idle();
// Called by the device service with the cycles elapsed since the last call.
void sio_advance(i64 cycles);
// Guest cycles until the next port event, 0xFFFFFFFF when none or when `irq_mask` lacks
// bit 7.
u32 sio_cycles_to_irq(u32 irq_mask);
// One 64-cycle pacing step, a countdown step and the fix-up pump.
void sio_tick_quantum();

// 1 while the live or a saved card protocol state is not idle.
int sio_card_protocol_active();

// ---- Snapshot section -----------------------------------------------------------------

class SnapshotCodec;
constexpr size_t SIO_SNAPSHOT_BYTES = 557;
constexpr size_t SIO_SNAPSHOT_BYTES_BEFORE_MOTORS = 541;
bool sio_snapshot_section(SnapshotCodec& io);

size_t sio_snapshot_bytes();
// Writes SIO_SNAPSHOT_BYTES bytes; returns 1.
int sio_snapshot_write(u8* buffer);
// Restores a 557- or 541-byte section: 1 on success; 0 (state unchanged) for any other
// size, an absent buffer or a field outside what the port can be in.
int sio_snapshot_read(const u8* buffer, size_t size);
// 10, 38, 475, 533, 557: the ends of the register, pad, card, pacing and interrupt parts.
void sio_snapshot_section_ends(u32 out_ends[5]);
