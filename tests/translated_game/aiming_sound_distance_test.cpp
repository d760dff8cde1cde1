// The arc aim (the search's trials and result against the test's own working of the search
// from its steps, the calls it makes, the edge cases of ay 0, speed 0 and the mirror), the
// panned sound (the pan of every offset the description names, the effect's low half, the
// callee's v0 left), the distance and the integer square root (the description's numbers,
// wrapped coordinates and sums), with interrupts taken at their resume points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kLaunched = 0x8015B174 + 96 * 10, kTarget = 0x8015B174 + 96 * 11;

// ---- The panned sound ----

TEST(AimingSoundDistance, ThePanFollowsTheOffsetFromThePlayer)
{
    constexpr u16 kPlayerX = 0x1000;
    struct Case {
        i32 offset;  // the object's x less the player's
        u32 pan;
    } cases[] = {
        {0, 16},   {8, 17},   {7, 16},    {-128, 0},  {-127, 0},  {-129, 0},  {-32896, 0},
        {120, 31}, {128, 31}, {1920, 0},  {2000, 10}, {32640, 0}, {65407, 0}, {-8, 15},
        {119, 30}, {896, 31}, {1151, 31}, {1024, 31}, {1919, 31},
    };
    GameMachine g;
    g.put_half(kPlayerRecord + kObjXPixel, kPlayerX);
    g.record_calls(kSfxVoiceAlloc, 0, 0x77);
    for (const Case& c : cases) {
        g.forget_calls();
        g.put_half(kLaunched + kObjXPixel, static_cast<u16>(kPlayerX + c.offset));
        ASSERT_EQ(g.call(kSfxPlayPanned, {kLaunched, 0x10005}), End::Returned) << c.offset;
        const auto& calls = g.calls_of(kSfxVoiceAlloc);
        ASSERT_EQ(calls.size(), 1u) << c.offset;
        EXPECT_EQ(calls[0].a[0], 5u) << c.offset << ": the effect's low half";
        EXPECT_EQ(calls[0].a[1], c.pan) << c.offset;
        EXPECT_EQ(calls[0].ra, 0x801054A4u);
        EXPECT_EQ(g.r[kV0], 0x77u) << "sfx_voice_alloc's v0";
    }
}

TEST(AimingSoundDistance, ThePannedSoundResumedAtEachBlockStart)
{
    const i32 offsets[] = {0, -200, 128, 2000, 7};
    GameMachine g;
    g.put_half(kPlayerRecord + kObjXPixel, 0x1000);
    g.record_calls(kSfxVoiceAlloc, 0, 0x77);
    const auto run = [&](size_t i) {
        g.forget_calls();
        g.put_half(kLaunched + kObjXPixel, static_cast<u16>(0x1000 + offsets[i]));
        const End end = g.call(kSfxPlayPanned, {kLaunched, 3});
        const auto& calls = g.calls_of(kSfxVoiceAlloc);
        return std::to_string(static_cast<int>(end)) + " calls " + std::to_string(calls.size()) + " pan " +
               (calls.empty() ? "-" : std::to_string(calls[0].a[1])) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts{0x80105478, 0x80105480, 0x80105490, 0x80105498, 0x8010549C, 0x801054A4};
    EXPECT_EQ(check_resumes(g, starts, std::size(offsets), run), std::vector<u32>{});
}

// ---- Distance and square root ----

TEST(AimingSoundDistance, TheIntegerSquareRootStopsWhereTheIterationDoes)
{
    struct Case {
        u32 n, root;
    } cases[] = {
        {1, 1},   {2, 1},   {3, 2},   {4, 2},          {8, 3},          {15, 4},         {24, 5},
        {35, 5},  {48, 6},  {0, 0},   {0xFFFFFFFF, 0}, {0x80000000, 0}, {2147483647, 46340},
        {9266, 96}, {1000000, 1000},
    };
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kIsqrt, {c.n}), End::Returned) << c.n;
        EXPECT_EQ(g.r[kV0], c.root) << c.n;
    }
}

TEST(AimingSoundDistance, TheSquareRootResumedAtEachBlockStart)
{
    const u32 ns[] = {1, 2, 3, 24, 1000000, 0, 0xFFFFFFF9, 2147483647};
    GameMachine g;
    const auto run = [&](size_t i) {
        const End end = g.call(kIsqrt, {ns[i]});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
    };
    const std::vector<u32> starts{0x8010551C, 0x80105524, 0x80105544, 0x80105548, 0x80105554, 0x80105558,
                                  0x80105564, 0x8010556C, 0x80105570, 0x80105584, 0x8010558C, 0x80105594};
    // The breaks around the division and the test of 0x80000000 / -1 are never met: no
    // estimate is 0 or -1.
    EXPECT_EQ(check_resumes(g, starts, std::size(ns), run), (std::vector<u32>{0x80105554, 0x80105564, 0x8010556C}));
}

// The checks around the division, which no n reaches from the entry (every estimate stays at
// 1 or more), entered at their own block starts with the registers they would have: a0 = n,
// v1 = the estimate g, t1 = the count k = 40 and LO the quotient as the console's divider
// leaves it (by 0: -1 for n >= 0, else 1; 0x80000000 by -1: 0x80000000). Each check only
// goes on (the breaks are the compiler's and stop nothing here), so from there the root runs
// its steps on: e = (q + g) >> 1, e = g ends it, else k - 1 and g = e, on while k >= 0.
TEST(AimingSoundDistance, TheDivisionsChecksGoOnIntoTheIteration)
{
    const auto quotient = [](i32 n, i32 d) -> i32 {
        if (d == 0)
            return n >= 0 ? -1 : 1;
        if (n == INT32_MIN && d == -1)
            return INT32_MIN;
        return n / d;
    };
    const auto root_from = [&](i32 n, i32 g, i32 k) {
        i32 q = quotient(n, g);
        for (;;) {
            const i32 e = static_cast<i32>(static_cast<u32>(q) + static_cast<u32>(g)) >> 1;
            if (e == g || --k < 0)
                return static_cast<u32>(e);
            g = e;
            q = quotient(n, g);
        }
    };
    struct Case {
        const char* what;
        u32 at;
        i32 n, g;
    } const cases[] = {
        {"by 0, n 100", 0x80105554, 100, 0},
        {"by 0, n 1", 0x80105554, 1, 0},
        {"by 0, n -7", 0x80105554, -7, 0},
        {"by -1, n 100", 0x80105564, 100, -1},
        {"by -1, n -50", 0x80105564, -50, -1},
        {"0x80000000 by -1", 0x8010556C, INT32_MIN, -1},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.r[4] = static_cast<u32>(c.n);
        g.r[3] = static_cast<u32>(c.g);
        g.r[9] = 40;
        g.ctx->lo = static_cast<u32>(quotient(c.n, c.g));
        ASSERT_EQ(g.call(c.at, {static_cast<u32>(c.n)}), End::Returned);
        EXPECT_EQ(g.r[kV0], root_from(c.n, c.g, 40));
        EXPECT_EQ(g.r[29], kStack);
    }
    EXPECT_EQ(root_from(100, 0, 40), static_cast<u32>(-10)) << "100 from 0: the estimates -1, -51, ... settle on -10";
}

TEST(AimingSoundDistance, TheSquareRootOfNothingCostsItsTwoBlocks)
{
    constexpr Block kEntry{0x80105514, 0x8010551C}, kZero{0x80105594, 0x8010559C};
    GameMachine g;
    g.time_loads(false);
    for (u32 n : {0u, 0x80000000u}) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kIsqrt, {n}), End::Returned);
        EXPECT_EQ(g.cycles(), instructions_of({kEntry, kZero})) << n;
    }
}

// The root's passes in guest cycles (loads untimed; isqrt loads nothing). A pass that goes on
// runs the division (0x80105548 to 0x80105554), the -1 test (0x80105558 to 0x80105564), the
// new estimate and its test (0x80105570 to 0x80105584) and the count (0x80105584 to
// 0x8010558C): 13 instructions, and the quotient's read waits for the divide. The machine counts
// a multiply's or divide's time from its clock at the start of the block that issues it (a
// block's own charges reach the clock at its end): the quotient, ready 37 cycles on, is read
// after the 6 cycles of the division's and the -1 test's blocks, 31 cycles more. The pass
// that settles leaves after the estimate's test, 2 instructions short. The entry without the
// thirds (n below 3) is 0x80105514 to 0x80105524 and 0x80105544 to 0x80105548; the return
// 0x8010558C to 0x80105594.
struct RootRun {
    u32 passes;
    bool settled; // ended on e = g, not on the count
};

RootRun root_run(u32 n)
{
    i32 g = static_cast<i32>(n) < 3 ? static_cast<i32>(n) : static_cast<i32>(n) / 3;
    RootRun run{0, false};
    for (i32 k = 40;;) {
        ++run.passes;
        const i32 e = (static_cast<i32>(n) / g + g) >> 1;
        if (e == g) {
            run.settled = true;
            return run;
        }
        g = e;
        if (--k < 0)
            return run;
    }
}

TEST(AimingSoundDistance, TheSquareRootsPassesCostTheirBlocks)
{
    const u64 pass =
        instructions_of({{0x80105548, 0x80105554}, {0x80105558, 0x80105564}, {0x80105570, 0x8010558C}}) + (37 - 6);
    const u64 short_entry = instructions_of({{0x80105514, 0x80105524}, {0x80105544, 0x80105548}});
    const u64 ret = instructions_of({{0x8010558C, 0x80105594}});
    GameMachine g;
    g.time_loads(false);
    const auto cost = [&](u32 n) {
        for (int warm = 0; warm < 2; ++warm)
            EXPECT_EQ(g.call(kIsqrt, {n}), End::Returned) << n;
        return g.cycles();
    };
    // n = 1 settles on its first pass, n = 2 on its second.
    for (u32 n : {1u, 2u}) {
        const RootRun run = root_run(n);
        EXPECT_EQ(run.passes, n);
        EXPECT_EQ(cost(n), short_entry + run.passes * pass - (run.settled ? 2 : 0) + ret) << n;
    }
    // From n = 3 on the thirds are taken by a multiply whose cost is that of n's size: two n
    // of one size (below 2^11) differ by their passes alone. 3 and 24 alternate for all 41
    // passes; 4 settles on its second pass, 50 on its third.
    EXPECT_EQ(root_run(3).passes, 41u);
    EXPECT_EQ(root_run(24).passes, 41u);
    EXPECT_FALSE(root_run(3).settled);
    EXPECT_EQ(root_run(4).passes, 2u);
    EXPECT_EQ(root_run(50).passes, 3u);
    for (u32 n : {3u, 24u, 50u}) {
        const RootRun a = root_run(n), b = root_run(4);
        const i64 want = (static_cast<i64>(a.passes) - b.passes) * static_cast<i64>(pass) - (a.settled ? 2 : 0) + 2;
        EXPECT_EQ(static_cast<i64>(cost(n)) - static_cast<i64>(cost(4)), want) << n;
    }
}

TEST(AimingSoundDistance, TheDistanceOfTwoPoints)
{
    struct Case {
        u32 x1, y1, x2, y2;
        u32 distance;
    } cases[] = {
        {0, 0, 3, 4, 5},
        {0, 0, static_cast<u32>(-3), 4, 5},                    // every quadrant
        {0, 0, 3, static_cast<u32>(-4), 5},
        {0, 0, static_cast<u32>(-3), static_cast<u32>(-4), 5},
        {0, 0, 0, 7, 7},                                       // the axes
        {0, 0, static_cast<u32>(-7), 0, 7},
        {0, 0, 0, static_cast<u32>(-7), 7},
        {12, 0, 0, 0, 12},
        {0, 0, 5, 5, 7},                                       // isqrt(50)
        {7, 7, 7, 7, 0},
        {10, 20, 13, 24, 5},
        {100, 0, 0, 0, 100},
        {1, 1, 2, 2, 1},
        {46341, 0, 0, 0, 19195},                                                  // read as -19195
        {static_cast<u32>(-23000), 0, 23341, 0, 0},                               // the square is 2^31 or more
        {static_cast<u32>(-20000), static_cast<u32>(-20000), 26341, 26341, 96},   // the sum wraps to 9266
        {0x10003, 0xFFFF0004, 0, 0, 5},                                           // the low halves only
    };
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kPointDistance, {c.x1, c.y1, c.x2, c.y2}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.distance) << static_cast<i32>(c.x1) << "," << static_cast<i32>(c.y1) << " "
                                        << static_cast<i32>(c.x2) << "," << static_cast<i32>(c.y2);
    }
}

TEST(AimingSoundDistance, TheDistanceCallsTheRootWithTheWrappedSum)
{
    GameMachine g;
    g.record_calls(kIsqrt, 0, 0x12345);
    ASSERT_EQ(g.call(kPointDistance, {static_cast<u32>(-20000), static_cast<u32>(-20000), 26341, 26341}),
              End::Returned);
    const auto& calls = g.calls_of(kIsqrt);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a[0], 9266u);
    EXPECT_EQ(calls[0].ra, 0x801054FCu);
    EXPECT_EQ(g.r[kV0], 0x2345u) << "the root's low half, sign-extended";
    g.forget_calls();
    g.record_calls(kIsqrt, 0, 0x8001);
    ASSERT_EQ(g.call(kPointDistance, {0, 0, 1, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFF8001u);
}

TEST(AimingSoundDistance, TheDistanceResumedAtItsCallsReturn)
{
    const u32 points[][4] = {{0, 0, 3, 4}, {1, 1, 2, 2}, {46341, 0, 0, 0}};
    GameMachine g;
    const auto run = [&](size_t i) {
        const End end = g.call(kPointDistance, {points[i][0], points[i][1], points[i][2], points[i][3]});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " sp " +
               std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x801054FC}, std::size(points), run), std::vector<u32>{});
}

// ---- The arc aim ----

// The test's sine table: entry i = round(4096 sin(i x 90 / 64 degrees)).
u16 sine_entry(u32 i)
{
    return static_cast<u16>(std::lround(4096.0 * std::sin(i * 3.14159265358979323846 / 128.0)));
}

void put_aim_tables(GameMachine& g, const u8 (&steps)[5])
{
    for (u32 i = 0; i <= 64; ++i)
        g.put_half(kQuarterSineTable + 2 * i, sine_entry(i));
    for (u32 i = 0; i < 5; ++i)
        put_byte(g, kArcAimSteps + i, steps[i]);
    put_byte(g, kArcAimStepsEnd, 0xEE);  // past the steps: never read
}

// The velocity of a direction as obj_set_velocity_dir makes it, over the test's table.
std::pair<i32, i32> velocity_of(u32 speed, u32 d)
{
    const auto component = [&](u32 dir) {
        const u32 i = d & 63;
        const u32 entry = sine_entry((dir & 0x40) != 0 ? 64 - i : i);
        const u32 m = (entry * (speed & 0xFFFF)) >> 7;
        return static_cast<i32>((dir & 0x80) != 0 ? 0u - m : m);
    };
    return {component(d), component(d + 64)};
}

// The search worked from its steps: the directions of its calls (trials and the final one),
// and the result.
struct Aim {
    std::vector<u32> calls;
    u32 result;
};

Aim aim_of(i16 xO, u16 yO, i16 xT, u16 yT, u32 a2, i32 ay, const u8 (&steps)[5])
{
    const auto s16 = [](i32 v) { return static_cast<i32>(static_cast<i16>(v & 0xFFFF)); };
    const auto mul = [](i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); };
    const u32 speed = (a2 >> 8) & 0xFFFF;
    Aim aim;
    const i32 dxa = xT < xO ? xO - xT : xT - xO;
    const i32 dy = static_cast<i32>(yO) - static_cast<i32>(yT);
    i32 d = 0;
    if (ay != 0) {
        d = 32;
        const i32 sdx = s16(dxa), sdy = s16(dy);
        for (int step = 0; step < 5; ++step) {
            aim.calls.push_back(static_cast<u32>(d) & 0xFF);
            const auto [vx, vy] = velocity_of(speed, static_cast<u32>(d) & 0xFF);
            const i32 t = vy / ay;
            const i32 rx = (mul(t, vx) + 0x8000) >> 16;
            const i32 ry = (mul(t, vy) - mul(mul(t, t + 1) >> 1, ay) + 0x8000) >> 16;
            if (vx == 0)
                break;
            const i32 b = steps[step];
            if (sdx < rx - 8) {
                d -= b;
            } else if (ry + 12 < sdy) {
                d -= b;
            } else {
                const i32 r = static_cast<i32>(static_cast<u32>(sdx - rx) << 16) / vx;
                const i32 fall = (mul(mul(r, r + 1) >> 1, ay) + 0x8000) >> 16;
                const i32 h = s16(ry - fall);
                if (h == sdy)
                    break;
                d += h > sdy ? -b : b;
            }
        }
    }
    if (xT < xO)
        d = -d;
    aim.calls.push_back(static_cast<u32>(d) & 0xFF);
    aim.result = static_cast<u32>(d) & 0xFF;
    return aim;
}

struct AimCase {
    i16 xO;
    u16 yO;
    i16 xT;
    u16 yT;
    u32 a2, ay;
};

const AimCase kAims[] = {
    {100, 200, 150, 200, 0x200000, 0x2000},   {100, 200, 200, 180, 0x200000, 0x2000},
    {100, 200, 130, 240, 0x200000, 0x2000},   {100, 200, 300, 200, 0x200000, 0x2000},
    {100, 200, 40, 190, 0x200000, 0x2000},    {100, 200, 100, 170, 0x200000, 0x2000},
    {100, 200, 105, 100, 0x180000, 0x4000},   {0, 0, 20000, 10, 0x300000, 0x1000},  // sdx wraps negative
    {100, 200, 160, 200, 0x200000, 0xFFFFFFFF},                                      // ay -1
    {100, 200, 150, 200, 0x200000, 0},                                               // no pull
    {100, 200, 150, 200, 0xFF0000FF, 0x2000},                                        // speed 0
    {100, 200, 50, 200, 0xFF0000FF, 0x2000},
};

constexpr u8 kSteps[5] = {16, 8, 4, 2, 1};

void put_aim(GameMachine& g, const AimCase& c)
{
    g.put_half(kLaunched + kObjXPixel, static_cast<u16>(c.xO));
    g.put_half(kLaunched + kObjYPixel, c.yO);
    g.put_half(kTarget + kObjXPixel, static_cast<u16>(c.xT));
    g.put_half(kTarget + kObjYPixel, c.yT);
    g.put_word(kLaunched + kObjAx, 0x11111111);
    g.put_word(kLaunched + kObjAy, 0x22222222);
}

TEST(AimingSoundDistance, TheArcAimFindsTheDirectionItsStepsGive)
{
    for (const AimCase& c : kAims) {
        GameMachine g;
        put_aim_tables(g, kSteps);
        put_aim(g, c);
        const std::string target = std::to_string(c.xT) + "," + std::to_string(c.yT);
        ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, c.a2, c.ay}), End::Returned) << target;
        const Aim expected = aim_of(c.xO, c.yO, c.xT, c.yT, c.a2, static_cast<i32>(c.ay), kSteps);
        EXPECT_EQ(g.r[kV0], expected.result) << target;
        const auto [vx, vy] = velocity_of((c.a2 >> 8) & 0xFFFF, expected.result);
        EXPECT_EQ(static_cast<i32>(g.word(kLaunched + kObjVx)), vx) << target;
        EXPECT_EQ(static_cast<i32>(g.word(kLaunched + kObjVy)), vy) << target;
        EXPECT_EQ(g.word(kLaunched + kObjAx), 0u) << target;
        EXPECT_EQ(g.word(kLaunched + kObjAy), c.ay) << target;
        EXPECT_EQ(g.word(kStack - 72 + 68), kSentinel) << target << ": ra in the frame";
    }
}

TEST(AimingSoundDistance, TheArcAimsCalls)
{
    for (const AimCase& c : kAims) {
        GameMachine g;
        put_aim_tables(g, kSteps);
        put_aim(g, c);
        // A double that does what obj_set_velocity_dir does, over the test's table.
        g.record_calls(kObjSetVelocityDir, 0, 0, [&](CPUState* ctx) {
            const auto [vx, vy] = velocity_of(ctx->gpr[5], ctx->gpr[6]);
            g.put_word(ctx->gpr[4] + kObjVx, static_cast<u32>(vx));
            g.put_word(ctx->gpr[4] + kObjVy, static_cast<u32>(vy));
        });
        const std::string target = std::to_string(c.xT) + "," + std::to_string(c.yT);
        ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, c.a2, c.ay}), End::Returned) << target;
        const Aim expected = aim_of(c.xO, c.yO, c.xT, c.yT, c.a2, static_cast<i32>(c.ay), kSteps);
        const auto& calls = g.calls_of(kObjSetVelocityDir);
        ASSERT_EQ(calls.size(), expected.calls.size()) << target;
        EXPECT_GE(calls.size(), c.ay == 0 ? 1u : 2u) << target;
        EXPECT_LE(calls.size(), 6u) << target;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].a[0], kLaunched) << target << " call " << i;
            EXPECT_EQ(calls[i].a[1], (c.a2 >> 8) & 0xFFFF) << target << " call " << i;
            EXPECT_EQ(calls[i].a[2], expected.calls[i]) << target << " call " << i;
            EXPECT_EQ(calls[i].ra, i + 1 == calls.size() ? 0x80105414u : 0x80105288u) << target << " call " << i;
        }
    }
}

// The description's own cases: no pull gives direction 0 with one call; speed 0 ends the
// search at once on 32 (224 on the left); a target on the left mirrors the result.
TEST(AimingSoundDistance, TheArcAimsEdges)
{
    GameMachine g;
    put_aim_tables(g, kSteps);
    struct Case {
        AimCase aim;
        u32 result;
    } cases[] = {
        {{100, 200, 150, 200, 0x200000, 0}, 0},       {{100, 200, 20, 90, 0x200000, 0}, 0},
        {{100, 200, 150, 200, 0xFF0000FF, 0x2000}, 32}, {{100, 200, 100, 300, 0xFF0000FF, 0x2000}, 32},
        {{100, 200, 99, 200, 0xFF0000FF, 0x2000}, 224},
    };
    for (const Case& c : cases) {
        put_aim(g, c.aim);
        ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, c.aim.a2, c.aim.ay}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result) << c.aim.xT << "," << c.aim.yT;
    }
    // The mirror: the same distance on the left gives 256 - d.
    for (i16 dx : {40, 80, 150}) {
        put_aim(g, {100, 200, static_cast<i16>(100 + dx), 190, 0x200000, 0x2000});
        ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, 0x200000, 0x2000}), End::Returned);
        const u32 right = g.r[kV0];
        put_aim(g, {100, 200, static_cast<i16>(100 - dx), 190, 0x200000, 0x2000});
        ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, 0x200000, 0x2000}), End::Returned);
        EXPECT_EQ(g.r[kV0], (256 - right) & 0xFF) << dx;
    }
}

TEST(AimingSoundDistance, TheArcAimResumedAtEachBlockStart)
{
    GameMachine g;
    put_aim_tables(g, kSteps);
    const auto run = [&](size_t i) {
        put_aim(g, kAims[i]);
        const End end = g.call(kObjArcAim, {kLaunched, kTarget, kAims[i].a2, kAims[i].ay});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " vx " +
               std::to_string(g.word(kLaunched + kObjVx)) + " vy " + std::to_string(g.word(kLaunched + kObjVy)) +
               " sp " + std::to_string(g.r[29]) + " s0 " + std::to_string(g.r[16]);
    };
    const std::vector<u32> starts{0x80105228, 0x80105234, 0x80105238, 0x80105258, 0x80105274, 0x80105288,
                                  0x801052A0, 0x801052A4, 0x801052B0, 0x801052B8, 0x801052BC, 0x8010530C,
                                  0x8010531C, 0x8010532C, 0x80105340, 0x80105344, 0x80105350, 0x80105358,
                                  0x8010535C, 0x8010539C, 0x801053A8, 0x801053B4, 0x801053C0, 0x801053D8,
                                  0x801053E0, 0x801053E4, 0x801053FC, 0x80105400, 0x80105414};
    // Never met: the breaks for a zero divisor and for 0x80000000 / -1, and the second
    // division's -1 test (no trial's vx is -1 here).
    EXPECT_EQ(check_resumes(g, starts, std::size(kAims), run),
              (std::vector<u32>{0x801052A0, 0x801052B8, 0x80105340, 0x80105350, 0x80105358}));
}

// The search's trials in guest cycles, with obj_set_velocity_dir stood in (at no cost, doing
// what it does over the test's table) and loads untimed. A multiply's time counts from the start
// of the block that issues it (as the root's divide's): a product read in its own block waits
// the whole time, 7, 10 or 14 cycles by the size of the first operand (of its magnitude: below
// 2^11, below 2^20, larger). The quotient of t is read after the divide's block (4 cycles, its
// loads free) and the -1 test (3): 37 less 7; that of r after its block (5) and the test (3):
// 37 less 8. The blocks of a trial: the call (0x80105274 to
// 0x80105288), the velocity read and the divide (0x80105288 to 0x801052A0, 2 loads), the -1
// test (0x801052A4 to 0x801052B0), t, rx and ry (0x801052BC to 0x8010530C, four products);
// then the two lowering tests (4 instructions each), the prediction (0x8010532C to 0x80105340,
// 0x80105344 to 0x80105350, 0x8010535C to 0x8010539C: a divide and two products) and its
// compare (3), a step (3, its byte loaded), the pointer's advance (6) and the branch back (2).
u64 product_wait(u32 rs)
{
    const u32 size = (rs ^ static_cast<u32>(static_cast<i32>(rs) >> 31)) | 0x400;
    return size < 0x800 ? 7 : size < 0x100000 ? 10 : 14;
}

u64 aim_cycles(const AimCase& c, const u8 (&steps)[5])
{
    const auto s16 = [](i32 v) { return static_cast<i32>(static_cast<i16>(v & 0xFFFF)); };
    const auto mul = [](i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); };
    const bool left = c.xT < c.xO;
    u64 n = instructions_of({{0x801051D8, 0x80105228}}) - 2 + (left ? 3 : 1) +
            instructions_of({{0x80105238, 0x80105258}}) - 2;
    const i32 ay = static_cast<i32>(c.ay);
    if (ay == 0) {
        n += 1; // d = 0
    } else {
        n += 7;
        const u32 speed = (c.a2 >> 8) & 0xFFFF;
        const i32 dxa = left ? c.xO - c.xT : c.xT - c.xO;
        const i32 sdx = s16(dxa), sdy = s16(static_cast<i32>(c.yO) - static_cast<i32>(c.yT));
        i32 d = 32;
        for (int step = 0; step < 5; ++step) {
            const auto [vx, vy] = velocity_of(speed, static_cast<u32>(d) & 0xFF);
            const i32 t = vy / ay;
            const i32 half = mul(t, t + 1) >> 1;
            n += 5 + (6 - 2) + 3 + 20 + (37 - 7) + 3 * product_wait(static_cast<u32>(t)) +
                 product_wait(static_cast<u32>(half));
            if (vx == 0)
                break;
            const i32 rx = (mul(t, vx) + 0x8000) >> 16;
            const i32 ry = (mul(t, vy) - mul(half, ay) + 0x8000) >> 16;
            const i32 b = steps[step];
            n += 4;
            if (sdx < rx - 8) {
                d -= b;
                n += 3 - 1;
            } else if (n += 4, ry + 12 < sdy) {
                d -= b;
                n += 3 - 1;
            } else {
                const i32 r = static_cast<i32>(static_cast<u32>(sdx - rx) << 16) / vx;
                const i32 rhalf = mul(r, r + 1) >> 1;
                n += 5 + 3 + 16 + (37 - 8) + product_wait(static_cast<u32>(r)) + product_wait(static_cast<u32>(rhalf));
                const i32 h = s16(ry - ((mul(rhalf, ay) + 0x8000) >> 16));
                if (h == sdy)
                    break;
                n += 3 + 3 - 1;
                d += h > sdy ? -b : b;
            }
            n += 6;
            if (step == 4)
                break;
            n += 2;
        }
    }
    return n + instructions_of({{0x801053E4, 0x801053FC}}) - 2 + (left ? 1 : 0) + 5 +
           instructions_of({{0x80105414, 0x8010544C}}) - 10;
}

TEST(AimingSoundDistance, TheArcAimsTrialsCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    put_aim_tables(g, kSteps);
    g.record_calls(kObjSetVelocityDir, 0, 0, [&](CPUState* ctx) {
        const auto [vx, vy] = velocity_of(ctx->gpr[5], ctx->gpr[6]);
        g.put_word(ctx->gpr[4] + kObjVx, static_cast<u32>(vx));
        g.put_word(ctx->gpr[4] + kObjVy, static_cast<u32>(vy));
    });
    u32 multi_trial = 0;
    for (const AimCase& c : kAims) {
        const std::string target = std::to_string(c.xT) + "," + std::to_string(c.yT) + " ay " + std::to_string(c.ay);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_aim(g, c);
            ASSERT_EQ(g.call(kObjArcAim, {kLaunched, kTarget, c.a2, c.ay}), End::Returned) << target;
        }
        const Aim expected = aim_of(c.xO, c.yO, c.xT, c.yT, c.a2, static_cast<i32>(c.ay), kSteps);
        ASSERT_EQ(g.calls_of(kObjSetVelocityDir).size(), expected.calls.size()) << target;
        multi_trial += expected.calls.size() > 2 ? 1 : 0;
        EXPECT_EQ(g.cycles(), aim_cycles(c, kSteps)) << target << " calls " << expected.calls.size();
    }
    EXPECT_GE(multi_trial, 5u) << "runs that take the search's loop more than once";
}

// The words that break for a zero divisor or for 0x80000000 / -1 are never met (ay and vx are
// tested before their divisions; no trial's divisor is -1 with such a dividend): entered there
// with the registers of the first trial's division, the quotient in LO, they do nothing and the
// search goes on from there to the result of the whole routine, less the first trial's call.
TEST(AimingSoundDistance, TheDivisionsBreakWordsEnteredDoNothing)
{
    constexpr u32 kS0 = 16, kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13, kT6 = 14, kT7 = 15, kFp = 30, kSp = 29;
    const auto s16 = [](i32 v) { return static_cast<i32>(static_cast<i16>(v & 0xFFFF)); };
    const auto mul = [](i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); };
    GameMachine g;
    put_aim_tables(g, kSteps);
    g.record_calls(kObjSetVelocityDir, 0, 0, [&](CPUState* ctx) {
        const auto [vx, vy] = velocity_of(ctx->gpr[5], ctx->gpr[6]);
        g.put_word(ctx->gpr[4] + kObjVx, static_cast<u32>(vx));
        g.put_word(ctx->gpr[4] + kObjVy, static_cast<u32>(vy));
    });
    u32 second_division_cases = 0;
    for (const AimCase& c : kAims) {
        const i32 ay = static_cast<i32>(c.ay);
        const u32 speed = (c.a2 >> 8) & 0xFFFF;
        const auto [vx, vy] = velocity_of(speed, 32);
        if (ay == 0 || vx == 0)
            continue;
        const i32 dxa = c.xT < c.xO ? c.xO - c.xT : c.xT - c.xO;
        const i32 sdx = s16(dxa), sdy = s16(static_cast<i32>(c.yO) - static_cast<i32>(c.yT));
        const i32 t = vy / ay;
        const i32 rx = (mul(t, vx) + 0x8000) >> 16;
        const i32 ry = (mul(t, vy) - mul(mul(t, t + 1) >> 1, ay) + 0x8000) >> 16;
        const bool predicts = !(sdx < rx - 8) && !(ry + 12 < sdy);
        second_division_cases += predicts ? 1 : 0;
        const Aim whole = aim_of(c.xO, c.yO, c.xT, c.yT, c.a2, ay, kSteps);
        const u32 numerator = static_cast<u32>(sdx - rx) << 16;
        struct Entry {
            u32 at;
            bool second;
        } entries[] = {
            {0x801052A0, false}, {0x801052B8, false}, {0x80105340, true}, {0x80105350, true}, {0x80105358, true}};
        for (const Entry& e : entries) {
            if (e.second && !predicts)
                continue;
            const std::string name = std::to_string(c.xT) + "," + std::to_string(c.yT) + " at " + std::to_string(e.at);
            put_aim(g, c);
            g.put_word(kLaunched + kObjAx, 0);
            g.put_word(kLaunched + kObjAy, c.ay);
            g.put_word(kLaunched + kObjVx, static_cast<u32>(vx));
            g.put_word(kLaunched + kObjVy, static_cast<u32>(vy));
            const u32 s[8] = {kLaunched, kTarget,     c.a2, c.ay, static_cast<u32>(sdx), static_cast<u32>(sdy),
                              32,        kArcAimSteps};
            for (u32 i = 0; i < 8; ++i) {
                g.r[kS0 + i] = s[i];
                g.put_word(kStack + 32 + 4 * i, 0x5A000000 + i);
            }
            g.put_word(kStack + 64, 0x5AF0);
            g.put_word(kStack + 68, kSentinel);
            g.r[kT2] = static_cast<u32>(vx);
            g.r[kT3] = static_cast<u32>(vy);
            if (e.second) {
                g.r[kT4] = static_cast<u32>(t);
                g.r[kT5] = static_cast<u32>(rx);
                g.r[kT6] = static_cast<u32>(ry);
                g.r[kT7] = numerator;
                g.ctx->lo = static_cast<u32>(static_cast<i32>(numerator) / vx);
                g.ctx->hi = static_cast<u32>(static_cast<i32>(numerator) % vx);
            } else {
                g.ctx->lo = static_cast<u32>(t);
                g.ctx->hi = static_cast<u32>(vy % ay);
            }
            g.forget_calls();
            ASSERT_EQ(g.call(e.at, {}), End::Returned) << name;
            EXPECT_EQ(g.r[kV0], whole.result) << name;
            const auto& calls = g.calls_of(kObjSetVelocityDir);
            ASSERT_EQ(calls.size() + 1, whole.calls.size()) << name;
            for (size_t i = 0; i < calls.size(); ++i)
                EXPECT_EQ(calls[i].a[2], whole.calls[i + 1]) << name << " call " << i;
            const auto [fvx, fvy] = velocity_of(speed, whole.result);
            EXPECT_EQ(static_cast<i32>(g.word(kLaunched + kObjVx)), fvx) << name;
            EXPECT_EQ(static_cast<i32>(g.word(kLaunched + kObjVy)), fvy) << name;
            for (u32 i = 0; i < 8; ++i)
                EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i) << name << ": s" << i << " restored";
            EXPECT_EQ(g.r[kFp], 0x5AF0u) << name;
            EXPECT_EQ(g.r[kSp], kStack + 72) << name << ": the frame released";
        }
    }
    EXPECT_GE(second_division_cases, 3u);
}

// Called from the mipsel-built driver, interpreted as the game's own code calls them: the
// distance flows on into its tail and its call of the root comes back through the dispatch
// loop to the driver, and the panned sound reaches its callee.
TEST(AimingSoundDistance, CalledByAGuestDriver)
{
    struct Case {
        u32 x1, y1, x2, y2;
        u32 distance;
    } cases[] = {{0, 0, 3, 4, 5}, {static_cast<u32>(-20000), static_cast<u32>(-20000), 26341, 26341, 96}, {9, 9, 9, 9, 0}};
    GameMachine g;
    GameCallProgram driver(g);
    for (const Case& c : cases) {
        const GameCallProgram::Result r = driver.call(kPointDistance, c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(r.end, End::Returned);
        EXPECT_EQ(r.v0, c.distance) << static_cast<i32>(c.x1) << "," << static_cast<i32>(c.y1);
    }
    g.put_half(kPlayerRecord + kObjXPixel, 0x1000);
    g.put_half(kLaunched + kObjXPixel, 0x1008);
    g.record_calls(kSfxVoiceAlloc, 0, 0x55);
    const GameCallProgram::Result r = driver.call(kSfxPlayPanned, kLaunched, 0x20007);
    ASSERT_EQ(r.end, End::Returned);
    EXPECT_EQ(r.v0, 0x55u);
    ASSERT_EQ(g.calls_of(kSfxVoiceAlloc).size(), 1u);
    EXPECT_EQ(g.calls_of(kSfxVoiceAlloc)[0].a[0], 7u);
    EXPECT_EQ(g.calls_of(kSfxVoiceAlloc)[0].a[1], 17u);
}

} // namespace
