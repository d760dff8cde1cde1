// The sequence open on data the sequence-file maker writes: the slot it takes from the mask,
// the record of track 0 (defaults, positions, the rounded tempo, the first wait, the step or
// divider), the refused tag and version with their messages, and its resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kData = 0x80100000;

TEST(SoundSequenceOpen, TheLowestFreeSlot)
{
    struct Case {
        u32 mask, v0, mask_after;
    } cases[] = {{0, 0, 1}, {5, 1, 7}, {0x7FFFFFFF, 31, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    GameMachine g;
    lay_out_work_table(g, kWorkArea, 32, 1);
    g.put_bytes(kData, SequenceWriter(480, 500000).delta(0).end().data());
    for (const Case& c : cases) {
        g.put_word(kSeqOpenMask, c.mask);
        virezazi::tty_line_clear();
        ASSERT_EQ(g.call(kSeqOpen, {kData, 3}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.mask;
        EXPECT_EQ(g.word(kSeqOpenMask), c.mask_after);
        EXPECT_EQ(virezazi::tty_line_written().find("dz: seq slots full") != std::string::npos, c.mask == 0xFFFFFFFF);
    }
}

// Track 0's record after an open: the description's table of values, every other byte as
// it was.
TEST(SoundSequenceOpen, TheRecordOfTrackZero)
{
    GameMachine g;
    lay_out_work_table(g, kWorkArea, 4, 2);
    g.put_word(kSoundTickRate, 60);
    const std::string seq = SequenceWriter(480, 500000).delta(200).note(0, 60, 100).data();
    g.put_bytes(kData, seq);
    const u32 rec = track_record(g, 2, 0);
    g.m.fill(rec, kTrackBytes, 0xA5);
    g.m.fill(track_record(g, 2, 1), kTrackBytes, 0x5A);
    g.put_word(kSeqOpenMask, 0x3);
    ASSERT_EQ(g.call(kSeqOpen, {kData, 0x10007}), End::Returned);
    ASSERT_EQ(g.r[kV0], 2u);

    std::string want(kTrackBytes, '\xA5');  // as it was; each field below as the open sets it
    const auto set = [&](u32 at, const std::string& bytes) { want.replace(at, bytes.size(), bytes); };
    const u32 first = kData + kSeqHeaderBytes + 2;  // the delta time 200 takes two bytes
    set(kTrRead, le32(first));
    set(kTrStart, le32(first));
    set(kTrLoopStart, le32(first));
    for (u32 at : {kTrLoopGiven, kTrStatus, kTrChannel, kTrFirstLow, kTrFirstHigh, kTrSecondLow, kTrSecondHigh, kTrLoopSeen,
                   kTrLoopCount, kTrFirstCount, kTrSecondCount, kTrPlayState})
        set(at, std::string(1, '\0'));
    for (u32 c = 0; c < 16; ++c) {
        set(kTrPan + c, std::string(1, '\x40'));
        set(kTrProgram + c, std::string(1, static_cast<char>(c)));
        set(kTrVolume + 2 * c, le16(127));
    }
    set(kTrPassesDone, le16(0));
    set(kTrResolution, le16(480));
    set(kTrBank, le16(7));
    set(kTrDivider, le16(0xFFFF));
    set(kTrStep, le16(160));
    set(kTrStepOpened, le16(160));
    set(kTrWaitOpened, le32(2000));
    set(kTrElapsed, le32(2000));
    set(kTrTempoOpened, le32(120));
    set(kTrWait, le32(2000));
    set(kTrTempo, le32(120));
    set(kTrVelocity, le16(127));
    set(kTrChannelMask, le16(0));
    EXPECT_EQ(g.bytes(rec, kTrackBytes), want);
    EXPECT_EQ(g.bytes(track_record(g, 2, 1), kTrackBytes), std::string(kTrackBytes, '\x5A')) << "track 1 untouched";
    // a2 of the set-up is the data, a1 the bank sign-extended from 16 bits.
    const std::vector<biostest::Dispatch> setups = g.m.calls_to(kSeqSetUpTrack);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].a[0], 2u);
    EXPECT_EQ(setups[0].a[1], 7u);
    EXPECT_EQ(setups[0].a[2], kData);
}

TEST(SoundSequenceOpen, TempoRoundingAndTheStep)
{
    struct Case {
        u32 rate, resolution, tempo_us;
        u32 beats, divider, step;
    } cases[] = {
        {60, 480, 500000, 120, 0xFFFF, 160},  {60, 480, 700000, 86, 0xFFFF, 115}, {60, 480, 8000000, 7, 0xFFFF, 9},
        {60, 480, 16777215, 4, 0xFFFF, 5},    {60, 96, 480000, 125, 0xFFFF, 33},  {60, 96, 461539, 130, 0xFFFF, 35},
        {60, 36, 6000000, 10, 0xFFFF, 1},     {60, 24, 6000000, 10, 150, 150},    {240, 480, 500000, 120, 0xFFFF, 40},
        {60, 480, 0, 0, 0xFFFF, 0xFFFF},
    };
    GameMachine g;
    lay_out_work_table(g, kWorkArea, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.resolution << " " << c.tempo_us);
        g.put_word(kSoundTickRate, c.rate);
        g.put_bytes(kData, SequenceWriter(c.resolution, c.tempo_us).delta(0).end().data());
        g.put_word(kSeqOpenMask, 0);
        ASSERT_EQ(g.call(kSeqOpen, {kData, 0}), End::Returned);
        const u32 rec = track_record(g, 0, 0);
        EXPECT_EQ(g.word(rec + kTrTempo), c.beats);
        EXPECT_EQ(g.word(rec + kTrTempoOpened), c.beats);
        EXPECT_EQ(g.half(rec + kTrDivider), c.divider);
        EXPECT_EQ(g.half(rec + kTrStep), c.step);
        EXPECT_EQ(g.half(rec + kTrStepOpened), c.step);
        // A first delta time of one byte 0: no wait, the events from the 16th byte.
        EXPECT_EQ(g.word(rec + kTrWait), 0u);
        EXPECT_EQ(g.word(rec + kTrStart), kData + 16);
    }
}

// Tag 'p' is taken as 'S' is; another tag hands the slot out with the defaults alone; a
// version other than 1 returns -1 and keeps the slot taken, so the next open takes the one
// after it.
TEST(SoundSequenceOpen, RefusedTagsAndVersions)
{
    struct Case {
        u8 tag, version;
        u32 v0;
        const char* message;
    } cases[] = {
        {'S', 1, 0, nullptr},
        {'p', 1, 0, nullptr},
        {'Q', 1, 0, "dz: seq tag"},
        {'p', 2, 0xFFFFFFFF, "dz: seq version"},
    };
    GameMachine g;
    lay_out_work_table(g, kWorkArea, 2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        g.put_bytes(kData, SequenceWriter(96, 500000, c.tag, c.version).delta(1).end().data());
        g.put_word(kSeqOpenMask, 0);
        const u32 rec = track_record(g, 0, 0);
        g.m.fill(rec, kTrackBytes, 0xA5);
        virezazi::tty_line_clear();
        ASSERT_EQ(g.call(kSeqOpen, {kData, 1}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(g.word(kSeqOpenMask), 1u) << "the slot stays taken";
        if (c.message == nullptr) {
            EXPECT_EQ(g.word(rec + kTrWait), 10u);
            continue;
        }
        EXPECT_NE(virezazi::tty_line_written().find(c.message), std::string::npos) << virezazi::tty_line_written();
        EXPECT_EQ(g.half(rec + kTrDivider), 1u);
        EXPECT_EQ(g.word(rec + kTrRead), c.version != 1 ? kData + 8 : kData);
        EXPECT_EQ(g.word(rec + kTrStart), 0xA5A5A5A5u) << "not set";
        EXPECT_EQ(g.half(rec + kTrStep), 0xA5A5u) << "not set";
    }
    // After the refused version: the next open takes slot 1.
    g.put_bytes(kData, SequenceWriter(96, 500000).delta(1).end().data());
    ASSERT_EQ(g.call(kSeqOpen, {kData, 1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
}

// Interrupted at its calls' returns (the open's and the set-up's), the record and the slot
// are those of the run without it (the message prints' returns are not on this path).
TEST(SoundSequenceOpen, ResumedAtEachCallsReturn)
{
    GameMachine g;
    lay_out_work_table(g, kWorkArea, 2, 1);
    g.put_word(kSoundTickRate, 60);
    g.put_bytes(kData, SequenceWriter(96, 700000).delta(300).end().data());
    const auto run = [&](size_t) {
        g.put_word(kSeqOpenMask, 0);
        g.m.fill(track_record(g, 0, 0), kTrackBytes, 0);
        const End end = g.call(kSeqOpen, {kData, 4});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) +
               g.bytes(track_record(g, 0, 0), kTrackBytes);
    };
    EXPECT_EQ(check_resumes(g, {0x800C2FF0, 0x800C303C, 0x800C2D54, 0x800C2D7C, 0x800C2E50}, 1, run),
              (std::vector<u32>{0x800C303C, 0x800C2D54, 0x800C2D7C}));
}

// The slot's search in guest cycles, loads untimed (a path costs its instructions less its loads)
// and the callees stood in at no cost: the frame and the mask's read and test (0x800C2F84 to
// 0x800C2FA4), the index's set (to 0x800C2FA8), a pass of the bit's test (to 0x800C2FB8) and the
// step (to 0x800C2FC0) per taken slot, the free slot's test, its taking and the set-up's call (to
// 0x800C2FF0, loads the mask), the result's test (to 0x800C3000) and the slot as v0 (to
// 0x800C3008) or the -1 (0x800C303C to 0x800C3040); a full mask goes from the test to the
// message (0x800C3008 to 0x800C303C) and the -1. Last the close (0x800C3040 on, loads ra and s0).
TEST(SoundSequenceOpen, TheSlotSearchsPassesCostTheirBlocks)
{
    struct Case {
        u32 mask, setup_v0;
        u32 slot;  // 32: the mask full
    } cases[] = {{0, 0, 0},          {0x1, 0, 1},          {0x7F, 0, 7},    {0x7FFFFFFF, 0, 31},
                 {0x3, 0xFFFF, 2},   {0x5, 0x1234FFFF, 1}, {0xFFFFFFFF, 0, 32}};
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kPrintfStub);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask << ", set-up " << c.setup_v0);
        g.record_calls(kSeqSetUpTrack, 0, c.setup_v0);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.put_word(kSeqOpenMask, c.mask);
            g.forget_calls();
            ASSERT_EQ(g.call(kSeqOpen, {kData, 0x18005}), End::Returned);
        }
        const bool refused = (c.setup_v0 & 0xFFFF) == 0xFFFF;
        u64 want = instructions_of({{kSeqOpen, 0x800C2FA4}}) - 1 + instructions_of({{0x800C3040, 0x800C3050}}) - 2;
        if (c.slot == 32) {
            want += instructions_of({{0x800C3008, 0x800C3040}});
        } else {
            want += instructions_of({{0x800C2FA4, 0x800C2FA8}}) + c.slot * instructions_of({{0x800C2FA8, 0x800C2FC0}}) +
                    instructions_of({{0x800C2FA8, 0x800C2FB8}}) + instructions_of({{0x800C2FC0, 0x800C2FF0}}) - 1 +
                    instructions_of({{0x800C2FF0, 0x800C3000}}) +
                    (refused ? instructions_of({{0x800C303C, 0x800C3040}}) : instructions_of({{0x800C3000, 0x800C3008}}));
        }
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], c.slot == 32 || refused ? 0xFFFFFFFFu : c.slot);
        EXPECT_EQ(g.word(kSeqOpenMask), c.slot == 32 ? c.mask : c.mask | 1u << c.slot);
        ASSERT_EQ(g.calls_of(kSeqSetUpTrack).size(), c.slot == 32 ? 0u : 1u);
        if (c.slot < 32) {
            EXPECT_EQ(g.calls_of(kSeqSetUpTrack)[0].a[0], c.slot);
            EXPECT_EQ(g.calls_of(kSeqSetUpTrack)[0].a[1], 0xFFFF8005u) << "the bank sign-extended from 16 bits";
            EXPECT_EQ(g.calls_of(kSeqSetUpTrack)[0].a[2], kData);
        }
        ASSERT_EQ(g.calls_of(kPrintfStub).size(), c.slot == 32 ? 1u : 0u);
        if (c.slot == 32) {
            EXPECT_EQ(g.calls_of(kPrintfStub)[0].a[0], kSeqFullText);
        }
    }
}

// The set-up's sixteen channel passes in guest cycles on the two paths that refuse the header,
// where no division runs (loads untimed, the message's print stood in at no cost): the frame, the
// record's word (one load) and the defaults (0x800C2C5C to 0x800C2CF8), sixteen passes of the
// channel defaults (to 0x800C2D18), the read position set and the tag's read and test (to
// 0x800C2D40, loads the data's address and the tag), for 'p' its second test (to 0x800C2D4C);
// another tag prints (to 0x800C2D54) and gives 0 (to 0x800C2D5C); a good tag goes on to the
// version's read and test (to 0x800C2D74, one load), and another version prints (to 0x800C2D7C)
// and gives -1 (to 0x800C2D84). Last the close (0x800C2F74 on, loads ra and s0).
TEST(SoundSequenceOpen, TheSetUpsChannelPassesCostTheirBlocks)
{
    struct Case {
        u8 tag, version;
        u32 v0, text;
    } cases[] = {{'Q', 1, 0, kSeqTagText}, {'S', 2, 0xFFFFFFFF, kSeqVersionText}, {'p', 0, 0xFFFFFFFF, kSeqVersionText}};
    GameMachine g;
    g.time_loads(false);
    lay_out_work_table(g, kWorkArea, 2, 1);
    g.record_calls(kPrintfStub);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        g.put_bytes(kData, SequenceWriter(96, 500000, c.tag, c.version).delta(1).end().data());
        for (int run = 0; run < 2; ++run) {
            g.forget_calls();
            ASSERT_EQ(g.call(kSeqSetUpTrack, {1, 3, kData}), End::Returned);
        }
        u64 want = instructions_of({{kSeqSetUpTrack, 0x800C2CF8}}) - 1 + 16 * instructions_of({{0x800C2CF8, 0x800C2D18}}) +
                   instructions_of({{0x800C2D18, 0x800C2D40}}) - 2 + instructions_of({{0x800C2F74, 0x800C2F84}}) - 2;
        if (c.tag != 'S')
            want += instructions_of({{0x800C2D40, 0x800C2D4C}});
        if (c.tag == 'Q')
            want += instructions_of({{0x800C2D4C, 0x800C2D5C}});
        else
            want += instructions_of({{0x800C2D5C, 0x800C2D84}}) - 1;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], c.v0);
        ASSERT_EQ(g.calls_of(kPrintfStub).size(), 1u);
        EXPECT_EQ(g.calls_of(kPrintfStub)[0].a[0], c.text);
        const u32 rec = track_record(g, 1, 0);
        for (u32 ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(g.bytes(rec + kTrProgram + ch, 1), std::string(1, static_cast<char>(ch))) << ch;
            EXPECT_EQ(g.bytes(rec + kTrPan + ch, 1), "\x40") << ch;
            EXPECT_EQ(g.half(rec + kTrVolume + 2 * ch), 127) << ch;
        }
    }
}

} // namespace
