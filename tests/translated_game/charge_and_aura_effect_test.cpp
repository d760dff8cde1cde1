// Effect kind 34, run in the effect pool by the behaviours' runner with its state and set-up
// tables, the attach offsets, bank 86's sprite words and scripts and the quarter sine laid
// with values of the test's own: every variant's set-up, the mote sinking and shown on odd
// frames, the sprite on its circle (positions from the test's own sine, the radius growing
// once the parent signals), the charge at its parent's attach point with its countdown, burst
// and finale, the glued and blinking sprites, the aura on the player and the watchers. The
// effect-group spawner is another area's: a recording double stands in for it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "translated_game/trail_and_kind34_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot86 = 0x0456;
constexpr u8 kPalette86 = 0x40;
constexpr u32 kList86 = 0x80078000;     // animations 0-67
constexpr u32 kScripts86 = 0x80078200;  // 32 bytes an animation
constexpr u32 kParent = 0x801B12AC + 96 * 3;  // a second-pool record, not run here
constexpr u32 kWatched = 0x801B12AC + 96 * 5;
constexpr u32 kCounterStart = 0x101;
// The attach offsets {dx, dy} for parameters 1-6 (entry 1 as the game's).
constexpr i8 kAttach[6][2] = {{48, 0}, {-20, 7}, {5, -30}, {0, 12}, {-3, -3}, {90, 40}};

// Animation n: three frames of two ticks (0x100 n + i), the third end-marked, then back to the
// first; the orbit's (65) and the aura's (55) never end-marked.
std::vector<AnimEntry> script_86(u32 n)
{
    const u16 base = static_cast<u16>(0x100 * (n - 40));
    const u16 end = (n == kKind34OrbitAnim || n == kKind34AuraAnim) ? 0 : 0x8000;
    return {{base, 2, 0}, {static_cast<u16>(base + 1), 2, 0}, {static_cast<u16>(end | (base + 2)), 2, 0}, {3, 0, 0}};
}
// The frame value after `steps` animation steps from the start.
u16 frame_after(u32 n, u32 steps)
{
    return script_86(n)[(steps / 2) % 3].frame;
}

void put_kind34_data(GameMachine& g)
{
    const u32 states[10] = {kKind34SetUp,  kKind34Mote,        kKind34Idle, kKind34Orbit, kKind34Charge,
                            kKind34Follow, kKind34FinaleState, kKind34Aura, kKind34Watch, kKind34Watch};
    for (u32 i = 0; i < 10; ++i)
        g.put_word(kKind34States + 4 * i, states[i]);
    const u32 setups[11] = {kKind34SetUpMote,   kKind34SetUpNone,  kKind34SetUpGlued, kKind34SetUpOrbit,
                            kKind34SetUpCharge, kKind34SetUpBlink, kKind34SetUpBlink, kKind34Finale,
                            kKind34SetUpAura,   kKind34SetUpWatch, kKind34SetUpWatch};
    for (u32 i = 0; i < 11; ++i)
        g.put_word(kKind34SetUps + 4 * i, setups[i]);
    for (u32 k = 0; k < 6; ++k) {
        put_byte(g, kKind34AttachOffsets + 2 * k, static_cast<u8>(kAttach[k][0]));
        put_byte(g, kKind34AttachOffsets + 2 * k + 1, static_cast<u8>(kAttach[k][1]));
    }
    g.put_half(kKind34Slot, kSlot86);
    put_byte(g, kKind34Palette, kPalette86);
    g.put_word(kAnimBankTable + 4 * kKind34Bank, kList86);
    for (u32 n = 50; n < 68; ++n) {
        g.put_word(kList86 + 4 * n, kScripts86 + 32 * n);
        g.put_bytes(kScripts86 + 32 * n, anim_script_bytes(script_86(n)));
    }
    put_quarter_sine(g);
    g.put_half(kCameraX, 0);
    g.put_half(kCameraY, 0);
}

// A parent or watched record of kind 31 at (x, y).
void put_parent(GameMachine& g, u32 at, i16 x, i16 y)
{
    g.put_bytes(at, std::string(96, '\0'));
    put_byte(g, at + kObjInUse, 1);
    put_byte(g, at + kObjKind, kKind34ParentKind);
    put_byte(g, at + kObjParam, 3);
    g.put_half(at + kObjXPixel, static_cast<u16>(x));
    g.put_half(at + kObjYPixel, static_cast<u16>(y));
    put_byte(g, at + kObjFrameParam, 1);
    put_byte(g, at + kObjPalette, 0x77);
}

constexpr RecordField kFieldPalette{"palette", kObjPalette, 1, false};
constexpr RecordField kFieldRadius{"radius", kKind34Radius, 1, false};
constexpr RecordField kFieldCount{"count", kKind34Count, 1, false};

struct Kind34Stage {
    GameMachine& g;
    BehaviourRunner run;

    explicit Kind34Stage(GameMachine& machine) : g(machine), run(machine)
    {
        fill_records(g, kPoolFx);
        put_kind34_data(g);
        put_parent(g, kParent, 100, 120);
        put_parent(g, kWatched, 0, 0);
        g.put_word(kPlayFrameCounter, kCounterStart);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kKind34, kKind34Update);
        run.listen(kObjDrawQueue, "draw");
        run.listen(kFxSpawnGroup, "group");
        run.listen(kSfxPlayPanned, "panned");
        // The game mode's count, after the pools: frame f runs with kCounterStart + f.
        run.after_pools([&](u32) { g.put_word(kPlayFrameCounter, g.word(kPlayFrameCounter) + 1); });
    }

    u32 spawn(u8 variant, i32 x, i32 y, u32 parent = kParent)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kKind34, .param = variant, .x = x, .y = y});
        g.put_word(rec + kKind34Parent, parent);
        return rec;
    }
    std::vector<u32> frames_drawn(u32 record) const { return frames_with(run, "draw", record); }
    // The calls a listened routine got: {frame, a0, a1} each (a2 and a3 are not arguments here).
    std::vector<std::array<u32, 3>> calls(const char* name) const
    {
        std::vector<std::array<u32, 3>> out;
        for (const Heard& h : run.heard(name))
            out.push_back({h.frame, h.a[0], h.a[1]});
        return out;
    }
    std::vector<std::array<u32, 3>> groups() const { return calls("group"); }
};

std::vector<u32> frames_from(u32 first, u32 last, u32 step = 1)
{
    std::vector<u32> out;
    for (u32 f = first; f <= last; f += step)
        out.push_back(f);
    return out;
}

// ---- Set-up ----

TEST(Kind34EffectBehaviour, EachVariantIsSetUpOnItsFirstFrameAndNotShownThere)
{
    constexpr u8 kSpawnLayer = 11;
    struct Case {
        u8 variant;
        u8 layer, palette, anim, state;
        u32 flip_bits;  // random bits moved to 6-7 (0: the flip set to a constant or left)
        u8 flip;        // the constant
    };
    const Case cases[] = {
        {0, 4, kPalette86, kKind34MoteAnim, 1, 0, 0},
        {2, 5, kPalette86, kKind34GlueAnim, 5, 0, 0x40},
        {3, 4, kPalette86, kKind34OrbitAnim, 3, 3, 0},
        {4, 5, kPalette86 + 4, kKind34ChargeAnim, 4, 0, 0x40},
        {5, kSpawnLayer, 0x77, 62, 5, 0, 0x40},  // the layer left as spawned
        {6, kSpawnLayer, 0x77, 63, 5, 0, 0x40},
        {7, 4, kPalette86, kKind34FinaleAnim, 6, 0, 0},
        {8, 5, kPalette86, kKind34AuraAnim, 7, 0, 0x40},
        {9, 7, kPalette86 + 5, kKind34WatchAnim, 8, 1, 0},
        {10, 5, kPalette86 + 4, kKind34WatchAnim, 8, 1, 0},
    };
    for (u32 seed : {0x12345678u, 0xFEDC0001u})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << " seed " << seed);
            GameMachine g;
            Kind34Stage s(g);
            const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKind34, .param = c.variant, .x = 100, .y = 80, .flip = 0x40});
            g.put_word(rec + kKind34Parent, kParent);
            put_byte(g, rec + kObjDrawLayer, kSpawnLayer);
            g.put_word(rec + kObjX, (100u << 16) | 0x0010);  // variant 3's radius 16 and bearing 0x20
            g.put_word(rec + kObjY, (80u << 16) | 0x0020);
            g.put_word(kRngState, seed);
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            u32 state = seed;
            const u32 draw = c.variant == 0 || c.variant == 3 || c.variant >= 9 ? rng_step(state) : 0;
            EXPECT_EQ(g.word(kRngState), state);
            EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kKind34Bank);
            EXPECT_EQ(g.half(rec + kObjVramSlot), kSlot86);
            EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), c.layer);
            EXPECT_EQ(byte_at(g, rec + kObjPalette), c.palette);
            EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.anim);
            EXPECT_EQ(g.half(rec + kObjFrame), frame_after(c.anim, 0));
            EXPECT_EQ(byte_at(g, rec + kObjState), c.state);
            const u8 flip = c.flip_bits != 0 ? static_cast<u8>((draw & c.flip_bits) << 6) : c.flip;
            EXPECT_EQ(byte_at(g, rec + kObjFlip), flip);
            EXPECT_TRUE(s.frames_drawn(rec).empty());
            EXPECT_EQ(g.half(rec + kObjXPixel), 100) << "not moved";
            if (c.variant == 0) {
                EXPECT_EQ(byte_at(g, rec + kKind34Count), draw & 15);
                EXPECT_EQ(g.word(rec + kObjVx), 0u);
                EXPECT_EQ(g.word(rec + kObjVy), kKind34MoteVy);
            }
            if (c.variant == 3) {
                EXPECT_EQ(byte_at(g, rec + kKind34Radius), 0x10);
                EXPECT_EQ(byte_at(g, rec + kKind34Angle), 0x20);
                EXPECT_EQ(g.half(rec + kKind34HomeX), 100);
                EXPECT_EQ(g.half(rec + kKind34HomeY), 80);
            }
            if (c.variant == 5 || c.variant == 6) {
                EXPECT_EQ(byte_at(g, rec + kKind34Angle), 1);
                EXPECT_EQ(byte_at(g, rec + kKind34Count), 0);
            }
            if (c.variant == 2) {
                EXPECT_EQ(byte_at(g, rec + kKind34Angle), 0);
            }
        }
}

// Variant 1 stays in state 0 for good: in use, its look rewritten every frame, never shown.
TEST(Kind34EffectBehaviour, VariantOneStaysAllocatedAndUndrawn)
{
    GameMachine g;
    Kind34Stage s(g);
    const u32 rec = s.spawn(1, 100, 100);
    s.run.watch(rec, {kFieldInUse, kFieldState});
    s.run.after_pools([&](u32) { put_byte(g, rec + kObjAnimBank, 0); });
    ASSERT_TRUE(s.run.run({{20, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 0}}));
    EXPECT_TRUE(s.frames_drawn(rec).empty());
    put_byte(g, rec + kObjPalette, 0);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(g, rec + kObjPalette), kPalette86);
}

// ---- States 1-4 ----

// The mote sinks 0.375 pixel a frame and is shown on odd counts of the frame counter; it goes
// in the frame its animation reaches the end mark (4 steps), or at once out of the window.
TEST(Kind34EffectBehaviour, TheMoteSinksFlickersAndEnds)
{
    for (u32 counter : {kCounterStart, kCounterStart + 1}) {
        SCOPED_TRACE(counter);
        GameMachine g;
        Kind34Stage s(g);
        g.put_word(kPlayFrameCounter, counter);
        const u32 rec = s.spawn(0, 100, 100);
        s.run.watch(rec, {kFieldInUse, kFieldYFixed, kFieldFrame});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        for (u32 f = 1; f < 4; ++f)
            EXPECT_EQ(s.run.value(f, rec, "y16"), (100 << 16) + 0x6000 * f) << f;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {4, 0}}));
        std::vector<u32> shown;
        for (u32 f = 1; f <= 4; ++f)
            if (((counter + f) & 1) != 0)
                shown.push_back(f);
        EXPECT_EQ(s.frames_drawn(rec), shown);
    }
    GameMachine g;
    Kind34Stage s(g);
    const u32 rec = s.spawn(0, 376, 100);
    s.run.watch(rec, {kFieldInUse});
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
}

// sin_scaled with scale 0, from the test's own quarter sine.
i32 sine_times(u32 angle, u32 radius)
{
    const u32 a = angle & 0xFF;
    const u32 i = (a & 0x40) != 0 ? 64 - (a & 63) : a & 63;
    i32 v = static_cast<i16>(quarter_sine_entry(i));
    if ((a & 0x80) == 0)
        v = -v;
    return static_cast<i32>(static_cast<u32>(v) * 2u * static_cast<u32>(static_cast<i16>(radius)));
}

// The sprite on its circle: at its bearing from the home point at the radius, which grows 6 a
// frame (a byte) from the frame after its parent signals, whatever the parent does later;
// freed in the first frame it is outside the window.
TEST(Kind34EffectBehaviour, TheOrbitSpriteHoldsThenFliesOutward)
{
    struct Case {
        const char* what;
        u8 radius, angle;
        u8 flying;        // +2 as spawned
        u32 signal_after; // the parent's +94 set after this frame (0: never)
        bool parent_kind; // the parent of kind 31
    };
    const Case cases[] = {
        {"signalled after frame 3", 16, 0x20, 0, 3, true},
        {"flying from the start, radius wrapping", 250, 0xA0, 1, 0, true},
        {"a parent of another kind never signals", 16, 0x70, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        Kind34Stage s(g);
        if (!c.parent_kind)
            put_byte(g, kParent + kObjKind, 30);
        const u32 rec = s.spawn(3, 150, 120);
        g.put_word(rec + kObjX, (150u << 16) | c.radius);
        g.put_word(rec + kObjY, (120u << 16) | c.angle);
        put_byte(g, rec + kObjSubState, c.flying);
        s.run.after_pools([&](u32 f) {
            if (c.signal_after != 0 && f == c.signal_after)
                put_byte(g, kParent + kKind34ParentSignal, 9);
            if (c.signal_after != 0 && f == c.signal_after + 2)
                put_byte(g, kParent + kObjInUse, 0);  // gone: the flight goes on
        });
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldRadius});
        ASSERT_TRUE(s.run.run({{60, 0}})) << s.run.failure();
        u32 radius = c.radius;
        bool flying = c.flying != 0;
        u32 gone = 0;
        for (u32 f = 1; f < 60 && gone == 0; ++f) {
            SCOPED_TRACE(f);
            if (c.parent_kind && c.signal_after != 0 && f == c.signal_after + 1)
                flying = true;
            if (flying)
                radius = (radius + 6) & 0xFF;
            const u32 x = static_cast<u32>(-sine_times(c.angle, radius)) + (150u << 16);
            const u32 y = static_cast<u32>(sine_times(c.angle + 64, radius)) + (120u << 16);
            EXPECT_EQ(s.run.value(f, rec, "radius"), radius);
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), x);
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), y);
            const i32 xi = static_cast<i16>(x >> 16), yi = static_cast<i16>(y >> 16);
            if (!(xi > -56 && xi < 376 && yi > -56 && yi < 296))
                gone = f;
        }
        if (!flying) {
            EXPECT_EQ(gone, 0u);
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
            EXPECT_EQ(s.run.changes(rec, "radius"), (Changes{{0, c.radius}}));
        } else {
            ASSERT_NE(gone, 0u);
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        }
    }
}

struct ChargeCase {
    const char* what;
    u8 attach;
    u8 flip;
    u32 signal_after;  // the parent's +94 := signal after this frame (0: never)
    u8 signal;
    bool parent_state4;
    u32 burst;         // the frame of the burst (0: none)
};

// The charge at the attach point of its parent's frame (mirrored with it); its countdown from
// the signal (from 1 with the parent in state 4), then the two groups, the bank's palette and
// the finale, which frees it at its animation's end mark, shown in that frame.
TEST(Kind34EffectBehaviour, TheChargeFollowsItsAttachPointCountsDownAndBursts)
{
    const ChargeCase cases[] = {
        {"attach 1, facing right, signal 3", 1, 0, 2, 3, false, 6},
        {"attach 1, facing left", 1, kFlipX, 0, 0, false, 0},
        {"attach 3", 3, 0, 0, 0, false, 0},
        {"parent in state 4 with a signal: from 1", 6, kFlipX, 2, 9, true, 4},
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        Kind34Stage s(g);
        put_byte(g, kParent + kObjFrameParam, static_cast<u8>(0x80 | c.attach));  // bit 7 ignored
        put_byte(g, kParent + kObjFlip, c.flip);
        const u32 rec = s.spawn(4, 10, 10);
        s.run.after_pools([&](u32 f) {
            if (c.signal_after != 0 && f == c.signal_after) {
                put_byte(g, kParent + kKind34ParentSignal, c.signal);
                if (c.parent_state4)
                    put_byte(g, kParent + kObjState, kKind34ParentBurstState);
            }
        });
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldPalette, kFieldCount});
        ASSERT_TRUE(s.run.run({{16, 0}})) << s.run.failure();
        // The end mark comes up in the fourth step (frame 4): sounded in frame 5 while still
        // attached, never once counting down by then.
        EXPECT_EQ(s.calls("panned").size(), c.burst == 0 ? 1u : 0u);
        const i32 dx = kAttach[c.attach - 1][0], dy = kAttach[c.attach - 1][1];
        EXPECT_EQ(s.run.value(1, rec, "x"), (c.flip & kFlipX) != 0 ? 100 - dx : 100 + dx);
        EXPECT_EQ(s.run.value(1, rec, "y"), 120 + dy);
        if (c.burst == 0) {
            EXPECT_TRUE(s.groups().empty());
            EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 4}}));
            EXPECT_EQ(s.frames_drawn(rec), frames_from(1, 15));
            continue;
        }
        const u32 count_from = c.parent_state4 ? 1 : c.signal;
        EXPECT_EQ(s.run.value(c.signal_after + 1, rec, "count"), count_from);
        EXPECT_EQ(c.burst, c.signal_after + 1 + count_from) << "n frames in countdown mode";
        using Call = std::array<u32, 3>;
        EXPECT_EQ(s.groups(), (std::vector<Call>{{c.burst, rec, kKind34BurstGroup}, {c.burst, rec, kKind34BurstGroup2}}));
        EXPECT_EQ(s.run.changes(rec, "palette"), (Changes{{0, kPalette86 + 4}, {c.burst, kPalette86}}));
        EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 4}, {c.burst, 6}, {c.burst + 4, 0}})) << "0 once freed";
        EXPECT_EQ(byte_at(g, rec + kObjFlip), 0);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), 4);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), kKind34FinaleAnim);
        // The finale's four steps: freed, and shown, in the fourth.
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.burst + 4, 0}}));
        std::vector<u32> shown = frames_from(1, c.burst - 1);
        for (u32 f : frames_from(c.burst + 1, c.burst + 4))
            shown.push_back(f);
        EXPECT_EQ(s.frames_drawn(rec), shown);
    }
}

// The end-frame sound once, in the frame after the step that reached the end mark; a parent
// gone or of another kind frees the charge at once, undrawn.
TEST(Kind34EffectBehaviour, TheChargeSoundsOnceAndGoesWithItsParent)
{
    {
        GameMachine g;
        Kind34Stage s(g);
        const u32 rec = s.spawn(4, 10, 10);
        ASSERT_TRUE(s.run.run({{14, 0}})) << s.run.failure();
        EXPECT_EQ(s.calls("panned"), (std::vector<std::array<u32, 3>>{{5, rec, kKind34ChargeSound}}));
        EXPECT_EQ(byte_at(g, rec + kKind34Sounded), 1);
    }
    for (bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "parent gone" : "parent of another kind");
        GameMachine g;
        Kind34Stage s(g);
        const u32 rec = s.spawn(4, 10, 10);
        s.run.after_pools([&](u32 f) {
            if (f == 2)
                put_byte(g, kParent + (gone ? kObjInUse : kObjKind), gone ? 0 : 30);
        });
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {3, 0}}));
        EXPECT_EQ(s.frames_drawn(rec), (std::vector<u32>{1, 2}));
        EXPECT_TRUE(s.groups().empty());
    }
}

// ---- States 5-9 ----

// Glued to the parent's exact position words and facing; variants 5 and 6 shown from their
// second frame on every other frame; a reused slot of the same kind and +7 is followed on, one
// of another +7 or free ends the follower without a finale.
TEST(Kind34EffectBehaviour, GluedSpritesFollowTheirParentAndBlink)
{
    struct Case {
        u8 variant;
        std::vector<u32> shown;
    };
    const Case cases[] = {{2, frames_from(1, 7)}, {5, frames_from(2, 7, 2)}, {6, frames_from(2, 7, 2)}};
    for (const Case& c : cases) {
        for (int end = 0; end < 3; ++end) {
            SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << " end " << end);
            GameMachine g;
            Kind34Stage s(g);
            const u32 rec = s.spawn(c.variant, 10, 10);
            put_byte(g, rec + kKind34Radius, kKind34ParentKind);
            put_byte(g, rec + kKind34ParentParam, 3);
            s.run.after_pools([&](u32 f) {
                g.put_word(kParent + kObjX, 0x00640000u + 0x1234 * (f + 1));
                g.put_word(kParent + kObjY, 0x00780000u - 0x4321 * (f + 1));
                put_byte(g, kParent + kObjFlip, (f & 1) != 0 ? kFlipX : 0);
                if (f == 3 && end == 0) {  // freed and taken again by the same pair
                    put_byte(g, kParent + kObjInUse, 0);
                    put_byte(g, kParent + kObjInUse, 1);
                }
                if (f == 7 && end == 1)
                    put_byte(g, kParent + kObjParam, 4);
                if (f == 7 && end == 2)
                    put_byte(g, kParent + kObjInUse, 0);
            });
            s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFlip});
            ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
            for (u32 f = 1; f < 8; ++f) {
                EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), 0x00640000u + 0x1234 * f) << f;
                EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), 0x00780000u - 0x4321 * f) << f;
                EXPECT_EQ(s.run.value(f, rec, "flip"), ((f - 1) & 1) != 0 ? kFlipX : 0) << f;
            }
            std::vector<u32> shown = c.shown;
            if (end == 0)
                for (u32 f = 8; f < 10; ++f)
                    if (c.variant == 2 || (f & 1) == 0)
                        shown.push_back(f);
            EXPECT_EQ(s.frames_drawn(rec), shown);
            EXPECT_EQ(s.run.changes(rec, "in_use"), end == 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {8, 0}}));
            EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.variant == 2 ? kKind34GlueAnim : kKind34BlinkAnimBase + c.variant)
                << "no finale";
        }
    }
}

// Variant 7: the finale alone, freed and shown in the frame its animation reaches the end mark.
TEST(Kind34EffectBehaviour, TheFinaleEndsAtItsEndMark)
{
    GameMachine g;
    Kind34Stage s(g);
    const u32 rec = s.spawn(7, 50, 50);
    s.run.watch(rec, {kFieldInUse, kFieldFrame});
    ASSERT_TRUE(s.run.run({{7, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {4, 0}}));
    EXPECT_EQ(s.frames_drawn(rec), frames_from(1, 4));
    EXPECT_EQ(s.run.value(3, rec, "frame"), frame_after(kKind34FinaleAnim, 3));
}

// The aura rides on the player while the player is in use and the watched record's hold flag
// is set; then sound 44, group 26 twice, the bank's palette and the finale, unshown that frame.
TEST(Kind34EffectBehaviour, TheAuraRidesOnThePlayerUntilReleased)
{
    for (bool player_leaves : {false, true}) {
        SCOPED_TRACE(player_leaves ? "the player gone" : "the hold flag cleared");
        GameMachine g;
        Kind34Stage s(g);
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        put_byte(g, kWatched + kKind34ParentHold, 1);
        const u32 rec = s.spawn(8, 10, 10, kWatched);
        put_byte(g, rec + kObjPalette, 0x99);
        s.run.after_pools([&](u32 f) {
            g.put_word(kPlayerRecord + kObjX, 0x00500000u + 0x8000 * f);
            g.put_word(kPlayerRecord + kObjY, 0x00A00000u + 0x2000 * f);
            put_byte(g, kPlayerRecord + kObjFlip, f == 2 ? kFlipX : 0);
            if (f == 4)
                put_byte(g, player_leaves ? kPlayerRecord + kObjInUse : kWatched + kKind34ParentHold, 0);
        });
        s.run.watch(rec, {kFieldXFixed, kFieldYFixed, kFieldFlip, kFieldState});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        for (u32 f = 1; f < 5; ++f) {
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "x16")), 0x00500000u + 0x8000 * (f - 1)) << f;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, rec, "y16")), 0x00A00000u + 0x2000 * (f - 1)) << f;
            EXPECT_EQ(s.run.value(f, rec, "flip"), f == 3 ? kFlipX : 0) << f;
        }
        EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 7}, {5, 6}}));
        using Call = std::array<u32, 3>;
        EXPECT_EQ(s.calls("panned"), (std::vector<Call>{{5, rec, kKind34AuraSound}}));
        EXPECT_EQ(s.groups(), (std::vector<Call>{{5, rec, kKind34BurstGroup}, {5, rec, kKind34BurstGroup}}));
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPalette86);
        std::vector<u32> shown = frames_from(1, 4);
        shown.push_back(6);
        shown.push_back(7);
        EXPECT_EQ(s.frames_drawn(rec), shown);
    }
}

// A watcher shows its first frame unstepped until the watched counter equals its number; then
// group 26 and freed at once. Already equal: it bursts on its first state-8 frame, never shown.
// State 9 runs the same handler.
TEST(Kind34EffectBehaviour, WatchersBurstWhenTheCounterReachesTheirNumber)
{
    struct Case {
        const char* what;
        u8 variant;
        u8 number;
        bool state9;
        u32 burst;
    };
    const Case cases[] = {
        {"variant 9, number 3", 9, 3, false, 4},
        {"variant 10, counter already there", 10, 0, false, 1},
        {"state 9, number 2", 10, 2, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        Kind34Stage s(g);
        const u32 rec = s.spawn(c.variant, 60, 60, kWatched);
        put_byte(g, rec + kKind34HomeX, c.number);
        put_byte(g, kWatched + kObjInUse, 0);  // not read
        s.run.after_pools([&](u32 f) {
            put_byte(g, kWatched + kKind34ParentSignal, static_cast<u8>(f));
            if (f == 0 && c.state9)
                put_byte(g, rec + kObjState, 9);
        });
        s.run.watch(rec, {kFieldInUse, kFieldFrame});
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.burst, 0}}));
        EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, frame_after(kKind34WatchAnim, 0)}}));
        EXPECT_EQ(s.groups(), (std::vector<std::array<u32, 3>>{{c.burst, rec, kKind34BurstGroup}}));
        EXPECT_EQ(s.frames_drawn(rec), c.burst == 1 ? std::vector<u32>{} : frames_from(1, c.burst - 1));
    }
}

// A table word rewritten is followed: state 5's handler replaced by the empty state.
TEST(Kind34EffectBehaviour, TheStateTableIsReadFromGuestMemory)
{
    GameMachine g;
    Kind34Stage s(g);
    g.put_word(kKind34States + 4 * 5, kKind34Idle);
    const u32 rec = s.spawn(2, 10, 10);
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(g.half(rec + kObjXPixel), 10);
    EXPECT_TRUE(s.frames_drawn(rec).empty());
}

// State 0 for variant 1: its blocks' instructions less its five loads, and the empty set-up's two.
TEST(Kind34EffectBehaviour, TheCommonSetUpCostsItsBlocks)
{
    GameMachine g;
    put_kind34_data(g);
    const u32 rec = record_of(kPoolFx, 4);
    put_byte(g, rec + kObjParam, 1);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kKind34SetUp, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kKind34SetUp, kKind34SetUpMote}, {kKind34SetUpNone, kKind34SetUpGlued}}) - 5);
}

// The walks above taken at each block start with an interrupt: the same records and calls.
TEST(Kind34EffectBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    GameMachine g;
    // Mode 0: the parent signals after frame 3 and goes after frame 7, the hold flag cleared
    // after frame 3; 1: the parent faces left and does not signal, in state 4 after frame 7;
    // 2: the parent gone after frame 2.
    struct Walk {
        u8 variant;
        u32 frames;
        u32 parent;
        int mode;
    };
    const Walk walks[] = {{0, 5, kParent, 0},   {3, 40, kParent, 0}, {4, 12, kParent, 0}, {4, 12, kParent, 1},
                          {4, 4, kParent, 2},   {5, 9, kParent, 0},  {2, 3, kParent, 0},  {8, 8, kWatched, 0},
                          {9, 5, kWatched, 0},  {10, 3, kWatched, 0}, {7, 5, kParent, 0}};
    const auto run = [&](size_t i) {
        const Walk& w = walks[i];
        g.forget_calls();
        Kind34Stage s(g);
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        put_byte(g, kWatched + kKind34ParentHold, 1);
        const u32 rec = s.spawn(w.variant, 150, 120, w.parent);
        put_byte(g, rec + kKind34Radius, kKind34ParentKind);
        put_byte(g, rec + kKind34ParentParam, 3);
        put_byte(g, rec + kKind34HomeX, 3);
        if (w.mode == 1)
            put_byte(g, kParent + kObjFlip, kFlipX);
        s.run.after_pools([&](u32 f) {
            put_byte(g, kWatched + kKind34ParentSignal, static_cast<u8>(f));
            if (f == 3 && w.mode == 0) {
                put_byte(g, kParent + kKind34ParentSignal, 2);
                put_byte(g, kWatched + kKind34ParentHold, 0);
            }
            if (f == 7 && w.mode == 0)
                put_byte(g, kParent + kObjInUse, 0);
            if (f == 7 && w.mode == 1)
                put_byte(g, kParent + kObjState, kKind34ParentBurstState);
            if (f == 2 && w.mode == 2)
                put_byte(g, kParent + kObjInUse, 0);
        });
        const bool ran = s.run.run({{w.frames, 0}});
        std::string calls;
        for (const char* name : {"draw", "group", "panned"})
            for (const Heard& h : s.run.heard(name))
                calls += std::string(name) + std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + "," +
                         std::to_string(h.a[1]) + " ";
        return std::to_string(ran) + g.bytes(kPoolFx.base, 8 * kPoolFx.record_bytes) + calls;
    };
    std::vector<u32> starts;
    for (u32 routine : {kKind34Update, kKind34SetUp, kKind34SetUpMote, kKind34SetUpGlued, kKind34SetUpOrbit,
                        kKind34SetUpCharge, kKind34SetUpBlink, kKind34Finale, kKind34SetUpAura, kKind34SetUpWatch,
                        kKind34Mote, kKind34Orbit, kKind34Charge, kKind34ChargeHeld, kKind34ChargeCount,
                        kKind34Follow, kKind34FinaleState, kKind34Aura, kKind34Watch})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_GT(starts.size(), 80u);
    EXPECT_EQ(check_resumes(g, starts, std::size(walks), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
