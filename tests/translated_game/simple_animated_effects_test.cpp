// Bank 6's effect (kind 7) and the table-driven effect (kind 10), run in the effect pool by the
// behaviours' runner: their set-up, the end at the script's end mark (bank 6's) or at a frame
// word of 0 or below (the table's), the free out of view, and bank 6's moving variant with its
// two accelerations dropped and its end at the stage's y-line, against the test's own step of
// the moves' arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/spark_effect_stage.h"
#include "translated_game/spark_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindBank6 = 7, kKindTable = 10;
constexpr u16 kSlot6 = 0x0461;
constexpr u8 kPalette6 = 0x2B;

struct Simple : SmallEffectStage {
    Simple()
    {
        run.set_kind(kRunEffectPool, kKindBank6, kFxBank6Anim);
        run.set_kind(kRunEffectPool, kKindTable, kFxTableAnim);
        g.put_half(kBank6Slot, kSlot6);
        put_byte(g, kBank6Palette, kPalette6);
    }
};

// The first frame after the set-up whose step leaves a looped_frames script on its end-marked
// frame: the step count s shows frame (s / ticks) mod frames.
u32 end_frame(u32 frames, u8 ticks)
{
    for (u32 f = 1;; ++f)
        if ((f / ticks) % frames == frames - 1)
            return f;
}

TEST(SimpleAnimatedEffectBehaviour, Bank6sEffectSetsUpAndGoesAtItsEndMark)
{
    struct Case {
        u8 param;
        u32 frames;
        u8 ticks;
    } const cases[] = {{5, 3, 2}, {0, 1, 1}, {9, 4, 3}, {3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Simple s;
        s.anims.put(kBank6, c.param, looped_frames(c.frames, c.ticks));
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = c.param, .x = 100, .y = 100, .flip = 0xC0});
        s.run.listen(kObjVisibleUpdate, "draw");
        s.run.watch(rec, {kFieldInUse, kFieldFrame, kFieldAnim});
        const u32 end = end_frame(c.frames, c.ticks);
        ASSERT_TRUE(s.run.run({{end + 3, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 0) << "freed";
        EXPECT_EQ(s.run.value(0, rec, "anim"), c.param);
        EXPECT_EQ(s.run.value(0, rec, "frame"), c.frames == 1 ? -0x7F00 : 0x100);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {end, 0}}));
        // The visibility call every frame up to the free's, that one included.
        std::vector<u32> drawn;
        for (const Heard& h : s.run.heard("draw")) {
            EXPECT_EQ(h.a[0], rec);
            drawn.push_back(h.frame);
        }
        std::vector<u32> want;
        for (u32 f = 0; f <= end; ++f)
            want.push_back(f);
        EXPECT_EQ(drawn, want);
    }
    // The look, from a record whose flip was set.
    Simple s;
    s.anims.put(kBank6, 4, looped_frames(2, 8));
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = 4, .x = 100, .y = 100, .flip = 0xC0});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kBank6);
    EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot6);
    EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette6);
    EXPECT_EQ(byte_at(s.g, rec + kObjVisible), 1);
}

TEST(SimpleAnimatedEffectBehaviour, Bank6sEffectOffScreenGoesAfterItsSetUpFrame)
{
    const i32 xs[] = {376, -56, 1000};
    for (i32 x : xs) {
        SCOPED_TRACE(x);
        Simple s;
        s.anims.put(kBank6, 1, looped_frames(2, 50));
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = 1, .x = x, .y = 100});
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
    }
    // Just inside the screen's bounds it stays.
    Simple s;
    s.anims.put(kBank6, 1, looped_frames(2, 50));
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = 1, .x = 375, .y = -55});
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
}

// ---- The moving variant ----

struct Motion {
    i32 x, y;  // 16.16
    i32 vx, vy, ax, ay;
};

// One frame of the moving variant as its description gives it: the accelerated move, then
// ay dropped once vy is above 4 pixels a frame, ax dropped when vx is exactly 0.
void move_step(Motion& m)
{
    m.vx = static_cast<i32>(static_cast<u32>(m.vx) + static_cast<u32>(m.ax));
    m.vy = static_cast<i32>(static_cast<u32>(m.vy) - static_cast<u32>(m.ay));
    m.x = static_cast<i32>(static_cast<u32>(m.x) + static_cast<u32>(m.vx));
    m.y = static_cast<i32>(static_cast<u32>(m.y) - static_cast<u32>(m.vy));
    if (m.vy > 0x40000)
        m.ay = 0;
    if (m.vx == 0)
        m.ax = 0;
}

TEST(SimpleAnimatedEffectBehaviour, TheMovingVariantDropsItsAccelerationsAtTheirEdges)
{
    struct Case {
        const char* name;
        Motion start;
        u32 frames;
    } const cases[] = {
        {"vy reaching 0x40000 exactly keeps ay", {100 << 16, 200 << 16, 0, 0x3C000, 0, -0x4000}, 4},
        {"vy reaching 0x40001 drops ay", {100 << 16, 200 << 16, 0, 0x3C001, 0, -0x4000}, 4},
        {"vx reaching 0 exactly drops ax", {100 << 16, 200 << 16, 0x800, 0, -0x100, 0}, 12},
        {"vx passing over 0 keeps ax", {100 << 16, 200 << 16, 0x800, 0, -0x1000, 0}, 5},
        {"both at once, falling", {60 << 16, 100 << 16, -0x3000, -0x20000, 0x1000, -0x8000}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Simple s;
        s.g.put_half(kSurfaceLineY, static_cast<u16>(-200));
        s.anims.put(kBank6, kBank6Moving, looped_frames(2, 2));  // its end mark passes by
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = kBank6Moving});
        s.g.put_word(rec + kObjX, static_cast<u32>(c.start.x));
        s.g.put_word(rec + kObjY, static_cast<u32>(c.start.y));
        s.g.put_word(rec + kObjVx, static_cast<u32>(c.start.vx));
        s.g.put_word(rec + kObjVy, static_cast<u32>(c.start.vy));
        s.g.put_word(rec + kObjAx, static_cast<u32>(c.start.ax));
        s.g.put_word(rec + kObjAy, static_cast<u32>(c.start.ay));
        s.run.watch(rec, {kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy});
        ASSERT_TRUE(s.run.run({{c.frames + 1, 0}})) << s.run.failure();
        Motion m = c.start;
        EXPECT_EQ(s.run.value(0, rec, "x16"), m.x) << "no move in the set-up frame";
        for (u32 f = 1; f <= c.frames; ++f) {
            move_step(m);
            EXPECT_EQ(s.run.value(f, rec, "x16"), m.x) << f;
            EXPECT_EQ(s.run.value(f, rec, "y16"), m.y) << f;
            EXPECT_EQ(s.run.value(f, rec, "vx"), m.vx) << f;
            EXPECT_EQ(s.run.value(f, rec, "vy"), m.vy) << f;
        }
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAx)), m.ax);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), m.ay);
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1) << "never at its end mark";
    }
}

TEST(SimpleAnimatedEffectBehaviour, TheMovingVariantGoesAboveTheYLine)
{
    // The y-line at 200: freed in the update that finds it above 210.
    struct Case {
        i32 y;
        bool freed;
    } const cases[] = {{210, false}, {209, true}, {-32000, true}, {30000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Simple s;
        s.g.put_half(kSurfaceLineY, 200);
        s.g.put_half(kLayerRecord0 + kLayerY, static_cast<u16>(c.y - 100));  // on screen either way
        s.anims.put(kBank6, kBank6Moving, looped_frames(1, 1));
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindBank6, .param = kBank6Moving, .x = 100, .y = c.y});
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.freed ? (Changes{{0, 1}, {1, 0}}) : (Changes{{0, 1}}));
    }
}

// ---- The table-driven effect ----

constexpr u8 kBanks[8] = {30, 31, 32, 33, 34, 35, 36, 37};
constexpr u8 kNumbers[8] = {7, 6, 5, 4, 3, 2, 1, 0};
constexpr u8 kAddends[8] = {0x20, 0x01, 0x02, 0x30, 0x04, 0x50, 0x06, 0xFF};

struct Table : Simple {
    Table()
    {
        for (u32 p = 0; p < 8; ++p) {
            put_byte(g, kTableAnimBanks + p, kBanks[p]);
            put_byte(g, kTableAnimNumbers + p, kNumbers[p]);
            put_byte(g, kTableAnimPalettes + p, kAddends[p]);
            g.put_half(kBankVramSlotTable + 2 * kBanks[p], static_cast<u16>(0x300 + p));
            put_byte(g, kBankPaletteTable + kBanks[p], static_cast<u8>(0xF0 - 0x10 * p));
        }
    }
};

TEST(SimpleAnimatedEffectBehaviour, TheTableEffectTakesItsLookFromItsParameter)
{
    for (u8 p = 0; p < 8; ++p) {
        SCOPED_TRACE(static_cast<int>(p));
        Table s;
        s.anims.put(kBanks[p], kNumbers[p], looped_frames(3, 4));
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindTable, .param = p, .x = 50, .y = 60, .flip = 0x40});
        put_byte(s.g, rec + kObjDrawLayer, 9);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kBanks[p]);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), 0x300 + p);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kTableAnimLayer);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), static_cast<u8>(0xF0 - 0x10 * p + kAddends[p]));
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), kNumbers[p]);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0x40) << "not written";
        EXPECT_EQ(byte_at(s.g, rec + kObjVisible), 1);
    }
    // Palette byte 0xF0 and addend 0x20: 0x10.
    Table s;
    s.anims.put(kBanks[0], kNumbers[0], looped_frames(3, 4));
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindTable, .param = 0, .x = 50, .y = 60});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), 0x10);
}

TEST(SimpleAnimatedEffectBehaviour, TheTableEffectGoesAtAFrameWordOfZeroOrBelowOrOutOfView)
{
    struct Case {
        const char* name;
        std::vector<AnimEntry> script;
        i32 x;
        u32 end;  // the frame it is freed in
    } const cases[] = {
        {"a frame word of 0 ends it", {{0x100, 2, 0}, {0x0000, 2, 0}, {0x8300, 2, 0}, {3, 0, 0}}, 100, 2},
        {"the end mark ends it", {{0x100, 1, 0}, {0x200, 1, 0}, {0x8300, 1, 0}, {3, 0, 0}}, 100, 2},
        {"a first frame of 0 is not tested in the set-up frame", {{0x0000, 1, 0}, {0x8100, 1, 0}, {2, 0, 0}}, 100, 1},
        {"not visible: freed the frame after its set-up", {{0x100, 9, 0}, {0x8200, 9, 0}, {2, 0, 0}}, 352, 1},
        {"inside the window it stays", {{0x100, 9, 0}, {0x8200, 9, 0}, {2, 0, 0}}, 351, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table s;
        s.anims.put(kBanks[2], kNumbers[2], c.script);
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindTable, .param = 2, .x = c.x, .y = 60});
        s.run.watch(rec, {kFieldInUse, kFieldVisible});
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.end == 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {c.end, 0}}));
    }
}

// Both routines taken an interrupt at every block start a frame reaches, each case's frames
// compared with the run without.
TEST(SimpleAnimatedEffectBehaviour, ResumesLeaveWhatTheStraightRunLeaves)
{
    struct Case {
        u8 kind, param;
        i32 x, y, line;
    } const cases[] = {
        {kKindBank6, 1, 100, 100, 0},    {kKindBank6, 1, 400, 100, 0},   {kKindBank6, kBank6Moving, 100, 100, -100},
        {kKindBank6, kBank6Moving, 100, 100, 200}, {kKindBank6, kBank6Moving, 400, 100, -100},
        {kKindTable, 0, 100, 100, 0},    {kKindTable, 1, 360, 100, 0}, {kKindTable, 2, 100, 100, 0},
    };
    Table s;
    s.anims.put(kBank6, 1, looped_frames(2, 1));
    s.anims.put(kBank6, kBank6Moving, looped_frames(2, 1));
    s.anims.put(kBanks[0], kNumbers[0], {{0x100, 1, 0}, {0x0000, 1, 0}, {2, 0, 0}});
    s.anims.put(kBanks[1], kNumbers[1], looped_frames(2, 1));
    s.anims.put(kBanks[2], kNumbers[2], looped_frames(3, 4));
    const u32 rec = record_of(kPoolFx, 0);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_half(kSurfaceLineY, static_cast<u16>(c.line));
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, c.kind);
        put_byte(s.g, rec + kObjParam, c.param);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        s.g.put_word(rec + kObjVx, 0x18000);
        s.g.put_word(rec + kObjVy, 0x3F000);
        s.g.put_word(rec + kObjAx, static_cast<u32>(-0xC000));
        s.g.put_word(rec + kObjAy, static_cast<u32>(-0x2000));
        std::string left;
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(s.g.call(c.kind == kKindBank6 ? kFxBank6Anim : kFxTableAnim, {rec}), End::Returned);
            left += s.g.bytes(rec, 64);
        }
        return left;
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxBank6Anim), std::size(cases), run), std::vector<u32>{});
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxBank6Show), std::size(cases), run), std::vector<u32>{});
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxTableAnim), std::size(cases), run), std::vector<u32>{});
}

// A later frame's way with loads untimed and the callees stood in (the screen test answering
// on screen): bank 6's still effect through the step, the screen test and the end-mark test
// to the visibility call (32 instructions, six loads); the table's effect through the step and
// the visibility call (25, five loads).
TEST(SimpleAnimatedEffectBehaviour, ALaterFramesWayCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjOnScreen, 0, 1);
    g.record_calls(kObjVisibleUpdate, 0, 0, [&](CPUState* c) { put_byte(g, c->gpr[kRegA0] + kObjVisible, 1); });
    const u32 rec = record_of(kPoolFx, 0);
    put_byte(g, rec + kObjState, 1);
    put_byte(g, rec + kObjParam, 1);
    g.put_half(rec + kObjFrame, 0x100);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxBank6Anim, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012BA4C, 0x8012BA6C}, {0x8012BAB0, 0x8012BAC0}, {0x8012BAF4, 0x8012BB1C},
                                           {0x8012BB44, 0x8012BB50}, {0x8012BB58, 0x8012BB74}}) - 6);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxTableAnim, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012BE4C, 0x8012BE6C}, {0x8012BEFC, 0x8012BF2C}, {0x8012BF34, 0x8012BF48}}) - 5);
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0) << "never freed: its in-use byte as it was";
    EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 4u);
}

} // namespace
} // namespace gametest
