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
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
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

// A 60 Hz ROM (any region byte but 'E'): 60 frames a second, a track speed of 0x00111111
// and an end sequence of 240 frames.
TEST(ShellIntroRate, SixtyHertzRom)
{
    SyntheticImage image = SyntheticImage::standard();
    image.bytes(kRegionByte, "J");
    BiosMachine m(image);
    std::memcpy(&g_psx_memory.ram[0x30000], &g_psx_memory.bios_rom[0xA500], 0x13D44);
    m.stand_in(kPrintfStub, returning());
    m.stand_in(kSoundCodeStart, returning());
    m.stand_in(kSoundCodeTick, returning());
    m.stand_in(kSoundCodeStop, returning());
    m.stand_in(kCdStart, returning());
    m.stand_in(kCdPoll, returning());
    m.stand_in(kCdGaveUp, returning_v0(0));
    m.stand_in(kCdFound, returning_v0(1));
    m.stand_in(kCdState15, returning_v0(0));
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    ASSERT_EQ(m.call(kEntry, {}, 800), End::Returned);
    EXPECT_EQ(m.word(kFps), 60u);
    EXPECT_EQ(m.word(kTrackSpeed), 0x00111111u);
    EXPECT_EQ(m.word(kEndSteps), 241u);
    EXPECT_EQ(m.word(kFrameCounter), 301u);
    EXPECT_EQ(m.calls_to(kGpuInit).at(0).a[0], 0u) << "the 60 Hz display";
}

// The drive's answers by frame, from doubles: the no-disc presentation begins when the
// drive gives up and ends when it recovers; a disc found while it has given up ends the
// intro without leaving that presentation.
TEST(ShellIntroDecisions, NoDiscPresentationAndTheEnd)
{
    struct Case {
        const char* name;
        u32 gave_up_from, gave_up_to;  // frames [from, to)
        u32 found_from;
        std::vector<u32> presets;
        u32 cue_on_calls;
        u32 no_disc_at_end;
    };
    const Case cases[] = {
        {"recovers", 10, 20, 30, {0, 2, 0, 1, 3, 4}, 1, 0},
        {"found while given up", 10, 1000, 30, {0, 2, 1, 3, 4}, 0, 1},
        {"never gives up", 1000, 1000, 70, {0, 1, 3, 4}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BiosMachine m;
        std::memcpy(&g_psx_memory.ram[0x30000], &g_psx_memory.bios_rom[0xA500], 0x13D44);
        for (u32 a : {kPrintfStub, kSoundCodeStart, kSoundCodeTick, kSoundCodeStop, kCdStart, kCdPoll})
            m.stand_in(a, returning());
        m.stand_in(kCdState15, returning_v0(0));
        // The counter already holds c + 1 when the drive is asked.
        Double gave_up = returning();
        gave_up.action = [&m, &c](CPUState*) {
            const u32 frame = m.word(kFrameCounter) - 1;
            m.r[kV0] = frame >= c.gave_up_from && frame < c.gave_up_to ? 1 : 0;
        };
        Double found = returning();
        found.action = [&m, &c](CPUState*) { m.r[kV0] = m.word(kFrameCounter) - 1 >= c.found_from ? 1 : 0; };
        m.stand_in(kCdGaveUp, gave_up);
        m.stand_in(kCdFound, found);
        u32 end_requested_on = 0;
        m.on_store = [&](u32 address, u32 value, u32) {
            if (address == kEndRequested && value == 1)
                end_requested_on = m.word(kFrameCounter) - 1;
        };
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
        ASSERT_EQ(m.call(kEntry, {}, 800), End::Returned);
        std::vector<u32> presets;
        for (const Dispatch& d : m.calls_to(kTrackPreset))
            presets.push_back(d.a[0]);
        EXPECT_EQ(presets, c.presets);
        EXPECT_EQ(end_requested_on, c.found_from);
        const u32 end_starts = std::max(c.found_from + 1, kFpsPal + 1);
        EXPECT_EQ(m.word(kFrameCounter), end_starts + 4 * kFpsPal);
        EXPECT_EQ(m.calls_to(kSndCueOn).size(), c.cue_on_calls);
        EXPECT_EQ(m.calls_to(kSndCueStop).size(), c.gave_up_from < 1000 ? 1u : 0u);
        EXPECT_EQ(m.word(kNoDisc), c.no_disc_at_end);
        u32 expansion_stores = 0;
        for (const DeviceWrite& w : m.device_writes())
            if (w.address == 0x1F802084 && w.value == kExpansionItem)
                ++expansion_stores;
        EXPECT_EQ(expansion_stores, c.gave_up_from < 1000 ? 1u : 0u);
    }
}

// One frame's track update on record 6, which no preset restarts: the main routine runs
// up to its first field wait.
TEST(ShellIntroTracks, OneFrameOfTheUpdate)
{
    constexpr u32 kTarget = 0x80100000;
    constexpr u32 kRecord = kTrackTable + 6 * 24;
    struct Case {
        const char* name;
        u32 start, end, t, speed, kind;
        u32 target_after, t_after, speed_after;
    };
    const Case cases[] = {
        {"steps, f = 128", 0, 0x100, 0x00800000, 1, 0, 0x80, 0x00800001, 1},
        {"kind 1 as kind 0", 0x1000, 0x2000, 0x00400000, 0x10000, 1, 0x1400, 0x00410000, 0x10000},
        {"8.24", 0x01000000, 0x03000000, 0x00800000, 0x100, 2, 0x02000000, 0x00800100, 0x100},
        {"stopped", 5, 6, 0x100, 0, 2, 0xEEEEEEEE, 0x100, 0},
        {"clamped at 1.0", 0, 0x01000000, 0x00FFFFF0, 0x100, 2, 0x00FFFFF0, 0x01000000, 0x100},
        {"the last write", 7, 0x01000000, 0x01000000, 0x100, 2, 0x01000000, 0x01000000, 0},
        {"past 1.0 already", 0, 0x100, 0x01200000, 0x100, 0, 0x120, 0x01000000, 0},
        {"no writing kind", 1, 2, 0, 0x100, 4, 0xEEEEEEEE, 0x100, 0x100},
        {"colour", 0x00302010, 0x00706050, 0x00800000, 0x100, 3, 0xEE504030, 0x00800100, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BiosMachine m;
        std::memcpy(&g_psx_memory.ram[0x30000], &g_psx_memory.bios_rom[0xA500], 0x13D44);
        for (u32 a : {kPrintfStub, kSoundCodeStart, kSoundCodeTick, kSoundCodeStop, kCdStart, kCdPoll})
            m.stand_in(a, returning());
        m.stand_in(kCdGaveUp, returning_v0(0));
        m.stand_in(kCdFound, returning_v0(0));
        m.stand_in(kWaitField, stopping());
        for (u32 i = 0; i < 6; ++i)
            m.put_word(kRecord + 4 * i, std::vector<u32>{c.start, c.end, kTarget, c.t, c.speed, c.kind}[i]);
        m.put_word(kTarget, 0xEEEEEEEE);
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
        ASSERT_EQ(m.call(kEntry), End::Stopped);
        EXPECT_EQ(m.word(kTarget), c.target_after);
        EXPECT_EQ(m.word(kRecord + 12), c.t_after);
        EXPECT_EQ(m.word(kRecord + 16), c.speed_after);
    }
}

} // namespace
