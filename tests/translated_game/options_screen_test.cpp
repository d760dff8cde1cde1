// The options screen on the game machine: the button assignment's swap and its edge cases,
// the input state's frame by its pad word (cursor, sound flag, sounds, the copy into the save
// entry), the entry and leave states, the runner's cycles, an interrupt at the input state's
// resume points, and the whole screen walked by pad words frame by frame through its real
// states: every option changed, the values reaching `option_buttons` and, through the real
// entry packing, `save_entry_work`. The oracle is the test's own model of the rules.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The screen's sequence record. Its first four bytes are read together in these tests as state,
// sub-state, cursor and done.
constexpr u32 kR = kOptionsSeq;
constexpr u32 kCursorRecord = 0x80140000;  // the effect record the allocator's double hands out

using Buttons = std::array<u16, 7>;

// The assignment as the screen's rule has it: the lowest pressed button goes to the entry
// under the cursor; the first entry of 0-6 that held it takes the cursor entry's old button.
Buttons assigned(Buttons b, u32 cursor, u8 pressed)
{
    // A number and its negative share only their lowest set bit, so 0x84 gives 0x04. A press of 0
    // would give 0 and empty the cursor's entry, so callers pass at least one button.
    const u16 bit = static_cast<u16>(pressed & -pressed);
    u32 holder = 0;
    while (holder < 7 && (b[holder] & bit) == 0)
        ++holder;
    // The holder is looked up and the old button read before the cursor's entry is overwritten.
    // Done the other way round, the search could find the new button in the cursor's own entry and
    // the old one would be lost.
    const u16 old = b[cursor];
    b[cursor] = bit;
    // With no holder the search stops at 7 and the old button drops out of the assignment. When
    // the holder is the cursor's own entry, this puts the old value back and nothing changes.
    if (holder < 7)
        b[holder] = old;
    return b;
}

void put_buttons(GameMachine& g, const Buttons& b)
{
    for (u32 i = 0; i < 7; ++i)
        g.put_half(kOptionBlock + 2 * i, b[i]);
}
// The address is a parameter because the save entry keeps the seven halfwords in the same layout,
// which lets one reader serve both places.
Buttons buttons_of(const GameMachine& g, u32 at = kOptionBlock)
{
    Buttons b{};
    for (u32 i = 0; i < 7; ++i)
        b[i] = g.half(at + 2 * i);
    return b;
}

// Seven different single bits, so each button has one holder. Entry 6 lies above the low byte, and
// as the assignment takes its press as a byte, no press can match it here; the case that searches
// entry 6 therefore gives it 0x01 instead.
const Buttons kStart = {0x0080, 0x0010, 0x0040, 0x0020, 0x0004, 0x0008, 0x0800};

struct AssignCase {
    const char* what;
    Buttons before;
    u8 cursor, pressed;
    Buttons after;
};

// The results are written out by hand and not taken from assigned(). In the last case entries 0
// and 2 both hold 0x20: entry 0 receives the cursor entry's old 0x80, and entry 2 keeps its 0x20,
// so a button may stay in two entries.
const AssignCase kAssignCases[] = {
    {"the two entries swap", {0x04, 0x10, 0x40, 0x20, 0x40, 0x08, 0x800}, 0, 0x40,
     {0x40, 0x10, 0x04, 0x20, 0x40, 0x08, 0x800}},
    {"entry 0 with L1, entry 4 with Cross: swapped", {0x04, 0x10, 0x80, 0x20, 0x40, 0x08, 0x800}, 0, 0x40,
     {0x40, 0x10, 0x80, 0x20, 0x04, 0x08, 0x800}},
    {"the button already in the cursor's entry", {0x80, 0x10, 0x40, 0x20, 0x04, 0x08, 0x800}, 1, 0x10,
     {0x80, 0x10, 0x40, 0x20, 0x04, 0x08, 0x800}},
    {"a button no entry holds: the old one dropped", {0x80, 0x10, 0x40, 0x20, 0x04, 0x08, 0x800}, 5, 0x02,
     {0x80, 0x10, 0x40, 0x20, 0x04, 0x02, 0x800}},
    {"L1 and Square together: the lowest, L1", {0x80, 0x10, 0x40, 0x20, 0x04, 0x08, 0x800}, 0, 0x84,
     {0x04, 0x10, 0x40, 0x20, 0x80, 0x08, 0x800}},
    {"entry 6's button is found too", {0x80, 0x10, 0x40, 0x20, 0x04, 0x08, 0x01}, 3, 0x01,
     {0x80, 0x10, 0x40, 0x01, 0x04, 0x08, 0x20}},
    {"the first holder takes it when two hold the button", {0x20, 0x10, 0x20, 0x80, 0x04, 0x08, 0x800}, 3, 0x20,
     {0x80, 0x10, 0x20, 0x20, 0x04, 0x08, 0x800}},
};

TEST(OptionButtonAssign, TheLowestButtonGoesToTheCursorsEntryAndItsHolderTakesTheOldOne)
{
    GameMachine g;
    for (const AssignCase& k : kAssignCases) {
        SCOPED_TRACE(k.what);
        put_buttons(g, k.before);
        // A marker in the halfword just behind the seven entries, at 7 * 2 = 14 bytes. A search or
        // a write that ran one entry too far would disturb it.
        g.put_half(kOptionBlock + 14, 0x5A5A);
        put_byte(g, kR + kOptionsCursor, k.cursor);
        ASSERT_EQ(g.call(kOptionButtonAssign, {kR, k.pressed}), End::Returned);
        EXPECT_EQ(buttons_of(g), k.after);
        // The later tests take their expected buttons from assigned(), so the model itself is held
        // against the hand-written table here.
        EXPECT_EQ(buttons_of(g), assigned(k.before, k.cursor, k.pressed)) << "the model agrees with the table";
        EXPECT_EQ(g.half(kOptionBlock + 14), 0x5A5A) << "nothing past the seven entries";
    }
}

// One frame of the input state.
struct InputCase {
    const char* what;
    u8 cursor;
    u16 pad;
    u8 flag;
    u8 want_cursor, want_state, want_flag;
    std::vector<u32> sounds;
    // `assigns` says that the pad word's low byte goes through the assignment; `stores` says that
    // the options are copied into the save entry on this frame, which happens even with no button
    // pressed but not on a frame that leaves.
    bool assigns, stores;
};

// The order within a frame shows in the pairs. Leaving comes first and shuts out everything else.
// Down and Up are both applied, so 7 goes to 0 and back to 7 with two sounds. The cursor moves
// before the option is changed, so Down with Right from entry 5 toggles the flag on entry 6. Left,
// Right and Cross all flip that flag; the direction does not pick a value.
const InputCase kInputCases[] = {
    {"Start with other buttons: leave only", 3, kButtonStart | kPadDown | kPadCross, 0, 3, 2, 0, {kSoundLeave}, false,
     false},
    {"Cross on entry 7: leave", 7, kPadCross, 0, 7, 2, 0, {kSoundLeave}, false, false},
    {"Down and Up together from 7", 7, kPadDown | kPadUp, 0, 7, 1, 0, {kSoundCursor, kSoundCursor}, false, true},
    {"Down and Up together from 3", 3, kPadDown | kPadUp, 0, 3, 1, 0, {kSoundCursor, kSoundCursor}, false, true},
    {"Down wraps 7 to 0", 7, kPadDown, 0, 0, 1, 0, {kSoundCursor}, false, true},
    {"Up wraps 0 to 7", 0, kPadUp, 0, 7, 1, 0, {kSoundCursor}, false, true},
    {"Cross on entry 6: the flag toggles, nothing assigned", 6, kPadCross, 0, 6, 1, 1, {kSoundOptionChange}, false, true},
    {"Left on entry 6", 6, kPadLeft, 1, 6, 1, 0, {kSoundOptionChange}, false, true},
    {"Right on entry 6", 6, kPadRight, 0, 6, 1, 1, {kSoundOptionChange}, false, true},
    {"Down onto entry 6 with Right: toggled on the new entry", 5, kPadDown | kPadRight, 0, 6, 1, 1,
     {kSoundCursor, kSoundOptionChange}, false, true},
    {"Cross on entry 2: assigned", 2, kPadCross, 0, 2, 1, 0, {kSoundOptionChange}, true, true},
    {"Left or Right on entry 3: only the copy", 3, kPadLeft | kPadRight, 0, 3, 1, 0, {}, false, true},
    {"no button: only the copy", 4, 0, 1, 4, 1, 1, {}, false, true},
    {"Select on entry 0: no low-byte button", 0, kPadSelect, 0, 0, 1, 0, {}, false, true},
};

TEST(OptionsInput, OneFrameByItsPadWord)
{
    GameMachine g;
    CallLog log(g, {kSfxPlay});
    for (const InputCase& k : kInputCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        put_buttons(g, kStart);
        // State 1, sub-state 0. The length is given because the second byte is zero and would
        // otherwise end the string.
        g.put_bytes(kR, std::string("\x01\x00", 2));
        put_byte(g, kR + kOptionsCursor, k.cursor);
        put_byte(g, kR + kOptionsDone, 0);
        put_byte(g, kSoundOutputMode, k.flag);
        g.put_half(kPad1Pressed, k.pad);
        // The 0x77 fill tells a skipped copy from one that wrote zeros: on the leaving frames the
        // entire entry must still be 0x77.
        g.put_bytes(kSaveEntryWork, std::string(kSaveEntryBytes, '\x77'));
        ASSERT_EQ(g.call(kOptionsInput, {kR}), End::Returned);
        EXPECT_EQ(byte_of(g, kR + kOptionsCursor), k.want_cursor);
        EXPECT_EQ(byte_of(g, kR + kOptionsState), k.want_state);
        EXPECT_EQ(byte_of(g, kR + kOptionsSubState), 0);
        EXPECT_EQ(byte_of(g, kSoundOutputMode), k.want_flag);
        std::vector<u32> sounds;
        for (const LoggedCall& c : log.log)
            sounds.push_back(c.a0);
        EXPECT_EQ(sounds, k.sounds);
        // Narrowing to a byte drops the direction bits and Select, which sit in the high half of
        // the pad word, so only the buttons that can be assigned reach the model.
        const Buttons want = k.assigns ? assigned(kStart, k.cursor, static_cast<u8>(k.pad)) : kStart;
        EXPECT_EQ(buttons_of(g), want);
        // The entry carries the flag at +5 and the seven buttons from +16, or is untouched.
        if (k.stores) {
            EXPECT_EQ(byte_of(g, kSaveEntryWork + kEntrySoundMode), k.want_flag);
            EXPECT_EQ(buttons_of(g, kSaveEntryWork + kEntryOptions), want);
        } else {
            EXPECT_EQ(g.bytes(kSaveEntryWork, kSaveEntryBytes), std::string(kSaveEntryBytes, '\x77'));
        }
    }
}

// The input state's cases again with an interrupt at each of its resume points.
TEST(OptionsInput, AnInterruptAtEachResumePointChangesNothing)
{
    GameMachine g;
    g.record_calls(kSfxPlay);
    // Each run lays all its inputs again, because the same machine is used over and over. The
    // returned string joins the record, the seven buttons, the sound flag, the save entry and the
    // number of sounds, so a step lost or done twice around an interrupt makes it differ.
    const auto run = [&](size_t i) {
        const InputCase& k = kInputCases[i];
        g.forget_calls();
        put_buttons(g, kStart);
        g.put_bytes(kR, std::string("\x01\x00", 2));
        put_byte(g, kR + kOptionsCursor, k.cursor);
        put_byte(g, kSoundOutputMode, k.flag);
        g.put_half(kPad1Pressed, k.pad);
        g.put_bytes(kSaveEntryWork, std::string(kSaveEntryBytes, '\x77'));
        EXPECT_EQ(g.call(kOptionsInput, {kR}), End::Returned);
        return g.bytes(kR, 4) + g.bytes(kOptionBlock, 14) + g.bytes(kSoundOutputMode, 1) +
               g.bytes(kSaveEntryWork, kSaveEntryBytes) + std::to_string(g.calls_of(kSfxPlay).size());
    };
    const std::vector<u32> missed = check_resumes(
        g, {0x8011DE54, 0x8011DE7C, 0x8011DEC8, 0x8011DEE8, 0x8011DEF0, 0x8011DEF8, 0x8011DF08}, std::size(kInputCases),
        run);
    EXPECT_TRUE(missed.empty());
}

// Start: the entry block, then the leave's sound and stores and the exit; loads: the pad
// word and the cursor, then ra and s0-s2.
TEST(OptionsInput, TheLeavePathCostsItsBlocks)
{
    GameMachine g;
    g.record_calls(kSfxPlay);
    g.time_loads(false);
    // The first pass warms the machine up. It also leaves the record at state 2, which does not
    // matter here, since the routine is called directly and not through the state table.
    for (int warm = 0; warm < 2; ++warm) {
        g.put_half(kPad1Pressed, kButtonStart);
        ASSERT_EQ(g.call(kOptionsInput, {kR}), End::Returned);
    }
    // The six cycles taken off are the six loads: the pad word, the cursor, ra and the three saved
    // registers. The second span ends where the leave state begins.
    EXPECT_EQ(g.cycles(), instructions_of({{kOptionsInput, 0x8011DE28}, {0x8011DF00, kOptionsLeave}}) - 6);
}

struct StateCase {
    const char* what;
    u32 routine;
    // `sub` is 0 on a state's first frame and 1 while it waits, `running` is the byte it waits on,
    // and `flag` is the sound option that the leave state turns into the output mode.
    u8 sub, running, flag;
    std::vector<LoggedCall> calls;
    std::string record;  // state, sub-state, cursor, done after the call
};

// Both states follow one pattern: sub-state 0 starts a mode and sets the sub-state to 1, later
// frames return at once while the mode runs, and the first frame after it ends finishes the state.
// Entry then goes to state 1 with sub-state 0, whereas leave keeps state 2 and sets done. The
// output mode is the flag inverted, so flag 1 passes 0.
const StateCase kStateCases[] = {
    {"entry, first frame", kOptionsEnter, 0, 0, 0,
     {{kObjPoolsReset}, {kObjAllocFx}, {kTileLayerReset, kLayerRecord1, 0}, {kTileLayerReset, kLayerRecord2, 0},
      {kEffectStart, kOptionsEnterMode}},
     std::string("\x00\x01\x05\x00", 4)},
    {"entry, mode running", kOptionsEnter, 1, 1, 0, {}, std::string("\x00\x01\x05\x00", 4)},
    {"entry, mode ended", kOptionsEnter, 1, 0, 0, {}, std::string("\x01\x00\x05\x00", 4)},
    {"leave, first frame", kOptionsLeave, 0, 0, 1, {{kEffectStart, kOptionsLeaveMode}},
     std::string("\x02\x01\x05\x00", 4)},
    {"leave, mode running", kOptionsLeave, 1, 1, 1, {}, std::string("\x02\x01\x05\x00", 4)},
    {"leave, mode ended, flag 1: output mode 0", kOptionsLeave, 1, 0, 1, {{kObjPoolsReset}, {kSoundStereoOrMono, 0}},
     std::string("\x02\x01\x05\x01", 4)},
    {"leave, mode ended, flag 0: output mode 1", kOptionsLeave, 1, 0, 0, {{kObjPoolsReset}, {kSoundStereoOrMono, 1}},
     std::string("\x02\x01\x05\x01", 4)},
};

TEST(OptionsStates, EntryAndLeaveStartTheirModesAndWaitForThem)
{
    GameMachine g;
    CallLog log(g, {kObjPoolsReset, kObjAllocFx, kTileLayerReset, kEffectStart, kSoundStereoOrMono});
    // Only the first case allocates, so the single result is enough for the whole table.
    log.results(kObjAllocFx, {kCursorRecord});
    for (const StateCase& k : kStateCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        g.put_bytes(kCursorRecord, std::string(64, '\x33'));
        g.put_half(kObjViewX, 0x1111);
        g.put_half(kObjViewY, 0x2222);
        g.put_bytes(kR, std::string(1, static_cast<char>(k.routine == kOptionsEnter ? 0 : 2)));
        put_byte(g, kR + kOptionsSubState, k.sub);
        put_byte(g, kR + kOptionsCursor, 5);
        put_byte(g, kR + kOptionsDone, 0);
        put_byte(g, kEffectRunningByte, k.running);
        put_byte(g, kSoundOutputMode, k.flag);
        ASSERT_EQ(g.call(k.routine, {kR}), End::Returned);
        // A call's unused argument registers hold leftovers, so they are zeroed before the
        // comparison. The first argument counts for the layer reset, the mode start and the output
        // mode, the second for the layer reset alone.
        for (LoggedCall& c : log.log) {
            if (c.callee != kTileLayerReset && c.callee != kEffectStart && c.callee != kSoundStereoOrMono)
                c.a0 = 0;
            if (c.callee != kTileLayerReset)
                c.a1 = 0;
            c.a2 = 0;
        }
        EXPECT_EQ(log.log, k.calls);
        EXPECT_EQ(g.bytes(kR, 4), k.record);
        const bool made = k.routine == kOptionsEnter && k.sub == 0;
        // The cursor effect: in use, kind 36, variant 0, watching the cursor byte.
        EXPECT_EQ(byte_of(g, kCursorRecord + kObjInUse), made ? 1 : 0x33);
        EXPECT_EQ(byte_of(g, kCursorRecord + kObjKind), made ? kOptionsCursorKind : 0x33);
        EXPECT_EQ(byte_of(g, kCursorRecord + kObjParam), made ? 0 : 0x33);
        // The effect is given the address of the cursor byte and not its value, so it can follow
        // later moves without being told of them.
        EXPECT_EQ(g.word(kCursorRecord + kObjWatchedByte), made ? kR + kOptionsCursor : 0x33333333u);
        EXPECT_EQ(g.half(kObjViewX), made ? 0 : 0x1111);
        EXPECT_EQ(g.half(kObjViewY), made ? 0 : 0x2222);
    }
}

// The entry and leave states' cases again, each with an interrupt at the returns of their calls.
TEST(OptionsStates, AnInterruptAtEachReturnChangesNothing)
{
    GameMachine g;
    CallLog log(g, {kObjPoolsReset, kObjAllocFx, kTileLayerReset, kEffectStart, kSoundStereoOrMono});
    const auto run = [&](size_t i) {
        const StateCase& k = kStateCases[i];
        log.clear();
        // The allocator's result is set again for each run, because the entry case allocates anew
        // every time it is repeated.
        log.results(kObjAllocFx, {kCursorRecord});
        g.put_bytes(kCursorRecord, std::string(64, '\x33'));
        g.put_bytes(kR, std::string(4, '\0'));
        put_byte(g, kR + kOptionsState, k.routine == kOptionsEnter ? 0 : 2);
        put_byte(g, kR + kOptionsSubState, k.sub);
        put_byte(g, kEffectRunningByte, k.running);
        put_byte(g, kSoundOutputMode, k.flag);
        EXPECT_EQ(g.call(k.routine, {kR}), End::Returned);
        return g.bytes(kR, 4) + g.bytes(kCursorRecord, 64) + log.text({kObjPoolsReset, kObjAllocFx});
    };
    const std::vector<u32> missed = check_resumes(
        g, {0x8011DD54, 0x8011DD5C, 0x8011DDA0, 0x8011DDB0, 0x8011DDB8, 0x8011DF60, 0x8011DF8C, 0x8011DF9C},
        std::size(kStateCases), run);
    EXPECT_TRUE(missed.empty());
}

TEST(OptionsEnter, AFullEffectPoolLeavesTheScreenWithoutItsCursor)
{
    GameMachine g;
    // No result is set for the allocator here, so it hands out a null record.
    CallLog log(g, {kObjPoolsReset, kObjAllocFx, kTileLayerReset, kEffectStart});
    g.put_bytes(kR, std::string(4, '\0'));
    // Fields written through a null record would land at the bottom of memory, so its first 64
    // bytes are kept and compared after the call.
    const std::string low = g.bytes(0, 64);
    ASSERT_EQ(g.call(kOptionsEnter, {kR}), End::Returned);
    EXPECT_EQ(log.log.size(), 5u) << "the rest of the set-up runs";
    EXPECT_EQ(g.bytes(0, 64), low) << "no effect fields written through a null record";
    EXPECT_EQ(byte_of(g, kR + kOptionsSubState), 1);
}

// The screen walked by pad words, one frame a sleep of the runner. The mode task runs three
// frames from its start; the drawing and the effect routines stand in.
class OptionsWalk {
public:
    explicit OptionsWalk(const std::map<u32, u16>& pads) : pads_(pads)
    {
        // The table is indexed by the state byte, four bytes a state: 0 enters, 1 takes input, 2
        // leaves. With the real routines in it, the walk also tests the passage from one state to
        // the next.
        g.put_word(kOptionsSeqHandlers + 0, kOptionsEnter);
        g.put_word(kOptionsSeqHandlers + 4, kOptionsInput);
        g.put_word(kOptionsSeqHandlers + 8, kOptionsLeave);
        for (u32 callee : {kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw,
                           kObjPoolsReset, kTileLayerReset})
            g.record_calls(callee);
        g.record_calls(kObjAllocFx, 0, kCursorRecord);
        // frame_ counts finished frames, so a sound heard while a frame is still running belongs
        // to frame_ + 1. gpr[4] is a0, the sound's number.
        g.record_calls(kSfxPlay, 0, 0, [this](CPUState* c) { sounds[frame_ + 1].push_back(c->gpr[4]); });
        g.record_calls(kSoundStereoOrMono, 0, 0, [this](CPUState* c) { output_modes.push_back(c->gpr[4]); });
        // Stands in for the mode task: it raises the running byte, and end_frame lowers it after
        // three sleeps. Started in frame 1, the mode covers frames 1 to 3, and the waiting state
        // sees it ended in frame 4.
        g.record_calls(kEffectStart, 0, 0, [this](CPUState* c) {
            modes.push_back(c->gpr[4]);
            put_byte(g, kEffectRunningByte, 1);
            mode_frames_ = 3;
        });
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) { end_frame(); });
        put_byte(g, kEffectRunningByte, 0);
    }
    void lay(u32 frame) { g.put_half(kPad1Pressed, pads_.count(frame) ? pads_.at(frame) : 0); }
    // Frame 1's pad word must be laid before the call, because end_frame only lays the word for
    // the frame that follows. The frame number starts again on every run, but the recorded steps,
    // sounds and modes pile up until the test clears them.
    End run()
    {
        frame_ = 0;
        lay(1);
        return g.call(kOptionScreen, {}, {}, 20000);
    }

    struct Step {
        u8 state, sub, cursor, done;
        bool operator==(const Step&) const = default;
    };
    GameMachine g;
    std::vector<Step> steps;
    std::map<u32, std::vector<u32>> sounds;
    std::vector<u32> modes, output_modes;

private:
    // Called at each sleep of the runner. The record is copied first, as the frame left it; then
    // the mode's count goes down, and last the next frame's pad word is laid, so both are seen
    // from the next frame on.
    void end_frame()
    {
        ++frame_;
        const std::string rec = g.bytes(kR, 4);
        steps.push_back({u8(rec[0]), u8(rec[1]), u8(rec[2]), u8(rec[3])});
        if (mode_frames_ > 0 && --mode_frames_ == 0)
            put_byte(g, kEffectRunningByte, 0);
        lay(frame_ + 1);
        // Stops the machine if the screen never sets done, so that a broken state fails the test
        // and does not loop on.
        if (frame_ > 200)
            g.m.stop();
    }
    std::map<u32, u16> pads_;
    u32 frame_ = 0, mode_frames_ = 0;
};

std::ostream& operator<<(std::ostream& os, const OptionsWalk::Step& s)
{
    // The fields are bytes, which a stream would print as characters, so they are converted to int
    // for a readable failure message.
    return os << int(s.state) << "/" << int(s.sub) << " cursor " << int(s.cursor) << " done " << int(s.done);
}

TEST(OptionsScreenWalk, EveryOptionChangedByPadWordsReachesTheOptionBlockAndTheSaveEntry)
{
    // Frames 1-4: the entry state and its mode; from frame 5 the menu.
    const std::map<u32, u16> pads = {
        {5, kPadCross},  {6, kPadDown},  {7, 0x04},      {8, kPadDown},   {9, 0x02},       {10, kPadDown},
        {11, 0x10},      {12, kPadDown}, {13, 0x20},     {14, kPadDown},  {15, 0x81},      {16, kPadDown},
        {17, kPadLeft},  {18, kPadRight}, {19, kPadCross}, {20, kPadDown}, {21, kPadDown},  {22, kPadUp},
        {23, kPadCross},
    };
    OptionsWalk w(pads);
    put_buttons(w.g, kStart);
    put_byte(w.g, kSoundOutputMode, 0);
    w.g.put_bytes(kSaveEntryWork, std::string(kSaveEntryBytes, '\0'));
    put_byte(w.g, kR + kOptionsCursor, 6);  // left from an earlier visit: the runner starts on 0
    ASSERT_EQ(w.run(), End::Returned);

    using S = OptionsWalk::Step;
    // Each row is a number of frames and the record they end with; the rows add up to 27 frames. A
    // press shows in the record of its own frame: Down in frame 6 gives cursor 1 in frames 6 and
    // 7, and Cross in frame 23 gives state 2 with sub-state 0.
    const std::vector<S> want = frames_of<S>({
        {3, {0, 1, 0, 0}},                     // mode 2 started, running
        {2, {1, 0, 0, 0}},                     // ended: the menu; then Cross on entry 0
        {2, {1, 0, 1, 0}},                     // Down, L1
        {2, {1, 0, 2, 0}},                     // Down, R2
        {2, {1, 0, 3, 0}},                     // Down, Triangle
        {2, {1, 0, 4, 0}},                     // Down, Circle
        {2, {1, 0, 5, 0}},                     // Down, Square with L2
        {4, {1, 0, 6, 0}},                     // Down, Left, Right, Cross toggle the sound
        {1, {1, 0, 7, 0}},                     // Down
        {1, {1, 0, 0, 0}},                     // Down wraps
        {1, {1, 0, 7, 0}},                     // Up wraps
        {1, {2, 0, 7, 0}},                     // Cross on entry 7
        {3, {2, 1, 7, 0}},                     // mode 3 running
        {1, {2, 1, 7, 1}},                     // ended: done
    });
    EXPECT_EQ(w.steps.size(), want.size());
    // The length check above does not stop the test, so the loop is bounded by both sizes.
    for (size_t f = 0; f < want.size() && f < w.steps.size(); ++f)
        EXPECT_EQ(w.steps[f], want[f]) << "frame " << f + 1;

    // The model's buttons after every assignment of the walk.
    Buttons b = kStart;
    // Followed through from kStart, entries 0-5 end as 0x40, 0x04, 0x02, 0x10, 0x20, 0x01. Nobody
    // holds 0x02 or 0x01, so the old 0x80 and 0x08 drop out; by its turn entry 4 already holds
    // 0x20 from the swap before, so its press changes nothing; and 0x81 counts as 0x01, its lowest
    // bit.
    for (auto [cursor, pressed] : std::vector<std::pair<u32, u8>>{{0, 0x40}, {1, 0x04}, {2, 0x02}, {3, 0x10}, {4, 0x20},
                                                                 {5, 0x81}})
        b = assigned(b, cursor, pressed);
    EXPECT_EQ(buttons_of(w.g), b);
    EXPECT_EQ(b[6], kStart[6]) << "entry 6 takes no button";
    EXPECT_EQ(byte_of(w.g, kSoundOutputMode), 1) << "toggled three times";
    EXPECT_EQ(buttons_of(w.g, kSaveEntryWork + kEntryOptions), b);
    EXPECT_EQ(byte_of(w.g, kSaveEntryWork + kEntrySoundMode), 1);
    EXPECT_EQ(w.g.bytes(kSaveEntryWork, kEntrySoundMode), std::string(kEntrySoundMode, '\0')) << "only its options";
    EXPECT_EQ(w.modes, (std::vector<u32>{kOptionsEnterMode, kOptionsLeaveMode}));
    EXPECT_EQ(w.output_modes, (std::vector<u32>{0})) << "the flag XOR 1, once, on the way out";

    // The entry a save then packs from the live values: the same options, its check word the
    // sum of its 50 data bytes in 15 bits.
    ASSERT_EQ(w.g.call(kSaveEntryBuild), End::Returned);
    const std::string entry = w.g.bytes(kSaveEntryWork, kSaveEntryBytes);
    EXPECT_EQ(buttons_of(w.g, kSaveEntryWork + kEntryOptions), b);
    EXPECT_EQ(static_cast<u8>(entry[kEntrySoundMode]), 1);
    u32 sum = 0;
    // The cast keeps bytes of 0x80 and above from being added as negative numbers where char is
    // signed. Fifty bytes sum to 12750 at most, below 0x7FFF, so the mask cannot change the sum
    // here.
    for (u32 i = kSaveEntryData; i < kSaveEntryBytes; ++i)
        sum += static_cast<u8>(entry[i]);
    EXPECT_EQ(w.g.half(kSaveEntryWork), sum & 0x7FFF);

    std::map<u32, std::vector<u32>> sounds;
    // Frame 13 is in the list although its button was already on entry 4: the sound follows the
    // press, not a change. The maps are compared whole, so a sound in a frame not named here fails
    // too.
    for (u32 f : {5u, 7u, 9u, 11u, 13u, 15u, 17u, 18u, 19u})
        sounds[f] = {kSoundOptionChange};
    for (u32 f : {6u, 8u, 10u, 12u, 14u, 16u, 20u, 21u, 22u})
        sounds[f] = {kSoundCursor};
    sounds[23] = {kSoundLeave};
    EXPECT_EQ(w.sounds, sounds);
}

TEST(OptionsScreenWalk, StartLeavesFromAnyEntryAndEachVisitStartsOnEntry0)
{
    // Down twice, then Start on entry 2; the second visit finds the cursor the first left.
    OptionsWalk w({{5, kPadDown}, {6, kPadDown}, {7, kButtonStart}});
    put_buttons(w.g, kStart);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        w.steps.clear();
        ASSERT_EQ(w.run(), End::Returned);
        // Three frames of the entry mode, one to end it, three with presses, three of the leave
        // mode and one that sets done make 11.
        ASSERT_EQ(w.steps.size(), 11u);
        // On the second visit the record still holds cursor 2 from the first; had it not been
        // reset, this move would give 3.
        EXPECT_EQ(w.steps[4].cursor, 1) << "the menu's first move starts from entry 0";
        EXPECT_EQ(w.steps[6], (OptionsWalk::Step{2, 0, 2, 0})) << "Start on entry 2";
        EXPECT_EQ(w.steps[10], (OptionsWalk::Step{2, 1, 2, 1}));
    }
    EXPECT_EQ(buttons_of(w.g), kStart) << "no option changed";
}

} // namespace
