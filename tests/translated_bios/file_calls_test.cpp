// The file calls on descriptors and names. The first group runs them on devices whose
// operations are recording doubles (device_layer_fixture.h), for the edge cases of each
// call; the second runs them from interpreted guest code built with the mipsel compiler
// (guest/file_device.c): the program makes the B0 calls as a program's stubs make them,
// on a RAM-disk device of its own that it installs through B0:47h, with the console the
// start-up opens on the expansion-port serial line as descriptors 0 and 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/card_rig.h"
#include "tests/translated_bios/device_layer_fixture.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/tty_line_log.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace virezazi::devlayer;

constexpr u32 kV0 = 2;
constexpr u32 kA0 = 4;
constexpr u32 kSp = 29;
// The areas lie 4 KiB apart: paths handed to the calls, names of the double devices, and transfer
// data.
constexpr u32 kPaths = 0x80180000;
constexpr u32 kNames = 0x80181000;
constexpr u32 kBuffer = 0x80182000;
constexpr u32 kMinus1 = 0xFFFFFFFF;

// Reads a descriptor field straight from guest RAM, so the tests see what the call stored and not
// merely what it answered.
u32 field(const BiosMachine& m, u32 number, u32 offset)
{
    return m.word(descriptor_address(number) + offset);
}

// A device operation that leaves `error` in the descriptor and answers `v0`.
std::function<void(CPUState*)> failing(u32 v0, u32 error)
{
    // The error is stored whatever v0 says, even for a success. That lets a test tell whether a
    // call copies the error on failure alone. It works only for operations that get the
    // descriptor's address in a0.
    return [v0, error](CPUState* ctx) {
        BiosMachine::current()->put_word(ctx->gpr[kA0] + kFdError, error);
        ctx->gpr[kV0] = v0;
    };
}

// Each test, and mostly each case, builds a fresh one, so no descriptor or last error carries
// over. The recorder is made from the machine and has to stay declared after it.
struct Fixture {
    BiosMachine m;
    PrintRecorder prints{m};
    Fixture()
    {
        route_device_layer_calls(m);
        for (u32 n = 0; n < kDescriptors; ++n)  // as the start-up numbers them
            m.put_word(descriptor_address(n) + kFdNumber, n);
    }
};

// ---- Descriptor calls ----

TEST(FileCalls, ADescriptorCallOnANumberPast15OrAFreeDescriptorFailsWith9)
{
    for (u32 call : {kFileSeek, kFileRead, kFileWrite, kFileClose, kFileControl}) {
        // 16 is the first number past the table, 0xFFFFFFFF is -1 and must not pass as a small
        // number, and 3 is in range but free.
        for (u32 number : {16u, 0xFFFFFFFFu, 3u}) {
            SCOPED_TRACE(number);
            Fixture f;
            DoubleDevice rd(f.m, 0, kNames, "rd", 0);
            // Descriptor 2 is open on a real double, so a call that picked the wrong descriptor
            // would show up as a device call.
            open_by_hand(f.m, 2, kModeRead, rd);
            ASSERT_EQ(f.m.call(call, {number, kBuffer, 4}), End::Returned);
            EXPECT_EQ(f.m.r[kV0], kMinus1);
            EXPECT_EQ(f.m.word(kLastFileError), kErrBadDescriptor);
            EXPECT_TRUE(rd.calls().empty());
        }
    }
}

TEST(FileCalls, OpenFillsTheRecordCallsTheDeviceAndAnswersTheNumber)
{
    Fixture f;
    DoubleDevice con(f.m, 0, kNames, "con", 0);
    DoubleDevice rd(f.m, 1, kNames + 16, "rd", 0x14);
    // With 0 and 1 taken, the first free descriptor is 2, the number expected further down.
    open_by_hand(f.m, 0, kModeRead, con);
    open_by_hand(f.m, 1, kModeWrite, con);
    // A leftover position that the failing open must leave alone and the working open must set to
    // 0.
    f.m.put_word(descriptor_address(2) + kFdPosition, 0x55);
    f.m.put_text(kPaths, "rd1:FILE");
    // The first open is refused by the device: the descriptor's error becomes the last file error,
    // and the mode goes back to 0, which marks the descriptor as free.
    rd.on(kOpOpen, failing(1, kErrNoFile));
    ASSERT_EQ(f.m.call(kFileOpen, {kPaths, 0x201}), End::Returned);
    EXPECT_EQ(f.m.r[kV0], kMinus1);
    EXPECT_EQ(f.m.word(kLastFileError), kErrNoFile);
    EXPECT_EQ(field(f.m, 2, kFdMode), 0u) << "free again";
    EXPECT_EQ(field(f.m, 2, kFdPosition), 0x55u) << "the position is set only after an open that worked";

    // The same call again, now accepted; it gets descriptor 2 once more, which shows that the
    // failure gave it back.
    rd.answer(kOpOpen, 0);
    ASSERT_EQ(f.m.call(kFileOpen, {kPaths, 0x201}), End::Returned);
    EXPECT_EQ(f.m.r[kV0], 2u);
    EXPECT_EQ(field(f.m, 2, kFdMode), 0x201u);
    EXPECT_EQ(field(f.m, 2, kFdUnit), 1u);
    EXPECT_EQ(field(f.m, 2, kFdDevice), rd.record());
    EXPECT_EQ(field(f.m, 2, kFdDeviceFlags), 0x14u);
    EXPECT_EQ(field(f.m, 2, kFdPosition), 0u);
    const auto opens = rd.calls(kOpOpen);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].a[0], descriptor_address(2));
    // The device gets a pointer into the caller's own path, just after "rd1:", and the unit digit
    // travels in the descriptor instead.
    EXPECT_EQ(opens[1].a[1], kPaths + 4);
    EXPECT_EQ(opens[1].a[2], 0x201u);
}

TEST(FileCalls, OpenOfAnUnknownDeviceOrWithNoFreeDescriptorFails)
{
    Fixture f;
    DoubleDevice rd(f.m, 0, kNames, "rd", 0);
    // An unknown device must not use up a descriptor: number 0 is still free afterwards.
    f.m.put_text(kPaths, "zz:FILE");
    ASSERT_EQ(f.m.call(kFileOpen, {kPaths, 1}), End::Returned);
    EXPECT_EQ(f.m.r[kV0], kMinus1);
    EXPECT_EQ(f.m.word(kLastFileError), kErrNoDevice);
    EXPECT_EQ(field(f.m, 0, kFdMode), 0u);
    // Takes all 16 descriptors, so the next open fails for want of one although its device exists.
    for (u32 n = 0; n < kDescriptors; ++n)
        open_by_hand(f.m, n, 1, rd);
    f.m.put_text(kPaths, "rd:FILE");
    ASSERT_EQ(f.m.call(kFileOpen, {kPaths, 1}), End::Returned);
    EXPECT_EQ(f.m.r[kV0], kMinus1);
    EXPECT_EQ(f.m.word(kLastFileError), kErrNoDescriptor);
    EXPECT_TRUE(rd.calls(kOpOpen).empty());
}

TEST(FileCalls, SeekSetsMovesOrKeepsThePositionAndRefusesAnotherWhence)
{
    struct Case {
        u32 offset, whence, result, position;
    };
    // Traced from position 0x20: whence 0 sets 0x30; whence 1 adds, and 0x20 + 0xFFFFFFF0 wraps to
    // 0x10, a move back by 16; whence 2 ignores the offset and answers the present position;
    // whence 3 is refused and moves nothing.
    const Case cases[] = {
        {0x30, 0, 0x30, 0x30}, {0x10, 1, 0x30, 0x30}, {0xFFFFFFF0, 1, 0x10, 0x10},
        {0x99, 2, 0x20, 0x20}, {0x99, 3, kMinus1, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whence);
        Fixture f;
        DoubleDevice rd(f.m, 0, kNames, "rd", 0);
        open_by_hand(f.m, 4, 1, rd);
        f.m.put_word(descriptor_address(4) + kFdPosition, 0x20);
        ASSERT_EQ(f.m.call(kFileSeek, {4, c.offset, c.whence}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], c.result);
        EXPECT_EQ(field(f.m, 4, kFdPosition), c.position);
        EXPECT_TRUE(rd.calls().empty());
        if (c.whence == 3) {
            // The refusal is stored twice, as the last file error and in the descriptor itself,
            // and is printed with the offset and the whence.
            EXPECT_EQ(f.m.word(kLastFileError), kErrInvalid);
            EXPECT_EQ(field(f.m, 4, kFdError), kErrInvalid);
            ASSERT_EQ(f.prints.messages().size(), 1u);
            EXPECT_EQ(f.prints.messages()[0].format, kBadWhenceFormat);
            EXPECT_EQ(f.prints.messages()[0].a1, c.offset);
            EXPECT_EQ(f.prints.messages()[0].a2, 3u);
        } else {
            EXPECT_TRUE(f.prints.messages().empty());
        }
    }
}

TEST(FileCalls, TransfersMoveThePositionByWhatTheDeviceAnswersInWholeBlocksOnABlockDevice)
{
    struct Case {
        const char* what;
        u32 flags, block, position, length;
        u32 answer;
        u32 count, result, new_position, last_error;
        bool transferred;
    };
    // On the block device 40 bytes are 40 / 16 = 2 whole blocks; the device answers 32 bytes and
    // the position goes from 32 to 64. Without flag 0x4 the count stays in bytes, and 32 + 40
    // gives 72. A negative answer is passed on without moving the position. Position 8 is no
    // multiple of 16, so that call ends before the device and leaves the last error alone.
    const Case cases[] = {
        {"block device, 40 bytes at 32", 0x4, 16, 32, 40, 32, 2, 32, 64, 0x77, true},
        {"not a block device", 0, 16, 32, 40, 40, 40, 40, 72, 0x77, true},
        {"nothing moved", 0x4, 16, 32, 16, 0, 1, 0, 32, 0x77, true},
        {"a failure", 0x4, 16, 32, 16, 0xFFFFFFF0, 1, 0xFFFFFFF0, 32, kErrBusy, true},
        {"an unaligned position", 0x4, 16, 8, 16, 16, 16, kMinus1, 8, 0x77, false},
    };
    for (u32 call : {kFileRead, kFileWrite}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Fixture f;
            DoubleDevice rd(f.m, 0, kNames, "rd", c.flags, c.block);
            // Mode 3 lets the one descriptor serve both the read and the write round.
            open_by_hand(f.m, 2, 3, rd);
            f.m.put_word(descriptor_address(2) + kFdPosition, c.position);
            f.m.put_word(kLastFileError, 0x77);
            // The descriptor's error is set in the successful cases too, so a last error still at
            // 0x77 proves that it is copied only for a negative answer.
            rd.on(kOpTransfer, failing(c.answer, kErrBusy));
            ASSERT_EQ(f.m.call(call, {2, kBuffer, c.length}), End::Returned);
            EXPECT_EQ(f.m.r[kV0], c.result);
            EXPECT_EQ(field(f.m, 2, kFdPosition), c.new_position);
            EXPECT_EQ(f.m.word(kLastFileError), c.last_error);
            const auto transfers = rd.calls(kOpTransfer);
            if (!c.transferred) {
                EXPECT_TRUE(transfers.empty());
                ASSERT_EQ(f.prints.messages().size(), 1u);
                EXPECT_EQ(f.prints.messages()[0].format, kUnalignedFormat);
                // The device was not called here, so the checks on its arguments do not apply.
                continue;
            }
            ASSERT_EQ(transfers.size(), 1u);
            EXPECT_EQ(transfers[0].a[0], descriptor_address(2));
            // One transfer operation serves both directions, told apart by its second argument: 1
            // for a read and 2 for a write.
            EXPECT_EQ(transfers[0].a[1], call == kFileRead ? 1u : 2u);
            // Buffer and count reach the device through the descriptor and not in registers; the
            // count is in blocks on a block device and in bytes otherwise.
            EXPECT_EQ(field(f.m, 2, kFdBuffer), kBuffer);
            EXPECT_EQ(field(f.m, 2, kFdCount), c.count);
        }
    }
}

TEST(FileCalls, AStreamDeviceReadsAndWritesThroughItsStreamOperationsWithoutMovingThePosition)
{
    // Pairs of the device's answer and the last error expected after it: 0 and 5 leave the old
    // 0x77, while -1 brings in the descriptor's error.
    const std::pair<u32, u32> answers[] = {{0, 0x77}, {5, 0x77}, {kMinus1, kErrBusy}};
    for (u32 call : {kFileRead, kFileWrite}) {
        const u32 op = call == kFileRead ? kOpStreamRead : kOpStreamWrite;
        for (const auto& [answer, last_error] : answers) {
            Fixture f;
            DoubleDevice tty(f.m, 0, kNames, "tty", kDevFlagStream);
            open_by_hand(f.m, 1, 2, tty);
            f.m.put_word(descriptor_address(1) + kFdPosition, 0x40);
            f.m.put_word(kLastFileError, 0x77);
            tty.on(op, failing(answer, kErrBusy));
            ASSERT_EQ(f.m.call(call, {1, kBuffer, 9}), End::Returned);
            EXPECT_EQ(f.m.r[kV0], answer);
            EXPECT_EQ(f.m.word(kLastFileError), last_error);
            EXPECT_EQ(field(f.m, 1, kFdPosition), 0x40u);
            const auto calls = tty.calls(op);
            ASSERT_EQ(calls.size(), 1u);
            // A stream operation gets buffer and length in registers, with the 9 bytes passed on
            // as they are, unlike the block transfer that finds them in the descriptor.
            EXPECT_EQ(calls[0].a[1], kBuffer);
            EXPECT_EQ(calls[0].a[2], 9u);
            EXPECT_TRUE(tty.calls(kOpTransfer).empty());
        }
    }
}

TEST(FileCalls, ReadsAndWritesPollTheFlaggedDescriptorsFirst)
{
    Fixture f;
    DoubleDevice rd(f.m, 0, kNames, "rd", 0);
    DoubleDevice con(f.m, 1, kNames + 16, "con", 0);
    // The polled descriptor belongs to another device and has a higher number than the one being
    // read, so the poll cannot come from the read's own descriptor.
    open_by_hand(f.m, 5, kModePolled | 1, con);
    open_by_hand(f.m, 2, 1, rd);
    ASSERT_EQ(f.m.call(kFileRead, {2, kBuffer, 4}), End::Returned);
    const auto polls = con.calls(kOpControl);
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0].a[1], kControlPoll);
    // Both operations are given in the expected order and must come back in it: the poll before
    // the transfer.
    EXPECT_EQ(f.m.sequence_of({con.op_address(kOpControl), rd.op_address(kOpTransfer)}),
              (std::vector<u32>{con.op_address(kOpControl), rd.op_address(kOpTransfer)}));
}

TEST(FileCalls, CloseFreesTheDescriptorEvenWhenTheDeviceRefuses)
{
    for (bool refuses : {false, true}) {
        Fixture f;
        DoubleDevice rd(f.m, 0, kNames, "rd", 0);
        open_by_hand(f.m, 6, 1, rd);
        // The error is left in the descriptor in both rounds; a close that worked must not copy
        // it, so the last file error stays 0.
        rd.on(kOpClose, failing(refuses ? 1 : 0, kErrBusy));
        ASSERT_EQ(f.m.call(kFileClose, {6}), End::Returned);
        // A good close answers the descriptor's number and a refused one -1. The mode is 0 either
        // way, so a refusing device cannot keep a descriptor occupied.
        EXPECT_EQ(f.m.r[kV0], refuses ? kMinus1 : 6u);
        EXPECT_EQ(field(f.m, 6, kFdMode), 0u);
        EXPECT_EQ(f.m.word(kLastFileError), refuses ? kErrBusy : 0u);
        ASSERT_EQ(rd.calls(kOpClose).size(), 1u);
        EXPECT_EQ(rd.calls(kOpClose)[0].a[0], descriptor_address(6));
    }
}

TEST(FileCalls, ControlSetsTheNonBlockingBitItselfAndPassesEveryOtherCommandOn)
{
    struct Case {
        u32 command, argument, answer;
        u32 result, mode;
        bool device;
    };
    // A non-zero argument sets bit 0x4 in the mode, 0x1003 to 0x1007, and 0 leaves it clear, both
    // without the device. Other commands go to the device, whose -1 becomes the result 0 and
    // anything else tried here the result 1.
    const Case cases[] = {
        {kControlNonBlocking, 5, 0, 1, 0x1007, false},
        {kControlNonBlocking, 0, 0, 1, 0x1003, false},
        {0x7401, 9, 0, 1, 0x1003, true},
        {0x7401, 9, kMinus1, 0, 0x1003, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        DoubleDevice rd(f.m, 0, kNames, "rd", 0);
        open_by_hand(f.m, 3, 0x1003, rd);
        rd.on(kOpControl, failing(c.answer, kErrInvalid));
        ASSERT_EQ(f.m.call(kFileControl, {3, c.command, c.argument}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], c.result);
        EXPECT_EQ(field(f.m, 3, kFdMode), c.mode);
        const auto controls = rd.calls(kOpControl);
        ASSERT_EQ(controls.size(), c.device ? 1u : 0u);
        if (c.device) {
            EXPECT_EQ(controls[0].a[1], c.command);
            EXPECT_EQ(controls[0].a[2], c.argument);
            EXPECT_EQ(f.m.word(kLastFileError), c.result == 0 ? kErrInvalid : 0u);
        }
    }
}

// ---- Calls on names ----

TEST(FileCalls, RenameChecksUnitsThenTheNewDeviceAndCallsTheOldNamesDevice)
{
    struct Case {
        const char* what;
        const char* old_name;
        const char* new_name;
        u32 answer;
        u32 result, last_error;
        bool called;
    };
    // Rename answers 1 for done and 0 for failed, the reverse of the device's own 0 and 1. rd1 and
    // rd2 share a device but not a unit, so they fail as cross-unit. In the last case both units
    // are 0, so the unit check passes and the unknown new device is what fails.
    const Case cases[] = {
        {"done", "rd1:A", "rd1:B", 0, 1, 0x77, true},
        {"refused", "rd1:A", "rd1:B", 1, 0, kErrNoFile, true},
        {"different units", "rd1:A", "rd2:B", 0, 0, kErrCrossUnit, false},
        {"unknown old device", "zz1:A", "rd1:B", 0, 0, kErrNoDevice, false},
        {"unknown new device", "rd:A", "zz:B", 0, 0, kErrNoDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        DoubleDevice rd(f.m, 0, kNames, "rd", 0);
        // Only the last descriptor is free: both records of a rename are that one.
        for (u32 n = 0; n < kDescriptors - 1; ++n)
            open_by_hand(f.m, n, 1, rd);
        // A marker that tells "last error untouched" from "last error set", as in the successful
        // case.
        f.m.put_word(kLastFileError, 0x77);
        f.m.put_text(kPaths, c.old_name);
        f.m.put_text(kPaths + 32, c.new_name);
        rd.on(kOpRename, failing(c.answer, kErrNoFile));
        ASSERT_EQ(f.m.call(kFileRename, {kPaths, kPaths + 32}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], c.result);
        EXPECT_EQ(f.m.word(kLastFileError), c.last_error);
        EXPECT_EQ(field(f.m, 15, kFdMode), 0u);
        const auto renames = rd.calls(kOpRename);
        ASSERT_EQ(renames.size(), c.called ? 1u : 0u);
        if (c.called) {
            // The first and third arguments are the same descriptor: resolving the old name does
            // not mark its record as taken, so the new name finds the same free one.
            EXPECT_EQ(renames[0].a[0], descriptor_address(15));
            EXPECT_EQ(renames[0].a[1], kPaths + 4);
            EXPECT_EQ(renames[0].a[2], descriptor_address(15));
            EXPECT_EQ(renames[0].a[3], kPaths + 32 + 4);
            EXPECT_EQ(field(f.m, 15, kFdUnit), 1u);
        }
    }
}

TEST(FileCalls, RenameAcrossDevicesOfOneUnitCallsTheOldDeviceWithTheNewDeviceInTheRecord)
{
    Fixture f;
    DoubleDevice ra(f.m, 0, kNames, "ra", 0);
    DoubleDevice rb(f.m, 1, kNames + 16, "rb", 0);
    // Neither name has a unit digit, so both are unit 0 and the unit check lets the pair through
    // although the devices differ.
    f.m.put_text(kPaths, "ra:A");
    f.m.put_text(kPaths + 32, "rb:B");
    ASSERT_EQ(f.m.call(kFileRename, {kPaths, kPaths + 32}), End::Returned);
    EXPECT_EQ(f.m.r[kV0], 1u);
    ASSERT_EQ(ra.calls(kOpRename).size(), 1u);
    EXPECT_TRUE(rb.calls(kOpRename).empty());
    // The shared record was filled for the old name and then again for the new one, so it ends up
    // with the new device, although the old device is the one called.
    EXPECT_EQ(field(f.m, 0, kFdDevice), rb.record());
}

TEST(FileCalls, EraseCarriesUnitAndDeviceToTheDeviceAndLeavesTheRecordFree)
{
    struct Case {
        const char* name;
        u32 answer, result, last_error;
        bool called;
    };
    // The device's 0 turns into the result 1 and its 1 into 0. A success leaves the last error at
    // 0x77.
    const Case cases[] = {
        {"rd3:OLD", 0, 1, 0x77, true},
        {"rd3:OLD", 1, 0, kErrNoFile, true},
        {"zz:OLD", 0, 0, kErrNoDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        DoubleDevice rd(f.m, 0, kNames, "rd", 0);
        // Leaves 15 as the one free descriptor, so the record the call uses is known.
        for (u32 n = 0; n < kDescriptors - 1; ++n)
            open_by_hand(f.m, n, 1, rd);
        f.m.put_word(kLastFileError, 0x77);
        f.m.put_text(kPaths, c.name);
        rd.on(kOpErase, failing(c.answer, kErrNoFile));
        ASSERT_EQ(f.m.call(kFileErase, {kPaths}), End::Returned);
        EXPECT_EQ(f.m.r[kV0], c.result);
        EXPECT_EQ(f.m.word(kLastFileError), c.last_error);
        EXPECT_EQ(field(f.m, 15, kFdMode), 0u);
        const auto erases = rd.calls(kOpErase);
        ASSERT_EQ(erases.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(erases[0].a[0], descriptor_address(15));
            EXPECT_EQ(erases[0].a[1], kPaths + 4);
            // Unit and device are still readable after the call; the record counts as free because
            // its mode is 0, not because it was wiped.
            EXPECT_EQ(field(f.m, 15, kFdUnit), 3u);
            EXPECT_EQ(field(f.m, 15, kFdDevice), rd.record());
        }
    }
}

// ---- From guest code, on the guest's own device ----

// The program's RAM disk: 8 files of 288 bytes (name[24], size, live, data[256]), and its
// log of operation calls (op, a0-a3).
constexpr u32 kFileBytes = 288;
// The data follows 24 name bytes and two words, 24 + 4 + 4 = 32, and 32 + 256 gives the 288 bytes
// of a file.
constexpr u32 kFileData = 32;
// Operation numbers as the guest program writes them in the first word of a log row.
constexpr u32 kOpOpenLogged = 2;
constexpr u32 kOpFirstLogged = 7;
constexpr u32 kOpFormatLogged = 9;
constexpr u32 kOpRenameLogged = 10;
// struct kernel_call_row: vector, number, a0-a3, result.
constexpr u32 kRowWords = 7;
constexpr u32 kEntry = 0x80183000;
constexpr u32 kReadBack = 0x80184000;

constexpr u32 kEventServices = 0x80160040;

// Runs the calls from guest code: call() puts one row in the program's table, runs its stub and
// reads the result back from the row. Files are placed on and read from the RAM disk directly in
// guest memory, past the calls under test, so that a call is checked against something it did not
// produce.
class GuestFiles {
public:
    GuestFiles() : program_(load_guest_program("bios_file_device"))
    {
        // The start-up installs the real CD-ROM and card devices beside the program's own (the
        // card slots empty: the card file system's start-up finds no card).
        route_device_layer_calls(m);
        route_device_installers(m);
        cards_ = std::make_unique<CardRig>(m, nullptr, nullptr, CardRig::Route::Table);
        // The kernel's event delivery, which the card file system's start-up clears events
        // through, is not what these tests are about.
        m.stand_in(kEventServices, returning_v0(1));
        m.set_kernel_call(kB0Vector, 0x07, kEventServices);
        m.set_kernel_call(kB0Vector, 0x20, kEventServices);
        // Marks the program's text as executable; the mask reduces its address to an offset in the
        // 2 MiB of RAM.
        dirty_ram_mark_executable_range(program_.text & 0x1FFFFF, program_.size);
        // The line log is kept outside the machine, so text from an earlier test would still be in
        // it.
        tty_line_clear();
        EXPECT_EQ(call(kC0Vector, 0x12, 0), 1u) << "the start-up ends with the card device installed";
        // The program's own device is added after the start-up, so it sits in the table beside the
        // ones installed there.
        EXPECT_EQ(call(kB0Vector, 0x47, program_.symbol("rd_template")), 1u);
    }

    // B0/C0/A0 number through the program's kernel-call stub; the call's result.
    u32 call(u32 vector, u32 number, u32 a0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0)
    {
        const u32 rows = program_.symbol("call_rows");
        // The result word starts as 0xDEADBEEF, so a stub that never stored a result is not
        // mistaken for a 0 or a -1.
        const u32 fields[kRowWords] = {vector, number, a0, a1, a2, a3, 0xDEADBEEF};
        for (u32 i = 0; i < kRowWords; ++i)
            m.put_word(rows + 4 * i, fields[i]);
        m.put_word(program_.symbol("call_row_count"), 1);
        EXPECT_EQ(m.call(program_.symbol("run_calls"), {}, 60), End::Returned);
        // The result is the last word of the row, where the program's stub leaves it.
        return m.word(rows + 4 * (kRowWords - 1));
    }
    u32 path(const std::string& text)
    {
        // Each path gets its own 64-byte slot, because a rename needs two of them at the same
        // time. A path can have 63 characters and its NUL before it would run into the next slot.
        const u32 at = kPaths + 64 * paths_++;
        m.put_text(at, text);
        return at;
    }
    void put_file(u32 index, const std::string& name, const std::string& data)
    {
        // Fills one file slot as the program lays it out: name, size at 24, live flag at 28, then
        // the data. The index must be 0-7, the name at most 23 characters and the data at most 256
        // bytes, or the next field or file is overwritten.
        const u32 at = program_.symbol("files") + kFileBytes * index;
        m.put_text(at, name);
        m.put_word(at + 24, static_cast<u32>(data.size()));
        m.put_word(at + 28, 1);
        m.put_bytes(at + kFileData, data);
    }
    std::string file_data(u32 index) const
    {
        // The length comes from the file's own size word, so a wrong size left by a write shows as
        // well as wrong bytes.
        const u32 at = program_.symbol("files") + kFileBytes * index;
        return m.bytes(at + kFileData, m.word(at + 24));
    }
    bool file_live(u32 index) const { return m.word(program_.symbol("files") + kFileBytes * index + 28) != 0; }
    std::string file_name(u32 index) const { return m.text(program_.symbol("files") + kFileBytes * index); }
    std::vector<OpCall> logged(u32 op) const
    {
        std::vector<OpCall> out;
        const u32 log = program_.symbol("op_log");
        // A log row is 20 bytes: the operation, then a0-a3. Reading stops after 128 rows even if
        // the counter says more.
        for (u32 i = 0; i < m.word(program_.symbol("op_count")) && i < 128; ++i)
            if (m.word(log + 20 * i) == op)
                out.push_back({op, {m.word(log + 20 * i + 4), m.word(log + 20 * i + 8), m.word(log + 20 * i + 12),
                                    m.word(log + 20 * i + 16)}});
        return out;
    }

    // Declared before the card rig, which is built on it, so that the rig is destroyed first.
    BiosMachine m;

private:
    GuestProgram program_;
    std::unique_ptr<CardRig> cards_;
    u32 paths_ = 0;
};

// Neighbouring bytes differ by 7 and repeat only after 256, so a block that is missing, doubled or
// out of place changes the comparison. Seed 3 gives 3, 10, 17 and so on.
std::string pattern_bytes(u32 count, u32 seed)
{
    std::string out;
    for (u32 i = 0; i < count; ++i)
        out.push_back(static_cast<char>(seed + 7 * i));
    return out;
}

TEST(FileCallsFromGuest, OpenReadSeekAndCloseGiveTheFilesBytes)
{
    GuestFiles g;
    // 40 bytes make two blocks of 16 and a rest of 8, so the reads meet a full block, a partial
    // one and the end of the file.
    const std::string data = pattern_bytes(40, 3);
    g.put_file(0, "HELLO.TXT", data);
    const u32 fd = g.call(kB0Vector, 0x32, g.path("rd:HELLO.TXT"), kModeRead);
    EXPECT_EQ(fd, 2u) << "the console streams hold 0 and 1";
    const auto opens = g.logged(kOpOpenLogged);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(g.m.text(opens[0].a[1]), "HELLO.TXT");

    // Whole blocks of 16: a 20-byte read moves one block; the last read the file's rest.
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer, 16), 16u);
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer + 16, 20), 16u);
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer + 32, 16), 8u);
    EXPECT_EQ(g.m.bytes(kBuffer, 40), data);
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer + 40, 16), kMinus1) << "the short read left the position off a block";
    // Seeking to 48 puts the position back on a block boundary, and past the 40 bytes, so the next
    // read answers 0 and not -1.
    EXPECT_EQ(g.call(kB0Vector, 0x33, fd, 48, 0), 48u);
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer + 40, 16), 0u) << "end of file";

    EXPECT_EQ(g.call(kB0Vector, 0x33, fd, 16, 0), 16u);
    // 32 bytes are two blocks, but from 16 on the file has 24 left; the position ends at 16 + 24 =
    // 40.
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kReadBack, 32), 24u);
    EXPECT_EQ(g.m.bytes(kReadBack, 24), data.substr(16));
    // Whence 2 answers the position the last read left, here 40.
    EXPECT_EQ(g.call(kB0Vector, 0x33, fd, 0, 2), 40u);
    EXPECT_EQ(g.call(kB0Vector, 0x33, fd, 4, 0), 4u);
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kReadBack, 16), kMinus1) << "not on a block boundary";

    EXPECT_EQ(g.call(kB0Vector, 0x36, fd), fd);
    // The number is refused once it has been closed, with the same error as a descriptor that was
    // never opened.
    EXPECT_EQ(g.call(kB0Vector, 0x34, fd, kBuffer, 16), kMinus1);
    EXPECT_EQ(g.m.word(kLastFileError), kErrBadDescriptor);
    EXPECT_EQ(g.call(kB0Vector, 0x32, g.path("rd:MISSING"), kModeRead), kMinus1);
    EXPECT_EQ(g.m.word(kLastFileError), kErrNoFile);
}

TEST(FileCallsFromGuest, TheDirectorySearchListsTheFilesAPatternMatches)
{
    GuestFiles g;
    // The slots are filled in this order and the searches must list them in it; the names are not
    // sorted.
    g.put_file(0, "DATA1.BIN", pattern_bytes(20, 1));
    g.put_file(1, "NOTES", pattern_bytes(5, 2));
    g.put_file(2, "DATA2.BIN", pattern_bytes(33, 3));
    g.put_file(3, "DATA10.BIN", pattern_bytes(1, 4));
    struct Search {
        const char* pattern;
        std::vector<std::string> names;
    };
    // "?" stands for exactly one character, so DATA10.BIN matches "*" but not "DATA?.BIN".
    const Search searches[] = {
        {"rd:DATA?.BIN", {"DATA1.BIN", "DATA2.BIN"}},
        {"rd:*", {"DATA1.BIN", "NOTES", "DATA2.BIN", "DATA10.BIN"}},
        {"rd:NONE", {}},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.pattern);
        std::vector<std::string> found;
        u32 answer = g.call(kB0Vector, 0x42, g.path(s.pattern), kEntry);
        // First and next search both answer the entry's address for a match and 0 at the end. The
        // limit of 8, the number of files on the disk, stops a search that would not end.
        while (answer != 0 && found.size() < 8) {
            EXPECT_EQ(answer, kEntry);
            found.push_back(g.m.text(kEntry));
            answer = g.call(kB0Vector, 0x43, kEntry);
        }
        EXPECT_EQ(found, s.names);
    }
    // The search descriptor is the first one the console streams left free, unit 0.
    const auto firsts = g.logged(kOpFirstLogged);
    // One first-search per pattern, including the one that matches nothing: the device itself
    // decides that there is no match.
    ASSERT_EQ(firsts.size(), 3u);
    EXPECT_EQ(firsts[0].a[0], descriptor_address(2));
    EXPECT_EQ(g.m.text(firsts[0].a[1]), "DATA?.BIN");
    EXPECT_EQ(g.m.text(kEntry), "DATA10.BIN") << "no match leaves the entry as the last one filled";
    // The size belongs to DATA10.BIN, created above with 1 byte.
    EXPECT_EQ(g.m.word(kEntry + kEntrySize), 1u);
}

TEST(FileCallsFromGuest, WriteReadBackRenameEraseAndFormat)
{
    GuestFiles g;
    // Slot 0 is taken by KEEP, so the new file goes to slot 1, the index read back below.
    g.put_file(0, "KEEP", pattern_bytes(16, 9));
    const std::string data = pattern_bytes(48, 5);
    g.m.put_bytes(kBuffer, data);
    // NEW.DAT is not on the disk yet; the open with 0x200 beside the write mode is what makes it.
    const u32 fd = g.call(kB0Vector, 0x32, g.path("rd:NEW.DAT"), 0x200 | kModeWrite);
    ASSERT_EQ(fd, 2u);
    // 48 bytes are three whole blocks, so nothing is cut off and the position ends at 48.
    EXPECT_EQ(g.call(kB0Vector, 0x35, fd, kBuffer, 48), 48u);
    EXPECT_EQ(g.call(kB0Vector, 0x33, fd, 0, 2), 48u);
    EXPECT_EQ(g.call(kB0Vector, 0x36, fd), fd);
    EXPECT_EQ(g.file_data(1), data);

    const u32 again = g.call(kB0Vector, 0x32, g.path("rd:NEW.DAT"), kModeRead);
    ASSERT_EQ(again, 2u);
    // Asks for 64 bytes, a block more than the file holds, and gets the 48 there are.
    EXPECT_EQ(g.call(kB0Vector, 0x34, again, kReadBack, 64), 48u);
    EXPECT_EQ(g.m.bytes(kReadBack, 48), data);
    EXPECT_EQ(g.call(kB0Vector, 0x36, again), again);

    EXPECT_EQ(g.call(kB0Vector, 0x44, g.path("rd:NEW.DAT"), g.path("rd:OLD.DAT")), 1u);
    EXPECT_EQ(g.file_name(1), "OLD.DAT");
    // KEEP exists, so the program's device refuses; the call answers 0, and the device's own error
    // number comes through unchanged.
    EXPECT_EQ(g.call(kB0Vector, 0x44, g.path("rd:OLD.DAT"), g.path("rd:KEEP")), 0u);
    EXPECT_EQ(g.m.word(kLastFileError), 17u) << "the device's reason: the new name exists";
    // "rd" is unit 0 and "rd1" unit 1, so the call fails before it gets to the device.
    EXPECT_EQ(g.call(kB0Vector, 0x44, g.path("rd:KEEP"), g.path("rd1:KEPT")), 0u);
    EXPECT_EQ(g.m.word(kLastFileError), kErrCrossUnit);
    const auto renames = g.logged(kOpRenameLogged);
    // The two logged are the one that worked and the one refused for an existing name.
    ASSERT_EQ(renames.size(), 2u) << "the cross-unit rename reached no device";
    EXPECT_EQ(renames[0].a[0], renames[0].a[2]) << "one record for both names";

    EXPECT_EQ(g.call(kB0Vector, 0x45, g.path("rd:OLD.DAT")), 1u);
    EXPECT_FALSE(g.file_live(1));
    // Erasing the same name again finds no live file and brings the device's no-file error.
    EXPECT_EQ(g.call(kB0Vector, 0x45, g.path("rd:OLD.DAT")), 0u);
    EXPECT_EQ(g.m.word(kLastFileError), kErrNoFile);

    // Formatting takes a path with nothing after the colon. KEEP in slot 0 is gone afterwards,
    // although it was written through no unit number.
    EXPECT_EQ(g.call(kB0Vector, 0x41, g.path("rd1:")), 1u);
    EXPECT_FALSE(g.file_live(0));
    const auto formats = g.logged(kOpFormatLogged);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].a[1], 1u) << "the unit of the path";
    // After every open, rename, erase and format, failed ones included, no descriptor past the
    // console's 0 and 1 is still taken.
    for (u32 n = 2; n < kDescriptors; ++n)
        EXPECT_EQ(g.m.word(descriptor_address(n) + kFdMode), 0u) << n;
}

TEST(FileCallsFromGuest, ConsoleOutputReachesTheLog)
{
    GuestFiles g;
    // Capturing starts after the set-up, so only what the two console calls print is looked at,
    // and it must be ended before the checks read it.
    testing::internal::CaptureStdout();
    const u32 format = g.path("files %d ok\n");
    // "files 3 ok" is 10 characters and the line end makes 11: the count is of the formatted text,
    // not of the format string.
    EXPECT_EQ(g.call(kA0Vector, 0x3F, format, 3), 11u) << "the formatter's count";
    // The same number 3Fh through another vector is another call: this one takes a plain string.
    // "second" ends at column 6 and the tab fills up to column 8, hence the two spaces expected
    // below.
    g.call(kB0Vector, 0x3F, g.path("second\tline\n"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tty: files 3 ok\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tty: second  line\n"), std::string::npos) << out;
    EXPECT_EQ(tty_line_written(), "files 3 ok\rsecond  line\r") << "a line end leaves the console as one CR";
    // The line end puts the console's column back to 0, the point from which the next tab is
    // counted.
    EXPECT_EQ(g.m.word(kConsoleColumn), 0u);
}

} // namespace
