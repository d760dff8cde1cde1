// Play scene 0 and the stage load: the load's requests (the second part's one file; request
// 113 with its own chunk table, then the first part's file with the stage's table and
// parameters), each waited for with a loading frame, the byte count printed and a sleep per
// pending poll and nothing for a request done at once, one more loading frame, the stage's
// module unless it is in memory, the black background; the start's order of calls, the part's
// y line and music, the tile blocks and palette restored from their loaded copies, the four
// palette cycles, the spawn states cleared, the 51 kind-3 records (a full pool's missing ones
// skipped), the player, effect 0 and the pause lock; the cycles of a load path and the resume
// points of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV = kStageVars;
constexpr u32 kV0 = 2;
constexpr u32 kBytesBefore = 0x12340;  // `cd_bytes_read` as the load finds it
constexpr u32 kCycleSets = 0x80076000;  // the palette-cycle tables' second and third levels
constexpr u32 kCycleSequences = 0x80076040;
constexpr u32 kCycleEnd = 0x80076080;   // a sequence's first step: the loop mark

constexpr u32 first_request(u32 stage) { return 40 + stage; }
constexpr u32 second_request(u32 stage) { return 70 + stage; }
constexpr u32 module_file(u32 module) { return 120 + module; }
constexpr u8 first_music(u32 stage) { return static_cast<u8>(10 + stage); }
constexpr u8 second_music(u32 stage) { return static_cast<u8>(30 + stage); }
constexpr i16 y_line(u32 stage, u32 part) { return static_cast<i16>(part ? -100 - 3 * stage : 200 + 5 * stage); }

u32 slot_record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

// The stage's tables, the CD layer's requests recorded (a request done after `pending[n]`
// polls), the loading screen's frames advancing the byte count, the module table.
struct Load {
    GameMachine g;
    std::vector<u32> pending;  // by request in the order started (the module's file last)
    u32 started = 0, polls_left = 0;
    struct Request {
        u32 number, chunks, params;
    };
    std::vector<Request> requests;

    // `own_frames`: the sleeps stood in (the load runs outside a task); else the real ones.
    explicit Load(bool own_frames = true)
    {
        for (u32 s = 0; s < 14; ++s) {
            g.put_word(kStageFirstRequests + 4 * s, first_request(s));
            g.put_word(kStageSecondRequests + 4 * s, second_request(s));
            g.put_half(kStageYLines + 4 * s, static_cast<u16>(y_line(s, 0)));
            g.put_half(kStageYLines + 4 * s + 2, static_cast<u16>(y_line(s, 1)));
            put_byte(g, kStageFirstMusic + s, first_music(s));
            put_byte(g, kStageSecondMusic + s, second_music(s));
        }
        for (u32 m = 0; m < kModules; ++m) {
            g.put_word(kModuleFiles + 4 * m, module_file(m));
            g.put_word(kModuleEntries + 4 * m, 0x801D8000 + 0x100 * m);
        }
        auto begin = [this](u32 number) {
            requests.push_back({number, g.word(kCdCopyTargets), g.word(kCdImageTargets)});
            polls_left = started < pending.size() ? pending[started] : 0;
            ++started;
        };
        g.record_calls(kCdRequestStart, 0, 0, [this, begin](CPUState*) { begin(g.r[4]); });
        g.record_calls(kCdFileLoad, 0, 0, [this, begin](CPUState*) { begin(g.r[4]); });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState*) {
            g.r[kV0] = polls_left == 0 ? 1 : 0;
            if (polls_left > 0)
                --polls_left;
        });
        g.record_calls(kScreenObjectsInit);
        g.record_calls(kScreenObjectsFrame, 0, 0,
                       [this](CPUState*) { g.put_word(kCdBytesLoaded, g.word(kCdBytesLoaded) + kCdSectorBytes); });
        g.record_calls(kGpuPrint);
        if (own_frames)
            g.record_calls(kTaskSleep);
    }

    void set(u8 stage, u8 part, u8 module)
    {
        put_byte(g, kV + kStage, stage);
        put_byte(g, kV + kStagePart, part);
        put_byte(g, kModuleCurrent, module);
        g.put_word(kCdBytesLoaded, kBytesBefore);
        g.put_word(kCdCopyTargets, 0xAAAA0000);
        g.put_word(kCdImageTargets, 0xBBBB0000);
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            put_byte(g, a, 0x3C);
        started = 0;
        requests.clear();
        g.forget_calls();
    }
};

// The load's calls, from the description: a wait is a poll, then per pending poll a loading
// frame, a print and a sleep, and the poll again.
// A loading frame advances the byte count by a sector, so a print shows the frames so far.
struct Expected {
    std::vector<u32> calls;
    std::vector<u32> texts, counts;  // the print's format string and count per waiting frame
    u32 frames = 0;

    void wait(u32 pending, u32 text)
    {
        calls.push_back(kCdRequestDone);
        for (u32 i = 0; i < pending; ++i) {
            calls.insert(calls.end(), {kScreenObjectsFrame, kGpuPrint, kTaskSleep, kCdRequestDone});
            texts.push_back(text);
            counts.push_back(kBytesBefore + kCdSectorBytes * ++frames);
        }
    }
};

const std::vector<u32> kLoadCalls = {kScreenObjectsInit, kCdRequestStart, kCdRequestDone, kScreenObjectsFrame,
                                     kGpuPrint, kTaskSleep, kModuleLoad, kCdFileLoad};

struct LoadCase {
    const char* what;
    u8 stage, part, module;
    std::vector<u32> pending;
};

const LoadCase kLoadCases[] = {
    {"second part, done at once, another module", 3, 1, 1, {0, 0}},
    {"second part, three frames, the stage's module in memory", 5, 1, 6, {3}},
    {"first part: 113 two frames, the stage's one, the module two", 0, 0, 0, {2, 1, 2}},
    {"first part, all at once, the module in memory", 12, 0, 13, {0, 0}},
    {"first part of stage 13, module 14 after one frame", 13, 0, 2, {0, 0, 1}},
};

// What the load of a case asks for and shows.
Expected expected_load(const LoadCase& c)
{
    Expected e;
    size_t n = 0;
    e.calls.push_back(kScreenObjectsInit);
    if (c.part != 0) {
        e.calls.push_back(kCdRequestStart);
        e.wait(c.pending[n++], kLoadSecondText);
    } else {
        e.calls.push_back(kCdRequestStart);
        e.wait(c.pending[n++], kLoadCommonText);
        e.calls.push_back(kCdRequestStart);
        e.wait(c.pending[n++], kLoadFirstText);
    }
    e.calls.insert(e.calls.end(), {kScreenObjectsFrame, kTaskSleep});
    ++e.frames;
    if (c.module != c.stage + 1) {
        e.calls.insert(e.calls.end(), {kModuleLoad, kCdFileLoad});
        e.wait(c.pending[n++], kLoadModuleText);
    }
    return e;
}

std::vector<Load::Request> expected_requests(const LoadCase& c)
{
    std::vector<Load::Request> r;
    if (c.part != 0) {
        r.push_back({second_request(c.stage), kStageChunkTable, kStageChunkParams});
    } else {
        r.push_back({kCommonRequest, kCommonChunkTable, 0xBBBB0000});
        r.push_back({first_request(c.stage), kStageChunkTable, kStageChunkParams});
    }
    if (c.module != c.stage + 1) {
        const u32 last = r.back().chunks, params = r.back().params;
        r.push_back({module_file(c.stage + 1), last, params});
    }
    return r;
}

void check_load(Load& l, const LoadCase& c)
{
    const Expected e = expected_load(c);
    EXPECT_EQ(l.g.m.sequence_of(kLoadCalls), e.calls);
    ASSERT_EQ(l.g.calls_of(kScreenObjectsInit).size(), 1u);
    EXPECT_EQ(l.g.calls_of(kScreenObjectsInit)[0].a[0], c.part != 0 ? 1u : 0u);
    const std::vector<Load::Request> want = expected_requests(c);
    ASSERT_EQ(l.requests.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.requests[i].number, want[i].number);
        EXPECT_EQ(l.requests[i].chunks, want[i].chunks);
        EXPECT_EQ(l.requests[i].params, want[i].params);
    }
    if (c.module != c.stage + 1) {
        EXPECT_EQ(byte_at(l.g, kModuleCurrent), c.stage + 1);
        EXPECT_EQ(l.g.calls_of(kCdFileLoad)[0].a[1], kModuleArea);
    } else {
        EXPECT_EQ(byte_at(l.g, kModuleCurrent), c.module);
    }
    // Each print shows the byte count as the frame before it left it.
    const auto& prints = l.g.calls_of(kGpuPrint);
    ASSERT_EQ(prints.size(), e.texts.size());
    for (size_t i = 0; i < prints.size(); ++i) {
        EXPECT_EQ(prints[i].a[0], e.texts[i]) << i;
        EXPECT_EQ(prints[i].a[1], e.counts[i]) << i;
    }
    for (const auto& call : l.g.calls_of(kTaskSleep))
        EXPECT_EQ(call.a[0], 1u);
    for (u32 a : {kBackRed, kBackGreen, kBackBlue})
        EXPECT_EQ(byte_at(l.g, a), 0) << std::hex << a;
}

TEST(StageLoad, AsksForThePartsFilesAndTheModuleBehindTheLoadingScreen)
{
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.what);
        Load l;
        l.pending = c.pending;
        l.set(c.stage, c.part, c.module);
        ASSERT_EQ(l.g.call(kStageLoad), End::Returned);
        check_load(l, c);
        EXPECT_TRUE(l.g.device_writes().empty()) << "the load's devices are the CD layer's";
    }
}

// The second part done at once with its module in memory: the entry, the second part's
// blocks, the wait's poll and its way out, the last frame, the module test, the colours; six
// loads (the part, the stage, the request's word, the stage, the module number, ra).
TEST(StageLoad, TheSecondPartsPathCostsItsBlocks)
{
    Load l;
    l.set(4, 1, 5);
    l.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        l.set(4, 1, 5);
        ASSERT_EQ(l.g.call(kStageLoad), End::Returned);
    }
    EXPECT_EQ(l.g.cycles(), instructions_of({{kStageLoad, 0x80101550}, {0x80101650, 0x80101680}, {0x801016C8, 0x801016EC}}) - 6);
}

TEST(StageLoad, ResumesLeaveWhatTheStraightRunLeaves)
{
    Load l;
    const std::vector<u32> starts = {
        kStageLoadAfterSecondInit, 0x80101540, 0x80101548, 0x80101558, 0x80101570, 0x80101578,
        kStageLoadAfterFirstInit,  0x8010159C, 0x801015A4, 0x801015B4, 0x801015CC, 0x801015D4,
        0x80101610,                0x80101618, 0x80101628, 0x80101640, 0x80101648, kStageLoadAfterFrame,
        kStageLoadAfterSleep,      0x80101688, 0x80101690, 0x801016A0, 0x801016B8, 0x801016C0};
    const std::vector<u32> unreached = check_resumes(l.g, starts, std::size(kLoadCases), [&](size_t i) {
        const LoadCase& c = kLoadCases[i];
        l.pending = c.pending;
        l.set(c.stage, c.part, c.module);
        EXPECT_EQ(l.g.call(kStageLoad), End::Returned);
        check_load(l, c);
        std::string left;
        for (const Load::Request& r : l.requests)
            left += std::to_string(r.number) + ",";
        return left + std::to_string(l.g.calls_of(kGpuPrint).size()) + l.g.bytes(kModuleCurrent, 1);
    });
    EXPECT_TRUE(unreached.empty());
}

// ---- The start ----

struct Start : Load {
    u32 free_records = kPoolP3.records;  // below 64: the reset stood in, the pool left so full
    std::vector<u32> free_at;            // which records of the pool are free then

    explicit Start(bool own_frames = true) : Load(own_frames)
    {
        // The area set-up and the item flags are the set-up area's; the music's load is the
        // sound layer's (it would arm slot 1 with its own load).
        g.record_calls(kItemFlagsBuild);
        g.record_calls(kAreaSetup);
        g.record_calls(kBgmRequest);
        // The reset's fade step is the screen effects' (not carried yet).
        g.record_calls(kFadeReset);
        // Palette cycles: every sequence of the area's set begins at the loop mark, so a start
        // leaves its slot idle with the sequence number stored.
        g.put_word(kPaletteCycleTables + 4 * 2, kCycleSets);
        g.put_word(kCycleSets, kCycleSequences);
        for (u32 n = 0; n < 4; ++n)
            g.put_word(kCycleSequences + 4 * n, kCycleEnd);
        put_byte(g, kCycleEnd, kCycleLoopMark);
        for (u32 i = 0; i < kTaskSlots; ++i) {
            g.put_half(slot_record(i) + kTaskState, kTaskFree);
            g.put_word(slot_record(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        g.put_word(kTaskCurrent, slot_record(0));
    }

    void prepare(u8 stage, u8 part, u8 reload, u8 module)
    {
        set(stage, part, module);
        put_byte(g, kV + kStageReload, reload);
        put_byte(g, kV + kStagePaletteCycleSet, 0);
        g.put_word(kPaletteCycleTables + 4 * stage, kCycleSets);
        put_byte(g, kSceneSubstate, 0);
        g.put_half(kSurfaceLineY, 0x7777);
        // The loaded copies, and working areas that play has changed.
        std::string blocks(kTileBlocksBytes, '\0'), palette(kSourcePaletteBytes, '\0');
        for (u32 i = 0; i < kTileBlocksBytes; ++i)
            blocks[i] = static_cast<char>(i * 7 + (i >> 9));
        for (u32 i = 0; i < kSourcePaletteBytes; ++i)
            palette[i] = static_cast<char>(i * 13 + 5);
        g.put_bytes(kLoadedTileBlocks, blocks);
        g.put_bytes(kLoadedPalette, palette);
        g.put_bytes(kBlockStore, std::string(kTileBlocksBytes, '\x11'));
        g.put_bytes(kPaletteSource, std::string(kSourcePaletteBytes, '\x22'));
        for (u32 s = 0; s < kPaletteCycleSlotCount; ++s)
            put_byte(g, kPaletteCycleSlots + kPaletteCycleSlotBytes * s + kCycleSequence, 0xEE);
        put_byte(g, kPaletteDirty, 0);
        // The spawn table: an alive entry past the end mark at entry 0, which the clear reaches.
        g.put_bytes(kSpawnList, std::string(8 * kSpawnEntries, '\0'));
        put_byte(g, kSpawnList + kSpawnAllocator, kSpawnListEnd);
        put_byte(g, kSpawnList + 8 * 5 + kSpawnState, kSpawnAlive);
        g.put_bytes(kEffectState, std::string("\x05\xEE\x00\x44\x44\x44\x44", 7));
        put_byte(g, kStartSequenceRecord, 1);
        put_byte(g, kStartLock, 0);
        if (free_records < kPoolP3.records) {
            g.record_calls(kObjPoolsReset, 0, 0, [this](CPUState*) {
                for (u32 i = 0; i < kPoolP3.records; ++i)
                    g.put_bytes(record_of(kPoolP3, i), std::string("\x01\x00\x00\x00\x00\x00\x09\x09", 8));
                for (u32 i : free_at)
                    put_byte(g, record_of(kPoolP3, i) + kObjInUse, 0);
            });
        }
        requests.clear();
        g.forget_calls();
    }
};

struct StartCase {
    const char* what;
    u8 stage, part, reload, module;
    std::vector<u32> pending;
};

const StartCase kStartCases[] = {
    {"no reload: nothing loaded, all restored", 2, 0, 0, 0, {}},
    {"no reload in the second part", 7, 1, 0, 0, {}},
    {"first part loaded, the module too", 2, 0, 1, 9, {1, 0, 0}},
    {"second part loaded, the module in memory", 4, 1, 1, 5, {2}},
};

TEST(StageStart, ResetsSetsUpLoadsWhenAskedRestoresTheStageAndStartsPlay)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.what);
        Start s;
        s.pending = c.pending;
        s.prepare(c.stage, c.part, c.reload, c.module);
        ASSERT_EQ(s.g.call(kStageStart), End::Returned);
        // The order of the steps.
        std::vector<u32> want = {kObjPoolsReset, kItemFlagsBuild, kAreaSetup};
        if (c.reload) {
            want.push_back(kStageLoad);
            const Expected e = expected_load({"", c.stage, c.part, c.module, c.pending});
            want.insert(want.end(), e.calls.begin(), e.calls.end());
        }
        want.insert(want.end(), {kBgmRequest, kWordCopy, kWordCopy});
        for (u32 i = 0; i < kPaletteCycleSlotCount; ++i)
            want.push_back(kPaletteCycleStart);
        want.insert(want.end(), {kSpawnStatesClear, kSpawnScanWindow});
        for (u32 i = 0; i < kKind3Records; ++i)
            want.push_back(kObjAllocP3);
        want.push_back(kEffectStart);
        std::vector<u32> watched = kLoadCalls;
        watched.insert(watched.end(), {kObjPoolsReset, kItemFlagsBuild, kAreaSetup, kStageLoad, kBgmRequest, kWordCopy,
                                       kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow, kObjAllocP3, kEffectStart});
        EXPECT_EQ(s.g.m.sequence_of(watched), want);
        if (c.reload)
            check_load(s, {"", c.stage, c.part, c.module, c.pending});
        EXPECT_EQ(byte_at(s.g, kSceneSubstate), 1);
        EXPECT_EQ(static_cast<i16>(s.g.half(kSurfaceLineY)), y_line(c.stage, c.part));
        ASSERT_EQ(s.g.calls_of(kBgmRequest).size(), 1u);
        EXPECT_EQ(s.g.calls_of(kBgmRequest)[0].a[0], c.part ? second_music(c.stage) : first_music(c.stage));
        EXPECT_TRUE(s.g.bytes(kBlockStore, kTileBlocksBytes) == s.g.bytes(kLoadedTileBlocks, kTileBlocksBytes));
        EXPECT_TRUE(s.g.bytes(kPaletteSource, kSourcePaletteBytes) == s.g.bytes(kLoadedPalette, kSourcePaletteBytes));
        for (u32 i = 0; i < kPaletteCycleSlotCount; ++i)
            EXPECT_EQ(byte_at(s.g, kPaletteCycleSlots + kPaletteCycleSlotBytes * i + kCycleSequence), i) << i;
        EXPECT_EQ(byte_at(s.g, kPaletteDirty), 1);
        EXPECT_EQ(byte_at(s.g, kSpawnList + 8 * 5 + kSpawnState), 0) << "the spawn states cleared";
        for (u32 i = 0; i < kPoolP3.records; ++i) {
            const u32 rec = record_of(kPoolP3, i);
            const bool taken = i < kKind3Records;
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), taken ? 1 : 0) << i;
            if (taken) {
                EXPECT_EQ(byte_at(s.g, rec + kObjKind), kKind3) << i;
                EXPECT_EQ(byte_at(s.g, rec + kObjParam), i) << i;
            }
        }
        EXPECT_EQ(byte_at(s.g, kPlayerRecord + kObjInUse), 1);
        EXPECT_EQ(s.g.bytes(kEffectState + kEffectClearFirst, kEffectClearCount), std::string(kEffectClearCount, '\0'));
        EXPECT_EQ(byte_at(s.g, kEffectState + kEffectNumber), 0) << "effect 0 started";
        EXPECT_EQ(s.g.half(slot_record(kEffectSlot) + kTaskState), kTaskStartPending);
        EXPECT_EQ(s.g.word(slot_record(kEffectSlot) + kTaskEntry), kEffectTask);
        EXPECT_EQ(byte_at(s.g, kStartSequenceRecord), 0);
        EXPECT_EQ(byte_at(s.g, kStartLock), 1);
    }
}

TEST(StageStart, AFullThirdPoolGivesItsFreeRecordsTheLowIndicesAndSkipsTheRest)
{
    struct Case {
        std::vector<u32> free_at;
    };
    const Case cases[] = {{{}}, {{3, 7, 20}}, {{0, 63}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free_at.size() << " free");
        Start s;
        s.free_records = static_cast<u32>(c.free_at.size());
        s.free_at = c.free_at;
        s.prepare(1, 0, 0, 0);
        ASSERT_EQ(s.g.call(kStageStart), End::Returned);
        EXPECT_EQ(s.g.m.calls_to(kObjAllocP3).size(), kKind3Records) << "the loop goes on past a full pool";
        u32 next = 0;
        for (u32 i = 0; i < kPoolP3.records; ++i) {
            const u32 rec = record_of(kPoolP3, i);
            const bool was_free = std::find(c.free_at.begin(), c.free_at.end(), i) != c.free_at.end();
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(s.g, rec + kObjKind), was_free ? kKind3 : 9) << i;
            EXPECT_EQ(byte_at(s.g, rec + kObjParam), was_free ? next++ : 9) << i;
        }
        EXPECT_EQ(byte_at(s.g, kStartLock), 1);
    }
}

// No reload, first part: every block but the load's call and the second music's; seven loads
// (the stage, the part, the y line, the reload flag, the part, the stage, the music byte) and
// ra and s0 at the end.
TEST(StageStart, TheNoLoadPathCostsItsBlocks)
{
    Start s;
    s.prepare(1, 0, 0, 0);
    for (u32 a : {kObjPoolsReset, kWordCopy, kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow, kObjAllocP3, kEffectStart})
        s.g.record_calls(a);
    s.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        s.g.put_bytes(kEffectState, std::string("\x05\xEE\x00\x44\x44\x44\x44", 7));
        ASSERT_EQ(s.g.call(kStageStart), End::Returned);
    }
    // The loops: four cycle passes, 51 allocation passes (the stand-in gives 0: the skip).
    const u64 cycle_pass = instructions_of({{0x80100D20, 0x80100D3C}});
    const u64 alloc_pass = instructions_of({{0x80100D5C, 0x80100D6C}, {0x80100D7C, 0x80100D8C}});
    const u64 once = instructions_of({{kStageStart, 0x80100CA4},
                                      {kStageStartAfterLoad, 0x80100CD8},
                                      {0x80100CE4, 0x80100D20},
                                      {0x80100D3C, 0x80100D5C},
                                      {0x80100D8C, 0x80100DD4}});
    EXPECT_EQ(s.g.cycles(), once + 4 * cycle_pass + kKind3Records * alloc_pass - 9);
    // With the start stood in, the effect bytes show the clear of the start's own.
    EXPECT_EQ(s.g.bytes(kEffectState, 7), std::string("\x05\xEE\x00\x00\x00\x00\x44", 7));
    EXPECT_EQ(s.g.calls_of(kEffectStart)[0].a[0], 0u);
}

TEST(StageStart, ResumesLeaveWhatTheStraightRunLeaves)
{
    Start s;
    const std::vector<u32> starts = {kStageStartAfterReset,   kStageStartAfterFlags, kStageStartAfterArea,
                                     kStageStartAfterLoad,    kStageStartAfterMusic, kStageStartAfterBlocks,
                                     kStageStartAfterPalette, kStageStartAfterCycle, kStageStartAfterClear,
                                     kStageStartAfterScan,    kStageStartAfterAlloc, kStageStartAfterEffect};
    const std::vector<u32> unreached = check_resumes(s.g, starts, std::size(kStartCases), [&](size_t i) {
        const StartCase& c = kStartCases[i];
        s.pending = c.pending;
        s.prepare(c.stage, c.part, c.reload, c.module);
        EXPECT_EQ(s.g.call(kStageStart), End::Returned);
        std::string left = s.g.bytes(kSceneSubstate, 1) + s.g.bytes(kSurfaceLineY, 2) + s.g.bytes(kPaletteDirty, 1) +
                           s.g.bytes(kPlayerRecord, 1) + s.g.bytes(kEffectState, 6) + s.g.bytes(kStartLock, 1) +
                           s.g.bytes(kStartSequenceRecord, 1);
        for (u32 r = 0; r < kPoolP3.records; ++r)
            left += s.g.bytes(record_of(kPoolP3, r), 8);
        for (const Load::Request& r : s.requests)
            left += std::to_string(r.number) + ",";
        return left + std::to_string(s.g.calls_of(kBgmRequest).size());
    });
    EXPECT_TRUE(unreached.empty());
}

// ---- The walk from the game scene task's first frame into play ----

// The game scene task in slot 0 of the real frame loop (its slot walk on the kernel's threads,
// the screen-effect task in slot 2), the scenes and the stage start real, the sub-mode handlers
// of the select screen stood in and moved by the pad: sub-mode 0 passes on to 1, 1 waits for
// Cross and then goes to 2, and 2 makes its selection the stage and sets scene 3 as the
// screen's exit does. Each frame's row is taken at the palette fade, after the slots.
struct Walk : Start {
    static constexpr u32 kEffect0 = 0x80076100;   // effect 0's routine, stood in
    static constexpr u16 kCross = 0x0040;
    static constexpr u8 kSelection = 4;
    std::vector<u16> pads;       // pad 1's newly pressed buttons, by frame
    std::vector<std::string> rows;
    u32 frame = 0, frames_to_run = 0, drawn = 0, asked = 0;

    Walk(u8 resume, u8 phase, u8 stage, u8 module, std::vector<u32> pending_polls) : Start(false)
    {
        pending = std::move(pending_polls);
        prepare(stage, 0, 1, module);
        put_byte(g, kV + kResumeFlag, resume);
        put_byte(g, kV + kProgressPhase, phase);
        lay_tables();
        g.put_word(kTaskCurrent, kTaskWalkEnd);
        g.put_half(slot_record(0) + kTaskState, kTaskStartPending);
        g.put_word(slot_record(0) + kTaskEntry, kGameSceneTask);
        for (u32 callee : {kGpuSyncFront, kVsync, kMoviePlayWait, kResourceLoadWait, kSceneFrameHook, kDrawListsClear, kFxUpdateAll,
                           kPlayFrame, kEffect0})
            g.record_calls(callee);
        g.record_calls(kSoftResetCheck, 0, 0, [this](CPUState*) {
            g.put_half(kPad1Pressed, frame < pads.size() ? pads[frame] : 0);
        });
        g.record_calls(kPaletteFadeApply, 0, 0, [this](CPUState*) { take_row(); });
        g.forget_calls();
    }

    void lay_tables()
    {
        const u32 handlers[] = {kGameStartScene, kSelectEntryScene, kSelectScene, kStagePlayScene, kStageFinished,
                                kEndingScene,    kStageStart,       kPlayFrame,   kPlayerLostFrame, kPartClearedFrame};
        for (u32 i = 0; i < kGameSceneEntries; ++i)
            g.put_word(kGameSceneTable + 4 * i, handlers[i]);
        for (u32 i = 0; i < kSubmodeCount; ++i)
            g.put_word(kSubmodeTable + 4 * i, submode(i));
        g.record_calls(submode(0), 0, 0, [this](CPUState*) { put_byte(g, kSubmodeState + kSubmode, 1); });
        g.record_calls(submode(1), 0, 0, [this](CPUState*) {
            if (g.half(kPad1Pressed) & kCross) {
                put_byte(g, kSubmodeState + 4, kSelection);
                put_byte(g, kSubmodeState + kSubmode, 2);
            }
        });
        g.record_calls(submode(2), 0, 0, [this](CPUState*) {
            put_byte(g, kV + kStage, byte_at(g, kSubmodeState + 4));
            put_byte(g, kSceneState, kStageScene);
            put_byte(g, kSubmodeState + kSubmode, 0);
        });
        g.put_word(kEffectTable, kEffect0);
    }
    static constexpr u32 submode(u32 i) { return 0x80076200 + 0x10 * i; }

    void take_row()
    {
        const u32 now_drawn = static_cast<u32>(g.calls_of(kScreenObjectsFrame).size());
        std::string asked_now;
        for (; asked < requests.size(); ++asked)
            asked_now += std::to_string(requests[asked].number) + " ";
        rows.push_back(row(static_cast<i8>(byte_at(g, kSceneState)), static_cast<i8>(byte_at(g, kSceneSubstate)),
                           static_cast<i8>(byte_at(g, kSceneStep)), byte_at(g, kSubmodeState + kSubmode), now_drawn - drawn,
                           asked_now, static_cast<u32>(g.calls_of(kPlayFrame).size()),
                           static_cast<u32>(g.calls_of(kEffect0).size())));
        drawn = now_drawn;
        if (++frame == frames_to_run)
            g.m.stop();
    }

    static std::string row(int scene, int play, int step, int sub, u32 loading, const std::string& asked, u32 plays, u32 effects)
    {
        return "scene " + std::to_string(scene) + " play " + std::to_string(play) + " step " + std::to_string(step) +
               " sub-mode " + std::to_string(sub) + ", loading frames " + std::to_string(loading) + ", asked " + asked +
               "| play frames " + std::to_string(plays) + ", effect frames " + std::to_string(effects);
    }

    void run(u32 frames)
    {
        frames_to_run = frames;
        ASSERT_EQ(g.call(kMainAfterResetCheck), End::Stopped) << "the walk went on to its last frame";
    }
};

TEST(GameSceneWalk, ANewGameGoesStraightToStage0ThroughItsLoadIntoPlay)
{
    // Request 113 two frames, stage 0's first part one frame, module 1 at once.
    Walk w(0, 0, 0, 0, {2, 1, 0});
    w.run(9);
    const std::vector<std::string> want = {
        Walk::row(1, 0, 0, 0, 0, "", 0, 0),         // scene 0: the new game; on to 1
        Walk::row(2, 0, 0, 0, 0, "", 0, 0),         // scene 1
        Walk::row(3, 0, 0, 0, 0, "", 0, 0),         // scene 2, phase 0: stage 0, the entry prepared
        Walk::row(3, 1, 0, 0, 1, "113 ", 0, 0),     // play scene 0: request 113, waiting
        Walk::row(3, 1, 0, 0, 1, "", 0, 0),         // still waiting
        Walk::row(3, 1, 0, 0, 1, "40 ", 0, 0),      // the stage's first part, waiting
        Walk::row(3, 1, 0, 0, 1, "", 0, 0),         // the one more loading frame
        Walk::row(3, 1, 0, 0, 0, "121 ", 0, 1),     // module 1, done at once; effect 0 in slot 2
        Walk::row(3, 1, 0, 0, 0, "", 1, 2),         // play scene 1
    };
    EXPECT_EQ(w.rows, want);
    ASSERT_EQ(w.g.calls_of(kMoviePlayWait).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kMoviePlayWait)[0].a[0], kNewGameMovie);
    EXPECT_EQ(w.g.calls_of(kResourceLoadWait).size(), 1u);
    EXPECT_EQ(w.g.m.sequence_of({kItemFlagsBuild, kAreaSetup, kSpawnScanWindow, kEffectStart, kPlayFrame}),
              (std::vector<u32>{kItemFlagsBuild, kItemFlagsBuild, kAreaSetup, kSpawnScanWindow, kEffectStart, kPlayFrame}));
    EXPECT_EQ(byte_at(w.g, kV + kLives), 2);
    EXPECT_EQ(byte_at(w.g, kVariantRecords), 1);
    EXPECT_EQ(w.g.calls_of(kBgmRequest)[0].a[0], first_music(0));
    EXPECT_EQ(byte_at(w.g, kModuleCurrent), 1);
}

TEST(GameSceneWalk, AResumedGameRunsTheSelectScreenUntilCrossThenStartsTheChosenStage)
{
    // Stage 4's module already in memory; both requests done at once.
    Walk w(1, 1, Walk::kSelection, Walk::kSelection + 1, {0, 0});
    w.pads = {0, 0, 0, 0, 0, Walk::kCross};
    w.run(10);
    const std::vector<std::string> want = {
        Walk::row(1, 0, 0, 0, 0, "", 0, 0),         // scene 0 resumed: no movie
        Walk::row(2, 0, 0, 0, 0, "", 0, 0),         // scene 1
        Walk::row(2, 0, 0, 1, 0, "", 0, 0),         // the select screen's entry
        Walk::row(2, 0, 0, 1, 0, "", 0, 0),         // the cursor, no button
        Walk::row(2, 0, 0, 1, 0, "", 0, 0),
        Walk::row(2, 0, 0, 2, 0, "", 0, 0),         // Cross
        Walk::row(3, 0, 0, 0, 0, "", 0, 0),         // the exit sets scene 3: the entry prepared
        Walk::row(3, 1, 0, 0, 1, "113 44 ", 0, 0),  // both requests done at once; the loading frame
        Walk::row(3, 1, 0, 0, 0, "", 0, 1),         // no module load; effect 0
        Walk::row(3, 1, 0, 0, 0, "", 1, 2),         // play scene 1
    };
    EXPECT_EQ(w.rows, want);
    EXPECT_TRUE(w.g.calls_of(kMoviePlayWait).empty());
    EXPECT_TRUE(w.g.calls_of(kResourceLoadWait).empty());
    EXPECT_TRUE(w.g.calls_of(kCdFileLoad).empty());
    EXPECT_EQ(byte_at(w.g, kV + kStage), Walk::kSelection);
    EXPECT_EQ(w.g.calls_of(kBgmRequest)[0].a[0], first_music(Walk::kSelection));
}

} // namespace
