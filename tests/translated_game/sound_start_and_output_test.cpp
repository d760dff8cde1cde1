// The sound start-up's calls in their order with their arguments (the two start-up files read
// to their ends, the copy targets installed once), the voice tables and the music state it
// leaves; the output mode by the argument's low byte; the two routines that do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Index of the register a called routine returns its result in; the double for kCdRequestDone
// answers through it.
constexpr u32 kV0 = 2;

TEST(SoundInit, StartsTheLibraryReadsBothFilesAndClearsTheState)
{
    // The leftovers are all nonzero and differ from the values expected afterwards, so a field the
    // start-up skipped would still show its old content.
    GameMachine g;
    // Leftovers the start-up must clear.
    g.put_bytes(kSfxVoicePrio, std::string(24, '\x07'));
    g.put_bytes(kSfxVoiceOwner, std::string(48, '\x33'));
    // A guard byte just behind the 24 priorities: it must survive, which catches a clearing loop
    // that runs one too far.
    g.put_bytes(kSfxVoicePrio + 24, "\xEE");
    g.put_bytes(kBgmCurrent, "\x05");
    g.put_bytes(kBgmTag, "\x06");
    g.put_bytes(kBgmLoading, "\x01");
    g.put_half(kBgmSeqHandle, 2);
    const std::vector<u32> callees = {kSoundStartUp, kSeqTableSetUp, kTickMode,         kReverbType,      kReverbOn,
                                      kCdRequestStart, kCdRequestDone, kTickSetUpCounter, kSpuMainVolume,
                                      kReverbDepthPair, kSpuReverbDepth};
    for (u32 c : callees)
        g.record_calls(c);
    // The first read completes at its second poll, the second at its third; the copy targets
    // must be in place when the first read starts.
    u32 polled = 0, targets_at_start = 0;
    // Each start sets the poll count back to 0, so the polls are counted per read and not over
    // both.
    g.record_calls(kCdRequestStart, 0, 0, [&](CPUState*) {
        polled = 0;
        if (targets_at_start == 0)
            targets_at_start = g.word(kCdCopyTargets);
    });
    u32 reads = 0;
    g.record_calls(kCdRequestDone, 0, 0, [&](CPUState* ctx) {
        ++polled;
        // The number of starts recorded so far tells which read is being polled: with one start
        // the second poll answers done, with two the third does. The unequal counts show that the
        // start-up waits on the answer and not for a fixed number of polls.
        const bool done = polled == (g.calls_of(kCdRequestStart).size() == 1 ? 2u : 3u);
        reads += done;
        // A 0 makes the start-up poll again, a 1 lets it go on; this gives the two and then three
        // kCdRequestDone entries in the sequence below.
        ctx->gpr[kV0] = done ? 1 : 0;
    });
    ASSERT_EQ(g.call(kSoundInit), End::Returned);
    EXPECT_EQ(g.m.sequence_of(callees),
              (std::vector<u32>{kSoundStartUp, kSeqTableSetUp, kTickMode, kReverbType, kReverbOn, kCdRequestStart,
                                kCdRequestDone, kCdRequestDone, kCdRequestStart, kCdRequestDone,
                                kCdRequestDone, kCdRequestDone, kTickSetUpCounter, kSpuMainVolume, kReverbDepthPair,
                                kSpuReverbDepth}));
    // The first n arguments of a callee's first call. A callee never called gives an empty list,
    // so the comparison fails instead of indexing an empty vector.
    auto first = [&](u32 callee, u32 n) {
        const auto& c = g.calls_of(callee);
        return c.empty() ? std::vector<u32>{} : std::vector<u32>(c[0].a, c[0].a + n);
    };
    EXPECT_EQ(first(kSeqTableSetUp, 3), (std::vector<u32>{0x80170578, 4, 4}));
    EXPECT_EQ(first(kTickMode, 1), (std::vector<u32>{0x1000}));
    EXPECT_EQ(first(kReverbType, 1), (std::vector<u32>{1}));
    EXPECT_EQ(first(kSpuMainVolume, 2), (std::vector<u32>{127, 127}));
    EXPECT_EQ(first(kReverbDepthPair, 2), (std::vector<u32>{64, 64}));
    EXPECT_EQ(first(kSpuReverbDepth, 2), (std::vector<u32>{100, 100}));
    ASSERT_EQ(g.calls_of(kCdRequestStart).size(), 2u);
    EXPECT_EQ(g.calls_of(kCdRequestStart)[0].a[0], 93u);
    EXPECT_EQ(g.calls_of(kCdRequestStart)[1].a[0], 23u);
    EXPECT_EQ(targets_at_start, kSoundCopyTargets);
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(g.bytes(kSfxVoicePrio, 25), std::string(24, '\0') + "\xEE") << "24 priorities cleared, not one more";
    EXPECT_EQ(g.bytes(kSfxVoiceOwner, 48), std::string(48, '\0'));
    // The handle is a halfword holding 255, not 0xFFFF, unlike the two bytes below that are filled
    // with ones.
    EXPECT_EQ(g.half(kBgmSeqHandle), 255u);
    EXPECT_EQ(g.bytes(kBgmCurrent, 1), "\xFF");
    EXPECT_EQ(g.bytes(kBgmTag, 1), "\xFF");
    EXPECT_EQ(g.bytes(kBgmLoading, 1), std::string(1, '\0'));
}

TEST(SoundOutputMode, TheLowByteChoosesStereoOrMono)
{
    struct Case {
        u32 a0;
        bool stereo;
    };
    // 0x100 is nonzero as a word but has a zero low byte, so it means mono; 0xFF shows that stereo
    // is not tied to the value 1, and 0xFFFFFF01 that the upper bytes are ignored.
    const Case cases[] = {{1, true}, {0, false}, {0x100, false}, {0xFF, true}, {0xFFFFFF01, true}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        // One machine serves all cases, so the calls of the case before must be dropped for the
        // counts of 1 and 0 to hold.
        g.forget_calls();
        g.record_calls(kSoundSetStereo);
        g.record_calls(kSoundSetMono);
        ASSERT_EQ(g.call(kSoundStereoOrMono, {c.a0}), End::Returned);
        EXPECT_EQ(g.calls_of(kSoundSetStereo).size(), c.stereo ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kSoundSetMono).size(), c.stereo ? 0u : 1u);
    }
}

// Through the library's own mono switch: the flag it keeps.
TEST(SoundOutputMode, SetsTheLibrarysMonoFlag)
{
    GameMachine g;
    // 7 is neither result, so the 1 read back must have been written by the call. No doubles are
    // set here: the library's own switches run.
    g.put_half(kSoundMonoFlag, 7);
    ASSERT_EQ(g.call(kSoundStereoOrMono, {0x100}), End::Returned);
    EXPECT_EQ(g.half(kSoundMonoFlag), 1u);
    ASSERT_EQ(g.call(kSoundStereoOrMono, {1}), End::Returned);
    EXPECT_EQ(g.half(kSoundMonoFlag), 0u);
}

TEST(SoundNothing, BothReturnAtOnce)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 routine : {kSoundNothingA, kSoundNothingB}) {
        // The first pass warms up, and the cycles checked are those of the second.
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(routine, {0x11, 0x22}), End::Returned);
        // Two cycles are the return jump and the instruction in its delay slot, which leaves no
        // room for other work.
        EXPECT_EQ(g.cycles(), 2u) << std::hex << routine;
        EXPECT_TRUE(g.device_writes().empty());
        // Register 4 carries the first argument and still holds it after the return.
        EXPECT_EQ(g.r[4], 0x11u);
    }
}

} // namespace
