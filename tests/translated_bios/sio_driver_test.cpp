// The kernel's serial-port-0 driver. The controller side against the serial port model: the exchange on one port
// with a digital pad, an analog pad and an empty port (buffer bytes, bytes on the line,
// output buffers), the button word rebuilt from the buffers (the byte swap, ID 0x23's stick
// bits, refused answers), the kernel calls that set the driver up, start and stop it, the
// vertical-blank routine (button word following the host pad at every run, its acknowledge,
// the card part's port switch, request start and timeout), the port reset's register order
// and the exchange's failure exit. The card side: the driver's set-up, start and stop, the
// card node's check, the data-phase hook (bytes moved, the return from the exception) and
// the card interrupt step around a step function double. The kernel routines the driver calls that are not
// translated here (queue insert and remove, the acknowledge table, the byte fill, event
// delivery and take-back, the A0 trampoline, the card interrupt step) are doubles that do
// what the kernel does to guest memory and record their calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/sio_driver_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::sio;

// t1 carries the function number when code calls through the A0 trampoline.
constexpr u32 kV0 = 2, kV1 = 3, kT1 = 9;
constexpr u32 kQueueArray = 0x7000;  // the kernel word 0x100 points here in these tests
constexpr u32 kButtonWord = 0x80100000;
constexpr u32 kOutBuffer0 = 0x80101000;

// Queue entries are 8 bytes apart and the first word of an entry is its head, so queue 2 starts at
// 0x7010.
u32 queue_head(const BiosMachine& m, u32 queue) { return m.word(kQueueArray + 8 * queue); }

// The nodes of a queue from its head.
std::vector<u32> queue_nodes(const BiosMachine& m, u32 queue)
{
    std::vector<u32> nodes;
    // A node's first word links to the next. The limit of 8 ends the walk when a node was linked
    // into a circle, as a double insert would do.
    for (u32 n = queue_head(m, queue); n != 0 && nodes.size() < 8; n = m.word(n))
        nodes.push_back(n);
    return nodes;
}

// The machine, the kernel doubles and their records in one object. Some doubles capture `this`, so
// a Rig has to stay where it was built. Cases that need empty logs build a new one per loop pass.
struct Rig {
    BiosMachine m;
    std::vector<u32> a0_calls;                     // t1 of every A0 trampoline call
    std::vector<std::pair<u32, u32>> undelivered;  // (class, spec)
    std::vector<std::pair<u32, u32>> delivered;
    std::vector<std::string> order;                // take-backs and deliveries in order

    // With false, the card interrupt handler isn't replaced and its own code runs; the step tests
    // and the card transfers need that. With true, a double that just returns shows whether and
    // how it was entered.
    explicit Rig(bool card_step_double = true)
    {
        m.copy_kernel_image();
        m.put_word(0x100, kQueueArray);
        // Clears eight words, the entries of queues 0 to 3, so all four start empty.
        for (u32 i = 0; i < 32; i += 4)
            m.put_word(kQueueArray + i, 0);
        // Starts at 1 so that a driver start, which leaves 0 here, and a stop, which puts 1 back,
        // can both be seen.
        m.put_word(kKernelVblankAck, 1);
        // The queue routines of the kernel, as they change guest memory.
        m.stand_in(kQueueInsert, Double{Double::Then::Return, true, 0, [](CPUState* c) {
                       BiosMachine& b = *BiosMachine::current();
                       const u32 entry = b.word(0x100) + 8 * c->gpr[4];
                       // The node takes over the old head before the head is changed; the other
                       // way round it would link to itself. Nothing looks for a duplicate, so a
                       // driver that inserts twice without removing first would be caught by
                       // queue_nodes.
                       b.put_word(c->gpr[5], b.word(entry));
                       b.put_word(entry, c->gpr[5]);
                   }});
        m.stand_in(kQueueRemove, Double{Double::Then::Return, false, 0, [](CPUState* c) {
                       BiosMachine& b = *BiosMachine::current();
                       const u32 entry = b.word(0x100) + 8 * c->gpr[4];
                       const u32 node = c->gpr[5];
                       c->gpr[2] = 0;
                       // `at` is the address of a link, not of a node, and the entry itself is the
                       // first link. Removing the head therefore needs no case of its own. v0 is
                       // the node when found and stays 0 when it isn't queued.
                       for (u32 at = entry; b.word(at) != 0; at = b.word(at)) {
                           if (b.word(at) == node) {
                               b.put_word(at, b.word(node));
                               c->gpr[2] = node;
                               return;
                           }
                       }
                   }});
        m.stand_in(kAckTableSwap, Double{Double::Then::Return, false, 0, [](CPUState* c) {
                       BiosMachine& b = *BiosMachine::current();
                       // One word per table index: a0 = 3 swaps the word at 0x6508. The old value
                       // is read before the new one goes in, because it is the result.
                       const u32 at = 0x64FC + 4 * c->gpr[4];
                       c->gpr[2] = b.word(at);
                       b.put_word(at, c->gpr[5]);
                   }});
        m.stand_in(kByteFill, Double{Double::Then::Return, false, 0, [](CPUState* c) {
                       // The guest passes address, byte, count in a0 to a2, while fill takes
                       // address, count, byte.
                       BiosMachine::current()->fill(c->gpr[4], c->gpr[6], static_cast<u8>(c->gpr[5]));
                   }});
        m.stand_in(kA0Trampoline, Double{Double::Then::Return, false, 0, [this](CPUState* c) {
                       a0_calls.push_back(c->gpr[kT1]);
                       order.push_back("A0:" + std::to_string(c->gpr[kT1]));
                   }});
        m.stand_in(kUndeliverEvent, Double{Double::Then::Return, false, 0, [this](CPUState* c) {
                       undelivered.emplace_back(c->gpr[4], c->gpr[5]);
                       // The spec is printed in decimal: 0x8000 reads as 32768, 0x2000 as 8192 and
                       // 0x100 as 256 in the expected lists.
                       order.push_back("take back " + std::to_string(c->gpr[5]));
                   }});
        m.stand_in(kDeliverEvent, Double{Double::Then::Return, false, 0, [this](CPUState* c) {
                       delivered.emplace_back(c->gpr[4], c->gpr[5]);
                       order.push_back("deliver " + std::to_string(c->gpr[5]));
                   }});
        if (card_step_double)
            m.stand_in(kCardIrqHandler, returning());
        // Both pads start connected, in digital mode, with centred sticks. Button bits are 0 when
        // pressed, so 0xFFFF is a pad nobody touches.
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 1);
        sio_set_pad_analog(0, 0, 0x80, 0x80, 0x80, 0x80);
        sio_set_pad_analog(1, 0, 0x80, 0x80, 0x80, 0x80);
        sio_set_pad_state_slot(0, 0xFFFF);
        sio_set_pad_state_slot(1, 0xFFFF);
    }

    // Runs a body in exception-like quiet: interrupts off, nothing masked in.
    End quiet_call(u32 entry, std::initializer_list<u32> args = {})
    {
        // Bit 0 of SR is the interrupt enable. It is cleared before each call, so it doesn't
        // matter what an earlier routine left there.
        m.ctx->cop0[kCop0Sr] &= ~1u;
        return m.call(entry, args);
    }

    // Stands in for the set-up call in tests that enter the exchange directly, since the exchange
    // finds its buffers through these two words.
    void point_buffers()
    {
        m.put_word(kPadInBuffer, kPort0Input);
        m.put_word(kPadInBuffer + 4, kPort1Input);
    }

    std::vector<u32> data_bytes_sent() const
    {
        std::vector<u32> bytes;
        // Takes byte-wide stores to the data register, which are the bytes sent to the pad or
        // card, in order and from the start of the log.
        for (const DeviceWrite& w : m.device_writes())
            if (w.address == kSioData && w.width == 1)
                bytes.push_back(w.value);
        return bytes;
    }
    std::vector<u32> control_writes() const
    {
        std::vector<u32> values;
        for (const DeviceWrite& w : m.device_writes())
            if (w.address == kSioCtrl)
                values.push_back(w.value);
        return values;
    }
};

// Each TEST_F gets its own Rig, with the card interrupt handler replaced by a double.
struct PadDriver : ::testing::Test, Rig {};

TEST_F(PadDriver, SpinDelayRunsCountPlusOnePassesInTheCallersFirstWord)
{
    // The routine keeps its counter at the caller's sp, which for a direct call is kStack. The
    // word above it holds a marker that must survive.
    const u32 sp = kStack;
    // An untimed first run; otherwise the first measured one would also pay for loading the code.
    ASSERT_EQ(quiet_call(kSpinDelay, {5}), End::Returned);  // its code in the cache
    u64 cycles[3];
    const u32 counts[3] = {0, 10, 20};
    for (int i = 0; i < 3; ++i) {
        m.put_word(sp + 4, 0x12345678);
        const u64 before = psx_cycle_count;
        ASSERT_EQ(quiet_call(kSpinDelay, {counts[i]}), End::Returned);
        cycles[i] = psx_cycle_count - before;
        EXPECT_EQ(m.word(sp), 0xFFFFFFFFu);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.r[kV1], 0xFFFFFFFFu);
        EXPECT_EQ(m.word(sp + 4), 0x12345678u) << "only the first frame word is the counter";
    }
    // Every further count adds one more pass of the same length.
    EXPECT_GT(cycles[1], cycles[0]);
    // Counts 0, 10 and 20 give 1, 11 and 21 passes, so both differences cover ten passes and may
    // differ by four cycles at most.
    EXPECT_NEAR(static_cast<double>(cycles[2] - cycles[1]), static_cast<double>(cycles[1] - cycles[0]), 4.0);
}

TEST_F(PadDriver, VblankCheckNeedsTheLineEnabledAndPending)
{
    struct Case {
        u32 mask, pending, expected;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {1, 0, 0}, {0xFE, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        m.ctx->write_word(kIMask & 0x1FFFFFFF, c.mask);
        // Zero bits acknowledge on this register, so storing 0 clears whatever was pending before
        // the case raises its own line.
        m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
        if (c.pending)
            psx_irq_raise(0, 0);
        ASSERT_EQ(quiet_call(kPadVblankCheck), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected);
    }
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
}

// One port's input buffer and the low half of the button word it should give: byte 0 is the
// exchange's status, byte 1 the pad's ID, and the data follow.
struct ButtonCase {
    const char* what;
    u8 status, id;
    u8 data[5];  // buffer bytes 2-6
    u32 expected;
};

TEST_F(PadDriver, ButtonWordFromTheTwoBuffers)
{
    // For ID 0x23 the swapped data get bits 0-2 and 8-10 set. Bit 6 is also set unless buffer byte
    // 5 is above 16, and bit 7 unless byte 6 is. Data 0x12 0x34 with both at 0 give 0x1234 |
    // 0x0707 | 0x00C0 = 0x17F7; byte 5 at 17 leaves bit 6 clear, hence 0x0787.
    const ButtonCase cases[] = {
        {"digital pad: the two data bytes swapped", 0, 0x41, {0xFE, 0xFF, 0, 0, 0}, 0xFEFF},
        {"stick pad, left stick past 16 only", 0, 0x23, {0, 0, 0, 17, 16}, 0x0787},
        {"stick pad, right stick past 16 only", 0, 0x23, {0, 0, 0, 16, 200}, 0x0747},
        {"stick pad, neither: bits 0-2 and 8-10 forced", 0, 0x23, {0x12, 0x34, 0, 0, 0}, 0x17F7},
        {"analog-mode pad is not accepted", 0, 0x73, {0x00, 0x00, 0, 0, 0}, 0xFFFF},
        {"unanswered exchange", 0xFF, 0x41, {0x00, 0x00, 0, 0, 0}, 0xFFFF},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        m.put_word(kButtonWordAddress, kButtonWord);
        // Zeroed for each case so the previous case's word can't pass for a new result.
        m.put_word(kButtonWord, 0);
        // Port 0 holds the case, port 1 a digital answer 0x5A 0xA5 (0xA55A in the word).
        m.fill(kPort0Input, kPadInputBytes, 0);
        m.put_bytes(kPort0Input, std::string{char(c.status), char(c.id), char(c.data[0]), char(c.data[1]),
                                             char(c.data[2]), char(c.data[3]), char(c.data[4])});
        m.fill(kPort1Input, kPadInputBytes, 0);
        // The length is given because the text starts with a zero byte, which would otherwise end
        // it. The bytes 0x5A 0xA5 land as 0x5AA5 in the high half.
        m.put_bytes(kPort1Input, std::string{"\x00\x41\x5A\xA5", 4});
        ASSERT_EQ(quiet_call(kPadGetButtons), End::Returned);
        EXPECT_EQ(m.word(kButtonWord), c.expected | 0x5AA50000u);
        EXPECT_EQ(m.r[kV0], m.word(kButtonWord)) << "the result is the word stored";
    }
}

TEST_F(PadDriver, ButtonWordWithoutARecordedWordStoresNothing)
{
    m.put_word(kButtonWordAddress, 0);
    // A marker at address 0: a routine that used the missing pointer would overwrite it.
    m.put_word(0, 0x11223344);
    ASSERT_EQ(quiet_call(kPadGetButtons), End::Returned);
    EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(m.word(0), 0x11223344u);
}

TEST_F(PadDriver, ExchangeWithADigitalPadFillsTheBuffer)
{
    point_buffers();
    // Clears the bits of the three buttons, since a pressed button reads as 0.
    const u16 pressed = static_cast<u16>(~(PAD_BTN_START | PAD_BTN_CROSS | PAD_BTN_LEFT));
    sio_set_pad_state_slot(0, pressed);
    // Fills the buffer with a value the pad doesn't send here, so the byte after the answer shows
    // whether the exchange wrote too far.
    m.fill(kPort0Input, kPadInputBytes, 0xEE);
    ASSERT_EQ(quiet_call(kPadReadPort, {0}), End::Returned);
    // The low digit of ID 0x41 is the number of data halfwords, here one. The pad sends the low
    // byte first, and the buffer keeps that order.
    EXPECT_EQ(m.bytes(kPort0Input, 4), (std::string{"\x00\x41", 2} + char(pressed & 0xFF) + char(pressed >> 8)));
    EXPECT_EQ(static_cast<u8>(m.bytes(kPort0Input + 4, 1)[0]), 0xEE) << "one halfword of data, nothing more";
    // Address and command, one zero while the pad answers the rest of its header, then one zero
    // per data byte.
    EXPECT_EQ(data_bytes_sent(), (std::vector<u32>{0x01, 0x42, 0x00, 0x00, 0x00}));
    EXPECT_EQ(m.word(kSelectBit), 0u);
    const std::vector<u32> ctrl = control_writes();
    ASSERT_GE(ctrl.size(), 3u);
    // The port is selected first (0x0002), and the store after that adds the transmit and
    // acknowledge bits. For port 1 the same values carry bit 13, as the next test sees with
    // 0x3003.
    EXPECT_EQ(ctrl[0], 0x0002u);
    EXPECT_EQ(ctrl[1], 0x1003u);
    EXPECT_EQ(ctrl.back(), 0u) << "the port is released";
}

TEST_F(PadDriver, ExchangeWithAnAnalogPadOnPort1TakesThreeHalfwords)
{
    point_buffers();
    sio_set_pad_analog(1, 1, 0x10, 0x20, 0x30, 0x40);
    sio_set_pad_state_slot(1, 0xFFFE);
    ASSERT_EQ(quiet_call(kPadReadPort, {1}), End::Returned);
    // ID 0x73 announces three halfwords: the buttons, then the sticks. The last pair given to the
    // setter comes first on the line, so 0x30 0x40 precede 0x10 0x20.
    EXPECT_EQ(m.bytes(kPort1Input, 8), std::string("\x00\x73\xFE\xFF\x30\x40\x10\x20", 8));
    EXPECT_EQ(m.word(kSelectBit), 0x2000u);
    EXPECT_EQ(control_writes()[1], 0x3003u);
    EXPECT_EQ(data_bytes_sent().size(), 3u + 6u);
}

TEST_F(PadDriver, ExchangeWithNoPadFailsAtTheFirstAcknowledge)
{
    point_buffers();
    sio_set_pad_connected(1, 0);
    // Zero means an answered exchange, so the 0xFF found afterwards has to come from the failure
    // exit.
    m.fill(kPort1Input, kPadInputBytes, 0x00);
    ASSERT_EQ(quiet_call(kPadReadPort, {1}), End::Returned);
    EXPECT_EQ(static_cast<u8>(m.bytes(kPort1Input, 1)[0]), 0xFF);
    EXPECT_EQ(data_bytes_sent(), (std::vector<u32>{0x01})) << "0x42 is never sent without an acknowledge";
    EXPECT_EQ(m.calls_to(kPadReadFail).size(), 1u);
    EXPECT_EQ(control_writes().back(), 0u);
    EXPECT_EQ(m.r[29], kStack) << "the frame is released on the failure road";
}

TEST(PadDriverCases, OutputBufferBytesGoOutAsStoredOrAsZeroOne)
{
    struct Case {
        const char* what;
        u8 enable;
        u32 mode;
        std::vector<u32> expected;
    } cases[] = {
        {"disabled buffer sends zeros", 0, 1, {0x00, 0x00}},
        {"enabled, sent as stored", 1, 1, {0x07, 0x00}},
        {"enabled, sent as 0/1", 1, 0, {0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig f;
        f.point_buffers();
        f.m.put_bytes(kOutBuffer0, std::string{char(c.enable), 0x07, 0x00});
        f.m.put_word(kPadOutBuffer, kOutBuffer0);
        f.m.put_word(kPadOutMode, c.mode);
        ASSERT_EQ(f.quiet_call(kPadReadPort, {0}), End::Returned);
        const std::vector<u32> sent = f.data_bytes_sent();
        ASSERT_EQ(sent.size(), 5u);
        // Skips the three header bytes; what is left are the two sent during the pad's data.
        EXPECT_EQ(std::vector<u32>(sent.begin() + 3, sent.end()), c.expected);
        EXPECT_EQ(static_cast<u8>(f.m.bytes(kPort0Input, 1)[0]), 0x00);
    }
}

TEST(PadDriverCases, FailureExitMarksTheBufferAndPulsesWhenAsked)
{
    struct Case {
        u32 port, pulse;
        std::vector<u32> ctrl;
        size_t delays;
    } cases[] = {{1, 0, {0}, 0}, {1, 1, {0x2002, 0}, 1}, {0, 1, {0x0002, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port * 10 + c.pulse);
        Rig f;
        f.point_buffers();
        const u32 buffer = c.port ? kPort1Input : kPort0Input;
        f.m.put_bytes(buffer, std::string("\x00\x41\x12\x34", 4));
        f.m.put_word(kPadFailPulse, c.pulse);
        ASSERT_EQ(f.quiet_call(kPadReadFail, {c.port}), End::Returned);
        EXPECT_EQ(f.m.bytes(buffer, 4), std::string("\xFF\x41\x12\x34", 4)) << "only the status byte changes";
        EXPECT_EQ(f.control_writes(), c.ctrl);
        EXPECT_EQ(f.m.calls_to(kSpinDelay).size(), c.delays);
        EXPECT_EQ(f.m.r[29], kStack);
    }
}

TEST_F(PadDriver, PortResetWritesInOrderWithDelaysBetween)
{
    m.put_word(kCardAllowNewFlag, 1);
    ASSERT_EQ(quiet_call(kSioReset), End::Returned);
    std::vector<std::pair<u32, u32>> writes;
    for (const DeviceWrite& w : m.device_writes())
        if (w.address >= kSioData && w.address <= kSioBaud)
            writes.emplace_back(w.address, w.value);
    // Reset, then rate and mode while the port is idle, then both ports selected in turn and
    // released. The three delays fall somewhere between these seven stores.
    const std::vector<std::pair<u32, u32>> expected = {{kSioCtrl, 0x40}, {kSioBaud, 0x88}, {kSioMode, 0x0D},
                                                       {kSioCtrl, 0},    {kSioCtrl, 2},    {kSioCtrl, 0x2002},
                                                       {kSioCtrl, 0}};
    EXPECT_EQ(writes, expected);
    const auto delays = m.calls_to(kSpinDelay);
    ASSERT_EQ(delays.size(), 3u);
    for (const Dispatch& d : delays)
        EXPECT_EQ(d.a[0], 10u);
    EXPECT_EQ(m.word(kCardAllowNewFlag), 0u);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.r[29], kStack);
}

TEST(PadDriverCases, InitStartAcceptsTwoTypesAndSetsTheDriverUp)
{
    for (u32 type : {0x20000000u, 0x20000001u}) {
        SCOPED_TRACE(type);
        Rig f;
        f.m.arm_vblank_probe();
        // Cleared first so that bit 0 found set afterwards is the driver's own doing.
        f.m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
        // Dirty values in the buffer and the output pointer, so the zeros below prove a clear and
        // not a fresh machine.
        f.m.fill(kPort0Input, 34, 0x77);
        f.m.put_word(kPadOutBuffer, 0x1234);
        ASSERT_EQ(f.quiet_call(kPadInitStart, {type, kButtonWord}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], 2u);
        EXPECT_EQ(f.m.bytes(kPort0Input, 34), std::string(34, '\0'));
        EXPECT_EQ(f.m.bytes(kPort1Input, 34), std::string(34, '\0'));
        EXPECT_EQ(f.m.word(kPadInBuffer), kPort0Input);
        EXPECT_EQ(f.m.word(kPadInBuffer + 4), kPort1Input);
        EXPECT_EQ(f.m.word(kPadOutBuffer), 0u);
        EXPECT_EQ(f.m.word(kPadOutBuffer + 4), 0u);
        EXPECT_EQ(f.m.word(kPadPollFlag), 1u);
        EXPECT_EQ(f.m.word(kPadAckFlag), 1u);
        EXPECT_EQ(f.m.word(kButtonWordAddress), kButtonWord);
        // The acknowledge changes hands: the kernel's word goes to 0 as the driver's own flag goes
        // to 1. With both on, the kernel could clear the interrupt before the driver sees it.
        EXPECT_EQ(f.m.word(kKernelVblankAck), 0u);
        // A queue node is a link, then the handler, then the check that decides whether the
        // handler runs.
        EXPECT_EQ(f.m.word(kPadNode + 4), kVblankHandler);
        EXPECT_EQ(f.m.word(kPadNode + 8), kPadVblankCheck);
        EXPECT_EQ(queue_nodes(f.m, 2), (std::vector<u32>{kPadNode}));
        EXPECT_EQ(f.m.ctx->read_word(kIMask & 0x1FFFFFFF) & 1, 1u);
        EXPECT_EQ(f.a0_calls, (std::vector<u32>{0x3F, 0x3F})) << "two diagnostic prints";
        EXPECT_EQ(f.m.r[29], kStack);
        f.m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
    }
}

TEST(PadDriverCases, RefusedTypesChangeNoDriverWord)
{
    // Values next to the accepted pair on both sides, one with a different high digit, and 0.
    for (u32 type : {0x10000001u, 0x20000002u, 0x1FFFFFFFu, 0u}) {
        SCOPED_TRACE(type);
        Rig f;
        ASSERT_EQ(f.quiet_call(kPadInitStart, {type, kButtonWord}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], 0u);
        EXPECT_EQ(f.m.word(kButtonWordAddress), 0u);
        EXPECT_EQ(f.m.word(kPadPollFlag), 0u);
        EXPECT_EQ(f.m.word(kPadInBuffer), 0u);
        EXPECT_EQ(f.m.word(kKernelVblankAck), 1u);
        EXPECT_EQ(queue_head(f.m, 2), 0u);
        // One print instead of the two of a successful set-up: the refusal comes after the first.
        EXPECT_EQ(f.a0_calls.size(), 1u);
    }
}

TEST_F(PadDriver, StartTwiceStopAndStartAgain)
{
    const u32 other = 0x7100;
    m.put_word(other, 0);
    // Entry 2 lies at kQueueArray + 16. The driver has to go in front of this node and leave it
    // linked when it stops.
    m.put_word(kQueueArray + 16, other);  // a node queued earlier
    m.arm_vblank_probe();
    ASSERT_EQ(quiet_call(kPadInitStart, {0x20000001, kButtonWord}), End::Returned);
    // The set-up call has already queued the node, so this is the second start. The insert double
    // would link a queued node to itself; finding it once means it is taken out before it goes in.
    ASSERT_EQ(quiet_call(kPadStart), End::Returned);
    EXPECT_EQ(queue_nodes(m, 2), (std::vector<u32>{kPadNode, other}));
    EXPECT_EQ(m.r[kV0], 0u);

    // Returns the old value and stores the new one: the first call gives 1 and leaves 0, the
    // second gives that 0 and leaves 1.
    ASSERT_EQ(quiet_call(kPadChangeClear, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u) << "the flag a start leaves";
    ASSERT_EQ(quiet_call(kPadChangeClear, {1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);

    ASSERT_EQ(quiet_call(kPadStop), End::Returned);
    EXPECT_EQ(queue_nodes(m, 2), (std::vector<u32>{other}));
    EXPECT_EQ(m.word(kKernelVblankAck), 1u);
    EXPECT_EQ(m.word(kButtonWordAddress), kButtonWord) << "the stop keeps the driver's words";
    EXPECT_EQ(m.word(kPadPollFlag), 1u);

    ASSERT_EQ(quiet_call(kPadStart), End::Returned);
    EXPECT_EQ(queue_nodes(m, 2), (std::vector<u32>{kPadNode, other}));
    EXPECT_EQ(m.word(kKernelVblankAck), 0u);
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
}

TEST_F(PadDriver, InitBuffersClearsOnlyPositiveLengthsAtNonzeroAddresses)
{
    const u32 b0 = 0x80102000, b1 = 0x80103000;
    m.fill(b0, 8, 0x55);
    m.fill(b1, 8, 0x55);
    // Arguments are address and length for each port. Five of the eight bytes at b0 are cleared;
    // the length 0 leaves b1 alone.
    ASSERT_EQ(quiet_call(kPadInitBuffers, {b0, 5, b1, 0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.bytes(b0, 8), std::string(5, '\0') + "\x55\x55\x55");
    EXPECT_EQ(m.bytes(b1, 8), std::string(8, '\x55'));
    EXPECT_EQ(m.word(kPadInBuffer), b0);
    EXPECT_EQ(m.word(kPadInBuffer + 4), b1);
    // The length is compared as a signed number, so 0xFFFFFFFF is -1 and nothing is filled.
    // Address 0 skips the fill but still replaces the recorded pointer.
    ASSERT_EQ(quiet_call(kPadInitBuffers, {0, 5, b1, 0xFFFFFFFF}), End::Returned);
    EXPECT_EQ(m.word(kPadInBuffer), 0u) << "an address of 0 is still recorded";
    // Keeps the first and third argument, the two addresses; no bytes are cleared through them.
    ASSERT_EQ(quiet_call(kPadSetOutputBuffers, {0x111, 0x222, 0x333, 0x444}), End::Returned);
    EXPECT_EQ(m.word(kPadOutBuffer), 0x111u);
    EXPECT_EQ(m.word(kPadOutBuffer + 4), 0x333u);
}

// The game's road: B0:15h, then the routine every vertical blank runs (called here as the
// queue walk calls it); the word follows the host pads.
TEST_F(PadDriver, ButtonWordFollowsTheHostPadsAtEveryVerticalBlank)
{
    m.arm_vblank_probe();
    ASSERT_EQ(quiet_call(kPadInitStart, {0x20000001, kButtonWord}), End::Returned);
    // The set-up enables the vertical-blank line. It is masked again so that the handler runs just
    // when the test calls it.
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
    EXPECT_EQ(m.word(kButtonWord), 0u) << "nothing before the first vertical blank";

    sio_set_pad_analog(1, 1, 0x80, 0x80, 0x80, 0x80);  // port 1 in analog mode
    const u16 states[] = {0xFFFF, static_cast<u16>(~PAD_BTN_CROSS), static_cast<u16>(~(PAD_BTN_UP | PAD_BTN_R1)),
                          0xFFFF};
    for (u16 s : states) {
        SCOPED_TRACE(s);
        sio_set_pad_state_slot(0, s);
        // Port 1 holds down every button in analog mode, yet its half must read 0xFFFF, because
        // the button word refuses ID 0x73.
        sio_set_pad_state_slot(1, 0x0000);
        ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
        // The low byte of the pad's state ends up in the high byte of the word: 0xBFFF becomes
        // 0xFFBF.
        const u32 swapped = static_cast<u32>(((s & 0xFF) << 8) | (s >> 8));
        EXPECT_EQ(m.word(kButtonWord), 0xFFFF0000u | swapped) << "port 1's analog answer reads as nothing pressed";
        EXPECT_EQ(m.r[29], kStack);
    }
    // Back in digital mode, port 1 shows in the high half.
    sio_set_pad_analog(1, 0, 0x80, 0x80, 0x80, 0x80);
    sio_set_pad_state_slot(1, static_cast<u16>(~PAD_BTN_SELECT));
    ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
    EXPECT_EQ(m.word(kButtonWord) >> 16, 0xFEFFu);
    // B0:16h gives the same word.
    ASSERT_EQ(quiet_call(kPadGetButtons), End::Returned);
    EXPECT_EQ(m.r[kV0], m.word(kButtonWord));
}

TEST(PadDriverCases, VblankRoutineAcknowledgesOnlyWhenItOwnsTheAcknowledge)
{
    struct Case {
        u32 suppress, flag;
        bool acknowledged;
    } cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suppress * 10 + c.flag);
        Rig f;
        f.m.put_word(kAckSuppress, c.suppress);
        f.m.put_word(kPadAckFlag, c.flag);
        f.m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
        psx_irq_raise(0, 0);
        ASSERT_EQ(f.quiet_call(kVblankHandler, {1}), End::Returned);
        EXPECT_EQ(f.m.ctx->read_word(kIStat & 0x1FFFFFFF) & 1, c.acknowledged ? 0u : 1u);
        EXPECT_TRUE(f.m.calls_to(kPadReadPort).empty()) << "polling is off";
        EXPECT_TRUE(f.undelivered.empty()) << "the card driver is not started";
    }
}

TEST_F(PadDriver, VblankRoutineSwitchesCardPortsAndTakesEventsBack)
{
    m.put_word(kCardDriverStarted, 1);
    // One status byte per port, port 0 in the low byte. 0x01 in both means idle, so no transfer
    // may start and the step handler isn't entered.
    m.put_word(kCardStatus, 0x0101);
    for (u32 expected : {1u, 0u, 1u}) {
        undelivered.clear();
        ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
        EXPECT_EQ(m.word(kCardPort), expected);
        // The five card events are taken back on each run, in this order, whether or not a request
        // is waiting; an event from an earlier transfer therefore lasts until the next vertical
        // blank.
        const std::vector<std::pair<u32, u32>> takes = {
            {kCardEventClass, 0x4}, {kCardEventClass, 0x8000}, {kCardEventClass, 0x100},
            {kCardEventClass, 0x200}, {kCardEventClass, 0x2000}};
        EXPECT_EQ(undelivered, takes);
        EXPECT_TRUE(m.calls_to(kCardIrqHandler).empty());
        EXPECT_EQ(m.r[29], kStack);
    }
}

TEST_F(PadDriver, VblankRoutineStartsAWaitingRequestOnTheNextPort)
{
    m.put_word(kCardDriverStarted, 1);
    m.put_word(kCardStatus, 0x0201);  // port 1: a read waits
    m.put_word(kCardBuffer + 4, 0x80104000);
    // Leftovers of an earlier transfer. The start has to clear them, or the first step would run
    // with state 7 and count 9.
    m.put_word(kCardState, 7);
    m.put_word(kCardReported, 1);
    m.put_word(kCardDataPhase, 1);
    m.put_word(kCardDataCount, 9);
    ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
    EXPECT_EQ(m.word(kCardPort), 1u);
    EXPECT_EQ(queue_nodes(m, 1), (std::vector<u32>{kCardNode}));
    EXPECT_EQ(m.word(kCardState), 0u);
    EXPECT_EQ(m.word(kCardReported), 0u);
    EXPECT_EQ(m.word(kCardDataPhase), 0u);
    EXPECT_EQ(m.word(kCardDataCount), 0u);
    EXPECT_EQ(m.word(kCardDataPtr), 0x80104000u);
    // The transfer's pointers are worked out once for the port: status has a byte per port, buffer
    // and checksum a word, so port 1 sits at +1 and +4.
    EXPECT_EQ(m.word(kCardStatusPtr), kCardStatus + 1);
    EXPECT_EQ(m.word(kCardChecksumPtr), kCardChecksum + 4);
    const auto steps = m.calls_to(kCardIrqHandler);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].a[0], 1u);
    // The routine has dropped its own frame and jumps to the step, which is why ra and sp are
    // those of its caller.
    EXPECT_EQ(steps[0].ra, kSentinel) << "the step returns to the routine's caller";
    EXPECT_EQ(steps[0].sp, kStack);
}

TEST_F(PadDriver, VblankRoutineTimesOutAnActiveTransfer)
{
    m.put_word(kCardDriverStarted, 1);
    // Port 1 is in the middle of a write (4) while port 0 has a read waiting (2). The timeout may
    // change the first byte and has to leave the second.
    m.put_word(kCardStatus, 0x0402);
    m.put_word(kCardPort, 1);
    m.put_word(kCardActive, 1);
    m.put_word(kCardState, 5);
    m.put_word(kCardAllowNewFlag, 1);
    // Puts the card node in queue 1, so the timeout has something to take out.
    m.put_word(kQueueArray + 8, kCardNode);
    m.put_word(kCardNode, 0);
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0x81);
    ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
    EXPECT_EQ(m.word(kCardPort), 1u) << "no switch on a timeout";
    EXPECT_EQ((m.word(kCardStatus) >> 8) & 0xFF, kCardTimedOut);
    EXPECT_EQ(m.word(kCardStatus) & 0xFF, 0x02u);
    EXPECT_EQ(m.word(kCardActive), 0u);
    EXPECT_EQ(m.word(kCardState), 0u);
    EXPECT_EQ(m.word(kCardAllowNewFlag), 0u);
    EXPECT_EQ(m.word(kCardReportPort), 1u);
    EXPECT_EQ(m.ctx->read_word(kIMask & 0x1FFFFFFF), 0x01u);
    EXPECT_TRUE(queue_nodes(m, 1).empty());
    // The take-backs come before the delivery. In the reverse order the timeout event would be
    // gone before a program could see it.
    const std::vector<std::string> expected = {"take back 4",   "take back 32768", "take back 256", "take back 512",
                                               "take back 8192", "A0:169",         "deliver 256"};
    EXPECT_EQ(order, expected) << "the timeout event stays delivered until the next run";
    std::vector<std::pair<u32, u32>> reset;
    for (const DeviceWrite& w : m.device_writes())
        if (w.address >= kSioMode && w.address <= kSioBaud)
            reset.emplace_back(w.address, w.value);
    // Unlike the driver's port reset, no port is selected here; the port is released, reset and
    // set up again.
    const std::vector<std::pair<u32, u32>> tail = {{kSioCtrl, 0}, {kSioCtrl, 0x40}, {kSioBaud, 0x88},
                                                   {kSioMode, 0x0D}, {kSioCtrl, 0}};
    EXPECT_EQ(reset, tail);
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
}

// ---- The card driver's kernel calls ----

TEST_F(PadDriver, CardDriverInitFillsBothNodesResetsTheWordsAndPatchesTheExceptionSave)
{
    // Values a running driver would leave, so that the init has to reset each of them.
    m.put_word(kCardActive, 1);
    m.put_word(kCardPort, 1);
    m.put_word(kCardStatus, 0x2104);
    m.put_word(kPadNode, 0x7100);  // queued with a successor
    for (u32 i = 0; i < 16; ++i)
        m.put_word(0x281C + 4 * i, 0);
    // Two identical calls: the second returns 1 but must do the same work, which is why the nodes
    // and the copied words are compared again.
    for (u32 call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        a0_calls.clear();
        ASSERT_EQ(quiet_call(kCardDriverInit, {0}), End::Returned);
        EXPECT_EQ(m.r[kV0], call) << "the old value of the initialised flag";
        EXPECT_EQ(m.word(kCardDriverInitialised), 1u);
        EXPECT_EQ(m.word(kPadPollFlag), 0u);
        EXPECT_EQ(m.word(kCardActive), 0u);
        EXPECT_EQ(m.word(kCardPort), 0u);
        EXPECT_EQ(m.word(kCardStatus) & 0xFFFF, 0x0101u);
        // The first word shows the link to 0x7100 gone. An init while the node is queued therefore
        // cuts off what came after it.
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(kPadNode + 4 * i), (std::vector<u32>{0, kVblankHandler, kPadVblankCheck, 0})[i]);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(kCardNode + 4 * i), (std::vector<u32>{0, kCardIrqHandler, kCardIrqCheck, 0})[i]);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(0x281C + 4 * i), m.ctx->read_word(0x1FC076F4 + 4 * i)) << "the ROM's call words";
        for (u32 i = 4; i < 16; ++i)
            EXPECT_EQ(m.word(0x281C + 4 * i), 0u) << "the rest of the slot untouched";
        EXPECT_EQ(a0_calls, (std::vector<u32>{0x44})) << "the instruction cache flushed";
        EXPECT_EQ(m.r[29], kStack);
    }
    // The argument goes straight to the polling flag: 0 leaves pad polling off, 1 turns it on.
    ASSERT_EQ(quiet_call(kCardDriverInit, {1}), End::Returned);
    EXPECT_EQ(m.word(kPadPollFlag), 1u);
}

TEST_F(PadDriver, CardDriverStartAndStop)
{
    m.arm_vblank_probe();
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
    ASSERT_EQ(quiet_call(kCardDriverInit, {1}), End::Returned);
    m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
    ASSERT_EQ(quiet_call(kCardDriverStart), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    // The start queues the vertical-blank node alone; its handler adds the card node when it finds
    // a request.
    EXPECT_EQ(queue_nodes(m, 2), (std::vector<u32>{kPadNode}));
    EXPECT_EQ(m.ctx->read_word(kIMask & 0x1FFFFFFF) & 1, 1u);
    EXPECT_EQ(m.word(kPadAckFlag), 1u);
    EXPECT_EQ(m.word(kKernelVblankAck), 0u);
    EXPECT_EQ(m.word(kCardDriverStarted), 1u);
    EXPECT_EQ(m.calls_to(kSioReset).size(), 1u);
    EXPECT_TRUE(queue_nodes(m, 1).empty()) << "the card node waits for a request";

    m.put_word(kCardStatus, 0x0102);
    ASSERT_EQ(quiet_call(kCardDriverStop), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_TRUE(queue_nodes(m, 2).empty());
    EXPECT_EQ(m.word(kKernelVblankAck), 1u);
    EXPECT_EQ(m.word(kCardDriverStarted), 0u);
    // Port 0 still shows a waiting read (0x02) after the stop, so a later start finds the request
    // as it was.
    EXPECT_EQ(m.word(kCardStatus) & 0xFFFF, 0x0102u) << "the stop leaves the card words";
    EXPECT_EQ(m.r[29], kStack);
    ASSERT_EQ(quiet_call(kCardDriverStart), End::Returned);
    EXPECT_EQ(m.word(kCardDriverStarted), 1u);
    EXPECT_EQ(queue_nodes(m, 2), (std::vector<u32>{kPadNode}));
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
}

// ---- The card interrupt ----

TEST_F(PadDriver, CardIrqCheckNeedsTheSerialLineEnabledPendingAndNoDataPhase)
{
    struct Case {
        u32 mask, pending, phase, expected;
    } cases[] = {{0x80, 1, 0, 1}, {0x00, 1, 0, 0}, {0x80, 0, 0, 0}, {0x80, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask + c.pending * 2 + c.phase * 4);
        m.ctx->write_word(kIMask & 0x1FFFFFFF, c.mask);
        m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
        if (c.pending)
            psx_irq_raise(7, 0);
        m.put_word(kCardDataPhase, c.phase);
        ASSERT_EQ(quiet_call(kCardIrqCheck), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected);
    }
    m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
}

// The hook's world: the current thread's saved at, v0, v1, ra and pc (a stopping double
// marks the return from the exception), a request's transfer words, a pending serial line.
struct HookRig : Rig {
    static constexpr u32 kPcb = 0x7200, kTcb = 0x7300, kResume = 0x80105000, kSector = 0x80106000;
    HookRig(u32 status, u32 count, u32 phase = 1)
    {
        // The kernel word 0x108 leads to the process block and that to the thread's save area.
        // Register n is saved at 8 + 4 * n: at lies at 12, v0 at 16, ra at 132, and the pc follows
        // at 136.
        m.put_word(0x108, kPcb);
        m.put_word(kPcb, kTcb);
        m.put_word(kTcb + 12, 0xA7A7A7A7);
        m.put_word(kTcb + 16, 0x00C0FFEE);
        m.put_word(kTcb + 20, 0x11111111);
        m.put_word(kTcb + 132, 0x80107000);
        m.put_word(kTcb + 136, kResume);
        m.stand_in(kResume, stopping());
        // The transfer runs on port 1, so status goes in the second byte and the pointers below
        // use that port's status and checksum.
        m.put_word(kCardStatus, status << 8);
        m.put_word(kCardStatusPtr, kCardStatus + 1);
        m.put_word(kCardChecksum + 4, 0x5A);
        m.put_word(kCardChecksumPtr, kCardChecksum + 4);
        // A hook called at `count` has moved that many bytes already, so the pointer stands the
        // same distance into the sector as the counter.
        m.put_word(kCardDataPtr, kSector + count);
        m.put_word(kCardDataCount, count);
        m.put_word(kCardDataPhase, phase);
        for (u32 i = 0; i < 128; ++i)
            m.put_bytes(kSector + i, std::string(1, char(i * 3 + 1)));
        m.ctx->write_word(kIMask & 0x1FFFFFFF, 0x80);
        m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
        psx_irq_raise(7, 0);
    }
    ~HookRig() { m.ctx->write_word(kIMask & 0x1FFFFFFF, 0); }
};

TEST(CardHook, PassesEveryExceptionOnWhileNoByteIsDue)
{
    struct Case {
        const char* what;
        u32 phase, mask, pending;
    } cases[] = {{"no data phase", 0, 0x80, 1}, {"serial line masked", 1, 0x00, 1}, {"nothing pending", 1, 0x80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HookRig h(2, 0, c.phase);
        h.m.ctx->write_word(kIMask & 0x1FFFFFFF, c.mask);
        if (!c.pending)
            h.m.ctx->write_word(kIStat & 0x1FFFFFFF, 0);
        // 0x7308 is kTcb + 8, where the saved registers begin. The exception save goes on using k0
        // after the hook returns, so the hook may not change it.
        h.m.r[26] = 0x7308;
        ASSERT_EQ(h.quiet_call(kCardDataPhaseHook), End::Returned) << "a plain return to the exception save";
        EXPECT_EQ(h.m.r[kV0], 0u);
        EXPECT_EQ(h.m.r[26], 0x7308u) << "k0 untouched";
        EXPECT_EQ(h.m.word(kCardDataCount), 0u);
        EXPECT_TRUE(h.data_bytes_sent().empty());
    }
}

TEST(CardHook, ReadPhaseStoresTheCardsByteAndReturnsFromTheException)
{
    // The start of the phase and its end. In a read the hook stops at 127 bytes, one short of the
    // sector, so 126 is the call that clears the phase word.
    for (u32 count : {0u, 126u}) {
        SCOPED_TRACE(count);
        HookRig h(2, count);
        const u32 checksum_before = h.m.word(kCardChecksum + 4);
        ASSERT_EQ(h.quiet_call(kCardDataPhaseHook), End::Stopped) << "on at the saved pc";
        const u8 got = static_cast<u8>(h.m.bytes(HookRig::kSector + count, 1)[0]);
        // The card's byte comes from the model and isn't known beforehand, so the checksum is
        // compared with the byte that reached the buffer.
        EXPECT_EQ(h.m.word(kCardChecksum + 4), checksum_before ^ got);
        EXPECT_EQ(h.m.word(kCardDataPtr), HookRig::kSector + count + 1);
        EXPECT_EQ(h.m.word(kCardDataCount), count + 1);
        EXPECT_EQ(h.m.word(kCardDataPhase), count + 1 >= 127 ? 0u : 1u);
        EXPECT_EQ(h.data_bytes_sent(), (std::vector<u32>{0x00}));
        EXPECT_EQ(h.m.ctx->read_word(kIStat & 0x1FFFFFFF) & 0x80, 0u);
        EXPECT_EQ(h.m.r[1], 0xA7A7A7A7u);
        EXPECT_EQ(h.m.r[kV0], 0x00C0FFEEu);
        EXPECT_EQ(h.m.r[kV1], 0x11111111u);
        EXPECT_EQ(h.m.r[31], 0x80107000u);
    }
}

TEST(CardHook, WritePhaseSendsTheBufferByteAndEndsAfter128)
{
    // A write goes on for the full 128 bytes: 126 was the last call of a read but leaves this
    // phase on, and 127 ends it.
    for (u32 count : {0u, 126u, 127u}) {
        SCOPED_TRACE(count);
        HookRig h(4, count);
        // The value HookRig stored at this position: 126 * 3 + 1 = 379, which is 0x7B in a byte.
        const u32 byte = (count * 3 + 1) & 0xFF;
        ASSERT_EQ(h.quiet_call(kCardDataPhaseHook), End::Stopped);
        EXPECT_EQ(h.data_bytes_sent(), (std::vector<u32>{byte}));
        EXPECT_EQ(h.m.word(kCardChecksum + 4), 0x5Au ^ byte);
        EXPECT_EQ(h.m.word(kCardDataCount), count + 1);
        EXPECT_EQ(h.m.word(kCardDataPhase), count + 1 >= 128 ? 0u : 1u);
    }
}

// What the step function returns, whether it reported the result itself, and the driver's state
// that should follow.
struct StepCase {
    const char* what;
    u32 port, result, reported;
    u32 status;                     // the port's status byte afterwards
    std::vector<std::string> order; // hooks and events
    u32 reported_after;
};

TEST(CardIrqStep, OneStepThenContinueCompleteOrFail)
{
    // Result 0 goes on, 1 completes, and other values fail: 2 and 0xFFFFFFFF end alike. When the
    // step has already reported, the handler makes no hook call, delivers no event and leaves the
    // status byte. The reported flag stays set after a completion but is cleared by a failure.
    const StepCase cases[] = {
        {"continue", 0, 0, 0, 0x02, {}, 0},
        {"complete", 1, 1, 0, 0x01, {"A0:167", "deliver 4"}, 0},
        {"complete, the step reported", 1, 1, 1, 0x02, {}, 1},
        {"fail", 0, 0xFFFFFFFF, 0, 0x21, {"A0:168", "deliver 32768"}, 0},
        {"fail on another result", 1, 2, 0, 0x21, {"A0:168", "deliver 32768"}, 0},
        {"fail, the step reported", 0, 0xFFFFFFFF, 1, 0x02, {}, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler itself is under test, so it isn't replaced; the double is the step function
        // it finds through the port's table word.
        Rig f(false);
        const u32 step = 0x80108000;
        f.m.stand_in(step, returning_v0(c.result));
        f.m.put_word(kCardPort, c.port);
        f.m.put_word(kCardStepFn + 4 * c.port, step);
        // Both ports start at 0x02, so a changed byte shows which port the handler worked on.
        f.m.put_word(kCardStatus, 0x0202);
        f.m.put_word(kCardState, 4);
        f.m.put_word(kCardActive, 1);
        f.m.put_word(kCardReported, c.reported);
        f.m.put_word(kCardAllowNewFlag, 1);
        f.m.put_word(kCardStepDelay, 40);
        f.m.put_word(kQueueArray + 8, kCardNode);
        f.m.put_word(kCardNode, 0);
        f.m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
        ASSERT_EQ(f.quiet_call(kCardIrqHandler, {1}), End::Returned);
        EXPECT_EQ(f.m.calls_to(step).size(), 1u);
        EXPECT_EQ(f.m.word(kSelectBit), c.port ? 0x2000u : 0u);
        // Looks at three bits: port (0x2000), select (0x02) and acknowledge (0x10). The others may
        // take any value.
        EXPECT_EQ(f.control_writes().at(0) & 0x2012, (c.port ? 0x2000u : 0u) | 0x12u);
        EXPECT_EQ((f.m.word(kCardStatus) >> (8 * c.port)) & 0xFF, c.status);
        EXPECT_EQ(f.order, c.order);
        EXPECT_EQ(f.m.word(kCardReported), c.reported_after);
        EXPECT_EQ(f.m.r[29], kStack);
        const bool ended = c.result != 0;
        // A step that goes on moves the state from 4 to 5; both kinds of ending put it back to 0.
        EXPECT_EQ(f.m.word(kCardState), ended ? 0u : 5u);
        EXPECT_EQ(f.m.word(kCardActive), ended ? 0u : 1u);
        EXPECT_EQ(f.m.ctx->read_word(kIMask & 0x1FFFFFFF) & 0x80, ended ? 0u : 0x80u);
        EXPECT_EQ(queue_nodes(f.m, 1).empty(), ended);
        if (ended && !c.reported) {
            EXPECT_EQ(f.m.word(kCardReportPort), c.port);
            EXPECT_EQ(f.m.word(kCardAllowNewFlag), 0u);
        }
        if (!c.order.empty()) {
            EXPECT_EQ(f.delivered.at(0).first, kCardEventClass);
        }
        f.m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
    }
}

// ---- Card transfers against the serial port model ----

// A card image file made for the test on port 0 (port 1 empty), the card driver set up and
// started, and the kernel's exception path played by the test: whenever the serial line is
// pending, the data-phase hook serves it during a data phase (its return from the
// exception lands on a stopping double), else the queue walk's check and the card
// interrupt step; between them guest time passes in the spin delay.
struct CardRig : Rig {
    static constexpr u32 kPcb = 0x7200, kTcb = 0x7300, kResume = 0x80105000;
    static constexpr u32 kSource = 0x80110000, kDest = 0x80111000;
    // config keeps a pointer into this string, so path may not change after the constructor and
    // has to outlive the slot's use of it.
    std::string path;
    MemcardConfig config{};

    CardRig() : Rig(false)
    {
        char name[] = "/tmp/durezavor-card-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        // mkstemp is used to get a unique name. Its empty file goes away, and formatting creates
        // the card file under the longer name.
        std::remove(name);
        path = std::string(name) + ".mcd";
        EXPECT_EQ(memcard_format_file(path.c_str()), 0);
        config.card[0] = {path.c_str(), 1};
        config.card[1] = {nullptr, 0};
        memcard_init_slots(nullptr, &config);
        m.put_word(0x108, kPcb);
        m.put_word(kPcb, kTcb);
        m.put_word(kTcb + 136, kResume);
        m.stand_in(kResume, stopping());
        m.arm_vblank_probe();
        // Init before start: the start queues the node that init fills. Argument 0 keeps pad
        // polling off, so just card traffic is on the line.
        EXPECT_EQ(quiet_call(kCardDriverInit, {0}), End::Returned);
        EXPECT_EQ(quiet_call(kCardDriverStart), End::Returned);
        // Start has enabled the vertical-blank line. It is masked here because the test plays the
        // interrupts itself.
        m.ctx->write_word(kIMask & 0x1FFFFFFF, 0);
        m.put_word(kCardStepDelay, 40);
        // Forgets the calls made by init and start, so the tests' lists begin with the first
        // request.
        order.clear();
        a0_calls.clear();
    }

    // The ROM's setter of the allow-new flag: a fresh card's new-card flag no longer fails
    // the next transfer (the flag is cleared again when a transfer ends).
    void allow_new_card() { EXPECT_EQ(m.call(virezazi::kFlag4c44Set), End::Returned); }
    ~CardRig()
    {
        // Written back while the slot still has its file. The slot is emptied next, before the
        // file is removed and path is destroyed.
        memcard_flush_all();
        config.card[0] = {nullptr, 0};
        memcard_init_slots(nullptr, &config);
        std::remove(path.c_str());
    }

    bool serial_pending() { return (m.ctx->read_word(0x1F801070) & 0x80) != 0; }

    // Vertical blanks until the request starts, then interrupts until the transfer ends
    // or `budget` rounds pass; `between` runs once per round.
    void run_transfer(const std::function<void(CardRig&, int)>& between = {}, int budget = 4000)
    {
        // The handler switches ports before it looks for a request, so a request on the current
        // port waits for the second vertical blank.
        for (int vb = 0; vb < 2 && queue_nodes(m, 1).empty(); ++vb)
            ASSERT_EQ(quiet_call(kVblankHandler, {1}), End::Returned);
        ASSERT_FALSE(queue_nodes(m, 1).empty()) << "the request started";
        for (int round = 0; round < budget && !queue_nodes(m, 1).empty(); ++round) {
            if (between)
                between(*this, round);
            // Gives the port model guest time to move a byte and raise its line; without it no
            // round would find anything pending.
            ASSERT_EQ(quiet_call(kSpinDelay, {4}), End::Returned);
            if (!serial_pending() || (m.ctx->read_word(0x1F801074) & 0x80) == 0)
                continue;
            if (m.word(kCardDataPhase) != 0) {
                // Stopped is the good outcome: the hook returned from the exception to kResume,
                // where the stopping double sits.
                ASSERT_EQ(quiet_call(kCardDataPhaseHook), End::Stopped);
                continue;
            }
            ASSERT_EQ(quiet_call(kCardIrqCheck), End::Returned);
            // With the line pending and enabled and no data phase, a refusal would mean that
            // nobody serves the interrupt.
            ASSERT_EQ(m.r[kV0], 1u);
            ASSERT_EQ(quiet_call(kCardIrqHandler, {1}), End::Returned);
        }
    }

    std::string file_sector(u32 sector)
    {
        // Brings the file up to date first, since the model may hold written sectors back. A file
        // of the wrong size gives an empty string, which matches no 128-byte pattern.
        memcard_flush_all();
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.size() == MEMCARD_BYTES ? all.substr(sector * 128, 128) : std::string();
    }
};

std::string pattern(u32 seed)
{
    std::string s(128, '\0');
    // 37 is odd, so the 128 bytes are all different and a shifted or repeated byte shows. Seed 5
    // starts 5, 42, 79.
    for (u32 i = 0; i < 128; ++i)
        s[i] = static_cast<char>((i * 37 + seed) & 0xFF);
    return s;
}

TEST(CardTransfer, SectorWrittenAndReadBackThroughTheDriver)
{
    CardRig c;
    const u32 sector = 0x3F;
    c.m.put_bytes(CardRig::kSource, pattern(5));
    const std::string blank = c.file_sector(sector);
    // A fresh card reports itself new: the write ends at its flag byte with the new-card
    // report, and the card keeps its sector.
    ASSERT_EQ(c.m.call(virezazi::kCardWrite, {0x00, sector, CardRig::kSource}), End::Returned);
    c.run_transfer();
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardIdle);
    ASSERT_GE(c.order.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(c.order.end() - 2, c.order.end()),
              (std::vector<std::string>{"A0:170", "deliver 8192"}));
    EXPECT_EQ(c.file_sector(sector), blank);

    c.order.clear();
    c.allow_new_card();
    ASSERT_EQ(c.m.call(virezazi::kCardWrite, {0x00, sector, CardRig::kSource}), End::Returned);
    ASSERT_EQ(c.m.r[kV0], 1u);
    c.run_transfer();
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardIdle);
    // The last transfer left port 0 current. The first vertical blank goes to port 1 and finds
    // nothing, the second returns to port 0 and starts the write, so the five take-backs appear
    // twice.
    EXPECT_EQ(c.order, (std::vector<std::string>{"take back 4", "take back 32768", "take back 256",
                                                 "take back 512", "take back 8192", "take back 4",
                                                 "take back 32768", "take back 256", "take back 512",
                                                 "take back 8192", "A0:167", "deliver 4"}));
    EXPECT_EQ(c.file_sector(sector), pattern(5)) << "the card file holds the sector";

    c.order.clear();
    c.m.fill(CardRig::kDest, 128, 0);
    // Comes without another allow_new_card, though the flag was cleared when the write ended:
    // after a completed write the card no longer reports itself new.
    ASSERT_EQ(c.m.call(virezazi::kCardRead, {0x00, sector, CardRig::kDest}), End::Returned);
    ASSERT_EQ(c.m.r[kV0], 1u);
    c.run_transfer();
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardIdle);
    EXPECT_EQ(c.m.bytes(CardRig::kDest, 128), pattern(5));
    ASSERT_FALSE(c.order.empty());
    EXPECT_EQ(c.order.back(), "deliver 4");
    EXPECT_EQ(c.m.word(kCardActive), 0u);
    EXPECT_EQ(c.m.word(kCardState), 0u);
}

TEST(CardTransfer, BadChecksumFailsTheRead)
{
    CardRig c;
    c.allow_new_card();
    ASSERT_EQ(c.m.call(virezazi::kCardRead, {0x00, 2, CardRig::kDest}), End::Returned);
    bool spoiled = false;
    c.run_transfer([&spoiled](CardRig& r, int) {
        if (!spoiled && r.m.word(kCardDataPhase) != 0) {
            // One flipped bit is enough: later bytes are XORed onto it, so the final checksum is
            // still off by 1. Doing it once matters, as a second flip would undo the first.
            r.m.put_word(kCardChecksum, r.m.word(kCardChecksum) ^ 0x01);
            spoiled = true;
        }
    });
    ASSERT_TRUE(spoiled);
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardFailed);
    ASSERT_GE(c.order.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(c.order.end() - 2, c.order.end()),
              (std::vector<std::string>{"A0:168", "deliver 32768"}));
}

TEST(CardTransfer, MissingCardTimesOutAtTheNextVerticalBlank)
{
    CardRig c;
    // 0x10 addresses port 1, which has no card. One vertical blank reaches it from port 0.
    ASSERT_EQ(c.m.call(virezazi::kCardRead, {0x10, 2, CardRig::kDest}), End::Returned);
    // Nothing will answer, so this uses up its 200 rounds and returns with the transfer still
    // open.
    c.run_transfer({}, 200);
    EXPECT_EQ(c.m.word(kCardActive), 1u) << "no answer, no end";
    c.order.clear();
    // The transfer is still active, so this vertical blank doesn't switch ports; it ends the
    // request with the timeout.
    ASSERT_EQ(c.quiet_call(kVblankHandler, {1}), End::Returned);
    EXPECT_EQ((c.m.word(kCardStatus) >> 8) & 0xFF, kCardTimedOut);
    EXPECT_EQ(c.order.back(), "deliver 256");
    EXPECT_EQ(c.order[c.order.size() - 2], "A0:169");
    EXPECT_TRUE(queue_nodes(c.m, 1).empty());
}

// Pulled after 40 data bytes: the port model ends the card's answers with the transfer in
// flight, so the write fails at its next checked byte (status 0x21, A0:A8h, spec 0x8000) and
// the file keeps the old sector.
TEST(CardTransfer, CardPulledMidWriteFailsTheWrite)
{
    CardRig c;
    c.m.put_bytes(CardRig::kSource, pattern(9));
    const std::string before = c.file_sector(7);
    c.allow_new_card();
    ASSERT_EQ(c.m.call(virezazi::kCardWrite, {0x00, 7, CardRig::kSource}), End::Returned);
    bool pulled = false;
    c.run_transfer(
        [&pulled](CardRig& r, int) {
            // The count grows by at most one per round and this runs before each, so the value 40
            // can't be skipped.
            if (!pulled && r.m.word(kCardDataCount) == 40) {
                r.config.card[0] = {r.path.c_str(), 0};
                memcard_init_slots(nullptr, &r.config);
                pulled = true;
            }
        },
        2000);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(c.m.word(kCardActive), 0u);
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardFailed);
    ASSERT_GE(c.order.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(c.order.end() - 2, c.order.end()),
              (std::vector<std::string>{"A0:168", "deliver 32768"}));
    // Puts the card back with its path unchanged before the sector is read from the file.
    c.config.card[0] = {c.path.c_str(), 1};
    memcard_init_slots(nullptr, &c.config);
    EXPECT_EQ(c.file_sector(7), before) << "the half-sent sector never reached the file";
}

TEST(CardTransfer, InfoRequestReportsANewCardThenAnswers)
{
    CardRig c;
    ASSERT_EQ(c.m.call(virezazi::kCardInfo, {0x00}), End::Returned);
    c.run_transfer();
    EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardIdle);
    ASSERT_GE(c.order.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(c.order.end() - 2, c.order.end()),
              (std::vector<std::string>{"A0:170", "deliver 8192"}));
    // The step reported the new card itself and then ended as a failure, the ending that clears
    // the flag.
    EXPECT_EQ(c.m.word(kCardReported), 0u) << "the failure end clears it";

    for (u32 ready : {0u, 1u}) {
        SCOPED_TRACE(ready);
        c.order.clear();
        c.m.put_word(kCardDeviceReady, ready);
        c.allow_new_card();
        // An index into the whole log, so the bytes of the earlier requests don't count.
        const size_t writes_before = c.m.device_writes().size();
        ASSERT_EQ(c.m.call(virezazi::kCardInfo, {0x00}), End::Returned);
        c.run_transfer();
        EXPECT_EQ(c.m.word(kCardStatus) & 0xFF, kCardIdle);
        EXPECT_EQ(c.order.back(), "deliver 4");
        std::vector<u32> sent;
        for (size_t i = writes_before; i < c.m.device_writes().size(); ++i)
            if (c.m.device_writes()[i].address == kSioData && c.m.device_writes()[i].width == 1)
                sent.push_back(c.m.device_writes()[i].value);
        // With the ready word set, the request ends after three bytes; otherwise it sends one
        // more.
        const std::vector<u32> expected =
            ready ? std::vector<u32>{0x81, 0x52, 0x00} : std::vector<u32>{0x81, 0x52, 0x00, 0x00};
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(PadDriver, InfoStepsOutOfRangeAndWithTheAllowFlag)
{
    // State 0 lies below the steps, 5 above them, and 0xFFFFFFFF must not pass as a small negative
    // number.
    for (u32 state : {0u, 5u, 0xFFFFFFFFu}) {
        m.put_word(kCardState, state);
        ASSERT_EQ(quiet_call(kCardInfoDispatch), End::Returned);
        EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu) << state;
    }
    EXPECT_TRUE(data_bytes_sent().empty()) << "out of range touches no port";
    m.put_word(kCardState, 1);
    m.put_word(kCardPort, 1);
    // The low digit of the port code is added to the card address: 0x81 + 3 = 0x84.
    m.put_word(kCardPortCode + 4, 0x13);
    ASSERT_EQ(quiet_call(kCardInfoDispatch), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(data_bytes_sent(), (std::vector<u32>{0x84}));
    EXPECT_EQ(control_writes().at(0), 0x3003u);
    EXPECT_EQ(m.word(kSelectBit), 0x2000u);
    EXPECT_EQ(m.word(kCardActive), 1u);
}

TEST_F(PadDriver, CardStatusAndWait)
{
    // Port 1 is busy with a write (4) and port 0 has failed (0x21), so one word serves both the
    // call that returns and the one that doesn't.
    m.put_word(kCardStatus, 0x0421);
    ASSERT_EQ(quiet_call(kCardGetStatus, {1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 4u);
    ASSERT_EQ(quiet_call(kCardWaitIdle, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x21u) << "a failed transfer is idle";
    EXPECT_EQ(m.r[4], kCardStatus);
    // A port still busy keeps the wait going (here until the frame budget ends the run).
    m.ctx->cop0[kCop0Sr] &= ~1u;
    EXPECT_EQ(m.call(kCardWaitIdle, {1}, 2), End::OutOfTime);
}

} // namespace
