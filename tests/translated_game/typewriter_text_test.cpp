// The typewriters and their kind-32 pieces, call by call as the callers make them once a
// frame: a character each time the countdown runs out (the first on the first call), a blank
// costing no call of its own, the pen moved by the two spacing tables (which overlap: the
// post-spacing of code c is the pre-spacing byte of c + 28), the last character's bit 7 as
// the result; a full pool loses pieces, not characters; the fixed typewriter's runs of
// blanks and its pieces at x 352; resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kCursor = 0x80074000;  // any record with the cursor's fields
constexpr u32 kText = 0x80074100;

// The spacing bytes from the pre-spacing table on: pre(c) at c, post(c) at c + 28.
std::string spacing_bytes()
{
    std::string s(28 + 128, '\0');
    s[1] = 2;       // pre 'A'
    s[29] = -1;     // post 'A'
    s[30] = 3;      // post 'B'
    s[3] = -4;      // pre 'C'
    s[26] = 5;      // pre of the blank printed as a glyph
    s[54] = -6;     // post of it
    s[4] = 1;       // pre 'D' (post 'D' is byte 32: 0)
    return s;
}

struct Piece {
    u8 variant, glyph;
    u16 x, y, target;
    bool operator==(const Piece&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    return os << "{v" << int(p.variant) << " g" << int(p.glyph) << " " << p.x << "," << p.y << " t" << p.target << "}";
}

// The kind-32 pieces in use, in pool order.
std::vector<Piece> pieces(const GameMachine& g)
{
    std::vector<Piece> v;
    for (u32 i = 0; i < kPoolFx.records; ++i) {
        const u32 r = record_of(kPoolFx, i);
        if (byte_at(g, r + kObjInUse) != 0 && byte_at(g, r + kObjKind) == kPieceKind)
            v.push_back({byte_at(g, r + kObjParam), byte_at(g, r + kPieceGlyph), g.half(r + kObjXPixel),
                         g.half(r + kObjYPixel), g.half(r + kPieceTarget)});
    }
    return v;
}

struct Typewriter {
    GameMachine g;
    explicit Typewriter(const std::string& text, u16 pen_x = 24, u16 pen_y = 48)
    {
        g.put_bytes(kGlyphPreSpacing, spacing_bytes());
        g.put_bytes(kText, text);
        put_byte(g, kCursor + kTextCountdown, 1);
        g.put_word(kCursor + kTextCursor, kText);
        g.put_half(kCursor + kTextPenX, pen_x);
        g.put_half(kCursor + kTextPenY, pen_y);
    }
    u32 type(u32 routine, u32 frames)
    {
        EXPECT_EQ(g.call(routine, {kCursor, frames}), End::Returned);
        return g.r[2];
    }
};

// A call's outcome: its result, the pieces made in it, the pen and cursor after it.
struct Step {
    u32 call;
    u32 v0;
    std::vector<Piece> made;
    u16 pen;
    u32 cursor;  // from kText
};

void walk(Typewriter& t, u32 routine, u32 frames, const std::vector<Step>& steps, u32 calls)
{
    std::vector<Piece> all;
    size_t s = 0;
    for (u32 call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        const u32 v0 = t.type(routine, frames);
        if (s < steps.size() && steps[s].call == call) {
            all.insert(all.end(), steps[s].made.begin(), steps[s].made.end());
            EXPECT_EQ(v0, steps[s].v0);
            EXPECT_EQ(t.g.half(kCursor + kTextPenX), steps[s].pen);
            EXPECT_EQ(t.g.word(kCursor + kTextCursor), kText + steps[s].cursor);
            EXPECT_EQ(byte_at(t.g, kCursor + kTextCountdown), static_cast<u8>(frames));
            ++s;
        } else {
            EXPECT_EQ(v0, 0u);
        }
        EXPECT_EQ(pieces(t.g), all);
    }
    EXPECT_EQ(s, steps.size());
}

constexpr u8 kA = 1, kB = 2, kC = 3, kD = 4, kE = 5;
constexpr u16 kY5 = 512;                   // the typed pieces' y: 256 + 256
constexpr u16 kT48 = 48 + kPieceOrigin;    // their target: the pen y + 256

TEST(TypewriterTextBehaviour, ACharacterEveryThirdFrame)
{
    // "A", a blank, "B", the last "C": the pen from 24: 24 + 2 = 26 (A at 282), + 14 - 1 = 39;
    // the blank + 14 = 53 and B in the same call at 53 (309), + 14 + 3 = 70; C at 70 - 4 = 66
    // (322), + 14 = 80.
    Typewriter t(std::string{char(kA), char(kGlyphBlank), char(kB), char(kC | kGlyphLast)});
    walk(t, kTextTypeStep, 3,
         {{1, 0, {{5, kA, 282, kY5, kT48}}, 39, 1},
          {4, 0, {{5, kB, 309, kY5, kT48}}, 70, 3},
          {7, 0x80, {{5, kC, 322, kY5, kT48}}, 80, 4}},
         9);
}

TEST(TypewriterTextBehaviour, TheEdgesOfAText)
{
    struct Case {
        const char* what;
        std::string text;
        u16 pen;
        std::vector<Step> steps;
        u32 calls;
    };
    const Case cases[] = {
        {"a lone last blank: the pen on, no piece", {char(kGlyphBlank | kGlyphLast)}, 24, {{1, 0x80, {}, 38, 1}}, 3},
        // The second blank is printed as glyph 26 with its own spacing: 38 + 5 = 43, + 14 - 6 = 51.
        {"two blanks", {char(kGlyphBlank), char(kGlyphBlank | kGlyphLast)}, 24,
         {{1, 0x80, {{5, kGlyphBlank, 43 + 256, kY5, kT48}}, 51, 2}}, 3},
        {"a text ending on its first character", {char(kD | kGlyphLast), char(kA)}, 24,
         {{1, 0x80, {{5, kD, 25 + 256, kY5, kT48}}, 39, 1}, {4, 0, {{5, kA, 41 + 256, kY5, kT48}}, 54, 2}}, 4},
        // A pen left of the screen: x -16 is passed signed, so the piece stands at 240.
        {"a negative pen", {char(kB | kGlyphLast)}, 0xFFF0, {{1, 0x80, {{5, kB, 240, kY5, kT48}}, 0x0001, 1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typewriter t(c.text, c.pen);
        walk(t, kTextTypeStep, 3, c.steps, c.calls);
    }
}

// A countdown of 0 stored by N = 0 wraps: the next character 256 calls later.
TEST(TypewriterTextBehaviour, NoFramesACharacterWaits256Calls)
{
    Typewriter t(std::string{char(kA), char(kB | kGlyphLast)});
    walk(t, kTextTypeStep, 0,
         {{1, 0, {{5, kA, 282, kY5, kT48}}, 39, 1}, {257, 0x80, {{5, kB, 295, kY5, kT48}}, 56, 2}}, 260);
}

TEST(TypewriterTextBehaviour, AFullPoolLosesThePiecesNotTheText)
{
    Typewriter t(std::string{char(kA), char(kB | kGlyphLast)});
    for (u32 i = 0; i < kPoolFx.records; ++i)
        put_byte(t.g, record_of(kPoolFx, i) + kObjInUse, 1);
    walk(t, kTextTypeStep, 3, {{1, 0, {}, 39, 1}, {4, 0x80, {}, 56, 2}}, 6);
}

// The last record free: the next character's piece takes it.
TEST(TypewriterTextBehaviour, ThePoolsLastRecordTakesThePiece)
{
    Typewriter u(std::string{char(kA), char(kB | kGlyphLast)});
    for (u32 i = 0; i + 1 < kPoolFx.records; ++i)
        put_byte(u.g, record_of(kPoolFx, i) + kObjInUse, 1);
    u.type(kTextTypeStep, 3);
    EXPECT_EQ(byte_at(u.g, record_of(kPoolFx, kPoolFx.records - 1) + kObjKind), kPieceKind);
    EXPECT_EQ(byte_at(u.g, record_of(kPoolFx, kPoolFx.records - 1) + kPieceGlyph), kA);
}

// The fixed typewriter: the run of blanks skipped in the call that prints (their bit 7
// unread), pieces of variant 4 at x 352 (608) and the pen y (-8: 248), the pen x as target,
// a plain advance of 14.
TEST(TypewriterTextBehaviour, TheFixedTypewriter)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Step> steps;
        u32 calls;
    };
    const Case cases[] = {
        {"two blanks, D, last E",
         {char(kGlyphBlank), char(kGlyphBlank), char(kD), char(kE | kGlyphLast)},
         {{1, 0, {{4, kD, 608, 248, 128}}, 142, 3}, {3, 0x80, {{4, kE, 608, 248, 142}}, 156, 4}},
         4},
        {"a last blank is skipped like any",
         {char(kGlyphBlank | kGlyphLast), char(kA | kGlyphLast)},
         {{1, 0x80, {{4, kA, 608, 248, 114}}, 128, 2}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typewriter t(c.text, 100, 0xFFF8);
        walk(t, kTextTypeStepFixed, 2, c.steps, c.calls);
    }
}

// The pieces' fields and nothing else: a record taken from the pool keeps its other bytes.
TEST(FxKind32Spawn, FillsItsFieldsAndReturnsTheRecord)
{
    struct Case {
        u32 variant, x, y;
        u16 stored_x, stored_y;
    };
    const Case cases[] = {{0, 148, 140, 404, 396}, {0x108, 0, 0, 256, 256}, {5, 0xFFFFFF00, 0xFFFF, 0, 255}};
    for (const Case& c : cases) {
        GameMachine g;
        const u32 r = record_of(kPoolFx, 0);
        g.put_bytes(r, std::string(64, '\x3C'));
        put_byte(g, r + kObjInUse, 0);
        std::string expected = g.bytes(r, 64);
        expected[kObjInUse] = 1;
        expected[kObjKind] = char(kPieceKind);
        expected[kObjParam] = char(c.variant);
        expected[kObjXPixel] = char(c.stored_x), expected[kObjXPixel + 1] = char(c.stored_x >> 8);
        expected[kObjYPixel] = char(c.stored_y), expected[kObjYPixel + 1] = char(c.stored_y >> 8);
        ASSERT_EQ(g.call(kFxKind32Spawn, {c.variant, c.x, c.y}), End::Returned);
        EXPECT_EQ(g.r[2], r);
        EXPECT_EQ(g.bytes(r, 64), expected);
    }
    GameMachine g;
    for (u32 i = 0; i < kPoolFx.records; ++i)
        put_byte(g, record_of(kPoolFx, i) + kObjInUse, 1);
    const std::string pool = g.bytes(kPoolFx.base, kPoolFx.records * 64);
    ASSERT_EQ(g.call(kFxKind32Spawn, {5, 1, 2}), End::Returned);
    EXPECT_EQ(g.r[2], 0u);
    EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.records * 64), pool);
}

// The countdown not run out: the first block (9), the test (5), the result (1) and the
// frame's close (8), four of them loads.
TEST(TypewriterTextBehaviour, AWaitingCallCostsItsBlocks)
{
    Typewriter t(std::string{char(kA | kGlyphLast)});
    t.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(t.g, kCursor + kTextCountdown, 9);
        t.type(kTextTypeStep, 3);
    }
    EXPECT_EQ(t.g.cycles(), 9u + 5u + 1u + 8u - 4u);
}

TEST(TypewriterTextBehaviour, ResumedAtEachBlockStart)
{
    const std::string texts[] = {
        {char(kA), char(kGlyphBlank), char(kB | kGlyphLast)},
        {char(kGlyphBlank | kGlyphLast)},
        {char(kC | kGlyphLast)},
    };
    Typewriter t("");
    GameMachine& g = t.g;
    const auto run = [&](size_t i) {
        for (u32 k = 0; k < kPoolFx.records; ++k)
            put_byte(g, record_of(kPoolFx, k) + kObjInUse, 0);
        g.put_bytes(kText, texts[i]);
        std::string out;
        for (u32 routine : {kTextTypeStep, kTextTypeStepFixed}) {
            g.put_word(kCursor + kTextCursor, kText);
            g.put_half(kCursor + kTextPenX, 24);
            for (u32 call = 0; call < 4; ++call) {
                put_byte(g, kCursor + kTextCountdown, call == 0 ? 1 : 2 - (call % 2));
                const End end = g.call(routine, {kCursor, 1});
                out += std::to_string(static_cast<int>(end)) + ":" + std::to_string(g.r[2]) + g.bytes(kCursor, 20);
            }
        }
        return out + g.bytes(kPoolFx.base, 8 * 64);
    };
    const std::vector<u32> starts = {kTextTypeFetch,  kTextTypeBlank,     kTextTypeAfterBlank, kTextTypeAfterSpawn,
                                     kTextTypeFill,   kTextTypeAdvance,   kFixedTypeHead,      kFixedTypeSkip,
                                     kFixedTypeBlank, kFixedTypePrint,    kFixedTypeCall,      kFixedTypeAfterSpawn,
                                     kFixedTypeFill,  kFixedTypeAdvance,  kFixedTypeLeave,     kFxKind32SpawnAfterAlloc,
                                     kFxKind32SpawnFill, kFxKind32SpawnDone};
    EXPECT_EQ(check_resumes(g, starts, std::size(texts), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
