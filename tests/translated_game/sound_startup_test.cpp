// The sound start-up: its three calls in order, the SPU library's start-up in mode 0, the
// registers' initial values of the image copied into every voice and the main block (before
// the voice engine's reset), the layer's state emptied.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

TEST(SoundStartUp, ItsCallsInOrder)
{
    GameMachine g;
    for (u32 r : {kSoundRegisterReset, kSpuLibraryStart})
        g.record_calls(r);
    g.r[4] = 0x1234;  // a0 as the caller left it
    ASSERT_EQ(g.call(kSoundStartUp, {0x1234}), End::Returned);
    EXPECT_EQ(g.m.sequence_of({kInstallCallbackManager, kSoundSpuStart, kSpuLibraryStart, kSoundRegisterReset}),
              (std::vector<u32>{kInstallCallbackManager, kSoundSpuStart, kSpuLibraryStart, kSoundRegisterReset}));
    ASSERT_EQ(g.m.calls_to(kInstallCallbackManager).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kInstallCallbackManager)[0].a[0], 0x1234u) << "no argument set up";
    EXPECT_EQ(g.half(kManagerState + kInstalled), 1u) << "the manager installed";
    EXPECT_EQ(g.calls_of(kSpuLibraryStart)[0].a[0], 0u);
    EXPECT_EQ(check_resumes(g, {0x800C5B84, 0x800C5B8C, 0x800C5B94, 0x800C5BB4}, 1,
                            [&](size_t) {
                                g.forget_calls();
                                const End end = g.call(kSoundStartUp);
                                return std::to_string(static_cast<int>(end)) +
                                       std::to_string(g.calls_of(kSoundRegisterReset).size());
                            }),
              std::vector<u32>{});
}

TEST(SoundStartUp, TheRegistersAndTheLayersState)
{
    GameMachine g;
    VoiceEngineDoubles doubles(g, TestBank{});
    size_t writes_before_reset = 0;
    g.record_calls(kVoiceReset, 0, 0, [&](CPUState*) { writes_before_reset = g.device_writes().size(); });
    g.m.fill(kTrackCallbackTable, kTrackCallbackBytes, 0x3C);
    g.put_half(kSeqCount, 0x1122);
    g.put_word(kSoundTickRate, 240);
    g.put_word(kSeqOpenMask, 0xFF);
    g.put_word(kSoundLock, 1);
    ASSERT_EQ(g.call(kSoundRegisterReset), End::Returned);
    std::vector<DeviceWrite> want;
    for (u32 v = 0; v < kSoundVoices; ++v)
        for (u32 k = 0; k < 8; ++k)
            want.push_back({kSpuVoiceRegsStart + 16 * v + 2 * k, kVoiceInitValues[k], 2});
    for (u32 k = 0; k < 16; ++k)
        want.push_back({kSpuMainRegsStart + 2 * k, kMainInitValues[k], 2});
    std::vector<DeviceWrite> writes;
    for (const DeviceWrite& w : g.device_writes())
        writes.push_back({w.address & 0x1FFFFFFF, w.value, w.width});
    EXPECT_EQ(writes, want);
    EXPECT_EQ(writes_before_reset, want.size()) << "the registers before the voice engine's reset";
    ASSERT_EQ(g.calls_of(kVoiceReset).size(), 1u);
    EXPECT_EQ(g.calls_of(kVoiceReset)[0].a[0], kSoundVoices);
    EXPECT_EQ(g.bytes(kTrackCallbackTable, kTrackCallbackBytes), std::string(kTrackCallbackBytes, '\0'));
    EXPECT_EQ(g.half(kSeqCount), 0x1122u) << "just after the table";
    EXPECT_EQ(g.word(kSoundTickRate), 60u);
    EXPECT_EQ(g.word(kSeqOpenMask), 0u);
    EXPECT_EQ(g.word(kSoundLock), 0u);
}

// The reset in guest cycles, the voice engine stood in (at no cost) and loads untimed: the
// frame; 24 voices of eight register copies each (a load, a store, the steps and the test)
// with the voice's set-up and step; sixteen copies into the main block; the voice engine's
// call; 32 slots of sixteen cleared words with the slot's set-up and step; the layer's words
// and the end (ra's reload); the SPU's register stores at one cycle each.
TEST(SoundStartUp, TheResetsLoopsCostTheirPasses)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kVoiceReset);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kSoundRegisterReset), End::Returned);
    }
    const u64 voice = instructions_of({{0x800C5AA0, 0x800C5AAC}}) + 8 * (instructions_of({{0x800C5AAC, 0x800C5ACC}}) - 1) +
                      instructions_of({{0x800C5ACC, 0x800C5ADC}});
    const u64 main = instructions_of({{0x800C5ADC, 0x800C5AE8}}) + 16 * (instructions_of({{0x800C5AE8, 0x800C5B08}}) - 1);
    const u64 slot = instructions_of({{0x800C5B18, 0x800C5B30}}) + 16 * instructions_of({{0x800C5B30, 0x800C5B44}}) +
                     instructions_of({{0x800C5B44, 0x800C5B54}});
    EXPECT_EQ(g.cycles(), instructions_of({{kSoundRegisterReset, 0x800C5AA0}}) + kSoundVoices * voice + main +
                              instructions_of({{0x800C5B08, 0x800C5B18}}) + kSeqSlots * slot +
                              instructions_of({{0x800C5B54, kSoundRegisterReset + 4 * 58}}) - 1);
    EXPECT_EQ(g.device_writes().size(), 8 * kSoundVoices + 16);
    ASSERT_EQ(g.calls_of(kVoiceReset).size(), 1u);
    EXPECT_EQ(g.calls_of(kVoiceReset)[0].a[0], kSoundVoices);
}

} // namespace
