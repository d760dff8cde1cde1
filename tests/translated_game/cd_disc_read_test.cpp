// The CD library end to end on the CD-ROM controller model, driven by a mipsel-built guest
// program as the game's CD services drive it (guest/cd_reader.c): with a disc xorriso made
// (as its .iso, and the same sectors as a Mode 2 bin with a cue), the library started, a
// file located through the volume descriptor and the root directory and its sectors read
// into RAM by ReadN and the readiness callback, the bytes equal to the file's; the lid
// opened under a read, the read refused after its attempts, and read again once the lid has
// closed; and the audio mix applied by the controller to a CD-DA track. The drive's
// start-up, its interrupt-time driver, the sector transfer, the interrupt manager and the
// vertical sync are the library's own, so the controller's events come through the
// kernel's exception entry, the manager's dispatcher and the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/code_pages.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/disc/cdrom.h"
#include "runtime/disc/cdrom_diag.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kGp = 28;
constexpr u32 kName = 0x80100000;
constexpr u32 kFound = 0x80100040;  // first sector, then size
constexpr u32 kFileBuffer = 0x80110000;
constexpr u32 kRecord = 0x80100080;
constexpr u32 kPosition = 0x800F8000;
constexpr u32 kFailed = 0xFFFFFFFF;
constexpr u32 kRowWords = 5;

enum Op : u32 { kStart = 1, kLocate, kRead, kCommand, kMix };

// The machine with the reader loaded.
class Reader {
public:
    explicit Reader(const std::string& disc) : program_(load_guest_program("game_cd_reader"))
    {
        dirty_ram_mark_executable_range(program_.text & kRamMask, program_.size);
        spu_init();
        cdrom_init(disc.c_str());
        // The interrupt manager, its vertical blanks and the vertical sync are the game's own:
        // the controller's interrupts come through the kernel and the manager's dispatcher
        // into the interrupt-time driver the library's reset registers.
        forget();
    }

    // One call of the reader; its result.
    u32 call(Op op, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 frames = 600)
    {
        const u32 row = program_.symbol("cd_calls");
        const u32 fields[kRowWords] = {op, a0, a1, a2, 0xDEADBEEF};
        for (u32 i = 0; i < kRowWords; ++i)
            g.put_word(row + 4 * i, fields[i]);
        g.put_word(program_.symbol("cd_call_count"), 1);
        g.r[kGp] = program_.gp;
        EXPECT_EQ(g.call(program_.symbol("run_cd_calls"), {}, {}, frames), End::Returned);
        return g.word(row + 16);
    }

    u32 word(const std::string& symbol) const { return g.word(program_.symbol(symbol)); }
    void clear(const std::string& symbol) { g.put_word(program_.symbol(symbol), 0); }

    // The commands the drive carried out since the last forget(), as its history keeps them.
    static std::vector<u32> drive_commands()
    {
        const CdromCommandHistoryEntry* ring = nullptr;
        const u64 count = cdrom_debug_get_command_history(&ring);
        std::vector<u32> out;
        for (u64 i = 0; i < count && i < kCdromCommandHistoryEntries; ++i)
            if (ring[i].kind == 'C')
                out.push_back(ring[i].cmd);
        return out;
    }
    void forget()
    {
        cdrom_debug_clear_command_history();
        g.m.forget_log();
    }

    GameMachine g;

private:
    GuestProgram program_;
};

// The sector of the image whose bytes begin with `bytes`' first sector: where xorriso put
// the file.
u32 sector_of(const std::vector<u8>& image, const std::string& bytes)
{
    for (size_t at = 0; at + 2048 <= image.size(); at += 2048)
        if (std::memcmp(image.data() + at, bytes.data(), 2048) == 0)
            return static_cast<u32>(at / 2048);
    ADD_FAILURE() << "the file is not on the disc";
    return 0;
}

std::string file_bytes(size_t size, u32 seed)
{
    const std::vector<u8> b = disc_test::pseudo_random(size, seed);
    return std::string(b.begin(), b.end());
}

class CdDiscRead : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        file_ = file_bytes(5 * 2048 + 700, 0xC0FFEE);
        disc_ = make_cd_disc(tmp_.path(), {{"README.TXT", "nothing to see\r\n"}, {"DATA/OTHER.BIN", file_bytes(3000, 7)},
                                           {"FILE.BIN", file_}});
    }
    std::string disc_path() const { return GetParam() == "iso" ? disc_.iso.string() : disc_.cue.string(); }

    test_support::TempDir tmp_;
    CdDisc disc_;
    std::string file_;
};

// Located and read: the file's first sector and size as the directory gives them, every
// sector of it in RAM as on the disc, each one taken by the readiness callback; the start-up
// made the drive's start-up commands through the engine and installed the defaults.
TEST_P(CdDiscRead, AFileIsLocatedAndItsSectorsReadIntoRam)
{
    Reader r(disc_path());
    ASSERT_EQ(r.call(kStart), 1u);
    EXPECT_EQ(r.drive_commands(), (std::vector<u32>{kCmdGetStat, kCmdInit, kCmdDemute}));
    ASSERT_EQ(r.g.m.calls_to(kCdSetReadCallback).size(), 1u);
    EXPECT_EQ(r.g.m.calls_to(kCdSetReadCallback)[0].a[0], kCdDefaultReadCallback);
    EXPECT_EQ(r.g.word(kCdSyncCallback), kCdDefaultSyncCallback);
    EXPECT_EQ(r.g.word(kManagerState + kHandlers + 4 * 2), kCdInterruptDriver) << "the CD-ROM interrupt's handler";

    r.g.put_bytes(kName, std::string("FILE.BIN") + '\0');
    ASSERT_EQ(r.call(kLocate, kName, kFound, kFound + 4), 0u);
    const u32 first = r.g.word(kFound);
    EXPECT_EQ(first, sector_of(disc_.sectors, file_));
    EXPECT_EQ(r.g.word(kFound + 4), file_.size());

    const u32 sectors = (static_cast<u32>(file_.size()) + 2047) / 2048;
    r.g.m.fill(kFileBuffer, sectors * 2048 + 64, 0xA5);
    r.clear("cd_ready_events");
    r.forget();
    ASSERT_EQ(r.call(kRead, first, sectors, kFileBuffer), sectors);
    EXPECT_EQ(r.g.bytes(kFileBuffer, static_cast<u32>(file_.size())), file_);
    EXPECT_EQ(r.g.bytes(kFileBuffer + sectors * 2048 - 4, 4),
              std::string(disc_.sectors.begin() + (first + sectors) * 2048 - 4, disc_.sectors.begin() + (first + sectors) * 2048));
    EXPECT_EQ(r.g.bytes(kFileBuffer + sectors * 2048, 4), std::string(4, '\xA5')) << "nothing past the sectors";
    EXPECT_GE(r.word("cd_ready_events"), sectors);
    EXPECT_EQ(r.word("cd_sectors_moved"), sectors);
    // Each of the controller's events taken by the manager's dispatcher, inside the interrupt.
    const auto drivers = r.g.m.calls_to(kCdInterruptDriver);
    EXPECT_GE(drivers.size(), sectors);
    for (const biostest::Dispatch& d : drivers)
        EXPECT_EQ(d.ra, kDispatchAfterHandler);
    // ReadN after its Setloc with the file's position, then Pause.
    EXPECT_EQ(r.drive_commands(), (std::vector<u32>{kCmdSetloc, kCmdReadN, kCmdPause}));
    const std::string position = r.g.bytes(kCdLastSetloc, 3);
    const u32 n = first + kCdPositionSectorOffset;
    EXPECT_EQ(position, bytes_of({static_cast<int>((n / 4500 / 10) << 4 | n / 4500 % 10),
                                  static_cast<int>((n / 75 % 60 / 10) << 4 | n / 75 % 60 % 10),
                                  static_cast<int>((n % 75 / 10) << 4 | n % 75 % 10)}));
}

// The lid opened under a read: the drive's error, the library's four attempts (the status
// asked first once the status says the shell is open) and -1; after the lid has closed the
// same read goes through, the status asked first, and the bytes are the file's.
TEST_P(CdDiscRead, AReadRefusedWhileTheLidIsOpenGoesThroughOnceItHasClosed)
{
    Reader r(disc_path());
    ASSERT_EQ(r.call(kStart), 1u);
    const u32 first = sector_of(disc_.sectors, file_);
    const u32 count_before = r.g.word(kCdShellOpenCount);

    debug_force_cd_reinsert();
    r.forget();
    EXPECT_EQ(r.call(kRead, first, 2, kFileBuffer), kFailed);
    const std::vector<u32> refused = r.drive_commands();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), kCmdSetloc), 4) << "four attempts";
    EXPECT_EQ(std::count(refused.begin(), refused.end(), kCmdGetStat), 3) << "after the first, the status first";
    EXPECT_EQ(r.g.word(kCdLastStatus) & kCdStatusShellOpen, kCdStatusShellOpen);
    EXPECT_EQ(r.g.word(kCdShellOpenCount), count_before + 1) << "the shell opened once";

    psx_advance_cycles(kCdLidOpenCycles + kCdFrameCycles);
    r.g.m.fill(kFileBuffer, 2 * 2048, 0xA5);
    r.forget();
    ASSERT_EQ(r.call(kRead, first, 2, kFileBuffer), 2u);
    EXPECT_EQ(r.drive_commands(), (std::vector<u32>{kCmdGetStat, kCmdSetloc, kCmdReadN, kCmdPause}));
    EXPECT_EQ(r.g.bytes(kFileBuffer, 2 * 2048), file_.substr(0, 2 * 2048));
    EXPECT_EQ(r.g.word(kCdLastStatus) & kCdStatusShellOpen, 0u);
}

// The library's own multi-sector read: the position set, the request with 2048-byte sectors
// (each sector's header checked against the position expected) and the sync polled between
// the machine's steps until nothing is to come; the bytes are the file's, the slots back as
// the request found them and the drive paused.
TEST_P(CdDiscRead, TheReadLayerReadsAFileSectorBySector)
{
    Reader r(disc_path());
    ASSERT_EQ(r.call(kStart), 1u);
    const u32 first = sector_of(disc_.sectors, file_);
    const u32 sectors = (static_cast<u32>(file_.size()) + 2047) / 2048;
    const u32 sync_before = r.g.word(kCdSyncCallback), ready_before = r.g.word(kCdReadyCallback);
    r.g.m.fill(kFileBuffer, sectors * 2048 + 64, 0xA5);
    ASSERT_EQ(r.g.call(kCdSectorToPosition, {first, kPosition}), End::Returned);
    ASSERT_EQ(r.g.call(kCdRetry, {kCmdSetloc, kPosition, 0}), End::Returned);
    ASSERT_EQ(r.g.r[2], 1u);
    r.forget();
    ASSERT_EQ(r.g.call(kCdReadRequest, {sectors, kFileBuffer, 0x80}), End::Returned);
    ASSERT_EQ(r.g.r[2], 1u);
    EXPECT_EQ(r.g.word(kCdReadSectorWords), 512u);
    u32 left = sectors;
    for (u32 step = 0; step < 4000 && left != 0 && left != kFailed; ++step) {
        psx_advance_cycles(kCdSectorCyclesSingle / 8);
        psx_devices_service_to_now();
        ASSERT_EQ(r.g.call(kCdReadSync, {1, 0}), End::Returned);
        left = r.g.r[2];
    }
    ASSERT_EQ(left, 0u);
    EXPECT_EQ(r.g.bytes(kFileBuffer, static_cast<u32>(file_.size())), file_);
    EXPECT_EQ(r.g.bytes(kFileBuffer + sectors * 2048, 4), std::string(4, '\xA5')) << "nothing past the sectors";
    EXPECT_EQ(r.g.word(kCdSyncCallback), sync_before);
    EXPECT_EQ(r.g.word(kCdReadyCallback), ready_before);
    const std::vector<u32> commands = r.drive_commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), kCmdSetmode), 1) << "the mode with the whole sector";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), kCmdReadN), 1) << "no restart";
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), kCmdPause);
    EXPECT_EQ(r.g.bytes(kCdMode, 1)[0] & 0xFF, 0x80 | kCdReadWholeSector);
}

INSTANTIATE_TEST_SUITE_P(IsoAndCueBin, CdDiscRead, ::testing::Values("iso", "cue"));

// The mix reaches the controller: a CD-DA track played after the library's mix record, its
// frames as the SPU's capture buffers take them (left at 0, right at 0x400) mixed as the
// record says, each of its four bytes on its own path.
TEST(CdDiscAudio, TheMixRecordIsWhatTheControllerAppliesToCdAudio)
{
    test_support::TempDir tmp;
    const CdDisc disc = make_cd_disc(tmp.path(), {{"README.TXT", "audio follows\r\n"}});
    const u32 data_sectors = static_cast<u32>(disc.sectors.size() / 2048);
    const std::vector<u8> audio = disc_test::audio_sectors(40, 99);
    test_support::write_file(tmp / "audio.bin", audio.data(), audio.size());
    const auto cue = tmp / "two.cue";
    {
        std::ofstream out(cue);
        out << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
               "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    }
    struct Case {
        const char* what;
        u8 record[4];  // left to left, left to right, right to right, right to left
        int left_from, left_shift, right_from, right_shift;  // inputs 0 left, 1 right
    } cases[] = {
        {"straight, the right at half", {0x80, 0x00, 0x40, 0x00}, 0, 0, 1, 1},
        {"crossed, the right at half into the left", {0x00, 0x80, 0x00, 0x40}, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(cue.string());
        ASSERT_EQ(r.call(kStart), 1u);
        r.g.put_bytes(kRecord, std::string(reinterpret_cast<const char*>(c.record), 4));
        r.g.m.forget_log();
        ASSERT_EQ(r.call(kMix, kRecord), 1u);
        const std::vector<biostest::DeviceWrite> writes = r.g.device_writes();
        ASSERT_EQ(writes.size(), 7u);
        EXPECT_EQ(writes[6], (biostest::DeviceWrite{0x1F801803, 0x20, 1})) << "applied";
        // Play from the track's first sector (its Setloc first), a few sectors long.
        ASSERT_EQ(r.g.call(kCdSectorToPosition, {data_sectors, kPosition}), End::Returned);
        spu_cd_audio_reset();
        ASSERT_EQ(r.call(kCommand, kCmdPlay, kPosition, 0), 1u);
        psx_advance_cycles(3 * kCdSectorCyclesSingle);
        psx_devices_service_to_now();
        std::vector<i16> out(2 * 512);
        spu_render(out.data(), 512);
        std::vector<i16> left(512), right(512);
        spu_ram_peek(0x000, left.data(), 1024);
        spu_ram_peek(0x400, right.data(), 1024);
        for (u32 i = 0; i < 512; ++i) {
            i16 in[2];
            std::memcpy(in, audio.data() + 4 * i, 4);
            ASSERT_EQ(left[i], in[c.left_from] >> c.left_shift) << "frame " << i;
            ASSERT_EQ(right[i], in[c.right_from] >> c.right_shift) << "frame " << i;
        }
    }
}

} // namespace
