// The whole intro from the shell's entry on the synthetic image, with the GPU model on the
// software renderer, the CD-ROM model reading a disc xorriso makes here, and the shell's
// sound code and print stub as doubles (they are not translated yet). A disc with a boot
// file ends the intro on the frames the timing rules give and returns 0 to the boot code;
// a disc without one keeps the intro running. A few frames' VRAM is kept as golden CRC-32
// values, checked by eye once as pictures; the pictures (PPM) are written to the build's
// shell frames folder on every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/disc/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_render.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;
namespace fs = std::filesystem;

constexpr u32 kV0 = 2;
constexpr u32 kEntry = 0x80030000;
constexpr u32 kPrintfStub = 0x80033B50;
constexpr u32 kFpsPal = 50;

std::string quoted(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void make_disc(const test_support::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path root = dir / "root";
    fs::create_directories(root);
    for (const auto& [name, text] : files)
        std::ofstream(root / name) << text;
    const std::string cmd = "xorriso -as mkisofs -quiet -V DZSHELL -sysid PLAYSTATION -o " + quoted(dir / "disc.iso") +
                            " " + quoted(root) + " > " + quoted(dir / "xorriso.log") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "xorriso";
}

// The 640x480 picture at the top left of VRAM.
std::vector<u16> picture()
{
    std::vector<u16> out;
    out.reserve(640 * 480);
    for (u32 y = 0; y < 480; ++y)
        for (u32 x = 0; x < 640; ++x)
            out.push_back(gpu_vram_peek(x, y));
    return out;
}

void write_ppm(const std::string& name, const std::vector<u16>& pixels)
{
    const fs::path dir = DUREZAVOR_SHELL_FRAME_DIR;
    fs::create_directories(dir);
    std::ofstream out(dir / (name + ".ppm"), std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (u16 p : pixels) {
        const char rgb[3] = {static_cast<char>((p & 31) << 3), static_cast<char>((p >> 5 & 31) << 3),
                             static_cast<char>((p >> 10 & 31) << 3)};
        out.write(rgb, 3);
    }
}

class ShellIntro : public testing::Test {
protected:
    ShellIntro()
    {
        // The boot has copied the shell image to 0x80030000 (the entry clears its work area).
        std::memcpy(&g_psx_memory.ram[0x30000], &g_psx_memory.bios_rom[0xA500], 0x13D44);
        m.install_kernel_calls();
        m.set_kernel_call(0xA0, kStrncmpCall, virezazi::kBoundedCompare);
        m.stand_in(kPrintfStub, returning());
        Double start = returning();
        start.action = [](CPUState*) { psx_write_word(kSndPeriod, 262); };  // a tick per field
        m.stand_in(kSoundCodeStart, start);
        m.stand_in(kSoundCodeTick, returning());
        m.stand_in(kSoundCodeStop, returning());
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
        // Frame c's picture is complete when the next pass counts frame c + 1.
        m.on_store = [this](u32 address, u32 value, u32) {
            if (address == kFrameCounter && value >= 2) {
                const u32 drawn = value - 2;
                if (wanted.count(drawn))
                    pictures[drawn] = picture();
            }
            if (address == kEndSteps && value == 1)
                first_end_step = m.word(kFrameCounter);
        };
    }

    test_support::TempDir dir;
    BiosMachine m;
    std::map<u32, std::vector<u16>> pictures;
    std::map<u32, bool> wanted;
    u32 first_end_step = 0;
};

TEST_F(ShellIntro, DiscWithABootFileEndsTheIntroAndReturnsToTheBoot)
{
    make_disc(dir, {{"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\n"}, {"GAME.EXE", "x"}});
    cdrom_init((dir / "disc.iso").c_str());
    struct Golden {
        u32 frame;
        const char* name;
        u32 crc;
    };
    const Golden goldens[] = {
        {20, "shell_square", 0xD6D31EA4},         // the first second: the turning square
        {75, "shell_cube_outline", 0xA4B0C311},   // the end's colours, the outline flash
        {104, "shell_white_fade", 0x5E51409C},    // preset 3 begun: the lit cube turning
        {249, "shell_last_frame", 0xC656B350},    // preset 4 done: black
    };
    for (const Golden& g : goldens)
        wanted[g.frame] = true;

    ASSERT_EQ(m.call(kEntry, {}, 600), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    // Found within the first second: the end sequence starts on frame fps + 1 and the
    // routine returns on frame 5 fps + 1, having drawn nothing more.
    EXPECT_EQ(m.word(kFps), kFpsPal);
    EXPECT_EQ(m.word(kTrackSpeed), 0x04000000u / kFpsPal);
    EXPECT_EQ(first_end_step, kFpsPal + 1);
    EXPECT_EQ(m.word(kFrameCounter), 5 * kFpsPal + 1);
    EXPECT_EQ(m.word(kEndSteps), 4 * kFpsPal + 1);
    EXPECT_EQ(m.word(kDiscSeen), 1u);
    EXPECT_EQ(m.word(kEndRequested), 1u);
    EXPECT_EQ(m.word(kNoDisc), 0u);
    EXPECT_EQ(m.word(kAcceleration0), 2503u);
    EXPECT_EQ(m.word(kCdState), 14u);
    // The start text, then the found text, through the print stub.
    const auto prints = m.calls_to(kPrintfStub);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].a[0], kStartText);
    EXPECT_EQ(prints[1].a[0], kFoundText);
    ASSERT_EQ(m.calls_to(kSoundCodeStop).size(), 1u);
    EXPECT_EQ(m.r[29], kStack) << "the frame is released";

    for (const Golden& g : goldens) {
        ASSERT_TRUE(pictures.count(g.frame)) << g.name;
        write_ppm(g.name, pictures[g.frame]);
        const u32 crc = crc32_compute(pictures[g.frame].data(), pictures[g.frame].size() * 2);
        char now[16];
        std::snprintf(now, sizeof now, "0x%08X", crc);
        EXPECT_EQ(crc, g.crc) << g.name << " changed; now " << now;
    }
}

TEST_F(ShellIntro, DiscWithoutABootFileKeepsTheIntroRunning)
{
    make_disc(dir, {{"README.TXT", "no boot file here"}});
    cdrom_init((dir / "disc.iso").c_str());
    EXPECT_EQ(m.call(kEntry, {}, 400), End::OutOfTime);
    EXPECT_EQ(m.word(kDiscSeen), 0u);
    EXPECT_EQ(m.word(kEndRequested), 0u);
    EXPECT_EQ(m.word(kEndSteps), 0u);
    EXPECT_GT(m.word(kFrameCounter), 300u) << "a pass per field";
    EXPECT_EQ(m.calls_to(kPrintfStub).size(), 1u);
}

} // namespace
