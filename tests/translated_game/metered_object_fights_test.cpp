// The metered object's fights in pieces: the cast emitter's four patterns over a cast phase,
// the spark's random offsets, the first fight's blink and exposed part, and the second fight's
// intangible and blinking runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/translated_game/metered_object_stage.h"

namespace gametest {
namespace {

using namespace game;

struct Cast {
    u32 run;  // the phase's run (1-60), the countdown reading 60 - run
    u32 variant, index, byte3;
    i32 dy;
    bool operator==(const Cast&) const = default;
};

// The casts a phase of 60 runs spawns, read from the records each run took.
std::vector<Cast> casts_of(MeteredStage& s, u32 pattern, u32 free_records)
{
    const u32 parent = s.object;
    put_byte(s.g, parent + kMeteredPart, static_cast<u8>(pattern));
    put_byte(s.g, parent + kMeteredCountdown, 0);
    // All main-pool records after the parent taken but `free_records`.
    for (u32 i = 1; i < kPoolMain.records; ++i)
        put_byte(s.g, record_of(kPoolMain, i), i <= free_records ? 0 : 1);
    std::vector<Cast> out;
    for (u32 run = 1; run <= 60; ++run) {
        put_byte(s.g, parent + kMeteredCount, static_cast<u8>(60 - run));
        std::vector<bool> before;
        for (u32 i = 0; i < kPoolMain.records; ++i)
            before.push_back(byte_at(s.g, record_of(kPoolMain, i)) != 0);
        EXPECT_EQ(s.g.call(kCastEmit, {parent}), End::Returned);
        for (u32 i = 0; i < kPoolMain.records; ++i) {
            const u32 rec = record_of(kPoolMain, i);
            if (before[i] || byte_at(s.g, rec) == 0)
                continue;
            EXPECT_EQ(byte_at(s.g, rec + kObjKind), kCompanionKind);
            EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjXPixel)), s.x());
            out.push_back({run, byte_at(s.g, rec + kObjParam), byte_at(s.g, rec + kObjByte4),
                           byte_at(s.g, rec + kObjByte3), static_cast<i16>(s.g.half(rec + kObjYPixel)) - s.y()});
        }
    }
    return out;
}

TEST(MeteredObjectBehaviour, TheCastEmitterDropsEachPatternOnItsRuns)
{
    struct Case {
        const char* name;
        u32 pattern, free_records;
        std::vector<Cast> want;  // with byte 3 of pattern 1 filled in from the rng below
        std::vector<u32> sounds;  // runs of sound 479
    };
    std::vector<Case> cases;
    cases.push_back({"pattern 0: its count set on 50, casts on 48 and 32", 0, 63,
                     {{12, 2, 0xAA, 0xAA, -16}, {28, 2, 0xAA, 0xAA, -16}}, {}});
    std::vector<Cast> eight, four2, four3;
    for (u32 i = 0; i < 8; ++i)
        eight.push_back({5, 12, i, 0, 0});
    for (u32 i = 0; i < 4; ++i) {
        four2.push_back({30, 10, i, 0xAA, -32});
        four3.push_back({10, 11, i, 0xAA, 0});
    }
    cases.push_back({"pattern 1: eight on 55 sharing one byte 3", 1, 63, eight, {5}});
    cases.push_back({"pattern 2: four on 30, 32 pixels up", 2, 63, four2, {30}});
    cases.push_back({"pattern 3: four on 50", 3, 63, four3, {10}});
    cases.push_back({"pattern 3 with two records free: indexes 0 and 1 only", 3, 2,
                     {{10, 11, 0, 0xAA, 0}, {10, 11, 1, 0xAA, 0}}, {10}});
    cases.push_back({"pattern 1 with three free: the first three indexes", 1, 3,
                     {{5, 12, 0, 0, 0}, {5, 12, 1, 0, 0}, {5, 12, 2, 0, 0}}, {5}});
    cases.push_back({"a pattern byte of 4 spawns and plays nothing", 4, 63, {}, {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(true);
        // Records that are reused keep what was there: byte 3 and byte 4 left at 0xAA.
        for (u32 i = 1; i < kPoolMain.records; ++i)
            s.g.put_bytes(record_of(kPoolMain, i), std::string(8, static_cast<char>(0xAA)));
        u32 rng = kMeteredSeed;
        const u32 shared = (rng_step(rng) & 15) + 20;
        for (Cast& w : c.want)
            if (c.pattern == 1)
                w.byte3 = shared;
        s.g.put_word(kRngState, kMeteredSeed);
        s.g.put_half(s.object + kObjXPixel, 300);
        s.g.put_half(s.object + kObjYPixel, 200);
        const std::vector<Cast> got = casts_of(s, c.pattern, c.free_records);
        EXPECT_EQ(got, c.want);
        const auto& sounds = s.g.calls_of(kSfxPlayPanned);
        ASSERT_EQ(sounds.size(), c.sounds.size());
        for (const GameMachine::GuestCall& call : sounds) {
            EXPECT_EQ(call.a[0], s.object);
            EXPECT_EQ(call.a[1], kCastSfx);
        }
    }
}

} // namespace
} // namespace gametest
