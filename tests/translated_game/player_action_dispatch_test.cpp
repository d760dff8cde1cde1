// One frame of the saved action state: the handler the saved state names (from the table in
// guest memory) runs with the pad word of the run as its frame's pad (held, the saved state's
// previous word, newly pressed), its state changes go back into the saved state and the real
// state and pad words come back whatever it did. The handlers (state areas) stand in with
// doubles that note what they saw and scribble over the state and pad words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// The action handlers in table order.
constexpr u32 kHandlers[kPlayerActionStateCount] = {
    0x8010C2BC, 0x8010C3D8, 0x8010C4DC, 0x8010C5B8, 0x8010C698, 0x8010C748, 0x8010C834, 0x8010CAC8, 0x8010CDB8,
    0x8010D1B4, 0x8010D240, 0x8010D2DC, 0x8010D34C, 0x8010D450, 0x8010D548, 0x8010D5A0, 0x8010D6BC, 0x8010D93C,
    0x8010D9CC, 0x8010DA34, 0x8010DBC4, 0x8010DDB0, 0x8010E21C, 0x8010E344, 0x8010E39C, 0x8010EA24, 0x8010EA70,
};

// What a handler saw on entry, and what it leaves.
struct Seen {
    u32 a0;
    u8 state, sub, sub2;
    u16 held, previous, pressed;
};

struct Rig {
    GameMachine g;
    std::vector<std::pair<u32, Seen>> seen;  // handler, what it saw
    u8 next_state = 0, next_sub = 0, next_sub2 = 0;

    Rig()
    {
        for (u32 i = 0; i < kPlayerActionStateCount; ++i) {
            g.put_word(kPlayerActionStates + 4 * i, kHandlers[i]);
            const u32 handler = kHandlers[i];
            g.record_calls(handler, 0, 0, [this, handler](CPUState* c) {
                seen.push_back({handler,
                                {c->gpr[4], player_byte(g, kPlayerState), player_byte(g, kPlayerSubState),
                                 player_byte(g, kPlayerSubState2), g.half(pf(kPlayerPadHeld)),
                                 g.half(pf(kPlayerPadPrevious)), g.half(pf(kPlayerPadPressed))}});
                put_player_byte(g, kPlayerState, next_state);
                put_player_byte(g, kPlayerSubState, next_sub);
                put_player_byte(g, kPlayerSubState2, next_sub2);
                g.put_half(pf(kPlayerPadHeld), 0xDEAD);
                g.put_half(pf(kPlayerPadPrevious), 0xBEEF);
                g.put_half(pf(kPlayerPadPressed), 0xF00D);
                put_player_byte(g, kPlayerSavedState, 0xEE);  // overwritten after the run
            });
        }
        clear_player(g);
        put_player_byte(g, kPlayerState, 13);
        put_player_byte(g, kPlayerSubState, 2);
        put_player_byte(g, kPlayerSubState2, 1);
        g.put_half(pf(kPlayerPadHeld), 0x1234);
        g.put_half(pf(kPlayerPadPrevious), 0x5678);
        g.put_half(pf(kPlayerPadPressed), 0x9ABC);
    }

    void saved(u8 state, u8 sub, u8 sub2, u16 previous)
    {
        put_player_byte(g, kPlayerSavedState, state);
        put_player_byte(g, kPlayerSavedSubState, sub);
        put_player_byte(g, kPlayerSavedSubState2, sub2);
        g.put_half(pf(kPlayerSavedPadPrevious), previous);
    }

    void run(u32 pad)
    {
        seen.clear();
        ASSERT_EQ(g.call(kPlayerStateRun, {kPlayerRecord, pad}), End::Returned);
    }

    // The real state and pad words as they were before the run.
    void expect_restored(const char* what) const
    {
        EXPECT_EQ(player_byte(g, kPlayerState), 13) << what;
        EXPECT_EQ(player_byte(g, kPlayerSubState), 2) << what;
        EXPECT_EQ(player_byte(g, kPlayerSubState2), 1) << what;
        EXPECT_EQ(g.half(pf(kPlayerPadHeld)), 0x1234) << what;
        EXPECT_EQ(g.half(pf(kPlayerPadPrevious)), 0x5678) << what;
        EXPECT_EQ(g.half(pf(kPlayerPadPressed)), 0x9ABC) << what;
    }
};

TEST(PlayerActionDispatch, TheSavedStateRunsWithThePadOfTheRun)
{
    struct Case {
        const char* what;
        u8 state, sub, sub2;
        u16 previous;  // +96 before the run
        u32 pad;
        u16 held, pressed;
        u8 next_state, next_sub, next_sub2;
    } cases[] = {
        {"walking, right newly pressed", 2, 1, 0, 0, 0x2000, 0x2000, 0x2000, 2, 2, 0},
        {"only the low half counts", 2, 0, 0, 0x0040, 0x12040, 0x2040, 0x2000, 3, 0, 0},
        {"a held button is not new", 0, 3, 4, 0x0040, 0x0040, 0x0040, 0, 0, 4, 4},
        {"released", 4, 1, 0, 0x2040, 0, 0, 0, 5, 0, 0},
        {"the last state", 26, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0, 26, 2, 3},
        {"the jump starts the fall", 3, 1, 0, 0, 0x40, 0x40, 0x40, 4, 0, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.saved(c.state, c.sub, c.sub2, c.previous);
        rig.next_state = c.next_state;
        rig.next_sub = c.next_sub;
        rig.next_sub2 = c.next_sub2;
        rig.run(c.pad);
        ASSERT_EQ(rig.seen.size(), 1u) << c.what;
        EXPECT_EQ(rig.seen[0].first, kHandlers[c.state]) << c.what;
        const Seen& s = rig.seen[0].second;
        EXPECT_EQ(s.a0, kPlayerRecord) << c.what;
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.sub, c.sub) << c.what;
        EXPECT_EQ(s.sub2, c.sub2) << c.what;
        EXPECT_EQ(s.held, c.held) << c.what;
        EXPECT_EQ(s.previous, c.previous) << c.what;
        EXPECT_EQ(s.pressed, c.pressed) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedState), c.next_state) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedSubState), c.next_sub) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedSubState2), c.next_sub2) << c.what;
        EXPECT_EQ(rig.g.half(pf(kPlayerSavedPadPrevious)), c.pad & 0xFFFF) << c.what;
        rig.expect_restored(c.what);
    }
}

// Runs one after the other: the pad history is the saved state's own, and a state a run
// leaves is the one the next run calls.
TEST(PlayerActionDispatch, ConsecutiveRunsCarryTheSavedState)
{
    Rig rig;
    rig.saved(3, 0, 0, 0);
    rig.next_state = 4;  // the jump ends: the fall
    rig.run(0x40);
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_EQ(rig.seen[0].first, kHandlers[3]);
    EXPECT_EQ(rig.seen[0].second.pressed, 0x40);
    rig.next_state = 4;
    rig.next_sub = 1;
    rig.run(0x40);
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_EQ(rig.seen[0].first, kHandlers[4]) << "the state the last run left";
    EXPECT_EQ(rig.seen[0].second.held, 0x40);
    EXPECT_EQ(rig.seen[0].second.previous, 0x40);
    EXPECT_EQ(rig.seen[0].second.pressed, 0) << "held since the last run";
    EXPECT_EQ(rig.seen[0].second.sub, 0);
    rig.run(0);
    EXPECT_EQ(rig.seen[0].second.sub, 1);
    EXPECT_EQ(rig.seen[0].second.previous, 0x40);
    EXPECT_EQ(rig.g.half(pf(kPlayerSavedPadPrevious)), 0);
    rig.expect_restored("after three runs");
}

// A saved script state would run this routine again without end, and a state past the table
// would dispatch a word of other data: such a run calls no handler and leaves the saved state.
TEST(PlayerActionDispatch, AScriptStateOrOnePastTheTableRunsNoHandler)
{
    for (u8 state : {u8{13}, u8{14}, u8{17}, u8{27}, u8{255}}) {
        Rig rig;
        rig.g.put_word(kPlayerActionStates + 4 * 27, 0x8010D450);  // what lies past the table
        rig.saved(state, 5, 6, 0x0040);
        rig.run(0x2040);
        EXPECT_TRUE(rig.seen.empty()) << int(state);
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedState), state);
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedSubState), 5);
        EXPECT_EQ(player_byte(rig.g, kPlayerSavedSubState2), 6);
        EXPECT_EQ(rig.g.half(pf(kPlayerSavedPadPrevious)), 0x2040);
        rig.expect_restored("no handler");
    }
}

// Untimed loads: the path through the handler (33, 5 and 24 instructions with 10, 1 and 12
// loads, seven of them the frame's close) and the path that skips it (33 and 24).
TEST(PlayerActionDispatch, PathsCostTheirBlocks)
{
    Rig rig;
    rig.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        rig.saved(2, 0, 0, 0);
        rig.run(0x2000);
    }
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kPlayerStateRun, kPlayerAirControl}}) - 23);
    for (int warm = 0; warm < 2; ++warm) {
        rig.saved(14, 0, 0, 0);
        rig.run(0x2000);
    }
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kPlayerStateRun, 0x8010F28C}, {0x8010F2A0, kPlayerAirControl}}) - 22);
}

TEST(PlayerActionDispatch, ResumedAfterTheHandler)
{
    Rig rig;
    const u8 states[] = {0, 4, 26};
    const auto run = [&](size_t i) {
        rig.saved(states[i], 1, 2, 0x20);
        rig.next_state = static_cast<u8>(states[i] + 1);
        rig.run(0x2060);
        return rig.g.bytes(kPlayerRecord, kPlayerRecordBytes) + std::to_string(rig.seen.size());
    };
    EXPECT_EQ(check_resumes(rig.g, {0x8010F2A0}, std::size(states), run), std::vector<u32>{});
}

} // namespace
