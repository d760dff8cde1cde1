// The global sequence walked frame by frame by pad words on the game machine: its set-up, the
// three-entry menu with each of its entries (the card screens through the card menu's start),
// the timed leave and the top-level state it sets; the two-entry title menu with its choices.
// The drawing, the sounds, the disc and the card menu's runner stand in; the pools, the
// palette and tile-block copies and the entry packing run for real.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u16 kUp = kButtonUp, kDown = kButtonDown, kCross = kPadCross, kStart = kButtonStart;

// The sequence's bytes as a frame's sleep finds them.
struct SeqBytes {
    u8 state, top, select, frame;
    bool operator==(const SeqBytes&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SeqBytes& b)
{
    return os << "{state " << int(b.state) << ", top " << int(b.top) << ", select " << int(b.select) << ", frame "
              << int(b.frame) << "}";
}

// The menus' game data: item tables, the two banks' palettes and VRAM slots, the stage table.
constexpr u8 kItemPalette = 0x30, kCursorPalette = 0x11;
constexpr u16 kItemSlot = 0x1234, kCursorSlot = 0x0567;
u16 item_value(u32 entry, u32 field)
{
    return static_cast<u16>(0x100 * (entry + 1) + 0x10 * field + 3);
}
void put_menu_data(GameMachine& g)
{
    for (u32 i = 0; i < kMenu3ItemCount; ++i)
        for (u32 f = 0; f < 3; ++f)
            g.put_half(kMenu3Items + kMenuItemBytes * i + 2 * f, item_value(i, f));
    for (u32 i = 0; i < kMenu2ItemCount; ++i)
        for (u32 f = 0; f < 3; ++f)
            g.put_half(kMenu2Items + kMenuItemBytes * i + 2 * f, item_value(i + 8, f));
    put_byte(g, kBankPaletteTable + kItemBank, kItemPalette);
    put_byte(g, kBankPaletteTable + kCursorBank, kCursorPalette);
    g.put_half(kBankVramSlotTable + 2 * kItemBank, kItemSlot);
    g.put_half(kBankVramSlotTable + 2 * kCursorBank, kCursorSlot);
}

// The item pictures and the cursor as the set-up leaves them (records from `entries`' table).
void expect_menu_records(const GameMachine& g, u32 items, u32 first_entry)
{
    const u32 cursor = kPoolFx.base;
    EXPECT_EQ(byte_of(g, cursor + kObjInUse), 1);
    EXPECT_EQ(byte_of(g, cursor + kObjAnimBank), kCursorBank);
    EXPECT_EQ(byte_of(g, cursor + kObjFlip), kCursorFlip);
    EXPECT_EQ(byte_of(g, cursor + kObjDrawLayer), 0);
    EXPECT_EQ(g.half(cursor + kObjXPixel), kCursorX);
    EXPECT_EQ(g.half(cursor + kObjVramSlot), kCursorSlot);
    EXPECT_EQ(byte_of(g, cursor + kObjPalette), kCursorPalette);
    for (u32 i = 0; i < items; ++i) {
        SCOPED_TRACE("item record " + std::to_string(i + 1));
        const u32 rec = kPoolFx.base + kPoolFx.record_bytes * (i + 1);
        EXPECT_EQ(byte_of(g, rec + kObjInUse), 1);
        EXPECT_EQ(byte_of(g, rec + kObjAnimBank), kItemBank);
        EXPECT_EQ(g.half(rec + kObjFrame), item_value(i + first_entry, 0));
        EXPECT_EQ(g.half(rec + kObjXPixel), item_value(i + first_entry, 1));
        EXPECT_EQ(g.half(rec + kObjYPixel), item_value(i + first_entry, 2));
        EXPECT_EQ(byte_of(g, rec + kObjDrawLayer), 0);
        EXPECT_EQ(byte_of(g, rec + kObjFlip), 0);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kItemSlot);
    }
    EXPECT_EQ(byte_of(g, kPoolFx.base + kPoolFx.record_bytes * (items + 1) + kObjInUse), 0) << "no record past them";
}

const std::vector<u32> kStoodIn = {kCdRequestStart, kCdRequestDone,    kGpuPrint,          kTaskSleep,
                                   kObjAnimSet,     kObjAnimStep,      kObjVisibleUpdate,  kObjDrawAll,
                                   kDrawListsClear, kSfxPlay,          kScreenObjectsInit, kScreenObjectsFrame,
                                   kModuleLoad,     kCardMenuRun};

std::vector<u32> with(std::vector<u32> a, const std::vector<u32>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The machine with the sequence's handler table and the menus' data; pad words laid frame
// by frame at the sleeps of `sleep_ra`; every sleep there records the sequence's bytes.
struct Walk {
    GameMachine g;
    CallLog log;
    std::vector<u16> pads;  // the word of each frame from the first
    std::vector<SeqBytes> frames;
    std::string records_at_first_sleep;
    u32 sleep_ra;

    // `extra`: callees stood in besides the drawing, the sounds, the disc and the card menu.
    explicit Walk(u32 ra, const std::vector<u32>& extra = {}) : log(g, with(kStoodIn, extra)), sleep_ra(ra)
    {
        put_menu_data(g);
        const u32 handlers[] = {kMenu3Setup, kMenu3Input, kCardMenuStart, kMenu3Leave};
        for (u32 s = 0; s < kSeqStates; ++s)
            g.put_word(kSeqStateHandlers + 4 * s, handlers[s]);
        log.hooks[kTaskSleep] = [this](CPUState* c) {
            if (c->gpr[31] != sleep_ra)
                return;
            if (frames.empty())
                records_at_first_sleep = g.bytes(kPoolFx.base, 6 * kPoolFx.record_bytes);
            frames.push_back({byte_of(g, kSceneSubstate), byte_of(g, kSceneState), byte_of(g, kMenuSelect),
                              byte_of(g, kSeqFrame)});
            const size_t next = frames.size();
            g.put_half(kPad1Pressed, next < pads.size() ? pads[next] : 0);
        };
        // The card screens' wait: the module after a second poll, the request after one
        // frame of the loading picture; the menus' data at once.
        log.results(kCdRequestDone, {1, 0, 1, 0, 1});
    }

    std::vector<u32> args_of(u32 callee) const
    {
        std::vector<u32> v;
        for (const LoggedCall& c : log.log)
            if (c.callee == callee)
                v.push_back(c.a0);
        return v;
    }
};

// The frames of the state-3 wait after a confirm: 30 that only draw, then the one that ends.
void leave_frames(std::vector<SeqBytes>& v, u8 select, u8 top)
{
    for (u8 k = 1; k < kMenu3LeaveFrames; ++k)
        v.push_back({3, 0, select, k});
    v.push_back({3, top, select, static_cast<u8>(kMenu3LeaveFrames)});
}

struct WalkCase {
    const char* what;
    u8 item_flag;
    std::vector<u16> pads;  // from the first frame
    std::vector<SeqBytes> head;  // the frames up to the confirm
    u8 select, top;             // the confirmed entry and the state it ends with
    std::vector<u32> sounds;
};

// Frame 1 is the set-up (state 1, selection and counter 0); the counter is 1 in the first
// frame of the menu; a confirm sets it to 0.
const WalkCase kWalks[] = {
    {"entry 1 after Down, Down, Down at the end, Up, then Cross", 0, {0, kDown, kDown, kDown, kUp, kCross},
     {{1, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 2, 2}, {1, 0, 2, 3}, {1, 0, 1, 4}, {3, 0, 1, 0}}, 1, kTopStateOther,
     {kSoundMenuMove, kSoundMenuMove, kSoundMenuMove, kSoundMenuConfirm}},
    {"entry 0: Up at the top changes nothing, then Start", 1, {0, kUp, kStart},
     {{1, 0, 0, 0}, {1, 0, 0, 1}, {3, 0, 0, 0}}, 0, kTopStateEntry0, {kSoundMenuConfirm}},
    {"Down and Cross in one frame confirm the entry after the move", 0, {0, kDown | kCross},
     {{1, 0, 0, 0}, {3, 0, 1, 0}}, 1, kTopStateOther, {kSoundMenuMove, kSoundMenuConfirm}},
    {"Up and Down in one frame on entry 1 come back to it without a sound", 0, {0, kDown, kUp | kDown, kStart},
     {{1, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 1, 2}, {3, 0, 1, 0}}, 1, kTopStateOther,
     {kSoundMenuMove, kSoundMenuConfirm}},
};

constexpr u8 kStageForTable = 5, kPartAreaOfStage = 0x2A;

TEST(GlobalSequenceWalk, EachEntryOfTheThreeEntryMenuEndsTheSequenceWithItsTopLevelState)
{
    for (const WalkCase& k : kWalks) {
        SCOPED_TRACE(k.what);
        Walk w(kGameOverAfterSleep);
        GameMachine& g = w.g;
        w.pads = k.pads;
        g.put_half(kPad1Pressed, k.pads[0]);
        put_byte(g, kLivesFloorFlag, k.item_flag);
        put_byte(g, kSeqFrame, 0x77);
        put_byte(g, kSceneState, 0x44);
        put_byte(g, kSceneSubstate, 0x44);
        for (u32 a : {kSceneStep, kPendingSceneId, kStageVars + kStageArea, kStageVars + kStageEntryMark, kStageVars + kStageReload})
            put_byte(g, a, 0x5A);
        g.put_bytes(kStageVars + kStagePerStageBytes, std::string(kSeqClearedCount, '\x5A'));
        put_byte(g, kStageVars + kStagePart, 1);
        put_byte(g, kStageIndex, kStageForTable);
        put_byte(g, kSecondPartAreas + kStageForTable, kPartAreaOfStage);
        g.put_bytes(kLoadedPalette, std::string(kSourcePaletteBytes, '\x21'));
        ASSERT_EQ(g.call(kGameOver, {}, {}, 60), End::Returned);

        std::vector<SeqBytes> want = k.head;
        leave_frames(want, k.select, k.top);
        EXPECT_EQ(w.frames, want);
        EXPECT_EQ(w.args_of(kSfxPlay), k.sounds);
        EXPECT_TRUE(w.args_of(kScreenObjectsInit).empty());
        // The menu drawn in every frame of states 1 and 3, with six objects.
        EXPECT_EQ(w.args_of(kObjAnimStep).size(), want.size() - 1);
        // The set-up: the lives byte from the item flag, packed; the kept palette put back.
        const u8 lives = k.item_flag != 0 ? kSeqLivesWithFlag : kSeqLivesWithoutFlag;
        EXPECT_EQ(byte_of(g, kStageVars + kLives), lives);
        EXPECT_EQ(byte_of(g, kSaveEntryWork + kEntryLives), lives);
        EXPECT_EQ(g.bytes(kPaletteSource, kSourcePaletteBytes), std::string(kSourcePaletteBytes, '\x21'));
        EXPECT_EQ(byte_of(g, kPaletteDirty), 1);
        EXPECT_EQ(w.args_of(kCdRequestStart), std::vector<u32>{kMenuRequest});
        EXPECT_TRUE(w.args_of(kGpuPrint).empty()) << "the menus' data were there at the first test";
        EXPECT_EQ(w.args_of(kObjAnimSet), std::vector<u32>{kPoolFx.base});
        // The end: the state byte and the two scene bytes cleared, every pool emptied.
        EXPECT_EQ(byte_of(g, kSceneSubstate), 0);
        EXPECT_EQ(byte_of(g, kSceneState), k.top);
        EXPECT_EQ(byte_of(g, kSceneStep), 0);
        EXPECT_EQ(byte_of(g, kPendingSceneId), 0);
        EXPECT_EQ(byte_of(g, kPoolFx.base + kObjInUse), 0);
        // Entry 0 alone sets the game-state bytes.
        const bool entry0 = k.select == 0;
        EXPECT_EQ(byte_of(g, kStageVars + kStageArea), entry0 ? kPartAreaOfStage : 0x5A);
        EXPECT_EQ(byte_of(g, kStageVars + kStageEntryMark), entry0 ? 1 : 0x5A);
        EXPECT_EQ(byte_of(g, kStageVars + kStageReload), entry0 ? 1 : 0x5A);
        EXPECT_EQ(g.bytes(kStageVars + kStagePerStageBytes, kSeqClearedCount), std::string(kSeqClearedCount, entry0 ? '\0' : '\x5A'));
    }
}

TEST(GlobalSequenceWalk, TheSetUpFillsTheCursorAndTheFiveItemPictures)
{
    Walk w(kGameOverAfterSleep);
    w.pads = {0, kStart};
    ASSERT_EQ(w.g.call(kGameOver, {}, {}, 60), End::Returned);
    // The records as the first frame's sleep found them.
    w.g.put_bytes(kPoolFx.base, w.records_at_first_sleep);
    expect_menu_records(w.g, kMenu3ItemCount, 0);
}

// Entry 2: the loading picture set up in the confirm frame, then the card screens' start in
// the next frame: module 0 waited for without a sleep, request 106 with a frame of the
// loading picture, the tile blocks and the palette copied, the card menu run in its mode 0;
// its end sets top-level state 2, which ends the sequence after that frame's sleep.
TEST(GlobalSequenceWalk, EntryTwoRunsTheCardMenuThroughItsStartAndEndsInTopLevelState2)
{
    Walk w(kGameOverAfterSleep);
    GameMachine& g = w.g;
    w.pads = {0, kDown, kDown, kStart};
    std::string blocks(kTileBlocksBytes, '\0');
    for (u32 i = 0; i < kTileBlocksBytes; ++i)
        blocks[i] = static_cast<char>(i * 7 + (i >> 9));
    g.put_bytes(kLoadedTileBlocks, blocks);
    g.put_bytes(kBlockStore, std::string(kTileBlocksBytes + 4, '\x66'));
    ASSERT_EQ(g.call(kGameOver, {}, {}, 60), End::Returned);

    const std::vector<SeqBytes> want = {{1, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 2, 2}, {2, 0, 2, 0}, {2, 2, 2, 1}};
    EXPECT_EQ(w.frames, want);
    EXPECT_EQ(w.args_of(kSfxPlay), (std::vector<u32>{kSoundMenuMove, kSoundMenuMove, kSoundMenuConfirm}));
    EXPECT_EQ(w.args_of(kScreenObjectsInit), std::vector<u32>{0});
    // The card screens' calls, from the module load on, in order (the runner's last sleep after them).
    std::vector<LoggedCall> card;
    bool started = false;
    for (LoggedCall c : w.log.log) {
        started = started || c.callee == kModuleLoad;
        if (!started || (c.callee != kModuleLoad && c.callee != kCdRequestDone && c.callee != kCdRequestStart &&
                         c.callee != kScreenObjectsFrame && c.callee != kTaskSleep && c.callee != kCardMenuRun))
            continue;
        if (c.callee != kModuleLoad && c.callee != kCdRequestStart && c.callee != kTaskSleep && c.callee != kCardMenuRun)
            c.a0 = 0;
        c.a1 = c.a2 = 0;
        card.push_back(c);
    }
    const std::vector<LoggedCall> want_card = {
        {kModuleLoad, kTitleModule}, {kCdRequestDone},     {kCdRequestDone}, {kCdRequestStart, kCardScreenRequest},
        {kCdRequestDone},            {kScreenObjectsFrame}, {kTaskSleep, 1},  {kCdRequestDone},
        {kTaskSleep, 1},             {kCardMenuRun, 0},     {kTaskSleep, 1}};
    EXPECT_EQ(card, want_card);
    EXPECT_EQ(g.bytes(kBlockStore, kTileBlocksBytes) == blocks, true) << "the tile blocks in place";
    EXPECT_EQ(g.bytes(kBlockStore + kTileBlocksBytes, 4), std::string(4, '\x66')) << "and nothing past them";
    EXPECT_EQ(g.word(kCdCopyTargets), kTitleChunkTable);
    EXPECT_EQ(g.word(kCdImageTargets), kTitleChunkParams);
    EXPECT_EQ(byte_of(g, kSceneState), kTopStateOther);
    EXPECT_EQ(byte_of(g, kSceneSubstate), 0);
}

// ---- The two-entry title menu ----
// Its sleeps: two in the set-up, then one a frame; the word laid at sleep n is the one the
// frame after it moves by, and the one the confirm test before that frame reads.
struct TitleCase {
    const char* what;
    std::vector<u16> pads;  // laid at each sleep from the first
    u8 select;              // the entry chosen
    u32 frames;             // frames of the menu loop
    std::vector<u32> sounds;
};

const TitleCase kTitleCases[] = {
    {"Up and Down together select entry 1, Down there changes nothing, Up back, Cross: the card screens",
     {0, kUp | kDown, kDown, kUp, kCross}, 0, 3, {kSoundMenuMove, kSoundMenuMove, kSoundMenuConfirm}},
    {"Down, then Start: entry 1 and back", {0, kDown, kStart}, 1, 1, {kSoundMenuMove, kSoundMenuSecond}},
    {"Down with Cross confirms entry 0 before the move", {0, 0, kDown | kCross}, 0, 1, {kSoundMenuConfirm}},
    {"Start in the loop's first frame is not seen", {0, kStart, 0, kDown, kCross}, 1, 3,
     {kSoundMenuMove, kSoundMenuSecond}},
};

TEST(GlobalSequenceWalk, TheTitleMenuChoosesBetweenTheCardScreensAndGoingBack)
{
    for (const TitleCase& k : kTitleCases) {
        SCOPED_TRACE(k.what);
        Walk w(0, {kCardMenuStart, kSaveEntryBuild});
        GameMachine& g = w.g;
        u32 sleeps = 0;
        std::vector<u8> frame_counts;
        w.log.hooks[kTaskSleep] = [&](CPUState*) {
            frame_counts.push_back(byte_of(g, kSeqFrame));
            g.put_half(kPad1Pressed, sleeps < k.pads.size() ? k.pads[sleeps] : 0);
            ++sleeps;
        };
        put_byte(g, kSeqFrame, 0x77);
        put_byte(g, kMenuSelect, 0x77);
        g.put_half(kPad1Pressed, kStart);
        ASSERT_EQ(g.call(kBetweenStages, {}, {}, 60), End::Returned);

        EXPECT_EQ(w.args_of(kSaveEntryBuild).size(), 1u);
        EXPECT_EQ(sleeps, 2 + k.frames);
        std::vector<u8> want_counts = {0x77, 0};
        for (u32 f = 1; f <= k.frames; ++f)
            want_counts.push_back(static_cast<u8>(f));
        EXPECT_EQ(frame_counts, want_counts) << "0 at the set-up, one more each frame";
        EXPECT_EQ(byte_of(g, kMenuSelect), k.select);
        EXPECT_EQ(w.args_of(kSfxPlay), k.sounds);
        EXPECT_EQ(w.args_of(kObjAnimStep).size(), k.frames) << "one menu_draw a frame";
        EXPECT_EQ(w.args_of(kScreenObjectsInit), k.select == 0 ? std::vector<u32>{0} : std::vector<u32>{});
        EXPECT_EQ(w.args_of(kCardMenuStart).size(), k.select == 0 ? 1u : 0u);
        // The records stay for the caller; the chosen entry lit, the cursor on its row.
        expect_menu_records(g, kMenu2ItemCount, 8);
        EXPECT_EQ(g.half(kPoolFx.base + kObjYPixel), kCursorTop + kCursorRowStep * k.select);
        for (u32 e = 0; e < 2; ++e)
            EXPECT_EQ(byte_of(g, kPoolFx.base + kPoolFx.record_bytes * (kFirstEntryRecord + e) + kObjPalette),
                      e == k.select ? kItemPalette + kSelectedPaletteStep : kItemPalette);
    }
}


// The walks again, through each entry, with an interrupt at each resume point they reach.
TEST(GlobalSequenceWalk, AnInterruptAtEachResumePointChangesNothing)
{
    Walk w(kGameOverAfterSleep);
    GameMachine& g = w.g;
    const std::vector<std::vector<u16>> walks = {{0, kDown, kDown, kStart}, {0, kStart}, {0, kDown, kCross}};
    const auto run = [&](size_t i) {
        w.log.clear();
        w.log.results(kCdRequestDone, {1, 0, 1, 0, 1});
        w.frames.clear();
        w.pads = walks[i];
        g.put_half(kPad1Pressed, 0);
        g.put_bytes(kStageVars + kStageArea, std::string(16, '\x5A'));
        put_byte(g, kStageVars + kStagePart, 1);
        put_byte(g, kStageIndex, kStageForTable);
        put_byte(g, kSecondPartAreas + kStageForTable, kPartAreaOfStage);
        EXPECT_EQ(g.call(kGameOver, {}, {}, 60), End::Returned);
        std::string t;
        for (const SeqBytes& f : w.frames)
            t += std::string{char(f.state), char(f.top), char(f.select), char(f.frame)};
        return t + g.bytes(kStageVars + kStageArea, 16) + g.bytes(kPoolFx.base, 6 * kPoolFx.record_bytes) +
               w.log.text({kCdRequestDone, kDrawListsClear, kObjDrawAll, kScreenObjectsFrame, kCardMenuRun});
    };
    const std::vector<u32> missed = check_resumes(
        g,
        {kGameOverLoop, kGameOverAfterHandler, kGameOverAfterSleep, 0x80121448, 0x8012149C, 0x801214B4, 0x801214D0,
         0x801215E0, 0x80121688, 0x801216B8, 0x801216D0, 0x80121720, 0x80121728, 0x80121738, 0x80121740, 0x80121750,
         0x80121758, 0x80121778, 0x80121798, 0x801217A8, 0x801217B0, 0x801218B0, 0x80121B98, 0x80121BA8, 0x80121CB0,
         0x80121B28, 0x80121B30},
        walks.size(), run);
    EXPECT_TRUE(missed.empty());
}

TEST(GlobalSequenceWalk, AnInterruptAtEachResumePointOfTheTitleMenuChangesNothing)
{
    Walk w(0, {kCardMenuStart, kSaveEntryBuild});
    GameMachine& g = w.g;
    const auto run = [&](size_t i) {
        w.log.clear();
        w.log.results(kCdRequestDone, {1});
        const std::vector<u16>& pads = kTitleCases[i].pads;
        u32 sleeps = 0;
        w.log.hooks[kTaskSleep] = [&](CPUState*) {
            g.put_half(kPad1Pressed, sleeps < pads.size() ? pads[sleeps] : 0);
            ++sleeps;
        };
        EXPECT_EQ(g.call(kBetweenStages, {}, {}, 60), End::Returned);
        return std::to_string(sleeps) + g.bytes(kMenuSelect, 1) + g.bytes(kSeqFrame, 1) +
               g.bytes(kPoolFx.base, 5 * kPoolFx.record_bytes) +
               w.log.text({kCdRequestDone, kDrawListsClear, kObjDrawAll, kSaveEntryBuild, kCardMenuStart});
    };
    const std::vector<u32> missed = check_resumes(
        g,
        {0x801218D0, 0x801218D8, 0x801218F0, 0x80121900, 0x80121910, 0x80121A38, 0x80121A40, 0x80121A80, 0x80121A88,
         0x80121A90, 0x80121AB8, 0x80121AC8, 0x80121AD0, 0x80121AD8},
        std::size(kTitleCases), run);
    EXPECT_TRUE(missed.empty());
}

// A waiting frame of the leave state: its entry and its drawing's function; two loads of its own
// (the counter, then ra).
TEST(GlobalSequenceWalk, AWaitingFrameOfTheLeaveStateCostsItsBlocks)
{
    GameMachine g;
    g.record_calls(kMenuDraw);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kSeqFrame, 30);
        ASSERT_EQ(g.call(kMenu3Leave), End::Returned);
    }
    EXPECT_EQ(g.calls_of(kMenuDraw).back().a[0], kMenu3Objects);
    EXPECT_EQ(g.cycles(), instructions_of({{kMenu3Leave, kMenu3LeaveEnd}, {kMenu3LeaveDraw, kBetweenStages}}) - 2);
}


struct CardStartCase {
    const char* what;
    std::vector<u32> done;  // cd_request_done's answers
    u32 module_polls, loading_frames;
};

const CardStartCase kCardStartCases[] = {
    {"module and request done at their first tests: no loading frame", {1, 1}, 1, 0},
    {"three module polls, two loading frames", {0, 0, 1, 0, 0, 1}, 3, 2},
};

// The start alone: the polls of the module without a sleep, a loading frame and a sleep for
// each test of the request that finds it pending, then the copies, a sleep, the card menu
// (mode 0) and top-level state 2.
TEST(CardMenuStart, WaitsForTheModuleWithoutSleepingAndDrawsTheLoadingPictureWhileTheDataArrive)
{
    Walk w(0);
    GameMachine& g = w.g;
    for (const CardStartCase& k : kCardStartCases) {
        SCOPED_TRACE(k.what);
        w.log.clear();
        w.log.results(kCdRequestDone, k.done);
        put_byte(g, kSceneState, 0);
        put_byte(g, kPaletteDirty, 0);
        ASSERT_EQ(g.call(kCardMenuStart), End::Returned);
        std::vector<LoggedCall> want = {{kModuleLoad, kTitleModule}};
        want.insert(want.end(), k.module_polls, LoggedCall{kCdRequestDone});
        want.push_back({kCdRequestStart, kCardScreenRequest});
        for (u32 f = 0; f < k.loading_frames; ++f) {
            want.push_back({kCdRequestDone});
            want.push_back({kScreenObjectsFrame});
            want.push_back({kTaskSleep, 1});
        }
        want.push_back({kCdRequestDone});
        want.push_back({kTaskSleep, 1});
        want.push_back({kCardMenuRun, 0});
        std::vector<LoggedCall> got = w.log.log;
        for (LoggedCall& c : got) {
            if (c.callee != kModuleLoad && c.callee != kCdRequestStart && c.callee != kTaskSleep && c.callee != kCardMenuRun)
                c.a0 = 0;
            c.a1 = c.a2 = 0;
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(byte_of(g, kSceneState), kTopStateOther);
        EXPECT_EQ(byte_of(g, kPaletteDirty), 1);
    }
}

} // namespace
