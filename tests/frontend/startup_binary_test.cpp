// The built program, headless, with the test BIOS backend: each case lays out a folder
// (the program, bios/, game.toml, settings.toml, disc images made by xorriso), runs the
// program there and checks its exit code, its lines and the files it leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>

#include "runtime/disc/crc32.h"
#include "runtime/platform/host_socket.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::make_iso_disc;
using frontend_test::read_text;
using frontend_test::write_cue;
using frontend_test::write_text;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_ / "app";
        fs::create_directories(root_ / ".git");
        frontend_test::link_program(DUREZAVOR_HEADLESS_PROGRAM, root_);
    }

    void write_bios(const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(root_ / "bios");
        test_support::write_file(root_ / "bios/virezazi.bin", bytes.data(), bytes.size());
    }

    void write_game(const std::string& game_extra, const std::string& tables = "")
    {
        write_text(root_ / "game.toml", frontend_test::game_toml("1000", game_extra, tables));
    }

    Outcome run(const std::string& args, const std::string& env = "")
    {
        Outcome r;
        std::string command = "cd '" + root_.string() + "' && env -u PSX_HEADLESS -u PSX_NO_LAUNCHER " +
                              env + " ./durezavor --headless " + args + " >out.txt 2>err.txt";
        test_support::run_command(command, &r.status);
        r.out = read_text(root_ / "out.txt");
        r.err = read_text(root_ / "err.txt");
        return r;
    }

    test_support::TempDir dir_;
    fs::path root_;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// The command line as a player types it: help and version on standard output with status
// 0, a refused word named on standard error with the hint and status 2; nothing else is
// said and nothing is written beside the program (no run report, no memory card).
TEST_F(Program, TheCommandLineHelpsAndRefuses)
{
    write_bios(frontend_test::synthetic_bios_image());
    const std::string hint = "; see durezavor --help\n";
    const struct {
        const char* args;
        int status;
        const char* out;  // a regular expression for standard output
        std::string err;
    } cases[] = {
        {"--help", 0, "Usage: durezavor \\[OPTION\\]\\.\\.\\. \\[BIOS\\]\n(.|\n)*", ""},
        {"-h", 0, "Usage: durezavor (.|\n)*", ""},
        {"--version", 0, "durezavor [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
        {"--frobnicate", 2, "", "durezavor: unknown option --frobnicate" + hint},
        {"--renderer vulcan", 2, "", "durezavor: --renderer vulcan: not a renderer (software, opengl or vulkan)" + hint},
        {"--net-delay soon", 2, "", "durezavor: --net-delay soon: not a number" + hint},
        {"game.iso", 2, "",
         "durezavor: game.iso is a disc image, not a BIOS image: give it as --disc game.iso" + hint},
    };
    const std::vector<std::string> before = test_support::names_in(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r;
        test_support::run_command("cd '" + root_.string() + "' && ./durezavor " + c.args + " >../out.txt 2>../err.txt",
                                  &r.status);
        r.out = read_text(dir_ / "out.txt");
        r.err = read_text(dir_ / "err.txt");
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(test_support::names_in(root_), before);
    }
    // The help: every option on a line of its own with its value.
    Outcome help;
    test_support::run_command("cd '" + root_.string() + "' && ./durezavor --help >../out.txt", &help.status);
    help.out = read_text(dir_ / "out.txt");
    for (const char* line : {"\n  --bios PATH ", "\n  --game PATH ", "\n  --disc PATH ", "\n  --debug-port N ",
                             "\n  --memcard-dir DIR ", "\n  --renderer NAME ", "\n  --window-title TEXT ",
                             "\n  --launcher ", "\n  --no-launcher ", "\n  --headless ", "\n  --netplay ",
                             "\n  --net-slot N ", "\n  --net-input-player N ", "\n  --net-bind ADDRESS ",
                             "\n  --net-peer ADDRESS ", "\n  --net-delay N ", "\n  --net-session-id N ",
                             "\n  -h, --help ", "\n  --version "})
        EXPECT_TRUE(contains(help.out, line)) << line << "\n" << help.out;
    EXPECT_TRUE(contains(help.out, "(ignored: this build boots only its own, bios/virezazi.bin)")) << help.out;
    // The README shows the players the same text, indented as a block.
    std::string block;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        block += line.empty() ? "\n" : "    " + line + "\n";
    EXPECT_TRUE(contains(read_text(test_support::data_dir() / "../../README.md"), block)) << block;
}

// The BIOS a player names, in a build that boots only its own: one line says it is
// ignored and which file is booted instead, whether it exists or not; the run goes on.
TEST_F(Program, ABiosThisBuildIgnoresIsNamedWithTheOneItBoots)
{
    write_bios(frontend_test::synthetic_bios_image());
    const std::string boots = (root_ / "bios/virezazi.bin").string();
    write_text(root_ / "mine.bin", "not a BIOS");
    const struct {
        const char* args;
        const char* cfg;  // bios.cfg's line, or null for none
        std::string said;
    } cases[] = {
        {"--bios mine.bin", nullptr, "the BIOS mine.bin that was given is ignored"},
        {"--bios missing.bin", nullptr, "the BIOS missing.bin that was given is ignored"},
        {"mine.bin", nullptr, "the BIOS mine.bin that was given is ignored"},
        {"", "/elsewhere/SCPH1001.BIN\n", "bios.cfg names /elsewhere/SCPH1001.BIN, which this build ignores"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(root_ / "bios.cfg");
        if (c.cfg != nullptr)
            write_text(root_ / "bios.cfg", c.cfg);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.err, "durezavor: " + c.said + (c.cfg ? ": it boots" : ": this build boots") +
                                        " only its own BIOS image, " + boots + "\n"))
            << r.err;
        EXPECT_TRUE(contains(r.out, "durezavor runtime: loading BIOS from " + boots + "\n")) << r.out;
    }
    // The image itself, named: nothing to say.
    fs::remove(root_ / "bios.cfg");
    const Outcome r = run("--bios bios/virezazi.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "ignored")) << r.err;
}

TEST_F(Program, MissingBiosEndsWithTheBundledBiosMessage)
{
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        contains(r.err, "Bundled BIOS Missing: This build ships its own BIOS (VIREZAZI), but the bundled "
                        "image is missing or does not match.\n\nExpected next to the executable:\n"
                        "bios/virezazi.bin\n\nReinstall or rebuild.\n\nNot found: no bios/virezazi.bin beside "
                        "the program (in " +
                            root_.string() +
                            "), in the current directory or in a folder above the program. This build does not "
                            "include the VIREZAZI image: put yours at bios/virezazi.bin (for example at the top "
                            "of the repository), in a build configured with its CRC-32 "
                            "(DUREZAVOR_VIREZAZI_CRC32; this build accepts 0x"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: bundled BIOS: no file at bios/virezazi.bin\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: no BIOS selected; exiting.\n")) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "psx_cps_exit_trace.json"));
}

TEST_F(Program, MismatchedBiosIsRefused)
{
    std::vector<uint8_t> wrong = frontend_test::synthetic_bios_image();
    wrong[100] ^= 1;
    write_bios(wrong);
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Bundled BIOS Missing: ")) << r.err;
    // The box says it is the checksum, and how to build for the player's image.
    char crc[11];
    std::snprintf(crc, sizeof crc, "0x%08X", crc32_compute(wrong.data(), wrong.size()));
    EXPECT_TRUE(contains(r.err, "\n\nAnother checksum: " + (root_ / "bios/virezazi.bin").string() +
                                    " is there, but its CRC-32 is " + crc + ", and this build accepts only 0x"))
        << r.err;
    EXPECT_TRUE(contains(r.err, std::string("run\n    DUREZAVOR_VIREZAZI_CRC32=") + crc + " scripts/run\n")) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("durezavor: bundled BIOS: ") + (root_ / "bios/virezazi.bin").string() +
                                    " has CRC-32 " + crc + "; this build accepts 0x"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "Not found:")) << r.err;
    // Without the built-in image, the file the user gives must match.
    write_game("", "[runtime]\nvirezazi = false\n");
    test_support::write_file(root_ / "mine.bin", wrong.data(), wrong.size());
    r = run("--bios mine.bin");
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.err, m,
                                  std::regex("BIOS Mismatch: That BIOS \\(524288 bytes, CRC32 [0-9A-F]{8}\\) is not an "
                                             "image this build was compiled from\\.\n\nThis build accepts: \\(this "
                                             "build ships its own BIOS\\)")))
        << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: no BIOS selected; exiting.\n")) << r.err;
}

TEST_F(Program, MissingDiscEndsTheRunWhenTheGameNeedsOne)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_game("");
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: headless \u2014 cannot prompt for")) << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: no disc image selected; exiting.\n")) << r.err;
    r = run("--disc missing.cue");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Disc Image Not Found: ")) << r.err;
    EXPECT_TRUE(contains(r.err, "\n\nSelected path:\n" + (root_ / "missing.cue").string())) << r.err;
    EXPECT_FALSE(contains(r.err, "cannot prompt")) << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: no disc image selected; exiting.\n")) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "disc.cfg"));
}

// A --disc that cannot be used ends a headless run (nobody sees its empty drive) with
// status 1 after its message, whose title and text name the cause: "Not Found" only for
// what is not there, "Could Not Be Mounted" with the reader's reason for a file that is
// there but no disc image of its kind.
TEST_F(Program, ADiscThatCannotBeUsedEndsAHeadlessRunWithItsCause)
{
    write_bios(frontend_test::synthetic_bios_image());
    fs::create_directories(root_ / "folder.iso");
    write_text(root_ / "empty.iso", "");
    std::string noise(1 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    write_text(root_ / "random.chd", noise);
    make_iso_disc(root_, "good.bin", "SLUS_012.34");
    write_text(root_ / "missing.cue", "FILE \"nothere.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    write_text(root_ / "cut.cue", "FILE \"good.bin\" BIN");
    write_text(root_ / "notrack.cue", "FILE \"good.bin\" BINARY\n");
    write_text(root_ / "mode.cue", "FILE \"good.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n");
    write_text(root_ / "noise.cue", noise);
    write_text(root_ / "notes.txt", noise);
    const struct {
        const char* disc;
        const char* title;
        std::string text;
    } cases[] = {
        {"missing.iso", "Disc Image Not Found", "Could not open the disc image or its CUE-referenced BIN file."},
        {"folder.iso", "Disc Image Not Found", "The selected path is a folder, not a disc image."},
        {"missing.cue", "Disc Image Not Found",
         "The cue sheet \"missing.cue\" references files that are not next to it: \"nothere.bin\"."},
        {"empty.iso", "Disc Could Not Be Mounted",
         "The disc image cannot be mounted: The track file \"empty.iso\" is empty."},
        {"random.chd", "Disc Could Not Be Mounted",
         "Could not open or decode the CHD disc image. The file is not a CHD image (no MComprHD signature)."},
        {"cut.cue", "Disc Could Not Be Mounted",
         "The cue sheet \"cut.cue\" cannot be mounted: the cue sheet has no TRACK line."},
        // A FILE line and no TRACK: refused, its track file not taken as a raw image.
        {"notrack.cue", "Disc Could Not Be Mounted",
         "The cue sheet \"notrack.cue\" cannot be mounted: the cue sheet has no TRACK line."},
        {"mode.cue", "Disc Could Not Be Mounted",
         "The cue sheet \"mode.cue\" cannot be mounted: it gives track 1 the sector layout MODE2/2336, which is "
         "not read here (only 2352-byte raw sectors, 2048-byte sectors and AUDIO tracks are). Dump the disc again "
         "with 2352-byte sectors."},
        {"noise.cue", "Disc Could Not Be Mounted",
         "The cue sheet \"noise.cue\" is not a text file, so it is no cue sheet and cannot be mounted (a cue sheet "
         "is a short text naming the disc's .bin track files)."},
        // Neither named nor made as a disc image: not tried as one.
        {"notes.txt", "Disc Could Not Be Mounted",
         "The disc image cannot be mounted: The file \"notes.txt\" is not a disc image: its name ends in none of "
         ".cue, .chd, .bin, .img, .iso and .car, and it holds no CD sectors or ISO 9660 volume."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        const Outcome r = run(std::string("--disc ") + c.disc);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, std::string(c.title) + ": " + c.text + "\n\nSelected path:\n" +
                                        (root_ / c.disc).string() + "\n"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "durezavor: the --disc image cannot be used; exiting.\n")) << r.err;
        EXPECT_FALSE(contains(r.out, "executing from PC")) << r.out;
    }
}

TEST_F(Program, CueWhoseTrackFileIsMissingCannotBeMounted)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_game("");
    make_iso_disc(root_, "data.iso", "SLUS_012.34");
    write_cue(root_ / "game.cue", {"data.iso", "track02.bin"});
    Outcome r = run("--disc game.cue");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Disc Could Not Be Mounted: The disc image was found and verified, but the CD-ROM "
                                "drive could not mount it, so the game would boot with an empty drive.\n\nSelected:\n" +
                                    (root_ / "game.cue").string()))
        << r.err;
    EXPECT_TRUE(contains(r.err, "\nMounted as:\n" + (root_ / "data.iso").string())) << r.err;
    EXPECT_TRUE(contains(r.err, "If this is a .cue, check that every FILE line it names exists next to it")) << r.err;
}

TEST_F(Program, RunsToTheEndAndWritesTheExitTrace)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_game("");
    make_iso_disc(root_, "game.iso", "SLUS_012.34", 8192);
    Outcome r = run("--disc game.iso");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: loading BIOS from " + (root_ / "bios/virezazi.bin").string() +
                                    "\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: renderer backend requested: software\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: disc region NTSC-U (serial SLUS-01234)\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: text image guard armed (0x80010000..0x80012000, disc SLUS_012.34)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: headless frontend enabled\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: executing from PC=0xBFC00000\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: execution completed, PC=0x00000000\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: [slice diag] slice_fired=")) << r.out;
    EXPECT_EQ(r.err.rfind("durezavor: main() entered\n", 0), 0u) << r.err;

    // The run report of a normal exit, with the guest context the run registered.
    std::string report = read_text(root_ / "psx_last_run_report.json");
    EXPECT_TRUE(contains(report, "{\n  \"reason\": \"atexit\",\n  \"exit_origin\": \"unknown\",\n")) << report;
    EXPECT_TRUE(contains(report, "\"cpu\":{\"pc\":\"0x00000000\",")) << report;
    EXPECT_TRUE(contains(report, "\"dirty_block_tail\"")) << "the report was written whole";

    std::string trace = read_text(root_ / "psx_cps_exit_trace.json");
    EXPECT_EQ(trace.rfind("{\n  \"final_pc\": \"0x00000000\",\n  \"final_ra\": \"0x80012340\",\n  \"final_sp\": "
                          "\"0x801FFF00\",\n  \"fntrace_seq\": 0,\n  \"tail\": [\n  ],\n  \"stack\": [\n",
                          0),
              0u)
        << trace;
    EXPECT_TRUE(contains(trace, "    {\"addr\":\"0x801FFEC0\",\"val\":\"0x00000000\"},\n")) << trace;
    EXPECT_TRUE(contains(trace, "    {\"addr\":\"0x801FFF00\",\"val\":\"0xCAFEBABE\"},\n")) << trace;
    EXPECT_TRUE(contains(trace, "    {\"addr\":\"0x801FFF04\",\"val\":\"0x0D15EA5E\"},\n")) << trace;
    EXPECT_TRUE(contains(trace, "    {\"addr\":\"0x801FFF5C\",\"val\":\"0x00000000\"}\n  ]\n}\n")) << trace;
    // The memory cards were made in the writable-state directory (the program's folder).
    EXPECT_TRUE(fs::exists(root_ / "card1.mcd"));
}

// The debug server is built and tested, but the program never starts it: --debug-port and
// its value are taken and ignored, nothing answers on the port while the run goes on, and
// no token file is written.
TEST_F(Program, DebugPortListensOnNothing)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_game("");
    make_iso_disc(root_, "game.iso", "SLUS_012.34", 8192);
    // 5000 as a player would type it, unless another program on this machine holds it.
    int port = 5000;
    {
        HostSocket probe = host_socket_listen_loopback(port, 1, nullptr, nullptr);
        if (!probe.valid()) {
            HostSocket any = host_socket_listen_loopback(0, 1, nullptr, nullptr);
            port = host_socket_local_port(any);
        }
    }
    ASSERT_GT(port, 0);
    std::atomic<bool> done{false};
    std::atomic<int> attempts{0}, answered{0};
    std::thread prober([&] {
        while (!done.load()) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(uint16_t(port));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
                ++answered;
            ::close(fd);
            ++attempts;
            ::usleep(200);
        }
    });
    Outcome r = run("--disc game.iso --debug-port " + std::to_string(port));
    done = true;
    prober.join();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: execution completed")) << r.out;
    EXPECT_GT(attempts.load(), 0);
    EXPECT_EQ(answered.load(), 0) << "something listened on port " << port;
    EXPECT_FALSE(contains(r.out + r.err, "debug server")) << r.out << r.err;
    EXPECT_FALSE(contains(r.err, "--debug-port")) << "the value is ignored without a word";
    EXPECT_FALSE(fs::exists(root_ / "psx_debug_token"));
}

TEST_F(Program, BrokenSettingsAreMovedAsideAndTheRunGoesOn)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_text(root_ / "settings.toml", "[video]\nrenderer = \"software\n");
    Outcome r = run("");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "settings.toml"));
    EXPECT_EQ(read_text(root_ / "settings.toml.bad"), "[video]\nrenderer = \"software\n");
    EXPECT_TRUE(contains(r.err, "Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it "
                                "were ignored this run (renderer, BIOS/disc paths, everything).\n\nThe broken file was "
                                "preserved as:\n" +
                                    (root_ / "settings.toml.bad").string()))
        << r.err;
    // No game configuration and no disc: the machine starts with an empty drive.
    EXPECT_TRUE(contains(r.out, "durezavor runtime: execution completed")) << r.out;
}

TEST_F(Program, OptionPrecedence)
{
    write_bios(frontend_test::synthetic_bios_image());
    make_iso_disc(root_, "game.iso", "SLUS_012.34");
    write_game("discs = [\"game.iso\"]", "[video]\ncrt_filter = \"crt\"\ngeometry_correction = true\n");
    // The game configuration alone.
    Outcome r = run("");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: screen-colour model crt\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: geometry correction on, perspective texturing off")) << r.out;
    // The settings over the game configuration.
    write_text(root_ / "settings.toml",
               "[video]\ncrt_filter = \"composite\"\ngeometry_correction = false\n\n[memcard]\ndir = \"" +
                   (root_ / "from-settings").string() + "\"\n");
    r = run("");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: screen-colour model composite\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "geometry correction on")) << r.out;
    EXPECT_TRUE(fs::exists(root_ / "from-settings/card1.mcd"));
    // The environment over the settings.
    r = run("", "PSX_GEOMETRY_CORRECTION=1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: geometry correction on, perspective texturing off")) << r.out;
    // The command line over the settings.
    r = run("--memcard-dir cli-cards");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: CLI writable-state directory = " + (root_ / "cli-cards").string() + "\n"))
        << r.out;
    EXPECT_TRUE(fs::exists(root_ / "cli-cards/card1.mcd"));
    // The folder the command line names holds the cards also when the settings name card
    // paths (as the launcher saves them): the cards go where --memcard-dir says, and the
    // settings' cards are not touched.
    fs::create_directories(root_ / "saved");
    write_text(root_ / "settings.toml", "[memcard]\ncard1 = \"" + (root_ / "saved/card1.mcd").string() +
                                            "\"\ncard2 = \"" + (root_ / "saved/card2.mcd").string() + "\"\n");
    r = run("--memcard-dir other-cards");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(root_ / "other-cards/card1.mcd"));
    EXPECT_TRUE(fs::exists(root_ / "other-cards/card2.mcd"));
    EXPECT_FALSE(fs::exists(root_ / "saved/card1.mcd"));
    EXPECT_FALSE(fs::exists(root_ / "saved/card2.mcd"));
    // Without the option the settings' cards are used.
    r = run("");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(root_ / "saved/card1.mcd"));
}

TEST_F(Program, GameConfigurationThatFailsToLoad)
{
    write_text(root_ / "game.toml", "[game]\nname = \"unterminated\n");
    // The option is named only when it was given; the game.toml found beside the program
    // is the game configuration.
    const struct {
        const char* args;
        std::string said;
    } cases[] = {
        {"", "durezavor: failed to load the game configuration " + (root_ / "game.toml").string() + ": "},
        {"--game game.toml", "durezavor: failed to load --game " + (root_ / "game.toml").string() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        EXPECT_EQ(r.err.find("failed to load"), r.err.rfind("failed to load")) << "said once: " << r.err;
        if (c.args[0] == '\0') {
            EXPECT_FALSE(contains(r.err, "--game")) << r.err;
        }
    }
}

TEST_F(Program, GameOptionsAreArmedFromTheFileBesideTheGameConfiguration)
{
    write_bios(frontend_test::synthetic_bios_image());
    make_iso_disc(root_, "game.iso", "SLUS_012.34");
    write_game("discs = [\"game.iso\"]");
    write_text(root_ / "game_options.toml", "[[option]]\nname = \"language\"\naddr = \"800A1000\"\nsize = 1\nmin = 0\n"
                                            "max = 3\n");
    Outcome r = run("--memcard-dir state");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: game options persistence armed (1 field(s)) -> " +
                                    (root_ / "state/SLUS-01234.options").string() + "\n"))
        << r.out;
    write_text(root_ / "game_options.toml", "[[option]]\nname = 5\n");
    r = run("");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: game_options.toml ignored: ")) << r.err;
}

TEST_F(Program, LauncherThatCannotOpenItsWindowLeavesTheChoicesAsTheyWere)
{
    write_bios(frontend_test::synthetic_bios_image());
    make_iso_disc(root_, "game.iso", "SLUS_012.34");
    write_game("discs = [\"game.iso\"]");
    Outcome r = run("--launcher", "SDL_VIDEODRIVER=dummy PSX_LAUNCHER_BOOT_TIMING=1");
    ASSERT_EQ(r.status, 0) << r.err;
    // The launcher library's entry is reached (its own first mark, between the frontend's
    // two around the call) and, with no window registered in this program, answers that
    // the window failed.
    size_t at = 0;
    for (const char* mark : {"host:main_enter", "host:game_config_done", "host:before_sdl_init", "host:after_sdl_init",
                             "host:setup_checks_done", "host:before_run_window", "tvx:run_window:enter",
                             "host:after_run_window"}) {
        std::smatch found;
        const std::string rest = r.err.substr(at);
        ASSERT_TRUE(std::regex_search(rest, found,
                                      std::regex(std::string("\\[boot-timing\\] \\+ *[0-9.]+ ms  total *[0-9.]+ "
                                                             "ms  ") +
                                                 mark + "\n")))
            << mark << " (in this order)\n"
            << r.err;
        at += size_t(found.position(0) + found.length(0));
    }
    EXPECT_TRUE(contains(r.out, "durezavor runtime: execution completed")) << r.out;
    // Nothing of the launcher's answer was written.
    EXPECT_FALSE(fs::exists(root_ / "settings.toml"));
    EXPECT_FALSE(fs::exists(root_ / "bios.cfg"));
    EXPECT_FALSE(fs::exists(root_ / "disc.cfg"));
}

TEST_F(Program, WindowedRunOpensAndClosesTheHostSide)
{
    write_bios(frontend_test::synthetic_bios_image());
    Outcome r;
    std::string command = "cd '" + root_.string() +
                          "' && env -u PSX_HEADLESS SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./durezavor "
                          "--no-launcher --renderer software >out.txt 2>err.txt";
    test_support::run_command(command, &r.status);
    r.out = read_text(root_ / "out.txt");
    r.err = read_text(root_ / "err.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: renderer backend requested: software\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off "
                                "(host refresh unknown)\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "headless frontend enabled")) << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor runtime: execution completed, PC=0x00000000\n")) << r.out;
}

TEST_F(Program, TheModsFolderIsReadAtStartAndItsPlanCommittedBeforeTheMachine)
{
    write_bios(frontend_test::synthetic_bios_image());
    write_game("");
    const fs::path disc = make_iso_disc(root_, "game.iso", "SLUS_012.34", 8192);
    // Without mods nothing is said about them and nothing is written.
    Outcome r = run("--disc game.iso");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(contains(r.err, "mods")) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "mods"));

    // A derived disc: xdelta3 makes it at start-up from a delta made here, and it is what
    // the drive mounts.
    std::vector<uint8_t> changed = test_support::read_file(disc);
    changed[changed.size() - 100] ^= 0x5A;
    test_support::write_file(root_ / "changed.iso", changed.data(), changed.size());
    const fs::path package = root_ / "mods/packages/dd/1.0.0";
    fs::create_directories(package);
    int status = -1;
    test_support::run_command("xdelta3 -e -s '" + disc.string() + "' '" + (root_ / "changed.iso").string() + "' '" +
                                  (package / "d.vcdiff").string() + "'",
                              &status);
    ASSERT_EQ(status, 0);
    const auto sha = [](const fs::path& file) {
        return test_support::run_command("sha256sum '" + file.string() + "' | cut -c1-64 | tr -d '\\n'");
    };
    write_text(package / "manifest.toml",
               "format_version = 5\nid = \"dd\"\nversion = \"1.0.0\"\nname = \"Derived\"\n[[target]]\ngame_id = "
               "\"SLUS-01234\"\n[[derived_disc]]\npatch = \"d.vcdiff\"\npatch_sha256 = \"" +
                   sha(package / "d.vcdiff") + "\"\noutput_size = " + std::to_string(changed.size()) +
                   "\noutput_sha256 = \"" + sha(root_ / "changed.iso") + "\"\n");
    write_text(root_ / "mods/state.toml", "format_version = 2\n[[package]]\nid = \"dd\"\nenabled = true\n");
    r = run("--disc game.iso");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: building derived disc for dd...\n")) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("durezavor: stock disc remains " + disc.string() +
                                                       "; mounting private mod cache (.*/mods/cache/[0-9a-f]{64}\\.bin)\n")))
        << r.out;
    EXPECT_EQ(test_support::read_file(m[1].str()), changed);
    EXPECT_TRUE(contains(r.out, "durezavor: disc region NTSC-U (serial SLUS-01234)\n")) << r.out;

    // A package made for another game stops the start with the reason.
    fs::create_directories(root_ / "mods/packages/other/1.0.0");
    write_text(root_ / "mods/packages/other/1.0.0/manifest.toml",
               "format_version = 5\nid = \"other\"\nversion = \"1.0.0\"\nname = \"Other\"\n[[target]]\ngame_id = "
               "\"SLUS-99999\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    r = run("--disc game.iso");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: cannot launch with selected mods: package does not target this "
                                "game/image: other\n"))
        << r.err;
    EXPECT_FALSE(contains(r.out, "runtime: executing")) << r.out;
}

TEST_F(Program, OverlayCacheWorkerConfiguresThePipelineDuringStartUp)
{
    // No BIOS: the run ends after the worker was joined.
    write_game("", "[runtime]\noverlay_cache = true\n");
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "durezavor: additive overlay capture store = " +
                                    (root_ / "overlay_captures.json").string() + " (+ .d history)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: tcc tier active but no bundled toolchain at " +
                                    (root_ / "overlay_toolchain").string() + " (overlay gaps -> interpreter)\n"))
        << r.out;
    // The loader made its private cache root beside the program.
    std::error_code ec;
    EXPECT_EQ(fs::status(root_ / "cache", ec).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(contains(r.err, "overlay cache init failed")) << r.err;

    // Without the key nothing of the pipeline is set up.
    fs::remove_all(root_ / "cache");
    write_game("");
    r = run("");
    EXPECT_FALSE(contains(r.out, "overlay capture store")) << r.out;
    EXPECT_FALSE(fs::exists(root_ / "cache"));
}

TEST_F(Program, AnOverlayWorkerFailureEndsStartUp)
{
    // A folder so deep that the capture store is too long even beside the program.
    fs::path deep = root_;
    while (deep.string().size() < 820)
        deep /= std::string(100, 'd');
    fs::create_directories(deep / ".git");
    fs::create_hard_link(root_ / "durezavor", deep / "durezavor");
    root_ = deep;
    write_game("", "[runtime]\noverlay_cache = true\n");
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: overlay capture path is too long (")) << r.err;
    EXPECT_TRUE(contains(r.err, "durezavor: overlay cache init failed: overlay capture path exceeds runtime limit\n"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "no BIOS selected")) << r.err;
}

TEST_F(Program, NetplayIsRefusedOrFailsToStartInThisBuild)
{
    write_bios(frontend_test::synthetic_bios_image());
    make_iso_disc(root_, "game.iso", "SLUS_012.34");
    write_game("discs = [\"game.iso\"]");
    const std::string start_failed = "durezavor: netplay start failed (-1) \u2014 built without tavrix-net, or "
                                     "bind/peer invalid ";
    // A verified disc and the default bind address: the session layer refuses the start.
    Outcome r = run("--netplay");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, start_failed + "(slot=0 bind=0.0.0.0:7777 peer=)\n")) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: renderer backend requested: software (netplay sim)\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "executing from PC")) << r.out;
    EXPECT_FALSE(fs::exists(root_ / "psx_cps_exit_trace.json"));

    // The environment enables and fills the record; the command line wins over it.
    r = run("", "PSX_NETPLAY=1 PSX_NET_SLOT=1 PSX_NET_PEER=10.0.0.2:7777");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, start_failed + "(slot=1 bind=0.0.0.0:7777 peer=10.0.0.2:7777)\n")) << r.err;
    r = run("--net-slot 0", "PSX_NETPLAY=0 PSX_NET_SLOT=1");
    EXPECT_TRUE(contains(r.err, start_failed + "(slot=0 bind=0.0.0.0:7777 peer=)\n")) << r.err;
    // PSX_NETPLAY=0 alone leaves netplay off.
    r = run("", "PSX_NETPLAY=0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "netplay")) << r.err;

    // An empty bind address.
    r = run("--net-bind ''");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: netplay refused \u2014 empty bind (bind='' peer='' session=1)\n")) << r.err;

    // A disc the game's netplay rules do not accept.
    write_game("discs = [\"game.iso\"]", "[netplay]\nrequire_cue = true\n");
    r = run("--netplay");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: netplay refused \u2014 disc mount not valid for online (Netplay requires "
                                "the full .cue (with all track files), not a bare .bin / incomplete dump.)\n"))
        << r.err;

    // No disc at all and no earlier verification.
    fs::remove(root_ / "game.toml");
    r = run("--netplay");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "durezavor: netplay refused \u2014 no verified disc TOC fingerprint (mount the "
                                "supported .cue dump)\n"))
        << r.err;
}

// The game.toml the build puts beside the program is found there without --game: the run
// starts with the game's identity and layout, the disc's boot executable checked against
// its serial and guarded as the game's text, the translation tables of the project read in
// the game's language and the save states configured (a slot load can be staged). Without
// it the same run has none of these.
TEST_F(Program, TheShippedGameConfigurationBesideItIsUsedWithoutGame)
{
    write_bios(frontend_test::synthetic_bios_image());
    fs::copy_file(fs::path(DUREZAVOR_HEADLESS_PROGRAM).parent_path() / "game.toml", root_ / "game.toml");
    write_text(root_ / "translations/10-menu.toml", "[[entry]]\nsrc_hex = \"82cd82b682df82e9\"\nen = \"Start\"\n");
    make_iso_disc(root_, "game.iso", "SLUS_871.06", 8192);

    const Outcome r = run("--disc game.iso", "PSX_LOAD_SLOT=0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: loaded game config " + (root_ / "game.toml").string() +
                                    " (DUREzavor, SLUS-87106)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "durezavor: disc region NTSC-U (serial SLUS-87106)\n")) << r.out;
    EXPECT_FALSE(contains(r.err, "Disc Image Warning")) << r.err;
    EXPECT_TRUE(contains(r.out, "durezavor: text image guard armed (0x800C0000..0x800C2000, disc SLUS_871.06)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out + r.err, "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace "
                                        "from 1 file(s) in " +
                                            (root_ / "translations").string() + " (lang=en apply=on)"))
        << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "PSX_LOAD_SLOT=0 staged")) << r.out << r.err;

    fs::remove(root_ / "game.toml");
    const Outcome bare = run("--disc game.iso", "PSX_LOAD_SLOT=0");
    ASSERT_EQ(bare.status, 0) << bare.out << bare.err;
    for (const char* absent : {"loaded game config", "[xlate] loaded", "PSX_LOAD_SLOT=0 staged", "0x800C0000"})
        EXPECT_FALSE(contains(bare.out + bare.err, absent)) << absent;
}
