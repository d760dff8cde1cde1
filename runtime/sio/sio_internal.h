// State records and cross-file calls shared by the serial-port sources of this folder.
// Not part of the port's public surface: other subsystems include sio.h, pad.h,
// memcard.h, sio_card_handoff.h and sio_inspect.h.
#pragma once

#include <cstdint>

#include "runtime/sio/sio_inspect.h"
#include "runtime/platform/psx_types.h"

namespace sio_detail {

// Which device owns the current transaction.
enum ActiveDevice : int { DEVICE_NONE = 0, DEVICE_PAD = 1, DEVICE_CARD = 2 };
// Who wrote the first byte of the transaction (a different numbering, kept as recorded).
enum BusOwner : int { BUS_NONE = 0, BUS_CARD = 1, BUS_PAD = 2, BUS_OTHER = 3 };
// Source of a pending interrupt description.
enum IrqSource : u8 { IRQ_SOURCE_NONE = 0, IRQ_SOURCE_CARD = 1, IRQ_SOURCE_PAD = 2 };

constexpr int CARD_STATE_MAX = 22;

// Registers, pacing and routing of the port. g_sio_timing_active lives beside it as a
// plain global so the core can test it without a call.
struct SioPortState {
    u8 sio_tx_data;
    u8 sio_rx_data;
    u16 sio_stat;
    u16 sio_mode;
    u16 sio_ctrl;
    u16 sio_baud;

    int sio_shift_active;
    u8 sio_shift_byte;
    int sio_shift_remaining;
    int sio_shift_ack_irq_en;
    int sio_tx_buffered;
    u8 sio_tx_buffer;
    int sio_tx_buffer_ack_irq_en;
    int sio_pending_ack;
    int sio_ack_remaining;
    int sio_pending_ack_irq_en;
    int sio_ack_visible_reads;
    int sio_bus_owner;
    u32 sio_bus_byte_index;
    // The older interrupt schedule, counted in port accesses; only a restored snapshot
    // can carry one.
    int sio_irq_pending;
    int sio_irq_countdown;

    u8 sio_irq_pending_source;
    u8 sio_irq_pending_slot;
    u8 sio_irq_pending_delay;
    u8 sio_irq_pending_mc_state;
    u32 sio_irq_pending_byte_seq;

    int active_device;
    int selected_slot;
};

struct SioPortCounters {
    u32 sio_tx_writes;
    u32 sio_tx_gated;
    u32 sio_last_ctrl_on_tx;
    u64 pace_tx_writes_buffered;
    u64 pace_tx_writes_dropped_busy;
    u64 pace_tx_buffer_promoted;
    u64 pace_tx_buffer_promoted_during_card;
    u64 pace_shift_completes;
    u64 pace_ack_fires;
    u64 pace_pad_byte_processed_in_card_data;
    u64 sio_advance_called;
    u64 sio_advance_with_work;
    u64 sio_debug_poll_counter;
};

struct PadPort {
    u16 pad_buttons;
    u8 pad_stick[4];
    u8 pad_analog;
    i8 pad_type_req;
    u8 pad_supports_config;
    u8 pad_in_config;
    u8 analog_mode_locked;
    u8 pad_rumble_map[6];
    u8 pad_rumble_small;
    u8 pad_rumble_large;
};

constexpr int PAD_RESPONSE_CAP = 34;
constexpr int PAD_RESPONSE_USED = 8;

struct PadModel {
    PadPort port[2];
    u8 pad_connected;
    int pad_legacy_cfg;
    int sio_multitap_analog_hack;
    // One transaction at a time.
    int pad_state; // 0 idle, 1 addressed, 2 streaming a reply
    int pad_active_logical;
    u8 pad_current_cmd;
    u8 pad_response[PAD_RESPONSE_CAP];
    u8 pad_response_idx;
    u8 pad_response_len;
};

// A card's protocol state: the live set and one saved set per port share this layout.
struct CardProtoState {
    i32 state;
    u8 cmd;
    u16 sector;
    u8 sector_msb;
    u8 sector_lsb;
    u8 data[128];
    i32 data_idx;
    u8 checksum;
    u8 flag;
};

struct CardProtocol {
    CardProtoState live; // mc_state, mc_cmd, mc_sector, ... mc_flag
    int mc_slot;
    CardProtoState mc_slots[2];

    u32 sio_mc_probe_count;
    u32 sio_mc_ack_count;
    u32 sio_mc_cmd_count;
    u32 sio_mc_read_count;
    u32 sio_mc_read_done;
    u32 sio_mc_last_caller;
    u32 sio_mc_abort_count;
    u32 sio_mc_abort_state;
    u32 sio_mc_abort_ctrl;
    u32 sio_mc_max_state;
};

extern SioPortState g_port;
extern SioPortCounters g_port_counters;
extern PadModel g_pad;
extern CardProtocol g_card;

// ---- Pad (pad.cpp) ---------------------------------------------------------------------
// One byte of a pad transaction: sets the received byte and the status bits.
void pad_process_byte(u8 b);
// Ends the pad transaction (select dropped, port reset).
void pad_transaction_reset();
// Power-on state of both pads.
void pad_power_on();

// ---- Routing and card protocol (sio_card.cpp) ------------------------------------------
void sio_process_byte(u8 b);
void mc_process_byte(u8 b);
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
u32 trace_seq();
void trace_set_seq(u32 seq);
void trace_append(const SioTraceRecord& record);
void irq_ring_append(u32 byte_seq, u32 i_stat_before, u32 i_stat_after);
void txn_ring_append(const SioCardTxnRecord& record);

// ---- Hand-off tracking (sio_card_handoff.cpp) -------------------------------------------
void handoff_note_data_write(u8 b, u16 ctrl);
void handoff_on_card_irq();
void handoff_on_txn_close(const SioCardTxnRecord& record);
// Power-on: the fix-up disarmed, no pulse check, hold episode or switch window left.
void handoff_power_on();

// ---- Port (sio.cpp) --------------------------------------------------------------------
// Ends the transaction's pacing; shared by the reset paths.
void port_clear_pacing();
void port_update_timing_active();

} // namespace sio_detail
