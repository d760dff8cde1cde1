// Fixed-point movement: each of the six routines run over many frames from several starts
// against the test's own 16.16 arithmetic (velocity first where a routine changes it, vy
// subtracted from y and ay from vy, everything wrapping at 32 bits), the fields a routine
// must not write left alone, and the proximity test's modulo-65536 distance.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kObject = 0x8015B174 + 96 * 9;

struct Motion {
    u32 x, y, vx, vy, ax, ay;
};

void put_motion(GameMachine& g, u32 record, const Motion& m)
{
    g.put_word(record + kObjX, m.x);
    g.put_word(record + kObjY, m.y);
    g.put_word(record + kObjVx, m.vx);
    g.put_word(record + kObjVy, m.vy);
    g.put_word(record + kObjAx, m.ax);
    g.put_word(record + kObjAy, m.ay);
}

Motion motion_of(const GameMachine& g, u32 record)
{
    return {g.word(record + kObjX),  g.word(record + kObjY),  g.word(record + kObjVx),
            g.word(record + kObjVy), g.word(record + kObjAx), g.word(record + kObjAy)};
}

std::string text_of(const Motion& m)
{
    char out[128];
    std::snprintf(out, sizeof out, "x %08X y %08X vx %08X vy %08X ax %08X ay %08X", m.x, m.y, m.vx, m.vy, m.ax, m.ay);
    return out;
}

// One frame of each routine, as the description's table gives it (u32 arithmetic wraps).
void frame_of(u32 routine, Motion& m)
{
    if (routine == kObjMove) {
        m.x += m.vx;
        m.y -= m.vy;
    } else if (routine == kObjMoveAccel) {
        m.vx += m.ax;
        m.vy -= m.ay;
        m.x += m.vx;
        m.y -= m.vy;
    } else if (routine == kObjMoveAccelX) {
        m.vx += m.ax;
        m.x += m.vx;
        m.y -= m.vy;
    } else if (routine == kObjMoveGravity) {
        m.vy -= m.ay;
        m.x += m.vx;
        m.y -= m.vy;
    } else if (routine == kObjMoveX) {
        m.x += m.vx;
    } else if (routine == kObjMoveY) {
        m.y -= m.vy;
    }
}

TEST(ObjectMovement, ManyFramesFollowTheFixedPointSteps)
{
    const u32 routines[] = {kObjMove, kObjMoveAccel, kObjMoveAccelX, kObjMoveGravity, kObjMoveX, kObjMoveY};
    const Motion starts[] = {
        {0x00A08000, 0x00780000, 0x00018000, 0x00040000, 0x00000800, 0x00002000},  // a jump under gravity
        {0x7FFFFF00, 0x80000100, 0x00000080, 0xFFFFFF00, 0xFFFFFFF0, 0x00000010},  // both near the wrap
        {0, 0, 0xFFFF0000, 0x00010000, 0x00008000, 0xFFFF8000},
    };
    for (u32 routine : routines) {
        for (const Motion& start : starts) {
            GameMachine g;
            put_motion(g, kObject, start);
            Motion expected = start;
            for (int frame = 1; frame <= 300; ++frame) {
                ASSERT_EQ(g.call(routine, {kObject}), End::Returned);
                frame_of(routine, expected);
                if (frame % 50 == 0 || frame < 3) {
                    ASSERT_EQ(text_of(motion_of(g, kObject)), text_of(expected))
                        << std::hex << routine << " frame " << std::dec << frame;
                }
            }
        }
    }
}

TEST(ObjectMovement, TheDescriptionsOwnNumbers)
{
    struct Case {
        const char* what;
        u32 routine;
        Motion before, after;
    } cases[] = {
        {"vy 1.0 moves one pixel up", kObjMove, {0, 0x00500000, 0, 0x00010000, 0, 0},
         {0, 0x004F0000, 0, 0x00010000, 0, 0}},
        {"gravity from rest", kObjMoveGravity, {0, 0x00500000, 0, 0, 0, 0x00002000},
         {0, 0x00502000, 0, 0xFFFFE000, 0, 0x00002000}},
        {"acceleration used at once", kObjMoveAccel, {0, 0, 0, 0, 0x00008000, 0}, {0x00008000, 0, 0x00008000, 0, 0x00008000, 0}},
        {"x wraps to the most negative", kObjMoveX, {0x7FFFFFFF, 5, 1, 7, 0, 0}, {0x80000000, 5, 1, 7, 0, 0}},
        {"accel_x leaves vy", kObjMoveAccelX, {0, 0x00100000, 0, 0x00030000, 0x00010000, 0x12345678},
         {0x00010000, 0x000D0000, 0x00010000, 0x00030000, 0x00010000, 0x12345678}},
        {"move_y leaves x", kObjMoveY, {0xAAAA5555, 0, 0x11111111, 0xFFFFFFFF, 0, 0}, {0xAAAA5555, 1, 0x11111111, 0xFFFFFFFF, 0, 0}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_motion(g, kObject, c.before);
        g.put_word(kObject + 36, 0x5A5A5A5A);  // the palette, flip, layer and bank bytes
        ASSERT_EQ(g.call(c.routine, {kObject}), End::Returned) << c.what;
        EXPECT_EQ(text_of(motion_of(g, kObject)), text_of(c.after)) << c.what;
        EXPECT_EQ(g.word(kObject + 36), 0x5A5A5A5Au) << c.what;
    }
}

TEST(ObjectMovement, NearXComparesTheWrappedDistance)
{
    struct Case {
        u16 x0, x1;
        u32 a2;
        u32 near;
    } cases[] = {
        {100, 130, 30, 0},       // equal: not nearer
        {100, 130, 31, 1},
        {130, 100, 31, 1},       // either order
        {5, 5, 1, 1},
        {5, 5, 0, 0},
        {0, 40000, 25537, 1},    // 40000 apart is 25536 modulo 65536
        {0, 40000, 25536, 0},
        {0, 32768, 0, 1},        // 32768 reads as -32768
        {0, 32768, 0xFFFFFFFB, 1},
        {0, 32768, 0x8000, 0},   // -32768 is not below itself
        {10, 13, 0x10005, 1},    // a2's low half
        {10, 13, 0x18000, 0},
        {10, 12, 0xFFFF, 0},     // -1
    };
    GameMachine g;
    const u32 other = kObject + 96;
    for (const Case& c : cases) {
        g.put_half(kObject + kObjXPixel, c.x0);
        g.put_half(other + kObjXPixel, c.x1);
        ASSERT_EQ(g.call(kObjNearX, {kObject, other, c.a2}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.near) << c.x0 << " " << c.x1 << " " << std::hex << c.a2;
    }
}

// obj_move's one block with loads untimed: 9 instructions less its four loads.
TEST(ObjectMovement, MoveCostsItsBlock)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kObjMove, {kObject}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kObjMove, kObjMoveAccel}}) - 4);
}

} // namespace
