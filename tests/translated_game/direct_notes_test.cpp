// Notes of no track: the direct note-on on a picked voice and the note-on of a named voice
// (levels to volume and pan, the program's and tone's bytes in the note parameters, the
// voice's entry in its order of fields, the note computations called with their arguments,
// the noise tone's other path, every refusal and what it leaves, `sound_busy` held and
// released), and the direct note-off (the four fields compared, the owner not; the noise
// voice's switch-off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/note_selection.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using sound::byte_at;
using sound::put_byte;

// Index in the machine's registers of v0, where a MIPS routine leaves its result.
constexpr u32 kV0 = 2;
constexpr u32 kRefused = 0xFFFFFFFF;

// The number is not checked here: entry(24) would be the address just past the 24 entries, so the
// refusal cases for voice 24 compare the whole table instead of calling this.
u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

// The fields differ from one another so that a byte read from the wrong field shows up in the note
// parameters. The sample is the caller's: 255 makes a noise tone, 0 a tone the note-ons refuse.
BankTone the_tone(u16 sample)
{
    BankTone t;
    t.priority = 40;
    t.mode = 4;
    t.volume = 100;
    t.pan = 30;
    t.center = 62;
    t.fine = 12;
    t.low = 20;
    t.high = 90;
    t.sample = sample;
    return t;
}

// Program 6 of bank 3: tone block 2, tones 0-1 (tone 1 the one played).
void lay(GameMachine& g, u16 sample)
{
    sound::lay_voices(g, 24);
    // Tone 0 gets sample 1 and tone 1 the case's own, so a routine that took the wrong tone of the
    // block would leave the wrong sample in the parameters.
    sound::lay_selection(g, 6, {2, 110, 70, 2}, 2, {the_tone(1), the_tone(sample)});
    // One machine serves all the cases of a test, and a refused case can leave the lock at 1. A
    // case that wants it held must set it after this.
    g.put_word(kSoundLock, 0);
}

// The note computations stood in; the pick gives `picked`.
void doubles(GameMachine& g, u32 picked, u32 select = 0)
{
    // The machine is shared between cases, so the recorded calls are dropped first; otherwise the
    // counts checked later would add up over the cases.
    g.forget_calls();
    g.record_calls(kBankProgSelect, 0, select);
    g.record_calls(kNoteVoicePick, 0, picked);
    g.record_calls(kNoteSampleEnvelope);
    g.record_calls(kNoiseNoteStart);
    // The result is wider than 16 bits on purpose: the voice start is expected to get 0x2345,
    // which shows that the upper half is cut off.
    g.record_calls(kNotePitchFine, 0, 0x12345);
    g.record_calls(kNoteVoiceStart);
}

// The figures fit a pan of quieter × 64 / louder, rounded down, with the result taken from 127
// when the right is louder: 100, 50 gives 32, and 50, 100 gives 127 - 32 = 95. With 100, 101 that
// is 127 - 63 = 64, with 100, 99 it is 63. The last row's volume of 0 shows the levels compared as
// signed: 0xFFFFFFFF is -1, below the right's 0.
struct Levels {
    u32 left, right;
    u8 volume, pan;
};

// The volume and pan of the levels: equal at the centre, the louder side the volume.
const Levels kLevels[] = {
    {100, 50, 100, 32}, {50, 100, 100, 95}, {0, 0, 0, 64},   {127, 0, 127, 0},
    {0, 127, 127, 127}, {100, 101, 101, 64}, {100, 99, 100, 63}, {0xFFFFFFFF, 0, 0, 126},
};

TEST(DirectNotes, LevelsToVolumeAndPan)
{
    GameMachine g;
    for (const Levels& c : kLevels) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        for (u32 routine : {kDirectNoteOn, kVoiceNoteOnOne}) {
            lay(g, 5);
            doubles(g, 4);
            // Both take bank, program, tone, note, fine offset, left and right in that order. The
            // named one has the voice in front, which moves each later argument by one, so its
            // note goes in the second list, with the arguments past the first four.
            const End end = routine == kDirectNoteOn ? g.call(routine, {3, 6, 1, 64}, {0, c.left, c.right})
                                                     : g.call(routine, {4, 3, 6, 1}, {64, 0, c.left, c.right});
            ASSERT_EQ(end, End::Returned);
            EXPECT_EQ(byte_at(g, kNpVolume), c.volume);
            EXPECT_EQ(byte_at(g, kNpPan), c.pan);
        }
    }
}

// A tone started: the note parameters, the entry, the calls and the result of each entry.
TEST(DirectNotes, NoteOn)
{
    struct Case {
        const char* what;
        bool named;  // the note-on of a named voice
        u16 sample;
        u32 voice;   // the pick's or the caller's
        u32 result;
    };
    const Case cases[] = {
        {"picked voice 4", false, 5, 4, 4},
        {"the pick's low byte", false, 5, 0x107, 7},
        {"a noise tone: the noise start, no pitch", false, 255, 9, 9},
        {"named voice 23", true, 5, 23, 23},
        {"named voice 5 with the high half set", true, 5, 0x30005, 5},
        {"named, noise", true, 255, 2, 2},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.sample);
        // A named note-on must not ask for a voice. If it did, the pick's 99 would turn up as a
        // voice no case expects.
        doubles(g, c.named ? 99 : c.voice);
        // The low byte gives the voice in each row: 0x107 is voice 7, 0x30005 is voice 5.
        const u32 v = c.voice & 0xFF;
        // State and age start at values the note-on has to change, 0 to 1 and 9 to 0, so the
        // checks below can't pass on what was there before.
        put_byte(g, entry(v) + kVeState, 0);
        g.put_half(entry(v) + kVeAge, 9);
        // The arguments carry extra upper bits to show where each is cut. Bank 0x10003 counts as 3
        // and program 0x20006 as 6, while tone 0x301 counts as 1, so the tone is cut to a byte and
        // not to 16 bits.
        const End end = c.named ? g.call(kVoiceNoteOnOne, {c.voice, 0x10003, 0x20006, 0x301}, {0x1043, 0x10025, 100, 50})
                                : g.call(kDirectNoteOn, {0x10003, 0x20006, 0x301, 0x1043}, {0x10025, 100, 50});
        ASSERT_EQ(end, End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kSoundLock), 0u);
        ASSERT_EQ(g.calls_of(kBankProgSelect).size(), 1u);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[0], 3u);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[1], 6u);
        EXPECT_EQ(g.calls_of(kNoteVoicePick).size(), c.named ? 0u : 1u);
        // The note parameters.
        EXPECT_EQ(g.half(kNpOwner), kNoTrackOwner);
        // The parameters keep the note's low byte; the voice's entry and the pitch computation
        // both get 0x1043.
        EXPECT_EQ(byte_at(g, kNpNote), 0x43);
        EXPECT_EQ(byte_at(g, kNpFine), 0x25) << "the fine offset's low byte";
        EXPECT_EQ(byte_at(g, kNpTone), 1);
        EXPECT_EQ(byte_at(g, kNpProgVolume), 110);
        EXPECT_EQ(byte_at(g, kNpProgPan), 70);
        EXPECT_EQ(byte_at(g, kNpToneCount), 2);
        EXPECT_EQ(byte_at(g, kNpPriority), 40);
        EXPECT_EQ(g.half(kNpSample), c.sample);
        EXPECT_EQ(byte_at(g, kNpToneVolume), 100);
        EXPECT_EQ(byte_at(g, kNpTonePan), 30);
        EXPECT_EQ(byte_at(g, kNpCenter), 62);
        EXPECT_EQ(byte_at(g, kNpFineTune), 12);
        EXPECT_EQ(byte_at(g, kNpMode), 4);
        EXPECT_EQ(byte_at(g, kNpNoteLow), 20);
        EXPECT_EQ(byte_at(g, kNpNoteHigh), 90);
        EXPECT_EQ(g.half(kNpVoice), v);
        // The entry.
        EXPECT_EQ(g.half(entry(v) + kVeOwner), kNoTrackOwner);
        EXPECT_EQ(g.half(entry(v) + kVeBank), 3);
        EXPECT_EQ(g.half(entry(v) + kVeProgram), 6);
        EXPECT_EQ(g.half(entry(v) + kVeToneBlock), 2);
        EXPECT_EQ(g.half(entry(v) + kVeSample), c.sample);
        EXPECT_EQ(g.half(entry(v) + kVeNote), 0x1043);
        EXPECT_EQ(byte_at(g, entry(v) + kVeState), 1);
        EXPECT_EQ(g.half(entry(v) + kVeAge), 0);
        EXPECT_EQ(g.half(entry(v) + kVeTone), 1);
        // The computations.
        EXPECT_EQ(g.calls_of(kNoteSampleEnvelope).size(), 1u);
        // A noise tone shares all the steps up to the sample's envelope and parts here: its own
        // start gets the voice, and neither the pitch nor the normal voice start runs.
        if (c.sample == 255) {
            ASSERT_EQ(g.calls_of(kNoiseNoteStart).size(), 1u);
            EXPECT_EQ(g.calls_of(kNoiseNoteStart)[0].a[0], v);
            EXPECT_TRUE(g.calls_of(kNotePitchFine).empty());
            EXPECT_TRUE(g.calls_of(kNoteVoiceStart).empty());
        } else {
            EXPECT_TRUE(g.calls_of(kNoiseNoteStart).empty());
            ASSERT_EQ(g.calls_of(kNotePitchFine).size(), 1u);
            EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[0], 0x1043u);
            EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[1], 0x25u);
            ASSERT_EQ(g.calls_of(kNoteVoiceStart).size(), 1u);
            EXPECT_EQ(g.calls_of(kNoteVoiceStart)[0].a[0], 1u);
            EXPECT_EQ(g.calls_of(kNoteVoiceStart)[0].a[1], 0x2345u) << "the pitch's low half";
        }
    }
}

// Every refusal: -1, `sound_busy` 0 again (kept at 1 when it was 1), and only what the step
// before the refusal wrote.
TEST(DirectNotes, Refusals)
{
    struct Case {
        const char* what;
        bool named;
        u32 busy, select, voice;
        u16 sample;
        // How far the note-on got. The parameters are written after the selection is accepted and
        // before the sample is tested, so a tone without sample leaves them written, though no
        // voice was picked.
        bool params_written, picked;
    };
    const Case cases[] = {
        {"busy", false, 1, 0, 4, 5, false, false},
        {"the selection refused", false, 0, kRefused, 4, 5, false, false},
        {"a tone without sample", false, 0, 0, 4, 0, true, false},
        {"no voice: the pick gives the count", false, 0, 0, 24, 5, true, true},
        {"named: busy", true, 1, 0, 4, 5, false, false},
        {"named: voice 24", true, 0, 0, 24, 5, false, false},
        {"named: the selection refused", true, 0, kRefused, 4, 5, false, false},
        {"named: a tone without sample", true, 0, 0, 4, 0, true, false},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.sample);
        g.put_word(kSoundLock, c.busy);
        doubles(g, c.voice, c.select);
        // An owner the note-on would not write, so that reading it back tells whether the
        // parameters were reached.
        g.put_half(kNpOwner, 0x0102);
        // The whole table is compared, since a refusal may not touch the entry of any voice, the
        // named one included.
        const std::string voices = g.bytes(kVoiceTable, kVoiceEntryBytes * kSpuVoices);
        const End end = c.named ? g.call(kVoiceNoteOnOne, {c.voice, 3, 6, 1}, {64, 0, 100, 100})
                                : g.call(kDirectNoteOn, {3, 6, 1, 64}, {0, 100, 100});
        ASSERT_EQ(end, End::Returned);
        EXPECT_EQ(g.r[kV0], kRefused);
        // A lock found at 1 belongs to someone else and has to stay. One the routine took itself
        // has to be given back on the refusal too.
        EXPECT_EQ(g.word(kSoundLock), c.busy);
        EXPECT_EQ(g.bytes(kVoiceTable, kVoiceEntryBytes * kSpuVoices), voices) << "no voice touched";
        EXPECT_EQ(g.half(kNpOwner), c.params_written ? kNoTrackOwner : 0x0102);
        EXPECT_EQ(g.calls_of(kNoteVoicePick).size(), c.picked ? 1u : 0u);
        EXPECT_TRUE(g.calls_of(kNoteSampleEnvelope).empty());
    }
}

TEST(DirectNotes, NoteOff)
{
    struct Case {
        const char* what;
        u32 busy, voice, bank, program, tone, note;
        u16 sample;
        u32 result;
        bool released;
    };
    const Case cases[] = {
        {"the same four: released", 0, 6, 3, 5, 1, 60, 7, 0, true},
        {"16-bit arguments; a sequence's voice released too", 0, 0x10006, 0x10003, 0x20005, 0x30001, 0x4003C, 7, 0,
         true},
        {"another note", 0, 6, 3, 5, 1, 61, 7, kRefused, false},
        {"another tone", 0, 6, 3, 5, 2, 60, 7, kRefused, false},
        {"another program", 0, 6, 3, 4, 1, 60, 7, kRefused, false},
        {"another bank", 0, 6, 2, 5, 1, 60, 7, kRefused, false},
        {"voice 24", 0, 24, 3, 5, 1, 60, 7, kRefused, false},
        {"busy", 1, 6, 3, 5, 1, 60, 7, kRefused, false},
        {"the noise voice", 0, 6, 3, 5, 1, 60, 255, 0, true},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        g.put_word(kSoundLock, c.busy);
        // The playing note is laid on voice 6 in every row; the rows vary what the caller asks
        // for. In the 16-bit row, 0x4003C cuts to 0x3C, which is 60, the note laid here.
        const u32 e = entry(6);
        g.put_half(e + kVeBank, 3);
        g.put_half(e + kVeProgram, 5);
        g.put_half(e + kVeTone, 1);
        g.put_half(e + kVeNote, 60);
        g.put_half(e + kVeOwner, 0x0201);
        g.put_half(e + kVeSample, c.sample);
        g.put_half(e + kVePitch, 0x999);
        put_byte(g, e + kVeState, c.sample == 255 ? 2 : 1);
        // Bits 0 and 6 are waiting to be keyed on. Releasing voice 6 must take out its bit 0x40
        // and leave voice 0's, so 0x0041 becomes 0x0001.
        g.put_word(kKeyOnLow, 0x0041);
        ASSERT_EQ(g.call(kDirectNoteOff, {c.voice, c.bank, c.program, c.tone}, {c.note}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kSoundLock), c.busy);
        EXPECT_EQ(byte_at(g, e + kVeState), c.released ? 0 : (c.sample == 255 ? 2 : 1));
        EXPECT_EQ(g.half(e + kVePitch), c.released ? 0 : 0x999);
        EXPECT_EQ(g.half(e + kVeOwner), 0x0201);
        // The noise voice is released another way: its state and pitch are cleared, but its sample
        // stays, the key masks are left alone and the noise bits are switched off at the sound
        // chip.
        const bool keyed_off = c.released && c.sample != 255;
        EXPECT_EQ(g.half(e + kVeSample), keyed_off ? 0 : c.sample);
        // The expected 0 relies on the mask being cleared as the voices are laid, because an
        // earlier row leaves 0x0040 in it.
        EXPECT_EQ(g.half(kKeyOffLow), keyed_off ? 0x0040 : 0);
        EXPECT_EQ(g.half(kKeyOnLow), keyed_off ? 0x0001 : 0x0041);
        const std::vector<DeviceWrite> noise_off = {{kSpuConsoleBase + kSpuNoiseLow, 0, 2},
                                                    {kSpuConsoleBase + kSpuNoiseHigh, 0, 2}};
        EXPECT_EQ(g.device_writes(), c.released && c.sample == 255 ? noise_off : std::vector<DeviceWrite>{});
    }
}

// Interrupted at the returns from its calls, each note-on leaves what it leaves without.
TEST(DirectNotes, ResumedAfterTheirCalls)
{
    GameMachine g;
    // Even runs play a normal tone and odd ones noise; runs 0 and 1 use the direct note-on, 2 and
    // 3 the named one. Both kinds of tone are needed because they make different calls, and so
    // return to different addresses.
    const auto run = [&](size_t i) {
        const bool noise = i % 2 == 1;
        lay(g, noise ? 255 : 5);
        doubles(g, 4);
        const End end = i < 2 ? g.call(kDirectNoteOn, {3, 6, 1, 64}, {0, 100, 50})
                              : g.call(kVoiceNoteOnOne, {4, 3, 6, 1}, {64, 0, 100, 50});
        // All that must match with and without the interrupt, joined into one string: how the call
        // ended, its result, the voices' entries and a block of 28 bytes.
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) + g.bytes(kVoiceTable, 52 * 24) +
               g.bytes(0x800F53F8, 28);
    };
    EXPECT_EQ(check_resumes(g,
                            {0x800CCC54, 0x800CCD70, 0x800CCDD4, 0x800CCDEC, 0x800CCE04, 0x800CCE10, 0x800CD200, 0x800CD368,
                             0x800CD380, 0x800CD398, 0x800CD3A4},
                            4, run),
              std::vector<u32>{});
}

} // namespace
