// Read-only views of the serial port for diagnostics (debug server, freeze heartbeat,
// crash reports) and for the core's progress check. Always-on records: a trace of every
// exchanged byte, a ring of port interrupts, a ring of closed card transactions, ACK
// audit counters of the synchronous pad mode and pacing counters. None of these calls
// changes the port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

constexpr size_t SIO_TRACE_CAP = 1048576;
constexpr size_t SIO_IRQ_RING_CAP = 1048576;
constexpr size_t SIO_TXN_RING_CAP = 65536;
constexpr size_t SIO_TXN_BYTES_KEPT = 256;

struct SioTraceRecord {
    u32 seq;
    u8 sent;
    u8 received;
    u8 card_state_before;
    u8 card_state_after;
    u8 device_before;
    u8 device_after;
    u16 ctrl;
    u32 func_addr;
    u8 abort_counted;
    u8 countdown_before; // capped at 255
    u8 in_exception;
    u8 guest_byte_7514;
    u32 cop0_sr;
    u8 slot_state[2];
};

struct SioIrqRecord {
    u32 seq;
    u32 byte_seq;
    u32 i_stat_before;
    u32 i_stat_after;
    u32 card_state;
    u32 active_device;
    u32 ctrl;
    u32 func_addr;
    u32 guest_byte_7514;
    u8 source;
    u8 port;
    u8 delay;
};

// How a card transaction record was closed.
enum SioTxnKind : u8 {
    SIO_TXN_COMPLETED = 1,
    SIO_TXN_CUT_BY_NEW_ADDRESS = 2,
    SIO_TXN_CUT_BY_RESET = 3,
    SIO_TXN_CUT_BY_OTHER_PORT = 4,
    SIO_TXN_REFUSED = 5,
    SIO_TXN_OTHER_ABORT = 6,
};

struct SioCardTxnRecord {
    u32 seq;
    u32 byte_seq_open;
    u32 byte_seq_last;
    u32 func_open;
    u32 func_close;
    u8 port;
    u8 command;  // first non-zero command
    i16 sector;   // -1 until known
    u16 acked_address_bytes;
    u8 state_at_close;
    u8 kind;
    u16 bytes_recorded;
    u8 sent[SIO_TXN_BYTES_KEPT];
    u8 received[SIO_TXN_BYTES_KEPT];
};

struct SioArmAudit {
    u32 count;
    u32 armed;
    u32 without_ack;
    u32 without_enable;
    u16 ctrl;
    u16 stat_before;
    u16 stat_after;
    u32 countdown;
};

struct SioPaceState {
    u64 sio_model;
    u64 sio_quantum_cycles;
    u64 shift_active;
    u64 shift_remaining;
    u64 tx_buffered;
    u64 ack_active;
    u64 ack_remaining;
    u64 bus_owner;
    u64 bus_byte_index;
    u64 tx_writes_buffered;
    u64 tx_writes_dropped_busy;
    u64 tx_writes_dropped_cross_device;
    u64 tx_buffer_promoted;
    u64 tx_buffer_promoted_during_card;
    u64 pad_byte_processed_in_card_data;
    u64 cross_device_pad_during_card;
};

// Burst statistics are not collected; the record is filled with zeros. last_break_reason:
// 1 idle, 2 mode cleared, 3 capped, 0 none.
struct SioBurstStats {
    u64 calls;
    u64 iters_total;
    u64 iter_max;
    u64 break_idle;
    u64 break_mode_clear;
    u64 break_capped;
    u64 fires_in_burst;
    u64 last_iters;
    u64 last_break_reason;
};

// Audit record devices.
enum SioAuditDevice { SIO_AUDIT_CARD = 0, SIO_AUDIT_PAD = 1, SIO_AUDIT_NONE = 2 };

u32 sio_peek_stat();
u32 sio_peek_ctrl();
u32 sio_peek_rx_data();

u32 sio_get_seq();
// Where that sequence is kept, for a reader that looks at it often.
const u32* sio_seq_location();
u32 sio_get_trace(const SioTraceRecord** out_ring, u32* out_index);
u32 sio_get_irq_ring(const SioIrqRecord** out_ring, u32* out_index);
u32 sio_get_card_txns(const SioCardTxnRecord** out_ring, u32* out_index, int* out_open);
const SioCardTxnRecord* sio_get_card_txn_live();

// Card, pad, none; each as count, armed, without ACK, without enable, control, status
// before, status after.
void sio_get_card_arm_audit(u32 out[21]);
u32 sio_get_card_arm_countdown_after();
void sio_card_arm_audit_record(int device, u16 ctrl, u16 stat_before, u16 stat_after,
                               int armed, u32 countdown);

void sio_get_freeze_diag(int* out_countdown_pending, int* out_countdown, int* out_stat, int* out_ctrl,
                         int* out_card_active);
void sio_get_burst_stats(SioBurstStats* out);
u64 sio_get_advance_called();
u64 sio_get_advance_with_work();
void sio_get_pace_state(SioPaceState* out);

u32 sio_get_mc_probe_count();
u32 sio_get_mc_ack_count();
u32 sio_get_mc_cmd_count();
u32 sio_get_mc_read_count();
u32 sio_get_mc_read_done();
u32 sio_get_mc_last_caller();
u32 sio_get_mc_abort_count();
u32 sio_get_mc_abort_state();
u32 sio_get_mc_abort_ctrl();
u32 sio_get_mc_max_state();

u32 sio_get_tx_writes();
u32 sio_get_tx_gated();
u32 sio_get_last_ctrl_on_tx();
