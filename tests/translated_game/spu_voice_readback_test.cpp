// A voice's state read back: the `voice_attr` record from register images the test lays out
// (the register block moved into RAM through `spu_reg_base`, so that sweep volumes read back
// as written), the key status, and the two converters between SPU pitch values and notes,
// against the values of the descriptions' edge cases and the tests' own arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRegisters = 0x80150000;
constexpr u32 kRecord = 0x80140000;

struct VoiceRegisters {
    u16 vol_left, vol_right, pitch, start, env_low, env_high, level, repeat;
    u16 current_left, current_right;
};

void lay_out(GameMachine& g, u32 voice, const VoiceRegisters& v)
{
    const u32 r = kRegisters + kSpuVoiceBytes * voice;
    const u16 halves[8] = {v.vol_left, v.vol_right, v.pitch, v.start, v.env_low, v.env_high, v.level, v.repeat};
    for (u32 i = 0; i < 8; ++i)
        g.put_half(r + 2 * i, halves[i]);
    g.put_half(kRegisters + kSpuCurrentVolumes + 4 * voice, v.current_left);
    g.put_half(kRegisters + kSpuCurrentVolumes + 4 * voice + 2, v.current_right);
}

// The record as the description's table builds it, from the registers, the reference entry
// and the note the pitch converter gives (its own test checks that one).
std::string expected_record(u32 mask, const VoiceRegisters& v, u16 reference, u16 note)
{
    const auto value = [](u16 reg) -> u16 {
        u32 x = (reg & 0x8000) ? reg & 0x0FFF : reg;
        return static_cast<u16>(x >= 0x4000 ? x - 0x8000 : x);
    };
    const auto mode = [](u16 reg) -> u16 {
        static const u16 codes[8] = {1, 2, 3, 4, 5, 6, 7, 7};
        return (reg & 0x8000) ? codes[(reg >> 12) & 7] : 0;
    };
    std::string r = le32(mask) + std::string(4, '\xCC');
    r += le16(value(v.vol_left)) + le16(value(v.vol_right)) + le16(mode(v.vol_left)) + le16(mode(v.vol_right));
    r += le16(v.current_left) + le16(v.current_right) + le16(v.pitch) + le16(note) + le16(reference) + le16(v.level);
    r += le32(v.start << 3) + le32(v.repeat << 3);
    r += le32((v.env_low & 0x80) ? 5 : 1) + le32((v.env_high & 0x300) ? 7 : 1) + le32((v.env_high & 0x20) ? 7 : 3);
    r += le16(v.env_low >> 8) + le16((v.env_low & 0xF0) >> 4) + le16((v.env_high >> 6) & 0xFCFF) + le16(v.env_high & 0x1F);
    r += le16(v.env_low & 0xF) + le16(v.env_low) + le16(v.env_high);
    return r;
}

TEST(SpuVoiceReadback, TheRecordOfTheLowestVoiceOfTheMask)
{
    struct Case {
        u32 mask, voice;
        VoiceRegisters regs;
        u16 reference;
        u16 note;  // the record's note field: the converter's result, 0 when it is -1
    } cases[] = {
        // Fixed volumes: 0x7FFF reads as -1, 0x3FFF as 16383; envelope words with bits 15 and
        // 14-15 (not 7, nor 8-9) set: attack and sustain mode 1.
        {0x00000001,
         0,
         {0x7FFF, 0x3FFF, 0x1000, 0x0200, 0x8000, 0xC000, 0x0123, 0x0201, 0x1111, 0x2222},
         0x3C00,
         0x3C00},
        // Sweeps: 0xC07F rate 127 mode 5, 0xF07F rate 127 mode 7; attack bit 7, sustain bit 8.
        {0x00000006, 1, {0xC07F, 0xF07F, 0x2000, 0x1000, 0x0080, 0x0100, 0, 0x1000, 0, 0}, 0x3C00, 0x4800},
        // Every sweep code, release bit 5; the start-up's reference note: pitch 0x1000 gives
        // no note.
        {0x00800000, 23, {0x8FFF, 0xE123, 0x1000, 0xFFFF, 0xFFFF, 0x3FFF, 0x7FFF, 0xFFFF, 0x7FFF, 0x8000}, 0xC000, 0},
        {0x00000400, 10, {0x9ABC, 0xA001, 0x0040, 1, 0x1234, 0x0020, 1, 2, 3, 4}, 0xC000, 0x7800},
        {0x00000400, 10, {0xB001, 0xD4FF, 0x0060, 1, 0x1234, 0x0020, 1, 2, 3, 4}, 0xC000, 0x7E00},
        // Bit 9 of the high word alone gives sustain mode 7, bit 6 of the low word no attack
        // mode 5; a sweep code of 8 with rate 0 and a fixed 0x4000, the first value that turns.
        {0x00000100, 8, {0x8000, 0x4000, 0x1000, 2, 0x0040, 0x0200, 5, 3, 0, 0}, 0x3C00, 0x3C00},
    };
    GameMachine g;
    g.put_word(kSpuAddrShift, 3);
    g.put_word(kSpuBasePointer, kRegisters);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask);
        g.m.fill(kRegisters, 0x300, 0);
        lay_out(g, c.voice, c.regs);
        g.put_half(kVoiceNoteTable + 2 * c.voice, c.reference);
        g.m.fill(kRecord, kVaBytes, 0xCC);
        g.put_word(kRecord, c.mask);
        g.forget_calls();
        ASSERT_EQ(g.call(kSpuVoiceReadback, {kRecord}), End::Returned);
        EXPECT_EQ(g.bytes(kRecord, kVaBytes), expected_record(c.mask, c.regs, c.reference, c.note));
        const std::vector<biostest::Dispatch> calls = g.m.calls_to(kSpuPitchToNote);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a[0], c.reference >> 8u);
        EXPECT_EQ(calls[0].a[1], c.reference & 0xFFu);
        EXPECT_EQ(calls[0].a[2], c.regs.pitch);
    }
    // No voice among bits 0-23: v0 = -1, the record untouched.
    for (u32 mask : {0u, 0xFF000000u}) {
        g.m.fill(kRecord, kVaBytes, 0xCC);
        g.put_word(kRecord, mask);
        ASSERT_EQ(g.call(kSpuVoiceReadback, {kRecord}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
        EXPECT_EQ(g.bytes(kRecord, kVaBytes), le32(mask) + std::string(kVaBytes - 4, '\xCC'));
    }
}

TEST(SpuKeyStatus, KeyedOnOrOffWithTheEnvelopeLevel)
{
    struct Case {
        u32 mask, key_on_bits;
        u16 level;
        u32 v0;
    } cases[] = {
        {0x4, 0x4, 0x0100, 1}, {0x4, 0x4, 0, 3}, {0x4, 0x0, 0x0100, 2}, {0x4, 0x0, 0, 0},
        {0x00800000 | 0x01000000, 0x00800000, 7, 1}, {0, 0xFFFFFF, 7, 0xFFFFFFFF}, {0x0F000000, 0xFFFFFF, 7, 0xFFFFFFFF},
    };
    GameMachine g;
    g.put_word(kSpuBasePointer, kRegisters);
    for (const Case& c : cases) {
        g.m.fill(kRegisters, 0x200, 0);
        for (u32 v = 0; v < kSpuVoices; ++v)
            g.put_half(kRegisters + kSpuVoiceBytes * v + kSpuVoiceEnvLevel, c.level);
        g.put_word(kSpuKeyOnBits, c.key_on_bits);
        ASSERT_EQ(g.call(kSpuKeyStatus, {c.mask}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.mask << " " << c.key_on_bits << " " << c.level;
    }
}

TEST(SpuPitchToNote, TheNoteAPitchStandsFor)
{
    struct Case {
        u32 note, fine, pitch, v0;
    } cases[] = {
        {60, 0, 0x1000, 0x3C00}, {60, 0, 0x2000, 0x4800}, {60, 0, 0x0800, 0x3000}, {60, 0, 0x1800, 0x4200},
        {60, 0, 0x3FFF, 0x537F}, {60, 0, 0, 0xFFFFFFFF}, {60, 127, 0x1FFF, 0x487E}, {120, 0, 0x3FFF, 0xFFFFFFFF},
        {192, 0, 0x1000, 0xFFFFFFFF}, {192, 0, 0x0040, 0x7800}, {192, 0, 0x0060, 0x7E00},
        {60, 0, 0x11000, 0x3C00},  // the pitch's low 16 bits
    };
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kSpuPitchToNote, {c.note, c.fine, c.pitch}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.note << " " << c.fine << " " << std::hex << c.pitch;
    }
}

// The other way, against the table the image holds: the octave's value shifted by the
// octave's distance from 5, the fine steps in sixteenths with their carries.
TEST(SpuNoteToPitch, ThePitchOfANote)
{
    const std::vector<u16> table = pitch_step_values();
    const auto pitch = [&](i32 ref_note, u32 ref_fine, i32 note, u32 fine) -> u32 {
        u32 s = ((ref_fine & 0xFFFF) + (fine & 0xFFFF)) / 8, carry = 0;
        while (s >= 16) {
            s -= 16;
            ++carry;
        }
        const i32 m = static_cast<i16>(note + 60 - ref_note + static_cast<i32>(carry));
        const i32 octave = m / 12, semitone = m - 12 * octave;
        u32 v = table[16 * semitone + s];
        const i32 d = octave - 5;
        v = d > 0 ? v << d : v >> -d;
        return v & 0xFFFF;
    };
    struct Case {
        i32 ref_note;
        u32 ref_fine;
        i32 note;
        u32 fine;
    } cases[] = {{60, 0, 60, 0}, {60, 0, 72, 0}, {60, 0, 48, 0}, {60, 0, 66, 64}, {60, 127, 60, 127}, {60, 0, 0, 0},
                 {69, 40, 81, 100}, {60, 0, 83, 127}};
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kSpuNoteToPitch, {static_cast<u32>(c.ref_note), c.ref_fine, static_cast<u32>(c.note), c.fine}),
                  End::Returned);
        EXPECT_EQ(g.r[kV0], pitch(c.ref_note, c.ref_fine, c.note, c.fine)) << c.ref_note << " " << c.note << " " << c.fine;
    }
    EXPECT_EQ(pitch(60, 0, 60, 0), 0x1000u) << "the reference note itself plays at its own rate";
}

// The voice searches in guest cycles, loads untimed (a path costs its instructions less its
// loads). Each voice whose bit is clear is a pass of the bit's test (0x800C1F20 to 0x800C1F30) and
// of the step and the bound's test (to 0x800C1F40); the voice found costs the test alone. The
// readback: the frame and the mask's read (from 0x800C1EFC, one load), then for a voice the
// registers' block (0x800C1F48 to 0x800C2058, loads the base, the volumes, the current volumes,
// the pitch and the reference entry) with the converter stood in, the rest of the record
// (to 0x800C22BC, loads the entry, the base, the level, the start, the shift, the repeat and the
// two envelope words), or for none the -1 (0x800C1F40 to 0x800C1F48); then the close (to
// 0x800C22D4, loads ra and s0-s2).
TEST(SpuVoiceReadback, TheVoiceSearchsPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.put_word(kSpuAddrShift, 3);
    g.put_word(kSpuBasePointer, kRegisters);
    g.m.fill(kRegisters, 0x300, 0);
    g.record_calls(kSpuPitchToNote, 0, 0x1234);
    const u64 skipped = instructions_of({{0x800C1F20, 0x800C1F40}});
    const u64 entry = instructions_of({{kSpuVoiceReadback, 0x800C1F20}}) - 1;
    const u64 close = instructions_of({{0x800C22BC, 0x800C22D4}}) - 4;
    const u64 record = instructions_of({{0x800C1F20, 0x800C1F30}}) + instructions_of({{0x800C1F48, 0x800C2058}}) - 7 +
                       instructions_of({{0x800C2058, 0x800C22BC}}) - 8;
    struct Case {
        u32 mask;
        u32 voice; // 24: none
    } cases[] = {{0x1, 0}, {0x6, 1}, {0x00800000, 23}, {0x00000400, 10}, {0, 24}, {0xFF000000, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask);
        g.put_word(kRecord, c.mask);
        for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
            g.forget_calls();
            ASSERT_EQ(g.call(kSpuVoiceReadback, {kRecord}), End::Returned);
        }
        const u64 want =
            entry + c.voice * skipped + (c.voice < 24 ? record : instructions_of({{0x800C1F40, 0x800C1F48}})) + close;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kSpuPitchToNote).size(), c.voice < 24 ? 1u : 0u);
        if (c.voice < 24) {
            EXPECT_EQ(g.half(kRecord + 22), 0x1234);
        }
    }
}

// The key status's search the same way: the start (from 0x800C22D4), a pass per voice whose bit
// is clear, then for the voice found its test and the status's block (0x800C2304 on, loads the
// key-on bits, the base and the level), or for none the -1 (0x800C22FC to 0x800C2304).
TEST(SpuKeyStatus, TheSearchsPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.put_word(kSpuBasePointer, kRegisters);
    g.m.fill(kRegisters, 0x200, 0);
    g.put_word(kSpuKeyOnBits, 0xFFFFFF);
    for (const u32 mask : {0x1u, 0x30u, 0x00800000u, 0x0u, 0x81000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << mask);
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(g.call(kSpuKeyStatus, {mask}), End::Returned);
        u32 voice = 0;
        while (voice < 24 && !((mask >> voice) & 1))
            ++voice;
        u64 want = instructions_of({{kSpuKeyStatus, 0x800C22DC}}) + voice * instructions_of({{0x800C22DC, 0x800C22FC}});
        if (voice < 24)
            want += instructions_of({{0x800C22DC, 0x800C22EC}}) + instructions_of({{0x800C2304, 0x800C2368}}) - 3;
        else
            want += instructions_of({{0x800C22FC, 0x800C2304}});
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], voice < 24 ? 3u : 0xFFFFFFFFu);
    }
}

// The converters' loops, a pass measured as the difference of two calls whose passes differ (the
// rest of each path, divisions included, the same): the pitch's highest bit k takes k passes of
// the shift (0x800C249C to 0x800C24AC) after the first shift's test; the fine steps' sum of 16
// sixteenths or more a pass of the carry (0x800C23B0 to 0x800C23C0) per carry.
TEST(SpuPitchToNote, TheHighestBitsPassesCostTheirBlock)
{
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800C249C, 0x800C24AC}});
    const auto cycles = [&](u32 pitch) {
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(g.call(kSpuPitchToNote, {60, 0, pitch}), End::Returned);
        return g.cycles();
    };
    // Powers of two (no carry, notes in range 12 apart from 0x0100 on) and one below.
    const u64 at_1 = cycles(0x0001); // k = 0: no pass
    for (u32 k : {1u, 4u, 8u, 12u, 15u}) {
        SCOPED_TRACE(k);
        const u64 got = cycles(1u << k);
        EXPECT_EQ(g.r[kV0], static_cast<i32>(60 + 12 * (static_cast<i32>(k) - 12)) >= 0
                                ? static_cast<u32>((60 + 12 * (static_cast<i32>(k) - 12)) << 8)
                                : 0xFFFFFFFFu);
        if (60 + 12 * (static_cast<i32>(k) - 12) >= 0) {
            EXPECT_EQ(got + 12 * pass, cycles(0x1000) + k * pass);
        } else {
            EXPECT_EQ(got - at_1, k * pass);
        }
    }
}

TEST(SpuNoteToPitch, TheCarrysPassesCostTheirBlock)
{
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800C23B0, 0x800C23C0}});
    const auto cycles = [&](u32 ref_fine, u32 fine) {
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(g.call(kSpuNoteToPitch, {60, ref_fine, 60, fine}), End::Returned);
        return g.cycles();
    };
    const u64 none = cycles(0, 127); // 15 sixteenths: no carry
    struct Case {
        u32 ref_fine, fine, carries;
    } cases[] = {{0, 128, 1}, {127, 127, 1}, {0xFFFF, 0xFFFF, 1023}, {0x8000, 0, 256}, {100, 0x1F9C, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carries);
        EXPECT_EQ(cycles(c.ref_fine, c.fine) - none, c.carries * pass);
    }
}

} // namespace
