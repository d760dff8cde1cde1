// The netplay front end over a fake session table (admit, waits, time-outs with their
// exact boundaries, desync, present hold, endings, the local pad, the timing accounting),
// the start's refusals, the launcher's request and the viewport plan, and the
// software-GPU forcing. The session's own record and answers are tested with the netplay
// library (tests/netplay/).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/disc_choice.h"
#include "frontend/frontend_services.h"
#include "netplay/netplay_config.h"
#include "frontend/netplay_frontend.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/host_input/pad_sampling.h"
#include "tests/frontend/frontend_fixture.h"

using frontend_test::ScopedEnv;

// ---- The admit barrier against a fake session ----

namespace {

// The services are plain functions with no context argument, so all they need sits in these
// statics: a test sets the answers, runs the barrier and compares the events log, which holds the
// calls in order. Answers and logs outlive a barrier run, so a test that tries several cases calls
// reset() before each.
struct Fake {
    static inline std::vector<std::string> events;
    static inline std::deque<uint64_t> times;  // each now_ms call takes the next; the last stays
    static inline uint64_t now = 0;
    static inline bool running = false;
    static inline bool in_state = false;
    static inline int admit_on_poll = 1;  // 0: never
    static inline int polls = 0;
    // Counts the calls of f_pump, which opens a pass, so the pass numbers that tests set are
    // one-based and 0 matches no pass.
    static inline int passes = 0;
    static inline int disconnect_on_pass = 0;
    static inline std::vector<int> liveness_seen;
    static inline bool load_failed = false;
    static inline int desync_passes = 0;
    static inline bool needs_sample = true;
    static inline bool tip_holding = false, kf_busy = false, fmv = false, rb_active = false, resim = false;
    static inline std::string stall_text = "linking";
    static inline int input_player = 0, local_slot = -1;
    static inline bool device[2] = {true, true};
    static inline std::vector<PsxNetPad> staged;
    static inline std::vector<std::string> traces;
    static inline int push_quit_on_pass = 0;
    static inline uint64_t counter_now = 0;

    // Leaves a session that is admitted on its first poll. The list of times is empty and now is
    // fixed at 1000, so the clock stands still and no time-out can pass unless a test supplies
    // readings.
    static void reset()
    {
        events.clear();
        times.clear();
        now = 1000;
        running = in_state = load_failed = false;
        admit_on_poll = 1;
        polls = passes = disconnect_on_pass = desync_passes = push_quit_on_pass = 0;
        liveness_seen.clear();
        needs_sample = true;
        tip_holding = kf_busy = fmv = rb_active = resim = false;
        stall_text = "linking";
        input_player = 0;
        local_slot = -1;
        device[0] = device[1] = true;
        staged.clear();
        traces.clear();
        counter_now = 0;
    }
};

int f_is_running()
{
    return Fake::running;
}
// Opens a pass. The count goes up before the comparison, so push_quit_on_pass = 2 queues the close
// request in the second pump, after the barrier has dealt with what was pending when it began. SDL
// copies the event into its queue, so the local may go out of scope.
void f_pump()
{
    ++Fake::passes;
    Fake::events.push_back("pump");
    if (Fake::push_quit_on_pass == Fake::passes) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
}
void f_touch()
{
    Fake::events.push_back("touch");
}
int f_liveness()
{
    return 1500;
}
// Keeps the limit it is asked with, so a test can tell when the barrier passes the 1500 of
// f_liveness and when it passes 0.
int f_disconnected(int ms)
{
    Fake::liveness_seen.push_back(ms);
    return Fake::disconnect_on_pass == Fake::passes;
}
int f_load_failed()
{
    return Fake::load_failed;
}
int f_in_state()
{
    return Fake::in_state;
}
// The numbers are fixed, so the expected lines can spell out sim=7 and lead=-2; just the stall
// text varies, and snprintf cuts it to the caller's buffer.
void f_wait_info(char* text, size_t size, uint32_t* sim, int* lead)
{
    std::snprintf(text, size, "%s", Fake::stall_text.c_str());
    *sim = 7;
    *lead = -2;
}
// Reports the same desync for as many calls as desync_passes says, then answers 0 and leaves the
// outputs unwritten. With 3, the first three calls report it and the fourth lets the pass go on.
int f_desync(uint32_t* tick, uint32_t* local, uint32_t* remote)
{
    if (Fake::desync_passes == 0)
        return 0;
    --Fake::desync_passes;
    *tick = 5, *local = 0xabcd, *remote = 0xdcba;
    return 1;
}
int f_needs_sample()
{
    return Fake::needs_sample;
}
void f_stage(const PsxNetPad* pad)
{
    Fake::events.push_back("stage");
    Fake::staged.push_back(*pad);
}
void f_trace(int player, int fallback, int start, uint16_t buttons)
{
    char t[64];
    std::snprintf(t, sizeof t, "p%d f%d s%d %04x", player, fallback, start, buttons);
    Fake::traces.push_back(t);
}
int f_poll()
{
    Fake::events.push_back("poll");
    ++Fake::polls;
    return Fake::admit_on_poll != 0 && Fake::polls >= Fake::admit_on_poll;
}
void f_wait(int ms)
{
    Fake::events.push_back("wait" + std::to_string(ms));
}
int f_local_slot()
{
    return Fake::local_slot;
}
int f_input_player()
{
    return Fake::input_player;
}
uint32_t f_tick()
{
    return 7;
}
void f_shutdown()
{
    Fake::events.push_back("shutdown");
}
int f_tip()
{
    return Fake::tip_holding;
}
void f_flush()
{
    Fake::events.push_back("flush");
}
int f_kf()
{
    return Fake::kf_busy;
}
int f_fmv()
{
    return Fake::fmv;
}
int f_rb_active()
{
    return Fake::rb_active;
}
int f_resim()
{
    return Fake::resim;
}
void f_lobby()
{
    Fake::events.push_back("lobby");
}
// Each call moves the clock to the next listed reading. The last entry is not popped, so {5000,
// 5000, 94999, 95000} answers 95000 from the fourth call on; with an empty list now is returned as
// it stands.
uint64_t f_now()
{
    if (!Fake::times.empty()) {
        Fake::now = Fake::times.front();
        if (Fake::times.size() > 1)
            Fake::times.pop_front();
    }
    return Fake::now;
}
uint64_t f_counter()
{
    return Fake::counter_now;
}
void f_sleep(int ms)
{
    Fake::events.push_back("sleep" + std::to_string(ms));
}
// The attempt is logged before the device is looked at, so a failed capture shows in events too.
// The two players give different buttons, 0xFFF7 and 0xFFFE, to show which device a sample came
// from. The stick values lie at different distances from the centre 0x80: 104 is 24 away, 120 is 8
// away and 200 is 72 away.
int f_capture(int player, PsxNetPad* out, int slot)
{
    Fake::events.push_back("capture p" + std::to_string(player) + " slot" + std::to_string(slot));
    if (!Fake::device[player])
        return 0;
    *out = PsxNetPad{uint16_t(player == 0 ? 0xFFF7 : 0xFFFE), 104, 120, 0x80, 200, 1, 0};
    return 1;
}
int f_start_held(int player)
{
    return player == 0 ? 1 : 0;
}
void f_hold()
{
    Fake::events.push_back("hold");
}
void f_heartbeat()
{
    Fake::events.push_back("beat");
}

// Filled by position, so the order has to follow the members of NetplayBarrierServices. Many
// entries share the type int(), and two of these swapped would still compile and answer for each
// other.
const NetplayBarrierServices kFake = {
    f_is_running, f_pump,       f_touch,     f_liveness,      f_disconnected, f_load_failed, f_in_state,
    f_wait_info,  f_desync,     f_needs_sample, f_stage,      f_trace,        f_poll,        f_wait,
    f_local_slot, f_input_player, f_tick,    f_shutdown,      f_tip,          f_flush,       f_kf,
    f_fmv,        f_rb_active,  f_resim,     f_lobby,         f_now,          f_counter,     f_sleep,
    f_capture,    f_start_held, f_hold,      f_heartbeat,
};

class Barrier : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fake::reset();
        netplay_set_barrier_services(&kFake);
        netplay_barrier_reset();
        psx_start_trace_reset();
        psx_clear_return_to_lobby();
        // With a lobby an ending only raises the return request, which the tests read; with 0 here
        // the same ending would exit the test program.
        g_netplay_from_lobby = 1;
        g_netplay_vsync_forced_off = 0;
        // Headless, the barrier stages a neutral sample and does not call f_capture. Tests of
        // devices, keys or the window set this to 0.
        g_headless = 1;
    }
    void TearDown() override
    {
        netplay_set_barrier_services(nullptr);
        psx_clear_return_to_lobby();
        g_netplay_from_lobby = 0;
        g_headless = 0;
        psx_start_trace_reset();
    }
    // Runs the barrier; what it wrote is kept.
    void admit()
    {
        // Both streams are captured anew for each run, so out and err hold the last run alone and
        // have to be checked before the next admit().
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        netplay_barrier_admit(-1);
        std::fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }
    int count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : Fake::events)
            n += e == event ? 1 : 0;
        return n;
    }
    std::string out, err;
};

} // namespace

// The shortest path through the barrier: one pass, no flush, wait or heartbeat, and nothing
// printed. Released buttons read as 1 bits, so 0xFFFF means no button pressed, and 0x80 is a
// centred stick.
TEST_F(Barrier, AdmitsOnTheFirstPassWithTheNeutralHeadlessSample)
{
    admit();
    EXPECT_EQ(Fake::events, (std::vector<std::string>{"pump", "touch", "lobby", "stage", "poll"}));
    ASSERT_EQ(Fake::staged.size(), 1u);
    const PsxNetPad& p = Fake::staged[0];
    EXPECT_EQ(p.buttons, 0xFFFF);
    EXPECT_EQ(p.lx, 0x80);
    EXPECT_EQ(p.ry, 0x80);
    EXPECT_EQ(p.analog, 1);
    EXPECT_EQ(p.present, 1);
    EXPECT_FALSE(psx_return_to_lobby_requested());
    EXPECT_EQ(out + err, "");
}

// Three passes: two refused and one admitted. The touch comes in the first pass alone. Flush, the
// wait of 1 ms and the heartbeat follow a refused poll, so the admitted pass stops right after its
// poll. With needs_sample off, no pass stages a pad.
TEST_F(Barrier, EveryPassThatIsNotAdmittedServicesTheSessionAndWaits)
{
    Fake::admit_on_poll = 3;
    Fake::needs_sample = false;
    admit();
    const std::vector<std::string> pass = {"pump", "lobby", "poll", "flush", "wait1", "beat"};
    std::vector<std::string> want = {"pump", "touch", "lobby", "poll", "flush", "wait1", "beat"};
    want.insert(want.end(), pass.begin(), pass.end());
    want.insert(want.end(), {"pump", "lobby", "poll"});
    EXPECT_EQ(Fake::events, want);
}

TEST_F(Barrier, StallsEndAtTheirExactBoundaries)
{
    // Two flags choose the limit. in_state decides first, so the last two rows match whatever
    // running says; otherwise a session that is not yet running gets the long limit and a running
    // one the short.
    struct Case {
        bool running, in_state;
        uint64_t limit;  // the last elapsed time that does not end the wait
        const char* line;
        const char* origin;
    } cases[] = {
        {false, false, 89999, "link stall timeout", "netplay_link_stall"},
        {true, false, 19999, "admit stall timeout", "netplay_admit_stall"},
        {true, true, 89999, "state barrier timeout", "netplay_load_stall"},
        {false, true, 89999, "state barrier timeout", "netplay_load_stall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        Fake::reset();
        psx_clear_return_to_lobby();
        Fake::running = c.running;
        Fake::in_state = c.in_state;
        Fake::admit_on_poll = 0;
        Fake::needs_sample = false;
        // For the limit 89999 the readings are 5000, 5000, 94999 and 95000. At 94999 exactly 89999
        // ms have gone by and the wait continues; one millisecond more ends it in the third pass.
        Fake::times = {5000, 5000, 5000 + c.limit, 5000 + c.limit + 1};
        admit();
        EXPECT_EQ(Fake::passes, 3);
        EXPECT_EQ(count("shutdown"), 1);
        EXPECT_TRUE(psx_return_to_lobby_requested());
        EXPECT_NE(err.find(std::string("durezavor: netplay ") + c.line +
                           " sim=7 stall=linking lead=-2 \u2014 returning to lobby\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(out, std::string("durezavor: netplay ended (") + c.origin + ") \u2014 returning to lobby\n");
        // The pass before the ending reported the wait (more than two seconds had passed).
        char progress[160];
        // The suffix follows running alone, so a state barrier entered before the session runs
        // shows linking here too, although its ending line speaks of the state barrier.
        std::snprintf(progress, sizeof progress, "durezavor: netplay admit waiting sim=7 stall=linking lead=-2 (%llums%s)\n",
                      static_cast<unsigned long long>(c.limit), c.running ? "" : ", linking");
        EXPECT_NE(err.find(progress), std::string::npos) << err;
    }
}

TEST_F(Barrier, ProgressLinesComeAtMostEveryTwoSeconds)
{
    Fake::admit_on_poll = 6;
    Fake::needs_sample = false;
    Fake::running = true;
    Fake::stall_text = "";
    // The session is seen running at 100, so the reading 2099 gives 1999 ms. 2100 comes 1 ms after
    // that line and stays silent, 4100 comes 2001 ms after it and prints 4000 ms, and the last two
    // are again too early. An empty stall text is printed as a question mark.
    Fake::times = {0, 100, 2099, 2100, 4100, 4101, 4102};
    admit();
    // Counted from the first pass that saw the session running.
    EXPECT_EQ(err, "durezavor: netplay admit waiting sim=7 stall=? lead=-2 (1999ms)\n"
                   "durezavor: netplay admit waiting sim=7 stall=? lead=-2 (4000ms)\n");
}

TEST_F(Barrier, PeerLivenessAndAFailedLoadEndTheSession)
{
    // The limit of 1500 is passed on only for a running session outside the state barrier; the
    // other two rows pass 0. The disconnect is answered in the second pass, hence two recorded
    // limits for each row.
    struct Case {
        bool running, in_state;
        int liveness;
    } cases[] = {{true, false, 1500}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        Fake::reset();
        psx_clear_return_to_lobby();
        Fake::running = c.running;
        Fake::in_state = c.in_state;
        Fake::disconnect_on_pass = 2;
        Fake::admit_on_poll = 0;
        admit();
        EXPECT_EQ(Fake::liveness_seen, (std::vector<int>{c.liveness, c.liveness}));
        EXPECT_EQ(out, "durezavor: netplay ended (netplay_peer_disconnect) \u2014 returning to lobby\n");
    }
    Fake::reset();
    psx_clear_return_to_lobby();
    // reset() leaves admit_on_poll at 1, so this very pass could admit the session: the failed
    // load has to be noticed before an admission counts.
    Fake::load_failed = true;
    admit();
    EXPECT_EQ(Fake::passes, 1);
    EXPECT_EQ(out, "durezavor: netplay ended (netplay_load_failed) \u2014 returning to lobby\n");
}

// While the desync lasts, a pass sleeps 16 ms and neither stages nor polls. Three such passes and
// one admitted pass give four passes but a single poll, and the line is printed for the first of
// them only.
TEST_F(Barrier, AnInputDesyncStallsWithOneLineAndNoAdmitAttempt)
{
    Fake::desync_passes = 3;
    admit();
    EXPECT_EQ(out, "durezavor: netplay INPUT desync tick=5 local=0000abcd remote=0000dcba \u2014 stalled\n");
    EXPECT_EQ(count("sleep16"), 3);
    EXPECT_EQ(Fake::polls, 1);
    EXPECT_EQ(count("stage"), 1);
    EXPECT_EQ(Fake::passes, 4);
    // Admitted: the next stall is reported again.
    Fake::events.clear();
    // The poll count still stands at 1, so the next poll is admitted right after the single desync
    // pass. The admission in between is what allows the line to appear a second time.
    Fake::desync_passes = 1;
    admit();
    EXPECT_EQ(out, "durezavor: netplay INPUT desync tick=5 local=0000abcd remote=0000dcba \u2014 stalled\n");
}

TEST_F(Barrier, TheLastPictureIsHeldWhileTheRollbackLayerHasNothingNew)
{
    // Either of the first two flags alone holds the picture. fmv does so only with rb set and
    // resim clear: row three holds, row four has resim set and row five lacks rb.
    struct Case {
        bool tip, kf, fmv, rb, resim;
        bool hold;
    } cases[] = {{true, false, false, false, false, true},  {false, true, false, false, false, true},
                 {false, false, true, true, false, true},   {false, false, true, true, true, false},
                 {false, false, true, false, false, false}, {false, false, false, false, false, false}};
    for (const Case& c : cases) {
        Fake::reset();
        Fake::needs_sample = false;
        // One refused pass and one admitted pass. The hold belongs to the refused one, so it is
        // counted once, while a holding tip stages a sample in both, which makes two although
        // needs_sample is off.
        Fake::admit_on_poll = 2;
        Fake::tip_holding = c.tip, Fake::kf_busy = c.kf, Fake::fmv = c.fmv, Fake::rb_active = c.rb,
        Fake::resim = c.resim;
        admit();
        EXPECT_EQ(count("hold"), c.hold ? 1 : 0);
        // A holding tip keeps the local sample fresh.
        EXPECT_EQ(count("stage"), c.tip ? 2 : 0);
    }
    // ...unless the trace switch turns that refresh off.
    Fake::reset();
    Fake::needs_sample = false;
    Fake::tip_holding = true;
    psx_start_trace_reset();
    ScopedEnv env{{"PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "1"}};
    admit();
    EXPECT_EQ(count("stage"), 0);
    EXPECT_EQ(err, "durezavor: start-bisect NO TipHold capture refresh\n");
}

TEST_F(Barrier, EscapeAndTheWindowsCloseButtonEndTheWait)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    g_headless = 0;
    Fake::admit_on_poll = 0;
    Fake::needs_sample = false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    admit();
    EXPECT_EQ(Fake::passes, 1);
    EXPECT_EQ(out, "durezavor: netplay ended (netplay_barrier_escape) \u2014 returning to lobby\n");

    // A close request pending before the barrier is dropped; one that comes while it waits
    // ends it.
    Fake::reset();
    psx_clear_return_to_lobby();
    Fake::admit_on_poll = 0;
    Fake::needs_sample = false;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // If the earlier request had been kept, the wait would have ended in pass 1; a count of 2
    // shows that the one queued by the second pump ended it.
    Fake::push_quit_on_pass = 2;
    admit();
    EXPECT_EQ(Fake::passes, 2);
    EXPECT_EQ(out, "durezavor: netplay ended (sdl_window_close) \u2014 returning to lobby\n");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(Barrier, ASessionWithoutALobbyEndsTheProcessWithStatusZero)
{
    // The threadsafe style starts the test program again for the child, which runs this test from
    // its beginning, SetUp included, up to EXPECT_EXIT. The child therefore does not depend on
    // threads of the parent that a bare fork would lose.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_netplay_from_lobby = 0;
    Fake::load_failed = true;
    EXPECT_EXIT(netplay_barrier_admit(-1), testing::ExitedWithCode(0), "");
}

TEST_F(Barrier, TheLocalSampleComesFromThePlayersOwnDeviceThenTheOther)
{
    g_headless = 0;
    // input_player names the device tried first, with -1 taken as player 0; the other device is
    // tried if that one gives nothing. The slot is local_slot, or the first player's number when
    // that is -1, and it stays the same for the second attempt: row four asks p1 with slot0. With
    // no device at all, the trace names the second player tried and the buttons are 0xFFFF.
    struct Case {
        int input_player, local_slot;
        bool dev0, dev1;
        std::vector<std::string> captures;
        const char* trace;
        uint16_t buttons;
    } cases[] = {
        {0, -1, true, true, {"capture p0 slot0"}, "p0 f0 s1 fff7", 0xFFF7},
        {1, -1, true, true, {"capture p1 slot1"}, "p1 f0 s0 fffe", 0xFFFE},
        {-1, 1, true, true, {"capture p0 slot1"}, "p0 f0 s1 fff7", 0xFFF7},
        {0, -1, false, true, {"capture p0 slot0", "capture p1 slot0"}, "p1 f1 s0 fffe", 0xFFFE},
        {1, 0, false, false, {"capture p1 slot0", "capture p0 slot0"}, "p0 f1 s1 ffff", 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        Fake::reset();
        Fake::input_player = c.input_player;
        Fake::local_slot = c.local_slot;
        Fake::device[0] = c.dev0;
        Fake::device[1] = c.dev1;
        PsxNetPad pad{};
        netplay_local_pad(&pad);
        EXPECT_EQ(Fake::events, c.captures);
        EXPECT_EQ(Fake::traces, std::vector<std::string>{c.trace});
        EXPECT_EQ(pad.buttons, c.buttons);
        EXPECT_EQ(pad.present, 1);
        const bool neutral = !c.dev0 && !c.dev1;
        EXPECT_EQ(pad.lx, neutral ? 0x80 : 104);  // outside the dead zone
        EXPECT_EQ(pad.ly, 0x80);                  // inside it
        EXPECT_EQ(pad.ry, neutral ? 0x80 : 200);
    }
}

TEST_F(Barrier, TimingCountsGuestAndAdmitTime)
{
    ScopedEnv env{{"PSX_NETPLAY_TIMING", "1"}};
    // SetUp reset the barrier before the variable was set, so it is reset again with the switch in
    // place.
    netplay_barrier_reset();
    Fake::counter_now = 100;
    admit();
    NetplayBarrierTiming t = netplay_barrier_timing();
    EXPECT_EQ(t.frames, 0u);  // no earlier admit to count from
    EXPECT_EQ(t.last_admit_end, 100u);
    // The counter moves between the two runs and stands still within each, so 350 - 100 = 250
    // ticks go to the guest and none to the admit.
    Fake::counter_now = 350;  // the guest ran for 250
    Fake::polls = 0;
    admit();
    t = netplay_barrier_timing();
    EXPECT_EQ(t.frames, 1u);
    EXPECT_EQ(t.guest_ticks, 250u);
    EXPECT_EQ(t.admit_ticks, 0u);
    EXPECT_EQ(t.last_admit_end, 350u);
}

TEST_F(Barrier, SpinLinesWhenNoSampleIsNeeded)
{
    g_headless = 0;
    ScopedEnv env{{"PSX_START_BISECT", "1"}, {"PSX_START_BISECT_SPIN", "1"}};
    Fake::needs_sample = false;
    admit();
    // The line is checked in two parts, leaving out the wall_ms value between them. The cap, deb
    // and sio fields are na because no pad sample was taken in this pass.
    const std::string line = "durezavor: start-bisect n=1 mode=offline path=spin wall_ms=";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(err.find(" sim=7 sdl=1 cap=na deb=na sio=na latch=1 tip_hold=0 resim=0\n"), std::string::npos) << err;
}

// ---- The start ----

namespace {

class Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        psx_netplay_config_defaults(&config);
        config.enabled = 1;
        saved_ok = g_session_netplay_disc_ok;
        saved_fp = g_session_disc_fp;
        g_players[0] = PlayerInput{};
        g_players[1] = PlayerInput{};
    }
    void TearDown() override
    {
        g_session_netplay_disc_ok = saved_ok;
        g_session_disc_fp = saved_fp;
        g_players[0] = PlayerInput{};
        g_players[1] = PlayerInput{};
    }
    bool start()
    {
        testing::internal::CaptureStderr();
        bool ok = netplay_verify_and_start(config, {});
        err = testing::internal::GetCapturedStderr();
        return ok;
    }
    PsxNetplayConfig config;
    std::string err;
    bool saved_ok = false;
    std::string saved_fp;
};

} // namespace

// The checks run in a fixed order: disc fingerprint, bind address, then the start itself. Each
// step below removes just the cause of the last refusal, so the next message shows how far the
// start got.
TEST_F(Start, RefusalsAndTheStubsFailedStart)
{
    g_session_netplay_disc_ok = false;
    g_session_disc_fp.clear();
    EXPECT_FALSE(start());
    EXPECT_EQ(err, "durezavor: netplay refused \u2014 no verified disc TOC fingerprint (mount the supported .cue "
                   "dump)\n");
    g_session_netplay_disc_ok = true;  // ok alone is not enough: the fingerprint is needed too
    EXPECT_FALSE(start());
    EXPECT_NE(err.find("no verified disc TOC fingerprint"), std::string::npos);

    g_session_disc_fp = std::string(64, 'a');
    config.bind[0] = '\0';
    std::strcpy(config.peer, "1.2.3.4:5");
    config.session_id = 9;
    EXPECT_FALSE(start());
    EXPECT_EQ(err, "durezavor: netplay refused \u2014 empty bind (bind='' peer='1.2.3.4:5' session=9)\n");

    std::strcpy(config.bind, "0.0.0.0:7777");
    config.slot_count = 5;
    config.local_slot = 1;
    // A non-zero mark and five slots go in so that the changes show: the mark is cleared and the
    // slot count becomes 2 although the start fails.
    s_netplay_present_sim_watermark = 12;
    EXPECT_FALSE(start());
    EXPECT_EQ(err, "durezavor: netplay start failed (-1) \u2014 built without tavrix-net, or bind/peer invalid "
                   "(slot=1 bind=0.0.0.0:7777 peer=1.2.3.4:5)\n");
    EXPECT_EQ(config.slot_count, 2);
    EXPECT_EQ(s_netplay_present_sim_watermark, 0);
}

TEST_F(Start, TheInputPlayerIsChosenFromTheLocalDevices)
{
    g_session_netplay_disc_ok = true;
    g_session_disc_fp = std::string(64, 'b');
    // A given player of 0 or 1 is kept even if that player has no device, as in the first two
    // rows. The values -1 and 5 take the first player with a device, or player 0 if there is none.
    struct Case {
        int given;
        int32_t kind0, kind1;
        int want;
    } cases[] = {{0, PLAYER_KIND_NONE, PLAYER_KIND_KEYBOARD, 0},  {1, PLAYER_KIND_KEYBOARD, PLAYER_KIND_NONE, 1},
                 {-1, PLAYER_KIND_KEYBOARD, PLAYER_KIND_KEYBOARD, 0}, {-1, PLAYER_KIND_NONE, PLAYER_KIND_KEYBOARD, 1},
                 {5, PLAYER_KIND_NONE, PLAYER_KIND_NONE, 0},
                 // A controller player without an open controller has no device.
                 {-1, PLAYER_KIND_CONTROLLER, PLAYER_KIND_NONE, 0}, {-1, PLAYER_KIND_CONTROLLER, PLAYER_KIND_KEYBOARD, 1}};
    for (const Case& c : cases) {
        config.input_player = c.given;
        g_players[0].kind = c.kind0;
        g_players[1].kind = c.kind1;
        start();
        EXPECT_EQ(config.input_player, c.want) << c.given << " " << c.kind0 << " " << c.kind1;
    }
    // Relies on the last row above, which leaves player 0 as a controller player; 2 and -1 lie
    // outside the two players.
    EXPECT_EQ(netplay_sdl_start_held(0), 0);  // a controller player without a controller
    EXPECT_EQ(netplay_sdl_start_held(2), 0);
    EXPECT_EQ(netplay_sdl_start_held(-1), 0);
}

TEST(NetplayStartUp, LauncherRequestAndViewportPlan)
{
    PsxNetplayConfig c;
    testing::internal::CaptureStdout();
    netplay_take_launcher_request(c, {1, 1, 0, 1, 3, 77, "0.0.0.0:9000", "peer.example:9000"});
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "durezavor: launcher netplay slot=1 slots=2 mask=0x0 bind=0.0.0.0:9000 peer=peer.example:9000 "
              "session=77\n");
    EXPECT_EQ(c.enabled, 1);
    EXPECT_EQ(c.launcher_flag, 1);
    EXPECT_EQ(c.launcher_count, 2);  // below 1: 2
    EXPECT_EQ(c.slot_count, 2);
    EXPECT_EQ(c.input_player, 1);
    EXPECT_EQ(c.input_delay, 3);
    EXPECT_EQ(g_netplay_from_lobby, 1);
    netplay_take_launcher_request(c, {0, 0, 0, 0, 0, 0, "", ""});
    EXPECT_EQ(g_netplay_from_lobby, 0);

    // The plan is on only when netplay, viewport and aspect are all set. Aspect 1 gives 16:9, 2
    // gives 21:9, and 3 gives 16:9 with the adaptive view.
    struct Case {
        bool netplay;
        int viewport, aspect;
        bool on;
        int num, den;
        bool adaptive;
    } cases[] = {{false, 1, 1, false, 0, 0, false}, {true, 0, 1, false, 0, 0, false}, {true, 1, 0, false, 0, 0, false},
                 {true, 1, 1, true, 16, 9, false},  {true, 1, 2, true, 21, 9, false}, {true, 1, 3, true, 16, 9, true}};
    for (const Case& k : cases) {
        NetplayViewportPlan p = netplay_viewport_plan(k.netplay, k.viewport, k.aspect);
        EXPECT_EQ(p.viewport_on, k.on);
        EXPECT_EQ(p.fixed_num, k.num);
        EXPECT_EQ(p.fixed_den, k.den);
        EXPECT_EQ(p.adaptive, k.adaptive);
        // The widescreen engine's split-screen switch follows the plan.
        g_netplay_local_viewport = k.viewport;
        g_netplay_local_viewport_aspect = k.aspect;
        // Each case starts from 4:3 with a maximum of 16:9, so a plan that is off must leave
        // exactly these values and nothing carries over from the row before.
        g_video_aspect_num = 4, g_video_aspect_den = 3;
        g_ws_adaptive_view = 0;
        g_ws_adaptive_max_num = 16, g_ws_adaptive_max_den = 9;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        apply_netplay_local_viewport_aspect(k.netplay);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_ws.local_viewport_cfg, k.on ? 1 : 0);
        EXPECT_EQ(g_ws.local_viewport_slot, 0);  // no session: no local slot 1
        // The display aspect goes through the mods' setters of the host frame.
        EXPECT_EQ(g_video_aspect_num, k.on ? k.num : 4);
        EXPECT_EQ(g_video_aspect_den, k.on ? k.den : 3);
        EXPECT_EQ(g_ws_adaptive_view, k.adaptive ? 1 : 0);
        EXPECT_EQ(g_ws_adaptive_max_num, k.adaptive ? 21 : 16);
        EXPECT_EQ(g_ws_adaptive_max_den, 9);
    }
    // With the viewport at 0 this call switches the widescreen engine's setting off again; the
    // aspect globals are then put back by hand.
    g_netplay_local_viewport = g_netplay_local_viewport_aspect = 0;
    apply_netplay_local_viewport_aspect(false);
    g_video_aspect_num = 4, g_video_aspect_den = 3;
    g_ws_adaptive_view = 0;
    g_ws_adaptive_max_num = 16, g_ws_adaptive_max_den = 9;
}

// Without OpenGL the forcing needs the software present path; until it exists the lock
// stays clear and the next call tries again.
TEST(NetplaySoftwareGpu, ForcingWaitsForTheSoftwarePresentPath)
{
    ScopedEnv env{{"SDL_VIDEODRIVER", "dummy"}};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    g_gl_active = false;
    s_netplay_sw_gpu_locked = 0;
    g_video_scale = 3;
    g_gl_fbo_present = 1;
    testing::internal::CaptureStderr();
    // No window exists yet. The software backend and scale 1 are applied all the same; only the
    // lock waits, so the next call goes through the whole step again.
    psx_frontend_netplay_force_sw_gpu();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "durezavor: netplay SW GPU forced but present path failed (expect black/empty window \u2014 will "
                   "retry)\n");
    EXPECT_EQ(s_netplay_sw_gpu_locked, 0);
    EXPECT_EQ(g_gl_fbo_present, 0);
    EXPECT_EQ(s_netplay_sim_native_scale, 1);
    EXPECT_EQ(gr_backend(), GR_KIND_SOFTWARE);
    EXPECT_EQ(gr_scale(), 1);

    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    sdl_window = window;
    sdl_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl_renderer, nullptr) << SDL_GetError();
    sdl_texture = SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 64, 64);
    // A stack array used as a mark: the test checks that the forcing keeps this pointer and does
    // not put a buffer of its own in its place.
    uint32_t pixels[16] = {};
    sdl_pixel_buf = pixels;
    testing::internal::CaptureStderr();
    psx_frontend_netplay_force_sw_gpu();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "durezavor: netplay software GPU (CPU-authoritative VRAM; sim scale 1)\n");
    EXPECT_EQ(s_netplay_sw_gpu_locked, 1);
    EXPECT_EQ(sdl_pixel_buf, pixels);  // what exists is kept
    // Locked with its present objects in place: only the scale is applied again, quietly.
    testing::internal::CaptureStderr();
    psx_frontend_netplay_force_sw_gpu();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gr_scale(), 1);

    // A window and nothing else: the forcing makes the software present path itself, at
    // scale 1 whatever the settings' scale.
    sdl_pixel_buf = nullptr;
    SDL_DestroyTexture(sdl_texture);
    SDL_DestroyRenderer(sdl_renderer);
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    s_netplay_sw_gpu_locked = 0;
    testing::internal::CaptureStderr();
    psx_frontend_netplay_force_sw_gpu();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "durezavor: netplay software GPU (CPU-authoritative VRAM; sim scale 1)\n");
    EXPECT_EQ(s_netplay_sw_gpu_locked, 1);
    ASSERT_NE(sdl_renderer, nullptr);
    ASSERT_NE(sdl_texture, nullptr);
    ASSERT_NE(sdl_pixel_buf, nullptr);
    int tw = 0, th = 0;
    SDL_QueryTexture(sdl_texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 640);
    EXPECT_EQ(th, 576);
    EXPECT_EQ(sdl_pixel_buf_pixels, size_t(640) * 576);
    EXPECT_EQ(g_logical_w, 640);

    // This buffer was allocated by the forcing, so it has to be deleted here, in contrast to the
    // stack array above.
    delete[] sdl_pixel_buf;
    sdl_pixel_buf = nullptr;
    sdl_pixel_buf_pixels = 0;
    SDL_DestroyTexture(sdl_texture);
    SDL_DestroyRenderer(sdl_renderer);
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    SDL_DestroyWindow(window);
    sdl_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_netplay_sw_gpu_locked = 0;
    g_video_scale = 1;
}
