// Visibility and the draw lists: every bound of the four windows (strict, signed, with the
// camera read signed or unsigned as each routine reads it), the visible flag cleared first
// and set before the object is queued, the queue into the layer's list (255 for 12, a full
// or capacity-0 list refusing), and the lists' reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// The register in which MIPS routines return their result.
constexpr u32 kV0 = 2;
constexpr u32 kObject = 0x8015B174 + 96 * 2;
constexpr u32 kArrays = 0x80170000;  // list l's array at +0x100 l

void put_camera(GameMachine& g, u16 x, u16 y)
{
    g.put_half(kCameraX, x);
    g.put_half(kCameraY, y);
}

// Positions are given as plain numbers and stored as 16 bits, so -71 becomes 0xFFB9. Whether it is
// read back as negative is up to the routine under test.
void put_at(GameMachine& g, i32 x, i32 y)
{
    g.put_half(kObject + kObjXPixel, static_cast<u16>(x));
    g.put_half(kObject + kObjYPixel, static_cast<u16>(y));
}

// Lists beyond the end of `caps` get capacity 4, so an empty vector gives room in every list.
// Capacities are stored as bytes but meant as signed, which lets a case pass -3.
void put_lists(GameMachine& g, const std::vector<i8>& caps)
{
    for (u32 l = 0; l < kDrawLists; ++l) {
        g.put_word(kDrawListPtrs + 4 * l, kArrays + 0x100 * l);
        put_byte(g, kDrawListCaps + l, static_cast<u8>(l < caps.size() ? caps[l] : 4));
    }
}

struct Window {
    u16 camx, camy;
    i32 x, y;
    // Used as a number as well as a yes or no: the value expected in the register or the flag, and
    // the count of calls to the queue.
    u32 inside;
};

// The first routine accepts camera - 56 < x < camera + 376 and camera - 56 < y < camera + 296, a
// 320 by 240 screen widened by 56 on every side. The cases come in pairs, one either side of a
// bound. Camera 0xFFF0 is -16, so -71 is inside and -72 is not.
TEST(ObjectVisibility, OnScreenWindowsAreStrictOnEveryBound)
{
    struct Case {
        u32 routine;
        // The margins on x and y for the second routine, whose window is camera - a1 < x < camera
        // + 320 + a1, and 240 with a2 on y. A margin of 0xFFF8 is -8 and narrows it to 108 < x <
        // 412. With 0x10000 the low half is 0, so x = 100 stays outside.
        u32 a1, a2;
        Window w;
    } cases[] = {
        {kObjOnScreen, 0, 0, {100, 200, 100 - 56, 300, 0}},
        {kObjOnScreen, 0, 0, {100, 200, 100 - 55, 300, 1}},
        {kObjOnScreen, 0, 0, {100, 200, 100 + 375, 300, 1}},
        {kObjOnScreen, 0, 0, {100, 200, 100 + 376, 300, 0}},
        {kObjOnScreen, 0, 0, {100, 200, 300, 200 - 56, 0}},
        {kObjOnScreen, 0, 0, {100, 200, 300, 200 - 55, 1}},
        {kObjOnScreen, 0, 0, {100, 200, 300, 200 + 295, 1}},
        {kObjOnScreen, 0, 0, {100, 200, 300, 200 + 296, 0}},
        {kObjOnScreen, 0, 0, {0xFFF0, 0, -16 - 55, 10, 1}},  // the camera signed
        {kObjOnScreen, 0, 0, {0xFFF0, 0, -16 - 56, 10, 0}},
        // The bare screen with no margins, then margins 8 and -8, and the low halves only.
        {kObjOnScreenMargin, 0, 0, {100, 200, 100, 300, 0}},
        {kObjOnScreenMargin, 0, 0, {100, 200, 101, 201, 1}},
        {kObjOnScreenMargin, 0, 0, {100, 200, 419, 439, 1}},
        {kObjOnScreenMargin, 0, 0, {100, 200, 420, 300, 0}},
        {kObjOnScreenMargin, 0, 0, {100, 200, 300, 440, 0}},
        {kObjOnScreenMargin, 8, 8, {100, 200, 93, 193, 1}},
        {kObjOnScreenMargin, 8, 8, {100, 200, 92, 300, 0}},
        {kObjOnScreenMargin, 8, 8, {100, 200, 300, 448, 0}},
        {kObjOnScreenMargin, 0xFFF8, 0, {100, 200, 108, 300, 0}},
        {kObjOnScreenMargin, 0xFFF8, 0, {100, 200, 109, 300, 1}},
        {kObjOnScreenMargin, 0xFFF8, 0, {100, 200, 411, 300, 1}},
        {kObjOnScreenMargin, 0xFFF8, 0, {100, 200, 412, 300, 0}},
        {kObjOnScreenMargin, 0x10000, 0x10000, {100, 200, 100, 300, 0}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_camera(g, c.w.camx, c.w.camy);
        put_at(g, c.w.x, c.w.y);
        ASSERT_EQ(g.call(c.routine, {kObject, c.a1, c.a2}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.w.inside) << std::hex << c.routine << std::dec << " cam " << c.w.camx << "," << c.w.camy
                                        << " at " << c.w.x << "," << c.w.y << " margins " << c.a1 << "," << c.a2;
    }
}

// The plain form accepts lo < p < lo + 384 on both axes, with lo = camera - 32: for camera 100
// that is 69 to 451. At camera 0x7FF0, lo is 32720 and the upper bound 33104; cut to 16 signed
// bits it would turn negative and put x = 32767 outside.
TEST(ObjectVisibility, VisibleUpdateFlagsAndQueuesInsideItsWindow)
{
    struct Case {
        u32 routine;
        u32 a1;
        Window w;
    } cases[] = {
        {kObjVisibleUpdate, 0, {100, 100, 68, 100, 0}},
        {kObjVisibleUpdate, 0, {100, 100, 69, 100, 1}},
        {kObjVisibleUpdate, 0, {100, 100, 451, 100, 1}},
        {kObjVisibleUpdate, 0, {100, 100, 452, 100, 0}},
        {kObjVisibleUpdate, 0, {100, 100, 200, 68, 0}},
        {kObjVisibleUpdate, 0, {100, 100, 200, 69, 1}},
        {kObjVisibleUpdate, 0, {100, 100, 200, 451, 1}},   // 384 on y too
        {kObjVisibleUpdate, 0, {100, 100, 200, 452, 0}},
        {kObjVisibleUpdate, 0, {0x0010, 0, -15, 0, 1}},    // lo = -16
        {kObjVisibleUpdate, 0, {0x0010, 0, -16, 0, 0}},
        {kObjVisibleUpdate, 0, {0x7FF0, 0, 32767, 0, 1}},  // lo + 384 is not truncated
        // The margin form: a1 = 0 spans 320 on both axes, a1 = 16 spans 352 from camera - 16.
        {kObjVisibleUpdateMargin, 0, {100, 100, 100, 200, 0}},
        {kObjVisibleUpdateMargin, 0, {100, 100, 101, 101, 1}},
        {kObjVisibleUpdateMargin, 0, {100, 100, 419, 419, 1}},
        {kObjVisibleUpdateMargin, 0, {100, 100, 420, 200, 0}},
        {kObjVisibleUpdateMargin, 0, {100, 100, 200, 420, 0}},
        {kObjVisibleUpdateMargin, 16, {100, 100, 85, 85, 1}},
        {kObjVisibleUpdateMargin, 16, {100, 100, 84, 200, 0}},
        {kObjVisibleUpdateMargin, 16, {100, 100, 435, 435, 1}},
        {kObjVisibleUpdateMargin, 16, {100, 100, 436, 200, 0}},
    };
    for (const Case& c : cases) {
        // A new machine for each case starts with no recorded calls, so the count below belongs to
        // this case alone.
        GameMachine g;
        put_lists(g, {});
        put_byte(g, kObject + kObjDrawLayer, 5);
        // Neither 0 nor 1, so both outcomes show that the routine wrote the flag.
        put_byte(g, kObject + kObjVisible, 0x33);
        put_camera(g, c.w.camx, c.w.camy);
        put_at(g, c.w.x, c.w.y);
        u32 flag_at_queue = 0xFF;
        // The flag is sampled while the queue call runs, since its value after the return could
        // not show which came first.
        g.record_calls(kObjDrawQueue, 0, 0, [&](CPUState*) { flag_at_queue = byte_at(g, kObject + kObjVisible); });
        ASSERT_EQ(g.call(c.routine, {kObject, c.a1}), End::Returned);
        const std::string where = std::to_string(c.w.x) + "," + std::to_string(c.w.y) + " a1 " + std::to_string(c.a1);
        EXPECT_EQ(byte_at(g, kObject + kObjVisible), c.w.inside) << where;
        const auto& calls = g.calls_of(kObjDrawQueue);
        // This has to stop the case on a mismatch, because the first call is read next.
        ASSERT_EQ(calls.size(), c.w.inside) << where;
        if (c.w.inside != 0) {
            EXPECT_EQ(calls[0].a[0], kObject) << where;
            // The return address tells which call site queued the object; the two forms each have
            // their own.
            EXPECT_EQ(calls[0].ra, c.routine == kObjVisibleUpdate ? 0x80104ADCu : 0x80104B74u) << where;
            EXPECT_EQ(flag_at_queue, 1u) << where << ": flagged before it is queued";
        }
        // The word at offset 16 of a 24-byte frame below the starting stack pointer. It is checked
        // for objects outside the window too, so the frame must be set up the same on both paths.
        EXPECT_EQ(g.word(kStack - 24 + 16), kSentinel) << where;
    }
}

// An object is queued while the count is below the capacity, taken as signed: 3 of 4 is accepted
// and 4 of 4 refused, and -3 refuses even an empty list. Layer 255 stands for list 12 and obeys
// that list's capacity.
TEST(ObjectVisibility, TheQueueFillsTheLayersListUpToItsCapacity)
{
    struct Case {
        u8 layer;
        u32 list;
        i8 cap;
        u8 count_before;
        bool queued;
    } cases[] = {
        {0, 0, 4, 0, true},    {5, 5, 4, 3, true},   {5, 5, 4, 4, false}, {12, 12, 2, 1, true},
        {255, 12, 2, 1, true}, {255, 12, 2, 2, false}, {7, 7, 0, 0, false}, {7, 7, -3, 0, false},
        {3, 3, 127, 126, true},
    };
    for (const Case& c : cases) {
        GameMachine g;
        std::vector<i8> caps(kDrawLists, 4);
        caps[c.list] = c.cap;
        put_lists(g, caps);
        // The other lists hold one entry and have room for more, so an object sent to the wrong
        // list would change a count that is compared.
        for (u32 l = 0; l < kDrawLists; ++l)
            put_byte(g, kDrawListCounts + l, l == c.list ? c.count_before : 1);
        const std::string arrays = std::string(0x100 * kDrawLists, '\x5E');
        g.put_bytes(kArrays, arrays);
        put_byte(g, kObject + kObjDrawLayer, c.layer);
        ASSERT_EQ(g.call(kObjDrawQueue, {kObject}), End::Returned);
        std::string expected = arrays;
        std::string counts(kDrawLists, '\x01');
        counts[c.list] = static_cast<char>(c.count_before);
        if (c.queued) {
            // The new pointer goes at the old count, four bytes an entry: list 5 with 3 entries
            // gets it at 0x50C. List 3 with 126 gets it at 0x4F8, past its own 0x100 bytes, which
            // is harmless here as all the arrays are compared as one block.
            expected.replace(0x100 * c.list + 4 * c.count_before, 4, le32(kObject));
            counts[c.list] = static_cast<char>(c.count_before + 1);
        }
        EXPECT_EQ(g.bytes(kArrays, 0x100 * kDrawLists), expected) << static_cast<int>(c.layer);
        EXPECT_EQ(g.bytes(kDrawListCounts, kDrawLists), counts) << static_cast<int>(c.layer);
    }
}

TEST(ObjectVisibility, ClearEmptiesTheThirteenCountsOnly)
{
    GameMachine g;
    put_lists(g, {});
    // One byte more than there are lists is filled, so a pass too many would clear the 9 that must
    // remain at the end.
    g.put_bytes(kDrawListCounts, std::string(kDrawLists + 1, '\x09'));
    g.put_bytes(kArrays, std::string(16, '\x5E'));
    g.time_loads(false);
    // The cycles read below are those of the second call, when the code has already run once.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kDrawListsClear), End::Returned);
    EXPECT_EQ(g.bytes(kDrawListCounts, kDrawLists + 1), std::string(kDrawLists, '\0') + "\x09");
    EXPECT_EQ(g.bytes(kArrays, 16), std::string(16, '\x5E'));
    // The entry, 13 passes and the exit, with no load.
    constexpr Block kEntry{0x80104C04, 0x80104C14}, kPass{0x80104C14, 0x80104C2C}, kExit{0x80104C2C, 0x80104C34};
    // Four instructions of entry, two of exit and 13 passes of six come to 84 cycles.
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kExit}) + kDrawLists * instructions_of({kPass}));
}

} // namespace
