// The sequence close with its two entries: track 0's voices silenced and keyed off, the
// slot's bit cleared, fourteen fields of every record of the slot reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;


TEST(SoundSequenceClose, SilencesTrackZeroFreesTheSlotAndResetsItsRecords)
{
    for (u32 entry : {kSeqClose, kSeqCloseOther}) {
        SCOPED_TRACE(testing::Message() << std::hex << entry);
        GameMachine g;
        VoiceEngineDoubles doubles(g, TestBank{});
        lay_out_work_table(g, kWorkArea, 4, 3);
        for (u32 t = 0; t < 3; ++t)
            g.m.fill(track_record(g, 3, t), kTrackBytes, 0x6B);
        const std::string other = g.bytes(track_record(g, 2, 2), kTrackBytes);
        g.put_word(kSeqOpenMask, 0xF);
        ASSERT_EQ(g.call(entry, {0x10003}), End::Returned);
        ASSERT_EQ(doubles.calls(kVoiceTrackVolume).size(), 1u);
        const GameMachine::GuestCall& silence = doubles.calls(kVoiceTrackVolume)[0];
        EXPECT_EQ(std::vector<u32>(silence.a, silence.a + 4), (std::vector<u32>{3, 0, 0, 1}));
        ASSERT_EQ(doubles.calls(kVoiceKeyOffOwner).size(), 1u);
        EXPECT_EQ(doubles.calls(kVoiceKeyOffOwner)[0].a[0], 3u) << "track 0's owner alone";
        EXPECT_EQ(g.word(kSeqOpenMask), 0x7u);
        for (u32 t = 0; t < 3; ++t) {
            std::string want(kTrackBytes, '\x6B');
            want.replace(kTrFlags, 4, le32(0));
            want.replace(kTrFollowSeq, 1, "\xFF");
            want.replace(kTrFollowTrack, 1, std::string(1, '\0'));
            for (u32 at : {kTrRampAmount, kTrRampLeft, kTrRampRate, kTrTempoRampRate})
                want.replace(at, 2, le16(0));
            for (u32 at : {kTrRampLength, kTrRampTicksLeft, kTrTempoRampTarget, kTrTempoRampCount, kTrCleared156})
                want.replace(at, 4, le32(0));
            want.replace(kTrLeft, 2, le16(127));
            want.replace(kTrRight, 2, le16(127));
            EXPECT_EQ(g.bytes(track_record(g, 3, t), kTrackBytes), want) << "track " << t;
        }
        EXPECT_EQ(g.bytes(track_record(g, 2, 2), kTrackBytes), other) << "another slot's records untouched";
    }
    // With no tracks: the voices (the voice engine's silence leaves track 0's pair at 0) and
    // the mask only.
    GameMachine g;
    VoiceEngineDoubles doubles(g, TestBank{});
    lay_out_work_table(g, kWorkArea, 1, 1);
    g.put_half(kSeqTrackCount, 0);
    g.m.fill(track_record(g, 0, 0), kTrackBytes, 0x6B);
    g.put_word(kSeqOpenMask, 1);
    ASSERT_EQ(g.call(kSeqCloseBody, {0}), End::Returned);
    EXPECT_EQ(g.word(kSeqOpenMask), 0u);
    EXPECT_EQ(g.bytes(track_record(g, 0, 0), kTrackBytes),
              std::string(kTrackBytes, '\x6B').replace(kTrLeft, 4, std::string(4, '\0')));
    EXPECT_EQ(doubles.calls(kVoiceKeyOffOwner).size(), 1u);
}

// The close in guest cycles, the voice engine stood in (at no cost) and loads untimed: the
// frame and the two calls, the mask's change and the track count (two loads); a track's
// record, its fourteen stores each with the slot's table word read afresh (fourteen loads),
// the step and the count read again (one load); the end (two loads). The entries add their
// own frame (nine instructions, ra's reload untimed).
TEST(SoundSequenceClose, EachTrackCostsOnePassOfItsResets)
{
    constexpr u32 kEnd = kSeqCloseBody + 4 * 95;
    const u64 head = instructions_of({{kSeqCloseBody, 0x800C5924}}) - 2;
    const u64 pass = instructions_of({{0x800C5924, 0x800C5A34}}) - 15;
    const u64 tail = instructions_of({{0x800C5A34, kEnd}}) - 2;
    for (u32 tracks : {1u, 2u, 5u}) {
        for (u32 entry : {kSeqCloseBody, kSeqClose, kSeqCloseOther}) {
            SCOPED_TRACE(testing::Message() << tracks << " tracks, " << std::hex << entry);
            GameMachine g;
            VoiceEngineDoubles doubles(g, TestBank{});
            lay_out_work_table(g, kWorkArea, 3, tracks);
            g.time_loads(false);
            for (int warm = 0; warm < 2; ++warm) {
                for (u32 t = 0; t < tracks; ++t)
                    g.m.fill(track_record(g, 2, t), kTrackBytes, 0x6B);
                g.put_word(kSeqOpenMask, 0x7);
                ASSERT_EQ(g.call(entry, {2}), End::Returned);
            }
            EXPECT_EQ(g.cycles(), (entry == kSeqCloseBody ? 0 : 9 - 1) + head + tracks * pass + tail);
            EXPECT_EQ(g.word(kSeqOpenMask), 0x3u);
            for (u32 t = 0; t < tracks; ++t) {
                EXPECT_EQ(g.half(track_record(g, 2, t) + kTrLeft), 127u) << t;
                EXPECT_EQ(g.word(track_record(g, 2, t) + kTrFlags), 0u) << t;
            }
        }
    }
}

} // namespace
