// The CD library's start-up with its retries and default callbacks (their kernel events
// delivered through the translated kernel), the reset in its modes, the audio mix through
// the engine's volume write (the controller's registers in order), the transfer and DMA
// callback forwarders, and the conversions between sector numbers and BCD positions against
// the tests' own integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kRecord = 0x80100001;  // any byte address
constexpr u32 kPosition = 0x80100011;
constexpr u32 kFailed = 0xFFFFFFFF;
constexpr u32 kEventMarkOnly = 0x2000;

// A double answering `values` in turn (the last repeats).
biostest::Double in_turn(std::vector<u32> values)
{
    auto seen = std::make_shared<size_t>(0);
    return answering([values, seen] { return values[std::min((*seen)++, values.size() - 1)]; });
}

// Five full resets at most, only a 1 counting; then the three default callbacks, once.
TEST(CdStartUp, RetriesTheResetAndInstallsTheDefaultsOnce)
{
    struct Case {
        const char* what;
        std::vector<u32> full;  // the full reset's results in turn
        u32 resets;
        u32 v0;
    } cases[] = {
        {"at once", {0}, 1, 1},
        {"on the third", {kFailed, kFailed, 0}, 3, 1},
        {"never", {kFailed}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        g.m.stand_in(kCdFullReset, in_turn(c.full));
        g.record_calls(kCdAudioPathSetUp);
        g.record_calls(kCdSetReadCallback, 0, 0x1234);
        g.put_word(kCdSyncCallback, 0);
        g.put_word(kCdReadyCallback, 0);
        ASSERT_EQ(g.call(kCdStartUp), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        const auto resets = g.m.calls_to(kCdReset);
        ASSERT_EQ(resets.size(), c.resets);
        for (const auto& r : resets)
            EXPECT_EQ(r.a[0], kCdResetWithAudio);
        EXPECT_EQ(g.calls_of(kCdAudioPathSetUp).size(), c.v0) << "the audio path after the full reset that worked";
        const auto prints = g.m.calls_to(kPrintfStub);
        if (c.v0 == 1) {
            EXPECT_TRUE(prints.empty());
            EXPECT_EQ(g.word(kCdSyncCallback), kCdDefaultSyncCallback);
            EXPECT_EQ(g.word(kCdReadyCallback), kCdDefaultReadyCallback);
            ASSERT_EQ(g.calls_of(kCdSetReadCallback).size(), 1u);
            EXPECT_EQ(g.calls_of(kCdSetReadCallback)[0].a[0], kCdDefaultReadCallback);
        } else {
            ASSERT_EQ(prints.size(), 1u);
            EXPECT_EQ(prints[0].a[0], kCdStartUpFailedText);
            EXPECT_EQ(g.word(kCdSyncCallback), 0u);
            EXPECT_TRUE(g.calls_of(kCdSetReadCallback).empty());
        }
    }
}

// A reset result other than exactly 1 is a failure.
TEST(CdStartUp, OnlyAResetOfOneCounts)
{
    GameMachine g;
    g.m.stand_in(kCdReset, biostest::returning_v0(2));
    ASSERT_EQ(g.call(kCdStartUp), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.m.calls_to(kCdReset).size(), kCdStartUpResets);
}

// The default callbacks deliver the kernel's CD-ROM event: spec 0x20 from the completion
// callback, 0x40 from the other two, whatever they are given. Events opened on the
// translated kernel see them.
TEST(CdStartUp, TheDefaultCallbacksDeliverTheKernelsCdEvents)
{
    GameMachine g;
    u32 handles[2];
    const u32 specs[2] = {kCdEventSyncSpec, kCdEventReadySpec};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(g.call(kOpenEventStub, {kCdEventClass, specs[i], kEventMarkOnly, 0}), End::Returned);
        handles[i] = g.r[kV0];
        ASSERT_EQ(g.call(kEnableEventStub, {handles[i]}), End::Returned);
    }
    struct Case {
        u32 callback;
        int delivered;
    } cases[] = {{kCdDefaultSyncCallback, 0}, {kCdDefaultReadyCallback, 1}, {kCdDefaultReadCallback, 1}};
    for (const Case& c : cases) {
        g.m.forget_log();
        ASSERT_EQ(g.call(c.callback, {5, kCdReadyResult}), End::Returned);
        const auto delivers = g.m.calls_to(kDeliverEventStub);
        ASSERT_EQ(delivers.size(), 1u);
        EXPECT_EQ(delivers[0].a[0], kCdEventClass);
        EXPECT_EQ(delivers[0].a[1], specs[c.delivered]);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(g.call(kTestEventStub, {handles[i]}), End::Returned);
            EXPECT_EQ(g.r[kV0], i == c.delivered ? 1u : 0u) << std::hex << c.callback << " event " << i;
        }
    }
}

// Mode 2: the light reset, 1 whatever it returns. Any other: the full reset, 0 when it
// fails; mode 1 then the audio path, 0 when that fails.
TEST(CdReset, TheModesCallTheirSteps)
{
    struct Case {
        u32 mode, full, audio;
        std::vector<u32> steps;
        u32 v0;
    } cases[] = {
        {0, 0, 0, {kCdFullReset}, 1},
        {0, kFailed, 0, {kCdFullReset}, 0},
        {1, 0, 0, {kCdFullReset, kCdAudioPathSetUp}, 1},
        {1, 0, kFailed, {kCdFullReset, kCdAudioPathSetUp}, 0},
        {1, kFailed, 0, {kCdFullReset}, 0},
        {2, kFailed, kFailed, {kCdLightReset}, 1},
        {7, 0, 0, {kCdFullReset}, 1},
    };
    GameMachine g;
    g.record_calls(kCdLightReset, 0, 0x1234);
    for (const Case& c : cases) {
        g.m.stand_in(kCdFullReset, biostest::returning_v0(c.full));
        g.m.stand_in(kCdAudioPathSetUp, biostest::returning_v0(c.audio));
        g.m.forget_log();
        ASSERT_EQ(g.call(kCdReset, {c.mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.mode;
        EXPECT_EQ(g.m.sequence_of({kCdLightReset, kCdFullReset, kCdAudioPathSetUp}), c.steps) << c.mode;
    }
}

// The mix: the four bytes to the staging registers at indices 2 and 3 and applied, every
// register address read from its pointer word; the index left at 3; v0 = 1. Again the same
// record makes the same seven stores.
TEST(CdMix, TheRecordGoesToTheVolumeRegistersAndIsApplied)
{
    GameMachine g;
    g.put_bytes(kRecord, "\x80\x11\x22\x7F");
    const std::vector<DeviceWrite> writes{{0x1F801800, 2, 1},    {0x1F801802, 0x80, 1}, {0x1F801803, 0x11, 1},
                                          {0x1F801800, 3, 1},    {0x1F801801, 0x22, 1}, {0x1F801802, 0x7F, 1},
                                          {0x1F801803, 0x20, 1}};
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(g.call(kCdMix, {kRecord}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u);
        EXPECT_EQ(g.device_writes(), writes);
        EXPECT_EQ(psx_read_byte(0x1F801800) & 3, 3u);
    }
    // The engine's write itself: v0 = 0, a0 and ra kept, v1 used.
    ASSERT_EQ(g.call(kCdVolumeWrite, {kRecord}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.r[4], kRecord);
    EXPECT_EQ(g.device_writes(), writes);
}

// With the pointer words at RAM words the write is one block of plain instructions: its 34
// less its eleven loads (seven pointers, four record bytes).
TEST(CdMix, TheVolumeWriteCostsItsBlock)
{
    GameMachine g;
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCdRegPtr0 + 4 * i, 0x80100100 + i);
    g.put_bytes(kRecord, "\x80\x11\x22\x7F");
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kCdVolumeWrite, {kRecord}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kCdVolumeWrite, kCdVolumeWrite + kCdVolumeWriteBytes}}) - 11);
    EXPECT_EQ(g.bytes(0x80100100, 4), "\x03\x22\x7F\x20") << "the last value each register took";
}

// The forwarders: the transfer's answer turned into 1 for 0, the DMA callback set for
// channel 3, the interface reset and the DMA wait passed on; a0-a3 as they came.
TEST(CdForwarders, PassTheirArgumentsAndAnswers)
{
    struct Case {
        u32 routine, callee;
        u32 callee_v0, v0;
        std::vector<u32> args;  // a0-a1 the callee sees, from a0 = 0x80100200, a1 = 0x80
    } cases[] = {
        {kCdTransfer, kCdSectorTransfer, 0, 1, {0x80100200, 0x80}},
        {kCdTransfer, kCdSectorTransfer, kFailed, 0, {0x80100200, 0x80}},
        {kCdSetDmaCallback, kSetDmaCallback, 0x800C1234, 0x800C1234, {kCdDmaChannel, 0x80100200}},
        {kCdInterfaceReset, kCdDriveReset, 0x77, 0x77, {0x80100200, 0x80}},
        {kCdDmaWait, kCdDmaWaitBody, 1, 1, {0x80100200, 0x80}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.record_calls(c.callee, 0, c.callee_v0);
        ASSERT_EQ(g.call(c.routine, {0x80100200, 0x80, 3, 4}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.routine;
        const auto& calls = g.calls_of(c.callee);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a[0], c.args[0]);
        EXPECT_EQ(calls[0].a[1], c.args[1]);
        if (c.routine != kCdSetDmaCallback) {
            EXPECT_EQ(calls[0].a[2], 3u);
            EXPECT_EQ(calls[0].a[3], 4u);
        }
    }
}

// ---- Positions ----

u8 bcd_byte(i32 x)
{
    return static_cast<u8>(static_cast<u32>((x / 10) * 16 + (x - 10 * (x / 10))));
}

// The tests' own conversion: n = sector + 150 (32 bits), truncating divisions.
std::string position_of(u32 sector)
{
    const i32 n = static_cast<i32>(sector + kCdPositionSectorOffset);
    const i32 q = n / 75;
    const i32 frame = n - 75 * q;
    const i32 minute = q / 60;
    const i32 second = q - 60 * minute;
    return std::string{static_cast<char>(bcd_byte(minute)), static_cast<char>(bcd_byte(second)),
                       static_cast<char>(bcd_byte(frame))};
}

TEST(CdPositions, SectorsBecomeBcdPositions)
{
    struct Case {
        i32 sector;
        std::string position;
    } cases[] = {
        {0, std::string("\x00\x02\x00", 3)}, {16, std::string("\x00\x02\x16", 3)}, {4350, std::string("\x01\x00\x00", 3)},
        {-150, std::string(3, '\0')}, {-151, std::string("\x00\x00\xFF", 3)}, {449850, std::string("\xA0\x00\x00", 3)},
        {333000 - 150, std::string("\x74\x00\x00", 3)},
    };
    GameMachine g;
    for (const Case& c : cases) {
        g.m.fill(kPosition - 1, 5, 0xEE);
        ASSERT_EQ(g.call(kCdSectorToPosition, {static_cast<u32>(c.sector), kPosition}), End::Returned);
        EXPECT_EQ(g.r[kV0], kPosition);
        EXPECT_EQ(g.bytes(kPosition, 3), std::string(c.position.data(), 3)) << c.sector;
        EXPECT_EQ(g.bytes(kPosition - 1, 1), "\xEE");
        EXPECT_EQ(g.bytes(kPosition + 3, 1), "\xEE");
    }
    // Across the whole 32-bit range, the largest numbers and the wrap of n included.
    std::vector<u32> sectors{0x7FFFFF69, 0x7FFFFF6A, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000001};
    for (u32 s = 0; s < 2000; ++s)
        sectors.push_back(s * 2147483u + 12345u * (s & 7));
    for (i32 s = -1000; s < 1000; s += 7)
        sectors.push_back(static_cast<u32>(s));
    for (u32 s : sectors) {
        ASSERT_EQ(g.call(kCdSectorToPosition, {s, kPosition}), End::Returned);
        ASSERT_EQ(g.bytes(kPosition, 3), position_of(s)) << std::hex << s;
    }
}

TEST(CdPositions, PositionsBecomeSectorsAndBack)
{
    struct Case {
        std::string position;
        i32 sector;
    } cases[] = {
        {std::string("\x00\x02\x00", 3), 0},  {std::string(3, '\0'), -150},
        {std::string("\x01\x00\x00", 3), 4350}, {std::string("\x00\x1A\x00", 3), 20 * 75 - 150},  // a nibble above 9
        {std::string("\xFF\xFF\xFF", 3), 75 * (60 * 165 + 165) + 165 - 150},
    };
    GameMachine g;
    for (const Case& c : cases) {
        g.put_bytes(kPosition, c.position);
        ASSERT_EQ(g.call(kCdPositionToSector, {kPosition}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.r[kV0]), c.sector) << testing::PrintToString(c.position);
    }
    // Inverse for every position below 100 minutes (a stride through them).
    for (i32 s = -150; s < 450000 - 150; s += 331) {
        ASSERT_EQ(g.call(kCdSectorToPosition, {static_cast<u32>(s), kPosition}), End::Returned);
        ASSERT_EQ(g.call(kCdPositionToSector, {kPosition}), End::Returned);
        ASSERT_EQ(static_cast<i32>(g.r[kV0]), s);
    }
}

} // namespace

namespace {

// An interrupt at any block start of the start-up, the reset and the library's small
// routines leaves what the run without it left.
TEST(CdLibraryResumes, EveryBlockStartResumes)
{
    struct Case {
        u32 routine, a0;
        std::vector<u32> full;  // the full reset's answers in turn
        u32 audio;
    } cases[] = {
        {kCdStartUp, 0, {0}, 0},
        {kCdStartUp, 0, {kFailed, kFailed, 0}, 0},
        {kCdStartUp, 0, {kFailed}, 0},
        {kCdReset, 0, {0}, 0},
        {kCdReset, 1, {0}, kFailed},
        {kCdReset, 1, {kFailed}, 0},
        {kCdReset, 2, {0}, 0},
        {kCdDefaultSyncCallback, 0, {0}, 0},
        {kCdDefaultReadyCallback, 0, {0}, 0},
        {kCdDefaultReadCallback, 0, {0}, 0},
        {kCdInterfaceReset, 0, {0}, 0},
        {kCdMix, kRecord, {0}, 0},
        {kCdTransfer, 0x80100200, {0}, 0},
        {kCdSetDmaCallback, 0x800C1000, {0}, 0},
        {kCdDmaWait, 1, {0}, 0},
        {kCdCommandName, 5, {0}, 0},
        {kCdCommandName, 40, {0}, 0},
        {kCdStateName, 2, {0}, 0},
        {kCdStateName, 9, {0}, 0},
        {kCdSyncWaitEntry, 1, {0}, 0},
        {kCdReadyWaitEntry, 1, {0}, 0},
    };
    GameMachine g;
    g.put_bytes(kRecord, "\x80\x00\x80\x00");
    const std::vector<u32> callees{kCdLightReset, kCdDriveReset, kCdSectorTransfer, kSetDmaCallback,
                                   kCdDmaWaitBody, kCdSetReadCallback, kCdSyncWait, kCdReadyWait, kDeliverEventStub,
                                   kCdFullReset, kCdAudioPathSetUp, kCdReset, kPrintfStub};
    for (size_t i = 0; i < 9; ++i)
        g.record_calls(callees[i], 0, 0x40 + i);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.m.stand_in(kCdFullReset, in_turn(c.full));
        g.m.stand_in(kCdAudioPathSetUp, biostest::returning_v0(c.audio));
        g.put_word(kCdSyncCallback, 0);
        g.put_word(kCdReadyCallback, 0);
        g.forget_calls();
        const End end = g.call(c.routine, {c.a0, 0x80, 3, 4});
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
                           std::to_string(g.word(kCdSyncCallback)) + " " + std::to_string(g.word(kCdReadyCallback));
        for (const biostest::DeviceWrite& w : g.device_writes())
            left += " w" + std::to_string(w.address) + "=" + std::to_string(w.value);
        for (u32 callee : callees)
            for (const biostest::Dispatch& d : g.m.calls_to(callee))
                left += " " + std::to_string(callee) + ":" + std::to_string(d.a[0]) + "," + std::to_string(d.a[1]);
        return left;
    };
    const std::vector<u32> starts{
        0x800CEC34, 0x800CEC3C, 0x800CEC48, 0x800CEC58, 0x800CEC68, 0x800CEC78, 0x800CEC80, 0x800CEC8C,
        0x800CEC9C, 0x800CECA0, 0x800CECCC, 0x800CECF4, 0x800CED1C, 0x800CED84, 0x800CED8C, 0x800CED94,
        0x800CED9C, 0x800CEDA4, 0x800CEDB0, 0x800CEDB8, 0x800CEDC0, 0x800CEDC4, 0x800CEDE8, 0x800CEE20,
        0x800CEE34, 0x800CEE3C, 0x800CEE54, 0x800CEE68, 0x800CEE70, 0x800CEE88, 0x800CEEA8, 0x800CF2A0,
        0x800CF2C4, 0x800CF2EC, 0x800CF30C};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
