// game.toml runtime tables: [localization], [runtime] with its CD routes, [muvelin_timing],
// [video], [audio] and [controller].
#include <gtest/gtest.h>

#include "runtime/config/config_loader.h"
#include "tests/runtime/config/config_test_support.h"

namespace fs = std::filesystem;
using namespace config_test;
using DUREzavorV4::RuntimeConfig;

namespace {

RuntimeConfig runtime_of(const Project& project, const std::string& tables)
{
    return load_ok(project, std::string(kMinimalGame) + "\n" + tables).runtime;
}

std::string route(int arm, const std::string& lbas, const std::string& extra = "")
{
    return "[[runtime.warm_cd_routes]]\narm_lba = " + std::to_string(arm) + "\nlbas = " + lbas + "\n" + extra;
}

TEST(RuntimeConfig, DefaultsWithoutTheTables)
{
    Project project;
    const RuntimeConfig r = runtime_of(project, "");
    EXPECT_EQ(r.language, "en");
    EXPECT_EQ(r.renderer, 1u);
    EXPECT_EQ(r.vsync, 1);
    EXPECT_EQ(r.aspect_num, 4);
    EXPECT_EQ(r.aspect_den, 3);
    EXPECT_EQ(r.audio_buffer_ms, 180u);
    EXPECT_EQ(r.p1_mode, 1);
    EXPECT_EQ(r.p2_mode, 1);
    EXPECT_EQ(r.multitap_port, 1u);
    EXPECT_TRUE(r.multitap_analog);
    EXPECT_FALSE(r.has_multitap_analog);
    EXPECT_TRUE(r.virezazi && r.bios_hle && r.hle_scheduler && r.antialiasing && r.low_latency_input);
    EXPECT_EQ(r.muvelin_mode, "stock");
    EXPECT_EQ(r.fmv_skip_no_xa_hold, 4u);
    EXPECT_DOUBLE_EQ(r.scanline_strength, 0.5);
    EXPECT_TRUE(r.warm_cd_routes.empty());
}

TEST(RuntimeConfig, ValuesLandInTheirMembers)
{
    Project project;
    const RuntimeConfig r = runtime_of(project, R"([localization]
language = "ja"
default = "en"
languages = [{ code = "de" }, { code = "" }, { label = "nameless" }, { code = "fr", label = "Francais" }]

[runtime]
language = "fr"
debug_port = 65535
window_title = ""
controller = "DualShock"
memcard_dir = "cards"
disc_speed = "2x"
instant_max_per_frame = 4096
fast_boot = true
virezazi = false
bios_hle = false
bios_hle_keep_intro = true
hle_scheduler = false
overlay_cache = true
overlay_capture_history = true
overlay_capture_persist_dir = "./captures/..x/."
turbo_loads = true
offer_turbo_loads = false
turbo_audio_sink = true
idle_skip = true
overlay_autocompile_cmd = "cc -O2"
overlay_autocompile_cmd_tcc = ""
overlay_backend = "native"
overlay_region_floor = 0x80010000
overlay_native_block = ["80100000", "80100010"]

[muvelin_timing]
mode = "Medium"
extra_early = 60
extra_late = 0

[video]
supersampling = 4
window_width = 7680
antialiasing = false
texture_filtering = "bilinear"
fmv_filter = "bicubic"
renderer = "vulkan"
offer_vulkan = true
geometry_correction = true
perspective_texturing = true
pgxp_cpu_mode = true
pgxp_tolerance = 2.5
crt_filter = "trinitron"
scanlines = true
scanline_strength = 1.5
auto_skip_fmv = true
offer_skip_fmv = false
fmv_skip_total_table = 0x800A0000
fmv_skip_movie_id = 7
fmv_skip_end_total = 3
fmv_skip_no_xa = true
fmv_skip_no_xa_hold = 3600
low_latency_input = false
vsync = "adaptive"
frame_interpolation = true
frame_interpolation_fps = 240
offer_frame_interpolation = false
aspect_ratio = "16:9"

[audio]
buffer_ms = 30
spu_hq = true

[controller]
default_analog = false
p2_mode = "analog"
p1_device = "pad:0"
p2_device = ""
lock_mode = true
lock_device = true
deadzone = 32767
multitap_port = 2
multitap_analog = false
legacy_pad_config = true
anti_deadzone = 0
)");
    EXPECT_EQ(r.language, "fr");
    ASSERT_EQ(r.languages.size(), 2u);
    EXPECT_EQ(r.languages[0].code, "de");
    EXPECT_EQ(r.languages[0].label, "de");
    EXPECT_EQ(r.languages[1].label, "Francais");
    EXPECT_TRUE(r.has_debug_port);
    EXPECT_EQ(r.debug_port, 65535);
    EXPECT_TRUE(r.has_window_title) << "an empty title is still given";
    EXPECT_EQ(r.controller, "dualshock");
    EXPECT_EQ(r.memcard_dir, project.root() / "cards");
    EXPECT_EQ(r.disc_speed, "2x");
    EXPECT_EQ(r.instant_max_per_frame, 4096u);
    EXPECT_TRUE(r.fast_boot && !r.virezazi && !r.bios_hle && r.bios_hle_keep_intro && !r.hle_scheduler);
    EXPECT_TRUE(r.overlay_cache && r.overlay_capture_history);
    EXPECT_EQ(r.overlay_capture_persist_dir, "./captures/..x/.");
    EXPECT_TRUE(r.turbo_loads && r.has_turbo_loads);
    EXPECT_TRUE(!r.offer_turbo_loads && r.has_offer_turbo_loads);
    EXPECT_TRUE(r.turbo_audio_sink && r.idle_skip);
    EXPECT_TRUE(r.has_overlay_autocompile_cmd);
    EXPECT_FALSE(r.has_overlay_autocompile_cmd_tcc) << "an empty command is not given";
    EXPECT_EQ(r.overlay_backend, "native");
    EXPECT_EQ(r.overlay_region_floor, 0x80010000u);
    EXPECT_EQ(r.overlay_native_block.size(), 2u);
    EXPECT_TRUE(r.has_muvelin_timing);
    EXPECT_EQ(r.muvelin_mode, "medium");
    EXPECT_EQ(r.muvelin_extra_early, 60);
    EXPECT_EQ(r.supersampling, 4u);
    EXPECT_EQ(r.window_width, 7680u);
    EXPECT_FALSE(r.antialiasing);
    EXPECT_EQ(r.texture_filtering, 1u);
    EXPECT_EQ(r.fmv_filter, 3u);
    EXPECT_EQ(r.renderer, 2u);
    EXPECT_TRUE(r.offer_vulkan && r.geometry_correction && r.perspective_texturing && r.pgxp_cpu_mode);
    EXPECT_DOUBLE_EQ(r.pgxp_tolerance, 2.5);
    EXPECT_EQ(r.crt_filter, 3u);
    EXPECT_DOUBLE_EQ(r.scanline_strength, 1.0);
    EXPECT_FALSE(r.offer_skip_fmv);
    EXPECT_EQ(r.fmv_skip_total_table, 0x800A0000u);
    EXPECT_EQ(r.fmv_skip_movie_id, 7u);
    EXPECT_EQ(r.fmv_skip_no_xa_hold, 3600u);
    EXPECT_EQ(r.vsync, -1);
    EXPECT_EQ(r.frame_interpolation_fps, 240);
    EXPECT_EQ(r.aspect_num, 16);
    EXPECT_EQ(r.aspect_den, 9);
    EXPECT_EQ(r.audio_buffer_ms, 30u);
    EXPECT_TRUE(r.spu_hq);
    EXPECT_TRUE(r.has_pad_modes);
    EXPECT_EQ(r.p1_mode, 2);
    EXPECT_EQ(r.p2_mode, 1);
    EXPECT_TRUE(r.has_p1_device);
    EXPECT_EQ(r.p1_device, "pad:0");
    EXPECT_FALSE(r.has_p2_device);
    EXPECT_TRUE(r.lock_mode && r.lock_device && r.legacy_pad_config);
    EXPECT_EQ(r.deadzone, 32767u);
    EXPECT_EQ(r.multitap_port, 2u);
    EXPECT_TRUE(r.has_multitap_analog);
    EXPECT_FALSE(r.multitap_analog);
    EXPECT_TRUE(r.has_anti_deadzone);
}

TEST(RuntimeConfig, SmallerReadingRules)
{
    Project project;
    EXPECT_EQ(runtime_of(project, "[localization]\nlanguage = \"ja\"\ndefault = \"en\"\n").language, "en");
    EXPECT_EQ(runtime_of(project, "[video]\nscanline_strength = -0.2\n").scanline_strength, 0.0);
    EXPECT_EQ(runtime_of(project, "[video]\nvsync = \"immediate\"\n").vsync, 0);
    EXPECT_EQ(runtime_of(project, "[video]\nvsync = \"vsync\"\n").vsync, 1);
    EXPECT_EQ(runtime_of(project, "[video]\nframe_interpolation_fps = 90\n").frame_interpolation_fps, 90);
    EXPECT_EQ(runtime_of(project, "[runtime]\noverlay_region_floor = \"80010000\"\n").overlay_region_floor, 0x80010000u);
    EXPECT_EQ(runtime_of(project, "[runtime]\noverlay_region_floor = \"A01FFFFF\"\n").overlay_region_floor, 0xA01FFFFFu);
    EXPECT_EQ(runtime_of(project, "[runtime]\nmemcard_dir = \"/abs/cards\"\n").memcard_dir, fs::path("/abs/cards"));

    struct Pads {
        const char* toml;
        int p1, p2;
    } pads[] = {
        {"p1_mode = \"DIGITAL\"\n", 2, 1},
        {"p1_mode = \"turbo\"\n", 1, 1},
        {"default_mode = \"digital\"\np2_analog = true\n", 2, 2},   // later keys of the table order win
        {"p1_analog = false\ndefault_mode = \"analog\"\n", 1, 1},
    };
    for (const Pads& p : pads) {
        const RuntimeConfig r = runtime_of(project, std::string("[controller]\n") + p.toml);
        EXPECT_EQ(r.p1_mode, p.p1) << p.toml;
        EXPECT_EQ(r.p2_mode, p.p2) << p.toml;
        EXPECT_TRUE(r.has_pad_modes);
    }
}

TEST(RuntimeConfig, WarmCdRoutes)
{
    Project project;
    testing::internal::CaptureStderr();
    RuntimeConfig r = runtime_of(project, "[runtime.warm_cd_route]\narm_lba = 100\nlbas = [200, 300]\n" +
                                              route(100, "[201]", "instant_max_per_frame = 1\n"));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning, "durezavor: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n");
    ASSERT_EQ(r.warm_cd_routes.size(), 2u);
    EXPECT_EQ(r.warm_cd_routes[0].lbas, (std::vector<int32_t>{200, 300})) << "the deprecated route comes first";
    EXPECT_EQ(r.warm_cd_routes[0].instant_max_per_frame, 32);
    EXPECT_EQ(r.warm_cd_routes[1].instant_max_per_frame, 1);

    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += route(i, "[2147483647]");
    EXPECT_EQ(runtime_of(project, sixteen).warm_cd_routes.size(), 16u);
    std::string sixty_four = "[0";
    for (int i = 1; i < 64; ++i)
        sixty_four += ", " + std::to_string(i);
    EXPECT_EQ(runtime_of(project, route(0, sixty_four + "]")).warm_cd_routes[0].lbas.size(), 64u);
}

TEST(RuntimeConfig, RejectedKeysAndTheirMessages)
{
    Project project;
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += route(i, "[1]");
    std::string sixty_five = "[0";
    for (int i = 1; i < 65; ++i)
        sixty_five += ", " + std::to_string(i);
    sixty_five += "]";
    const std::string floor = "[runtime] overlay_region_floor out of range (0x10000..0x1FFFFF physical, KSEG0/KSEG1 "
                              "prefix allowed): ";
    const std::string ctx = "[[runtime.warm_cd_routes]] entry 0";
    struct Case {
        std::string toml;
        std::string message;
    } cases[] = {
        {"[runtime]\ndebug_port = -1\n", "[runtime] debug_port out of range (0..65535): -1"},
        {"[runtime]\ndebug_port = 65536\n", "[runtime] debug_port out of range (0..65535): 65536"},
        {"[runtime]\ncontroller = \"Joystick\"\n", "[runtime] controller must be 'digital' or 'dualshock', got 'joystick'"},
        {"[runtime]\ninstant_max_per_frame = 0\n", "[runtime] instant_max_per_frame out of range (1..4096): 0"},
        {"[runtime]\nwarm_cd_routes = []\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {seventeen, "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"[runtime]\nwarm_cd_routes = 5\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"[runtime]\nwarm_cd_routes = [1]\n", "[[runtime.warm_cd_routes]] entries must be tables"},
        {"[[runtime.warm_cd_routes]]\narm_lba = 1\n", ctx + " arm_lba and lbas are required"},
        {"[runtime.warm_cd_route]\nlbas = [1]\n", "[runtime.warm_cd_route] arm_lba and lbas are required"},
        {route(-1, "[1]"), ctx + " arm_lba out of range: -1"},
        {route(0, "[]"), ctx + " lbas must contain 1..64 entries"},
        {route(0, sixty_five), ctx + " lbas must contain 1..64 entries"},
        {route(0, "[1, 2147483648]"), ctx + " LBA out of range: 2147483648"},
        {route(0, "[1]", "instant_max_per_frame = 4097\n"), ctx + " instant_max_per_frame out of range (1..4096): 4097"},
        {route(100, "[200]") + route(100, "[201]") + route(100, "[200, 5]"),
         "[[runtime.warm_cd_routes]] entry 2 duplicates route arm 100 / first LBA 200"},
        {"[runtime.warm_cd_route]\narm_lba = 100\nlbas = [200]\n" + route(100, "[200]"),
         ctx + " duplicates route arm 100 / first LBA 200"},
        {"[runtime]\noverlay_capture_persist_dir = \"C:captures\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"[runtime]\noverlay_capture_persist_dir = \"/tmp/x\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"[runtime]\noverlay_capture_persist_dir = \"\\\\share\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"[runtime]\noverlay_capture_persist_dir = \"a/../../b\"\n",
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {"[runtime]\noverlay_capture_persist_dir = \"a\\\\..\"\n",
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {"[runtime]\noverlay_capture_persist_dir = \"a\\u0000b\"\n",
         "runtime.overlay_capture_persist_dir must not contain a NUL byte"},
        {"[runtime]\noverlay_region_floor = \"8000FFFF\"\n", floor + "0x8000FFFF"},
        {"[runtime]\noverlay_region_floor = 0x200000\n", floor + "0x00200000"},
        {"[runtime]\noverlay_region_floor = -1\n", floor + "-1"},
        {"[runtime]\noverlay_region_floor = 4294967296\n", floor + "4294967296"},
        {"[runtime]\noverlay_region_floor = \"q\"\n",
         "config field 'runtime.overlay_region_floor': expected hex string, got 'q' (stoul)"},
        {"[runtime]\noverlay_native_block = [\"1\", \"?\"]\n",
         "config field 'runtime.overlay_native_block': expected hex string, got '?' (stoul)"},
        {"[muvelin_timing]\nextra_early = 61\n", "[muvelin_timing] extra_early out of range (0..60): 61"},
        {"[muvelin_timing]\nextra_late = -1\n", "[muvelin_timing] extra_late out of range (0..60): -1"},
        {"[video]\nsupersampling = 0\n", "[video] supersampling out of range (1..4): 0"},
        {"[video]\nwindow_width = 639\n", "[video] window_width out of range (640..7680): 639"},
        {"[video]\ntexture_filtering = \"Bilinear\"\n",
         "[video] texture_filtering must be \"nearest\" or \"bilinear\": Bilinear"},
        {"[video]\nfmv_filter = \"lanczos\"\n",
         "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": lanczos"},
        {"[video]\nrenderer = \"OpenGL\"\n", "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": OpenGL"},
        {"[video]\ncrt_filter = \"pvm\"\n", "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": pvm"},
        {"[video]\nscanline_strength = nan\n", "[video] scanline_strength must be a number: nan"},
        {"[video]\nfmv_skip_total_table = -1\n", "[video] fmv_skip_total_table out of range (0..4294967295): -1"},
        {"[video]\nfmv_skip_no_xa_hold = 3\n", "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
        {"[video]\nfmv_skip_no_xa_hold = 4294967300\n", "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
        {"[video]\nvsync = \"fast\"\n", "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\": fast"},
        {"[video]\nframe_interpolation_fps = 60\n", "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {"[video]\nframe_interpolation_fps = -1\n", "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {"[video]\nframe_interpolation_fps = 4294967386\n",
         "[video] frame_interpolation_fps out of range (0, 90..2147483647): 4294967386"},
        {"[video]\naspect_ratio = \"5:4\"\n",
         "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. \"4:3\", \"16:9\"): 5:4"},
        {"[audio]\nbuffer_ms = 501\n", "[audio] buffer_ms out of range (30..500): 501"},
        {"[controller]\np2_mode = \"Hybrid\"\n",
         "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml "
         "value. Use \"analog\" or \"digital\" here."},
        {"[controller]\ndeadzone = 32768\n", "[controller] deadzone out of range (0..32767): 32768"},
        {"[controller]\nmultitap_port = 3\n", "[controller] multitap_port must be 1 or 2, got 3"},
        {"[controller]\nanti_deadzone = -5\n", "[controller] anti_deadzone out of range (0..32767): -5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_error(project, std::string(kMinimalGame) + "\n" + c.toml), c.message) << c.toml;

    // Values of another TOML type end the load with the library's error.
    for (const char* toml : {"[video]\nscanline_strength = 1\n", "[video]\npgxp_tolerance = 1\n",
                             "[runtime]\noverlay_region_floor = true\n", "[[runtime.warm_cd_routes]]\narm_lba = 1\n"
                                                                          "lbas = [\"1\"]\n",
                             "[localization]\nlanguages = [1]\n"}) {
        const std::string message = load_error(project, std::string(kMinimalGame) + "\n" + toml);
        EXPECT_NE(message.find("bad_cast"), std::string::npos) << toml << " gave: " << message;
    }
}

} // namespace
