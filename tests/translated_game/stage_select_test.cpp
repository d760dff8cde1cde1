// The stage-select screen's sub-modes. The entry: the calls in order with their arguments
// (the disc waits tested in the frame of the request, a loading frame per waiting frame, one
// loading frame before the music and at least one after it), the selection, cursor, page,
// lock and entry variant from the stage, the progress phase and the entry flags, the copies,
// the camera, the background and the effect object (real pools, allocator and copy). The
// cursor: every move, the refusals, the swap, the confirms by selection and the refresh,
// against a 4 x 4 grid the test lays out. The exit and the delayed switch frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/stage_select_screen.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// MIPS register numbers: v0 (2) carries a callee's return value, so the doubles answer by writing
// it, and s0 (16) is a register a callee has to preserve.
constexpr u32 kV0 = 2, kS0 = 16;
// A mark put into s0 before the entry is called. The entry must hand it back unchanged although it
// sleeps and calls other routines in between.
constexpr u32 kCallersS0 = 0x5EED0016;
// Guest address of the sub-mode record, passed to the handlers under test as their first argument;
// the kSubmode... offsets are added to it.
constexpr u32 kR = kSubmodeState;
constexpr u32 kStageByte = kStageVars + kStage;
constexpr u32 kPhaseByte = kStageVars + kProgressPhase;

u8 field(const GameMachine& g, u32 offset)
{
    return byte_at(g, kR + offset);
}

// ---- Sub-mode 0 ----

// The cursor the test's selection_cursor_table gives selection s.
constexpr u8 cursor_of(u32 s)
{
    // The 0x20 keeps a looked-up cursor apart from the selection it came from and from the fixed
    // cursors 9 and 12 of the flag variants. Selection 4 gives 0x24, so a selection stored where
    // the cursor belongs fails the comparison.
    return static_cast<u8>(0x20 + s);
}

// The entry on doubles for its callees of other areas, with the pools, the allocator and
// the copy real. Each disc wait reports done after `waits` frames; `bgm_request` leaves
// `bgm_loading` set for `music_frames` sleeps (0: the music was in memory).
struct Entry {
    // The doubles below capture this object's address, so an Entry has to stay where it was
    // constructed.
    GameMachine g;
    // Inputs, to be set before run: how many polls of each disc load answer not done, and how many
    // sleeps the music takes to load.
    u32 module_waits = 0, request_waits = 0, music_frames = 0;
    // left counts the not-done answers still to give for the current disc load. music_left counts
    // the sleeps until bgm_loading is cleared.
    u32 pending = 0, left = 0, music_left = 0;
    // What the two chunk pointers held when a disc load was started. Each start overwrites them,
    // so after a run with both loads they show what the request saw, not the module load.
    u32 chunk_table_seen = 0, chunk_params_seen = 0;
    // Makes run replace the real allocator by a double, which stands for a pool with no free
    // record.
    bool alloc_fails = false;

    Entry()
    {
        // Selections 0 to 14 have an entry. The variant with selection 255 must therefore take its
        // cursor from elsewhere, and the case table expects a fixed 12 for it.
        for (u32 s = 0; s < 15; ++s)
            put_byte(g, kSelectionCursorTable + s, cursor_of(s));
        // The two services the pools' reset ends with, of other areas.
        g.record_calls(kMessageLinesClear);
        g.record_calls(kFadeReset);
        g.record_calls(kScreenObjectsInit);
        g.record_calls(kScreenObjectsFrame);
        // The module load and the request share one counter. That works because the entry waits
        // the first out before it starts the second.
        g.record_calls(kModuleLoad, 0, 0, [this](CPUState*) { start_wait(module_waits); });
        g.record_calls(kCdRequestStart, 0, 0, [this](CPUState*) { start_wait(request_waits); });
        // The answer is formed before the count goes down, so n waits give n times 0 and then 1.
        // With left at 2 the polls return 0, 0, 1, which makes three polls and two sleeping
        // frames.
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* ctx) {
            ctx->gpr[kV0] = left == 0 ? 1 : 0;
            if (left > 0)
                --left;
        });
        // With music_frames at 0 the flag is written as 0, as if nothing had to be loaded; the
        // entry must still show one loading frame afterwards.
        g.record_calls(kBgmRequest, 0, 0, [this](CPUState*) {
            music_left = music_frames;
            put_byte(g, kBgmLoading, music_frames > 0 ? 1 : 0);
        });
        // Sleeps made before the music request find music_left at 0 and change nothing. With
        // music_frames at 3 the third sleep after the request clears the flag, and the entry sees
        // that at its next test.
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) {
            if (music_left > 0 && --music_left == 0)
                put_byte(g, kBgmLoading, 0);
        });
        g.record_calls(kLayerInit);
        g.record_calls(kPaletteCycleBegin);
        g.record_calls(kSelectModuleSetUp);
        g.record_calls(kEffectStart);
    }

    // Begins a simulated disc load and notes the chunk pointers at that moment. Reading them after
    // the run instead would not show whether they were set in time.
    void start_wait(u32 waits)
    {
        left = waits;
        chunk_table_seen = g.word(kCdCopyTargets);
        chunk_params_seen = g.word(kCdImageTargets);
    }

    // Prepares the record and the globals, then calls the entry once. The fatal assertion in here
    // leaves run but not the calling test, which goes on to its own checks.
    void run(u8 stage, u8 phase, u8 flags, u8 module)
    {
        // The double has to be in place before the call below, and it stays for later runs on the
        // same Entry.
        if (alloc_fails)
            g.record_calls(kObjAllocFx, 0, 0);
        put_byte(g, kStageByte, stage);
        put_byte(g, kPhaseByte, phase);
        put_byte(g, kModuleCurrent, module);
        put_byte(g, kBgmLoading, 0);
        // The fill comes first, because the stores below it place the few bytes the entry reads or
        // the test watches. A byte that still holds 0x5A afterwards was not changed by the entry.
        g.put_bytes(kR, std::string(kSubmodeStateBytes, '\x5A'));
        put_byte(g, kR + kSubmode, 0);
        put_byte(g, kR + kSubmodeEntryFlags, flags);
        // Both delay bytes get the same value, so the halfword reads 0x1111 in either byte order.
        // The variants' delays of 48 and 120 cannot be confused with it.
        put_byte(g, kR + kSubmodeDelay, 0x11);
        put_byte(g, kR + kSubmodeDelay + 1, 0x11);
        // Drops what was recorded earlier, so that order and calls_of cover this run alone.
        g.forget_calls();
        g.r[kS0] = kCallersS0;
        ASSERT_EQ(g.call(kStageSelectEntry, {kR}), End::Returned);
    }

    // The calls of the run, narrowed to the listed addresses. The list mixes doubles with routines
    // that really run, such as the pools' reset and the word copy. The two services called inside
    // that reset are left out, so they do not appear in the expected sequence either.
    std::vector<u32> order() const
    {
        return g.m.sequence_of({kObjPoolsReset, kScreenObjectsInit, kModuleLoad, kCdRequestStart, kCdRequestDone,
                                kScreenObjectsFrame, kTaskSleep, kBgmRequest, kLayerInit, kWordCopy,
                                kPaletteCycleBegin, kSelectModuleSetUp, kObjAllocFx, kEffectStart});
    }
};

// The calls the entry makes, worked out from its steps: a disc wait of n frames is n rounds of
// (done, frame, sleep) and the done that ends it; the music wait one (frame, sleep) round
// more than the frames the load takes, at least one.
std::vector<u32> expected_entry_calls(bool loads_module, u32 module_waits, u32 request_waits, u32 music_frames)
{
    std::vector<u32> c{kObjPoolsReset, kScreenObjectsInit};
    // Two frames give done, frame, sleep, done, frame, sleep, done. Zero frames still give one
    // done, because the entry polls before it decides whether to sleep.
    const auto wait = [&](u32 frames) {
        for (u32 i = 0; i < frames; ++i)
            c.insert(c.end(), {kCdRequestDone, kScreenObjectsFrame, kTaskSleep});
        c.push_back(kCdRequestDone);
    };
    // The module is loaded and waited for before the request starts, so its calls stand in front.
    // When module 0 is already current, the whole group is missing.
    if (loads_module) {
        c.push_back(kModuleLoad);
        wait(module_waits);
    }
    c.push_back(kCdRequestStart);
    wait(request_waits);
    // One loading frame is shown and slept through after the disc is done, before the music is
    // asked for.
    c.insert(c.end(), {kScreenObjectsFrame, kTaskSleep, kBgmRequest});
    // The wait draws and sleeps before it tests the flag. A music load of 0 frames and one of 1
    // frame therefore both take one round, and a load of 3 frames takes three.
    for (u32 i = 0; i < (music_frames == 0 ? 1 : music_frames); ++i)
        c.insert(c.end(), {kScreenObjectsFrame, kTaskSleep});
    // The layers are set up before the copies, and the effect object is requested before the
    // opening effect starts. The two equal kWordCopy entries cannot be told apart here; the test
    // compares the copied bytes instead.
    c.insert(c.end(), {kLayerInit, kLayerInit, kLayerInit, kWordCopy, kWordCopy, kPaletteCycleBegin,
                       kSelectModuleSetUp, kObjAllocFx, kEffectStart});
    return c;
}

TEST(StageSelectEntry, LoadsBehindTheLoadingScreenThenSetsTheScreenUpInOrder)
{
    // module is the one in memory at the start. The wait counts go into the Entry and also into
    // the expected sequence, so the two sides of the comparison use the same numbers.
    struct Case {
        const char* what;
        u8 module;
        u32 module_waits, request_waits, music_frames;
    };
    const Case cases[] = {
        {"module 0 in memory: no module load, request done at once, music in memory", 0, 0, 0, 0},
        {"another module: loaded first, both waits of several frames, music loading 3 frames", 2, 2, 3, 3},
        {"module 1, request done at once, music loading one frame", 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry e;
        e.module_waits = c.module_waits;
        e.request_waits = c.request_waits;
        e.music_frames = c.music_frames;
        // What the copies take from.
        std::string blocks(kTileBlocksBytes, '\0'), palette(kSourcePaletteBytes, '\0');
        // The product alone repeats every 256 bytes. The i / 251 term shifts each following
        // stretch, so a copy displaced by 256 bytes does not match: byte 0 is 0, while byte 256 is
        // 0 + 1.
        for (u32 i = 0; i < blocks.size(); ++i)
            blocks[i] = static_cast<char>(i * 7 + i / 251);
        for (u32 i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<char>(i * 13 + 5);
        e.g.put_bytes(kLoadedTileBlocks, blocks);
        e.g.put_bytes(kLoadedPalette, palette);
        // The destinations start with values other than the expected ones: 0 where 1 must appear,
        // nonzero where 0 must appear. Without this a store that never happened would pass.
        put_byte(e.g, kPaletteDirty, 0);
        e.g.put_half(kObjViewX, 0x1234);
        e.g.put_half(kObjViewY, 0x5678);
        for (u32 a : {kBackBlue, kBackGreen, kBackRed})
            put_byte(e.g, a, 0x80);
        // The length is given because the literal contains a zero byte, which would otherwise end
        // the string. The first two bytes must survive the entry and the last three must be
        // cleared.
        e.g.put_bytes(kEffectState, std::string("\x01\x02\x00\x33\x44\x55", 6));
        e.run(3, 2, 0, c.module);

        // Compares the whole sequence at once, so a missing, extra or misplaced call fails even
        // when the final memory is right.
        EXPECT_EQ(e.order(), expected_entry_calls(c.module != 0, c.module_waits, c.request_waits, c.music_frames));
        EXPECT_EQ(e.chunk_table_seen, kTitleChunkTable) << "the chunk tables are set before the first request";
        EXPECT_EQ(e.chunk_params_seen, kTitleChunkParams);
        // When another module is current, the one requested is module 0, whichever number was
        // loaded before.
        if (c.module != 0) {
            ASSERT_EQ(e.g.calls_of(kModuleLoad).size(), 1u);
            EXPECT_EQ(e.g.calls_of(kModuleLoad)[0].a[0], 0u);
        }
        ASSERT_EQ(e.g.calls_of(kCdRequestStart).size(), 1u);
        EXPECT_EQ(e.g.calls_of(kCdRequestStart)[0].a[0], kSelectRequest);
        ASSERT_EQ(e.g.calls_of(kScreenObjectsInit).size(), 1u);
        EXPECT_EQ(e.g.calls_of(kScreenObjectsInit)[0].a[0], 0u);
        ASSERT_EQ(e.g.calls_of(kBgmRequest).size(), 1u);
        EXPECT_EQ(e.g.calls_of(kBgmRequest)[0].a[0], kSelectMusic);
        // Each sleep is for a single frame, which keeps the loading screen drawn once per frame
        // while the entry waits.
        for (const auto& s : e.g.calls_of(kTaskSleep))
            EXPECT_EQ(s.a[0], 1u);
        const auto& layers = e.g.calls_of(kLayerInit);
        ASSERT_EQ(layers.size(), 3u);
        // The record and the second argument of each layer call, in call order: only the first
        // layer gets 2.
        const u32 layer_args[3][2] = {{kLayerRecord0, 2}, {kLayerRecord1, 0}, {kLayerRecord2, 0}};
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(layers[i].a[0], layer_args[i][0]) << "layer call " << i;
            EXPECT_EQ(layers[i].a[1], layer_args[i][1]) << "layer call " << i;
        }
        ASSERT_EQ(e.g.calls_of(kPaletteCycleBegin).size(), 1u);
        EXPECT_EQ(e.g.calls_of(kPaletteCycleBegin)[0].a[0], 0u);
        EXPECT_EQ(e.g.calls_of(kPaletteCycleBegin)[0].a[1], kSelectCycleSequence);
        ASSERT_EQ(e.g.calls_of(kEffectStart).size(), 1u);
        EXPECT_EQ(e.g.calls_of(kEffectStart)[0].a[0], kSelectOpenEffect);
        // Compared as a boolean, so a mismatch prints the message and not the two whole blocks.
        EXPECT_TRUE(e.g.bytes(kBlockStore, kTileBlocksBytes) == blocks) << "the tile blocks copied";
        EXPECT_TRUE(e.g.bytes(kPaletteSource, kSourcePaletteBytes) == palette) << "the palette copied";
        EXPECT_EQ(byte_at(e.g, kPaletteDirty), 1);
        EXPECT_EQ(e.g.half(kObjViewX), 0);
        EXPECT_EQ(e.g.half(kObjViewY), 0);
        for (u32 a : {kBackBlue, kBackGreen, kBackRed})
            EXPECT_EQ(byte_at(e.g, a), 0) << std::hex << a;
        EXPECT_EQ(e.g.bytes(kEffectState, 6), std::string("\x01\x02\x00\x00\x00\x00", 6));
        // The pools were reset, so the effect object is the fx pool's first record.
        const u32 fx = record_of(kPoolFx, 0);
        // The allocator marks the record in use and the entry fills in kind and parameter, so
        // these checks cover both sides of the spawn.
        EXPECT_EQ(byte_at(e.g, fx + kObjInUse), 1);
        EXPECT_EQ(byte_at(e.g, fx + kObjKind), kSelectFxKind);
        EXPECT_EQ(byte_at(e.g, fx + kObjParam), kSelectFxParam);
        // The register has to survive all the sleeps and calls of the run, not just a short
        // stretch of code.
        EXPECT_EQ(e.g.r[kS0], kCallersS0) << "s0 restored for the caller";
    }
}

TEST(StageSelectEntry, AFullEffectPoolSpawnsNothingAndTheEffectStillStarts)
{
    // The refused allocation must skip the writes to the object but not the effect start that
    // follows it.
    Entry e;
    e.alloc_fails = true;
    e.run(3, 2, 0, 0);
    // Every record of the pool is checked, so a kind written to any of them is found, not just one
    // in the first record.
    for (u32 i = 0; i < kPoolFx.records; ++i)
        EXPECT_EQ(byte_at(e.g, record_of(kPoolFx, i) + kObjKind), 0) << "fx record " << i;
    ASSERT_EQ(e.g.calls_of(kEffectStart).size(), 1u);
    EXPECT_EQ(e.g.calls_of(kEffectStart)[0].a[0], kSelectOpenEffect);
}

TEST(StageSelectEntry, PlacesTheCursorAndChoosesTheVariant)
{
    // The first three values are inputs and the rest are expected record bytes. next is the
    // sub-mode that sub-mode 3 hands over to once its wait is over.
    struct Case {
        const char* what;
        u8 stage, phase, flags;
        u8 selection, cursor, page, swap_locked, next;
        u16 delay;  // 0x1111: not written
    };
    // Stages 0 to 9 keep their number, 10, 12 and 13 give 10, 14 stays 14, and 15 and 200 give 0.
    // Page 1 goes with selections 5 to 10. The swap lock follows the phase alone, 1 for phases 0
    // and 1, so stage 5 at phase 0 gets its page and its lock for separate reasons. Bit 3 forces
    // selection 10 and bit 2 forces 255, whatever the stage; 0xF3 has neither bit and changes
    // nothing.
    const Case cases[] = {
        {"stage 0", 0, 2, 0, 0, cursor_of(0), 0, 0, 1, 0x1111},
        {"stage 4: page 0", 4, 3, 0, 4, cursor_of(4), 0, 0, 1, 0x1111},
        {"stage 5: page 1", 5, 0, 0, 5, cursor_of(5), 1, 1, 1, 0x1111},
        {"stage 9", 9, 1, 0, 9, cursor_of(9), 1, 1, 1, 0x1111},
        {"stage 10", 10, 2, 0, 10, cursor_of(10), 1, 0, 1, 0x1111},
        {"stage 12 shares selection 10", 12, 5, 0, 10, cursor_of(10), 1, 0, 1, 0x1111},
        {"stage 13 shares selection 10", 13, 2, 0, 10, cursor_of(10), 1, 0, 1, 0x1111},
        {"stage 14 keeps 14 on page 0", 14, 2, 0, 14, cursor_of(14), 0, 0, 1, 0x1111},
        {"stage 15 becomes 0", 15, 2, 0, 0, cursor_of(0), 0, 0, 1, 0x1111},
        {"stage 200 becomes 0", 200, 2, 0, 0, cursor_of(0), 0, 0, 1, 0x1111},
        {"phase 1 locks the swap", 2, 1, 0, 2, cursor_of(2), 0, 1, 1, 0x1111},
        {"bit 3: sub-mode 8 next", 2, 2, 0x08, 10, 9, 1, 0, 8, 120},
        {"bits 3 and 2: bit 3's variant", 14, 0, 0x0C, 10, 9, 1, 1, 8, 120},
        {"bit 2: sub-mode 7 next", 7, 2, 0x04, 255, 12, 0, 0, 7, 48},
        {"other bits: the cursor sub-mode", 1, 2, 0xF3, 1, cursor_of(1), 0, 0, 1, 0x1111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, so nothing written by the variant before can satisfy a
        // check.
        Entry e;
        e.run(c.stage, c.phase, c.flags, 0);
        const GameMachine& g = e.g;
        EXPECT_EQ(field(g, kSubmodeSelection), c.selection);
        EXPECT_EQ(field(g, kSubmodeCursor), c.cursor);
        EXPECT_EQ(field(g, kSubmodePage), c.page);
        EXPECT_EQ(field(g, kSubmodeSwapLocked), c.swap_locked);
        EXPECT_EQ(field(g, kSubmodeNext), c.next);
        EXPECT_EQ(g.half(kR + kSubmodeDelay), c.delay);
        // The entry ends in the waiting sub-mode in all variants. With timed at 0 that wait is for
        // the opening effect to finish, not for a frame count.
        EXPECT_EQ(field(g, kSubmode), 3);
        EXPECT_EQ(field(g, kSubmodeTimed), 0);
        EXPECT_EQ(field(g, kSubmodeInputLocked), 0);
        EXPECT_EQ(field(g, kSubmodeStep), 0);
        EXPECT_EQ(field(g, kSubmodeSubstep), 0);
        EXPECT_EQ(field(g, kSubmodeEntryFlags), c.flags) << "the flags are left as they were";
        // The fill is still there, so the entry leaves this byte and the timer alone. Neither may
        // be assumed to hold a useful value when the cursor sub-mode begins.
        EXPECT_EQ(field(g, kSubmodeCursorReturn), 0x5A);
        EXPECT_EQ(field(g, kSubmodeTimer), 0x5A);
        EXPECT_EQ(byte_at(g, kStageByte), c.stage) << "the stage is only read";
    }
}

TEST(StageSelectEntry, ResumesLeaveWhatTheStraightRunLeaves)
{
    Entry e;
    // Every wait must last at least one frame, or the sleeping stretches of the loops are not
    // entered and their addresses count as unreached.
    e.module_waits = 1;
    e.request_waits = 1;
    e.music_frames = 2;
    // The plain entry, the variant of bit 3 and the variant of bit 2, so that the stretch that
    // chooses between them is covered on each side.
    const u8 flags[] = {0, 0x08, 0x04};
    const std::vector<u32> unreached = check_resumes(
        e.g,
        {kEntryAfterPoolsReset, kEntryAfterScreenInit, kEntryModuleWait, kEntryModuleWaitTest, kEntryModuleWaitSleep,
         kEntryModuleWaitNext, kEntryRequestWait, kEntryRequestWaitTest, kEntryRequestWaitSleep, kEntryRequestWaitNext,
         kEntryLoadedSleep, kEntryMusic, kEntryMusicWait, kEntryMusicWaitSleep, kEntryMusicWaitTest, kEntryAfterLayer0,
         kEntryAfterLayer1, kEntryAfterLayer2, kEntryAfterTileCopy, kEntryAfterPaletteCopy, kStageSelectEntryRest,
         kEntryRestAfterCycle, kEntryRestAfterModule, kEntryRestAfterAlloc},
        std::size(flags), [&](size_t i) {
            // Module 1 is current, which forces the module load and its wait. Phase 1 makes the
            // swap lock 1, so the lock's store shows in the compared bytes.
            e.run(static_cast<u8>(6 + i), 1, flags[i], 1);
            // Everything the runs are compared by goes into this string: the record, the start of
            // the first effect object and the call order. A difference outside these is not
            // noticed.
            std::string left = e.g.bytes(kR, kSubmodeStateBytes) + e.g.bytes(record_of(kPoolFx, 0), 8);
            for (u32 a : e.order())
                left += std::to_string(a) + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- Sub-mode 1 ----

struct CursorIn {
    // The record's bytes before the call. cursor and selection are separate, so a case can start
    // with them in disagreement and show which one a decision uses.
    u8 cursor, selection, cursor_return, page;
    // The buttons newly pressed in this frame, as one mask; several bits may be set together.
    u16 pad;
    // The default phase of 2 is the lowest at which Down may reach positions 12 and 13, so cases
    // that leave it out can move freely.
    u8 phase = 2, swap_locked = 0, input_locked = 0;
    // Compared as a signed number with each record index, so -1 matches none and all records stay
    // open.
    int completed = -1;  // the stage record set, if any
};

struct CursorOut {
    // The refresh runs last, on the leaving paths too, so selection is normally the table's entry
    // for the final cursor, not the value the confirm was decided by.
    u8 cursor, selection, cursor_return, page, input_locked;
    bool leaves;  // sub-mode 3 after 48 frames
    u8 next;      // when it leaves
    std::vector<u32> sounds;
    // The default is the mark run_cursor puts into the stage byte, meaning the stage was not
    // touched. Only the special choice writes it here.
    u8 stage = 0x21;
};

// The record's other bytes start as marks, so a store that should not happen shows.
void run_cursor(GameMachine& g, const CursorIn& in)
{
    // Sub-mode, step and substep. The odd step and substep values let a case see whether leaving
    // cleared them.
    g.put_bytes(kR, std::string("\x01\x22\x33", 3));
    put_byte(g, kR + kSubmodeSwapLocked, in.swap_locked);
    put_byte(g, kR + kSubmodeSelection, in.selection);
    put_byte(g, kR + kSubmodeCursor, in.cursor);
    put_byte(g, kR + kSubmodeCursorReturn, in.cursor_return);
    put_byte(g, kR + kSubmodePage, in.page);
    put_byte(g, kR + kSubmodeInputLocked, in.input_locked);
    // Six bytes from the entry flags on; the last three are the timer, the timed flag and the next
    // sub-mode. The handler may change those three only when it leaves.
    g.put_bytes(kR + kSubmodeEntryFlags, std::string("\x99\x98\x97\x77\x66\x44", 6));
    put_byte(g, kPhaseByte, in.phase);
    put_byte(g, kStageByte, 0x21);
    // Writes all sixteen flags each time, because the machine is reused and an earlier case may
    // have completed a record.
    for (u32 k = 0; k < 16; ++k)
        put_byte(g, kVariantRecords + kVariantRecordBytes * k + kVariantAvailable, in.completed == int(k) ? 1 : 0);
    g.put_half(kPad1Pressed, in.pad);
    g.forget_calls();
    ASSERT_EQ(g.call(kStageSelectCursor, {kR}), End::Returned);
}

TEST(StageSelectCursor, MovesSwapsConfirmsAndRefreshesTheSelection)
{
    // The confirm buttons. The d-pad bits lie in the top four bits of the same word, so 0xF000
    // presses all directions and can be combined with either button.
    constexpr u16 kStart = 0x0800, kCross = 0x0040;
    struct Case {
        const char* what;
        // Cursor, selection, cursor_return, page and pad, then optionally the phase, the swap
        // lock, the input lock and the completed record.
        CursorIn in;
        // Cursor, selection, cursor_return, page and input lock, then whether the handler leaves,
        // the next sub-mode, the sounds and optionally the stage.
        CursorOut out;
    };
    // Directions act in the order up, down, left, right, each from where the last one ended. Up
    // and Right from 5 go to 1, then 2. One sound is played and cursor_return becomes 5, the start
    // of the frame; if the net move is nothing, neither happens. A confirm is tested before the
    // moves: selection 3 looks at record 8 - 3 = 5 and goes to sub-mode 4 while it is open, to 2
    // once completed. From 12 and 13 Up takes cursor_return, not the table's entry.
    const Case cases[] = {
        {"Right", {5, 5, 0x5A, 0, kPadRight}, {6, 6, 5, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Left past the row's first", {4, 4, 0x5A, 0, kPadLeft}, {7, 7, 4, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Right past the row's last", {11, 14, 0x5A, 1, kPadRight}, {8, 8, 11, 1, 0, false, 0, {kSfxCursorMoved}}},
        {"Up past the top row", {1, 1, 0x5A, 0, kPadUp}, {13, 13, 1, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Down past the bottom row", {10, 10, 0x5A, 0, kPadDown}, {2, 2, 10, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Down from 13 past the bottom", {13, 13, 0x5A, 0, kPadDown}, {1, 1, 13, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Right within the pair", {12, 12, 0x5A, 0, kPadRight}, {13, 13, 12, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Up from 12 goes to cursor_return", {12, 12, 6, 0, kPadUp}, {6, 6, 12, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Up from 13 goes to cursor_return", {13, 13, 3, 1, kPadUp}, {3, 3, 13, 1, 0, false, 0, {kSfxCursorMoved}}},
        {"Down onto 12 before phase 2: refused, silent", {8, 8, 0x5A, 0, kPadDown, 1},
         {8, 8, 0x5A, 0, 0, false, 0, {}}},
        {"Down onto 12 from phase 2", {8, 8, 0x5A, 0, kPadDown, 2}, {12, 12, 8, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Down refused, then Right from the start", {8, 8, 0x5A, 0, kPadDown | kPadRight, 0},
         {9, 9, 8, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Up and Right: two moves, one sound", {5, 5, 0x5A, 0, kPadUp | kPadRight},
         {2, 2, 5, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"Left then Right back: silent, cursor_return kept", {6, 6, 0x5A, 0, kPadLeft | kPadRight},
         {6, 6, 0x5A, 0, 0, false, 0, {}}},
        {"all four: up, down back, left, right back", {6, 6, 0x5A, 0, 0xF000}, {6, 6, 0x5A, 0, 0, false, 0, {}}},
        {"locked: only the refresh", {5, 0x99, 0x5A, 0, kPadRight | kStart, 2, 0, 1},
         {5, 5, 0x5A, 0, 1, false, 0, {}}},
        {"Start on selection 0: the stage", {0, 0, 0x5A, 0, kStart}, {0, 0, 0x5A, 0, 0, true, 2, {kSfxConfirm}}},
        {"Cross on selection 9: the stage", {9, 9, 0x5A, 1, kCross}, {9, 9, 0x5A, 1, 0, true, 2, {kSfxConfirm}}},
        {"Start and Cross on selection 3, record 5 open: its intro", {3, 3, 0x5A, 0, kStart | kCross},
         {3, 3, 0x5A, 0, 0, true, 4, {kSfxConfirm}}},
        {"selection 3 with record 5 completed: the stage", {3, 3, 0x5A, 0, kStart, 2, 0, 0, 5},
         {3, 3, 0x5A, 0, 0, true, 2, {kSfxConfirm}}},
        {"selection 8 with another record completed: its intro", {8, 8, 0x5A, 0, kCross, 2, 0, 0, 5},
         {8, 8, 0x5A, 0, 0, true, 4, {kSfxConfirm}}},
        {"selection 1 with record 7 completed", {1, 1, 0x5A, 0, kCross, 2, 0, 0, 7},
         {1, 1, 0x5A, 0, 0, true, 2, {kSfxConfirm}}},
        {"the confirm decides by the selection, not the cursor", {5, 0, 0x5A, 0, kStart},
         {5, 5, 0x5A, 0, 0, true, 2, {kSfxConfirm}}},
        {"a confirm with a d-pad bit: no move", {5, 5, 0x5A, 0, kStart | kPadRight},
         {5, 5, 0x5A, 0, 0, true, 4, {kSfxConfirm}}},
        {"selection 14: its own sound, stage 14", {11, 14, 0x5A, 0, kStart},
         {11, 14, 0x5A, 0, 0, true, 6, {kSfxConfirmSpecial}, 14}},
        {"selection 10 from phase 5: the interlude", {10, 10, 0x5A, 1, kStart, 5},
         {10, 10, 0x5A, 1, 0, true, 5, {kSfxConfirm}}},
        {"selection 10 at phase 4: no confirm, the d-pad acts", {10, 10, 0x5A, 1, kStart | kPadRight, 4},
         {11, 14, 10, 1, 0, false, 0, {kSfxCursorMoved}}},
        {"the swap 12 to 13", {12, 12, 6, 0, kStart}, {13, 13, 8, 1, 1, false, 0, {}}},
        {"the swap 13 to 12", {13, 13, 3, 1, kCross}, {12, 12, 13, 0, 1, false, 0, {}}},
        {"the swap from 15 (12-15 all pair)", {15, 15, 0, 0, kStart}, {14, 15, 14, 1, 1, false, 0, {}}},
        {"swap with a d-pad bit: no move", {12, 12, 6, 0, kStart | kPadUp}, {13, 13, 8, 1, 1, false, 0, {}}},
        {"swap locked: the d-pad acts instead", {12, 12, 6, 0, kStart | kPadUp, 2, 1},
         {6, 6, 12, 0, 0, false, 0, {kSfxCursorMoved}}},
        {"selection 11 away from 12-15: no confirm, no move", {10, 11, 0x5A, 0, kStart},
         {10, 10, 0x5A, 0, 0, false, 0, {}}},
        {"no buttons", {7, 0x99, 0x5A, 0, 0}, {7, 7, 0x5A, 0, 0, false, 0, {}}},
        {"cursor -1: the refresh reads it unsigned", {0xFF, 0x99, 0x5A, 0, 0}, {0xFF, 0x42, 0x5A, 0, 0, false, 0, {}}},
    };
    // One machine serves all cases. That holds because run_cursor rewrites the record, the stage,
    // the phase, the flags and the pad before each call.
    GameMachine g;
    lay_screen(g);
    g.record_calls(kSfxPlay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_cursor(g, c.in);
        const CursorOut& o = c.out;
        EXPECT_EQ(field(g, kSubmodeCursor), o.cursor);
        EXPECT_EQ(field(g, kSubmodeSelection), o.selection);
        EXPECT_EQ(field(g, kSubmodeCursorReturn), o.cursor_return);
        EXPECT_EQ(field(g, kSubmodePage), o.page);
        EXPECT_EQ(field(g, kSubmodeInputLocked), o.input_locked);
        // The handler reads the swap lock but must not change it, not even when it swaps; the lock
        // it sets then is the input lock.
        EXPECT_EQ(field(g, kSubmodeSwapLocked), c.in.swap_locked);
        // Collected in order, so a second sound in one frame fails as well as a wrong one.
        std::vector<u32> sounds;
        for (const auto& call : g.calls_of(kSfxPlay))
            sounds.push_back(call.a[0]);
        EXPECT_EQ(sounds, o.sounds);
        EXPECT_EQ(byte_at(g, kStageByte), o.stage);
        const std::string rest = g.bytes(kR + kSubmodeEntryFlags, 6);
        // Leaving goes through sub-mode 3 with the timed flag set: the wait counts kLeaveFrames
        // down and then enters next. Step has to be 0, because that wait treats any other step as
        // already past its timer.
        if (o.leaves) {
            EXPECT_EQ(g.bytes(kR, 3), std::string("\x03\x00\x00", 3)) << "sub-mode 3, step and substep 0";
            EXPECT_EQ(rest, std::string("\x99\x98\x97", 3) + static_cast<char>(kLeaveFrames) + '\x01' +
                                static_cast<char>(o.next));
        } else {
            // Staying must leave all the marks as they were, including those of the timer, the
            // timed flag and the next sub-mode.
            EXPECT_EQ(g.bytes(kR, 3), std::string("\x01\x22\x33", 3));
            EXPECT_EQ(rest, std::string("\x99\x98\x97\x77\x66\x44", 6));
        }
    }
}

// After the swap the pad stays locked: the next frame's presses only refresh.
TEST(StageSelectCursor, TheSwapLocksThePadForTheFramesAfter)
{
    GameMachine g;
    lay_screen(g);
    g.record_calls(kSfxPlay);
    // Swaps 12 to 13 and sets the input lock, while the swap lock stays 0. A further Start would
    // therefore swap again if the input lock did not prevent it.
    run_cursor(g, {12, 12, 6, 0, 0x0800});
    ASSERT_EQ(field(g, kSubmodeInputLocked), 1);
    // Start would swap back to 12 and Down would go to 1, so a cursor that remains on 13 shows
    // that neither press was acted on.
    g.put_half(kPad1Pressed, kPadDown | 0x0800);
    g.forget_calls();
    ASSERT_EQ(g.call(kStageSelectCursor, {kR}), End::Returned);
    EXPECT_EQ(field(g, kSubmodeCursor), 13);
    EXPECT_EQ(field(g, kSubmodeSelection), 13);
    // The swap stays in the cursor sub-mode; the handler goes on being called but only refreshes.
    EXPECT_EQ(field(g, kSubmode), 1);
    EXPECT_TRUE(g.calls_of(kSfxPlay).empty());
}

TEST(StageSelectCursor, TheLockedPathCostsItsBlocks)
{
    GameMachine g;
    lay_screen(g);
    g.time_loads(false);
    // The first pass brings the code into the instruction cache, so the count read afterwards is
    // free of cache misses. The record is set up again each time, so both passes take the same
    // path.
    for (int warm = 0; warm < 2; ++warm)
        run_cursor(g, {5, 0, 0, 0, kPadRight, 2, 0, 1});
    // the entry stretch, the refresh's load and the refresh; loads: the cursor, the pad word,
    // the lock, the cursor again, the selection, then ra and s0-s3
    EXPECT_EQ(g.cycles(), instructions_of({{kStageSelectCursor, kCursorConfirmChoice},
                                           {kCursorRefreshLoad, kCursorRefresh},
                                           {kCursorRefresh, kSubmodeExit}}) -
                              10);
}

TEST(StageSelectCursor, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    lay_screen(g);
    g.record_calls(kSfxPlay);
    // The special choice, a frame with two moves, the swap, and a confirm that finds record 5
    // completed. Together they lead through the listed stretches; dropping one leaves some address
    // unreached.
    const CursorIn ins[] = {{14, 14, 0, 0, 0x0800}, {5, 5, 0, 0, kPadUp | kPadRight}, {12, 12, 6, 0, 0x0800},
                            {3, 3, 0, 0, 0x0040, 2, 0, 0, 5}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kCursorAfterSpecialSound, kCursorConfirmChoice, kCursorConfirmStage, kCursorLeave, kCursorSwap,
         kCursorMovesEntry, kCursorMoves, kCursorReturnKeep, kCursorRefreshLoad, kCursorRefresh},
        std::size(ins), [&](size_t i) {
            run_cursor(g, ins[i]);
            // The stage byte is added because the special choice writes it outside the record, and
            // the sounds because they leave no trace in memory here.
            std::string left = g.bytes(kR, kSubmodeStateBytes) + g.bytes(kStageByte, 1);
            for (const auto& call : g.calls_of(kSfxPlay))
                left += std::to_string(call.a[0]) + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- Sub-modes 2 and 3 ----

TEST(SubmodeExit, StartsEffect11ThenWaitsThenHandsTheSelectionToTheStage)
{
    // step and running are the two bytes the handler decides by; starts and leaves are never both
    // expected, since starting the effect and leaving take separate frames.
    struct Case {
        const char* what;
        u8 step, running;
        bool starts, leaves;
    };
    const Case cases[] = {
        {"step 0: only the effect started, even while one runs", 0, 1, true, false},
        {"step 0 with nothing running: the same", 0, 0, true, false},
        {"step 1 while the effect runs: nothing", 1, 1, false, false},
        {"step 1 with no effect running: the stage", 1, 0, false, true},
        {"any step but 0 counts as started", 0x80, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        g.record_calls(kEffectStart);
        g.record_calls(kPaletteCycleStop);
        // The length 15 is given because the literal has a zero in it. The 7 in the fifth byte is
        // the selection, which the stage byte must receive when the handler leaves.
        g.put_bytes(kR, std::string("\x02\x00\x44\x01\x07\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E", 15));
        put_byte(g, kR + kSubmodeStep, c.step);
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kStageByte, 0x21);
        put_byte(g, kSceneState, 2);
        ASSERT_EQ(g.call(kSubmodeExit, {kR}), End::Returned);
        ASSERT_EQ(g.calls_of(kEffectStart).size(), c.starts ? 1u : 0u);
        if (c.starts) {
            EXPECT_EQ(g.calls_of(kEffectStart)[0].a[0], kSelectCloseEffect);
        }
        ASSERT_EQ(g.calls_of(kPaletteCycleStop).size(), c.leaves ? 1u : 0u);
        if (c.leaves) {
            EXPECT_EQ(g.calls_of(kPaletteCycleStop)[0].a[0], 0u);
        }
        // Starting the effect turns the step into 1. Otherwise the step is kept, 0x80 included,
        // until leaving clears it.
        const u8 step_after = c.starts ? 1 : c.step;
        const std::string tail("\x07\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E", 11);
        // Leaving clears only the first four bytes, so sub-mode 0 is next. The selection and what
        // follows it remain in the record.
        EXPECT_EQ(g.bytes(kR, 15), c.leaves ? std::string(4, '\0') + tail
                                            : std::string("\x02", 1) + static_cast<char>(step_after) + "\x44\x01" + tail);
        // The scene state goes up together with the stage byte, so the stage is already chosen
        // when the scene changes from 2 to 3.
        EXPECT_EQ(byte_at(g, kStageByte), c.leaves ? 7 : 0x21);
        EXPECT_EQ(byte_at(g, kSceneState), c.leaves ? 3 : 2);
    }
}

TEST(SubmodeExit, TheWaitingFrameCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    // The same waiting frame twice: the first fills the instruction cache and the second is the
    // one measured. Step 1 with the effect running takes the path that changes nothing.
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kR + kSubmodeStep, 1);
        put_byte(g, kEffectState + kEffectRunning, 1);
        ASSERT_EQ(g.call(kSubmodeExit, {kR}), End::Returned);
    }
    // the step test, the running test and the close; loads: step, running, ra, s0
    EXPECT_EQ(g.cycles(), instructions_of({{kSubmodeExit, 0x800FFF88}, {0x800FFFA0, 0x800FFFB4},
                                           {0x800FFFE0, kSubmodeWaitSwitch}}) -
                              4);
}

// Sub-mode 3 frame by frame: before each call the effect's running byte and the music's
// loading byte as the frame has them; after it the sub-mode, step and timer bytes.
TEST(SubmodeWaitSwitch, WaitsTheTimerOrTheEffectAndTheMusicThenSwitches)
{
    // The first two values are put into memory before the frame's call; the last three are what
    // the record must hold after it.
    struct Frame {
        u8 running, loading;
        u8 submode, step, timer;
    };
    struct Case {
        const char* what;
        u8 timed, timer, next;
        bool music_loads;  // the intro music's request leaves `bgm_loading` set
        // An empty list stands for the long case, whose frames the loop generates.
        std::vector<Frame> frames;
        u32 music_requests;
    };
    // The timer is tested before it is counted down, so a timer of n switches in frame n + 1: 2
    // gives 1, 0, then the switch. Once the wait is over, a pending music load moves the step to
    // 1, and from then on only the loading flag matters. That is why the untimed case with a load
    // switches in its third frame although the effect is running again. The intro music is
    // requested only when the wait was timed and the next sub-mode is 4.
    const Case cases[] = {
        {"48 frames as a confirm leaves: the switch in frame 49 without music", 1, 48, 2, false, {}, 0},
        {"timer 2, sub-mode 2", 1, 2, 2, false, {{0, 0, 3, 0, 1}, {0, 0, 3, 0, 0}, {0, 0, 2, 0, 0}}, 0},
        {"timer 0: fires in the first frame", 1, 0, 6, false, {{1, 0, 6, 0, 0}}, 0},
        {"sub-mode 4 next: music 34 once, switch in the same frame when it is in memory", 1, 1, 4, false,
         {{0, 0, 3, 0, 0}, {0, 0, 4, 0, 0}}, 1},
        {"sub-mode 4 with the music loading: held until it has started", 1, 0, 4, true,
         {{0, 0, 3, 1, 0}, {0, 1, 3, 1, 0}, {0, 1, 3, 1, 0}, {0, 0, 4, 0, 0}}, 1},
        {"a pending load of earlier music holds the timed switch too", 1, 0, 5, false,
         {{0, 1, 3, 1, 0}, {0, 0, 5, 0, 0}}, 0},
        {"untimed: held while the effect runs", 0, 9, 1, false, {{1, 0, 3, 0, 9}, {1, 0, 3, 0, 9}, {0, 0, 1, 0, 9}}, 0},
        {"untimed, nothing running: the first frame", 0, 0, 7, false, {{0, 0, 7, 0, 0}}, 0},
        {"untimed with a music load: step 1 held", 0, 0, 8, false, {{0, 1, 3, 1, 0}, {1, 1, 3, 1, 0}, {1, 0, 8, 0, 0}}, 0},
        {"untimed with sub-mode 4 next: no music request", 0, 0, 4, false, {{0, 0, 4, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Frame> frames = c.frames;
        if (frames.empty()) {
            // Frame 1 leaves 47 in the timer and frame 48 leaves 0, so the switch comes in the
            // frame added after the loop. The effect runs throughout, which shows that the timed
            // wait ignores it.
            for (u8 f = 1; f <= 48; ++f)
                frames.push_back({1, 0, 3, 0, static_cast<u8>(48 - f)});
            frames.push_back({1, 0, 2, 0, 0});
        }
        GameMachine g;
        // The flag is set during the call itself, so the handler's test later in the same frame
        // already sees the load as pending.
        g.record_calls(kBgmRequest, 0, 0, [&](CPUState*) {
            if (c.music_loads)
                put_byte(g, kBgmLoading, 1);
        });
        // Twelve bytes, followed by the three that the stores below set. Step starts at 0, so the
        // wait is still to be served.
        g.put_bytes(kR, std::string("\x03\x00\x55\x01\x07\x05\x06\x07\x08\x09\x0A\x0B", 12));
        put_byte(g, kR + kSubmodeTimer, c.timer);
        put_byte(g, kR + kSubmodeTimed, c.timed);
        put_byte(g, kR + kSubmodeNext, c.next);
        u32 requests = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            put_byte(g, kEffectState + kEffectRunning, frames[f].running);
            put_byte(g, kBgmLoading, frames[f].loading);
            // Cleared for each frame, with requests adding up across them. A request repeated
            // while the music loads would therefore be counted twice.
            g.forget_calls();
            ASSERT_EQ(g.call(kSubmodeWaitSwitch, {kR}), End::Returned);
            for (const auto& call : g.calls_of(kBgmRequest)) {
                EXPECT_EQ(call.a[0], kIntroMusic);
                ++requests;
            }
            EXPECT_EQ(field(g, kSubmode), frames[f].submode);
            EXPECT_EQ(field(g, kSubmodeStep), frames[f].step);
            EXPECT_EQ(field(g, kSubmodeTimer), frames[f].timer);
        }
        EXPECT_EQ(requests, c.music_requests);
        EXPECT_EQ(field(g, kSubmodeTimed), 0) << "cleared by the switch";
        EXPECT_EQ(field(g, kSubmodeNext), 0);
        // The switch keeps the substep and the bytes after it, so the sub-mode that follows finds
        // the selection and the cursor as they were.
        EXPECT_EQ(g.bytes(kR + 2, 10), std::string("\x55\x01\x07\x05\x06\x07\x08\x09\x0A\x0B", 10));
    }
}

TEST(SubmodeWaitSwitch, TheUntimedSwitchCostsItsStretches)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        // Rewritten on each pass, because the switch replaces the sub-mode and clears next, the
        // last byte. Without it the second pass would enter sub-mode 0.
        g.put_bytes(kR, std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07", 15));
        put_byte(g, kEffectState + kEffectRunning, 0);
        put_byte(g, kBgmLoading, 0);
        ASSERT_EQ(g.call(kSubmodeWaitSwitch, {kR}), End::Returned);
        ASSERT_EQ(field(g, kSubmode), 7);
    }
    // every stretch but the timer path and the count-down; loads: step, timed, running, step,
    // bgm_loading, next_submode, ra, s0
    EXPECT_EQ(g.cycles(), instructions_of({{kSubmodeWaitSwitch, kWaitTimer},
                                           {kWaitOver, kWaitCountDown},
                                           {kWaitStepReload, 0x801000D0}}) -
                              8);
}

TEST(SubmodeWaitSwitch, ResumesAtItsStretchesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    g.record_calls(kBgmRequest);
    struct In {
        u8 step, timed, timer, next, running, loading;
    };
    // In turn: the timer counting down, a timer that has run out with the intro music to request,
    // the effect idle, the effect still running, and step 1 held by a music load.
    const In ins[] = {{0, 1, 3, 2, 0, 0}, {0, 1, 0, 4, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 1, 0}, {1, 0, 0, 6, 0, 1}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kWaitStepTest, kWaitTimedLoad, kWaitTimedTest, kWaitEffectTest, kWaitEffectIdle, kWaitEffectIdleOn, kWaitTimer,
         kWaitOver, kWaitCountDown, kWaitStepReload, kWaitStepReloadTest, kWaitSwitch, kWaitEpilogue},
        std::size(ins), [&](size_t i) {
            const In& in = ins[i];
            g.put_bytes(kR, std::string(15, '\0'));
            put_byte(g, kR, 3);
            put_byte(g, kR + kSubmodeStep, in.step);
            put_byte(g, kR + kSubmodeTimed, in.timed);
            put_byte(g, kR + kSubmodeTimer, in.timer);
            put_byte(g, kR + kSubmodeNext, in.next);
            put_byte(g, kEffectState + kEffectRunning, in.running);
            put_byte(g, kBgmLoading, in.loading);
            g.forget_calls();
            // A non-fatal check, because the lambda returns a string and a fatal one can only be
            // used where nothing is returned.
            EXPECT_EQ(g.call(kSubmodeWaitSwitch, {kR}), End::Returned);
            // The number of requests is part of the result, so a resumed run that asks for the
            // music again differs from the straight one.
            return g.bytes(kR, 15) + std::to_string(g.calls_of(kBgmRequest).size());
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(SubmodeExit, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    g.record_calls(kEffectStart);
    g.record_calls(kPaletteCycleStop);
    // Step 0 reaches the stretch after the effect start and step 1 the one after the cycle stop,
    // so both values are needed.
    const u8 steps[] = {0, 1};
    const std::vector<u32> unreached =
        check_resumes(g, {kExitAfterEffectStart, kExitAfterCycleStop}, std::size(steps), [&](size_t i) {
            // The fifth byte, 9, is the selection, so in the run with step 1 the stage byte must
            // change from 0x21 to 9.
            g.put_bytes(kR, std::string("\x02\x00\x01\x01\x09", 5));
            put_byte(g, kStageByte, 0x21);
            put_byte(g, kR + kSubmodeStep, steps[i]);
            put_byte(g, kEffectState + kEffectRunning, 0);
            put_byte(g, kSceneState, 2);
            g.forget_calls();
            EXPECT_EQ(g.call(kSubmodeExit, {kR}), End::Returned);
            return g.bytes(kR, 5) + g.bytes(kSceneState, 1) + g.bytes(kStageByte, 1) +
                   std::to_string(g.calls_of(kEffectStart).size());
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- The walk ----

// Game scene 2's stage select driven through the frame loop: slot 0 runs a guest task that
// calls the sub-mode step once a frame and sleeps a frame (the real task services), slot 2
// the real effect task behind the real effect start; the frame's end (the palette fade, after
// the slot walk) notes the bytes and puts the next frame's pad word. The disc, music and
// drawing services are doubles; the pools' reset, the copies and the allocator are real.
constexpr u32 effect_routine(u32 n)
{
    // Addresses for the effect routines' doubles, 0x10 apart so that each effect has its own:
    // effect 10 is at 0x800760A0 and effect 11 at 0x800760B0.
    return 0x80076000 + 0x10 * n;
}

// The bytes compared at each frame's end. They are taken after all the task slots have run, so a
// change by any task in that frame is included.
struct Seen {
    u8 submode, step, cursor, cursor_return, scene;
    bool operator==(const Seen&) const = default;
};

// Goes through std::to_string, since a u8 sent to a stream directly would print as a character.
std::string to_string(const Seen& s)
{
    return "sub-mode " + std::to_string(s.submode) + " step " + std::to_string(s.step) + " cursor " +
           std::to_string(s.cursor) + " return " + std::to_string(s.cursor_return) + " scene " +
           std::to_string(s.scene);
}

struct SelectWalk {
    GameMachine g;
    GuestProgram body = load_guest_program("game_stage_select_task");
    // Must be filled before the walk starts: its length decides in which frame the walk stops.
    std::vector<u16> pads;  // by frame, from the first
    std::vector<Seen> seen;
    u32 waits_left = 0, music_left = 0;
    // How often each effect's routine has run, indexed by the effect number less
    // kSelectOpenEffect.
    u32 effect_calls[2] = {0, 0};

    SelectWalk()
    {
        // Each slot needs a stack of its own even while free, because the effect start gives one
        // of them a task during the walk.
        for (u32 i = 0; i < kTaskSlots; ++i) {
            const u32 slot = kTaskTable + kTaskRecordBytes * i;
            g.put_half(slot + kTaskState, kTaskFree);
            g.put_word(slot + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        // Slot 0 is the one task made ready by hand. It gets the guest program's entry and its gp,
        // without which the program could not find its own data.
        g.put_half(kTaskTable + kTaskState, kTaskStartPending);
        g.put_word(kTaskTable + kTaskEntry, body.symbol("select_task"));
        g.put_word(kTaskTable + kTaskGlobalPointer, body.gp);
        g.put_word(kTaskCurrent, kTaskWalkEnd);
        for (u32 callee : {kGpuSyncFront, kVsync, kSoftResetCheck, kMessageLinesClear, kFadeReset, kScreenObjectsInit,
                           kScreenObjectsFrame, kLayerInit, kPaletteCycleBegin, kSelectModuleSetUp, kFxUpdateAll,
                           kPaletteCycleStep, kObjDrawAll, kTileLayersDraw, kSfxPlay})
            g.record_calls(callee);
        // Each disc load takes one frame; the music two.
        g.record_calls(kModuleLoad, 0, 0, [this](CPUState*) { waits_left = 1; });
        g.record_calls(kCdRequestStart, 0, 0, [this](CPUState*) { waits_left = 1; });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* ctx) {
            ctx->gpr[kV0] = waits_left == 0 ? 1 : 0;
            if (waits_left > 0)
                --waits_left;
        });
        // Counted at the frame's end here, not per sleep. The request comes in frame 4, the count
        // reaches 0 at the end of frame 5, and the entry goes on in frame 6.
        g.record_calls(kBgmRequest, 0, 0, [this](CPUState*) {
            music_left = 2;
            put_byte(g, kBgmLoading, 1);
        });
        // Effects 10 and 11 end on their third frame.
        for (u32 n = 0; n < 2; ++n) {
            g.put_word(kEffectTable + 4 * (kSelectOpenEffect + n), effect_routine(kSelectOpenEffect + n));
            // A return of 1 ends the effect. The first run falls in the frame that starts it,
            // because slot 2 is walked after slot 0, so effect 10 runs in frames 6, 7 and 8.
            g.record_calls(effect_routine(kSelectOpenEffect + n), 0, 0,
                           [this, n](CPUState* ctx) { ctx->gpr[kV0] = ++effect_calls[n] == 3 ? 1 : 0; });
        }
        // Marks the end of a frame: it notes the bytes, lets the music load advance, then prepares
        // the next frame. Noting first keeps the row free of the next frame's input.
        g.record_calls(kPaletteFadeApply, 0, 0, [this](CPUState*) {
            seen.push_back({field(g, kSubmode), field(g, kSubmodeStep), field(g, kSubmodeCursor),
                            field(g, kSubmodeCursorReturn), byte_at(g, kSceneState)});
            if (music_left > 0 && --music_left == 0)
                put_byte(g, kBgmLoading, 0);
            // After the push, seen.size() is the index of the next frame: at the end of frame 1 it
            // is 1, which selects the second pad word. Once no word is left the machine is
            // stopped, as the frame loop does not end by itself.
            if (seen.size() < pads.size())
                g.put_half(kPad1Pressed, pads[seen.size()]);
            else
                g.m.stop();
        });
        // The screen's tables: position p shows selection p (11 the special choice 14), the
        // entry places selection s on position s (14 on 11), and selection 3 decides by stage
        // record 5, which is completed.
        lay_screen(g);
        // The order is the sub-mode number, 0 to 3, because the step picks its handler from the
        // table by that index.
        const u32 handlers[] = {kStageSelectEntry, kStageSelectCursor, kSubmodeExit, kSubmodeWaitSwitch};
        for (u32 i = 0; i < std::size(handlers); ++i)
            g.put_word(kSubmodeTable + 4 * i, handlers[i]);
        // The inverse of lay_screen's selection table. The two must agree, or the cursor
        // sub-mode's refresh would change the selection the entry placed.
        for (u8 sel = 0; sel < 15; ++sel)
            put_byte(g, kSelectionCursorTable + sel, sel == 14 ? 11 : sel);
        put_byte(g, kVariantRecords + kVariantRecordBytes * 5 + kVariantAvailable, 1);
        g.put_bytes(kR, std::string(kSubmodeStateBytes, '\0'));
        // Marks that show when each byte is first written: the cursor by the entry in frame 6,
        // cursor_return only by the first move in frame 10.
        put_byte(g, kR + kSubmodeCursor, 0x77);
        put_byte(g, kR + kSubmodeCursorReturn, 0x77);
        put_byte(g, kStageByte, 0);
        put_byte(g, kPhaseByte, 2);
        // Another module than 0, so that the walk includes the module load and its one waiting
        // frame.
        put_byte(g, kModuleCurrent, 1);
        put_byte(g, kBgmLoading, 0);
        put_byte(g, kSceneState, 2);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kSceneStep, 0);
        put_byte(g, kEffectState + kEffectRunning, 0);
    }
};

TEST(StageSelectWalk, TheEntryEveryPositionTheConfirmTheWaitAndTheExitFrameByFrame)
{
    // Each frame's pad word and the bytes its end holds, worked out frame by frame.
    struct Row {
        u16 pad;
        Seen seen;
    };
    std::vector<Row> rows;
    // Appends the same expectation for a number of frames; the rows' order is the frame order, and
    // the rows also supply the pad words.
    const auto add = [&](u32 frames, u16 pad, Seen s) {
        for (u32 i = 0; i < frames; ++i)
            rows.push_back({pad, s});
    };
    // Frames 1-5: the entry waits: the module's load, request 114, one loading frame, the music's two.
    add(5, 0, {0, 0, 0x77, 0x77, 2});
    // Frame 6: the screen built, sub-mode 3 waiting for effect 10, which ends in frame 8.
    add(3, 0, {3, 0, 0, 0x77, 2});
    // Frame 9: the effect idle: the cursor sub-mode.
    add(1, 0, {1, 0, 0, 0x77, 2});
    // Frames 10-40: the cursor over every position, past both ends of rows and columns.
    const u16 R = kPadRight, L = kPadLeft, U = kPadUp, D = kPadDown;
    // Each move expects the position left behind as cursor_return. From 13, reached from 12, Up
    // goes back to 12 and not to the table's 9. From 0 Up wraps to 12, and Up again returns to 0.
    const struct {
        u16 pad;
        u8 cursor, cursor_return;
    } moves[] = {
        {R, 1, 0},   {R, 2, 1},   {R, 3, 2},   {R, 0, 3},   {L, 3, 0},   {D, 7, 3},  {L, 6, 7},   {L, 5, 6},
        {L, 4, 5},   {L, 7, 4},   {R, 4, 7},   {D, 8, 4},   {R, 9, 8},   {R, 10, 9}, {R, 11, 10}, {R, 8, 11},
        {L, 11, 8},  {L, 10, 11}, {L, 9, 10},  {L, 8, 9},   {D, 12, 8},  {R, 13, 12}, {R, 12, 13}, {L, 13, 12},
        {U, 12, 13}, {D, 0, 12},  {U, 12, 0},  {U, 0, 12},  {R, 1, 0},   {R, 2, 1},  {R, 3, 2},
    };
    for (const auto& m : moves)
        add(1, m.pad, {1, 0, m.cursor, m.cursor_return, 2});
    // Frame 41: Start on selection 3, whose record is completed: the stage, after 48 frames.
    add(1, 0x0800, {3, 0, 3, 2, 2});
    // The timer starts at 48 in frame 41 and reaches 0 in frame 89. The row does not change
    // meanwhile, since the timer is not among the noted bytes.
    add(48, 0, {3, 0, 3, 2, 2});
    // Frame 90: the switch to sub-mode 2; 91: effect 11 started; 92-93 its frames; 94: the stage.
    add(1, 0, {2, 0, 3, 2, 2});
    // Step is already 1 in the frame that starts effect 11, and the effect runs in that frame too.
    // Its third run is in frame 93, so the handler finds it idle in frame 94.
    add(3, 0, {2, 1, 3, 2, 2});
    // The scene state becomes 3 and the sub-mode 0 in one frame. The cursor and its return
    // position stay in the record.
    add(1, 0, {0, 0, 3, 2, 3});

    SelectWalk w;
    for (const Row& row : rows)
        w.pads.push_back(row.pad);
    // The frame-end double supplies the words from the second frame on, so the first has to be put
    // here.
    w.g.put_half(kPad1Pressed, w.pads[0]);
    // Starts inside the frame loop, past its reset check. The expected result is Stopped, since
    // the last frame's double ends the run; anything else means the walk broke off earlier.
    ASSERT_EQ(w.g.call(kMainAfterResetCheck, {}, {}, 1000), End::Stopped) << "the walk ran to its last frame";
    // Fatal, because the loop below indexes both lists by the same frame number.
    ASSERT_EQ(w.seen.size(), rows.size());
    for (size_t f = 0; f < rows.size(); ++f)
        EXPECT_EQ(w.seen[f], rows[f].seen) << "frame " << f + 1 << ": " << to_string(w.seen[f]) << " against "
                                           << to_string(rows[f].seen);
    EXPECT_EQ(byte_at(w.g, kStageByte), 3) << "the selection became the stage";
    EXPECT_EQ(byte_at(w.g, kSceneSubstate), 0);
    EXPECT_EQ(byte_at(w.g, kSceneStep), 0);
    // The disc loads and the music the screen asks for.
    ASSERT_EQ(w.g.calls_of(kModuleLoad).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kModuleLoad)[0].a[0], 0u);
    ASSERT_EQ(w.g.calls_of(kCdRequestStart).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kCdRequestStart)[0].a[0], kSelectRequest);
    ASSERT_EQ(w.g.calls_of(kBgmRequest).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kBgmRequest)[0].a[0], kSelectMusic);
    std::vector<u32> sounds;
    for (const auto& call : w.g.calls_of(kSfxPlay))
        sounds.push_back(call.a[0]);
    // Each of the 31 moves changes the cursor and so sounds once; the confirm adds the last sound.
    // Equal lists also show that the waiting frames are silent.
    std::vector<u32> expected_sounds(std::size(moves), kSfxCursorMoved);
    expected_sounds.push_back(kSfxConfirm);
    EXPECT_EQ(sounds, expected_sounds);
    // Three runs each: an effect started twice, or run on after it reported its end, would give
    // more.
    EXPECT_EQ(w.effect_calls[0], 3u);
    EXPECT_EQ(w.effect_calls[1], 3u);
}

} // namespace
