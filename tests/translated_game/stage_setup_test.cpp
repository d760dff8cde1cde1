// The set-up routines: the item flags rebuilt from the progress record (empty slots, repeats,
// no empty slot, the progress bytes over flags 18-21, the clear of every flag); the area set-up
// from the stage/area table (each field to its place, the entry flag, the limits in the
// record's order into both fields, the follow window, what it leaves alone, the tile animation
// and the layers set up after it); the resource load with its sleeps and polls; the empty hook.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// MIPS register numbers, used as indexes into g.r: v0 carries a routine's answer, v1 the stage
// number for the second entry of the area set-up.
constexpr u32 kV0 = 2, kV1 = 3;

// Counts the instructions from start up to but not including end, so neighbouring blocks can share
// a boundary address without counting an instruction twice. The cost tests add these counts as
// cycles.
u32 block(u32 start, u32 end)
{
    return static_cast<u32>(instructions_of({{start, end}}));
}

// ---- item_flags_build ----

struct ItemCase {
    const char* what;
    // Item numbers, 0 for an empty slot. Each is used directly as an index into the 24 flags, so
    // it must stay below 24.
    std::array<u8, 8> slots;
    std::array<u8, 4> progress;
};

// The flags as the description builds them.
std::array<u8, 24> expected_flags(const ItemCase& c)
{
    // Starts from zeros, so a flag that no slot or progress byte names is expected clear. An empty
    // slot is handled like any other and sets flag 0; a repeated item sets its flag again to the
    // same 1.
    std::array<u8, 24> f{};
    for (u8 s : c.slots)
        f[s] = 1;
    // Has to come after the slots, because it overwrites. In the last case items 18 and 21 first
    // set their flags to 1, then progress {0, 3, 0, 0} leaves flag 18 at 0, flag 19 at 3 and flag
    // 21 at 0.
    for (u32 i = 0; i < 4; ++i)
        f[18 + i] = c.progress[i];  // flags 18-21
    return f;
}

void lay_progress(GameMachine& g, const ItemCase& c)
{
    g.put_bytes(kProgressRecord + kItemSlots, std::string(c.slots.begin(), c.slots.end()));
    g.put_bytes(kProgressRecord + kProgressBytes, std::string(c.progress.begin(), c.progress.end()));
    // A fill that is neither 0 nor 1, so a flag the routine fails to write stands out, as does one
    // it only adds to.
    g.put_bytes(kItemFlags, std::string(kItemFlagsBytes, '\xAA'));
    put_byte(g, kItemFlags + kItemFlagsBytes, 0x5C);  // the byte after the flags
}

// The second row, slots {5, 0, 5, ...} with progress {1, 0, 1, 0}, expects flags 0, 5, 18 and 20.
// The fourth carries 0xFF and 0x80 to show that the progress bytes are neither reduced to 0 or 1
// nor masked.
const ItemCase kItemCases[] = {
    {"all slots empty: flag 0 alone", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    {"two slots with item 5: one flag, and the empty ones flag 0", {5, 0, 5, 0, 0, 0, 0, 0}, {1, 0, 1, 0}},
    {"no empty slot: flag 0 stays clear", {1, 2, 3, 4, 5, 6, 7, 17}, {0, 1, 0, 1}},
    {"progress bytes above 1 copied unchanged", {9, 10, 11, 12, 13, 14, 15, 16}, {2, 0xFF, 0x80, 7}},
    {"item 18 in a slot: the progress byte wins its flag", {18, 21, 1, 1, 1, 1, 1, 1}, {0, 3, 0, 0}},
};

TEST(ItemFlagsBuild, EveryFlagBuiltAfreshFromTheSlotsAndTheProgressBytes)
{
    GameMachine g;
    for (const ItemCase& c : kItemCases) {
        SCOPED_TRACE(c.what);
        lay_progress(g, c);
        ASSERT_EQ(g.call(kItemFlagsBuild), End::Returned);
        const std::array<u8, 24> want = expected_flags(c);
        EXPECT_EQ(g.bytes(kItemFlags, kItemFlagsBytes), std::string(want.begin(), want.end()));
        EXPECT_EQ(byte_at(g, kItemFlags + kItemFlagsBytes), 0x5C) << "nothing past the 24 flags";
    }
}

// The first build sets flags 0 and 3. The slots are then filled without laying the flags afresh,
// so flag 0 starts the second build at 1 and must be brought back to 0 by the routine's own clear.
TEST(ItemFlagsBuild, ABuildAfterAnItemIsAddedMatchesTheNewRecord)
{
    GameMachine g;
    ItemCase c{"", {3, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}};
    lay_progress(g, c);
    ASSERT_EQ(g.call(kItemFlagsBuild), End::Returned);
    c.slots = {3, 4, 6, 8, 10, 12, 14, 16};
    // Writes the slots alone; calling lay_progress here would refill the flags and hide a leftover
    // from the first build.
    g.put_bytes(kProgressRecord + kItemSlots, std::string(c.slots.begin(), c.slots.end()));
    ASSERT_EQ(g.call(kItemFlagsBuild), End::Returned);
    const std::array<u8, 24> want = expected_flags(c);
    EXPECT_EQ(g.bytes(kItemFlags, kItemFlagsBytes), std::string(want.begin(), want.end()));
    EXPECT_EQ(byte_at(g, kItemFlags), 0) << "no slot is empty any more";
}

// The three loops run 24, 8 and 4 passes; a load costs nothing here, 12 of them.
TEST(ItemFlagsBuild, CostsItsBlocksPassByPass)
{
    GameMachine g;
    lay_progress(g, kItemCases[1]);
    g.time_loads(false);
    // Two calls, while the expected figure is that of one pass: the count read below is the second
    // call's.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kItemFlagsBuild), End::Returned);
    // Straight blocks count once, loop bodies once per pass. At four bytes an instruction the
    // bodies are 4, 7 and 7 long, so the loops give 24 * 4 + 8 * 7 + 4 * 7 = 180. The addresses
    // are the loop boundaries and must move with the routine.
    const u32 path = block(kItemFlagsBuild, 0x80101714) + 24 * block(0x80101714, 0x80101724) + block(0x80101724, 0x80101740) +
                     8 * block(0x80101740, 0x8010175C) + block(0x8010175C, 0x80101774) + 4 * block(0x80101774, 0x80101790) +
                     block(0x80101790, kSceneFrameHook);
    // The blocks count loads like other instructions, so they are taken off here: one for each of
    // the 8 slots and 4 progress bytes.
    EXPECT_EQ(g.cycles(), path - 12u);
}

// ---- area_setup ----

constexpr u32 kStageList = 0x80070000;  // the stage's area pointers
// Clear of the four pointers at kStageList, which take 16 bytes; area 3, the last one pointed to,
// starts at 0x80070160.
constexpr u32 kAreas = 0x80070100;      // area records, 32 bytes apart

struct AreaCase {
    const char* what;
    u8 stage, area;
    AreaRecord rec;
};

// The entry count leads each record: 0 must leave the exit flag clear, while 40 and 255 must both
// give 1. The third row sets the top bit in most halfwords, where a signed or narrowed copy would
// differ.
const AreaCase kAreaCases[] = {
    {"an area without an entry countdown", 3, 0, {0, 2, 1, 1, 0, 4, 5, 6, 100, 200, 1024, 0, 1024, 1280, 0, 16}},
    {"a countdown of 40: the entry flag set", 3, 2, {40, 7, 0, 0, 1, 0, 1, 9, 64, 176, 3000, 480, 2816, 3072, 512, 256}},
    {"the widest values copied unsigned", 13, 1, {255, 255, 255, 255, 255, 255, 255, 255, 0xFFFF, 0x8000, 0xFFFF, 0x8001,
                                                  0xFFFE, 0x7FFF, 0x8000, 0xFFFF}},
};

// Builds the two-step lookup the routine follows. For stage 3, area 2, the word at table + 12
// points to the list, the word at list + 8 points to 0x80070140, and the record lies there.
void lay_area(GameMachine& g, const AreaCase& c)
{
    g.put_word(kStageAreaTable + 4 * c.stage, kStageList);
    // Four areas are given pointers, so c.area must be below 4. Just the chosen record is filled,
    // so a lookup of the wrong area finds other values.
    for (u32 a = 0; a < 4; ++a)
        g.put_word(kStageList + 4 * a, kAreas + 32 * a);
    g.put_bytes(kAreas + 32 * c.area, area_record_bytes(c.rec));
    put_byte(g, kStageVars + kStage, c.stage);
    put_byte(g, kStageVars + kStageArea, c.area);
    // None of the four bytes is at its expected end value, so a store that is missed shows; the
    // last three also tell the two entries apart.
    g.put_bytes(kFadeFlags, "\x07\x10\x20\x30");
    // What the set-up leaves alone: the camera's y mode and previous position.
    put_byte(g, kLayerRecord0 + kLayerYMode, 0x33);
    g.put_half(kLayerRecord0 + kLayerPrevX, 0x1111);
    g.put_half(kLayerRecord0 + kLayerPrevY, 0x2222);
    put_byte(g, kLayerRecord1 + kLayerMode, 0x44);
}

void expect_area(const GameMachine& g, const AreaRecord& r)
{
    // The length is needed: the text begins with a zero byte, and without the 4 the string would
    // end there and be empty.
    EXPECT_EQ(g.bytes(kFadeFlags, 4), std::string("\x00\x80\x80\x80", 4));
    EXPECT_EQ(byte_at(g, kPlayerRecord + kPlayerEntranceCount), r.entry_count);
    // The flag is 1 for any count but zero, not a copy of the count: 40 gives 1 here and 40 in the
    // player's record.
    EXPECT_EQ(byte_at(g, kExitRiseFlag), r.entry_count != 0 ? 1 : 0);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), 1);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), r.depth);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), r.x_mode);
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), r.layer1);
    EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), r.layer2);
    EXPECT_EQ(byte_at(g, kStageVars + kStageTileAnimSet), r.tile_anim_set);
    EXPECT_EQ(byte_at(g, kStageVars + kStagePaletteCycleSet), r.palette_cycle_set);
    EXPECT_EQ(byte_at(g, kStageVars + kStageLayerSet), r.layer_set);
    EXPECT_EQ(g.half(kPlayerRecord + kObjXPixel), r.player_x);
    EXPECT_EQ(g.half(kPlayerRecord + kObjYPixel), r.player_y);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerX), r.camera_x);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerY), r.camera_y);
    // Offsets +20/+28, +18/+26, +24/+32, +22/+30 from the record's +16, +18, +20, +22.
    const std::pair<u32, u16> limits[] = {{20, r.x_low},    {28, r.x_low},    {18, r.x_high},  {26, r.x_high},
                                          {24, r.y_second}, {32, r.y_second}, {22, r.y_first}, {30, r.y_first}};
    // Each limit lands in two fields 8 bytes apart. Writing the offsets out catches two swapped
    // limits, since the high x limit goes to the lower offset, 18, and the low one to 20.
    for (const auto& [offset, value] : limits)
        EXPECT_EQ(g.half(kLayerRecord0 + offset), value) << "layer 0 +" << offset;
    // These two do not come from the area record: the cases differ widely and still expect 95 and
    // 160.
    EXPECT_EQ(g.half(kLayerRecord0 + 14), 95);
    EXPECT_EQ(g.half(kLayerRecord0 + 16), 160);
    // From here on the values are those lay_area put down, so a set-up that cleared the whole
    // layer record would fail.
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerYMode), 0x33);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerPrevX), 0x1111);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerPrevY), 0x2222);
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerMode), 0x44);
}

TEST(AreaSetup, TheAreaRecordGoesToTheCameraThePlayerAndTheStageVariables)
{
    for (const AreaCase& c : kAreaCases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_area(g, c);
        // The set-up numbers are in place before the routines that read them run.
        std::vector<std::string> seen;
        // Copies the three neighbouring set numbers at the moment of the call. Looking after the
        // return could not tell a number stored in time from one stored too late.
        g.record_calls(kTileAnimSetup, 0, 0, [&](CPUState*) { seen.push_back(g.bytes(kStageVars + kStageTileAnimSet, 3)); });
        g.record_calls(kTileLayerSetup, 0, 0, [&](CPUState*) { seen.push_back(g.bytes(kStageVars + kStageTileAnimSet, 3)); });
        ASSERT_EQ(g.call(kAreaSetup), End::Returned);
        expect_area(g, c.rec);
        EXPECT_TRUE(g.device_writes().empty()) << "RAM alone";
        // Tile animation comes first, then the layers, once each; a swapped or repeated call
        // changes the sequence.
        EXPECT_EQ(g.m.sequence_of({kTileAnimSetup, kTileLayerSetup}), (std::vector<u32>{kTileAnimSetup, kTileLayerSetup}));
        // Built from single characters, so a number of 0 keeps its place and the text is three
        // bytes long.
        const std::string numbers{static_cast<char>(c.rec.tile_anim_set), static_cast<char>(c.rec.palette_cycle_set),
                                  static_cast<char>(c.rec.layer_set)};
        EXPECT_EQ(seen, (std::vector<std::string>{numbers, numbers}));
    }
}

// The second entry takes the stage from v1 and leaves the fade levels as they are.
TEST(AreaSetup, TheSecondEntryTakesTheStageInV1)
{
    GameMachine g;
    const AreaCase& c = kAreaCases[1];
    lay_area(g, c);
    // Stage 9 has no list laid in the table, so reading this variable instead of v1 would miss the
    // record and fail the camera check.
    put_byte(g, kStageVars + kStage, 9);  // not the stage the table is read for
    g.record_calls(kTileAnimSetup);
    g.record_calls(kTileLayerSetup);
    g.r[kV1] = c.stage;
    ASSERT_EQ(g.call(kAreaSetupStage), End::Returned);
    // The first byte is cleared through this entry too, while the three levels keep 0x10, 0x20 and
    // 0x30; so the clear belongs to the part both entries share.
    EXPECT_EQ(g.bytes(kFadeFlags, 4), std::string("\x00\x10\x20\x30", 4));
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerX), c.rec.camera_x);
    EXPECT_EQ(g.half(kLayerRecord0 + 30), c.rec.y_first);
}

// Through both entries, no interrupt: 21 loads (the stage, the two table words, the area
// number, 16 fields of the record, ra).
TEST(AreaSetup, CostsItsBlocks)
{
    GameMachine g;
    lay_area(g, kAreaCases[0]);
    g.record_calls(kTileAnimSetup);
    g.record_calls(kTileLayerSetup);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kAreaSetup), End::Returned);
    // The first entry runs straight on into the second, so the cost of the whole is both blocks
    // added.
    EXPECT_EQ(g.cycles(), block(kAreaSetup, kAreaSetupStage) + block(kAreaSetupStage, kPadToPlayerInput) - 21u);
}

TEST(AreaSetup, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    g.record_calls(kTileAnimSetup);
    g.record_calls(kTileLayerSetup);
    // Both starts are the points just after a call returns, where the set-up takes up again.
    const std::vector<u32> unreached =
        check_resumes(g, {kAreaSetupAfterTileAnim, kAreaSetupAfterLayers}, std::size(kAreaCases), [&](size_t i) {
            // Laid again for each run, because the set-up overwrites the fade bytes and the
            // routine's inputs must be the same each time.
            lay_area(g, kAreaCases[i]);
            EXPECT_EQ(g.call(kAreaSetup), End::Returned);
            return g.bytes(kLayerRecord0, 3 * kLayerRecordBytes) + g.bytes(kStageVars, 12) + g.bytes(kPlayerRecord, 120);
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- resource_load_wait ----

struct LoadCase {
    const char* what;
    // Gives busy_polls + 1 polls and busy_polls + 2 sleeps: 1 and 2 for the first case, 4 and 5
    // for the second.
    u32 busy_polls;  // polls that find the request still running
};
const LoadCase kLoadCases[] = {{"done at the first poll: two sleeps", 0}, {"three polls running first", 3}};

// The doubles of the CD layer: cd_request_done answers 0 while `busy` polls are left, then 1;
// the chunk tables are kept as the request is started.
struct CdDoubles {
    // Counts down as polls are answered, so it is spent after a call and has to be set again
    // before another.
    u32 busy = 0;
    std::vector<std::pair<u32, u32>> tables;
};

// The callbacks hold g and cd by reference; both must outlive the calls made through them.
void stand_in_cd(GameMachine& g, CdDoubles& cd)
{
    g.record_calls(kTaskSleep);
    // Reads the two table words when the request starts, so a routine that set them afterwards
    // would record the wrong pair.
    g.record_calls(kCdRequestStart, 0, 0,
                   [&g, &cd](CPUState*) { cd.tables.push_back({g.word(kCdCopyTargets), g.word(kCdImageTargets)}); });
    g.record_calls(kCdRequestDone, 0, 0, [&g, &cd](CPUState*) {
        // The answer is chosen before the count goes down: with busy at 3 the polls return 0, 0,
        // 0, 1.
        g.r[kV0] = cd.busy == 0 ? 1 : 0;
        if (cd.busy != 0)
            --cd.busy;
    });
}

TEST(ResourceLoadWait, SleepsStartsRequest103AndPollsUntilItIsDone)
{
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CdDoubles cd{c.busy_polls, {}};
        stand_in_cd(g, cd);
        ASSERT_EQ(g.call(kResourceLoadWait), End::Returned);
        // For three busy polls this grows to sleep, start, poll, then sleep and poll three times,
        // then a last sleep. The poll comes right after the start, with no sleep between, and the
        // last sleep follows even when the first poll succeeds.
        std::vector<u32> want = {kTaskSleep, kCdRequestStart, kCdRequestDone};
        for (u32 i = 0; i < c.busy_polls; ++i) {
            want.push_back(kTaskSleep);
            want.push_back(kCdRequestDone);
        }
        want.push_back(kTaskSleep);
        EXPECT_EQ(g.m.sequence_of({kTaskSleep, kCdRequestStart, kCdRequestDone}), want);
        // An assertion, as the next line indexes the first call and needs it to exist.
        ASSERT_EQ(g.calls_of(kCdRequestStart).size(), 1u);
        EXPECT_EQ(g.calls_of(kCdRequestStart)[0].a[0], 103u);
        EXPECT_EQ(cd.tables, (std::vector<std::pair<u32, u32>>{{0x80137850, 0x801378A8}}));
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), c.busy_polls + 2);
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
    }
}

TEST(ResourceLoadWait, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CdDoubles cd;
    stand_in_cd(g, cd);
    // The start after the poll's sleep is reached by the second case alone, as the first never
    // sleeps between polls; dropping that case would leave it unreached.
    const std::vector<u32> unreached = check_resumes(
        g, {kResourceAfterFirstSleep, kResourceAfterStart, kResourceAfterPoll, kResourceAfterPollSleep, kResourceAfterLastSleep},
        std::size(kLoadCases), [&](size_t i) {
            // The returned text holds call counts, which would otherwise add up from run to run.
            g.forget_calls();
            cd.busy = kLoadCases[i].busy_polls;
            // Zeroed so that the address left by the previous run cannot pass for one stored in
            // this run.
            g.put_word(kCdCopyTargets, 0);
            EXPECT_EQ(g.call(kResourceLoadWait), End::Returned);
            return std::to_string(g.calls_of(kTaskSleep).size()) + "/" + std::to_string(g.calls_of(kCdRequestDone).size()) +
                   g.bytes(kCdCopyTargets, 4) + g.bytes(kCdImageTargets, 4);
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- scene_frame_hook ----

TEST(SceneFrameHook, ReturnsAtOnce)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSceneFrameHook), End::Returned);
    // Two instructions at a cycle each: the MIPS return and its delay slot, with no room for other
    // work.
    EXPECT_EQ(g.cycles(), 2u);
    EXPECT_TRUE(g.m.sequence_of({kTaskSleep, kCdRequestStart}).empty());
}

} // namespace
