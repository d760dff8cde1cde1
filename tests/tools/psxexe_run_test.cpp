// psxexe-run end to end: guest programs built with the mipsel toolchain draw known scenes
// through the GPU's ports and DMA, run interpreted on the machine; the tool's pictures are
// kept as golden hashes (reviewed once as the PNGs written to the build's pictures
// folder), and the same scenes sent as packets from the host give the same VRAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "scenes.h"
#include "tests/support/test_support.h"
#include "tests/tools/psxexe_run/exe_machine.h"
#include "tests/translated_bios/bootable_image.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_command;

struct ToolRun {
    int status = -1;
    std::string out;  // standard output and standard error together
    std::string vram_sha;
    std::string display_sha;
    std::string display_size;
    std::string display_origin;
};

ToolRun run_tool(const std::string& arguments)
{
    ToolRun r;
    r.out = run_command(std::string("'") + PSXEXE_RUN + "' " + arguments + " 2>&1", &r.status);
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex("vram sha256 ([0-9a-f]{64})\n")))
        r.vram_sha = m[1];
    if (std::regex_search(r.out, m, std::regex("display sha256 ([0-9a-f]{64}) ([0-9]+x[0-9]+)\n"))) {
        r.display_sha = m[1];
        r.display_size = m[2];
    }
    if (std::regex_search(r.out, m, std::regex("display origin ([0-9]+ [0-9]+)\n")))
        r.display_origin = m[1];
    return r;
}

std::string guest_exe(const char* name)
{
    return (test_support::guest_dir() / (std::string("scene_") + name + ".exe")).string();
}

struct SceneCase {
    const char* name;
    void (*send)(scene_port_fn gp0);
    const char* vram_sha;
    const char* display_sha;
};

void PrintTo(const SceneCase& c, std::ostream* os)
{
    *os << c.name;
}

const SceneCase kScenes[] = {
    {"flat", scene_send_flat, "8d314553b28440597251a845b5dea050298e21b9c047b72cf78cbd61749bbd33",
     "9495a6eed255ca48c75b0d763e11558cec727efcedbeffabb7e85a7cf8156b33"},
    {"textured", scene_send_textured, "e1772fa3a6ee148e4d9b3d4e5b59c88d01667a1fe58e8047657b2a10f9f818b9",
     "bcc06f1165ecf5c8b7b3a65a18cb8e8ef5f8ae3493e3b93e0c6cc5c4e61e2d1e"},
    {"linked_list", scene_send_list, "03a11577cc445c4ddb77447e525b3fc0c724589a28bf6134dc84ee11982b5dd7",
     "579c5399cbab26e1791a2d0522ffbe928e33875727d127a0ed72194ae218ee98"},
};

class Scenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(Scenes, DrawTheirGoldenPicturesThroughTheInterpreterAndTheGpu)
{
    const SceneCase& c = GetParam();
    const fs::path dir = PSXEXE_PICTURE_DIR;
    fs::create_directories(dir);
    const std::string vram_png = (dir / (std::string(c.name) + "_vram.png")).string();
    const std::string display_png = (dir / (std::string(c.name) + "_display.png")).string();
    const ToolRun r = run_tool("--frames 3 --vram '" + vram_png + "' --display '" + display_png + "' '" +
                           guest_exe(c.name) + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frames 3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.display_size, "320x240") << r.out;
    EXPECT_EQ(r.display_origin, "0 0") << r.out;
    EXPECT_TRUE(fs::is_regular_file(vram_png) && fs::file_size(vram_png) > 0);
    EXPECT_TRUE(fs::is_regular_file(display_png) && fs::file_size(display_png) > 0);
    EXPECT_EQ(r.vram_sha, c.vram_sha) << c.name << ": VRAM changed (see " << vram_png << ")";
    EXPECT_EQ(r.display_sha, c.display_sha) << c.name << ": picture changed (see " << display_png << ")";

    // Through the dispatch loop's lean run: the same pictures.
    const ToolRun lean = run_tool("--lean --frames 3 '" + guest_exe(c.name) + "'");
    ASSERT_EQ(lean.status, 0) << lean.out;
    EXPECT_NE(lean.out.find("frames 3\n"), std::string::npos) << lean.out;
    EXPECT_EQ(lean.vram_sha, c.vram_sha) << c.name << " --lean";
    EXPECT_EQ(lean.display_sha, c.display_sha) << c.name << " --lean";
}

void host_gp0(unsigned word)
{
    gpu_write_gp0(word);
}

void host_gp1(unsigned word)
{
    gpu_write_gp1(word);
}

TEST_P(Scenes, SentAsPacketsFromTheHostGiveTheSameVram)
{
    const SceneCase& c = GetParam();
    const ToolRun r = run_tool("--frames 2 '" + guest_exe(c.name) + "'");
    ASSERT_EQ(r.status, 0) << r.out;

    exe_run::build_machine();
    scene_send_display(host_gp1);
    c.send(host_gp0);
    EXPECT_EQ(exe_run::sha256_hex(exe_run::capture_vram()), r.vram_sha) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Guest, Scenes, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// The display origin lines the display picture up with VRAM: with the display moved to
// (64, 8), the tool names that place, and the picture is VRAM's from there (its first row
// and column show what the scene drew at (64, 8), not at (0, 0)).
TEST(PsxexeRun, DisplayOriginNamesWhereThePictureLiesInVram)
{
    const ToolRun moved = run_tool("--frames 2 '" + guest_exe("moved_display") + "'");
    ASSERT_EQ(moved.status, 0) << moved.out;
    EXPECT_EQ(moved.display_origin, "64 8") << moved.out;
    const ToolRun flat = run_tool("--frames 2 '" + guest_exe("flat") + "'");
    ASSERT_EQ(flat.status, 0) << flat.out;
    EXPECT_EQ(moved.vram_sha, flat.vram_sha) << "the same scene in VRAM";
    EXPECT_NE(moved.display_sha, flat.display_sha) << "shown from another place";

    exe_run::build_machine();
    scene_send_display(host_gp1);
    host_gp1(SCENE_GP1(0x05, 64 | 8 << 10));
    scene_send_flat(host_gp0);
    const exe_run::Picture vram = exe_run::capture_vram();
    exe_run::Picture display = exe_run::capture_display();
    ASSERT_EQ(display.origin_x, 64);
    ASSERT_EQ(display.origin_y, 8);
    EXPECT_EQ(exe_run::sha256_hex(display), moved.display_sha);
    // The display's pixel (x, y) is VRAM's (64 + x, 8 + y): where VRAM changes colour, so
    // does the picture.
    auto vram_at = [&](int x, int y) { return vram.rgb[(size_t(y) * vram.width + x) * 3]; };
    auto display_at = [&](int x, int y) { return display.rgb[(size_t(y) * display.width + x) * 3]; };
    int edges = 0;
    for (int y = 0; y + 1 < display.height; ++y) {
        for (int x = 0; x + 1 < display.width; ++x) {
            const bool vram_edge = vram_at(64 + x, 8 + y) != vram_at(64 + x + 1, 8 + y);
            const bool display_edge = display_at(x, y) != display_at(x + 1, y);
            ASSERT_EQ(vram_edge, display_edge) << "at " << x << ", " << y;
            edges += vram_edge;
        }
    }
    EXPECT_GT(edges, 0) << "the scene must have edges to line up";
}

TEST(PsxexeRun, ExitStatuses)
{
    // A kernel call ends the run with 2 and names the vector and the function, stepped here
    // or through the dispatch loop.
    for (const char* mode : {"", "--lean "}) {
        const ToolRun kernel = run_tool(std::string(mode) + "--frames 5 '" + guest_exe("kernel_call") + "'");
        EXPECT_EQ(kernel.status, 2) << mode << kernel.out;
        EXPECT_NE(kernel.out.find("A0 vector, function 0x3F (return address 0x800101A4)"), std::string::npos)
            << mode << kernel.out;
        EXPECT_FALSE(kernel.vram_sha.empty()) << kernel.out;
    }

    // A file that is not a PS-X EXE: 1, with the parser's own message.
    test_support::TempDir tmp;
    const fs::path junk = tmp.path() / "junk.exe";
    const std::vector<uint8_t> bytes(4096, 0x5A);
    test_support::write_file(junk, bytes.data(), bytes.size());
    std::string parser_message;
    ASSERT_FALSE(DUREzavor::PS1ExeParser::parse_file(junk, parser_message));
    const ToolRun bad = run_tool("'" + junk.string() + "'");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find(parser_message), std::string::npos) << bad.out << "\nexpected: " << parser_message;
    EXPECT_TRUE(bad.vram_sha.empty()) << "nothing ran";

    // Bad arguments: 1 with the usage line.
    for (const char* args :
         {"", "--frames 0 x.exe", "--frames ten x.exe", "--vram", "--bogus x.exe", "--lean --bios b.bin --disc d.iso"}) {
        const ToolRun usage = run_tool(args);
        EXPECT_EQ(usage.status, 1) << args << "\n" << usage.out;
        EXPECT_NE(usage.out.find("usage: psxexe-run"), std::string::npos) << args;
    }

    // The default is 60 frames.
    const ToolRun full = run_tool("'" + guest_exe("flat") + "'");
    EXPECT_EQ(full.status, 0) << full.out;
    EXPECT_NE(full.out.find("frames 60\n"), std::string::npos) << full.out;
}

TEST(PsxexeRun, BiosModeRefusesAnImageItWasNotTranslatedFrom)
{
    test_support::TempDir tmp;
    const fs::path small = tmp.path() / "small.bin";
    const fs::path other = tmp.path() / "other.bin";
    const std::vector<uint8_t> half(0x40000, 0), full(0x80000, 0x11);
    test_support::write_file(small, half.data(), half.size());
    test_support::write_file(other, full.data(), full.size());
    const fs::path iso = tmp.path() / "disc.iso";
    test_support::write_file(iso, half.data(), half.size());

    const ToolRun wrong_size = run_tool("--bios '" + small.string() + "' --disc '" + iso.string() + "'");
    EXPECT_EQ(wrong_size.status, 1) << wrong_size.out;
    EXPECT_NE(wrong_size.out.find("262144 bytes; this build boots only its 524288-byte image"), std::string::npos)
        << wrong_size.out;
    const ToolRun wrong_crc = run_tool("--bios '" + other.string() + "' --disc '" + iso.string() + "'");
    EXPECT_EQ(wrong_crc.status, 1) << wrong_crc.out;
    EXPECT_NE(wrong_crc.out.find("this build's BIOS was translated from the image with 0x"), std::string::npos)
        << wrong_crc.out;
    EXPECT_TRUE(wrong_crc.vram_sha.empty()) << "nothing ran";
    for (const std::string& args : {"--bios '" + other.string() + "'", "--disc '" + iso.string() + "'",
                                   "--bios '" + other.string() + "' --disc '" + iso.string() + "' x.exe"}) {
        const ToolRun usage = run_tool(args);
        EXPECT_EQ(usage.status, 1) << args << "\n" << usage.out;
        EXPECT_NE(usage.out.find("usage: psxexe-run"), std::string::npos) << args;
    }
}

} // namespace

namespace {

// --write-test-bios writes the tests' bootable image byte for byte and prints its CRC-32,
// the value a build configured to boot it needs; this build (configured for another image)
// refuses it in BIOS mode, naming that CRC-32.
TEST(PsxexeRun, WritesTheTestBiosAndSaysWhichCrcBootsIt)
{
    test_support::TempDir tmp;
    const fs::path file = tmp.path() / "test_bios.bin";
    const ToolRun r = run_tool("--write-test-bios '" + file.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<u8> want = biostest::bootable_image().data();
    EXPECT_EQ(test_support::read_file(file), want);
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", crc32_compute(want.data(), want.size()));
    EXPECT_NE(r.out.find("wrote " + file.string() + ": 524288 bytes, CRC-32 " + crc + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::string("-DDUREZAVOR_VIREZAZI_CRC32=") + crc), std::string::npos) << r.out;
    // The seven bodies are in it as instructions.
    const biostest::KernelBodies& k = biostest::kernel_bodies();
    for (u32 body : {k.boot_failure, k.ring_put, k.input_scan, k.ring_take, k.io_abort, k.set_find_mode,
                     k.get_find_mode}) {
        u32 word;
        std::memcpy(&word, want.data() + (body & 0x7FFFF), 4);
        EXPECT_NE(word, 0u) << std::hex << body;
    }

    if (DUREZAVOR_VIREZAZI_CRC32 != crc32_compute(want.data(), want.size())) {
        const ToolRun refused = run_tool("--bios '" + file.string() + "' --disc '" + file.string() + "'");
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_NE(refused.out.find(std::string("CRC-32 is ") + crc), std::string::npos) << refused.out;
    }
    for (const std::string& args : {std::string("--write-test-bios"),
                                    "--write-test-bios '" + file.string() + "' --frames 5",
                                    "--write-test-bios '" + tmp.path().string() + "/no/such/dir/x.bin'"}) {
        const ToolRun bad = run_tool(args);
        EXPECT_EQ(bad.status, 1) << args << "\n" << bad.out;
    }
}

} // namespace
