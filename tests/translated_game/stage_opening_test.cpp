// The stage-opening sequence walked by its runner through every state, frame by frame, with
// the screen pieces' signals given by the test at frames of its choosing: the record's state
// bytes, the counter, the fade flags and levels, the palette marked dirty while a fade runs,
// the camera's strip folded at 1280, the typed glyphs appearing every third frame, the calls
// the scene makes and its set-up; a full effect pool; resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kRec = kSequenceRecord;
constexpr u32 kModule = 0x80074800;  // the loaded module's frame routine, a double
constexpr u32 kTitleText = 0x80074200, kStageText = 0x80074300;

// The frames (of the runner's loop, from 1) at which the test's pieces give their signals.
constexpr u32 kPieceSaysWhite = 140, kPieceSaysDone = 210, kClosingPieceSays = 260, kModeTaskStops = 420;

// What a frame leaves, read as the runner sleeps.
struct Frame {
    u8 state, sub, step, counter, flags, level;
    bool dirty = false;
    i32 camera_x = 0;
    u32 glyphs = 0;  // typed pieces so far
    bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Frame& f)
{
    return os << "{" << int(f.state) << "." << int(f.sub) << " step " << int(f.step) << " n " << int(f.counter)
              << " flags " << int(f.flags) << " level " << int(f.level) << (f.dirty ? " dirty" : "") << " x "
              << f.camera_x << " glyphs " << f.glyphs << "}";
}

struct Glyph {
    u8 code;
    u16 x, target;
};

// The texts: two characters, the variant's title of three, one, the middle two, the stage's two.
const std::vector<std::pair<u32, std::string>> kTexts = {
    {kSeqTextFirst, {1, char(2 | kGlyphLast)}},
    {kTitleText, {3, 4, char(5 | kGlyphLast)}},
    {kSeqTextThird, {char(6 | kGlyphLast)}},
    {kSeqTextMiddle, {7, char(8 | kGlyphLast)}},
    {kStageText, {9, char(10 | kGlyphLast)}},
};
// With no spacing each glyph is 14 on; the first three texts run on from (24, 48), the
// middle one from (120, 88), the stage's from (120, 104).
const Glyph kGlyphs[] = {{1, 280, 304}, {2, 294, 304}, {3, 308, 304}, {4, 322, 304}, {5, 336, 304},
                         {6, 350, 304}, {7, 376, 344}, {8, 390, 344}, {9, 376, 360}, {10, 390, 360}};
// The frames they are typed on: every third frame in state 2.0, the first frame of each set-up.
const u32 kGlyphFrames[] = {230, 233, 236, 239, 242, 245, 246, 249, 250, 253};

// The walk's frames as worked out from the states' steps with the signals above.
std::vector<Frame> expected_walk()
{
    std::vector<Frame> v;
    i32 x = kSeqCameraStart;
    u32 typed = 0;
    for (u32 f = 1; f <= kModeTaskStops; ++f) {
        Frame e{};
        if (f <= 128) {  // 0.1 after 0.0 on frame 1: levels from 0 up, one a frame
            e = {0, 1, 0, u8(f), kFlashFade, u8(f - 1)};
        } else if (f == 129) {
            e = {1, 0, 0, 128, 0, 128};
        } else if (f <= 140) {
            e = {1, 1, 0, 128, 0, 128};
        } else if (f == 141) {  // white
            e = {1, 2, 0, 255, kFlashFade, 255};
        } else if (f <= 204) {  // down by 2; the layers stop fading once below 224
            const u8 n = u8(255 - 2 * (f - 141));
            e = {1, 2, 0, n, u8(n + 2 < 224 ? kFadeLayers : kFlashFade), n};
        } else if (f <= 210) {
            e = {1, 2, 0, 128, 0, 128};
        } else if (f <= 228) {  // 18 frames
            e = {1, 3, 0, u8(18 - (f - 211)), 0, 18};
        } else if (f == 229) {
            e = {2, 0, 0, 0, 0, 18};
        } else if (f <= 253) {  // the typewriter's countdown: 3 on a typed frame, then 2, 1
            const u32 from = f <= 245 ? 230 : f <= 249 ? 246 : 250;
            const u8 sub = f <= 245 ? 0 : f <= 249 ? 1 : 2;
            e = {2, sub, 1, u8(3 - (f - from) % 3), 0, 18};
            if (f == 245 || f == 249)
                e.step = 0, e.sub += 1;
            if (f == 253)
                e = {2, 3, 0, 3, 0, 18};  // the closing flash starts on the next frame
        } else if (f <= 260) {  // waiting, the levels written as the counter - 128
            e = {2, 3, 0, 3, 0, 131};
        } else if (f == 261) {
            e = {2, 3, 1, 0, kFadeObjects, 128};
        } else if (f <= 277) {  // up by 8 to 127
            const u8 n = u8(f == 277 ? 127 : 8 * (f - 261));
            e = {2, 3, u8(f == 277 ? 2 : 1), n, kFadeObjects, u8(n + 128)};
        } else if (f <= 292) {  // and down by 8
            const u8 n = u8(127 - 8 * (f - 277));
            e = {2, 3, 2, n, kFadeObjects, u8(n + 128)};
        } else if (f <= 412) {  // 120 frames, the levels left at 135
            e = {3, 0, 0, u8(120 - (f - 293)), 0, 135};
        } else {
            e = {3, 1, 0, 0, 0, 135};
        }
        e.dirty = e.flags != 0;
        x += kSeqScrollStep;
        if (x >= kSeqWrapAt)
            x -= kSeqWrapBy;
        e.camera_x = x;
        while (typed < std::size(kGlyphFrames) && kGlyphFrames[typed] <= f)
            ++typed;
        e.glyphs = typed;
        v.push_back(e);
    }
    return v;
}

struct Walk {
    GameMachine g;
    CallLog calls{g, {kTaskSleep, kCdRequestStart, kCdRequestDone, kBgmPlay, kBgmStop, kSfxPlay, kEffectStart,
                      kObjDrawAll, kTileLayersDraw, kModule}};
    std::vector<Frame> frames;
    u32 setup_sleeps = 0;
    std::string tiles, palette, colours;

    explicit Walk(u8 variant)
    {
        // No spacing for the codes the texts use (the post-spacing of code 26 ends at 0x8015059A;
        // the tables' far ends overlap the sequence's routine tables).
        g.put_bytes(kGlyphPreSpacing, std::string(28 + 27, '\0'));
        const u32 tables[][5] = {{kSeqStateTable, kSeqFadeIn, kSeqFlash, kSeqTexts, kSeqModeChange},
                                 {kSeqState0Steps, kSeqFadeStart, kSeqFadeWait, 0, 0},
                                 {kSeqState1Steps, kSeqFlashArm, kSeqFlashWait, kSeqFlashFade, kSeqFlashPause},
                                 {kSeqState2Steps, kSeqIntroTexts, kSeqMiddleText, kSeqStageText, kSeqClosingFlash}};
        for (const auto& t : tables)
            for (u32 i = 0; i < 4; ++i)
                if (t[1 + i] != 0)
                    g.put_word(t[0] + 4 * i, t[1 + i]);
        g.put_word(kSeqVariantTitles + 4 * variant, kTitleText);
        g.put_word(kSeqVariantTexts + 4 * variant, kStageText);
        for (const auto& [at, text] : kTexts)
            g.put_bytes(at, text);
        g.put_word(kModuleEntry, kModule);
        for (u32 i = 0; i < kTileBlocksBytes; i += 4)
            g.put_word(kLoadedTileBlocks + i, i * 2654435761u);
        for (u32 i = 0; i < kPaletteLoadBytes; ++i)
            palette += char(i * 13 + 5);
        g.put_bytes(kLoadedPalette, palette);
        for (u32 i = 0; i < kBackdropColourBytes; ++i)
            colours += char(i * 3 + 1);
        g.put_bytes(kDemoPaletteLoaded, colours);
        tiles = g.bytes(kLoadedTileBlocks, kTileBlocksBytes);
        put_byte(g, kRec + 5, 0x5A);
        calls.results(kCdRequestDone, {0, 1});
        calls.hooks[kEffectStart] = [this](CPUState*) { put_byte(g, kEffectState + kEffectRunning, 1); };
        calls.hooks[kModule] = [this](CPUState*) { g.put_half(kCameraX, static_cast<u16>(g.half(kCameraX) + 12)); };
        calls.hooks[kTaskSleep] = [this](CPUState* c) {
            if (c->gpr[31] != kSeqRunAfterSleep) {
                ++setup_sleeps;
                return;
            }
            frames.push_back(read());
            const u32 f = static_cast<u32>(frames.size());
            const u32 piece = g.word(kRec + kSeqPiece);
            if (piece != 0 && (f == kPieceSaysWhite || f == kClosingPieceSays))
                put_byte(g, piece + kPieceProgress, 1);
            if (piece != 0 && f == kPieceSaysDone)
                put_byte(g, piece + kPieceProgress, 3);
            if (f == kModeTaskStops)
                put_byte(g, kEffectState + kEffectRunning, 0);
        };
    }
    Frame read()
    {
        const u8 level = byte_at(g, kFadeLevels);
        EXPECT_EQ(byte_at(g, kFadeLevels + 1), level);
        EXPECT_EQ(byte_at(g, kFadeLevels + 2), level);
        const bool dirty = byte_at(g, kPaletteDirty) != 0;
        put_byte(g, kPaletteDirty, 0);
        u32 glyphs = 0;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 r = record_of(kPoolFx, i);
            glyphs += byte_at(g, r + kObjInUse) != 0 && byte_at(g, r + kObjParam) == kTypedGlyphVariant;
        }
        return {byte_at(g, kRec + kSeqStateByte), byte_at(g, kRec + kSeqSubState), byte_at(g, kRec + kSeqStepFlag),
                byte_at(g, kRec + kSeqCounter),   byte_at(g, kFadeFlags),          level,
                dirty,                            static_cast<i16>(g.half(kCameraX)), glyphs};
    }
};

std::vector<u32> args_of(const Walk& w, u32 callee)
{
    std::vector<u32> v;
    for (const LoggedCall& c : w.calls.log)
        if (c.callee == callee)
            v.push_back(c.a0);
    return v;
}

TEST(StageOpeningWalk, EveryStateFrameByFrame)
{
    struct Case {
        u32 a0;
        u8 variant;
    };
    for (const Case c : {Case{9, 1}, Case{7, 7}}) {
        SCOPED_TRACE(c.a0);
        Walk w(c.variant);
        GameMachine& g = w.g;
        ASSERT_EQ(g.call(kStageCompletion, {c.a0}, {}, 200), End::Returned);
        const std::vector<Frame> expected = expected_walk();
        ASSERT_EQ(w.frames.size(), expected.size());
        for (size_t f = 0; f < expected.size(); ++f)
            ASSERT_EQ(w.frames[f], expected[f]) << "frame " << f + 1;
        // The frame that set the end flag drew nothing and did not sleep; the scene's end.
        EXPECT_EQ(byte_at(g, kRec + kSeqEnd), 1);
        EXPECT_EQ(byte_at(g, kFadeFlags), 0);
        EXPECT_EQ(byte_at(g, kRec + kSeqVariant), c.variant);
        EXPECT_EQ(byte_at(g, kRec + 5), 0x5A);
        EXPECT_EQ(w.setup_sleeps, 2u);
        EXPECT_EQ(args_of(w, kCdRequestStart), std::vector<u32>{kSeqRequest});
        EXPECT_EQ(args_of(w, kCdRequestDone).size(), 2u);
        EXPECT_EQ(args_of(w, kBgmPlay), std::vector<u32>{kSeqMusicBase + c.variant});
        EXPECT_EQ(args_of(w, kSfxPlay), std::vector<u32>{kSeqSoundBase + c.variant});
        EXPECT_EQ(args_of(w, kEffectStart), std::vector<u32>{kSeqNextMode});
        EXPECT_EQ(args_of(w, kBgmStop).size(), 1u);
        EXPECT_EQ(w.calls.log.back().callee, kBgmStop);
        EXPECT_EQ(args_of(w, kObjDrawAll).size(), kModeTaskStops);
        EXPECT_EQ(args_of(w, kTileLayersDraw).size(), kModeTaskStops);
        EXPECT_EQ(args_of(w, kModule).size(), kModeTaskStops);
        EXPECT_EQ(g.half(kObjViewX), kPieceOrigin);
        EXPECT_EQ(g.half(kObjViewY), kPieceOrigin);
        EXPECT_TRUE(g.device_writes().empty());
        // The pieces: the screen piece (let go: in-use 2) with the variant as its glyph, the
        // ten glyphs, the closing piece.
        const u32 screen = record_of(kPoolFx, 0), closing = record_of(kPoolFx, 11);
        EXPECT_EQ(byte_at(g, screen + kObjInUse), 2);
        EXPECT_EQ(byte_at(g, screen + kObjKind), kPieceKind);
        EXPECT_EQ(byte_at(g, screen + kObjParam), 0);
        EXPECT_EQ(byte_at(g, screen + kPieceGlyph), c.variant);
        EXPECT_EQ(g.half(screen + kObjXPixel), kSeqPieceX + kPieceOrigin);
        EXPECT_EQ(g.half(screen + kObjYPixel), kSeqPieceY + kPieceOrigin);
        for (u32 i = 0; i < std::size(kGlyphs); ++i) {
            const u32 r = record_of(kPoolFx, 1 + i);
            EXPECT_EQ(byte_at(g, r + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, r + kObjParam), kTypedGlyphVariant) << i;
            EXPECT_EQ(byte_at(g, r + kPieceGlyph), kGlyphs[i].code) << i;
            EXPECT_EQ(g.half(r + kObjXPixel), kGlyphs[i].x) << i;
            EXPECT_EQ(g.half(r + kObjYPixel), 512) << i;
            EXPECT_EQ(g.half(r + kPieceTarget), kGlyphs[i].target) << i;
        }
        EXPECT_EQ(g.word(kRec + kSeqPiece), closing);
        EXPECT_EQ(byte_at(g, closing + kObjParam), kSeqClosingPieceVariant);
        EXPECT_EQ(g.half(closing + kObjXPixel), kPieceOrigin);
        EXPECT_EQ(byte_at(g, record_of(kPoolFx, 12) + kObjInUse), 0);
        // The set-up: tile blocks and palettes copied, the layers as the scene wants them.
        EXPECT_EQ(g.bytes(kBlockStore, kTileBlocksBytes) == w.tiles, true);
        EXPECT_EQ(g.bytes(kPaletteSource, 32) + g.bytes(kPaletteSource + 192, kPaletteLoadBytes - 192),
                  w.palette.substr(0, 32) + w.palette.substr(192));
        EXPECT_EQ(g.bytes(kBackdropEntries, kBackdropColourBytes), w.colours);
        EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), 1);
        EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), 1);
        EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), 1);
        EXPECT_EQ(g.half(kLayerRecord0 + kLayerVx), kSeqScrollStep);
        EXPECT_EQ(g.half(kLayerRecord0 + kLayerY), kSeqCameraStart);
        for (u32 f : {kLayerXMax, kLayerTargetXMax})
            EXPECT_EQ(g.half(kLayerRecord0 + f), kSeqCameraRight) << f;
        for (u32 f : {kLayerXMin, kLayerYMax, kLayerYMin, kLayerTargetXMin, kLayerTargetYMax, kLayerTargetYMin})
            EXPECT_EQ(g.half(kLayerRecord0 + f), kSeqCameraStart) << f;
        EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), 1);
        EXPECT_EQ(g.half(kLayerRecord1 + 14), 128);
        EXPECT_EQ(g.half(kLayerRecord1 + 16), 128);
        EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), 0);
        EXPECT_EQ(byte_at(g, kBackRed) | byte_at(g, kBackGreen) | byte_at(g, kBackBlue), 0);
    }
}

// A full effect pool: no screen piece, no glyphs, no closing piece; the missing pieces count
// as having given their signals, so the scene still walks to its end with nothing written
// through the link.
TEST(StageOpeningWalk, AFullPoolStillEnds)
{
    Walk w(2);
    GameMachine& g = w.g;
    // The pool reset of the set-up frees every record: the pool is filled as the fade starts.
    w.calls.hooks[kCdRequestStart] = [&](CPUState*) {
        for (u32 i = 0; i < kPoolFx.records; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 1);
    };
    const std::string low = g.bytes(0x80000000, 0x80);
    ASSERT_EQ(g.call(kStageCompletion, {2}, {}, 200), End::Returned);
    EXPECT_EQ(byte_at(g, kRec + kSeqEnd), 1);
    EXPECT_EQ(g.word(kRec + kSeqPiece), 0u);
    EXPECT_EQ(g.bytes(0x80000000, 0x80), low);
    // No signal waits: white at once after 1.0, the hold ends on its first frame, the
    // closing flash starts on the frame after the stage's text.
    ASSERT_GE(w.frames.size(), 131u);
    EXPECT_EQ(w.frames[129].sub, 1);
    EXPECT_EQ(w.frames[130].sub, 2);
    EXPECT_EQ(w.frames.back().state, 3);
    for (const Frame& f : w.frames)
        EXPECT_EQ(f.glyphs, 0u);
}

// State 0, step 1: 6 instructions while the level is short of 128, 11 on the frame it ends,
// one load each way.
TEST(StageOpeningWalk, TheFadeWaitCostsItsBlocks)
{
    struct Case {
        u8 level;
        u64 cycles;
    };
    for (const Case c : {Case{127, 4 + 2 - 1}, Case{128, 4 + 5 + 2 - 1}}) {
        GameMachine g;
        g.time_loads(false);
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, kRec + kSeqCounter, c.level);
            ASSERT_EQ(g.call(kSeqFadeWait, {kRec}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles) << int(c.level);
        EXPECT_EQ(byte_at(g, kRec + kSeqStateByte), c.level == 128 ? 1 : 0);
    }
}

// The walk taken again with an interrupt at each block start of the runner, its set-up and
// the states: the same frames, record, pieces and calls.
TEST(StageOpeningWalk, ResumedAtEachBlockStart)
{
    Walk w(3);
    GameMachine& g = w.g;
    const auto run = [&](size_t) {
        w.frames.clear();
        w.setup_sleeps = 0;
        w.calls.clear();
        w.calls.results(kCdRequestDone, {0, 1});
        g.put_bytes(kRec, std::string(12, '\0'));
        put_byte(g, kEffectState + kEffectRunning, 0);
        const End end = g.call(kStageCompletion, {3}, {}, 200);
        std::string out = std::to_string(static_cast<int>(end)) + g.bytes(kRec, 20) + g.bytes(kPoolFx.base, 12 * 64) +
                          w.calls.text({kCdRequestDone, kBgmStop, kObjDrawAll, kTileLayersDraw, kModule});
        for (const Frame& f : w.frames)
            out += std::string{char(f.state), char(f.sub), char(f.step), char(f.counter), char(f.flags), char(f.level),
                               char(f.dirty), char(f.camera_x), char(f.camera_x >> 8), char(f.glyphs)};
        return out;
    };
    const std::vector<u32> starts = {
        kSeqRunAfterSetUp,  kSeqRunLoop,          kSeqRunAfterState,   kSeqRunFadeTest,   kSeqRunMarkDirty,
        kSeqRunClear,       kSeqRunAfterClear,    kSeqRunAfterModule,  kSeqRunWrap,       kSeqRunDraw,
        kSeqRunAfterObjects, kSeqRunAfterLayers,  kSeqRunAfterSleep,   kSeqRunEnd,        kSeqRunAfterStop,
        kSeqSetUpAfterReset, kSeqSetUpPoll,       kSeqSetUpAfterPoll,  kSeqSetUpWait,     kSeqSetUpAfterWait,
        kSeqSetUpDone,      kSeqSetUpAfterDone,   kSeqSetUpAfterBlocks, kSeqSceneAfterPalette, kSeqSceneAfterColours,
        kSeqSceneAfterMusic, kSeqFadeInAfterStep, kSeqFadeInClamp,     kSeqFadeInStore,   kSeqFadeStartAfterSpawn,
        kSeqFadeWaitDone,   kSeqFadeWaitLeave,    kSeqFlashAfterStep,  kSeqFlashWaitWhite, kSeqFlashWaitLeave,
        kSeqFlashFadeLayers, kSeqFlashFadeStep,   kSeqFlashFadeHold,   kSeqFlashFadeNext, kSeqFlashFadeLevels,
        kSeqFlashPauseDone, kSeqFlashPauseLeave,  kSeqTextsAfterStep,  kSeqIntroSetUp,    kSeqIntroType,
        kSeqIntroAfterType, kSeqIntroPhase,       kSeqIntroPhase1,     kSeqIntroPhase2,
        kSeqIntroToThird,   kSeqIntroToTitle,     kSeqIntroToLeave,    kSeqMiddleSetUp,   kSeqMiddleType,
        kSeqMiddleAfterType, kSeqMiddleDone,      kSeqMiddleLeave,     kSeqStageSetUp,    kSeqStageAfterSound,
        kSeqStageType,      kSeqStageAfterType,   kSeqStageSpawn,      kSeqStageAfterSpawn, kSeqStageLeave,
        kSeqCloseStep2Test, kSeqCloseOtherTest,   kSeqCloseLink,       kSeqCloseReported, kSeqCloseArm,
        kSeqCloseArmFade,   kSeqCloseRise,        kSeqCloseTop,        kSeqCloseFall,     kSeqCloseEnd,
        kSeqCloseLevels,    kSeqCloseStore,       kSeqCloseLeave,      kSeqModeCount,     kSeqModeSet,
        kSeqModeAfterSet,   kSeqModeWaitTask,     kSeqModeEnd};
    EXPECT_EQ(check_resumes(g, starts, 1, run), std::vector<u32>{});
}

// State 2.0 by its phase when a text has ended (each text here ends on its first character,
// in the call): the variant's title, the third text, sub-state 1, and from phase 3 on only the
// phase counted; resumed at each block start.
TEST(StageOpeningWalk, TheIntroTextsByPhase)
{
    struct Case {
        u8 phase;
        u32 cursor;  // after the call
        u8 sub, step;
    };
    constexpr u32 kOne = 0x80074400;  // a text of one last character
    const Case cases[] = {{0, kTitleText, 0, 1}, {1, kSeqTextThird, 0, 1}, {2, kOne + 1, 1, 0},
                          {3, kOne + 1, 0, 1},   {200, kOne + 1, 0, 1}};
    GameMachine g;
    g.put_bytes(kGlyphPreSpacing, std::string(28 + 27, '\0'));
    g.put_word(kSeqVariantTitles + 4 * 5, kTitleText);
    g.put_bytes(kOne, std::string{char(4 | kGlyphLast)});
    const auto run = [&](size_t i) {
        g.put_bytes(kRec, std::string(20, '\0'));
        put_byte(g, kRec + kSeqVariant, 5);
        put_byte(g, kRec + kSeqStepFlag, 1);
        put_byte(g, kRec + kTextCountdown, 1);
        put_byte(g, kRec + kOpeningPhase, cases[i].phase);
        g.put_word(kRec + kTextCursor, kOne);
        EXPECT_EQ(g.call(kSeqIntroTexts, {kRec}), End::Returned);
        EXPECT_EQ(g.word(kRec + kTextCursor), cases[i].cursor) << i;
        EXPECT_EQ(byte_at(g, kRec + kSeqSubState), cases[i].sub) << i;
        EXPECT_EQ(byte_at(g, kRec + kSeqStepFlag), cases[i].step) << i;
        EXPECT_EQ(byte_at(g, kRec + kOpeningPhase), static_cast<u8>(cases[i].phase + 1)) << i;
        return g.bytes(kRec, 20) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts = {kSeqIntroAfterType, kSeqIntroPhase,   kSeqIntroPhase1,  kSeqIntroPhase2,
                                     kSeqIntroLater,     kSeqIntroToThird, kSeqIntroToTitle};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// The strip's fold, once a frame: the camera x the module's frame leaves (signed) against
// what the frame draws from.
TEST(StageOpeningWalk, TheCameraFoldsOnceAFrame)
{
    struct Case {
        i16 after_module, drawn;
    };
    const Case cases[] = {{1279, 1279}, {1280, 256}, {2400, 1376}, {-5, -5}, {32767, 31743}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after_module);
        Walk w(0);
        GameMachine& g = w.g;
        w.calls.hooks[kModule] = [&](CPUState*) {
            if (w.frames.empty())
                g.put_half(kCameraX, static_cast<u16>(c.after_module));
        };
        ASSERT_EQ(g.call(kStageCompletion, {0}, {}, 200), End::Returned);
        ASSERT_FALSE(w.frames.empty());
        EXPECT_EQ(w.frames[0].camera_x, c.drawn);
        EXPECT_TRUE(g.device_writes().empty());
    }
}

// The two flashes' steps at the edges of their levels, one call each: the layers' fade ends
// below 224 (the value before the step), the hold at 128, the piece's 3 (a missing piece
// counts as having given it), the 8-bit wrap; the closing flash's clamp at 127, its end on
// the wrap above 128, and the levels as the counter - 128 at any other step value.
TEST(StageOpeningWalk, TheFlashStepsAtTheirEdges)
{
    struct Case {
        const char* what;
        u32 routine;
        u8 step, counter, progress;
        bool piece;
        u8 flags_before;
        u8 state, sub, step_after, counter_after, flags, level;  // level: the three bytes after
    };
    constexpr u8 kKept = 0x5D;  // levels not written
    const Case cases[] = {
        {"224 keeps the layers' fade", kSeqFlashFade, 0, 224, 0, true, kFlashFade, 1, 2, 0, 222, kFlashFade, 222},
        {"223 ends it", kSeqFlashFade, 0, 223, 0, true, kFlashFade, 1, 2, 0, 221, kFadeLayers, 221},
        {"130 comes to 128", kSeqFlashFade, 0, 130, 0, true, kFadeLayers, 1, 2, 0, 128, kFadeLayers, 128},
        {"129 holds at 128", kSeqFlashFade, 0, 129, 1, true, kFadeLayers, 1, 2, 0, 128, 0, 128},
        {"the piece's 3", kSeqFlashFade, 0, 128, 3, true, 0, 1, 3, 0, 18, 0, 18},
        {"no piece", kSeqFlashFade, 0, 128, 0, false, 0, 1, 3, 0, 18, 0, 18},
        {"0 wraps to 254", kSeqFlashFade, 0, 0, 0, true, 0, 1, 2, 0, 254, kFadeLayers, 254},
        {"step 0 waits", kSeqClosingFlash, 0, 3, 0, true, 0, 2, 3, 0, 3, 0, 131},
        {"step 0 on the signal", kSeqClosingFlash, 0, 3, 9, true, 0, 2, 3, 1, 0, kFadeObjects, 128},
        {"step 0 with no piece", kSeqClosingFlash, 0, 3, 0, false, 0, 2, 3, 1, 0, kFadeObjects, 128},
        {"118 rises to 126", kSeqClosingFlash, 1, 118, 0, true, 8, 2, 3, 1, 126, 8, 254},
        {"119 is held at 127", kSeqClosingFlash, 1, 119, 0, true, 8, 2, 3, 2, 127, 8, 255},
        {"8 falls to 0", kSeqClosingFlash, 2, 8, 0, true, 8, 2, 3, 2, 0, 8, 128},
        {"7 wraps: the end", kSeqClosingFlash, 2, 7, 0, true, 8, 3, 0, 0, 120, 0, kKept},
        {"any other step", kSeqClosingFlash, 9, 200, 0, true, 8, 2, 3, 9, 200, 8, 72},
    };
    GameMachine g;
    const u32 piece = record_of(kPoolFx, 5);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.put_bytes(kRec, std::string(12, '\0'));
        put_byte(g, kRec + kSeqStateByte, c.routine == kSeqFlashFade ? 1 : 2);
        put_byte(g, kRec + kSeqSubState, c.routine == kSeqFlashFade ? 2 : 3);
        put_byte(g, kRec + kSeqStepFlag, c.step);
        put_byte(g, kRec + kSeqCounter, c.counter);
        g.put_word(kRec + kSeqPiece, c.piece ? piece : 0);
        put_byte(g, piece + kPieceProgress, c.progress);
        put_byte(g, kFadeFlags, c.flags_before);
        g.put_bytes(kFadeLevels, std::string(3, char(kKept)));
        const std::string low = g.bytes(0x80000000, 0x80);
        EXPECT_EQ(g.call(c.routine, {kRec}), End::Returned);
        EXPECT_EQ(g.bytes(0x80000000, 0x80), low) << c.what;
        return g.bytes(kRec, 8) + g.bytes(kFadeFlags, 4);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string got = run(i);
        EXPECT_EQ(got[0], char(c.state));
        EXPECT_EQ(got[1], char(c.sub));
        EXPECT_EQ(got[2], char(c.step_after));
        EXPECT_EQ(u8(got[4]), c.counter_after);
        EXPECT_EQ(u8(got[8]), c.flags);
        EXPECT_EQ(got.substr(9), std::string(3, char(c.level)));
    }
    const std::vector<u32> starts = {kSeqFlashFadeLayers, kSeqFlashFadeStep, kSeqFlashFadeHold, kSeqFlashFadeNext,
                                     kSeqFlashFadeLevels, kSeqCloseStep2Test, kSeqCloseOtherTest, kSeqCloseLink,
                                     kSeqCloseReported,   kSeqCloseArm,       kSeqCloseArmFade,  kSeqCloseRise,
                                     kSeqCloseTop,        kSeqCloseFall,      kSeqCloseEnd,      kSeqCloseLevels,
                                     kSeqCloseStore,      kSeqCloseLeave};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
