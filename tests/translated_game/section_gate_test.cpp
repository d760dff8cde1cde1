// The section gate through the behaviours' runner over the main pool: its look by parameter,
// the wait for the player's contact (held out while the player faces a way), the opening
// with its sounds, the camera lock, the player's walk two pixels a frame until the camera
// reaches the lock, the close and the player let go or kept; freed off screen. The player's
// services, the solid test and the stage lists are recording doubles; the frames follow from
// the states' rules and the test's own animation scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kGateKind = 61;
constexpr i32 kGateX = 200, kGateY = 100, kPlayerStartX = 150;
constexpr u32 kScriptList = 0x801F2000, kScripts = 0x801F2100;  // free RAM for two banks' scripts
constexpr u16 kWideSlotValue = 0x0310, kPlainSlotValue = 0x0208;
constexpr u8 kOpenSteps = 4;   // the opening: frame value 0 for 2 steps, then 1 for 2, then the end
constexpr u8 kCloseSteps = 3;  // the closing: 3 steps to the end
constexpr u32 kTouch = 4;      // the solid test reports contact from this frame on
constexpr u32 kCameraThere = 15;

// Animations 0 (held shut), 1 (opening) and 2 (closing) of a bank.
void put_gate_bank(GameMachine& g, u8 bank, u32 at)
{
    g.put_word(kAnimBankTable + 4u * bank, at);
    const u32 scripts = kScripts + 0x100 * (bank == kGateBankWide ? 1 : 0);
    const std::vector<std::vector<AnimEntry>> anims = {
        {{0x0040, 0, 0}},
        {{0x0000, 2, 0}, {0x0001, 2, 0}, {0x8002, 0, 0}, {1, 0, 0}},
        {{0x0010, kCloseSteps, 0}, {0x8011, 0, 0}, {1, 0, 0}},
    };
    for (u32 n = 0; n < anims.size(); ++n) {
        g.put_word(at + 4 * n, scripts + 32 * n);
        g.put_bytes(scripts + 32 * n, anim_script_bytes(anims[n]));
    }
}

struct Gate {
    GameMachine& g;
    BehaviourRunner run{g};
    u32 gate = 0;
    u32 frame = 0;
    i32 cam_x_after = 0;  // where the camera is once it has scrolled to the lock

    Gate(GameMachine& machine, u8 param, i32 gate_x, u8 player_flip, u8 player_byte103 = 0) : g(machine)
    {
        put_words(g, kGateStates,
                  {kSectionGateInit, kSectionGateWait, kSectionGateOpen, kSectionGatePass, kSectionGateClose,
                   kSectionGateIdle});
        g.put_half(kGateLists + 4 * (param & 0x7F), static_cast<u16>(0x0100 + (param & 0x7F)));
        g.put_half(kGateLists + 4 * (param & 0x7F) + 2, static_cast<u16>(0x0200 + (param & 0x7F)));
        g.put_half(kGateLimits + 2 * (param & 0x7F), static_cast<u16>(-7));
        g.put_half(kBankVramSlotTable + 2 * kGateBankWide, kWideSlotValue);
        g.put_half(kBankVramSlotTable + 2 * kGateBankPlain, kPlainSlotValue);
        put_gate_bank(g, kGateBankWide, kScriptList);
        put_gate_bank(g, kGateBankPlain, kScriptList + 0x40);
        put_camera(g, 0, 0);
        put_player_at(g, kPlayerStartX, kGateY, player_flip);
        put_byte(g, kPlayerRecord + kPlayerByte103, player_byte103);
        for (u32 i = 0; i < kPoolMain.records; ++i)
            g.put_bytes(record_of(kPoolMain, i), std::string(kPoolMain.record_bytes, '\0'));
        put_byte(g, kGateTransitFlag, 0);
        put_byte(g, kCameraMode, 0);
        g.put_half(kLayerRecord0 + kLayerTargetXMax, 0);
        g.put_half(kLayerRecord0 + kLayerTargetXMin, 0);
        g.put_word(kPlayerRecord + kObjX, static_cast<u32>(kPlayerStartX) << 16);
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kGateKind, kSectionGateUpdate);
        run.listen(kSolidInteract, "solid", 0, [this](CPUState* c) { c->gpr[2] = frame >= kTouch ? 1 : 0; });
        for (const auto& [routine, name] : std::vector<std::pair<u32, const char*>>{
                 {kPlayerReleaseHold, "hit_reset"}, {kPlayerSetHold, "hold"}, {kPlayerRelease, "release"},
                 {kPlayerForceState, "force"}, {kStageListApplyOrigin, "list"}, {kObjPurgeMain, "purge"},
                 {kSfxPlay, "sfx"}, {kCameraLimitsSet, "limits"}, {kPlayerAnimTick, "anim_tick"}})
            run.listen(routine, name);
        // The camera scrolls to the lock while the gate walks the player.
        run.pools_when([this](u32 f) {
            frame = f;
            if (f == kCameraThere && cam_x_after != 0)
                put_camera(g, cam_x_after, 0);
            return true;
        });
        gate = run.spawn(kRunMainPool, {.kind = kGateKind, .param = param, .x = gate_x, .y = kGateY});
        run.watch(gate, {kFieldInUse, kFieldState, kFieldAnim, kFieldFrame});
        run.watch(kCameraMode, {{"mode", 0, 1, false}});
        run.watch(kGateTransitFlag, {{"transit", 0, 1, false}});
    }
};

std::vector<std::pair<u32, u32>> args(const BehaviourRunner& run, const char* name, int which)
{
    std::vector<std::pair<u32, u32>> out;
    for (const Heard& h : run.heard(name))
        out.push_back({h.frame, h.a[which]});
    return out;
}

struct GateCase {
    const char* name;
    u8 param;
    bool wide;
    i32 lock;
    bool released;
    u8 byte103;
};
const GateCase kGateCases[] = {
    {"parameter 5: wide, locked 16 back, let go", 5, true, kGateX - 16, true, 0},
    {"parameter 0x86: wide, bit 7: locked on it, kept", 0x86, true, kGateX, false, 0},
    {"parameter 147: plain, locked 16 back, kept", 147, false, kGateX - 16, false, 0},
    {"parameter 6: plain, let go, a hit reset first", 6, false, kGateX - 16, true, 1},
};

TEST(SectionGateBehaviour, OpensOnContactWalksThePlayerToTheLockAndClosesBehind)
{
    for (const GateCase& c : kGateCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        Gate s(g, c.param, kGateX, kFlipX, c.byte103);
        s.cam_x_after = c.lock;
        ASSERT_TRUE(s.run.run({{24, 0}})) << s.run.failure();
        const BehaviourRunner& run = s.run;
        const u32 open = kTouch + 1, locked = kTouch + kOpenSteps;
        const u32 closed = kCameraThere + kCloseSteps;
        EXPECT_EQ(run.changes(s.gate, "state"),
                  (Changes{{0, 1}, {kTouch, 2}, {locked, 3}, {kCameraThere, 4}, {closed, 5}}));
        EXPECT_EQ(byte_at(s.g, s.gate + kObjAnimBank), c.wide ? kGateBankWide : kGateBankPlain);
        EXPECT_EQ(s.g.half(s.gate + kObjVramSlot), c.wide ? kWideSlotValue : kPlainSlotValue);
        EXPECT_EQ(byte_at(s.g, s.gate + kObjDrawLayer), 9);
        EXPECT_EQ(byte_at(s.g, s.gate + kObjPalette), 1);
        EXPECT_EQ(s.g.word(s.gate + kObjProbeBox), kGateBox);
        // Held out every waiting frame until the contact.
        std::vector<std::pair<u32, u32>> solid;
        for (u32 f = 1; f <= kTouch; ++f)
            solid.push_back({f, s.gate});
        EXPECT_EQ(args(run, "solid", 0), solid);
        for (const Heard& h : run.heard("solid")) {
            EXPECT_EQ(h.a[1], kPlayerRecord);
            EXPECT_EQ(h.a[2], 0u);
        }
        EXPECT_EQ(run.changes(kGateTransitFlag, "transit"), (Changes{{0, 0}, {kTouch, 1}, {closed, 0}}));
        EXPECT_EQ(args(run, "hit_reset", 0).size(), c.byte103 != 0 ? 1u : 0u);
        EXPECT_EQ(args(run, "hold", 0).size(), 1u);
        EXPECT_EQ(args(run, "purge", 0).size(), 1u);
        const u32 p = c.param & 0x7F;
        EXPECT_EQ(args(run, "list", 0), (std::vector<std::pair<u32, u32>>{{kTouch, 0x100 + p}, {closed, 0x200 + p}}));
        // Sounds: the touch, the opening's frame value 0 (the first step after the touch), the pass.
        EXPECT_EQ(args(run, "sfx", 0),
                  (std::vector<std::pair<u32, u32>>{{kTouch, 73}, {open, 74}, {kCameraThere, 75}}));
        // The lock, the camera mode while walking.
        EXPECT_EQ(s.g.half(kLayerRecord0 + kLayerTargetXMax), c.lock);
        EXPECT_EQ(s.g.half(kLayerRecord0 + kLayerTargetXMin), c.lock);
        EXPECT_EQ(run.changes(kCameraMode, "mode"), (Changes{{0, 0}, {locked, 2}, {kCameraThere, 0}}));
        // The walk: two pixels a frame from the frame after the lock to the camera's arrival.
        const i32 walked = kPlayerStartX + 2 * static_cast<i32>(kCameraThere - locked);
        EXPECT_EQ(s16_of(s.g, kPlayerRecord + kObjXPixel), walked);
        EXPECT_EQ(args(run, "anim_tick", 0).size(), kCameraThere - locked);
        EXPECT_EQ(args(run, "force", 0), (std::vector<std::pair<u32, u32>>{{kCameraThere, static_cast<u32>(walked)}}));
        EXPECT_EQ(args(run, "force", 1), (std::vector<std::pair<u32, u32>>{{kCameraThere, 64}}));
        EXPECT_EQ(args(run, "limits", 0), (std::vector<std::pair<u32, u32>>{{kCameraThere, static_cast<u32>(-7)}}));
        std::vector<u32> released = {kCameraThere};
        if (c.released)
            released.push_back(closed);
        std::vector<u32> got;
        for (const Heard& h : run.heard("release"))
            got.push_back(h.frame);
        EXPECT_EQ(got, released);
        EXPECT_EQ(run.value(closed, s.gate, "anim"), 0);
    }
}

TEST(SectionGateBehaviour, WaitsOnlyWhereItShouldAndIsFreedOffScreen)
{
    {
        SCOPED_TRACE("left of the player: idle at once, never blocking");
        GameMachine g;
        Gate s(g, 5, kPlayerStartX - 1, kFlipX);
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.gate, "state"), (Changes{{0, 5}}));
        EXPECT_TRUE(s.run.heard("solid").empty());
    }
    {
        SCOPED_TRACE("at the player's x: waiting");
        GameMachine g;
        Gate s(g, 5, kPlayerStartX, kFlipX);
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.gate, "state"), (Changes{{0, 1}}));
        EXPECT_EQ(s.run.heard("solid").size(), 2u);
    }
    {
        SCOPED_TRACE("the player facing no way: no solid test, no opening");
        GameMachine g;
        Gate s(g, 5, kGateX, 0);
        ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.gate, "state"), (Changes{{0, 1}}));
        EXPECT_TRUE(s.run.heard("solid").empty());
    }
    {
        SCOPED_TRACE("off screen: freed with its link cleared");
        GameMachine g;
        Gate s(g, 5, kGateX, 0);
        s.run.pools_when([&](u32 f) {
            if (f == 3)
                put_camera(s.g, 2000, 0);
            return true;
        });
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.gate, "in_use"), (Changes{{0, 1}, {3, 0}}));
    }
}

// The walks of the case table taken at each block start with an interrupt: the same gate,
// player, camera and calls as without it.
TEST(SectionGateBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    GameMachine g;
    // The case table's walks, then one that leaves the screen.
    const auto run = [&](size_t i) {
        const bool off = i == std::size(kGateCases);
        const GateCase& c = kGateCases[off ? 0 : i];
        g.forget_calls();
        Gate s(g, c.param, kGateX, off ? 0 : kFlipX, c.byte103);
        s.cam_x_after = c.lock;
        if (off)
            s.run.pools_when([&](u32 f) {
                if (f == 3)
                    put_camera(g, 2000, 0);
                return true;
            });
        const bool ran = s.run.run({{off ? 6u : 24u, 0}});
        std::string calls;
        for (const char* name : {"solid", "hit_reset", "hold", "release", "force", "list", "purge", "sfx", "limits"})
            for (const Heard& h : s.run.heard(name))
                calls += std::string(name) + std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + "," +
                         std::to_string(h.a[1]) + " ";
        return std::to_string(ran) + g.bytes(s.gate, 96) + g.bytes(kPlayerRecord, 24) + g.bytes(kLayerRecord0, 48) +
               g.bytes(kGateTransitFlag, 1) + calls;
    };
    std::vector<u32> starts;
    for (u32 routine : {kSectionGateUpdate, kSectionGateInit, kSectionGateInitWide, kSectionGateInitTail,
                        kSectionGateWaitTest, kSectionGateWaitTouch, kSectionGateWaitList, kSectionGateOpen,
                        kSectionGatePass, kSectionGateClose, kSectionGateIdle})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_GT(starts.size(), 50u);
    EXPECT_EQ(check_resumes(g, starts, std::size(kGateCases) + 1, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
