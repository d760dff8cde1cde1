// The serial port, pad and memory-card commands over a real loopback socket, after a guest
// driver's pad poll and card sector write through the port's registers on the core tests'
// machine (card files in the test's folder); and the event-callback commands over an event
// control block table the test puts in guest RAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_serial_rings.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_inspect.h"
#include "tests/runtime/diag/served_machine.h"

namespace {

// The interrupt controller's status and mask registers: exchange() polls and acknowledges through
// the first, and SetUp opens the serial interrupt in the second.
constexpr u32 kIStat = 0x1F801070;
constexpr u32 kIMask = 0x1F801074;
// Sector 63 starts at byte 63 * 128 = 8064 of the card image, the offset read back later.
constexpr u16 kSector = 0x3F;
// A pressed button is a 0 bit, so Start (0x0008) and Cross (0x4000) are taken out of 0xFFFF. The
// pad sends the low byte first, hence F7 and then BF in the poll.
constexpr u16 kButtons = 0xFFFF & ~(PAD_BTN_START | PAD_BTN_CROSS);  // 0xBFF7

// Returns the raw text of the first field with this name at any depth, so a string keeps its
// quotes and callers compare with them. An array, an object or a missing field gives "(absent)",
// and a string is cut short at an escaped quote.
std::string member(const std::string& reply, const std::string& name)
{
    std::smatch m;
    const std::regex re("\"" + name + "\":(\"[^\"]*\"|[-0-9]+|true|false)");
    return std::regex_search(reply, m, re) ? m[1].str() : "(absent)";
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search restarts one character after each hit, so overlapping matches would count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Some commands close their reply with two newlines and others with one; the tests hold each to
// its own form.
bool ends_with_empty_line(const std::string& reply)
{
    return reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "\n\n") == 0;
}

std::vector<u8> sector_data()
{
    std::vector<u8> data(128);
    // Gives 0x21, 0x26, 0x2B, 0x30 and so on, wrapping past 255 from i = 45 (258 becomes 2). The
    // step of 5 shares no factor with 256, so no value repeats within the 128 bytes and a shifted
    // or swapped byte would show.
    for (int i = 0; i < 128; ++i)
        data[i] = u8(i * 5 + 0x21);
    return data;
}

// Drives the port through its registers as a guest driver would, so the rings queried by the tests
// are filled by the port itself. Port numbers count from 0 here: port 1 is slot 0 in calls and
// replies.
class DebugSerial : public ServedMachine {
protected:
    void SetUp() override
    {
        // The base comes first because the lines below need its test folder and its guest memory.
        ServedMachine::SetUp();
        // Card 1 in port 1, no card in port 2.
        const std::string cards = (dir_.path() / "cards").string();
        // Each pair is a path and a present flag. With a null path the image gets its default name
        // in the cards folder, card1.mcd for slot 0, as mc_status reports later.
        MemcardConfig config{{{nullptr, 1}, {nullptr, 0}}};
        memcard_init_slots(cards.c_str(), &config);
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 0);
        // Digital mode with both sticks centred, which makes the pad answer with ID 0x41 and a
        // five-byte poll.
        sio_set_pad_analog(0, 0, 0x80, 0x80, 0x80, 0x80);
        sio_set_pad_state_slot(0, kButtons);
        // Adds the serial bit and keeps the other mask bits. The hand-off test later expects to
        // see this mask as 0x080.
        psx_write_word(kIMask, psx_read_word(kIMask) | SIO_IRQ_BIT);
    }
    void TearDown() override
    {
        // A written sector can still be waiting in memory, so the cards are flushed before the
        // base takes the machine down.
        memcard_flush_all();
        ServedMachine::TearDown();
    }

    // Selects a port and starts a transaction. The control value is kept in ctrl_ because
    // exchange() must write it again with the acknowledge bit added and the select line still
    // held.
    void select(u32 port)
    {
        ctrl_ = SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE | (port << SIO_CTRL_PORT_SHIFT);
        psx_write_half(SIO_REG_CTRL, u16(ctrl_));
    }
    // Dropping the select line ends the transaction for the device on the port.
    void deselect() { psx_write_half(SIO_REG_CTRL, 0); }
    // One byte as a guest driver exchanges it: write, wait for interrupt 7 (acknowledging it
    // at the controller and the port) or give up, read the answer.
    u8 exchange(u8 byte)
    {
        psx_write_byte(SIO_REG_DATA, byte);
        // Guest time moves only through the advance call, so the wait needs it to make progress.
        // It gives up after 150 steps of 10 cycles, which is the normal path for a byte the device
        // does not acknowledge, such as the last of a pad poll.
        for (int waited = 0; waited < 1500 && !(psx_read_word(kIStat) & SIO_IRQ_BIT); waited += 10)
            psx_advance_cycles(10);
        if (psx_read_word(kIStat) & SIO_IRQ_BIT) {
            // Status bits are cleared by writing 0 and kept by writing 1, so this drops the serial
            // interrupt and leaves other pending ones alone.
            psx_write_word(kIStat, ~SIO_IRQ_BIT);
            // Writing the acknowledge bit alone would also drop the select line and cut the
            // transaction short.
            psx_write_half(SIO_REG_CTRL, u16(ctrl_ | SIO_CTRL_ACKNOWLEDGE));
        }
        const u8 rx = u8(psx_read_byte(SIO_REG_DATA));
        psx_advance_cycles(42);
        return rx;
    }
    // Exchanges the bytes in order and returns one answer per byte. With end set to false the port
    // stays selected and the transaction open, and the caller must deselect later.
    std::vector<u8> transact(u32 port, const std::vector<u8>& bytes, bool end = true)
    {
        select(port);
        std::vector<u8> rx;
        for (u8 b : bytes)
            rx.push_back(exchange(b));
        if (end)
            deselect();
        return rx;
    }
    // The digital pad's poll: 01 42 00 00 00.
    std::vector<u8> poll_pad() { return transact(0, {0x01, 0x42, 0x00, 0x00, 0x00}); }
    // A sector write to the card in port 1 with a good checksum.
    void write_sector()
    {
        const std::vector<u8> data = sector_data();
        // Card address, write command, two zeros during which the card identifies itself, then the
        // sector number with its high byte first.
        std::vector<u8> bytes = {0x81, 0x57, 0x00, 0x00, u8(kSector >> 8), u8(kSector)};
        // The checksum is the XOR of both sector bytes and all 128 data bytes; the card compares
        // it with its own before accepting the write.
        u8 sum = u8(kSector >> 8) ^ u8(kSector);
        for (u8 d : data) {
            bytes.push_back(d);
            sum ^= d;
        }
        bytes.push_back(sum);
        // Three more bytes clock out the card's two acknowledge bytes and its end status. With 6
        // header bytes, 128 of data and 1 checksum that makes the 138 bytes checked in the
        // transaction test.
        bytes.insert(bytes.end(), {0x00, 0x00, 0x00});
        transact(0, bytes);
    }

    // Valid between select() and the end of the transaction; deselect() does not reset it.
    u32 ctrl_ = 0;
};

TEST_F(DebugSerial, APadPollInTheRegistersTheByteTraceAndTheInterruptRing)
{
    // The trace stamps each byte with this address, which lets the test find its own five records;
    // it is put back to 0 after the poll.
    g_debug_current_func_addr = 0x80012340;  // the guest's pad driver
    // An idle byte while the pad is addressed, the digital pad's ID, 0x5A, then the buttons with
    // the low byte first.
    ASSERT_EQ(poll_pad(), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xF7, 0xBF}));
    g_debug_current_func_addr = 0;
    // Taken once after the poll as the reference for the sequence numbers below; the newest record
    // carries this number.
    const u32 total = sio_get_trace(nullptr, nullptr);

    const std::string state = ask("sio_state");
    EXPECT_EQ(member(state, "pad_buttons"), "\"0xBFF7\"") << state;
    EXPECT_EQ(member(state, "sio_rx"), "\"0xBF\"") << "the last byte the pad sent: " << state;
    EXPECT_EQ(member(state, "sio_ctrl"), "\"0x0000\"") << "deselected: " << state;
    EXPECT_EQ(member(state, "tx_writes"), std::to_string(sio_get_tx_writes())) << state;
    // The last byte was sent with 0x1013 in the control register: 0x1003 from select() plus the
    // acknowledge bit 0x10 left by the exchange before it.
    EXPECT_TRUE(std::regex_search(state, std::regex(R"(^\{"id":1,"ok":true,"sio_stat":"0x[0-9A-F]{4}",.*"last_ctrl_on_tx":"0x1013"\}\n$)")))
        << state;

    const std::string trace = ask("sio_trace", ",\"count\":5");
    EXPECT_EQ(member(trace, "total"), std::to_string(total)) << trace;
    EXPECT_EQ(member(trace, "count"), "5") << trace;
    // Five records ending at total start at total - 4, the first byte of the poll.
    EXPECT_TRUE(contains(trace, "{\"seq\":" + std::to_string(total - 4) + ",\"tx\":\"0x01\",\"rx\":\"0xFF\",")) << trace;
    size_t at = 0;
    // Each search starts where the last one matched, so the pairs must appear in this order.
    // Neighbouring pairs differ, so one record cannot satisfy two of them.
    for (const char* pair : {"\"tx\":\"0x01\",\"rx\":\"0xFF\"", "\"tx\":\"0x42\",\"rx\":\"0x41\"",
                             "\"tx\":\"0x00\",\"rx\":\"0x5A\"", "\"tx\":\"0x00\",\"rx\":\"0xF7\"",
                             "\"tx\":\"0x00\",\"rx\":\"0xBF\""}) {
        const size_t found = trace.find(pair, at);
        EXPECT_NE(found, std::string::npos) << "oldest first: " << pair << " in " << trace;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(count_of(trace, "\"func\":\"0x80012340\""), 5) << trace;
    EXPECT_TRUE(std::regex_search(trace, std::regex(R"("ctrl":"0x[0-9A-F]{4}","func":"0x[0-9A-F]{8}","abort":\d+,"irq_cd":\d+,"in_exc":\d+,"ctr":\d+,"sr":"0x[0-9A-F]{8}","slot0":\d+,"slot1":\d+\})")))
        << trace;
    EXPECT_TRUE(ends_with_empty_line(trace)) << trace;
    const std::string newest = ask("sio_trace", ",\"count\":0");
    EXPECT_EQ(member(newest, "count"), "1") << "count 0 lists the newest record: " << newest;
    EXPECT_TRUE(contains(newest, "{\"seq\":" + std::to_string(total) + ",\"tx\":\"0x00\",\"rx\":\"0xBF\"")) << newest;

    // Seqs total-2 .. total: the newest record carries the total.
    const std::string window = ask("sio_trace_window", ",\"seq\":" + std::to_string(total - 1) + ",\"before\":1,\"after\":9");
    EXPECT_EQ(member(window, "emitted"), "3") << window;
    EXPECT_TRUE(contains(window, "\"seq\":" + std::to_string(total) + ",\"tx\"")) << window;
    EXPECT_TRUE(ends_with_empty_line(window)) << window;
    // The window asks for total - 2 to beyond total + 10, and the part that exists is three
    // records.
    const std::string beyond = ask("sio_trace_window", ",\"seq\":" + std::to_string(total + 10) + ",\"before\":12");
    EXPECT_EQ(member(beyond, "emitted"), "3") << "from seq - before up to the newest: " << beyond;
    // A negative after does not empty the window: the record asked for is still returned.
    EXPECT_EQ(member(ask("sio_trace_window", ",\"seq\":" + std::to_string(total - 4) + ",\"before\":0,\"after\":-1"),
                     "emitted"),
              "1");

    // The pad acknowledges the first four bytes, not its last.
    const std::string irqs = ask("sio_irq_dump", ",\"count\":4,\"src\":2");
    EXPECT_EQ(member(irqs, "shown"), "4") << irqs;
    EXPECT_EQ(member(irqs, "src_filter"), "2") << irqs;
    EXPECT_EQ(member(irqs, "emitted"), "4") << irqs;
    EXPECT_EQ(count_of(irqs, "\"src\":\"pad\""), 4) << irqs;
    EXPECT_TRUE(std::regex_search(irqs, std::regex(R"(\{"seq":\d+,"src":"pad","slot":0,"delay":\d+,"byte_seq":\d+,"mc_state":\d+,"active_device":\d+,"ctrl":"0x[0-9A-F]{4}","func":"0x[0-9A-F]{8}","counter_7514":\d+,"i_stat_before":"0x[0-9A-F]{8}","i_stat_after":"0x[0-9A-F]{8}"\})")))
        << irqs;
    EXPECT_EQ(member(ask("sio_irq_dump", ",\"count\":4,\"src\":1"), "emitted"), "0") << "no card interrupt among them";
    const std::string last_irq = ask("sio_irq_dump", ",\"count\":1");
    // The sequence number of the byte that raised the newest interrupt ties this ring to the byte
    // trace; a window of zero width around it must find that one interrupt.
    const std::string byte_seq = member(last_irq, "byte_seq");
    const std::string win = ask("sio_irq_window", ",\"byte_seq\":" + byte_seq + ",\"before\":0,\"after\":0,\"src\":2");
    EXPECT_EQ(member(win, "emitted"), "1") << win;
    EXPECT_TRUE(contains(win, "\"byte_seq\":" + byte_seq + ",\"src_filter\":2,\"entries\":[")) << win;
    EXPECT_TRUE(ends_with_empty_line(win)) << win;
}

TEST_F(DebugSerial, PacingAuditAndThePadsAsThePortSeesThem)
{
    sio_set_pad_analog(1, 1, 0x10, 0x20, 0x30, 0x40);
    sio_set_pad_connected(1, 1);
    poll_pad();
    const std::string pace = ask("pace_state");
    // After a finished poll the active and buffered flags must be zero, as must both cross-device
    // counters. Counters that depend on earlier traffic are left open.
    EXPECT_TRUE(std::regex_search(pace, std::regex(R"(^\{"id":1,"ok":true,"sio_model":"cycle_paced","sio_quantum_cycles":64,"timing_active":0,"shift_active":0,"shift_remaining":\d+,"tx_buffered":0,"ack_active":0,"ack_remaining":\d+,"bus_owner":"[a-z]+","bus_byte_index":\d+,"tx_writes_buffered":\d+,"tx_writes_dropped_busy":\d+,"tx_writes_dropped_cross_device":0,"tx_buffer_promoted":\d+,"tx_buffer_promoted_during_card":\d+,"pad_byte_processed_in_card_data":\d+,"cross_device_pad_during_card":0\}\n$)")))
        << pace;

    // The audit is kept by the synchronous pad mode; its records as that mode writes them.
    u32 before[21] = {};
    sio_get_card_arm_audit(before);
    // The first pad record is armed and the second is not, so armed and no_ack each rise by one.
    // Both control values have the acknowledge interrupt enabled (0x1000), so no_ackirqen stays as
    // it was.
    sio_card_arm_audit_record(SIO_AUDIT_PAD, 0x1003, 0x0005, 0x0087, 1, 9);
    sio_card_arm_audit_record(SIO_AUDIT_PAD, 0x1001, 0x0005, 0x0005, 0, 9);
    // The reported countdown is the one from the card record, 33, not the pads' 9.
    sio_card_arm_audit_record(SIO_AUDIT_CARD, 0x3003, 0x0007, 0x0085, 0, 33);
    const std::string audit = ask("sio_arm_audit");
    EXPECT_TRUE(std::regex_search(audit, std::regex(R"(^\{"id":1,"ok":true,"countdown_after_last_card":33,"by_device":\{\n"card":\{"tx_total":\d+,"armed":\d+,"no_ack":\d+,"no_ackirqen":\d+,"ctrl_last":"0x3003","stat_pre_last":"0x0007","stat_post_last":"0x0085"\}\n,\n"pad":\{[^}]*\}\n,\n"none":\{[^}]*\}\n\}\}\n\n$)")))
        << audit;
    char pad[200];
    // The last values come from the second pad record: 0x1001 and 0x0005 twice.
    std::snprintf(pad, sizeof pad,
                  "\"pad\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,\"ctrl_last\":\"0x1001\","
                  "\"stat_pre_last\":\"0x0005\",\"stat_post_last\":\"0x0005\"}",
                  before[7] + 2, before[8] + 1, before[9] + 1, before[10]);
    EXPECT_TRUE(contains(audit, pad)) << pad << " in " << audit;
    EXPECT_TRUE(contains(audit, "\"card\":{\"tx_total\":" + std::to_string(before[0] + 1) + ",")) << audit;

    // The override is reported apart from the pads: slot 0 still shows the 0xBFF7 from SetUp.
    // 0xFFFE appears as 65534, and axes not named in the request take the centre value 128.
    ASSERT_TRUE(contains(ask("set_input", ",\"buttons\":\"0xFFFE\",\"lx\":7"), "\"ok\":true"));
    const std::string pads = ask("pad_status");
    EXPECT_TRUE(contains(pads, "{\"id\":1,\"ok\":true,\"pad\":\"0xBFF7\",\"slot0\":{\"buttons\":\"0xBFF7\",\"connected\":true,"
                               "\"analog\":false,\"sticks\":[128,128,128,128]},"))
        << pads;
    EXPECT_TRUE(contains(pads, "\"slot1\":{\"buttons\":\"0xFFFF\",\"connected\":true,\"analog\":true,\"sticks\":[16,32,48,64]}"))
        << pads;
    EXPECT_TRUE(contains(pads, "\"override\":65534,\"override_frames\":0,\"override_axes\":[7,128,128,128],"
                               "\"override_axes_valid\":true}\n\n"))
        << pads;
    // With no override the buttons read -1, which no 16-bit button value can equal, and the axes
    // go back to centre.
    ask("clear_input");
    EXPECT_TRUE(contains(ask("pad_status"), "\"override\":-1,\"override_frames\":0,\"override_axes\":[128,128,128,128],"
                                            "\"override_axes_valid\":false}"));
}

TEST_F(DebugSerial, ACardWriteAsTransactionSlotsAndImageBytes)
{
    write_sector();
    const std::string txns = ask("card_txn_dump", ",\"count\":1");
    EXPECT_EQ(member(txns, "count"), "1") << txns;
    EXPECT_EQ(member(txns, "open"), "false") << txns;
    EXPECT_EQ(member(txns, "emitted"), "1") << txns;
    // The slot is 0 for port 1, and the success reason means the card took the checksum and
    // finished the write.
    EXPECT_TRUE(std::regex_search(txns, std::regex(R"(\{"txn_seq":\d+,"slot":0,"cmd":"0x57","sector":"0x003F","bytes":138,"acks":\d+,"start_byte_seq":\d+,"end_byte_seq":\d+,"start_func":"0x[0-9A-F]{8}","end_func":"0x[0-9A-F]{8}","end_reason":"success","terminal_state":\d+,"live":false,"tx":\[)")))
        << txns;
    EXPECT_TRUE(contains(txns, "\"0x81\",\"0x57\",\"0x00\",\"0x00\",\"0x00\",\"0x3F\",\"0x21\",\"0x26\"")) << txns;
    EXPECT_TRUE(ends_with_empty_line(txns)) << txns;
    // The slot filter is applied to the listing, so asking for the second port hides this write.
    EXPECT_EQ(member(ask("card_txn_dump", ",\"count\":1,\"slot\":1"), "emitted"), "0") << "the write was in port 1";

    // An open transaction is listed after the closed ones, live.
    transact(0, {0x81, 0x52, 0x00, 0x00}, false);
    // The count limits the closed transactions alone: one closed write and the open read make two
    // emitted.
    const std::string open = ask("card_txn_dump", ",\"count\":1");
    EXPECT_EQ(member(open, "open"), "true") << open;
    EXPECT_EQ(member(open, "emitted"), "2") << open;
    EXPECT_TRUE(contains(open, "\"cmd\":\"0x52\"")) << open;
    EXPECT_EQ(count_of(open, "\"live\":true"), 1) << open;
    // Ends the read left open above, so that it does not stay pending during the remaining
    // queries.
    deselect();

    const std::string state = ask("sio_state");
    EXPECT_EQ(member(state, "mc_cmds"), std::to_string(sio_get_mc_cmd_count())) << state;
    EXPECT_NE(member(state, "mc_cmds"), "0") << state;
    EXPECT_NE(member(state, "mc_max_state"), "0") << state;

    const std::string slots = ask("mc_status");
    // Dirty is true because the new sector has not been flushed to the file yet. The empty slot's
    // path and magic are left open, while its flags must be false.
    EXPECT_TRUE(std::regex_search(slots, std::regex(R"(^\{"id":1,"ok":true,"slot0":\{"present":true,"dirty":true,"path":"[^"]*/cards/card1\.mcd","magic":"MC","magic_hex":"4D43"\},"slot1":\{"present":false,"dirty":false,"path":"[^"]*","magic":"[^"]*","magic_hex":"[0-9A-F]{4}"\}\}\n$)")))
        << slots;

    // The offset is 63 * 128 = 8064, and the four bytes are the first of sector_data(), printed as
    // lower-case hex.
    const std::string bytes = ask("card_buffer_dump", ",\"offset\":" + std::to_string(kSector * 128) + ",\"len\":4");
    EXPECT_EQ(bytes, "{\"id\":1,\"ok\":true,\"slot\":0,\"offset\":8064,\"len\":4,\"hex\":\"21262b30\"}\n");
    // The image holds 1024 * 128 = 131072 bytes, so two remain from 131070 and the large length is
    // reduced to 2.
    const std::string tail = ask("card_buffer_dump", ",\"offset\":131070,\"len\":300000");
    EXPECT_EQ(member(tail, "len"), "2") << "cut at the end of the image: " << tail;
    // Without fields the command reads 256 bytes from the start of slot 0. The five characters
    // compared are the opening quote and the two magic bytes.
    const std::string head = ask("card_buffer_dump");
    EXPECT_EQ(member(head, "len"), "256") << head;
    EXPECT_EQ(member(head, "hex").substr(0, 5), "\"4d43") << head;
}

TEST_F(DebugSerial, ACardImageWhoseMagicIsNotText)
{
    // The image is blank except for two awkward bytes: a control character and a quote, which
    // would break the JSON if copied as they are.
    std::vector<u8> image(MEMCARD_BYTES, 0);
    image[0] = 0x07;
    image[1] = '"';
    ASSERT_EQ(memcard_import_raw(0, image.data()), 0);
    const std::string slots = ask("mc_status");
    // The control byte becomes a question mark and the quote is escaped, while magic_hex keeps the
    // real values. The whole text is searched because member() would stop at the escaped quote.
    EXPECT_TRUE(contains(slots, "\"magic\":\"?\\\"\",\"magic_hex\":\"0722\"")) << slots;
}

TEST_F(DebugSerial, CardHandOffEventsAfterAnAbortedRead)
{
    // Count 0 really returns nothing here, unlike sio_trace, where it is raised to one.
    const std::string none = ask("card_handoff", ",\"count\":0");
    EXPECT_TRUE(std::regex_search(none, std::regex(R"(^\{"id":1,"ok":true,"armed":\d,"total":\d+,"count":0,"entries":\[\n\]\}\n\n$)")))
        << none;
    // 81 52 00 and then the end of the transaction: a read cut off after its command.
    transact(0, {0x81, 0x52, 0x00});
    const std::string events = ask("card_handoff", ",\"count\":7");
    EXPECT_EQ(member(events, "armed"), "1") << events;
    EXPECT_NE(member(events, "total"), "0") << events;
    EXPECT_TRUE(contains(events, "\"kind\":\"probe_abort\",\"byte\":\"0x52\"")) << events;
    EXPECT_EQ(member(events, "count"), "7") << events;
    EXPECT_EQ(count_of(events, "{\"kind\":"), 7) << "the events of the transaction: " << events;
    // The mask 0x080 is the serial bit opened in SetUp. Searching from the end finds the latest of
    // each byte, so older events with the same bytes do not decide the order.
    EXPECT_LT(events.rfind("\"kind\":\"tx\",\"byte\":\"0x81\",\"imask\":\"0x080\""),
              events.rfind("\"kind\":\"tx\",\"byte\":\"0x52\""))
        << "oldest first: " << events;
    // The abort must follow the command byte, since it is the end of the transaction that cuts the
    // read off.
    EXPECT_LT(events.find("\"kind\":\"tx\",\"byte\":\"0x52\""), events.find("\"kind\":\"probe_abort\"")) << events;
    EXPECT_TRUE(std::regex_search(events, std::regex(R"(\{"kind":"[a-z_0-9?]+","byte":"0x[0-9A-F]{2}","imask":"0x[0-9A-F]{3}","pc":"0x[0-9A-F]{8}","func":"0x[0-9A-F]{8}","a6c10":"0x[0-9A-F]{8}","b4e30":"0x[0-9A-F]{8}","b4e38":"0x[0-9A-F]{8}","cyc":\d+\})")))
        << events;
}

TEST_F(DebugSerial, RecordsTheModelDoesNotKeepAnswerEmpty)
{
    EXPECT_EQ(ask("sio_burst_stats"),
              "{\"id\":1,\"ok\":true,\"calls\":0,\"iters_total\":0,\"iter_max\":0,\"break_idle\":0,\"break_mode_clear\":0,"
              "\"break_capped\":0,\"fires_in_burst\":0,\"last_iters\":0,\"last_break_reason\":\"n/a\"}\n\n");
    EXPECT_EQ(ask("sio_pc_trace", ",\"count\":5,\"addr_lo\":\"0x80010000\""),
              "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n\n");
    EXPECT_EQ(ask("sio_pc_window", ",\"byte_seq\":12"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":12,\"entries\":[\n],\"emitted\":0}\n\n");
    // The reply shows the count after limiting, 70000 becoming 65536, even though there is nothing
    // to list.
    EXPECT_EQ(ask("card_trace_dump", ",\"count\":70000"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"count\":65536,\"filtered\":0,\"entries\":[]}\n\n");
    // Giving an address bound sets filtered to 1; the request above gave none and got 0.
    EXPECT_EQ(member(ask("card_trace_dump", ",\"addr_hi\":\"0x801FFFFF\""), "filtered"), "1");
}

TEST_F(DebugSerial, TheServersControlRegisterTrace)
{
    // An append feeds a ring that outlives the test, so it is emptied first; the sequence numbers
    // 0, 1 and 2 expected below depend on it.
    ASSERT_EQ(ask("sio_ctrl_reg_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("sio_ctrl_reg_trace"), "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n\n");
    for (u32 i = 0; i < 3; ++i) {
        // Zeroed first, so the fields not set here print as zeros in the exact match below. The
        // records get values 0x1003 to 0x1005 and byte numbers 100, 110 and 120.
        SioCtrlRegRecord r{};
        r.value = 0x1003 + i;
        r.byte_seq = 100 + 10 * i;
        r.width = 2;
        debug_sio_ctrl_reg_append(r);
    }
    const std::string two = ask("sio_ctrl_reg_trace", ",\"count\":2");
    EXPECT_EQ(count_of(two, "{\"seq\":"), 2) << two;
    EXPECT_LT(two.find("\"value\":\"0x00001004\""), two.find("\"value\":\"0x00001005\"")) << "newest two, oldest first: " << two;
    EXPECT_TRUE(std::regex_search(two, std::regex(R"(\{"seq":1,"pc":"0x00000000","func":"0x00000000","value":"0x00001004","byte_seq":110,"cpu_pc":"0x00000000","ra":.*"imask":"0x00000000","width":2,"in_exc":0,"ctr":0\})")))
        << two;
    // A negative count lists nothing instead of falling back to a default.
    EXPECT_EQ(count_of(ask("sio_ctrl_reg_trace", ",\"count\":-5"), "{\"seq\":"), 0);
    // The window covers 110 to 120 with both ends included, so the record at 100 stays out and two
    // remain.
    const std::string window = ask("sio_ctrl_reg_window", ",\"byte_seq\":115,\"before\":5,\"after\":5");
    EXPECT_TRUE(contains(window, "\"total\":3,\"available\":3,\"byte_seq\":115,\"entries\":[")) << window;
    EXPECT_EQ(member(window, "emitted"), "2") << "byte_seq 110 and 120: " << window;
    ASSERT_EQ(ask("sio_ctrl_reg_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(member(ask("sio_ctrl_reg_trace"), "total"), "0");
}

TEST_F(DebugSerial, TheServersCardManagerTrace)
{
    ASSERT_EQ(ask("card_mgr_clear"), "{\"id\":1,\"ok\":true}\n");
    // An empty ring must answer cleanly even when the request asks for entries before number 3.
    EXPECT_EQ(ask("card_mgr_trace", ",\"newest\":1,\"before\":3"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[]}\n");
    for (u32 i = 0; i < 5; ++i) {
        CardMgrRecord r{};
        r.src = i;
        // The last word is printed as the last field, s756c, so the value 0xA4 at the end of
        // record 4 shows that the words and their names line up.
        r.words[kCardMgrWords - 1] = 0xA0 + i;
        debug_card_mgr_append(r);
    }
    const std::string all = ask("card_mgr_trace");
    EXPECT_EQ(count_of(all, "{\"seq\":"), 5) << all;
    EXPECT_TRUE(contains(all, "{\"seq\":0,\"src\":0,\"rep\":0,\"frame\":0,\"func\":\"0x00000000\",")) << all;
    // The reply ends right after record 4, so the default order is oldest first.
    EXPECT_TRUE(contains(all, ",\"s7568\":\"0x00000000\",\"s756c\":\"0x000000A4\"}]}\n")) << all;
    // Before 3, newest first, two of them: 2 then 1.
    const std::string back = ask("card_mgr_trace", ",\"count\":2,\"newest\":1,\"before\":3");
    EXPECT_EQ(count_of(back, "{\"seq\":"), 2) << back;
    EXPECT_LT(back.find("{\"seq\":2,"), back.find(",{\"seq\":1,")) << back;
    // The same pair is chosen as in the request above, the two nearest below 3, and just the order
    // changes: 1 and then 2, not 0 and 1.
    const std::string forward = ask("card_mgr_trace", ",\"count\":2,\"before\":3");
    EXPECT_LT(forward.find("{\"seq\":1,"), forward.find(",{\"seq\":2,")) << forward;
    ASSERT_EQ(ask("card_mgr_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(member(ask("card_mgr_trace"), "total"), "0");
}

TEST_F(DebugSerial, RefusedRequests)
{
    struct Case {
        const char* cmd;
        const char* fields;
        const char* error;
    };
    // Negative sequence numbers count as missing. Several rows have more than one bad field and
    // fix the order of the checks: slot, then offset, then length. Offset 131072, the exact end of
    // the image, passes the offset check but leaves nothing to read, and an absent card gives the
    // same answer.
    const Case cases[] = {
        {"sio_trace_window", "", "missing seq"},
        {"sio_trace_window", ",\"seq\":-1", "missing seq"},
        {"sio_irq_window", "", "missing byte_seq"},
        {"sio_pc_window", ",\"byte_seq\":-3", "missing byte_seq"},
        {"sio_ctrl_reg_window", "", "missing byte_seq"},
        {"card_buffer_dump", ",\"slot\":2", "bad slot"},
        {"card_buffer_dump", ",\"slot\":-1", "bad slot"},
        {"card_buffer_dump", ",\"slot\":2,\"offset\":-1,\"len\":0", "bad slot"},
        {"card_buffer_dump", ",\"offset\":131073", "bad offset"},
        {"card_buffer_dump", ",\"offset\":-1", "bad offset"},
        {"card_buffer_dump", ",\"offset\":131073,\"len\":0", "bad offset"},
        {"card_buffer_dump", ",\"len\":0", "bad len"},
        {"card_buffer_dump", ",\"len\":-4", "bad len"},
        {"card_buffer_dump", ",\"offset\":131072", "slot empty or read failed"},
        {"card_buffer_dump", ",\"slot\":1", "slot empty or read failed"},
    };
    // The third argument is the request id, and 4 in place of the usual 1 shows that a refusal
    // echoes it.
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.cmd, c.fields, 4), std::string("{\"id\":4,\"ok\":false,\"error\":\"") + c.error + "\"}\n")
            << c.cmd << c.fields;
}

// ---- Event control blocks ----

using DebugEvcb = ServedMachine;

void put_guest_word(u32 address, u32 value)
{
    psx_write_word(address, value);
}

TEST_F(DebugEvcb, TheWalkRingIsEmptyInARun)
{
    EXPECT_EQ(ask("evcb_walk_stats"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"entry_count\":0,\"exit_count\":0,\"unwound_count\":0,"
              "\"pending_active\":0,\"ring_cap\":4096,\"max_entries\":32}\n\n");
    // No walk has been recorded, so the list is empty while the reply keeps its full form.
    EXPECT_EQ(ask("evcb_walk_dump", ",\"count\":0"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"entry_count\":0,\"exit_count\":0,\"shown\":0,\"snapshots\":[\n]}\n\n");
}

TEST_F(DebugEvcb, ASnapshotOfTheTableInGuestRam)
{
    constexpr u32 kTable = 0x80009000;
    // The kernel keeps the table's address at 0x120 and its size in bytes at 0x124; the snapshot
    // finds the blocks through these two words.
    put_guest_word(0x120, kTable);
    for (u32 i = 0; i < 4; ++i) {
        // A block is 28 bytes, seven words, of which the first five are filled in. Index-dependent
        // values let block 2 be recognised: class 0xF0000012, spec 0x0100 << 2 = 0x0400, handler
        // 0x80020002.
        const u32 at = kTable + 28 * i;
        put_guest_word(at + 0, 0xF0000010 + i);  // class
        put_guest_word(at + 4, 0x2000);          // status
        put_guest_word(at + 8, 0x0100 << i);     // spec
        put_guest_word(at + 12, 0x1000);         // mode
        put_guest_word(at + 16, 0x80020000 + i); // handler
    }
    put_guest_word(0x7514, 77);
    // Written as a single byte, but the reply prints it with eight digits as 0x0000005A.
    psx_write_byte(0x755A, 0x5A);
    put_guest_word(0x75C0, 0xC0C0);
    // Registers 4, 5 and 2 are a0, a1 and v0, the names the snapshot gives them.
    ctx->gpr[4] = 0x11111111;
    ctx->gpr[5] = 0x22222222;
    ctx->gpr[2] = 0x33333333;
    s_frame_count = 41;

    struct Size {
        u32 bytes;
        int entries;
    };
    // Entries are whole blocks, at most 32: 27 bytes hold none, 100 / 28 gives 3 with 16 left
    // over, 923 / 28 gives 32, and 1000 / 28 would give 35 and is cut to 32.
    for (const Size s : {Size{0, 0}, Size{27, 0}, Size{100, 3}, Size{923, 32}, Size{1000, 32}}) {
        put_guest_word(0x124, s.bytes);
        const std::string reply = ask("evcb_snapshot");
        EXPECT_EQ(member(reply, "entry_count"), std::to_string(s.entries)) << s.bytes << ": " << reply;
        EXPECT_EQ(count_of(reply, "{\"i\":"), s.entries) << s.bytes;
        EXPECT_TRUE(ends_with_empty_line(reply)) << reply;
    }
    // The loop left the size at 1000, so it is set back to three blocks for the exact comparison
    // and for the edge case after it.
    put_guest_word(0x124, 100);
    const std::string three = ask("evcb_snapshot");
    // Both sequence numbers are the largest 64-bit value, which is no position in the walk ring:
    // the snapshot is taken on request from current memory and registers.
    EXPECT_TRUE(contains(three, "{\"id\":1,\"ok\":true,\"snapshot\":\n{\"seq\":18446744073709551615,\"fn_entry_seq\":18446744073709551615,"
                                "\"tag\":\"entry\",\"evcb_base\":\"0x80009000\",\"evcb_total_bytes\":100,\"entry_count\":3,"
                                "\"a0\":\"0x11111111\",\"a1\":\"0x22222222\",\"v0\":\"0x33333333\",\"counter_7514\":77,"
                                "\"flag_755A\":\"0x0000005A\",\"flag_75C0\":\"0x0000C0C0\",\"frame\":41,\"entries\":["))
        << three;
    EXPECT_TRUE(contains(three, "{\"i\":2,\"class\":\"0xF0000012\",\"status\":\"0x00002000\",\"spec\":\"0x00000400\","
                                "\"mode\":\"0x00001000\",\"fhandler\":\"0x80020002\"}\n]}\n}\n\n"))
        << three;

    // A table that runs past the end of RAM: the blocks beyond it read as zeros.
    put_guest_word(0x120, 0x801FFFD0);
    // RAM ends at 0x80200000, 48 bytes further on. Block 0 fits, block 1 starts at 28 and crosses
    // the end, and block 2 starts at 56, wholly outside. The count still follows the size word, so
    // three entries are listed.
    put_guest_word(0x801FFFD0, 0xABCD);
    const std::string edge = ask("evcb_snapshot");
    EXPECT_EQ(member(edge, "entry_count"), "3") << edge;
    EXPECT_TRUE(contains(edge, "{\"i\":0,\"class\":\"0x0000ABCD\"")) << edge;
    EXPECT_TRUE(contains(edge, "{\"i\":2,\"class\":\"0x00000000\",\"status\":\"0x00000000\"")) << edge;
    // The frame counter is a global, so it is put back for the tests that follow.
    s_frame_count = 0;

    // Without a processor state there are no registers to report, so the command refuses. The
    // pointer is restored straight afterwards, leaving the server as the fixture set it up.
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(ask("evcb_snapshot"), "{\"id\":1,\"ok\":false,\"error\":\"no cpu ptr\"}\n");
    debug_server_set_cpu(ctx);
}

} // namespace
