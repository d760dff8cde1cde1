// The status-line overlay: every subset of its seven switches printing exactly its groups in
// order (the voices' key marks with the separator after voice 16 and a1 left as the key
// status leaves it, each pool's records in use whatever non-zero byte marks them, the
// positions sign-extended, the timing halfwords zero-extended), its resumes; the switches'
// defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kA1 = 5;

// The key status of voice n (0: keyed off at level 0; 1-3 the other states).
u32 key_of(u32 n)
{
    return (n * 7) % 4;
}

struct Pool {
    ObjPool pool;
    std::vector<std::pair<u32, u8>> in_use;  // record index, in-use byte
};

struct Overlay {
    GameMachine g;
    std::vector<Pool> pools{
        {kPoolP2, {{0, 1}, {31, 2}}},
        {kPoolP3, {{5, 0xFF}}},
        {kPoolMain, {}},
        {kPoolP4, {{0, 1}, {1, 1}, {2, 1}}},
        {kPoolFx, {}},
        {kPoolSmall, {{31, 0x80}}},
    };
    Overlay()
    {
        g.record_calls(kGpuPrint);
        g.record_calls(kSpuKeyStatus, 0, 0, [](CPUState* c) {
            u32 n = 0;
            while (n < 31 && (c->gpr[4] >> n) != 1)
                ++n;
            c->gpr[kV0] = key_of(n);
            c->gpr[kA1] = n;  // what the SPU layer's key status leaves in a1
        });
        for (auto& p : pools) {
            g.put_bytes(p.pool.base, std::string(p.pool.bytes(), '\0'));
            for (auto [i, b] : p.in_use)
                put_byte(g, record_of(p.pool, i), b);
        }
        // The effect pool full: 128 records.
        pools[4].in_use.clear();
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            put_byte(g, record_of(kPoolFx, i), static_cast<u8>(1 + i));
            pools[4].in_use.push_back({i, 1});
        }
        g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(-5));
        g.put_half(kPlayerRecord + kObjYPixel, 300);
        g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(-1));
        g.put_half(kLayerRecord0 + kLayerY, 0x7FFF);
        g.put_half(kFrameEndLine, 0xFFFF);
        g.put_half(kDrawEndLine, 0x8001);
        g.put_half(kObjQuadsLastFrame, 7);
    }

    struct Line {
        u32 format, a1, a2;
        bool operator==(const Line&) const = default;
    };

    // The lines the switches call for, worked out group by group.
    std::vector<Line> expected(const std::string& on) const
    {
        std::vector<Line> out;
        if (on[0]) {
            for (u32 n = 0; n < 24; ++n) {
                out.push_back({key_of(n) != 0 ? kVoiceMarkOn : kVoiceMarkOff, n, 0});
                if (n == 16)
                    out.push_back({kVoiceMarkBreak, 0, 0});
            }
            out.push_back({kVoiceMarkEnd, 0, 0});
        }
        if (on[1])
            for (u32 i = 0; i < pools.size(); ++i)
                out.push_back({kPoolCountFormats + 8 * i, static_cast<u32>(pools[i].in_use.size()), 0});
        if (on[2])
            out.push_back({kPlayerPositionFormat, static_cast<u32>(-5), 300});
        if (on[3])
            out.push_back({kCameraPositionFormat, 0xFFFFFFFF, 0x7FFF});
        if (on[4])
            out.push_back({kFrameEndFormat, 0xFFFF, 0});
        if (on[5])
            out.push_back({kTimingFormat, 0x8001, 0});
        if (on[6])
            out.push_back({kQuadCountFormat, 7, 0});
        return out;
    }

    std::vector<Line> run(const std::string& on)
    {
        g.put_bytes(kDebugSwitches, on);
        g.forget_calls();
        EXPECT_EQ(g.call(kStatusLine), End::Returned);
        std::vector<Line> out;
        for (const auto& p : g.calls_of(kGpuPrint)) {
            const bool two = p.a[0] == kPlayerPositionFormat || p.a[0] == kCameraPositionFormat;
            const bool none = p.a[0] == kVoiceMarkBreak || p.a[0] == kVoiceMarkEnd;
            out.push_back({p.a[0], none ? 0 : p.a[1], two ? p.a[2] : 0});
        }
        return out;
    }
};

std::string switches(std::initializer_list<int> on)
{
    std::string s(kDebugSwitchCount, '\0');
    for (int i : on)
        s[i] = static_cast<char>(i == 1 ? 2 : 1);  // any non-zero byte switches a group on
    return s;
}

TEST(StatusLine, EachSubsetPrintsItsGroupsInOrder)
{
    const std::vector<std::string> subsets{
        switches({}),        switches({0}),    switches({1}),       switches({2, 3}), switches({4}),
        switches({5}),       switches({6}),    switches({5, 6}),    switches({1, 3, 6}),
        switches({0, 1, 2, 3, 4, 5, 6}),
    };
    Overlay o;
    for (const std::string& on : subsets) {
        SCOPED_TRACE(testing::PrintToString(on));
        EXPECT_EQ(o.run(on), o.expected(on));
        EXPECT_EQ(o.g.calls_of(kSpuKeyStatus).size(), on[0] ? 24u : 0u);
        for (u32 n = 0; n < o.g.calls_of(kSpuKeyStatus).size(); ++n)
            EXPECT_EQ(o.g.calls_of(kSpuKeyStatus)[n].a[0], 1u << n);
    }
}

// The voices' and the pools' loops in guest cycles, the prints and the key status stood in (at
// no cost) and loads untimed, against the line with every switch off: the voices' group is its
// set-up, 24 passes of the key status, the mark's print, the separator's test and the step,
// the separator once and the end mark; the pools' group every pool's set-up and print with a
// pass a record (its in-use byte: one load).
TEST(StatusLine, TheVoicesAndThePoolsCostAPassEach)
{
    Overlay o;
    o.g.time_loads(false);
    const auto cycles_of = [&](const std::string& on) {
        o.run(on);
        o.run(on);
        return o.g.cycles();
    };
    const u64 off = cycles_of(switches({}));
    const u64 voices = instructions_of({{0x801360C4, 0x801360D4}}) + 24 * instructions_of({{0x801360D4, 0x80136114}}) +
                       24 * instructions_of({{0x80136120, 0x80136134}}) + instructions_of({{0x80136114, 0x80136120}}) +
                       instructions_of({{0x80136134, 0x80136140}});
    EXPECT_EQ(cycles_of(switches({0})) - off, voices);
    u64 pools = instructions_of({{0x80136154, 0x801362EC}});
    const u32 loops[6] = {0x80136164, 0x801361A8, 0x801361EC, 0x80136230, 0x80136274, 0x801362B8};
    for (u32 i = 0; i < 6; ++i) {
        const u32 records = o.pools[i].pool.records;
        pools += (records - 1) * instructions_of({{loops[i], loops[i] + 28}}) - records;
    }
    EXPECT_EQ(cycles_of(switches({1})) - off, pools);
}

// The delay slot of the branch to the quad count, entered at its own address with the line's
// frame above sp: one instruction, then the timing line and the quad count as the line runs
// them, s0-s2 and ra back from the frame.
TEST(StatusLine, TheBranchsDelaySlotRunsOnIntoTheTimingLine)
{
    Overlay o;
    for (bool quads : {false, true}) {
        SCOPED_TRACE(quads);
        o.g.put_bytes(kDebugSwitches, quads ? switches({6}) : switches({}));
        o.g.forget_calls();
        o.g.put_word(kStack + 16, 0x10);
        o.g.put_word(kStack + 20, 0x11);
        o.g.put_word(kStack + 24, 0x12);
        o.g.put_word(kStack + 28, kSentinel);
        ASSERT_EQ(o.g.call(kStatusLineSlot), End::Returned);
        const auto& prints = o.g.calls_of(kGpuPrint);
        ASSERT_EQ(prints.size(), quads ? 2u : 1u);
        EXPECT_EQ(prints[0].a[0], kTimingFormat);
        EXPECT_EQ(prints[0].a[1], 0x8001u);
        if (quads) {
            EXPECT_EQ(prints[1].a[0], kQuadCountFormat);
            EXPECT_EQ(prints[1].a[1], 7u);
        }
        EXPECT_EQ(o.g.r[16], 0x10u);
        EXPECT_EQ(o.g.r[17], 0x11u);
        EXPECT_EQ(o.g.r[18], 0x12u);
        EXPECT_EQ(o.g.r[29], kStack + 32);
    }
}

TEST(StatusLine, ResumesLeaveWhatTheStraightRunLeaves)
{
    Overlay o;
    const std::string all = switches({0, 1, 2, 3, 4, 5, 6});
    // After each call: the key status, the marks, the separator, the end mark, the six
    // counts, the two positions, the frame's end line, and the last entry's quad count.
    const std::vector<u32> unreached = check_resumes(
        o.g,
        {0x801360E8, 0x80136104, 0x80136120, 0x80136140, 0x80136198, 0x801361DC, 0x80136220, 0x80136264,
         0x801362A8, 0x801362EC, 0x80136320, 0x80136354, 0x80136380, 0x801363D8},
        1, [&](size_t) {
            std::string left;
            for (const auto& l : o.run(all))
                left += std::to_string(l.format) + "," + std::to_string(l.a1) + "," + std::to_string(l.a2) + ";";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(StatusLineDefaults, OnlyThePoolCountsOn)
{
    GameMachine g;
    g.put_bytes(kDebugSwitches, std::string(kDebugSwitchCount + 2, '\x55'));
    ASSERT_EQ(g.call(kStatusLineDefaults), End::Returned);
    EXPECT_EQ(g.bytes(kDebugSwitches, kDebugSwitchCount + 2), std::string("\x00\x01\x00\x00\x00\x00\x00\x55\x55", 9));
}

} // namespace
