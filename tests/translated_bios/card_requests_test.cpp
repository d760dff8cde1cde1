// The memory-card requests fill the port's request slots as the SIO driver reads them
// (port by channel, refusals that leave everything as it was, the sector bound), the
// served-port query, the reset with its four event calls in order, the two completion
// waits (which word wins, what each returns, everything zeroed after) and the flag setters.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/cd_driver_addresses.h"  // the event kernel calls
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

// Register numbers of the MIPS calling convention; at the B0 vector t1 carries the function
// number.
constexpr u32 kT1 = 9;
constexpr u32 kV0 = 2;
// Only the address matters here: the tests check that the pointer is stored and compare no data
// behind it.
constexpr u32 kBuffer = 0x80120000;

// The slots and state bytes of both ports.
struct Slots {
    // The arrays are indexed by port. Comparing the whole struct at once means that a stray store
    // into the other port's slots fails a test as surely as a wrong value in the right one.
    u32 sector[2], channel[2], routine[2], buffer[2];
    u32 request_word;
    u32 state[2];
    bool operator==(const Slots&) const = default;
};

Slots read_slots(const BiosMachine& m)
{
    Slots s{};
    for (u32 p = 0; p < 2; ++p) {
        s.sector[p] = m.word(kCardSectorSlot + 4 * p);
        s.channel[p] = m.word(kCardChannelSlot + 4 * p);
        s.routine[p] = m.word(kCardRoutineSlot + 4 * p);
        s.buffer[p] = m.word(kCardBufferSlot + 4 * p);
        // Both states share one word, one byte per port: 0x0201 reads as state 1 for port 0 and
        // state 2 for port 1.
        s.state[p] = (m.word(kCardPortState) >> (8 * p)) & 0xFF;
    }
    s.request_word = m.word(kCardRequestWord);
    return s;
}

// Both ports ready (state bit 0), every slot holding a marker.
void prepare_ports(BiosMachine& m, u32 state0 = 1, u32 state1 = 1)
{
    // The marker makes an untouched slot recognizable. The request word and the states are stored
    // after this loop so that the fill cannot overwrite them.
    for (u32 a = kCardSectorSlot; a < kCardDriverFlag; a += 4)
        m.put_word(a, 0xA5A5A5A5);
    m.put_word(kCardRequestWord, 0x5A5A5A5A);
    m.put_word(kCardPortState, state0 | (state1 << 8));
}

// The inputs come first, then what the port's slots must hold afterwards. The expected sector and
// buffer are separate fields because an information request stores zeros there whatever it is
// passed.
struct RequestCase {
    const char* what;
    u32 routine;
    u32 channel, sector;
    u32 port;  // whose slots fill
    u32 driver_routine, state;
    u32 expected_sector, expected_buffer;
};

TEST(CardRequests, FillThePortSlotsTheDriverReads)
{
    // The port is bit 4 of the channel: 0x0F still belongs to port 0, while 0x10 and 0x1F belong
    // to port 1. The state becomes 2 for a read, 4 for a write and 0 for an information request.
    const RequestCase cases[] = {
        {"read on port 1", kCardRead, 0x10, 0x123, 1, kSioReadSector, 2, 0x123, kBuffer},
        {"read on port 0 at its last channel", kCardRead, 0x0F, 7, 0, kSioReadSector, 2, 7, kBuffer},
        {"read of the last sector accepted", kCardRead, 0x00, 0x400, 0, kSioReadSector, 2, 0x400, kBuffer},
        {"write on port 1", kCardWrite, 0x1F, 0x3FF, 1, kSioWriteSector, 4, 0x3FF, kBuffer},
        {"write on port 0", kCardWrite, 0x01, 0, 0, kSioWriteSector, 4, 0, kBuffer},
        {"information on port 1", kCardInfo, 0x10, 0x77, 1, kSioCardInfo, 0, 0, 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        prepare_ports(m);
        // The expectation starts as a snapshot and changes only the addressed port and the request
        // word, so the other port must still hold 0xA5A5A5A5 and its ready state.
        Slots expected = read_slots(m);
        expected.request_word = 0;
        expected.channel[c.port] = c.channel;
        expected.sector[c.port] = c.expected_sector;
        expected.buffer[c.port] = c.expected_buffer;
        expected.routine[c.port] = c.driver_routine;
        expected.state[c.port] = c.state;
        ASSERT_EQ(m.call(c.routine, {c.channel, c.sector, kBuffer}), End::Returned);
        EXPECT_EQ(m.r[kV0], 1u);
        EXPECT_EQ(read_slots(m), expected);
    }
}

TEST(CardRequests, RefusalsChangeNothing)
{
    struct Refusal {
        const char* what;
        u32 routine, channel, sector, state0, state1;
    };
    // Sector 0x400 is accepted in the test above, so 0x401 is the first one refused. 0xFFFFFFFF
    // needs an unsigned comparison, as a signed one would take it for -1 and let it through. In
    // the last three cases only the addressed port is not in state 1, so looking at the wrong
    // port's state would accept the request.
    const Refusal cases[] = {
        {"read past the last sector", kCardRead, 0x00, 0x401, 1, 1},
        {"write of sector 0xFFFFFFFF", kCardWrite, 0x10, 0xFFFFFFFF, 1, 1},
        {"read on a port that takes no request", kCardRead, 0x10, 1, 1, 2},
        {"write on a port that takes no request", kCardWrite, 0x05, 1, 4, 1},
        {"information on a port that takes no request", kCardInfo, 0x00, 0, 0, 1},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        prepare_ports(m, c.state0, c.state1);
        const Slots before = read_slots(m);
        ASSERT_EQ(m.call(c.routine, {c.channel, c.sector, kBuffer}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(read_slots(m), before);
    }
}

TEST(CardRequests, ServedChannelIsTheChannelSlotOfTheDriversPort)
{
    BiosMachine m;
    // The two slots hold different channels, so an answer taken from port 0 would show up as 0x03.
    m.put_word(kCardChannelSlot, 0x03);
    m.put_word(kCardChannelSlot + 4, 0x12);
    m.put_word(kCardServedPort, 1);
    ASSERT_EQ(m.call(kCardServedChannel), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x12u);
}

// B0:20h answered at the vector, with its t1 and arguments recorded.
struct EventCall {
    u32 t1, cls, spec;
    bool operator==(const EventCall&) const = default;
};

std::vector<EventCall>* stand_in_b0(BiosMachine& m)
{
    // The vector is static so that the action, which captures nothing, can reach it and the
    // returned pointer stays valid. Every call empties it, so only the most recent machine's calls
    // can be read.
    static std::vector<EventCall> calls;
    calls.clear();
    Double d = returning_v0(1);
    d.action = [](CPUState* ctx) { calls.push_back({ctx->gpr[kT1], ctx->gpr[4], ctx->gpr[5]}); };
    m.stand_in(kB0Vector, d);
    return &calls;
}

void set_words(BiosMachine& m, u32 done, u32 o0, u32 o1, u32 o2, u32 o3)
{
    m.put_word(kCardDone, done);
    const u32 o[4] = {o0, o1, o2, o3};
    for (u32 i = 0; i < 4; ++i)
        m.put_word(kCardOutcome0 + 4 * i, o[i]);
}

TEST(CardRequests, ResetClearsTheWordsAndTakesBackTheFourCardEvents)
{
    BiosMachine m;
    auto* calls = stand_in_b0(m);
    // Each word starts nonzero, so one that the reset skips is noticed.
    set_words(m, 1, 2, 3, 4, 5);
    m.r[16] = 0x1111;
    m.r[17] = 0x2222;
    ASSERT_EQ(m.call(kCardReset), End::Returned);
    const std::vector<EventCall> expected = {{kUndeliverEventCall, kCardEventClass, 0x0004},
                                             {kUndeliverEventCall, kCardEventClass, 0x0080},
                                             {kUndeliverEventCall, kCardEventClass, 0x2000},
                                             {kUndeliverEventCall, kCardEventClass, 0x0100}};
    // Comparing whole vectors checks the order and the number of the calls as well as their
    // arguments.
    EXPECT_EQ(*calls, expected);
    EXPECT_EQ(m.word(kCardDone), 0u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m.word(kCardOutcome0 + 4 * i), 0u);
    EXPECT_EQ(m.r[16], 0x1111u) << "s0 restored before the tail call";
    EXPECT_EQ(m.r[17], 0x2222u);
    // The stack pointer is back at its starting value, so the routine has released its frame.
    EXPECT_EQ(m.r[29], kStack);
}

TEST(CardRequests, WaitsReportWhichWordWasSetAndLeaveAllZero)
{
    // The five words are the input; yes_no is the result of kCardWaitDone and which that of
    // kCardWaitOutcome for the same input.
    struct WaitCase {
        const char* what;
        u32 done, o0, o1, o2, o3;
        u32 yes_no, which;
    };
    // The second result is 0 for completion, otherwise one more than the index of the first
    // nonzero outcome: 0, 5, 5, 5 gives 2. The value 0x80000000 shows that any nonzero word
    // counts, even one that is negative when signed.
    const WaitCase cases[] = {
        {"completed well", 1, 0, 0, 0, 0, 1, 0},
        {"completion word wins over an outcome word", 7, 0, 0, 9, 0, 1, 0},
        {"outcome 0", 0, 1, 0, 0, 0, 0, 1},
        {"outcome 1", 0, 0, 1, 0, 0, 0, 2},
        {"outcome 2", 0, 0, 0, 1, 0, 0, 3},
        {"outcome 3", 0, 0, 0, 0, 0x80000000, 0, 4},
        {"the first outcome in order", 0, 0, 5, 5, 5, 0, 2},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 routine : {kCardWaitDone, kCardWaitOutcome}) {
            // Each routine needs a fresh machine, because the wait before it has zeroed the words.
            BiosMachine m;
            auto* calls = stand_in_b0(m);
            set_words(m, c.done, c.o0, c.o1, c.o2, c.o3);
            m.r[16] = 0x5150;
            ASSERT_EQ(m.call(routine), End::Returned);
            EXPECT_EQ(m.r[kV0], routine == kCardWaitDone ? c.yes_no : c.which);
            // A reset makes four event calls, so eight would mean that the wait reset twice.
            EXPECT_EQ(calls->size(), 4u) << "one reset";
            EXPECT_EQ(m.word(kCardDone), 0u);
            for (u32 i = 0; i < 4; ++i)
                EXPECT_EQ(m.word(kCardOutcome0 + 4 * i), 0u);
            EXPECT_EQ(m.r[16], 0x5150u);
            EXPECT_EQ(m.r[29], kStack);
        }
    }
}

TEST(CardRequests, WaitSpinsUntilAWordIsSetAndKeepsTakingInterrupts)
{
    BiosMachine m;
    stand_in_b0(m);
    set_words(m, 0, 0, 0, 0, 0);
    m.arm_vblank_probe();
    // Nothing sets a word: the wait runs until the frame budget ends it, taking the
    // vertical blank on its way.
    EXPECT_EQ(m.call(kCardWaitOutcome, {}, 3), End::OutOfTime);
    EXPECT_TRUE(m.probe_taken());
    // The interrupted address must lie from the start of the wait up to, but not including, the
    // snippet, which shows that the interrupt arrived while the wait was spinning.
    EXPECT_GE(m.probe_epc(), kCardWaitOutcome);
    EXPECT_LT(m.probe_epc(), kCardExceptionSnippet);
}

TEST(CardRequests, FlagSettersStoreTheirWord)
{
    struct FlagCase {
        u32 routine, word, value, v0;
    };
    const FlagCase cases[] = {
        {kFlagAef4Set, kSioFlagAef4, 1, 0x10000}, {kFlagAef0Set, kSioFlagAef0, 1, 0x10000},
        {kFlagAeecSet, kSioFlagAeec, 1, 0x10000}, {kFlagAee8Set, kSioFlagAee8, 1, 0x10000},
        {kFlagAee8Clear, kSioFlagAee8, 0, 0x10000}, {kFlag4c44Set, kCardDriverFlag, 1, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        BiosMachine m;
        // The filler differs from both 0 and 1, so a setter, a clearer and a store into a
        // neighbouring word can all be told apart.
        for (u32 a : {kSioFlagAee8, kSioFlagAeec, kSioFlagAef0, kSioFlagAef4, kCardDriverFlag})
            m.put_word(a, 0x77);
        ASSERT_EQ(m.call(c.routine), End::Returned);
        EXPECT_EQ(m.r[kV0], c.v0);
        for (u32 a : {kSioFlagAee8, kSioFlagAeec, kSioFlagAef0, kSioFlagAef4, kCardDriverFlag})
            EXPECT_EQ(m.word(a), a == c.word ? c.value : 0x77u) << std::hex << a;
    }
}

TEST(CardRequests, CopiedSnippetCallsTheDriverRoutine)
{
    BiosMachine m;
    // The target stops the machine on entry, so the run ends there and the registers can be
    // examined as the snippet left them.
    m.stand_in(kCardSnippetTarget, stopping());
    EXPECT_EQ(m.run(kCardExceptionSnippet), End::Stopped);
    const auto calls = m.calls_to(kCardSnippetTarget);
    ASSERT_EQ(calls.size(), 1u);
    // The return address is the flag setter, so the driver routine returns straight into it and
    // the flag is stored after the driver has run.
    EXPECT_EQ(calls[0].ra, kFlagAef4Set);
}

} // namespace
