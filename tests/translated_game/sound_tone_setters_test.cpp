// The two handler-shaped setters of tone bytes +8 and +11 on the fixtures' channel program.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The two setters of tone bytes +8 and +11: every tone, the value's low byte; nothing for a
// program without tones; the wait either way.
TEST(SoundToneSetters, SetTheirByteOfEveryTone)
{
    for (const auto& [routine, at] : {std::pair<u32, u32>{kToneByte8, 8}, {kToneByte11, 11}})
        for (u8 tones : {u8{kChannelTones}, u8{0}}) {
            SCOPED_TRACE(testing::Message() << at << " " << static_cast<int>(tones));
            ChannelProgramTrack f(tones);
            ASSERT_EQ(f.g.call(routine, {1, 1, 0x1FF}), End::Returned);
            for (u32 t = 0; t < tones; ++t) {
                std::string want = ChannelProgramTrack::tone_bytes(t);
                want[at] = '\xFF';
                EXPECT_EQ(f.doubles.tone(kChannelProgram, t), want);
            }
            EXPECT_EQ(f.doubles.calls(kToneWrite).size(), tones);
            EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
        }
}

// The setters' blocks, by the routine: its entry and the block starts after the program's
// read, the count's test, the tone's read, the tone's write, the count's end and the wait.
struct Setter {
    u32 routine, byte;
    u32 after_program, test, tone, read, written, done, after_wait, end;
};
constexpr Setter kSetters[] = {
    {kToneByte8, 8, 0x800C390C, 0x800C3910, 0x800C3924, 0x800C3948, 0x800C3974, 0x800C397C, 0x800C3988, 0x800C39C4},
    {kToneByte11, 11, 0x800C3A44, 0x800C3A48, 0x800C3A5C, 0x800C3A80, 0x800C3AAC, 0x800C3AB4, 0x800C3AC0, 0x800C3AFC},
};
constexpr u32 kFrame = kStack - 112; // the setters' frame: the program buffer at +16, the tone's at +32

// Every call with its arguments: the program read (bank, program, the frame's program buffer),
// each tone's read and write (bank, program, the tone, the tone buffer), the delta time with seq
// and track as their low halves sign-extended, its wait stored. A bank that is not open leaves
// the buffer as the stack held it, so its count byte sets the passes, none with an effect.
TEST(SoundToneSetters, EveryCallsArgumentsByTheCase)
{
    struct Case {
        const char* name;
        u32 seq, track;
        u8 tones;
        bool bank_open;
        u8 stale_count; // the count byte the stack held before the call
    } cases[] = {
        {"three tones", 1, 1, kChannelTones, true, 9},
        {"seq and track by their low halves", 0x7FFF0001, 0xFFFF0001, kChannelTones, true, 9},
        {"no tones", 1, 1, 0, true, 9},
        {"the bank not open: the stale count's passes", 1, 1, kChannelTones, false, 2},
    };
    for (const Setter& s : kSetters)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (+" << s.byte << ")");
            ChannelProgramTrack f(c.tones);
            f.g.record_calls(kDeltaTime, 0, 77);
            const u32 bank = c.bank_open ? kChannelBank : kChannelBank + 1;
            f.g.put_half(f.rec + kTrBank, static_cast<u16>(bank));
            f.g.put_bytes(kFrame + 16, std::string(1, static_cast<char>(c.stale_count)));
            ASSERT_EQ(f.g.call(s.routine, {c.seq, c.track, 0x3C5}), End::Returned);
            const auto& reads = f.doubles.calls(kProgramRead);
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_EQ(reads[0].a[0], bank);
            EXPECT_EQ(reads[0].a[1], kChannelProgram);
            EXPECT_EQ(reads[0].a[2], kFrame + 16);
            const u32 passes = c.bank_open ? c.tones : c.stale_count;
            for (const u32 callee : {kToneRead, kToneWrite}) {
                const auto& calls = f.doubles.calls(callee);
                ASSERT_EQ(calls.size(), passes) << std::hex << callee;
                for (u32 t = 0; t < passes; ++t) {
                    EXPECT_EQ(calls[t].a[0], bank);
                    EXPECT_EQ(calls[t].a[1], kChannelProgram);
                    EXPECT_EQ(calls[t].a[2], t);
                    EXPECT_EQ(calls[t].a[3], kFrame + 32);
                }
            }
            for (u32 t = 0; t < c.tones; ++t) {
                std::string want = ChannelProgramTrack::tone_bytes(t);
                if (c.bank_open)
                    want[s.byte] = '\xC5';
                EXPECT_EQ(f.doubles.tone(kChannelProgram, t), want) << t;
            }
            const auto& waits = f.g.calls_of(kDeltaTime);
            ASSERT_EQ(waits.size(), 1u);
            EXPECT_EQ(waits[0].a[0], 1u);
            EXPECT_EQ(waits[0].a[1], 1u);
            EXPECT_EQ(f.g.word(f.rec + kTrWait), 77u);
        }
}

// The count byte is read again before each pass, and the bank and program again for each call: a
// tone read that lowers the buffer's count to 2 and moves the track to another channel (program
// 10) ends the loop after two tones, and the calls after it name program 10.
TEST(SoundToneSetters, TheCountAndTheProgramAreReadAgainForEachPass)
{
    for (const Setter& s : kSetters) {
        SCOPED_TRACE(s.byte);
        ChannelProgramTrack f(5);
        f.g.record_calls(kDeltaTime, 0, 77);
        f.g.put_bytes(f.rec + kTrProgram + 2, std::string(1, '\x0A'));
        f.g.record_calls(kToneRead, 0, 0, [&f](CPUState* c) {
            f.g.put_bytes(c->gpr[29] + 16, std::string(1, '\x02'));
            f.g.put_bytes(f.rec + kTrChannel, std::string(1, '\x02'));
        });
        f.g.record_calls(kToneWrite);
        ASSERT_EQ(f.g.call(s.routine, {1, 1, 0x11}), End::Returned);
        const auto& reads = f.g.calls_of(kToneRead);
        const auto& writes = f.g.calls_of(kToneWrite);
        ASSERT_EQ(reads.size(), 2u);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(reads[0].a[1], kChannelProgram);
        EXPECT_EQ(writes[0].a[1], 10u);
        EXPECT_EQ(reads[1].a[1], 10u);
        EXPECT_EQ(writes[1].a[1], 10u);
        EXPECT_EQ(f.g.bytes(kFrame + 32 + s.byte, 1), std::string(1, '\x11'));
    }
}

// The tone loop in guest cycles, loads untimed (a path costs its instructions less its loads) and
// the callees stood in at no cost: the frame, the record and the program read's call (loads the
// table word, the bank, the channel and the program), the count's set; a pass of the count's
// test (loads the count), the tone read's call and the write's (each loads the bank, the channel
// and the program) and the step; the last test, the wait's call, its store and the close (loads
// ra and s0-s7).
TEST(SoundToneSetters, TheTonePassesCostTheirBlocks)
{
    for (const Setter& s : kSetters)
        for (u8 tones : {0, 1, 3, 7}) {
            SCOPED_TRACE(testing::Message() << s.byte << ": " << int(tones) << " tones");
            ChannelProgramTrack f(tones);
            f.g.time_loads(false);
            f.g.record_calls(kDeltaTime, 0, 77);
            for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
                f.g.forget_calls();
                ASSERT_EQ(f.g.call(s.routine, {1, 1, 0x1FF}), End::Returned);
            }
            const u64 test = instructions_of({{s.test, s.tone}}) - 1;
            const u64 pass = test + instructions_of({{s.tone, s.read}}) - 3 + instructions_of({{s.read, s.written}}) -
                             3 + instructions_of({{s.written, s.done}});
            const u64 want = instructions_of({{s.routine, s.after_program}}) - 4 +
                             instructions_of({{s.after_program, s.test}}) + tones * pass + test +
                             instructions_of({{s.done, s.end}}) - 9;
            EXPECT_EQ(f.g.cycles(), want);
            EXPECT_EQ(f.doubles.calls(kToneWrite).size(), tones);
        }
}

} // namespace
