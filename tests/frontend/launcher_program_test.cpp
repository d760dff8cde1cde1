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

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/host_process.h"
#include "runtime/host_input/host_osd.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/looping_bios.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/launcher/xvfb_display.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::load_picture;
using frontend_test::Picture;
using frontend_test::read_text;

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

// The X server's whole screen, as 0xRRGGBB pixels.
struct Screen {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Screen grab_screen()
{
    Screen s;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return s;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap)) {
        s.w = attributes.width;
        s.h = attributes.height;
        s.px.resize(size_t(s.w) * size_t(s.h));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                s.px[size_t(y) * size_t(s.w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return s;
}

// The notice the program should draw for the text, as this test's own copy of the
// on-screen display draws it with the same font: 0xRRGGBB pixels.
Screen notice_reference(const std::string& text)
{
    host_osd_show_notice(text.c_str(), 60000);
    const uint32_t* pixels = nullptr;
    Screen ref;
    if (host_osd_image(&pixels, &ref.w, &ref.h))
        for (size_t i = 0; i < size_t(ref.w) * size_t(ref.h); ++i)
            ref.px.push_back(pixels[i] & 0xFFFFFF);
    return ref;
}

// Where the notice stands on the screen: the box of its background colour, which nothing
// else on a black game picture has, at a whole scale of the reference; then every pixel of
// the reference, at that scale, the same on the screen. Empty when all agree, else what
// did not.
std::string notice_mismatch(const Screen& screen, const Screen& ref)
{
    if (ref.w == 0 || screen.w == 0)
        return "no picture";
    const uint32_t background = OSD_BACKGROUND & 0xFFFFFF;
    int x0 = screen.w, y0 = screen.h, x1 = -1, y1 = -1;
    for (int y = 0; y < screen.h; ++y)
        for (int x = 0; x < screen.w; ++x)
            if (screen.at(x, y) == background) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return "no notice on the screen";
    const int w = x1 + 1 - x0, h = y1 + 1 - y0;
    if (w % ref.w != 0 || h % ref.h != 0 || w / ref.w != h / ref.h)
        return "a box of " + std::to_string(w) + " x " + std::to_string(h) + " for a notice of " +
               std::to_string(ref.w) + " x " + std::to_string(ref.h);
    const int k = w / ref.w;
    int wrong = 0, ink = 0;
    for (int v = 0; v < ref.h; ++v)
        for (int u = 0; u < ref.w; ++u) {
            ink += ref.at(u, v) != background;
            wrong += screen.at(x0 + u * k + k / 2, y0 + v * k + k / 2) != ref.at(u, v);
        }
    if (ink == 0)
        return "a notice without text";
    return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ";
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

    // Grabs the screen until the notice for the text shows (empty), or the time is up (what
    // the last grab showed).
    std::string wait_for_notice(const std::string& text, int seconds)
    {
        const Screen ref = notice_reference(text);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string mismatch;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            mismatch = notice_mismatch(grab_screen(), ref);
        } while (!mismatch.empty() && std::chrono::steady_clock::now() < deadline);
        return mismatch;
    }
};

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
