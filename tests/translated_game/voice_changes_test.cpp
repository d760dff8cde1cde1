// The entry points on one named voice: the key-off under `sound_busy` and the reset of every
// managed voice; the bend of a voice of no track; the pitch and envelope changes of a voice
// still playing the named bank, program and note; the volume readers (raw and scaled back to
// 0-127) and writers; the ramp starters' narrowing and refusals.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
// The guest's -1 as it reads in the unsigned v0.
constexpr u32 kRefused = 0xFFFFFFFF;
// Plain RAM that Volumes uses in place of the SPU's voice registers, so a test can choose what the
// volume readers find there.
constexpr u32 kRamRegisters = 0x80170000;
// Where the volume readers put their two halfwords, left at kOut and right at kOut + 2.
constexpr u32 kOut = 0x80171000;

// No range check: the tests lay 24 entries, so a caller must keep v below 24.
u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

u32 shadow(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

// The 24 voices' pending key-ons and key-offs, one bit a voice: voices 0-15 in the low halves,
// 16-23 in bits 0-7 of the high ones. Voice 20 is bit 4 of a high half, 0x0010.
struct Masks {
    u16 on_lo, on_hi, off_lo, off_hi;
    bool operator==(const Masks&) const = default;
};

// Stores whole words, so the upper half of each mask word becomes zero; masks() reads back only
// the low halves.
void put_masks(GameMachine& g, const Masks& m)
{
    g.put_word(kKeyOnLow, m.on_lo);
    g.put_word(kKeyOnHigh, m.on_hi);
    g.put_word(kKeyOffLow, m.off_lo);
    g.put_word(kKeyOffHigh, m.off_hi);
}

Masks masks(const GameMachine& g)
{
    return {g.half(kKeyOnLow), g.half(kKeyOnHigh), g.half(kKeyOffLow), g.half(kKeyOffHigh)};
}

TEST(VoiceChanges, KeyOff)
{
    // `busy` and `busy_after` are the lock word before and after the call; `released` tells
    // whether the entry's state, pitch and sample must be cleared.
    struct Case {
        const char* what;
        u32 busy, voice;
        Masks before, after;
        u32 result, busy_after;
        bool released;
    };
    // The key-on mask loses every bit set in the key-off mask, not just the named voice's. For
    // voice 20, key-off 0x0001 becomes 0x0011, and key-on 0x0011 then drops to 0, voice 16's bit
    // included. Voice 0x10017 narrows to 23, bit 7 of the high half.
    const Case cases[] = {
        {"voice 3", 0, 3, {0x0009, 0, 0, 0}, {0x0001, 0, 0x0008, 0}, 0, 0, true},
        {"voice 20", 0, 20, {0, 0x0011, 0, 0x0001}, {0, 0, 0, 0x0011}, 0, 0, true},
        {"voice 23 accepted", 0, 0x10017, {0, 0x0080, 0, 0}, {0, 0, 0, 0x0080}, 0, 0, true},
        {"voice 24 refused, the busy word released", 0, 24, {1, 1, 0, 0}, {1, 1, 0, 0}, kRefused, 0, false},
        {"busy: refused, nothing changed", 1, 3, {0x0008, 0, 0, 0}, {0x0008, 0, 0, 0}, kRefused, 1, false},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        const u32 v = c.voice & 0xFFFF;
        // Voice 24 has no entry, so nothing is laid or checked for it; its case rests on the
        // result, the lock and the masks.
        if (v < 24) {
            // Nonzero values, so that a cleared field can be told from one left alone.
            put_byte(g, entry(v) + kVeState, 1);
            g.put_half(entry(v) + kVePitch, 0x1000);
            g.put_half(entry(v) + kVeSample, 7);
            g.put_half(entry(v) + kVeOwner, 0x0102);
        }
        put_masks(g, c.before);
        g.put_word(kSoundLock, c.busy);
        ASSERT_EQ(g.call(kVoiceKeyOffOne, {c.voice}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kSoundLock), c.busy_after);
        EXPECT_EQ(masks(g), c.after);
        if (v < 24) {
            EXPECT_EQ(byte_at(g, entry(v) + kVeState), c.released ? 0 : 1);
            EXPECT_EQ(g.half(entry(v) + kVePitch), c.released ? 0 : 0x1000);
            EXPECT_EQ(g.half(entry(v) + kVeSample), c.released ? 0 : 7);
            EXPECT_EQ(g.half(entry(v) + kVeOwner), 0x0102) << "the owner kept";
        }
    }
}

// A key-on queued and then keyed off before the flush is only keyed off.
TEST(VoiceChanges, KeyOffAfterAQueuedKeyOn)
{
    GameMachine g;
    sound::lay_voices(g, 24);
    // Bit 5 stands for a key-on of voice 5 still waiting for the flush.
    put_masks(g, {0x0020, 0, 0, 0});
    ASSERT_EQ(g.call(kVoiceKeyOffOne, {5}), End::Returned);
    ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
    const std::vector<DeviceWrite> writes = g.device_writes();
    // Without six writes the iterator below would start before the vector's beginning.
    ASSERT_GE(writes.size(), 6u);
    const std::vector<DeviceWrite> tail(writes.end() - 6, writes.end());
    // The flush ends with its mask writes, key-offs ahead of key-ons: voice 5's bit comes out in
    // the key-off register and the key-on register gets 0.
    EXPECT_EQ(tail[0], (DeviceWrite{kSpuConsoleBase + kSpuKeyOffLow, 0x0020, 2}));
    EXPECT_EQ(tail[2], (DeviceWrite{kSpuConsoleBase + kSpuKeyOnLow, 0, 2}));
}

// Run with the full count, a partial one and none, to show that the reset stops at the managed
// count and leaves later voices as they were.
TEST(VoiceChanges, ResetAll)
{
    for (u32 count : {24u, 5u, 0u}) {
        SCOPED_TRACE(testing::Message() << count << " voices");
        GameMachine g;
        // The pattern covers all 24 entries whatever the count, so 0x5A5A marks both the entries
        // past the count and the fields the reset skips.
        g.m.fill(kVoiceTable, kVoiceEntryBytes * 24, 0x5A);
        put_byte(g, kVoiceCount, static_cast<u8>(count));
        put_masks(g, {0xFFFF, 0x00FF, 0, 0});
        g.m.fill(kVoiceDirty, 24, 0x3F);
        // The lock is taken beforehand: unlike the one-voice key-off, the reset goes ahead and
        // leaves the word at 1.
        g.put_word(kSoundLock, 1);
        ASSERT_EQ(g.call(kVoiceResetAll), End::Returned);
        // The reset writes the SPU registers itself instead of going through shadow and flush. The
        // vectors are compared whole, so the order of the six writes and of the voices counts too.
        std::vector<DeviceWrite> expected;
        for (u32 v = 0; v < count; ++v)
            for (const auto& [reg, value] : {std::pair<u32, u32>{6, 0x0200}, {4, 0x1000}, {8, 0x80FF}, {0, 0}, {2, 0}, {10, 0x4000}})
                expected.push_back({kSpuConsoleBase + 16 * v + reg, value, 2});
        EXPECT_EQ(g.device_writes(), expected);
        // For 5 voices bits is 0x1F: key-on low goes from 0xFFFF to 0xFFE0, key-off low becomes
        // 0x1F and both high halves stay. For 24 both key-on halves end at 0.
        const u32 bits = count >= 24 ? 0xFFFFFF : (1u << count) - 1;
        EXPECT_EQ(masks(g), (Masks{static_cast<u16>(0xFFFF & ~bits), static_cast<u16>(0xFF & ~(bits >> 16)),
                                   static_cast<u16>(bits), static_cast<u16>(bits >> 16)}));
        for (u32 v = 0; v < 24; ++v) {
            SCOPED_TRACE(testing::Message() << "voice " << v);
            const u32 e = entry(v);
            if (v >= count) {
                EXPECT_EQ(g.half(e + kVeOwner), 0x5A5A);
                continue;
            }
            EXPECT_EQ(g.half(e + kVeSample), 0);
            // 24 even when only 5 voices are managed: the age does not follow the count.
            EXPECT_EQ(g.half(e + kVeAge), 24);
            EXPECT_EQ(g.half(e + kVePitch), 0);
            EXPECT_EQ(g.half(e + kVeEnvLevel), 0);
            EXPECT_EQ(g.half(e + kVeOwner), 255) << "255, not the engine reset's -1";
            EXPECT_EQ(g.half(e + kVeToneBlock), 0);
            EXPECT_EQ(g.half(e + kVeProgram), 0);
            EXPECT_EQ(g.half(e + kVeTone), 255);
            EXPECT_EQ(byte_at(g, e + kVeState), 0);
            // The note is not among the fields reset, so the fill pattern survives.
            EXPECT_EQ(g.half(e + kVeNote), 0x5A5A);
        }
        EXPECT_EQ(g.bytes(kVoiceDirty, 24), std::string(24, '\x3F')) << "the dirty bytes untouched";
        EXPECT_EQ(g.word(kSoundLock), 1u);
    }
}

// The reset in guest cycles, loads untimed: the count's load and test; a pass a voice (its
// entry's values, the register block's base, six register stores, the voice number stored and
// read back, the key-off bookkeeping's four mask loads, the step and the count read again:
// seven loads); the end.
TEST(VoiceChanges, ResetAllCostsAPassAVoice)
{
    GameMachine g;
    g.time_loads(false);
    // Seven cycles come off a pass for its seven loads, just as one comes off the opening stretch
    // below for the count's load.
    const u64 pass = instructions_of({{0x800CDB70, 0x800CDC4C}}) - 7;
    for (u32 count : {0u, 1u, 5u, 24u}) {
        SCOPED_TRACE(count);
        put_byte(g, kVoiceCount, static_cast<u8>(count));
        // The first call brings the routine's code into the cache; the cycles compared are those
        // of the second.
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kVoiceResetAll), End::Returned);
        EXPECT_EQ(g.cycles(), instructions_of({{kVoiceResetAll, 0x800CDB70}}) - 1 + count * pass +
                                  instructions_of({{0x800CDC4C, kVoiceResetAll + 4 * 119}}));
        // Counts the last call's writes only, although the routine ran twice.
        EXPECT_EQ(g.device_writes().size(), 6 * count);
    }
}

// The bend of a voice of no track: the selection narrowed, the owner 33, the bend by match
// on the voice with owner 33 and the bend value's low half; 0 when it bent, -1 when not.
TEST(VoiceChanges, BendOfANoteOfNoTrack)
{
    // Only the low half of the match's result decides: 0x10000 has a low half of 0 and is refused
    // just as 0 is.
    for (const auto& [bent, result] : {std::pair<u32, u32>{1, 0}, {0x10000, kRefused}, {0, kRefused}}) {
        GameMachine g;
        // The bank selection reports failure here, yet the bend still goes on and can return 0, so
        // its result is not looked at.
        g.record_calls(kBankProgSelect, 0, kRefused);
        g.record_calls(kVoiceMatchBend, 1, bent);
        // Voice 7, bank 3, program 5 and bend 0x50 once narrowed; the fourth argument, 0x99, shows
        // up in none of the values checked.
        ASSERT_EQ(g.call(kVoiceBendDirect, {0x10007, 0x20003, 0x30005, 0x99}, {0x10050}), End::Returned);
        EXPECT_EQ(g.r[kV0], result);
        ASSERT_EQ(g.calls_of(kBankProgSelect).size(), 1u);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[0], 3u);
        EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[1], 5u);
        EXPECT_EQ(g.half(kNpOwner), kNoTrackOwner);
        ASSERT_EQ(g.calls_of(kVoiceMatchBend).size(), 1u);
        const auto& call = g.calls_of(kVoiceMatchBend)[0];
        EXPECT_EQ(call.a[0], 7u);
        EXPECT_EQ(call.a[1], kNoTrackOwner);
        // Bank and program are compared by their low halves only, leaving open what the upper
        // halves hold.
        EXPECT_EQ(call.a[2] & 0xFFFF, 3u);
        EXPECT_EQ(call.a[3] & 0xFFFF, 5u);
        EXPECT_EQ(call.stack[0], 0x50u);
    }
}

// The pitch and envelope changes of a voice still playing bank 3, program 5, note 60.
TEST(VoiceChanges, PitchAndEnvelope)
{
    struct Case {
        const char* what;
        u32 voice, bank, program, note;
        bool changed;
    };
    // One entry, voice 9, is laid for all cases. A call must match its bank, program and note,
    // each after narrowing: 0x3003C is note 60.
    const Case cases[] = {
        {"the same note", 9, 3, 5, 60, true},
        {"16-bit arguments", 0x10009, 0x10003, 0x20005, 0x3003C, true},
        {"another note", 9, 3, 5, 61, false},
        {"another program", 9, 3, 4, 60, false},
        {"another bank", 9, 2, 5, 60, false},
        {"voice 24", 24, 3, 5, 60, false},
    };
    GameMachine g;
    g.record_calls(kBankProgSelect);
    g.record_calls(kNotePitchFine, 0, 0x4321);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also puts voice 9's shadow and dirty byte back to 0, which the refused cases expect
        // after an accepted one has written them.
        sound::lay_voices(g, 24);
        g.put_half(entry(9) + kVeBank, 3);
        g.put_half(entry(9) + kVeProgram, 5);
        g.put_half(entry(9) + kVeNote, 60);
        // Only the low byte, 6, is to reach kNpTone.
        g.put_half(entry(9) + kVeTone, 0x0106);
        g.put_half(entry(9) + kVeOwner, 0x0102);
        g.put_half(entry(9) + kVePitch, 0x1111);
        g.forget_calls();
        // The stack arguments are 0xEE, which no check looks for, then the new note 0x48 and the
        // new fine tune 0x10 under junk upper halves.
        ASSERT_EQ(g.call(kVoiceChangePitch, {c.voice, c.bank, c.program, c.note}, {0xEE, 0x10048, 0x20010}),
                  End::Returned);
        EXPECT_EQ(g.r[kV0], c.changed ? 0 : kRefused);
        EXPECT_EQ(g.half(shadow(9) + kShPitch), c.changed ? 0x4321 : 0);
        EXPECT_EQ(g.calls_of(kNotePitchFine).size(), c.changed ? 1u : 0u);
        if (c.changed) {
            EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[0], 3u) << "the voice's own bank";
            EXPECT_EQ(g.calls_of(kBankProgSelect)[0].a[1], 5u);
            EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[0], 0x48u) << "the new note";
            EXPECT_EQ(g.calls_of(kNotePitchFine)[0].a[1], 0x10u) << "the new fine tune";
            // The no-track owner, not the 0x0102 in the voice's entry.
            EXPECT_EQ(g.half(kNpOwner), kNoTrackOwner);
            EXPECT_EQ(g.half(kNpVoice), 9);
            EXPECT_EQ(byte_at(g, kNpTone), 6);
            // The new pitch goes to the shadow alone; the entry keeps its own.
            EXPECT_EQ(g.half(entry(9) + kVePitch), 0x1111);
        }
        EXPECT_EQ(byte_at(g, kVoiceDirty + 9), c.changed ? kDirtyPitch : 0);

        // Cleared so that the envelope's bit is seen alone. The envelope call names the old note
        // and is still accepted, so the pitch change left the entry's note at 60.
        put_byte(g, kVoiceDirty + 9, 0);
        ASSERT_EQ(g.call(kVoiceChangeEnvelope, {c.voice, c.bank, c.program, c.note}, {0x18123, 0x4567}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.changed ? 0 : kRefused);
        EXPECT_EQ(g.half(shadow(9) + kShEnv1), c.changed ? 0x8123 : 0);
        EXPECT_EQ(g.half(shadow(9) + kShEnv2), c.changed ? 0x4567 : 0);
        EXPECT_EQ(byte_at(g, kVoiceDirty + 9), c.changed ? kDirtyEnvelope : 0);
    }
}

// Readers take the volumes from the voice registers, while writers store in the shadow and mark
// the voice dirty; a scaled volume is the raw one divided or multiplied by 129.
TEST(VoiceChanges, Volumes)
{
    GameMachine g;
    sound::lay_voices(g, 24);
    // Points the guest's register base at RAM, so the readers see the values put there below.
    g.put_word(kSpuVoiceBase, kRamRegisters);
    struct Read {
        const char* what;
        u16 left, right;
        u16 raw_left, raw_right, scaled_left, scaled_right;
    };
    // The halfword is divided as a signed number, rounding toward zero: 16383 / 129 = 127, 16511 /
    // 129 = 127, -32768 / 129 = -254 and -1 / 129 = 0.
    const Read reads[] = {
        {"0x3FFF reads as 127", 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 127, 127},
        {"128 x 129 - 1 reads as 127, 129 as 1", 0x407F, 129, 0x407F, 129, 127, 1},
        {"0x8000 and above: negative quotients", 0x8000, 0xFFFF, 0x8000, 0xFFFF, static_cast<u16>(-254), 0},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.what);
        g.put_half(kRamRegisters + 16 * 4 + kSpuVoiceVolLeft, c.left);
        g.put_half(kRamRegisters + 16 * 4 + kSpuVoiceVolRight, c.right);
        ASSERT_EQ(g.call(kVoiceVolumeRawGet, {4, kOut, kOut + 2}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.half(kOut), c.raw_left);
        EXPECT_EQ(g.half(kOut + 2), c.raw_right);
        ASSERT_EQ(g.call(kVoiceVolumeGet, {4, kOut, kOut + 2}), End::Returned);
        EXPECT_EQ(g.half(kOut), c.scaled_left);
        EXPECT_EQ(g.half(kOut + 2), c.scaled_right);
    }
    struct Write {
        const char* what;
        u32 routine, left, right;
        u16 shadow_left, shadow_right;
    };
    // The low half is taken as signed, multiplied by 129 and cut to 16 bits: 0xFFFF is -1 and
    // gives -129, or 0xFF7F; 0x10200 narrows to 512, and 512 x 129 = 66048 is stored as 0x0200.
    const Write writes[] = {
        {"raw", kVoiceVolumeRawSet, 0x11234, 0x3FFF, 0x1234, 0x3FFF},
        {"127, 127: 0x3FFF both", kVoiceVolumeSet, 127, 127, 0x3FFF, 0x3FFF},
        {"scaled: 16-bit products of the signed halves", kVoiceVolumeSet, 0xFFFF, 0x10200, static_cast<u16>(-129),
         static_cast<u16>(0x200 * 129)},
    };
    for (const Write& c : writes) {
        SCOPED_TRACE(c.what);
        // A bit already pending must survive: the two volume bits are added to 0x04, making 0x07.
        put_byte(g, kVoiceDirty + 4, 0x04);
        ASSERT_EQ(g.call(c.routine, {4, c.left, c.right}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.half(shadow(4) + kShVolLeft), c.shadow_left);
        EXPECT_EQ(g.half(shadow(4) + kShVolRight), c.shadow_right);
        EXPECT_EQ(byte_at(g, kVoiceDirty + 4), 0x07);
    }
    // Every reader and writer refuses voice 24 and writes nothing.
    for (u32 routine : {kVoiceVolumeRawGet, kVoiceVolumeGet, kVoiceVolumeRawSet, kVoiceVolumeSet}) {
        // A marker for the readers, which get kOut as a pointer; the writers take the same numbers
        // as volumes.
        g.put_word(kOut, 0xDDDDDDDD);
        ASSERT_EQ(g.call(routine, {24, kOut, kOut + 2}), End::Returned);
        EXPECT_EQ(g.r[kV0], kRefused) << std::hex << routine;
        EXPECT_EQ(g.word(kOut), 0xDDDDDDDDu);
    }
}

// Both starters hand on to their slide set-up, recorded here so that the narrowed arguments can be
// seen.
TEST(VoiceChanges, Ramps)
{
    for (const auto& [routine, set_up] : {std::pair<u32, u32>{kVoiceAutoVolume, kVoiceVolSlideSet}, {kVoiceAutoPan, kVoicePanSlideSet}}) {
        GameMachine g;
        g.record_calls(set_up);
        ASSERT_EQ(g.call(routine, {0x10005, 0x1FFFF, 0x8000, 0x7FFF}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        ASSERT_EQ(g.calls_of(set_up).size(), 1u);
        const auto& call = g.calls_of(set_up)[0];
        // The voice is narrowed without sign, the other three with it: 0x1FFFF becomes -1, 0x8000
        // becomes 0xFFFF8000 and 0x7FFF stays.
        EXPECT_EQ(call.a[0], 5u);
        EXPECT_EQ(call.a[1], 0xFFFFFFFFu);
        EXPECT_EQ(call.a[2], 0xFFFF8000u);
        EXPECT_EQ(call.a[3], 0x7FFFu);
        ASSERT_EQ(g.call(routine, {24, 1, 2, 3}), End::Returned);
        EXPECT_EQ(g.r[kV0], kRefused);
        // Still the one call recorded before the refusal.
        EXPECT_EQ(g.calls_of(set_up).size(), 1u) << "no call for voice 24";
    }
}

// Interrupted at the returns from their calls, the bend, the pitch change and the ramps leave
// what they leave without.
TEST(VoiceChanges, ResumedAfterTheirCalls)
{
    GameMachine g;
    g.record_calls(kBankProgSelect);
    g.record_calls(kVoiceMatchBend, 1, 1);
    g.record_calls(kVoiceVolSlideSet);
    g.record_calls(kVoicePanSlideSet);
    // Runs routine i from freshly laid voices, so that an interrupted run and a plain one start
    // alike and their strings can be compared.
    const auto run = [&](size_t i) {
        sound::lay_voices(g, 24);
        g.put_half(entry(9) + kVeBank, 3);
        g.put_half(entry(9) + kVeProgram, 5);
        g.put_half(entry(9) + kVeNote, 60);
        const u32 routine = std::array<u32, 4>{kVoiceBendDirect, kVoiceChangePitch, kVoiceAutoVolume, kVoiceAutoPan}[i];
        // One argument list suits all four: voice 9, bank 3, program 5 and note 60, with 70 as the
        // bend, or 72 and 8 as the new note and fine tune. The ramps take 3, 5 and 60 as their
        // values.
        const End end = g.call(routine, {9, 3, 5, 60}, {70, 72, 8});
        // End state, v0 and the bytes from the register shadow on are joined in one string, so a
        // difference in any of them shows.
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) + g.bytes(kVoiceRegShadow, 16 * 24 + 24);
    };
    // The list holds the return addresses at which a run is interrupted; an empty result is the
    // pass.
    EXPECT_EQ(check_resumes(g, {0x800CD664, 0x800CD68C, 0x800CD740, 0x800CD768, 0x800CDAF4, 0x800CDB48}, 4, run),
              std::vector<u32>{});
}

} // namespace
