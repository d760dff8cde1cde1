// The one-shot effect and the burst pieces, run in the effect pool by the behaviours' runner:
// the one-shot effect's set-up with its panned sound, its animation to the end mark that frees
// it, and its freeing out of view; a burst piece's window on alternate frames by its slot's
// parity against the frame counter; the piece's start by its parameter byte and its three
// random draws, worked out with the test's own copy of the random generator's formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/thrown_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindOneShot = 0, kKindPiece = 1;
constexpr u32 kMover = 0x80050000;  // a state routine of later pieces, stood in

struct Effects : ItemStage {
    Effects()
    {
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kKindOneShot, kFxOneShot);
        run.set_kind(kRunEffectPool, kKindPiece, kFxBurstPiece);
        run.listen(kSfxPlayPanned, "sfx_panned");
        for (u32 i = 0; i < kPoolFx.records; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
        g.put_word(kBurstPieceStates, kFxBurstPieceStart);
        for (u32 s = 1; s < 7; ++s)
            g.put_word(kBurstPieceStates + 4 * s, kMover);
        run.listen(kMover, "mover");
    }
};

TEST(BurstPieceBehaviour, TheOneShotEffectSetsUpSoundsAndGoesAtItsAnimationsEnd)
{
    Effects s;
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindOneShot, .x = 100, .y = 100});
    put_byte(s.g, rec + kObjFlip, 0xC0);
    s.run.watch(rec, {kFieldInUse, kFieldFrame});
    ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 2);
    EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
    EXPECT_EQ(s.g.half(rec + kObjVramSlot), kPickupSlot);
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kBank2Palette);
    ASSERT_EQ(s.run.heard("sfx_panned").size(), 1u);
    EXPECT_EQ(s.run.heard("sfx_panned")[0], (Heard{0, {rec, kSfxOneShot, 0, 0}}));
    // Freed on the first frame its frame word after the step is end-marked.
    u32 end = 0;
    for (u32 f = 0; f < s.run.frames() && end == 0; ++f)
        if (s.run.value(f, rec, "frame") < 0)
            end = f;
    ASSERT_NE(end, 0u);
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {end, 0}}));
}

TEST(BurstPieceBehaviour, TheOneShotEffectOutOfViewSoundsAndGoesAtOnce)
{
    Effects s;
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindOneShot, .x = 400, .y = 100});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(s.run.heard("sfx_panned").size(), 1u);
}

// A piece in slot `slot` (the effect loop's index) shows and is tested on the frames whose
// counter's parity differs from the slot's; out of view it goes on the first of them.
TEST(BurstPieceBehaviour, APieceIsShownAndTestedOnAlternateFramesBySlotParity)
{
    for (u32 slot : {6u, 7u}) {
        SCOPED_TRACE(slot);
        Effects s;
        s.run.listen(kObjVisibleUpdate, "draw");
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindPiece);
        put_byte(s.g, rec + kObjState, 1);
        put_byte(s.g, rec + kObjVisible, 1);  // what the stood-in draw leaves
        put_byte(s.g, kFxUpdateIndex, static_cast<u8>(slot));
        s.g.put_word(kPlayFrameCounter, 0x100);
        s.run.after_pools([&](u32) { s.g.put_word(kPlayFrameCounter, s.g.word(kPlayFrameCounter) + 1); });
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        std::vector<u32> drawn, want;
        for (const Heard& h : s.run.heard("draw"))
            drawn.push_back(h.frame);
        for (u32 f = 0; f < 6; ++f)
            if (((slot ^ (0x100 + f)) & 1) != 0)
                want.push_back(f);
        EXPECT_EQ(drawn, want);
        ASSERT_EQ(s.run.heard("mover").size(), 6u) << "its state's routine every frame";
        EXPECT_EQ(s.run.heard("mover")[0].a[0], rec);
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
    }
    // Out of view, with the game's own visibility: freed on the first frame it is tested.
    for (u32 slot : {6u, 7u}) {
        SCOPED_TRACE(slot);
        Effects s;
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindPiece);
        put_byte(s.g, rec + kObjState, 1);
        s.g.put_half(rec + kObjXPixel, 400);
        put_byte(s.g, kFxUpdateIndex, static_cast<u8>(slot));
        s.g.put_word(kPlayFrameCounter, 0x100);
        s.run.after_pools([&](u32) { s.g.put_word(kPlayFrameCounter, s.g.word(kPlayFrameCounter) + 1); });
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        const u32 first = (slot & 1) != 0 ? 0 : 1;
        EXPECT_EQ(s.run.changes(rec, "in_use"), first == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {1, 0}}));
    }
}

TEST(BurstPieceBehaviour, APiecesStartTakesItsLookFromItsParameterAndThrowsItAtRandom)
{
    struct Case {
        u8 param;
        u32 seed;
    };
    const Case cases[] = {{4, 0x12345678}, {0, 0}, {5, 0xFFFFFFFF}, {1, 0x00010001}, {2, 0x7FFF8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        GameMachine g;
        put_item_data(g);
        const u32 rec = record_of(kPoolFx, 3);
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, c.param);
        g.put_word(kRngState, c.seed);
        ASSERT_EQ(g.call(kFxBurstPieceStart, {rec}), End::Returned);
        u32 state = c.seed;
        const u32 flip = rng_step(state) & 0xC0;
        const u32 r2 = rng_step(state);
        const u32 m = (r2 & 0x7FFF) << 3;
        const u32 vx = (r2 & 0x8000) != 0 ? m : 0u - m;
        const u32 vy = 0x30000 + ((rng_step(state) & 0x7FFF) << 3);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.param + 1);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.param + 4);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), 3);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), 2);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kPickupSlot);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kBank2Palette);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), flip);
        EXPECT_EQ(g.word(rec + kObjVx), vx);
        EXPECT_EQ(g.word(rec + kObjVy), vy);
        EXPECT_EQ(g.word(rec + kObjAy), 0x4000u);
        EXPECT_EQ(g.word(kRngState), state) << "three draws";
    }
}

// The sideways draw's delay-slot word entered on its own (its frame and the record in s0 as
// the start leaves them): the draw masked to 15 bits and taken the positive way, vx = that x 8,
// then the upward speed from one more draw, the gravity, s0 and ra from the frame and the
// frame released.
TEST(BurstPieceBehaviour, TheDrawsMaskingEnteredOnItsOwnThrowsThePositiveWay)
{
    const u32 draws[] = {0x00012345, 0xFFFF8000, 0x00007FFF, 0x00008001, 0};
    GameMachine g;
    put_item_data(g);
    const u32 rec = record_of(kPoolFx, 3);
    for (u32 draw : draws) {
        SCOPED_TRACE(draw);
        g.put_bytes(rec, std::string(64, '\0'));
        g.put_word(kRngState, 0x2468ACE1);
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[2] = draw;
        g.r[16] = rec;
        ASSERT_EQ(g.call(kFxPieceMaskSlot), End::Returned);
        u32 state = 0x2468ACE1;
        EXPECT_EQ(g.word(rec + kObjVx), (draw & 0x7FFF) << 3);
        EXPECT_EQ(g.word(rec + kObjVy), 0x30000 + ((rng_step(state) & 0x7FFF) << 3));
        EXPECT_EQ(g.word(rec + kObjAy), 0x4000u);
        EXPECT_EQ(g.word(kRngState), state) << "one draw";
        EXPECT_EQ(g.r[16], 0x5A5A0016u);
        EXPECT_EQ(g.r[29], kStack + 24);
    }
}

TEST(BurstPieceBehaviour, ThePiecesStartsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    put_item_data(g);
    const u32 rec = record_of(kPoolFx, 3);
    const u32 seeds[] = {0x12345678, 0, 0xFFFFFFFF, 0x00010001};
    const auto run = [&](size_t i) {
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, static_cast<u8>(i));
        g.put_word(kRngState, seeds[i]);
        EXPECT_EQ(g.call(kFxBurstPieceStart, {rec}), End::Returned);
        return g.bytes(rec, 64) + g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(g, {0x8012A38C, 0x8012A394, 0x8012A3A0, 0x8012A3C8}, std::size(seeds), run),
              std::vector<u32>{});
}

// ---- fx_burst_random ----

struct BurstCase {
    const char* name;
    std::vector<u32> free;  // the effect pool's free records, in pool order
    u32 addend, seed;
};

const BurstCase kBursts[] = {
    {"a full pool: one draw, nothing made", {}, 0, 0x12345678},
    {"two free records: two fixed pieces", {4, 90}, 0, 0x12345678},
    {"three: the fixed pieces alone", {1, 2, 3}, 0, 0xCAFEF00D},
    {"room for all", {0, 7, 8, 20, 21, 30, 31, 40, 127}, 0, 0x0BADBEEF},
    {"room for all, another draw", {0, 7, 8, 20, 21, 30, 31, 40, 127}, 0, 0x13579BDF},
    {"five free: two random pieces", {10, 11, 12, 13, 14}, 0, 0x7FFF0003},
    {"an addend that wraps the count to 0", {0, 1, 2, 3, 4, 5}, 0xFFFFFFFF, 0},
    {"an addend of 2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 0x00010001},
};

struct Piece {
    u32 record;
    u8 param;
};

// What the routine's rules give: one draw for the count, the three fixed pieces in the first
// free records, then one draw for each random piece allocated, while the count and the pool
// last.
std::vector<Piece> burst_oracle(const BurstCase& c, const u8* params, u32& state)
{
    const u32 n = c.addend + (rng_step(state) & 3) + 1;
    std::vector<Piece> made;
    size_t next = 0;
    for (u32 i = 0; i < 3 && next < c.free.size(); ++i)
        made.push_back({record_of(kPoolFx, c.free[next++]), 4});
    for (u32 i = 0; n != 0 && i < n && next < c.free.size(); ++i)
        made.push_back({record_of(kPoolFx, c.free[next++]), params[rng_step(state) & 15]});
    return made;
}

TEST(BurstPieceBehaviour, ARandomBurstMakesThreeFixedPiecesAndARandomNumberMore)
{
    u8 params[16];
    for (u32 i = 0; i < 16; ++i)
        params[i] = static_cast<u8>(0x30 + 7 * i);  // the test's own table
    for (const BurstCase& c : kBursts) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        for (u32 i = 0; i < 16; ++i)
            put_byte(g, kBurstParams + i, params[i]);
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            g.put_bytes(rec, std::string(64, '\x5A'));
            put_byte(g, rec + kObjInUse, 1);
        }
        for (u32 i : c.free)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
        const u32 parent = record_of(kPoolP2, 3);
        g.put_half(parent + kObjXPixel, 0x7FFF);
        g.put_half(parent + kObjYPixel, 0xFF9C);
        g.put_word(kRngState, c.seed);
        ASSERT_EQ(g.call(kFxBurstRandom, {parent, c.addend}), End::Returned);
        u32 state = c.seed;
        const std::vector<Piece> made = burst_oracle(c, params, state);
        EXPECT_EQ(g.word(kRngState), state) << "the draws";
        std::string want, got;
        for (u32 i : c.free) {
            const u32 rec = record_of(kPoolFx, i);
            got += std::to_string(i) + ":" + std::to_string(byte_at(g, rec + kObjInUse)) + "/" +
                   std::to_string(byte_at(g, rec + kObjKind)) + "/" + std::to_string(byte_at(g, rec + kObjParam)) + "/" +
                   std::to_string(g.half(rec + kObjXPixel)) + "/" + std::to_string(g.half(rec + kObjYPixel)) + "/" +
                   std::to_string(g.half(rec + kObjX)) + " ";
            bool found = false;
            for (const Piece& p : made)
                if (p.record == rec) {
                    want += std::to_string(i) + ":1/1/" + std::to_string(p.param) + "/32767/65436/23130 ";
                    found = true;
                }
            if (!found)
                want += std::to_string(i) + ":0/90/90/23130/23130/23130 ";
        }
        EXPECT_EQ(got, want);
    }
}

// The burst's two loops in guest cycles, with the draw and the pool's allocation stood in (at
// no cost, answering from the case) and loads untimed. A fixed pass is the allocation's call,
// its test, the in-use store and the piece's writes up to the loop's test, 0x8012A640 to
// 0x8012A684 (loads: the parent's x and y); a random pass the allocation's call and test, the
// two stores, the draw's call, the parameter and the position, the count and the test,
// 0x8012A698 to 0x8012A6F8 (loads: the table byte, x and y). Around them: the frame opened and
// the count drawn (to 0x8012A640), the count tested and the random part set up (0x8012A684 to
// 0x8012A698), the block after the last pass, and the end (0x8012A6FC on, loads ra and s0-s3).
TEST(BurstPieceBehaviour, ARandomBurstsPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    struct Case {
        const char* name;
        u32 addend, count_draw;
        u32 records;  // what the pool hands out before it is full
        u32 fixed, random;   // the passes each loop makes
        bool random_meets_full;
    } cases[] = {
        {"one random piece", 0, 0x100, 20, 3, 1, false},
        {"four random pieces", 0, 0x103, 20, 3, 4, false},
        {"an addend of 5: nine", 5, 0x7, 20, 3, 9, false},
        {"the pool full after two random pieces", 0, 0x2, 5, 3, 2, true},
        {"the pool full at once", 0, 0x3, 0, 0, 0, true},
        {"a count wrapped to 0", 0xFFFFFFFF, 0x4, 20, 3, 0, false},
    };
    const u64 fixed_pass = instructions_of({{0x8012A640, 0x8012A684}}) - 2;
    const u64 random_pass = instructions_of({{0x8012A698, 0x8012A6F8}}) - 3;
    const u64 start = instructions_of({{kFxBurstRandom, 0x8012A640}});
    const u64 end = instructions_of({{0x8012A6FC, 0x8012A724}}) - 5;
    const u32 parent = record_of(kPoolP2, 3);
    g.put_half(parent + kObjXPixel, 0x1234);
    g.put_half(parent + kObjYPixel, 0x0042);
    for (u32 i = 0; i < 16; ++i)
        put_byte(g, kBurstParams + i, static_cast<u8>(0x60 + i));
    u32 handed = 0, limit = 0, draws = 0, first_draw = 0;
    g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < limit ? record_of(kPoolFx, handed) : 0;
        handed += handed < limit ? 1 : 0;
    });
    // The count's draw, then 9, 10, 11 ... for the pieces (their table bytes 0x69, 0x6A ...).
    g.record_calls(kRngNext, 0, 0, [&](CPUState* c) {
        const u32 n = draws++;
        c->gpr[2] = n == 0 ? first_draw : 8 + n;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            handed = 0;
            limit = c.records;
            draws = 0;
            first_draw = c.count_draw;
            g.m.fill(kPoolFx.base, 20 * kPoolFx.record_bytes, 0);
            ASSERT_EQ(g.call(kFxBurstRandom, {parent, c.addend}), End::Returned);
        }
        u64 want = start;
        if (c.records == 0) {
            want += instructions_of({{0x8012A640, 0x8012A650}});  // the first allocation fails
        } else {
            want += c.fixed * fixed_pass;
        }
        if (c.addend + (c.count_draw & 3) + 1 == 0) {
            want += instructions_of({{0x8012A684, 0x8012A68C}});
        } else {
            want += instructions_of({{0x8012A684, 0x8012A698}}) + c.random * random_pass;
            want += c.random_meets_full ? instructions_of({{0x8012A698, 0x8012A6A8}})
                                        : instructions_of({{0x8012A6F8, 0x8012A6FC}});
        }
        want += end;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(handed, c.fixed + c.random);
        EXPECT_EQ(draws, 1 + c.random);
        for (u32 i = 0; i < c.fixed + c.random; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            EXPECT_EQ(byte_at(g, rec + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, rec + kObjKind), 1) << i;
            EXPECT_EQ(byte_at(g, rec + kObjParam), i < c.fixed ? 4 : 0x60 + ((9 + i - c.fixed) & 15)) << i;
            EXPECT_EQ(g.half(rec + kObjXPixel), 0x1234) << i;
            EXPECT_EQ(g.half(rec + kObjYPixel), 0x0042) << i;
        }
    }
}

TEST(BurstPieceBehaviour, ARandomBurstsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    const u32 parent = record_of(kPoolP2, 3);
    const auto run = [&](size_t i) {
        const BurstCase& c = kBursts[i];
        for (u32 r = 0; r < kPoolFx.records; ++r) {
            g.put_bytes(record_of(kPoolFx, r), std::string(64, '\x5A'));
            put_byte(g, record_of(kPoolFx, r) + kObjInUse, 1);
        }
        for (u32 r : c.free)
            put_byte(g, record_of(kPoolFx, r) + kObjInUse, 0);
        g.put_word(kRngState, c.seed);
        EXPECT_EQ(g.call(kFxBurstRandom, {parent, c.addend}), End::Returned);
        return g.bytes(kPoolFx.base, kPoolFx.records * kPoolFx.record_bytes) + g.bytes(kRngState, 4);
    };
    const std::vector<u32> starts = {0x8012A628, 0x8012A640, 0x8012A648, 0x8012A654, 0x8012A678,
                                     0x8012A67C, 0x8012A68C, 0x8012A694, 0x8012A698, 0x8012A6A0,
                                     0x8012A6AC, 0x8012A6B8, 0x8012A6E8, 0x8012A6EC, 0x8012A6FC};
    EXPECT_EQ(check_resumes(g, starts, std::size(kBursts), run), std::vector<u32>{});
}

// The burst beside its object: the same pieces and draws as the plain burst, every piece's
// x the object's plus the offset's low half (minus it while the object is mirrored), kept to
// 16 bits; the y the object's.
TEST(BurstPieceBehaviour, ABurstBesideItsObjectMirrorsItsOffsetWithTheObject)
{
    u8 params[16];
    for (u32 i = 0; i < 16; ++i)
        params[i] = static_cast<u8>(0x30 + 7 * i);
    struct Side {
        const char* name;
        u32 offset;
        u8 flip;
        u16 x;
    } const sides[] = {
        {"16 left, facing left", 0xFFF0, 0, 100},
        {"16 left, mirrored: 16 right", 0xFFF0, kFlipX, 100},
        {"a high half left over", 0xABCD0020, 0, 100},
        {"past the 16-bit limit", 1, 0, 0x7FFF},
        {"mirrored across 0", 0x20, kFlipX | 0x80, 0x0010},
    };
    for (const Side& side : sides)
        for (const BurstCase& c : kBursts) {
            SCOPED_TRACE(std::string(side.name) + ", " + c.name);
            GameMachine g;
            for (u32 i = 0; i < 16; ++i)
                put_byte(g, kBurstParams + i, params[i]);
            for (u32 i = 0; i < kPoolFx.records; ++i) {
                const u32 rec = record_of(kPoolFx, i);
                g.put_bytes(rec, std::string(64, '\x5A'));
                put_byte(g, rec + kObjInUse, 1);
            }
            for (u32 i : c.free)
                put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
            const u32 parent = record_of(kPoolP2, 3);
            g.put_half(parent + kObjXPixel, side.x);
            g.put_half(parent + kObjYPixel, 0xFF9C);
            put_byte(g, parent + kObjFlip, side.flip);
            g.put_word(kRngState, c.seed);
            ASSERT_EQ(g.call(kFxBurstOffset, {parent, c.addend, side.offset}), End::Returned);
            u32 state = c.seed;
            const std::vector<Piece> made = burst_oracle(c, params, state);
            EXPECT_EQ(g.word(kRngState), state) << "the draws";
            const i32 d = static_cast<i16>(side.offset & 0xFFFF);
            const u16 x = static_cast<u16>((side.flip & kFlipX) != 0 ? side.x - d : side.x + d);
            for (u32 i : c.free) {
                const u32 rec = record_of(kPoolFx, i);
                const Piece* p = nullptr;
                for (const Piece& m : made)
                    if (m.record == rec)
                        p = &m;
                SCOPED_TRACE("record " + std::to_string(i));
                if (p == nullptr) {
                    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
                    EXPECT_EQ(g.half(rec + kObjXPixel), 0x5A5A);
                    continue;
                }
                EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
                EXPECT_EQ(byte_at(g, rec + kObjKind), 1);
                EXPECT_EQ(byte_at(g, rec + kObjParam), p->param);
                EXPECT_EQ(g.half(rec + kObjXPixel), x);
                EXPECT_EQ(g.half(rec + kObjYPixel), 0xFF9C);
                EXPECT_EQ(g.half(rec + kObjX), 0x5A5A) << "the fraction kept";
            }
        }
}

TEST(BurstPieceBehaviour, ABurstBesideItsObjectResumesAtEveryBlockStart)
{
    GameMachine g;
    const u32 parent = record_of(kPoolP2, 3);
    put_byte(g, parent + kObjFlip, kFlipX);
    const auto run = [&](size_t i) {
        const BurstCase& c = kBursts[i];
        for (u32 r = 0; r < kPoolFx.records; ++r) {
            g.put_bytes(record_of(kPoolFx, r), std::string(64, '\x5A'));
            put_byte(g, record_of(kPoolFx, r) + kObjInUse, 1);
        }
        for (u32 r : c.free)
            put_byte(g, record_of(kPoolFx, r) + kObjInUse, 0);
        g.put_word(kRngState, c.seed);
        put_byte(g, parent + kObjFlip, (i & 1) != 0 ? kFlipX : 0);
        EXPECT_EQ(g.call(kFxBurstOffset, {parent, c.addend, 0xFFF0}), End::Returned);
        return g.bytes(kPoolFx.base, kPoolFx.records * kPoolFx.record_bytes) + g.bytes(kRngState, 4) +
               std::to_string(g.r[29]);
    };
    // (The delay-slot words' own entries, 0x8012A7C0 and 0x8012A848, are reached only by a
    // jump to them: the loops' branches carry those words and go on past them.)
    std::vector<u32> starts;
    for (u32 fragment : {kFxBurstOffsetSave, kFxBurstOffsetCounts, kFxBurstOffsetFixed, kFxBurstOffsetFixedNext,
                         kFxBurstOffsetRandom, kFxBurstOffsetDraw, kFxBurstOffsetPiece,
                         kFxBurstOffsetX, kFxBurstOffsetNext, kFxBurstOffsetRestore, kFxBurstOffsetRestoreMore,
                         kFxBurstOffsetReturn}) {
        starts.push_back(fragment);
        for (u32 a : resume_rows_of(fragment))
            starts.push_back(a);
    }
    EXPECT_EQ(check_resumes(g, starts, std::size(kBursts), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
