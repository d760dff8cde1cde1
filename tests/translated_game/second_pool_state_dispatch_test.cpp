// The per-frame routines of second-pool kinds 7 to 11 and 13: each calls the word its kind's state
// table holds for the record's state byte (5 reads the word after the table: no bound) with
// the record in a0; kinds 10 and 11 then run the visibility step while the record is in use,
// the others nothing. The state routines are recording doubles at addresses of no routine.
#include <gtest/gtest.h>

#include "tests/translated_game/shot_kind_fixtures.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kDoubles = 0x80050400;  // six doubles, 16 bytes apart
u32 double_at(u32 i)
{
    return kDoubles + 16 * i;
}

struct Dispatcher {
    const char* name;
    u32 routine, table;
    bool drawn;  // the visibility step after a state routine that left the record in use
};
const Dispatcher kDispatchers[] = {
    {"kind 7", kAccelFlierFrame, kAccelFlierStates, false}, {"kind 8", kLobFlierFrame, kLobFlierStates, false},
    {"kind 9", kFollowerFrame, kFollowerStates, false},     {"kind 10", kHitSpriteFrame, kHitSpriteStates, true},
    {"kind 11", kAnchorLineFrame, kAnchorLineStates, true}, {"kind 13", kKind13Frame, kKind13States, false},
};

TEST(SecondPoolDispatchBehaviour, EachStateCallsItsTablesWordAndTheDrawnKindsTheirVisibility)
{
    GameMachine g;
    for (u32 i = 0; i < 6; ++i)
        g.record_calls(double_at(i));
    g.record_calls(kObjVisibleUpdate);
    const u32 record = record_of(kPoolP2, 3);
    for (const Dispatcher& d : kDispatchers) {
        for (u32 state = 0; state <= 5; ++state) {
            for (const bool frees : {false, true}) {
                SCOPED_TRACE(std::string(d.name) + " state " + std::to_string(state) + (frees ? " freed" : ""));
                put_words(g, d.table, {double_at(0), double_at(1), double_at(2), double_at(3), double_at(4), double_at(5)});
                put_byte(g, record + kObjInUse, 1);
                put_byte(g, record + kObjState, static_cast<u8>(state));
                // A state routine that frees the record: its in-use byte 0 when the dispatcher looks.
                g.forget_calls();
                if (frees)
                    put_byte(g, record + kObjInUse, 0);
                ASSERT_EQ(g.call(d.routine, {record, 0x11, 0x22, 0x33}), End::Returned);
                for (u32 i = 0; i < 6; ++i) {
                    const auto& calls = g.calls_of(double_at(i));
                    ASSERT_EQ(calls.size(), i == state ? 1u : 0u) << "double " << i;
                    if (i == state) {
                        EXPECT_EQ(calls[0].a[0], record);
                        EXPECT_EQ(calls[0].a[1], 0x11u) << "a1-a3 untouched";
                        EXPECT_EQ(calls[0].a[3], 0x33u);
                    }
                }
                const auto& shown = g.calls_of(kObjVisibleUpdate);
                ASSERT_EQ(shown.size(), d.drawn && !frees ? 1u : 0u);
                if (!shown.empty()) {
                    EXPECT_EQ(shown[0].a[0], record);
                }
            }
        }
    }
}

// Untimed loads: a dispatcher of kinds 7, 8, 9 and 13 costs its 15 instructions less its three
// loads (the state byte, the table's word, ra) over what its state routine costs alone.
TEST(SecondPoolDispatchBehaviour, AStateDispatchCostsItsBlocks)
{
    GameMachine g;
    const u32 record = record_of(kPoolP2, 0);
    g.time_loads(false);
    const auto cost = [&](u32 routine) {
        for (int warm = 0; warm < 2; ++warm)
            EXPECT_EQ(g.call(routine, {record}), End::Returned);
        return g.cycles();
    };
    for (const Dispatcher& d : kDispatchers) {
        if (d.drawn)
            continue;
        SCOPED_TRACE(d.name);
        put_words(g, d.table, {kRngNext});
        put_byte(g, record + kObjState, 0);
        EXPECT_EQ(cost(d.routine) - cost(kRngNext), instructions_of({{d.routine, d.routine + 4 * 15}}) - 3);
    }
}

} // namespace
} // namespace gametest
