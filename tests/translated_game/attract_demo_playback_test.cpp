// The attract demo played from its set-up to its restore with a buffer the test records: 300
// frames of pad words for the player on the player's test stage, a start state and a seed.
// The player walks the path the same pad words give it when fed directly; every frame runs
// under the buffer's own counter and leaves the play counter as it was; record 0 blinks 40
// frames shown and 20 hidden; the overlays follow the camera; the live state the set-up saved
// comes back byte for byte; two runs of one buffer end in the same guest RAM. The end of the
// streams, the set-up's cells and a restore at once; resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/player_states_rig.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kBuf = kDemoBuffer;
constexpr u32 kModule = 0x80074800;  // the demo's module frame routine, a double
constexpr u32 kFrames = 300;
constexpr u32 kCounterStart = 0x00012340, kSeed = 0x5EED1234;
constexpr u32 kPlayFrames = 0x00777000;  // the play counter as the demo finds it
constexpr u32 kOverlay[2] = {kBuf + kDemoOverlay0, kBuf + kDemoOverlay1};
struct Description {
    u8 bank, anim, palette;
    u16 dx, dy;
};
constexpr Description kDescriptions[2] = {{9, 3, 0x21, 16, 200}, {25, 7, 0x12, 0x0020, 0xFFF8}};
constexpr u16 kVramSlots[2] = {0x1234, 0x0567};
constexpr u16 kCameraStartX = 0xFFE0, kCameraStartY = 16;
// What the module does to the camera each frame: 3 on within a 32-pixel stretch that keeps
// the player in view.
constexpr u16 kCameraStep = 3, kCameraStretch = 32;
u16 camera_moved(u16 x)
{
    return static_cast<u16>((x + kCameraStep) % kCameraStretch);
}

// The recorded pads: the player's walk right (short of the floor's gap), a stop, a jump, a
// walk left, then right and left by turns; pad 1's held words a pattern of their own.
u16 player_pad(u32 n)
{
    if (n < 40)
        return kPadRight;
    if (n < 60)
        return 0;
    if (n < 70)
        return kPadCross;
    if (n < 110)
        return 0;
    if (n < 170)
        return kPadLeft;
    return n % 50 < 25 ? kPadRight : kPadLeft;
}
u16 held_word(u32 n)
{
    return static_cast<u16>(0x0100 + 37 * n);
}

// The start state the recording began with, and the live state the demo finds.
std::string start_state()
{
    std::string s(kDemoStateBytes, '\0');
    for (u32 i = 0; i < 20; ++i)  // block A: the stage variables
        s[i] = static_cast<char>(i % 3);
    s[20 + 0x1F] = static_cast<char>(kFadeNeutral);  // block B: the fade levels as a scene leaves them
    s[20 + 0x20] = static_cast<char>(kFadeNeutral);
    s[20 + 0x21] = static_cast<char>(kFadeNeutral);
    for (u32 i = 0; i < 64; ++i)  // block D
        s[88 + i] = static_cast<char>(i * 7 + 1);
    return s;
}
std::string live_pattern(u32 block)
{
    std::string s(kDemoStateBlocks[block].bytes, '\0');
    for (u32 i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(0xA0 + 16 * block + i);
    return s;
}
std::string live_state(const GameMachine& g)
{
    std::string s;
    for (const DemoStateBlock& b : kDemoStateBlocks)
        s += g.bytes(b.live, b.bytes);
    return s;
}

// The player in play on the test stage, standing on its floor.
void put_stage(GameMachine& g)
{
    put_player_stage(g);
    put_player_tables(g);
    put_substate_tables(g);
    put_timed_substates(g);
    put_grapple_substates(g);
    put_player_standing(g, kStageStartX);
    g.record_calls(kVramUploadQueue);
    g.put_word(kPlayFrameCounter, kPlayFrames);
    g.put_half(kCameraX, kCameraStartX);
    g.put_half(kCameraY, kCameraStartY);
    g.put_bytes(kProgressRecord, std::string(20, '\0'));
}

// One game frame of the player after the pads are in: its update and the map collision.
PlayerView player_frame(GameMachine& g)
{
    EXPECT_EQ(g.call(kPlayerUpdate, {kPlayerRecord}), End::Returned);
    EXPECT_EQ(g.call(kObjMapCollide, {kPlayerRecord}), End::Returned);
    return player_view(g);
}

// The path the pad words give the player fed directly, on the live state the start state
// makes, with the random state stepped and the camera moved as the demo's frames do.
std::vector<PlayerView> direct_path()
{
    GameMachine g;
    put_stage(g);
    const std::string s = start_state();
    for (const DemoStateBlock& b : kDemoStateBlocks)
        g.put_bytes(b.live, s.substr(b.offset, b.bytes));
    g.put_word(kRngState, kSeed);
    std::vector<PlayerView> path;
    for (u32 n = 0; n < kFrames; ++n) {
        EXPECT_EQ(g.call(kRngNext), End::Returned);
        g.put_half(kCameraX, camera_moved(g.half(kCameraX)));
        g.put_half(kPad1Held, held_word(n));
        path.push_back(run_player_frame(g, player_pad(n)));
    }
    return path;
}

struct Demo {
    GameMachine g;
    // The object services run for real (the player's frames use them too); the scroll spawn,
    // the module and the drawing are stood in.
    CallLog calls{g, {kSpawnScanScroll, kModule, kObjDrawAll, kTileLayersDraw, kFrameFinish}};
    std::vector<u32> counter_in_frame;  // the play counter the module's routine sees

    Demo()
    {
        put_stage(g);
        g.put_word(kBuf + kDemoFrameIndex, 0xDEAD);
        g.put_word(kBuf + kDemoFrameCounter, kCounterStart);
        g.put_word(kBuf + kDemoSeed, kSeed);
        for (u32 n = 0; n < kFrames; ++n) {
            g.put_half(kBuf + kDemoStreamA + 2 * n, held_word(n));
            g.put_half(kBuf + kDemoStreamB + 2 * n, player_pad(n));
        }
        g.put_bytes(kBuf + kDemoStartState, start_state());
        for (u32 i = 0; i < 2; ++i) {
            const Description& d = kDescriptions[i];
            const u32 at = kDemoOverlayTable + 8 * i;
            g.put_bytes(at, std::string{char(d.bank), char(d.anim), char(d.palette), '\x77'});
            g.put_half(at + kOverlayDescX, d.dx);
            g.put_half(at + kOverlayDescY, d.dy);
            g.put_half(kBankVramSlotTable + 2 * d.bank, kVramSlots[i]);
        }
        for (u32 b = 0; b < 4; ++b)
            g.put_bytes(kDemoStateBlocks[b].live, live_pattern(b));
        g.put_word(kModuleEntry, kModule);
        calls.hooks[kModule] = [this](CPUState*) {
            counter_in_frame.push_back(g.word(kPlayFrameCounter));
            g.put_half(kCameraX, camera_moved(g.half(kCameraX)));
        };
    }
    void init() { EXPECT_EQ(g.call(kDemoInit), End::Returned); }
    void step() { EXPECT_EQ(g.call(kDemoPlaybackStep), End::Returned); }
    void restore() { EXPECT_EQ(g.call(kDemoStateRestore), End::Returned); }
    // The overlays among the records queued for drawing since the last forget_calls.
    std::vector<u32> queued() const
    {
        std::vector<u32> v;
        for (const biostest::Dispatch& c : g.m.calls_to(kObjDrawQueue))
            if (c.a[0] == kOverlay[0] || c.a[0] == kOverlay[1])
                v.push_back(c.a[0]);
        return v;
    }
};

// The stood-in calls of one frame, in order.
std::string frame_calls()
{
    std::string t;
    for (u32 callee : {kSpawnScanScroll, kModule, kObjDrawAll, kTileLayersDraw, kFrameFinish})
        t += std::to_string(callee) + ",";
    return t;
}

// The whole demonstration: set-up, the frames (each the step, then the player's frame), the
// restore. Returns the guest RAM it ends with.
std::string play(std::vector<PlayerView>* path)
{
    Demo d;
    GameMachine& g = d.g;
    std::string saved;
    for (u32 b = 0; b < 4; ++b)
        saved += live_pattern(b);
    d.init();
    u16 cx = kCameraStartX;
    EXPECT_EQ(live_state(g), start_state());
    EXPECT_EQ(g.bytes(kBuf + kDemoSavedState, kDemoStateBytes), saved);
    EXPECT_EQ(g.word(kRngState), kSeed);
    for (u32 n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        const u16 before = g.half(kPlayerRecord + kPlayerPadHeld);
        d.calls.clear();
        d.step();
        EXPECT_TRUE(g.device_writes().empty());
        EXPECT_EQ(g.word(kBuf + kDemoFrameIndex), n + 1);
        EXPECT_EQ(g.word(kBuf + kDemoFrameCounter), kCounterStart + n + 1);
        EXPECT_EQ(g.word(kPlayFrameCounter), kPlayFrames);
        EXPECT_EQ(g.half(kPad1Held), held_word(n));
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadPrevious), before);
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadHeld), player_pad(n));
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadPressed), player_pad(n) & ~before & 0xFFFF);
        // Record 0 is shown 40 frames and hidden 20, the first stretch one frame short.
        std::vector<u32> queued;
        if ((n + 1) % 60 < 40)
            queued.push_back(kOverlay[0]);
        queued.push_back(kOverlay[1]);
        EXPECT_EQ(d.queued(), queued);
        cx = camera_moved(cx);
        for (u32 i = 0; i < 2; ++i) {
            EXPECT_EQ(g.half(kOverlay[i] + kObjXPixel), static_cast<u16>(cx + kDescriptions[i].dx)) << i;
            EXPECT_EQ(g.half(kOverlay[i] + kObjYPixel), static_cast<u16>(kCameraStartY + kDescriptions[i].dy)) << i;
        }
        EXPECT_EQ(g.half(kObjViewX), cx);
        EXPECT_EQ(g.half(kObjViewY), kCameraStartY);
        EXPECT_EQ(d.calls.text({kSpawnScanScroll, kModule, kObjDrawAll, kTileLayersDraw, kFrameFinish}),
                  frame_calls());
        EXPECT_EQ(g.m.calls_to(kDrawListsClear).size(), 1u);
        if (path)
            path->push_back(player_frame(g));
    }
    EXPECT_EQ(d.counter_in_frame.size(), kFrames);
    for (u32 n = 0; n < d.counter_in_frame.size(); ++n)
        EXPECT_EQ(d.counter_in_frame[n], kCounterStart + n + 1) << n;
    d.restore();
    EXPECT_EQ(live_state(g), saved);
    return g.bytes(0x80000000, 0x200000);
}

TEST(AttractDemoPlayback, TheBufferDrivesThePlayerAndComesOffExactly)
{
    const std::vector<PlayerView> direct = direct_path();
    std::vector<PlayerView> path;
    const std::string ram = play(&path);
    ASSERT_EQ(path.size(), direct.size());
    for (size_t n = 0; n < path.size(); ++n)
        ASSERT_EQ(path[n], direct[n]) << "frame " << n << ": " << text_of(path[n]) << " against " << text_of(direct[n]);
    // The walk went somewhere: right, up in the jump, back left.
    i32 right = path[0].x, top = path[0].y;
    for (const PlayerView& v : path)
        right = std::max(right, v.x), top = std::min(top, v.y);
    EXPECT_GT(right - path[0].x, 40 << 16);
    EXPECT_LT(top, path[0].y - (8 << 16));
    EXPECT_LT(path[169].x, path[109].x - (40 << 16));
    std::vector<PlayerView> again;
    EXPECT_TRUE(play(&again) == ram) << "a second run of the buffer ends in other RAM";
    EXPECT_EQ(again, path);
}

TEST(AttractDemoPlayback, TheSetUpsCellsAndOverlays)
{
    Demo d;
    GameMachine& g = d.g;
    g.put_half(kProgressRecord, 0x4444);
    g.put_bytes(kProgressRecord + 2, std::string(18, '\x55'));
    std::string progress = g.bytes(kProgressRecord, 20);
    progress[0] = progress[1] = 0;
    for (u32 i = 10; i < 16; ++i)
        progress[i] = 0;
    d.init();
    EXPECT_EQ(g.word(kBuf + kDemoFrameIndex), 0u);
    EXPECT_EQ(g.bytes(kProgressRecord, 20), progress);
    std::vector<std::pair<u32, u32>> anims;
    for (u32 i = 0; i < 2; ++i) {
        const u32 r = kOverlay[i];
        EXPECT_EQ(byte_at(g, r + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, r + kObjAnimBank), kDescriptions[i].bank);
        EXPECT_EQ(byte_at(g, r + kObjDrawLayer), 0);
        EXPECT_EQ(byte_at(g, r + kObjFlip), 0);
        EXPECT_EQ(g.half(r + kObjVramSlot), kVramSlots[i]);
        EXPECT_EQ(byte_at(g, r + kObjPalette), kDescriptions[i].palette);
        EXPECT_EQ(byte_at(g, r + kOverlayBlinkTimer), kOverlayShownFrames);
        EXPECT_EQ(byte_at(g, r + kOverlayShown), 1);
        anims.push_back({r, kDescriptions[i].anim});
    }
    std::vector<std::pair<u32, u32>> made;
    for (const biostest::Dispatch& c : g.m.calls_to(kObjAnimSet))
        made.push_back({c.a[0], c.a[1]});
    EXPECT_EQ(made, anims);
    // A restore at once puts the four blocks back; the cells keep what the set-up gave them.
    d.restore();
    for (u32 b = 0; b < 4; ++b)
        EXPECT_EQ(g.bytes(kDemoStateBlocks[b].live, kDemoStateBlocks[b].bytes), live_pattern(b)) << b;
    EXPECT_EQ(g.bytes(kProgressRecord, 20), progress);
    EXPECT_EQ(g.word(kRngState), kSeed);
}

// The streams' end: frame 2999 takes their last words; after it the pads read 0 and the index
// stays at 3000 while the counter goes on.
TEST(AttractDemoPlayback, TheEndOfTheStreams)
{
    Demo d;
    GameMachine& g = d.g;
    d.init();
    g.put_word(kBuf + kDemoFrameIndex, kDemoFrames - 1);
    g.put_half(kBuf + kDemoStreamA + 2 * (kDemoFrames - 1), 0x0040);
    g.put_half(kBuf + kDemoStreamB + 2 * (kDemoFrames - 1), 0x0060);
    g.put_half(kPlayerRecord + kPlayerPadHeld, 0x0040);
    g.put_half(kBuf + kDemoStreamB, 0x1111);  // just past stream A's end
    struct Frame {
        u32 index;
        u16 held, player, previous, pressed;
    };
    const Frame frames[] = {{kDemoFrames, 0x0040, 0x0060, 0x0040, 0x0020},
                            {kDemoFrames, 0, 0, 0x0060, 0},
                            {kDemoFrames, 0, 0, 0, 0}};
    for (u32 n = 0; n < std::size(frames); ++n) {
        SCOPED_TRACE(n);
        g.put_half(kPad1Held, 0xFFFF);
        d.step();
        EXPECT_EQ(g.word(kBuf + kDemoFrameIndex), frames[n].index);
        EXPECT_EQ(g.half(kPad1Held), frames[n].held);
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadHeld), frames[n].player);
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadPrevious), frames[n].previous);
        EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadPressed), frames[n].pressed);
        EXPECT_EQ(g.word(kBuf + kDemoFrameCounter), kCounterStart + n + 1);
    }
}

// The overlays' positions wrap at 16 bits; the new-press store entered on its own.
TEST(AttractDemoPlayback, PositionsWrapAndTheSecondEntry)
{
    Demo d;
    GameMachine& g = d.g;
    d.init();
    d.calls.hooks.erase(kModule);
    g.put_half(kCameraX, 0xFFF0);
    d.step();
    EXPECT_EQ(g.half(kOverlay[1] + kObjXPixel), 0x0010);
    // Entered at the store, the step's frame must be there as its entry built it: s0 (the play
    // counter kept) at sp+16, ra at sp+28.
    d.calls.clear();
    g.put_word(kStack + 16, kPlayFrames + 5);
    g.put_word(kStack + 28, kSentinel);
    g.r[2] = 0x0ABC;
    g.r[16] = kPlayFrames + 5;
    ASSERT_EQ(g.call(kDemoStepPressed), End::Returned);
    EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadPressed), 0x0ABC);
    EXPECT_EQ(g.m.calls_to(kDrawListsClear).size(), 1u);
    EXPECT_EQ(d.calls.log.back().callee, kFrameFinish);
    EXPECT_EQ(g.word(kPlayFrameCounter), kPlayFrames + 5);
}

TEST(AttractDemoPlayback, ResumedAtEachBlockStart)
{
    Demo d;
    GameMachine& g = d.g;
    const u32 indexes[] = {0, kDemoFrames - 1, kDemoFrames};
    const auto run = [&](size_t i) {
        for (u32 b = 0; b < 4; ++b)
            g.put_bytes(kDemoStateBlocks[b].live, live_pattern(b));
        g.put_word(kPlayFrameCounter, kPlayFrames);
        g.put_word(kBuf + kDemoFrameCounter, kCounterStart);
        g.put_half(kCameraX, kCameraStartX);
        g.put_bytes(kPlayerRecord + kPlayerPadHeld, std::string(6, '\0'));
        g.put_bytes(kOverlay[0], std::string(128, '\0'));
        std::string out;
        EXPECT_EQ(g.call(kDemoInit), End::Returned);
        out += live_state(g) + g.bytes(kBuf + kDemoSavedState, kDemoStateBytes + 128);
        g.put_word(kBuf + kDemoFrameIndex, indexes[i]);
        for (u32 n = 0; n < 41; ++n) {
            EXPECT_EQ(g.call(kDemoPlaybackStep), End::Returned);
            out += g.bytes(kBuf, 12) + g.bytes(kPlayerRecord + kPlayerPadHeld, 6) + g.bytes(kOverlay[0], 128) +
                   g.bytes(kPlayFrameCounter, 4);
        }
        EXPECT_EQ(g.call(kDemoStateRestore), End::Returned);
        return out + live_state(g);
    };
    const std::vector<u32> starts = {
        kDemoInitSaveA,      kDemoInitSaveA1,      kDemoInitSaveB,       kDemoInitSaveC,      kDemoInitSaveD,
        kDemoInitCopyA,      kDemoInitCopyB,       kDemoInitCopyB3,      kDemoInitCopyD,      kDemoInitOverlaySetUp,
        kDemoInitOverlay,    kDemoInitAfterAnim,   kDemoInitLeave,       kDemoStepAfterRng,   kDemoStepRecorded,
        kDemoStepAtEnd,      kDemoStepPressedWord, kDemoStepAfterClear,  kDemoStepOverlay,    kDemoStepBlink,
        kDemoStepBlinkOut,   kDemoStepBlinkFlip,   kDemoStepShown,       kDemoStepQueue,      kDemoStepAfterQueue,
        kDemoStepModule,     kDemoStepAfterModule, kDemoStepPlace,       kDemoStepDraw,       kDemoStepAfterObjects,
        kDemoStepAfterLayers, kDemoStepAfterFinish, kDemoRestoreBTail,   kDemoRestoreD,       kDemoRestoreLeave};
    EXPECT_EQ(check_resumes(g, starts, std::size(indexes), run), std::vector<u32>{});
}

// The restore with loads untimed: block A's 32 instructions (ten loads), two passes of block
// B's loop of 7 and 4 (four loads), the rest of B and block C in 36 (fifteen loads), sixteen
// passes of block D's 10 (two loads) and the return's 2.
TEST(AttractDemoPlayback, TheRestoreCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kDemoStateRestore), End::Returned);
    EXPECT_EQ(g.cycles(), (32u - 10) + 2 * ((7u - 4) + 4) + (36u - 15) + 16 * (10u - 2) + 2);
}

} // namespace
} // namespace gametest
