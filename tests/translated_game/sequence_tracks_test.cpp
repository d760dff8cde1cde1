// The sequence work table and its tracks: the set-up's pointers and start values over the
// game's work area; play, pause, resume and stop of one track with the calls they make to
// the track volume and voice routines (stood in: a later share of the library), through
// their workers and every entry point; the tempo ramp tick by tick; the mono switch.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
constexpr u32 kArea = 0x80170578;  // the game's work area
constexpr u8 kFill = 0x5A;

u32 record_of(u32 seq, u32 track, u32 tracks = 4)
{
    return kArea + kTrackBytes * (seq * tracks + track);
}

// The work table of the game's start-up: 4 sequences of 4 tracks.
void lay_work_table(GameMachine& g)
{
    g.m.fill(kArea, 16 * kTrackBytes, kFill);
    ASSERT_EQ(g.call(kSeqTableSetUp, {kArea, 4, 4}), End::Returned);
}

// ---- The set-up ----

// The set-up's record of a track: the work area's bytes with the fields it initialises.
std::string initialised_record()
{
    std::string r(kTrackBytes, static_cast<char>(kFill));
    auto put = [&r](u32 at, const std::string& bytes) { r.replace(at, bytes.size(), bytes); };
    put(kTrFlags, le32(0));
    put(kTrFollowSeq, std::string(1, static_cast<char>(0xFF)));
    put(kTrFollowTrack, std::string(1, '\0'));
    for (u32 half : {kTrRampAmount, kTrRampLeft, kTrRampRate, kTrTempoRampRate})
        put(half, le16(0));
    for (u32 word : {kTrRampLength, kTrRampTicksLeft, kTrTempoRampTarget, kTrTempoRampCount, kTrCleared156})
        put(word, le32(0));
    for (u32 half : {kTrLeft, kTrRight, kTrLeftCopy, kTrRightCopy})
        put(half, le16(127));
    return r;
}

// The counts' low 16 bits stored; seq_table[i] = area + 172 x (i x tracks) with the tracks
// signed, no entry past the count; every record of the counts initialised and nothing else.
TEST(SequenceWorkTable, SetUpLaysOutThePointersAndStartValues)
{
    struct Case {
        const char* what;
        u32 sequences, tracks;
        i32 count, track_count;  // as stored
    } cases[] = {
        {"the game's 4 x 4", 4, 4, 4, 4},
        {"only the low 16 bits of the count", 0x10004, 4, 4, 4},
        {"a negative track count: pointers down the area, no record", 4, 0xFFFF, 4, -1},
        {"no sequences", 0, 4, 0, 4},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.m.fill(kArea, 16 * kTrackBytes, kFill);
        g.m.fill(kSeqTable, 4 * 8, 0x77);
        ASSERT_EQ(g.call(kSeqTableSetUp, {kArea, c.sequences, c.tracks}), End::Returned);
        EXPECT_EQ(static_cast<i16>(g.half(kSeqCount)), c.count);
        EXPECT_EQ(static_cast<i16>(g.half(kSeqTrackCount)), c.track_count);
        for (i32 i = 0; i < c.count; ++i)
            EXPECT_EQ(g.word(kSeqTable + 4 * i), kArea + kTrackBytes * static_cast<u32>(i * c.track_count)) << i;
        EXPECT_EQ(g.word(kSeqTable + 4 * static_cast<u32>(c.count)), 0x77777777u) << "no entry past the count";
        for (i32 s = 0; s < 4; ++s)
            for (i32 t = 0; t < 4; ++t) {
                const bool initialised = s < c.count && t < c.track_count && c.track_count == 4;
                const u32 at = kArea + kTrackBytes * static_cast<u32>(4 * s + t);
                EXPECT_EQ(g.bytes(at, kTrackBytes), initialised ? initialised_record()
                                                                 : std::string(kTrackBytes, static_cast<char>(kFill)))
                    << "record " << s << "." << t;
            }
    }
}

// Of a 2 x 3 table the six records (in the 4 x 4 area, from its start) are initialised.
TEST(SequenceWorkTable, RecordsFollowOneAnotherByTrack)
{
    GameMachine g;
    g.m.fill(kArea, 16 * kTrackBytes, kFill);
    ASSERT_EQ(g.call(kSeqTableSetUp, {kArea, 2, 3}), End::Returned);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(g.bytes(kArea + kTrackBytes * i, kTrackBytes) == initialised_record(), i < 6) << i;
}

// Without sequences the set-up runs its entry, the records' start, the sequence test and
// the return: its instructions less the one load of the count.
TEST(SequenceWorkTable, SetUpWithoutSequencesCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSeqTableSetUp, {kArea, 0, 4}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kSeqTableSetUp, 0x800C613C}, {0x800C617C, 0x800C6198}, {0x800C6240, 0x800C6248}}) - 1);
}

// With one sequence, each track more costs one pass of the records' start: the sequence's
// table word and the track count read again (two loads), the fields stored, the step and the
// test; the table word's pass (its multiply by 0) the same for every track count.
TEST(SequenceWorkTable, EachTrackCostsOnePassOfTheRecordsStart)
{
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800C61B0, 0x800C6234}}) - 2;
    u64 one = 0;
    for (u32 tracks : {1u, 2u, 3u, 6u}) {
        SCOPED_TRACE(tracks);
        for (int warm = 0; warm < 2; ++warm) {
            g.m.fill(kArea, 16 * kTrackBytes, kFill);
            ASSERT_EQ(g.call(kSeqTableSetUp, {kArea, 1, tracks}), End::Returned);
        }
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(g.bytes(kArea + kTrackBytes * i, kTrackBytes) == initialised_record(), i < tracks) << i;
        if (tracks == 1)
            one = g.cycles();
        EXPECT_EQ(g.cycles() - one, (tracks - 1) * pass);
    }
}

// ---- Play, pause, resume and stop ----

struct TrackState {
    u32 flags = 0;
    u8 sounding = 0xAA;
    u16 plays_done = 0x5A5A, play_count = 0x5A5A;
};

TrackState track_state(const GameMachine& g, u32 record)
{
    return {g.word(record + kTrFlags), byte_at(g, record + kTrPlayState), g.half(record + kTrPassesDone),
            g.half(record + kTrPasses)};
}

// Play: SEQ_FINISHED and SEQ_STOP_REQ cleared and the count stored for every mode; mode 1
// sets SEQ_PLAY (a pending pause stays), `sounding` and a new pass count and writes the
// volume pair back through the setter (key (track << 8) | seq, no voices); mode 0 asks for
// a pause; any other mode does no more.
TEST(SequenceTracks, PlayByMode)
{
    struct Case {
        const char* what;
        u32 flags, mode, count;
        u16 left;
        u32 flags_after;
        bool started;
    } cases[] = {
        {"idle, mode 1, repeat without end", 0, 1, 0, 127, kTrPlaying, true},
        {"finished with a pause pending, mode 1", kTrEnded | kTrStopAsked | kTrPauseAsked, 1, 3, 127,
         kTrPlaying | kTrPauseAsked, true},
        {"a stored volume of 200 is passed as it is", 0, 1, 1, 200, kTrPlaying, true},
        {"mode 0 asks for a pause", kTrEnded | kTrStopAsked, 0, 1, 127, kTrPauseAsked, false},
        {"mode 2 only clears and counts", kTrEnded | kTrStopAsked | kTrPauseAsked | kTrResumeAsked, 2, 7, 127,
         kTrPauseAsked | kTrResumeAsked, false},
        {"only the mode's low byte counts", 0, 0x301, 0x10002, 127, kTrPlaying, true},
    };
    GameMachine g;
    lay_work_table(g);
    g.record_calls(kVoiceTrackVolume);
    const u32 r = record_of(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.forget_calls();
        g.put_word(r + kTrFlags, c.flags);
        put_byte(g, r + kTrPlayState, 0xAA);
        g.put_half(r + kTrPassesDone, 0x5A5A);
        g.put_half(r + kTrLeft, c.left);
        g.put_half(r + kTrRight, 127);
        ASSERT_EQ(g.call(kTrackPlayEntry, {2, 1, c.mode, c.count}), End::Returned);
        const TrackState s = track_state(g, r);
        EXPECT_EQ(s.flags, c.flags_after);
        EXPECT_EQ(s.play_count, c.count & 0xFFFF);
        EXPECT_EQ(s.sounding, c.started ? 1 : 0xAA);
        EXPECT_EQ(s.plays_done, c.started ? 0 : 0x5A5A);
        const auto& calls = g.calls_of(kVoiceTrackVolume);
        ASSERT_EQ(calls.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(calls[0].a[0], 0x102u) << "the track key";
            EXPECT_EQ(calls[0].a[1], c.left);
            EXPECT_EQ(calls[0].a[2], 127u);
            EXPECT_EQ(calls[0].a[3], 0u) << "no voice touched";
        }
    }
}

// Pause: the volume pair read into the saved pair (the getter given the key and the two
// addresses), SEQ_PLAY and SEQ_RESUME_REQ cleared, SEQ_PAUSE_REQ set; nothing else.
TEST(SequenceTracks, PauseSavesTheVolumePairAndAsksForThePause)
{
    GameMachine g;
    lay_work_table(g);
    g.record_calls(kVoiceTrackVolumeRead);
    const u32 r = record_of(3, 2);
    g.put_word(r + kTrFlags, kTrPlaying | kTrResumeAsked | kTrTempoRampA);
    const std::string before = g.bytes(r, kTrackBytes);
    ASSERT_EQ(g.call(kTrackPauseEntry, {3, 2}), End::Returned);
    EXPECT_EQ(g.word(r + kTrFlags), kTrPauseAsked | kTrTempoRampA);
    ASSERT_EQ(g.calls_of(kVoiceTrackVolumeRead).size(), 1u);
    const GameMachine::GuestCall& call = g.calls_of(kVoiceTrackVolumeRead)[0];
    EXPECT_EQ(call.a[0], 0x203u);
    EXPECT_EQ(call.a[1], r + kTrLeftCopy);
    EXPECT_EQ(call.a[2], r + kTrRightCopy);
    std::string expected = before;
    expected.replace(kTrFlags, 4, le32(kTrPauseAsked | kTrTempoRampA));
    EXPECT_EQ(g.bytes(r, kTrackBytes), expected) << "only the flags change here";
}

// Resume: from paused, idle or pause pending to SEQ_PLAY | SEQ_RESUME_REQ (SEQ_PAUSE_REQ
// cleared); refused without a change while stopping, finished or locked.
TEST(SequenceTracks, ResumeUnlessFinishedStoppingOrLocked)
{
    struct Case {
        u32 flags, after;
    } cases[] = {
        {0, kTrPlaying | kTrResumeAsked},
        {kTrPauseAsked, kTrPlaying | kTrResumeAsked},
        {kTrPlaying | kTrTempoRampB, kTrPlaying | kTrResumeAsked | kTrTempoRampB},
        {kTrStopAsked, kTrStopAsked},
        {kTrEnded, kTrEnded},
        {kTrFollowBit | kTrPauseAsked, kTrFollowBit | kTrPauseAsked},
    };
    GameMachine g;
    lay_work_table(g);
    const u32 r = record_of(1, 0);
    for (const Case& c : cases) {
        g.put_word(r + kTrFlags, c.flags);
        ASSERT_EQ(g.call(kSeqResume, {1}), End::Returned);
        EXPECT_EQ(g.word(r + kTrFlags), c.after) << std::hex << c.flags;
    }
}

// A refused resume runs its entry and the return: its instructions less the two loads (the
// table word and the flags); an accepted one the two tests and the two changes besides (two
// loads each).
TEST(SequenceTracks, ResumePathsCostTheirBlocks)
{
    constexpr Block kEntry{kTrackResumeWorker, 0x800C653C}, kLockTest{0x800C653C, 0x800C6548},
        kResume{0x800C6548, 0x800C6580}, kOut{0x800C6580, 0x800C6588};
    GameMachine g;
    lay_work_table(g);
    g.time_loads(false);
    const u32 r = record_of(0, 3);
    for (const auto& [flags, cycles] : {std::pair<u32, u64>{kTrEnded, instructions_of({kEntry, kOut}) - 2},
                                        {0, instructions_of({kEntry, kLockTest, kResume, kOut}) - 6}}) {
        for (int warm = 0; warm < 2; ++warm) {
            g.put_word(r + kTrFlags, flags);
            ASSERT_EQ(g.call(kTrackResumeWorker, {0, 3}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), cycles) << std::hex << flags;
    }
}

// Stop: SEQ_STOP_REQ alone left of the requests, the voices keyed off (the key as the
// sequence | track << 8), and the track rewound: position, time, tempo, time base and event
// state to the start values, every channel to program n, pan 64, volume 127, the saved pair
// to 127; the volume pair, counts, bank, resolution, divider, ramps, chain, velocity and mute
// mask kept.
TEST(SequenceTracks, StopKeysOffAndRewinds)
{
    GameMachine g;
    lay_work_table(g);
    g.record_calls(kVoiceKeyOffOwner);
    const u32 r = record_of(2, 3);
    std::string rec(kTrackBytes, '\0');
    for (u32 i = 0; i < kTrackBytes; ++i)
        rec[i] = static_cast<char>(0x80 + i);
    g.put_bytes(r, rec);
    g.put_word(r + kTrFlags, kTrPlaying | kTrPauseAsked | kTrResumeAsked | kTrRampUp);
    ASSERT_EQ(g.call(kSeqStop, {2}), End::Returned) << "track 0 of sequence 2";
    EXPECT_EQ(g.calls_of(kVoiceKeyOffOwner).size(), 1u);
    EXPECT_EQ(g.word(record_of(2, 0) + kTrFlags), kTrStopAsked) << "the entry stops track 0";
    g.forget_calls();

    ASSERT_EQ(g.call(kTrackStopEntry, {2, 3}), End::Returned);
    ASSERT_EQ(g.calls_of(kVoiceKeyOffOwner).size(), 1u);
    EXPECT_EQ(g.calls_of(kVoiceKeyOffOwner)[0].a[0], 0x302u);
    std::string expected = rec;
    auto put = [&expected](u32 at, const std::string& bytes) { expected.replace(at, bytes.size(), bytes); };
    put(kTrFlags, le32(kTrStopAsked | kTrRampUp));
    for (u32 b : {kTrPlayState, kTrLoopSeen, kTrFirstLow, kTrFirstHigh, kTrFirstCount, kTrSecondLow, kTrSecondHigh,
                  kTrSecondCount, kTrChannel, kTrLoopCount, kTrLoopGiven, kTrStatus})
        put(b, std::string(1, '\0'));
    put(kTrElapsed, le32(0));
    put(kTrPassesDone, le16(0));
    put(kTrWait, rec.substr(kTrWaitOpened, 4));
    put(kTrTempo, rec.substr(kTrTempoOpened, 4));
    put(kTrStep, rec.substr(kTrStepOpened, 2));
    put(kTrRead, rec.substr(kTrStart, 4));
    put(kTrLoopStart, rec.substr(kTrStart, 4));
    for (u32 n = 0; n < kTrChannels; ++n) {
        put(kTrProgram + n, std::string(1, static_cast<char>(n)));
        put(kTrPan + n, std::string(1, static_cast<char>(64)));
        put(kTrVolume + 2 * n, le16(127));
    }
    put(kTrLeftCopy, le16(127));
    put(kTrRightCopy, le16(127));
    EXPECT_EQ(g.bytes(r, kTrackBytes), expected);
}

// The stop in guest cycles, loads untimed, the key-off stood in (at no cost): the entry and
// the four flag changes (the record's address and its flags, once and then three times
// again), the record's start values after the call (the record's address and four words),
// sixteen passes of the channel loop (stores alone), and the saved pair and the return (the
// three saved registers).
TEST(SequenceTracks, StopsChannelLoopCostsSixteenPasses)
{
    GameMachine g;
    lay_work_table(g);
    g.time_loads(false);
    g.record_calls(kVoiceKeyOffOwner);
    const u32 r = record_of(2, 3);
    for (int warm = 0; warm < 2; ++warm) {
        g.m.fill(r, kTrackBytes, 0xEE);
        g.forget_calls();
        ASSERT_EQ(g.call(kTrackStop, {2, 3}), End::Returned);
    }
    ASSERT_EQ(g.calls_of(kVoiceKeyOffOwner).size(), 1u);
    const u64 want = instructions_of({{kTrackStop, 0x800C6704}}) - (2 + 3 * 2 + 5) +
                     kTrChannels * instructions_of({{0x800C6704, 0x800C6724}}) + instructions_of({{0x800C6724, kSeqStop}}) - 3;
    EXPECT_EQ(g.cycles(), want);
    for (u32 n = 0; n < kTrChannels; ++n) {
        EXPECT_EQ(g.bytes(r + kTrProgram + n, 1)[0], static_cast<char>(n)) << n;
        EXPECT_EQ(g.bytes(r + kTrPan + n, 1)[0], 64) << n;
        EXPECT_EQ(g.half(r + kTrVolume + 2 * n), 127u) << n;
    }
    EXPECT_EQ(g.bytes(r + kTrVolume + 2 * kTrChannels, 2), std::string(2, '\xEE')) << "past the sixteenth channel";
}

// Every entry point narrows its arguments as its worker takes them (the sequence-number
// forms track 0) and comes back from it to its caller.
TEST(SequenceTracks, EntryPointsNarrowTheirArguments)
{
    struct Case {
        u32 entry, worker;
        std::vector<u32> args;
        u32 a[4];
        u32 words;  // of a0-a3 the worker takes
    } cases[] = {
        {kSeqPlay, kTrackPlayWorker, {0x12345, 0x1FF, 0x28001}, {0x2345, 0, 0xFF, 0xFFFF8001}, 4},
        {kTrackPlayEntry, kTrackPlayWorker, {0x1FFFF, 0x18003, 0x302, 0x7}, {0xFFFFFFFF, 0xFFFF8003, 0x02, 7}, 4},
        {kSeqPause, kTrackPauseWorker, {0x18001}, {0xFFFF8001, 0, 0, 0}, 2},
        {kTrackPauseEntry, kTrackPauseWorker, {0x10002, 0x20003}, {2, 3, 0, 0}, 2},
        {kSeqResume, kTrackResumeWorker, {0x30004}, {4, 0, 0, 0}, 2},
        {kTrackResumeEntry, kTrackResumeWorker, {0x10002, 0xFFFF}, {2, 0xFFFFFFFF, 0, 0}, 2},
        {kSeqStop, kTrackStop, {0x8000}, {0xFFFF8000, 0, 0, 0}, 2},
        {kTrackStopEntry, kTrackStop, {1, 0x10002}, {1, 2, 0, 0}, 2},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry);
        g.record_calls(c.worker);
        u32 args[4] = {};
        for (size_t i = 0; i < c.args.size(); ++i)
            args[i] = c.args[i];
        ASSERT_EQ(g.call(c.entry, {args[0], args[1], args[2], args[3]}), End::Returned);
        ASSERT_EQ(g.calls_of(c.worker).size(), 1u);
        for (u32 i = 0; i < c.words; ++i)
            EXPECT_EQ(g.calls_of(c.worker)[0].a[i], c.a[i]) << "a" << i;
        g.m.take_out(c.worker);
    }
}

// Interrupted at the return from their calls and resumed there, play, pause and stop leave
// the record they leave without the interrupt.
TEST(SequenceTracks, ResumedAfterTheirCalls)
{
    struct Case {
        u32 entry;
        u32 flags;
    } cases[] = {{kTrackPlayWorker, 0}, {kTrackPauseWorker, kTrPlaying}, {kTrackStop, kTrPlaying}};
    GameMachine g;
    lay_work_table(g);
    g.record_calls(kVoiceTrackVolume);
    g.record_calls(kVoiceTrackVolumeRead);
    g.record_calls(kVoiceKeyOffOwner);
    const u32 r = record_of(1, 1);
    const std::string start = g.bytes(r, kTrackBytes);
    const auto run = [&](size_t i) {
        g.put_bytes(r, start);
        g.put_word(r + kTrFlags, cases[i].flags);
        const End end = g.call(cases[i].entry, {1, 1, 1, 0});
        return std::to_string(static_cast<int>(end)) + g.bytes(r, kTrackBytes);
    };
    EXPECT_EQ(check_resumes(g, {0x800C6464, 0x800C62B0, 0x800C6688}, std::size(cases), run), std::vector<u32>{});
}

// ---- Tempo ramp ----

struct RampCase {
    const char* what;
    u32 tempo, target, ticks;
    i16 rate;
    u32 bits;
    std::vector<u32> tempos;  // after each step
    u32 ends_after;           // the step that clears both bits
    u32 ticks_left;           // then
};

// The ramp's examples: a fast ramp reaches its target on the fourth tick; a slow one moves
// only on the ticks whose count the rate divides and ends with the count, or with the target
// reached on its way down before the count runs out; a ramp of rate 0
// only counts; with both bits set the tick runs the step twice.
TEST(SequenceTempoRamp, ReachesItsTargetInTheTicksItsRateGives)
{
    const RampCase cases[] = {
        {"fast, -3 a tick", 100, 90, 10, -3, kTrTempoRampA, {97, 94, 91, 90}, 4, 6},
        {"slow, one every 4 ticks", 120, 130, 9, 4, kTrTempoRampB, {121, 121, 121, 121, 122, 122, 122, 122, 123}, 9, 0},
        {"upward fast, clamped at the target", 90, 100, 10, -4, kTrTempoRampA, {94, 98, 100}, 3, 7},
        {"slow downward, one every 2 ticks, ends at the target", 100, 98, 6, 2, kTrTempoRampB, {100, 99, 99, 98}, 4, 2},
        {"rate 0 only counts", 100, 110, 3, 0, kTrTempoRampA, {100, 100, 100}, 3, 0},
    };
    GameMachine g;
    lay_work_table(g);
    g.put_word(kSoundTickRate, 60);
    const u32 r = record_of(0, 2);
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_word(r + kTrTempo, c.tempo);
        g.put_word(r + kTrTempoRampTarget, c.target);
        g.put_word(r + kTrTempoRampCount, c.ticks);
        g.put_half(r + kTrTempoRampRate, static_cast<u16>(c.rate));
        g.put_half(r + kTrResolution, 480);
        g.put_word(r + kTrFlags, kTrPlaying | c.bits);
        for (u32 step = 1; step <= c.tempos.size(); ++step) {
            ASSERT_EQ(g.call(kTempoRamp, {0, 2}), End::Returned);
            EXPECT_EQ(g.word(r + kTrTempo), c.tempos[step - 1]) << "after step " << step;
            EXPECT_EQ(g.word(r + kTrFlags), step < c.ends_after ? kTrPlaying | c.bits : kTrPlaying) << step;
        }
        EXPECT_EQ(g.word(r + kTrTempoRampCount), c.ticks_left);
    }
}

// The time base from the new tempo: resolution x tempo x 10 / (ticks a second x 60),
// truncated, at least 1; on a slow ramp's skipped tick it is not computed.
TEST(SequenceTempoRamp, TheTimeBaseFollowsTheTempo)
{
    struct Case {
        u16 resolution;
        u32 tempo, tick_rate, ticks;
        i16 rate;
        u16 units;
    } cases[] = {
        {480, 121, 60, 5, -1, 480 * 120 * 10 / 3600},  // the step lands at 120
        {1, 2, 240, 5, -1, 1},                         // quotient 0: 1
        {96, 150, 50, 5, -1, 96 * 149 * 10 / 3000},
        {480, 100, 60, 5, 2, 480 * 99 * 10 / 3600},    // slow and downward: count 4, the step lands at 99
        {480, 120, 60, 6, 4, 0x1234},                  // count 5: not a multiple of 4, nothing done
    };
    GameMachine g;
    lay_work_table(g);
    const u32 r = record_of(3, 3);
    for (const Case& c : cases) {
        g.put_word(kSoundTickRate, c.tick_rate);
        g.put_half(r + kTrResolution, c.resolution);
        g.put_word(r + kTrTempo, c.tempo);
        g.put_word(r + kTrTempoRampTarget, 0);
        g.put_word(r + kTrTempoRampCount, c.ticks);
        g.put_half(r + kTrTempoRampRate, static_cast<u16>(c.rate));
        g.put_half(r + kTrStep, 0x1234);
        ASSERT_EQ(g.call(kTempoRamp, {3, 3}), End::Returned);
        EXPECT_EQ(g.half(r + kTrStep), c.units) << c.resolution << " " << c.tempo;
    }
}

// ---- Mono ----

TEST(SoundOutputMode, MonoAndStereoSetTheFlag)
{
    GameMachine g;
    g.put_half(kSoundMonoFlag, 0x1234);
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(g.call(kSoundSetMono), End::Returned);
        EXPECT_EQ(g.half(kSoundMonoFlag), 1u);
        EXPECT_EQ(g.r[kV0], 1u);
    }
    g.r[kV0] = 0xBEEF;
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(g.call(kSoundSetStereo), End::Returned);
        EXPECT_EQ(g.half(kSoundMonoFlag), 0u);
    }
    EXPECT_EQ(g.r[kV0], 0xBEEFu) << "v0 as it was";
}

} // namespace
