// The sound effects on their fixed voices: the definition's fields and the tone's bytes turned
// into the voice start's eight arguments (the pan's two gains, the pan taken from the tone),
// the general bank for ids below 81 and the music bank for the rest while its piece is the one
// loaded, the priority test against the voice's stored priority and its envelope level, a voice
// number past the tables refused; the stop of one effect by owner, the stop of all effect
// voices and the release of the music bank's voices with the voice engine's busy answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRegisters = 0x80060000;  // the SPU registers the key status reads, in RAM
constexpr u8 kGeneralBank = 5, kMusicBank = 9;
constexpr u8 kLoadedTag = 4;

// The test's gains: falling from 300 to -227, so both signs meet the shift.
i32 gain(u32 p)
{
    return 300 - 17 * static_cast<i32>(p);
}

struct Tone {
    u8 volume, pan, fine, note;
};

struct Effect {
    u32 id;
    u8 tag, program_byte, priority_tone, voice_byte;
    Tone tone;
    u32 voice() const { return voice_byte & 0x1Fu; }
    u32 priority() const { return priority_tone & 0x0Fu; }
    u32 program() const { return program_byte & 0x7Fu; }
    u32 tone_number() const { return priority_tone >> 4; }
    bool general() const { return id < 81; }
};

// Voice 18: three priorities; voice 17 the pan from the tone; voices 20 and 23 the music bank
// (bits above the voice field set); the voices past the tables.
const Effect kEffects[] = {
    {0x23, 0x7F, 0x05, 0x25, 18, {100, 20, 7, 60}},
    {7, 0, 0x06, 0x04, 18, {90, 64, 2, 61}},
    {8, 0, 0x07, 0x16, 18, {80, 64, 4, 62}},
    {80, 0, 0x81, 0x15, 0x31, {127, 127, 3, 48}},
    {81, 0x80 | kLoadedTag, 0x02, 0x07, 20, {90, 64, 1, 72}},
    {300, kLoadedTag, 0x03, 0xF2, 0xF7, {64, 0, 9, 30}},
    {400, kLoadedTag + 1, 0x03, 0x02, 21, {64, 0, 9, 30}},
    {5, 0, 0x01, 0x0F, 24, {64, 0, 9, 30}},
    {6, 0, 0x01, 0x0F, 31, {64, 0, 9, 30}},
};

const Effect& effect(u32 id)
{
    for (const Effect& e : kEffects)
        if (e.id == (id & 0xFFFF))
            return e;
    throw std::logic_error("no such effect");
}

u32 definition(u32 id)
{
    return (id < 81 ? kSfxDefs : kSfxMusicDefs) + 4 * id;
}

u32 tone_record(const Effect& e)
{
    return (e.general() ? kSfxBankHeader : kBgmBankHeader) + 0x820 + 512 * e.program() + 32 * e.tone_number();
}

// The sound data as the loads leave it, the SPU registers in RAM with every level 0.
void lay(GameMachine& g)
{
    for (u32 p = 0; p < 32; ++p)
        g.put_half(kSfxPanTable + 2 * p, static_cast<u16>(gain(p)));
    g.put_half(kSfxBank, 0x3300 | kGeneralBank);
    g.put_half(kBgmBank, 0x4400 | kMusicBank);
    for (const Effect& e : kEffects) {
        g.put_bytes(definition(e.id), std::string{static_cast<char>(e.tag), static_cast<char>(e.program_byte),
                                                  static_cast<char>(e.priority_tone), static_cast<char>(e.voice_byte)});
        const u32 t = tone_record(e);
        g.put_bytes(t, std::string(32, '\x5A'));
        put_byte(g, t + 2, e.tone.volume);
        put_byte(g, t + 3, e.tone.pan);
        put_byte(g, t + 5, e.tone.fine);
        put_byte(g, t + 6, e.tone.note);
    }
    g.put_word(kSpuBasePointer, kRegisters);
    g.put_word(kSpuKeyOnBits, 0);
    g.put_bytes(kRegisters, std::string(24 * 16, '\0'));
    put_byte(g, kBgmTag, kLoadedTag);
    put_byte(g, kBgmLoading, 0);
}

// The voice tables and what follows them.
std::string voice_tables(const GameMachine& g)
{
    return g.bytes(kSfxVoicePrio, 32) + g.bytes(kSfxVoiceOwner, 64);
}

void clear_tables(GameMachine& g, u8 priority, u16 owner)
{
    for (u32 v = 0; v < 24; ++v) {
        put_byte(g, kSfxVoicePrio + v, priority);
        g.put_half(kSfxVoiceOwner + 2 * v, owner);
    }
    // Past the tables: bytes that must stay.
    g.put_bytes(kSfxVoicePrio + 24, "\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8");
    g.put_bytes(kSfxVoiceOwner + 48, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0");
}

// The voice start's arguments worked out from the definition and the tone.
std::vector<u32> expected_start(const Effect& e, u32 pan_argument)
{
    u32 p = pan_argument & 0xFF;
    if (e.program_byte & 0x80)
        p = e.tone.pan >> 2;
    const i32 v = e.tone.volume;
    return {e.voice(), e.general() ? kGeneralBank : kMusicBank, e.program(), e.tone_number(), e.tone.note, e.tone.fine,
            static_cast<u32>((v * gain(p)) >> 8), static_cast<u32>((v * gain(31 - p)) >> 8)};
}

std::vector<u32> start_arguments(const GameMachine::GuestCall& c)
{
    return {c.a[0], c.a[1], c.a[2], c.a[3], c.stack[0], c.stack[1], c.stack[2], c.stack[3]};
}

struct Start {
    const char* what;
    u32 routine, a0, a1;
    u8 stored;    // the priority stored for the effect's voice
    u16 level;    // its envelope level
    u8 tag, loading;
    bool asks;    // the key status asked
    bool starts;
};

const Start kStarts[] = {
    {"sfx_play 0x10023: effect 0x23 at pan 16", kSfxPlay, 0x10023, 0, 0, 0, kLoadedTag, 0, false, true},
    {"pan 0", kSfxVoiceAlloc, 0x23, 0, 0, 0, kLoadedTag, 0, false, true},
    {"the pan's low byte", kSfxVoiceAlloc, 0x23, 0x105, 0, 0, kLoadedTag, 0, false, true},
    {"pan 31", kSfxVoiceAlloc, 0x23, 31, 0, 0, kLoadedTag, 0, false, true},
    {"equal priority restarts a sounding voice", kSfxVoiceAlloc, 0x23, 16, 5, 0x4000, kLoadedTag, 0, false, true},
    {"a lower priority refused while the voice sounds", kSfxVoiceAlloc, 7, 16, 5, 0x0200, kLoadedTag, 0, true, false},
    {"a lower priority plays once the level is zero", kSfxVoiceAlloc, 7, 16, 5, 0, kLoadedTag, 0, true, true},
    {"a higher priority takes a sounding voice", kSfxVoiceAlloc, 8, 16, 5, 0x7FFF, kLoadedTag, 0, false, true},
    {"id 80: the general bank, the pan from the tone (127: 31)", kSfxVoiceAlloc, 80, 3, 0, 0, kLoadedTag, 0, false, true},
    {"id 81: the music bank's definitions", kSfxVoiceAlloc, 81, 10, 0, 0, kLoadedTag, 0, false, true},
    {"id 300 with the high half set", kSfxVoiceAlloc, 0x7FFF012C, 0, 0, 0, kLoadedTag, 0, false, true},
    {"a music effect of another piece", kSfxVoiceAlloc, 400, 16, 0, 0, kLoadedTag, 0, false, false},
    {"a music effect while its bank loads", kSfxVoiceAlloc, 81, 16, 0, 0, kLoadedTag, 1, false, false},
    {"a music effect before any piece (tag 255)", kSfxVoiceAlloc, 81, 16, 0, 0, 255, 0, false, false},
    {"voice 24 past the tables refused", kSfxVoiceAlloc, 5, 16, 0, 0, kLoadedTag, 0, false, false},
    {"voice 31 past the tables refused", kSfxVoiceAlloc, 6, 16, 0, 0, kLoadedTag, 0, false, false},
};

void run_start(GameMachine& g, const Start& c)
{
    const Effect& e = effect(c.a0);
    clear_tables(g, 0, 0x1111);
    if (e.voice() < 24) {
        put_byte(g, kSfxVoicePrio + e.voice(), c.stored);
        g.put_half(kRegisters + 16 * e.voice() + kSpuVoiceEnvLevel, c.level);
    }
    put_byte(g, kBgmTag, c.tag);
    put_byte(g, kBgmLoading, c.loading);
    g.forget_calls();
    g.record_calls(kVoiceNoteOnOne, 4, 0xFFFFFFFF);
    ASSERT_EQ(g.call(c.routine, {c.a0, c.a1}), End::Returned);
    g.put_half(kRegisters + 16 * (e.voice() & 31) + kSpuVoiceEnvLevel, 0);
}

TEST(SfxVoiceAlloc, EachEffectStartsOnItsVoiceOrIsRefused)
{
    GameMachine g;
    lay(g);
    for (const Start& c : kStarts) {
        SCOPED_TRACE(c.what);
        const Effect& e = effect(c.a0);
        clear_tables(g, 0, 0x1111);
        std::string before = voice_tables(g);
        if (e.voice() < 24)
            before[e.voice()] = static_cast<char>(c.stored);
        run_start(g, c);
        const auto& starts = g.calls_of(kVoiceNoteOnOne);
        const std::vector<biostest::Dispatch> asked = g.m.calls_to(kSpuKeyStatus);
        ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(asked[0].a[0], 1u << e.voice());
        }
        if (!c.starts) {
            EXPECT_TRUE(starts.empty());
            EXPECT_EQ(voice_tables(g), before) << "a refused effect changes neither table";
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        const u32 pan = c.routine == kSfxPlay ? 16 : c.a1;
        EXPECT_EQ(start_arguments(starts[0]), expected_start(e, pan));
        std::string after = before;
        after[e.voice()] = static_cast<char>(e.priority());
        after[32 + 2 * e.voice()] = static_cast<char>(c.a0 & 0xFF);
        after[32 + 2 * e.voice() + 1] = static_cast<char>((c.a0 >> 8) & 0xFF);
        EXPECT_EQ(voice_tables(g), after) << "the priority and owner of the voice alone, set whatever the start returned";
    }
}

// Effects in a row, each on the voice its definition names; the lower priority of voice 18
// refused while 0x23 sounds there, the higher one taking it.
TEST(SfxVoiceAlloc, EffectsInARowKeepTheirVoicesAndPriorities)
{
    GameMachine g;
    lay(g);
    clear_tables(g, 0, 0);
    g.record_calls(kVoiceNoteOnOne, 4);
    for (u32 id : {0x23u, 80u, 81u, 300u})
        ASSERT_EQ(g.call(kSfxPlay, {id}), End::Returned);
    g.put_half(kRegisters + 16 * 18 + kSpuVoiceEnvLevel, 0x100);  // 0x23 still sounds on voice 18
    ASSERT_EQ(g.call(kSfxPlay, {7}), End::Returned);
    ASSERT_EQ(g.call(kSfxPlay, {8}), End::Returned);
    std::vector<u32> voices;
    for (const auto& c : g.calls_of(kVoiceNoteOnOne))
        voices.push_back(c.a[0]);
    EXPECT_EQ(voices, (std::vector<u32>{18, 17, 20, 23, 18}));
    const std::pair<u32, std::pair<u32, u32>> held[] = {{18, {6, 8}}, {17, {5, 80}}, {20, {7, 81}}, {23, {2, 300}}};
    for (const auto& [voice, entry] : held) {
        EXPECT_EQ(byte_at(g, kSfxVoicePrio + voice), entry.first) << voice;
        EXPECT_EQ(g.half(kSfxVoiceOwner + 2 * voice), entry.second) << voice;
    }
}

TEST(SfxVoiceAlloc, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    lay(g);
    const std::vector<u32> unreached = check_resumes(g, {kSfxAllocAfterStatus, kSfxAllocAfterStart}, std::size(kStarts),
                                                     [&](size_t i) {
                                                         run_start(g, kStarts[i]);
                                                         std::string out = voice_tables(g);
                                                         for (const auto& c : g.calls_of(kVoiceNoteOnOne))
                                                             for (u32 w : start_arguments(c))
                                                                 out += std::to_string(w) + ",";
                                                         return out;
                                                     });
    EXPECT_TRUE(unreached.empty());
}

// ---- The stops ----

TEST(SfxStop, KeysOffTheEffectsVoiceOnlyWhileItOwnsIt)
{
    struct Case {
        const char* what;
        u32 id;
        u32 voice;
        u16 owner;
        bool keys_off;
    };
    const Case cases[] = {
        {"0x23 owns voice 18", 0x23, 18, 0x23, true},
        {"the high half of the id ignored", 0x50023, 18, 0x23, true},
        {"voice 18 now plays effect 7", 0x23, 18, 7, false},
        {"a music effect, no tag test", 81, 20, 81, false},
        {"300 owns voice 23 (the voice field's low bits)", 300, 23, 300, true},
    };
    GameMachine g;
    lay(g);
    put_byte(g, kBgmTag, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_tables(g, 9, 0x2222);
        g.put_half(kSfxVoiceOwner + 2 * c.voice, c.owner);
        const std::string before = voice_tables(g);
        g.forget_calls();
        g.record_calls(kSpuKeyWrite);
        ASSERT_EQ(g.call(kSfxStop, {c.id}), End::Returned);
        const auto& writes = g.calls_of(kSpuKeyWrite);
        const bool owned = c.owner == (c.id & 0xFFFF);
        ASSERT_EQ(writes.size(), owned ? 1u : 0u);
        if (owned) {
            EXPECT_EQ(writes[0].a[0], 0u);
            EXPECT_EQ(writes[0].a[1], 1u << c.voice);
        }
        EXPECT_EQ(voice_tables(g), before) << "priority and owner stay";
    }
}

TEST(SfxStop, ThePathOfAnotherOwnerCostsItsBlocks)
{
    GameMachine g;
    lay(g);
    clear_tables(g, 9, 7);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSfxStop, {0x23}), End::Returned);
    // Entry, the general definition, the owner test, the end; three loads.
    EXPECT_EQ(g.cycles(), instructions_of({{kSfxStop, 0x800FCE5C}, {0x800FCE68, 0x800FCE90}, {kSfxStopAfterKeyOff, kSfxVoiceAlloc}}) - 3);
}

TEST(SfxStopAll, KeysOffTheEffectVoicesAndClearsTheirPriorities)
{
    GameMachine g;
    lay(g);
    clear_tables(g, 9, 0x2222);
    std::string expected = voice_tables(g);
    for (u32 v = 16; v < 24; ++v)
        expected[v] = 0;
    g.record_calls(kSpuKeyWrite);
    ASSERT_EQ(g.call(kSfxStopAll), End::Returned);
    ASSERT_EQ(g.calls_of(kSpuKeyWrite).size(), 1u);
    EXPECT_EQ(g.calls_of(kSpuKeyWrite)[0].a[0], 0u);
    EXPECT_EQ(g.calls_of(kSpuKeyWrite)[0].a[1], 0xFF0000u);
    EXPECT_EQ(voice_tables(g), expected) << "voices 0-15 and every owner untouched";
}

// The owners of voices 16-23; the key-off answers busy (-1) twice for voice 16 and with only its
// high half set for voice 21 (no retry).
TEST(SfxStopMusicBank, ReleasesTheVoicesOfEffects80AndUpRetryingWhileBusy)
{
    GameMachine g;
    lay(g);
    clear_tables(g, 7, 0);
    const u16 owners[8] = {80, 79, 81, 0, 0xFFFF, 300, 12, 80};
    for (u32 v = 0; v < 8; ++v)
        g.put_half(kSfxVoiceOwner + 2 * (16 + v), owners[v]);
    std::string expected = voice_tables(g);
    for (u32 v : {16u, 18u, 20u, 21u, 23u})
        expected[v] = 0;
    u32 busy = 2;
    g.record_calls(kVoiceKeyOffOne, 0, 0, [&](CPUState* ctx) {
        if (ctx->gpr[4] == 16 && busy > 0) {
            --busy;
            ctx->gpr[kV0] = 0xFFFFFFFF;
        } else {
            ctx->gpr[kV0] = ctx->gpr[4] == 21 ? 0x10000 : 0;
        }
    });
    ASSERT_EQ(g.call(kSfxStopMusicBank), End::Returned);
    std::vector<u32> voices;
    for (const auto& c : g.calls_of(kVoiceKeyOffOne))
        voices.push_back(c.a[0]);
    EXPECT_EQ(voices, (std::vector<u32>{16, 16, 16, 18, 20, 21, 23}));
    EXPECT_EQ(voice_tables(g), expected) << "the released voices' priorities 0, the owners kept";
}

} // namespace
