// The strike: animation 20 from its first frame; the attack box tested against the target
// object on every frame whose parameter is non-zero (a hit writes the contact code 4 and the
// player's facing into the target, again on each such frame), no test without a target or on
// frames with parameter 0; the end into the stand with the re-walk window or into the
// free-move state; the free-move step or the fall test after every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "tests/translated_game/tile_map_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

const std::vector<AnimEntry> kStrikeAnim{{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 0}, {0x8005, 1, 0}};
constexpr u32 kTarget = 0x8015B174 + 96 * 5;
constexpr u32 kTargetBox = 0x80150800;

TEST(PlayerStrike, ActiveFramesStrikeTheTargetAndTheEndChoosesTheNextState)
{
    struct Case {
        const char* what;
        bool target;
        i32 target_x;  // the player at 100, both boxes 8 wide
        u8 free_move;
        int strikes;   // frames that give the target the code 4
        u8 state_after, rewalk_after;
    } cases[] = {
        {"a target in reach", true, 110, 0, 2, 0, 5},
        {"a target out of reach", true, 140, 0, 0, 0, 5},
        {"no target", false, 110, 0, 0, 0, 5},
        {"in the free-move mode", true, 110, 1, 2, 18, 0},
    };
    for (const Case& c : cases) {
        GameMachine g;
        record_player_helpers(g);
        put_player_anim(g, 20, kStrikeAnim);
        g.put_bytes(kPlayerStrikeBox, probe_box_bytes(8, 8, 0, 0, 0));
        g.put_bytes(kTargetBox, probe_box_bytes(8, 8, 0, 0, 0));
        put_player(g, 12, 0, 100, 100);
        put_pbyte(g, kObjFlip, 0x40);
        put_pbyte(g, kPlayerFreeMove, c.free_move);
        put_pword(g, kObjHitbox, kPlayerHitBox);
        put_byte(g, kTarget + kObjInUse, 1);
        g.put_word(kTarget + kObjX, static_cast<u32>(c.target_x) << 16);
        g.put_word(kTarget + kObjY, 100u << 16);
        g.put_word(kTarget + kObjHitbox, kTargetBox);
        g.put_word(kTargetObject, c.target ? kTarget : 0);
        ScriptModel anim{kStrikeAnim};
        anim.start();
        int strikes = 0, frames = 0;
        while (pbyte(g, kPlayerState) == 12 && frames < 10) {
            put_byte(g, kTarget + kTargetContactCode, 0);
            put_byte(g, kTarget + kObjFlip, 0);
            ASSERT_EQ(player_frame(g, kPlayerStrike), End::Returned) << c.what;
            ++frames;
            anim.step();
            const bool struck = byte_at(g, kTarget + kTargetContactCode) == 4;
            strikes += struck ? 1 : 0;
            EXPECT_EQ(byte_at(g, kTarget + kObjFlip), struck ? 0x40 : 0) << c.what;
            if (anim.param() == 0) {
                EXPECT_FALSE(struck) << c.what << ": frame " << frames;
            }
            EXPECT_EQ(pword(g, kObjHitbox), c.target ? kPlayerStrikeBox : kPlayerHitBox)
                << c.what << " frame " << frames;
            EXPECT_EQ(pbyte(g, kObjAnimNumber), 20) << c.what;
        }
        EXPECT_EQ(frames, 4) << c.what << ": the first frame steps onto the second entry";
        EXPECT_EQ(strikes, c.strikes) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), c.state_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerRewalk), c.rewalk_after) << c.what;
        EXPECT_EQ(phalf(g, kObjXPixel), 100) << c.what << ": the strike itself does not move";
        EXPECT_EQ(g.calls_of(kPlayerFreeMoveStep).size(), c.free_move ? 4u : 0u) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerTryFall).size(), c.free_move ? 0u : 4u) << c.what;
        for (u32 callee : {kPlayerFreeMoveStep, kPlayerTryFall})
            for (const auto& call : g.calls_of(callee))
                EXPECT_EQ(call.a[0], kPlayerRecord) << c.what;
    }
}

} // namespace
