// A track's volume pair: set (clamped in the record, the arguments x 129 into the shadow
// volumes of the voices the track owns when the apply flag's low half is 1, their state not
// tested), read back into two halfwords and one side at a time, each leaving the key in the
// note parameters; the empty routine before them; the set's cost and its body entered on
// its own.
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

constexpr u32 kV0 = 2, kT0 = 8;
constexpr u32 kSeq2 = 0x80160000;          // sequence 2's track records
constexpr u32 kTrack1 = kSeq2 + kTrackBytes;  // its track 1, key 0x0102
constexpr u32 kOut = 0x80161000;

u32 shadow(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

void lay(GameMachine& g, u32 count)
{
    sound::lay_voices(g, 24);
    put_byte(g, kVoiceCount, static_cast<u8>(count));
    g.put_word(kSeqTable + 8, kSeq2);
    g.m.fill(kSeq2, 4 * kTrackBytes, 0);
    // Voices 5 (released: state 0) and 20 belong to the track, 6 to another one.
    for (const auto& [v, owner] : {std::pair<u32, u16>{5, 0x0102}, {20, 0x0102}, {6, 0x0202}}) {
        g.put_half(kVoiceTable + kVoiceEntryBytes * v + kVeOwner, owner);
        g.put_half(shadow(v) + kShVolLeft, 0x1111);
        g.put_half(shadow(v) + kShVolRight, 0x2222);
        put_byte(g, kVoiceDirty + v, 0x04);
    }
}

TEST(TrackVolumes, SetClampsTheRecordAndRewritesTheTracksVoices)
{
    struct Case {
        const char* what;
        u32 count, key, left, right, apply;
        u16 record_left, record_right;
        bool applied;
        u16 voice_left, voice_right;
        u32 result;
    };
    const Case cases[] = {
        {"200, 100 applied: clamped left, both x 129", 24, 0x0102, 200, 100, 1, 127, 100, true, 25800, 12900, 0x0102},
        {"the flag's low half 1", 24, 0x0102, 127, 0, 0x00010001, 127, 0, true, 0x3FFF, 0, 0x0102},
        {"the right side past 127 clamped in the record alone", 24, 0x0102, 5, 300, 1, 5, 127, true, 645, 38700, 0x0102},
        {"both sides at 128 clamped", 24, 0x0102, 128, 128, 0, 127, 127, false, 0, 0, 0x0102},
        {"flag 2: the record only", 24, 0x0102, 10, 20, 2, 10, 20, false, 0, 0, 0x0102},
        {"flag 0: the record only", 24, 0x0102, 10, 20, 0, 10, 20, false, 0, 0, 0x0102},
        {"bit 16 of the key ignored", 24, 0x00010102, 64, 64, 1, 64, 64, true, 8256, 8256, 0x0102},
        {"the arguments' low halves; 0x8080 clamped, x 129 in 16 bits", 24, 0x0102, 0x18080, 0x2007F, 1, 127, 127,
         true, static_cast<u16>(0x8080 * 129), 0x3FFF, 0x0102},
        {"voice 20 beyond the count", 20, 0x0102, 1, 2, 1, 1, 2, true, 129, 258, 0x0102},
        {"no voices", 0, 0x0102, 1, 2, 1, 1, 2, false, 0, 0, 0x0102},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.count);
        ASSERT_EQ(g.call(kVoiceTrackVolume, {c.key, c.left, c.right, c.apply}), End::Returned);
        EXPECT_EQ(g.half(kTrack1 + kTrLeft), c.record_left);
        EXPECT_EQ(g.half(kTrack1 + kTrRight), c.record_right);
        EXPECT_EQ(g.half(kNpOwner), 0x0102);
        EXPECT_EQ(g.r[kV0], c.result);
        for (u32 v : {5u, 20u}) {
            const bool rewritten = c.applied && v < c.count;
            EXPECT_EQ(g.half(shadow(v) + kShVolLeft), rewritten ? c.voice_left : 0x1111) << v;
            EXPECT_EQ(g.half(shadow(v) + kShVolRight), rewritten ? c.voice_right : 0x2222) << v;
            EXPECT_EQ(byte_at(g, kVoiceDirty + v), rewritten ? 0x07 : 0x04) << v;
        }
        EXPECT_EQ(g.half(shadow(6) + kShVolLeft), 0x1111) << "another track's voice";
        EXPECT_EQ(byte_at(g, kVoiceDirty + 6), 0x04);
    }
}

// The result is the owner halfword read back, sign-extended: a key with bit 15 set.
TEST(TrackVolumes, ResultSignExtended)
{
    GameMachine g;
    lay(g, 24);
    g.put_word(kSeqTable + 4, kSeq2);
    ASSERT_EQ(g.call(kVoiceTrackVolume, {0x8001, 5, 6, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFF8001u);
    EXPECT_EQ(g.half(kSeq2 + 128 * kTrackBytes + kTrLeft), 5) << "track 0x80 of sequence 1";
}

// The body entered at its own entry with the table word in t0, as the dispatcher does when
// the set's text has changed.
TEST(TrackVolumes, BodyEnteredOnItsOwn)
{
    GameMachine g;
    lay(g, 24);
    g.r[kT0] = kSeq2;
    ASSERT_EQ(g.call(kVoiceTrackVolumeBody, {0x0102, 30, 40, 1}), End::Returned);
    EXPECT_EQ(g.half(kTrack1 + kTrLeft), 30);
    EXPECT_EQ(g.half(shadow(5) + kShVolRight), 40 * 129);
}

TEST(TrackVolumes, ReadBack)
{
    struct Case {
        const char* what;
        u32 left_to, right_to;
        u32 result;
    };
    const Case cases[] = {
        {"two halfwords", kOut, kOut + 2, 0x0102},
        {"the same halfword: the right one last", kOut, kOut, 0x0102},
        {"into the owner halfword: the left volume comes back", kNpOwner, kOut, 0xFFFF8005},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, 24);
        g.put_half(kTrack1 + kTrLeft, 0x8005);
        g.put_half(kTrack1 + kTrRight, 0x0033);
        g.put_word(kOut, 0);
        ASSERT_EQ(g.call(kVoiceTrackVolumeRead, {0x0102, c.left_to, c.right_to}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.half(c.right_to), 0x0033);
        if (c.left_to != c.right_to) {
            EXPECT_EQ(g.half(c.left_to), 0x8005);
        }
    }
    for (const auto& [routine, value] : {std::pair<u32, u32>{kTrackVolumeLeftGet, 0xFFFF8005}, {kTrackVolumeRightGet, 0x33}}) {
        g.put_half(kNpOwner, 0);
        ASSERT_EQ(g.call(routine, {0x30102}), End::Returned);
        EXPECT_EQ(g.r[kV0], value) << std::hex << routine;
        EXPECT_EQ(g.half(kNpOwner), 0x0102);
    }
}

// The empty routine changes no register and no memory.
TEST(TrackVolumes, EmptyRoutine)
{
    GameMachine g;
    lay(g, 24);
    for (u32 i = 1; i < 26; ++i)
        g.r[i] = 0x1000 + i;
    const std::string before = g.bytes(kVoiceRegShadow, 0x1000);
    ASSERT_EQ(g.call(kTrackVolumeEmpty, {0x11, 0x22, 0x33, 0x44}), End::Returned);
    for (u32 i = 8; i < 26; ++i)
        EXPECT_EQ(g.r[i], 0x1000 + i) << "r" << i;
    EXPECT_EQ(g.r[kV0], 0x1002u);
    EXPECT_EQ(g.bytes(kVoiceRegShadow, 0x1000), before);
}

// The set of a pair within range, not applied: the table look-up, the body's entry, two
// clamp tests passed and the end, less the four loads.
TEST(TrackVolumes, ASetCostsItsBlocks)
{
    GameMachine g;
    lay(g, 24);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kVoiceTrackVolume, {0x0102, 5, 6, 0}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kVoiceTrackVolume, 0x800CC1A8},
                                           {0x800CC1B0, 0x800CC1C0},
                                           {0x800CC1C8, 0x800CC1F0},
                                           {0x800CC254, kVoiceTrackVolumeRead}}) -
                              4);
}

// The set applied, in guest cycles with loads untimed: the path above with the voices' set-up,
// a pass a voice up to the count (the count's test and the owner's test: two loads, and the
// step) and the owner's voices their shadow pair and dirty bit (one load), the last count test.
TEST(TrackVolumes, AnAppliedSetCostsAPassAVoice)
{
    struct Case {
        u32 count, owned;
    } const cases[] = {{0, 0}, {1, 0}, {6, 1}, {21, 2}, {24, 2}};
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800CC1F4, 0x800CC224}}) - 2 + instructions_of({{0x800CC248, 0x800CC254}});
    const u64 owned = instructions_of({{0x800CC224, 0x800CC248}}) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        for (int warm = 0; warm < 2; ++warm) {
            lay(g, c.count);
            ASSERT_EQ(g.call(kVoiceTrackVolume, {0x0102, 5, 6, 1}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), instructions_of({{kVoiceTrackVolume, 0x800CC1A8},
                                               {0x800CC1B0, 0x800CC1C0},
                                               {0x800CC1C8, 0x800CC1F4},
                                               {0x800CC254, kVoiceTrackVolumeRead}}) -
                                  4 + c.count * pass + c.owned * owned + instructions_of({{0x800CC1F4, 0x800CC208}}) - 1);
        EXPECT_EQ(g.half(shadow(5) + kShVolLeft), c.count > 5 ? 5 * 129 : 0x1111);
    }
}

} // namespace
