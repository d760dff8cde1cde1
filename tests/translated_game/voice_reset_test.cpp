// The voice-engine reset on its real callees (the transfer lock, the block table's start,
// the flush): the managed voices' entries and SPU registers, the tables it clears for all
// 24 voices, the globals it sets, and the flush at its end keying off voices 16 to the count
// less one (the high key-off mask is not cleared before it); the voice count's narrowing;
// resumes after its calls.
#include <gtest/gtest.h>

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

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

// Everything the reset touches or must leave, filled with a mark first.
void lay_marks(GameMachine& g, u16 key_off_high)
{
    sound::lay_spu_layer(g);
    g.put_word(kSpuTransferDone, 0);
    g.m.fill(kVoiceRegShadow, kSpuVoiceBytes * kSpuVoices, 0xA5);
    g.m.fill(kVoiceDirty, kSpuVoices, 0xA5);
    g.m.fill(kVoiceTable, kVoiceEntryBytes * kSpuVoices, 0xA5);
    // No slide runs (the final flush steps the slides of all 24 voices).
    for (u32 v = 0; v < kSpuVoices; ++v) {
        g.put_half(entry(v) + kVeVolSlideOn, 0);
        g.put_half(entry(v) + kVePanSlideOn, 0);
    }
    g.m.fill(kBankState, kBankSlots, kBankReady);
    g.put_half(kBankOpenCount, 5);
    g.put_half(kVoiceResetHalf, 0x5555);
    g.put_half(kVoiceEnvelopeOffset, 2);
    for (u32 w : {kKeyOnLow, kKeyOnHigh, kKeyOffLow, kReverbOnLow, kReverbOnHigh})
        g.put_word(w, 0xFFFF);
    g.put_word(kKeyOffHigh, key_off_high);
    g.put_word(kReverbAttr + kRaMask, 0x1F);
    g.put_word(kReverbAttr + kRaType, 3);
    g.put_half(kReverbAttr + kRaDepthLeft, 1);
    g.put_half(kReverbAttr + kRaDepthRight, 2);
    put_byte(g, kEnvScanOff, 1);
    g.put_half(kSoundMonoFlag, 1);
    g.put_half(kProgSlotCount, 64);
    g.m.fill(kEnvZeroRing, 4 * kEnvZeroRingWords, 0);
    g.put_word(kEnvZeroRingIndex, 0);
}

TEST(VoiceReset, ManagedVoicesTablesAndTheFinalFlush)
{
    struct Case {
        const char* what;
        u32 n, count;
        u16 key_off_high_before;
    };
    const Case cases[] = {
        {"24 voices", 24, 24, 0},
        {"30 gives 24", 30, 24, 0},
        {"0x110 gives 16: voices 16-23 untouched, no key-off of theirs", 0x110, 16, 0},
        {"no voices: the flush writes only what was pending", 0, 0, 0x0030},
        {"20 voices with a key-off pending for voice 23", 20, 20, 0x0080},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_marks(g, c.key_off_high_before);
        ASSERT_EQ(g.call(kVoiceReset, {c.n}), End::Returned);

        std::vector<DeviceWrite> expected;
        for (u32 v = 0; v < c.count; ++v)
            for (const auto& [reg, value] : {std::pair<u32, u32>{6, 0x0200}, {4, 0x1000}, {8, 0x80FF}, {0, 0}, {2, 0}, {10, 0x4000}})
                expected.push_back({kSpuConsoleBase + 16 * v + reg, value, 2});
        u32 high = c.key_off_high_before;
        for (u32 v = 16; v < c.count; ++v)
            high |= 1u << (v - 16);
        for (const auto& [reg, value] : {std::pair<u32, u32>{0x18C, 0}, {0x18E, high}, {0x188, 0}, {0x18A, 0}, {0x198, 0}, {0x19A, 0}})
            expected.push_back({kSpuConsoleBase + reg, value, 2});
        EXPECT_EQ(g.device_writes(), expected);

        for (u32 v = 0; v < kSpuVoices; ++v) {
            SCOPED_TRACE(testing::Message() << "voice " << v);
            const u32 e = entry(v);
            if (v >= c.count) {
                std::string marks(kVoiceEntryBytes, '\xA5');
                marks.replace(kVeVolSlideOn, 2, 2, '\0');
                marks.replace(kVePanSlideOn, 2, 2, '\0');
                EXPECT_EQ(g.bytes(e, kVoiceEntryBytes), marks);
                continue;
            }
            EXPECT_EQ(g.half(e + kVeSample), 0) << "255, then 0 by the key-off";
            EXPECT_EQ(g.half(e + kVeAge), 24);
            EXPECT_EQ(g.half(e + kVePitch), 0);
            EXPECT_EQ(g.half(e + kVeEnvLevel), 0);
            EXPECT_EQ(g.half(e + kVeVelocity), 0);
            EXPECT_EQ(byte_at(g, e + kVePan), 64);
            EXPECT_EQ(g.half(e + kVeOwner), 0xFFFF);
            EXPECT_EQ(g.half(e + kVeToneBlock), 0);
            EXPECT_EQ(g.half(e + kVeProgram), 0);
            EXPECT_EQ(g.half(e + kVeTone), 255);
            EXPECT_EQ(byte_at(g, e + kVeState), 0);
            for (u32 f = 0; f < 10; f += 2) {
                EXPECT_EQ(g.half(e + kVeVolSlideOn + f), 0) << "volume slide +" << f;
                EXPECT_EQ(g.half(e + kVePanSlideOn + f), 0) << "pan slide +" << f;
            }
            EXPECT_EQ(g.half(e + kVeNote), 0xA5A5) << "not written";
            EXPECT_EQ(g.half(e + kVeBank), 0xA5A5);
            EXPECT_EQ(g.half(e + kVePriority), 0xA5A5);
            EXPECT_EQ(g.half(e + kVeVolSlideOn + 10), 0xA5A5) << "the targets";
            EXPECT_EQ(g.half(e + kVePanSlideOn + 10), 0xA5A5);
        }
        EXPECT_EQ(g.bytes(kVoiceRegShadow, kSpuVoiceBytes * kSpuVoices), std::string(kSpuVoiceBytes * kSpuVoices, '\0'));
        EXPECT_EQ(g.bytes(kVoiceDirty, kSpuVoices), std::string(kSpuVoices, '\0'));
        EXPECT_EQ(g.bytes(kBankState, kBankSlots), std::string(kBankSlots, '\0'));
        EXPECT_EQ(g.half(kBankOpenCount), 0);
        EXPECT_EQ(g.half(kVoiceResetHalf), 0);
        EXPECT_EQ(g.half(kVoiceEnvelopeOffset), 0);
        EXPECT_EQ(g.word(kSpuTransferDone), 1u);
        EXPECT_EQ(byte_at(g, kVoiceCount), c.count);
        EXPECT_EQ(g.word(kSpuBlockTable), kSpuBlockTableTerminator);
        EXPECT_EQ(g.word(kSpuBlockTable + 4), 0x7EFF0u);
        EXPECT_EQ(g.word(kSpuBlockTablePtr), kSpuBlockTable);
        EXPECT_EQ(g.word(kSpuBlockCapacity), 32u);
        EXPECT_EQ(g.word(kSpuBlockCount), 0u);
        EXPECT_EQ(g.half(kReverbAttr + kRaDepthLeft), 0x3FFF);
        EXPECT_EQ(g.half(kReverbAttr + kRaDepthRight), 0x3FFF);
        EXPECT_EQ(g.word(kReverbAttr + kRaMask), 0u);
        EXPECT_EQ(g.word(kReverbAttr + kRaType), 0u);
        for (u32 w : {kKeyOnLow, kKeyOnHigh, kKeyOffLow, kKeyOffHigh, kReverbOnLow, kReverbOnHigh})
            EXPECT_EQ(g.half(w), 0) << std::hex << w;
        EXPECT_EQ(byte_at(g, kEnvScanOff), 0);
        EXPECT_EQ(g.half(kSoundMonoFlag), 0);
        EXPECT_EQ(g.half(kProgSlotCount), 128);
    }
}

// The calls, with their arguments, in order.
TEST(VoiceReset, CallsItsServices)
{
    GameMachine g;
    lay_marks(g, 0);
    std::vector<u32> order;
    for (u32 callee : {kSpuTransferBusySet, kSpuAllocInit, kVoiceFlush})
        g.record_calls(callee, 0, 0, [&order, callee](CPUState*) { order.push_back(callee); });
    ASSERT_EQ(g.call(kVoiceReset, {24}), End::Returned);
    EXPECT_EQ(order, (std::vector<u32>{kSpuTransferBusySet, kSpuAllocInit, kVoiceFlush}));
    EXPECT_EQ(g.calls_of(kSpuTransferBusySet)[0].a[0], 0u);
    EXPECT_EQ(g.calls_of(kSpuAllocInit)[0].a[0], 32u);
    EXPECT_EQ(g.calls_of(kSpuAllocInit)[0].a[1], kSpuBlockTable);
}

// Interrupted at the return from each of its calls, the reset leaves what it leaves without.
// The reset in guest cycles, its three services stood in (at no cost) and loads untimed: the
// frame and the calls; the shadow cleared a halfword a pass (192) and the dirty bytes a byte a
// pass (24); the bank slots and the count; a pass a managed voice (the count's test: one load;
// its entry, the register block's base, six register stores, the voice number stored and read
// back and the key-off bookkeeping's four mask loads: six loads), the last count test; the
// attributes, the flush's call and the end (two loads).
TEST(VoiceReset, ItsClearsAndVoicesCostAPassEach)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 callee : {kSpuTransferBusySet, kSpuAllocInit, kVoiceFlush})
        g.record_calls(callee);
    const u64 fixed = instructions_of({{kVoiceReset, 0x800CAC50}}) +
                      kSpuVoiceBytes * kSpuVoices / 2 * instructions_of({{0x800CAC50, 0x800CAC60}}) +
                      instructions_of({{0x800CAC60, 0x800CAC68}}) + kSpuVoices * instructions_of({{0x800CAC68, 0x800CAC78}}) +
                      instructions_of({{0x800CAC78, 0x800CACD8}}) + instructions_of({{0x800CACD8, 0x800CACE8}}) - 1 +
                      instructions_of({{0x800CADF8, kVoiceReset + 4 * 244}}) - 2;
    const u64 voice = instructions_of({{0x800CACD8, 0x800CADF8}}) - 7;
    for (u32 wanted : {0u, 1u, 7u, 24u, 0x1FFu}) {
        SCOPED_TRACE(wanted);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            ASSERT_EQ(g.call(kVoiceReset, {wanted}), End::Returned);
        }
        const u32 voices = std::min(wanted & 0xFF, kSpuVoices);
        EXPECT_EQ(byte_at(g, kVoiceCount), voices);
        EXPECT_EQ(g.device_writes().size(), 6 * voices);
        EXPECT_EQ(g.cycles(), fixed + voices * voice);
        EXPECT_EQ(g.calls_of(kVoiceFlush).size(), 1u);
    }
}

TEST(VoiceReset, ResumedAfterItsCalls)
{
    GameMachine g;
    const auto run = [&](size_t) {
        lay_marks(g, 0x0001);
        const End end = g.call(kVoiceReset, {24});
        return std::to_string(static_cast<int>(end)) + g.bytes(kVoiceRegShadow, 0x800F0CB4 + 16 - kVoiceRegShadow) +
               g.bytes(kReverbAttr, 20) + g.bytes(kKeyOnLow, 16) + g.bytes(kKeyOffLow, 8);
    };
    EXPECT_EQ(check_resumes(g, {0x800CAC2C, 0x800CAC48, 0x800CAE3C}, 1, run), std::vector<u32>{});
}

} // namespace
