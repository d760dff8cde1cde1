// The volume and pan slides: the set-up's step, interval and countdown for the sign cases,
// the courses the steps then take flush by flush (the examples worked out in the
// description), and the volume pair each step works out, against the test's own reading of
// the pair's arithmetic (square-law free: master, program and tone volume, three pan stages,
// the mono fold).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kHeader = 0x80150000;  // a bank header: only its master volume is read

u32 slide(u32 v, u32 on_field)
{
    return kVoiceTable + kVoiceEntryBytes * v + on_field;
}

struct Slide {
    i16 on, step, interval;
    u16 countdown, value;
    i16 target;
    bool operator==(const Slide&) const = default;
};

Slide read_slide(const GameMachine& g, u32 v, u32 on_field)
{
    const u32 s = slide(v, on_field);
    return {static_cast<i16>(g.half(s)), static_cast<i16>(g.half(s + 2)), static_cast<i16>(g.half(s + 4)),
            g.half(s + 6), g.half(s + 8), static_cast<i16>(g.half(s + 10))};
}

void put_slide(GameMachine& g, u32 v, u32 on_field, const Slide& s)
{
    const u32 a = slide(v, on_field);
    g.put_half(a, static_cast<u16>(s.on));
    g.put_half(a + 2, static_cast<u16>(s.step));
    g.put_half(a + 4, static_cast<u16>(s.interval));
    g.put_half(a + 6, s.countdown);
    g.put_half(a + 8, s.value);
    g.put_half(a + 10, static_cast<u16>(s.target));
}

struct Levels {
    u8 note_volume, note_pan, master, program_volume, tone_volume, tone_pan, program_pan;
    i16 mono;
};

void lay_levels(GameMachine& g, const Levels& l)
{
    g.put_word(kCurBankHeader, kHeader);
    put_byte(g, kHeader + kBhMasterVolume, l.master);
    put_byte(g, kNpVolume, l.note_volume);
    put_byte(g, kNpPan, l.note_pan);
    put_byte(g, kNpProgVolume, l.program_volume);
    put_byte(g, kNpToneVolume, l.tone_volume);
    put_byte(g, kNpTonePan, l.tone_pan);
    put_byte(g, kNpProgPan, l.program_pan);
    g.put_half(kSoundMonoFlag, static_cast<u16>(l.mono));
}

// The pair as the description gives it, for note volume n and note pan np.
std::pair<u16, u16> pair_of(i32 n, u32 np, const Levels& l)
{
    i32 a = n * static_cast<i32>(l.master * 16383);
    a /= 16129;
    u32 b = static_cast<u32>(a) * l.program_volume * l.tone_volume;
    const u32 v = b / 16129;
    u32 left = v, right = v;
    const auto first = [](u32 x, u32 p) { return static_cast<u32>(static_cast<i32>(x) * static_cast<i32>(p)) >> 6; };
    if (l.tone_pan < 64)
        right = first(v, l.tone_pan);
    else
        left = first(v, 127 - l.tone_pan);
    const auto stage = [](u32 x, i32 p) {
        i32 product = static_cast<i32>(x & 0xFFFF) * p;
        if (product < 0)
            product += 63;
        return static_cast<u32>(product) >> 6;
    };
    for (u32 p : {static_cast<u32>(l.program_pan), np}) {
        if (p < 64)
            right = stage(right, static_cast<i32>(p));
        else
            left = stage(left, 127 - static_cast<i32>(p));
    }
    if (l.mono == 1) {
        if ((left & 0xFFFF) < (right & 0xFFFF))
            left = right;
        else
            right = left;
    }
    return {static_cast<u16>(left), static_cast<u16>(right)};
}

TEST(VoiceSlides, SetUpBySign)
{
    struct Case {
        const char* what;
        u32 start, end, steps;
        Slide after;
    };
    const Slide before{7, 7, 7, 7, 7, 7};
    const Case cases[] = {
        {"10 to 20 over 50: step 1, interval -5", 10, 20, 50, {1, 1, -5, 0xFFFB, 10, 20}},
        {"20 to 10 over 50: step 1, interval 5", 20, 10, 50, {1, 1, 5, 5, 20, 10}},
        {"10 to 100 over 30: step -3 away from the end", 10, 100, 30, {1, -3, 0, 7, 10, 100}},
        {"steps 0 from above: the zero divisor's -1", 20, 10, 0, {1, -1, 0, 7, 20, 10}},
        {"steps 0 from below: +1", 10, 20, 0, {1, 1, 0, 7, 10, 20}},
        {"steps -30 with a small distance: step 0", 10, 20, 0xFFFFFFE2, {1, 0, 0, 7, 10, 20}},
        {"equal start and end: nothing", 15, 15, 3, before},
        {"16-bit arguments", 0x1000A, 0x20014, 0x30032, {1, 1, -5, 0xFFFB, 10, 20}},
    };
    GameMachine g;
    for (u32 on_field : {kVeVolSlideOn, kVePanSlideOn}) {
        const u32 set_up = on_field == kVeVolSlideOn ? kVoiceVolSlideSet : kVoicePanSlideSet;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (on_field == kVeVolSlideOn ? " (volume)" : " (pan)"));
            sound::lay_voices(g, 24);
            put_slide(g, 3, kVeVolSlideOn, before);
            put_slide(g, 3, kVePanSlideOn, before);
            ASSERT_EQ(g.call(set_up, {0x10003, c.start, c.end, c.steps}), End::Returned);
            EXPECT_EQ(read_slide(g, 3, on_field), c.after);
            EXPECT_EQ(read_slide(g, 3, on_field == kVeVolSlideOn ? kVePanSlideOn : kVeVolSlideOn), before)
                << "the other slide";
        }
    }
}

// The courses of the examples, flush by flush: the value after each step (or none where the
// countdown returns at once) and the step at which the slide ends.
TEST(VoiceSlides, CoursesReachTheirTargets)
{
    struct Case {
        const char* what;
        u32 start, end, steps;
        std::vector<int> values;  // after each call; -1: returned at once (no pair)
        size_t ends_at;           // the call (1-based) after which `on` is 0; 0 never
    };
    const Case cases[] = {
        {"10 to 20 over 50: one a flush", 10, 20, 50, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 10},
        {"20 to 10 over 50: five waits, then past the end", 20, 10, 50, {-1, -1, -1, -1, -1, 10}, 6},
        {"10 to 100 over 30: passes the end at once", 10, 100, 30, {100}, 1},
        {"steps 0 from above: down by one", 20, 10, 0, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10}, 10},
        {"steps 0 from below: up by one", 10, 20, 0, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 10},
        {"step 0: never moves, never ends", 10, 20, 0xFFFFFFE2, {10, 10, 10, 10}, 0},
    };
    const Levels levels{90, 70, 127, 120, 110, 40, 80, 0};
    GameMachine g;
    for (u32 on_field : {kVeVolSlideOn, kVePanSlideOn}) {
        const bool volume = on_field == kVeVolSlideOn;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (volume ? " (volume)" : " (pan)"));
            sound::lay_voices(g, 24);
            lay_levels(g, levels);
            ASSERT_EQ(g.call(volume ? kVoiceVolSlideSet : kVoicePanSlideSet, {5, c.start, c.end, c.steps}),
                      End::Returned);
            for (size_t i = 0; i < c.values.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "call " << i + 1);
                put_byte(g, kVoiceDirty + 5, 0);
                ASSERT_EQ(g.call(volume ? kVoiceVolSlideTick : kVoicePanSlideTick, {5}), End::Returned);
                const Slide s = read_slide(g, 5, on_field);
                EXPECT_EQ(s.on != 0, c.ends_at == 0 || i + 1 < c.ends_at);
                if (c.values[i] < 0) {
                    EXPECT_EQ(byte_at(g, kVoiceDirty + 5), 0) << "no pair while waiting";
                    continue;
                }
                EXPECT_EQ(s.value, c.values[i]);
                const u32 n = volume ? static_cast<u32>(c.values[i]) : levels.note_volume;
                const u32 np = volume ? levels.note_pan : static_cast<u32>(c.values[i]);
                const auto [left, right] = pair_of(static_cast<i32>(n), np, levels);
                EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 5 + kShVolLeft), left);
                EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 5 + kShVolRight), right);
                EXPECT_EQ(byte_at(g, kVoiceDirty + 5), 0x03);
                EXPECT_EQ(byte_at(g, volume ? kNpVolume : kNpPan), (volume ? n : np) & 0xFF);
            }
        }
    }
}

// The pair's arithmetic over its inputs, through a volume slide that stands still (step 0)
// with the note volume as its value.
TEST(VoiceSlides, VolumePair)
{
    struct Case {
        const char* what;
        u16 value;
        Levels levels;
        u16 left, right;  // 0xFFFF: the oracle's
    };
    const Case cases[] = {
        {"all 127, pans 64: the description's figures", 127, {127, 64, 127, 127, 127, 64, 64, 0}, 15626, 16383},
        {"pans below 64 lower the right side", 127, {127, 0, 127, 127, 127, 32, 10, 0}, 0xFFFF, 0xFFFF},
        {"mono: both the larger", 127, {127, 0, 127, 127, 127, 32, 10, 1}, 0xFFFF, 0xFFFF},
        {"mono with the left the larger", 10, {127, 0, 127, 127, 127, 96, 10, 1}, 0xFFFF, 0xFFFF},
        {"mono flag 2 is not mono", 127, {127, 0, 127, 127, 127, 32, 10, 2}, 0xFFFF, 0xFFFF},
        {"a value of 300 multiplied as 300", 300, {44, 100, 127, 127, 127, 64, 64, 0}, 0xFFFF, 0xFFFF},
        {"a negative value", 0xFFF6, {0, 64, 127, 127, 127, 64, 64, 0}, 0xFFFF, 0xFFFF},
        {"pans above 127: negative products", 100, {100, 200, 100, 90, 80, 64, 255, 0}, 0xFFFF, 0xFFFF},
        {"master volume 0: silence", 127, {127, 64, 0, 127, 127, 64, 64, 0}, 0, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        lay_levels(g, c.levels);
        put_slide(g, 9, kVeVolSlideOn, {1, 0, 0, 0, c.value, 0});
        ASSERT_EQ(g.call(kVoiceVolSlideTick, {9}), End::Returned);
        auto [left, right] = pair_of(static_cast<i16>(c.value), c.levels.note_pan, c.levels);
        if (c.left != 0xFFFF) {
            EXPECT_EQ(left, c.left) << "the oracle against the figures";
        }
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 9 + kShVolLeft), left);
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 9 + kShVolRight), c.right != 0xFFFF ? c.right : right);
        EXPECT_EQ(byte_at(g, kNpVolume), c.value & 0xFF);
    }
    // The same inputs through a pan slide that stands still with the case's value as the note pan
    // (its low byte): the note volume as it stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (pan)");
        sound::lay_voices(g, 24);
        lay_levels(g, c.levels);
        put_byte(g, kVoiceDirty + 9, 0x04);
        put_slide(g, 9, kVePanSlideOn, {1, 0, 0, 0, c.value, 0});
        ASSERT_EQ(g.call(kVoicePanSlideTick, {9}), End::Returned);
        const auto [left, right] = pair_of(c.levels.note_volume, c.value & 0xFF, c.levels);
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 9 + kShVolLeft), left);
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 9 + kShVolRight), right);
        EXPECT_EQ(byte_at(g, kNpPan), c.value & 0xFF);
        EXPECT_EQ(byte_at(g, kNpVolume), c.levels.note_volume);
        EXPECT_EQ(byte_at(g, kVoiceDirty + 9), 0x07) << "the volume bits set, the others kept";
    }
}

// The two routines in front of the set-up change nothing.
TEST(VoiceSlides, EmptyRoutines)
{
    GameMachine g;
    for (u32 routine : {kSlideEmptyA, kSlideEmptyB}) {
        for (u32 i = 8; i < 26; ++i)
            g.r[i] = 0x2000 + i;
        g.r[2] = 0x77;
        ASSERT_EQ(g.call(routine, {1, 2, 3, 4}), End::Returned);
        for (u32 i = 8; i < 26; ++i)
            EXPECT_EQ(g.r[i], 0x2000 + i);
        EXPECT_EQ(g.r[2], 0x77u);
    }
}

// A step that waits on its countdown costs the entry, the countdown and the exit, less two
// loads.
TEST(VoiceSlides, AWaitCostsItsBlocks)
{
    GameMachine g;
    sound::lay_voices(g, 24);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_slide(g, 2, kVeVolSlideOn, {1, 1, 9, 9, 10, 20});
        ASSERT_EQ(g.call(kVoiceVolSlideTick, {2}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kVoiceVolSlideTick, 0x800CA410}, {0x800CA5E0, kVoicePanSlideSet}}) - 2);
}

} // namespace
