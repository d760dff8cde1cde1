// The port's diagnostic records and its snapshot section.
//
// The section is read back from savestates, rewind entries and digests, so it is outside
// input: every field is read into a scratch copy and checked against what the port can
// actually be in (states, ports, devices, indexes, flags) before anything is replaced.
#include "runtime/sio/sio_inspect.h"

#include <cstring>

#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/platform/psx_types.h"

using namespace sio_detail;

namespace {

// The trace's records carry the port's byte sequence, which a snapshot load moves on; the
// other two rings number their records from 1.
DiagRing<SioTraceRecord, SIO_TRACE_CAP> sio_trace_buf;
// Kept apart from the ring's own count because a load sets it from the snapshot. After a load it
// no longer tells how many trace records were written, and numbers in the ring can repeat or step
// back.
u32 sio_trace_seq = 0;
DiagRing<SioIrqRecord, SIO_IRQ_RING_CAP> sio_irq_buf;
DiagRing<SioCardTxnRecord, SIO_TXN_RING_CAP> sio_txn_buf;

// One record per device kind. The event counts add up, while the register values and countdown
// hold just the latest call.
SioArmAudit s_card_arm_audit_card;
SioArmAudit s_card_arm_audit_pad;
SioArmAudit s_card_arm_audit_none;

constexpr u8 DEFAULT_RUMBLE_MAP[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};

// A card record: its state, then (for the live record, stored with the selected card after
// its state) the rest. Only the three commands the card answers are kept; the data states
// index the sector buffer with data_idx.
void card_record_body(SnapshotCodec& io, CardProtoState& c, i32 record)
{
    // The caller must have passed the state through card_state first, because the data_idx limit
    // below depends on it.
    io.field(c.cmd);
    io.check_field(c.cmd == 0 || c.cmd == 0x52 || c.cmd == 0x53 || c.cmd == 0x57, "card cmd", record);
    io.field(c.sector);
    io.field(c.sector_msb);
    io.field(c.sector_lsb);
    io.field(c.data);
    // States 10 and 14 use data_idx to reach into the 128-byte buffer, so 127 is their last valid
    // value. Any other state may hold 128, the value left after a full sector: 128 passes in state
    // 11 but is refused in state 10.
    const bool data_state = c.state == 10 || c.state == 14;
    io.field(c.data_idx, "card data_idx", record, 0, data_state ? 127 : 128);
    io.field(c.checksum);
    io.field(c.flag);
}

void card_state(SnapshotCodec& io, CardProtoState& c, i32 record)
{
    io.field(c.state, "card state", record, 0, CARD_STATE_MAX);
}

// The records the section is taken from or read into: copies of the live ones, so whatever
// the section does not carry keeps its value when a loaded copy is committed.
struct Section {
    SioPortState port;
    PadModel pad;
    CardProtocol card;
    // Stored and range-checked, but a load doesn't commit it: port_update_timing_active works the
    // flag out again.
    int timing_active;
};

// A pad's type request: -1, 0 or 1, stored as a halfword.
void type_request(SnapshotCodec& io, i8& request, i32 port)
{
    // The codec works on a halfword copy because the member is a signed byte. Narrowing back is
    // lossless for the accepted values -1, 0 and 1.
    i16 v = request;
    io.field(v, "pad_type_req", port, -1, 1);
    request = i8(v);
}

// Serves saving and loading alike, so the order of these calls is the stored layout. Moving,
// adding or resizing a field changes the format and the offsets in sio_snapshot_section_ends. Some
// limits use a field read earlier: the reply index needs the length, the buffered flag needs the
// shift flag, and data_idx needs the card state.
void section_fields(SnapshotCodec& io, Section& s)
{
    SioPortState& p = s.port;
    PadModel& m = s.pad;
    CardProtocol& c = s.card;
    // The registers take whatever fits their width, so they carry no range check.
    io.field(p.sio_tx_data);
    io.field(p.sio_rx_data);
    io.field(p.sio_stat);
    io.field(p.sio_mode);
    io.field(p.sio_ctrl);
    io.field(p.sio_baud);
    io.field(m.port[0].pad_analog, "pad_analog", 0, 0, 1);
    io.field(m.port[1].pad_analog, "pad_analog", 1, 0, 1);
    io.bits(m.pad_connected, "pad_connected", -1, 0x03);
    io.field(m.pad_state, "pad_state", 0, 2);
    io.field(p.selected_slot, "selected_slot", 0, 1);
    // Just the first 8 of the 34 reply bytes are stored. On a load the rest of the copy still
    // holds bytes from the running session, which is why sio_snapshot_section can't continue a
    // longer reply.
    io.bytes(m.pad_response, PAD_RESPONSE_USED);
    // A reply longer than the bytes kept here ends its transaction on load.
    io.field(m.pad_response_len);
    // Equality is allowed: with a length of 8, index 8 means that the whole reply has been taken.
    io.field(m.pad_response_idx, "pad_response_idx", 0, m.pad_response_len);
    io.field(m.pad_current_cmd);
    io.field(m.port[0].pad_in_config, "pad_in_config", 0, 0, 1);
    io.field(m.port[1].pad_in_config, "pad_in_config", 1, 0, 1);
    type_request(io, m.port[0].pad_type_req, 0);
    type_request(io, m.port[1].pad_type_req, 1);
    // The live record is stored with the selected card between its state and the rest.
    card_state(io, c.live, -1);
    // Limited to 0 or 1 because there are two saved card records, one per port.
    io.field(c.mc_slot, "mc_slot", 0, 1);
    card_record_body(io, c.live, -1);
    for (i32 n = 0; n < 2; ++n) {
        card_state(io, c.mc_slots[n], n);
        card_record_body(io, c.mc_slots[n], n);
    }
    io.field(p.active_device, "active_device", DEVICE_NONE, DEVICE_CARD);
    io.field(s.timing_active, "timing_active", 0, 1);
    io.field(p.sio_shift_active, "sio_shift_active", 0, 1);
    io.field(p.sio_shift_byte);
    // A byte can't have more cycles left than a whole byte takes, so a larger value is refused
    // rather than stalling the port.
    io.field(p.sio_shift_remaining, "sio_shift_remaining", 0, SIO_BYTE_SHIFT_CYCLES);
    // A byte can only wait behind one that is shifting.
    io.field(p.sio_tx_buffered, "sio_tx_buffered", 0, p.sio_shift_active);
    io.field(p.sio_tx_buffer);
    io.field(p.sio_shift_ack_irq_en, "sio_shift_ack_irq_en", 0, 1);
    io.field(p.sio_tx_buffer_ack_irq_en, "sio_tx_buffer_ack_irq_en", 0, 1);
    io.field(p.sio_pending_ack, "sio_pending_ack", 0, 1);
    io.field(p.sio_ack_remaining, "sio_ack_remaining", 0, SIO_SYNC_PAD_ACK_DELAY_CYCLES);
    io.field(p.sio_pending_ack_irq_en, "sio_pending_ack_irq_en", 0, 1);
    io.field(p.sio_bus_owner, "sio_bus_owner", BUS_NONE, BUS_OTHER);
    io.field(p.sio_bus_byte_index);
    io.field(p.sio_irq_pending, "sio_irq_pending", 0, 1);
    // A negative countdown is refused; the upper limit is simply the largest int.
    io.field(p.sio_irq_countdown, "sio_irq_countdown", 0, INT32_MAX);
    io.field(p.sio_ack_visible_reads, "sio_ack_visible_reads", 0, 2);
    io.field(p.sio_irq_pending_source, "sio_irq_pending_source", IRQ_SOURCE_NONE, IRQ_SOURCE_PAD);
    io.field(p.sio_irq_pending_slot, "sio_irq_pending_slot", 0, 1);
    io.field(p.sio_irq_pending_delay);
    io.field(p.sio_irq_pending_mc_state, "sio_irq_pending_mc_state", 0, CARD_STATE_MAX);
    io.field(p.sio_irq_pending_byte_seq);
    // Running out of input exactly here marks the shorter layout: 541 bytes, against 557 with the
    // 16 bytes of motor fields.
    if (io.is_loading() && io.ok() && io.remaining() == 0) {
        // Written before the motor block existed: the usual DualShock mapping, motors off.
        for (PadPort& pp : m.port) {
            // The copy began as the live pad state, so without these writes the mapping and motor
            // values of the session being replaced would survive the load.
            std::memcpy(pp.pad_rumble_map, DEFAULT_RUMBLE_MAP, 6);
            pp.pad_rumble_small = pp.pad_rumble_large = 0;
        }
        return;
    }
    io.field(m.port[0].pad_rumble_map);
    io.field(m.port[1].pad_rumble_map);
    io.field(m.port[0].pad_rumble_small);
    io.field(m.port[1].pad_rumble_small);
    io.field(m.port[0].pad_rumble_large);
    io.field(m.port[1].pad_rumble_large);
}

} // namespace

namespace sio_detail {

u32 trace_seq()
{
    return sio_trace_seq;
}

void trace_set_seq(u32 seq)
{
    sio_trace_seq = seq;
}

// The caller's seq is ignored. The number is written after the copy, which would otherwise
// overwrite it, and the count is raised first, so the record after trace_set_seq(100) gets 101.
void trace_append(const SioTraceRecord& record)
{
    SioTraceRecord& r = *sio_trace_buf.next();
    r = record;
    r.seq = ++sio_trace_seq;
    sio_trace_buf.commit();
}

// Takes source, port and delay from the port's pending-interrupt description, so the caller must
// have that filled in for this interrupt before calling. The other values are sampled at the
// moment of the call.
void irq_ring_append(u32 byte_seq, u32 i_stat_before, u32 i_stat_after)
{
    SioIrqRecord& r = *sio_irq_buf.next();
    // The ring's sequence is 64-bit and moves on at commit, so the record being filled takes the
    // next number, cut to 32 bits.
    r.seq = u32(sio_irq_buf.sequence() + 1);
    r.byte_seq = byte_seq;
    r.i_stat_before = i_stat_before;
    r.i_stat_after = i_stat_after;
    r.card_state = u32(g_card.live.state);
    r.active_device = u32(g_port.active_device);
    r.ctrl = g_port.sio_ctrl;
    r.func_addr = g_debug_current_func_addr;
    r.guest_byte_7514 = psx_read_byte(0x00007514);
    r.source = g_port.sio_irq_pending_source;
    r.port = g_port.sio_irq_pending_slot;
    r.delay = g_port.sio_irq_pending_delay;
    sio_irq_buf.commit();
}

// Takes a closed transaction; while one is still open it is found through card_txn_live instead.
// As in the trace, seq is set after the copy and replaces the caller's value.
void txn_ring_append(const SioCardTxnRecord& record)
{
    SioCardTxnRecord& r = *sio_txn_buf.next();
    r = record;
    r.seq = u32(sio_txn_buf.sequence() + 1);
    sio_txn_buf.commit();
}

} // namespace sio_detail

// ---- Snapshot ---------------------------------------------------------------------------

size_t sio_snapshot_bytes()
{
    return SIO_SNAPSHOT_BYTES;
}

bool sio_snapshot_section(SnapshotCodec& io)
{
    // A load must not move the devices it is replacing (some may be loaded already).
    if (!io.is_loading())
        psx_devices_catch_up();
    // Copied after the catch-up, so a save includes the cycles the devices still had to run. On a
    // load the copy supplies what the section lacks, such as the buttons, sticks and card
    // counters.
    Section s{g_port, g_pad, g_card, g_sio_timing_active};
    section_fields(io, s);
    // A refused section returns here with the live records untouched; the assignments below are
    // the first to change them.
    if (!io.accept(true))
        return false;
    if (!io.is_loading())
        return true;
    g_port = s.port;
    g_pad = s.pad;
    // The section doesn't store the active pad, so it is set again from the selected port.
    g_pad.pad_active_logical = g_port.selected_slot;
    // Must follow the assignment of g_pad, since the reset acts on the live pad. A stored length
    // of 9 already triggers it, because the ninth byte was not saved.
    if (g_pad.pad_response_len > PAD_RESPONSE_USED)
        pad_transaction_reset();
    g_card = s.card;
    // Derived rather than trusted, so the core's cheap idle test always matches the
    // pacing state.
    port_update_timing_active();
    // The trace goes on from the byte number stored with the pending interrupt: a stored 500 makes
    // the next record 501. Records already in the ring stay as they are.
    sio_trace_seq = g_port.sio_irq_pending_byte_seq;
    return true;
}

// The buffer must have room for SIO_SNAPSHOT_BYTES. Returns 1 on success and 0 on failure.
int sio_snapshot_write(u8* buffer)
{
    return snapshot_section_write(sio_snapshot_section, buffer, SIO_SNAPSHOT_BYTES) ? 1 : 0;
}

int sio_snapshot_read(const u8* buffer, size_t size)
{
    return snapshot_section_read(sio_snapshot_section, buffer, size) ? 1 : 0;
}

// Running end offsets of five groups: registers (10), pad (38), card records with the active
// device (475), pacing up to the visible-ACK count (533), and the interrupt description with the
// motor fields (557). For instance, each card record takes 143 bytes, and three of them plus two
// 4-byte ints make the 437 between 38 and 475. Keep them in step with section_fields.
void sio_snapshot_section_ends(u32 out_ends[5])
{
    static constexpr u32 ends[5] = {10, 38, 475, 533, 557};
    std::memcpy(out_ends, ends, sizeof(ends));
}

// ---- Queries ----------------------------------------------------------------------------

u32 sio_peek_stat()
{
    return g_port.sio_stat;
}

u32 sio_peek_ctrl()
{
    return g_port.sio_ctrl;
}

u32 sio_peek_rx_data()
{
    return g_port.sio_rx_data;
}

u32 sio_get_seq()
{
    return sio_trace_seq;
}

// The pointer stays valid for the whole run, but the value behind it can fall when a snapshot is
// loaded.
const u32* sio_seq_location()
{
    return &sio_trace_seq;
}

// Either output may be null. The returned number is the byte sequence, which a load can change, so
// use the index and not this number to find a place in the ring.
u32 sio_get_trace(const SioTraceRecord** out_ring, u32* out_index)
{
    if (out_ring)
        *out_ring = sio_trace_buf.data();
    if (out_index)
        *out_index = sio_trace_buf.head();
    return sio_trace_seq;
}

u32 sio_get_irq_ring(const SioIrqRecord** out_ring, u32* out_index)
{
    if (out_ring)
        *out_ring = sio_irq_buf.data();
    if (out_index)
        *out_index = sio_irq_buf.head();
    return u32(sio_irq_buf.sequence());
}

// An open transaction is not among the ring's records; out_open tells the caller to fetch it with
// sio_get_card_txn_live.
u32 sio_get_card_txns(const SioCardTxnRecord** out_ring, u32* out_index, int* out_open)
{
    if (out_ring)
        *out_ring = sio_txn_buf.data();
    if (out_index)
        *out_index = sio_txn_buf.head();
    if (out_open)
        *out_open = card_txn_open() ? 1 : 0;
    return u32(sio_txn_buf.sequence());
}

const SioCardTxnRecord* sio_get_card_txn_live()
{
    return card_txn_live();
}

// Sorts each call into one of three outcomes, so count equals armed + without_ack +
// without_enable. A call that didn't arm counts as without_enable if the ACK bit is set in
// stat_after, and as without_ack if it is clear. An unknown device is ignored.
void sio_card_arm_audit_record(int device, u16 ctrl, u16 stat_before, u16 stat_after, int armed,
                               u32 countdown)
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

// Fills seven words per device: card at 0 to 6, pad at 7 to 13, none at 14 to 20. The countdown is
// left out; the card's has its own getter below.
void sio_get_card_arm_audit(u32 out[21])
{
    const SioArmAudit* records[3] = {&s_card_arm_audit_card, &s_card_arm_audit_pad, &s_card_arm_audit_none};
    for (int i = 0; i < 3; ++i) {
        const SioArmAudit& a = *records[i];
        u32* o = out + 7 * i;
        o[0] = a.count;
        o[1] = a.armed;
        o[2] = a.without_ack;
        o[3] = a.without_enable;
        o[4] = a.ctrl;
        o[5] = a.stat_before;
        o[6] = a.stat_after;
    }
}

u32 sio_get_card_arm_countdown_after()
{
    return s_card_arm_audit_card.countdown;
}

// The two countdown outputs describe the older schedule counted in port accesses. An acknowledge
// waiting under cycle pacing doesn't show here; sio_get_pace_state reports it as ack_active.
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

u64 sio_get_advance_called()
{
    return g_port_counters.sio_advance_called;
}

u64 sio_get_advance_with_work()
{
    return g_port_counters.sio_advance_with_work;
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
    out->shift_active = u64(p.sio_shift_active);
    out->shift_remaining = u64(i64(p.sio_shift_remaining));
    out->tx_buffered = u64(p.sio_tx_buffered);
    out->ack_active = u64(p.sio_pending_ack);
    out->ack_remaining = u64(i64(p.sio_ack_remaining));
    out->bus_owner = u64(p.sio_bus_owner);
    out->bus_byte_index = p.sio_bus_byte_index;
    out->tx_writes_buffered = c.pace_tx_writes_buffered;
    out->tx_writes_dropped_busy = c.pace_tx_writes_dropped_busy;
    // The port keeps no counter for this, so it reads 0, as does cross_device_pad_during_card.
    out->tx_writes_dropped_cross_device = 0;
    out->tx_buffer_promoted = c.pace_tx_buffer_promoted;
    out->tx_buffer_promoted_during_card = c.pace_tx_buffer_promoted_during_card;
    out->pad_byte_processed_in_card_data = c.pace_pad_byte_processed_in_card_data;
    out->cross_device_pad_during_card = 0;
}

// These counts live in g_card but are not part of the snapshot section, so a load leaves them
// running on.
u32 sio_get_mc_probe_count() { return g_card.sio_mc_probe_count; }
u32 sio_get_mc_ack_count() { return g_card.sio_mc_ack_count; }
u32 sio_get_mc_cmd_count() { return g_card.sio_mc_cmd_count; }
u32 sio_get_mc_read_count() { return g_card.sio_mc_read_count; }
u32 sio_get_mc_read_done() { return g_card.sio_mc_read_done; }
u32 sio_get_mc_last_caller() { return g_card.sio_mc_last_caller; }
u32 sio_get_mc_abort_count() { return g_card.sio_mc_abort_count; }
u32 sio_get_mc_abort_state() { return g_card.sio_mc_abort_state; }
u32 sio_get_mc_abort_ctrl() { return g_card.sio_mc_abort_ctrl; }
u32 sio_get_mc_max_state() { return g_card.sio_mc_max_state; }

u32 sio_get_tx_writes() { return g_port_counters.sio_tx_writes; }
u32 sio_get_tx_gated() { return g_port_counters.sio_tx_gated; }
u32 sio_get_last_ctrl_on_tx() { return g_port_counters.sio_last_ctrl_on_tx; }
