// The voice flush: the shadow groups its dirty bits name and the six masks reach the SPU in
// their order (key-off before key-on, a voice pending both ways only keyed off); the
// envelope levels are read back into the entries and a voice is freed only once words 0-14
// of the ring have its bit (the noise voice switching noise off for all); the slides of all
// 24 voices are stepped whatever the voice count; the resumes after its calls; a path's cost.
#include <gtest/gtest.h>

#include <iterator>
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
// A block of RAM standing for the SPU's registers where a case sets the envelope levels.
constexpr u32 kRamRegisters = 0x80170000;

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

u32 shadow(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

u16 shadow_value(u32 v, u32 field)
{
    return static_cast<u16>(0x1000 * (field / 2 + 1) + v);
}

void lay_shadows(GameMachine& g)
{
    for (u32 v = 0; v < kSpuVoices; ++v)
        for (u32 f = 0; f < 12; f += 2)
            g.put_half(shadow(v) + f, shadow_value(v, f));
}

void ring_at(GameMachine& g, u32 index)
{
    g.m.fill(kEnvZeroRing, 4 * kEnvZeroRingWords, 0);
    g.put_word(kEnvZeroRingIndex, index);
}

// The writes the flush owes, worked out here: for each voice its dirty groups (the volume
// pair on 0x01, the pitch on 0x04, the start on 0x08, the envelope pair on 0x10), then the
// six masks in the SPU's order.
std::vector<DeviceWrite> expected_writes(const u8 (&dirty)[24], u16 off_lo, u16 off_hi, u16 on_lo, u16 on_hi,
                                         u16 rev_lo, u16 rev_hi)
{
    std::vector<DeviceWrite> out;
    const auto reg = [&](u32 v, u32 f) { out.push_back({kSpuConsoleBase + 16 * v + f, shadow_value(v, f), 2}); };
    for (u32 v = 0; v < kSpuVoices; ++v) {
        if (dirty[v] & 0x01) {
            reg(v, 0);
            reg(v, 2);
        }
        if (dirty[v] & 0x04)
            reg(v, 4);
        if (dirty[v] & 0x08)
            reg(v, 6);
        if (dirty[v] & 0x10) {
            reg(v, 8);
            reg(v, 10);
        }
    }
    for (const auto& [reg_off, value] : {std::pair<u32, u16>{0x18C, off_lo}, {0x18E, off_hi}, {0x188, on_lo},
                                         {0x18A, on_hi}, {0x198, rev_lo}, {0x19A, rev_hi}})
        out.push_back({kSpuConsoleBase + reg_off, value, 2});
    return out;
}

TEST(VoiceFlush, DirtyGroupsAndMasksReachTheSpuInOrder)
{
    struct Case {
        const char* what;
        u8 dirty[24];
        u16 on_lo, on_hi, off_lo, off_hi, rev_lo, rev_hi;
    };
    const Case cases[] = {
        {"nothing dirty, nothing pending: six zero masks", {}, 0, 0, 0, 0, 0, 0},
        {"0x1D: volumes, start, envelope; not the pitch", {0x1D}, 0, 0, 0, 0, 0, 0},
        {"0x02 or 0x20 alone write nothing", {0, 0x02, 0x20}, 0, 0, 0, 0, 0, 0},
        {"the pitch alone, voice 7; all groups on voice 23",
         {0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F}, 0, 0, 0, 0, 0, 0},
        {"pending both ways: keyed off only", {}, 0x0009, 0x0081, 0x0008, 0x0001, 0, 0},
        {"reverb masks sent as they stand", {0x01}, 0x8000, 0, 0, 0x0080, 0x1234, 0x0056},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        lay_shadows(g);
        for (u32 v = 0; v < kSpuVoices; ++v)
            put_byte(g, kVoiceDirty + v, c.dirty[v]);
        g.put_word(kKeyOnLow, c.on_lo);
        g.put_word(kKeyOnHigh, c.on_hi);
        g.put_word(kKeyOffLow, c.off_lo);
        g.put_word(kKeyOffHigh, c.off_hi);
        g.put_word(kReverbOnLow, c.rev_lo);
        g.put_word(kReverbOnHigh, c.rev_hi);
        put_byte(g, kEnvScanOff, 1);
        ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
        EXPECT_EQ(g.device_writes(),
                  expected_writes(c.dirty, c.off_lo, c.off_hi, static_cast<u16>(c.on_lo & ~c.off_lo),
                                  static_cast<u16>(c.on_hi & ~c.off_hi), c.rev_lo, c.rev_hi));
        for (u32 v = 0; v < kSpuVoices; ++v)
            EXPECT_EQ(byte_at(g, kVoiceDirty + v), 0) << "dirty byte " << v;
        for (u32 w : {kKeyOnLow, kKeyOnHigh, kKeyOffLow, kKeyOffHigh})
            EXPECT_EQ(g.half(w), 0) << std::hex << w;
        EXPECT_EQ(g.half(kReverbOnLow), c.rev_lo);
        EXPECT_EQ(g.half(kReverbOnHigh), c.rev_hi);
        EXPECT_EQ(g.r[kV0], kSpuConsoleBase) << "v0 the register block";
    }
}

// Envelope levels read back into the entries, the ring advanced (its new word cleared, then
// holding the silent voices), and a silent voice freed at the fifteenth flush from a clean
// ring, not before; the noise voice's freeing switches noise off for all 24 voices, once
// per noise voice; a sounding voice keeps its state.
TEST(VoiceFlush, EnvelopeEndScanFreesAfterFifteenSilentFlushes)
{
    GameMachine g;
    sound::lay_voices(g, 8);
    g.put_word(kSpuVoiceBase, kRamRegisters);
    g.m.fill(kRamRegisters, 0x200, 0);
    g.record_calls(kNoiseEnableUpdate);
    ring_at(g, 15);
    const u8 states[8] = {1, 0, 1, 2, 2, 1, 0, 1};
    const u16 levels[8] = {0x100, 0, 0, 0, 0, 0x7FFF, 0, 0};
    for (u32 v = 0; v < 8; ++v) {
        put_byte(g, entry(v) + kVeState, states[v]);
        g.put_half(kRamRegisters + 16 * v + kSpuVoiceEnvLevel, levels[v]);
        g.put_half(entry(v) + kVeEnvLevel, 0x7FFF);
    }
    // Voice 7 reads silent too but its bit is missing from word 3 (a note set up on it then).
    u32 silent = 0;
    for (u32 v = 0; v < 8; ++v)
        if (levels[v] == 0)
            silent |= 1u << v;
    for (u32 flush = 1; flush <= 16; ++flush) {
        SCOPED_TRACE(testing::Message() << "flush " << flush);
        ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
        const u32 index = (flush - 1) & 15;
        EXPECT_EQ(g.word(kEnvZeroRingIndex), index);
        EXPECT_EQ(g.word(kEnvZeroRing + 4 * index), silent);
        if (flush == 4)
            g.put_word(kEnvZeroRing + 12, g.word(kEnvZeroRing + 12) & ~0x80u);
        for (u32 v = 0; v < 8; ++v)
            EXPECT_EQ(g.half(entry(v) + kVeEnvLevel), levels[v]) << "voice " << v;
        const bool freed = flush >= 15;
        EXPECT_EQ(byte_at(g, entry(2) + kVeState), freed ? 0 : 1);
        EXPECT_EQ(byte_at(g, entry(3) + kVeState), freed ? 0 : 2);
        EXPECT_EQ(byte_at(g, entry(4) + kVeState), freed ? 0 : 2);
        EXPECT_EQ(byte_at(g, entry(7) + kVeState), 1) << "its bit missing from word 3";
        EXPECT_EQ(byte_at(g, entry(0) + kVeState), 1);
        EXPECT_EQ(byte_at(g, entry(5) + kVeState), 1);
        EXPECT_EQ(g.calls_of(kNoiseEnableUpdate).size(), freed ? 2u : 0u);
    }
    for (const auto& call : g.calls_of(kNoiseEnableUpdate)) {
        EXPECT_EQ(call.a[0], 0u);
        EXPECT_EQ(call.a[1], kAllVoicesMask);
    }
}

// The scan's switch and the voice count's reach: with the scan off no state is cleared; with
// no voices managed no level is read, yet the ring advances with a cleared word.
TEST(VoiceFlush, ScanOffAndNoVoices)
{
    struct Case {
        const char* what;
        u8 scan_off, count;
        u8 state_after;
        u16 level_after;
        u32 ring_word;
    };
    const Case cases[] = {
        {"scan on", 0, 24, 0, 0, 1},
        {"scan off (any non-zero byte)", 0x80, 24, 1, 0, 1},
        {"no voices", 0, 0, 1, 0x7FFF, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        put_byte(g, kVoiceCount, c.count);
        g.put_word(kSpuVoiceBase, kRamRegisters);
        g.m.fill(kRamRegisters, 0x200, 0);
        ring_at(g, 3);
        for (u32 w = 0; w < kEnvZeroRingWords; ++w)
            g.put_word(kEnvZeroRing + 4 * w, 0xFFFFFFFF);
        put_byte(g, entry(0) + kVeState, 1);
        g.put_half(entry(0) + kVeEnvLevel, 0x7FFF);
        put_byte(g, kEnvScanOff, c.scan_off);
        ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
        EXPECT_EQ(byte_at(g, entry(0) + kVeState), c.state_after);
        EXPECT_EQ(g.half(entry(0) + kVeEnvLevel), c.level_after);
        EXPECT_EQ(g.word(kEnvZeroRingIndex), 4u);
        EXPECT_EQ(g.word(kEnvZeroRing + 16) & 1, c.ring_word);
        EXPECT_EQ(g.word(kEnvZeroRing + 16) >> 24, 0u) << "only voices below the count";
    }
}

// The slides of all 24 voices, volume before pan for each, whatever the voice count; the pan
// slide's flag is read after the volume step.
TEST(VoiceFlush, StepsTheSlidesOfAllVoices)
{
    GameMachine g;
    sound::lay_voices(g, 4);
    put_byte(g, kEnvScanOff, 1);
    const u32 vol[] = {0, 5, 23}, pan[] = {5, 17};
    for (u32 v : vol)
        g.put_half(entry(v) + kVeVolSlideOn, 0x8000);
    for (u32 v : pan)
        g.put_half(entry(v) + kVePanSlideOn, 1);
    std::vector<std::pair<u32, u32>> order;
    g.record_calls(kVoiceVolSlideTick, 0, 0, [&](CPUState* ctx) {
        order.push_back({kVoiceVolSlideTick, ctx->gpr[4]});
        // The step of voice 0 starts voice 0's pan slide: seen in the same flush.
        if (ctx->gpr[4] == 0)
            g.put_half(entry(0) + kVePanSlideOn, 1);
    });
    g.record_calls(kVoicePanSlideTick, 0, 0, [&](CPUState* ctx) { order.push_back({kVoicePanSlideTick, ctx->gpr[4]}); });
    ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
    const std::vector<std::pair<u32, u32>> expected = {{kVoiceVolSlideTick, 0}, {kVoicePanSlideTick, 0},
                                                       {kVoiceVolSlideTick, 5}, {kVoicePanSlideTick, 5},
                                                       {kVoicePanSlideTick, 17}, {kVoiceVolSlideTick, 23}};
    EXPECT_EQ(order, expected);
}

// Interrupted after its calls (the noise switch-off, the slide steps) and resumed there, the
// flush leaves what it leaves without the interrupt.
TEST(VoiceFlush, ResumedAfterItsCalls)
{
    GameMachine g;
    g.record_calls(kNoiseEnableUpdate);
    g.record_calls(kVoiceVolSlideTick);
    g.record_calls(kVoicePanSlideTick);
    const auto run = [&](size_t) {
        sound::lay_voices(g, 24);
        lay_shadows(g);
        g.put_word(kSpuVoiceBase, kRamRegisters);
        g.m.fill(kRamRegisters, 0x200, 0);
        ring_at(g, 15);
        for (u32 w = 0; w < kEnvZeroRingWords; ++w)
            g.put_word(kEnvZeroRing + 4 * w, 0x0000000C);
        put_byte(g, entry(3) + kVeState, 2);
        put_byte(g, entry(2) + kVeState, 1);
        g.put_half(entry(6) + kVeVolSlideOn, 1);
        g.put_half(entry(6) + kVePanSlideOn, 1);
        put_byte(g, kVoiceDirty + 9, 0x3F);
        g.put_word(kKeyOnLow, 0x0300);
        const End end = g.call(kVoiceFlush);
        return std::to_string(static_cast<int>(end)) + g.bytes(kVoiceRegShadow, 0x800F0C70 + 64 - kVoiceRegShadow) +
               g.bytes(kRamRegisters, 0x1A0) + g.bytes(kKeyOnLow, 16);
    };
    EXPECT_EQ(check_resumes(g, {0x800CB624, 0x800CB690, 0x800CB6B4}, 1, run), std::vector<u32>{});
}

// The quiet path (no voices, scan off, nothing dirty, no slide) costs its blocks: the entry,
// the two loop exits, the clean-up, 24 passes of the slide and shadow loops and the mask
// write, less their loads.
TEST(VoiceFlush, AQuietFlushCostsItsBlocks)
{
    GameMachine g;
    sound::lay_voices(g, 0);
    put_byte(g, kEnvScanOff, 1);
    g.put_word(kSpuVoiceBase, kRamRegisters);
    g.time_loads(false);
    const u64 slide_pass = instructions_of({{0x800CB66C, 0x800CB688}, {0x800CB690, 0x800CB6AC}, {0x800CB6B4, 0x800CB6C4}});
    const u64 shadow_pass = instructions_of({{0x800CB6C8, 0x800CB6DC},
                                             {0x800CB6F8, 0x800CB704},
                                             {0x800CB718, 0x800CB724},
                                             {0x800CB738, 0x800CB744},
                                             {0x800CB760, 0x800CB774}});
    const u64 instructions = instructions_of({{kVoiceFlush, 0x800CB4FC}, {0x800CB548, 0x800CB554}, {0x800CB640, 0x800CB66C},
                                              {0x800CB6C4, 0x800CB6C8}, {0x800CB774, kVoiceNoteOn}}) +
                             24 * (slide_pass + shadow_pass);
    // Loads: the ring index and the register block, the voice count, the scan byte, the four
    // masks of the clean-up, 2 a slide pass, 4 a shadow pass, six masks, the block and six
    // saved registers at the end.
    const u64 loads = 2 + 1 + 1 + 4 + 24 * (2 + 4) + 6 + 1 + 6;
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kVoiceFlush), End::Returned);
    EXPECT_EQ(g.cycles(), instructions - loads);
}

} // namespace
