// The kernel's CD-ROM driver on the real CD-ROM controller model, with discs made by the
// real tools (xorriso's ISO as Mode 2 bin + cue, the same as a chdman CHD, a cue of a data
// and an audio track): the controller started through A0:95h, sectors read through the
// seek and read calls and waited for through the event blocks, the DMA-done and data-end
// events delivered to interpreted guest handlers, a failed seek reported after the recovery
// Init, the track table of the two-track disc. Interrupts reach the driver through the
// kernel's exception entry and chain walk (stand-ins until the kernel's own land), with
// the driver's handler records linked by the chain service.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
namespace fs = std::filesystem;

constexpr u32 kMsf = 0x80010200;
constexpr u32 kBuffer = 0x80100000;

// Event blocks of the test's table, by index.
enum EventIndex : u32 { kDone, kFailed, kDmaDone, kDataEnd, kUnexpected, kDataEndWaited };

std::vector<u8> file_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

u8 bcd(u32 v)
{
    return static_cast<u8>((v / 10) * 16 + v % 10);
}

// A data track and one audio track, the fixture's own sectors. The files lie in the shared
// fixture directory, which the test processes that run at the same time all (re)make: each
// file is written under a name of this process and renamed into place, so no process ever
// opens one half written (a Play then ran off a shortened or empty audio track).
const fs::path& two_track_cue()
{
    static const fs::path cue = [] {
        const auto& f = disc_test::disc_fixture();
        fs::path dir = f.dir / "two_tracks";
        fs::create_directories(dir);
        const std::string mine = ".part" + std::to_string(getpid());
        auto place = [&](const fs::path& target, const std::function<void(const fs::path&)>& write) {
            const fs::path part = target.string() + mine;
            write(part);
            fs::rename(part, target);
        };
        place(dir / "data.bin", [&](const fs::path& p) { fs::copy_file(f.multi_bins[0], p, fs::copy_options::overwrite_existing); });
        place(dir / "audio.bin", [&](const fs::path& p) { fs::copy_file(f.multi_bins[1], p, fs::copy_options::overwrite_existing); });
        place(dir / "two.cue", [](const fs::path& p) {
            std::ofstream(p) << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                                "    INDEX 01 00:02:00\n";
        });
        return dir / "two.cue";
    }();
    return cue;
}

class CdDriver : public ::testing::Test, protected KernelMachine {
protected:
    // A null image: the drive without a disc. The driver's events as the test's blocks
    // (waited for, or running handler 0 for the DMA-done and handler 1 for the data-end
    // event), the driver's handler records linked at priority 0.
    void start(const fs::path& image)
    {
        cdrom_init(image.empty() ? "/nonexistent/no-disc.cue" : image.string().c_str());
        m.set_kernel_call(kA0Vector, 0x95, kCdInitHardware);
        m.set_kernel_call(kA0Vector, 0x78, kCdAsyncSeek);
        m.set_kernel_call(kA0Vector, 0x7C, kCdAsyncGetStatus);
        m.set_kernel_call(kA0Vector, 0x7E, kCdAsyncRead);
        event(kDone, kCdEventClass, kCdEventDone, 0x2000);
        event(kFailed, kCdEventClass, kCdEventFailed, 0x2000);
        event(kDmaDone, kCdEventClass, kCdEventDmaDone, 0x1000, handler(0));
        event(kDataEnd, kCdEventClass, kCdEventDataEnd, 0x1000, handler(1));
        event(kUnexpected, kCdEventClass, kCdEventUnexpected, 0x2000);
        event(kDataEndWaited, kCdEventClass, kCdEventDataEnd, 0x2000);
        record(kCdIrqRecordDma, kCdDmaAckHandler, kCdDmaVerifier);
        record(kCdIrqRecordIo, kCdIoAckHandler, kCdIoVerifier);
        enqueue(0, kCdIrqRecordDma);
        enqueue(0, kCdIrqRecordIo);
        enable_interrupts();
    }

    void init_drive()
    {
        u32 ok = 0;
        for (int attempt = 0; attempt < 4 && ok == 0; ++attempt)
            ok = kernel_call(kA0Vector, 0x95, {});
        ASSERT_EQ(ok, 1u) << "the drive's Init was not reported completed";
        EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
        EXPECT_EQ(m.word(kCdInitStatus), 1u);
        EXPECT_EQ(m.word(kCdIrqAckFlags), 1u);
        EXPECT_EQ(m.word(kCdIrqAckFlags + 4), 1u);
        EXPECT_EQ(psx_read_word(0x1F801074) & (kIrqCdBit | kIrqDmaBit), kIrqCdBit | kIrqDmaBit);
    }

    // A command no BIOS routine starts, sent through the bus with its code current, as the
    // driver's own calls leave it.
    void send(u32 command, std::initializer_list<u8> parameters = {})
    {
        m.put_word(kCdCurrentCommand, command);
        psx_write_byte(kCdIndex, 0);
        for (u8 p : parameters)
            psx_write_byte(kCdPort2, p);
        psx_write_byte(kCdPort1, command);
    }

    void seek(u32 lba)
    {
        const u32 abs = lba + 150;
        m.put_bytes(kMsf, std::string{char(bcd(abs / 4500)), char(bcd(abs / 75 % 60)), char(bcd(abs % 75))});
        ASSERT_EQ(kernel_call(kA0Vector, 0x78, {kMsf}), 1u);
    }

};

class CdDriverOnImage : public CdDriver, public ::testing::WithParamInterface<std::string> {
protected:
    fs::path image() const
    {
        const auto& f = disc_test::disc_fixture();
        return GetParam() == "chd" ? f.chd_path("single") : f.single_cue;
    }
};

TEST_P(CdDriverOnImage, StartsTheDriveSeeksAndReadsSectorsByDma)
{
    start(image());
    init_drive();
    const std::vector<u8> iso = file_bytes(disc_test::disc_fixture().iso);

    // The volume descriptor (sector 16), waited for synchronously: Setloc, SeekL, event 0x20.
    seek(16);
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(m.word(kCdBackgroundCommand), kCdIdle);

    m.fill(kBuffer, 3 * 2048 + 4, 0xEE);
    ASSERT_EQ(kernel_call(kA0Vector, 0x7E, {1, kBuffer, 0x80}), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdMarkerSetmodeDma);
    EXPECT_EQ(m.word(kCdSectorWords), 512u);
    EXPECT_EQ(wait(kDone), 1u) << "the Pause after the last sector completes";
    EXPECT_EQ(m.bytes(kBuffer, 2048), std::string(iso.begin() + 16 * 2048, iso.begin() + 17 * 2048));
    EXPECT_EQ(m.bytes(kBuffer + 1, 5), "CD001");
    EXPECT_EQ(m.bytes(kBuffer + 2048, 4), std::string(4, '\xEE')) << "one sector only";
    EXPECT_EQ(counter(0), 1u) << "the DMA-done event ran its interpreted handler once";
    EXPECT_EQ(static_cast<i32>(m.word(kCdDmaRemaining)), 0);
    EXPECT_EQ(m.word(kCdDmaAddress), kBuffer + 2048);
    EXPECT_EQ(m.word(kCdReadStarted), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);

    // Three sectors, started and left to run: the caller goes on while the interrupts move
    // them; the handler counts the one DMA-done event at the end.
    seek(17);
    EXPECT_EQ(wait(kDone), 1u);
    ASSERT_EQ(kernel_call(kA0Vector, 0x7E, {3, kBuffer, 0x80}), 1u);
    EXPECT_EQ(kernel_call(kA0Vector, 0x7C, {kMsf}), 0u) << "get status refused while the read runs";
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_EQ(m.bytes(kBuffer, 3 * 2048), std::string(iso.begin() + 17 * 2048, iso.begin() + 20 * 2048));
    EXPECT_EQ(counter(0), 2u);
    EXPECT_EQ(m.word(kCdDmaAddress), kBuffer + 3 * 2048);

    // Get status: the status byte lands at the caller's address with the acknowledge.
    m.put_bytes(kMsf, std::string(1, '\0'));
    ASSERT_EQ(kernel_call(kA0Vector, 0x7C, {kMsf}), 1u);
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_NE(m.bytes(kMsf, 1)[0] & 0x02, 0) << "the motor is on";
    EXPECT_EQ(counter(1), 0u) << "no data end on the way";
}

INSTANTIATE_TEST_SUITE_P(BinCueAndChd, CdDriverOnImage, ::testing::Values("cue", "chd"));

TEST_F(CdDriver, TrackTableOfADataAndAnAudioTrack)
{
    start(two_track_cue());
    init_drive();
    m.fill(0, 12, 0xAA);
    send(kCdGetTN);
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(m.bytes(kCdFirstTrack, 2), std::string("\x01\x02", 2));
    const auto& tracks = disc_test::disc_fixture().multi_tracks;
    for (u32 t = 1; t <= 2; ++t) {
        const u32 abs = tracks[t - 1].start + 150;
        EXPECT_EQ(static_cast<u8>(m.bytes(3 * t, 1)[0]), bcd(abs / 4500)) << "track " << t << " minute";
        EXPECT_EQ(static_cast<u8>(m.bytes(3 * t + 1, 1)[0]), bcd(abs / 75 % 60)) << "track " << t << " second";
        EXPECT_EQ(static_cast<u8>(m.bytes(3 * t + 2, 1)[0]), 0xAA) << "the third byte is never written";
    }
}

// The track table starts at address 0 with no bound of its own, so it is written only
// below the exception vectors at 0x80 (tracks 1-42). On a disc of 46 tracks (the fixture's
// data track, then 45 audio tracks of two seconds in one bin) the query's GetTN already
// stops the walk at track 42; a GetTD answered for a later track (sent here with its code
// current, as the SetSession path sends one) writes nothing either.
TEST_F(CdDriver, TrackTableStopsBelowTheExceptionVectors)
{
    constexpr u32 kAudioTracks = 45;
    test_support::TempDir tmp;
    fs::copy_file(disc_test::disc_fixture().multi_bins[0], tmp / "data.bin");
    std::ofstream(tmp / "audio.bin", std::ios::binary) << std::string(kAudioTracks * 150 * 2352, '\0');
    std::ostringstream cue;
    cue << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\nFILE \"audio.bin\" BINARY\n";
    for (u32 t = 0; t < kAudioTracks; ++t) {
        char line[80];
        std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\n    INDEX 01 %02u:%02u:00\n", t + 2, 2 * t / 60, 2 * t % 60);
        cue << line;
    }
    std::ofstream(tmp / "many.cue") << cue.str();
    start(tmp / "many.cue");
    init_drive();
    const std::string vectors = m.bytes(0x80, 0x100);
    m.fill(0, 0x80, 0xAA);
    send(kCdGetTN);
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(m.bytes(kCdFirstTrack, 2), std::string("\x01\x2A", 2)) << "the walk ends at track 42";
    const u32 data_sectors = static_cast<u32>(fs::file_size(tmp / "data.bin") / 2352);
    for (u32 t = 2; t <= 42; ++t) {
        const u32 abs = data_sectors + 150 + 150 * (t - 2);
        EXPECT_EQ(static_cast<u8>(m.bytes(3 * t, 1)[0]), bcd(abs / 4500)) << "track " << t;
        EXPECT_EQ(static_cast<u8>(m.bytes(3 * t + 1, 1)[0]), bcd(abs / 75 % 60)) << "track " << t;
    }
    EXPECT_EQ(m.bytes(0x80, 0x100), vectors);

    // GetTD answered for tracks 43 and 44 (T = 44 and 45, both past the table).
    m.put_bytes(kCdLastTrack, "\x2C");
    m.put_bytes(kCdTocTrack, "\x2C");
    send(kCdGetTD, {0x43});
    EXPECT_EQ(wait(kDone), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(static_cast<u8>(m.bytes(kCdTocTrack, 1)[0]), 45u) << "both were answered";
    EXPECT_EQ(m.bytes(0x80, 0x100), vectors) << "the vectors are left alone";
}

// The drive answers the seek with an error (no disc): the driver sends its recovery Init
// once and reports the failure with event 0x8000 when that completes, keeping the error's
// status byte; the driver is idle again.
TEST_F(CdDriver, AFailedSeekIsReportedAfterOneRecoveryInit)
{
    start({});
    init_drive();
    m.put_bytes(kMsf, std::string{0, 2, 0x16});
    ASSERT_EQ(kernel_call(kA0Vector, 0x78, {kMsf}), 1u);
    EXPECT_EQ(wait(kFailed), 1u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(m.word(kCdBackgroundCommand), kCdIdle);
    EXPECT_EQ(m.word(kCdRecoveryPending), 0u);
    EXPECT_NE(m.bytes(kCdErrorStatus, 1)[0] & 0x01, 0) << "the error bit of the status byte";
    EXPECT_EQ(event_status(kDone), kEventEnabled) << "no completion";
    // A second seek fails the same way, with one more recovery.
    ASSERT_EQ(kernel_call(kA0Vector, 0x78, {kMsf}), 1u);
    EXPECT_EQ(wait(kFailed), 1u);
}

// Play to the end of the audio track: data end while Play is current gives event 0x80,
// which runs its interpreted handler, and the driver becomes idle.
TEST_F(CdDriver, DataEndOfAPlayReachesTheGuestHandler)
{
    start(two_track_cue());
    init_drive();
    send(kCdPlay, {0x02});
    EXPECT_EQ(wait(kDataEndWaited, 400), 1u);
    EXPECT_EQ(counter(1), 1u) << "the data-end handler ran once";
    EXPECT_EQ(counter(0), 0u);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
}

} // namespace
