// The music player's tick effects one case at a time, on the machine's SPU model: a row of
// cells and channel records laid out by the test, one pass run, and the voice writes, the
// record and the pass's own traces (frame, dispatch) compared with the effect's rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kCells = 0x80120000;
constexpr u32 kSp = 29;

u32 record(u32 n)
{
    return kMusicChannelTable + 16 * n;
}

u32 voice(u32 n, u32 offset)
{
    return kShellSpuVoices + 16 * n + offset;
}

u32 pitch_of(i32 period)
{
    const i32 q = 7093789 / (2 * period);
    return static_cast<u32>(static_cast<i32>(static_cast<u32>(q) << 12) / 44100) & 0xFFFF;
}

struct ShellMusicEffects : ::testing::Test {
    ShellMusicEffects()
    {
        spu_init();
        const SyntheticImage image = SyntheticImage::standard();
        m.put_bytes(kMusicFxTable, std::string(image.data().begin() + (kMusicFxTable - 0x80030000 + 0xA500),
                                               image.data().begin() + (kMusicTickHblanks - 0x80030000 + 0xA500)));
        m.put_word(kMusicRowCells, kCells);
        m.put_word(kMusicSpeed, 6);
    }
    // Channel n's cell: effect and parameter (bytes 2 and 3; 0 and 1 are the row tick's).
    void cell(u32 n, u32 effect, u32 parameter)
    {
        m.put_bytes(kCells + 4 * n, std::string{'\0', '\0', static_cast<char>(effect), static_cast<char>(parameter)});
    }
    void period(u32 n, u32 p) { half(record(n) + 2, p); }
    void half(u32 address, u32 v) { m.put_bytes(address, std::string{static_cast<char>(v), static_cast<char>(v >> 8)}); }
    void byte(u32 address, u32 v) { m.put_bytes(address, std::string(1, static_cast<char>(v))); }
    u32 half_at(u32 address) const { return m.word(address & ~3u) >> (8 * (address & 2)) & 0xFFFF; }
    u32 byte_at(u32 address) const { return m.word(address & ~3u) >> (8 * (address & 3)) & 0xFF; }

    // One pass over `channels` channels at tick `tick`: the voice and key-on writes.
    std::vector<DeviceWrite> pass(u32 channels, u32 tick)
    {
        m.put_word(kMusicChannels, channels);
        m.put_word(kMusicTick, tick);
        const size_t from = m.device_writes().size();
        EXPECT_EQ(m.call(kMusicTickEffects), End::Returned);
        EXPECT_EQ(m.r[kSp], kStack);
        std::vector<DeviceWrite> out;
        for (size_t i = from; i < m.device_writes().size(); ++i) {
            DeviceWrite w = m.device_writes()[i];
            w.address &= 0x1FFFFFFF;
            if (w.address >= kShellSpuVoices && w.address < 0x1F801D90)
                out.push_back(w);
        }
        return out;
    }
    static std::vector<DeviceWrite> volumes(u32 n, u32 v) { return {{voice(n, 0), v, 2}, {voice(n, 2), v, 2}}; }
    static std::vector<DeviceWrite> pitch(u32 n, i32 p) { return {{voice(n, 4), pitch_of(p), 2}}; }

    BiosMachine m;
};

TEST_F(ShellMusicEffects, ARowWithoutEffectsRunsNoHandlerAndMakesNoFrame)
{
    for (u32 n = 0; n < 4; ++n)
        cell(n, 0x3F, 0x12);  // the sample's low nibble above, effect 15
    m.put_word(kStack - 4, 0x5EA15EA1);  // where a frame would keep ra
    EXPECT_TRUE(pass(4, 1).empty());
    EXPECT_EQ(m.word(kStack - 4), 0x5EA15EA1u) << "no frame";
    for (const Dispatch& d : m.dispatches())
        EXPECT_NE(d.pc, 0x32B8Cu) << "no dispatch";
    EXPECT_TRUE(pass(0, 1).empty()) << "no channel at all";
}

TEST_F(ShellMusicEffects, OneEffectOnTheLastChannel)
{
    cell(0, 0x0F, 0);
    cell(1, 0x0F, 0);
    cell(2, 0x0A, 0x00);  // a volume slide of 0: the volume tail with the volume as it is
    byte(record(2) + 7, 40);
    EXPECT_EQ(pass(3, 2), volumes(2, 40 * 256));
    const std::vector<Dispatch> calls = m.calls_to(kVoiceSetVolume);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a[0], 2u);
    EXPECT_EQ(calls[0].a[1], 10240u);
    EXPECT_EQ(calls[0].a[2], 10240u);
}

TEST_F(ShellMusicEffects, ArpeggioPortamentosAndTheirBounds)
{
    const std::vector<u16> periods = music_periods();
    // Arpeggio 0x37 on note 10 with period 400: the period, then notes 13 and 17.
    cell(0, 0x00, 0x37);
    half(record(0) + 0, 10);
    period(0, 400);
    EXPECT_EQ(pass(1, 3), pitch(0, 400));
    EXPECT_EQ(pass(1, 4), pitch(0, periods[13]));
    EXPECT_EQ(pass(1, 5), pitch(0, periods[17]));
    EXPECT_EQ(half_at(record(0) + 2), 400u);
    // Period 1: the shifted quotient keeps its low 32 bits.
    period(0, 1);
    EXPECT_EQ(pass(1, 6), (std::vector<DeviceWrite>{{voice(0, 4), 37260, 2}}));

    struct Case {
        u32 effect, parameter, from, to;
    };
    for (const Case& c : {Case{1, 10, 113, 108}, Case{2, 10, 900, 907}, Case{2, 7, 900, 907}, Case{1, 5, 300, 295},
                          Case{2, 5, 300, 305}}) {
        SCOPED_TRACE(testing::Message() << c.effect << " " << c.parameter << " on " << c.from);
        cell(1, c.effect, c.parameter);
        period(1, c.from);
        std::vector<DeviceWrite> want = pitch(1, static_cast<i32>(c.to));
        cell(0, 0x0F, 0);
        EXPECT_EQ(pass(2, 1), want);
        EXPECT_EQ(half_at(record(1) + 2), c.to);
    }
}

TEST_F(ShellMusicEffects, VolumeSlidesAndNoteCut)
{
    struct Case {
        u32 parameter, from, to;
    };
    for (const Case& c : {Case{0x10, 40, 24}, Case{0x11, 40, 41}, Case{0x50, 60, 63}, Case{0x05, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.parameter << " on " << c.from);
        cell(0, 0x0A, c.parameter);
        byte(record(0) + 7, c.from);
        EXPECT_EQ(pass(1, 1), volumes(0, c.to * 256));
        EXPECT_EQ(byte_at(record(0) + 7), c.to);
    }
    // Note cut at tick 2: nothing at tick 1, both volumes 0 at tick 2.
    cell(0, 0x0E, 0xC2);
    byte(record(0) + 7, 40);
    EXPECT_TRUE(pass(1, 1).empty());
    EXPECT_EQ(pass(1, 2), volumes(0, 0));
    EXPECT_EQ(byte_at(record(0) + 7), 0u);
}

TEST_F(ShellMusicEffects, TonePortamentoStopsAtItsTarget)
{
    cell(0, 0x03, 0);
    period(0, 300);
    half(record(0) + 4, 280);
    byte(record(0) + 6, 8);
    for (u32 want : {292u, 284u, 280u, 280u}) {
        EXPECT_EQ(pass(1, 1), pitch(0, static_cast<i32>(want)));
        EXPECT_EQ(half_at(record(0) + 2), want);
    }
}

TEST_F(ShellMusicEffects, VibratoPositionWrapsAndTheRampFallsBelowZero)
{
    // Ramp, depth 8, speed 5 from position 30: this tick 8 x 240 / 128 up, then -29.
    cell(0, 0x04, 0);
    period(0, 400);
    byte(record(0) + 11, 0x85);
    byte(record(0) + 13, 1);
    byte(record(0) + 9, 30);
    EXPECT_EQ(pass(1, 1), pitch(0, 400 + (8 * 240 >> 7)));
    EXPECT_EQ(byte_at(record(0) + 9), static_cast<u8>(-29));
    // At -29 (index 3) the ramp gives 255 - 24 = 231, taken off the period.
    EXPECT_EQ(pass(1, 2), pitch(0, 400 - (8 * 231 >> 7)));
    EXPECT_EQ(byte_at(record(0) + 9), static_cast<u8>(-24));
    EXPECT_EQ(half_at(record(0) + 2), 400u) << "the period stays";
}

TEST_F(ShellMusicEffects, TremoloTakesChannelZerosWaveformAndHasNoLowerBound)
{
    for (u32 n = 0; n < 2; ++n)
        cell(n, 0x0F, 0);
    cell(2, 0x07, 0);
    byte(record(0) + 13, 2);     // channel 0: the square
    byte(record(2) + 13, 0xF0);  // channel 2: depth 15, waveform bits 0 (the sine)
    byte(record(2) + 10, 0xE0);  // a negative position
    byte(record(2) + 12, 0x01);
    byte(record(2) + 7, 5);
    // 5 - 15 x 255 / 64 = -54, shifted left by 8 as a signed half-word: 0xCA00.
    EXPECT_EQ(pass(3, 1), volumes(2, 0xCA00));
    EXPECT_EQ(byte_at(record(2) + 10), 0xE1u);
    EXPECT_EQ(byte_at(record(2) + 7), 5u) << "the volume stays";
}

TEST_F(ShellMusicEffects, RetriggerKeysTheVoiceOnAtEveryYthTick)
{
    for (u32 n = 0; n < 17; ++n)
        cell(n, 0x0F, 0);
    cell(17, 0x0E, 0x93);
    EXPECT_TRUE(pass(18, 2).empty());
    EXPECT_EQ(pass(18, 3), (std::vector<DeviceWrite>{{0x1F801D88, 0, 2}, {0x1F801D8A, 2, 2}}));
}

TEST_F(ShellMusicEffects, TheCombinationsSlideTheVolumeThenRunTheirOtherHalf)
{
    struct Case {
        u32 effect, parameter, from, to;
    };
    for (const Case& c : {Case{5, 0x30, 40, 43}, Case{5, 0x50, 60, 63}, Case{5, 0x04, 3, 0}, Case{6, 0x30, 40, 43},
                          Case{6, 0x50, 60, 63}, Case{6, 0x02, 40, 38}}) {
        SCOPED_TRACE(testing::Message() << c.effect << " " << std::hex << c.parameter << " on " << std::dec << c.from);
        cell(0, c.effect, c.parameter);
        byte(record(0) + 7, c.from);
        period(0, 300);
        half(record(0) + 4, 290);   // the tone portamento's target, speed 4
        byte(record(0) + 6, 4);
        byte(record(0) + 9, 0);     // the vibrato at position 0: sine 0, the period as it is
        byte(record(0) + 11, 0x44);
        byte(record(0) + 13, 0);
        std::vector<DeviceWrite> want = volumes(0, c.to * 256);
        const std::vector<DeviceWrite> second = pitch(0, c.effect == 5 ? 296 : 300);
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_EQ(pass(1, 1), want);
        EXPECT_EQ(byte_at(record(0) + 7), c.to);
    }
}

TEST_F(ShellMusicEffects, RampAndSquareWaves)
{
    // Vibrato on the square: depth 4 x 255 / 128 = 7 either side.
    cell(0, 0x04, 0);
    period(0, 400);
    byte(record(0) + 11, 0x41);
    byte(record(0) + 13, 2);
    byte(record(0) + 9, 0xF0);  // -16
    EXPECT_EQ(pass(1, 1), pitch(0, 400 - 7));
    // Tremolo on channel 0's ramp at position 4: 4 x 8 = 32, depth 4: 4 x 32 / 64 = 2 up;
    // at -4 (index 28) 255 - 224 = 31: 1 down.
    cell(0, 0x07, 0);
    byte(record(0) + 13, 0x41);
    byte(record(0) + 12, 0x02);
    byte(record(0) + 7, 30);
    byte(record(0) + 10, 4);
    EXPECT_EQ(pass(1, 1), volumes(0, 32 * 256));
    EXPECT_EQ(byte_at(record(0) + 10), 6u);
    byte(record(0) + 10, 0xFC);
    EXPECT_EQ(pass(1, 1), volumes(0, 29 * 256));
    EXPECT_EQ(byte_at(record(0) + 10), 0xFEu);
}

} // namespace
