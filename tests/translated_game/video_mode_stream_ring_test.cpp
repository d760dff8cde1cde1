// The video-mode word's setter and reader (the old word back, the whole word read) and the
// movie-stream ring's set-up (both words stored before the read layer's stream reset, whose
// result comes back unchanged), with their guest cycles.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kSp = 29;

TEST(VideoMode, TheSetterReturnsTheOldWordAndTheReaderTheWholeWord)
{
    GameMachine g;
    ASSERT_EQ(g.word(kVideoModeWord), 0u) << "the game image's";
    g.time_loads(false);
    ASSERT_EQ(g.call(kGetVideoMode), End::Returned);  // their code in the cache
    ASSERT_EQ(g.call(kSetVideoMode, {0}), End::Returned);
    const u32 modes[] = {1, 0x101, 0xFFFFFFFF, 0};
    u32 old = 0;
    for (u32 mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(g.call(kSetVideoMode, {mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], old);
        EXPECT_EQ(g.word(kVideoModeWord), mode);
        EXPECT_EQ(g.cycles(), instructions_of({{kSetVideoMode, kGetVideoMode}}) - 1);
        ASSERT_EQ(g.call(kGetVideoMode), End::Returned);
        EXPECT_EQ(g.r[kV0], mode);
        EXPECT_EQ(g.cycles(), instructions_of({{kGetVideoMode, kStreamRingSetUp}}) - 1);
        old = mode;
    }
}

// Each set-up replaces both words and has the stream reset run on them.
TEST(StreamRing, TheSetUpStoresBaseAndCountThenResetsTheStream)
{
    GameMachine g;
    struct Seen {
        u32 base, count, ra;
    };
    std::vector<Seen> resets;
    biostest::Double reset = biostest::returning_v0(0x1234);
    reset.action = [&](CPUState* ctx) { resets.push_back({g.word(kStreamRingBase), g.word(kStreamRingCount), ctx->gpr[31]}); };
    g.m.stand_in(kStreamReset, reset);
    g.time_loads(false);
    ASSERT_EQ(g.call(kStreamRingSetUp, {0x80100000, 1}), End::Returned);  // its code in the cache
    struct Case {
        u32 base, slots;
    } cases[] = {{0x80100000, 32}, {0x80180000, 1}, {0x801F0000, 0}};
    for (const Case& c : cases) {
        resets.clear();
        ASSERT_EQ(g.call(kStreamRingSetUp, {c.base, c.slots}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x1234u) << "the reset's result";
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].base, c.base);
        EXPECT_EQ(resets[0].count, c.slots);
        EXPECT_EQ(resets[0].ra, kStreamRingAfterReset);
        EXPECT_EQ(g.r[kSp], kStack);
        EXPECT_EQ(g.cycles(), instructions_of({{kStreamRingSetUp, kStreamRingSetUp + 48}}) - 1);
    }
}

} // namespace
