// Animation scripts on an object record: a script stepped frame by frame against a table
// worked out by hand from the format (entries, timers, end marks, the loop entry), the edge
// cases of durations and loop counts, the skip walk of obj_anim_set_at, obj_anim_advance's
// steps and obj_anim_done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kBank = 0x80150000;     // bank 3's animation table
constexpr u32 kScript = 0x80150400;   // animation 1's entries
constexpr u32 kObject = 0x8015B174 + 96 * 4;
constexpr u32 kBankNumber = 3, kAnimation = 1;

// A machine with bank 3 naming `script` as animation 1 (and 0 elsewhere).
void put_script(GameMachine& g, const std::vector<AnimEntry>& script)
{
    g.put_word(kAnimBankTable + 4 * kBankNumber, kBank);
    g.put_word(kBank + 4 * kAnimation, kScript);
    g.put_bytes(kScript, anim_script_bytes(script));
    put_byte(g, kObject + kObjAnimBank, kBankNumber);
}

struct AnimFields {
    u32 entry;  // index into the script
    u16 frame;
    u8 timer, param;
};

AnimFields fields_of(const GameMachine& g)
{
    return {(g.word(kObject + kObjAnimEntry) - kScript) / kAnimEntryBytes, g.half(kObject + kObjFrame),
            byte_at(g, kObject + kObjFrameTimer), byte_at(g, kObject + kObjFrameParam)};
}

std::string text_of(const AnimFields& f)
{
    return "entry " + std::to_string(static_cast<i32>(f.entry)) + " frame " + std::to_string(f.frame) + " timer " +
           std::to_string(f.timer) + " param " + std::to_string(f.param);
}

u32 done(GameMachine& g)
{
    EXPECT_EQ(g.call(kObjAnimDone, {kObject}), End::Returned);
    return g.r[kV0];
}

// Four entries: two plain frames, an end-marked one of three ticks, and a loop entry that
// sends the script back two entries (to entry 1).
const std::vector<AnimEntry> kWalk{{0x0010, 2, 0}, {0x0011, 1, 1}, {0x8012, 3, 2}, {2, 0xEE, 0xEE}};

TEST(AnimationScripts, AScriptSteppedFrameByFrame)
{
    GameMachine g;
    put_script(g, kWalk);
    ASSERT_EQ(g.call(kObjAnimSet, {kObject, 0x100 | kAnimation}), End::Returned);
    EXPECT_EQ(byte_at(g, kObject + kObjAnimNumber), kAnimation);
    EXPECT_EQ(text_of(fields_of(g)), text_of({0, 0x0010, 2, 0}));
    struct Step {
        AnimFields after;
        u32 done;
    } steps[] = {
        {{0, 0x0010, 1, 0}, 0},  {{1, 0x0011, 1, 1}, 0}, {{2, 0x8012, 3, 2}, 0}, {{2, 0x8012, 2, 2}, 0},
        {{2, 0x8012, 1, 2}, 1},  {{1, 0x0011, 1, 1}, 0},  // the loop entry: back to entry 1
        {{2, 0x8012, 3, 2}, 0},  {{2, 0x8012, 2, 2}, 0}, {{2, 0x8012, 1, 2}, 1}, {{1, 0x0011, 1, 1}, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        ASSERT_EQ(g.call(kObjAnimStep, {kObject}), End::Returned);
        EXPECT_EQ(text_of(fields_of(g)), text_of(s.after)) << "step " << n;
        EXPECT_EQ(done(g), s.done) << "step " << n;
    }
    EXPECT_EQ(byte_at(g, kObject + kObjAnimNumber), kAnimation) << "the number stays";
}

TEST(AnimationScripts, DurationsAndLoopCounts)
{
    struct Case {
        const char* what;
        std::vector<AnimEntry> script;
        u32 steps;
        AnimFields after;
    } cases[] = {
        {"duration 0 lasts 256 steps", {{0x8001, 0, 5}, {1, 0, 0}}, 255, {0, 0x8001, 1, 0x77}},
        {"... and the 256th leaves it", {{0x0001, 0, 5}, {0x8002, 4, 6}, {1, 0, 0}}, 256, {1, 0x8002, 4, 6}},
        {"duration 1 lasts one step", {{0x0001, 1, 5}, {0x8002, 4, 6}, {1, 0, 0}}, 1, {1, 0x8002, 4, 6}},
        {"count 1 repeats the end frame", {{0x8005, 2, 9}, {1, 0x44, 0x55}}, 6, {0, 0x8005, 2, 9}},
        {"count 0: the loop entry is the frame", {{0x8005, 1, 9}, {0, 7, 8}, {0x0033, 1, 3}}, 1, {1, 0, 7, 8}},
        {"... and the script runs on past it", {{0x8005, 1, 9}, {0, 1, 8}, {0x0033, 1, 3}}, 2, {2, 0x0033, 1, 3}},
        {"a negative count moves on", {{0x8005, 1, 9}, {0xFFFF, 0, 0}, {0x0033, 1, 3}, {0x0044, 2, 4}}, 1,
         {2, 0x0033, 1, 3}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_script(g, c.script);
        ASSERT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned) << c.what;
        // A parameter written in between stays until an entry is loaded.
        put_byte(g, kObject + kObjFrameParam, 0x77);
        for (u32 i = 0; i < c.steps; ++i)
            ASSERT_EQ(g.call(kObjAnimStep, {kObject}), End::Returned) << c.what;
        EXPECT_EQ(text_of(fields_of(g)), text_of(c.after)) << c.what;
    }
}

// The end mark obj_anim_step tests is the one held in +46: written there by other code, it
// takes the loop; cleared there, the end-marked entry's successor is taken as a frame.
TEST(AnimationScripts, TheEndMarkHeldInTheObjectDecides)
{
    struct Case {
        std::vector<AnimEntry> script;
        u16 frame_written;
        AnimFields after;
    } cases[] = {
        {{{0x0005, 1, 1}, {1, 1, 2}, {0x0007, 1, 3}}, 0x8005, {0, 0x0005, 1, 1}},  // loop to entry 0
        {{{0x8005, 1, 1}, {1, 1, 2}, {0x0007, 1, 3}}, 0x0005, {1, 1, 1, 2}},        // no loop
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_script(g, c.script);
        ASSERT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned);
        g.put_half(kObject + kObjFrame, c.frame_written);
        ASSERT_EQ(g.call(kObjAnimStep, {kObject}), End::Returned);
        EXPECT_EQ(text_of(fields_of(g)), text_of(c.after)) << c.frame_written;
    }
}

TEST(AnimationScripts, SetAtSkipsEntriesAndKeepsTheTimer)
{
    // Entry 2's frame value 0xFFFE is end-marked: the skip walk takes it as the count -2 and
    // moves 8 bytes on from it, to entry 4 (stepping would take the loop entry at 3).
    const std::vector<AnimEntry> script{{0x0010, 2, 0}, {0x0011, 1, 1}, {0xFFFE, 3, 2}, {1, 9, 9}, {0x0044, 5, 4}};
    struct Case {
        u32 skip;
        AnimFields after;
    } cases[] = {
        {0, {0, 0x0010, 0x66, 0}}, {1, {1, 0x0011, 0x66, 1}}, {2, {2, 0xFFFE, 0x66, 2}},
        {3, {4, 0x0044, 0x66, 4}}, {0x102, {2, 0xFFFE, 0x66, 2}}, {0x100, {0, 0x0010, 0x66, 0}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_script(g, script);
        put_byte(g, kObject + kObjFrameTimer, 0x66);
        ASSERT_EQ(g.call(kObjAnimSetAt, {kObject, 0x200 | kAnimation, c.skip}), End::Returned) << c.skip;
        EXPECT_EQ(text_of(fields_of(g)), text_of(c.after)) << c.skip;
        EXPECT_EQ(byte_at(g, kObject + kObjAnimNumber), kAnimation) << c.skip;
    }
}

TEST(AnimationScripts, AdvanceStepsFollowingTheLoops)
{
    struct Case {
        u32 steps;
        AnimFields after;
    } cases[] = {
        {0, {0, 0x0010, 2, 0}}, {1, {1, 0x0011, 1, 1}}, {2, {2, 0x8012, 3, 2}},
        {3, {1, 0x0011, 1, 1}}, {0x100, {0, 0x0010, 2, 0}}, {0x104, {2, 0x8012, 3, 2}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_script(g, kWalk);
        ASSERT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned);
        ASSERT_EQ(g.call(kObjAnimAdvance, {kObject, c.steps}), End::Returned) << c.steps;
        EXPECT_EQ(text_of(fields_of(g)), text_of(c.after)) << c.steps;
    }
}

TEST(AnimationScripts, AdvanceCallsTheStepWithTheTimerAtOne)
{
    GameMachine g;
    put_script(g, kWalk);
    ASSERT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned);
    std::vector<u32> timers;
    g.record_calls(kObjAnimStep, 0, 0, [&](CPUState*) { timers.push_back(byte_at(g, kObject + kObjFrameTimer)); });
    ASSERT_EQ(g.call(kObjAnimAdvance, {kObject, 3}), End::Returned);
    const auto& calls = g.calls_of(kObjAnimStep);
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.a[0], kObject);
        EXPECT_EQ(call.ra, 0x80104998u);
    }
    EXPECT_EQ(timers, (std::vector<u32>{1, 1, 1}));
}

// Interrupted at the step's return and resumed there, an advance ends where it does without.
TEST(AnimationScripts, AdvanceResumedAtItsReturn)
{
    const u32 steps[] = {1, 3, 5};
    GameMachine g;
    put_script(g, kWalk);
    const auto run = [&](size_t i) {
        EXPECT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned);
        const End end = g.call(kObjAnimAdvance, {kObject, steps[i]});
        return std::to_string(static_cast<int>(end)) + " " + text_of(fields_of(g)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80104998}, std::size(steps), run), std::vector<u32>{});
}

// obj_anim_set's one block with loads untimed: 20 instructions less its six loads (bank byte,
// bank, script, frame value, duration, parameter).
TEST(AnimationScripts, SetCostsItsBlock)
{
    GameMachine g;
    put_script(g, kWalk);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kObjAnimSet, {kObject, kAnimation}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kObjAnimSet, kObjAnimSetAt}}) - 6);
}

} // namespace
