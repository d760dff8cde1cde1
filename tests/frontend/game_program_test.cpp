// The game through the program itself: durezavor_game (the real start-up with the
// translated VireZAZI BIOS and the translated game) in a folder each case lays out: the
// tests' bootable synthetic BIOS image as bios/virezazi.bin, a disc made by xorriso whose
// SYSTEM.CNF boots the game's executable (laid out from the synthetic game image), and a
// game.toml. The program boots the disc through the translated BIOS into the game and is
// driven by its frame script (DUREZAVOR_GAME_SCRIPT): save-state requests, loads, dumps of
// guest RAM and VRAM at set frames, the end of the run.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frontend/frontend_fixture.h"
#include "tests/launcher/xvfb_display.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bootable_image.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_game/game_image.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/program_start_addresses.h"

namespace fs = std::filesystem;
using frontend_test::read_text;
using frontend_test::write_text;

namespace {

// The frames the cases act at, in one place: the game's boot gets as far as these frames
// reach, and they move with it.
struct Frames {
    u64 title;          // the title shows
    u64 save;           // the save state is taken: the scene task runs
    u64 compare;        // the first run's RAM and VRAM are kept, and the loaded run's at the same game time
    u64 load;           // the fresh run loads the save state
    u64 selfcheck_end;  // the self-check's run ends
};
constexpr Frames kFrames{1000, 800, 1000, 60, 1300};

// Past the option defaults and the voice bit table, as the game's main tests load it.
constexpr u32 kExeEnd = 0x8013A000;

// The code the kernel inspects behind the GTE start-up's call of B0:56h: the 16 words after
// the call, which it hashes and looks up in its patch table. Words 0, 1 and 3 zero (nops)
// leave it nothing to inspect; the image's filler there is a sequence it does not know, at
// which it stops the machine.
constexpr u32 kInspectedWindow = game::kExceptionPatch + 0x1C;

// The game's disc: SYSTEM.CNF booting SLUS_000.00 (the boot file named for the game's id,
// as the program identifies a disc by it), the executable of the synthetic game image
// at the game's load address, entered at its start routine. Written to `folder`/game.iso.
fs::path make_game_disc(const fs::path& folder)
{
    test_support::TempDir tmp;
    gametest::GameImage image = gametest::GameImage::standard();
    image.code(kInspectedWindow, {0, 0, 0, 0});
    const u32 scenes[] = {game::kSceneMovieStep, game::kSceneFrame, game::kDemoScene, game::kLogoScene, game::kGameHandover};
    for (u32 i = 0; i < 5; ++i)
        image.word(game::kSceneStateTable + 4 * i, scenes[i]);
    const u32 titles[] = {game::kTitleSetup, game::kTitleScreen, game::kTitleMenu, game::kTitleLeave, game::kTitleOption};
    for (u32 i = 0; i < 5; ++i)
        image.word(game::kSceneSubstateTable + 4 * i, titles[i]);
    biostest::make_iso(tmp, {{"SYSTEM.CNF", "BOOT = cdrom:\\SLUS_000.00;1\r\nTCB = 6\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n"},
                             {"SLUS_000.00", image.exe(game::kProgramStart, kExeEnd)}});
    const fs::path disc = folder / "game.iso";
    fs::copy_file(tmp / "disc.iso", disc, fs::copy_options::overwrite_existing);
    return disc;
}

// The game's configuration: its name and id, the executable on the disc, load address,
// entry and text size (and the translator's table the loader asks for).
std::string game_toml()
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "[game]\nname = \"durezavor synthetic game\"\nid = \"SLUS-00000\"\nexe = \"SLUS_000.00\"\n"
                  "load_address = \"%08X\"\nentry_pc = \"%08X\"\ntext_size = \"%X\"\n"
                  "[dezedurira]\nseeds = \"seeds.txt\"\n",
                  unsigned(gametest::kTextStart), unsigned(game::kProgramStart),
                  unsigned(kExeEnd - gametest::kTextStart));
    return text;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A run's guest RAM and VRAM at a frame, as the script's dump wrote them.
struct Dump {
    std::vector<u8> ram, vram;
    u32 word(u32 address) const
    {
        u32 v = 0;
        std::memcpy(&v, ram.data() + (address & 0x1FFFFC), 4);
        return v;
    }
    u16 half(u32 address) const
    {
        u16 v = 0;
        std::memcpy(&v, ram.data() + (address & 0x1FFFFE), 2);
        return v;
    }
};

std::vector<u8> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class GameProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_ / "app";
        fs::create_directories(root_ / ".git");
        frontend_test::link_program(DUREZAVOR_GAME_PROGRAM, root_);
        fs::create_directories(root_ / "bios");
        const biostest::SyntheticImage image = biostest::bootable_image();
        const std::vector<u8>& bios = image.data();
        test_support::write_file(root_ / "bios/virezazi.bin", bios.data(), bios.size());
        make_game_disc(root_);
        write_text(root_ / "game.toml", game_toml());
    }

    // The program headless on the disc with `script`; `env` more variables.
    Outcome run_headless(const std::string& script, const std::string& env = "")
    {
        Outcome r;
        const std::string command = "cd '" + root_.string() +
                                    "' && env -u PSX_HEADLESS -u PSX_NO_LAUNCHER -u DISPLAY DUREZAVOR_GAME_SCRIPT='" +
                                    script + "' " + env + " ./durezavor --headless --disc game.iso >out.txt 2>err.txt";
        test_support::run_command(command, &r.status);
        r.out = read_text(root_ / "out.txt");
        r.err = read_text(root_ / "err.txt");
        return r;
    }

    // The program in its window on the test's X server (Mesa's software OpenGL) with the
    // renderer named, its launcher skipped; ended by its script within two minutes.
    Outcome run_window(const std::string& renderer, const std::string& script, const std::string& env = "")
    {
        Outcome r;
        const std::string command = "cd '" + root_.string() +
                                    "' && env -u PSX_HEADLESS -u PSX_NO_LAUNCHER SDL_AUDIODRIVER=dummy "
                                    "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe DUREZAVOR_GAME_SCRIPT='" +
                                    script + "' " + env + " timeout 120 ./durezavor --no-launcher --renderer " +
                                    renderer + " --disc game.iso >out.txt 2>err.txt";
        test_support::run_command(command, &r.status);
        r.out = read_text(root_ / "out.txt");
        r.err = read_text(root_ / "err.txt");
        return r;
    }

    Dump dump(const std::string& name) const
    {
        return Dump{read_bytes(root_ / (name + ".ram")), read_bytes(root_ / (name + ".vram"))};
    }

    test_support::TempDir dir_;
    fs::path root_;
};

std::string frame_action(u64 frame, const std::string& action)
{
    return std::to_string(frame) + " " + action + ";";
}

// The game's state at a frame of its title: slot 0's task is the scene task (the root task
// chained it), in the scene of the title with its screen.
void expect_title(const Dump& d)
{
    EXPECT_EQ(d.word(game::kTaskTable + game::kTaskEntry), game::kSceneTask);
    EXPECT_NE(d.half(game::kTaskTable + game::kTaskState), game::kTaskFree);
    EXPECT_EQ(d.ram[game::kSceneState & 0x1FFFFF], 1) << "the scene of the title";
    EXPECT_EQ(d.ram[game::kSceneSubstate & 0x1FFFFF], 1) << "the title's screen";
}

// The words two dumps differ at, for a failure message (at most `most`).
std::string first_differences(const std::vector<u8>& a, const std::vector<u8>& b, u32 base, int most = 8)
{
    std::ostringstream out;
    int n = 0;
    for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()) && n < most; i += 4) {
        if (std::memcmp(&a[i], &b[i], 4) != 0) {
            u32 x = 0, y = 0;
            std::memcpy(&x, &a[i], 4);
            std::memcpy(&y, &b[i], 4);
            out << std::hex << "0x" << base + i << ": " << x << " vs " << y << "\n";
            ++n;
        }
    }
    return out.str();
}

// Where two runs at the same game time may differ after one of them was restored from a
// snapshot: the kernel's area (the saved context of the thread the vertical blank
// interrupted) and the main thread's stack page, which keep where in its poll loop the
// vertical-sync wait was interrupted; the restore lands the run a few instructions apart
// there. Everything else (the game's text, data, work areas and task stacks) and VRAM are
// the same.
constexpr size_t kKernelArea = 0x10000;
constexpr size_t kMainStackPage = 0x1FF000;
constexpr int kTimingWords = 4;

bool same_game_memory(const Dump& a, const Dump& b)
{
    return a.ram.size() == b.ram.size() && a.vram == b.vram &&
           std::equal(a.ram.begin() + kKernelArea, a.ram.begin() + kMainStackPage, b.ram.begin() + kKernelArea);
}

int timing_words_apart(const Dump& a, const Dump& b)
{
    int words = 0;
    for (size_t i = 0; i + 4 <= std::min(a.ram.size(), b.ram.size()); i += 4)
        if (i < kKernelArea || i >= kMainStackPage)
            words += std::memcmp(&a.ram[i], &b.ram[i], 4) != 0 ? 1 : 0;
    return words;
}

} // namespace

// The boot of the disc through the translated BIOS into the game: the game's main serves its
// task slots, the root task has handed slot 0 to the scene task and the title shows; the
// run is ended by its script the orderly way.
TEST_F(GameProgram, HeadlessTheDiscBootsThroughTheBiosIntoTheTitle)
{
    const Outcome r = run_headless(frame_action(kFrames.title, "dump title") + frame_action(kFrames.title + 1, "quit"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "tty: boot cdrom:\\SLUS_000.00;1")) << r.out;
    EXPECT_TRUE(contains(r.err, "game script: " + std::to_string(kFrames.title) + " dump title")) << r.err;
    const Dump d = dump("title");
    ASSERT_EQ(d.ram.size(), 0x200000u);
    ASSERT_EQ(d.vram.size(), 1024u * 512u * 2u);
    expect_title(d);
}

// A save state taken in the middle of a run and loaded into a fresh run of the program: from
// the load on, the fresh run is the first one, so at the same game time it holds the same
// game memory and the same VRAM (same_game_memory), where a fresh run without the load is
// still booting.
TEST_F(GameProgram, HeadlessASaveStateLoadedInAFreshRunContinuesAsTheFirstRun)
{
    const u64 later = kFrames.compare - kFrames.save;
    const Outcome first = run_headless(frame_action(kFrames.save, "save 1") + frame_action(kFrames.compare, "dump first") +
                                       frame_action(kFrames.compare + 1, "quit"));
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(fs::exists(root_ / "first.ram")) << first.err;
    const Outcome loaded = run_headless(frame_action(kFrames.load, "load 1") +
                                        frame_action(kFrames.load + later, "dump loaded") +
                                        frame_action(kFrames.load + later + 1, "quit"));
    ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    const Outcome fresh =
        run_headless(frame_action(kFrames.load + later, "dump fresh") + frame_action(kFrames.load + later + 1, "quit"));
    ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;

    const Dump a = dump("first"), b = dump("loaded"), c = dump("fresh");
    expect_title(a);
    EXPECT_TRUE(same_game_memory(a, b)) << first_differences(a.ram, b.ram, 0x80000000)
                                        << first_differences(a.vram, b.vram, 0);
    EXPECT_LE(timing_words_apart(a, b), kTimingWords) << first_differences(a.ram, b.ram, 0x80000000);
    EXPECT_NE(c.word(game::kTaskTable + game::kTaskEntry), game::kSceneTask) << "the fresh run is not as far";
    EXPECT_FALSE(a.ram == c.ram);
}

// The self-check's windows in a run's report: where each was snapped and whether it passed.
struct SelfCheckWindow {
    u32 pc = 0;
    u64 host_frame = 0;
    int verdict = 0;  // 1 passed, -1 failed, 0 none
    int cold_mismatches = -1;  // the first re-simulation's records against the second's
};

std::map<int, SelfCheckWindow> selfcheck_windows(const std::string& err)
{
    std::map<int, SelfCheckWindow> windows;
    const std::regex snap("selfcheck win#([0-9]+) snap boundary=[0-9]+ pc=0x([0-9a-f]+) .* host_f=([0-9]+)");
    const std::regex verdict("selfcheck win#([0-9]+) (PASS|FAIL) .*cold\\(#1vs#2\\) mismatched=([0-9]+)/");
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, snap)) {
            SelfCheckWindow& w = windows[std::stoi(m[1])];
            w.pc = u32(std::stoul(m[2], nullptr, 16));
            w.host_frame = std::stoull(m[3]);
        } else if (std::regex_search(line, m, verdict)) {
            SelfCheckWindow& w = windows[std::stoi(m[1])];
            w.verdict = m[2] == "PASS" ? 1 : -1;
            w.cold_mismatches = std::stoi(m[3]);
        }
    }
    return windows;
}

// The determinism self-check on the game's code: windows snapped in the game's text once
// the scene task runs are re-simulated from their recorded input three times and pass, the
// re-simulations' records all equal; with a fault injected into the first one's records the
// comparison of the first with the second finds it (the verdict is the second's against the
// third's, which still agree).
TEST_F(GameProgram, HeadlessTheDeterminismSelfCheckPassesOnTheGame)
{
    const std::string script = frame_action(kFrames.selfcheck_end, "quit");
    const std::string settings = "PSX_RB_SELFCHECK=1 PSX_RB_SELFCHECK_INTERVAL=120";
    const struct {
        const char* env;
        int cold_mismatches;
    } cases[] = {{"", 0}, {"PSX_RB_SELFCHECK_FAULT=1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const Outcome r = run_headless(script, settings + " " + c.env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::map<int, SelfCheckWindow> windows = selfcheck_windows(r.err);
        ASSERT_GE(windows.size(), 2u) << r.err;
        for (const auto& [number, w] : windows) {
            SCOPED_TRACE("window " + std::to_string(number));
            EXPECT_GE(w.host_frame, kFrames.save) << "snapped once the scene task runs";
            EXPECT_GE(w.pc, gametest::kTextStart);
            EXPECT_LT(w.pc, gametest::kTextEnd) << "snapped in the game's code";
            EXPECT_EQ(w.verdict, 1);
            EXPECT_EQ(w.cold_mismatches, c.cold_mismatches);
        }
    }
}

// A picture the program wrote, as RGB.
struct Picture {
    int w = 0, h = 0;
    std::vector<u8> rgb;
    const u8* at(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

Picture load_png(const fs::path& path)
{
    Picture p;
    int n = 0;
    if (u8* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3)) {
        p.rgb.assign(data, data + size_t(p.w) * size_t(p.h) * 3);
        stbi_image_free(data);
    }
    return p;
}

// The game in its window with each renderer: the screenshot request at the title's frame
// writes a PNG of the presented frame, the size of the window's picture, which shows what the
// game draws there: both display buffers filled black by its start-up and cleared to its
// black background every frame (its title draws nothing yet on the tests' disc).
TEST_F(GameProgram, InTheWindowEachRendererShowsTheGameAndTakesAScreenshot)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    for (const char* renderer : {"software", "opengl"}) {
        SCOPED_TRACE(renderer);
        const std::string name = std::string("shot_") + renderer;
        fs::remove(root_ / (name + ".png"));
        const Outcome r = run_window(renderer, frame_action(kFrames.title, "shot " + name) +
                                                   frame_action(kFrames.title, "dump " + name) +
                                                   frame_action(kFrames.title + 10, "quit"));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, renderer == std::string("opengl") ? "OpenGL" : "software")) << r.out;
        expect_title(dump(name));
        const Picture p = load_png(root_ / (name + ".png"));
        ASSERT_GT(p.w, 0) << "no screenshot: " << r.err;
        EXPECT_GE(p.w * 3, p.h * 4) << p.w << "x" << p.h;
        int black = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                black += p.at(x, y)[0] == 0 && p.at(x, y)[1] == 0 && p.at(x, y)[2] == 0 ? 1 : 0;
        EXPECT_EQ(black, p.w * p.h) << "the game's black picture";
    }
}

// Rewind in the window: the ring takes a snapshot every four frames; opened at the title's
// frame, one step back from its newest snapshot and accepted, the run goes on from the
// snapshot before it. The frame after the step back holds the game memory and VRAM the run
// held one frame after that snapshot was taken, four to eight frames back, and no other
// frame's (same_game_memory).
TEST_F(GameProgram, InTheWindowRewindStepsBackToTheSnapshotBeforeTheNewest)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    constexpr u64 kInterval = 4;
    const u64 at = kFrames.title, first = at - 3 * kInterval;
    std::string script;
    for (u64 f = first; f <= at; ++f)
        script += frame_action(f, "dump before" + std::to_string(f));
    script += frame_action(at, "rewind") + frame_action(at + 1, "dump after") + frame_action(at + 3, "quit");
    const Outcome r = run_window("software", script, "PSX_REWIND=1 PSX_REWIND_INTERVAL=" + std::to_string(kInterval));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out + r.err, "rewind on (interval=" + std::to_string(kInterval))) << r.out << r.err;
    const Dump after = dump("after");
    ASSERT_EQ(after.ram.size(), 0x200000u) << r.err;
    expect_title(after);
    std::vector<u64> same;
    for (u64 f = first; f <= at; ++f)
        if (same_game_memory(dump("before" + std::to_string(f)), after))
            same.push_back(f);
    ASSERT_EQ(same.size(), 1u) << "frames whose state the step back gave: " << same.size();
    EXPECT_GE(same[0], at - 2 * kInterval + 1);
    EXPECT_LE(same[0], at - kInterval + 1);
    const Dump d = dump("before" + std::to_string(same[0]));
    EXPECT_LE(timing_words_apart(d, after), kTimingWords) << first_differences(d.ram, after.ram, 0x80000000);
}
