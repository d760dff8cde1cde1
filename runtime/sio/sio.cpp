// Serial port 0: registers, byte pacing and the ACK interrupt.
//
// A byte written to the data register does not reach the device at once: it shifts for
// 1,088 guest cycles (a second byte may wait in the one-byte buffer behind it), then the
// routing of sio_card.cpp exchanges it with the pad or the card, and if the device
// acknowledges, the ACK fires 170 cycles later. Only that ACK raises interrupt 7, so the
// guest's drivers see the same rhythm as on the console.
#include "runtime/sio/sio.h"

#include <algorithm>
#include <climits>

#include "runtime/platform/host_env.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/machine/event_ring_codes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/sio/sio_device_row.h"
#include "runtime/platform/psx_types.h"
#include "runtime/sio/sio_hooks.h"

// Set while a byte is shifting, a byte is buffered or an ACK is pending. sio_advance skips pacing
// when it is 0, so code that starts one of these must set it too.
int g_sio_timing_active = 0;
i32 g_sio_status_repeats_enabled = 1;
u64 g_sio_status_reads_repeated = 0;
u8 g_sio_registers_leaving_row[2] = {kSioRegistersLeavingRowRead, 0};
i32 g_sio_status_leaves_row_enabled = 1;
u64 g_sio_status_reads_leaving_row = 0;

// Must run after g_sio_status_leaves_row_enabled changes; the flag alone does not alter the
// register table.
void sio_status_leaves_row_written()
{
    g_sio_registers_leaving_row[0] = g_sio_status_leaves_row_enabled != 0 ? kSioRegistersLeavingRowRead : 0;
}

namespace sio_detail {
SioPortState g_port = [] {
    SioPortState p{};
    p.sio_rx_data = 0xFF;
    p.sio_stat = SIO_STAT_RESET_VALUE;
    return p;
}();
SioPortCounters g_port_counters{};

void port_update_timing_active()
{
    g_sio_timing_active = (g_port.sio_shift_active || g_port.sio_tx_buffered || g_port.sio_pending_ack) ? 1 : 0;
}

// Drops the shifting byte, the buffered byte and the pending ACK, but leaves sio_stat alone.
// Callers must see to the transmit bits themselves, or the port would go on looking busy with
// nothing left to finish.
void port_clear_pacing()
{
    SioPortState& p = g_port;
    p.sio_shift_active = 0;
    p.sio_shift_byte = 0;
    p.sio_shift_remaining = 0;
    p.sio_shift_ack_irq_en = 0;
    p.sio_tx_buffered = 0;
    p.sio_tx_buffer = 0;
    p.sio_tx_buffer_ack_irq_en = 0;
    p.sio_pending_ack = 0;
    p.sio_ack_remaining = 0;
    p.sio_pending_ack_irq_en = 0;
    g_sio_timing_active = 0;
}
} // namespace sio_detail

using namespace sio_detail;

namespace {

constexpr u16 STAT_TX_BITS = SIO_STAT_TX_READY | SIO_STAT_TX_DONE;
constexpr u16 STAT_EXCHANGED_BITS = SIO_STAT_TX_READY | SIO_STAT_RX_READY | SIO_STAT_TX_DONE;
constexpr u32 DEBUG_POLL_EVERY = 1024;

// PSX_SIO_PAD_SYNC_RX: pad bytes are answered at the data write instead of after the
// shift (a developer switch for drivers that poll too early).
int s_sync_pad_rx = -1;

bool sync_pad_mode()
{
    // -1 means not read yet; the environment is consulted once and the answer is kept.
    if (s_sync_pad_rx < 0)
        s_sync_pad_rx = host_env_flag_starts_with_1("PSX_SIO_PAD_SYNC_RX") ? 1 : 0;
    return s_sync_pad_rx == 1;
}

// Every 1,024th register access runs the debug server. sio_read_keeps_events and sio_read_repeats
// predict that moment from the same counter, so the period and the place of the increment must
// agree with them.
void count_access()
{
    if (++g_port_counters.sio_debug_poll_counter % DEBUG_POLL_EVERY == 0)
        g_machine_hooks.debug_server_poll();
}

void raise_port_irq()
{
    u32 before = i_stat;
    psx_irq_raise(SIO_IRQ_NUMBER, SIO_IRQ_DETAIL_ACK);
    irq_ring_append(g_port.sio_irq_pending_byte_seq, before, i_stat);
    g_machine_hooks.event_ring_record_aux(kEventFired, kEventSourceSio, g_port.sio_irq_pending_byte_seq);
}

// Takes one off per call, whatever number of cycles the caller was given.
void countdown_step()
{
    SioPortState& p = g_port;
    if (!p.sio_irq_pending || p.sio_irq_countdown <= 0)
        return;
    if (--p.sio_irq_countdown > 0)
        return;
    p.sio_stat |= STAT_TX_BITS | SIO_STAT_ACK | SIO_STAT_IRQ;
    p.sio_irq_pending = 0;
    // The ACK bit stays up for two status reads, after which sio_read takes it down.
    p.sio_ack_visible_reads = 2;
    raise_port_irq();
}

// Records who caused the coming interrupt while that is still known: ack_fire uses the source to
// recognise a card, and raise_port_irq the byte sequence number for its trace.
void note_pending_irq(u8 source, u8 delay)
{
    SioPortState& p = g_port;
    p.sio_irq_pending_source = source;
    p.sio_irq_pending_slot = u8(p.selected_slot);
    p.sio_irq_pending_delay = delay;
    p.sio_irq_pending_mc_state = u8(g_card.live.state);
    p.sio_irq_pending_byte_seq = trace_seq();
}

// Shows the ACK bit and, if enabled, raises interrupt 7. A card ACK may instead put itself back as
// pending, so a caller must check sio_pending_ack afterwards, as deselect does.
void ack_fire()
{
    SioPortState& p = g_port;
    p.sio_pending_ack = 0;
    p.sio_ack_remaining = 0;
    ++g_port_counters.pace_ack_fires;
    p.sio_ack_visible_reads = 2;
    p.sio_stat |= SIO_STAT_ACK;

    // Either the enable captured when the byte was written or the one in force now is enough.
    if (p.sio_pending_ack_irq_en || (p.sio_ctrl & SIO_CTRL_ACK_IRQ_ENABLE)) {
        bool card_event = p.sio_irq_pending_source == IRQ_SOURCE_CARD || p.active_device == DEVICE_CARD;
        if (card_event && (i_stat & SIO_IRQ_BIT)) {
            // The guest has not taken the previous interrupt yet; a card driver counts
            // interrupts, so this one must not merge into it. Try again shortly.
            p.sio_pending_ack = 1;
            p.sio_ack_remaining = SIO_CARD_ACK_RETRY_CYCLES;
            // Keeps the interrupt due on the retry even if the guest clears the enable bit in the
            // meantime.
            p.sio_pending_ack_irq_en = 1;
            card_handoff_push(HANDOFF_ACK_REARMED, 0);
        } else {
            p.sio_stat |= SIO_STAT_IRQ;
            p.sio_pending_ack_irq_en = 0;
            raise_port_irq();
            if (card_event)
                handoff_on_card_irq();
        }
    }
    port_update_timing_active();
}

// Performs the exchange at the end of the shift, turns the device's acknowledge into a delayed
// event and then starts the buffered byte, if there is one.
void shift_complete()
{
    SioPortState& p = g_port;
    u8 b = p.sio_shift_byte;
    if (b == 0x01 && p.active_device == DEVICE_CARD && g_card.live.state >= 10 && g_card.live.state <= 12)
        ++g_port_counters.pace_pad_byte_processed_in_card_data;

    // Has to come before the ACK test below, since the pad reports its acknowledge through that
    // status bit.
    sio_process_byte(b);

    p.sio_shift_active = 0;
    p.sio_shift_remaining = 0;
    note_pending_irq(p.active_device == DEVICE_CARD ? IRQ_SOURCE_CARD : IRQ_SOURCE_PAD, SIO_ACK_DELAY_CYCLES);
    // A byte that starts shifting at cycle 0 is exchanged at 1,088 and its ACK fires at 1,258.
    // Without an acknowledge no event is scheduled, and the guest sees no interrupt for this byte.
    if (p.sio_stat & SIO_STAT_ACK) {
        p.sio_pending_ack = 1;
        p.sio_ack_remaining = SIO_ACK_DELAY_CYCLES;
        p.sio_pending_ack_irq_en = p.sio_shift_ack_irq_en;
    }
    // The ACK level shows only when the ACK event fires.
    p.sio_stat &= u16(~SIO_STAT_ACK);
    ++g_port_counters.pace_shift_completes;

    // The waiting byte starts at once, so its shift runs alongside the ACK of the byte just
    // finished. It brings the interrupt enable captured at its own write.
    if (p.sio_tx_buffered) {
        p.sio_shift_byte = p.sio_tx_buffer;
        p.sio_shift_remaining = SIO_BYTE_SHIFT_CYCLES;
        p.sio_shift_ack_irq_en = p.sio_tx_buffer_ack_irq_en;
        p.sio_shift_active = 1;
        p.sio_tx_buffered = 0;
        p.sio_tx_buffer = 0;
        p.sio_tx_buffer_ack_irq_en = 0;
        ++p.sio_bus_byte_index;
        p.sio_stat |= SIO_STAT_RX_READY | SIO_STAT_TX_DONE;
        ++g_port_counters.pace_tx_buffer_promoted;
        if (p.active_device == DEVICE_CARD)
            ++g_port_counters.pace_tx_buffer_promoted_during_card;
    } else {
        p.sio_stat |= STAT_EXCHANGED_BITS;
    }
    port_update_timing_active();
}

// At most one event per step; what is left of the step after it is not carried over
// (the core never advances past the distance sio_cycles_to_irq reported).
void pace_step(i64 n)
{
    SioPortState& p = g_port;
    if (!p.sio_shift_active && !p.sio_pending_ack)
        return;
    // No time passes here; an event that is already due is still delivered, the shift before the
    // ACK.
    if (n <= 0) {
        if (p.sio_shift_active && p.sio_shift_remaining <= 0)
            shift_complete();
        else if (p.sio_pending_ack && p.sio_ack_remaining <= 0)
            ack_fire();
        return;
    }
    // Finds the nearer event. With 1,088 cycles of shift and 170 of ACK left, a step of 170 takes
    // 170 from both, leaves the shift at 918 and fires the ACK.
    i64 next = INT64_MAX;
    if (p.sio_shift_active)
        next = std::max(0, p.sio_shift_remaining);
    if (p.sio_pending_ack)
        next = std::min<i64>(next, std::max(0, p.sio_ack_remaining));
    i64 used = std::min(n, next);
    if (p.sio_shift_active)
        p.sio_shift_remaining -= int(used);
    if (p.sio_pending_ack)
        p.sio_ack_remaining -= int(used);
    if (n < next)
        return;
    // When both fall due together the shift goes first.
    if (p.sio_shift_active && p.sio_shift_remaining <= 0)
        shift_complete();
    else
        ack_fire();
}

// Once the card is the active device it keeps its bytes, even a 0x01 that would otherwise address
// the pad.
bool byte_belongs_to_pad(u8 b)
{
    if (g_port.active_device == DEVICE_CARD)
        return false;
    return g_port.active_device == DEVICE_PAD || b == 0x01 || g_port.sio_bus_owner == BUS_PAD;
}

// Exchanges the byte within the data write, so the reply can be read straight away. The interrupt
// is still delayed, through the same pending ACK that pace_step counts down.
void sync_pad_exchange(u8 b)
{
    SioPortState& p = g_port;
    u16 stat_before = p.sio_stat;
    // Anything still being paced is dropped, so an older byte cannot complete after this one.
    port_clear_pacing();
    ++p.sio_bus_byte_index;
    p.sio_bus_owner = BUS_PAD;

    sio_process_byte(b);

    bool acked = (p.sio_stat & SIO_STAT_ACK) != 0;
    // An interrupt needs both an acknowledge from the device and the enable bit at the time of the
    // write.
    bool armed = acked && (p.sio_ctrl & SIO_CTRL_ACK_IRQ_ENABLE);
    if (armed) {
        p.sio_stat &= u16(~(STAT_TX_BITS | SIO_STAT_ACK));
        p.sio_pending_ack = 1;
        p.sio_ack_remaining = SIO_SYNC_PAD_ACK_DELAY_CYCLES;
        p.sio_pending_ack_irq_en = 1;
        g_sio_timing_active = 1;
        note_pending_irq(IRQ_SOURCE_PAD, SIO_ACK_DELAY_CYCLES);
        g_machine_hooks.event_ring_record_aux(kEventScheduled, kEventSourceSio, SIO_SYNC_PAD_ACK_DELAY_CYCLES);
    } else {
        // With nothing scheduled, an acknowledge from the device is visible in the status at once.
        p.sio_stat |= STAT_TX_BITS;
    }
    int device = p.active_device == DEVICE_CARD  ? SIO_AUDIT_CARD
                 : p.active_device == DEVICE_PAD ? SIO_AUDIT_PAD
                                                 : SIO_AUDIT_NONE;
    sio_card_arm_audit_record(device, p.sio_ctrl, stat_before, p.sio_stat, armed ? 1 : 0,
                              u32(std::max(0, p.sio_irq_countdown)));
}

// Accepts one byte from the guest. Unless the synchronous pad path takes it, the device does not
// see it until shift_complete.
void data_write(u8 b)
{
    SioPortState& p = g_port;
    ++g_port_counters.sio_tx_writes;
    p.sio_tx_data = b;
    g_port_counters.sio_last_ctrl_on_tx = p.sio_ctrl;
    handoff_note_data_write(b, p.sio_ctrl);

    // With the transmitter off the byte is recorded and counted but not sent.
    if (!(p.sio_ctrl & SIO_CTRL_TX_ENABLE)) {
        ++g_port_counters.sio_tx_gated;
        sio_tick(0);
        return;
    }
    if (sync_pad_mode() && byte_belongs_to_pad(b)) {
        sync_pad_exchange(b);
        return;
    }
    // The first byte after select names the owner of the transaction: 0x81 for the card, 0x01 for
    // the pad.
    if (p.sio_bus_byte_index == 0)
        p.sio_bus_owner = b == 0x81 ? BUS_CARD : b == 0x01 ? BUS_PAD : BUS_OTHER;
    ++p.sio_bus_byte_index;

    // Captured now and carried with the byte, so an interrupt enabled at the write still comes if
    // the guest changes the control register before the shift ends.
    int ack_irq_en = (p.sio_ctrl & SIO_CTRL_ACK_IRQ_ENABLE) ? 1 : 0;
    // Of three bytes written within 1,088 cycles, the first shifts, the second waits in the buffer
    // and the third is dropped, leaving a trace only in a counter.
    if (!p.sio_shift_active) {
        p.sio_shift_byte = b;
        p.sio_stat &= u16(~STAT_TX_BITS);
        p.sio_shift_ack_irq_en = ack_irq_en;
        p.sio_shift_remaining = SIO_BYTE_SHIFT_CYCLES;
        p.sio_shift_active = 1;
        g_sio_timing_active = 1;
    } else if (!p.sio_tx_buffered) {
        p.sio_tx_buffer = b;
        p.sio_stat &= u16(~SIO_STAT_TX_DONE);
        p.sio_tx_buffer_ack_irq_en = ack_irq_en;
        p.sio_tx_buffered = 1;
        ++g_port_counters.pace_tx_writes_buffered;
    } else {
        ++g_port_counters.pace_tx_writes_dropped_busy;
    }
    // Zero cycles move no byte; the call runs the countdown and the card pump.
    sio_tick(0);
}

void port_reset()
{
    SioPortState& p = g_port;
    // The abort is counted and the open transaction closed before card_protocol_reset_idle below,
    // because both tests depend on the card's current state.
    if (g_card.live.state != 0)
        card_count_abort();
    if (card_txn_open())
        card_txn_close(SIO_TXN_CUT_BY_RESET);
    p.sio_stat = SIO_STAT_RESET_VALUE;
    p.sio_mode = 0;
    p.sio_ctrl = 0;
    p.sio_baud = 0;
    pad_transaction_reset();
    card_protocol_reset_idle();
    p.active_device = DEVICE_NONE;
    p.sio_irq_pending = 0;
    p.sio_irq_countdown = 0;
    p.sio_ack_visible_reads = 0;
    // The status was set to its reset value above, so no transmit bits need restoring here.
    port_clear_pacing();
    p.sio_bus_owner = BUS_NONE;
    p.sio_bus_byte_index = 0;
}

// Ends the transaction when select drops. Unfinished bytes are discarded, but a card's pending ACK
// is delivered first or carried over.
void deselect()
{
    SioPortState& p = g_port;
    bool rearmed = false;
    int rearm_remaining = 0;
    if (p.active_device == DEVICE_CARD) {
        // A shift that is already due is finished first, since it may produce the ACK looked for
        // next.
        if (p.sio_shift_active && p.sio_shift_remaining <= 0)
            shift_complete();
        if (p.sio_pending_ack) {
            // The card's last ACK must not be lost with the transaction.
            card_handoff_push(HANDOFF_DESELECT_ACK, 0);
            ack_fire();
            // ack_fire puts the ACK back when interrupt 7 is still untaken. Its delay is saved
            // here because port_clear_pacing wipes it below.
            if (p.sio_pending_ack) {
                rearmed = true;
                rearm_remaining = p.sio_ack_remaining;
            }
        }
        if (g_card.live.state != 0 && card_txn_open())
            card_txn_close(SIO_TXN_OTHER_ABORT);
        g_card.mc_slots[g_card.mc_slot].flag = g_card.live.flag;
    }
    card_protocol_reset_idle();
    pad_transaction_reset();
    p.active_device = DEVICE_NONE;
    port_clear_pacing();
    p.sio_bus_owner = BUS_NONE;
    p.sio_bus_byte_index = 0;
    if (rearmed) {
        p.sio_pending_ack = 1;
        p.sio_ack_remaining = rearm_remaining > 0 ? rearm_remaining : SIO_CARD_ACK_RETRY_CYCLES;
        p.sio_pending_ack_irq_en = 1;
        // The active device is none by now, so this mark is what lets ack_fire still treat the
        // retry as a card event and hold it back while interrupt 7 is untaken.
        p.sio_irq_pending_source = IRQ_SOURCE_CARD;
        g_sio_timing_active = 1;
    }
    p.sio_stat |= STAT_TX_BITS;
    sio_zul_card_unstick_pump();
    sio_tick(0);
}

// Works on both the bits written and their change from the old value: acknowledge and reset act
// whenever written, while transmit disable and select act on an edge.
void ctrl_write(u16 v)
{
    SioPortState& p = g_port;
    u16 old = p.sio_ctrl;
    p.sio_ctrl = v;
    if (v & SIO_CTRL_ACKNOWLEDGE) {
        p.sio_stat &= u16(~(SIO_STAT_IRQ | SIO_STAT_ACK));
        p.sio_ack_visible_reads = 0;
    }
    // This zeroes sio_ctrl, so the edge tests below compare the saved old value with the written
    // one and not with the register.
    if (v & SIO_CTRL_RESET)
        port_reset();
    // Switching the transmitter off mid-byte cancels the byte and its ACK. The transmit bits are
    // put back because no completion will set them any more.
    if ((old & SIO_CTRL_TX_ENABLE) && !(v & SIO_CTRL_TX_ENABLE) &&
        (p.sio_shift_active || p.sio_tx_buffered || p.sio_pending_ack)) {
        port_clear_pacing();
        p.sio_stat |= STAT_TX_BITS;
    }
    // A rising select starts a new transaction, so the next byte decides the owner again.
    if (!(old & SIO_CTRL_SELECT) && (v & SIO_CTRL_SELECT)) {
        p.sio_bus_owner = BUS_NONE;
        p.sio_bus_byte_index = 0;
    }
    if ((old & SIO_CTRL_SELECT) && !(v & SIO_CTRL_SELECT))
        deselect();
}

} // namespace

void sio_init()
{
    psx_devices_catch_up();
    SioPortState& p = g_port;
    p = SioPortState{};
    p.sio_rx_data = 0xFF;
    p.sio_stat = SIO_STAT_RESET_VALUE;
    p.active_device = DEVICE_NONE;
    p.selected_slot = 0;
    g_sio_timing_active = 0;
    card_txn_discard();
    pad_power_on();
    card_power_on();
    handoff_power_on();
}

// Reads change state: each one counts towards the debug poll and steps the countdown, a data read
// clears the receive flag, and a status read uses up ACK visibility.
u32 sio_read(u32 address)
{
    SioPortState& p = g_port;
    count_access();
    countdown_step();
    u32 value = 0;
    switch (address) {
    case SIO_REG_DATA:
        value = p.sio_rx_data;
        // The byte itself stays, so a second read without a new exchange returns the same value.
        p.sio_stat &= u16(~SIO_STAT_RX_READY);
        if (p.active_device == DEVICE_CARD)
            g_sio_hooks.card_data_writes_arm(p.sio_rx_data, g_card.live.state, g_card.live.data_idx, g_card.mc_slot);
        break;
    case SIO_REG_STAT:
        value = p.sio_stat;
        g_sio_status_reads_leaving_row += (g_sio_registers_leaving_row[0] & kSioRegistersLeavingRowRead) != 0;
        // The value was taken first: with a count of 2, two status reads show the ACK bit and the
        // third does not.
        if (p.sio_ack_visible_reads > 0 && --p.sio_ack_visible_reads == 0)
            p.sio_stat &= u16(~SIO_STAT_ACK);
        break;
    case SIO_REG_MODE:
        value = p.sio_mode;
        break;
    case SIO_REG_CTRL:
        value = p.sio_ctrl;
        break;
    case SIO_REG_BAUD:
        value = p.sio_baud;
        break;
    default:
        break;
    }
    sio_zul_card_unstick_pump();
    return value;
}

// Tells the caller whether a read here would leave scheduled events alone. It has to mirror the
// side effects of sio_read.
bool sio_read_keeps_events(u32 address)
{
    const SioPortState& p = g_port;
    // One is added because count_access increments before it tests: at a counter of 1,023 the next
    // read polls the debug server, so the answer is false.
    if ((g_port_counters.sio_debug_poll_counter + 1) % DEBUG_POLL_EVERY == 0 || !sio_tick_idle())
        return false;
    // A data read with the card active calls the card hook, so it does not qualify.
    return address != SIO_REG_DATA || p.active_device != DEVICE_CARD;
}

// Returns how many further status reads would give the same value with no effect but counting, so
// that a polling loop can be skipped over. 0 means the reads must really be made.
u64 sio_read_repeats(u32 address, u32 width, u32 value)
{
    const SioPortState& p = g_port;
    // While the ACK bit is counting down its visible reads, the next read may change the status,
    // so none can be skipped.
    if (!g_sio_status_repeats_enabled || address != SIO_REG_STAT || p.sio_ack_visible_reads > 0 || !sio_tick_idle())
        return 0;
    // (The status word holds no bits above its halfword.)
    const u32 mask = width == 1 ? 0xFFu : 0xFFFFu;
    // The status may have moved on since the guest read it; then the old value must not be
    // repeated.
    if ((p.sio_stat & mask) != (value & mask))
        return 0;
    // The reads before the one whose count reaches the next multiple, which polls the
    // diagnostics.
    return DEBUG_POLL_EVERY - 1 - g_port_counters.sio_debug_poll_counter % DEBUG_POLL_EVERY;
}

// Books n skipped status reads on the access counter. A count above what sio_read_repeats allowed
// would jump over a debug poll.
void sio_reads_repeated(u32 address, u32, u64 n)
{
    if (address != SIO_REG_STAT)
        return;
    g_port_counters.sio_debug_poll_counter += n;
    g_sio_status_reads_repeated += n;
}

void sio_write(u32 address, u32 value)
{
    count_access();
    switch (address) {
    case SIO_REG_DATA:
        data_write(u8(value));
        return;
    case SIO_REG_MODE:
        g_port.sio_mode = u16(value);
        sio_tick(0);
        return;
    case SIO_REG_CTRL:
        ctrl_write(u16(value));
        return;
    // The rate is stored for reading back; pacing uses the fixed byte time whatever it says.
    case SIO_REG_BAUD:
        g_port.sio_baud = u16(value);
        sio_tick(0);
        return;
    default:
        sio_tick(0);
        return;
    }
}

void sio_tick(i64 cycles)
{
    // pace_step would deliver a due event even for zero cycles, so the sio_tick(0) calls made by
    // register writes stay out of it.
    if (cycles > 0)
        pace_step(cycles);
    countdown_step();
    sio_zul_card_unstick_pump();
}

// Covers the countdown and the card pump but not pacing: it can return 1 while a byte is shifting
// or an ACK is pending.
int sio_tick_idle()
{
    const SioPortState& p = g_port;
    return !(p.sio_irq_pending && p.sio_irq_countdown > 0) && !sio_zul_card_unstick_armed() ? 1 : 0;
}

void sio_tick_quantum()
{
    pace_step(SIO_TICK_QUANTUM_CYCLES);
    countdown_step();
    sio_zul_card_unstick_pump();
}

void sio_advance(i64 cycles)
{
    if (cycles == 0)
        return;
    ++g_port_counters.sio_advance_called;
    // Comes before the early return because waiting card writes need time to pass even when the
    // port itself is quiet.
    if (g_memcard_writes_waiting)
        memcard_advance(cycles);
    if (!g_sio_timing_active)
        return;
    ++g_port_counters.sio_advance_with_work;
    pace_step(cycles);
}

// Gives the distance to the next event that matters to interrupt 7, or 0xFFFFFFFF when the mask
// excludes it or nothing is scheduled.
u32 sio_cycles_to_irq(u32 irq_mask)
{
    if (!(irq_mask & SIO_IRQ_BIT))
        return 0xFFFFFFFFu;
    const SioPortState& p = g_port;
    u32 best = 0xFFFFFFFFu;
    if (p.sio_irq_pending && p.sio_irq_countdown > 0)
        best = std::min(best, u32(p.sio_irq_countdown));
    if (g_sio_timing_active) {
        if (p.sio_pending_ack && p.sio_ack_remaining > 0)
            best = std::min(best, u32(p.sio_ack_remaining));
        // The end of a shift raises no interrupt but may start the ACK that does, so the caller
        // must stop there: first at 1,088 cycles, then after 170 more.
        if (p.sio_shift_active && p.sio_shift_remaining > 0)
            best = std::min(best, u32(p.sio_shift_remaining));
    }
    return best;
}

namespace {
// The machine's bus and clock reach the serial port through its row of the device table, DMA and
// the interrupt controller through its ports: both filled here whenever this module is part
// of the program.
[[maybe_unused]] const bool s_ports_filled = [] {
    psx_device_register(sio_device_row<sio_read, sio_write, sio_advance, sio_cycles_to_irq, sio_read_keeps_events,
                                        sio_read_repeats, sio_reads_repeated, g_sio_registers_leaving_row>());
    g_device_ports.sio_tick = sio_tick;
    g_device_ports.sio_tick_idle = sio_tick_idle;
    g_device_ports.sio_card_protocol_active = sio_card_protocol_active;
    g_device_ports.sio_seq = sio_seq_location();
    g_device_ports.sio_card_handoff_on_imask = sio_card_handoff_on_imask;
    g_device_ports.sio_card_should_hold_imask_bit7 = sio_card_should_hold_imask_bit7;
    return true;
}();
} // namespace
