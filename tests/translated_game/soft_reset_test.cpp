// The soft reset: the check's count over a table of pad, stream and movie states, the restart
// in the 122nd call of a held chord (whatever the pad then shows) and not in the 121st, the
// restart's services in their order with slot 0 re-armed with the root task, one path's
// cycles, and the check's and the restart's resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_main_addresses.h"

namespace {

using namespace gametest;
using namespace game;

class Reset {
public:
    Reset()
    {
        for (u32 callee : {kCdStreamReset, kBgmStop, kSfxStopAll})
            g.record_calls(callee);
        for (u32 i = 0; i < kTaskSlots; ++i)
            g.put_half(kTaskTable + kTaskRecordBytes * i + kTaskState, kTaskFree);
    }
    void set_byte(u32 a, u8 v) { g.put_bytes(a, std::string(1, static_cast<char>(v))); }
    u8 byte(u32 a) const { return static_cast<u8>(g.bytes(a, 1)[0]); }
    void pads(u16 pad1, u16 pad2)
    {
        g.put_half(kPad1Held, pad1);
        g.put_half(kPad2Held, pad2);
    }
    // One check; whether it restarted.
    bool check()
    {
        g.forget_calls();
        EXPECT_EQ(g.call(kSoftResetCheck), End::Returned);
        return g.calls_of(kCdStreamReset).size() == 1;
    }
    GameMachine g;
};

TEST(SoftResetCheck, CountsHeldChordFramesWithNoStreamOrMovieAndRestartsPast120)
{
    struct Case {
        u8 count;
        u16 pad1, pad2;
        u32 stream;
        u8 movie;
        u8 after;
        bool restarts;
    };
    constexpr Case kCases[] = {
        {0, 0x0900, 0, 0, 0, 1, false},      // the chord
        {7, 0x0900 | 0x40F0, 0, 0, 0, 8, false},  // with other buttons
        {119, 0x0900, 0, 0, 0, 120, false},
        {120, 0x0900, 0, 0, 0, 121, false},
        {121, 0x0900, 0, 0, 0, 0, true},     // past 120: the restart
        {121, 0x0000, 0, 0, 0, 0, true},     // whatever the pad then shows
        {200, 0x0000, 0, 1, 1, 0, true},
        {5, 0x0800, 0, 0, 0, 0, false},      // Start alone
        {5, 0x0100, 0, 0, 0, 0, false},      // Select alone
        {5, 0x0000, 0x0900, 0, 0, 0, false}, // the chord on pad 2
        {5, 0x0900, 0, 1, 0, 0, false},      // a stream running
        {5, 0x0900, 0, 2, 0, 6, false},      // the stream word is compared with 1
        {5, 0x0900, 0, 0, 1, 0, false},      // a movie playing
        {5, 0x0900, 0, 0, 0x80, 0, false},
    };
    Reset r;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "count " << int(c.count) << " pad " << std::hex << c.pad1 << " pad 2 "
                                        << c.pad2 << " stream " << c.stream << " movie " << int(c.movie));
        r.set_byte(kResetHoldCount, c.count);
        r.pads(c.pad1, c.pad2);
        r.g.put_word(kCdReadState, c.stream);
        r.set_byte(kMoviePlaying, c.movie);
        EXPECT_EQ(r.check(), c.restarts);
        EXPECT_EQ(r.byte(kResetHoldCount), c.after);
    }
}

TEST(SoftResetCheck, AChordHeld121FramesRestartsInThe122ndCallAndNotBefore)
{
    for (u32 held : {121u, 120u}) {
        SCOPED_TRACE(held);
        Reset r;
        r.set_byte(kResetHoldCount, 0);
        r.g.put_word(kCdReadState, 0);
        r.set_byte(kMoviePlaying, 0);
        u32 restarted_at = 0;
        for (u32 call = 1; call <= 130; ++call) {
            r.pads(call <= held ? 0x0900 : 0, 0);
            if (r.check() && restarted_at == 0)
                restarted_at = call;
        }
        EXPECT_EQ(restarted_at, held == 121 ? 122u : 0u);
    }
}

// The restart: the colour cleared, the stream reset, every slot killed, the music and the
// effects stopped, slot 0 armed with the root task, in this order.
TEST(GameRestart, StopsEverythingAndReArmsSlotZeroWithTheRootTask)
{
    Reset r;
    for (u32 a : {kBackRed, kBackGreen, kBackBlue})
        r.set_byte(a, 0x5A);
    r.g.put_word(kTaskTable + kTaskEntry, 0x12345678);
    ASSERT_EQ(r.g.call(kGameRestart), End::Returned);
    EXPECT_EQ(r.g.m.sequence_of({kCdStreamReset, kTaskKillAll, kTaskKill, kBgmStop, kSfxStopAll, kTaskStart}),
              (std::vector<u32>{kCdStreamReset, kTaskKillAll, kTaskKill, kTaskKill, kTaskKill, kTaskKill, kBgmStop,
                                kSfxStopAll, kTaskStart}));
    for (u32 a : {kBackRed, kBackGreen, kBackBlue})
        EXPECT_EQ(r.byte(a), 0) << std::hex << a;
    EXPECT_EQ(r.g.half(kTaskTable + kTaskState), kTaskStartPending);
    EXPECT_EQ(r.g.word(kTaskTable + kTaskEntry), kTaskRoot);
    for (u32 i = 1; i < kTaskSlots; ++i)
        EXPECT_EQ(r.g.half(kTaskTable + kTaskRecordBytes * i + kTaskState), kTaskFree) << i;
    // Free slots: no thread was closed.
    EXPECT_TRUE(r.g.m.calls_to(kCloseThreadStub).empty());
}

// The counting path (chord, no stream, no movie): entry, the three tests, the count, out.
TEST(SoftResetCheck, TheCountingPathCostsItsBlocks)
{
    Reset r;
    r.pads(0x0900, 0);
    r.g.put_word(kCdReadState, 0);
    r.set_byte(kMoviePlaying, 0);
    r.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        r.set_byte(kResetHoldCount, 3);
        r.check();
    }
    EXPECT_EQ(r.byte(kResetHoldCount), 4);
    const u64 path = instructions_of({{kSoftResetCheck, 0x800F8884},
                                      {0x800F88A4, 0x800F88FC},
                                      {0x800F8894, 0x800F88A4}});
    EXPECT_EQ(r.g.cycles(), path - 5) << "five loads: the count, the pad, the stream, the movie, ra";
}

TEST(SoftReset, ResumePointsResume)
{
    Reset r;
    const auto run = [&](size_t i) {
        r.set_byte(kResetHoldCount, i == 0 ? 121 : 3);
        r.pads(0x0900, 0);
        r.g.put_word(kCdReadState, 0);
        r.set_byte(kMoviePlaying, 0);
        r.g.put_half(kTaskTable + kTaskState, kTaskFree);
        const End end = r.g.call(kSoftResetCheck);
        std::string left = std::to_string(static_cast<int>(end)) + r.g.bytes(kResetHoldCount, 1) +
                           r.g.bytes(kTaskTable, 8) + std::to_string(r.g.calls_of(kSfxStopAll).size());
        r.g.forget_calls();
        return left;
    };
    EXPECT_EQ(check_resumes(r.g,
                            {kSoftResetAfterRestart, kRestartAfterStreamReset, kRestartAfterKillAll,
                             kRestartAfterBgmStop, kRestartAfterSfxStop, kRestartAfterTaskStart},
                            2, run),
              std::vector<u32>{});
}

} // namespace
