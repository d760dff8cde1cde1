// The entry points mods, machine state and the debug server use: the mod settings with
// their limits and messages, frame hooks, the video switches, and what a state load resets.
#include <string>
#include <vector>

#include "frontend/frontend_services.h"
#include "frontend/host_frame_state.h"
#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/mods/mod_registry.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sound_host/audio_pump.h"
#include "tests/frontend/host_frame_rig.h"

namespace {

// Calls the entry points directly and checks three things: what they return, what they print and
// which globals they change. The settings tests run a call through said, which keeps its standard
// output and standard error apart, since an accepted setting reports on the one and a refused one
// on the other. The globals are shared by the whole process, so the loops put them to known values
// before each case; that is how a refusal can be seen to leave them alone. The later tests run
// whole frames or state loads on the rig and look at the host frame state, guest memory and the
// on-screen text.
class Services : public HostFrameTest {};

struct Said {
    int result;
    std::string out, err;
};

// Runs one call with both streams captured. The standard error capture starts before the standard
// output one and ends after it, so both cover the whole call. GoogleTest allows one capture per
// stream at a time, so the callable must not capture either stream itself.
template <class F>
Said said(F&& f)
{
    Said s{};
    testing::internal::CaptureStderr();
    // captured_stdout hands back the text, so the call's own result is stored from inside the
    // lambda.
    s.out = captured_stdout([&] { s.result = f(); });
    s.err = testing::internal::GetCapturedStderr();
    return s;
}

} // namespace

TEST_F(Services, FixedAspectBetweenFourThreeAndThirtyTwoNine)
{
    struct Case {
        uint32_t num, den;
        bool accepted;
    };
    // The ends of the range are accepted, 4:3 (1.33) and 32:9 (3.56). Just outside them 5:4 (1.25)
    // and 33:9 (3.67) are refused, and so is a zero numerator.
    const Case cases[] = {{4, 3, true},  {16, 9, true},  {21, 9, true}, {32, 9, true},
                          {5, 4, false}, {33, 9, false}, {100, 9, false}, {0, 3, false}};
    for (const Case& c : cases) {
        // Every case starts from 4:3 with the adaptive view on. For the accepted 4:3 row the
        // numerator is 4 before and after, so only the cleared adaptive flag shows that the call
        // took effect.
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
        g_ws_adaptive_view = 1;
        const Said s = said([&] { return psx_mod_set_fixed_display_aspect(c.num, c.den); });
        const std::string aspect = std::to_string(c.num) + ":" + std::to_string(c.den) + "\n";
        EXPECT_EQ(s.result, c.accepted ? 1 : 0) << aspect;
        if (c.accepted) {
            EXPECT_EQ(s.out, "durezavor: mod selected fixed display aspect " + aspect);
            EXPECT_EQ(g_video_aspect_num, int(c.num));
            EXPECT_EQ(g_ws_adaptive_view, 0);
        } else {
            EXPECT_EQ(s.err, "durezavor: mod rejected invalid display aspect " + aspect);
            EXPECT_EQ(g_video_aspect_num, 4);
            EXPECT_EQ(g_ws_adaptive_view, 1) << "a rejection changes nothing";
        }
    }
    EXPECT_EQ(said([] { return psx_mod_set_fixed_display_aspect_16_9(); }).out,
              "durezavor: mod selected fixed display aspect 16:9\n");
    // The arguments give the widest aspect of the range, not the starting one: with 21:9 the
    // message still names 16:9 as the initial aspect.
    const Said adaptive = said([] { return psx_mod_set_adaptive_display_aspect(21, 9); });
    EXPECT_EQ(adaptive.out, "durezavor: mod selected adaptive display aspect (initial 16:9, range 4:3 through 21:9)\n");
    EXPECT_EQ(g_ws_adaptive_view, 1);
    EXPECT_EQ(said([] { return psx_mod_set_adaptive_display_aspect(3, 3); }).err,
              "durezavor: mod rejected invalid adaptive display aspect 3:3\n");
}

TEST_F(Services, NativeVblankRateAndInterpolation)
{
    // The vsync and period members are the values expected after the call, for refused rates as
    // well.
    struct Case {
        uint32_t rate;
        int result, vsync;
        double period;
        const char* line;
    };
    // The period is 1000 / rate in milliseconds, so 120 gives 8.3333; rate 0 means uncapped and
    // stores a period of 0. Of the accepted rates only 60 keeps vsync on.
    const Case rates[] = {
        {60, 1, 1, 1000.0 / 60, "durezavor: mod selected native guest VBlank pacing at 60 FPS (16.6667 ms/frame)\n"},
        {120, 1, 0, 1000.0 / 120, "durezavor: mod selected native guest VBlank pacing at 120 FPS (8.3333 ms/frame)\n"},
        {0, 1, 0, 0.0, "durezavor: mod selected uncapped native guest VBlank pacing\n"},
        {59, 0, 1, 16.0, "durezavor: mod rejected invalid native VBlank rate 59 FPS\n"},
        {1001, 0, 1, 16.0, "durezavor: mod rejected invalid native VBlank rate 1001 FPS\n"},
    };
    for (const Case& c : rates) {
        g_video_vsync = 1;
        // None of the accepted rows gives 16.0, so finding it afterwards proves that a refused
        // rate wrote neither period.
        g_guest_frame_period_ms = g_frame_period_ms = 16.0;
        const Said s = said([&] { return psx_mod_set_native_vblank_rate(c.rate); });
        EXPECT_EQ(s.result, c.result) << c.rate;
        EXPECT_EQ(c.result ? s.out : s.err, c.line);
        EXPECT_EQ(g_video_vsync, c.vsync) << c.rate;
        EXPECT_DOUBLE_EQ(g_frame_period_ms, c.period);
        EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, c.period);
    }

    // Both start at the opposite of what interpolation needs, so the checks below show that the
    // call itself switches the renderer to 1 and vsync off.
    g_video_renderer = 0;
    g_video_vsync = 1;
    Said s = said([] { return psx_mod_set_frame_interpolation(0); });
    EXPECT_EQ(s.out, "durezavor: mod selected display-refresh presentation-only temporal blending; guest timing "
                     "remains stock (no motion vectors)\n");
    EXPECT_EQ(g_video_renderer, 1);
    EXPECT_EQ(g_video_vsync, 0);
    EXPECT_EQ(g_frame_interpolation, 1);
    EXPECT_EQ(g_frame_interpolation_fps, 0);
    s = said([] { return psx_mod_set_frame_interpolation(144); });
    EXPECT_EQ(s.out, "durezavor: mod selected presentation-only temporal blending at 144 presents/s; guest timing "
                     "remains stock (no motion vectors)\n");
    EXPECT_EQ(g_frame_interpolation_fps, 144);
    // A refused rate must leave the 144 of the last accepted call in place.
    s = said([] { return psx_mod_set_frame_interpolation(59); });
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.err, "durezavor: mod rejected invalid interpolated frame rate 59 FPS\n");
    EXPECT_EQ(g_frame_interpolation_fps, 144);

    EXPECT_EQ(said([] { return psx_mod_set_frame_interpolation_blend(1); }).out,
              "durezavor: frame-interpolation blend = motion-adaptive clarity\n");
    EXPECT_EQ(said([] { return psx_mod_set_frame_interpolation_blend(0); }).out,
              "durezavor: frame-interpolation blend = linear crossfade\n");
    EXPECT_EQ(said([] { return psx_mod_set_frame_interpolation_blend(2); }).err,
              "durezavor: mod rejected invalid frame-interpolation blend 2\n");
    // Still the 0 of the last accepted call; the refused 2 was not stored.
    EXPECT_EQ(g_frame_interpolation_blend, 0);
}

TEST_F(Services, SkippingBezelLoadsAndDiscSpeed)
{
    EXPECT_EQ(said([] { return psx_mod_set_auto_skip_fmv(1); }).out, "durezavor: mod enabled automatic FMV skipping\n");
    EXPECT_EQ(g_auto_skip_fmv, 1);
    EXPECT_EQ(said([] { return psx_mod_set_auto_skip_fmv(0); }).out,
              "durezavor: mod disabled automatic FMV skipping\n");
    // This switch refuses 3 instead of reading it as on, unlike psx_smooth_60fps_set, which turns
    // 5 into 1.
    EXPECT_EQ(said([] { return psx_mod_set_auto_skip_fmv(3); }).err,
              "durezavor: mod rejected invalid auto-skip-FMV value 3\n");

    // The empty path is tried first, while the renderer is still 0: an accepted path sets it to 1,
    // after which a refusal could no longer be seen to leave it alone.
    g_video_renderer = 0;
    EXPECT_EQ(said([] { return psx_mod_set_bezel_artwork(""); }).err,
              "durezavor: mod rejected empty bezel artwork path\n");
    EXPECT_EQ(g_video_renderer, 0);
    EXPECT_EQ(said([] { return psx_mod_set_bezel_artwork("art/frame.png"); }).out,
              "durezavor: mod selected bezel artwork art/frame.png\n");
    EXPECT_EQ(g_bezel_path, "art/frame.png");
    EXPECT_EQ(g_video_renderer, 1);

    struct Load {
        uint32_t multiplier, release;
        int result;
    };
    // A multiplier of 1024 and 60 release frames are still accepted. One more in either value is
    // enough to refuse the pair, even when the other one is fine.
    for (const Load& c : {Load{0, 0, 1}, Load{1024, 60, 1}, Load{1025, 0, 0}, Load{8, 61, 0}}) {
        // 0 is a valid setting here, so -1 marks a value that was not written.
        g_mod_load_multiplier = g_mod_release_frames = -1;
        const Said s = said([&] { return psx_mod_set_load_acceleration(c.multiplier, c.release); });
        EXPECT_EQ(s.result, c.result) << c.multiplier << "/" << c.release;
        EXPECT_EQ(s.out, "") << "an accepted load setting says nothing";
        EXPECT_EQ(g_mod_load_multiplier, c.result ? int(c.multiplier) : -1);
        if (!c.result) {
            EXPECT_EQ(s.err, "durezavor: mod rejected load acceleration (multiplier " + std::to_string(c.multiplier) +
                                 ", release frames " + std::to_string(c.release) + ")\n");
        }
    }

    // The stored members are what the two globals must hold after the call, where -1 is the mark
    // set before it.
    struct Disc {
        uint32_t divisor, budget;
        int result, stored_divisor, stored_budget;
    };
    // A divisor other than 0 decides alone, so 2 with a budget of 999 passes and the budget global
    // reads -1. With divisor 0 the budget counts: 5 and 256 pass, 0 and 257 do not.
    const Disc discs[] = {
        {2, 999, 1, 2, -1},     // the budget is ignored with a divisor
        {1024, 0, 1, 1024, -1},
        {0, 5, 1, 0, 5},        // instant loading with its budget
        {0, 256, 1, 0, 256},
        {0, 0, 0, -1, -1},
        {0, 257, 0, -1, -1},
        {1025, 0, 0, -1, -1},
    };
    for (const Disc& c : discs) {
        g_mod_disc_speed_divisor = g_mod_instant_budget = -1;
        const Said s = said([&] { return psx_mod_set_disc_speed(c.divisor, c.budget); });
        EXPECT_EQ(s.result, c.result) << c.divisor << "/" << c.budget;
        EXPECT_EQ(g_mod_disc_speed_divisor, c.stored_divisor);
        EXPECT_EQ(g_mod_instant_budget, c.stored_budget);
        if (!c.result) {
            EXPECT_EQ(s.err, "durezavor: mod rejected disc speed (divisor " + std::to_string(c.divisor) +
                                 ", instant budget " + std::to_string(c.budget) + ")\n");
        }
    }
}

namespace {
// The hooks are plain functions without an argument, so they record their calls here: hook_a adds
// 1 and hook_b adds 2.
std::vector<int> s_hook_calls;
void hook_a()
{
    s_hook_calls.push_back(1);
}
void hook_b()
{
    s_hook_calls.push_back(2);
}
} // namespace

TEST_F(Services, FrameHooksRunOncePerFrameInOrder)
{
    // hook_b goes in first, so the expected 2, 1 can only come from the order of registration. The
    // null hook between them must be dropped without disturbing its neighbours.
    mod_register_frame_hook(hook_b);
    mod_register_frame_hook(nullptr);
    mod_register_frame_hook(hook_a);
    open_window(640, 480);
    set_display(240);
    frame();
    frame();
    EXPECT_EQ(s_hook_calls, (std::vector<int>{2, 1, 2, 1}));
}

TEST_F(Services, VideoSwitchesForTheDebugServer)
{
    // Any value but 0 counts as on; the return value is the stored 0 or 1, not the argument.
    EXPECT_EQ(psx_smooth_60fps_set(5), 1);
    EXPECT_EQ(g_smooth_60fps, 1);
    EXPECT_EQ(psx_smooth_60fps_set(0), 0);

    // Differs from the 0.25 set next, so reading 0.25 back shows that the call stored it.
    g_video_scanline_strength = 0.5;
    EXPECT_EQ(psx_video_set_scanlines(1, 0.25f), 1);
    float strength = 0.0f;
    EXPECT_EQ(psx_video_get_scanlines(&strength), 1);
    EXPECT_FLOAT_EQ(strength, 0.25f);
    psx_video_set_scanlines(1, 1.5f);
    EXPECT_EQ(psx_video_get_scanlines(&strength), 1);
    EXPECT_FLOAT_EQ(strength, 0.25f) << "out of 0..1: the stored strength stays";
    // The switch and the strength are handled separately: an out-of-range strength is dropped, but
    // turning the scanlines off still works.
    EXPECT_EQ(psx_video_set_scanlines(0, -1.0f), 0);
    // The strength pointer may be null when only the switch is wanted.
    EXPECT_EQ(psx_video_get_scanlines(nullptr), 0);

    g_active_config_path.clear();
    g_auto_skip_fmv = 1;
    g_fmv_skip_total_table = 0x80012340;
    const char* path = nullptr;
    int enabled = 0;
    uint32_t table = 0;
    // Outputs the caller does not want are passed as null. An empty configuration path comes back
    // as the text (null), not as a null pointer, so it can be printed as it is.
    debug_get_fmv_config(&enabled, &table, nullptr, nullptr, &path);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(table, 0x80012340u);
    EXPECT_STREQ(path, "(null)");
    g_active_config_path = "/games/game.toml";
    debug_get_fmv_config(nullptr, nullptr, nullptr, nullptr, &path);
    EXPECT_STREQ(path, "/games/game.toml");
}

TEST_F(Services, NativeWideAppliesAtOnceOnlyOnceEngaged)
{
    // A wide aspect is needed for the modes below; at 4:3 the projection mode is 0 even with
    // native-wide on.
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_ws_engaged = false;
    EXPECT_EQ(psx_ws_set_native_wide(0), 0);
    EXPECT_EQ(g_ws_projection_mode, -1) << "worked out again at engagement";
    WsDebug dbg{};
    gpu_ws_get_debug(&dbg);
    EXPECT_EQ(dbg.mode, 0) << "nothing applied before engagement";

    // From here the setter takes effect within the call: 0 selects projection mode 1, the squash,
    // and 1 selects mode 2, native-wide. The GPU side must report the same mode each time.
    g_ws_engaged = true;
    EXPECT_EQ(psx_ws_set_native_wide(0), 0);
    EXPECT_EQ(g_ws_projection_mode, 1);
    gpu_ws_get_debug(&dbg);
    EXPECT_EQ(dbg.mode, 1);
    EXPECT_NE(dbg.squash[0], dbg.squash[1]) << "the projection squashes";
    EXPECT_EQ(psx_ws_set_native_wide(1), 1);
    EXPECT_EQ(g_ws_projection_mode, 2);
    gpu_ws_get_debug(&dbg);
    EXPECT_EQ(dbg.mode, 2);
    EXPECT_EQ(psx_ws_get_native_wide(), 1);
}

TEST_F(Services, SaveAndLoadMessages)
{
    struct Case {
        int is_load, slot, ok;
        const char* text;
    };
    // Slots count from 0 in the call and from 1 in the message, so slot 2 reads as slot 3.
    const Case cases[] = {{0, 2, 1, "Saved slot 3"}, {1, 0, 1, "Loaded slot 1"}, {1, 11, 0, "Load failed slot 12"},
                          {0, 4, 0, "Save failed slot 5"}};
    for (const Case& c : cases) {
        // Both are cleared for each case, or the guard set by the successful load would still be
        // there when the failed load is checked.
        host_rig::world.slots_changed = 0;
        g_savestate_input_guard_max_until = 0;
        psx_frontend_on_savestate_notify(c.is_load, c.slot, c.ok);
        EXPECT_TRUE(osd_shows(c.text)) << c.text;
        // Only a successful save changes the list of slots, and only a successful load arms the
        // input guard.
        EXPECT_EQ(host_rig::world.slots_changed, !c.is_load && c.ok ? 1 : 0) << c.text;
        EXPECT_EQ(g_savestate_input_guard_max_until != 0, c.is_load && c.ok) << c.text;
    }
}

namespace {
int g_mod_vblanks = 0;
void count_mod_vblank() { ++g_mod_vblanks; }
} // namespace

TEST_F(Services, AStateLoadPutsTheModPlanBackAndGivesItsPluginsAVerticalBlank)
{
    using namespace DUREzavorV4;
    mod_register_vblank_plugin("test.counter", count_mod_vblank);
    ASSERT_TRUE(mod_plugin_registered("test.counter"));
    // Starts from an empty mod state, so the single write and the single plugin below are the
    // whole plan.
    state() = RuntimeMods();
    state().active = state().committed.ok = state().entry_handled = true;
    // The write pairs the byte expected in RAM, 0xAA, with its replacement, 0x5A.
    state().committed.writes = {{ModPatchTarget::main_exe, 0x80020000, {0xAA}, {0x5A}, {}, "p", "f"}};
    state().committed.plugins = {{"test.counter", "p", "f"}};
    psx_write_byte(0x80020000, 0xAA);  // the restored RAM predates the patch
    g_mod_vblanks = 0;
    captured_stdout([] { psx_frontend_on_savestate_loaded(); });
    EXPECT_EQ(psx_read_byte(0x80020000), 0x5Au);
    // The load calls the plugin exactly once; no frame is run here that could add a call.
    EXPECT_EQ(g_mod_vblanks, 1);
    // The mod state is shared by the process, so the plan is taken out again for the tests that
    // follow.
    state() = RuntimeMods();
}

TEST_F(Services, AStateLoadResetsWhatMustNotSurviveIt)
{
    HostFrameState& st = g_host_frame_state;
    // The 24-bit display stands for a movie being on screen.
    set_display(240, true);
    // Each member gets a value that the load must change, so a reset that is left out shows up
    // below.
    st.frame_pacer.deadline = 12345;
    st.d24_cutover_blank = 2;
    st.d24_saw_gap = 1;
    g_audio_cycle_resync = 0;
    st.force_present_after_load = 0;
    st.disabled_frame_presented = 1;
    psx_frontend_on_savestate_loaded();
    EXPECT_EQ(st.frame_pacer.deadline, 0u);
    EXPECT_EQ(st.force_present_after_load, 1);
    EXPECT_EQ(st.disabled_frame_presented, 0);
    EXPECT_EQ(g_audio_cycle_resync, 1);
    EXPECT_EQ(st.d24_cutover_blank, 0);
    EXPECT_EQ(st.d24_saw_gap, 0);
    // This one is not cleared but taken from the current display, so the next frame does not see a
    // change into 24-bit that never happened.
    EXPECT_EQ(st.d24_prev_mdec, 1) << "the display is 24-bit now";

    // A rollback snapshot outside a movie leaves the pacer and the present flags alone.
    set_display(240, false);
    // A deadline other than 0 shows that a rollback keeps the pacing, which a full state load
    // drops.
    st.frame_pacer.deadline = 999;
    st.force_present_after_load = 0;
    st.d24_cutover_blank = 1;
    g_audio_cycle_resync = 0;
    psx_frontend_on_rb_snap_loaded();
    EXPECT_EQ(st.frame_pacer.deadline, 999u);
    EXPECT_EQ(st.force_present_after_load, 0);
    EXPECT_EQ(st.d24_cutover_blank, 0);
    EXPECT_EQ(g_audio_cycle_resync, 1);
    // Inside a movie it forces the next present.
    set_display(240, true);
    // The present flag is still 0 from the rollback above, so the 1 comes from this call.
    psx_frontend_on_rb_snap_loaded();
    EXPECT_EQ(st.force_present_after_load, 1);
}
