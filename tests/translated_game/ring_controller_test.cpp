// The ring controller (effect kind 96) through the behaviours' runner over the effect pool:
// the ring built in the main pool from the test's offset table at the camera-limit anchor (as
// many members as the pool has room for, linked in allocation order, positions wrapping at
// 16 bits), then scripted commands turned into the members' order codes, the command byte's
// answers, the line status and the finish that waits for the last kind-31 object. The
// members' own routine is not run (the main pool is not among the runner's pools): the test
// moves them where a case needs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/charge_and_ring_addresses.h"
#include "translated_game/homing_and_burst_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kRingKind = 96;
// Record 40 lies beyond the six records a ring takes from an empty pool, so the waiter and the
// ring never want the same record.
constexpr u32 kWaiter = 40;  // the main-pool record a kind-31 object holds when a case wants one
// Each pair is an x and a y offset added to the anchor at 16 bits, so 0xFFF8 works as -8: with the
// usual anchor y of 60 the fifth member stands at 52.
const u16 kOffsets[6][2] = {{0x0010, 0x0000}, {0x0030, 0x0008}, {0x0050, 0x0010},
                            {0x0070, 0x0008}, {0x0090, 0xFFF8}, {0x00B0, 0x0020}};

// Puts the pools, the tables and one controller in guest memory, but runs no frame: the ring
// exists only once the caller has run frame 0. The machine is held by reference and must outlive
// the stage. Building a second stage on the same machine empties both pools and writes the tables
// again, which the resume test relies on.
struct RingStage {
    GameMachine& g;
    BehaviourRunner run;
    u32 controller = 0;

    // The main pool emptied but for the records `taken` (in use) and the waiter if asked.
    RingStage(GameMachine& machine, const std::vector<u32>& taken = {}, bool waiter = false, u16 ax = 100,
              u16 ay = 60)
        : g(machine), run(machine)
    {
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        g.put_bytes(kPoolMain.base, std::string(kPoolMain.bytes(), '\0'));
        // The 0xAA is a mark in every record, free ones included; the build test later finds 0
        // there in the ring's members, which shows that taking a record clears it.
        for (u32 i = 0; i < kPoolMain.records; ++i)
            put_byte(g, record_of(kPoolMain, i) + kObjTargetCount, 0xAA);
        for (u32 i : taken)
            put_byte(g, record_of(kPoolMain, i) + kObjInUse, 1);
        if (waiter) {
            put_byte(g, record_of(kPoolMain, kWaiter) + kObjInUse, 1);
            put_byte(g, record_of(kPoolMain, kWaiter) + kObjKind, kRingWaitKind);
        }
        // The place in this table is the state number the tests expect in the controller's state
        // byte: 0 build, 1 idle, 2 select, 3 line, 4 finish.
        const u32 states[5] = {kRingBuild, kRingIdle, kRingSelectPhase, kRingLinePhase, kRingFinishPhase};
        for (u32 s = 0; s < 5; ++s)
            g.put_word(kRingStates + 4 * s, states[s]);
        // Indexed by the sub-state within the select phase: 0 gives every member its first order,
        // 1 takes member numbers, 2 gives the closing order and goes back to idle.
        const u32 steps[3] = {kRingSelectBegin, kRingSelectMember, kRingSelectEnd};
        for (u32 s = 0; s < 3; ++s)
            g.put_word(kRingSelectSteps + 4 * s, steps[s]);
        for (u32 i = 0; i < 6; ++i) {
            g.put_half(kRingOffsets + 4 * i, kOffsets[i][0]);
            g.put_half(kRingOffsets + 4 * i + 2, kOffsets[i][1]);
        }
        g.put_half(kRingAnchorX, ax);
        g.put_half(kRingAnchorY, ay);
        // The permission starts at 1 and the line status at 0x77 so that a write shows: the build
        // must turn the first to 0, and a case that never enters the line phase must still find
        // 0x77 in the second.
        put_byte(g, kFollowerPermission, 1);
        put_byte(g, kRingLineStatus, 0x77);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kRingKind, kRingUpdate);
        controller = run.spawn(kRunEffectPool, {.kind = kRingKind});
        // Written after the spawn, so the build meets leftovers in both bytes. It must clear the
        // command to 0, while the sub-state 7 survives into the idle state, where one scenario
        // looks for it.
        put_byte(g, controller + kRingCommand, 0x55);
        put_byte(g, controller + kObjSubState, 7);
    }

    // Follows the links from the head, so index 0 is the first member and an index past the end
    // comes round again: in a ring of three, index 3 is the head. Call it only after the build
    // frame has stored a head.
    u32 member(u32 i) const
    {
        u32 m = g.word(controller + kRingHead);
        for (u32 k = 0; k < i; ++k)
            m = g.word(m + kRingNext);
        return m;
    }
};

// ---- The build ----

struct BuildCase {
    const char* name;
    std::vector<u32> taken;
    u16 ax, ay;
    std::vector<u32> members;  // the main-pool records the ring takes, in order
};
// The expected members are the lowest free records in rising order, six at most. With records 0,
// 2, 3 and 7 taken, the ring gets 1, 4, 5, 6, 8 and 9.
const BuildCase kBuilds[] = {
    {"an empty pool: six members in records 0-5", {}, 100, 60, {0, 1, 2, 3, 4, 5}},
    {"the first free records, in pool order", {0, 2, 3, 7}, 100, 60, {1, 4, 5, 6, 8, 9}},
    {"room for three: a ring of three", [] {
         std::vector<u32> t;
         for (u32 i = 0; i < 64; ++i)
             if (i != 10 && i != 20 && i != 63)
                 t.push_back(i);
         return t;
     }(),
     100, 60, {10, 20, 63}},
    {"room for one: a ring of one, linked to itself", [] {
         std::vector<u32> t;
         for (u32 i = 1; i < 64; ++i)
             t.push_back(i);
         return t;
     }(),
     100, 60, {0}},
    {"the anchor near the end of 16 bits: positions wrap", {}, 0xFFF0, 0xFFFC, {0, 1, 2, 3, 4, 5}},
};

TEST(RingControllerBehaviour, TheBuildLinksAMemberForEveryRecordThePoolHasRoomFor)
{
    // A fresh machine for each case keeps one ring's records from counting as taken in the next. A
    // single frame is enough, as the build is done in state 0 and leaves state 1.
    for (const BuildCase& c : kBuilds) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        RingStage s(g, c.taken, false, c.ax, c.ay);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, s.controller + kObjState), 1);
        EXPECT_EQ(byte_at(g, s.controller + kRingCommand), 0);
        EXPECT_EQ(byte_at(g, kFollowerPermission), 0);
        const u32 n = static_cast<u32>(c.members.size());
        EXPECT_EQ(g.word(s.controller + kRingHead), record_of(kPoolMain, c.members[0]));
        for (u32 i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const u32 m = record_of(kPoolMain, c.members[i]);
            EXPECT_EQ(byte_at(g, m + kObjInUse), 1);
            EXPECT_EQ(byte_at(g, m + kObjKind), kRingMemberKind);
            EXPECT_EQ(byte_at(g, m + kObjParam), kRingMemberParam);
            EXPECT_EQ(byte_at(g, m + kObjTargetCount), 0) << "cleared by the allocation";
            EXPECT_EQ(g.half(m + kObjXPixel), static_cast<u16>(c.ax + kOffsets[i][0]));
            EXPECT_EQ(g.half(m + kObjYPixel), static_cast<u16>(c.ay + kOffsets[i][1]));
            EXPECT_EQ(g.word(m + kRingOwner), s.controller);
            // The remainder closes the ring: the last member's link must lead back to the first,
            // and with n = 1 the one member must link to itself.
            EXPECT_EQ(g.word(m + kRingNext), record_of(kPoolMain, c.members[(i + 1) % n]));
        }
        if (c.ax == 0xFFF0) {
            EXPECT_EQ(g.half(record_of(kPoolMain, 1) + kObjXPixel), 0x0020) << "0xFFF0 + 0x0030";
        }
        // No other record was taken.
        u32 in_use = 0;
        // The in-use bytes are summed, each being 0 or 1. In the room-for-three case 61 taken
        // records and 3 members must give 64.
        for (u32 i = 0; i < kPoolMain.records; ++i)
            in_use += byte_at(g, record_of(kPoolMain, i) + kObjInUse);
        EXPECT_EQ(in_use, c.taken.size() + n);
    }
}

TEST(RingControllerBehaviour, AFullPoolLeavesNoRingAndTheCommandsThenOrderNoOne)
{
    GameMachine g;
    std::vector<u32> all;
    for (u32 i = 0; i < 64; ++i)
        all.push_back(i);
    RingStage s(g, all);
    // Both the low word and the whole pool are copied before the first frame, so that a write by
    // the build or by a later command would show at the end.
    const u32 low = g.word(0x80000054);
    const std::string pool = g.bytes(kPoolMain.base, kPoolMain.bytes());
    // The index is the frame after which the command is written, and 0 leaves the byte alone. So 1
    // acts in frame 1 (select), 16 in frame 4 with idle back in frame 5, 17 in frame 6 (line, left
    // in frame 7 for want of a target), and 19 in frame 8 (finish).
    s.run.after_pools([&](u32 f) {
        const u8 commands[] = {1, 0, 3, 16, 0, 17, 0, 19};
        if (f < std::size(commands) && commands[f] != 0)
            put_byte(g, s.controller + kRingCommand, commands[f]);
    });
    s.run.watch(s.controller, {kFieldState, kFieldInUse});
    ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
    EXPECT_EQ(g.word(s.controller + kRingHead), 0u);
    EXPECT_EQ(g.word(0x80000054), low) << "no store through the missing member's link";
    EXPECT_EQ(g.bytes(kPoolMain.base, kPoolMain.bytes()), pool);
    EXPECT_EQ(s.run.changes(s.controller, "state"),
              (Changes{{0, 1}, {1, 2}, {5, 1}, {6, 3}, {7, 1}, {8, 4}, {10, 0}}));
    EXPECT_EQ(byte_at(g, kRingLineStatus), kRingNoTarget);
}

// ---- The commands ----

enum class Do { Command, Reference, MemberX, ClearOrders, WaiterGone };
// The controller sees an event one frame after the one named: a command written after frame 2 is
// answered in frame 3. The index serves MemberX alone and counts from 0; ClearOrders and
// WaiterGone use neither index nor value.
struct Event {
    u32 after;  // after this frame's pools
    Do what;
    u32 index;
    i32 value;
};
// Values as the frame's pools left them, before the events that follow that frame. In the first
// scenario 3 is written after frame 2, so frame 2 still shows command 128 and frame 3 shows 131.
struct Expect {
    u32 frame;
    u8 state, sub, command;
    const char* orders;  // member 1 first
    int target;          // the member index +16 holds, -1 for 0, -2 not looked at
    int status;          // `ring_line_status`, -1 not looked at
};
// An empty `xs` leaves the members where the build put them. The expectations must not be empty
// and must rise by frame, since the last one helps set how long the case runs.
struct Scenario {
    const char* name;
    u32 members;
    std::vector<i32> xs;  // the members' x, put after the build
    bool waiter;
    std::vector<Event> events;
    std::vector<Expect> expects;
    u32 released;  // the frame the controller is freed in, 0 none
};

// In the select phase a taken command gets its top bit set, so 3 reads back as 131. Commands 3, 8
// and 17 order indices 1, 0 and 3 in a ring of six: two less than the number, modulo the ring's
// size. For the line commands the limit is the reference x less 80 for 17 and plus 80 for 18. From
// 200, command 17 picks the first member with x above 120, here index 1 at 150; at 121 it still
// waits, at 120 that member gets order 4 and the target moves on to index 2.
const Scenario kScenarios[] = {
    {"the select phase: orders by member number, wrapping, until 16 ends it",
     6,
     {},
     false,
     {{0, Do::Command, 0, 1},
      {2, Do::Command, 0, 3},
      {4, Do::Command, 0, 1},
      {5, Do::Command, 0, 2},
      {6, Do::ClearOrders, 0, 0},
      {6, Do::Command, 0, 8},
      {7, Do::ClearOrders, 0, 0},
      {7, Do::Command, 0, 17},
      {8, Do::Command, 0, 16}},
     {{1, 2, 0, 1, "000000", -2, -1},
      {2, 2, 1, 128, "111111", -2, -1},
      {3, 2, 1, 131, "121111", -2, -1},
      {4, 2, 1, 131, "121111", -2, -1},
      {5, 2, 1, 129, "221111", -2, -1},
      {6, 2, 1, 130, "221111", -2, -1},
      {7, 2, 1, 136, "200000", -2, -1},
      {8, 2, 1, 145, "000200", -2, -1},
      {9, 2, 2, 16, "000200", -2, -1},
      {10, 1, 2, 0, "333333", -2, -1},
      {11, 1, 2, 0, "333333", -2, -1}},
     0},
    {"a ring of three: member numbers wrap at three, orders go twice round",
     3,
     {},
     false,
     {{0, Do::Command, 0, 1}, {2, Do::Command, 0, 6}},
     {{2, 2, 1, 128, "111", -2, -1}, {3, 2, 1, 134, "121", -2, -1}},
     0},
    {"19 in the select phase: the finish at once, then order 5 and the wait for kind 31",
     6,
     {},
     true,
     {{0, Do::Command, 0, 1}, {2, Do::Command, 0, 19}, {6, Do::WaiterGone, 0, 0}},
     {{3, 4, 0, 19, "111111", -2, -1},
      {4, 4, 1, 0, "555555", -2, -1},
      {5, 4, 1, 0, "555555", -2, -1},
      {6, 4, 1, 0, "555555", -2, -1}},
     7},
    {"19 when idle: the finish in the same frame",
     6,
     {},
     false,
     {{0, Do::Command, 0, 19}},
     {{1, 4, 0, 19, "000000", -2, -1}, {2, 4, 1, 0, "555555", -2, -1}},
     3},
    {"another command when idle changes nothing, the sub-state kept",
     6,
     {},
     false,
     {{0, Do::Command, 0, 5}, {1, Do::Command, 0, 16}},
     {{1, 1, 7, 5, "000000", -2, 0x77}, {2, 1, 7, 16, "000000", -2, 0x77}},
     0},
    {"17 from 200: member 2 is the first beyond 120; order 4 once it is back on 120",
     6,
     {100, 150, 90, 60, 60, 60},
     false,
     {{0, Do::Reference, 0, 200},
      {0, Do::Command, 0, 17},
      {3, Do::MemberX, 1, 121},
      {4, Do::MemberX, 1, 120}},
     {{1, 3, 0, 17, "000000", -1, 0},
      {2, 3, 1, 17, "000000", 1, 0},
      {3, 3, 1, 17, "000000", 1, 0},
      {4, 3, 1, 17, "000000", 1, 0},
      {5, 1, 1, 0, "040000", 2, 0}},
     0},
    {"18 from 200 with every member at 280 or left of it: no target, status 255",
     6,
     {280, 100, 200, 279, 0, 280},
     false,
     {{0, Do::Reference, 0, 200}, {0, Do::Command, 0, 18}},
     {{1, 3, 0, 18, "000000", -1, 0}, {2, 1, 0, 0, "000000", -1, 255}},
     0},
    {"x compared signed: 0xFF00 is -256, 0xFFF0 is -16 and beyond -80",
     6,
     {-256, -16, 0, 0, 0, 0},
     false,
     {{0, Do::Reference, 0, 0}, {0, Do::Command, 0, 17}},
     {{2, 3, 1, 17, "000000", 1, 0}},
     0},
    {"18 replaced by 5 while waiting: no order until 18 comes back",
     6,
     {100, 300, 90, 60, 60, 60},
     false,
     {{0, Do::Reference, 0, 200},
      {0, Do::Command, 0, 18},
      {2, Do::Command, 0, 5},
      {3, Do::MemberX, 1, 250},
      {5, Do::Command, 0, 18}},
     {{2, 3, 1, 18, "000000", 1, 0},
      {3, 3, 1, 5, "000000", 1, 0},
      {5, 3, 1, 5, "000000", 1, 0},
      {6, 1, 1, 0, "040000", 2, 0}},
     0},
    {"a command of 0 in the select phase names no member",
     6,
     {},
     false,
     {{0, Do::Command, 0, 1}, {2, Do::Command, 0, 0}},
     {{3, 2, 1, 0, "111111", -2, -1}, {4, 2, 1, 0, "111111", -2, -1}},
     0},
};

// Only registers the writes; the caller runs the frames afterwards. The hook keeps references to
// all three arguments, so they must live until the run is over.
void run_scenario(GameMachine& g, const Scenario& c, RingStage& s)
{
    s.run.after_pools([&g, &c, &s](u32 f) {
        const auto at = [&s](u32 i) { return s.member(i); };
        // The positions wait until frame 0 is over because the build writes every member's x in
        // that frame and would replace them.
        if (f == 0)
            for (size_t i = 0; i < c.xs.size(); ++i)
                g.put_half(at(static_cast<u32>(i)) + kObjXPixel, static_cast<u16>(c.xs[i]));
        // Events of the same frame are applied in the order they are listed. Those that name a
        // member find it through the links, so they need a ring that is already built.
        for (const Event& e : c.events) {
            if (e.after != f)
                continue;
            switch (e.what) {
            case Do::Command: put_byte(g, s.controller + kRingCommand, static_cast<u8>(e.value)); break;
            case Do::Reference: g.put_half(s.controller + kRingReferenceX, static_cast<u16>(e.value)); break;
            case Do::MemberX: g.put_half(at(e.index) + kObjXPixel, static_cast<u16>(e.value)); break;
            case Do::ClearOrders:
                for (u32 i = 0; i < c.members; ++i)
                    put_byte(g, at(i) + kRingOrder, 0);
                break;
            case Do::WaiterGone: put_byte(g, record_of(kPoolMain, kWaiter) + kObjInUse, 0); break;
            }
        }
    });
}

// A main pool with room for `members` records at its start (the whole pool free for six).
std::vector<u32> taken_but(u32 members)
{
    // For three members records 3 to 63 are taken, which leaves 0, 1 and 2. For six the second
    // condition stops the loop at once and nothing is taken, as the build stops at six by itself.
    std::vector<u32> t;
    for (u32 i = members; i < 64 && members < 6; ++i)
        t.push_back(i);
    return t;
}

TEST(RingControllerBehaviour, TheCommandsTurnIntoOrderCodesAndOutcomes)
{
    for (const Scenario& c : kScenarios) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        RingStage s(g, taken_but(c.members), c.waiter);
        // The two extra frames cover frame 0 and one frame past the last event of interest. A
        // controller freed in frame 7 gets nine frames, 0 to 8, so its in-use byte is also watched
        // after it goes.
        const u32 frames = std::max(c.expects.back().frame, c.released) + 2;
        struct Seen {
            u8 state, sub, command, status;
            std::string orders;
            u32 target;
        };
        // Gets one entry per frame, so the index is the frame number. This hook has to be
        // registered before the one that writes the events, or each entry would hold the commands
        // meant for the next frame.
        std::vector<Seen> seen;
        s.run.after_pools([&](u32) {
            std::string orders;
            // Each order code becomes one digit, in link order from the head: codes 0, 4, 0, 0, 0,
            // 0 read "040000".
            for (u32 i = 0; i < c.members; ++i)
                orders += static_cast<char>('0' + byte_at(g, s.member(i) + kRingOrder));
            seen.push_back({byte_at(g, s.controller + kObjState), byte_at(g, s.controller + kObjSubState),
                            byte_at(g, s.controller + kRingCommand), byte_at(g, kRingLineStatus), orders,
                            g.word(s.controller + kRingTarget)});
        });
        // What each frame left, before the case's writes after it.
        run_scenario(g, c, s);
        s.run.watch(s.controller, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(e.frame);
            const Seen& v = seen.at(e.frame);
            EXPECT_EQ(v.state, e.state);
            EXPECT_EQ(v.sub, e.sub);
            EXPECT_EQ(v.command, e.command);
            EXPECT_EQ(v.orders, e.orders);
            if (e.target != -2) {
                // The target word holds a record address, so the expected index is turned into one
                // through the links; -1 stands for a word of 0.
                EXPECT_EQ(v.target, e.target < 0 ? 0u : s.member(static_cast<u32>(e.target)));
            }
            if (e.status != -1) {
                EXPECT_EQ(v.status, e.status);
            }
        }
        EXPECT_EQ(s.run.changes(s.controller, "in_use"),
                  c.released == 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {c.released, 0}}));
    }
}

// ---- Resume points and cycles ----

TEST(RingControllerBehaviour, ItsRoutinesResumedAtEachBlockStartLeaveWhatTheStraightRunLeft)
{
    GameMachine g;
    // Chosen by position in the table: the select phase up to its end, the finish that waits, and
    // the line phase that gives its order. Together they pass through all five states, so moving
    // entries in the table changes what is covered here.
    const Scenario* cases[] = {&kScenarios[0], &kScenarios[2], &kScenarios[5]};
    const auto run = [&](size_t i) {
        g.forget_calls();
        const Scenario& c = *cases[i];
        // Built anew on the shared machine for every run, so that each one starts from the same
        // pools, tables and status byte and its result can be compared with the straight run's.
        RingStage s(g, taken_but(c.members), c.waiter);
        run_scenario(g, c, s);
        const bool ran = s.run.run({{12, 0}});
        // Whether the run succeeded is part of the result, so a resumed run that fails differs
        // from the straight one even if the memory happens to agree.
        return std::to_string(ran) + g.bytes(s.controller, 64) + g.bytes(kPoolMain.base, 96 * 8) +
               g.bytes(kRingLineStatus, 1);
    };
    const std::vector<u32> starts = resume_rows_of({kRingDispatch, kRingBuild, kRingIdle, kRingSelectPhase,
                                                    kRingSelectBegin, kRingSelectEnd, kRingLinePhase,
                                                    kRingFinishPhase});
    // Fixes the number of resume points, because a list that came back short or empty would let
    // the comparison below pass with little or nothing tried.
    EXPECT_EQ(starts.size(), 13u) << "the call return addresses";
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

TEST(RingControllerBehaviour, TheSharedRoutinesCostTheirBlocks)
{
    GameMachine g;
    RingStage s(g);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    g.time_loads(false);
    // Six writes round the ring: the head's load, then a store, a count, the link's load and
    // the branch six times, and the return.
    for (u32 pass = 0; pass < 2; ++pass)
        ASSERT_EQ(g.call(kRingOrderAll, {s.controller, 0x104}), End::Returned);
    // Each "- 1" takes off one load, as loads are not timed here: 3 for the head, 18 for six
    // passes and 2 for the return make 23. The routine is called twice, yet the sum is that of a
    // single call.
    EXPECT_EQ(g.cycles(), (4u - 1) + 6 * (4u - 1) + 2);
    // The order was passed as 0x104 and the last member holds 4: only the low byte is stored.
    EXPECT_EQ(byte_at(g, s.member(5) + kRingOrder), 4);
    // The finish check: its load and compare, the state writes only for 19.
    for (u8 command : {u8{18}, u8{19}}) {
        for (u32 pass = 0; pass < 2; ++pass) {
            put_byte(g, s.controller + kRingCommand, command);
            ASSERT_EQ(g.call(kRingFinishCheck, {s.controller}), End::Returned);
        }
        EXPECT_EQ(g.r[2], command == 19 ? 1u : 0u);
        EXPECT_EQ(g.cycles(), command == 19 ? 10u - 1 : 6u - 1);
        EXPECT_EQ(byte_at(g, s.controller + kObjState), command == 19 ? 4 : 1);
    }
    // A member number one further costs one pass of the walk: its link's load, the count, the
    // compare and the branch.
    u64 cycles[2] = {};
    for (u32 pass = 0; pass < 2; ++pass)
        for (u32 k = 0; k < 2; ++k) {
            // Written before every call, since the routine sets the top bit of the command it has
            // taken: 5 becomes 0x85 and 6 becomes 0x86. They order the members at indices 3 and 4,
            // one link apart.
            put_byte(g, s.controller + kRingCommand, static_cast<u8>(5 + k));
            ASSERT_EQ(g.call(kRingSelectMember, {s.controller}), End::Returned);
            EXPECT_EQ(byte_at(g, s.controller + kRingCommand), 0x80 | (5 + k));
            EXPECT_EQ(byte_at(g, s.member(3 + k) + kRingOrder), kOrderMember);
            // The second pass overwrites the first, so the difference below is taken between calls
            // made after both commands have already run once.
            cycles[k] = g.cycles();
        }
    // Taking one count from the other leaves only the extra step of the walk: five instructions
    // less the untimed load, so 4.
    EXPECT_EQ(cycles[1] - cycles[0], 5u - 1);
}

} // namespace
} // namespace gametest
