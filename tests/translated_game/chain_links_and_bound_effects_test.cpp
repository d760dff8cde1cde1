// The third pool's effects of kinds 4 to 7 through the behaviours' runner: the drifting
// effect (still or two moves in its first frame, undrawn on a frame whose script byte is set,
// freed at its end-marked frame); the chain links strung from a moving parent's anchor toward
// its tip with the step rounded toward zero, the links past the parent's count left alone and
// every link freed once the player's line byte reads 0; the lock-on marker placed by the
// player's real lock-on code and following its target frame by frame until the target, its
// life or its homing shot goes; the effect kept at the player's feet. Positions, frames and
// fields are worked out here from the rules, the quarter sine and the random rule.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/attack_object_fixtures.h"
#include "translated_game/player_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot9 = 0x2C40;

struct EffectStage {
    GameMachine g;
    BehaviourRunner run{g};
    DrawnRecords drawn{run};

    EffectStage()
    {
        put_camera(g, 0, 0);
        put_quarter_sine(g);
        g.put_half(kBankSlot9, kSlot9);
        run.add_pool(kRunThirdPool);
    }
};

// ---- The drifting effect (kind 4) ----

TEST(DriftEffectBehaviour, StillOrDriftingItEndsAtItsEndMarkedFrameAndHidesOnMarkedFrames)
{
    struct Case {
        u8 subtype;
    } const cases[] = {{0}, {1}, {64}, {128}, {200}, {255}};
    // Animation 42 and 43: six one-tick frames; the script byte is set on the third.
    const std::vector<u8> params = {0, 0, 5, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "subtype " << int(c.subtype));
        EffectStage s;
        put_scripts(s.g, kBank9, {ticking(kDriftEffectAnimStill, 0x420, 6, params),
                               ticking(kDriftEffectAnimMoving, 0x430, 6, params)});
        s.run.set_kind(kRunThirdPool, 4, kDriftEffect);
        const u32 fx = s.run.spawn(kRunThirdPool, {.kind = 4, .param = c.subtype, .x = 150, .y = 100, .flip = 0x40});
        s.run.watch(fx, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFrame});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        const bool moving = c.subtype != 0;
        const i64 vx = moving ? velocity_component(c.subtype, kDriftEffectSpeed) : 0;
        const i64 vy = moving ? velocity_component(static_cast<u8>(c.subtype + 64), kDriftEffectSpeed) : 0;
        const u16 base = moving ? 0x430 : 0x420;
        // Frame f: moves (f + 2 in all when it drifts), steps to entry f + 1; freed when that
        // is the end-marked sixth entry (f = 4).
        for (u32 f = 0; f < 8; ++f) {
            const bool live = f < 4;
            EXPECT_EQ(s.run.value(f, fx, "in_use"), live ? 1 : 0) << "frame " << f;
            EXPECT_EQ(s.drawn.drawn(f, fx), live && f != 1) << "frame " << f << ": entry 2 carries the byte";
            if (live) {
                EXPECT_EQ(s.run.value(f, fx, "frame"), base + f + 1) << "frame " << f;
                EXPECT_EQ(s.run.value(f, fx, "x16"), (i64{150} << 16) + vx * (f + 2)) << "frame " << f;
                EXPECT_EQ(s.run.value(f, fx, "y16"), (i64{100} << 16) - vy * (f + 2)) << "frame " << f;
                EXPECT_EQ(s.drawn.list_of(f, fx) < 0 || s.drawn.list_of(f, fx) == kDriftEffectLayer, true);
            }
        }
        EXPECT_EQ(byte_at(s.g, fx + kObjAnimBank), kBank9);
        EXPECT_EQ(byte_at(s.g, fx + kObjPalette), kDriftEffectPalette);
        EXPECT_EQ(s.g.half(fx + kObjVramSlot), kSlot9);
    }
}

// ---- The chain links (kind 5) ----

constexpr u32 kParent = 0x801B12AC + 96 * 4;  // a second-pool record
constexpr u32 kSeed = 0x13579BDF;

void put_parent(GameMachine& g, i32 anchor_x, i32 anchor_y, i32 tip_x, i32 tip_y, u8 links)
{
    g.put_half(kParent + kAnchorLineAttachX, static_cast<u16>(anchor_x));
    g.put_half(kParent + kAnchorLineAttachY, static_cast<u16>(anchor_y));
    g.put_half(kParent + kObjXPixel, static_cast<u16>(tip_x));
    g.put_half(kParent + kObjYPixel, static_cast<u16>(tip_y));
    put_byte(g, kParent + kAnchorLineLinkCount, links);
}

// The links as their creator leaves them: in use 128, kind 5, index 0-7, the parent.
std::vector<u32> put_links(BehaviourRunner& run, u32 count = 8)
{
    std::vector<u32> links;
    for (u8 i = 0; i < count; ++i) {
        const u32 l = run.spawn(kRunThirdPool, {.kind = kAnchorLineLinkKind, .param = i, .x = -500, .y = -500,
                                                .in_use = kAnchorLineLinkInUse});
        run.g.put_word(l + kAnchorLineLinkOwner, kParent);
        links.push_back(l);
    }
    return links;
}

void put_link_stage(EffectStage& s)
{
    put_words(s.g, kChainLinkStates, {kChainLinkSetUp, kChainLinkPlace, kChainLinkIdle});
    put_scripts(s.g, kBank9, {ticking(kChainLinkAnim, 0x500, 40)});
    s.run.set_kind(kRunThirdPool, kAnchorLineLinkKind, kChainLinkFrame);
    s.g.put_word(kRngState, kSeed);
    put_byte(s.g, kPlayerLineControl, 1);
}

i32 link_at(i32 anchor, i32 tip, u32 n, u32 i)
{
    const i32 d = static_cast<i16>(tip - anchor);
    return static_cast<i16>(d / static_cast<i32>(n) * static_cast<i32>(i) + anchor);
}

TEST(ChainLinkBehaviour, LinksSitEvenlyFromTheAnchorTowardTheMovingTipAndFreeWithTheLine)
{
    struct Span {
        u32 frames;
        i32 anchor_x, anchor_y, tip_x, tip_y;
        u8 links;
    } const spans[] = {
        {1, 100, 100, 110, 100, 8},   // 10 / 8: one pixel a link, 0 to 7 pixels on
        {2, 100, 100, 100 + 57, 100 - 23, 8},
        {1, 200, 50, 200 - 50, 50 + 61, 8},  // negative x steps round toward zero
        {2, 200, 50, 200 - 50, 50 + 61, 5},  // links 5-7 stay where they were
        {1, 120, 80, 300, 20, 4},
        {1, 120, 80, 121, 79, 7},            // under a pixel a link: every link on the anchor
        {2, 10, 10, 40, 40, 0},              // no link placed, no division
        {1, 10, 10, 40, 40, 8},
    };
    EffectStage s;
    put_link_stage(s);
    const std::vector<u32> links = put_links(s.run);
    for (u32 l : links)
        s.run.watch(l, {kFieldInUse, kFieldX, kFieldY, kFieldFrame});
    RandomSequence rng{kSeed};
    std::vector<u8> flips, steps;
    for (u32 i = 0; i < 8; ++i) {
        flips.push_back(static_cast<u8>(rng.next() & kChainLinkFlipBits));
        steps.push_back(static_cast<u8>((rng.next() & 0x0F) + 1));
    }
    // The oracle: each link's position after every frame.
    std::vector<std::vector<std::pair<i32, i32>>> at(8);
    std::vector<std::pair<i32, i32>> last(8, {-500, -500});
    for (const Span& sp : spans) {
        for (u32 f = 0; f < sp.frames; ++f) {
            put_parent(s.g, sp.anchor_x, sp.anchor_y, sp.tip_x, sp.tip_y, sp.links);
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            for (u32 i = 0; i < 8; ++i) {
                if (i < sp.links)
                    last[i] = {link_at(sp.anchor_x, sp.tip_x, sp.links, i), link_at(sp.anchor_y, sp.tip_y, sp.links, i)};
                at[i].push_back(last[i]);
            }
        }
    }
    const u32 frames = s.run.frames();
    for (u32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "link " << i);
        EXPECT_EQ(byte_at(s.g, links[i] + kObjFlip), flips[i]);
        EXPECT_EQ(byte_at(s.g, links[i] + kObjDrawLayer), kChainLinkLayer);
        EXPECT_EQ(byte_at(s.g, links[i] + kObjPalette), kChainLinkPalette);
        EXPECT_EQ(s.g.half(links[i] + kObjVramSlot), kSlot9);
        for (u32 f = 0; f < frames; ++f) {
            EXPECT_EQ(s.run.value(f, links[i], "x"), at[i][f].first) << "frame " << f;
            EXPECT_EQ(s.run.value(f, links[i], "y"), at[i][f].second) << "frame " << f;
            // The set-up's 1-16 steps, then the placement's step in every frame, the first too.
            EXPECT_EQ(s.run.value(f, links[i], "frame"), 0x500 + steps[i] + 1 + f) << "frame " << f;
        }
    }
    // Placed links are queued, the ones past the count are not: the span with 5 links.
    const u32 five = 4;  // its first frame
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(s.drawn.drawn(five, links[i]), i < 5) << "link " << i;

    // The line byte at 0: every link frees itself in the next frame.
    put_byte(s.g, kPlayerLineControl, 0);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    for (u32 l : links)
        EXPECT_EQ(byte_at(s.g, l + kObjInUse), 0);
}

TEST(ChainLinkBehaviour, PlacementResumesAtEveryBlockStart)
{
    GameMachine g;
    put_camera(g, 0, 0);
    g.record_calls(kObjVisibleUpdate);
    g.record_calls(kObjAnimStep);
    const u32 link = record_of(kPoolP3, 9);
    struct Case {
        i32 ax, ay, tx, ty;
        u8 n, i;
    } const cases[] = {{100, 100, 110, 100, 8, 3}, {200, 50, 150, 111, 5, 4}, {0, 0, 7, 7, 8, 7}, {5, 5, 9, 9, 4, 4}};
    const std::vector<u32> starts = {0x8011AD80, 0x8011ADA8, 0x8011ADC0, 0x8011AE04, 0x8011AE1C, 0x8011AE40,
                                     0x8011AE48};
    const auto run = [&](size_t k) {
        const Case& c = cases[k];
        put_parent(g, c.ax, c.ay, c.tx, c.ty, c.n);
        g.put_word(link + kAnchorLineLinkOwner, kParent);
        put_byte(g, link + kObjParam, c.i);
        g.put_half(link + kObjXPixel, 0x7777);
        g.put_half(link + kObjYPixel, 0x6666);
        EXPECT_EQ(g.call(kChainLinkPlace, {link}), End::Returned);
        if (c.i < c.n) {
            EXPECT_EQ(s16_of(g, link + kObjXPixel), link_at(c.ax, c.tx, c.n, c.i));
            EXPECT_EQ(s16_of(g, link + kObjYPixel), link_at(c.ay, c.ty, c.n, c.i));
        }
        return g.bytes(link, 64);
    };
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// The set-up's animation steps in guest cycles, its callees stood in (at no cost; the second
// draw gives the steps) and loads untimed: the fields and the first draw (0x8011ACAC to
// 0x8011ACE8, the slot code loaded), the flip, the layer and the animation's call (to
// 0x8011AD04), the second draw (to 0x8011AD0C) and the count (to 0x8011AD1C); a pass is a
// step's call and the count's test (0x8011AD1C to 0x8011AD34); then the placement's call and
// the end (0x8011AD34 to 0x8011AD54, loads: ra, s0, s1).
TEST(ChainLinkBehaviour, TheSetUpsAnimationStepsCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 link = record_of(kPoolP3, 11);
    u32 draws = 0, second = 0;
    g.record_calls(kRngNext, 0, 0, [&](CPUState* c) { c->gpr[2] = draws++ == 0 ? 0x1234567B : second; });
    for (u32 callee : {kObjAnimSet, kObjAnimStep, kChainLinkPlace})
        g.record_calls(callee);
    for (u32 draw : {0x00u, 0x31u, 0x7Fu, 0xFFFFFFF9u}) {
        SCOPED_TRACE(draw);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            draws = 0;
            second = draw;
            ASSERT_EQ(g.call(kChainLinkSetUp, {link}), End::Returned);
        }
        const u32 steps = (draw & 0x0F) + 1;
        EXPECT_EQ(g.cycles(), instructions_of({{kChainLinkSetUp, 0x8011AD1C}}) - 1 +
                                  steps * instructions_of({{0x8011AD1C, 0x8011AD34}}) +
                                  instructions_of({{0x8011AD34, 0x8011AD54}}) - 3);
        EXPECT_EQ(g.calls_of(kObjAnimStep).size(), steps);
        for (const auto& c : g.calls_of(kObjAnimStep))
            EXPECT_EQ(c.a[0], link);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kChainLinkAnim);
        ASSERT_EQ(g.calls_of(kChainLinkPlace).size(), 1u);
        EXPECT_EQ(g.calls_of(kChainLinkPlace)[0].a[0], link);
        EXPECT_EQ(byte_at(g, link + kObjFlip), 0x7B & kChainLinkFlipBits);
        EXPECT_EQ(byte_at(g, link + kObjState), 1);
    }
}

// The placement's division guard words, which no count of the parent's byte reaches (a count
// of 0 skips the division, none is -1): entered with the registers at the division (the
// dividend in v0, the quotient in LO, the count in a1, the index in a2, the anchor in t0), each
// does nothing and the link is placed as the straight run places it, on the axis entered and,
// from the x axis, on y after it.
TEST(ChainLinkBehaviour, ThePlacementsDivisionGuardsDoNothing)
{
    constexpr u32 kV0 = 2, kV1 = 3, kA1 = 5, kA2 = 6, kT0 = 8, kS0 = 16;
    struct Case {
        i32 ax, ay, tx, ty;
        u8 n, i;
    } const cases[] = {{100, 100, 157, 77, 8, 3}, {200, 50, 150, 111, 5, 4}, {10, 10, 10, -300, 3, 2}};
    GameMachine g;
    g.record_calls(kObjVisibleUpdate);
    g.record_calls(kObjAnimStep);
    const u32 link = record_of(kPoolP3, 9);
    for (const Case& c : cases)
        for (u32 entry : {0x8011ADA4u, 0x8011ADB4u, 0x8011ADBCu, 0x8011AE00u, 0x8011AE10u, 0x8011AE18u}) {
            SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty << " at " << std::hex << entry);
            const bool x_axis = entry < 0x8011AE00;
            g.forget_calls();
            put_parent(g, c.ax, c.ay, c.tx, c.ty, c.n);
            g.put_word(link + kAnchorLineLinkOwner, kParent);
            put_byte(g, link + kObjParam, c.i);
            g.put_half(link + kObjXPixel, 0x7777);
            g.put_half(link + kObjYPixel, 0x6666);
            g.put_word(kStack + 16, 0x5A5A0016);
            g.put_word(kStack + 20, kSentinel);
            const i32 d = static_cast<i16>(x_axis ? c.tx - c.ax : c.ty - c.ay);
            g.r[kS0] = link;
            g.r[kV1] = kParent;
            g.r[kA1] = c.n;
            g.r[kA2] = c.i;
            g.r[kT0] = static_cast<u32>(static_cast<u16>(x_axis ? c.ax : c.ay));
            g.r[kV0] = static_cast<u32>(d);
            g.ctx->lo = static_cast<u32>(d / c.n);
            g.ctx->hi = static_cast<u32>(d % c.n);
            ASSERT_EQ(g.call(entry, {link}), End::Returned);
            EXPECT_EQ(s16_of(g, link + kObjXPixel), x_axis ? link_at(c.ax, c.tx, c.n, c.i) : 0x7777);
            EXPECT_EQ(s16_of(g, link + kObjYPixel), link_at(c.ay, c.ty, c.n, c.i));
            ASSERT_EQ(g.calls_of(kObjVisibleUpdate).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjVisibleUpdate)[0].a[0], link);
            ASSERT_EQ(g.calls_of(kObjAnimStep).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjAnimStep)[0].a[0], link);
            EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
            EXPECT_EQ(g.r[29], kStack + 24);
        }
}

// ---- The lock-on marker (kind 6) ----

const u32 kTargetA = record_of(kPoolMain, 5);
const u32 kTargetB = record_of(kPoolMain, 9);

void put_target(GameMachine& g, u32 t, i32 x, i32 y)
{
    put_byte(g, t + kObjInUse, 1);
    put_byte(g, t + kObjLife, 3);
    put_byte(g, t + kObjTargetCount, 0);
    g.put_half(t + kObjXPixel, static_cast<u16>(x));
    g.put_half(t + kObjYPixel, static_cast<u16>(y));
}

// Two markers made by the player's lock-on spawn (the nearest target stood in: A, then B),
// the targets moving every frame after the pools: each marker sits where its target stood
// when the marker ran, from the frame after it was made, and goes the frame after its target
// loses its life or its record.
TEST(LockOnMarkerBehaviour, MarkersPlacedByTheLockOnFollowTheirMovingTargets)
{
    EffectStage s;
    GameMachine& g = s.g;
    put_scripts(g, kBank9, {ticking(kLockOnMarkerAnim, 0x600, 100)});
    s.run.set_kind(kRunThirdPool, kLockonMarkerKind, kLockOnMarker);
    s.run.listen(kSfxPlayPanned, "sfx_panned");
    clear_player(g);
    put_byte(g, kP + kPlayerCharge, 255);
    put_byte(g, kLockonCount, 0);
    g.put_bytes(kLockonTargets, std::string(48, '\0'));
    struct Path {
        u32 target;
        i32 x0, y0, dx, dy;
    } const paths[] = {{kTargetA, 40, 200, 3, -2}, {kTargetB, 300, 30, -5, 4}};
    for (const Path& p : paths)
        put_target(g, p.target, p.x0, p.y0);
    u32 asked = 0;
    s.run.listen(kNearestTarget, "nearest", 0, [&](CPUState* c) { c->gpr[2] = asked == 0 ? kTargetA : kTargetB; });
    constexpr u32 kMadeA = 0, kMadeB = 3, kLifeOut = 12, kRecordOut = 16;
    s.run.after_pools([&](u32 f) {
        for (const Path& p : paths) {
            if (byte_at(g, p.target + kObjInUse) == 0)
                continue;
            g.put_half(p.target + kObjXPixel, static_cast<u16>(s16_of(g, p.target + kObjXPixel) + p.dx));
            g.put_half(p.target + kObjYPixel, static_cast<u16>(s16_of(g, p.target + kObjYPixel) + p.dy));
        }
        if (f == kMadeA || f == kMadeB) {
            ASSERT_EQ(g.call(kPlayerLockonSpawn, {kP}), End::Returned);
            ++asked;
        }
        if (f == kLifeOut)
            put_byte(g, kTargetA + kObjLife, 0);
        if (f == kRecordOut)
            put_byte(g, kTargetB + kObjInUse, 0);
    });
    ASSERT_TRUE(s.run.run({{kMadeB + 1, 0}})) << s.run.failure();
    const u32 marker_a = g.word(kLockonMarkers), marker_b = g.word(kLockonMarkers + 4);
    ASSERT_NE(marker_a, 0u);
    ASSERT_NE(marker_b, 0u);
    EXPECT_EQ(byte_at(g, marker_a + kObjKind), kLockonMarkerKind);
    EXPECT_EQ(g.word(marker_a + kHomingMarkerTarget), kTargetA);
    EXPECT_EQ(g.word(marker_b + kHomingMarkerTarget), kTargetB);
    s.run.watch(marker_a, {kFieldInUse, kFieldX, kFieldY});
    s.run.watch(marker_b, {kFieldInUse, kFieldX, kFieldY});
    ASSERT_TRUE(s.run.run({{20, 0}})) << s.run.failure();

    const struct {
        u32 marker;
        const Path& path;
        u32 made, gone;
    } markers[] = {{marker_a, paths[0], kMadeA, kLifeOut + 1}, {marker_b, paths[1], kMadeB, kRecordOut + 1}};
    for (const auto& m : markers) {
        SCOPED_TRACE(testing::Message() << "target " << std::hex << m.path.target);
        for (u32 f = kMadeB + 1; f < s.run.frames(); ++f) {
            const bool live = f < m.gone;
            EXPECT_EQ(s.run.value(f, m.marker, "in_use"), live ? 1 : 0) << "frame " << f;
            EXPECT_EQ(s.drawn.drawn(f, m.marker), live) << "frame " << f;
            if (!live)
                continue;
            // In frame f the marker copied the target as the step after frame f - 1 moved it
            // for the f-th time.
            EXPECT_EQ(s.run.value(f, m.marker, "x"), m.path.x0 + m.path.dx * static_cast<i32>(f)) << "frame " << f;
            EXPECT_EQ(s.run.value(f, m.marker, "y"), m.path.y0 + m.path.dy * static_cast<i32>(f)) << "frame " << f;
            EXPECT_EQ(s.drawn.list_of(f, m.marker), kLockOnMarkerLayer);
        }
    }
    // Each marker's sound once, in its first frame, with the marker.
    EXPECT_EQ(first_arguments(s.run.heard("sfx_panned")),
              (std::vector<std::pair<u32, u32>>{{kMadeA + 1, marker_a}, {kMadeB + 1, marker_b}}));
    for (const Heard& h : s.run.heard("sfx_panned"))
        EXPECT_EQ(h.a[1], kLockOnMarkerSfx);
    EXPECT_EQ(byte_at(g, marker_a + kObjPalette), kLockOnMarkerPalette);
    EXPECT_EQ(byte_at(g, marker_a + kObjFlip), 0);
}

// The second record a homing shot's marker names: while it is in use and a homing shot the
// marker lives; a record of another kind or a freed one frees it, in its first frame too.
TEST(LockOnMarkerBehaviour, ItsHomingShotMustStayAHomingShot)
{
    const u32 shot = record_of(kPoolP2, 2);
    struct Case {
        u32 second;  // 0: none named
        u8 in_use, kind, target_in_use, target_life;
        bool lives;
    } const cases[] = {
        {0, 0, 0, 1, 3, true},       {shot, 1, 12, 1, 3, true},  {shot, 1, 11, 1, 3, false},
        {shot, 0, 12, 1, 3, false},  {shot, 1, 12, 0, 3, false}, {shot, 1, 12, 1, 0, false},
        {0, 0, 0, 1, 0, false},      {0, 1, 11, 1, 1, true},     {shot, 2, 12, 2, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second " << std::hex << c.second << std::dec << " in use "
                                        << int(c.in_use) << " kind " << int(c.kind) << " target "
                                        << int(c.target_in_use) << "/" << int(c.target_life));
        EffectStage s;
        GameMachine& g = s.g;
        put_scripts(g, kBank9, {ticking(kLockOnMarkerAnim, 0x600, 20)});
        s.run.set_kind(kRunThirdPool, kLockonMarkerKind, kLockOnMarker);
        s.run.listen(kSfxPlayPanned, "sfx_panned");
        put_target(g, kTargetA, 77, 88);
        put_byte(g, kTargetA + kObjInUse, c.target_in_use);
        put_byte(g, kTargetA + kObjLife, c.target_life);
        put_byte(g, shot + kObjInUse, c.in_use);
        put_byte(g, shot + kObjKind, c.kind);
        const u32 m = s.run.spawn(kRunThirdPool, {.kind = kLockonMarkerKind, .x = 5, .y = 6});
        g.put_word(m + kHomingMarkerTarget, kTargetA);
        g.put_word(m + kHomingMarkerShot, c.second);
        ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(g, m + kObjInUse), c.lives ? 1 : 0);
        EXPECT_EQ(s.run.heard("sfx_panned").size(), 1u) << "its sound starts first";
        if (c.lives) {
            EXPECT_EQ(s16_of(g, m + kObjXPixel), 77);
            EXPECT_EQ(s16_of(g, m + kObjYPixel), 88);
        }
    }
}

// ---- The effect at the player's feet (kind 7) ----

TEST(FeetEffectBehaviour, FollowsThePlayerAndIsDrawnOnceMoreInTheFrameItEnds)
{
    EffectStage s;
    GameMachine& g = s.g;
    // Frame values 12 down to 5, one tick each: below 8 on the fifth step.
    BankAnimation a{kFeetEffectAnim, {}};
    for (u16 v = 12; v >= 5; --v)
        a.entries.push_back({v, 1, 0});
    put_scripts(g, kBank9, {a});
    s.run.set_kind(kRunThirdPool, 7, kFeetEffect);
    const u32 fx = s.run.spawn(kRunThirdPool, {.kind = 7, .x = 0, .y = 0, .in_use = 128});
    s.run.watch(fx, {kFieldInUse, kFieldX, kFieldY});
    s.run.after_pools([&](u32 f) { put_player_at(g, 100 + 4 * static_cast<i32>(f + 1), 150 - static_cast<i32>(f + 1), 0); });
    put_player_at(g, 100, 150, 0);
    ASSERT_TRUE(s.run.run({{7, 0}})) << s.run.failure();
    // Frame f steps to entry f + 1 (value 11 - f): below 8 at f = 4, freed there.
    for (u32 f = 0; f < 7; ++f) {
        const bool placed = f <= 4;
        EXPECT_EQ(s.run.value(f, fx, "in_use"), f < 4 ? 128 : 0) << "frame " << f;
        EXPECT_EQ(s.drawn.drawn(f, fx), placed) << "frame " << f;
        if (placed) {
            EXPECT_EQ(s.run.value(f, fx, "x"), 100 + 4 * static_cast<i32>(f)) << "frame " << f;
            EXPECT_EQ(s.run.value(f, fx, "y"), 150 - static_cast<i32>(f) + kFeetEffectDrop) << "frame " << f;
            EXPECT_EQ(s.drawn.list_of(f, fx), kFeetEffectLayer);
        }
    }
    EXPECT_EQ(byte_at(g, fx + kObjPalette), kFeetEffectPalette);
}

TEST(FeetEffectBehaviour, SetUpPathCostsItsBlocks)
{
    GameMachine g;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjVisibleUpdate);
    const u32 fx = record_of(kPoolP3, 3);
    g.time_loads(false);
    for (u32 pass = 0; pass < 2; ++pass) {
        put_byte(g, fx + kObjState, 0);
        g.put_half(fx + kObjFrame, 30);
        ASSERT_EQ(g.call(kFeetEffect, {fx}), End::Returned);
    }
    // The set-up, the step, the frame test passed, the placement: loads state, slot, frame,
    // the player's x and y, ra, s0.
    const u64 instructions = instructions_of({{0x8011AF60, 0x8011AF80}, {0x8011AF80, 0x8011AFB4},
                                              {0x8011AFB4, 0x8011AFBC}, {0x8011AFBC, 0x8011AFD0},
                                              {0x8011AFD8, 0x8011B000}, {0x8011B000, 0x8011B014}});
    EXPECT_EQ(g.cycles(), instructions - 7);
}

// An interrupt at each block start of the lock-on marker and of the drifting effect leaves what
// the run without it leaves.
TEST(LockOnMarkerBehaviour, ItAndTheDriftingEffectResumeAtEveryBlockStart)
{
    EffectStage s;
    GameMachine& g = s.g;
    put_scripts(g, kBank9, {ticking(kLockOnMarkerAnim, 0x600, 20), ticking(kDriftEffectAnimStill, 0x420, 4, {0, 0, 4}),
                            ticking(kDriftEffectAnimMoving, 0x430, 4, {0, 0, 4})});
    g.record_calls(kSfxPlayPanned);
    const u32 m = record_of(kPoolP3, 11), shot = record_of(kPoolP2, 2);
    struct Case {
        u8 state;
        u32 second;
        u8 shot_kind, target_life;
    } const cases[] = {{0, 0, 0, 3}, {1, shot, 12, 3}, {1, shot, 11, 3}, {1, 0, 0, 0}, {1, shot, 12, 0}};
    const auto run = [&](size_t k) {
        const Case& c = cases[k];
        g.put_bytes(m, std::string(64, '\0'));
        put_byte(g, m + kObjInUse, 1);
        put_byte(g, m + kObjState, c.state);
        put_byte(g, m + kObjAnimBank, kBank9);
        EXPECT_EQ(g.call(kObjAnimSet, {m, kLockOnMarkerAnim}), End::Returned);
        put_target(g, kTargetA, 120, 130);
        put_byte(g, kTargetA + kObjLife, c.target_life);
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjKind, c.shot_kind);
        g.put_word(m + kHomingMarkerTarget, kTargetA);
        g.put_word(m + kHomingMarkerShot, c.second);
        EXPECT_EQ(g.call(kLockOnMarker, {m}), End::Returned);
        return g.bytes(m, 64);
    };
    const std::vector<u32> starts = {0x8011AE84, 0x8011AEB8, 0x8011AEC4, 0x8011AED4, 0x8011AEE4, 0x8011AEF4,
                                     0x8011AF0C, 0x8011AF1C, 0x8011AF24, 0x8011AF2C, 0x8011AF44, 0x8011AF4C};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});

    struct Drift {
        u8 state, subtype, steps;  // steps before the call
    } const drifts[] = {{0, 0, 0}, {0, 70, 0}, {1, 70, 0}, {1, 0, 1}, {1, 70, 2}};
    const auto drift = [&](size_t k) {
        const Drift& d = drifts[k];
        g.put_bytes(m, std::string(64, '\0'));
        put_byte(g, m + kObjInUse, 1);
        put_byte(g, m + kObjParam, d.subtype);
        g.put_half(m + kObjXPixel, 100);
        g.put_half(m + kObjYPixel, 100);
        if (d.state != 0) {
            put_byte(g, m + kObjAnimBank, kBank9);
            EXPECT_EQ(g.call(kObjAnimSet, {m, d.subtype != 0 ? kDriftEffectAnimMoving : kDriftEffectAnimStill}),
                      End::Returned);
            for (u32 i = 0; i < d.steps; ++i)
                EXPECT_EQ(g.call(kObjAnimStep, {m}), End::Returned);
            put_byte(g, m + kObjState, 1);
        }
        EXPECT_EQ(g.call(kDriftEffect, {m}), End::Returned);
        return g.bytes(m, 64);
    };
    const std::vector<u32> drift_starts = {0x8011AB88, 0x8011ABB8, 0x8011ABC0, 0x8011ABCC, 0x8011ABD4,
                                           0x8011ABDC, 0x8011ABE8, 0x8011ABF8, 0x8011AC00, 0x8011AC08,
                                           0x8011AC18, 0x8011AC20, 0x8011AC28, 0x8011AC38, 0x8011AC40};
    EXPECT_EQ(check_resumes(g, drift_starts, std::size(drifts), drift), std::vector<u32>{});
}

} // namespace
} // namespace gametest
