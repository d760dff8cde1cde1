// The table-started family of effect kind 30, run in the effect pool by the behaviours'
// runner from its kind word and its state table in guest memory: the start from the variant
// entry (the bank's palette for 255) with the new state's handler in the same frame, and every
// state from its first frame to its end, with parents in the main pool that the tests move
// and change; the particle spawner by direct calls; and the resumes of the long handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/table_object_stage.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/table_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

struct Variant {
    u8 bank, palette, layer, anim, state;
};
// The test's own entries; variant 7's is the one the particles take (bank 75, the bank's
// palette, layer 7, animation 1, state 7).
constexpr Variant kVariants[9] = {
    {70, 0x33, 4, 5, 1}, {70, 255, 5, 6, 2},  {71, 0x44, 6, 7, 3}, {71, 255, 2, 8, 4}, {70, 0x55, 3, 9, 5},
    {70, 0x56, 3, 9, 5}, {71, 0x66, 1, 10, 8}, {75, 255, 7, 1, 7}, {71, 0x77, 0, 11, 6},
};
constexpr u8 kBankPalette70 = 0x1A, kBankPalette71 = 0x2B, kBankPalette75 = 0x3C;
constexpr u16 kSlot70 = 0x0170, kSlot71 = 0x0171, kSlot75 = 0x0175;
constexpr u32 kStates[9] = {kTableObjStart, kTableObjRiser,   kTableObjPinned,   kTableObjOnce,  kTableObjHeld,
                            kTableObjEmitter, kTableObjIdle, kTableObjParticle, kTableObjOffset};

constexpr RecordField kFieldNear{"near", kParentPlayerNear, 1, false};
constexpr RecordField kFieldStarted{"started", kTableObjStarted, 1, false};
constexpr RecordField kFieldEnding{"ending", kTableObjEnding, 1, false};

u8 palette_of(const Variant& v)
{
    if (v.palette != 255)
        return v.palette;
    return v.bank == 70 ? kBankPalette70 : v.bank == 71 ? kBankPalette71 : kBankPalette75;
}


struct TableStage : TableObjectStage {
    explicit TableStage(i16 cx = 0, i16 cy = 0) : TableObjectStage(cx, cy)
    {
        run.set_kind(kRunEffectPool, kTableObjKind, kTableObjRun);
        for (u32 s = 0; s < 9; ++s)
            g.put_word(kTableObjStates + 4 * s, kStates[s]);
        for (u32 v = 0; v < 9; ++v) {
            const Variant& e = kVariants[v];
            g.put_bytes(kTableObjVariants + 5 * v,
                        std::string{static_cast<char>(e.bank), static_cast<char>(e.palette),
                                    static_cast<char>(e.layer), static_cast<char>(e.anim),
                                    static_cast<char>(e.state)});
        }
        put_stage_bank(g, 70, 0, kSlot70, kBankPalette70);
        put_stage_bank(g, 71, 1, kSlot71, kBankPalette71);
        put_stage_bank(g, 75, 2, kSlot75, kBankPalette75);
        put_stage_sine(g);
        g.put_half(kPlayerRecord + kObjXPixel, 0x7000);  // far from everything
        g.put_half(kPlayerRecord + kObjYPixel, 0x7000);
    }

    // A parent in the main pool (which the runner does not run).
    u32 parent(u8 kind, u8 param, i16 x, i16 y, u8 flip = 0)
    {
        const u32 p = record_of(kPoolMain, 5);
        g.put_bytes(p, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(g, p + kObjInUse, 1);
        put_byte(g, p + kObjKind, kind);
        put_byte(g, p + kObjParam, param);
        g.put_half(p + kObjXPixel, static_cast<u16>(x));
        g.put_half(p + kObjYPixel, static_cast<u16>(y));
        put_byte(g, p + kObjFlip, flip);
        return p;
    }

    u32 effect(u8 variant, i32 x, i32 y, u32 parent_record = 0, u8 flip = 0)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kTableObjKind, .param = variant, .x = x, .y = y, .flip = flip});
        g.put_word(rec + kTableObjParent, parent_record);
        return rec;
    }
};

TEST(TableStartedObjectBehaviour, TheStartTakesItsVariantsLookAndRunsTheNewStatesHandlerAtOnce)
{
    for (u32 v = 0; v < 9; ++v) {
        SCOPED_TRACE(v);
        TableStage s;
        // Every working state stood in here, so that only the start's own stores show.
        for (u32 st = 1; st < 9; ++st)
            s.g.put_word(kTableObjStates + 4 * st, 0x80050000 + 0x10 * st);
        for (u32 st = 1; st < 9; ++st)
            s.run.listen(0x80050000 + 0x10 * st, ("state" + std::to_string(st)).c_str());
        const u32 rec = s.effect(static_cast<u8>(v), 123, 45, 0, 0xC0);
        s.g.put_word(rec + kObjVx, 0x12345678);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        const Variant& e = kVariants[v];
        EXPECT_EQ(byte_at(s.g, rec + kObjState), e.state);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), e.bank);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), palette_of(e));
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), e.bank == 70 ? kSlot70 : e.bank == 71 ? kSlot71 : kSlot75);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), e.layer);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), e.anim);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjFrame)), stage_frame(e.anim));
        EXPECT_EQ(byte_at(s.g, rec + kObjFrameTimer), kStageTicks);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0xC0) << "the spawner's flip kept";
        EXPECT_EQ(s.g.half(rec + kObjXPixel), 123);
        EXPECT_EQ(s.g.half(rec + kObjYPixel), 45);
        EXPECT_EQ(s.g.word(rec + kObjVx), 0x12345678u);
        for (u32 st = 1; st < 9; ++st) {
            const auto& heard = s.run.heard(("state" + std::to_string(st)).c_str());
            if (st == e.state) {
                ASSERT_EQ(heard.size(), 1u) << "the new state's handler in the start's frame";
                EXPECT_EQ(heard[0], (Heard{0, {rec, e.anim, 0, 0}})) << "a0 the record";
            } else {
                EXPECT_TRUE(heard.empty()) << st;
            }
        }
    }
}

// The riser: 6 pixels up a frame from its first frame, its end animation after 50 frames
// (sooner when its parent stops being a kind-40 record with +7 = 1), freed at that
// animation's end mark; it keeps the parent's x while the parent passes, and marks the parent
// while the player is within 15 pixels on both axes before it begins to end.
struct RiserCase {
    const char* name;
    i16 player_dx, player_y;
    u32 parent_fails;  // the frame from which the parent's +7 is 0 (0: never)
    u32 end_at;        // the frame its end animation starts
    u32 freed;         // the frame it goes: the end animation's end mark
    i64 near_from;     // the first frame the parent's +82 is 1 (-1: never)
};

TEST(TableStartedObjectBehaviour, TheRiserRisesFollowsItsParentAndMarksItWhenThePlayerIsNear)
{
    const RiserCase cases[] = {
        // The countdown's end starts animation 23 before that frame's step: three steps more.
        {"no player near: the countdown ends it", 0x3000, 0x3000, 0, 49, 52, -1},
        {"the player 15 right: marked from the frame it comes within 15 above", 15, 450, 0, 49, 52, 5},
        {"the player 15 left", -15, 450, 0, 49, 52, 5},
        {"16 right: never", 16, 450, 0, 49, 52, -1},
        {"the player reached in the countdown's last frame", 0, 196, 0, 49, 52, 48},
        {"reached only once it ends: never", 0, 190, 0, 49, 52, -1},
        // A failing parent starts it after the step: four more.
        {"a parent that fails ends it at once", 0x3000, 0x3000, 10, 10, 14, -1},
        {"the parent fails before the player comes near", 0, 450, 3, 3, 7, -1},
    };
    for (const RiserCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableStage s(0, 200);
        const i16 px = 100;
        const u32 p = s.parent(kFlungKind, 1, px, 250);
        s.g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(px + c.player_dx));
        s.g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(c.player_y));
        const u32 rec = s.effect(0, 40, 500, p);
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldEnding, kFieldAnim});
        s.run.watch(p, {kFieldNear});
        // The parent walks right a pixel a frame with the player beside it, and fails when the
        // case says.
        s.run.after_pools([&](u32 f) {
            s.g.put_half(p + kObjXPixel, static_cast<u16>(px + f + 1));
            s.g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(px + f + 1 + c.player_dx));
            if (c.parent_fails != 0 && f + 1 == c.parent_fails)
                put_byte(s.g, p + kObjParam, 0);
        });
        ASSERT_TRUE(s.run.run({{70, 0}})) << s.run.failure();
        const u32 freed = c.freed;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {freed, 0}}));
        EXPECT_EQ(s.run.changes(rec, "ending"), (Changes{{0, 0}, {c.end_at, 1}, {freed, 0}})) << "obj_free clears +3";
        EXPECT_EQ(s.run.value(c.end_at, rec, "anim"), kRiserEndAnim);
        for (u32 f = 0; f <= freed; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(s.run.value(f, rec, "y"), 500 - 6 * static_cast<i64>(f + 1));
            // The parent's x while it passes, its last passing x after; the frame it goes in
            // frees it before the copy.
            const u32 copied = f == freed ? f - 1 : f;
            const u32 follows = c.parent_fails == 0 ? copied : std::min(copied, c.parent_fails - 1);
            EXPECT_EQ(s.run.value(f, rec, "x"), px + static_cast<i64>(follows));
        }
        if (c.near_from < 0) {
            EXPECT_EQ(s.run.changes(p, "near"), (Changes{{0, 0}}));
        } else {
            EXPECT_EQ(s.run.changes(p, "near"), (Changes{{0, 0}, {static_cast<u32>(c.near_from), 1}}));
        }
        // Drawn every frame it lives on in the window, not in the frame it goes.
        EXPECT_EQ(s.drawn(rec).size(), freed);
    }
}

// Pinned: on the parent; no step on its first call; a parent that goes frees it, and the
// record is placed, marked started and drawn in that call all the same.
TEST(TableStartedObjectBehaviour, APinnedEffectSitsOnItsParentAndGoesWithIt)
{
    for (bool kind_changes : {false, true}) {
        SCOPED_TRACE(kind_changes);
        TableStage s;
        const u32 p = s.parent(kFlungKind, 0, 200, 120);
        const u32 rec = s.effect(1, 0, 0, p);
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFrame, kFieldStarted});
        s.run.after_pools([&](u32 f) {
            s.g.put_half(p + kObjXPixel, static_cast<u16>(200 + 3 * (f + 1)));
            s.g.put_half(p + kObjYPixel, static_cast<u16>(120 - 2 * (f + 1)));
            if (f + 1 == 6) {
                if (kind_changes)
                    put_byte(s.g, p + kObjParam, 1);
                else
                    put_byte(s.g, p + kObjInUse, 0);
            }
        });
        ASSERT_TRUE(s.run.run({{9, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {6, 0}}));
        for (u32 f = 0; f <= 6; ++f) {
            EXPECT_EQ(s.run.value(f, rec, "x"), 200 + 3 * f);
            EXPECT_EQ(s.run.value(f, rec, "y"), 120 - 2 * f);
        }
        // Animation 6 unstepped in frame 0, then a step a frame: the end mark after four.
        EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, stage_frame(6)}, {4, stage_last_frame(6)}}));
        EXPECT_EQ(s.run.changes(rec, "started"), (Changes{{0, 1}}));
        EXPECT_EQ(s.drawn(rec), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6}));
    }
}

// Once in place: drawn unstepped first, stepped after; freed undrawn by the step that leaves
// the end-marked frame with one tick.
TEST(TableStartedObjectBehaviour, AOnceEffectPlaysItsAnimationOnceWhereItStands)
{
    TableStage s;
    const u32 rec = s.effect(2, 60, 70);
    s.run.watch(rec, {kFieldInUse, kFieldFrame, kFieldX, kFieldY});
    ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
    // Steps from frame 1: the end mark at the fourth (frame 4), its ticks 3, 2, 1 after.
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {7, 0}}));
    EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, stage_frame(7)}, {4, stage_last_frame(7)}}));
    EXPECT_EQ(s.drawn(rec), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.run.changes(rec, "x"), (Changes{{0, 60}}));
}

// Held: the parent's position and flip while its byte +80 is set, whatever its in-use byte.
TEST(TableStartedObjectBehaviour, AHeldEffectFollowsWhileItsParentHoldsIt)
{
    TableStage s;
    const u32 p = s.parent(9, 0, 50, 60, 0x40);
    put_byte(s.g, p + kParentHold, 1);
    put_byte(s.g, p + kObjInUse, 0);
    const u32 rec = s.effect(3, 0, 0, p);
    s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFlip, kFieldFrame});
    s.run.after_pools([&](u32 f) {
        s.g.put_half(p + kObjXPixel, static_cast<u16>(50 - (f + 1)));
        put_byte(s.g, p + kObjFlip, (f & 1) != 0 ? 0x40 : 0x80);
        if (f + 1 == 5)
            put_byte(s.g, p + kParentHold, 0);
    });
    ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {5, 0}}));
    EXPECT_EQ(s.run.changes(rec, "flip"), (Changes{{0, 0x40}, {1, 0x80}, {2, 0x40}, {3, 0x80}, {4, 0x40}}));
    for (u32 f = 0; f < 5; ++f)
        EXPECT_EQ(s.run.value(f, rec, "x"), 50 - static_cast<i64>(f));
    EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, stage_frame(8)}, {4, stage_last_frame(8)}}));
    EXPECT_EQ(s.drawn(rec), (std::vector<u32>{0, 1, 2, 3, 4}));
}

// The emitter: on a frame whose emission byte is n != 0 and while the parent shows, placed at
// the parent plus offset record n - 1 (the first pair for variant 5, else the second; both
// mirrored by any flip), the spawner called with n - 1, stepped and drawn; left alone on the
// other frames; freed when the parent stops being a kind-39 record.
TEST(TableStartedObjectBehaviour, TheEmitterStandsAtItsParentsFrameOffsetAndCallsTheSpawner)
{
    struct Frame {
        u8 parent_frame, visible, flip;
    };
    const Frame frames[] = {{0x10, 1, 0}, {0x11, 1, 0}, {0x12, 1, 0x40}, {0x13, 0, 0}, {0x14, 1, 0x80},
                            {0x10, 1, 0}, {0x11, 1, 0x01}};
    const u8 bytes[5] = {0, 1, 2, 4, 3};  // the emission bytes of parent frames 0x10-0x14
    const u16 offsets[4][4] = {{5, 6, 50, 60}, {7, 0xFFF8, 70, 0xFF80}, {1, 2, 3, 4}, {0x100, 9, 0x200, 90}};
    for (u8 variant : {4, 5}) {
        SCOPED_TRACE(variant);
        TableStage s;
        for (u32 i = 0; i < 5; ++i)
            put_byte(s.g, kEmitterFrameBytes + 0x10 + i, bytes[i]);
        for (u32 i = 0; i < 4; ++i)
            for (u32 j = 0; j < 4; ++j)
                s.g.put_half(kEmitterOffsets + 8 * i + 2 * j, offsets[i][j]);
        s.run.listen(kTableObjSpawnParticle, "spawner");
        const u32 p = s.parent(kEmitterParentKind, 0, 150, 100);
        const u32 rec = s.effect(variant, 11, 22, p);
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFlip, kFieldFrame});
        const auto set_parent = [&](u32 f) {
            put_byte(s.g, p + kObjVisible, frames[f].visible);
            put_byte(s.g, p + kObjFlip, frames[f].flip);
            s.g.put_half(p + kObjFrame, static_cast<u16>(0x0700 | frames[f].parent_frame));
        };
        set_parent(0);
        s.run.after_pools([&](u32 f) {
            if (f + 1 < std::size(frames))
                set_parent(f + 1);
            else
                put_byte(s.g, p + kObjKind, 38);
        });
        ASSERT_TRUE(s.run.run({{std::size(frames) + 1, 0}})) << s.run.failure();
        i64 x = 11, y = 22, anim = stage_frame(9);
        u32 steps = 0;
        std::vector<Heard> spawns;
        std::vector<u32> drawn;
        for (u32 f = 0; f < std::size(frames); ++f) {
            SCOPED_TRACE(f);
            const Frame& fr = frames[f];
            const u8 n = bytes[fr.parent_frame - 0x10];
            if (n != 0 && fr.visible != 0) {
                const u32 i = n - 1u;
                const u16 dx = offsets[i][variant == 5 ? 0 : 2], dy = offsets[i][variant == 5 ? 1 : 3];
                x = static_cast<i16>(fr.flip != 0 ? 150 - dx : 150 + dx);
                y = static_cast<i16>(fr.flip != 0 ? 100 - dy : 100 + dy);
                spawns.push_back({f, {rec, i, 0, 0}});
                if (++steps == 4)
                    anim = stage_last_frame(9);
                drawn.push_back(f);
            }
            EXPECT_EQ(s.run.value(f, rec, "x"), x);
            EXPECT_EQ(s.run.value(f, rec, "y"), y);
            EXPECT_EQ(s.run.value(f, rec, "flip"), fr.flip) << "the parent's flip copied first";
            EXPECT_EQ(s.run.value(f, rec, "frame"), anim);
        }
        std::vector<Heard> heard;
        for (Heard h : s.run.heard("spawner")) {
            h.a[2] = h.a[3] = 0;  // what the emitter leaves there is not the spawner's
            heard.push_back(h);
        }
        EXPECT_EQ(heard, spawns);
        EXPECT_EQ(s.drawn(rec), drawn);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {static_cast<u32>(std::size(frames)), 0}}));
    }
}

// The spawner: one frame in four, into the first free record, a kind-30 particle of variant 7
// at the emitter with its direction byte; nothing else of the record written.
TEST(TableStartedObjectBehaviour, TheParticleSpawnerMakesAParticleOnEveryFourthFrame)
{
    struct Case {
        const char* name;
        u32 counter;
        u32 index;
        u8 flip;
        bool full;
        i64 base;  // -1: no particle
    };
    const Case cases[] = {
        {"index 0: about straight down", 0x100, 0, 0, false, kParticleDown},
        {"index 3, facing: down and right", 0x104, 3, 0, false, kParticleRight},
        {"index 3, flipped: down and left", 0x108, 3, 0x80, false, kParticleLeft},
        {"index 0x103: its low byte 3", 0x10C, 0x103, 0x40, false, kParticleLeft},
        {"index 2 flipped: the flip does not count", 0, 2, 0x40, false, kParticleDown},
        {"a counter not a multiple of 4", 0x101, 0, 0, false, -1},
        {"another", 0x102, 3, 0, false, -1},
        {"a full pool", 0x100, 0, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            g.put_bytes(record_of(kPoolFx, i), std::string(64, '\x5A'));
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 1);
        }
        const u32 slot = record_of(kPoolFx, 77);
        if (!c.full)
            put_byte(g, slot + kObjInUse, 0);
        const u32 emitter = record_of(kPoolFx, 3);
        g.put_half(emitter + kObjXPixel, 0x1234);
        g.put_half(emitter + kObjYPixel, 0xFEDC);
        put_byte(g, emitter + kObjFlip, c.flip);
        g.put_word(kPlayFrameCounter, c.counter);
        g.put_word(kRngState, 0x2468ACE1);
        const std::string before = g.bytes(kPoolFx.base, kPoolFx.bytes());
        ASSERT_EQ(g.call(kTableObjSpawnParticle, {emitter, c.index}), End::Returned);
        u32 state = 0x2468ACE1;
        if (c.base < 0) {
            EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()), before);
            EXPECT_EQ(g.word(kRngState), state) << "no draw";
            continue;
        }
        const u32 draw = rng_step(state);
        std::string want = before.substr(slot - kPoolFx.base, 64);
        want[kObjInUse] = 1;
        want[kObjKind] = kTableObjKind;
        want[kObjParam] = kParticleVariant;
        want[kObjXPixel] = 0x34, want[kObjXPixel + 1] = 0x12;
        want[kObjYPixel] = static_cast<char>(0xDC), want[kObjYPixel + 1] = static_cast<char>(0xFE);
        want[kTableObjDirection] = static_cast<char>(c.base + (draw & 0x1F));
        EXPECT_EQ(g.bytes(slot, 64), want);
        EXPECT_EQ(g.word(kRngState), state);
    }
}

// The particle: variant 7's start, its velocity along its direction at speed 256 on its first
// call (skipped when the slot's +2 is already set), a step on every call, freed at the end mark
// before it moves.
TEST(TableStartedObjectBehaviour, AParticleFliesAlongItsDirectionUntilItsAnimationEnds)
{
    struct Case {
        const char* name;
        u8 direction;
        u8 started;
    };
    const Case cases[] = {{"down", 112, 0}, {"down and right", 100, 0}, {"down and left", 150, 0},
                          {"a slot left started: the slot's speeds", 112, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableStage s;
        const u32 rec = s.effect(kParticleVariant, 160, 100);
        put_byte(s.g, rec + kTableObjDirection, c.direction);
        put_byte(s.g, rec + kTableObjStarted, c.started);
        s.g.put_word(rec + kObjVx, 0x00018000);
        s.g.put_word(rec + kObjVy, 0xFFFF0000);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 75);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kBankPalette75);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 7);
        const u32 vx = c.started != 0 ? 0x00018000 : stage_velocity_part(kParticleSpeed, c.direction);
        const u32 vy = c.started != 0 ? 0xFFFF0000 : stage_velocity_part(kParticleSpeed, c.direction + 64u);
        // Steps in frames 0-3: the fourth leaves the end mark and frees it before its move.
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {3, 0}}));
        for (u32 f = 0; f < 3; ++f) {
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>((160u << 16) + (f + 1) * vx));
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>((100u << 16) - (f + 1) * vy));
        }
        EXPECT_EQ(s.run.value(3, rec, "x16"), s.run.value(2, rec, "x16"));
        EXPECT_EQ(s.drawn(rec), (std::vector<u32>{0, 1, 2}));
    }
}

// The emitter with the real spawner: every fourth frame a particle in the first free record,
// which the effect loop meets later in the same frame (it lies after the emitter), so that it
// starts as variant 7 and flies in the frame it is made; the first one's end frees its record
// in time for the next.
TEST(TableStartedObjectBehaviour, AnEmittersParticlesStartAndFlyInTheFrameTheyAreMade)
{
    TableStage s;
    put_byte(s.g, kEmitterFrameBytes + 0x21, 4);  // offset record 3: the side index
    const u32 p = s.parent(kEmitterParentKind, 0, 150, 100, 0x40);
    put_byte(s.g, p + kObjVisible, 1);
    s.g.put_half(p + kObjFrame, 0x0021);
    s.g.put_word(kRngState, 0x0F0F1234);
    const u32 emitter = s.effect(4, 0, 0, p);
    ASSERT_EQ(emitter, record_of(kPoolFx, 0));
    const u32 first = record_of(kPoolFx, 1);
    s.run.watch(first, {kFieldInUse, kFieldState, kFieldStarted, kFieldVx, kFieldVy});
    ASSERT_TRUE(s.run.run({{9, 0}})) << s.run.failure();
    // Counter 0x40 + f: particles in frames 0, 4 and 8, each into record 1, freed by its
    // animation's end mark in its fourth frame.
    for (u32 f = 0; f < 9; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(s.run.spawned_in(f, kRunEffectPool), f % 4 == 0 ? std::vector<u32>{1} : std::vector<u32>{});
        EXPECT_EQ(s.run.value(f, first, "in_use"), f % 4 == 3 ? 0 : 1);
    }
    u32 state = 0x0F0F1234;
    const u32 dir = kParticleLeft + (rng_step(state) & 0x1F);  // the flipped emitter, index 3
    EXPECT_EQ(s.run.value(0, first, "state"), kParticleVariant);
    EXPECT_EQ(s.run.value(0, first, "started"), 1);
    EXPECT_EQ(s.run.value(0, first, "vx"), static_cast<i32>(stage_velocity_part(kParticleSpeed, dir)));
    EXPECT_EQ(s.run.value(0, first, "vy"), static_cast<i32>(stage_velocity_part(kParticleSpeed, dir + 64)));
    // obj_free cleared +2 with the record, so the next particle there sets its speed again.
    EXPECT_EQ(s.run.value(3, first, "started"), 0);
    EXPECT_EQ(s.run.value(4, first, "started"), 1);
}

// At signed offsets: x mirrored on the parent's bit 0x40 only, y never; freed (still drawn)
// on the call whose step leaves the end-marked frame with one tick; at once, undrawn, when
// the parent goes.
TEST(TableStartedObjectBehaviour, AnOffsetEffectKeepsItsOffsetsFromItsParent)
{
    struct Case {
        const char* name;
        u8 flip;
        i8 dx, dy;
        u32 parent_goes;  // 0: never
    };
    const Case cases[] = {
        {"facing", 0, -5, 7, 0},
        {"mirrored: x less the offset", 0x40, -5, 7, 0},
        {"upside down only: as facing", 0x80, 20, -30, 0},
        {"the parent goes in frame 2", 0x40, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableStage s;
        const u32 p = s.parent(12, 0, -10, 100, c.flip);
        const u32 rec = s.effect(6, 0, 0, p);
        put_byte(s.g, rec + kTableObjOffsetX, static_cast<u8>(c.dx));
        put_byte(s.g, rec + kTableObjOffsetY, static_cast<u8>(c.dy));
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY, kFieldFlip});
        s.run.after_pools([&](u32 f) {
            s.g.put_half(p + kObjXPixel, static_cast<u16>(-10 + 4 * static_cast<i32>(f + 1)));
            if (c.parent_goes != 0 && f + 1 == c.parent_goes)
                put_byte(s.g, p + kObjInUse, 0);
        });
        ASSERT_TRUE(s.run.run({{9, 0}})) << s.run.failure();
        const u32 last = c.parent_goes != 0 ? c.parent_goes : 6;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {last, 0}}));
        for (u32 f = 0; f < (c.parent_goes != 0 ? c.parent_goes : 7); ++f) {
            const i32 px = -10 + 4 * static_cast<i32>(f);
            EXPECT_EQ(s.run.value(f, rec, "x"), (c.flip & 0x40) != 0 ? px - c.dx : px + c.dx);
            EXPECT_EQ(s.run.value(f, rec, "y"), 100 + c.dy);
            EXPECT_EQ(s.run.value(f, rec, "flip"), c.flip);
        }
        std::vector<u32> drawn;
        for (u32 f = 0; f < (c.parent_goes != 0 ? c.parent_goes : 7); ++f)
            drawn.push_back(f);
        EXPECT_EQ(s.drawn(rec), drawn);
    }
}

TEST(TableStartedObjectBehaviour, TheIdleStateKeepsItsRecordUndrawnForEver)
{
    TableStage s;
    const u32 rec = s.effect(8, 30, 30);
    s.run.watch(rec, {kFieldInUse, kFieldState, kFieldFrame});
    ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 6}}));
    EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, stage_frame(11)}}));
    EXPECT_TRUE(s.drawn(rec).empty());
    // The emitter's last word entered on its own goes on into the idle state's return: three
    // instructions.
    s.g.time_loads(false);
    ASSERT_EQ(s.g.call(kTableObjEmitterSlot, {rec}), End::Returned);
    ASSERT_EQ(s.g.call(kTableObjEmitterSlot, {rec}), End::Returned);
    EXPECT_EQ(s.g.cycles(), 3u);
}

// The kind routine's cost on its way to the idle state: its 15 instructions less its three
// loads (the state, the handler's word, ra), and the idle state's two.
TEST(TableStartedObjectBehaviour, TheKindRoutinesPathCostsItsBlocks)
{
    TableStage s;
    const u32 rec = record_of(kPoolFx, 9);
    put_byte(s.g, rec + kObjInUse, 1);
    put_byte(s.g, rec + kObjState, 6);
    s.g.time_loads(false);
    ASSERT_EQ(s.g.call(kTableObjRun, {rec}), End::Returned);
    ASSERT_EQ(s.g.call(kTableObjRun, {rec}), End::Returned);
    EXPECT_EQ(s.g.cycles(), instructions_of({{kTableObjRun, 0x8012D314}}) - 3 +
                                instructions_of({{kTableObjIdle, kTableObjParticle}}));
}

// Every block start of the long handlers, the start and the spawner: an interrupt there leaves
// what the straight run leaves.
TEST(TableStartedObjectBehaviour, TheHandlersResumesLeaveWhatTheirStraightRunsLeave)
{
    struct Case {
        u32 routine;
        u8 variant, state, started, ending, countdown;
        u16 frame;
        u8 timer, flip;  // the record's (the flip the parent's too)
        u8 parent_kind, parent_param, parent_visible;
        u16 parent_frame;
        u32 a1, counter;
    };
    const Case cases[] = {
        {kTableObjStart, 4, 0, 0, 0, 0, 0, 0, 0, 39, 0, 1, 0x11, 0, 0},
        {kTableObjStart, 1, 0, 0, 0, 0, 0, 0, 0, 40, 0, 1, 0, 0, 0},
        {kTableObjRiser, 0, 1, 0, 0, 0, 0, 0, 0, 40, 1, 0, 0, 0, 0},
        {kTableObjRiser, 0, 1, 1, 0, 1, 0, 0, 0, 40, 1, 0, 0, 0, 0},
        {kTableObjRiser, 0, 1, 1, 0, 9, 0, 0, 0, 40, 2, 0, 0, 0, 0},
        {kTableObjRiser, 0, 1, 1, 0, 9, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {kTableObjRiser, 0, 1, 1, 1, 9, 0x8000, 5, 0, 40, 1, 0, 0, 0, 0},
        {kTableObjRiser, 0, 1, 1, 1, 9, 0, 5, 0, 40, 1, 0, 0, 0, 0},
        {kTableObjPinned, 1, 2, 1, 0, 0, 0, 5, 0, 40, 0, 0, 0, 0, 0},
        {kTableObjPinned, 1, 2, 0, 0, 0, 0, 5, 0, 40, 1, 0, 0, 0, 0},
        {kTableObjPinned, 1, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjOnce, 2, 3, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjOnce, 2, 3, 1, 0, 0, 0x8000, 2, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjOnce, 2, 3, 1, 0, 0, 0x8000, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjOnce, 2, 3, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjHeld, 3, 4, 1, 0, 0, 0, 5, 0x40, 0, 1, 0, 0, 0, 0},
        {kTableObjHeld, 3, 4, 0, 0, 0, 0, 5, 0, 0, 1, 0, 0, 0, 0},
        {kTableObjHeld, 3, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjEmitter, 5, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0x11, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0x13, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0x40, 39, 0, 1, 0x12, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 0, 0x11, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0x10, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0, 38, 0, 1, 0x11, 0, 0},
        {kTableObjEmitter, 4, 5, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0x11, 0, 0},
        {kTableObjParticle, 7, 7, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjParticle, 7, 7, 1, 0, 0, 0x8000, 5, 0, 0, 0, 0, 0, 0, 0},
        {kTableObjOffset, 6, 8, 0, 0, 0, 0, 5, 0, 12, 0, 1, 0, 0, 0},
        {kTableObjOffset, 6, 8, 0, 0, 0, 0x8000, 2, 0x40, 12, 0, 1, 0, 0, 0},
        {kTableObjOffset, 6, 8, 0, 0, 0, 0x8000, 5, 0x40, 12, 0, 1, 0, 0, 0},
        {kTableObjOffset, 6, 8, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0},
        {kTableObjSpawnParticle, 4, 5, 0, 0, 0, 0, 5, 0x40, 39, 0, 1, 0, 3, 0},
        {kTableObjSpawnParticle, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0, 3, 0},
        {kTableObjSpawnParticle, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0, 1, 0},
        {kTableObjSpawnParticle, 4, 5, 0, 0, 0, 0, 5, 0, 39, 0, 1, 0, 1, 2},
    };
    TableStage s;
    for (u32 i = 0; i < 5; ++i)
        put_byte(s.g, kEmitterFrameBytes + 0x10 + i, static_cast<u8>(i));
    for (u32 i = 0; i < 32; ++i)
        put_byte(s.g, kEmitterOffsets + i, static_cast<u8>(3 * i + 1));
    const u32 rec = record_of(kPoolFx, 4);
    const u32 p = record_of(kPoolMain, 2);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        s.g.put_bytes(p, std::string(96, '\0'));
        put_byte(s.g, p + kObjInUse, c.parent_kind != 0 ? 1 : 0);
        put_byte(s.g, p + kObjKind, c.parent_kind);
        put_byte(s.g, p + kObjParam, c.parent_param);
        put_byte(s.g, p + kObjVisible, c.parent_visible);
        put_byte(s.g, p + kObjFlip, c.flip);
        put_byte(s.g, p + kParentHold, c.parent_param);
        s.g.put_half(p + kObjFrame, c.parent_frame);
        s.g.put_half(p + kObjXPixel, 100);
        s.g.put_half(p + kObjYPixel, 90);
        s.g.put_half(kPlayerRecord + kObjXPixel, 100);
        s.g.put_half(kPlayerRecord + kObjYPixel, 90);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kTableObjKind);
        put_byte(s.g, rec + kObjParam, c.variant);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kTableObjStarted, c.started);
        put_byte(s.g, rec + kTableObjEnding, c.ending);
        put_byte(s.g, rec + kTableObjCountdown, c.countdown);
        put_byte(s.g, rec + kObjFlip, c.flip);
        put_byte(s.g, rec + kObjAnimBank, 70);
        s.g.put_half(rec + kObjFrame, c.frame);
        put_byte(s.g, rec + kObjFrameTimer, c.timer);
        s.g.put_word(rec + kObjAnimEntry, kStageScripts);
        s.g.put_half(rec + kObjXPixel, 100);
        s.g.put_half(rec + kObjYPixel, 95);
        s.g.put_word(rec + kTableObjParent, p);
        s.g.put_word(kPlayFrameCounter, c.counter);
        s.g.put_word(kRngState, 0x13572468);
        EXPECT_EQ(s.g.call(c.routine, {rec, c.a1}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + s.g.bytes(p, 96) + std::to_string(s.g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 r : {kTableObjStart, kTableObjRiser, kTableObjPinnedRest, kTableObjOnce, kTableObjHeld, kTableObjEmitter,
                  kTableObjParticle, kTableObjOffset, kTableObjSpawnParticle})
        for (u32 a : resume_rows_of(r))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- The effect pool's own loop over these kinds ----

TEST(EffectKindDispatch, TheEffectLoopRunsEachKindByItsTableWordAndFollowsARewrittenWord)
{
    TableStage s;
    // Kind 40's parameter entry 0: a spark (animation 3, layer 6, follow-up state 1).
    s.g.put_bytes(kFlungParams, std::string("\x03\x06\x01\x00", 4));
    s.g.put_word(kFlungStates + 0, kFlungFxSetUp);
    s.g.put_word(kFlungStates + 4, kFlungSparkRun);
    s.g.put_word(kFlungStates + 12, kFlungSparkSetUp);
    s.g.put_word(kKindTableFx + 4 * kFlungKind, kFlungFx);
    s.g.put_word(kKindTableFx + 4 * kRiderKind, kRiderSprite);
    s.g.put_word(kRiderStates + 0, kRiderSpriteSetUp);
    s.g.put_word(kRiderStates + 4, kRiderSpriteFollow);
    put_stage_bank(s.g, kFlungBank, 3, 0x0195, 0x95);
    put_stage_bank(s.g, kSparkBank, 3, 0x0109, 0x09);
    put_stage_bank(s.g, kRiderBank, 3, 0x0184, 0x84);
    const u32 owner = record_of(kPoolMain, 8);
    const u32 rider = record_of(kPoolFx, 10), spark = record_of(kPoolFx, 11), table = record_of(kPoolFx, 12);
    const auto lay = [&] {
        for (u32 rec : {rider, spark, table})
            s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, owner + kObjInUse, 1);
        put_byte(s.g, owner + kObjKind, kRiderOwnerKind);
        s.g.put_word(owner + kOwnerRider, rider);
        s.g.put_word(owner + kObjX, 100 << 16);
        s.g.put_word(owner + kObjY, 100 << 16);
        const std::pair<u32, u8> kinds[] = {{rider, kRiderKind}, {spark, kFlungKind}, {table, kTableObjKind}};
        for (const auto& [rec, kind] : kinds) {
            put_byte(s.g, rec + kObjInUse, 1);
            put_byte(s.g, rec + kObjKind, kind);
        }
        s.g.put_word(rider + kRiderOwner, owner);
        put_byte(s.g, rider + kRiderShow, 1);
        put_byte(s.g, table + kObjParam, 8);  // the idle variant
    };
    lay();
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(byte_at(s.g, rider + kObjAnimBank), kRiderBank);
    EXPECT_EQ(byte_at(s.g, rider + kObjState), 1);
    EXPECT_EQ(byte_at(s.g, spark + kObjAnimBank), kSparkBank);
    EXPECT_EQ(byte_at(s.g, spark + kObjState), 1);
    EXPECT_EQ(byte_at(s.g, table + kObjState), 6);
    EXPECT_EQ(byte_at(s.g, table + kObjAnimBank), 71);
    // Kind 35's word now names kind 40's routine: the rider's record is set up as a spark.
    s.g.put_word(kKindTableFx + 4 * kRiderKind, kFlungFx);
    lay();
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(byte_at(s.g, rider + kObjAnimBank), kSparkBank);
    EXPECT_EQ(byte_at(s.g, rider + kObjDrawLayer), 6);
    EXPECT_EQ(byte_at(s.g, rider + kObjInUse), 1);
    // And kind 30's word kind 35's: the table-started record runs the rider's set-up, whose
    // owner word (0) names no kind-47 owner, and is freed.
    s.g.put_word(kKindTableFx + 4 * kTableObjKind, kRiderSprite);
    lay();
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(byte_at(s.g, table + kObjAnimBank), kRiderBank);
    EXPECT_EQ(byte_at(s.g, table + kObjInUse), 0);
}

} // namespace
} // namespace gametest
