// The scene piece (effect kind 11) call by call on a piece table of the test's own: every
// piece's set-up, the slides with their delay, arrival and early end, piece 4's wait for full
// white, piece 11's children, the blinks of pieces 6 and 13, piece 14's spot and idle
// animation, the still pieces, and the kind routine's drawing. The animation routines and the
// random numbers are stood in; the pools, the move and the free are the game's.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

const u32 kPiece = record_of(kPoolFx, 6);
constexpr u32 kPieces = 19;

// The test's piece table: bank, palette offset, picture, layer, final x and y of piece n.
struct Entry {
    u8 bank, palette, picture, layer;
    i16 x, y;
};
Entry entry_of(u32 n)
{
    return {static_cast<u8>(n % 4 + 1), static_cast<u8>(n), static_cast<u8>(10 + n), static_cast<u8>(n % 13),
            static_cast<i16>(100 + 10 * n), static_cast<i16>(50 + n)};
}
constexpr i16 kStartX[5] = {0, -40, 325, 500, 400};  // piece 2 overshoots its final x
constexpr u8 kDelay[5] = {0, 2, 3, 0, 5};
constexpr u16 kVramSlot[5] = {0, 0x111, 0x222, 0x333, 0x444};
constexpr u8 kPaletteBase[5] = {0, 0x20, 0x40, 0xF8, 0x80};
constexpr std::array<i16, 2> kSpots[4] = {{10, 20}, {-30, 40}, {300, -5}, {7, 8}};

struct Rig {
    GameMachine g;
    u32 rng = 0;

    Rig()
    {
        for (u32 n = 0; n < kPieces; ++n) {
            const Entry e = entry_of(n);
            const u32 at = kPieceTable + kPieceEntryBytes * n;
            put_byte(g, at + kPieceBank, e.bank);
            put_byte(g, at + kPiecePalette, e.palette);
            put_byte(g, at + kPiecePicture, e.picture);
            put_byte(g, at + kPieceLayer, e.layer);
            g.put_half(at + kPieceX, static_cast<u16>(e.x));
            g.put_half(at + kPieceY, static_cast<u16>(e.y));
        }
        for (u32 b = 0; b < 5; ++b) {
            g.put_half(kBankVramSlotTable + 2 * b, kVramSlot[b]);
            put_byte(g, kBankPaletteTable + b, kPaletteBase[b]);
            g.put_half(kSlideStartX + 2 * b, static_cast<u16>(kStartX[b]));
            put_byte(g, kSlideDelays + b, kDelay[b]);
        }
        for (u32 i = 0; i < 4; ++i) {
            g.put_half(kPieceSpots + 4 * i, static_cast<u16>(kSpots[i][0]));
            g.put_half(kPieceSpots + 4 * i + 2, static_cast<u16>(kSpots[i][1]));
        }
        const u32 states[] = {kScenePieceSetUp, kScenePieceSlide, kScenePieceAct, kScenePieceIdle};
        for (u32 i = 0; i < 4; ++i)
            g.put_word(kPieceStateTable + 4 * i, states[i]);
        // Pieces 4-14 as the game's jump table lists them.
        const u32 jumps[] = {kScenePiece4,   kScenePieceStill, kScenePiece6,   kScenePieceStill,
                             kScenePieceStill, kScenePieceStill, kScenePieceStill, kScenePiece11,
                             kScenePieceStill, kScenePiece13,  kScenePiece14};
        for (u32 i = 0; i < 11; ++i)
            g.put_word(kPieceJumpTable + 4 * i, jumps[i]);
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.records * kPoolFx.record_bytes, '\0'));
        for (u32 callee : {kObjAnimSet, kObjAnimSetAt, kObjAnimStep, kObjDrawQueue})
            g.record_calls(callee);
        g.record_calls(kRngNext, 0, 0, [this](CPUState* c) { c->gpr[2] = rng; });
    }
    void put_piece(u8 piece, u8 state)
    {
        put_byte(g, kPiece + kObjInUse, 1);
        put_byte(g, kPiece + kObjKind, kKindScenePiece);
        put_byte(g, kPiece + kObjParam, piece);
        put_byte(g, kPiece + kObjState, state);
    }
    void call(u32 routine = kScenePieceRun)
    {
        g.forget_calls();
        ASSERT_EQ(g.call(routine, {kPiece}), End::Returned);
    }
    u8 at(u32 field) const { return byte_at(g, kPiece + field); }
    i16 x() const { return static_cast<i16>(g.half(kPiece + kObjXPixel)); }
    i16 y() const { return static_cast<i16>(g.half(kPiece + kObjYPixel)); }
    std::vector<std::array<u32, 3>> args_of(u32 callee) const
    {
        std::vector<std::array<u32, 3>> out;
        for (const auto& c : g.calls_of(callee))
            out.push_back({c.a[0], c.a[1], c.a[2]});
        return out;
    }
    // The effect records in use other than the piece: their kind and piece.
    std::vector<std::array<u8, 2>> others() const
    {
        std::vector<std::array<u8, 2>> out;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            if (rec != kPiece && byte_at(g, rec) != 0)
                out.push_back({byte_at(g, rec + kObjKind), byte_at(g, rec + kObjParam)});
        }
        return out;
    }
};

using Calls = std::vector<std::array<u32, 3>>;

TEST(ScenePieces, SetUpLaysOutEveryPiece)
{
    for (i8 phase : {0, 2})
        for (u8 n = 0; n < kPieces; ++n) {
            Rig rig;
            put_byte(rig.g, kSceneSubstate, static_cast<u8>(phase));
            rig.put_piece(n, 0);
            put_byte(rig.g, kPiece + kObjFlip, 0x41);
            rig.call(kScenePieceSetUp);
            const Entry e = entry_of(n);
            const std::string name = std::to_string(n) + " phase " + std::to_string(phase);
            EXPECT_EQ(rig.at(kObjAnimBank), e.bank) << name;
            EXPECT_EQ(rig.g.half(kPiece + kObjVramSlot), kVramSlot[e.bank]) << name;
            EXPECT_EQ(rig.at(kObjPalette), static_cast<u8>(kPaletteBase[e.bank] + e.palette)) << name;
            EXPECT_EQ(rig.at(kObjDrawLayer), e.layer) << name;
            EXPECT_EQ(rig.y(), e.y) << name;
            const Calls expected = n == 11 || n == 14 ? Calls{}
                                   : n == 12          ? Calls{{kPiece, 1, 8}}
                                                      : Calls{{kPiece, 0, e.picture}};
            EXPECT_EQ(rig.args_of(kObjAnimSetAt), expected) << name;
            if (n == 11 || n == 14) {
                ASSERT_EQ(rig.g.calls_of(kObjAnimSet).size(), 1u) << name;
                EXPECT_EQ(rig.g.calls_of(kObjAnimSet)[0].a[1], e.picture) << name;
            }
            if (n == 3) {  // gone after its first frame, never drawn
                EXPECT_EQ(rig.at(kObjInUse), 0) << name;
                EXPECT_EQ(rig.at(kObjVisible), 0) << name;
                continue;
            }
            EXPECT_EQ(rig.at(kObjFlip), 0) << name;
            EXPECT_EQ(rig.at(kObjVisible), 1) << name;
            const bool slides = n < 5 && phase != 2;
            EXPECT_EQ(rig.at(kObjState), slides ? 1 : 2) << name;
            EXPECT_EQ(rig.x(), slides ? kStartX[n] : e.x) << name;
            if (slides) {
                EXPECT_EQ(rig.g.word(kPiece + kPieceFinalX), static_cast<u32>(e.x)) << name;
                EXPECT_EQ(rig.at(kPieceCountdown), kDelay[n]) << name;
                EXPECT_EQ(rig.g.word(kPiece + kObjVx), kStartX[n] > 0 ? 0u - kSlideVelocity : kSlideVelocity) << name;
            } else {
                EXPECT_EQ(rig.at(kPieceCountdown), n == 6 || n == 13 ? kBlinkFrames : 0) << name;
            }
        }
}

// The slide frame by frame against the piece's own arithmetic: the delay, then 10 pixels a
// frame until x reaches the final x, which it then takes exactly.
TEST(ScenePieces, SlidesStopExactlyAtTheFinalX)
{
    for (u8 n : {0, 1, 2, 4}) {
        Rig rig;
        rig.put_piece(n, 0);
        rig.call(kScenePieceSetUp);
        const i32 final_x = entry_of(n).x, dir = kStartX[n] > 0 ? -1 : 1;
        i32 fixed = kStartX[n] << 16;
        const u32 frac = rig.g.half(kPiece + kObjX);
        fixed |= static_cast<i32>(frac);
        int frame = 0;
        while (rig.at(kObjState) == 1) {
            ++frame;
            ASSERT_LT(frame, 100) << int(n);
            rig.call();
            if (frame > kDelay[n])
                fixed += dir * static_cast<i32>(kSlideVelocity);
            const i32 expected = (fixed >> 16);
            const bool arrived = dir > 0 ? expected >= final_x : expected <= final_x;
            ASSERT_EQ(rig.x(), arrived ? final_x : expected) << int(n) << " frame " << frame;
            ASSERT_EQ(rig.at(kObjState), arrived ? 2 : 1) << int(n) << " frame " << frame;
            EXPECT_EQ(byte_at(rig.g, kSceneStep), arrived && n == 4 ? 1 : 0) << int(n);
            ASSERT_EQ(rig.g.calls_of(kObjDrawQueue).size(), 1u);
        }
        const i32 steps = (std::abs(final_x - kStartX[n]) + 9) / 10;
        EXPECT_EQ(frame, kDelay[n] + steps) << int(n);
    }
}

TEST(ScenePieces, APiecePhaseOfThreeEndsTheSlideAtOnce)
{
    for (u8 n : {2, 4}) {
        Rig rig;
        rig.put_piece(n, 0);
        rig.call(kScenePieceSetUp);
        const u8 palette = rig.at(kObjPalette);
        put_byte(rig.g, kSceneStep, 3);
        rig.call(kScenePieceSlide);
        EXPECT_EQ(rig.x(), entry_of(n).x);
        EXPECT_EQ(rig.y(), entry_of(n).y);
        EXPECT_EQ(rig.at(kObjState), 3);
        EXPECT_EQ(rig.args_of(kObjAnimSetAt), n == 4 ? (Calls{{kPiece, 0, 4}}) : Calls{});
        EXPECT_EQ(rig.at(kObjPalette), n == 4 ? palette - 1 : palette);
    }
}

TEST(ScenePieces, PieceFourWaitsForFullWhite)
{
    for (u8 level : {254, 255}) {
        Rig rig;
        rig.put_piece(4, 2);
        put_byte(rig.g, kPiece + kObjPalette, 0x50);
        put_byte(rig.g, kFadeLevels, level);
        rig.call(kScenePieceAct);
        const bool white = level == 255;
        EXPECT_EQ(rig.args_of(kObjAnimSetAt), white ? (Calls{{kPiece, 0, 4}}) : Calls{});
        EXPECT_EQ(rig.at(kObjState), white ? 3 : 2);
        EXPECT_EQ(rig.at(kObjPalette), white ? 0x4F : 0x50);
    }
}

TEST(ScenePieces, PieceElevenSetsOffItsChildren)
{
    struct Case {
        bool full;
        u8 event;
        u16 frame;
        std::vector<std::array<u8, 2>> children;
        u8 state, step;
    };
    const Case cases[] = {
        {false, 0, 0x0005, {}, 2, 0},
        {false, 3, 0x0005, {{11, 14}, {11, 15}, {11, 16}, {11, 17}}, 2, 0},
        {false, 0, 0x8005, {{11, 13}}, 3, 1},
        {false, 1, 0x8005, {{11, 14}, {11, 15}, {11, 16}, {11, 17}, {11, 13}}, 3, 1},
        {true, 1, 0x8005, {}, 3, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.full)
            for (u32 i = 0; i < kPoolFx.records; ++i)
                put_byte(rig.g, record_of(kPoolFx, i), 2);
        rig.put_piece(11, 2);
        put_byte(rig.g, kPiece + kObjFrameParam, c.event);
        rig.g.put_half(kPiece + kObjFrame, c.frame);
        rig.call(kScenePieceAct);
        if (!c.full) {
            EXPECT_EQ(rig.others(), c.children) << int(c.event) << " " << c.frame;
        }
        EXPECT_EQ(rig.at(kObjFrameParam), 0);
        EXPECT_EQ(rig.at(kObjState), c.state);
        EXPECT_EQ(byte_at(rig.g, kSceneStep), c.step);
        ASSERT_EQ(rig.g.calls_of(kObjAnimStep).size(), 1u);
        EXPECT_EQ(rig.g.calls_of(kObjAnimStep)[0].a[0], kPiece);
    }
}

// Piece 11's children in guest cycles, the effect pool's allocation stood in (at no cost;
// records from 30 up to the case's room, then 0) and the animation's step too, loads untimed:
// the frame and the piece's number (10, one load), the jump table (9, one load); the event's
// test (3, one load) and clear (2); a child: the allocation and its test (2 + 2), its three
// bytes (5), the count's test (4); a child the full pool refuses skips its bytes; the frame's
// test (3, one load); on the last frame the fifth child (2 + 2, 6 bytes) and the step and
// state (4); the step's call (2), the branch to the end (6) and the end (8, three loads).
TEST(ScenePieces, PieceElevensChildPassesCostTheirBlocks)
{
    struct Case {
        u8 event;
        u16 frame;
        u32 room;
    } const cases[] = {{3, 0x0005, 20}, {1, 0x8005, 20}, {2, 0x0001, 2}, {0, 0x8001, 0}, {9, 0x8002, 4}};
    Rig rig;
    rig.g.time_loads(false);
    u32 handed = 0, room = 0;
    rig.g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolFx, 30 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.event} << " " << c.frame << " room " << c.room);
        for (int warm = 0; warm < 2; ++warm) {
            rig.put_piece(11, 2);
            put_byte(rig.g, kPiece + kObjFrameParam, c.event);
            rig.g.put_half(kPiece + kObjFrame, c.frame);
            handed = 0;
            room = c.room;
            rig.call(kScenePieceAct);
        }
        u64 want = instructions_of({{kScenePieceAct, kScenePiece4}}) - 2 + (3 - 1);
        u32 children = 0;
        if (c.event != 0) {
            want += 2;
            for (u32 i = 0; i < 4; ++i, ++children)
                want += children < c.room ? 2 + 2 + 5 + 4 : 2 + 2 + 4;
        }
        want += 3 - 1;
        if ((c.frame & 0x8000) != 0) {
            want += children < c.room ? 2 + 2 + 6 : 2 + 2;
            want += 4;
            ++children;
        }
        want += 2 + 6 + (8 - 3);
        EXPECT_EQ(rig.g.cycles(), want);
        EXPECT_EQ(rig.g.calls_of(kObjAllocFx).size(), children);
        EXPECT_EQ(handed, std::min(children, c.room));
        for (u32 i = 0; i < handed; ++i) {
            const u32 rec = record_of(kPoolFx, 30 + i);
            EXPECT_EQ(byte_at(rig.g, rec + kObjKind), kKindScenePiece) << i;
            EXPECT_EQ(byte_at(rig.g, rec + kObjParam), c.event != 0 && i < 4 ? 14 + i : 13) << i;
        }
    }
}

// The blink: the flag changes in the frame that finds the countdown at 0, then every 31
// frames; a piece 6 outside the set-up phase 1 is freed first and blinks once more.
TEST(ScenePieces, PiecesSixAndThirteenBlinkEveryThirtyOneFrames)
{
    {
        Rig rig;
        rig.put_piece(13, 2);
        put_byte(rig.g, kPiece + kObjVisible, 1);
        std::vector<int> flips;
        u8 visible = 1;
        for (int frame = 1; frame <= 100; ++frame) {
            rig.call();
            if (rig.at(kObjVisible) != visible) {
                flips.push_back(frame);
                visible = rig.at(kObjVisible);
            }
            ASSERT_EQ(rig.g.calls_of(kObjDrawQueue).size(), visible) << frame;
        }
        EXPECT_EQ(flips, (std::vector<int>{1, 32, 63, 94}));
    }

    struct Six {
        i8 phase;
        u8 countdown;
        bool freed, drawn;
    };
    for (const Six& c : {Six{1, 0, false, false}, Six{1, 5, false, true}, Six{0, 0, true, true}, Six{2, 5, true, false}}) {
        Rig six;
        six.put_piece(6, 2);
        put_byte(six.g, kPiece + kObjVisible, 1);
        put_byte(six.g, kPiece + kPieceCountdown, c.countdown);
        put_byte(six.g, kSceneSubstate, static_cast<u8>(c.phase));
        six.call();
        EXPECT_EQ(six.at(kObjInUse), c.freed ? 0 : 1);
        EXPECT_EQ(six.at(kPieceCountdown), c.countdown == 0 ? kBlinkFrames : c.countdown - 1);
        EXPECT_EQ(six.g.calls_of(kObjDrawQueue).size(), c.drawn ? 1u : 0u) << int(c.phase) << " " << int(c.countdown);
    }
}

TEST(ScenePieces, PieceFourteenStandsAtItsSpotAndIdles)
{
    Rig rig;
    rig.put_piece(14, 2);
    put_byte(rig.g, kPendingSceneId, 2);
    put_byte(rig.g, kPiece + kPieceCountdown, 2);
    for (u8 left : {1, 0}) {
        rig.call(kScenePieceAct);
        EXPECT_EQ(rig.x(), kSpots[2][0]);
        EXPECT_EQ(rig.y(), kSpots[2][1]);
        EXPECT_EQ(rig.at(kPieceCountdown), left);
        EXPECT_TRUE(rig.g.calls_of(kObjAnimSet).empty());
    }
    // Countdown 0, sub-state 0: animation 7 started, not stepped.
    put_byte(rig.g, kPendingSceneId, 1);
    rig.call(kScenePieceAct);
    EXPECT_EQ(rig.x(), kSpots[1][0]);
    ASSERT_EQ(rig.g.calls_of(kObjAnimSet).size(), 1u);
    EXPECT_EQ(rig.g.calls_of(kObjAnimSet)[0].a[0], kPiece);
    EXPECT_EQ(rig.g.calls_of(kObjAnimSet)[0].a[1], 7u);
    EXPECT_TRUE(rig.g.calls_of(kObjAnimStep).empty());
    EXPECT_EQ(rig.at(kObjByte3), 1);
    // Stepped until its last frame, then animation 3 and a wait of 64 + (random AND 127).
    rig.g.put_half(kPiece + kObjFrame, 0x0003);
    rig.call(kScenePieceAct);
    EXPECT_EQ(rig.g.calls_of(kObjAnimStep).size(), 1u);
    EXPECT_TRUE(rig.g.calls_of(kObjAnimSet).empty());
    for (u32 random : {0x1234u, 0xFFu}) {
        rig.rng = random;
        put_byte(rig.g, kPiece + kObjByte3, 1);
        put_byte(rig.g, kPiece + kPieceCountdown, 0);
        rig.g.put_half(kPiece + kObjFrame, 0x8003);
        rig.call(kScenePieceAct);
        ASSERT_EQ(rig.g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(rig.g.calls_of(kObjAnimSet)[0].a[1], 3u);
        EXPECT_EQ(rig.at(kObjByte3), 0);
        EXPECT_EQ(rig.at(kPieceCountdown), 64 + (random & 127));
    }
}

TEST(ScenePieces, OtherPiecesGoStillAtOnce)
{
    for (u8 n : {5, 7, 10, 12, 15, 18, 3, 200}) {
        Rig rig;
        rig.put_piece(n, 2);
        rig.call(kScenePieceAct);
        EXPECT_EQ(rig.at(kObjState), 3) << int(n);
        EXPECT_TRUE(rig.others().empty());
        rig.call();  // state 3 does nothing
        EXPECT_EQ(rig.at(kObjState), 3) << int(n);
    }
}

// The set-up of pieces 2, 6, 11 and 12, piece 11's children and end, and piece 14's idle
// switch, taken at each of their block starts by an interrupt: the same records.
TEST(ScenePieces, ResumePointsLeaveTheSameRecords)
{
    Rig rig;
    struct Case {
        u8 piece, state, event, sub3;
        u16 frame;
    };
    const Case cases[] = {{2, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {11, 0, 0, 0, 0}, {12, 0, 0, 0, 0},
                          {11, 2, 1, 0, 0x8001}, {14, 2, 0, 1, 0x8001}, {14, 2, 0, 0, 0}};
    auto run = [&](size_t i) {
        const Case& c = cases[i];
        rig.g.forget_calls();
        rig.g.put_bytes(kPoolFx.base, std::string(kPoolFx.records * kPoolFx.record_bytes, '\0'));
        rig.put_piece(c.piece, c.state);
        put_byte(rig.g, kPiece + kObjFrameParam, c.event);
        put_byte(rig.g, kPiece + kObjByte3, c.sub3);
        rig.g.put_half(kPiece + kObjFrame, c.frame);
        put_byte(rig.g, kSceneStep, 0);
        rig.rng = 0x45;
        EXPECT_EQ(rig.g.call(kScenePieceRun, {kPiece}), End::Returned);
        return rig.g.bytes(kPoolFx.base, 16 * kPoolFx.record_bytes) + rig.g.bytes(kSceneStep, 1) +
               std::to_string(rig.g.calls_of(kObjDrawQueue).size());
    };
    const std::vector<u32> starts{0x80134914, 0x80134928, 0x80134A20, 0x80134A38, 0x80134A50, 0x80134AE0,
                                  0x80134CCC, 0x80134D0C, 0x80134D44, 0x80134DEC, 0x80134E04, 0x80134E1C,
                                  0x80134E28};
    EXPECT_EQ(check_resumes(rig.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
