// The movie's CD-audio volume: the fades' step patterns for stereo and mono at the levels the
// description names (127, 0, 1, 2), the level set at once with its logical shift in mono, the
// mix record handed to the CD library at each step, the drive model's volume registers after
// the library's real volume write, the cycles of a set, and the loops' resume points.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/cdrom/cdrom_internal.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/movie_playback_addresses.h"

namespace {

using namespace gametest;
using namespace game;

using Mix = std::array<u8, 4>;

// The pattern of a level v, as the description's table gives it.
Mix pattern(i32 v, bool mono)
{
    if (mono) {
        const u8 h = static_cast<u8>(v >> 1);
        return {h, h, h, h};
    }
    return {static_cast<u8>(v), 0, static_cast<u8>(v), 0};
}

struct VolumeRig {
    explicit VolumeRig(GameMachine& g) : g(g)
    {
        g.record_calls(kCdMix, 0, 1, [this, &g](CPUState* ctx) {
            const std::string b = g.bytes(ctx->gpr[4], 4);
            applied.push_back({static_cast<u8>(b[0]), static_cast<u8>(b[1]), static_cast<u8>(b[2]), static_cast<u8>(b[3])});
        });
    }
    void start(u8 level, bool mono)
    {
        g.put_bytes(kMovieCdLevel, std::string(1, static_cast<char>(level)));
        g.put_bytes(kSoundOutputMode, std::string(1, mono ? '\x01' : '\x00'));
        g.put_word(kMovieCdMix, 0xA5A5A5A5);
        g.forget_calls();
        applied.clear();
    }
    GameMachine& g;
    std::vector<Mix> applied;
};

struct FadeCase {
    u8 level;
    bool mono;
};
const FadeCase kFades[] = {{127, false}, {127, true}, {0, false}, {0, true}, {1, false}, {2, true}, {255, false}};

TEST(MovieCdVolume, FadesStepByTwoThroughTheOutputSettingsPattern)
{
    GameMachine g;
    VolumeRig rig(g);
    for (const FadeCase& c : kFades) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << (c.mono ? " mono" : " stereo"));
        std::vector<Mix> up, down;
        for (i32 v = 0; v <= c.level; v += 2)
            up.push_back(pattern(v, c.mono));
        for (i32 v = c.level; v >= 0; v -= 2)
            down.push_back(pattern(v, c.mono));

        rig.start(c.level, c.mono);
        ASSERT_EQ(g.call(kMovieCdFadeIn), End::Returned);
        EXPECT_EQ(rig.applied, up);
        for (const GameMachine::GuestCall& call : g.calls_of(kCdMix)) {
            EXPECT_EQ(call.a[0], kMovieCdMix);
            EXPECT_EQ(call.ra, 0x800FDF50u);
        }
        rig.start(c.level, c.mono);
        ASSERT_EQ(g.call(kMovieCdFadeOut), End::Returned);
        EXPECT_EQ(rig.applied, down);
        ASSERT_FALSE(g.calls_of(kCdMix).empty());
        EXPECT_EQ(g.calls_of(kCdMix)[0].ra, 0x800FE028u);
        EXPECT_EQ(g.r[29], kStack);
    }
    // The edges the description names.
    rig.start(127, false);
    ASSERT_EQ(g.call(kMovieCdFadeIn), End::Returned);
    EXPECT_EQ(rig.applied.size(), 64u);
    EXPECT_EQ(rig.applied.back(), (Mix{126, 0, 126, 0}));
    rig.start(127, true);
    ASSERT_EQ(g.call(kMovieCdFadeOut), End::Returned);
    EXPECT_EQ(rig.applied.size(), 64u);
    EXPECT_EQ(rig.applied.back(), (Mix{0, 0, 0, 0}));
}

// The fade up reads the level again at every step: a level lowered while it runs ends it early.
TEST(MovieCdVolume, TheFadeUpReadsTheLevelAtEveryStep)
{
    GameMachine g;
    std::vector<Mix> applied;
    g.record_calls(kCdMix, 0, 1, [&](CPUState*) {
        if (g.calls_of(kCdMix).size() == 3)
            g.put_bytes(kMovieCdLevel, std::string(1, '\x05'));
    });
    g.put_bytes(kMovieCdLevel, std::string(1, '\x7F'));
    g.put_bytes(kSoundOutputMode, std::string(1, '\0'));
    ASSERT_EQ(g.call(kMovieCdFadeIn), End::Returned);
    EXPECT_EQ(g.calls_of(kCdMix).size(), 3u) << "0, 2, 4, then 6 is above 5";
}

TEST(MovieCdVolume, TheSetStoresTheLevelAndAppliesItsPattern)
{
    struct Case {
        u32 a0;
        bool mono;
        u8 level;
        Mix mix;
    } cases[] = {
        {0x17F, false, 0x7F, {0x7F, 0, 0x7F, 0}}, {0x17F, true, 0x7F, {0xBF, 0xBF, 0xBF, 0xBF}},
        {0, true, 0, {0, 0, 0, 0}},               {0xFFFFFFFF, true, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x40, false, 0x40, {0x40, 0, 0x40, 0}},
    };
    GameMachine g;
    VolumeRig rig(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a0 << (c.mono ? " mono" : " stereo"));
        rig.start(0x11, c.mono);
        ASSERT_EQ(g.call(kMovieCdVolumeSet, {c.a0}), End::Returned);
        EXPECT_EQ(g.bytes(kMovieCdLevel, 1), std::string(1, static_cast<char>(c.level)));
        EXPECT_EQ(rig.applied, std::vector<Mix>{c.mix});
        ASSERT_EQ(g.calls_of(kCdMix).size(), 1u);
        EXPECT_EQ(g.calls_of(kCdMix)[0].a[0], kMovieCdMix);
        EXPECT_EQ(g.calls_of(kCdMix)[0].ra, 0x800FDEA8u);
    }
    // Cycles, loads untimed: the stereo path runs the entry, the stereo stores, the call and the
    // return (two loads: the output setting and ra).
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        rig.start(0, false);
        ASSERT_EQ(g.call(kMovieCdVolumeSet, {0x40}), End::Returned);
    }
    const u64 stereo = g.cycles();
    EXPECT_EQ(stereo, instructions_of({{0x800FDE30, 0x800FDE74}, {0x800FDE9C, 0x800FDEB8}}) - 2);
    for (int warm = 0; warm < 2; ++warm) {
        rig.start(0, true);
        ASSERT_EQ(g.call(kMovieCdVolumeSet, {0x40}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{0x800FDE30, 0x800FDE58}, {0x800FDE74, 0x800FDEB8}}) - 2);
}

// Through the CD library's own volume write the drive model's four volume registers hold the
// last step's pattern: left to left, left to right, right to right, right to left as the
// model keeps them (its order: LL, LR, RL, RR).
TEST(MovieCdVolume, TheDriveModelHoldsTheLastStepsVolumes)
{
    GameMachine g;
    for (const FadeCase& c : {FadeCase{127, false}, FadeCase{127, true}, FadeCase{40, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.level) << (c.mono ? " mono" : " stereo"));
        g.put_bytes(kMovieCdLevel, std::string(1, static_cast<char>(c.level)));
        g.put_bytes(kSoundOutputMode, std::string(1, c.mono ? '\x01' : '\x00'));
        ASSERT_EQ(g.call(kMovieCdFadeIn), End::Returned);
        Mix m = pattern(c.level & ~1, c.mono);
        EXPECT_EQ((Mix{cdrom_detail::g_cdrom.cd_decode_vol[0], cdrom_detail::g_cdrom.cd_decode_vol[1], cdrom_detail::g_cdrom.cd_decode_vol[3], cdrom_detail::g_cdrom.cd_decode_vol[2]}), m);
        ASSERT_EQ(g.call(kMovieCdFadeOut), End::Returned);
        m = pattern(c.level & 1, c.mono);
        EXPECT_EQ((Mix{cdrom_detail::g_cdrom.cd_decode_vol[0], cdrom_detail::g_cdrom.cd_decode_vol[1], cdrom_detail::g_cdrom.cd_decode_vol[3], cdrom_detail::g_cdrom.cd_decode_vol[2]}), m);
    }
}

// An interrupt at the fades' loop heads and call returns, and at the set's return, leaves the
// same steps.
TEST(MovieCdVolume, ResumedAtEachBlockStartTheStepsAreTheSame)
{
    GameMachine g;
    VolumeRig rig(g);
    const auto run = [&](size_t i) {
        const FadeCase& c = kFades[i];
        std::string left;
        for (u32 routine : {kMovieCdFadeIn, kMovieCdFadeOut}) {
            rig.start(c.level, c.mono);
            EXPECT_EQ(g.call(routine), End::Returned);
            for (const Mix& m : rig.applied)
                left += std::string(m.begin(), m.end());
            left += ";";
        }
        rig.start(c.level, c.mono);
        EXPECT_EQ(g.call(kMovieCdVolumeSet, {c.level + 0x100u}), End::Returned);
        return left + g.bytes(kMovieCdMix, 4) + g.bytes(kMovieCdLevel, 1);
    };
    EXPECT_EQ(check_resumes(g, {0x800FDED8, 0x800FDF50, 0x800FDFBC, 0x800FE028, 0x800FDEA8}, std::size(kFades), run),
              std::vector<u32>{});
}

} // namespace
