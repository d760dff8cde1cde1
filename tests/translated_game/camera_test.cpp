// The camera: the dead zone of the player tracking, the auto-scroll, the clamps (plain and on
// the slopes of 1/3 and 1/4, a minimum above its maximum), the limits moved toward their
// targets frame by frame (opening, closing, the snap, the overshoot, the locked y-mode 2), the
// shake, and the driver and the update running their modes through the tables with the
// return addresses they name; cycles of a clamp path, the resume points of the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kCam = kLayerRecord0;

i16 field(const GameMachine& g, u32 offset)
{
    return static_cast<i16>(g.half(kCam + offset));
}
void set(GameMachine& g, u32 offset, i32 value)
{
    g.put_half(kCam + offset, static_cast<u16>(value));
}

void put_player(GameMachine& g, i32 x, i32 y)
{
    g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x));
    g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(y));
}

TEST(Camera, TrackingThePlayerWithItsDeadZone)
{
    struct Case {
        u8 y_mode;
        i32 px, py, y, top, bottom;
        i32 want_x, want_y;
    } cases[] = {
        {0, 500, 300, 200, 40, 160, 340, 200},  // inside the zone: y stays
        {0, 500, 370, 200, 40, 160, 340, 210},  // 10 below the bottom: 10 down
        {0, 500, 230, 200, 40, 160, 340, 190},  // above the top
        {0, 500, 300, 225, 100, 50, 340, 250},  // top above bottom: py - bottom
        {0, 100, 300, 200, 40, 160, -60, 200},  // x left of the world
        {2, 500, 900, 200, 40, 160, 7, 200},    // y-mode 2: nothing moves
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.m.fill(kCam, kLayerRecordBytes, 0);
        put_byte(g, kCam + kLayerYMode, c.y_mode);
        set(g, kLayerX, 7);
        set(g, kLayerY, c.y);
        set(g, kLayerDeadTop, c.top);
        set(g, kLayerDeadBottom, c.bottom);
        put_player(g, c.px, c.py);
        ASSERT_EQ(g.call(kCameraTrackPlayer, {kCam}), End::Returned);
        EXPECT_EQ(field(g, kLayerX), c.want_x) << "player " << c.px << "," << c.py;
        EXPECT_EQ(field(g, kLayerY), c.want_y) << "player " << c.px << "," << c.py;
    }
}

TEST(Camera, AutoScrollMovesByItsVelocity)
{
    GameMachine g;
    g.m.fill(kCam, kLayerRecordBytes, 0);
    set(g, kLayerX, 0x7FFF);
    set(g, kLayerY, 10);
    set(g, kLayerVx, 2);
    set(g, kLayerVy, -3);
    ASSERT_EQ(g.call(kCameraAutoscroll, {kCam}), End::Returned);
    EXPECT_EQ(field(g, kLayerX), -0x7FFF) << "wraps at 16 bits";
    EXPECT_EQ(field(g, kLayerY), 7);
}

TEST(Camera, ClampsToTheLimitsOrASlope)
{
    struct Case {
        u32 routine;
        i32 x, y, x_max, x_min, y_max, y_min, base;
        i32 want_x, want_y;
    } cases[] = {
        {kCameraClamp, 500, 50, 400, 0, 300, 100, 0, 400, 100},
        {kCameraClamp, -20, 900, 400, 0, 300, 100, 0, 0, 300},
        {kCameraClamp, 200, 200, 400, 0, 300, 100, 0, 200, 200},
        {kCameraClamp, 50, 50, 100, 300, 100, 300, 0, 300, 300},  // minimum above maximum: the minimum
        {kCameraClamp, 123, -45, 0, 0, 0, 0, 0, 0, 0},             // a zeroed record: held at (0, 0)
        {kCameraClampSlope3, -5, 0, 400, -100, 0, 0, 1000, -5, 999},
        {kCameraClampSlope4, -5, 0, 400, -100, 0, 0, 1000, -5, 999},
        {kCameraClampSlope3, -3, 0, 400, -100, 0, 0, 1000, -3, 999},
        {kCameraClampSlope4, -3, 0, 400, -100, 0, 0, 1000, -3, 1000},
        {kCameraClampSlope3, 5, 0, 400, -100, 0, 0, 1000, 5, 1001},
        {kCameraClampSlope4, 5, 0, 400, -100, 0, 0, 1000, 5, 1001},
        {kCameraClampSlope3, 900, 0, 600, -100, 0, 0, -7, 600, 193},  // y from the clamped x
        {kCameraClampSlope4, -900, 0, 600, -100, 0, 0, 0, -100, -25},
        {kCameraClampSlope3, -900, 0, 600, -100, 0, 0, 50, -100, 17},   // -100 / 3 toward 0, + 50
        {kCameraClampSlope4, 900, 0, 600, -100, 0, 0, -7, 600, 143},    // 600 / 4 - 7
        {kCameraClampSlope3, -101, 0, 600, -101, 0, 0, 0, -101, -33},   // at the minimum: kept
        {kCameraClampSlope4, 601, 0, 601, -100, 0, 0, 0, 601, 150},     // at the maximum: kept
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.m.fill(kCam, kLayerRecordBytes, 0);
        set(g, kLayerX, c.x);
        set(g, kLayerY, c.y);
        set(g, kLayerXMax, c.x_max);
        set(g, kLayerXMin, c.x_min);
        set(g, kLayerYMax, c.y_max);
        set(g, kLayerYMin, c.y_min);
        set(g, kLayerSlopeBase, c.base);
        ASSERT_EQ(g.call(c.routine, {kCam}), End::Returned);
        EXPECT_EQ(field(g, kLayerX), c.want_x) << std::hex << c.routine << std::dec << " x " << c.x;
        EXPECT_EQ(field(g, kLayerY), c.want_y) << std::hex << c.routine << std::dec << " x " << c.x;
        if (c.routine == kCameraClampSlope3) {
            const i64 product = static_cast<i64>(c.want_x) * 0x55555556;
            EXPECT_EQ(g.ctx->hi, static_cast<u32>(static_cast<u64>(product) >> 32));
            EXPECT_EQ(g.ctx->lo, static_cast<u32>(product));
        }
    }
}

TEST(Camera, AClampPathCostsItsBlocks)
{
    GameMachine g;
    g.m.fill(kCam, kLayerRecordBytes, 0);
    set(g, kLayerXMax, 400);
    set(g, kLayerYMax, 300);
    set(g, kLayerYMin, 100);
    g.time_loads(false);
    set(g, kLayerX, 200);
    set(g, kLayerY, 200);
    ASSERT_EQ(g.call(kCameraClamp, {kCam}), End::Returned);
    ASSERT_EQ(g.call(kCameraClamp, {kCam}), End::Returned);
    // Both inside: the four tests (5, 4, 5 and 4 instructions with 2, 1, 2 and 1 loads) and the
    // return block of 7.
    EXPECT_EQ(g.cycles(), instructions_of({{0x801023BC, 0x801023D0}, {0x801023D8, 0x801023E8}, {0x801023EC, 0x80102400},
                                           {0x80102408, 0x80102418}, {0x8010241C, 0x80102438}}) -
                              6);
    for (int i = 0; i < 2; ++i) {  // the second once the cache holds the path
        set(g, kLayerX, 500);
        set(g, kLayerY, 50);
        ASSERT_EQ(g.call(kCameraClamp, {kCam}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{0x801023BC, 0x801023E8}, {0x801023EC, 0x80102400}, {0x80102408, 0x80102438}}) - 6)
        << "x to its maximum, y to its minimum";
}

// One limit followed over several frames: the proposal and the player's movement of each
// frame, the limit after it.
struct LimitFrame {
    i32 pos, d, want;
};
struct LimitCase {
    const char* name;
    u32 current, target;  // the limit's fields
    bool x_axis;
    u8 y_mode;
    i32 start, goal;
    std::vector<LimitFrame> frames;
};

TEST(Camera, LimitsMoveTowardTheirTargets)
{
    const LimitCase cases[] = {
        {"x max opening, camera against it", kLayerXMax, kLayerTargetXMax, true, 0, 300, 400,
         {{1000, 0, 302}, {1000, 0, 304}, {1000, 3, 309}, {1000, 3, 314}, {315, 0, 400}}},
        {"x max closing, camera left of it", kLayerXMax, kLayerTargetXMax, true, 0, 500, 300, {{200, 0, 300}}},
        {"x max closing, pushing the camera", kLayerXMax, kLayerTargetXMax, true, 0, 500, 300,
         {{450, 0, 448}, {448, 0, 446}, {446, -4, 440}, {440, 0, 438}}},
        {"x max overshoot", kLayerXMax, kLayerTargetXMax, true, 0, 98, 99, {{200, 0, 99}}},
        {"x max at its target", kLayerXMax, kLayerTargetXMax, true, 0, 250, 250, {{0, 9, 250}, {900, -9, 250}}},
        {"x max closing, locked", kLayerXMax, kLayerTargetXMax, true, 2, 500, 300, {{600, -5, 492}, {600, -5, 484}}},
        {"x max opening, locked: no snap", kLayerXMax, kLayerTargetXMax, true, 2, 300, 400, {{100, 4, 308}}},
        {"x min opening, camera against it", kLayerXMin, kLayerTargetXMin, true, 0, 100, 0, {{50, -3, 95}, {200, 0, 0}}},
        {"x min closing", kLayerXMin, kLayerTargetXMin, true, 0, 0, 100, {{50, 4, 56}, {80, 0, 82}}},
        {"y max opening, locked, the player's speed kept", kLayerYMax, kLayerTargetYMax, false, 2, 100, 200,
         {{1000, 5, 113}, {50, 0, 200}}},
        {"y max closing, locked: speed ignored", kLayerYMax, kLayerTargetYMax, false, 2, 500, 100, {{600, -5, 492}}},
        {"y min closing", kLayerYMin, kLayerTargetYMin, false, 0, 0, 100, {{50, 4, 56}}},
        {"y min opening, snapping", kLayerYMin, kLayerTargetYMin, false, 0, 100, 20, {{50, -1, 97}, {200, 0, 20}}},
    };
    for (const LimitCase& c : cases) {
        GameMachine g;
        g.m.fill(kCam, kLayerRecordBytes, 0);
        put_byte(g, kCam + kLayerYMode, c.y_mode);
        // The other three limits sit at their targets so that they stay.
        for (u32 other : {kLayerXMax, kLayerXMin, kLayerYMax, kLayerYMin})
            set(g, other, 77);
        for (u32 other : {kLayerTargetXMax, kLayerTargetXMin, kLayerTargetYMax, kLayerTargetYMin})
            set(g, other, 77);
        set(g, c.current, c.start);
        set(g, c.target, c.goal);
        int n = 0;
        for (const LimitFrame& f : c.frames) {
            ++n;
            set(g, c.x_axis ? kLayerX : kLayerY, f.pos);
            set(g, c.x_axis ? kLayerY : kLayerX, -999);
            g.put_half(kPlayerFrameDx, static_cast<u16>(c.x_axis ? f.d : 50));
            g.put_half(kPlayerFrameDy, static_cast<u16>(c.x_axis ? 50 : f.d));
            ASSERT_EQ(g.call(kCameraFollow, {kCam}), End::Returned);
            EXPECT_EQ(field(g, c.current), f.want) << c.name << ", frame " << n;
            for (u32 other : {kLayerXMax, kLayerXMin, kLayerYMax, kLayerYMin})
                if (other != c.current) {
                    EXPECT_EQ(field(g, other), 77) << c.name << ", frame " << n;
                }
            EXPECT_EQ(field(g, kLayerX), c.x_axis ? f.pos : -999) << "the proposal is only read";
        }
    }
}

// What each rule of a moving limit costs in cycles with loads untimed (a load free, every
// other instruction one), from the instructions the rule takes: the limit is stored after
// each rule that changes it (its low 16 bits) and loaded again by the next rule that reads it.
// v0 holds the limit and v1 the target from the first test; t8 is 1 in y-mode 2.
enum Rule : int {
    kWay,            // slt at, (c, t); beq at, zero, closing; nop
    kStep,           // beq t8, zero, +2; addiu v0, v0, +-2; (y-mode 2: addiu v0, v0, +-6); sh v0
    kStepLocked,
    kSpeedSign,      // blez/bgez d, on; nop
    kSpeedLockTest,  // bne t8, zero, on; nop (x limits, and every closing limit)
    kAddSpeed,       // lh v0; nop; addu v0, v0, d; sh v0
    kPastTarget,     // lh v0; nop; slt at, (c, t); beq/bne at, zero, on; nop
    kToTargetOn,     // j next; sh v1 (an opening limit's target, passed or snapped to)
    kSnapLockTest,   // bne t8, zero, next; nop (x limits)
    kOffLimitX,      // lh v0; nop; slt at, (x, c); beq at, zero, next; nop
    kOffLimitY,      // slt at, (y, c); beq at, zero, next; nop (the limit still in v0)
    kInside,         // slt at, (pos, c); beq at, zero, step; nop
    kDownToCamera,   // sh pos
    kCloseStep,      // lh v0; nop; beq t8, zero, +2; addiu v0, v0, -+2; (addiu v0, v0, -+6); sh v0
    kCloseStepLocked,
    kToTarget,       // sh v1 (a closing limit, falling through to the next limit)
};
constexpr u64 kRuleCycles[] = {3, 3, 4, 2, 2, 3, 4, 2, 2, 4, 3, 3, 1, 4, 5, 1};
// The frame around the limits: the opening (addiu sp; lbu y-mode; lui, lh dx; lui, lh dy; lh x;
// lh y; xori; sltiu: 10, 5 loads), the four first tests (lh c; lh t; nop; beq; nop: 5, 2
// loads) and the end (addiu sp; jr ra; nop).
constexpr u64 kFrameCycles = (10 - 5) + 4 * (5 - 2) + 3;

struct PathCase {
    const char* name;
    u32 current, target;
    bool x_axis;
    u8 y_mode;
    i32 start, goal, pos, d;
    i32 want;
    std::vector<Rule> rules;
};

// Every way a limit moves, each limit in both directions, both steps, clamped and not, the
// speed added, skipped and ignored, the snap taken and not: the limit it stores by the rules'
// arithmetic, and the frame's cycles as the rules it runs add up.
TEST(Camera, EachWayALimitMovesCostsItsRules)
{
    const PathCase cases[] = {
        {"all at their targets", kLayerXMax, kLayerTargetXMax, true, 0, 77, 77, 0, 5, 77, {}},
        {"x max opening against the camera", kLayerXMax, kLayerTargetXMax, true, 0, 300, 400, 1000, 0, 302,
         {kWay, kStep, kSpeedSign, kPastTarget, kSnapLockTest, kOffLimitX}},
        {"x max opening with the player's speed", kLayerXMax, kLayerTargetXMax, true, 0, 300, 400, 1000, 3, 305,
         {kWay, kStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget, kSnapLockTest, kOffLimitX}},
        {"x max opening off the camera: snapped", kLayerXMax, kLayerTargetXMax, true, 0, 300, 400, 301, 0, 400,
         {kWay, kStep, kSpeedSign, kPastTarget, kSnapLockTest, kOffLimitX, kToTargetOn}},
        {"x max opening past its target", kLayerXMax, kLayerTargetXMax, true, 0, 98, 99, 200, 0, 99,
         {kWay, kStep, kSpeedSign, kPastTarget, kToTargetOn}},
        {"x max opening, y-mode 2: speed ignored, no snap", kLayerXMax, kLayerTargetXMax, true, 2, 300, 400, 100, 4,
         308, {kWay, kStepLocked, kSpeedSign, kSpeedLockTest, kPastTarget, kSnapLockTest}},
        {"x max opening, y-mode 2, past its target", kLayerXMax, kLayerTargetXMax, true, 2, 395, 400, 1000, 0, 400,
         {kWay, kStepLocked, kSpeedSign, kPastTarget, kToTargetOn}},
        {"x max closing onto a camera inside, then its target", kLayerXMax, kLayerTargetXMax, true, 0, 500, 300, 200,
         0, 300, {kWay, kInside, kDownToCamera, kCloseStep, kSpeedSign, kPastTarget, kToTarget}},
        {"x max closing onto the camera with the speed", kLayerXMax, kLayerTargetXMax, true, 0, 500, 300, 450, -4,
         444, {kWay, kInside, kDownToCamera, kCloseStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget}},
        {"x max closing, the camera outside", kLayerXMax, kLayerTargetXMax, true, 0, 500, 300, 600, 0, 498,
         {kWay, kInside, kCloseStep, kSpeedSign, kPastTarget}},
        {"x max closing, y-mode 2: speed ignored", kLayerXMax, kLayerTargetXMax, true, 2, 500, 300, 600, -5, 492,
         {kWay, kInside, kCloseStepLocked, kSpeedSign, kSpeedLockTest, kPastTarget}},
        {"x min opening with the speed, against the camera", kLayerXMin, kLayerTargetXMin, true, 0, 100, 0, 50, -3,
         95, {kWay, kStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget, kSnapLockTest, kOffLimitX}},
        {"x min opening off the camera: snapped", kLayerXMin, kLayerTargetXMin, true, 0, 100, 0, 200, 0, 0,
         {kWay, kStep, kSpeedSign, kPastTarget, kSnapLockTest, kOffLimitX, kToTargetOn}},
        {"x min closing onto the camera with the speed", kLayerXMin, kLayerTargetXMin, true, 0, 0, 100, 50, 4, 56,
         {kWay, kInside, kDownToCamera, kCloseStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget}},
        {"x min closing, y-mode 2, past its target", kLayerXMin, kLayerTargetXMin, true, 2, 95, 100, 0, 0, 100,
         {kWay, kInside, kCloseStepLocked, kSpeedSign, kPastTarget, kToTarget}},
        {"x min opening, y-mode 2, past its target", kLayerXMin, kLayerTargetXMin, true, 2, 5, 0, -100, 0, 0,
         {kWay, kStepLocked, kSpeedSign, kPastTarget, kToTargetOn}},
        {"y max closing onto the camera with the speed, past its target", kLayerYMax, kLayerTargetYMax, false, 0, 500,
         300, 305, -4, 300,
         {kWay, kInside, kDownToCamera, kCloseStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget, kToTarget}},
        {"y max opening, y-mode 2, the speed kept", kLayerYMax, kLayerTargetYMax, false, 2, 100, 200, 1000, 5, 113,
         {kWay, kStepLocked, kSpeedSign, kAddSpeed, kPastTarget, kOffLimitY}},
        {"y max opening off the camera: snapped", kLayerYMax, kLayerTargetYMax, false, 0, 100, 200, 50, 0, 200,
         {kWay, kStep, kSpeedSign, kPastTarget, kOffLimitY, kToTargetOn}},
        {"y max opening past its target", kLayerYMax, kLayerTargetYMax, false, 0, 199, 200, 1000, 0, 200,
         {kWay, kStep, kSpeedSign, kPastTarget, kToTargetOn}},
        {"y max closing, y-mode 2: speed ignored", kLayerYMax, kLayerTargetYMax, false, 2, 500, 100, 600, -5, 492,
         {kWay, kInside, kCloseStepLocked, kSpeedSign, kSpeedLockTest, kPastTarget}},
        {"y min opening with the speed, against the camera", kLayerYMin, kLayerTargetYMin, false, 0, 100, 20, 50, -1,
         97, {kWay, kStep, kSpeedSign, kAddSpeed, kPastTarget, kOffLimitY}},
        {"y min opening, y-mode 2, off the camera: snapped all the same", kLayerYMin, kLayerTargetYMin, false, 2, 100,
         20, 200, 0, 20, {kWay, kStepLocked, kSpeedSign, kPastTarget, kOffLimitY, kToTargetOn}},
        {"y min closing onto the camera with the speed", kLayerYMin, kLayerTargetYMin, false, 0, 0, 100, 50, 4, 56,
         {kWay, kInside, kDownToCamera, kCloseStep, kSpeedSign, kSpeedLockTest, kAddSpeed, kPastTarget}},
        {"y min closing, y-mode 2, speed ignored, past its target", kLayerYMin, kLayerTargetYMin, false, 2, 96, 100,
         0, 3, 100, {kWay, kInside, kCloseStepLocked, kSpeedSign, kSpeedLockTest, kPastTarget, kToTarget}},
    };
    GameMachine g;
    g.time_loads(false);
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        u64 want_cycles = kFrameCycles;
        for (Rule rule : c.rules)
            want_cycles += kRuleCycles[rule];
        // Twice from the same record: the second once the cache holds the path.
        for (int run = 0; run < 2; ++run) {
            g.m.fill(kCam, kLayerRecordBytes, 0);
            put_byte(g, kCam + kLayerYMode, c.y_mode);
            for (u32 other : {kLayerXMax, kLayerXMin, kLayerYMax, kLayerYMin, kLayerTargetXMax, kLayerTargetXMin,
                              kLayerTargetYMax, kLayerTargetYMin})
                set(g, other, 77);
            set(g, c.current, c.start);
            set(g, c.target, c.goal);
            set(g, c.x_axis ? kLayerX : kLayerY, c.pos);
            set(g, c.x_axis ? kLayerY : kLayerX, -999);
            g.put_half(kPlayerFrameDx, static_cast<u16>(c.x_axis ? c.d : 50));
            g.put_half(kPlayerFrameDy, static_cast<u16>(c.x_axis ? 50 : c.d));
            ASSERT_EQ(g.call(kCameraFollow, {kCam}), End::Returned);
        }
        EXPECT_EQ(field(g, c.current), c.want);
        EXPECT_EQ(field(g, c.target), c.goal) << "the target is only read";
        EXPECT_EQ(g.cycles(), want_cycles);
        EXPECT_EQ(g.r[29], kStack) << "its frame given back";
    }
}

TEST(Camera, ShakeCountsDownAndJittersOnOddFrames)
{
    struct Case {
        i32 h, v;
        u32 counter;
        i32 want_h, want_v, want_x, want_y;
    } cases[] = {
        {1, 0, 4, 0, 0, 100, 200},           // count 1 on an even frame: used up, no move
        {3, 5, 7, 2, 4, 102, 202},           // odd frame: both move
        {0, 2, 9, 0, 1, 100, 202},           // only the vertical one runs
        {-32768, 0, 1, 32767, 0, 102, 200},  // a negative count keeps going, wrapping
        {-1, -1, 2, -2, -2, 100, 200},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.m.fill(kCam, kLayerRecordBytes, 0);
        set(g, kLayerX, 100);
        set(g, kLayerY, 200);
        set(g, kLayerShakeH, c.h);
        set(g, kLayerShakeV, c.v);
        g.put_word(kPlayFrameCounter, c.counter);
        ASSERT_EQ(g.call(kCameraShake, {kCam}), End::Returned);
        EXPECT_EQ(field(g, kLayerShakeH), static_cast<i16>(c.want_h)) << "h " << c.h << " v " << c.v;
        EXPECT_EQ(field(g, kLayerShakeV), static_cast<i16>(c.want_v)) << "h " << c.h << " v " << c.v;
        EXPECT_EQ(field(g, kLayerX), c.want_x) << "h " << c.h << " v " << c.v;
        EXPECT_EQ(field(g, kLayerY), c.want_y) << "h " << c.h << " v " << c.v;
    }
}

TEST(Camera, TheUpdateRunsItsModesThroughTheTables)
{
    GameMachine g;
    // The tables point at doubles; the update's order and return addresses show in their calls.
    const u32 x_handler = 0x80150000, y_handler = 0x80150010;
    g.put_word(kCameraXModeTable + 4, x_handler);
    g.put_word(kCameraYModeTable + 12, y_handler);
    for (u32 callee : {x_handler, y_handler, kCameraFollow, kCameraShake})
        g.record_calls(callee);
    g.m.fill(kCam, kLayerRecordBytes, 0);
    put_byte(g, kCam + kLayerMode, 1);
    put_byte(g, kCam + kLayerYMode, 3);
    set(g, kLayerX, 1234);
    set(g, kLayerY, -55);
    g.r[16] = 0xCAFE0016;  // s0, the caller's
    ASSERT_EQ(g.call(kCameraUpdate, {kCam}), End::Returned);
    const std::vector<std::pair<u32, u32>> calls = {
        {x_handler, 0x80101EA4}, {kCameraFollow, 0x80101EAC}, {y_handler, 0x80101ED0}, {kCameraShake, 0x80101ED8}};
    for (auto [callee, ra] : calls) {
        ASSERT_EQ(g.calls_of(callee).size(), 1u) << std::hex << callee;
        EXPECT_EQ(g.calls_of(callee)[0].a[0], kCam);
        EXPECT_EQ(g.calls_of(callee)[0].ra, ra) << std::hex << callee;
    }
    EXPECT_EQ(field(g, kLayerPrevX), 1234);
    EXPECT_EQ(field(g, kLayerPrevY), -55);
    EXPECT_EQ(g.r[16], 0xCAFE0016u) << "s0 given back";
}

TEST(Camera, TheDriverRecordsTheFrameDeltaAndRunsTheThreeLayers)
{
    GameMachine g;
    for (u32 callee : {kCameraUpdate, kLayer1ScrollStep, kLayer2ScrollStep})
        g.record_calls(callee);
    struct Case {
        u16 x, saved_x, y, saved_y;
        i16 dx, dy;
    } cases[] = {{300, 297, 100, 104, 3, -4}, {5, 65535, 0, 0, 6, 0}, {0x8000, 0x7FFF, 10, 0x800A, 1, -0x8000}};
    for (const Case& c : cases) {
        g.forget_calls();
        g.put_half(kPlayerRecord + kObjXPixel, c.x);
        g.put_half(kPlayerRecord + kObjPrevX, c.saved_x);
        g.put_half(kPlayerRecord + kObjYPixel, c.y);
        g.put_half(kPlayerRecord + kObjPrevY, c.saved_y);
        ASSERT_EQ(g.call(kScrollOffsetUpdate), End::Returned);
        EXPECT_EQ(static_cast<i16>(g.half(kPlayerFrameDx)), c.dx);
        EXPECT_EQ(static_cast<i16>(g.half(kPlayerFrameDy)), c.dy);
        const std::vector<std::tuple<u32, u32, u32>> calls = {{kCameraUpdate, kLayerRecord0, 0x80101E34},
                                                              {kLayer1ScrollStep, kLayerRecord1, 0x80101E44},
                                                              {kLayer2ScrollStep, kLayerRecord2, 0x80101E54}};
        for (auto [callee, a0, ra] : calls) {
            ASSERT_EQ(g.calls_of(callee).size(), 1u);
            EXPECT_EQ(g.calls_of(callee)[0].a[0], a0);
            EXPECT_EQ(g.calls_of(callee)[0].ra, ra);
        }
    }
}

TEST(Camera, ResumePointsOfTheWholeFrameGiveTheSameRecords)
{
    GameMachine g;
    g.put_word(kCameraXModeTable, kCameraTrackPlayer);
    g.put_word(kCameraYModeTable, kCameraClamp);
    g.put_word(kLayer1ModeTable + 4 * 0, 0x80102560);
    g.put_word(kLayer2ModeTable + 4 * 3, 0x80102AD4);
    struct Case {
        i32 px, py;
    } cases[] = {{700, 300}, {40, 900}};
    auto run = [&](size_t i) {
        g.m.fill(kLayerRecord0, 3 * kLayerRecordBytes, 0);
        set(g, kLayerXMax, 400);
        set(g, kLayerTargetXMax, 400);
        set(g, kLayerYMax, 600);
        set(g, kLayerTargetYMax, 600);
        set(g, kLayerDeadTop, 40);
        set(g, kLayerDeadBottom, 160);
        set(g, kLayerShakeV, 3);
        put_byte(g, kLayerRecord2 + kLayerMode, 3);
        g.put_half(kLayerRecord2 + kLayerDrift, 5);
        g.put_half(kLayerRecord1 + kLayerBaseX, 9);
        put_player(g, cases[i].px, cases[i].py);
        g.put_word(kPlayFrameCounter, 1);
        EXPECT_EQ(g.call(kScrollOffsetUpdate), End::Returned);
        return g.bytes(kLayerRecord0, 3 * kLayerRecordBytes) + g.bytes(kPlayerFrameDx, 8);
    };
    const std::vector<u32> starts = {0x80101E34, 0x80101E44, 0x80101E54, 0x80101EA4, 0x80101EAC,
                                     0x80101ED0, 0x80101ED8, 0x80102550, 0x801029E8};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
    // The first case by the tests' arithmetic: x held at 400, y down to 300 - 160, the shake's
    // 2 pixels on the odd frame.
    run(0);
    EXPECT_EQ(field(g, kLayerX), 400);
    EXPECT_EQ(field(g, kLayerY), 142);
    EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord1 + kLayerX)), 9 + 200);
    EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord1 + kLayerY)), 71);
    EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord2 + kLayerX)), 5);
}

} // namespace
