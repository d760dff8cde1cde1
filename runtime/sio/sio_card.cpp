// Device routing and the memory-card command machine.
//
// Every byte the port finishes shifting comes here. The first byte of a transaction picks
// the device: 0x01 the pad, 0x81 the card of the selected port. The card answers three
// commands (read a 128-byte sector, write one, report its ID); each port keeps a saved
// copy of its card's protocol state and FLAG byte so the two cards stay apart although
// the live machine is shared. A completed write is in the card's image at once and
// reaches the card file when the guest's run of writes stops (memcard.h).
#include <cstring>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/platform/psx_types.h"
#include "runtime/sio/sio_hooks.h"

namespace sio_detail {

// FLAG is the byte the card returns to a command. It starts as 0x08 in the live machine and in
// both saved copies, and stays so until a write command runs to its end and sets it to 0x00.
CardProtocol g_card = [] {
    CardProtocol c{};
    c.live.flag = 0x08;
    c.mc_slots[0].flag = 0x08;
    c.mc_slots[1].flag = 0x08;
    return c;
}();

} // namespace sio_detail

using namespace sio_detail;

namespace {

constexpr u8 CARD_ADDRESS = 0x81;
constexpr u8 PAD_ADDRESS = 0x01;
constexpr u8 CMD_READ = 0x52;
constexpr u8 CMD_WRITE = 0x57;
constexpr u8 CMD_ID = 0x53;
constexpr u8 RESULT_GOOD = 0x47;
constexpr u8 RESULT_BAD_CHECKSUM = 0x4E;
constexpr u8 RESULT_BAD_SECTOR = 0xFF;
constexpr u8 FLAG_AFTER_WRITE = 0x00;

// Card protocol states.
enum : i32 {
    // The order of these values matters. txn_note_byte takes the range MC_READ_ACK1 to
    // MC_WRITE_END to mean that a sector address is known, sio_mc_max_state keeps the largest
    // value reached, and sio_card_protocol_active compares with a literal 0 for idle.
    MC_IDLE = 0,
    MC_COMMAND = 1,
    MC_ID1 = 2,
    MC_ID2 = 3,
    MC_ADDR_MSB = 4,
    MC_ADDR_LSB = 5,
    MC_READ_ACK1 = 6,
    MC_READ_ACK2 = 7,
    MC_READ_MSB = 8,
    MC_READ_LSB = 9,
    MC_READ_DATA = 10,
    MC_READ_CHECKSUM = 11,
    MC_READ_END = 12,
    MC_WRITE_FIRST = 13,
    MC_WRITE_DATA = 14,
    MC_WRITE_CHECKSUM = 15,
    MC_WRITE_ACK1 = 16,
    MC_WRITE_ACK2 = 17,
    MC_WRITE_END = 18,
    MC_INFO1 = 19,
    MC_INFO2 = 20,
    MC_INFO3 = 21,
    MC_INFO_END = 22,
};

// The one transaction being recorded; its contents count only while s_txn_open is true.
SioCardTxnRecord s_txn_cur;
bool s_txn_open = false;

// Folds both address bytes and all 128 data bytes into one XOR. Sector 0x0123 with every data byte
// equal gives 0x01 ^ 0x23 = 0x22, because an even number of equal bytes cancels out.
u8 sector_xor(u8 msb, u8 lsb, const u8* data)
{
    u8 x = msb ^ lsb;
    for (int i = 0; i < MEMCARD_SECTOR_BYTES; ++i)
        x ^= data[i];
    return x;
}

// Takes the port from g_card.mc_slot, so a caller that changes the slot must do so before opening
// the record. The sector stays -1 until a full address has been received.
void txn_open_if_none(u32 byte_seq)
{
    if (s_txn_open)
        return;
    std::memset(&s_txn_cur, 0, sizeof(s_txn_cur));
    s_txn_cur.byte_seq_open = byte_seq;
    s_txn_cur.func_open = g_debug_current_func_addr;
    s_txn_cur.port = u8(g_card.mc_slot);
    s_txn_cur.sector = -1;
    s_txn_open = true;
}

// Runs after the byte has gone through mc_process_byte, so sio_rx_data already holds the card's
// reply and c.state the new state; prev_state is what the byte found.
void txn_note_byte(u8 sent, int prev_state, u32 byte_seq)
{
    SioCardTxnRecord& r = s_txn_cur;
    const CardProtoState& c = g_card.live;
    if (r.bytes_recorded < SIO_TXN_BYTES_KEPT) {
        r.sent[r.bytes_recorded] = sent;
        r.received[r.bytes_recorded] = g_port.sio_rx_data;
    }
    // The count goes on past the bytes that are kept and stops at 0xFFFF rather than wrapping to
    // 0, which would overwrite the first entries.
    if (r.bytes_recorded < 0xFFFF)
        ++r.bytes_recorded;
    r.byte_seq_last = byte_seq;
    // Notes the command byte even when the card refuses it; 0 stands for none seen yet.
    if (r.command == 0 && prev_state == MC_COMMAND && sent != 0)
        r.command = sent;
    if (c.state >= MC_READ_ACK1 && c.state <= MC_WRITE_END)
        r.sector = i16(c.sector);
    if (prev_state == MC_IDLE && c.state == MC_COMMAND)
        ++r.acked_address_bytes;
    // A return to idle ends the transaction. The state left behind tells how: one of the three end
    // states means completed, MC_COMMAND means the command byte was refused.
    if (prev_state != MC_IDLE && c.state == MC_IDLE) {
        int kind = (prev_state == MC_READ_END || prev_state == MC_WRITE_END || prev_state == MC_INFO_END)
                       ? SIO_TXN_COMPLETED
                   : prev_state == MC_COMMAND ? SIO_TXN_REFUSED
                                              : SIO_TXN_OTHER_ABORT;
        card_txn_close(kind);
    }
}

void give_card(u8 b, u32 byte_seq)
{
    int prev_state = g_card.live.state;
    mc_process_byte(b);
    if (s_txn_open)
        txn_note_byte(b, prev_state, byte_seq);
}

// Sets neither RX_READY nor ACK, unlike a byte that goes through mc_process_byte, so the guest
// gets no sign of a device.
void no_answer()
{
    g_port.sio_rx_data = 0xFF;
    g_port.sio_stat |= SIO_STAT_TX_READY | SIO_STAT_TX_DONE;
}

void save_live_to_slot(int port)
{
    g_card.mc_slots[port] = g_card.live;
}

// Loads the whole sector when the low address byte arrives, so the data bytes that follow come
// from c.data and not from the image. Where no sector can be read the buffer is filled with 0xFF,
// and the checksum is taken over that fill so that it still matches the bytes sent.
void prepare_read_sector()
{
    CardProtoState& c = g_card.live;
    if (c.sector >= MEMCARD_SECTORS || memcard_read_sector(g_card.mc_slot, c.sector, c.data) != 0)
        std::memset(c.data, 0xFF, sizeof(c.data));
    c.checksum = sector_xor(c.sector_msb, c.sector_lsb, c.data);
}

// Tests the range first, then the checksum, and only then stores, so a damaged transfer never
// reaches the image. The caller keeps the returned code and sends it as the last byte of the
// command.
u8 finish_write_sector(u8 received_checksum)
{
    CardProtoState& c = g_card.live;
    if (c.sector >= MEMCARD_SECTORS)
        return RESULT_BAD_SECTOR;
    if (received_checksum != sector_xor(c.sector_msb, c.sector_lsb, c.data))
        return RESULT_BAD_CHECKSUM;
    // A card that went away under the command stores nothing; the guest must not be told
    // the save took.
    if (memcard_write_sector(g_card.mc_slot, c.sector, c.data) != 0)
        return RESULT_BAD_SECTOR;
    // The file follows once the save's run of writes stops; a failed file write keeps the
    // card dirty for the next attempt and is reported on the host side.
    return RESULT_GOOD;
}

} // namespace

namespace sio_detail {

bool card_txn_open()
{
    return s_txn_open;
}

// Does nothing when no record is open. A caller that cuts a command short must close before it
// sets the state to idle, or state_at_close loses the point of the cut.
void card_txn_close(int kind)
{
    if (!s_txn_open)
        return;
    s_txn_cur.kind = u8(kind);
    s_txn_cur.state_at_close = u8(g_card.live.state);
    s_txn_cur.func_close = g_debug_current_func_addr;
    // Cleared before the hand-off call, because the fix-up reached from there refuses to act while
    // card_txn_open() is true.
    s_txn_open = false;
    txn_ring_append(s_txn_cur);
    handoff_on_txn_close(s_txn_cur);
}

// Drops the open record without adding it to the ring or telling the hand-off code.
void card_txn_discard()
{
    s_txn_open = false;
}

const SioCardTxnRecord* card_txn_live()
{
    return s_txn_open ? &s_txn_cur : nullptr;
}

// Copies the live state as it stands, so it has to be called before that state is reset.
void card_count_abort()
{
    ++g_card.sio_mc_abort_count;
    g_card.sio_mc_abort_state = u32(g_card.live.state);
    g_card.sio_mc_abort_ctrl = g_port.sio_ctrl;
}

// Overwrites the whole live machine; progress that was not saved to a slot first is lost.
void mc_load_slot(int port)
{
    g_card.live = g_card.mc_slots[port];
}

// Leaves the FLAG bytes, the sector buffers and mc_slot as they are; only the command progress is
// cleared, in the live machine and both saved copies.
void card_protocol_reset_idle()
{
    auto idle = [](CardProtoState& c) {
        c.state = MC_IDLE;
        c.cmd = 0;
        c.sector = 0;
        c.sector_msb = 0;
        c.sector_lsb = 0;
        c.data_idx = 0;
        c.checksum = 0;
    };
    idle(g_card.live);
    idle(g_card.mc_slots[0]);
    idle(g_card.mc_slots[1]);
}

// The live FLAG is carried over while the saved copies go back to 0x08. A card address that
// arrives with no device active loads the saved copy over the live one.
void card_power_on()
{
    u8 flag = g_card.live.flag;
    g_card.live = CardProtoState{};
    g_card.live.flag = flag;
    g_card.mc_slot = 0;
    for (CardProtoState& s : g_card.mc_slots) {
        s = CardProtoState{};
        s.flag = 0x08;
    }
}

// Handles one exchange: the current state gives the reply to the byte being received, then moves
// on. The reply is 0xFF and acknowledged unless a case says otherwise; the last byte of each
// command and refused bytes go without ACK.
void mc_process_byte(u8 b)
{
    CardProtoState& c = g_card.live;
    u8 reply = 0xFF;
    bool ack = true;
    switch (c.state) {
    case MC_IDLE:
        // With no card in the slot the address byte gets no ACK and the machine stays idle.
        if (b == CARD_ADDRESS && memcard_is_present(g_card.mc_slot)) {
            c.state = MC_COMMAND;
            ++g_card.sio_mc_ack_count;
        } else {
            ack = false;
        }
        break;
    case MC_COMMAND:
        ++g_card.sio_mc_cmd_count;
        if (b == CMD_READ || b == CMD_WRITE || b == CMD_ID) {
            c.cmd = b;
            reply = c.flag;
            c.state = MC_ID1;
            if (b == CMD_READ)
                ++g_card.sio_mc_read_count;
        } else {
            ack = false;
            c.state = MC_IDLE;
        }
        break;
    case MC_ID1:
        reply = 0x5A;
        c.state = MC_ID2;
        break;
    case MC_ID2:
        reply = 0x5D;
        c.state = c.cmd == CMD_ID ? MC_INFO1 : MC_ADDR_MSB;
        break;
    case MC_ADDR_MSB:
        c.sector_msb = b;
        reply = 0x00;
        c.state = MC_ADDR_LSB;
        break;
    case MC_ADDR_LSB:
        c.sector_lsb = b;
        // High byte first: 0x01 then 0x23 gives sector 0x0123, which is 291.
        c.sector = u16(c.sector_msb << 8 | c.sector_lsb);
        if (c.cmd == CMD_WRITE) {
            // A write echoes the address bytes one exchange late: the high byte here, the low byte
            // in MC_WRITE_FIRST.
            reply = c.sector_msb;
            c.state = MC_WRITE_FIRST;
        } else {
            reply = 0x00;
            prepare_read_sector();
            c.state = MC_READ_ACK1;
        }
        break;
    case MC_READ_ACK1:
        reply = 0x5C;
        c.state = MC_READ_ACK2;
        break;
    case MC_READ_ACK2:
        reply = 0x5D;
        c.state = MC_READ_MSB;
        break;
    case MC_READ_MSB:
        reply = c.sector_msb;
        c.state = MC_READ_LSB;
        break;
    case MC_READ_LSB:
        reply = c.sector_lsb;
        c.data_idx = 0;
        c.state = MC_READ_DATA;
        break;
    case MC_READ_DATA:
        if (c.data_idx >= 0 && c.data_idx < MEMCARD_SECTOR_BYTES)
            reply = c.data[c.data_idx];
        // Index 127 sends the last data byte and becomes 128, which moves on to the checksum.
        if (++c.data_idx >= MEMCARD_SECTOR_BYTES)
            c.state = MC_READ_CHECKSUM;
        break;
    case MC_READ_CHECKSUM:
        reply = c.checksum;
        c.state = MC_READ_END;
        break;
    case MC_READ_END:
        // An out-of-range sector runs through the whole command and is reported only in this last
        // byte.
        reply = c.sector >= MEMCARD_SECTORS ? RESULT_BAD_SECTOR : RESULT_GOOD;
        ack = false;
        c.state = MC_IDLE;
        ++g_card.sio_mc_read_done;
        g_sio_hooks.card_read_summary_record(g_card.mc_slot, c.cmd, c.sector, c.checksum, c.data_idx, c.data);
        break;
    case MC_WRITE_FIRST:
        // The first data byte arrives in the same exchange that echoes the low address byte. It is
        // stored here, so the index continues at 1 and MC_WRITE_DATA takes the other 127.
        c.data[0] = b;
        reply = c.sector_lsb;
        c.data_idx = 1;
        c.state = MC_WRITE_DATA;
        break;
    case MC_WRITE_DATA:
        if (c.data_idx >= 0 && c.data_idx < MEMCARD_SECTOR_BYTES)
            c.data[c.data_idx] = b;
        reply = 0x00;
        if (++c.data_idx >= MEMCARD_SECTOR_BYTES)
            c.state = MC_WRITE_CHECKSUM;
        break;
    case MC_WRITE_CHECKSUM:
        // From here c.checksum holds the result code, not a checksum, until MC_WRITE_END sends it.
        // The sector is already stored at this point, so a transaction cut during the last three
        // bytes does not undo the write.
        c.checksum = finish_write_sector(b);
        reply = 0x00;
        c.state = MC_WRITE_ACK1;
        break;
    case MC_WRITE_ACK1:
        reply = 0x5C;
        c.state = MC_WRITE_ACK2;
        break;
    case MC_WRITE_ACK2:
        reply = 0x5D;
        c.state = MC_WRITE_END;
        break;
    case MC_WRITE_END:
        reply = c.checksum;
        ack = false;
        c.state = MC_IDLE;
        // Cleared whatever the result code was, so a write refused for its checksum clears it too.
        c.flag = FLAG_AFTER_WRITE;
        break;
    case MC_INFO1:
        reply = 0x04;
        c.state = MC_INFO2;
        break;
    case MC_INFO2:
        reply = 0x00;
        c.state = MC_INFO3;
        break;
    case MC_INFO3:
        reply = 0x00;
        c.state = MC_INFO_END;
        break;
    case MC_INFO_END:
        reply = 0x80;
        ack = false;
        c.state = MC_IDLE;
        break;
    default:
        ack = false;
        c.state = MC_IDLE;
        break;
    }
    // Measured after the step, so it records the state entered.
    if (u32(c.state) > g_card.sio_mc_max_state)
        g_card.sio_mc_max_state = u32(c.state);
    // RX_READY is set even when the byte is not acknowledged: the guest can read the reply, but no
    // ACK follows.
    g_port.sio_rx_data = reply;
    g_port.sio_stat |= SIO_STAT_TX_READY | SIO_STAT_RX_READY | SIO_STAT_TX_DONE;
    if (ack)
        g_port.sio_stat |= SIO_STAT_ACK;
}

// Routes by active_device, which lasts across the bytes of a transaction. While it is DEVICE_NONE
// the byte itself picks the device, and the port comes from control bit 13. The trace record takes
// its "before" fields ahead of the routing and the rest after it.
void sio_process_byte(u8 b)
{
    SioPortState& p = g_port;
    CardProtocol& card = g_card;
    u32 byte_seq = trace_seq() + 1;

    SioTraceRecord rec{};
    rec.sent = b;
    rec.card_state_before = u8(card.live.state);
    rec.device_before = u8(p.active_device);
    rec.ctrl = p.sio_ctrl;
    rec.func_addr = g_debug_current_func_addr;
    // Clamped to fit one byte: a countdown of 170 is kept, one of 1088 is recorded as 255.
    rec.countdown_before = u8(p.sio_irq_countdown < 0 ? 0 : p.sio_irq_countdown > 255 ? 255 : p.sio_irq_countdown);
    u32 aborts_before = card.sio_mc_abort_count;

    switch (p.active_device) {
    case DEVICE_NONE:
        p.selected_slot = (p.sio_ctrl & SIO_CTRL_PORT2) ? 1 : 0;
        if (b == PAD_ADDRESS) {
            // A pad poll may fall in the middle of a card command. The card's progress is parked
            // in its slot, and the next byte that is not a pad address, sent with no device
            // active, loads it back through mc_load_slot.
            if (card.live.state != MC_IDLE) {
                save_live_to_slot(card.mc_slot);
                card.live.state = MC_IDLE;
            }
            p.active_device = DEVICE_PAD;
            pad_process_byte(b);
            break;
        }
        mc_load_slot(p.selected_slot);
        if (b == CARD_ADDRESS) {
            // The loaded copy was in mid-command, so a new address byte abandons it. The abort is
            // counted and the record closed while the state still shows where it stopped.
            if (card.live.state != MC_IDLE) {
                card_count_abort();
                if (s_txn_open)
                    card_txn_close(SIO_TXN_CUT_BY_NEW_ADDRESS);
                card.live.state = MC_IDLE;
            }
            ++card.sio_mc_probe_count;
            card.sio_mc_last_caller = g_debug_current_func_addr;
            p.active_device = DEVICE_CARD;
            // Must come before the next two calls: the record takes its port from mc_slot, and
            // mc_process_byte checks for a card in that slot.
            card.mc_slot = p.selected_slot;
            txn_open_if_none(byte_seq);
            give_card(b, byte_seq);
        } else if (card.live.state != MC_IDLE && p.selected_slot == card.mc_slot) {
            // Not an address byte, but the loaded state is in mid-command on the same slot, so the
            // byte continues that command.
            p.active_device = DEVICE_CARD;
            txn_open_if_none(byte_seq);
            give_card(b, byte_seq);
        } else {
            // The unfinished command belongs to a slot other than the last one addressed, so it is
            // dropped and the byte goes unanswered.
            if (card.live.state != MC_IDLE && s_txn_open)
                card_txn_close(SIO_TXN_CUT_BY_OTHER_PORT);
            card.live.state = MC_IDLE;
            no_answer();
        }
        break;
    case DEVICE_PAD:
        pad_process_byte(b);
        break;
    case DEVICE_CARD:
        // An idle card here has finished or refused its command while still addressed. Another
        // 0x81 starts a new command on the same mc_slot; any other byte releases the card and is
        // routed afresh, to the pad for 0x01 and to nobody otherwise.
        if (card.live.state != MC_IDLE) {
            give_card(b, byte_seq);
        } else if (b == CARD_ADDRESS) {
            txn_open_if_none(byte_seq);
            give_card(b, byte_seq);
        } else {
            p.active_device = DEVICE_NONE;
            p.selected_slot = (p.sio_ctrl & SIO_CTRL_PORT2) ? 1 : 0;
            if (b == PAD_ADDRESS) {
                p.active_device = DEVICE_PAD;
                pad_process_byte(b);
            } else {
                no_answer();
            }
        }
        break;
    default:
        no_answer();
        break;
    }

    rec.received = p.sio_rx_data;
    rec.card_state_after = u8(card.live.state);
    rec.device_after = u8(p.active_device);
    rec.abort_counted = card.sio_mc_abort_count != aborts_before ? 1 : 0;
    rec.in_exception = u8(psx_get_in_exception() ? 1 : 0);
    rec.guest_byte_7514 = psx_read_byte(0x00007514);
    rec.cop0_sr = memory_get_sr();
    rec.slot_state[0] = u8(card.mc_slots[0].state);
    rec.slot_state[1] = u8(card.mc_slots[1].state);
    trace_append(rec);
}

} // namespace sio_detail

// A command parked in a slot during a pad poll counts as active too, though the live machine is
// idle then.
int sio_card_protocol_active()
{
    return (g_card.live.state != 0 || g_card.mc_slots[0].state != 0 || g_card.mc_slots[1].state != 0) ? 1 : 0;
}
