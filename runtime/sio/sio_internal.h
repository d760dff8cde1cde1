// State records and cross-file calls shared by the serial-port sources of this folder.
// Not part of the port's public surface: other subsystems include sio.h, pad.h,
// memcard.h, sio_card_handoff.h and sio_inspect.h.
#pragma once

#include <cstdint>

#include "runtime/sio/sio_inspect.h"

namespace sio_detail {

// Which device owns the current transaction.
enum ActiveDevice : int { DEVICE_NONE = 0, DEVICE_PAD = 1, DEVICE_CARD = 2 };
// Who wrote the first byte of the transaction (a different numbering, kept as recorded).
enum BusOwner : int { BUS_NONE = 0, BUS_CARD = 1, BUS_PAD = 2, BUS_OTHER = 3 };
// Source of a pending interrupt description.
enum IrqSource : uint8_t { IRQ_SOURCE_NONE = 0, IRQ_SOURCE_CARD = 1, IRQ_SOURCE_PAD = 2 };

constexpr int CARD_STATE_MAX = 22;

// Registers, pacing and routing of the port. g_sio_timing_active lives beside it as a
// plain global so the core can test it without a call.
struct SioPortState {
    uint8_t sio_tx_data;
    uint8_t sio_rx_data;
    uint16_t sio_stat;
    uint16_t sio_mode;
    uint16_t sio_ctrl;
    uint16_t sio_baud;

    int sio_shift_active;
    uint8_t sio_shift_byte;
    int sio_shift_remaining;
    int sio_shift_ack_irq_en;
    int sio_tx_buffered;
    uint8_t sio_tx_buffer;
    int sio_tx_buffer_ack_irq_en;
    int sio_pending_ack;
    int sio_ack_remaining;
    int sio_pending_ack_irq_en;
    int sio_ack_visible_reads;
    int sio_bus_owner;
    uint32_t sio_bus_byte_index;
    // The older interrupt schedule, counted in port accesses; only a restored snapshot
    // can carry one.
    int sio_irq_pending;
    int sio_irq_countdown;

    uint8_t sio_irq_pending_source;
    uint8_t sio_irq_pending_slot;
    uint8_t sio_irq_pending_delay;
    uint8_t sio_irq_pending_mc_state;
    uint32_t sio_irq_pending_byte_seq;

    int active_device;
    int selected_slot;
};

struct SioPortCounters {
    uint32_t sio_tx_writes;
    uint32_t sio_tx_gated;
    uint32_t sio_last_ctrl_on_tx;
    uint64_t s_pace_tx_writes_buffered;
    uint64_t s_pace_tx_writes_dropped_busy;
    uint64_t s_pace_tx_buffer_promoted;
    uint64_t s_pace_tx_buffer_promoted_during_card;
    uint64_t s_pace_shift_completes;
    uint64_t s_pace_ack_fires;
    uint64_t s_pace_pad_byte_processed_in_card_data;
    uint64_t s_sio_advance_called;
    uint64_t s_sio_advance_with_work;
    uint64_t sio_debug_poll_counter;
};

struct PadPort {
    uint16_t pad_buttons;
    uint8_t pad_stick[4];
    uint8_t pad_analog;
    int8_t pad_type_req;
    uint8_t pad_supports_config;
    uint8_t pad_in_config;
    uint8_t analog_mode_locked;
    uint8_t pad_rumble_map[6];
    uint8_t pad_rumble_small;
    uint8_t pad_rumble_large;
};

constexpr int PAD_RESPONSE_CAP = 34;
constexpr int PAD_RESPONSE_USED = 8;

struct PadModel {
    PadPort port[2];
    uint8_t pad_connected;
    int g_pad_legacy_cfg;
    int sio_multitap_analog_hack;
    // One transaction at a time.
    int pad_state; // 0 idle, 1 addressed, 2 streaming a reply
    int pad_active_logical;
    uint8_t pad_current_cmd;
    uint8_t pad_response[PAD_RESPONSE_CAP];
    uint8_t pad_response_idx;
    uint8_t pad_response_len;
};

// A card's protocol state: the live set and one saved set per port share this layout.
struct CardProtoState {
    int32_t state;
    uint8_t cmd;
    uint16_t sector;
    uint8_t sector_msb;
    uint8_t sector_lsb;
    uint8_t data[128];
    int32_t data_idx;
    uint8_t checksum;
    uint8_t flag;
};

struct CardProtocol {
    CardProtoState live; // mc_state, mc_cmd, mc_sector, ... mc_flag
    int mc_slot;
    CardProtoState mc_slots[2];

    uint32_t sio_mc_probe_count;
    uint32_t sio_mc_ack_count;
    uint32_t sio_mc_cmd_count;
    uint32_t sio_mc_read_count;
    uint32_t sio_mc_read_done;
    uint32_t sio_mc_last_caller;
    uint32_t sio_mc_abort_count;
    uint32_t sio_mc_abort_state;
    uint32_t sio_mc_abort_ctrl;
    uint32_t sio_mc_max_state;
};

extern SioPortState g_port;
extern SioPortCounters g_port_counters;
extern PadModel g_pad;
extern CardProtocol g_card;

// ---- Pad (pad.cpp) ---------------------------------------------------------------------
// One byte of a pad transaction: sets the received byte and the status bits.
void pad_process_byte(uint8_t b);
// Ends the pad transaction (select dropped, port reset).
void pad_transaction_reset();
// Power-on state of both pads.
void pad_power_on();

// ---- Routing and card protocol (sio_card.cpp) ------------------------------------------
void sio_process_byte(uint8_t b);
void mc_process_byte(uint8_t b);
void mc_load_slot(int port);
// Idle card protocol for the live set and both saved sets; data and FLAG kept.
void card_protocol_reset_idle();
void card_power_on();
bool card_txn_open();
void card_txn_close(int kind);
// Discards an open record without closing it (power-on).
void card_txn_discard();
const SioCardTxnRecord* card_txn_live();
void card_count_abort();

// ---- Records (sio_inspect.cpp) ---------------------------------------------------------
uint32_t trace_seq();
void trace_set_seq(uint32_t seq);
void trace_append(const SioTraceRecord& record);
void irq_ring_append(uint32_t byte_seq, uint32_t i_stat_before, uint32_t i_stat_after);
void txn_ring_append(const SioCardTxnRecord& record);

// ---- Hand-off tracking (sio_card_handoff.cpp) -------------------------------------------
void handoff_note_data_write(uint8_t b, uint16_t ctrl);
void handoff_on_card_irq();
void handoff_on_txn_close(const SioCardTxnRecord& record);

// ---- Port (sio.cpp) --------------------------------------------------------------------
// Ends the transaction's pacing; shared by the reset paths.
void port_clear_pacing();
void port_update_timing_active();

} // namespace sio_detail
