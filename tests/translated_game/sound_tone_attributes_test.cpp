// The tone and reverb attribute setter through the image's two tables, with the envelope
// word routines it calls for real and the voice engine on a bank of the test's: the tone's
// bytes, its envelope parameters (decoded and encoded by the tests' own arithmetic), the
// reverb entries (the delay's call returning through the epilogue's entry) and out-of-range
// numbers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kBank = 2, kProgram = 3, kTone = 1;

// The tone as the bank holds it: bytes 0-31 distinct, its envelope words at +16 and +18.
constexpr u16 kLow = 0x8A5C, kHigh = 0xE7E5;
std::string tone()
{
    std::string s;
    for (u32 i = 0; i < kToneAttrBytes; ++i)
        s.push_back(static_cast<char>(0x10 + i));
    s.replace(kToneEnvLow, 2, le16(kLow));
    s.replace(kToneEnvHigh, 2, le16(kHigh));
    return s;
}

struct Fixture {
    Fixture() : doubles(g, bank()) {}
    static TestBank bank()
    {
        TestBank b;
        b.bank = kBank;
        b.programs[kProgram] = std::string(1, '\2') + std::string(15, '\0');
        b.tones[{kProgram, kTone}] = tone();
        return b;
    }
    // The call with the block by value: its bytes 0-3 in a3, the rest in the caller's words
    // from sp+16, then the number and the value.
    End set(u32 number, u32 value, const std::string& block)
    {
        std::vector<u32> words;
        for (u32 at = 4; at < kEditBlockBytes; at += 4) {
            std::string w = block.substr(at, 4);
            w.resize(4, '\0');
            words.push_back(read_le32(w, 0));
        }
        words.push_back(number);
        words.push_back(value);
        g.put_bytes(kStack + 16, std::string(4 * words.size(), '\0'));
        for (size_t i = 0; i < words.size(); ++i)
            g.put_word(kStack + 16 + 4 * static_cast<u32>(i), words[i]);
        return g.call(kToneAttrSet, {0x10000 | kBank, kProgram, kTone, read_le32(block, 0)});
    }
    GameMachine g;
    VoiceEngineDoubles doubles;
};

// A block whose tone part the setter reads over, with envelope parameters of the caller's.
std::string caller_block(const Envelope& e)
{
    return std::string(32, '\x99') + envelope_bytes(e);
}

TEST(SoundToneAttributes, TheNumbersReachTheirEntries)
{
    const Envelope caller{1, 2, 3, 4, 5, 0, 1, 1, 0};
    const Envelope decoded = unpack(kLow, kHigh);
    const auto with_words = [](std::string t, const std::pair<u16, u16>& w) {
        t.replace(kToneEnvLow, 2, le16(w.first));
        t.replace(kToneEnvHigh, 2, le16(w.second));
        return t;
    };
    const auto with_byte = [](std::string t, u32 at, u8 v) {
        t[at] = static_cast<char>(v);
        return t;
    };
    const auto envelope_with = [&](u32 field, u16 v, int mode_field = -1, u16 mode = 0) {
        Envelope e = decoded;
        e[field] = v;
        if (mode_field >= 0)
            e[mode_field] = mode;
        return with_words(tone(), pack(e));
    };
    struct Case {
        const char* what;
        u32 number, value;
        std::string tone_after;
        u32 reverb_call;  // the one reverb routine called (0: none)
        std::vector<u32> reverb_args;
    };
    const Case cases[] = {
        {"byte 0", 0, 0x1C5, with_byte(tone(), 0, 0xC5), 0, {}},
        {"byte 1 = 4 switches reverb on", 1, 4, with_byte(tone(), 1, 4), kReverbOn, {}},
        {"byte 1 = 0 switches it off", 1, 0, with_byte(tone(), 1, 0), kReverbOff, {}},
        {"byte 1 = 2 leaves the switch", 1, 2, with_byte(tone(), 1, 2), 0, {}},
        {"byte 6", 2, 0x66, with_byte(tone(), 6, 0x66), 0, {}},
        {"byte 7", 3, 0x77, with_byte(tone(), 7, 0x77), 0, {}},
        {"attack rate, linear", 4, 0x55, envelope_with(0, 0x55, 5, 0), 0, {}},
        {"attack rate, exponential", 5, 0x55, envelope_with(0, 0x55, 5, 1), 0, {}},
        {"decay", 6, 200, envelope_with(1, 200), 0, {}},
        {"sustain level", 7, 9, envelope_with(2, 9), 0, {}},
        {"sustain rate, linear", 8, 0x31, envelope_with(3, 0x31, 6, 0), 0, {}},
        {"sustain rate, exponential", 9, 0x31, envelope_with(3, 0x31, 6, 1), 0, {}},
        {"release rate, linear", 10, 0x11, envelope_with(4, 0x11, 7, 0), 0, {}},
        {"release rate, exponential", 11, 0x11, envelope_with(4, 0x11, 7, 1), 0, {}},
        {"sustain direction 1 clears it", 12, 1, envelope_with(8, 0), 0, {}},
        {"sustain direction 100 sets it", 12, 100, envelope_with(8, 1), 0, {}},
        {"sustain direction 0 keeps it", 12, 0, envelope_with(8, decoded[8]), 0, {}},
        {"sustain direction 200 keeps it", 12, 200, envelope_with(8, decoded[8]), 0, {}},
        // Byte 9 and 10 through the envelope tail: the words from the caller's parameters.
        {"byte 9, the caller's envelope", 15, 0x29, with_byte(with_words(tone(), pack(caller)), 9, 0x29), 0, {}},
        {"byte 10, the caller's envelope", 16, 0x2A, with_byte(with_words(tone(), pack(caller)), 10, 0x2A), 0, {}},
        {"reverb type", 17, 3, tone(), kReverbType, {3}},
        {"reverb depth", 18, 100, tone(), kReverbDepthPair, {100, 100}},
        {"reverb feedback", 19, 0x1FE, tone(), kReverbFeedback, {0xFE}},
        {"reverb delay", 20, 7, tone(), kReverbDelay, {7}},
        {"21: the epilogue", 21, 7, tone(), 0, {}},
        {"23: out of range", 23, 7, tone(), 0, {}},
        {"0x10000 | 23 counts as 23", 0x10017, 7, tone(), 0, {}},
        {"0xFFFF", 0xFFFF, 7, tone(), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_EQ(f.set(c.number, c.value, caller_block(caller)), End::Returned);
        EXPECT_EQ(f.doubles.tone(kProgram, kTone), c.tone_after);
        EXPECT_EQ(f.doubles.calls(kToneRead).size(), 1u) << "the tone is read for every number";
        for (u32 r : {kReverbOn, kReverbOff, kReverbType, kReverbDepthPair, kReverbFeedback, kReverbDelay}) {
            ASSERT_EQ(f.doubles.calls(r).size(), r == c.reverb_call ? 1u : 0u) << std::hex << r;
            for (size_t i = 0; r == c.reverb_call && i < c.reverb_args.size(); ++i)
                EXPECT_EQ(f.doubles.calls(r)[0].a[i], c.reverb_args[i]);
        }
        EXPECT_EQ(f.g.r[29], kStack) << "the frame released";
    }
}

// Entered at the envelope decode with a number outside 4-14 (a table word of the test's
// sends 21 there): the decoded parameters encoded again, bits 13 and 5 of the high word lost.
TEST(SoundToneAttributes, TheEnvelopeDecodeOutsideItsTableReencodes)
{
    Fixture f;
    f.g.put_word(kToneAttrTable + 4 * 21, kToneAttrEnvelope);
    ASSERT_EQ(f.set(21, 9, caller_block({})), End::Returned);
    std::string want = tone();
    const auto words = pack(unpack(kLow, kHigh));
    want.replace(kToneEnvLow, 2, le16(words.first));
    want.replace(kToneEnvHigh, 2, le16(words.second));
    EXPECT_EQ(f.doubles.tone(kProgram, kTone), want);
    EXPECT_EQ(words.second, kHigh & ~0x2020u);
}

} // namespace
