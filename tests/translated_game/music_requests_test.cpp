// The music requests: the common start (the open sequence closed, the music bank's effect
// voices released, voices 0-16 keyed off), the load of a piece that is not the loaded one (the
// bank closed, the sound copy targets installed, the piece's file requested) polled inside the
// play or left to the load task in slot 1, the open and the play with the piece's loop flag, the
// state words at every step; the stop and resume of the open sequence.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sequence_piece.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kOpened = 3;            // the handle the sequence open gives
constexpr u16 kBankNumber = 0x8009;   // read signed: 0xFFFF8009
constexpr u32 kBankArgument = 0xFFFF8009;

u32 file_of(u32 piece)
{
    return 1000 + 7 * piece;
}

u8 loop_flag(u32 piece)
{
    return piece % 3 == 0 ? 0 : static_cast<u8>(piece);  // 0: played once
}

struct State {
    u8 current;
    u16 handle;
    u8 tag, loading;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "current " << +s.current << " handle " << s.handle << " tag " << +s.tag << " loading " << +s.loading;
}

State state_of(const GameMachine& g)
{
    return {byte_at(g, kBgmCurrent), g.half(kBgmSeqHandle), byte_at(g, kBgmTag), byte_at(g, kBgmLoading)};
}

void set_state(GameMachine& g, const State& s)
{
    put_byte(g, kBgmCurrent, s.current);
    g.put_half(kBgmSeqHandle, s.handle);
    put_byte(g, kBgmTag, s.tag);
    put_byte(g, kBgmLoading, s.loading);
}

// The game data and every callee stood in; the read reports complete at its `polls`-th poll.
struct Music {
    GameMachine g;
    u32 polls = 1, polled = 0;

    Music()
    {
        for (u32 piece = 0; piece < 64; ++piece) {
            g.put_word(kBgmFiles + 4 * piece, file_of(piece));
            put_byte(g, kBgmLoopFlags + piece, loop_flag(piece));
        }
        g.put_half(kBgmBank, kBankNumber);
    }

    void doubles()
    {
        g.forget_calls();
        polled = 0;
        g.put_word(kCdCopyTargets, 0);
        for (u32 callee : {kSeqClose, kSfxStopMusicBank, kSpuKeyWrite, kBankClose, kCdRequestStart, kSeqPlay, kTaskStart,
                           kTaskSleep, kTaskExit, kSeqPause, kSeqResume})
            g.record_calls(callee);
        g.record_calls(kSeqOpen, 0, kOpened);
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* ctx) { ctx->gpr[kV0] = ++polled >= polls ? 1 : 0; });
    }

    std::vector<u32> sequence() const
    {
        return g.m.sequence_of({kSeqClose, kSfxStopMusicBank, kSpuKeyWrite, kBankClose, kCdRequestStart,
                                kCdRequestDone, kSeqOpen, kSeqPlay, kTaskStart, kTaskSleep, kTaskExit});
    }
};

std::vector<u32> args(const GameMachine::GuestCall& c, u32 n)
{
    return std::vector<u32>(c.a, c.a + n);
}

// What every start of music calls before it looks at the loaded piece.
void expect_common_start(const Music& r, u16 handle)
{
    const auto& closes = r.g.calls_of(kSeqClose);
    if (handle == kBgmNone) {
        EXPECT_TRUE(closes.empty());
    } else {
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].a[0], static_cast<u32>(static_cast<i32>(static_cast<i16>(handle))));
    }
    EXPECT_EQ(r.g.calls_of(kSfxStopMusicBank).size(), 1u);
    ASSERT_EQ(r.g.calls_of(kSpuKeyWrite).size(), 1u);
    EXPECT_EQ(args(r.g.calls_of(kSpuKeyWrite)[0], 2), (std::vector<u32>{0, 0x1FFFF})) << "voices 0-16";
}

void expect_load_requested(const Music& r, u32 piece)
{
    ASSERT_EQ(r.g.calls_of(kBankClose).size(), 1u);
    EXPECT_EQ(r.g.calls_of(kBankClose)[0].a[0], kBankArgument);
    ASSERT_EQ(r.g.calls_of(kCdRequestStart).size(), 1u);
    EXPECT_EQ(r.g.calls_of(kCdRequestStart)[0].a[0], file_of(piece & 0xFF));
    EXPECT_EQ(r.g.word(kCdCopyTargets), kSoundCopyTargets);
}

void expect_opened_and_played(const Music& r, u32 piece)
{
    ASSERT_EQ(r.g.calls_of(kSeqOpen).size(), 1u);
    EXPECT_EQ(args(r.g.calls_of(kSeqOpen)[0], 2), (std::vector<u32>{kBgmSeqData, kBankArgument}));
    ASSERT_EQ(r.g.calls_of(kSeqPlay).size(), 1u);
    const u32 repeat = loop_flag(piece & 0xFF) == 0 ? 1 : 0;
    EXPECT_EQ(args(r.g.calls_of(kSeqPlay)[0], 3), (std::vector<u32>{kOpened, 1, repeat}));
}

constexpr u32 kClose = kSeqClose, kRelease = kSfxStopMusicBank, kKeyOff = kSpuKeyWrite, kBank = kBankClose,
              kStart = kCdRequestStart, kDone = kCdRequestDone, kOpen = kSeqOpen, kPlay = kSeqPlay;

struct PlayCase {
    const char* what;
    State before;
    u32 piece, polls;
    std::vector<u32> sequence;
    State after;
};

const PlayCase kPlays[] = {
    {"another piece: loaded, the read polled to its end", {16, 2, 17, 0}, 17, 3,
     {kClose, kRelease, kKeyOff, kBank, kStart, kDone, kDone, kDone, kOpen, kPlay}, {17, kOpened, 18, 0}},
    {"a piece played once (flag 0)", {16, 2, 17, 1}, 18, 1, {kClose, kRelease, kKeyOff, kBank, kStart, kDone, kOpen, kPlay},
     {18, kOpened, 19, 1}},
    {"the loaded piece: no read, the tag set all the same", {20, 2, 99, 0}, 20, 1, {kClose, kRelease, kKeyOff, kOpen, kPlay},
     {20, kOpened, 21, 0}},
    {"no open sequence (255): nothing closed", {255, 255, 255, 0}, 20, 2, {kRelease, kKeyOff, kBank, kStart, kDone, kDone, kOpen, kPlay},
     {20, kOpened, 21, 0}},
    {"a failed open's -1 closed as it is", {16, 0xFFFF, 17, 0}, 16, 1, {kClose, kRelease, kKeyOff, kOpen, kPlay}, {16, kOpened, 17, 0}},
    {"the piece's low byte", {16, 2, 17, 0}, 0x115, 1, {kClose, kRelease, kKeyOff, kBank, kStart, kDone, kOpen, kPlay},
     {0x15, kOpened, 0x16, 0}},
};

void run_play(Music& r, const PlayCase& c)
{
    set_state(r.g, c.before);
    r.polls = c.polls;
    r.doubles();
    ASSERT_EQ(r.g.call(kBgmPlay, {c.piece}), End::Returned);
}

TEST(BgmPlay, LoadsWhatIsNotLoadedThenOpensAndPlays)
{
    Music r;
    for (const PlayCase& c : kPlays) {
        SCOPED_TRACE(c.what);
        run_play(r, c);
        EXPECT_EQ(r.sequence(), c.sequence);
        expect_common_start(r, c.before.handle);
        if (c.before.current != (c.piece & 0xFF))
            expect_load_requested(r, c.piece);
        expect_opened_and_played(r, c.piece);
        EXPECT_EQ(state_of(r.g), c.after);
    }
}

TEST(BgmPlay, ResumesLeaveWhatTheStraightRunLeaves)
{
    Music r;
    const std::vector<u32> starts = {0x800FCA7C, 0x800FCA84, 0x800FCA98, 0x800FCAC8, 0x800FCAF4, 0x800FCAFC, 0x800FCB1C, 0x800FCB5C};
    const std::vector<u32> unreached = check_resumes(r.g, starts, std::size(kPlays), [&](size_t i) {
        run_play(r, kPlays[i]);
        std::ostringstream out;
        out << state_of(r.g);
        for (u32 a : r.sequence())
            out << " " << a;
        return out.str();
    });
    EXPECT_TRUE(unreached.empty());
}

TEST(BgmRequest, AnotherPieceStartsTheLoadTaskTheLoadedOnePlaysAtOnce)
{
    Music r;
    // Another piece: the read started, the load task in slot 1, nothing opened.
    set_state(r.g, {16, 2, 17, 0});
    r.doubles();
    ASSERT_EQ(r.g.call(kBgmRequest, {0x21}), End::Returned);
    EXPECT_EQ(r.g.r[kV0], 1u);
    EXPECT_EQ(r.sequence(), (std::vector<u32>{kClose, kRelease, kKeyOff, kBank, kStart, kTaskStart}));
    expect_common_start(r, 2);
    expect_load_requested(r, 0x21);
    EXPECT_EQ(args(r.g.calls_of(kTaskStart)[0], 2), (std::vector<u32>{1, kBgmLoadTask}));
    EXPECT_EQ(state_of(r.g), (State{0x21, 2, 0x22, 1})) << "the old handle kept while loading";

    // The same piece again while it loads: opened and played at once, the tag untouched.
    put_byte(r.g, kBgmTag, 0x77);
    r.doubles();
    ASSERT_EQ(r.g.call(kBgmRequest, {0x21}), End::Returned);
    EXPECT_EQ(r.g.r[kV0], 0u);
    EXPECT_EQ(r.sequence(), (std::vector<u32>{kClose, kRelease, kKeyOff, kOpen, kPlay}));
    expect_opened_and_played(r, 0x21);
    EXPECT_EQ(state_of(r.g), (State{0x21, kOpened, 0x77, 1}));
}

// The load task: a frame's sleep per poll until the read is complete, then the open and play,
// `bgm_loading` cleared, the task ended.
TEST(BgmLoadTask, SleepsUntilTheReadIsCompleteThenPlays)
{
    Music r;
    set_state(r.g, {0x22, 2, 0x23, 1});
    r.polls = 3;
    r.doubles();
    ASSERT_EQ(r.g.call(kBgmLoadTask), End::Returned);
    EXPECT_EQ(r.sequence(), (std::vector<u32>{kDone, kTaskSleep, kDone, kTaskSleep, kDone, kOpen, kPlay, kTaskExit}));
    for (const auto& c : r.g.calls_of(kTaskSleep))
        EXPECT_EQ(c.a[0], 1u);
    expect_opened_and_played(r, 0x22);
    EXPECT_EQ(state_of(r.g), (State{0x22, kOpened, 0x23, 0}));
}

TEST(BgmStopResume, PauseOrPlayOnTheOpenSequenceOnly)
{
    struct Case {
        u32 routine, callee;
        u16 handle;
        bool calls;
    };
    const Case cases[] = {
        {kBgmStop, kSeqPause, 255, false}, {kBgmStop, kSeqPause, 2, true},   {kBgmStop, kSeqPause, 0xFFFF, true},
        {kBgmResume, kSeqResume, 255, false}, {kBgmResume, kSeqResume, 0, true},
    };
    Music r;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " handle " << c.handle);
        for (int twice = 0; twice < 2; ++twice) {
            set_state(r.g, {5, c.handle, 6, 0});
            r.doubles();
            ASSERT_EQ(r.g.call(c.routine), End::Returned);
            const auto& calls = r.g.calls_of(c.callee);
            ASSERT_EQ(calls.size(), c.calls ? 1u : 0u);
            if (c.calls) {
                EXPECT_EQ(calls[0].a[0], static_cast<u32>(static_cast<i32>(static_cast<i16>(c.handle))));
            }
            EXPECT_EQ(state_of(r.g), (State{5, c.handle, 6, 0})) << "the handle stays";
        }
    }
}

TEST(BgmStop, WithoutASequenceCostsItsBlocks)
{
    Music r;
    set_state(r.g, {5, 255, 6, 0});
    r.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(r.g.call(kBgmStop), End::Returned);
    // The handle test and the end; two loads (the handle, ra).
    EXPECT_EQ(r.g.cycles(), instructions_of({{kBgmStop, 0x800FCDA0}, {0x800FCDA8, kBgmResume}}) - 2);
}

// A piece played through the sound library's sequencer: the play of a piece not loaded (its
// read stood in, the sequence in place as the read leaves it) opens the sequence on the music
// bank and plays it once; each tick's voice-engine calls, which the test's doubles keep, are
// those the test's plain player works out from the sequence bytes, to the piece's end.
TEST(BgmPlay, APiecePlaysThroughTheSequencerOnceAsItsBytesSay)
{
    Music r;
    GameMachine& g = r.g;
    u32 tick = 0;
    std::vector<std::vector<VoiceCall>> calls(1);
    const auto record = [&](u32 routine, u32 n, bool stack) {
        g.record_calls(routine, stack ? 2 : 0, 0, [&, routine, n, stack](CPUState* c) {
            VoiceCall call{routine, {}};
            for (u32 i = 0; i < n; ++i)
                call.args.push_back(c->gpr[4 + i]);
            if (stack)
                for (u32 i = 0; i < 2; ++i)
                    call.args.push_back(g.word(c->gpr[29] + 16 + 4 * i));
            calls[tick].push_back(call);
        });
    };
    record(kVoiceNoteOn, 4, true);
    record(kVoiceNoteOff, 4, false);
    record(kVoicePitchBend, 4, false);
    record(kVoiceKeyOffOwner, 1, false);
    for (u32 routine : {kVoiceFlush, kVoiceReset, kVoiceVolumes, kTrackStop})
        g.record_calls(routine);
    ASSERT_EQ(g.call(kSoundStartUp), End::Returned);
    ASSERT_EQ(g.call(kTickMode, {0x1000}), End::Returned);
    ASSERT_EQ(g.call(kSeqTableSetUp, {kSoundSeqWork, 4, 4}), End::Returned);

    // Two notes of channel 0 and a program change between them; the piece's bank is bank 0.
    const std::string piece = SequenceWriter(48, 500000)
                                  .delta(0).note(0, 60, 100)
                                  .delta(24).running({60, 0})
                                  .delta(0).program(0, 3)
                                  .delta(12).note(0, 67, 90)
                                  .delta(36).running({67, 0})
                                  .delta(0).end()
                                  .data();
    g.put_bytes(kBgmSeqData, piece);
    g.put_half(kBgmBank, 0);
    set_state(g, {255, 255, 255, 0});
    put_byte(g, kBgmLoopFlags + 9, 0);  // played once
    r.polls = 1;
    for (u32 callee : {kCdRequestStart, kBankClose})
        g.record_calls(callee);
    g.record_calls(kCdRequestDone, 0, 1);
    ASSERT_EQ(g.call(kBgmPlay, {9}), End::Returned);
    ASSERT_EQ(state_of(g), (State{9, 0, 10, 0})) << "the sequence opened into slot 0";

    SequencePlayer player({piece}, g.word(kSoundTickRate));
    u32 ons = 0, offs = 0;
    for (tick = 0; tick < 200; ++tick) {
        calls.emplace_back();
        ASSERT_EQ(g.call(kSoundTick), End::Returned);
        const std::vector<VoiceCall> expected = player.tick();
        ASSERT_EQ(calls[tick], expected) << "tick " << tick << ":" << describe(calls[tick]) << " against" << describe(expected);
        for (const VoiceCall& c : expected) {
            ons += c.routine == kVoiceNoteOn;
            offs += c.routine == kVoiceNoteOff;
        }
    }
    EXPECT_FALSE(player.playing()) << "the piece ends within the ticks";
    EXPECT_EQ(ons, 2u);
    EXPECT_EQ(offs, 2u) << "the notes of velocity 0 released";
}

} // namespace
