// The game's main, its frame loop and the root task, with the task services on the kernel's
// threads: from a disc booted through the translated BIOS, the program start enters main,
// which runs the start-up, arms slot 0 with the root task and serves the four slots frame
// by frame; the test's task bodies (guest/tasks.c, interpreted, on BIOS threads opened by the
// slot walk) sleep for 1, 2, 3, 4, 5, 65537 and 65536 frames, arm other slots, before and
// behind the walk, free or with a sleeping task, chain their slot to another body, which
// exits, for 300 frames; the root task chains slot 0 to the boot sequence, and
// Start + Select held for the reset count restarts the game inside the run (every thread
// killed, the root task and the boot sequence again, the slots' tasks on fresh threads). The run's log is held equal to the
// test's own model of the slots. The SDK and game services main and the start-up call are
// recording stand-ins (the vertical-sync wait counts the frames); the kernel's thread and
// critical-section services are the translated kernel's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/runtime/guest_code/guest_program.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kV0 = 2;
constexpr u32 kBootFrames = 1000;
constexpr u32 kLastFrame = 300;
constexpr u32 kExeEnd = 0x8013A000;  // past the option defaults and the voice bit table
constexpr u32 kStopAddress = 0xBFC7F000;  // no code there: the task program calls it at the end

// The task program's words (guest/tasks.c).
constexpr u32 kFrame = 0x800B0000;
constexpr u32 kLogCount = 0x800B0004;
constexpr u32 kBootRuns = 0x800B0008;
constexpr u32 kLastFrameWord = 0x800B000C;
constexpr u32 kDStackCount = 0x800B0010;
constexpr u32 kDStacks = 0x800B0100;
constexpr u32 kLog = 0x800B1000;

// The line count the vertical-sync stand-in answers a = 1 with: more than 16 bits, so that
// main's store shows it keeps the low half.
constexpr u32 line_count(u32 frame)
{
    return 0x30000u + 7 * frame;
}

// ---- The test's model of the slots, from the scheduler's rules ----
// The task bodies of guest/tasks.c as steps between their service calls; the slot walk, the
// services and the reset check as the frame loop's description gives them.
class SlotModel {
public:
    enum Prog { kRoot, kBoot, kA, kB, kC, kD };
    struct Slot {
        u16 state = 0, wait = 0;
        Prog entry = kRoot, prog = kRoot;
        int pc = 0;
    };

    std::vector<u32> log;
    u32 boot_runs = 0, d_starts = 0, options_inits = 0, movies = 0;
    bool stopped = false;

    void run(u32 last_frame)
    {
        start(0, kRoot);
        while (!stopped) {
            ++frame_;
            reset_check();
            for (current_ = 0; current_ < 4 && !stopped; ++current_) {
                Slot& s = slots_[current_];
                if (s.state == 2) {
                    s.state = 16;
                    s.prog = s.entry;
                    s.pc = 0;
                    resume(last_frame);
                } else if (s.state == 1) {
                    s.wait = static_cast<u16>(s.wait - 1);
                    if (s.wait == 0)
                        resume(last_frame);
                } else if (s.state == 4) {
                    resume(last_frame);
                }
            }
            current_ = -1;
        }
    }

private:
    // The running task from its pc up to its next service call that gives the processor back.
    void resume(u32 last_frame)
    {
        Slot& s = slots_[current_];
        switch (s.prog) {
        case kRoot:
            if (s.pc == 0) {
                if (boot_flag_) {
                    ++movies;
                } else {
                    ++options_inits;
                    sleep(2, 1);
                    return;
                }
            }
            chain(kBoot);
            return;
        case kBoot:
            if (s.pc == 0) {
                boot_flag_ = false;
                ++boot_runs;
                log_run(0);
                start(1, kA);
                start(3, kD);
                sleep(1, 1);
                return;
            }
            log_run(0);
            pad_ = boot_runs == 1 && frame_ >= 100 ? 0x0940 : 0;
            if (frame_ >= last_frame) {
                stopped = true;
                return;
            }
            sleep(1, 1);
            return;
        case kA:
            if (s.pc == 3) {
                chain(kB);
                return;
            }
            log_run(1);
            sleep(3, s.pc + 1);
            return;
        case kB:
            if (s.pc == 0) {
                log_run(7);
                sleep(4, 1);
            } else {
                log_run(8);
                exit();
            }
            return;
        case kC:
            log_run(2);
            sleep(5, 0);
            return;
        case kD:
            if (s.pc == 0) {
                ++d_starts;
                log_run(3);
                start(2, kC);
                sleep(2, 1);
            } else if (s.pc == 1) {
                log_run(4);
                start(2, kC);
                sleep(0x10001, 2);
            } else if (s.pc == 2) {
                log_run(5);
                sleep(0, 3);
            } else {
                log_run(6);
                sleep(0, 3);
            }
            return;
        }
    }
    void log_run(u32 tag) { log.push_back(frame_ << 8 | tag); }
    void sleep(u32 frames, int pc)
    {
        slots_[current_].wait = static_cast<u16>(frames);
        slots_[current_].state = 1;
        slots_[current_].pc = pc;
    }
    void chain(Prog entry)
    {
        slots_[current_].state = 2;
        slots_[current_].entry = entry;
    }
    void exit() { slots_[current_].state = 0; }
    // The callers here never start their own slot (a start of a busy slot closes its thread,
    // which the model need not keep).
    void start(int slot, Prog entry)
    {
        slots_[slot].state = 2;
        slots_[slot].entry = entry;
    }
    void reset_check()
    {
        if (hold_ > 120) {
            for (Slot& s : slots_)
                s.state = 0;
            start(0, kRoot);
            hold_ = 0;
        } else if ((pad_ & 0x0900) == 0x0900) {
            ++hold_;
        } else {
            hold_ = 0;
        }
    }

    Slot slots_[4];
    int current_ = -1;
    u32 frame_ = 0;
    u32 hold_ = 0;
    u16 pad_ = 0;
    bool boot_flag_ = true;
};

// The options main's root task copies on the first start.
constexpr u16 kDefaults[kOptionWords] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};

GameImage main_image(const GuestProgram& tasks)
{
    GameImage image = GameImage::standard();
    image.halves(kBootOptionDefaults, std::vector<u16>(std::begin(kDefaults), std::end(kDefaults)));
    for (u32 i = 0; i < kSweptVoices; ++i)
        image.word(kVoiceBitTable + 4 * i, 1u << i);
    for (u32 a : kRootClearedBytes)
        image.bytes(a, "\xAA");
    // The scene task the root task chains to runs the handler of state 0 on the first start
    // and of state 1 after the restart: the test's boot task both times.
    image.word(kSceneStateTable, tasks.symbol("boot_task"));
    image.word(kSceneStateTable + 4, tasks.symbol("boot_task"));
    return image;
}

// Every routine of another area that main, the start-up and the root task call.
constexpr u32 kStoodIn[] = {kGpuSyncFront, kPaletteFadeApply, kOptionsInit, kStartupMovie, kInstallCallbackManager,
                            kGpuReset, kGpuSetDebugLevel, kGteStartUp, kPadStart, kCardStartup,
                            kCdStreamInit, kGpuFillRect, kGpuFontLoad, kGpuStreamOpen, kGpuStreamSelect,
                            kGpuSetFlatTriangle, kGpuDrawEnvDefaults, kGpuDispEnvDefaults, kGpuClearTable, kGpuDisplayEnable,
                            kSetVblankCallback, kGpuSetDrawCallback, kSoundInit, kCdStreamReset, kBgmStop,
                            kSfxStopAll};

TEST(GameMain, FromADiscBootTheFourTaskSlotsRunOnBiosThreadsFrameByFrameAndTheChordRestarts)
{
    test_support::TempDir tmp;
    const GuestProgram symbols = load_guest_program("game_tasks");
    const GameImage image = main_image(symbols);
    biostest::make_iso(tmp, {{"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 6\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n"},
                             {"GAME.EXE", image.exe(kProgramStart, kExeEnd)}});
    GameMachine g(image, BootDisc{tmp / "disc.iso"});
    for (u32 callee : kStoodIn)
        g.record_calls(callee, 2);
    // The task program loaded once the BIOS has booted, by the start-up's first call.
    GuestProgram tasks;
    g.record_calls(kInstallCallbackManager, 0, 0, [&](CPUState*) {
        tasks = load_guest_program("game_tasks");
        g.m.fill(kFrame, 0x200, 0);
        g.put_word(kLastFrameWord, kLastFrame);
    });
    g.record_calls(kVsync, 0, 0, [&g](CPUState* c) {
        if (c->gpr[kA0] == 0)
            g.put_word(kFrame, g.word(kFrame) + 1);
        else
            c->gpr[kV0] = line_count(g.word(kFrame));
    });
    g.m.stand_in(kStopAddress, biostest::stopping());
    const End end = g.boot(kBootFrames);
    EXPECT_EQ(end, End::Stopped) << "frame " << g.word(kFrame);

    SlotModel model;
    model.run(kLastFrame);
    std::vector<u32> log;
    for (u32 i = 0; i < g.word(kLogCount); ++i)
        log.push_back(g.word(kLog + 4 * i));
    for (size_t i = 0; i < log.size() && i < model.log.size(); ++i)
        ASSERT_EQ(log[i], model.log[i]) << "run " << i << ": frame " << (log[i] >> 8) << " tag " << (log[i] & 0xFF)
                                        << ", the model's frame " << (model.log[i] >> 8) << " tag "
                                        << (model.log[i] & 0xFF);
    ASSERT_EQ(log.size(), model.log.size());

    // One pass of the loop a frame: the drawing wait, the fade, the line count kept.
    EXPECT_EQ(g.word(kFrame), kLastFrame);
    EXPECT_EQ(g.word(kBootRuns), model.boot_runs);
    EXPECT_EQ(model.boot_runs, 2u) << "the chord restarted the game once";
    // In each life slot 1's task chains to task_b, which runs twice (tags 7 and 8) and exits.
    for (u32 tag : {7u, 8u})
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [tag](u32 run) { return (run & 0xFF) == tag; }), 2) << tag;
    EXPECT_EQ(g.half(kTaskTable + kTaskRecordBytes + kTaskState), kTaskFree);
    EXPECT_EQ(g.calls_of(kGpuSyncFront).size(), kLastFrame);
    for (const GameMachine::GuestCall& c : g.calls_of(kGpuSyncFront))
        ASSERT_EQ(c.a[0], 0u);
    EXPECT_EQ(g.calls_of(kPaletteFadeApply).size(), kLastFrame - 1) << "the last pass stops in its walk";
    EXPECT_EQ(g.half(kFrameEndLine), line_count(kLastFrame - 1) & 0xFFFF);
    EXPECT_EQ(g.bytes(kFlipRequest, 1), std::string(1, '\1'));

    // The root task: the seed, the defaults on the first start (the movie once, with 127),
    // the options routine after the restart, the boot sequence's bytes cleared.
    EXPECT_EQ(g.word(kRngState), kRngSeed);
    for (u32 i = 0; i < kOptionWords; ++i)
        EXPECT_EQ(g.half(kOptionBlock + 2 * i), kDefaults[i]) << i;
    ASSERT_EQ(g.calls_of(kStartupMovie).size(), model.movies);
    EXPECT_EQ(g.calls_of(kStartupMovie)[0].a[0], kStartupMovieLength);
    EXPECT_EQ(g.calls_of(kOptionsInit).size(), model.options_inits);
    // The scene state the root task cleared: the scene task's start after the restart, with
    // the boot byte consumed by the first, moved it on to 1.
    for (u32 a : kRootClearedBytes)
        EXPECT_EQ(g.bytes(a, 1), std::string(1, a == kSceneState ? '\1' : '\0')) << std::hex << a;
    EXPECT_EQ(g.bytes(kBootFlag, 1), std::string(1, '\0'));
    EXPECT_EQ(g.word(kBootFlagPtr), kBootFlag);
    // The restart's services, once each.
    EXPECT_EQ(g.calls_of(kCdStreamReset).size(), 1u);
    EXPECT_EQ(g.calls_of(kBgmStop).size(), 1u);
    EXPECT_EQ(g.calls_of(kSfxStopAll).size(), 1u);

    // Slot 3's task started afresh each time at the same stack pointer, inside its stack.
    ASSERT_EQ(g.word(kDStackCount), model.d_starts);
    const u32 sp = g.word(kDStacks);
    EXPECT_GE(sp, kTaskStackTop0 + 2 * kTaskStackBytes);
    EXPECT_LT(sp, kTaskStackTop0 + 3 * kTaskStackBytes);
    for (u32 i = 1; i < g.word(kDStackCount); ++i)
        ASSERT_EQ(g.word(kDStacks + 4 * i), sp) << i;
    EXPECT_EQ(g.word(kTaskCurrent), kTaskTable) << "the run stopped in slot 0's turn";
}

// One frame of main called directly, every service stood in (at no cost) and the run stopped
// at the next frame's drawing wait, loads untimed: slot 0 start pending, 1 sleeping with a
// wait of 1, 2 resumed every frame, 3 free. The start pending slot gets its thread (the
// slot's entry, stack top and global pointer) and runs on it; the sleeper's wait runs out and
// it is resumed; the every-frame slot is resumed; the free one is passed by. In guest cycles:
// the start-up (0x800F7C6C to 0x800F7CC8), the frame's waits and the reset check (0x800F7CC8
// to 0x800F7CFC), the walk's passes (a slot's state read and tested, 8 with two loads, then 3
// more a test; the start's five blocks from 0x800F7D48 to 0x800F7D8C with four loads; the
// sleeper's count (7, one load) and its resume (3, one load); the every-frame resume (3, one
// load, then 2); the next slot and the walk's test, 10 with one load); the fade, the line count
// and the branch back (8), and the next frame's first block (2).
TEST(GameMain, AFramesSlotWalkServesEachStateAndCostsItsBlocks)
{
    const u32 slot = kTaskTable;
    GameMachine g;
    g.time_loads(false);
    for (u32 callee : {kMainFirstCall, kSystemStartup, kTaskStart, kSoftResetCheck, kEnterCriticalSection,
                       kLeaveCriticalSection, kChangeThreadStub, kPaletteFadeApply})
        g.record_calls(callee);
    g.record_calls(kOpenThreadStub, 0, 0x44440001);
    g.record_calls(kVsync, 0, 0x00031234);
    u32 syncs = 0;
    g.record_calls(kGpuSyncFront, 0, 0, [&](CPUState*) {
        if (++syncs == 2)
            g.m.stop();
    });
    const auto put_slot = [&](u32 i, u16 state, u16 wait, u32 thread) {
        const u32 rec = slot + kTaskRecordBytes * i;
        g.put_half(rec + kTaskState, state);
        g.put_half(rec + kTaskWait, wait);
        g.put_word(rec + kTaskThread, thread);
        g.put_word(rec + kTaskEntry, 0x80050000 + i);
        g.put_word(rec + kTaskStackTop, 0x801FE000 + 0x100 * i);
        g.put_word(rec + kTaskGlobalPointer, 0x80060000 + i);
    };
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        syncs = 0;
        put_slot(0, kTaskStartPending, 0, 0);
        put_slot(1, kTaskSleeping, 1, 0x11);
        put_slot(2, kTaskEveryFrame, 0, 0x22);
        put_slot(3, kTaskFree, 0, 0x33);
        ASSERT_EQ(g.call(kGameMain), End::Stopped);
    }
    const u64 walk = 6;
    EXPECT_EQ(g.cycles(), instructions_of({{kGameMain, kMainLoop}}) + instructions_of({{kMainLoop, kMainWalkSlot}}) +
                              (walk + 0 + (2 + 2 + 3 + 4 + 2)) + // start pending
                              (walk + 3 + (6 + 2)) +             // sleeping, run out
                              (walk + 3 + 3 + (2 + 2)) +         // every frame
                              (walk + 3 + 3) +                   // free
                              4 * 9 + 2 + 2 + 4 + 2);
    const auto& changes = g.calls_of(kChangeThreadStub);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].a[0], 0x44440001u) << "the new thread";
    EXPECT_EQ(changes[0].ra, kMainAfterStartChange);
    EXPECT_EQ(changes[1].a[0], 0x11u) << "the sleeper";
    EXPECT_EQ(changes[1].ra, kMainWalkNext);
    EXPECT_EQ(changes[2].a[0], 0x22u) << "the every-frame slot";
    EXPECT_EQ(changes[2].ra, kMainAfterEveryFrameChange);
    ASSERT_EQ(g.calls_of(kOpenThreadStub).size(), 1u);
    const auto& open = g.calls_of(kOpenThreadStub)[0];
    EXPECT_EQ(std::vector<u32>(open.a, open.a + 3), (std::vector<u32>{0x80050000, 0x801FE000, 0x80060000}));
    EXPECT_EQ(g.half(slot + kTaskState), kTaskRunning);
    EXPECT_EQ(g.word(slot + kTaskThread), 0x44440001u);
    EXPECT_EQ(g.half(slot + kTaskRecordBytes + kTaskWait), 0);
    EXPECT_EQ(g.half(slot + 2 * kTaskRecordBytes + kTaskState), kTaskEveryFrame);
    EXPECT_EQ(g.word(kTaskCurrent), kTaskWalkEnd);
    EXPECT_EQ(g.half(kFrameEndLine), 0x1234);
    ASSERT_EQ(g.calls_of(kVsync).size(), 2u);
    EXPECT_EQ(g.calls_of(kVsync)[0].a[0], 0u);
    EXPECT_EQ(g.calls_of(kVsync)[1].a[0], 1u);
    EXPECT_EQ(g.calls_of(kPaletteFadeApply).size(), 1u);

    // Waits counted down modulo 65536: 0x8001 to 0x8000 and 0 to 0xFFFF, neither resumed.
    g.forget_calls();
    syncs = 0;
    put_slot(0, kTaskSleeping, 0x8001, 0x11);
    put_slot(1, kTaskSleeping, 0, 0x12);
    put_slot(2, kTaskFree, 0, 0x13);
    put_slot(3, kTaskFree, 0, 0x14);
    ASSERT_EQ(g.call(kGameMain), End::Stopped);
    EXPECT_EQ(g.half(slot + kTaskWait), 0x8000);
    EXPECT_EQ(g.half(slot + kTaskRecordBytes + kTaskWait), 0xFFFF);
    EXPECT_TRUE(g.calls_of(kChangeThreadStub).empty());
}

// The root task's words after its chain, which does not return: entered there in its frame
// (ra at +16), they release it and return.
TEST(GameMain, TheRootTasksWordsAfterTheChainReturn)
{
    GameMachine g;
    g.put_word(kStack + 16, kSentinel);
    ASSERT_EQ(g.call(kTaskRootAfterChain), End::Returned);
    EXPECT_EQ(g.r[29], kStack + 24);
}

} // namespace
