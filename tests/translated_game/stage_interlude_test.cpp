// The interlude before the later stages: the step handler from the interlude table; effect 11
// and the object world reset; the load behind the loading screen (request 136, a loading
// frame and a frame's sleep per waiting frame and once more after the load), music 60, the
// black background, the tile blocks and palette copied (the real word copy), the kind-56
// effect object (the real allocator, a full pool leaving it out), layers 0 and 1 reset (the
// real layer reset), effect 12; 480 frames of layer 1 scrolling; effect 13 and the stage
// progress_count + 10. And the layer reset's fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/submode_record.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Register number of v0, where the MIPS calling convention puts a routine's return value; it
// indexes both the machine's registers after a call and the registers a double is handed.
constexpr u32 kV0 = 2;

// Made-up handler addresses, 0x10 apart, so step 2's is 0x80044C20. The tests put them in the
// interlude table and record calls at the same addresses, so no real handler runs.
constexpr u32 step_handler(u32 i)
{
    return 0x80044C00 + 0x10 * i;
}

// Reads a halfword as signed, so a stored 0xFFFC compares as -4 and not as 65532.
i16 half_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

// Handler i answers 0x100 + i, so v0 after the run tells which handler ran and that its return
// value is passed on: step 2 leaves 0x102.
TEST(InterludeRun, CallsTheStepsHandlerWithTheRecord)
{
    for (u8 step = 0; step < 4; ++step) {
        SCOPED_TRACE(+step);
        GameMachine g;
        // The four table entries are laid for each step, so a wrong index shows up as a call to
        // another handler instead of a jump through an empty entry.
        for (u32 i = 0; i < 4; ++i) {
            g.put_word(kInterludeTable + 4 * i, step_handler(i));
            g.record_calls(step_handler(i), 0, 0x100 + i);
        }
        put_submode_record(g, {.submode = 5, .step = step});
        ASSERT_EQ(g.call(kInterludeRun, {kSubmodeState}), End::Returned);
        for (u32 i = 0; i < 4; ++i) {
            const auto& calls = g.calls_of(step_handler(i));
            ASSERT_EQ(calls.size(), i == step ? 1u : 0u);
            if (i == step) {
                EXPECT_EQ(calls[0].a[0], kSubmodeState);
            }
        }
        EXPECT_EQ(g.r[kV0], 0x100u + step);
    }
}

// Substep 0 starts the effect and moves to substep 1, which waits until the effect no longer runs,
// then resets the pools and goes to step 1, substep 0.
TEST(InterludeClose, StartsEffect11ThenResetsTheWorldOnceItHasEnded)
{
    GameMachine g;
    g.record_calls(kEffectStart);
    g.record_calls(kObjPoolsReset);
    put_submode_record(g, {.submode = 5, .entry_flags = 0xF0, .delay = 3});
    // Frame 1 reads "not running" as well, yet the step must stay: the frame that starts the
    // effect does not also test for its end. Frames 2 and 3 wait, frame 4 finishes.
    const u8 running[] = {0, 1, 1, 0};
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        put_effect_running(g, running[frame - 1]);
        ASSERT_EQ(g.call(kInterludeClose, {kSubmodeState}), End::Returned);
        const SubmodeRecord s = submode_record(g);
        EXPECT_EQ(s.step, frame < 4 ? 0 : 1);
        EXPECT_EQ(s.substep, frame < 4 ? 1 : 0);
        EXPECT_EQ(g.calls_of(kObjPoolsReset).size(), frame < 4 ? 0u : 1u);
    }
    ASSERT_EQ(g.calls_of(kEffectStart).size(), 1u);
    EXPECT_EQ(g.calls_of(kEffectStart)[0].a[0], 11u);
    // Comparing the whole record shows that the flags and the delay came through the step
    // unchanged.
    EXPECT_EQ(submode_record(g), (SubmodeRecord{.submode = 5, .step = 1, .entry_flags = 0xF0, .delay = 3}));
}

TEST(InterludeRunAndClose, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    for (u32 i = 0; i < 4; ++i) {
        g.put_word(kInterludeTable + 4 * i, step_handler(i));
        g.record_calls(step_handler(i), 0, 0x100 + i);
    }
    g.record_calls(kEffectStart);
    g.record_calls(kObjPoolsReset);
    struct Start {
        u32 routine;
        SubmodeRecord record;
        u8 running;
    };
    // Between them the starts take each road: a handler call, the effect's start, a frame of
    // waiting and the reset at the end. The reset's resume point is reached from the last one
    // alone.
    const Start starts[] = {
        {kInterludeRun, {.submode = 5, .step = 2}, 0},
        {kInterludeClose, {.submode = 5, .substep = 0}, 0},
        {kInterludeClose, {.submode = 5, .substep = 1}, 1},
        {kInterludeClose, {.submode = 5, .substep = 1}, 0},
    };
    const std::vector<u32> unreached = check_resumes(
        g, {kInterludeRunAfterStep, kInterludeCloseAfterEffect, kInterludeCloseAfterReset}, std::size(starts),
        [&](size_t i) {
            put_submode_record(g, starts[i].record);
            put_effect_running(g, starts[i].running);
            // Recorded calls pile up from one call of the machine to the next; without this the
            // sequence below would hold the earlier runs' calls too.
            g.forget_calls();
            EXPECT_EQ(g.call(starts[i].routine, {kSubmodeState}), End::Returned);
            // What a run leaves is put into one string: the record's 15 bytes, v0, then the
            // callees in the order they were called.
            std::string left = g.bytes(kSubmodeState, 15) + std::to_string(g.r[kV0]);
            for (u32 a : g.m.sequence_of({step_handler(2), kEffectStart, kObjPoolsReset}))
                left += "," + std::to_string(a);
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// The load on doubles for the loading screen, the CD layer, the sleep, the music and the
// effect start; the request reads as done on the `waits`+1-th test.
struct Load {
    // The doubles set up in the constructor hold this object's address, so a Load must stay where
    // it was built: a copy's doubles would still write to the first one.
    GameMachine g;
    u32 waits = 0;
    // Counts the tests made so far and is not cleared by a run; a second run on the same Load has
    // to zero it first.
    u32 tests = 0;
    std::vector<std::string> order;  // the calls, with their a0

    Load()
    {
        const std::pair<u32, const char*> doubles[] = {
            {kCdRequestStart, "request"}, {kTaskSleep, "sleep"}, {kBgmPlay, "music"}, {kEffectStart, "effect"},
        };
        for (const auto& [callee, name] : doubles) {
            // The lambda takes its own copy of the name, because it runs long after the loop's
            // variables are gone. Register 4 is a0, so a sleep of one frame is logged as "sleep
            // 1".
            const std::string n = name;
            g.record_calls(callee, 0, 0, [this, n](CPUState* ctx) { order.push_back(n + " " + std::to_string(ctx->gpr[4])); });
        }
        g.record_calls(kScreenObjectsFrame, 0, 0, [this](CPUState*) { order.push_back("frame"); });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* ctx) {
            order.push_back("done?");
            // With waits at 1 the first test compares 0 < 1 and answers 0, the second compares 1 <
            // 1 and answers 1.
            ctx->gpr[kV0] = tests++ < waits ? 0 : 1;
        });
        // The chunk tables are pointed at before anything is drawn or asked of the drive.
        g.record_calls(kScreenObjectsInit, 0, 0, [this](CPUState* ctx) {
            order.push_back("init " + std::to_string(ctx->gpr[4]));
            EXPECT_EQ(g.word(kCdCopyTargets), kTitleChunkTable);
            EXPECT_EQ(g.word(kCdImageTargets), kTitleChunkParams);
        });
    }
};

// One group of test, frame and sleep per waiting frame, and the same group again for the test that
// finds the load done. With waits at 1 that makes two groups between the request and the music,
// ten entries in all.
std::vector<std::string> load_order(u32 waits)
{
    std::vector<std::string> o{"init 0", "request 136"};
    for (u32 i = 0; i < waits; ++i)
        o.insert(o.end(), {"done?", "frame", "sleep 1"});
    o.insert(o.end(), {"done?", "frame", "sleep 1", "music 60", "effect 12"});
    return o;
}

// Test bytes that show a shifted copy: steps of 7 run through the 256 byte values before
// repeating, and i >> 8 makes each 256-byte block differ from the one before. With seed 3, byte 0
// is 3, byte 1 is 10 and byte 256 is 4.
std::string pattern(u32 bytes, u8 seed)
{
    std::string s(bytes, '\0');
    for (u32 i = 0; i < bytes; ++i)
        s[i] = static_cast<char>(seed + i * 7 + (i >> 8));
    return s;
}

TEST(InterludeLoad, LoadsBehindTheLoadingScreenAndSetsTheInterludeUp)
{
    struct Case {
        const char* what;
        u32 waits;
        bool pool_full;
        u8 entry_flags, entry_flags_after;
    };
    // The flags show that bits 0-3 are kept and bits 4-7 cleared: 0xF5 becomes 0x05, 0x0F stays,
    // 0x30 becomes 0x00.
    const Case cases[] = {
        {"a request done at once still draws a loading frame and sleeps", 0, false, 0xF5, 0x05},
        {"three waiting frames", 3, false, 0x0F, 0x0F},
        {"a full effect pool: no object, the interlude goes on", 1, true, 0x30, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load l;
        GameMachine& g = l.g;
        l.waits = c.waits;
        put_submode_record(g, {.submode = 5, .step = 1, .substep = 0, .selection = 10, .entry_flags = c.entry_flags});
        // Values other than the expected ones are laid first, so the zeros and the dirty mark
        // found later must have been written by the load.
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            put_byte(g, a, 0x5A);
        put_byte(g, kPaletteDirty, 0);
        const std::string blocks = pattern(kTileBlocksBytes, 3), palette = pattern(kSourcePaletteBytes, 91);
        g.put_bytes(kLoadedTileBlocks, blocks);
        g.put_bytes(kLoadedPalette, palette);
        for (u32 i = 0; i < kPoolFx.records; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, c.pool_full ? 1 : 0);
        // With the whole pool free the allocator is expected to hand out record 0. The 0x77 marks
        // show whether it was filled in: they must survive when the pool is full.
        const u32 fx = record_of(kPoolFx, 0);
        put_byte(g, fx + kObjKind, 0x77);
        put_byte(g, fx + kObjParam, 0x77);
        for (u32 layer : {kLayerRecord0, kLayerRecord1})
            g.put_bytes(layer, std::string(kLayerRecordBytes, '\xAA'));

        ASSERT_EQ(g.call(kInterludeLoad, {kSubmodeState}), End::Returned);
        EXPECT_EQ(l.order, load_order(c.waits));
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            EXPECT_EQ(byte_at(g, a), 0) << std::hex << a;
        // The comparison is made inside EXPECT_TRUE so that a mismatch prints the short message
        // and not both blocks of bytes.
        EXPECT_TRUE(g.bytes(kBlockStore, kTileBlocksBytes) == blocks) << "the tile blocks copied";
        EXPECT_TRUE(g.bytes(kPaletteSource, kSourcePaletteBytes) == palette) << "the palette copied";
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
        // Holds in each case: the record was either just allocated or already marked in use by the
        // set-up, so it is the kind and parameter that tell the two apart.
        EXPECT_EQ(byte_at(g, fx + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, fx + kObjKind), c.pool_full ? 0x77 : kInterludeFxKind);
        EXPECT_EQ(byte_at(g, fx + kObjParam), c.pool_full ? 0x77 : 0);
        for (u32 layer : {kLayerRecord0, kLayerRecord1}) {
            EXPECT_EQ(byte_at(g, layer + kLayerEnable), 1);
            EXPECT_EQ(byte_at(g, layer + kLayerDepth), 0);
            EXPECT_EQ(half_at(g, layer + kLayerX), 256);
            EXPECT_EQ(half_at(g, layer + kLayerY), 256);
        }
        EXPECT_EQ(submode_record(g), (SubmodeRecord{.submode = 5, .step = 2, .selection = 10,
                                                    .entry_flags = c.entry_flags_after, .delay = 480}));
    }
}

TEST(InterludeLoad, ResumesLeaveWhatTheStraightRunLeaves)
{
    Load l;
    GameMachine& g = l.g;
    // No wait goes straight to the last frame and sleep; one wait also passes through the loop's
    // own frame and sleep, whose resume points the first would miss.
    const u32 waits[] = {0, 1};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kInterludeLoadAfterInit, kInterludeLoadWait, kInterludeLoadAfterDone, kInterludeLoadAfterFrame,
         kInterludeLoadAfterSleep, kInterludeLoadAfterLastFrame, kInterludeLoadAfterLastSleep, kInterludeLoadAfterMusic,
         kInterludeLoadAfterBlocks, kInterludeLoadAfterPalette, kInterludeLoadAfterAlloc, kInterludeLoadAfterLayer0,
         kInterludeLoadAfterLayer1, kInterludeLoadAfterEffect},
        std::size(waits), [&](size_t i) {
            l.waits = waits[i];
            // A count left from the run before would make the request read as done at the first
            // test, and the waiting loop would be skipped.
            l.tests = 0;
            l.order.clear();
            put_submode_record(g, {.submode = 5, .step = 1, .entry_flags = 0xAB});
            // The pool is freed again because the object from the run before would still hold
            // record 0; the next one would land elsewhere and the bytes compared below would not
            // be its own.
            for (u32 r = 0; r < kPoolFx.records; ++r)
                put_byte(g, record_of(kPoolFx, r) + kObjInUse, 0);
            EXPECT_EQ(g.call(kInterludeLoad, {kSubmodeState}), End::Returned);
            std::string left = g.bytes(kSubmodeState, 15) + g.bytes(record_of(kPoolFx, 0), 8) +
                               g.bytes(kLayerRecord0, 2 * kLayerRecordBytes);
            for (const std::string& call : l.order)
                left += call + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// Layer 1's y after the step's f-th frame from 256: 4 a frame, 1024 back to 256 (192 frames).
i16 scrolled(int frames)
{
    // 192 is (1024 - 256) / 4. Frame 191 gives 1020, frame 192 is back at 256, and frame 480 (480
    // % 192 = 96) ends at 640.
    return static_cast<i16>(256 + 4 * (frames % 192));
}

TEST(InterludeScroll, Runs480FramesWhileLayer1ScrollsThroughItsMap)
{
    GameMachine g;
    put_submode_record(g, {.submode = 5, .step = 2, .entry_flags = 0xF0, .delay = kInterludeFrames});
    g.put_half(kLayerRecord1 + kLayerY, 256);
    for (int frame = 1; frame <= 480; ++frame) {
        ASSERT_EQ(g.call(kInterludeScroll, {kSubmodeState}), End::Returned);
        const SubmodeRecord s = submode_record(g);
        ASSERT_EQ(half_at(g, kLayerRecord1 + kLayerY), scrolled(frame)) << frame;
        ASSERT_EQ(s.delay, 480 - frame) << frame;
        ASSERT_EQ(s.step, frame < 480 ? 2 : 3) << frame;
    }
    // The frame that brings the delay to 0 also moves to step 3, so the step lasts exactly 480
    // calls.
    EXPECT_EQ(submode_record(g), (SubmodeRecord{.submode = 5, .step = 3, .entry_flags = 0xF0}));
}

TEST(InterludeScroll, OnlyALandingOn1024Wraps)
{
    struct Case {
        i16 y, after;
    };
    // The wrap tests for equality: 1020 + 4 hits 1024 and goes to 256, while 1022 + 4 steps over
    // it and carries on at 1026. A y that is not a multiple of 4 therefore misses the wrap.
    const Case cases[] = {{1020, 256}, {1018, 1022}, {1022, 1026}, {-4, 0}, {1019, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        GameMachine g;
        put_submode_record(g, {.step = 2, .delay = 100});
        g.put_half(kLayerRecord1 + kLayerY, static_cast<u16>(c.y));
        ASSERT_EQ(g.call(kInterludeScroll, {kSubmodeState}), End::Returned);
        EXPECT_EQ(half_at(g, kLayerRecord1 + kLayerY), c.after);
    }
}

TEST(InterludeScroll, ACountingFrameCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        // A delay of 100 and a y of 300 keep off both the last frame and the wrap; the gaps
        // between the address ranges below are the instructions this road jumps over. The cycles
        // read are those of the second call.
        put_submode_record(g, {.step = 2, .delay = 100});
        g.put_half(kLayerRecord1 + kLayerY, 300);
        ASSERT_EQ(g.call(kInterludeScroll, {kSubmodeState}), End::Returned);
    }
    // two loads: the delay and the layer's y
    EXPECT_EQ(g.cycles(), instructions_of({{kInterludeScroll, 0x8010061C}, {0x80100628, 0x80100650},
                                           {0x80100658, kInterludeLeave}}) - 2);
}

TEST(InterludeLeave, ScrollsStartsEffect13AndOnceItHasEndedStartsTheNextLaterStage)
{
    struct Case {
        u8 progress_count, stage;
    };
    // The stage is stored as a byte: 250 + 10 is 260, which leaves 4.
    for (const Case& c : {Case{0, 10}, Case{3, 13}, Case{250, 4}}) {
        SCOPED_TRACE(+c.progress_count);
        GameMachine g;
        g.record_calls(kEffectStart);
        g.record_calls(kObjPoolsReset);
        g.record_calls(kBgmStop);
        // Fields that the step must clear are laid non-zero, next to the selection and cursor,
        // which it must keep.
        put_submode_record(g, {.submode = 5, .step = 3, .swap_locked = 1, .selection = 10, .cursor = 10,
                               .entry_flags = 0xFE, .delay = 0});
        put_byte(g, kStageVars + kProgressCount, c.progress_count);
        put_byte(g, kStageVars + kStage, 0x66);
        put_byte(g, kSceneState, 2);
        // From 1012 the wrap falls within the four frames: 1016, 1020, 256, 260. The scrolling
        // thus goes on while the effect runs and in the closing frame too.
        g.put_half(kLayerRecord1 + kLayerY, 1012);
        const u8 running[] = {0, 1, 1, 0};
        for (int frame = 1; frame <= 4; ++frame) {
            SCOPED_TRACE(frame);
            put_effect_running(g, running[frame - 1]);
            ASSERT_EQ(g.call(kInterludeLeave, {kSubmodeState}), End::Returned);
            EXPECT_EQ(half_at(g, kLayerRecord1 + kLayerY), static_cast<i16>(frame < 3 ? 1012 + 4 * frame : 256 + 4 * (frame - 3)));
            EXPECT_EQ(byte_at(g, kSceneState), frame < 4 ? 2 : 3);
            EXPECT_EQ(byte_at(g, kStageVars + kStage), frame < 4 ? 0x66 : c.stage);
            if (frame < 4) {
                EXPECT_EQ(submode_record(g).substep, 1);
            }
        }
        ASSERT_EQ(g.calls_of(kEffectStart).size(), 1u);
        EXPECT_EQ(g.calls_of(kEffectStart)[0].a[0], 13u);
        EXPECT_EQ(g.m.sequence_of({kObjPoolsReset, kBgmStop}), (std::vector<u32>{kObjPoolsReset, kBgmStop}));
        // Submode, step, substep, swap lock and delay end at 0, and the flags keep bits 0-3 (0xFE
        // becomes 0x0E).
        EXPECT_EQ(submode_record(g), (SubmodeRecord{.selection = 10, .cursor = 10, .entry_flags = 0x0E}));
    }
}

TEST(InterludeLeave, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    for (u32 callee : {kEffectStart, kObjPoolsReset, kBgmStop})
        g.record_calls(callee);
    // The first start reaches the point after the effect's start; the second, with the effect
    // over, reaches those after the reset and the music stop.
    const SubmodeRecord starts[] = {{.submode = 5, .step = 3}, {.submode = 5, .step = 3, .substep = 1, .entry_flags = 0x9C}};
    const std::vector<u32> unreached = check_resumes(
        g, {kInterludeLeaveAfterEffect, kInterludeLeaveAfterReset, kInterludeLeaveAfterStop}, std::size(starts),
        [&](size_t i) {
            put_submode_record(g, starts[i]);
            put_effect_running(g, 0);
            // A finished run changes the stage, the scene and the layer's y, so they are laid
            // afresh for each run. From 1020 the first scroll also takes the wrap.
            put_byte(g, kStageVars + kProgressCount, 2);
            put_byte(g, kStageVars + kStage, 0);
            put_byte(g, kSceneState, 2);
            g.put_half(kLayerRecord1 + kLayerY, 1020);
            g.forget_calls();
            EXPECT_EQ(g.call(kInterludeLeave, {kSubmodeState}), End::Returned);
            std::string left = g.bytes(kSubmodeState, 15) + g.bytes(kLayerRecord1 + kLayerY, 2) +
                               g.bytes(kStageVars, 4) + g.bytes(kSceneState, 1);
            for (u32 a : g.m.sequence_of({kEffectStart, kObjPoolsReset, kBgmStop}))
                left += std::to_string(a) + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(LayerInit, SetsTheLayersPositionBoundsAndModesAndLeavesTheRest)
{
    struct Case {
        u32 layer, a1;
        u8 depth;
    };
    // The depth is the low byte of a1: 0x102 stores 2.
    for (const Case& c : {Case{kLayerRecord0, 0, 0}, Case{kLayerRecord1, 0x102, 2}, Case{kLayerRecord2, 0xFF, 0xFF}}) {
        SCOPED_TRACE(c.a1);
        GameMachine g;
        std::string before(kLayerRecordBytes, '\0');
        for (u32 i = 0; i < kLayerRecordBytes; ++i)
            before[i] = static_cast<char>(0x80 + i);
        // The record gets a changing pattern so that an untouched field can be told from a written
        // one, and four guard bytes behind it catch a write that runs over the end.
        g.put_bytes(c.layer, before + "\x11\x22\x33\x44");
        ASSERT_EQ(g.call(kLayerInit, {c.layer, c.a1}), End::Returned);
        std::string want = before;
        // Halfwords lie low byte first, so 256 is stored as the bytes 0 and 1.
        auto put16 = [&](u32 at, u16 v) {
            want[at] = static_cast<char>(v);
            want[at + 1] = static_cast<char>(v >> 8);
        };
        want[0] = 1;
        want[1] = 1;
        want[5] = static_cast<char>(c.depth);
        for (u32 at : {6u, 8u, 18u, 20u, 22u, 24u})
            put16(at, 256);
        for (u32 at : {14u, 16u, 38u, 40u})
            put16(at, 0);
        EXPECT_EQ(g.bytes(c.layer, kLayerRecordBytes), want);
        EXPECT_EQ(g.bytes(c.layer + kLayerRecordBytes, 4), "\x11\x22\x33\x44") << "nothing past the record";
    }
}

TEST(LayerInit, CostsItsSixteenInstructions)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kLayerInit, {kLayerRecord1, 0}), End::Returned);
    // The range's end is exclusive: 4 * 16 bytes are sixteen instructions. Nothing is taken off
    // for loads here, unlike in the scroll's count.
    EXPECT_EQ(g.cycles(), instructions_of({{kLayerInit, kLayerInit + 4 * 16}}));
}

} // namespace
