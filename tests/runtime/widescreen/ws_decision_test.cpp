// The 4:3 decision: its truth table over the gameplay gate, the switches and the evidence
// stamps; the GTE's projection counts; the environment switch; the movie check (24-bit
// display, the MDEC) once per frame; the side-effect-free gate read; the debug record; and
// the census CSV.
#include "tests/runtime/widescreen/ws_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/mdec.h"
#include "runtime/guest_code/guest_code_services.h"
#include "tests/support/test_support.h"

namespace {

using namespace ws_test;

constexpr u32 kGateAddr = 0x800A0000;

// The decision returns 1 for a picture to be shown at 4:3 and 0 for a wide one. Evidence is kept
// as frame stamps in g_ws, so the tests write stamps directly and move time on with next_frames.
class WsDecision : public WsEngineTest {
protected:
    void SetUp() override
    {
        WsEngineTest::SetUp();
        gpu_ws_configure(16, 9, 0, 0, 1);
        // 1000 frames is far outside the windows tested here, of which the longest is 45 frames,
        // so each test starts without evidence.
        g_ws.last_tag_stamp = g_ws.sust_ovh_stamp = g_ws.last_gte_stamp = now() - 1000;
        // A value set in the shell that runs the tests would otherwise force the answer.
        unsetenv("PSX_WS_FORCE_2D");
    }
    void TearDown() override
    {
        unsetenv("PSX_WS_FORCE_2D");
        WsEngineTest::TearDown();
    }
    // Makes 3 and 7 the gameplay values and stores the current state. Any other word, such as the
    // 5 used below, means the game is not in gameplay.
    static void set_gate(u32 word)
    {
        const i32 values[] = {3, 7};
        gpu_ws_set_gameplay_state_gate(kGateAddr, values, 2);
        poke_word(kGateAddr, word);
    }
};

// Serves in two columns of the table: as a gate word it means that no gate is set, as an age that
// the stamp is long past.
constexpr int kNone = -1;

TEST_F(WsDecision, TruthTable)
{
    struct Case {
        const char* name;
        int mode;
        // A gate that says no gameplay outweighs all evidence. One that says gameplay lets
        // overhang alone decide, where without a gate a tag and overhang are both needed.
        int gate_word;  // kNone: no gate
        bool full_2d, game_mode, depth24;
        // The pairs of neighbouring ages mark the last frame that still counts: 2 for a tag, 6 for
        // overhang and 45 for projections.
        int tag_age, ovh_age, gte_age;  // frames since the stamp, kNone: long ago
        int native_43;
    } cases[] = {
        {"widescreen off", 0, 5, false, false, true, kNone, kNone, kNone, 0},
        {"gate not gameplay, whatever the evidence", 1, 5, true, true, false, 0, 0, 0, 1},
        {"gate gameplay, sustained overhang 3 frames ago", 1, 7, false, false, false, kNone, 3, kNone, 0},
        {"gate gameplay, overhang 6 frames ago", 1, 3, false, false, false, kNone, 6, kNone, 0},
        {"gate gameplay, overhang 7 frames ago", 1, 7, false, false, false, kNone, 7, kNone, 1},
        {"gate gameplay, full 2D", 1, 7, true, false, false, kNone, kNone, kNone, 0},
        {"gate gameplay, GTE game mode", 1, 7, false, true, false, kNone, kNone, kNone, 0},
        {"gate gameplay on a 24-bit picture", 1, 7, false, false, true, kNone, 3, kNone, 1},
        {"no gate: tag 2 and overhang 6 frames ago", 1, kNone, false, false, false, 2, 6, kNone, 0},
        {"no gate: tag 3 frames ago", 1, kNone, false, false, false, 3, 0, kNone, 1},
        {"no gate: overhang 7 frames ago", 1, kNone, false, false, false, 0, 7, kNone, 1},
        {"no gate: no evidence", 1, kNone, false, false, false, kNone, kNone, kNone, 1},
        {"no gate: full 2D", 1, kNone, true, false, false, kNone, kNone, kNone, 0},
        {"no gate: full 2D on a 24-bit picture", 1, kNone, true, false, true, 0, 0, 0, 1},
        {"game mode: projections 45 frames ago", 1, kNone, false, true, false, kNone, kNone, 45, 0},
        {"game mode: projections 46 frames ago", 1, kNone, false, true, false, kNone, kNone, 46, 1},
        {"game mode: a fresh tag needs no overhang", 1, kNone, false, true, false, 1, kNone, 46, 0},
        {"projections without game mode", 1, kNone, false, false, false, kNone, kNone, 0, 1},
        {"native-wide mode decides alike", 2, kNone, false, false, false, 3, 0, kNone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The movie check is made once per frame, so each case needs a new frame or it would be
        // judged by the colour depth of the case before.
        next_frames(1000);
        gpu_ws_configure(16, 9, 0, 0, c.mode);
        // A count of 0 removes the gate that an earlier case may have set.
        if (c.gate_word == kNone)
            gpu_ws_set_gameplay_state_gate(0, nullptr, 0);
        else
            set_gate(u32(c.gate_word));
        gpu_ws_set_full_2d(c.full_2d);
        gpu_ws_set_gte_game_mode(c.game_mode);
        show_display(1, c.depth24 ? kDepth24 : 0);
        // Reads the frame count when called, after the frames have been advanced, so the ages are
        // exact for this case.
        auto stamp = [](int age) { return now() - u32(age == kNone ? 1000 : age); };
        g_ws.last_tag_stamp = stamp(c.tag_age);
        g_ws.sust_ovh_stamp = stamp(c.ovh_age);
        g_ws.last_gte_stamp = stamp(c.gte_age);
        EXPECT_EQ(gpu_ws_present_native_43(), c.native_43);
    }
}

TEST_F(WsDecision, GteProjectionsAreEvidenceInGameMode)
{
    gpu_ws_set_gte_game_mode(1);
    // Calls within one frame add up: 1 + 1 stays below the three vertices needed, and the third
    // call completes them.
    psx_ws_note_gte_project(1);
    psx_ws_note_gte_project(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 1) << "two vertices are not enough";
    psx_ws_note_gte_project(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 0) << "three are";
    // Evidence still counts at an age of 45 frames and expires at 46.
    next_frames(45);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    // With game mode off, even a fresh set of three vertices must not change the answer.
    gpu_ws_set_gte_game_mode(0);
    psx_ws_note_gte_project(3);
    EXPECT_EQ(gpu_ws_present_native_43(), 1) << "outside game mode projections are no evidence";
}

TEST_F(WsDecision, SustainedWorldNeedsTwoFramesInARow)
{
    WsDebug d{};
    const u32 first = now();
    // 48 vertices make the first frame a world frame. One frame alone must not set the stamp,
    // which needs a second such frame directly after it.
    psx_ws_note_gte_project(3 * 16);
    next_frames(1);
    for (int i = 0; i < 15; ++i)
        psx_ws_note_gte_project(3);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.gte_verts, 48u) << "the previous frame's count";
    // 15 * 3 = 45 vertices fall short of the 48 that the next call completes, so the stamp cannot
    // be this frame's yet.
    EXPECT_NE(d.last_world3d_frame, first + 1) << "45 so far";
    psx_ws_note_gte_project(3);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.last_world3d_frame, first + 1);
    // Advancing by two leaves one frame with no vertices between the busy ones. The 48 that follow
    // find 0 in the frame before, so the stamp stays where it was.
    next_frames(2);  // a frame without projections
    psx_ws_note_gte_project(48);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.gte_verts, 0u) << "the previous frame had none";
    EXPECT_EQ(d.last_world3d_frame, first + 1) << "a gap of one frame is not sustained";
}

TEST_F(WsDecision, ForceTwoDimensionalFromTheEnvironment)
{
    // Of the values tried, 1 and 10 force the wide picture; 0, a word or no variable at all leave
    // the decision at 4:3.
    struct Case {
        const char* value;  // null: unset
        int native_43;
    } cases[] = {{"1", 0}, {"10", 0}, {"0", 1}, {"", 1}, {"yes", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("PSX_WS_FORCE_2D", c.value, 1);
        else
            unsetenv("PSX_WS_FORCE_2D");
        // -1 marks the variable as not yet read. Without this the answer for the first value would
        // be kept for all the others.
        g_ws.force_2d_env = -1;
        EXPECT_EQ(gpu_ws_present_native_43(), c.native_43);
    }
    setenv("PSX_WS_FORCE_2D", "1", 1);
    // The last case stored the answer for an unset variable, so setting it now has no effect.
    EXPECT_EQ(gpu_ws_present_native_43(), 1) << "read once";
}

TEST_F(WsDecision, TheGateWordIsReadWithoutSideEffects)
{
    // With full 2D on, the gate alone decides: a matching word gives 0 and any other gives 1.
    gpu_ws_set_full_2d(1);
    // 0 is listed as gameplay so that a register read as 0 gives a visible result: the gate
    // matches and the picture is wide.
    const i32 zero[] = {0};
    gpu_ws_set_gameplay_state_gate(0x1F801814, zero, 1);  // GPUSTAT
    const u32 polls = g_gpu.gpustat_poll_count;
    EXPECT_EQ(gpu_ws_present_native_43(), 0) << "a device register reads 0";
    EXPECT_EQ(g_gpu.gpustat_poll_count, polls) << "the device saw no read";
    const i32 seven[] = {7};
    gpu_ws_set_gameplay_state_gate(0x1F800010, seven, 1);  // the scratchpad
    poke_word(0x1F800010, 7);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    // The gate is set through KSEG1 and the word is written through KSEG0; both name the same RAM,
    // so the gate has to see each write.
    gpu_ws_set_gameplay_state_gate(0xA00A0000, seven, 1);  // RAM through KSEG1
    poke_word(kGateAddr, 8);
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    poke_word(kGateAddr, 7);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    // Values beyond 16 are dropped; a count of 0 is no gate.
    std::vector<i32> many(17, 1);
    // Index 16 is the first value beyond the 16 kept. Only it equals the 9 written to the gate, so
    // the gate fails to match.
    many[16] = 9;
    gpu_ws_set_gameplay_state_gate(kGateAddr, many.data(), 17);
    poke_word(kGateAddr, 9);
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    gpu_ws_set_gameplay_state_gate(kGateAddr, many.data(), 0);
    // The word is still 9 and matches nothing, yet with the gate gone full 2D decides and the
    // picture is wide.
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
}

TEST_F(WsDecision, TheMovieCheckIsMadeOncePerFrame)
{
    gpu_ws_set_full_2d(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    show_display(1, kDepth24);
    // The call before the depth changed has already settled this frame, so the new depth shows
    // only after next_frames.
    EXPECT_EQ(gpu_ws_present_native_43(), 0) << "the frame's answer stands";
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    show_display(1, 0);
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);

    // A colour decode of the movie decoder (one truncated macroblock is enough).
    mdec_init();
    psx_cycle_count = 100'000'000;
    // Starts a colour decode announced as one parameter word. The next write supplies it: a block
    // header in the low half and the end-of-block code 0xFE00 in the high half.
    mdec_write(0x1F801820, MDEC_CMD_DECODE << MDEC_CMD_SHIFT | MDEC_DEPTH_15BIT << MDEC_CMD_DEPTH_SHIFT | 1);
    mdec_write(0x1F801820, 0xFE000000u | (1 << 10 | 4));
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 1) << "a movie is playing";
    // Age is measured in machine cycles and not in frames shown, so the clock has to be moved on
    // by hand: 31 frames is just past the limit of 30.
    psx_cycle_count += 31 * MDEC_FRAME_CYCLES;
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 0) << "the last decode is more than 30 frames old";
}

TEST_F(WsDecision, DebugRecord)
{
    gpu_ws_set_activation_guard_pixels(4);
    gpu_ws_set_auto_ui_squash(1);
    // The three stamps get different ages so that a record with two fields swapped would show. The
    // first two are also recent enough, at 1 and 2 frames, to make the picture wide.
    g_ws.last_tag_stamp = now() - 1;
    g_ws.sust_ovh_stamp = now() - 2;
    g_ws.last_3d_stamp = now() - 3;
    WsDebug d{};
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.configured, 1u);
    EXPECT_EQ(d.active, 1u);
    EXPECT_EQ(d.game_mode, 1u);
    EXPECT_EQ(d.present_native_43, 0u);
    EXPECT_EQ(d.x_margin, 53);
    // The margin of 53 plus the 4 guard pixels set above.
    EXPECT_EQ(d.activation_margin, 57);
    // The squash is 3/4, the ratio of 4:3 to 16:9.
    EXPECT_EQ(d.squash[0], 3);
    EXPECT_EQ(d.squash[1], 4);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.nw_extra, 0);
    EXPECT_EQ(d.cur_frame, s_frame_count);
    EXPECT_EQ(d.last_tag_frame, now() - 1);
    EXPECT_EQ(d.last_ovh_frame, now() - 2);
    EXPECT_EQ(d.last_3d_frame, now() - 3);
    EXPECT_EQ(d.auto_ui.configured, 1);
    // Inside g_ws the missing rank is 0xFFFF; the record reports it as -1.
    EXPECT_EQ(d.auto_ui.ot_rank, -1) << "no pre-pass rank";
    g_ws.ui_prepass_rank = 5;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.auto_ui.ot_rank, 5);
    gpu_ws_set_auto_ui_squash(0);
    EXPECT_EQ(g_ws.ui_prepass_rank, 0xFFFF) << "switching clears the pre-pass results";

    set_gate(5);  // not gameplay: the tag does not count
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.game_mode, 0u);
    EXPECT_EQ(d.present_native_43, 1u);
    // Once the picture is judged 4:3 widening is inactive and the margin drops to 0, though the
    // configuration is unchanged.
    EXPECT_EQ(d.active, 0u);
    EXPECT_EQ(d.x_margin, 0);
    gpu_ws_get_debug(nullptr);
}

// ---- The census ----

class WsCensus : public WsEngineTest {
protected:
    void SetUp() override
    {
        WsEngineTest::SetUp();
        // The census is one global ring, so it is emptied before and after each test to keep
        // sequence numbers and records from carrying over.
        ws_census.clear();
    }
    void TearDown() override
    {
        ws_census.clear();
        WsEngineTest::TearDown();
    }
    static std::string text(const std::filesystem::path& path)
    {
        const std::vector<uint8_t> bytes = test_support::read_file(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // Records appended until the ring's sequence reaches `count`; the given ones at their
    // sequence numbers, frame-0 filler elsewhere.
    static void append_up_to(u64 count, const std::vector<std::pair<u64, WsCensusRecord>>& at)
    {
        // Continues from the ring's current sequence, so a second call adds only what is missing.
        // Sequence numbers not named get an empty record of frame 0, which the windows used after
        // a wrap leave out.
        for (u64 seq = ws_census.sequence(); seq < count; ++seq) {
            WsCensusRecord r{};
            for (const auto& [s, record] : at)
                if (s == seq)
                    r = record;
            ASSERT_TRUE(ws_census.append(r));
        }
    }
};

TEST_F(WsCensus, DumpWritesTheFramesOfTheWindowOldestFirst)
{
    // The ring has wrapped: slots 0 and 1 hold the two newest records, slot 2 the oldest.
    const u64 cap = kWsCensusCapacity;
    // With two records more than the ring holds, sequences 0 and 1 have been overwritten by the
    // last two, in the same slots. The record of frame 9 lies just before the window of 10 to 12
    // and must be skipped, though it is stored between frames 10 and 11.
    append_up_to(cap + 2, {{2, WsCensusRecord{10, 0x801234AB, -5, 7, -20, 30, -24, 400, 64, 0x2C, 1}},
                           {3, WsCensusRecord{9, 0x80000020, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}},
                           {cap, WsCensusRecord{11, 0xFFFFFFFF, 0, 0, 5, 6, 5, 5, 0, 0x65, 0}},
                           {cap + 1, WsCensusRecord{12, 0x80000010, 1, 2, 3, 4, 3, 3, 320, 0x38, 0}}});
    ASSERT_EQ(ws_census.data()[2].frame, 10u);
    ASSERT_EQ(ws_census.data()[0].frame, 11u);
    test_support::TempDir dir;
    EXPECT_EQ(gpu_ws_census_dump(10, 12, (dir / "census.csv").c_str()), 3);
    EXPECT_EQ(text(dir / "census.csv"),
              "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n"
              "10,0x801234AB,-5,7,-20,30,-24,400,64,0x2C,1\n"
              "11,0xFFFFFFFF,0,0,5,6,5,5,0,0x65,0\n"
              "12,0x80000010,1,2,3,4,3,3,320,0x38,0\n");
    // A window that matches nothing still produces a file with the header line, unlike an empty
    // ring.
    EXPECT_EQ(gpu_ws_census_dump(13, 20, (dir / "empty.csv").c_str()), 0);
    EXPECT_EQ(text(dir / "empty.csv"), "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n");
}

TEST_F(WsCensus, DumpBeforeTheRingIsFullAndItsFailures)
{
    append_up_to(2, {{0, WsCensusRecord{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}},
                     {1, WsCensusRecord{1, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}}});
    // Written straight into the slot, so the sequence stays at 2. Its frame 1 lies in the window,
    // and a dump that scanned all slots would return 3.
    ws_census.data()[5] = WsCensusRecord{1, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0};  // never written
    test_support::TempDir dir;
    EXPECT_EQ(gpu_ws_census_dump(0, 0xFFFFFFFF, (dir / "a.csv").c_str()), 2);
    // The directory does not exist, so the file cannot be opened and the dump reports -1, distinct
    // from 0 for no rows.
    EXPECT_EQ(gpu_ws_census_dump(0, 1, (dir / "missing" / "a.csv").c_str()), -1);
    EXPECT_EQ(gpu_ws_census_seq(), 2u);

    EXPECT_EQ(gpu_ws_census_set(7), 1);
    EXPECT_EQ(g_ws.census_on, 1);
    EXPECT_EQ(gpu_ws_census_set(0), 0);
    gpu_ws_census_set(1);

    ws_census.clear();
    EXPECT_EQ(gpu_ws_census_dump(0, 1, (dir / "b.csv").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.csv")) << "nothing recorded: no file";
}

} // namespace
