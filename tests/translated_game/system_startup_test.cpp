// The one-time start-up: every call in its order with its arguments (the argument words on
// the stack, the fill's rectangle), the timing marks, the frame records' background flags,
// the per-frame globals, the four task slots and kernel threads 1-4's status words; its
// path's cycles; every call's return resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_main_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4;
constexpr u32 kStream = 7;  // the stream number the open answers

// The calls in the start-up's order.
constexpr u32 kOrder[] = {kInstallCallbackManager, kGpuReset, kGpuSetDebugLevel, kGteStartUp, kPadStart,
                          kCardStartup, kCdStreamInit, kGpuFillRect, kGpuFontLoad, kGpuStreamOpen, kGpuStreamSelect,
                          kGpuSetFlatTriangle, kGpuDrawEnvDefaults, kGpuDispEnvDefaults, kGpuClearTable, kGpuDisplayEnable,
                          kSetVblankCallback, kGpuSetDrawCallback, kSoundInit};

class Startup {
public:
    Startup()
    {
        for (u32 callee : kOrder)
            g.record_calls(callee, 2);
        g.record_calls(kGpuStreamOpen, 2, kStream);
        g.record_calls(kGpuFillRect, 0, 0, [this](CPUState* c) { fill = g.bytes(c->gpr[kA0], 8); });
    }
    GameMachine g;
    std::string fill;
};

std::string halves(std::initializer_list<u16> v)
{
    std::string s;
    for (u16 h : v) {
        s += static_cast<char>(h & 0xFF);
        s += static_cast<char>(h >> 8);
    }
    return s;
}

TEST(SystemStartup, CallsItsServicesInOrderAndSetsUpTheRecordsAndSlots)
{
    Startup s;
    s.g.put_bytes(kTimingMarks, std::string(80, '\x77'));
    s.g.put_bytes(kFrameRecord0, std::string(2 * kFrameRecordBytes, '\x33'));
    for (u32 a : {kBackBlue, kBackGreen, kBackRed, kVramUploadCount, kFrameIndex, kTimingMeterOn})
        s.g.put_bytes(a, "\x09");
    s.g.put_bytes(kTaskTable, std::string(4 * kTaskRecordBytes, '\x44'));
    ASSERT_EQ(s.g.call(kSystemStartup), End::Returned);

    std::vector<u32> expected;
    for (u32 callee : kOrder) {
        const int times = callee == kGpuSetFlatTriangle ? 4 : callee == kGpuDrawEnvDefaults || callee == kGpuDispEnvDefaults || callee == kGpuClearTable ? 0 : 1;
        for (int i = 0; i < times; ++i)
            expected.push_back(callee);
        if (callee == kGpuClearTable)
            for (int b = 0; b < 2; ++b)
                expected.insert(expected.end(), {kGpuDrawEnvDefaults, kGpuDispEnvDefaults, kGpuClearTable});
    }
    EXPECT_EQ(s.g.m.sequence_of(std::vector<u32>(std::begin(kOrder), std::end(kOrder))), expected);

    const auto a0 = [&](u32 callee, size_t i = 0) { return s.g.calls_of(callee).at(i).a[0]; };
    EXPECT_EQ(a0(kGpuReset), 0u);
    EXPECT_EQ(a0(kGpuSetDebugLevel), 0u);
    EXPECT_EQ(a0(kPadStart), 0u);
    EXPECT_EQ(s.fill, halves({0, 0, 320, 480}));
    const auto& fill = s.g.calls_of(kGpuFillRect).at(0);
    EXPECT_EQ((std::vector<u32>{fill.a[1], fill.a[2], fill.a[3]}), (std::vector<u32>{0, 0, 0}));
    const auto& font = s.g.calls_of(kGpuFontLoad).at(0);
    EXPECT_EQ((std::vector<u32>{font.a[0], font.a[1]}), (std::vector<u32>{320, 256}));
    const auto& open = s.g.calls_of(kGpuStreamOpen).at(0);
    EXPECT_EQ((std::vector<u32>{open.a[0], open.a[1], open.a[2], open.a[3], open.stack[0], open.stack[1]}),
              (std::vector<u32>{32, 16, 256, 200, 0, 512}));
    EXPECT_EQ(a0(kGpuStreamSelect), kStream);
    // The four mark headers, buffer by buffer, mark by mark.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(a0(kGpuSetFlatTriangle, i), kTimingMarks + 20 * i) << i;
    // The environments: buffer 0 draws at y 0 and shows y 240, buffer 1 the other way.
    struct Env {
        u32 callee;
        size_t i;
        u32 record, y;
    };
    const Env kEnvs[] = {{kGpuDrawEnvDefaults, 0, kFrameRecord0, 0},
                         {kGpuDispEnvDefaults, 0, kFrameRecord0 + kFrameDispEnv, 240},
                         {kGpuDrawEnvDefaults, 1, kFrameRecord1, 240},
                         {kGpuDispEnvDefaults, 1, kFrameRecord1 + kFrameDispEnv, 0}};
    for (const Env& e : kEnvs) {
        const auto& c = s.g.calls_of(e.callee).at(e.i);
        EXPECT_EQ((std::vector<u32>{c.a[0], c.a[1], c.a[2], c.a[3], c.stack[0]}),
                  (std::vector<u32>{e.record, 0, e.y, 320, 240}));
    }
    for (u32 b = 0; b < 2; ++b) {
        const auto& c = s.g.calls_of(kGpuClearTable).at(b);
        EXPECT_EQ(c.a[0], kFrameRecord0 + kFrameRecordBytes * b + kFrameOrderingTable);
        EXPECT_EQ(c.a[1], 12u);
        EXPECT_EQ(s.g.bytes(kFrameRecord0 + kFrameRecordBytes * b + kFrameBackgroundFlag, 1), "\x01");
    }
    EXPECT_EQ(a0(kGpuDisplayEnable), 1u);
    EXPECT_EQ(a0(kSetVblankCallback), kVblankCallback);
    EXPECT_EQ(a0(kGpuSetDrawCallback), kDrawDoneCallback);

    // The marks: colour 0 but red 128 on mark 0 and blue 128 on mark 1, x 0, 16, 16, the
    // rest (the header the stand-in did not write, the y coordinates) untouched.
    for (u32 b = 0; b < 2; ++b)
        for (u32 k = 0; k < 2; ++k) {
            const u32 p = kTimingMarks + 40 * b + 20 * k;
            const std::string colour = k == 0 ? std::string("\x80\0\0", 3) : std::string("\0\0\x80", 3);
            EXPECT_EQ(s.g.bytes(p, 20), std::string(4, '\x77') + colour + "\x77" + halves({0}) + "\x77\x77" +
                                            halves({16}) + "\x77\x77" + halves({16}) + "\x77\x77")
                << b << k;
        }
    // The globals.
    for (u32 a : {kBackBlue, kBackGreen, kBackRed, kVramUploadCount, kFrameIndex, kTimingMeterOn})
        EXPECT_EQ(s.g.bytes(a, 1), std::string(1, '\0')) << std::hex << a;
    EXPECT_EQ(s.g.word(kFrameCurrent), kFrameRecord0);
    // The slots: free, their stack tops, the control blocks 1-4 with the status word.
    const u32 table = s.g.word(kKernelTcbTableWord);
    for (u32 i = 0; i < kTaskSlots; ++i) {
        const u32 t = kTaskTable + kTaskRecordBytes * i;
        EXPECT_EQ(s.g.half(t + kTaskState), kTaskFree) << i;
        EXPECT_EQ(s.g.word(t + kTaskStackTop), 0x801FEC00 + 0x400 * i) << i;
        EXPECT_EQ(s.g.word(t + kTaskControlBlock), table + 192 * (i + 1)) << i;
        EXPECT_EQ(s.g.word(table + 192 * (i + 1) + 0x94), 0x40000404u) << i;
        EXPECT_EQ(s.g.half(t + kTaskWait), 0x4444) << "not written";
    }
    EXPECT_EQ(s.g.word(kTaskCurrent), table + 192 * 4) << "slot 3's control-block word";
    EXPECT_TRUE(s.g.device_writes().empty());
}

TEST(SystemStartup, ItsPathCostsItsBlocks)
{
    Startup s;
    s.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(s.g.call(kSystemStartup), End::Returned);
    // The whole range once, the mark header and its stores three more times, the buffer's
    // colours once more, the slot loop three more times; the loads: the table word a slot
    // and the five saved registers.
    const u64 range = instructions_of({{kSystemStartup, kGameRestart}});
    const u64 mark = instructions_of({{kStartupMark, 0x800F8198}});
    const u64 buffer = instructions_of({{kStartupMarkBuffer, kStartupMark}, {0x800F8198, 0x800F81C8}});
    const u64 slot = instructions_of({{kStartupTaskSlot, 0x800F8318}});
    EXPECT_EQ(s.g.cycles(), range + 3 * mark + buffer + 3 * slot - (4 + 5));
}

TEST(SystemStartup, EveryCallsReturnResumes)
{
    Startup s;
    const std::vector<u32> starts = {
        kStartupAfterManager,    kStartupAfterGpuReset,   kStartupAfterDebugLevel,   kStartupAfterGte,
        kStartupAfterPads,       kStartupAfterCard,       kStartupAfterCd,           kStartupAfterFill,
        kStartupAfterFont,       kStartupAfterStreamOpen, kStartupAfterStreamSelect, kStartupAfterMarkHeader,
        kStartupAfterDrawEnv0,   kStartupAfterDispEnv0,   kStartupAfterClear0,       kStartupAfterDrawEnv1,
        kStartupAfterDispEnv1,   kStartupAfterClear1,     kStartupAfterDisplayOn,    kStartupAfterVblankCallback,
        kStartupAfterDrawCallback, kStartupAfterSound};
    const auto run = [&](size_t) {
        const End end = s.g.call(kSystemStartup);
        std::string left = std::to_string(static_cast<int>(end)) + s.g.bytes(kTimingMarks, 80) +
                           s.g.bytes(kTaskTable, 4 * kTaskRecordBytes) + s.g.bytes(kFrameCurrent, 4);
        for (u32 callee : kOrder)
            left += std::to_string(s.g.calls_of(callee).size()) + ";";
        s.g.forget_calls();
        return left;
    };
    EXPECT_EQ(check_resumes(s.g, starts, 1, run), std::vector<u32>{});
}

} // namespace
