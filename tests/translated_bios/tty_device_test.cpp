// The expansion-port serial line and the TTY device over it. The line's registers are
// reached through the two kernel words that hold their addresses, so most cases point
// those words at a register block in RAM that the test plays (status, data, control); the
// cases on the machine's own bus show what it answers in expansion region 2: nothing, so
// the poll finds no byte and the bounded transmitter wait gives each byte up, keeping it in
// the host's record. The kernel's ring calls (C0:15h put, C0:16h scan, C0:17h take) are
// played by a double that keeps a byte ring at 0xAF4C and moves the two pointer words.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/tty_line_log.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;
constexpr u32 kA0 = 4;
constexpr u32 kA1 = 5;
constexpr u32 kT1 = 9;
// This block and the control block share one 64-byte span, 0x80110000-0x8011003F. The write test
// relies on that: one address mask catches stores to either, and the control registers appear at
// offsets 0x30 and 0x32.
constexpr u32 kLineBlock = 0x80110000;     // status, -, data
constexpr u32 kControlBlock = 0x80110030;  // control, -, control + 2
// The cases use these descriptor fields: flags at +0, the unit number at +4, the transfer address
// at +8, the remaining count at +12 and the error at +24.
constexpr u32 kDescriptor = 0x80112000;
constexpr u32 kBuffer = 0x80113000;

// ---- The line itself ----

TEST(SerialLine, StartupRecordsTheBlocksSetsUpTheControlRegisterAndLeavesTheRingPointersZero)
{
    BiosMachine m;
    // Non-zero seeds prove that the zeros found later were stored by the startup routine.
    m.put_word(kTtyRingPointerA, 0x1234);
    m.put_word(kTtyRingPointerB, 0x5678);
    ASSERT_EQ(m.call(kUartStartup), End::Returned);
    EXPECT_EQ(m.r[kV0], kTtyRing);
    EXPECT_EQ(m.word(kUartDataWord), kUartData);
    EXPECT_EQ(m.word(kUartControlWord), kUartControl);
    EXPECT_EQ(m.word(kTtyRingPointerA), 0u);
    EXPECT_EQ(m.word(kTtyRingPointerB), 0u);
    // The bus answers 0 in expansion region 2: bit 0 cleared from 0, bit 4 set on 0.
    const std::vector<DeviceWrite> expected = {
        {kUartControl + 2, 0x00, 1}, {kUartControl, 0x20, 1}, {kUartControl + 2, 0x10, 1}};
    // The whole list is compared, so an additional store, a different width or another order
    // fails.
    EXPECT_EQ(m.device_writes(), expected);
}

struct PollCase {
    const char* what;
    u8 status, data;
    u32 result;
    bool acknowledged;
};

TEST(SerialLine, PollTakesAWaitingByteAndAcknowledgesIt)
{
    // Only bit 4 of the status decides: 0x10 alone is enough, and 0xEF, every bit but that one,
    // finds nothing. The result carries 0x100 beside the data (0x41 gives 0x141), which keeps a
    // received 0 byte apart from the 0 that means no byte.
    const PollCase cases[] = {
        {"a received 0 byte", 0x10, 0x00, 0x100, true},
        {"a byte", 0xFF, 0x41, 0x141, true},
        {"nothing waiting", 0xEF, 0x41, 0, false},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.put_word(kUartDataWord, kLineBlock);
        m.put_word(kUartControlWord, kControlBlock);
        m.put_bytes(kLineBlock, std::string{static_cast<char>(c.status), 0, static_cast<char>(c.data)});
        m.put_bytes(kControlBlock, std::string{0x01, 0, 0x02});
        ASSERT_EQ(m.call(kUartPoll), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        // The acknowledgement replaces the first control byte, 0x01 becoming 0x20, but only adds
        // bit 4 to the other, 0x02 becoming 0x12. The unused byte between them must stay 0.
        const std::string acknowledged{0x20, 0, 0x12};
        const std::string untouched{0x01, 0, 0x02};
        EXPECT_EQ(m.bytes(kControlBlock, 3), c.acknowledged ? acknowledged : untouched);
    }
}

TEST(SerialLine, PollOnTheMachinesBusFindsNothing)
{
    BiosMachine m;
    ASSERT_EQ(m.call(kUartStartup), End::Returned);
    // Startup makes three stores of its own, so the baseline is taken after it; a poll that finds
    // nothing must not acknowledge.
    const size_t writes = m.device_writes().size();
    ASSERT_EQ(m.call(kUartPoll), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.device_writes().size(), writes);
}

TEST(SerialLine, OpenMarksTheDescriptorAndEmptiesTheRingOrRefusesWithError6)
{
    // Units 0 and 1 are accepted. 0xFFFFFFFF is included because a signed comparison would take it
    // for -1 and let it through.
    for (u32 number : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        BiosMachine m;
        m.put_word(kDescriptor, 0x3);
        m.put_word(kDescriptor + 4, number);
        m.put_word(kDescriptor + 24, 0);
        m.put_word(kTtyRingPointerA, 0x1111);
        m.put_word(kTtyRingPointerB, 0x2222);
        ASSERT_EQ(m.call(kConsoleOpen, {kDescriptor, kTtyOpen, 9}), End::Returned);
        const bool ok = number < 2;
        EXPECT_EQ(m.r[kV0], ok ? 0u : 0xFFFFFFFFu);
        // A successful open adds 0x1000 to the flags and keeps the permission bits, 0x3 becoming
        // 0x1003.
        EXPECT_EQ(m.word(kDescriptor), ok ? 0x1003u : 0x3u);
        EXPECT_EQ(m.word(kDescriptor + 24), ok ? 0u : kErrorBadDescriptor);
        // Equal pointers mean an empty ring. A refused open must leave both seeds as they were.
        EXPECT_EQ(m.word(kTtyRingPointerA), ok ? kTtyRingData : 0x1111u);
        EXPECT_EQ(m.word(kTtyRingPointerB), ok ? kTtyRingData : 0x2222u);
        // The byte on the POST register is expected whether the open succeeds or is refused.
        const std::vector<DeviceWrite> post = {{kPostRegisterKseg1, 0x0C, 1}};
        EXPECT_EQ(m.device_writes(), post);
    }
}

// ---- The kernel's ring calls ----

// C0:15h puts the low byte of a1 at the ring's second pointer and moves it on, C0:17h takes
// the byte at the first pointer; C0:16h runs the test's script; C0:19h is recorded.
struct KernelRing {
    std::vector<u32> put_values;
    u32 scans = 0;
    std::vector<u32> aborts;
    std::function<void(BiosMachine&)> on_scan;

    // Starts with an empty ring and puts the double at the C0 vector. The double keeps a pointer
    // to this object, so the object has to stay alive and in place while the machine makes C0
    // calls.
    void install(BiosMachine& m)
    {
        m.put_word(kTtyRingPointerA, kTtyRingData);
        m.put_word(kTtyRingPointerB, kTtyRingData);
        Double d;
        d.action = [this](CPUState* ctx) {
            BiosMachine& bm = *BiosMachine::current();
            // The caller passes the function number in t1, so one double at the vector serves all
            // the ring calls.
            switch (ctx->gpr[kT1]) {
            case kRingPut: {
                EXPECT_EQ(ctx->gpr[kA0], kTtyRing);
                // The full word is kept here although only its low byte enters the ring; the tests
                // use it to see bit 8 or the sign extension the caller left in a1.
                put_values.push_back(ctx->gpr[kA1]);
                push(bm, static_cast<u8>(ctx->gpr[kA1]));
                break;
            }
            case kTtyScan:
                // Counted before the script runs, so a script sees 1 on the first scan.
                ++scans;
                if (on_scan)
                    on_scan(bm);
                break;
            case kRingTake: {
                EXPECT_EQ(ctx->gpr[kA0], kTtyRing);
                const u32 at = bm.word(kTtyRingPointerA);
                // The cast to an unsigned byte keeps 0xFF from reaching v0 as 0xFFFFFFFF.
                ctx->gpr[kV0] = static_cast<u8>(bm.bytes(at, 1)[0]);
                // The pointers only move forward here and do not wrap, so a case has to keep to a
                // few bytes.
                bm.put_word(kTtyRingPointerA, at + 1);
                break;
            }
            case kIoAbort:
                aborts.push_back(ctx->gpr[kA0]);
                break;
            // A number the double does not play fails the test instead of passing unnoticed.
            default:
                ADD_FAILURE() << "C0:" << std::hex << ctx->gpr[kT1];
            }
        };
        m.stand_in(kC0Vector, d);
    }
    // Also called by the tests to place a byte directly; such a byte does not appear in
    // put_values, which records only the device's own put calls.
    static void push(BiosMachine& m, u8 byte)
    {
        const u32 at = m.word(kTtyRingPointerB);
        m.put_bytes(at, std::string(1, static_cast<char>(byte)));
        m.put_word(kTtyRingPointerB, at + 1);
    }
};

// In the flags, 0x2 permits writing and 0x4 makes a read return once the ring is empty. The error
// word is cleared so that a later non-zero value must come from the call. The unit number at +4 is
// not set here; a case that opens the device stores it itself.
void put_descriptor(BiosMachine& m, u32 flags, u32 count, u32 transfer = kBuffer)
{
    m.put_word(kDescriptor, flags);
    m.put_word(kDescriptor + 8, transfer);
    m.put_word(kDescriptor + 12, count);
    m.put_word(kDescriptor + 24, 0);
}

// A line in RAM: nothing received, the transmitter ready.
void put_line(BiosMachine& m, u8 status = kUartTransmitReady)
{
    // Redirecting the two kernel words is what moves the line into RAM. Calling the startup
    // routine afterwards would point them back at the real registers.
    m.put_word(kUartDataWord, kLineBlock);
    m.put_word(kUartControlWord, kControlBlock);
    m.put_bytes(kLineBlock, std::string{static_cast<char>(status), 0, 0});
    m.put_bytes(kControlBlock, std::string{0, 0, 0});
}

TEST(TtyDevice, NonBlockingReadTakesWhatTheRingHoldsAndReturns0)
{
    BiosMachine m;
    KernelRing ring;
    ring.install(m);
    put_line(m);
    KernelRing::push(m, 'o');
    KernelRing::push(m, 'k');
    put_descriptor(m, 0x4 | 0x1, 4);
    // The filler shows which bytes the read left alone: four are asked for, two are in the ring,
    // and the last two stay as dashes.
    m.fill(kBuffer, 4, '-');
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.bytes(kBuffer, 4), "ok--");
    // The count field holds what is still missing, 4 - 2 = 2, and the transfer address moves on by
    // the two bytes stored.
    EXPECT_EQ(m.word(kDescriptor + 12), 2u);
    EXPECT_EQ(m.word(kDescriptor + 8), kBuffer + 2);
    EXPECT_EQ(m.r[29], kStack);
}

TEST(TtyDevice, BlockingReadScansUntilEachByteArrives)
{
    BiosMachine m;
    KernelRing ring;
    ring.install(m);
    put_line(m);
    // A byte turns up on every third scan.
    std::deque<u8> arriving = {'a', 'b', 'c'};
    // Bytes arrive on scans 3, 6 and 9, so three bytes take exactly nine scans; a scan too many or
    // too few per byte changes the total.
    ring.on_scan = [&](BiosMachine& bm) {
        if (ring.scans % 3 == 0 && !arriving.empty()) {
            KernelRing::push(bm, arriving.front());
            arriving.pop_front();
        }
    };
    put_descriptor(m, 0x1, 3);
    // Registers 16-21 are s0-s5, which a called routine has to preserve. Each gets its own value,
    // so a swapped restore is noticed too.
    for (u32 s = 16; s < 22; ++s)
        m.r[s] = 0x1000 + s;
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.bytes(kBuffer, 3), "abc");
    EXPECT_EQ(ring.scans, 9u);
    EXPECT_EQ(m.word(kDescriptor + 12), 0u);
    EXPECT_EQ(m.word(kDescriptor + 8), kBuffer + 3);
    for (u32 s = 16; s < 22; ++s)
        EXPECT_EQ(m.r[s], 0x1000 + s) << "s" << s - 16 << " restored";
}

TEST(TtyDevice, ReadDrainsTheLineIntoTheRingBitEightIncluded)
{
    BiosMachine m;
    KernelRing ring;
    ring.install(m);
    put_line(m, kUartReceived);
    // Each poll acknowledges through the control block; the test's line then offers the
    // next byte, a 0 byte first, and after two bytes nothing.
    std::deque<u8> line = {0x00, 'Z'};
    m.put_bytes(kLineBlock + 2, std::string(1, static_cast<char>(line.front())));
    // The store of 0x20 to the control register marks the byte as consumed, so the line moves on
    // exactly once per poll. Addresses are compared without their segment bits. When the line runs
    // empty, the status is cleared; otherwise the drain would go on finding the last byte.
    m.on_store = [&](u32 address, u32 value, u32 width) {
        if ((address & 0x1FFFFFFF) == (kControlBlock & 0x1FFFFFFF) && width == 1 && value == 0x20) {
            line.pop_front();
            BiosMachine& bm = *BiosMachine::current();
            if (line.empty())
                bm.put_bytes(kLineBlock, std::string(1, '\0'));
            else
                bm.put_bytes(kLineBlock + 2, std::string(1, static_cast<char>(line.front())));
        }
    };
    // Only one byte is requested while two wait on the line, which shows that the drain does not
    // stop at the requested count.
    put_descriptor(m, 0x4, 1);
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 1}), End::Returned);
    // The hook refers to the local queue, so it is removed once the call is over.
    m.on_store = nullptr;
    // The poll's result goes to the ring call unmasked: 0x100 for the 0 byte and 0x15A for Z,
    // 0x5A. The 0 byte therefore does not end this drain.
    EXPECT_EQ(ring.put_values, (std::vector<u32>{0x100, 0x15A}));
    EXPECT_EQ(m.bytes(kBuffer, 1), std::string(1, '\0'));
    EXPECT_EQ(m.word(kDescriptor + 12), 0u);
}

TEST(TtyDevice, ReadOrWriteOfNothingReturnsTheCountAndTouchesNothing)
{
    for (u32 op : {1u, 2u}) {
        // 0xFFFFFFFE is -2 as a signed number: a negative count is treated like 0 and comes back
        // unchanged in v0.
        for (u32 count : {0u, 0xFFFFFFFEu}) {
            BiosMachine m;
            KernelRing ring;
            ring.install(m);
            // A byte is waiting and the transmitter is ready, so a transfer that went ahead by
            // mistake would leave traces.
            put_line(m, kUartReceived | kUartTransmitReady);
            put_descriptor(m, 0x3, count);
            ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, op}), End::Returned);
            EXPECT_EQ(m.r[kV0], count);
            EXPECT_TRUE(m.calls_to(kUartPoll).empty());
            EXPECT_TRUE(ring.put_values.empty());
            EXPECT_EQ(m.word(kDescriptor + 8), kBuffer);
        }
    }
}

TEST(TtyDevice, WriteSendsEachByteOnceTheTransmitterIsReady)
{
    BiosMachine m;
    // The host's record outlives a single machine, so bytes from earlier tests have to be cleared
    // before its contents are compared.
    tty_line_clear();
    KernelRing ring;
    ring.install(m);
    put_line(m);
    std::vector<std::pair<u32, u32>> line_stores;
    m.on_store = [&](u32 address, u32 value, u32 width) {
        // Offsets are taken from the line block: 2 is the data register and 0x32 is control + 2.
        // Each byte must be stored first and followed by 0x10 at control + 2 before the next one
        // goes out.
        if (width == 1 && (address & 0xFFFFFFC0) == (kLineBlock & 0xFFFFFFC0))
            line_stores.push_back({address - kLineBlock, value});
    };
    m.put_text(kBuffer, "hi");
    put_descriptor(m, 0x2, 2);
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 2}), End::Returned);
    m.on_store = nullptr;
    const std::vector<std::pair<u32, u32>> expected = {{2, 'h'}, {0x32, 0x10}, {2, 'i'}, {0x32, 0x10}};
    EXPECT_EQ(line_stores, expected);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kDescriptor + 12), 0u);
    EXPECT_EQ(m.word(kDescriptor + 8), kBuffer + 2);
    // The transmitter is ready at the first look, so there is no waiting and no scan.
    EXPECT_EQ(ring.scans, 0u);
    EXPECT_EQ(tty_line_written(), "hi");
    EXPECT_EQ(tty_line_dropped(), 0u);
}

TEST(TtyDevice, WriteWaitsWhileTheRingHoldsOutputBack)
{
    BiosMachine m;
    KernelRing ring;
    ring.install(m);
    put_line(m);
    // With 0x3 in the ring's flags word output is held back; the script changes it to 0x1 on the
    // fourth scan, which lets the byte go. Bit 0 alone therefore does not hold output.
    m.put_word(kTtyRing, 0x3);
    ring.on_scan = [&](BiosMachine& bm) {
        if (ring.scans == 4)
            bm.put_word(kTtyRing, 0x1);
    };
    m.put_text(kBuffer, "x");
    put_descriptor(m, 0x2, 1);
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 2}), End::Returned);
    EXPECT_EQ(ring.scans, 4u);
    EXPECT_EQ(m.bytes(kLineBlock + 2, 1), "x");
}

TEST(TtyDevice, WriteOnTheMachinesBusGivesEachByteUpAfterTheBoundedWait)
{
    BiosMachine m;
    tty_line_clear();
    KernelRing ring;
    ring.install(m);
    // Startup points the kernel words at the real registers; put_line is left out so that they
    // stay there.
    ASSERT_EQ(m.call(kUartStartup), End::Returned);
    const size_t writes = m.device_writes().size();
    m.put_text(kBuffer, "ok\n");
    put_descriptor(m, 0x2, 3);
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 2}), End::Returned) << "a write never hangs the machine";
    // Bytes that were given up still count as transferred: the result is 0, nothing remains and
    // the address has moved past all three.
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kDescriptor + 12), 0u);
    EXPECT_EQ(m.word(kDescriptor + 8), kBuffer + 3);
    EXPECT_EQ(m.device_writes().size(), writes) << "nothing stored at the line";
    // The wait for each byte scans once less than its number of passes, and the limit starts
    // afresh for each of the three bytes.
    EXPECT_EQ(ring.scans, 3 * (kTtyTransmitPasses - 1)) << "the kernel's scan offered on every pass";
    // A dropped byte is recorded as written as well, so the text is complete while the drop count
    // is 3.
    EXPECT_EQ(tty_line_written(), "ok\n");
    EXPECT_EQ(tty_line_dropped(), 3u);
}

TEST(TtyDevice, OtherOperationsAndWritesWithoutPermissionAbort)
{
    struct AbortCase {
        const char* what;
        u32 flags, op;
    };
    // Operations 0 and 3 come with both permission bits set, so it is the operation number that
    // causes the abort and not the flags.
    const AbortCase cases[] = {
        {"write without permission", 0x1, 2}, {"operation 0", 0x3, 0}, {"operation 3", 0x3, 3}};
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        KernelRing ring;
        ring.install(m);
        put_line(m, kUartReceived | kUartTransmitReady);
        m.put_text(kBuffer, "no");
        put_descriptor(m, c.flags, 2);
        for (u32 s = 16; s < 22; ++s)
            m.r[s] = 0x2000 + s;
        ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, c.op}), End::Returned);
        EXPECT_EQ(ring.aborts, (std::vector<u32>{kTtyAbortMessage}));
        // The double returns where a caller's ra leads, so ra and sp equal to the test's own
        // values show that the frame was released before the jump.
        const auto aborts = m.calls_to(kC0Vector);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0].ra, kSentinel) << "a tail jump";
        EXPECT_EQ(aborts[0].sp, kStack);
        EXPECT_EQ(m.word(kDescriptor + 12), 2u);
        EXPECT_EQ(m.word(kDescriptor + 8), kBuffer);
        EXPECT_EQ(m.bytes(kLineBlock + 2, 1), std::string(1, '\0'));
        EXPECT_TRUE(m.calls_to(kUartPoll).empty());
        for (u32 s = 16; s < 22; ++s)
            EXPECT_EQ(m.r[s], 0x2000 + s);
    }
}

TEST(TtyDevice, ControlCodes)
{
    struct ControlCase {
        const char* what;
        u32 code, argument;
        u32 flags_before, flags_after;
        u32 result, error;
    };
    // Argument 5 separates a test for non-zero from a plain store: 0xF0 becomes 0xF1 and not 0xF5.
    // Clearing turns 0xF3 into 0xF2, leaving bit 1 set.
    const ControlCase cases[] = {
        {"hold with argument 5 sets bit 0 only", kTtyHold, 5, 0xF0, 0xF1, 0, 0},
        {"hold with argument 0 clears bit 0 only", kTtyHold, 0, 0xF3, 0xF2, 0, 0},
        {"an unlisted code", 0x1234, 0, 0xF0, 0xF0, 0xFFFFFFFF, kErrorBadRequest},
        {"an unlisted code above the open", 0x8000, 0, 0xF0, 0xF0, 0xFFFFFFFF, kErrorBadRequest},
        {"ring reset", kTtyResetRing, 0, 0xF0, 0xF0, 0, 0},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.put_word(kTtyRing, c.flags_before);
        // Different pointers stand for a ring with bytes in it, so the reset has something to
        // empty and the other codes have something to leave alone.
        m.put_word(kTtyRingPointerA, 0xAF50);
        m.put_word(kTtyRingPointerB, 0xAF55);
        put_descriptor(m, 0x3, 0);
        ASSERT_EQ(m.call(kTtyControl, {kDescriptor, c.code, c.argument}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(m.word(kTtyRing), c.flags_after);
        EXPECT_EQ(m.word(kDescriptor + 24), c.error);
        const bool reset = c.code == kTtyResetRing;
        EXPECT_EQ(m.word(kTtyRingPointerA), reset ? kTtyRingData : 0xAF50u);
        EXPECT_EQ(m.word(kTtyRingPointerB), reset ? kTtyRingData : 0xAF55u);
    }
}

TEST(TtyDevice, ControlOpenJumpsToTheOpenRoutine)
{
    BiosMachine m;
    put_descriptor(m, 0x3, 0);
    // Unit 1 is one the open routine accepts, so the call runs through to its success result and
    // the 0x1003 flags.
    m.put_word(kDescriptor + 4, 1);
    ASSERT_EQ(m.call(kTtyControl, {kDescriptor, kTtyOpen, 0x77}), End::Returned);
    const auto opens = m.calls_to(kConsoleOpen);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].a[0], kDescriptor);
    EXPECT_EQ(opens[0].a[1], kTtyOpen);
    EXPECT_EQ(opens[0].a[2], 0x77u);
    EXPECT_EQ(opens[0].ra, kSentinel);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kDescriptor), 0x1003u);
}

TEST(TtyDevice, ControlDrainStopsAtAReceivedZeroByte)
{
    BiosMachine m;
    KernelRing ring;
    ring.install(m);
    put_line(m, kUartReceived);
    // The bytes cover an ordinary value, one with its top bit set, the 0 that ends the drain, and
    // one behind it that must stay on the line.
    std::deque<u8> line = {'A', 0xFF, 0x00, 'B'};
    m.put_bytes(kLineBlock + 2, std::string(1, static_cast<char>(line.front())));
    m.on_store = [&](u32 address, u32 value, u32 width) {
        if ((address & 0x1FFFFFFF) == (kControlBlock & 0x1FFFFFFF) && width == 1 && value == 0x20) {
            line.pop_front();
            if (!line.empty())
                BiosMachine::current()->put_bytes(kLineBlock + 2, std::string(1, static_cast<char>(line.front())));
        }
    };
    m.r[16] = 0xAAAA;
    m.r[17] = 0xBBBB;
    ASSERT_EQ(m.call(kTtyControl, {kDescriptor, kTtyDrain, 0}), End::Returned);
    m.on_store = nullptr;
    EXPECT_EQ(m.r[kV0], 0u);
    // Unlike the read's drain, which hands on bit 8, this one puts the sign-extended low byte:
    // 0xFF arrives as 0xFFFFFFFF. Without bit 8 a received 0 looks the same as an idle line, and
    // the drain stops there.
    EXPECT_EQ(ring.put_values, (std::vector<u32>{'A', 0xFFFFFFFF})) << "the low byte sign-extended";
    EXPECT_EQ(line, (std::deque<u8>{'B'})) << "the 0 byte was taken and ended the drain";
    EXPECT_EQ(m.r[16], 0xAAAAu);
    EXPECT_EQ(m.r[17], 0xBBBBu);
    EXPECT_EQ(m.r[29], kStack);
}

TEST(TtyDevice, InstallersHandTheirRecordToAddDevice)
{
    for (const auto& [installer, record] : {std::pair{kTtyInstallA, kTtyRecordA}, std::pair{kTtyInstallB, kTtyRecordB}}) {
        BiosMachine m;
        u32 t1 = 0;
        Double d = returning_v0(1);
        // The function number travels in t1, so the action catches it at the moment of the call,
        // and the record's address is checked from the logged arguments.
        d.action = [&t1](CPUState* ctx) { t1 = ctx->gpr[kT1]; };
        m.stand_in(kB0Vector, d);
        ASSERT_EQ(m.call(installer), End::Returned);
        const auto calls = m.calls_to(kB0Vector);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a[0], record);
        // The caller's own ra at the vector shows a tail jump, which is why the result 1 of the
        // double is also the installer's.
        EXPECT_EQ(calls[0].ra, kSentinel);
        EXPECT_EQ(t1, kAddDevice);
        EXPECT_EQ(m.r[kV0], 1u);
    }
}

} // namespace
