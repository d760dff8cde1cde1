// Read-only views of the serial port for diagnostics (debug server, freeze heartbeat,
// crash reports) and for the core's progress check. Always-on records: a trace of every
// exchanged byte, a ring of port interrupts, a ring of closed card transactions, ACK
// audit counters of the synchronous pad mode and pacing counters. None of these calls
// changes the port.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SIO_TRACE_CAP = 1048576;
constexpr size_t SIO_IRQ_RING_CAP = 1048576;
constexpr size_t SIO_TXN_RING_CAP = 65536;
constexpr size_t SIO_TXN_BYTES_KEPT = 256;

struct SioTraceRecord {
    uint32_t seq;
    uint8_t sent;
    uint8_t received;
    uint8_t card_state_before;
    uint8_t card_state_after;
    uint8_t device_before;
    uint8_t device_after;
    uint16_t ctrl;
    uint32_t func_addr;
    uint8_t abort_counted;
    uint8_t countdown_before; // capped at 255
    uint8_t in_exception;
    uint8_t guest_byte_7514;
    uint32_t cop0_sr;
    uint8_t slot_state[2];
};

struct SioIrqRecord {
    uint32_t seq;
    uint32_t byte_seq;
    uint32_t i_stat_before;
    uint32_t i_stat_after;
    uint32_t card_state;
    uint32_t active_device;
    uint32_t ctrl;
    uint32_t func_addr;
    uint32_t guest_byte_7514;
    uint8_t source;
    uint8_t port;
    uint8_t delay;
};

// How a card transaction record was closed.
enum SioTxnKind : uint8_t {
    SIO_TXN_COMPLETED = 1,
    SIO_TXN_CUT_BY_NEW_ADDRESS = 2,
    SIO_TXN_CUT_BY_RESET = 3,
    SIO_TXN_CUT_BY_OTHER_PORT = 4,
    SIO_TXN_REFUSED = 5,
    SIO_TXN_OTHER_ABORT = 6,
};

struct SioCardTxnRecord {
    uint32_t seq;
    uint32_t byte_seq_open;
    uint32_t byte_seq_last;
    uint32_t func_open;
    uint32_t func_close;
    uint8_t port;
    uint8_t command;  // first non-zero command
    int16_t sector;   // -1 until known
    uint16_t acked_address_bytes;
    uint8_t state_at_close;
    uint8_t kind;
    uint16_t bytes_recorded;
    uint8_t sent[SIO_TXN_BYTES_KEPT];
    uint8_t received[SIO_TXN_BYTES_KEPT];
};

struct SioArmAudit {
    uint32_t count;
    uint32_t armed;
    uint32_t without_ack;
    uint32_t without_enable;
    uint16_t ctrl;
    uint16_t stat_before;
    uint16_t stat_after;
    uint32_t countdown;
};

struct SioPaceState {
    uint64_t sio_model;
    uint64_t sio_quantum_cycles;
    uint64_t shift_active;
    uint64_t shift_remaining;
    uint64_t tx_buffered;
    uint64_t ack_active;
    uint64_t ack_remaining;
    uint64_t bus_owner;
    uint64_t bus_byte_index;
    uint64_t tx_writes_buffered;
    uint64_t tx_writes_dropped_busy;
    uint64_t tx_writes_dropped_cross_device;
    uint64_t tx_buffer_promoted;
    uint64_t tx_buffer_promoted_during_card;
    uint64_t pad_byte_processed_in_card_data;
    uint64_t cross_device_pad_during_card;
};

// Burst statistics are not collected; the record is filled with zeros.
struct SioBurstStats {
    uint64_t bursts;
    uint64_t bytes;
    uint64_t longest_burst_bytes;
    uint64_t longest_gap_cycles;
};

// Audit record devices.
enum SioAuditDevice { SIO_AUDIT_CARD = 0, SIO_AUDIT_PAD = 1, SIO_AUDIT_NONE = 2 };

uint32_t sio_peek_stat();
uint32_t sio_peek_ctrl();
uint32_t sio_peek_rx_data();

uint32_t sio_get_seq();
uint32_t sio_get_trace(const SioTraceRecord** out_ring, uint32_t* out_index);
uint32_t sio_get_irq_ring(const SioIrqRecord** out_ring, uint32_t* out_index);
uint32_t sio_get_card_txns(const SioCardTxnRecord** out_ring, uint32_t* out_index, int* out_open);
const SioCardTxnRecord* sio_get_card_txn_live();

// Card, pad, none; each as count, armed, without ACK, without enable, control, status
// before, status after.
void sio_get_card_arm_audit(uint32_t out[21]);
uint32_t sio_get_card_arm_countdown_after();
void sio_card_arm_audit_record(int device, uint16_t ctrl, uint16_t stat_before, uint16_t stat_after,
                               int armed, uint32_t countdown);

void sio_get_freeze_diag(int* out_countdown_pending, int* out_countdown, int* out_stat, int* out_ctrl,
                         int* out_card_active);
void sio_get_burst_stats(SioBurstStats* out);
uint64_t sio_get_advance_called();
uint64_t sio_get_advance_with_work();
void sio_get_pace_state(SioPaceState* out);

uint32_t sio_get_mc_probe_count();
uint32_t sio_get_mc_ack_count();
uint32_t sio_get_mc_cmd_count();
uint32_t sio_get_mc_read_count();
uint32_t sio_get_mc_read_done();
uint32_t sio_get_mc_last_caller();
uint32_t sio_get_mc_abort_count();
uint32_t sio_get_mc_abort_state();
uint32_t sio_get_mc_abort_ctrl();
uint32_t sio_get_mc_max_state();

uint32_t sio_get_tx_writes();
uint32_t sio_get_tx_gated();
uint32_t sio_get_last_ctrl_on_tx();
