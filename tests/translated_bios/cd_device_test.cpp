// The CD-ROM side's set-up and the synchronous CD calls, with doubles for every kernel call
// they make (each recording its arguments, in one ordered log): the events opened and
// enabled in the driver's spec order, the removal closing them before the records leave the
// chain, the records and their queueing, the boot-time start, the device installers and the
// two accessors; the status call and the sector read over scripted refusals and events
// (the driver's own end-to-end reads are in the disc tests).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cdfs;

constexpr u32 kV0 = 2, kRegA0 = 4, kRegA1 = 5, kRegA2 = 6, kRegA3 = 7, kSp = 29;
constexpr u32 kSrIec = 1;
constexpr u32 kTriple = 0x80100000;

struct Call {
    u32 vector, number;
    u32 a[4];
    u32 ra;
};

class CdDevice : public ::testing::Test {
protected:
    CdDevice()
    {
        m.install_kernel_calls();
        struct Row {
            u32 vector, number;
        };
        const Row rows[] = {{kA0, kCallEnqueueCdHandlers}, {kA0, kCallDequeueCdHandlers}, {kA0, kCallInitHardware},
                            {kA0, kCallAsyncSeek},         {kA0, kCallAsyncGetStatus},    {kA0, kCallAsyncRead},
                            {kA0, kCallSystemError},       {kB0, kCallOpenEvent},         {kB0, kCallCloseEvent},
                            {kB0, kCallEnableEvent},       {kB0, kCallTestEvent},         {kB0, kB0AddDevice},
                            {kC0, kCallEnqueueIrq},        {kC0, kCallDequeueIrq}};
        u32 at = 0xBFC7E000;
        for (const Row& row : rows) {
            Double d;
            d.action = [this, row](CPUState* ctx) {
                Call c{row.vector, row.number, {ctx->gpr[kRegA0], ctx->gpr[kRegA1], ctx->gpr[kRegA2], ctx->gpr[kRegA3]}, ctx->gpr[31]};
                log.push_back(c);
                ctx->gpr[kV0] = answer(c);
            };
            m.stand_in(at, d);
            m.set_kernel_call(row.vector, row.number, at);
            at += 0x10;
        }
    }

    // What each double answers.
    u32 answer(const Call& c)
    {
        switch (c.vector << 8 | c.number) {
        case kB0 << 8 | kCallOpenEvent:
            return 0xF1000000 | next_handle++;
        case kA0 << 8 | kCallDequeueCdHandlers:
            return 0x77;
        case kC0 << 8 | kCallEnqueueIrq:
        case kC0 << 8 | kCallDequeueIrq:
            return 0x100 + static_cast<u32>(log.size());
        case kB0 << 8 | kB0AddDevice:
            return 1;
        case kA0 << 8 | kCallInitHardware:
        case kA0 << 8 | kCallAsyncSeek:
        case kA0 << 8 | kCallAsyncRead: {
            u32& refusals = c.number == kCallInitHardware ? init_refusals
                            : c.number == kCallAsyncSeek  ? seek_refusals
                                                          : read_refusals;
            if (c.number == kCallAsyncSeek)
                triples.push_back(m.bytes(c.a[0], 3));
            if (refusals == 0)
                return 1;
            --refusals;
            return 0;
        }
        case kA0 << 8 | kCallAsyncGetStatus:
            if (status_refusals != 0) {
                --status_refusals;
                return 0;
            }
            m.put_bytes(c.a[0], std::string(1, char(0x22)));
            return 1;
        case kB0 << 8 | kCallTestEvent:
            // The next scripted delivery is seen by the first test of its handle.
            if (!deliveries.empty() && deliveries.front() == c.a[0]) {
                deliveries.pop_front();
                return 1;
            }
            return 0;
        default:
            return 0;
        }
    }

    std::vector<Call> calls(u32 vector, u32 number) const
    {
        std::vector<Call> out;
        for (const Call& c : log)
            if (c.vector == vector && c.number == number)
                out.push_back(c);
        return out;
    }
    std::vector<u32> reports() const
    {
        std::vector<u32> out;
        for (const Call& c : calls(kA0, kCallSystemError)) {
            EXPECT_EQ(c.a[0], kDiscErrorType);
            out.push_back(c.a[1]);
        }
        return out;
    }
    // The three handles the synchronous calls poll.
    void handles()
    {
        m.put_word(kHandleDone, kDone);
        m.put_word(kHandleFailed, kFailed);
        m.put_word(kHandleDataEnd, kDataEnd);
    }

    static constexpr u32 kDone = 0xF1000020, kFailed = 0xF1008000, kDataEnd = 0xF1000080;
    BiosMachine m;
    std::vector<Call> log;
    u32 next_handle = 3;
    u32 init_refusals = 0, seek_refusals = 0, read_refusals = 0, status_refusals = 0;
    std::deque<u32> deliveries;
    std::vector<std::string> triples;
};

// ---- Set-up and removal ----

TEST_F(CdDevice, EventSetUpOpensAndEnablesTheFiveEventsAndLeavesTheCriticalSection)
{
    m.ctx->cop0[12] &= ~kSrIec;
    m.put_bytes(kCurrentDirectory, "\\OLD");
    ASSERT_EQ(m.call(kCdEventSetup), End::Returned);
    EXPECT_EQ(m.r[kSp], kStack);
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[0].vector << 8 | log[0].number, kA0 << 8 | kCallEnqueueCdHandlers);
    const u32 specs[] = {0x10, 0x20, 0x40, 0x80, 0x8000};
    const u32 kept[] = {kHandleDmaDone, kHandleDone, kHandleData, kHandleDataEnd, kHandleFailed};
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Call& open = log[1 + i];
        EXPECT_EQ(open.number, kCallOpenEvent);
        EXPECT_EQ((std::vector<u32>{open.a[0], open.a[1], open.a[2], open.a[3]}),
                  (std::vector<u32>{kCdEventClass, specs[i], 0x2000, 0}));
        EXPECT_EQ(m.word(kept[i]), 0xF1000003 + i);
        const Call& enable = log[6 + i];
        EXPECT_EQ(enable.number, kCallEnableEvent);
        EXPECT_EQ(enable.a[0], 0xF1000003 + i) << "enabled in the order opened";
    }
    EXPECT_NE(m.ctx->cop0[12] & kSrIec, 0u) << "the critical section is left";
    EXPECT_EQ(m.bytes(kCurrentDirectory, 4), std::string("\0OLD", 4));
}

TEST_F(CdDevice, RemovalClosesTheEventsInsideACriticalSectionThenUnlinksTheRecords)
{
    const u32 kept[] = {kHandleDmaDone, kHandleDone, kHandleData, kHandleDataEnd, kHandleFailed};
    for (u32 i = 0; i < 5; ++i)
        m.put_word(kept[i], 0xF1000010 + i);
    m.ctx->cop0[12] |= kSrIec;
    ASSERT_EQ(m.call(kRemoveCdDriver), End::Returned);
    ASSERT_EQ(log.size(), 6u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].number, kCallCloseEvent);
        EXPECT_EQ(log[i].a[0], 0xF1000010 + i);
    }
    EXPECT_EQ(log[5].vector << 8 | log[5].number, kA0 << 8 | kCallDequeueCdHandlers);
    EXPECT_EQ(log[5].ra, kSentinel) << "a tail call";
    EXPECT_EQ(m.r[kV0], 0x77u);
    EXPECT_EQ(m.ctx->cop0[12] & kSrIec, 0u) << "the critical section stays entered";
    EXPECT_EQ(m.r[kSp], kStack);
    EXPECT_EQ(m.word(kHandleData), 0xF1000012u) << "stale handles stay";
}

TEST_F(CdDevice, TheRecordsAreFilledAndLinkedAtPriorityZero)
{
    m.fill(kCdIrqRecordDma, 32, 0xFF);
    ASSERT_EQ(m.call(kEnqueueCdHandlers), End::Returned);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ((std::vector<u32>{log[0].a[0], log[0].a[1], log[1].a[0], log[1].a[1]}),
              (std::vector<u32>{0, kCdIrqRecordIo, 0, kCdIrqRecordDma}));
    EXPECT_EQ(m.r[kV0], 0x102u) << "the last queueing's result";
    EXPECT_EQ((std::vector<u32>{m.word(kCdIrqRecordIo), m.word(kCdIrqRecordIo + 4), m.word(kCdIrqRecordIo + 8)}),
              (std::vector<u32>{0, kCdIoAckHandler, kCdIoVerifier}));
    EXPECT_EQ((std::vector<u32>{m.word(kCdIrqRecordDma), m.word(kCdIrqRecordDma + 4), m.word(kCdIrqRecordDma + 8)}),
              (std::vector<u32>{0, kCdDmaAckHandler, kCdDmaVerifier}));
    EXPECT_EQ(m.r[kSp], kStack);

    log.clear();
    ASSERT_EQ(m.call(kDequeueCdHandlers), End::Returned);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].number, kCallDequeueIrq);
    EXPECT_EQ((std::vector<u32>{log[0].a[0], log[0].a[1], log[1].a[0], log[1].a[1]}),
              (std::vector<u32>{0, kCdIrqRecordIo, 0, kCdIrqRecordDma}));
    EXPECT_EQ(log[1].ra, kSentinel);
    EXPECT_EQ(m.r[kV0], 0x102u);
    EXPECT_EQ(m.r[kSp], kStack);
}

TEST_F(CdDevice, StartRetriesTheDriveInitThenMountsAsItsResult)
{
    for (u32 mounted : {1u, 0u}) {
        SCOPED_TRACE(mounted);
        log.clear();
        m.stand_in(kCdEventSetup, returning());
        m.stand_in(kDiscMount, returning_v0(mounted));
        init_refusals = 2;
        const size_t setups = m.calls_to(kCdEventSetup).size();
        ASSERT_EQ(m.call(kCdStart), End::Returned);
        EXPECT_EQ(m.calls_to(kCdEventSetup).size(), setups + 1);
        EXPECT_EQ(calls(kA0, kCallInitHardware).size(), 3u);
        EXPECT_EQ(m.r[kV0], mounted);
        EXPECT_EQ(m.calls_to(kDiscMount).back().ra, kSentinel) << "the mount returns to the boot";
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(CdDevice, TheInstallersHandTheirTemplatesToTheRegistry)
{
    for (const auto& [installer, tmpl] : {std::pair{kAddCdDevice, kCdDeviceTemplate}, std::pair{kAddCardDevice, kCardDeviceTemplate}}) {
        log.clear();
        ASSERT_EQ(m.call(installer), End::Returned);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].number, kB0AddDevice);
        EXPECT_EQ(log[0].a[0], tmpl);
        EXPECT_EQ(log[0].ra, kSentinel);
        EXPECT_EQ(m.r[kV0], 1u);
    }
}

TEST_F(CdDevice, TheDriverAccessors)
{
    m.put_bytes(kCdErrorCode, "\x63\x11");
    m.fill(kTriple, 4, 0);
    ASSERT_EQ(m.call(kCopyErrorBytes, {kTriple, kTriple + 1}), End::Returned);
    EXPECT_EQ(m.bytes(kTriple, 3), std::string("\x11\x63\0", 3)) << "status to a0, code to a1";

    m.put_word(kCdIrqAckFlags, 3);
    m.put_word(kCdIrqAckFlags + 4, 9);
    m.put_word(kCdIrqAckFlags + 8, 0xABCD);
    struct Case {
        u32 index, flag, previous;
        u32 words[3];
    };
    const Case cases[] = {
        {1, 5, 9, {3, 5, 0xABCD}},
        {0, 0, 3, {0, 5, 0xABCD}},
        {2, 7, 0, {0, 5, 0xABCD}},           // no third flag: nothing changes
        {0xFFFFFFFF, 7, 0, {0, 5, 0xABCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(m.call(kSetIrqAckFlag, {c.index, c.flag}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.previous);
        EXPECT_EQ((std::vector<u32>{m.word(kCdIrqAckFlags), m.word(kCdIrqAckFlags + 4), m.word(kCdIrqAckFlags + 8)}),
                  (std::vector<u32>(c.words, c.words + 3)));
    }
}

// ---- Synchronous status ----

TEST_F(CdDevice, StatusWaitsForTheCommandAndReportsItsFailures)
{
    handles();
    struct Case {
        const char* what;
        u32 refusals;
        std::deque<u32> deliveries;
        u32 result;
        std::vector<u32> reports;
    };
    const Case cases[] = {
        {"accepted and done", 0, {kDone}, 0x22, {}},
        {"eight refusals, then done", 8, {kDone}, 0x22, {}},
        {"nine refusals", 9, {}, 0xFFFFFFFF, {0x1F}},
        {"an error event", 0, {kFailed}, 0xFFFFFFFF, {0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        status_refusals = c.refusals;
        deliveries = c.deliveries;
        ASSERT_EQ(m.call(kSyncStatus), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(calls(kA0, kCallAsyncGetStatus).size(), std::min<u32>(c.refusals + 1, 9));
        EXPECT_TRUE(deliveries.empty());
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

// ---- Sector reads ----

TEST_F(CdDevice, SectorNumbersBecomeTheDrivesBcdAddress)
{
    handles();
    const std::pair<u32, std::string> cases[] = {
        {16, std::string("\x00\x02\x16", 3)},
        {0, std::string("\x00\x02\x00", 3)},
        {4350, std::string("\x01\x00\x00", 3)},
        {4349, std::string("\x00\x59\x74", 3)},
        {200000, std::string("\x44\x28\x50", 3)},
    };
    for (const auto& [sector, triple] : cases) {
        SCOPED_TRACE(sector);
        log.clear();
        triples.clear();
        deliveries = {kDone, kDone};
        ASSERT_EQ(m.call(kReadSectors, {2, sector, 0x80120000}), End::Returned);
        EXPECT_EQ(m.r[kV0], 2u);
        ASSERT_EQ(triples.size(), 1u);
        EXPECT_EQ(triples[0], triple);
        const std::vector<Call> reads = calls(kA0, kCallAsyncRead);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ((std::vector<u32>{reads[0].a[0], reads[0].a[1], reads[0].a[2]}), (std::vector<u32>{2, 0x80120000, 0x80}));
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(CdDevice, SectorReadsRetryTenTimesAndEndAtADataEnd)
{
    handles();
    struct Case {
        const char* what;
        std::deque<u32> deliveries;
        u32 result;
        std::vector<u32> reports;
        size_t seeks, reads;
    };
    std::deque<u32> four_errors, ten_errors;
    for (u32 i = 0; i < 4; ++i)
        four_errors.insert(four_errors.end(), {kDone, kFailed});
    four_errors.insert(four_errors.end(), {kDone, kDone});
    for (u32 i = 0; i < 10; ++i)
        ten_errors.insert(ten_errors.end(), {kDone, kFailed});
    const Case cases[] = {
        {"four errors, then the data", four_errors, 3, {0x16, 0x16, 0x16, 0x16}, 5, 5},
        {"ten errors", ten_errors, 0xFFFFFFFF, {0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x0C}, 10, 10},
        {"the data end", {kDone, kDataEnd}, 0xFFFFFFFF, {0x17}, 1, 1},
        {"an error while seeking", {kFailed}, 0xFFFFFFFF, {0x0C}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        deliveries = c.deliveries;
        ASSERT_EQ(m.call(kReadSectors, {3, 100, 0x80120000}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(calls(kA0, kCallAsyncSeek).size(), c.seeks);
        EXPECT_EQ(calls(kA0, kCallAsyncRead).size(), c.reads);
        EXPECT_TRUE(deliveries.empty());
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(CdDevice, CommandsRefusedToTheLastAttemptAreReported)
{
    handles();
    struct Case {
        const char* what;
        u32 seek_refusals, read_refusals;
        std::deque<u32> deliveries;
        u32 result;
        std::vector<u32> reports;
    };
    const Case cases[] = {
        {"the seek refused 99,999 times", 99999, 0, {}, 0xFFFFFFFF, {0x0B}},
        {"the seek accepted at the last attempt", 99998, 0, {kDone, kDone}, 1, {}},
        {"the read refused 99,999 times", 0, 99999, {kDone}, 0xFFFFFFFF, {0x0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        seek_refusals = c.seek_refusals;
        read_refusals = c.read_refusals;
        deliveries = c.deliveries;
        ASSERT_EQ(m.call(kReadSectors, {1, 16, 0x80120000}, 3000), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(seek_refusals + read_refusals, 0u);
    }
}

} // namespace
