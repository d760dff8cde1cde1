// The port's diagnostic records and its snapshot section.
//
// The section is read back from savestates, rewind entries and digests, so it is outside
// input: every field is read into a scratch copy and checked against what the port can
// actually be in (states, ports, devices, indexes, flags) before anything is replaced.
#include "runtime/sio/sio_inspect.h"

#include <cstring>

#include "runtime/platform/byte_io.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_internal.h"

using namespace sio_detail;

namespace {

SioTraceRecord sio_trace_buf[SIO_TRACE_CAP];
uint32_t sio_trace_idx = 0;
uint32_t sio_trace_seq = 0;

SioIrqRecord sio_irq_buf[SIO_IRQ_RING_CAP];
uint32_t sio_irq_idx = 0;
uint32_t sio_irq_seq = 0;

SioCardTxnRecord sio_txn_buf[SIO_TXN_RING_CAP];
uint32_t sio_txn_idx = 0;
uint32_t sio_txn_seq = 0;

SioArmAudit s_card_arm_audit_card;
SioArmAudit s_card_arm_audit_pad;
SioArmAudit s_card_arm_audit_none;

constexpr uint8_t DEFAULT_RUMBLE_MAP[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};

void write_card_record(LeWriter& w, const CardProtoState& c)
{
    w.u32(uint32_t(c.state));
    w.u8(c.cmd);
    w.u16(c.sector);
    w.u8(c.sector_msb);
    w.u8(c.sector_lsb);
    w.bytes(c.data, sizeof(c.data));
    w.u32(uint32_t(c.data_idx));
    w.u8(c.checksum);
    w.u8(c.flag);
}

void read_card_record(LeReader& r, CardProtoState& c)
{
    c.state = r.s32();
    c.cmd = r.u8();
    c.sector = r.u16();
    c.sector_msb = r.u8();
    c.sector_lsb = r.u8();
    r.bytes(c.data, sizeof(c.data));
    c.data_idx = r.s32();
    c.checksum = r.u8();
    c.flag = r.u8();
}

bool is_flag(int v)
{
    return v == 0 || v == 1;
}

bool card_record_valid(const CardProtoState& c)
{
    if (c.state < 0 || c.state > CARD_STATE_MAX)
        return false;
    if (c.cmd != 0 && c.cmd != 0x52 && c.cmd != 0x53 && c.cmd != 0x57)
        return false;
    if (c.data_idx < 0 || c.data_idx > 128)
        return false;
    // The data states index the sector buffer with data_idx.
    if ((c.state == 10 || c.state == 14) && c.data_idx >= 128)
        return false;
    return true;
}

// Everything the section carries, read into one scratch record before any of it is used.
struct Section {
    SioPortState port;
    uint8_t pad_analog[2];
    uint8_t pad_connected;
    int32_t pad_state;
    uint8_t pad_response[8];
    uint8_t pad_response_len;
    uint8_t pad_response_idx;
    uint8_t pad_current_cmd;
    uint8_t pad_in_config[2];
    int16_t pad_type_req[2];
    CardProtoState live;
    int32_t mc_slot;
    CardProtoState slots[2];
    int32_t timing_active;
    uint8_t rumble_map[2][6];
    uint8_t rumble_small[2];
    uint8_t rumble_large[2];
};

bool section_valid(const Section& s)
{
    const SioPortState& p = s.port;
    for (int i = 0; i < 2; ++i) {
        if (!is_flag(s.pad_analog[i]) || !is_flag(s.pad_in_config[i]))
            return false;
        if (s.pad_type_req[i] < -1 || s.pad_type_req[i] > 1)
            return false;
    }
    if (s.pad_connected & ~0x03)
        return false;
    if (s.pad_state < 0 || s.pad_state > 2)
        return false;
    if (p.selected_slot != 0 && p.selected_slot != 1)
        return false;
    if (s.mc_slot != 0 && s.mc_slot != 1)
        return false;
    if (!card_record_valid(s.live) || !card_record_valid(s.slots[0]) || !card_record_valid(s.slots[1]))
        return false;
    if (p.active_device < DEVICE_NONE || p.active_device > DEVICE_CARD)
        return false;
    if (!is_flag(s.timing_active) || !is_flag(p.sio_shift_active) || !is_flag(p.sio_tx_buffered) ||
        !is_flag(p.sio_shift_ack_irq_en) || !is_flag(p.sio_tx_buffer_ack_irq_en) || !is_flag(p.sio_pending_ack) ||
        !is_flag(p.sio_pending_ack_irq_en) || !is_flag(p.sio_irq_pending))
        return false;
    // A byte can only wait behind one that is shifting.
    if (p.sio_tx_buffered && !p.sio_shift_active)
        return false;
    if (p.sio_shift_remaining < 0 || p.sio_shift_remaining > SIO_BYTE_SHIFT_CYCLES)
        return false;
    if (p.sio_ack_remaining < 0 || p.sio_ack_remaining > SIO_SYNC_PAD_ACK_DELAY_CYCLES)
        return false;
    if (p.sio_bus_owner < BUS_NONE || p.sio_bus_owner > BUS_OTHER)
        return false;
    if (p.sio_irq_countdown < 0)
        return false;
    if (p.sio_ack_visible_reads < 0 || p.sio_ack_visible_reads > 2)
        return false;
    if (p.sio_irq_pending_source > IRQ_SOURCE_PAD || p.sio_irq_pending_slot > 1 ||
        p.sio_irq_pending_mc_state > CARD_STATE_MAX)
        return false;
    return true;
}

} // namespace

namespace sio_detail {

uint32_t trace_seq()
{
    return sio_trace_seq;
}

void trace_set_seq(uint32_t seq)
{
    sio_trace_seq = seq;
}

void trace_append(const SioTraceRecord& record)
{
    SioTraceRecord& r = sio_trace_buf[sio_trace_idx];
    r = record;
    r.seq = ++sio_trace_seq;
    sio_trace_idx = (sio_trace_idx + 1) % SIO_TRACE_CAP;
}

void irq_ring_append(uint32_t byte_seq, uint32_t i_stat_before, uint32_t i_stat_after)
{
    SioIrqRecord& r = sio_irq_buf[sio_irq_idx];
    r.seq = ++sio_irq_seq;
    r.byte_seq = byte_seq;
    r.i_stat_before = i_stat_before;
    r.i_stat_after = i_stat_after;
    r.card_state = uint32_t(g_card.live.state);
    r.active_device = uint32_t(g_port.active_device);
    r.ctrl = g_port.sio_ctrl;
    r.func_addr = g_debug_current_func_addr;
    r.guest_byte_7514 = psx_read_byte(0x00007514);
    r.source = g_port.sio_irq_pending_source;
    r.port = g_port.sio_irq_pending_slot;
    r.delay = g_port.sio_irq_pending_delay;
    sio_irq_idx = (sio_irq_idx + 1) % SIO_IRQ_RING_CAP;
}

void txn_ring_append(const SioCardTxnRecord& record)
{
    SioCardTxnRecord& r = sio_txn_buf[sio_txn_idx];
    r = record;
    r.seq = ++sio_txn_seq;
    sio_txn_idx = (sio_txn_idx + 1) % SIO_TXN_RING_CAP;
}

} // namespace sio_detail

// ---- Snapshot ---------------------------------------------------------------------------

size_t sio_snapshot_bytes()
{
    return SIO_SNAPSHOT_BYTES;
}

int sio_snapshot_write(uint8_t* buffer)
{
    if (!buffer)
        return 0;
    const SioPortState& p = g_port;
    const PadModel& m = g_pad;
    const CardProtoState& c = g_card.live;
    LeWriter w(buffer);
    w.u8(p.sio_tx_data);
    w.u8(p.sio_rx_data);
    w.u16(p.sio_stat);
    w.u16(p.sio_mode);
    w.u16(p.sio_ctrl);
    w.u16(p.sio_baud);
    w.u8(m.port[0].pad_analog);
    w.u8(m.port[1].pad_analog);
    w.u8(m.pad_connected);
    w.u32(uint32_t(m.pad_state));
    w.u32(uint32_t(p.selected_slot));
    w.bytes(m.pad_response, 8);
    w.u8(m.pad_response_len);
    w.u8(m.pad_response_idx);
    w.u8(m.pad_current_cmd);
    w.u8(m.port[0].pad_in_config);
    w.u8(m.port[1].pad_in_config);
    w.u16(uint16_t(int16_t(m.port[0].pad_type_req)));
    w.u16(uint16_t(int16_t(m.port[1].pad_type_req)));
    w.u32(uint32_t(c.state));
    w.u32(uint32_t(g_card.mc_slot));
    w.u8(c.cmd);
    w.u16(c.sector);
    w.u8(c.sector_msb);
    w.u8(c.sector_lsb);
    w.bytes(c.data, sizeof(c.data));
    w.u32(uint32_t(c.data_idx));
    w.u8(c.checksum);
    w.u8(c.flag);
    write_card_record(w, g_card.mc_slots[0]);
    write_card_record(w, g_card.mc_slots[1]);
    w.u32(uint32_t(p.active_device));
    w.u32(uint32_t(g_sio_timing_active));
    w.u32(uint32_t(p.sio_shift_active));
    w.u8(p.sio_shift_byte);
    w.u32(uint32_t(p.sio_shift_remaining));
    w.u32(uint32_t(p.sio_tx_buffered));
    w.u8(p.sio_tx_buffer);
    w.u32(uint32_t(p.sio_shift_ack_irq_en));
    w.u32(uint32_t(p.sio_tx_buffer_ack_irq_en));
    w.u32(uint32_t(p.sio_pending_ack));
    w.u32(uint32_t(p.sio_ack_remaining));
    w.u32(uint32_t(p.sio_pending_ack_irq_en));
    w.u32(uint32_t(p.sio_bus_owner));
    w.u32(p.sio_bus_byte_index);
    w.u32(uint32_t(p.sio_irq_pending));
    w.u32(uint32_t(p.sio_irq_countdown));
    w.u32(uint32_t(p.sio_ack_visible_reads));
    w.u8(p.sio_irq_pending_source);
    w.u8(p.sio_irq_pending_slot);
    w.u8(p.sio_irq_pending_delay);
    w.u8(p.sio_irq_pending_mc_state);
    w.u32(p.sio_irq_pending_byte_seq);
    w.bytes(m.port[0].pad_rumble_map, 6);
    w.bytes(m.port[1].pad_rumble_map, 6);
    w.u8(m.port[0].pad_rumble_small);
    w.u8(m.port[1].pad_rumble_small);
    w.u8(m.port[0].pad_rumble_large);
    w.u8(m.port[1].pad_rumble_large);
    return 1;
}

int sio_snapshot_read(const uint8_t* buffer, size_t size)
{
    if (!buffer || (size != SIO_SNAPSHOT_BYTES && size != SIO_SNAPSHOT_BYTES_BEFORE_MOTORS))
        return 0;

    Section s{};
    SioPortState& p = s.port;
    p = g_port; // fields outside the section keep their values
    LeReader r(buffer);
    p.sio_tx_data = r.u8();
    p.sio_rx_data = r.u8();
    p.sio_stat = r.u16();
    p.sio_mode = r.u16();
    p.sio_ctrl = r.u16();
    p.sio_baud = r.u16();
    s.pad_analog[0] = r.u8();
    s.pad_analog[1] = r.u8();
    s.pad_connected = r.u8();
    s.pad_state = r.s32();
    p.selected_slot = r.s32();
    r.bytes(s.pad_response, 8);
    s.pad_response_len = r.u8();
    s.pad_response_idx = r.u8();
    s.pad_current_cmd = r.u8();
    s.pad_in_config[0] = r.u8();
    s.pad_in_config[1] = r.u8();
    s.pad_type_req[0] = int16_t(r.u16());
    s.pad_type_req[1] = int16_t(r.u16());
    s.live.state = r.s32();
    s.mc_slot = r.s32();
    s.live.cmd = r.u8();
    s.live.sector = r.u16();
    s.live.sector_msb = r.u8();
    s.live.sector_lsb = r.u8();
    r.bytes(s.live.data, sizeof(s.live.data));
    s.live.data_idx = r.s32();
    s.live.checksum = r.u8();
    s.live.flag = r.u8();
    read_card_record(r, s.slots[0]);
    read_card_record(r, s.slots[1]);
    p.active_device = r.s32();
    s.timing_active = r.s32();
    p.sio_shift_active = r.s32();
    p.sio_shift_byte = r.u8();
    p.sio_shift_remaining = r.s32();
    p.sio_tx_buffered = r.s32();
    p.sio_tx_buffer = r.u8();
    p.sio_shift_ack_irq_en = r.s32();
    p.sio_tx_buffer_ack_irq_en = r.s32();
    p.sio_pending_ack = r.s32();
    p.sio_ack_remaining = r.s32();
    p.sio_pending_ack_irq_en = r.s32();
    p.sio_bus_owner = r.s32();
    p.sio_bus_byte_index = r.u32();
    p.sio_irq_pending = r.s32();
    p.sio_irq_countdown = r.s32();
    p.sio_ack_visible_reads = r.s32();
    p.sio_irq_pending_source = r.u8();
    p.sio_irq_pending_slot = r.u8();
    p.sio_irq_pending_delay = r.u8();
    p.sio_irq_pending_mc_state = r.u8();
    p.sio_irq_pending_byte_seq = r.u32();
    if (size == SIO_SNAPSHOT_BYTES) {
        r.bytes(s.rumble_map[0], 6);
        r.bytes(s.rumble_map[1], 6);
        s.rumble_small[0] = r.u8();
        s.rumble_small[1] = r.u8();
        s.rumble_large[0] = r.u8();
        s.rumble_large[1] = r.u8();
    } else {
        // Written before the motor block existed: the usual DualShock mapping, motors off.
        for (auto& map : s.rumble_map)
            std::memcpy(map, DEFAULT_RUMBLE_MAP, 6);
    }

    if (!section_valid(s))
        return 0;

    g_port = p;
    PadModel& m = g_pad;
    for (int i = 0; i < 2; ++i) {
        PadPort& pp = m.port[i];
        pp.pad_analog = s.pad_analog[i];
        pp.pad_in_config = s.pad_in_config[i];
        pp.pad_type_req = int8_t(s.pad_type_req[i]);
        std::memcpy(pp.pad_rumble_map, s.rumble_map[i], 6);
        pp.pad_rumble_small = s.rumble_small[i];
        pp.pad_rumble_large = s.rumble_large[i];
    }
    m.pad_connected = s.pad_connected;
    m.pad_state = s.pad_state;
    m.pad_active_logical = p.selected_slot;
    std::memcpy(m.pad_response, s.pad_response, 8);
    m.pad_response_len = s.pad_response_len;
    m.pad_response_idx = s.pad_response_idx;
    m.pad_current_cmd = s.pad_current_cmd;
    if (m.pad_response_len > PAD_RESPONSE_USED)
        pad_transaction_reset();
    g_card.live = s.live;
    g_card.mc_slot = s.mc_slot;
    g_card.mc_slots[0] = s.slots[0];
    g_card.mc_slots[1] = s.slots[1];
    // Derived rather than trusted, so the core's cheap idle test always matches the
    // pacing state.
    port_update_timing_active();
    sio_trace_seq = p.sio_irq_pending_byte_seq;
    return 1;
}

void sio_snapshot_section_ends(uint32_t out_ends[5])
{
    static constexpr uint32_t ends[5] = {10, 38, 475, 533, 557};
    std::memcpy(out_ends, ends, sizeof(ends));
}

// ---- Queries ----------------------------------------------------------------------------

uint32_t sio_peek_stat()
{
    return g_port.sio_stat;
}

uint32_t sio_peek_ctrl()
{
    return g_port.sio_ctrl;
}

uint32_t sio_peek_rx_data()
{
    return g_port.sio_rx_data;
}

uint32_t sio_get_seq()
{
    return sio_trace_seq;
}

uint32_t sio_get_trace(const SioTraceRecord** out_ring, uint32_t* out_index)
{
    if (out_ring)
        *out_ring = sio_trace_buf;
    if (out_index)
        *out_index = sio_trace_idx;
    return sio_trace_seq;
}

uint32_t sio_get_irq_ring(const SioIrqRecord** out_ring, uint32_t* out_index)
{
    if (out_ring)
        *out_ring = sio_irq_buf;
    if (out_index)
        *out_index = sio_irq_idx;
    return sio_irq_seq;
}

uint32_t sio_get_card_txns(const SioCardTxnRecord** out_ring, uint32_t* out_index, int* out_open)
{
    if (out_ring)
        *out_ring = sio_txn_buf;
    if (out_index)
        *out_index = sio_txn_idx;
    if (out_open)
        *out_open = card_txn_open() ? 1 : 0;
    return sio_txn_seq;
}

const SioCardTxnRecord* sio_get_card_txn_live()
{
    return card_txn_live();
}

void sio_card_arm_audit_record(int device, uint16_t ctrl, uint16_t stat_before, uint16_t stat_after, int armed,
                               uint32_t countdown)
{
    SioArmAudit* a = device == SIO_AUDIT_CARD  ? &s_card_arm_audit_card
                     : device == SIO_AUDIT_PAD ? &s_card_arm_audit_pad
                     : device == SIO_AUDIT_NONE ? &s_card_arm_audit_none
                                                : nullptr;
    if (!a)
        return;
    ++a->count;
    if (armed)
        ++a->armed;
    else if (stat_after & SIO_STAT_ACK)
        ++a->without_enable;
    else
        ++a->without_ack;
    a->ctrl = ctrl;
    a->stat_before = stat_before;
    a->stat_after = stat_after;
    a->countdown = countdown;
}

void sio_get_card_arm_audit(uint32_t out[21])
{
    const SioArmAudit* records[3] = {&s_card_arm_audit_card, &s_card_arm_audit_pad, &s_card_arm_audit_none};
    for (int i = 0; i < 3; ++i) {
        const SioArmAudit& a = *records[i];
        uint32_t* o = out + 7 * i;
        o[0] = a.count;
        o[1] = a.armed;
        o[2] = a.without_ack;
        o[3] = a.without_enable;
        o[4] = a.ctrl;
        o[5] = a.stat_before;
        o[6] = a.stat_after;
    }
}

uint32_t sio_get_card_arm_countdown_after()
{
    return s_card_arm_audit_card.countdown;
}

void sio_get_freeze_diag(int* out_countdown_pending, int* out_countdown, int* out_stat, int* out_ctrl,
                         int* out_card_active)
{
    if (out_countdown_pending)
        *out_countdown_pending = g_port.sio_irq_pending;
    if (out_countdown)
        *out_countdown = g_port.sio_irq_countdown;
    if (out_stat)
        *out_stat = g_port.sio_stat;
    if (out_ctrl)
        *out_ctrl = g_port.sio_ctrl;
    if (out_card_active)
        *out_card_active = sio_card_protocol_active();
}

void sio_get_burst_stats(SioBurstStats* out)
{
    if (out)
        *out = SioBurstStats{};
}

uint64_t sio_get_advance_called()
{
    return g_port_counters.s_sio_advance_called;
}

uint64_t sio_get_advance_with_work()
{
    return g_port_counters.s_sio_advance_with_work;
}

void sio_get_pace_state(SioPaceState* out)
{
    if (!out)
        return;
    const SioPortState& p = g_port;
    const SioPortCounters& c = g_port_counters;
    *out = SioPaceState{};
    out->sio_model = 1;
    out->sio_quantum_cycles = SIO_TICK_QUANTUM_CYCLES;
    out->shift_active = uint64_t(p.sio_shift_active);
    out->shift_remaining = uint64_t(int64_t(p.sio_shift_remaining));
    out->tx_buffered = uint64_t(p.sio_tx_buffered);
    out->ack_active = uint64_t(p.sio_pending_ack);
    out->ack_remaining = uint64_t(int64_t(p.sio_ack_remaining));
    out->bus_owner = uint64_t(p.sio_bus_owner);
    out->bus_byte_index = p.sio_bus_byte_index;
    out->tx_writes_buffered = c.s_pace_tx_writes_buffered;
    out->tx_writes_dropped_busy = c.s_pace_tx_writes_dropped_busy;
    out->tx_writes_dropped_cross_device = 0;
    out->tx_buffer_promoted = c.s_pace_tx_buffer_promoted;
    out->tx_buffer_promoted_during_card = c.s_pace_tx_buffer_promoted_during_card;
    out->pad_byte_processed_in_card_data = c.s_pace_pad_byte_processed_in_card_data;
    out->cross_device_pad_during_card = 0;
}

uint32_t sio_get_mc_probe_count() { return g_card.sio_mc_probe_count; }
uint32_t sio_get_mc_ack_count() { return g_card.sio_mc_ack_count; }
uint32_t sio_get_mc_cmd_count() { return g_card.sio_mc_cmd_count; }
uint32_t sio_get_mc_read_count() { return g_card.sio_mc_read_count; }
uint32_t sio_get_mc_read_done() { return g_card.sio_mc_read_done; }
uint32_t sio_get_mc_last_caller() { return g_card.sio_mc_last_caller; }
uint32_t sio_get_mc_abort_count() { return g_card.sio_mc_abort_count; }
uint32_t sio_get_mc_abort_state() { return g_card.sio_mc_abort_state; }
uint32_t sio_get_mc_abort_ctrl() { return g_card.sio_mc_abort_ctrl; }
uint32_t sio_get_mc_max_state() { return g_card.sio_mc_max_state; }

uint32_t sio_get_tx_writes() { return g_port_counters.sio_tx_writes; }
uint32_t sio_get_tx_gated() { return g_port_counters.sio_tx_gated; }
uint32_t sio_get_last_ctrl_on_tx() { return g_port_counters.sio_last_ctrl_on_tx; }
