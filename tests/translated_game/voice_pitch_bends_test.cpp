// The fine-offset pitch against the test's own reading of it (the carry into the next
// semitone, negative notes before the table, the octave shifts) and against the plain note
// pitch where the two agree; the bends of one voice, by match and by owner: the note and fine
// offset each hands to the fine pitch (the description's worked examples), the tone it
// selects, the pitch queued and the voices reached.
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
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

BankTone tone(u8 center, u8 fine, u8 bend_down = 0, u8 bend_up = 0)
{
    BankTone t;
    t.center = center;
    t.fine = fine;
    t.bend_down = bend_down;
    t.bend_up = bend_up;
    return t;
}

TEST(VoicePitchBends, FinePitch)
{
    struct Case {
        const char* what;
        u32 note, offset;
        u8 center, fine_tune;
        int entry;  // the table entry the description names, -1 none named
    };
    const Case cases[] = {
        {"the centre note, fine tune below 8: entry 0", 60, 0, 60, 7, 0},
        {"fine tune 0, offset 128: the next semitone's entry", 60, 128, 60, 0, 16},
        {"fine tune 100, offset 100: s 25 carries to 9", 60, 100, 60, 100, 16 + 9},
        {"only the offset's low half", 60, 0x10008, 60, 0, 1},
        {"an octave up: shifted left", 72, 3, 60, 0, -1},
        {"three octaves down", 24, 0, 60, 40, -1},
        {"a negative note: before the table", 0, 0, 100, 0, -1},
        {"the top: shifted out of 16 bits", 127, 0, 0, 0, -1},
        {"a fine tune that carries twice over: no second carry", 60, 255, 60, 255, -1},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_selection(g, 0, {1, 127, 64, 0}, 2, {tone(0, 0), tone(c.center, c.fine_tune)});
        put_byte(g, kNpTone, 1);
        ASSERT_EQ(g.call(kNotePitchFine, {c.note, c.offset}), End::Returned);
        EXPECT_EQ(g.r[kV0], sound::fine_pitch(g, c.note, c.offset, c.center, c.fine_tune));
        if (c.entry >= 0) {
            EXPECT_EQ(g.r[kV0], pitch_table_values()[static_cast<u32>(c.entry)]);
        }
    }
}

// With no offset the fine pitch and the plain note pitch agree for every fine tune below
// 128, from centre notes below to above the note.
TEST(VoicePitchBends, FinePitchAgreesWithThePlainOne)
{
    GameMachine g;
    for (u32 fine_tune = 0; fine_tune < 128; fine_tune += 9)
        for (u32 center : {30u, 60u, 90u}) {
            SCOPED_TRACE(testing::Message() << "fine tune " << fine_tune << ", centre " << center);
            sound::lay_selection(g, 0, {1, 127, 64, 0}, 0, {tone(static_cast<u8>(center), static_cast<u8>(fine_tune))});
            put_byte(g, kNpTone, 0);
            put_byte(g, kNpNote, 64);
            put_byte(g, kNpCenter, static_cast<u8>(center));
            put_byte(g, kNpFineTune, static_cast<u8>(fine_tune));
            ASSERT_EQ(g.call(kNotePitch), End::Returned);
            const u32 plain = g.r[kV0];
            ASSERT_EQ(g.call(kNotePitchFine, {64, 0}), End::Returned);
            EXPECT_EQ(g.r[kV0], plain);
        }
}

struct BendCase {
    const char* what;
    u32 voice, bend;
    u8 bend_down, bend_up;
    bool bent;
    u32 note, fine;  // handed to the fine pitch
};

// One voice's bend: the voice's own tone block and tone selected, the pitch queued.
TEST(VoicePitchBends, OneVoice)
{
    const BendCase cases[] = {
        {"bend 0: the note itself", 5, 0, 2, 2, true, 60, 0},
        {"127 with 2 up: two semitones", 5, 127, 2, 2, true, 62, 0},
        {"64 with 2 up: one and 1/127", 5, 64, 2, 2, true, 61, 1},
        {"-64 with 2 down: note - 2, fine 126", 5, 0xFFC0, 2, 2, true, 58, 126},
        {"-32 with 2 down: just below the note", 5, 0xFFE0, 2, 2, true, 59, 127},
        {"-127 with 2 down: note - 3, fine 125", 5, 0xFF81, 2, 2, true, 57, 125},
        {"a1 0x10040 is bend 64", 5, 0x10040, 2, 2, true, 61, 1},
        {"a0 0x105 is voice 5", 0x105, 0, 2, 2, true, 60, 0},
        {"a0 0x118 is voice 24: nothing", 0x118, 0, 2, 2, false, 0, 0},
        {"a0 0x85 is voice 133: nothing", 0x85, 0, 2, 2, false, 0, 0},
    };
    GameMachine g;
    g.record_calls(kNotePitchFine, 0, 0xBEEF);
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        sound::lay_selection(g, 0, {1, 127, 64, 0}, 4, {tone(60, 0), tone(60, 0), tone(60, 0, c.bend_down, c.bend_up)});
        put_byte(g, kCurToneBlock, 9);
        g.put_half(entry(5) + kVeNote, 60);
        g.put_half(entry(5) + kVeToneBlock, 0x0104);
        g.put_half(entry(5) + kVeTone, 0x0102);
        g.put_half(entry(5) + kVePitch, 0x1111);
        g.put_half(kNpVoice, 0xAAAA);
        g.forget_calls();
        ASSERT_EQ(g.call(kVoicePitchBendOne, {c.voice, c.bend}), End::Returned);
        if (!c.bent) {
            EXPECT_TRUE(g.calls_of(kNotePitchFine).empty());
            EXPECT_EQ(byte_at(g, kCurToneBlock), 9);
            EXPECT_EQ(g.half(kNpVoice), 0xAAAA);
            continue;
        }
        ASSERT_EQ(g.calls_of(kNotePitchFine).size(), 1u);
        EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[0], c.note);
        EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[1], c.fine);
        EXPECT_EQ(byte_at(g, kCurToneBlock), 4) << "the voice's block, left selected";
        EXPECT_EQ(byte_at(g, kNpTone), 2);
        EXPECT_EQ(g.half(kNpVoice), 5);
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 5 + kShPitch), 0xBEEF);
        EXPECT_EQ(byte_at(g, kVoiceDirty + 5), kDirtyPitch);
        EXPECT_EQ(g.half(entry(5) + kVePitch), 0x1111) << "the entry's own pitch kept";
    }
}

// The bend by match (through the bend by owner for sequence voices): b = bend - 64, the
// tone of the current tone block, each worked example of the description.
TEST(VoicePitchBends, ByMatch)
{
    const BendCase cases[] = {
        {"64: the unbent note", 0, 64, 2, 2, true, 60, 0},
        {"127 with 2 up", 0, 127, 2, 2, true, 62, 0},
        {"96 with 2 up: one up, fine 2", 0, 96, 2, 2, true, 61, 2},
        {"0 with 2 down: just below note - 2", 0, 0, 2, 2, true, 57, 127},
        {"32 with 2 down", 0, 32, 2, 2, true, 58, 127},
        {"63 with 2 down: note - 1, fine 123", 0, 63, 2, 2, true, 59, 123},
        {"0 with 0 down", 0, 0, 0, 2, true, 59, 127},
        {"320 with 1 up: beyond the range", 0, 320, 2, 1, true, 64, 8},
    };
    GameMachine g;
    g.record_calls(kNotePitchFine, 0, 0x2345);
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        // The current block's tone 1 has the ranges; the voice's own block 0 a different pair.
        sound::lay_selection(g, 0, {1, 127, 64, 0}, 0, {tone(60, 0), tone(60, 0, 9, 9)});
        sound::lay_selection(g, 0, {1, 127, 64, 0}, 3, {tone(60, 0), tone(60, 0, c.bend_down, c.bend_up)});
        g.put_half(entry(7) + kVeOwner, 0x0201);
        g.put_half(entry(7) + kVeBank, 3);
        g.put_half(entry(7) + kVeProgram, 5);
        g.put_half(entry(7) + kVeTone, 1);
        g.put_half(entry(7) + kVeNote, 60);
        g.forget_calls();
        ASSERT_EQ(g.call(kVoiceMatchBend, {7, 0x0201, 3, 5}, {c.bend}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u);
        ASSERT_EQ(g.calls_of(kNotePitchFine).size(), 1u);
        EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[0], c.note);
        EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[1], c.fine);
        EXPECT_EQ(g.half(kNpVoice), 7);
        EXPECT_EQ(byte_at(g, kNpTone), 1);
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * 7 + kShPitch), 0x2345);
        EXPECT_EQ(byte_at(g, kVoiceDirty + 7), kDirtyPitch);
    }
}

// The bend by owner: the selection made with the bank and program narrowed (its refusal not
// tested), the owner stored, every voice below the count handed over with the bend value's
// low half; the matching ones (released or not) bent, the count returned.
TEST(VoicePitchBends, ByOwner)
{
    GameMachine g;
    sound::lay_voices(g, 24);
    sound::lay_selection(g, 0, {1, 127, 64, 0}, 3, {tone(60, 0, 2, 2)});
    put_byte(g, kVoiceCount, 20);
    struct Voice {
        u32 v;
        u16 owner, bank, program;
        u8 state;
    };
    for (const Voice& voice : {Voice{1, 0x0102, 3, 5, 1}, Voice{4, 0x0102, 3, 5, 0}, Voice{6, 0x0102, 3, 6, 1},
                               Voice{8, 0x0103, 3, 5, 1}, Voice{9, 0x0102, 2, 5, 1}, Voice{19, 0x0102, 3, 5, 1},
                               Voice{21, 0x0102, 3, 5, 1}}) {
        g.put_half(entry(voice.v) + kVeOwner, voice.owner);
        g.put_half(entry(voice.v) + kVeBank, voice.bank);
        g.put_half(entry(voice.v) + kVeProgram, voice.program);
        g.put_half(entry(voice.v) + kVeNote, 50);
        g.put_half(entry(voice.v) + kVeTone, 0);
        put_byte(g, entry(voice.v) + kVeState, voice.state);
    }
    g.record_calls(kBankProgSelect, 0, 0xFFFFFFFF);
    g.record_calls(kNotePitchFine, 0, 0x3000);
    ASSERT_EQ(g.call(kVoicePitchBend, {0x10102, 0x20003, 0x30005, 0x10060}), End::Returned);
    EXPECT_EQ(g.r[kV0], 3u) << "voices 1, 4 and 19; 21 lies beyond the count";
    ASSERT_EQ(g.calls_of(kBankProgSelect).size(), 1u);
    EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[0], 3u);
    EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[1], 5u);
    EXPECT_EQ(g.half(kNpOwner), 0x0102);
    ASSERT_EQ(g.calls_of(kNotePitchFine).size(), 3u);
    for (const auto& call : g.calls_of(kNotePitchFine)) {
        EXPECT_EQ(call.a[0], 51u) << "bend 0x60: b 32 with 2 up";
        EXPECT_EQ(call.a[1], 2u);
    }
    for (u32 v : {1u, 4u, 19u})
        EXPECT_EQ(g.half(kVoiceRegShadow + 16 * v + kShPitch), 0x3000) << v;
    for (u32 v : {6u, 8u, 9u, 21u})
        EXPECT_EQ(byte_at(g, kVoiceDirty + v), 0) << v;
}

// Interrupted at the returns from their calls, the bends leave what they leave without.
TEST(VoicePitchBends, ResumedAfterTheirCalls)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        sound::lay_voices(g, 24);
        sound::lay_selection(g, 0, {1, 127, 64, 0}, 3, {tone(60, 0, 2, 2)});
        for (u32 v : {2u, 3u}) {
            g.put_half(entry(v) + kVeOwner, 0x0102);
            g.put_half(entry(v) + kVeBank, 3);
            g.put_half(entry(v) + kVeProgram, 5);
            g.put_half(entry(v) + kVeNote, 50);
            g.put_half(entry(v) + kVeToneBlock, 3);
            g.put_half(entry(v) + kVeTone, 0);
        }
        End end = i == 0 ? g.call(kVoicePitchBendOne, {2, 40}) : g.call(kVoicePitchBend, {0x0102, 3, 5, 100});
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) +
               g.bytes(kVoiceRegShadow, 0x800F0774 + 24 - kVoiceRegShadow);
    };
    g.record_calls(kBankProgSelect);
    EXPECT_EQ(check_resumes(g, {0x800CA150, 0x800CB2F4, 0x800CB3F8, 0x800CB438}, 2, run), std::vector<u32>{});
}

// The bend by owner's voice loop in guest cycles with its callees stood in (at no cost; the bend
// by match answering per voice), loads untimed (a path costs its instructions less its loads):
// the frame and the selection's call (0x800CB3B8 to 0x800CB3F8), the owner's store and the
// counts' set (to 0x800CB408), then per voice the count's read and test (to 0x800CB418, one
// load), the call with the bend value's low half as its fifth argument (to 0x800CB438) and the
// sum and step (to 0x800CB448); the last test and the close (0x800CB448 on, loads ra and s0-s5).
// The count is read again before each voice: a bend that lowers it ends the loop there.
TEST(VoicePitchBends, ByOwnersVoicePassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u8 count;
        u32 bent_mask;    // the voices the match answers 1 for
        u32 lower_at;     // the voice whose bend sets the count to 2 (24: none)
        u32 voices;       // the voices handed over
    } cases[] = {
        {"no voices", 0, 0, 24, 0},
        {"one voice, bent", 1, 0x1, 24, 1},
        {"24 voices, three bent", 24, 0x800105, 24, 24},
        {"the count lowered at voice 4", 10, 0x3F, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        g.time_loads(false);
        g.record_calls(kBankProgSelect);
        g.record_calls(kVoiceMatchBend, 1, 0, [&g, c](CPUState* ctx) {
            const u32 v = ctx->gpr[4];
            ctx->gpr[2] = (c.bent_mask >> v) & 1;
            if (v == c.lower_at)
                put_byte(g, kVoiceCount, 2);
        });
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.forget_calls();
            put_byte(g, kVoiceCount, c.count);
            ASSERT_EQ(g.call(kVoicePitchBend, {0x18102, 0x2FFFE, 0x30005, 0x1F060}), End::Returned);
        }
        const u64 want = instructions_of({{kVoicePitchBend, 0x800CB408}}) +
                         c.voices * (instructions_of({{0x800CB408, 0x800CB448}}) - 1) +
                         instructions_of({{0x800CB408, 0x800CB418}}) - 1 +
                         instructions_of({{0x800CB448, 0x800CB4A8}}) - 7;
        EXPECT_EQ(g.cycles(), want);
        u32 bent = 0;
        const auto& calls = g.calls_of(kVoiceMatchBend);
        ASSERT_EQ(calls.size(), c.voices);
        for (u32 v = 0; v < c.voices; ++v) {
            EXPECT_EQ(calls[v].a[0], v);
            EXPECT_EQ(calls[v].a[1], 0xFFFF8102u) << "the owner sign-extended";
            EXPECT_EQ(calls[v].a[2], 0xFFFFFFFEu);
            EXPECT_EQ(calls[v].a[3], 5u);
            EXPECT_EQ(calls[v].stack[0], 0xF060u) << "the bend value's low half";
            bent += (c.bent_mask >> v) & 1;
        }
        EXPECT_EQ(g.r[kV0], bent);
        EXPECT_EQ(g.half(kNpOwner), 0x8102);
        ASSERT_EQ(g.calls_of(kBankProgSelect).size(), 1u);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[0], 0xFFFFFFFEu);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[1], 5u);
    }
}

} // namespace
