// The scripted states: the walk to a target x (the side fixed on its first frame, the pad word
// toward the target with a jump button while that side is blocked, the arrival on the target's
// integer x with the fraction kept and the scripted facing), the hold (vx 0 and the facing
// before each run, the settled flag following the saved state) and the scripted jump (the
// saved state made the jump, the button held, the hold on landing). player_state_run is a
// double here: what the saved state does under the pad word (a step of 2 pixels a frame toward
// the held side, a saved state or a landing from a script) is what the double does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kStep = 0x20000;

struct Rig {
    GameMachine g;
    explicit Rig(std::function<void(CPUState*)> run)
    {
        record_player_helpers(g);
        g.record_calls(kPlayerStateRun, 0, 0, std::move(run));
    }
};

TEST(PlayerScripted, TheWalkReachesItsTargetAndHolds)
{
    struct Case {
        const char* what;
        i16 x, target;
        u16 fraction;
        u8 contact;
        u8 side;     // +4 after the first frame
        int frames;  // to the arrival
        u32 pad;     // every run's pad word
    } cases[] = {
        {"to the right, overshooting by a pixel", 100, 107, 0x8000, 0, 1, 4, 0x2000},
        {"to the left, landing on it", 100, 94, 0x1234, 0, 0, 3, 0x8000},
        {"from the target itself: one frame to the left", 50, 50, 0x4000, 0, 0, 1, 0x8000},
        {"to the right, blocked on that side", 100, 104, 0, kContactPushedLeft, 1, 2, 0x2040},
        {"to the left, blocked on the other side only", 100, 96, 0, kContactPushedLeft, 0, 2, 0x8000},
        {"to the left, blocked on that side", 100, 96, 0, kContactPushedRight, 0, 2, 0x8040},
    };
    for (const Case& c : cases) {
        GameMachine* gm = nullptr;
        Rig rig([&gm](CPUState* ctx) {
            const u32 pad = ctx->gpr[5];
            const u32 x = gm->word(kPlayerRecord + kObjX);
            gm->put_word(kPlayerRecord + kObjX, x + ((pad & kPadRight) != 0 ? kStep : 0u - kStep));
        });
        GameMachine& g = rig.g;
        gm = &g;
        put_player(g, 13, 0, c.x, 80);
        put_pword(g, kObjX, static_cast<u32>(c.x) << 16 | c.fraction);
        put_phalf(g, kPlayerScriptTargetX, static_cast<u16>(c.target));
        put_pbyte(g, kPlayerScriptFacing, 0x40);
        put_pbyte(g, kPlayerContact, c.contact);
        put_pbyte(g, kPlayerBurst, 9);
        put_pbyte(g, kPlayerSettled, 1);
        int frames = 0;
        while (pbyte(g, kPlayerState) == 13 && frames < 20) {
            ASSERT_EQ(player_frame(g, kPlayerScriptWalk), End::Returned) << c.what;
            ++frames;
            EXPECT_EQ(pbyte(g, kPlayerSubState2), c.side) << c.what;
            EXPECT_EQ(pbyte(g, kPlayerSettled), 0) << c.what;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 14) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(phalf(g, kObjXPixel), c.target) << c.what;
        EXPECT_EQ(pword(g, kObjX) & 0xFFFF, c.fraction) << c.what << ": the fraction stays";
        EXPECT_EQ(pbyte(g, kObjFlip), 0x40) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerBurst), 0) << c.what;
        const auto& runs = g.calls_of(kPlayerStateRun);
        ASSERT_EQ(runs.size(), static_cast<size_t>(c.frames)) << c.what;
        for (const auto& run : runs) {
            EXPECT_EQ(run.a[0], kPlayerRecord) << c.what;
            EXPECT_EQ(run.a[1], c.pad) << c.what;
        }
    }
}

// Every frame before the run: no burst, vx 0, the scripted facing; after it the settled flag
// is 1 exactly while the saved state the run left is 0.
TEST(PlayerScripted, TheHoldFacesItsWayAndFollowsTheSavedState)
{
    const u8 saved_after[] = {0, 0, 2, 0, 7};
    GameMachine* gm = nullptr;
    int run = 0;
    std::vector<std::string> seen;  // vx, facing and burst at each run
    Rig rig([&](CPUState*) {
        seen.push_back(std::to_string(gm->word(kPlayerRecord + kObjVx)) + " " +
                       std::to_string(byte_at(*gm, kPlayerRecord + kObjFlip)) + " " +
                       std::to_string(byte_at(*gm, kPlayerRecord + kPlayerBurst)));
        // The saved state moves and turns as it likes.
        gm->put_word(kPlayerRecord + kObjVx, 0x30000);
        put_byte(*gm, kPlayerRecord + kObjFlip, 0);
        put_byte(*gm, kPlayerRecord + kPlayerBurst, 5);
        put_byte(*gm, kPlayerRecord + kPlayerSavedState, saved_after[run++]);
    });
    GameMachine& g = rig.g;
    gm = &g;
    put_player(g, 14, 0, 60, 80);
    put_pbyte(g, kPlayerScriptFacing, 0x40);
    for (u8 expected : saved_after) {
        ASSERT_EQ(player_frame(g, kPlayerScriptHold), End::Returned);
        EXPECT_EQ(pbyte(g, kPlayerSettled), expected == 0 ? 1 : 0) << run;
        EXPECT_EQ(pbyte(g, kObjFlip), 0) << "the run's facing stays until the next frame";
        EXPECT_EQ(pbyte(g, kPlayerState), 14);
    }
    ASSERT_EQ(seen.size(), std::size(saved_after));
    for (const std::string& s : seen)
        EXPECT_EQ(s, "0 64 0");
    for (const auto& call : g.calls_of(kPlayerStateRun)) {
        EXPECT_EQ(call.a[0], kPlayerRecord);
        EXPECT_EQ(call.a[1], 0u);
    }
}

// The first frame makes the saved state the jump's first frame and runs it; every frame the
// jump button is held; the first frame whose landing bit the run leaves set ends in the hold.
TEST(PlayerScripted, TheScriptedJumpRunsTheJumpToItsLanding)
{
    for (int landing_frame : {1, 2, 6}) {
        GameMachine* gm = nullptr;
        int run = 0;
        std::vector<std::string> saved;  // +142..+144 and the facing at each run
        Rig rig([&](CPUState*) {
            saved.push_back(gm->bytes(kPlayerRecord + kPlayerSavedState, 3) +
                            gm->bytes(kPlayerRecord + kObjFlip, 1));
            ++run;
            put_byte(*gm, kPlayerRecord + kPlayerContact, run >= landing_frame ? kContactFloor : 0);
            put_byte(*gm, kPlayerRecord + kObjFlip, 0);
        });
        GameMachine& g = rig.g;
        gm = &g;
        put_player(g, 17, 0, 60, 80);
        put_pbyte(g, kPlayerScriptFacing, 0x40);
        put_pbyte(g, kPlayerSavedState, 5);
        put_pbyte(g, kPlayerSavedSubState, 2);
        put_pbyte(g, kPlayerSavedSubState2, 1);
        put_pbyte(g, kPlayerContact, kContactFloor);  // standing before the jump: no end on frame 1
        int frames = 0;
        while (pbyte(g, kPlayerState) == 17 && frames < 10) {
            ASSERT_EQ(player_frame(g, kPlayerScriptJump), End::Returned);
            ++frames;
        }
        // The first frame does not test the landing: a landing there is seen on the second.
        EXPECT_EQ(frames, landing_frame == 1 ? 2 : landing_frame) << landing_frame;
        EXPECT_EQ(pbyte(g, kPlayerState), 14) << landing_frame;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << landing_frame;
        EXPECT_EQ(pbyte(g, kObjFlip), 0x40) << landing_frame;
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved[0], std::string("\x03\x00\x00\x40", 4)) << landing_frame;
        for (const auto& call : g.calls_of(kPlayerStateRun))
            EXPECT_EQ(call.a[1], 0x40u) << landing_frame;
    }
}

} // namespace
