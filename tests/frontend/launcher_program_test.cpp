// The program as a player first meets it: its launcher window under an X server of the
// test's own (Xvfb, Mesa), with the fonts and pictures the build put beside it, driven by
// REZ_SCRIPT; one SIGTERM ending the launcher the orderly way; no display at all; and a
// message no message box can show (the server has no zenity and no core fonts for SDL's
// boxes), read from the server's screen: drawn in the game window, or, when the start is
// refused, in a window of its own. Each case lays out a folder (a link of the program, a
// link of its assets, the test BIOS) and runs the program there as a child, bounded in time.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_truetype.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/host_process.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/looping_bios.h"
#include "tests/frontend/screen_notice.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/launcher/xvfb_display.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::load_picture;
using frontend_test::Picture;
using frontend_test::read_text;
using frontend_test::wait_for_notice;

namespace {

bool same_rgb(const uint8_t* a, const uint8_t* b, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance)
            return false;
    return true;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    void add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// The bounding box of the pixels of one colour in a region of a picture.
Box box_of(const Picture& p, const uint8_t* rgb, int x0, int y0, int x1, int y1, bool opaque_only)
{
    Box b;
    for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x)
            if (same_rgb(p.at(x, y), rgb, 1) && (!opaque_only || p.at(x, y)[3] == 255))
                b.add(x, y);
    return b;
}

// The width from the first glyph's left edge to the last one's right edge of a line of text
// in the font at the pixel height, as Dear ImGui lays it out (advances, no kerning).
float ink_width(const std::vector<uint8_t>& font, float pixel_height, const std::string& text)
{
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return -1;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixel_height);
    float pen = 0, left = 0, right = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&info, text[i], &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&info, text[i], scale, scale, &x0, &y0, &x1, &y1);
        if (i == 0)
            left = pen + float(x0);
        right = pen + float(x1);
        pen += float(advance) * scale;
    }
    return right - left;
}

struct Finished {
    bool ended = false;
    int exit_code = -1;
    int signal = 0;
    std::string output;
};

class LauncherProgram : public ::testing::Test {
protected:
    void SetUp() override { lay_out(DUREZAVOR_HEADLESS_PROGRAM, frontend_test::synthetic_bios_image()); }

    // The program in the folder, with the assets the build made beside it and its BIOS image.
    void lay_out(const fs::path& program, const std::vector<uint8_t>& bios)
    {
        root_ = dir_ / "app";
        fs::create_directories(root_ / ".git");
        fs::create_directories(root_ / "bios");
        frontend_test::link_program(program, root_);
        fs::create_directory_symlink(DUREZAVOR_ASSET_DIR, root_ / "assets");
        test_support::write_file(root_ / "bios/virezazi.bin", bios.data(), bios.size());
    }

    // Starts the program in the folder with the environment changes ("NAME=value" sets,
    // a bare "NAME" removes).
    bool start(const std::vector<std::string>& args, std::vector<std::string> env)
    {
        HostProcessSpec spec;
        spec.argv = {(root_ / "durezavor").string()};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        for (const char* name : {"PSX_HEADLESS", "PSX_NO_LAUNCHER", "REZ_SCRIPT", "SDL_VIDEODRIVER"})
            env.insert(env.begin(), name);
        env.insert(env.end(), {"SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe",
                               "REZ_FORCE_USABLE_BOUNDS=1600x1200", "REZ_BOOT_TIMING=1"});
        spec.env = host_environment_with(env);
        spec.cwd = root_.string();
        std::string error;
        child_ = std::make_unique<HostProcess>();
        output_.clear();
        const bool ok = child_->start(spec, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    // Reads the output until `text` shows (true) or the time is up (false).
    bool wait_for(const std::string& text, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        char buf[4096];
        while (output_.find(text) == std::string::npos) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count());
            if (left <= 0 || !child_->output_ready(left))
                return false;
            const long n = child_->read_output(buf, sizeof buf);
            if (n <= 0)
                return output_.find(text) != std::string::npos;
            output_.append(buf, size_t(n));
        }
        return true;
    }

    // Waits up to `seconds` for the program to end (killing it when it does not).
    Finished finish(int seconds)
    {
        Finished f;
        wait_for("\x01never", seconds);  // reads what it writes until its output closes
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!child_->ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.ended = child_->ended();
        if (!f.ended)
            child_->kill_group(SIGKILL);
        child_->wait(&f.exit_code, &f.signal);
        f.output = output_;
        return f;
    }

    Finished run(const std::vector<std::string>& args, const std::vector<std::string>& env, int seconds)
    {
        if (!start(args, env))
            return {};
        return finish(seconds);
    }

    std::vector<std::string> freeze_dumps() const
    {
        std::vector<std::string> names;
        for (const std::string& n : test_support::names_in(root_))
            if (n.rfind("psx_freeze_dump_", 0) == 0)
                names.push_back(n);
        return names;
    }

    std::string display() const { return std::string("DISPLAY=") + std::getenv("DISPLAY"); }

    test_support::TempDir dir_;
    fs::path root_;
    std::unique_ptr<HostProcess> child_;
    std::string output_;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// At 1280 x 1100 the player card's pad picture (the D-pad one: player 1 plays on the
// keyboard) lies in the right half, under the card's caption; the footer's "Skip launcher
// on boot" begins at x 62 near y 1038.
TEST_F(LauncherProgram, TheLauncherShowsItsFontsAndThePadPicture)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    const fs::path shot = root_ / "dashboard.png";
    const Finished f = run({}, {display(), "REZ_SCRIPT=size:1280x1100;wait:5;click:20,1080;wait:3;shot:" +
                                               shot.string() + ";quit"},
                           60);
    ASSERT_TRUE(f.ended) << f.output;
    EXPECT_EQ(f.exit_code, 0) << f.output;
    const Picture screen = load_picture(shot, 3);
    ASSERT_EQ(screen.w, 1280) << f.output;

    // The pad: its body colour found on the screen gives the picture's place and scale; at
    // points inside its flat areas the screen shows the picture's own colours.
    const Picture pad = load_picture(fs::path(DUREZAVOR_ASSET_DIR) / "img" / "pad_digital.tga", 4);
    ASSERT_GT(pad.w, 0);
    const int u_body = 120, v_body = 45;
    const uint8_t* body = pad.at(u_body, v_body);
    ASSERT_EQ(body[3], 255);
    const Box in_pad = box_of(pad, body, 0, 0, pad.w, pad.h, true);
    const Box on_screen = box_of(screen, body, 640, 100, 1280, 500, false);
    ASSERT_FALSE(on_screen.empty()) << "no pad picture on the screen";
    const double scale = double(on_screen.x1 - on_screen.x0) / double(in_pad.x1 - in_pad.x0);
    EXPECT_NEAR(scale, 0.5, 0.03) << "drawn into its 120 x 78 box";
    auto screen_at = [&](int u, int v) {
        return screen.at(int(on_screen.x0 + (u - in_pad.x0) * scale + 0.5),
                         int(on_screen.y0 + (v - in_pad.y0) * scale + 0.5));
    };
    // Body, the direction pad's centre, the face buttons' ring between the buttons, a grip.
    const std::pair<int, int> points[] = {{u_body, v_body}, {70, 64}, {170, 64}, {52, 122}};
    for (auto [u, v] : points) {
        SCOPED_TRACE(testing::Message() << "picture point " << u << "," << v);
        ASSERT_EQ(pad.at(u, v)[3], 255);
        EXPECT_TRUE(same_rgb(screen_at(u, v), pad.at(u, v), 2));
    }
    EXPECT_FALSE(same_rgb(pad.at(70, 64), body, 16)) << "the points show different colours";
    // Between the grips the picture is transparent: the card shows through.
    ASSERT_EQ(pad.at(120, 140)[3], 0);
    EXPECT_TRUE(same_rgb(screen_at(120, 140), screen_at(300, 140), 2));

    // The fonts: the footer's label is as wide as Lato lays it out at 18 pixels (the
    // built-in fallback font draws it about 40 pixels wider).
    Box label;
    for (int y = 1000; y < 1080; ++y)
        for (int x = 60; x < 600; ++x)
            if (screen.at(x, y)[1] > 120)
                label.add(x, y);
    ASSERT_FALSE(label.empty());
    const std::vector<uint8_t> lato = test_support::read_file(fs::path(DUREZAVOR_ASSET_DIR) / "fonts" /
                                                              "LatoLatin-Regular.ttf");
    ASSERT_FALSE(lato.empty());
    EXPECT_NEAR(label.x1 + 1 - label.x0, ink_width(lato, 18, "Skip launcher on boot"), 4);
    // The Japanese face merged over it comes from the collection the build linked.
    const std::vector<uint8_t> cjk = test_support::read_file(fs::path(DUREZAVOR_ASSET_DIR) / "fonts" /
                                                             "NotoSansJP-Subset.ttf");
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, cjk.data(), stbtt_GetFontOffsetForIndex(cjk.data(), 0)));
    EXPECT_NE(stbtt_FindGlyphIndex(&info, 0x3042), 0) << "hiragana a";
}

// One SIGTERM while the launcher waits for the player: the launcher closes as if its window
// were closed, the program exits with 0, writes its run report and no freeze dump.
TEST_F(LauncherProgram, OneSigtermEndsTheLauncherTheOrderlyWay)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    ASSERT_TRUE(start({}, {display()}));
    ASSERT_TRUE(wait_for("tvx:first_swap", 60)) << output_;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child_->kill_group(SIGTERM);
    const Finished f = finish(10);
    ASSERT_TRUE(f.ended) << "still running after SIGTERM\n" << f.output;
    EXPECT_EQ(f.signal, 0);
    EXPECT_EQ(f.exit_code, 0) << f.output;
    EXPECT_TRUE(contains(f.output, "durezavor: launcher closed; exiting.\n")) << f.output;
    EXPECT_EQ(freeze_dumps(), std::vector<std::string>{});
    const std::string report = read_text(root_ / "psx_last_run_report.json");
    EXPECT_TRUE(contains(report, "\"reason\": \"atexit\"")) << report;
    EXPECT_TRUE(contains(report, "\"exit_origin\": \"sigterm\"")) << report;
}

// With no display server a window cannot be shown: the program says so and ends with 1
// within seconds, whether the launcher or the game window was to open; a headless run needs
// no window and goes on as ever.
TEST_F(LauncherProgram, WithoutADisplayTheProgramSaysSoAndAHeadlessRunGoesOn)
{
    const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--no-launcher"}}) {
        SCOPED_TRACE(args.empty() ? "launcher" : "game window");
        const auto t0 = std::chrono::steady_clock::now();
        const Finished f = run(args, no_display, 20);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_TRUE(f.ended) << f.output;
        EXPECT_EQ(f.exit_code, 1) << f.output;
        EXPECT_LT(took, 10.0);
        EXPECT_TRUE(contains(f.output, "durezavor: no display server answers (SDL found only its \"offscreen\" video "
                                       "driver), and the launcher and the game window need one. Set DISPLAY or "
                                       "WAYLAND_DISPLAY, or run with --headless.\n"))
            << f.output;
    }
    // A display that is named but does not answer is named with its value.
    const Finished named = run({}, {"DISPLAY=:999", "WAYLAND_DISPLAY"}, 20);
    ASSERT_TRUE(named.ended) << named.output;
    EXPECT_EQ(named.exit_code, 1) << named.output;
    EXPECT_TRUE(contains(named.output, "and the launcher and the game window need one. DISPLAY is set to \":999\", but "
                                       "no display server answers there: start it, correct the setting, or run with "
                                       "--headless.\n"))
        << named.output;
    const Finished headless = run({"--headless"}, no_display, 60);
    ASSERT_TRUE(headless.ended) << headless.output;
    EXPECT_EQ(headless.exit_code, 0) << headless.output;
    EXPECT_TRUE(contains(headless.output, "durezavor runtime: execution completed")) << headless.output;
    EXPECT_FALSE(contains(headless.output, "no display server answers"));
}

// Pixels of one colour (0xRRGGBB, each channel within `tolerance`) in a region of a picture.
int count_near(const Picture& p, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance)
{
    const uint8_t want[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x)
            n += same_rgb(p.at(x, y), want, tolerance);
    return n;
}

// The launcher's warning colour, in which the game panel says what is wrong with the disc
// or the BIOS; and, at 1280 x 1100, the panel's text column left of the checklist's marks.
constexpr uint32_t kWarn = 0xF5B23C;
constexpr int kPanelX0 = 40, kPanelX1 = 340;
// The built-in picker's "Use selected file", PLAY, the footer's "Skip launcher on boot" box and
// the confirmation's "Skip on Boot"; an empty spot to park the pointer.
constexpr const char* kUseSelected = "click:394,835";
constexpr const char* kPlay = "click:1150,1038";
constexpr const char* kSkipBox = "click:40,1038";
constexpr const char* kSkipOnBoot = "click:605,602";
constexpr const char* kParkPointer = "click:20,1080";

std::string settings_disc(const std::string& settings)
{
    const size_t table = settings.find("[disc]");
    if (table == std::string::npos)
        return {};
    const size_t open = settings.find('"', table), close = settings.find('"', open + 1);
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : settings.substr(open + 1, close - open - 1);
}

// The middle row of the first button (a run of at least 20 rows of its frame colour) in
// the column x between y0 and y1, or -1.
int button_row(const Picture& p, int x, int y0, int y1)
{
    constexpr uint8_t kFrame[3] = {0x16, 0x1D, 0x2E};
    int run = 0;
    for (int y = y0; y < std::min(y1, p.h); ++y) {
        run = same_rgb(p.at(x, y), kFrame, 2) ? run + 1 : 0;
        if (run >= 20) {
            while (y + 1 < p.h && same_rgb(p.at(x, y + 1), kFrame, 2))
                ++y, ++run;
            return y - run / 2;
        }
    }
    return -1;
}

// One place holds the disc: a --disc that cannot be opened is shown by name with its reason
// (and Play stays off); the disc then chosen in the launcher is the one played, and
// disc.cfg and settings.toml remember the same path. A later start without --disc shows
// and plays the disc disc.cfg remembers.
TEST_F(LauncherProgram, TheLauncherShowsTheDiscItPlays)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    frontend_test::make_iso_disc(root_, "game.bin", "SLUS_012.34");
    frontend_test::write_cue(root_ / "game.cue", {"game.bin"});
    fs::create_directories(dir_ / "no-programs");
    const std::string missing = (root_ / "missing.iso").string();
    const std::vector<std::string> env = {display(), "PATH=" + (dir_ / "no-programs").string(),
                                          "TAVRIX_DISC_HINT=" + (root_ / "game.cue").string()};
    auto with_script = [&](const std::string& script) {
        std::vector<std::string> e = env;
        e.push_back("REZ_SCRIPT=size:1280x1100;wait:5;" + script);
        return e;
    };
    // The refusal shown, and PLAY off: the launcher ends with its script.
    const fs::path refused = root_ / "refused.png";
    const Finished shown =
        run({"--disc", missing},
            with_script(std::string(kParkPointer) + ";wait:3;shot:" + refused.string() + ";" + kPlay + ";wait:5"), 60);
    ASSERT_TRUE(shown.ended) << shown.output;
    EXPECT_TRUE(contains(shown.output, "durezavor: launcher closed; exiting.\n")) << shown.output;
    const Picture screen = load_picture(refused, 3);
    ASSERT_EQ(screen.w, 1280);
    EXPECT_GT(count_near(screen, kPanelX0, 550, kPanelX1, 625, kWarn, 24), 40) << "the reason under the verdict";
    // "Browse For Disc" follows the reason, however many lines the path takes.
    const int browse = button_row(screen, 100, 600, 800);
    ASSERT_GT(browse, 0);

    // The built-in picker (no zenity on the PATH) opens on game.cue; PLAY plays it.
    const Finished f = run(
        {"--disc", missing},
        with_script("click:223," + std::to_string(browse) + ";wait:5;" + kUseSelected + ";wait:5;" + kPlay + ";wait:3"),
        90);
    ASSERT_TRUE(f.ended) << f.output;
    EXPECT_EQ(f.exit_code, 0) << f.output;
    const std::string played = (root_ / "game.bin").string(); // the .cue's same-named track file, as remembered
    EXPECT_TRUE(contains(f.output, "durezavor: disc in the drive: " + played + "\n")) << f.output;
    EXPECT_FALSE(contains(f.output, "Disc Image Not Found")) << f.output;
    EXPECT_TRUE(contains(f.output, "durezavor runtime: execution completed")) << f.output;
    EXPECT_EQ(read_text(root_ / "disc.cfg"), played + "\n");
    EXPECT_EQ(settings_disc(read_text(root_ / "settings.toml")), played);

    // disc.cfg alone (the settings gone): the launcher shows its disc, and PLAY plays it.
    fs::remove(root_ / "settings.toml");
    const std::string iso = frontend_test::make_iso_disc(root_, "other.iso", "SLUS_012.34").string();
    test_support::write_file(root_ / "disc.cfg", (iso + "\n").data(), iso.size() + 1);
    const fs::path remembered = root_ / "remembered.png";
    const Finished g = run(
        {}, with_script(std::string(kParkPointer) + ";wait:3;shot:" + remembered.string() + ";" + kPlay + ";wait:3"),
        90);
    ASSERT_TRUE(g.ended) << g.output;
    EXPECT_EQ(g.exit_code, 0) << g.output;
    EXPECT_TRUE(contains(g.output, "durezavor: disc in the drive: " + iso + "\n")) << g.output;
    EXPECT_FALSE(contains(g.output, "launcher closed")) << g.output;
    EXPECT_EQ(count_near(load_picture(remembered, 3), kPanelX0, 400, kPanelX1, 800, kWarn, 24), 0)
        << "nothing to warn of";
}

// The BIOS this build boots is checked before Play: missing, or of another checksum, the
// game panel says so and names the file, and PLAY starts nothing (the launcher ends when its
// script does, without the refusal Play would have met).
TEST_F(LauncherProgram, AMissingOrRefusedBiosIsToldBeforePlay)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    frontend_test::make_iso_disc(root_, "game.iso", "SLUS_012.34");
    const std::vector<uint8_t> other = frontend_test::altered_bios_image();
    for (const char* bios : {"missing", "other checksum", "accepted"}) {
        SCOPED_TRACE(bios);
        fs::remove(root_ / "bios/virezazi.bin");
        if (std::string(bios) == "other checksum")
            test_support::write_file(root_ / "bios/virezazi.bin", other.data(), other.size());
        else if (std::string(bios) == "accepted")
            test_support::write_file(root_ / "bios/virezazi.bin", frontend_test::synthetic_bios_image().data(),
                                     frontend_test::synthetic_bios_image().size());
        const fs::path shot = root_ / "bios.png";
        const Finished f = run({"--disc", "game.iso"},
                               {display(), std::string("REZ_SCRIPT=size:1280x1100;wait:5;") + kParkPointer +
                                               ";wait:3;shot:" + shot.string() + ";" + kPlay + ";wait:5"},
                               90);
        ASSERT_TRUE(f.ended) << f.output;
        EXPECT_EQ(f.exit_code, 0) << f.output;
        const int warned = count_near(load_picture(shot, 3), kPanelX0, 600, kPanelX1, 760, kWarn, 24);
        if (std::string(bios) == "accepted") {
            EXPECT_EQ(warned, 0);
            EXPECT_TRUE(contains(f.output, "durezavor runtime: execution completed")) << f.output;
        } else {
            EXPECT_GT(warned, 100) << "the BIOS line in the game panel";
            EXPECT_TRUE(contains(f.output, "durezavor: launcher closed; exiting.\n")) << f.output;
            EXPECT_FALSE(contains(f.output, "Bundled BIOS Missing")) << f.output;
            EXPECT_FALSE(contains(f.output, "executing from PC")) << f.output;
        }
    }
}

// "Skip launcher on boot" confirmed, then the launcher closed without Play: the choice is
// in settings.toml, and the next start goes straight to the game.
TEST_F(LauncherProgram, SkipLauncherOnBootIsKeptWhenConfirmed)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    frontend_test::make_iso_disc(root_, "game.iso", "SLUS_012.34");
    test_support::write_file(root_ / "settings.toml", "[video]\nrenderer = \"software\"\n", 30);
    const Finished f = run({"--disc", "game.iso"},
                           {display(), std::string("REZ_SCRIPT=size:1280x1100;wait:5;") + kSkipBox + ";wait:5;" +
                                           kSkipOnBoot + ";wait:5;quit"},
                           60);
    ASSERT_TRUE(f.ended) << f.output;
    EXPECT_EQ(f.exit_code, 0) << f.output;
    EXPECT_TRUE(contains(f.output, "durezavor: launcher closed; exiting.\n")) << f.output;
    const std::string settings = read_text(root_ / "settings.toml");
    EXPECT_TRUE(contains(settings, "skip_launcher = true")) << settings;
    EXPECT_TRUE(contains(settings, "renderer")) << "the rest of the file kept:\n" << settings;
    EXPECT_FALSE(fs::exists(root_ / "disc.cfg")) << "nothing else was chosen";

    const Finished g = run({"--disc", "game.iso"}, {display(), "REZ_SCRIPT=size:1280x1100;wait:5;quit"}, 60);
    ASSERT_TRUE(g.ended) << g.output;
    EXPECT_EQ(g.exit_code, 0) << g.output;
    EXPECT_FALSE(contains(g.output, "[dbg] script")) << "no launcher:\n" << g.output;
    EXPECT_TRUE(contains(g.output, "durezavor runtime: execution completed")) << g.output;
}

// The same folder with the program whose BIOS loops for ever: its game window stays until
// the test ends the run.
class WindowMessages : public LauncherProgram {
protected:
    void SetUp() override { lay_out(DUREZAVOR_LOOPING_PROGRAM, frontend_test::looping_bios_image()); }

    // Run with no zenity on the PATH, so that SDL cannot show its box through it either.
    bool start_windowed(const std::vector<std::string>& args)
    {
        fs::create_directories(dir_ / "no-programs");
        return start(args, {display(), "PATH=" + (dir_ / "no-programs").string()});
    }
};

// Asks the mapped window whose title contains `title_part` to close, as a window manager
// does when the player clicks its close button (WM_DELETE_WINDOW); false when there is none.
bool close_window(const std::string& title_part)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    std::vector<Window> pending = {DefaultRootWindow(display)};
    Window found = 0;
    while (!pending.empty() && found == 0) {
        const Window w = pending.back();
        pending.pop_back();
        char* name = nullptr;
        if (XFetchName(display, w, &name) && name != nullptr) {
            if (std::string(name).find(title_part) != std::string::npos)
                found = w;
            XFree(name);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (found == 0 && XQueryTree(display, w, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr)
                XFree(children);
        }
    }
    if (found != 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, found, False, NoEventMask, &e);
        XFlush(display);
    }
    XCloseDisplay(display);
    return found != 0;
}

// The player closes the game window, at any moment of the run from the first frame on: each
// time the first close ends the run, the orderly way (status 0, the exit origin in the
// run report), 50 runs in a row.
TEST_F(WindowMessages, EveryCloseOfTheGameWindowEndsTheRun)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    int misses = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(root_ / "psx_last_run_report.json");
        ASSERT_TRUE(start_windowed({"--no-launcher"}));
        ASSERT_TRUE(wait_for("durezavor runtime: executing from PC=0xBFC00000\n", 60)) << output_;
        std::this_thread::sleep_for(std::chrono::milliseconds((run * 37) % 400));
        ASSERT_TRUE(close_window("DUREzavor"));
        const Finished f = finish(10);
        if (!f.ended || f.exit_code != 0 || f.signal != 0) {
            ++misses;
            ADD_FAILURE() << "the first close did not end the run\n" << f.output;
            continue;
        }
        const std::string report = read_text(root_ / "psx_last_run_report.json");
        EXPECT_TRUE(contains(report, "\"exit_origin\": \"sdl_window_close\"")) << report;
    }
    EXPECT_EQ(misses, 0);
}

// A --disc that cannot be used in a windowed run: the message goes to standard error, no
// box can show it, and the run goes on with an empty drive; the game window shows it over
// the picture.
TEST_F(WindowMessages, ABadDiscsMessageIsDrawnInTheGameWindow)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    const std::string missing = (root_ / "missing.iso").string();
    ASSERT_TRUE(start_windowed({"--no-launcher", "--disc", missing}));
    const std::string text = "Could not open the disc image or its CUE-referenced BIN file.\n\nSelected path:\n" +
                             missing;
    ASSERT_TRUE(wait_for("Disc Image Not Found: " + text + "\n", 30)) << output_;
    ASSERT_TRUE(wait_for("durezavor runtime: executing from PC=0xBFC00000\n", 30)) << output_;
    EXPECT_EQ(wait_for_notice("Disc Image Not Found\n\n" + text, 30), "") << output_;
    child_->kill_group(SIGTERM);
    const Finished f = finish(20);
    EXPECT_TRUE(f.ended) << f.output;
    EXPECT_FALSE(contains(f.output, "the --disc image cannot be used")) << "only a headless run ends for it";
}

// A cue sheet the drive cannot mount, given to a windowed run of the game: refused with its
// cause (the sheet named), which the window of its own shows, and the run ends with status 1
// instead of going on without a disc.
TEST_F(WindowMessages, ARefusedCueSheetEndsAWindowedRunOfTheGame)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    frontend_test::write_text(root_ / "game.toml", frontend_test::game_toml("1000", "", ""));
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    frontend_test::write_text(root_ / "x.cue", noise);
    ASSERT_TRUE(start_windowed({"--no-launcher", "--disc", "x.cue"}));
    ASSERT_TRUE(wait_for("durezavor: no disc image selected; exiting.\n", 30)) << output_;
    const std::string text = "The cue sheet \"x.cue\" is not a text file, so it is no cue sheet and cannot be mounted "
                             "(a cue sheet is a short text naming the disc's .bin track files).\n\nSelected path:\n" +
                             (root_ / "x.cue").string();
    EXPECT_TRUE(contains(output_, "Disc Could Not Be Mounted: " + text + "\n")) << output_;
    EXPECT_EQ(wait_for_notice("Disc Could Not Be Mounted\n\n" + text, 30), "") << output_;
    child_->kill_group(SIGTERM);
    const Finished f = finish(20);
    ASSERT_TRUE(f.ended) << f.output;
    EXPECT_EQ(f.exit_code, 1) << f.output;
    EXPECT_FALSE(contains(f.output, "executing from PC")) << f.output;
}

// A start refused before the game window opens (no BIOS image): the window the program shows
// the message in before it ends, until the player closes it (here: SIGTERM).
TEST_F(WindowMessages, ARefusedStartShowsItsMessageInAWindowOfItsOwn)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    fs::remove(root_ / "bios/virezazi.bin");
    ASSERT_TRUE(start_windowed({"--no-launcher"}));
    ASSERT_TRUE(wait_for("durezavor: no BIOS selected; exiting.\n", 30)) << output_;
    const size_t at = output_.find("Bundled BIOS Missing: ");
    ASSERT_NE(at, std::string::npos) << output_;
    const size_t end = output_.find("\ndurezavor: no BIOS selected", at);
    const std::string text = output_.substr(at + 22, end - at - 22);
    EXPECT_EQ(wait_for_notice("Bundled BIOS Missing\n\n" + text, 30), "") << output_;
    child_->kill_group(SIGTERM);
    const Finished f = finish(20);
    ASSERT_TRUE(f.ended) << f.output;
    EXPECT_EQ(f.exit_code, 1) << f.output;
}

} // namespace
