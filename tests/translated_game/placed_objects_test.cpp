// The placed objects of effect kind 26: the two window tests by direct calls at their edges
// (strict bounds, the drawing window's top-only vertical margin and its 16-bit left and top
// edges), and the objects run in the effect pool by the behaviours' runner from their kind
// word and their state table in guest memory, with the camera moving past them: their look
// from the variant entry, their animation by the variant's flag, drawn by one window and
// freed by the other, with the spawn entry's byte cleared when the variant asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/table_object_stage.h"
#include "translated_game/table_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

// ---- The window rules, from their descriptions ----
bool in_view_rule(i16 cx, i16 cy, u32 mx, u32 my, i16 x, i16 y)
{
    // Only the low byte of a margin counts: 0x310 and 0x7710 both become 16, so the case with high
    // bits must give the same answer as plain margins of 16.
    mx &= 0xFF, my &= 0xFF;
    // The sums are done in 32 bits, so an edge beyond the 16-bit range stays there: camera x
    // -32760 with margin 20 gives a left edge of -32780, and x -32750 is inside. With camera y 50
    // and margin 16 the bottom is 306: y 305 is in, 306 is out.
    return cx - static_cast<i32>(mx) < x && x < cx + 320 + static_cast<i32>(mx) && cy - static_cast<i32>(my) < y &&
           y < cy + 240 + static_cast<i32>(my);
}
// Differs from the keeping rule in its bottom edge and in how the left and top edges wrap; the
// tests rely on both differences.
bool drawing_rule(i16 cx, i16 cy, u32 mx, u32 my, i16 x, i16 y)
{
    mx &= 0xFF, my &= 0xFF;
    // The cast to 16 bits is part of the rule: -32760 less 20 wraps to 32756, so x -32750 counts
    // as outside here although the keeping rule accepts it.
    const i32 lx = static_cast<i16>(cx - mx), ly = static_cast<i16>(cy - my);
    // Right and bottom are measured from the already wrapped edges. Vertically the margin cancels
    // out: camera y 50 and margin 16 give a top of 34 and a bottom of 34 + 16 + 320 = 370, so y
    // 369 passes and 370 does not.
    return lx < x && x < lx + 2 * static_cast<i32>(mx) + 320 && ly < y && y < ly + static_cast<i32>(my) + 320;
}

// Holds inputs only. The expected answer is worked out by the rule functions, so a row can serve
// both window tests even where their answers differ.
struct Window {
    const char* name;
    i16 cx, cy;
    u32 mx, my;
    i16 x, y;
};

// Rows at y 306 and 369 with the camera at y 50 tell the two windows apart: both lie below the
// keeping bottom of 306, yet above the drawing bottom of 370.
const Window kWindows[] = {
    {"inside", 100, 50, 16, 16, 200, 100},
    {"on the left edge: outside", 100, 50, 16, 16, 84, 100},
    {"a pixel inside the left edge", 100, 50, 16, 16, 85, 100},
    {"on the right edge of the wider window", 100, 50, 16, 16, 452, 100},
    {"a pixel inside it", 100, 50, 16, 16, 451, 100},
    {"on the right edge of 320 and one margin", 100, 50, 16, 16, 436, 100},
    {"above, a pixel inside the margin", 100, 50, 16, 16, 200, 35},
    {"on the top edge", 100, 50, 16, 16, 200, 34},
    {"the camera y + 330 with a margin of 16", 100, 50, 16, 16, 200, 380},
    {"the camera y - 10", 100, 50, 16, 16, 200, 40},
    {"the camera y + 255", 100, 50, 16, 16, 200, 305},
    {"the camera y + 256 (the keeping bottom)", 100, 50, 16, 16, 200, 306},
    {"the camera y + 319", 100, 50, 16, 16, 200, 369},
    {"the camera y + 320", 100, 50, 16, 16, 200, 370},
    {"margins' high bits not read", 100, 50, 0x310, 0x7710, 85, 100},
    {"zero margins, the corner", 0, 0, 0, 0, 1, 1},
    {"zero margins, on the corner", 0, 0, 0, 0, 0, 1},
    {"the left edge past -32768 wraps", -32760, 0, 20, 0, -32750, 100},
    {"the top edge wraps", 0, -32760, 0, 20, 100, -32750},
    {"a camera at the far right", 32700, 0, 100, 0, 32767, 100},
    {"a wide margin", 0, 0, 255, 255, -254, -254},
};

TEST(PlacedObjectBehaviour, TheKeepingTestTakesTheViewWidenedByItsMarginsOnEverySide)
{
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 20);
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        g.put_half(kCameraX, static_cast<u16>(w.cx));
        g.put_half(kCameraY, static_cast<u16>(w.cy));
        g.put_half(rec + kObjXPixel, static_cast<u16>(w.x));
        g.put_half(rec + kObjYPixel, static_cast<u16>(w.y));
        // The margins go in unmasked, so dropping their high bits is left to the routine under
        // test.
        ASSERT_EQ(g.call(kObjInViewXy, {rec, w.mx, w.my}), End::Returned);
        EXPECT_EQ(g.r[2], in_view_rule(w.cx, w.cy, w.mx, w.my, w.x, w.y) ? 1u : 0u);
    }
    // The whole way through: its 25 instructions less the four loads.
    g.time_loads(false);
    // A point inside on every side passes all the comparisons, so none of them can end the test
    // early and shorten the count.
    const Window& w = kWindows[0];
    g.put_half(kCameraX, static_cast<u16>(w.cx));
    g.put_half(kCameraY, static_cast<u16>(w.cy));
    g.put_half(rec + kObjXPixel, static_cast<u16>(w.x));
    g.put_half(rec + kObjYPixel, static_cast<u16>(w.y));
    ASSERT_EQ(g.call(kObjInViewXy, {rec, w.mx, w.my}), End::Returned);
    ASSERT_EQ(g.call(kObjInViewXy, {rec, w.mx, w.my}), End::Returned);
    // The expected count is that of a single run, 25 - 4 = 21, although the routine has just been
    // called twice.
    EXPECT_EQ(g.cycles(), instructions_of({{kObjInViewXy, kTableObjRun}}) - 4);
}

TEST(PlacedObjectBehaviour, TheDrawingTestWidensTheTopOnlyAndQueuesWhatItPasses)
{
    GameMachine g;
    g.record_calls(kObjDrawQueue);
    const u32 rec = record_of(kPoolFx, 20);
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        // Calls recorded for the previous row must go first, or the count of queued objects below
        // would include them.
        g.forget_calls();
        g.put_half(kCameraX, static_cast<u16>(w.cx));
        g.put_half(kCameraY, static_cast<u16>(w.cy));
        g.put_half(rec + kObjXPixel, static_cast<u16>(w.x));
        g.put_half(rec + kObjYPixel, static_cast<u16>(w.y));
        // 7 is neither of the two expected results, so a routine that left the byte unwritten
        // would show in both outcomes.
        put_byte(g, rec + kObjVisible, 7);
        ASSERT_EQ(g.call(kObjVisibleUpdateXy, {rec, w.mx, w.my}), End::Returned);
        const bool in = drawing_rule(w.cx, w.cy, w.mx, w.my, w.x, w.y);
        EXPECT_EQ(byte_at(g, rec + kObjVisible), in ? 1 : 0);
        // This has to be a hard assertion, because the next check indexes the first recorded call.
        ASSERT_EQ(g.calls_of(kObjDrawQueue).size(), in ? 1u : 0u);
        if (in) {
            EXPECT_EQ(g.calls_of(kObjDrawQueue)[0].a[0], rec);
        }
    }
}

// ---- In the effect pool ----

struct PlacedVariant {
    // In the order the bytes have in guest memory. The flags byte holds the draw layer in its low
    // bits and the choices of stepping and of clearing the spawn byte above them; margins is the
    // index of a margin set, not a distance.
    u8 bank, anim, flags, margins;
};
// Variant 1's entry is margin set 0, and margin sets 1 and 2 are the state table's words: the
// tables overlap as the game lays them.
constexpr PlacedVariant kVariant0{81, 4, 0x33, 0};     // layer 3, not stepped, plain free (bits 4-5 unread)
// Changing any byte here also moves variant 0's windows, since read as margin set 0 these bytes
// mean draw 80 by 3 and keep 197 (0xC5) by 1.
constexpr PlacedVariant kVariant1{80, 3, 0xC5, 1};     // layer 5, stepped, free with the link
constexpr u16 kSlot80 = 0x0280, kSlot81 = 0x0281;
constexpr u8 kPalette80 = 0x50, kPalette81 = 0x51;
constexpr u32 kSpawnFlag = 0x80076F00;                 // the spawn entry's byte

// Fields follow the bytes of a margin word from the lowest up.
struct Margins {
    u32 draw_x, draw_y, keep_x, keep_y;
};
// Set 0 is rebuilt from variant 1's bytes, lowest first, as 0x01C50350. The other sets are routine
// addresses read as four margins, so their sizes follow from those addresses and can't be picked
// by a test.
Margins margins_of(u32 set)
{
    const u32 word = set == 0 ? (kVariant1.bank | kVariant1.anim << 8 | kVariant1.flags << 16 | kVariant1.margins << 24)
                              : set == 1 ? kPlacedStart : kPlacedAnimate;
    return {word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24};
}

struct PlacedStage : TableObjectStage {
    PlacedStage(i16 cx, i16 cy) : TableObjectStage(cx, cy)
    {
        run.set_kind(kRunEffectPool, kPlacedKind, kPlacedUpdate);
        g.put_word(kPlacedStates + 0, kPlacedStart);
        g.put_word(kPlacedStates + 4, kPlacedAnimate);
        const PlacedVariant vs[2] = {kVariant0, kVariant1};
        // Brace initialisation from single characters keeps zero bytes, such as variant 0's margin
        // index. Two entries are the limit: a third would fall on the first word of the state
        // table written above.
        for (u32 v = 0; v < 2; ++v)
            g.put_bytes(kPlacedVariants + 4 * v, std::string{static_cast<char>(vs[v].bank), static_cast<char>(vs[v].anim),
                                                             static_cast<char>(vs[v].flags),
                                                             static_cast<char>(vs[v].margins)});
        put_stage_bank(g, 80, 0, kSlot80, kPalette80);
        put_stage_bank(g, 81, 1, kSlot81, kPalette81);
        // Starts at 1 so that clearing it can be seen.
        put_byte(g, kSpawnFlag, 1);
    }
};

struct PlacedCase {
    const char* name;
    u8 variant;
    i16 x, y;
    i16 cx, cy;
    // The object itself stays put, so this step alone carries it out of its windows; a case with
    // step 0 must start outside the keeping one.
    i16 camera_step;  // camera x pixels a frame
};

TEST(PlacedObjectBehaviour, APlacedObjectIsDrawnByOneWindowAndKeptByTheOther)
{
    const PlacedCase cases[] = {
        {"stepped, the camera walking right past it", 1, 300, 100, 0, 0, 8},
        {"not stepped, the camera walking right", 0, 200, 100, 0, 0, 8},
        {"walking left", 0, 100, 100, 0, 0, -8},
        {"walking left, stepped", 1, 60, 100, 0, 0, -9},
        {"outside its keeping window from the start", 1, 700, 100, 0, 0, 0},
        {"below the keeping window, inside the drawing one", 0, 100, 300, 0, 0, 0},
        {"left of the drawing window, inside the keeping one", 0, -150, 100, 0, 0, 3},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedStage s(c.cx, c.cy);
        // A flip of 0x40 and the nonzero speeds written below are leftovers that the object's
        // start has to clear.
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kPlacedKind, .param = c.variant, .x = c.x, .y = c.y, .flip = 0x40});
        s.g.put_word(rec + kObjSpawnLink, kSpawnFlag);
        for (u32 at : {kObjVx, kObjVy, kObjAx, kObjAy})
            s.g.put_word(rec + at, 0x01020304);
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldFrame, kFieldVisible});
        // The camera for frame f + 1 is set once frame f's pools have run, so frame f sees the
        // start position plus f steps, which is what the model loop below computes.
        s.run.after_pools([&](u32 f) {
            s.g.put_half(kCameraX, static_cast<u16>(c.cx + c.camera_step * static_cast<i32>(f + 1)));
        });
        // Long enough for every case to leave: variant 0 at x 200 with the camera moving 8 a frame
        // is last drawn in frame 34 (272 - 80 < 200) and freed in frame 50 (400 - 197 = 203).
        const u32 frames = 60;
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        const PlacedVariant& v = c.variant == 0 ? kVariant0 : kVariant1;
        const Margins m = margins_of(v.margins);
        // Read after the run, when the record has already been freed, so these checks also count
        // on freeing to leave the look, layer and speeds alone.
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), v.bank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), v.bank == 80 ? kSlot80 : kSlot81);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), v.bank == 80 ? kPalette80 : kPalette81);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), v.flags & kPlacedLayerMask);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), v.anim);
        for (u32 at : {kObjVx, kObjVy, kObjAx, kObjAy})
            EXPECT_EQ(s.g.word(rec + at), 0u) << at;
        // Frame by frame: drawn by the drawing window, freed in the first frame outside the
        // keeping one (after that frame's drawing test).
        std::vector<u32> drawn;
        i64 freed = -1;
        u32 steps = 0;
        i64 frame = stage_frame(v.anim);
        for (u32 f = 0; f < frames && freed < 0; ++f) {
            SCOPED_TRACE(f);
            const i16 cx = static_cast<i16>(c.cx + c.camera_step * static_cast<i32>(f));
            // Frame 0 only starts the object, so stepping counts from frame 1. After each
            // kStageTicks steps the two-frame loop changes over: an odd number of changes shows
            // the last frame, an even number the first.
            if (f > 0 && (v.flags & kPlacedAnimated) != 0 && ++steps % kStageTicks == 0)
                frame = (steps / kStageTicks) % 2 == 1 ? stage_last_frame(v.anim) : stage_frame(v.anim);
            // Tested before the keeping window, so a frame in which the object is freed can still
            // be in the drawn list.
            if (drawing_rule(cx, c.cy, m.draw_x, m.draw_y, c.x, c.y))
                drawn.push_back(f);
            if (!in_view_rule(cx, c.cy, m.keep_x, m.keep_y, c.x, c.y))
                freed = f;
            EXPECT_EQ(s.run.value(f, rec, "frame"), frame);
            EXPECT_EQ(s.run.value(f, rec, "state"), freed < 0 ? 1 : 0);
        }
        ASSERT_GE(freed, 0) << "the case leaves its keeping window";
        if ((v.flags & kPlacedAnimated) == 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjFrameTimer), kStageTicks) << "its timer never counted";
        }
        // The model stops at the freeing frame, so a draw queued after it would make the lists
        // differ.
        EXPECT_EQ(s.drawn(rec), drawn);
        // An object freed in its first frame is never seen in use at a frame's end, so its only
        // recorded value is 0.
        const Changes in_use = freed == 0 ? Changes{{0, 0}} : Changes{{0, 1}, {static_cast<u32>(freed), 0}};
        EXPECT_EQ(s.run.changes(rec, "in_use"), in_use);
        EXPECT_EQ(byte_at(s.g, kSpawnFlag), (v.flags & kPlacedSpawnAgain) != 0 ? 0 : 1)
            << "the spawn entry's byte cleared only when the variant asks for it";
        EXPECT_EQ(s.g.word(rec + kObjSpawnLink), 0u);
    }
}

// A variant whose drawing margins reach past its keeping ones: freed in a frame it was still
// queued for drawing in.
TEST(PlacedObjectBehaviour, ItCanBeFreedInTheFrameItWasDrawn)
{
    PlacedStage s(0, 0);
    const Margins m = margins_of(kVariant1.margins);
    // The case depends on variant 1's margin word having a wider drawing margin than keeping
    // margin in x.
    ASSERT_LT(m.keep_x, m.draw_x);
    // Five pixels beyond the keeping edge, so the drawing margin must exceed the keeping one by
    // more than 5 for the object to be drawn here.
    const i16 x = static_cast<i16>(0 - m.keep_x - 5);
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kPlacedKind, .param = 1, .x = x, .y = 100});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(s.drawn(rec), (std::vector<u32>{0}));
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(byte_at(s.g, rec + kObjVisible), 0) << "obj_free clears the visible byte it set";
}

TEST(PlacedObjectBehaviour, ItsResumesLeaveWhatItsStraightRunsLeave)
{
    struct Case {
        u8 variant, state;
        i16 x, y;
    };
    // Both states of both variants at a point in view, then state 1 at points off to the sides,
    // below and above, to take the drawing and freeing branches.
    const Case cases[] = {{0, 0, 100, 100}, {1, 0, 100, 100}, {1, 1, 100, 100}, {0, 1, 100, 100},
                          {1, 1, -40, 100},  {0, 1, 600, 100},  {1, 1, 100, 400}, {0, 1, 100, -3}};
    PlacedStage s(0, 0);
    const u32 rec = record_of(kPoolFx, 5);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        // Everything a run can change is laid afresh, the spawn byte included, so a resumed run
        // and a straight one start from the same memory.
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, kSpawnFlag, 1);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kPlacedKind);
        put_byte(s.g, rec + kObjParam, c.variant);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjAnimBank, 80);
        s.g.put_word(rec + kObjAnimEntry, kStageScripts);
        // With one tick left, a stepped case runs its timer out instead of just counting it down.
        put_byte(s.g, rec + kObjFrameTimer, 1);
        s.g.put_word(rec + kObjSpawnLink, kSpawnFlag);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        EXPECT_EQ(s.g.call(kPlacedUpdate, {rec}), End::Returned);
        // The result compared is the whole record, the spawn byte and the stack register, so a
        // resume that left the stack unbalanced would show too.
        return s.g.bytes(rec, 64) + s.g.bytes(kSpawnFlag, 1) + std::to_string(s.g.r[29]);
    };
    std::vector<u32> starts;
    // The two window tests are listed with the object's own routines because its update runs
    // through them, so their resume points are reached by the same cases.
    for (u32 r : {kPlacedUpdate, kPlacedStart, kPlacedAnimate, kObjVisibleUpdateXy, kObjInViewXy})
        for (u32 a : resume_rows_of(r))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
