// Kind 53 run in the effect pool by the behaviours' runner: the set-up from the variant entry
// with each hook (facing the player below the camera's limit, the start of a fall, the fall
// with a part, the fling with one or two parts, the parent's frame) and the parts it links;
// then the working states frame by frame against the tests' own working of the rules (a
// plain fall and a glide, the one bounce off the tile at (x, x), the part that follows a
// kind-72 parent's commands, the part held at an offset while the parent's signature holds,
// the parked record), with their drawing on alternate frames; an interrupt at each block start
// of the fling; the part spawner's cost on the full pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/marker_and_particle_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKind = 53;
constexpr u16 kSlot138 = 0x05A0;
constexpr u8 kPalette138 = 0x2E;
constexpr u16 kCameraYLimit = 40;
constexpr u32 kParent = kPoolMain.base + kPoolMain.record_bytes * 7;  // longer than an effect record
constexpr u32 kRngSeed0 = 0x12345678;
constexpr u32 kV0 = 2;  // the register

struct Variant {
    u8 anim, layer, next, hook;
};

const u32 kStates[11] = {kFx53SetUp,       kFx53Follow,    kFx53Parked,       kFx53FallOrGlide,
                         kFx53Bounce,      kFx53Held,      kFx53FacePlayer,   kFx53StartFall,
                         kFx53FallWithPart, kFx53Fling,    kFx53ParentFrame};

// The state table, the variants, bank 138 (the animations the cases use, each eight entries of
// `duration` frames whose parameter byte is `params[a]`, 0 unless named) and its look.
constexpr u8 kPieceAnims[] = {3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 19, 20, 21};
struct PieceStage : FxKindStage {
    explicit PieceStage(const std::vector<Variant>& variants, const std::vector<std::pair<u8, u8>>& params = {},
                        u8 duration = 1)
    {
        for (u32 i = 0; i < 11; ++i)
            g.put_word(kFx53States + 4 * i, kStates[i]);
        for (size_t v = 0; v < variants.size(); ++v) {
            const Variant& e = variants[v];
            const u8 bytes[4] = {e.anim, e.layer, e.next, e.hook};
            g.put_bytes(kFx53Variants + 4 * static_cast<u32>(v), std::string(reinterpret_cast<const char*>(bytes), 4));
        }
        std::vector<BankAnimation> anims;
        for (u8 a : kPieceAnims) {
            u8 p = 0;
            for (const auto& [n, value] : params)
                if (n == a)
                    p = value;
            anims.push_back(stepping_animation(a, frame_base(kFx53Bank, a), p, duration));
        }
        put_scripts(g, kFx53Bank, anims);
        put_bank_look(g, kFx53Bank, kSlot138, kPalette138);
        g.put_half(kLayerRecord0 + kLayerYMax, kCameraYLimit);
        g.put_word(kRngState, kRngSeed0);
        set_kind(kKind, kFx53Frame);
    }
};

// The test's variants: 0 falls (state 3), 1 bounces after hook 1, 2 falls with a part (hook
// 2), 3 is flung (hook 3), 4 follows with hook 4, 5 and 6 are held parts, 7 is parked after
// hook 0.
const std::vector<Variant> kVariants = {{3, 2, 3, 255}, {4, 4, 4, 1}, {5, 3, 3, 2}, {6, 1, 3, 3},
                                        {7, 6, 1, 4},   {8, 2, 5, 255}, {9, 2, 5, 255}, {10, 5, 2, 0}};

// ---- Set-up and hooks ----

// The scripts' entries last three frames here, so that a hook's timer of 1 shows.
constexpr u8 kSetUpTicks = 3;

struct Part {
    u32 index;
    u8 variant;
    i8 dx, dy;
};

struct SetUpCase {
    const char* name;
    u8 variant;
    u32 seed;
    u32 index;          // the record's place in the pool
    bool pool_full;     // every other record taken
    i32 player_x;
};

const SetUpCase kSetUps[] = {
    {"no hook", 0, kRngSeed0, 0, false, 64},
    {"hook 1: a random entry and sideways speed, a fall", 1, 0x12345678, 0, false, 64},
    {"hook 1, another draw", 1, 0x0BADBEEF, 0, false, 64},
    {"hook 2: hook 1 and a variant-7 part", 2, 0xCAFEF00D, 0, false, 300},
    {"hook 2 with the pool full: no part", 2, 0xCAFEF00D, 0, true, 300},
    {"hook 3: flung, animation 20 and one part", 3, 0x12345678, 0, false, 64},
    {"hook 3: animation 19 and two parts", 3, 0x0BADBEEF, 0, false, 64},
    {"hook 3: animation 21 and one part", 3, 0x7FFF0003, 0, false, 64},
    {"hook 3 placed after its two parts", 3, 0xDEADBEEF, 6, false, 64},
    {"hook 4: the parent's frame", 4, kRngSeed0, 0, false, 64},
    {"hook 0: facing the player below the limit", 7, kRngSeed0, 0, false, 300},
    {"hook 0, the player to the left", 7, kRngSeed0, 0, false, 20},
};

// What the hooks leave on the record, by the rules, and the parts they ask for.
struct SetUpWant {
    u8 anim;
    u32 entry;  // the script entry shown
    bool timer_one;
    u8 flip;
    bool moved;
    u32 vx, vy, ay;
    std::vector<Part> parts;
    u32 rng;
};
SetUpWant set_up_oracle(const SetUpCase& c, u32 x16)
{
    const Variant& v = kVariants[c.variant];
    SetUpWant w{v.anim, 0, false, 0xC0, false, 0x111, 0x222, 0x333, {}, c.seed};
    u32& s = w.rng;
    if (v.hook == 1 || v.hook == 2) {
        w.entry = (rng_step(s) & 3) * 2;
        w.timer_one = true;
        w.vx = (rng_step(s) & 0xFF) << 8;
        w.flip = kFlipX;
        if (static_cast<i32>(rng_step(s)) < 0) {
            w.flip = 0;
            w.vx = 0 - w.vx;
        }
        w.moved = true;
        w.vy = 0xFFFE0000;
        w.ay = 0x2000;
        if (v.hook == 2)
            w.parts = {{0, 7, 0, 0}};
    } else if (v.hook == 3) {
        w.vx = (rng_step(s) & 0x7FFF) << 3;
        w.flip = static_cast<u8>(rng_step(s) & 0x40);
        if (static_cast<i32>(rng_step(s)) < 0)
            w.vx = 0 - w.vx;
        w.moved = true;
        w.vy = 0x50000;
        w.ay = 0x4000;
        const u32 m = (rng_step(s) & 0xFF) % 3;
        w.anim = static_cast<u8>(kFx53FlingAnim + m);
        w.parts = m == 0 ? std::vector<Part>{{0, 5, -8, -8}, {0, 6, 4, 8}} : std::vector<Part>{{0, 6, 0, 0}};
    } else if (v.hook == 4) {
        w.anim = kFx53ParentAnim;
        w.timer_one = true;
        w.entry = 0x45 & 0x3F;
    } else if (v.hook == 0) {
        w.flip = static_cast<u32>(c.player_x) << 16 < x16 ? 0 : kFlipX;
    }
    return w;
}

TEST(Kind53EffectBehaviour, TheSetUpTakesItsVariantAndRunsItsHook)
{
    for (const SetUpCase& c : kSetUps) {
        SCOPED_TRACE(c.name);
        PieceStage s(kVariants, {}, kSetUpTicks);
        s.g.put_word(kRngState, c.seed);
        s.g.put_word(kPlayerRecord + kObjX, static_cast<u32>(c.player_x) << 16);
        s.g.put_bytes(kParent, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(s.g, kParent + kObjInUse, 1);
        put_byte(s.g, kParent + kObjFrameParam, 0x45);
        const u32 x16 = (150u << 16) | 0x4000, y16 = 90u << 16;
        const u32 rec = s.put_effect(c.index, kKind, c.variant, x16, y16);
        s.g.put_word(rec + kObjParent, kParent);
        s.g.put_word(rec + kObjVx, 0x111);
        s.g.put_word(rec + kObjVy, 0x222);
        s.g.put_word(rec + kObjAy, 0x333);
        put_byte(s.g, rec + kObjFlip, 0xC0);
        put_byte(s.g, rec + kObjFrameTimer, 9);
        if (c.pool_full)
            s.fill_pool(47, 0x80050000);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        SetUpWant w = set_up_oracle(c, x16);
        const Variant& v = kVariants[c.variant];
        EXPECT_EQ(byte_at(s.g, rec + kObjState), v.next);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kFx53Bank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot138);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette138);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), v.layer);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), w.anim);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjFrame)), frame_base(kFx53Bank, w.anim) + static_cast<i32>(w.entry));
        EXPECT_EQ(byte_at(s.g, rec + kObjFrameTimer), w.timer_one ? 1 : kSetUpTicks);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), w.flip);
        EXPECT_EQ(s.g.word(rec + kObjVx), w.vx);
        EXPECT_EQ(s.g.word(rec + kObjVy), w.vy);
        EXPECT_EQ(s.g.word(rec + kObjAy), w.ay);
        EXPECT_EQ(s.g.word(rec + kObjX), x16) << "not moved in its set-up frame";
        if (v.hook == 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjPartMark), kFx53FacedMark);
            EXPECT_EQ(s.g.half(rec + kObjYPixel), kCameraYLimit + kFx53BelowLimit);
        } else {
            EXPECT_EQ(s.g.word(rec + kObjY), y16);
        }
        EXPECT_EQ(s.g.word(kRngState), w.rng) << "the hook's draws and no more";
        EXPECT_FALSE(s.drawn->drawn(0, rec)) << "the set-up frame draws nothing";
        // The parts: in the first free records, linked with their offsets and the parent's
        // signature; one placed after its parent is set up in the same frame, one before it
        // on the next.
        if (c.pool_full)
            w.parts.clear();
        std::vector<u32> made = s.run.in_use(0, kRunEffectPool);
        std::erase(made, c.index);
        if (c.pool_full)
            made.clear();
        ASSERT_EQ(made.size(), w.parts.size());
        for (size_t i = 0; i < w.parts.size(); ++i) {
            SCOPED_TRACE(i);
            const u32 part = record_of(kPoolFx, made[i]);
            EXPECT_EQ(made[i], i < c.index ? i : i + (c.index == 0 ? 1 : 0));
            EXPECT_EQ(byte_at(s.g, part + kObjKind), kKind);
            EXPECT_EQ(byte_at(s.g, part + kObjParam), w.parts[i].variant);
            EXPECT_EQ(s.g.word(part + kObjParent), rec);
            EXPECT_EQ(static_cast<i8>(byte_at(s.g, part + kObjPartOffsetX)), w.parts[i].dx);
            EXPECT_EQ(static_cast<i8>(byte_at(s.g, part + kObjPartOffsetY)), w.parts[i].dy);
            EXPECT_EQ(s.g.half(part + kObjParentSignature), kKind | (c.variant << 8));
            EXPECT_EQ(byte_at(s.g, part + kObjState), made[i] > c.index ? kVariants[w.parts[i].variant].next : 0);
        }
    }
}

// ---- The working states, frame by frame ----

// The tile attribute of the player's stage at (x, y): every tile but '.' has one.
bool stage_tile(i32 x, i32 y)
{
    const auto& picture = player_stage_picture();
    return picture.at(static_cast<size_t>(y >> 4)).at(static_cast<size_t>(x >> 4)) != '.';
}

struct FallCase {
    const char* name;
    u8 state;   // 3 or 4
    u8 param;   // the animation's parameter byte
    u8 flip;
    i32 x, y;
    u32 vx, vy, ay;
    u32 frames;
    bool leaves = false;  // the case's premise: it leaves the screen within its frames
};

const FallCase kFalls[] = {
    {"a plain fall to 2 pixels a frame", 3, 0x00, 0, 100, 60, 0x8000, 0, 0x1000, 30},
    {"a plain fall leaves the screen", 3, 0x00, 0, 100, 250, 0, 0xFFFF0000, 0x2000, 40, true},
    {"a glide to the left", 3, 0x80, 0, 200, 60, 0, 0x30000, 0x2000, 30},
    {"a glide to the right by bit 6", 3, 0xC0, 0, 100, 60, 0, 0, 0x2000, 30},
    {"a glide, bit 6, facing reverses it", 3, 0xC0, kFlipX, 100, 60, 0x10000, 0, 0x2000, 30},
    {"a bounce off the tile at (x, x)", 4, 0, 0, 200, 40, 0, 0, 0x4000, 40},
    {"no tile at (x, x): no bounce", 4, 0, 0, 100, 40, 0, 0, 0x4000, 40},
    {"rising: not tested until it falls", 4, 0, 0, 200, 100, 0x4000, 0x30000, 0x4000, 40},
    {"a bouncing piece with no tile leaves the screen", 4, 0, 0, 100, 250, 0, 0xFFFF0000, 0x2000, 40, true},
};

TEST(Kind53EffectBehaviour, FallingPiecesFallGlideAndBounceAsTheRulesGive)
{
    for (const FallCase& c : kFalls) {
        SCOPED_TRACE(c.name);
        PieceStage s({{5, 3, c.state, 255}}, {{5, c.param}});
        const u32 rec = s.put_effect(0, kKind, 0, static_cast<u32>(c.x) << 16, static_cast<u32>(c.y) << 16);
        put_byte(s.g, rec + kObjFlip, c.flip);
        put_byte(s.g, rec + kObjSubState, 0);
        s.g.put_word(rec + kObjVx, c.vx);
        s.g.put_word(rec + kObjVy, c.vy);
        s.g.put_word(rec + kObjAy, c.ay);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVy, kFieldFlip, kFieldSub2});
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();
        u32 x = static_cast<u32>(c.x) << 16, y = static_cast<u32>(c.y) << 16, vy = c.vy, ay = c.ay;
        u8 bounced = 0;
        int gone = -1;
        // Frame 0 is the set-up; the state runs from frame 1 with the counter at the frame.
        for (u32 f = 1; f < c.frames && gone < 0; ++f) {
            SCOPED_TRACE(f);
            vy -= ay;
            x += c.vx;
            y -= vy;
            if (c.state == 3) {
                if ((c.param & 0x80) == 0) {
                    ay = 0x2000;
                    if (static_cast<i32>(vy) < -0x20000)
                        vy = 0xFFFE0000;
                } else {
                    u32 d = (c.param & 0x40) != 0 ? 0x8000 : 0xFFFF8000;
                    if ((c.flip & kFlipX) != 0)
                        d = 0 - d;
                    ay = 0xFFFFE000;
                    x += d;
                    if (static_cast<i32>(vy) > -0x10000)
                        vy = 0xFFFF0000;
                }
            } else if (bounced == 0 && static_cast<i32>(vy) < 0) {
                const i32 px = static_cast<i16>(x >> 16);
                if (stage_tile(px, px)) {
                    bounced = 1;
                    vy = 0 - static_cast<u32>(static_cast<i32>(vy) >> 1);
                }
            }
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(x));
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>(y));
            EXPECT_EQ(s.run.value(f, rec, "vy"), static_cast<i32>(vy));
            if (c.state == 4) {
                EXPECT_EQ(s.run.value(f, rec, "sub2"), bounced);
            }
            const i32 px = static_cast<i16>(x >> 16), py = static_cast<i16>(y >> 16);
            const bool odd = (f & 1) != 0;
            EXPECT_EQ(s.drawn->drawn(f, rec), odd && in_draw_window(px, py, 0, kStageCameraY));
            if (odd && !on_screen(px, py, 0, kStageCameraY))
                gone = static_cast<int>(f);
        }
        EXPECT_EQ(s.run.changes(rec, "in_use"), gone < 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {u32(gone), 0}}));
        if (c.state == 4 && c.x == 200) {
            EXPECT_EQ(bounced, 1) << "the case's premise";
        }
        if (c.leaves) {
            EXPECT_GE(gone, 0) << "the case's premise";
        }
    }
}

// State 1: the parent's commands frame by frame and what the part shows after each.
struct Command {
    u8 command;
    u8 parent_param;  // the parent's +7
    u8 parent_kind;
    i8 dx;            // the parent's move this frame, 16.16 fraction steps
    bool live;
    u8 anim;          // after the frame
    u32 steps;        // steps since that animation started
    u8 left;          // the parent's command byte after the frame
};

struct FollowCase {
    const char* name;
    std::vector<Command> frames;
};

const FollowCase kFollows[] = {
    {"steps, takes commands, moves with its parent",
     {{0, 0, 72, 0, true, 7, 1, 0},
      {0, 0, 72, 3, true, 7, 2, 0},
      {12, 0, 72, -2, true, 12, 0, 0},
      {0, 0x80, 72, 1, true, 12, 1, 0},
      {12, 0x80, 72, 0, true, 12, 0, 0},
      {0, 0, 72, 0, true, 12, 1, 0}}},
    {"command 1 frees it, the byte left", {{0, 0, 72, 0, true, 7, 1, 0}, {1, 0, 72, 0, false, 7, 1, 1}}},
    {"a command of 128 or more frees it", {{0, 0, 72, 0, true, 7, 1, 0}, {0x85, 0, 72, 0, false, 7, 1, 0x85}}},
    {"a parent with +7 bits 0-6 set frees it", {{0, 0, 72, 0, true, 7, 1, 0}, {0, 0x01, 72, 0, false, 7, 1, 0}}},
    {"a parent of another kind frees it", {{0, 0, 72, 0, true, 7, 1, 0}, {0, 0, 73, 0, false, 7, 1, 0}}},
};

TEST(Kind53EffectBehaviour, AFollowerTakesItsParentsCommandsAndPlace)
{
    for (const FollowCase& c : kFollows) {
        SCOPED_TRACE(c.name);
        PieceStage s({{7, 6, 1, 255}});
        s.g.put_bytes(kParent, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(s.g, kParent + kObjInUse, 1);
        u32 px = (120u << 16) | 0x1234, py = 80u << 16;
        const u32 rec = s.put_effect(0, kKind, 0, 0, 0);
        s.g.put_word(rec + kObjParent, kParent);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();  // the set-up
        s.run.watch(rec, {kFieldInUse, kFieldAnim, kFieldFrame, kFieldXFixed, kFieldYFixed, kFieldFlip});
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE(f);
            const Command& k = c.frames[f];
            px += static_cast<u32>(static_cast<i32>(k.dx) * 0x1000);
            py -= 0x800;
            s.g.put_word(kParent + kObjX, px);
            s.g.put_word(kParent + kObjY, py);
            put_byte(s.g, kParent + kObjFlip, static_cast<u8>(f & 1 ? 0x40 : 0x80));
            put_byte(s.g, kParent + kObjKind, k.parent_kind);
            put_byte(s.g, kParent + kObjParam, k.parent_param);
            put_byte(s.g, kParent + kObjPartCommand, k.command);
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            const u32 at = static_cast<u32>(f) + 1;
            EXPECT_EQ(s.run.value(at, rec, "in_use"), k.live ? 1 : 0);
            EXPECT_EQ(byte_at(s.g, kParent + kObjPartCommand), k.left);
            EXPECT_EQ(s.drawn->drawn(at, rec), k.live) << "every frame, no alternate frames";
            if (k.live) {
                EXPECT_EQ(s.run.value(at, rec, "anim"), k.anim);
                EXPECT_EQ(s.run.value(at, rec, "frame"), frame_base(kFx53Bank, k.anim) + static_cast<i32>(k.steps));
                EXPECT_EQ(s.run.value(at, rec, "x16"), static_cast<i32>(px));
                EXPECT_EQ(s.run.value(at, rec, "y16"), static_cast<i32>(py));
                EXPECT_EQ(s.run.value(at, rec, "flip"), f & 1 ? 0x40 : 0x80);
            }
        }
    }
}

// State 5: held at the offset while the parent's kind and +7 match the signature; state 2:
// nothing at all.
struct HeldFrame {
    u8 parent_flip;
    u8 parent_param;
    u8 parent_in_use;
    bool live;
};

struct HeldCase {
    const char* name;
    i8 dx, dy;
    std::vector<HeldFrame> frames;
};

const HeldCase kHelds[] = {
    {"held at (-8, -8), mirrored by the parent's facing",
     -8, -8, {{0, 4, 1, true}, {0x40, 4, 1, true}, {0xC0, 4, 1, true}, {0, 4, 1, true}}},
    {"held at (4, 8), the parent reused with another +7", 4, 8, {{0x40, 4, 1, true}, {0x40, 5, 1, false}}},
    {"the parent freed", 4, 8, {{0, 4, 1, true}, {0, 4, 0, false}}},
};

TEST(Kind53EffectBehaviour, AHeldPartKeepsItsOffsetWhileItsParentKeepsItsSignature)
{
    for (const HeldCase& c : kHelds) {
        SCOPED_TRACE(c.name);
        PieceStage s({{8, 2, 5, 255}});
        s.g.put_bytes(kParent, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(s.g, kParent + kObjInUse, 1);
        put_byte(s.g, kParent + kObjKind, 40);
        const u32 rec = s.put_effect(0, kKind, 0, 0x00400080, 0x00300070);
        s.g.put_word(rec + kObjParent, kParent);
        put_byte(s.g, rec + kObjPartOffsetX, static_cast<u8>(c.dx));
        put_byte(s.g, rec + kObjPartOffsetY, static_cast<u8>(c.dy));
        s.g.put_half(rec + kObjParentSignature, 40 | (4 << 8));
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFlip, kFieldFrame});
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE(f);
            const HeldFrame& h = c.frames[f];
            const i32 px = 150 + 3 * static_cast<i32>(f), py = 100 - 2 * static_cast<i32>(f);
            s.g.put_word(kParent + kObjX, static_cast<u32>(px) << 16 | 0xFFFF);
            s.g.put_word(kParent + kObjY, static_cast<u32>(py) << 16 | 0xFFFF);
            put_byte(s.g, kParent + kObjFlip, h.parent_flip);
            put_byte(s.g, kParent + kObjParam, h.parent_param);
            put_byte(s.g, kParent + kObjInUse, h.parent_in_use);
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            const u32 at = static_cast<u32>(f) + 1;
            EXPECT_EQ(s.run.value(at, rec, "in_use"), h.live ? 1 : 0);
            EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kFx53HeldPalette);
            if (!h.live)
                continue;
            const i32 x = (h.parent_flip & kFlipX) != 0 ? px - c.dx : px + c.dx;
            // The whole parts only; the fractions stay as the record had them.
            EXPECT_EQ(s.run.value(at, rec, "x16"), static_cast<i32>(static_cast<u32>(x) << 16 | 0x0080));
            EXPECT_EQ(s.run.value(at, rec, "y16"), static_cast<i32>(static_cast<u32>(py + c.dy) << 16 | 0x0070));
            EXPECT_EQ(s.run.value(at, rec, "flip"), h.parent_flip);
            EXPECT_EQ(s.run.value(at, rec, "frame"), frame_base(kFx53Bank, 8) + static_cast<i32>(at));
            EXPECT_EQ(s.drawn->drawn(at, rec), (at & 1) != 0);
        }
    }
}

TEST(Kind53EffectBehaviour, AParkedRecordChangesNothing)
{
    PieceStage s({{10, 5, 2, 255}});
    const u32 rec = s.put_effect(0, kKind, 0, 0x00640000, 0x00500000);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    s.g.put_word(rec + kObjVx, 0x10000);
    s.g.put_word(rec + kObjVy, 0x10000);
    const std::string before = s.g.bytes(rec, kPoolFx.record_bytes);
    ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
    EXPECT_EQ(s.g.bytes(rec, kPoolFx.record_bytes), before);
    for (u32 f = 1; f < 7; ++f)
        EXPECT_FALSE(s.drawn->drawn(f, rec));
}

// A variant whose next state is a hook's runs the hook every frame: the fling's draws and parts
// again and again, the record itself never drawn nor freed.
TEST(Kind53EffectBehaviour, AHookAsItsStateRunsEveryFrame)
{
    std::vector<Variant> variants = kVariants;
    variants[0] = {6, 1, 9, 255};
    PieceStage s(variants);
    s.g.put_word(kRngState, 0x0BADBEEF);
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKind, .param = 0, .x = 120, .y = 80});
    s.run.watch(rec, {kFieldInUse, kFieldState});
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    u32 state = 0x0BADBEEF;
    EXPECT_TRUE(s.run.spawned_in(0, kRunEffectPool).empty()) << "the set-up frame runs no hook";
    for (u32 f = 1; f < 4; ++f) {
        SCOPED_TRACE(f);
        for (int i = 0; i < 3; ++i)
            rng_step(state);
        const u32 m = (rng_step(state) & 0xFF) % 3;
        EXPECT_EQ(s.run.spawned_in(f, kRunEffectPool).size(), m == 0 ? 2u : 1u);
        EXPECT_FALSE(s.drawn->drawn(f, rec));
    }
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 9}}));
    EXPECT_EQ(s.g.word(kRngState), state);
}

// ---- Resume points and cost ----

TEST(Kind53EffectBehaviour, TheFlingsResumesLeaveWhatItsStraightRunLeaves)
{
    PieceStage s(kVariants);
    const u32 rec = record_of(kPoolFx, 3);
    const u32 seeds[] = {0x12345678, 0x0BADBEEF, 0x7FFF0003, 0xDEADBEEF};
    const auto run = [&](size_t i) {
        for (u32 r = 0; r < 8; ++r)
            s.g.put_bytes(record_of(kPoolFx, r), std::string(kPoolFx.record_bytes, '\0'));
        s.put_effect(3, kKind, 3, 0x00500000, 0x00600000);
        put_byte(s.g, rec + kObjState, 1);
        s.g.put_word(kRngState, seeds[i]);
        EXPECT_EQ(s.g.call(kFx53Fling, {rec}), End::Returned);
        return s.g.bytes(record_of(kPoolFx, 0), 8 * kPoolFx.record_bytes) + s.g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFx53Fling), std::size(seeds), run), std::vector<u32>{});
}

// Untimed loads, the allocation stood in: the full pool's way is the entry block (11), the
// test (2) and the close (8, five loads); a record found adds the filling block (14, two loads).
TEST(Kind53EffectBehaviour, ThePartSpawnerCostsItsBlocks)
{
    struct Case {
        u32 found;
        u64 instructions, loads;
    } cases[] = {
        {0, instructions_of({{0x80130CD4, 0x80130D08}, {0x80130D40, 0x80130D60}}), 5},
        {record_of(kPoolFx, 4), instructions_of({{0x80130CD4, 0x80130D60}}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        GameMachine g;
        g.time_loads(false);
        g.record_calls(kObjAllocFx, 0, c.found);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kFx53SpawnPart, {record_of(kPoolFx, 9), 1, 2, 3}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.found);
        EXPECT_EQ(g.cycles(), c.instructions - c.loads);
    }
}

} // namespace
} // namespace gametest
