// The voice engine whole, tick by tick, on the real routines under the sound tick: the
// voice-engine reset, a bank opened with two layered tones, a track's note on both voices
// the pick chooses, a pitch bend by the track's owner, the release by match and a volume
// ramp on a third voice. Each tick's SPU writes of the key registers and of the voices'
// pitch and volume registers are held against the test's table: the key-on and key-off
// masks once a tick, the bent pitch of each tone from the test's reading of the fine pitch,
// the ramp's steps until it reaches its end in the ticks its course gives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/note_selection.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using sound::byte_at;

constexpr u32 kBank = 0x80130000;
constexpr u32 kKey = 0x0001;  // track 0 of sequence 1

// What one tick wrote to the key registers and to each voice's pitch and volume registers.
struct TickWrites {
    std::map<u32, u32> keys;         // register offset -> value
    std::map<u32, u32> pitch;        // voice -> value
    std::map<u32, u32> volume_left;  // voice -> value
};

TickWrites writes_of(const std::vector<DeviceWrite>& writes)
{
    TickWrites t;
    for (const DeviceWrite& w : writes) {
        const u32 off = w.address - kSpuConsoleBase;
        if (off >= 0x188 && off <= 0x19A)
            t.keys[off] = w.value;
        else if (off < 16 * kSpuVoices && off % 16 == kSpuVoicePitchReg)
            t.pitch[off / 16] = w.value;
        else if (off < 16 * kSpuVoices && off % 16 == kSpuVoiceVolLeft)
            t.volume_left[off / 16] = w.value;
    }
    return t;
}

TEST(VoiceEngineTicks, NotesBendsReleasesAndARampTickByTick)
{
    BankHeader h;
    BankProgram program;
    for (u32 t = 0; t < 2; ++t) {
        BankTone tone;
        tone.priority = 50;
        tone.center = static_cast<u8>(t == 0 ? 60 : 48);
        tone.fine = static_cast<u8>(t == 0 ? 0 : 40);
        tone.low = 30;
        tone.high = 90;
        tone.bend_up = static_cast<u8>(t == 0 ? 2 : 7);
        tone.sample = static_cast<u16>(1 + t);
        tone.env1 = 0x80FF;
        tone.env2 = 0x1FC0;
        program.tones.push_back(tone);
    }
    h.programs.push_back(program);
    h.last_sample = 2;
    h.sizes = {0, 8, 8};

    GameMachine g;
    sound::lay_spu_layer(g);
    ASSERT_EQ(g.call(kVoiceReset, {24}), End::Returned);
    ASSERT_EQ(sound::load_bank(g, 2, kBank, h, 0x2000), 2u);
    g.put_word(kSoundLock, 0);
    g.put_word(kSeqOpenMask, 0);
    // The track's record: channel 0 at full volume.
    g.put_word(kSeqTable + 4, 0x80160000);
    g.m.fill(0x80160000, kTrackBytes, 0);
    g.put_half(0x80160000 + kTrVolume, 127);

    const auto tick = [&] {
        EXPECT_EQ(g.call(kSoundTick), End::Returned);
        return writes_of(g.device_writes());
    };

    // Tick 0: the note on both tones (voices 0 and 1, the first free ones), keyed on together.
    ASSERT_EQ(g.call(kVoiceNoteOn, {kKey, 2, 0, 60}, {127, 64}), End::Returned);
    ASSERT_EQ(g.r[2], 0x3u);
    TickWrites t = tick();
    EXPECT_EQ(t.keys[kSpuKeyOnLow], 0x3u);
    EXPECT_EQ(t.keys[kSpuKeyOffLow], 0u);
    EXPECT_EQ(t.pitch.count(0) + t.pitch.count(1), 2u) << "both pitches sent with the key-on";

    // Tick 1: nothing asked: no key-on again, no pitch.
    t = tick();
    EXPECT_EQ(t.keys[kSpuKeyOnLow], 0u);
    EXPECT_TRUE(t.pitch.empty());

    // Tick 2: the owner's bend to the top (b = 63): each tone up by its own range.
    ASSERT_EQ(g.call(kVoicePitchBend, {kKey, 2, 0, 127}), End::Returned);
    ASSERT_EQ(g.r[2], 2u);
    t = tick();
    EXPECT_EQ(t.pitch[0], sound::fine_pitch(g, 60 + 2, 0, 60, 0));
    EXPECT_EQ(t.pitch[1], sound::fine_pitch(g, 60 + 7, 0, 48, 40));
    EXPECT_EQ(t.keys[kSpuKeyOnLow], 0u);

    // Tick 3: another owner's bend reaches neither voice.
    ASSERT_EQ(g.call(kVoicePitchBend, {0x0002, 2, 0, 0}), End::Returned);
    EXPECT_EQ(g.r[2], 0u);
    EXPECT_TRUE(tick().pitch.empty());

    // Tick 4: the note released by match: both keyed off at the next tick, not before.
    ASSERT_EQ(g.call(kVoiceNoteOff, {kKey, 2, 0, 60}), End::Returned);
    ASSERT_EQ(g.r[2], 2u);
    t = tick();
    EXPECT_EQ(t.keys[kSpuKeyOffLow], 0x3u);
    EXPECT_EQ(t.keys[kSpuKeyOnLow], 0u);
    t = tick();
    EXPECT_EQ(t.keys[kSpuKeyOffLow], 0u) << "the key-off sent once";

    // A ramp on voice 5 from 10 to 20 with no steps given: one up a tick, its volume pair
    // sent at every tick, ended at 20 on the tenth.
    ASSERT_EQ(g.call(kVoiceAutoVolume, {5, 10, 20, 0}), End::Returned);
    const u32 on = kVoiceTable + kVoiceEntryBytes * 5 + kVeVolSlideOn;
    for (u32 i = 1; i <= 11; ++i) {
        SCOPED_TRACE(testing::Message() << "ramp tick " << i);
        t = tick();
        EXPECT_EQ(t.volume_left.count(5), i <= 10 ? 1u : 0u);
        EXPECT_EQ(g.half(on + 8), i <= 10 ? 10 + i : 20) << "the value";
        EXPECT_EQ(g.half(on) != 0, i < 10);
    }
    EXPECT_EQ(g.word(kSoundLock), 0u) << "the tick released the busy word";
}

} // namespace
