// The game through the program itself: durezavor_game (the real start-up with the
// translated VireZAZI BIOS and the translated game) in a folder each case lays out: the
// tests' bootable synthetic BIOS image as bios/virezazi.bin, the synthetic game disc (the
// make_game_disc fixture's) and the game.toml the build puts beside the program. The
// program boots the disc through the translated BIOS into the game and is driven by its
// frame script (DUREZAVOR_GAME_SCRIPT): the pad pressed where the game's screens ask for it,
// save-state requests, loads, dumps of guest RAM and VRAM, the end of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/host_process.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/screen_notice.h"
#include "tests/launcher/xvfb_display.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bootable_image.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/stage_content.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"

namespace fs = std::filesystem;
using frontend_test::read_text;
using frontend_test::write_text;

namespace {

// The script's steps from the boot to the stage, by the game's scene bytes (scene, play
// scene, step): Start on the title's wait, Start on the raised menu's first item (a new
// game; two frames on, so that the first press has been let go); `kPlay`, the first frame
// of play.
const std::string kToTheStage = "@1/1/3 press start;@1/2/1+2 press start;";
const std::string kTitle = "@1/1/3";
const std::string kPlay = "@3/1/0";

// Play frames: by kStanding the opening sign has gone, the player has entered and stands at
// the stage's start; from kWalk on the cases' pads move it.
constexpr u64 kStanding = 470, kWalk = 480;

// A step `frames` frames into play, in the script's form.
std::string in_play(u64 frames, const std::string& action)
{
    return kPlay + "+" + std::to_string(frames) + " " + action + ";";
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
        for (const char* name : {"game.iso", "game.cue", "game.bin", "game.chd"})
            fs::create_symlink(fs::path(DUREZAVOR_GAME_DISC_DIR) / name, root_ / name);
        fs::copy_file(DUREZAVOR_GAME_PROGRAM_CONFIG, root_ / "game.toml");
    }

    // A mod package whose one feature, switched on, puts the tests' 16:9 plugin in force.
    void select_widescreen_mod()
    {
        const fs::path package = root_ / "mods/packages/wide/1.0.0";
        fs::create_directories(package);
        write_text(package / "manifest.toml", "format_version = 5\nid = \"wide\"\nversion = \"1.0.0\"\n"
                                              "name = \"Wide picture\"\n[[target]]\ngame_id = \"*\"\n"
                                              "[[feature]]\nid = \"wide\"\nname = \"16:9\"\n"
                                              "[[plugin]]\nfeature = \"wide\"\nid = \"durezavor-tests.wide-16-9\"\n");
        write_text(root_ / "mods/state.toml", "format_version = 2\n[[package]]\nid = \"wide\"\nenabled = true\n"
                                              "[[feature]]\npackage_id = \"wide\"\nid = \"wide\"\nenabled = true\n");
    }

    // The program headless on the disc with `script`; `env` more variables.
    Outcome run_headless(const std::string& script, const std::string& env = "", const std::string& disc = "game.iso")
    {
        Outcome r;
        const std::string command = "cd '" + root_.string() +
                                    "' && env -u PSX_HEADLESS -u PSX_NO_LAUNCHER -u DISPLAY DUREZAVOR_GAME_SCRIPT='" +
                                    script + "' " + env + " ./durezavor --headless --disc " + disc + " >out.txt 2>err.txt";
        test_support::run_command(command, &r.status);
        r.out = read_text(root_ / "out.txt");
        r.err = read_text(root_ / "err.txt");
        return r;
    }

    // The program in its window on the test's X server (Mesa's software OpenGL) with the
    // renderer named, its launcher skipped; ended by its script, or after five minutes.
    Outcome run_window(const std::string& renderer, const std::string& script, const std::string& env = "")
    {
        Outcome r;
        const std::string command = "cd '" + root_.string() +
                                    "' && env -u PSX_HEADLESS -u PSX_NO_LAUNCHER SDL_AUDIODRIVER=dummy "
                                    "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe DUREZAVOR_GAME_SCRIPT='" +
                                    script + "' " + env + " timeout 300 ./durezavor --no-launcher --renderer " +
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

// The host frame a script step ran in, from its line on standard error (0: it did not run).
u64 frame_of(const std::string& err, const std::string& action)
{
    const std::regex line("game script: ([0-9]+) " + action + "\n");
    std::smatch m;
    return std::regex_search(err, m, line) ? std::stoull(m[1]) : 0;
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

// The game's state in play on the first stage (the one a new game starts): slot 0's task is
// the game's scene task, in the play scene of stage 0 with the player's record in use.
void expect_stage(const Dump& d)
{
    EXPECT_EQ(d.word(game::kTaskTable + game::kTaskEntry), game::kGameSceneTask);
    EXPECT_EQ(d.ram[game::kSceneState & 0x1FFFFF], 3) << "the stage's scene";
    EXPECT_EQ(d.ram[game::kSceneSubstate & 0x1FFFFF], 1) << "play";
    EXPECT_EQ(d.ram[(game::kStageVars + game::kStage) & 0x1FFFFF], gametest::kContentStage);
    EXPECT_EQ(d.ram[(game::kPlayerRecord + game::kObjInUse) & 0x1FFFFF], 1) << "the player";
}

i16 player_x(const Dump& d)
{
    return static_cast<i16>(d.half(game::kPlayerRecord + game::kObjXPixel));
}

u16 vram_at(const Dump& d, u32 x, u32 y)
{
    u16 v = 0;
    std::memcpy(&v, &d.vram[(size_t(y) * 1024 + x) * 2], 2);
    return v;
}

u16 stage_colour(u32 entry)
{
    const std::string palette = gametest::stage_palette();
    return static_cast<u16>(u8(palette[2 * entry]) | u8(palette[2 * entry + 1]) << 8);
}

// The camera's y in the first stage's first part.
constexpr i32 kCameraY = 16;

// The rows of a frame buffer (from VRAM row `origin`, 240 rows of 320) whose pixels are the
// edge colour of the floor's tiles over at least three quarters of the width (the first two
// the floor's top, the tiles below with theirs).
std::vector<u32> floor_edge_rows(const Dump& d, u32 origin)
{
    const u16 edge = stage_colour(gametest::kTileColours + 2);
    std::vector<u32> rows;
    for (u32 y = 0; y < 240; ++y) {
        u32 n = 0;
        for (u32 x = 0; x < 320; ++x)
            n += vram_at(d, x, origin + y) == edge ? 1 : 0;
        if (n * 4 >= 320 * 3)
            rows.push_back(y);
    }
    return rows;
}

// The stage as VRAM holds it: the tile texture the stage's data file sent to (512, 256),
// and both frame buffers showing the map: the floor's edge, two rows of its colour across
// the picture with black above (the sky of the map).
void expect_stage_picture(const Dump& d)
{
    ASSERT_EQ(d.vram.size(), 1024u * 512u * 2u);
    const std::string pixels = gametest::stage_tile_pixels();
    int wrong = 0;
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 64; ++x)
            wrong += vram_at(d, gametest::kContentTileVramX + x, gametest::kContentTileVramY + y) !=
                             (u8(pixels[128 * y + 2 * x]) | u8(pixels[128 * y + 2 * x + 1]) << 8)
                         ? 1
                         : 0;
    EXPECT_EQ(wrong, 0) << "pixels of the tile texture";
    for (u32 origin : {0u, 240u}) {
        SCOPED_TRACE("frame buffer at row " + std::to_string(origin));
        const std::vector<u32> rows = floor_edge_rows(d, origin);
        ASSERT_GE(rows.size(), 2u) << "the floor's edge";
        EXPECT_EQ(rows[0], u32(gametest::kContentFloorTop - kCameraY)) << "the floor's top";
        EXPECT_EQ(rows[1], rows[0] + 1);
        // Black but for the sprites.
        int lit = 0, looked = 0;
        for (u32 y = 40; y + 8 < rows[0]; ++y)
            for (u32 x = 16; x < 320; x += 4, ++looked)
                lit += vram_at(d, x, origin + y) != 0 ? 1 : 0;
        EXPECT_LT(lit * 20, looked) << "black above the floor";
    }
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
// vertical-sync wait was interrupted, and the two raster lines the game measures each frame
// (where its frame's work and its drawing ended); the restore lands the run a few
// instructions apart there. Everything else (the game's text, data, work areas and task
// stacks) and VRAM are the same.
constexpr size_t kKernelArea = 0x10000;
constexpr size_t kMainStackPage = 0x1FF000;
constexpr int kTimingWords = 6;

bool timing_word(size_t offset)
{
    return offset < kKernelArea || offset >= kMainStackPage || offset == (game::kFrameEndLine & 0x1FFFFC) ||
           offset == (game::kDrawEndLine & 0x1FFFFC);
}

bool same_game_memory(const Dump& a, const Dump& b)
{
    if (a.ram.size() != b.ram.size() || a.vram != b.vram)
        return false;
    for (size_t i = 0; i + 4 <= a.ram.size(); i += 4)
        if (!timing_word(i) && std::memcmp(&a.ram[i], &b.ram[i], 4) != 0)
            return false;
    return true;
}

int timing_words_apart(const Dump& a, const Dump& b)
{
    int words = 0;
    for (size_t i = 0; i + 4 <= std::min(a.ram.size(), b.ram.size()); i += 4)
        if (timing_word(i))
            words += std::memcmp(&a.ram[i], &b.ram[i], 4) != 0 ? 1 : 0;
    return words;
}

} // namespace

// The boot of the disc through the translated BIOS into the game, for the disc's ISO, cue
// sheet and CHD images, with the BIOS's intro skipped and run: the title, Start on its wait and on
// its menu's first item, and the first stage in play: the stage's tiles and the picture of
// its map, the player standing at the stage's start. The
// run is ended by its script the orderly way.
// Discs the BIOS cannot start, as xorriso makes one (a volume without SYSTEM.CNF and without
// a boot executable) and as a 1 MiB image of noise named .iso: the BIOS ends its boot in its
// boot-failure report. The program says that the disc did not start: a headless run ends
// with status 1 rather than waiting for ever in the BIOS's halt, and the game window shows
// the notice over its black picture (a freeze dump, when one is written, is named).
TEST_F(GameProgram, ADiscTheBiosCannotStartIsSaidAndEndsAHeadlessRun)
{
    const fs::path content = dir_ / "volume";
    fs::create_directories(content);
    write_text(content / "README.TXT", "not a game\n");
    int status = -1;
    test_support::run_command("xorriso -as mkisofs -quiet -V NOGAME -o '" + (root_ / "nocnf.iso").string() + "' '" +
                                  content.string() + "' 2>/dev/null",
                              &status);
    ASSERT_EQ(status, 0);
    std::string noise(1 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    write_text(root_ / "noise.iso", noise);
    const std::string said =
        "Disc Did Not Start: The BIOS could not start the disc: it found no SYSTEM.CNF or boot executable on it, or "
        "could not load the executable, and stopped in its boot-failure report.";
    for (const char* disc : {"nocnf.iso", "noise.iso"}) {
        SCOPED_TRACE(disc);
        // Bounded: a run that waits in the BIOS's halt is what this must not do.
        const Outcome r = run_headless("", "timeout 120", disc);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.find(said) != std::string::npos) << r.err;
        EXPECT_TRUE(r.err.find("\n\nDisc:\n" + (root_ / disc).string() + "\n") != std::string::npos) << r.err;
        EXPECT_TRUE(r.out.find("execution completed") == std::string::npos) << r.out;
    }

    // In the window: the notice, and the run goes on until the player ends it.
    ASSERT_TRUE(launcher_test::xvfb_ready());
    HostProcessSpec spec;
    spec.argv = {(root_ / "durezavor").string(), "--no-launcher", "--disc", "nocnf.iso"};
    spec.env = host_environment_with({"PSX_HEADLESS", "PSX_NO_LAUNCHER", "DUREZAVOR_GAME_SCRIPT", "PATH=/nonexistent",
                                      "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe"});
    spec.cwd = root_.string();
    HostProcess child;
    std::string error;
    ASSERT_TRUE(child.start(spec, &error)) << error;
    const size_t at = said.find(": ");
    const std::string text = said.substr(at + 2) +
                             " The image is no PlayStation game disc, or it is damaged or incomplete; check that it is "
                             "a dump of the game disc (a .cue with its .bin files, or the whole .bin, .iso or "
                             ".chd).\n\nDisc:\n" +
                             (root_ / "nocnf.iso").string();
    EXPECT_EQ(frontend_test::wait_for_notice(said.substr(0, at) + "\n\n" + text, 120), "");
    EXPECT_FALSE(child.ended()) << "the window stays until the player closes it";
    child.kill_group(SIGTERM);
    std::string output;
    char buf[4096];
    for (;;) {
        if (!child.output_ready(20000))
            break;
        const long n = child.read_output(buf, sizeof buf);
        if (n <= 0)
            break;
        output.append(buf, size_t(n));
    }
    int exit_code = -1, signal_number = 0;
    child.wait(&exit_code, &signal_number);
    EXPECT_NE(output.find(said.substr(0, at) + ": " + text + "\n"), std::string::npos) << output;
    for (const std::string& name : test_support::names_in(root_)) {
        if (name.rfind("psx_freeze_dump_", 0) == 0) {
            EXPECT_NE(output.find("freeze dump written to " + name + " in the current directory\n"), std::string::npos)
                << name;
        }
    }
}

TEST_F(GameProgram, HeadlessTheDiscBootsThroughTheBiosIntoTheStage)
{
    const struct {
        const char* disc;
        const char* env;
    } cases[] = {{"game.iso", ""}, {"game.cue", ""}, {"game.chd", ""}, {"game.iso", "PSX_BIOS_HLE_KEEP_INTRO=1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " " + c.env);
        const Outcome r = run_headless(kToTheStage + kTitle + " dump title;" + in_play(kStanding, "dump stage") +
                                           in_play(kStanding + 1, "quit"),
                                       c.env, c.disc);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "tty: boot cdrom:\\SLUS_871.06;1")) << r.out;
        const bool intro = !std::string(c.env).empty();
        EXPECT_TRUE(contains(r.out, intro ? "bios_boot=LLE (real intro)" : "bios_boot=HLE (shell skipped)")) << r.out;
        EXPECT_EQ(contains(r.out, "tty: durezavor synthetic intro: disc found"), intro) << r.out;
        const u64 title = frame_of(r.err, "dump title"), stage = frame_of(r.err, "dump stage");
        ASSERT_NE(title, 0u) << r.err;
        ASSERT_NE(stage, 0u) << r.err;
        EXPECT_GT(stage, title);
        const Dump t = dump("title");
        ASSERT_EQ(t.ram.size(), 0x200000u);
        expect_title(t);
        const Dump d = dump("stage");
        expect_stage(d);
        EXPECT_EQ(d.ram[(game::kPlayerRecord + game::kPlayerTopState) & 0x1FFFFF], game::kTopPlay) << "entered";
        EXPECT_EQ(player_x(d), gametest::kContentStartX) << "at the stage's start";
        expect_stage_picture(d);
    }
}

// A save state taken in the middle of the stage and loaded into a fresh run of the program:
// the first run walks the player right, saves, jumps to the right and is dumped 200 frames
// after the save; the fresh run loads the save at its frame 60, is given the same jump at
// the same distance from the load, and at the same distance from it holds the same game
// memory and the same VRAM, the picture with it (same_game_memory); a fresh run without
// the load is still booting there.
TEST_F(GameProgram, HeadlessASaveStateTakenMidStageContinuesInAFreshRunAsInTheFirst)
{
    constexpr u64 kSave = kWalk + 80, kJump = 10, kLater = 200, kLoad = 60;
    const std::string jump = "press right+cross 24";
    const Outcome first = run_headless(kToTheStage + in_play(kWalk, "press right 60") + in_play(kSave, "dump saved") +
                                       in_play(kSave, "save 1") + in_play(kSave + kJump, jump) +
                                       in_play(kSave + kLater, "dump first") + in_play(kSave + kLater + 1, "quit"));
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(fs::exists(root_ / "first.ram")) << first.err;
    const Outcome loaded = run_headless(frame_action(kLoad, "load 1") + frame_action(kLoad + kJump, jump) +
                                        frame_action(kLoad + kLater, "dump loaded") +
                                        frame_action(kLoad + kLater + 1, "quit"));
    ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    const Outcome fresh =
        run_headless(frame_action(kLoad + kLater, "dump fresh") + frame_action(kLoad + kLater + 1, "quit"));
    ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;

    const Dump saved = dump("saved"), a = dump("first"), b = dump("loaded"), c = dump("fresh");
    expect_stage(saved);
    EXPECT_GT(player_x(saved), gametest::kContentStartX) << "walked right before the save";
    expect_stage(a);
    EXPECT_GT(player_x(a), player_x(saved)) << "jumped on to the right after it";
    expect_stage_picture(a);
    EXPECT_TRUE(same_game_memory(a, b)) << first_differences(a.ram, b.ram, 0x80000000)
                                        << first_differences(a.vram, b.vram, 0);
    EXPECT_LE(timing_words_apart(a, b), kTimingWords) << first_differences(a.ram, b.ram, 0x80000000);
    EXPECT_NE(c.word(game::kTaskTable + game::kTaskEntry), game::kGameSceneTask) << "the fresh run is not as far";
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

// The determinism self-check on the game's code in the stage: windows snapped in the game's
// text while the player walks, jumps and shoots are re-simulated from their recorded input
// three times and pass, the re-simulations' records all equal; with a fault injected into the
// first one's records the comparison of the first with the second finds it (the verdict is
// the second's against the third's, which still agree).
TEST_F(GameProgram, HeadlessTheDeterminismSelfCheckPassesOnTheGameInTheStage)
{
    const std::string script = kToTheStage + in_play(0, "dump play") + in_play(kWalk, "press right 200") +
                               in_play(kWalk + 10, "press square 6") + in_play(kWalk + 30, "press square 6") +
                               in_play(kWalk + 60, "press cross 20") + in_play(kWalk + 300, "quit");
    const std::string settings = "PSX_RB_SELFCHECK=1 PSX_RB_SELFCHECK_INTERVAL=120";
    const struct {
        const char* env;
        int cold_mismatches;
    } cases[] = {{"", 0}, {"PSX_RB_SELFCHECK_FAULT=1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const Outcome r = run_headless(script, settings + " " + c.env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const u64 play = frame_of(r.err, "dump play");
        ASSERT_NE(play, 0u) << r.err;
        const std::map<int, SelfCheckWindow> windows = selfcheck_windows(r.err);
        int in_stage = 0;
        for (const auto& [number, w] : windows) {
            SCOPED_TRACE("window " + std::to_string(number));
            EXPECT_EQ(w.verdict, 1);
            EXPECT_EQ(w.cold_mismatches, c.cold_mismatches);
            if (w.host_frame >= play) {
                ++in_stage;
                EXPECT_GE(w.pc, gametest::kTextStart);
                EXPECT_LT(w.pc, gametest::kTextEnd) << "snapped in the game's code";
            }
        }
        EXPECT_GE(in_stage, 2) << r.err;
    }
}

// The game in its window with each renderer and the picture widened to 16:9 (a mod package's
// plugin selects the aspect; game.toml has the game drawn natively wide): the screenshot
// request in the stage writes a PNG of the presented frame, 16:9, which shows the stage
// drawn natively wide: the game's picture at its own proportions in the middle (the
// floor's edge in its colour where the camera puts it, black above but for the sprites)
// and the strips the widening adds at its sides.
TEST_F(GameProgram, InTheWindowEachRendererShowsTheStageWidescreenAndTakesAScreenshot)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    select_widescreen_mod();
    const u16 edge = stage_colour(gametest::kTileColours + 2);
    const u8 want[3] = {u8((edge & 31) << 3), u8((edge >> 5 & 31) << 3), u8((edge >> 10 & 31) << 3)};
    for (const char* renderer : {"software", "opengl"}) {
        SCOPED_TRACE(renderer);
        const std::string name = std::string("shot_") + renderer;
        fs::remove(root_ / (name + ".png"));
        const Outcome r = run_window(renderer, kToTheStage + in_play(kStanding, "shot " + name) +
                                                   in_play(kStanding, "dump " + name) + in_play(kStanding + 10, "quit"));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, renderer == std::string("opengl") ? "OpenGL" : "software")) << r.out;
        EXPECT_TRUE(contains(r.out, "mod selected fixed display aspect 16:9")) << r.out;
        EXPECT_TRUE(contains(r.out, "widescreen 16:9 (native-wide")) << r.out;
        expect_stage(dump(name));
        const frontend_test::Picture p = frontend_test::load_picture(root_ / (name + ".png"));
        ASSERT_GT(p.w, 0) << "no screenshot: " << r.err;
        EXPECT_NEAR(double(p.w) / p.h, 16.0 / 9.0, 0.02) << p.w << "x" << p.h;
        // The game's 320 x 240 picture at its own proportions in the middle of the wide one:
        // the floor's top, in the edge's colour (within the rounding of the scaling), across
        // 4:3 of the height and centred, at its row of the game's picture.
        const auto is_edge = [&](int x, int y) {
            const u8* px = p.at(x, y);
            return std::abs(px[0] - want[0]) <= 8 && std::abs(px[1] - want[1]) <= 8 && std::abs(px[2] - want[2]) <= 8;
        };
        const int narrow = p.h * 4 / 3;
        int top = -1;
        for (int y = 0; y < p.h && top < 0; ++y) {
            int n = 0;
            for (int x = 0; x < p.w; ++x)
                n += is_edge(x, y) ? 1 : 0;
            if (n * 10 >= narrow * 9)
                top = y;
        }
        ASSERT_GE(top, 0) << "the floor's edge";
        EXPECT_NEAR(top, (gametest::kContentFloorTop - kCameraY) * p.h / 240, p.h / 120 + 1) << "the floor's top";
        // The picture's sides, from the floor below its edge (a wall tile can stand on the
        // edge's row itself): the lit span of a few of the floor's rows.
        const auto lit_at = [&](int x, int y) {
            const u8* px = p.at(x, y);
            return px[0] + px[1] + px[2] > 24;
        };
        int left = p.w, right = -1;
        for (int y = (top + p.h) / 2; y < (top + p.h) / 2 + 8 && y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (lit_at(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_NEAR(right - left + 1, narrow, narrow / 50) << "the game's width, not stretched";
        EXPECT_NEAR((left + right) / 2, p.w / 2, p.w / 100) << "centred";
        // The strips the wide picture adds at the sides: the game draws nothing past its
        // screen's edges there.
        int beside = 0;
        for (int y = 0; y < p.h; y += 3)
            for (int x = 0; x < p.w; x += 3)
                if (x < left - 2 || x > right + 2)
                    beside += lit_at(x, y) ? 1 : 0;
        EXPECT_EQ(beside, 0) << "the side strips";
        // Above the floor, the black of the map's sky but for the sprites.
        int lit = 0, looked = 0;
        for (int y = p.h / 6; y < top - p.h / 24; ++y)
            for (int x = left + narrow / 20; x < right; x += 7, ++looked)
                lit += lit_at(x, y) ? 1 : 0;
        EXPECT_LT(lit * 20, looked) << "black above the floor, but for the sprites";
    }
}

// Rewind in the window, in the stage: the ring takes a snapshot every four frames; opened
// while the player walks, one step back from its newest snapshot and accepted, the run goes
// on from the snapshot before it. The frame after the step back holds the game memory and
// VRAM the run held one frame after that snapshot was taken, four to eight frames back, and
// no other frame's (same_game_memory).
TEST_F(GameProgram, InTheWindowRewindStepsBackInTheStageToTheSnapshotBeforeTheNewest)
{
    ASSERT_TRUE(launcher_test::xvfb_ready());
    constexpr u64 kInterval = 4, kAt = kWalk + 40;
    std::string script = kToTheStage + in_play(kWalk, "press right 200");
    for (u64 f = kAt - 3 * kInterval; f <= kAt; ++f)
        script += in_play(f, "dump before" + std::to_string(f));
    script += in_play(kAt, "rewind") + in_play(kAt + 1, "dump after") + in_play(kAt + 3, "quit");
    const Outcome r = run_window("software", script, "PSX_REWIND=1 PSX_REWIND_INTERVAL=" + std::to_string(kInterval));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out + r.err, "rewind on (interval=" + std::to_string(kInterval))) << r.out << r.err;
    const Dump after = dump("after");
    ASSERT_EQ(after.ram.size(), 0x200000u) << r.err;
    expect_stage(after);
    std::vector<u64> same;
    for (u64 f = kAt - 3 * kInterval; f <= kAt; ++f)
        if (same_game_memory(dump("before" + std::to_string(f)), after))
            same.push_back(f);
    ASSERT_EQ(same.size(), 1u) << "frames whose state the step back gave: " << same.size();
    EXPECT_GE(same[0], kAt - 2 * kInterval + 1);
    EXPECT_LE(same[0], kAt - kInterval + 1);
    const Dump d = dump("before" + std::to_string(same[0]));
    EXPECT_LE(timing_words_apart(d, after), kTimingWords) << first_differences(d.ram, after.ram, 0x80000000);
    EXPECT_NE(player_x(d), player_x(dump("before" + std::to_string(kAt)))) << "the player moved in between";
}
