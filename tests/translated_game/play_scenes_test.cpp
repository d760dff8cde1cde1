// The play scenes: the play frame's order (the frame count, the random step, the pad, the
// pause request, the drawn tail) and its moves to the lost and cleared scenes (the loss
// winning), the pause run inside the call with no tail; the pause request's conditions; the
// lost player's countdown, effect 1 on the 120th frame, the frames without input, the life
// taken or the game over; the cleared part's effect 15, the second part with its reload and
// area, the stage's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kModule = 0x80074800;  // the loaded module's frame routine, stood in
// Byte +0 is the active flag. The pause tests also watch +1 to +3, which a newly started pause
// handles differently from one already running.
constexpr u32 kPauseRecord = kStartSequenceRecord;

// Every routine the scenes call, stood in.
const std::vector<u32> kCallees = {kRngNext,    kPadToPlayerInput, kPause,         kSpawnScanScroll, kDrawListsClear,
                                   kModule,     kObjDrawAll,       kTileLayersDraw, kFrameFinish,     kBgmStop,
                                   kSfxStopAll, kEffectStart,      kGameOver};
// The order counts, because the recorded call sequence is compared whole. This must also stay
// above kDrawn, whose initializer copies it: objects in one file that are initialised at run time
// are set up in order of definition.
const std::vector<u32> kTail = {kSpawnScanScroll, kDrawListsClear, kModule, kObjDrawAll, kTileLayersDraw, kFrameFinish};

// The first list is taken by value, so appending to it leaves shared constants such as kTail
// unchanged.
std::vector<u32> join(std::vector<u32> a, const std::vector<u32>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame drawn without the pad: the random step, then the tail.
const std::vector<u32> kDrawn = join({kRngNext}, kTail);

// The scene's state before a call.
struct Scene {
    // The defaults describe an ordinary frame of play: player record in use, part not left, no
    // effect, no button, no pause. The cases name only what differs, and designated initializers
    // must follow the order of declaration here, so moving a field breaks the cases that use it.
    u8 play_scene = 1, step = 0;
    u32 timer = 0;
    u8 player = 1, exit = 0, running = 0, lives = 2;
    u16 pressed = 0;
    u8 lock = 0, pause = 0;
};

// Writes every input the three scene handlers are tested on, so one machine can be laid again
// between runs. Most values are markers chosen to differ from the expected results, so that an
// untouched byte can be told from a written one.
void lay_scene(GameMachine& g, const Scene& s)
{
    // Phase 1, count 2, stage 5, lives, area 3, entry mark 9, reload 0, part 0.
    g.put_bytes(kStageVars, std::string("\x01\x02\x05\x00\x02\x03\x09\x00\x00", 9));
    put_byte(g, kSceneState, 3);
    put_byte(g, kSceneSubstate, s.play_scene);
    put_byte(g, kSceneStep, s.step);
    g.put_word(kSceneTimer, s.timer);
    put_byte(g, kPlayerRecord + kObjInUse, s.player);
    put_byte(g, kExitDoneFlag, s.exit);
    put_byte(g, kEffectState + kEffectRunning, s.running);
    // Must come after the nine-byte block above, which already put 2 at this offset; written
    // earlier, the case's own lives would be lost.
    put_byte(g, kStageVars + kLives, s.lives);
    g.put_half(kPad1Pressed, s.pressed);
    put_byte(g, kStartLock, s.lock);
    // The 7, 8 and 9 show what a pause start does to the rest of the record: +1 and +2 are
    // expected to become 0, while +3 keeps its 9.
    g.put_bytes(kPauseRecord, std::string{static_cast<char>(s.pause), 7, 8, 9});
    g.put_word(kModuleEntry, kModule);
    // A frame that counts leaves 42, one that does not leaves 41; expect_drawn relies on these two
    // numbers.
    g.put_word(kPlayFrameCounter, 41);
    g.put_half(kCameraX, 0x1234);
    g.put_half(kCameraY, 0xFFEC);
    // Cleared so that a camera position found here afterwards can only have been written during
    // the call under test.
    g.put_word(kObjViewX, 0);
    g.put_word(kObjViewY, 0);
    // Three different values make the shift visible: a frame without input is expected to move
    // held 0x4321 into previous and to leave held and pressed at 0.
    g.put_half(kPlayerRecord + kPlayerPadHeld, 0x4321);
    g.put_half(kPlayerRecord + kPlayerPadPrevious, 0x1111);
    g.put_half(kPlayerRecord + kPlayerPadPressed, 0x2222);
    // The scenes that end are expected to clear this to 0, so 6 left in place means the scene has
    // not been left.
    put_byte(g, kPendingSceneId, 6);
    for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
        put_byte(g, layer + kLayerEnable, 1);
}

// Call this once per machine, before the handler runs. kPause is registered twice, the second time
// with a handler that ends the pause; a test that needs its own kPause handler must register it
// after this.
void stand_in_all(GameMachine& g)
{
    for (u32 a : kCallees)
        g.record_calls(a);
    // The pause runs until its record's active byte is clear.
    g.record_calls(kPause, 0, 0, [&g](CPUState*) { put_byte(g, kPauseRecord + kPauseActive, 0); });
}

// What a case reads back after the call.
struct After {
    u8 play_scene, step;
    u32 timer;
    std::vector<u32> calls;
};

// The call list is compared for exact equality, so a missing, extra or reordered callee fails as
// surely as a wrong scene byte.
void expect_after(GameMachine& g, const After& a)
{
    EXPECT_EQ(byte_at(g, kSceneSubstate), a.play_scene);
    EXPECT_EQ(byte_at(g, kSceneStep), a.step);
    EXPECT_EQ(g.word(kSceneTimer), a.timer);
    EXPECT_EQ(g.m.sequence_of(kCallees), a.calls);
}

// A drawn frame's marks: the count raised, the camera handed to the object drawing.
void expect_drawn(GameMachine& g, bool drawn)
{
    EXPECT_EQ(g.word(kPlayFrameCounter), drawn ? 42u : 41u);
    EXPECT_EQ(g.half(kObjViewX), drawn ? 0x1234 : 0);
    EXPECT_EQ(g.half(kObjViewY), drawn ? 0xFFEC : 0);
}

// ---- play_frame ----

TEST(PlayFrame, DrawsTheFrameAndMovesToTheLostOrClearedScene)
{
    struct Case {
        const char* what;
        Scene in;
        After out;
    };
    // Play reads the pad between the random step and the tail; the lost and cleared scenes draw
    // kDrawn, which has no pad call.
    const std::vector<u32> played = join({kRngNext, kPadToPlayerInput}, kTail);
    // The loss still draws its whole frame, since the music stop comes after the tail. The odd
    // starting values, step 5 and timer 7, prove that step is reset to 0 and the timer set to 120
    // whatever they held. In the Start case the player is lost and the part left, yet play scene 1
    // stays, because the pause ends the frame before either is looked at.
    const Case cases[] = {
        {"a frame of play", {}, {1, 0, 0, played}},
        {"the player lost: scene 2 with the 120-frame wait, the music stopped", {.step = 5, .player = 0},
         {2, 0, 120, join(played, {kBgmStop})}},
        {"the part left", {.step = 5, .exit = 1}, {3, 0, 0, played}},
        {"any exit value: 0x80", {.exit = 0x80}, {3, 0, 0, played}},
        {"lost and left in the same frame: the loss wins", {.timer = 7, .player = 0, .exit = 1},
         {2, 0, 120, join(played, {kBgmStop})}},
        {"Start with the pause locked: no pause", {.pressed = 0x0800, .lock = 1}, {1, 0, 0, played}},
        {"Start: the pause runs and the frame ends there, unchecked", {.player = 0, .exit = 1, .pressed = 0x0840},
         {1, 0, 0, {kRngNext, kPadToPlayerInput, kPause}}},
        {"a pause running already", {.pause = 1}, {1, 0, 0, {kRngNext, kPadToPlayerInput, kPause}}},
    };
    // A new machine for each case keeps recorded calls and memory from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_scene(g, c.in);
        stand_in_all(g);
        // The record has to be copied while the pause is being called, because the handler clears
        // the active byte and nothing of the running state would show after the return.
        std::string pause_seen;
        g.record_calls(kPause, 0, 0, [&](CPUState*) {
            pause_seen = g.bytes(kPauseRecord, 3);
            put_byte(g, kPauseRecord + kPauseActive, 0);
        });
        ASSERT_EQ(g.call(kPlayFrame), End::Returned);
        expect_after(g, c.out);
        EXPECT_TRUE(g.device_writes().empty()) << "RAM alone";
        const bool paused = !g.calls_of(kPause).empty();
        EXPECT_EQ(g.word(kPlayFrameCounter), 42u) << "counted also when the pause runs";
        EXPECT_EQ(g.half(kObjViewX), paused ? 0 : 0x1234);
        EXPECT_EQ(g.half(kObjViewY), paused ? 0 : 0xFFEC);
        // A pause already active keeps its 7 and 8, while one started in this frame has both bytes
        // cleared before the pause is first called.
        if (paused) {
            EXPECT_EQ(pause_seen, c.in.pause ? std::string("\x01\x07\x08", 3) : std::string("\x01\x00\x00", 3));
        }
    }
}

// Runs the real request routine by itself. The one machine is shared by all cases, which works
// because each case rewrites the record, the lock and the pressed buttons before its call.
TEST(PauseRequest, StartsThePauseOnANewStartPressAlone)
{
    struct Case {
        const char* what;
        u8 active, lock;
        u16 pressed;
        std::string record;  // bytes +0..+3 after
    };
    // Start is bit 0x0800, so 0x0840 still starts a pause and 0xF7FF, every other bit set, does
    // not. An active byte of 2 stays 2, which shows that a running pause is left alone and not set
    // to 1 again.
    const Case cases[] = {
        {"Start", 0, 0, 0x0800, std::string("\x01\x00\x00\x09", 4)},
        {"Start with Cross", 0, 0, 0x0840, std::string("\x01\x00\x00\x09", 4)},
        {"every button but Start", 0, 0, 0xF7FF, std::string("\x00\x07\x08\x09", 4)},
        {"Start while locked: not remembered either", 0, 1, 0x0800, std::string("\x00\x07\x08\x09", 4)},
        {"Start with a pause running: its state kept", 2, 0, 0x0800, std::string("\x02\x07\x08\x09", 4)},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_bytes(kPauseRecord, std::string{static_cast<char>(c.active), 7, 8, 9});
        put_byte(g, kStartLock, c.lock);
        g.put_half(kPad1Pressed, c.pressed);
        ASSERT_EQ(g.call(kPauseRequest), End::Returned);
        EXPECT_EQ(g.bytes(kPauseRecord, 4), c.record);
        EXPECT_EQ(byte_at(g, kStartLock), c.lock);
    }
}

// A frame of play without a pause, the player in and the part not left: 8 loads (the count,
// the pause's byte, the module's entry, the camera's x and y, the player's byte, the exit
// byte, ra); the pause request stood in.
TEST(PlayFrame, APlayedFrameCostsItsBlocks)
{
    GameMachine g;
    lay_scene(g, {});
    stand_in_all(g);
    // With the request stood in, its own instructions stay out of the count, which then covers the
    // play frame's blocks alone.
    g.record_calls(kPauseRequest);
    g.time_loads(false);
    // The scene is not laid again for the second call: a plain frame leaves play scene 1 in place,
    // so both calls take the same path.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayFrame), End::Returned);
    // Each pair is a start and an exclusive end, the last one ending where the next routine
    // begins. The gaps between the pairs are blocks this path jumps over, so a change to the scene
    // laid above would need other ranges.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayFrame, 0x80100E44},
                                           {0x80100E54, 0x80100EC0},
                                           {0x80100EF0, 0x80100F08},
                                           {0x80100F18, kPlayerLostFrame}}) -
                              8);
}

TEST(PlayFrame, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    stand_in_all(g);
    // Each scene opens a path the others miss: the plain frame, the loss with its music stop, the
    // part left, and the pause. Without the second and fourth, kPlayFrameAfterBgmStop and
    // kPlayFrameAfterPause would not be reached.
    const Scene scenes[] = {{}, {.player = 0}, {.exit = 1}, {.pressed = 0x0800}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kPlayFrameAfterRng, kPlayFrameAfterPad, kPlayFrameAfterPauseRequest, kPlayFrameAfterPause, kPlayFrameAfterScan,
         kPlayFrameAfterClear, kPlayFrameAfterModule, kPlayFrameAfterObjects, kPlayFrameAfterLayers, kPlayFrameAfterFinish,
         kPlayFrameAfterBgmStop},
        std::size(scenes), [&](size_t i) {
            // Each run must begin from the same state, so the earlier calls are dropped and the
            // scene is laid again; otherwise the returned text would differ for reasons unrelated
            // to the resume.
            g.forget_calls();
            lay_scene(g, scenes[i]);
            // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does
            // not compile in a lambda that returns a string.
            EXPECT_EQ(g.call(kPlayFrame), End::Returned);
            std::string seq;
            for (u32 a : g.m.sequence_of(kCallees))
                seq += std::to_string(a) + ",";
            return seq + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) + g.bytes(kSceneTimer, 4) +
                   g.bytes(kPlayFrameCounter, 4) + g.bytes(kObjViewX, 8) + g.bytes(kPauseRecord, 3);
        });
    // A resume address that no scene passes through is reported here, so adding one to the list
    // may also need a scene that reaches it.
    EXPECT_TRUE(unreached.empty());
}

// ---- player_lost_frame ----

TEST(PlayerLostFrame, WaitsStartsEffect1ThenRestartsThePartOrEndsTheGame)
{
    struct Case {
        const char* what;
        Scene in;
        After out;
        bool drawn;
        std::string stage_vars;  // +4 lives, +6 entry mark, +7 reload
    };
    const std::string kept("\x02\x03\x09\x00", 4);
    // The timer at 0 must stay 0, as an unsigned count taken below it would wrap to a huge wait. A
    // loss with lives 1 leaves 0 and still restarts the part; only a loss that finds 0 already
    // calls the game over, and then the entry mark 9 is kept.
    const Case cases[] = {
        {"the wait counted down", {.play_scene = 2, .timer = 5}, {2, 0, 4, kDrawn}, true, kept},
        {"the wait's last frame: effect 1", {.play_scene = 2, .timer = 1}, {2, 1, 0, join({kEffectStart}, kDrawn)}, true, kept},
        {"a timer at 0 already: no count, no effect", {.play_scene = 2, .timer = 0}, {2, 0, 0, kDrawn}, true, kept},
        {"the effect running", {.play_scene = 2, .step = 1, .timer = 0, .running = 1}, {2, 1, 0, kDrawn}, true, kept},
        {"the effect ended, lives left: the part again", {.play_scene = 2, .step = 1, .lives = 3},
         {0, 0, 0, {kSfxStopAll}}, false, std::string("\x02\x03\x00\x00", 4)},
        {"the last life: the part again with none left", {.play_scene = 2, .step = 1, .lives = 1},
         {0, 0, 0, {kSfxStopAll}}, false, std::string("\x00\x03\x00\x00", 4)},
        {"no lives: the game over", {.play_scene = 2, .step = 1, .lives = 0}, {0, 0, 0, {kSfxStopAll, kGameOver}}, false,
         std::string("\x00\x03\x09\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_scene(g, c.in);
        // Must follow lay_scene, which writes 0 here. With 0x42 in place, a reload byte cleared by
        // the restart differs from one never written.
        put_byte(g, kStageVars + kStageReload, 0x42);
        stand_in_all(g);
        ASSERT_EQ(g.call(kPlayerLostFrame), End::Returned);
        expect_after(g, c.out);
        expect_drawn(g, c.drawn);
        // This loop checks nothing when no effect was started; the number of starts is already
        // held by the call sequence.
        for (const auto& call : g.calls_of(kEffectStart))
            EXPECT_EQ(call.a[0], 1u) << "effect 1";
        // The string starts at +4, so index 3 is the reload byte at +7. The table holds 0 there,
        // which is right only for a restart.
        std::string want = c.stage_vars;
        if (c.drawn || c.in.lives == 0)
            want[3] = 0x42;  // the reload byte untouched
        EXPECT_EQ(g.bytes(kStageVars + kLives, 4), want);
        const u8 layers = c.drawn ? 1 : 0;
        // The layers stay enabled through the drawn frames and are switched off when the scene is
        // left, in the restart and the game over alike.
        EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), layers);
        EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), layers);
        EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), layers);
        // The player gets no input in a drawn frame.
        const std::string input = c.drawn ? std::string("\x00\x00\x21\x43\x00\x00", 6) : std::string("\x21\x43\x11\x11\x22\x22", 6);
        EXPECT_EQ(g.bytes(kPlayerRecord + kPlayerPadHeld, 6), input);
    }
}

// From play: effect 1 is started by the 120th call, each call drawing its frame.
TEST(PlayerLostFrame, Effect1StartsOnThe120thFrame)
{
    GameMachine g;
    // The lost scene is entered through the play frame itself, so the wait tested below is the 120
    // that play_frame stores and not a number laid by the test.
    lay_scene(g, {.player = 0});
    stand_in_all(g);
    g.record_calls(kPauseRequest);
    ASSERT_EQ(g.call(kPlayFrame), End::Returned);
    ASSERT_EQ(byte_at(g, kSceneSubstate), 2);
    for (u32 frame = 1; frame <= 120; ++frame) {
        // Forgetting the calls makes the counts below belong to one frame. Call 119 takes the
        // timer from 2 to 1, and call 120 takes it to 0, starts the effect and moves step to 1.
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerLostFrame), End::Returned);
        ASSERT_EQ(g.calls_of(kEffectStart).size(), frame == 120 ? 1u : 0u) << "frame " << frame;
        ASSERT_EQ(g.calls_of(kFrameFinish).size(), 1u) << "frame " << frame;
        ASSERT_EQ(byte_at(g, kSceneStep), frame == 120 ? 1 : 0) << "frame " << frame;
    }
}

TEST(PlayerLostFrame, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    stand_in_all(g);
    // The timer at 1 reaches the effect start and the drawn tail, two lives reach the restart, and
    // no lives reach the return from the game over.
    const Scene scenes[] = {{.play_scene = 2, .timer = 1}, {.play_scene = 2, .step = 1, .lives = 2},
                            {.play_scene = 2, .step = 1, .lives = 0}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kPlayerLostAfterEffect, kPlayerLostAfterSfxStop, kPlayerLostAfterGameOver, kPlayerLostAfterRng, kPlayerLostAfterScan,
         kPlayerLostAfterClear, kPlayerLostAfterModule, kPlayerLostAfterObjects, kPlayerLostAfterLayers,
         kPlayerLostAfterFinish},
        std::size(scenes), [&](size_t i) {
            g.forget_calls();
            lay_scene(g, scenes[i]);
            EXPECT_EQ(g.call(kPlayerLostFrame), End::Returned);
            std::string seq;
            for (u32 a : g.m.sequence_of(kCallees))
                seq += std::to_string(a) + ",";
            return seq + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) + g.bytes(kSceneTimer, 4) +
                   g.bytes(kStageVars, 9) + g.bytes(kPlayerRecord + kPlayerPadHeld, 6);
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- part_cleared_frame ----

TEST(PartClearedFrame, StartsEffect15ThenGoesOnToTheSecondPartOrTheStagesEnd)
{
    struct Case {
        const char* what;
        Scene in;
        After out;
        bool drawn;
        // 3 stays in the play scenes, also for the second part; 4 is the stage finished.
        u8 scene_id;
        std::string stage_vars;  // +5 area .. +8 part
    };
    const std::string kept("\x03\x09\x00\x00", 4);
    // Bit 7 of the exit byte decides: 0x7F is the largest value that finishes the stage, while
    // 0x80 and 0xC1 both lead to the second part, so the lower bits do not matter there. On that
    // path the area becomes 11 (0x0B), the entry mark 0, and reload and part 1.
    const Case cases[] = {
        {"the first call: effect 15, the music stopped", {.play_scene = 3, .exit = 1},
         {3, 1, 0, join({kEffectStart, kBgmStop}, kDrawn)}, true, 3, kept},
        {"the effect running", {.play_scene = 3, .step = 1, .exit = 1, .running = 1}, {3, 1, 0, kDrawn}, true, 3, kept},
        {"ended, exit 1: the stage finished", {.play_scene = 3, .step = 1, .exit = 1}, {0, 0, 0, {kSfxStopAll}}, false, 4, kept},
        {"ended, exit 0x7F: the stage finished", {.play_scene = 3, .step = 1, .exit = 0x7F}, {0, 0, 0, {kSfxStopAll}}, false, 4,
         kept},
        {"ended, exit 0x80: the second part, loaded from its area", {.play_scene = 3, .step = 1, .exit = 0x80},
         {0, 0, 0, {kSfxStopAll}}, false, 3, std::string("\x0B\x00\x01\x01", 4)},
        {"ended, exit 0xC1: the same", {.play_scene = 3, .step = 1, .exit = 0xC1}, {0, 0, 0, {kSfxStopAll}}, false, 3,
         std::string("\x0B\x00\x01\x01", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_scene(g, c.in);
        // Stage 5's second part begins at area 11; stage 4's at 99.
        put_byte(g, kSecondPartAreas + 5, 11);
        // A neighbouring entry with another value catches an index that is one too low: the table
        // is indexed by the stage number itself, so stage 5 must give 11 and not 99.
        put_byte(g, kSecondPartAreas + 4, 99);
        stand_in_all(g);
        ASSERT_EQ(g.call(kPartClearedFrame), End::Returned);
        expect_after(g, c.out);
        expect_drawn(g, c.drawn);
        for (const auto& call : g.calls_of(kEffectStart))
            EXPECT_EQ(call.a[0], 15u) << "effect 15";
        EXPECT_EQ(byte_at(g, kSceneState), c.scene_id);
        EXPECT_EQ(g.bytes(kStageVars + kStageArea, 4), c.stage_vars);
        EXPECT_EQ(byte_at(g, kPendingSceneId), c.drawn ? 6 : 0);
        EXPECT_EQ(byte_at(g, kExitDoneFlag), c.in.exit) << "the scene never writes the exit byte";
        const std::string input = c.drawn ? std::string("\x00\x00\x21\x43\x00\x00", 6) : std::string("\x21\x43\x11\x11\x22\x22", 6);
        EXPECT_EQ(g.bytes(kPlayerRecord + kPlayerPadHeld, 6), input);
    }
}

// The second part played and left with bit 7 again: loaded and started again, still part 1.
TEST(PartClearedFrame, TheSecondPartLeftForItselfStaysPart1)
{
    GameMachine g;
    lay_scene(g, {.play_scene = 3, .step = 1, .exit = 0x80});
    // Set after lay_scene, which writes part 0. Starting from 1 shows that the part is set to 1
    // and not raised to 2.
    put_byte(g, kStageVars + kStagePart, 1);
    put_byte(g, kSecondPartAreas + 5, 4);
    stand_in_all(g);
    ASSERT_EQ(g.call(kPartClearedFrame), End::Returned);
    EXPECT_EQ(byte_at(g, kStageVars + kStagePart), 1);
    EXPECT_EQ(byte_at(g, kStageVars + kStageReload), 1);
    EXPECT_EQ(byte_at(g, kStageVars + kStageArea), 4);
    EXPECT_EQ(byte_at(g, kSceneState), 3);
}

TEST(PartClearedFrame, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    stand_in_all(g);
    // The area table is not among the things lay_scene writes, so setting it once serves every run
    // below.
    put_byte(g, kSecondPartAreas + 5, 11);
    // The three scenes take the three ways through the handler: the effect start with a drawn
    // frame, the second part, and the stage's end.
    const Scene scenes[] = {{.play_scene = 3, .exit = 1}, {.play_scene = 3, .step = 1, .exit = 0x80},
                            {.play_scene = 3, .step = 1, .exit = 2}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kPartClearedAfterEffect, kPartClearedAfterBgmStop, kPartClearedAfterSfxStop, kPartClearedAfterRng,
         kPartClearedAfterScan, kPartClearedAfterClear, kPartClearedAfterModule, kPartClearedAfterObjects,
         kPartClearedAfterLayers, kPartClearedAfterFinish},
        std::size(scenes), [&](size_t i) {
            g.forget_calls();
            lay_scene(g, scenes[i]);
            EXPECT_EQ(g.call(kPartClearedFrame), End::Returned);
            std::string seq;
            for (u32 a : g.m.sequence_of(kCallees))
                seq += std::to_string(a) + ",";
            return seq + g.bytes(kSceneState, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) +
                   g.bytes(kStageVars, 9) + g.bytes(kPendingSceneId, 1);
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
