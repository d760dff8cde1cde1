/*
 * Puts a scripted CD controller behind the machine's device ports, and makes the discs and doubles
 * for the CD tests. The ports are plain functions that reach the live ScriptedDrive through
 * s_drive, so one drive can exist at a time. A register access lands in read or write, which log
 * it and move the script on, while DMA takes words from the same drive's data. The disc helpers
 * stand apart: they build an image with xorriso and find a file's first sector in it.
 */
#include "tests/translated_game/cd_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>

#include "runtime/cdrom/cdrom_device_row.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "translated_game/cd_addresses.h"

namespace gametest {

namespace {

constexpr u32 kCdromBase = 0x1F801800;
constexpr u32 kV0 = 2;
ScriptedDrive* s_drive = nullptr;

} // namespace

// The script's drive has no clock of its own: it answers at once and promises no repeats.
ScriptedDrive::ScriptedDrive()
    : saved_(g_device_ports), row_(cdrom_device_row<&ScriptedDrive::read, &ScriptedDrive::write>())
{
    s_drive = this;
    g_device_ports.cdrom_dma_ready = [] { return s_drive->data_left() != 0 ? 1 : 0; };
    g_device_ports.cdrom_dma_read = [] { return s_drive->data_left() != 0 ? s_drive->data[s_drive->data_read_++] : 0u; };
    // Stops early when the data runs out, so the count returned can be below `most`; both DMA
    // ports advance the same data_read_.
    g_device_ports.cdrom_dma_read_words = [](u32* out, u32 most) {
        u32 n = 0;
        for (; n < most && s_drive->data_left() != 0; ++n)
            out[n] = s_drive->data[s_drive->data_read_++];
        return n;
    };
}

ScriptedDrive::~ScriptedDrive()
{
    g_device_ports = saved_;
    s_drive = nullptr;
}

u32 ScriptedDrive::read(u32 address)
{
    ScriptedDrive& d = *s_drive;
    const u32 reg = (address - kCdromBase) & 3;
    u8 v = 0;
    switch (reg) {
    case 0:
        // Index 1 with response bytes left and no sector data reads as 0x39.
        v = static_cast<u8>(d.index_ | 0x18 | (d.response_left() != 0 ? 0x20 : 0) | (d.data_left() != 0 ? 0x40 : 0));
        break;
    case 1:
        if (d.response_left() != 0)
            v = d.response[d.response_read_++];
        break;
    case 3:
        if (d.index_ & 1) {
            u8 flag = 0;
            // Reads that give 0 still advance the script: with flags {3, 5} and answers_a_command
            // set, two reads before the command make the first read after it give 5.
            if (!d.acknowledged_ && !d.flags.empty() && (d.commanded_ || !d.answers_a_command))
                flag = d.flags[std::min<size_t>(d.flag_reads_, d.flags.size() - 1)];
            ++d.flag_reads_;
            v = static_cast<u8>(0xE0 | flag);
        } else {
            v = 0x1F;
        }
        break;
    default:
        break;
    }
    d.log.push_back({'R', reg, d.index_, v});
    return v;
}

void ScriptedDrive::write(u32 address, u32 value)
{
    ScriptedDrive& d = *s_drive;
    const u32 reg = (address - kCdromBase) & 3;
    const u8 v = static_cast<u8>(value);
    // Logged before the index changes, so a write to register 0 shows the index it replaces.
    d.log.push_back({'W', reg, d.index_, v});
    if (reg == 0)
        d.index_ = v & 3;
    else if (reg == 1 && d.index_ == 0)
        d.commanded_ = true;
    else if (reg == 3 && d.index_ == 1 && (v & 7) == 7)
        d.acknowledged_ = true;
}

void PrintTo(const ScriptedDrive::Access& a, std::ostream* os)
{
    *os << a.kind << " reg " << a.reg << " index " << int(a.index) << " value 0x" << std::hex << int(a.value)
        << std::dec;
}

CdStates cd_states(const GameMachine& g)
{
    const std::string b = g.bytes(game::kCdSyncState, 3);
    return {static_cast<u8>(b[0]), static_cast<u8>(b[1]), static_cast<u8>(b[2])};
}

void set_cd_states(GameMachine& g, CdStates s)
{
    g.put_bytes(game::kCdSyncState, std::string{char(s.sync), char(s.ready), char(s.end)});
}

std::string cd_result(const GameMachine& g, u32 buffer)
{
    return g.bytes(buffer, game::kCdResultBytes);
}

std::string bytes_of(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

u32 first_sector_of(const CdDisc& disc, const std::string& file)
{
    const u32 count = static_cast<u32>(disc.sectors.size() / 2048);
    // A file shorter than 2048 bytes is compared over its own length only, so an empty one matches
    // the first sector.
    const std::string head = file.substr(0, 2048);
    for (u32 n = 0; n < count; ++n)
        if (std::equal(head.begin(), head.end(), disc.sectors.begin() + 2048 * n,
                       [](char a, u8 b) { return static_cast<u8>(a) == b; }))
            return n;
    return count;
}

CdDisc make_cd_disc(const std::filesystem::path& dir, const std::map<std::string, std::string>& files)
{
    namespace fs = std::filesystem;
    // The files get a folder of their own, which keeps the image and bin written to `dir` out of
    // the disc.
    const fs::path root = dir / "root";
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // xorriso reads it.
        std::ofstream(root / name, std::ios::binary) << text;
    }
    CdDisc disc;
    disc.iso = dir / "disc.iso";
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("xorriso -as mkisofs -quiet -iso-level 2 -V DZCD -sysid PLAYSTATION -o " +
                                        disc_test::shell_quote(disc.iso) + " " + disc_test::shell_quote(root),
                                    &log))
        << log;
    disc.sectors = test_support::read_file(disc.iso);
    // The cue declares 2352-byte sectors, so the ISO's 2048-byte ones are converted before they
    // are written as the bin.
    const std::vector<u8> raw = disc_test::mode2_form1_sectors(disc.sectors);
    test_support::write_file(dir / "disc.bin", raw.data(), raw.size());
    disc.cue = dir / "disc.cue";
    std::ofstream(disc.cue) << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    return disc;
}

biostest::Double answering(std::function<u32()> value)
{
    biostest::Double d;
    d.action = [value = std::move(value)](CPUState* ctx) { ctx->gpr[kV0] = value(); };
    return d;
}

} // namespace gametest
