// The C interface the CD-ROM model uses: null handles, buffer lengths, and the mod
// runtime's disc-patch hook, which sees every successful sector read and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/disc/iso_reader_c.h"
#include "runtime/disc/mod_disc_patch.h"
#include "tests/runtime/disc/disc_fixture.h"

namespace {

// Checks the C wrapper around the disc reader by comparing what it returns with the fixture's
// source bytes and by watching which reads reach the patch hook. The fixture class installs a
// recording hook before each test and removes it afterwards; reads then append to a shared list,
// and the tests compare that list's length and contents. The list and the marking flag are
// globals, so SetUp resets both.
struct PatchCall {
    uint32_t lba;
    int raw;
    int length;
};
std::vector<PatchCall> g_patch_calls;
// While false the hook only records, so sector contents can be compared with the source bytes.
bool g_patch_marks = false;

} // namespace

// The mod runtime's hook, doubled: it records each call and can mark the buffer, as a
// committed disc patch would.
extern "C" int mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t* buffer, int length)
{
    g_patch_calls.push_back({lba, raw, length});
    // Both offsets name the same user byte: a raw Mode 2 sector has 12 sync, 4 header and 8
    // subheader bytes ahead of its user data, 24 in all.
    if (g_patch_marks)
        buffer[raw ? 24 : 0] = 0xA5;
    return 1;
}

namespace {

using namespace disc_test;

struct IsoC : ::testing::Test {
    void SetUp() override
    {
        g_disc_sector_patch_hook = mod_runtime_patch_disc_sector;
        g_patch_calls.clear();
        g_patch_marks = false;
    }
    // The hook pointer is global, so it is cleared to keep later tests in the same program from
    // calling into this recorder.
    void TearDown() override { g_disc_sector_patch_hook = nullptr; }
};

TEST_F(IsoC, NullHandlesAndPaths)
{
    uint8_t buffer[2352];
    int flag = 0;
    EXPECT_EQ(iso_open(nullptr), nullptr);
    EXPECT_EQ(iso_open("/nonexistent/disc.cue"), nullptr);
    EXPECT_EQ(iso_read_sector(nullptr, 0, buffer), 0);
    EXPECT_EQ(iso_read_raw_sector(nullptr, 0, buffer, 2352), 0);
    EXPECT_EQ(iso_read_subq(nullptr, 0, buffer, 12, &flag), 0);
    EXPECT_EQ(iso_sector_count(nullptr), 0);
    // Without a disc the track count is 1, not 0, unlike the sector count above.
    EXPECT_EQ(iso_track_count(nullptr), 1);
    EXPECT_EQ(iso_track_start_lba(nullptr, 1), 0);
    EXPECT_EQ(iso_track_pregap_lba(nullptr, 1), 0);
    EXPECT_EQ(iso_track_is_audio(nullptr, 1), 0);
    iso_close(nullptr);
    EXPECT_TRUE(g_patch_calls.empty());
}

TEST_F(IsoC, ReadsPassTheHookOnce)
{
    const DiscFixture& f = disc_fixture();
    iso_handle* disc = iso_open(f.multi_cue.string().c_str());
    ASSERT_NE(disc, nullptr);
    const int count = int(f.multi_sectors.size() / kRaw);
    EXPECT_EQ(iso_sector_count(disc), count);
    EXPECT_EQ(iso_track_count(disc), 3);
    for (const ExpectedTrack& t : f.multi_tracks) {
        EXPECT_EQ(iso_track_start_lba(disc, t.number), int(t.start));
        EXPECT_EQ(iso_track_pregap_lba(disc, t.number), int(t.pregap));
        EXPECT_EQ(iso_track_is_audio(disc, t.number), t.audio ? 1 : 0);
    }

    std::vector<uint8_t> buffer(2352);
    // Sector 16 of the raw source starts at 16 * 2352 = 37632, and its user data 24 bytes later.
    ASSERT_EQ(iso_read_sector(disc, 16, buffer.data()), 1);
    EXPECT_EQ(0, std::memcmp(buffer.data(), &f.multi_sectors[16 * kRaw + 24], kUser));
    const int audio = int(f.multi_tracks[1].start);
    ASSERT_EQ(iso_read_raw_sector(disc, audio, buffer.data(), 2352), 1);
    EXPECT_EQ(0, std::memcmp(buffer.data(), &f.multi_sectors[size_t(audio) * kRaw], kRaw));
    // Stops here if the count is off, since the lines below index both entries.
    ASSERT_EQ(g_patch_calls.size(), 2u);
    EXPECT_EQ(g_patch_calls[0].lba, 16u);
    EXPECT_EQ(g_patch_calls[0].raw, 0);
    EXPECT_EQ(g_patch_calls[0].length, 2048);
    EXPECT_EQ(g_patch_calls[1].lba, uint32_t(audio));
    EXPECT_EQ(g_patch_calls[1].raw, 1);
    EXPECT_EQ(g_patch_calls[1].length, 2352);

    // Failed reads and the subchannel never reach the hook.
    EXPECT_EQ(iso_read_raw_sector(disc, 0, buffer.data(), 2351), 0);
    // Sectors count from 0, so LBA count is the first one past the end.
    EXPECT_EQ(iso_read_sector(disc, count, buffer.data()), 0);
    // The length is more than enough here, so only the LBA can be the reason for the failure.
    EXPECT_EQ(iso_read_raw_sector(disc, count, buffer.data(), 4000), 0);
    EXPECT_EQ(iso_read_sector(disc, -1, buffer.data()), 0);
    int crc_ok = -1;
    // A Q record takes 12 bytes; 11 is one short, and the next call has room but no place for the
    // CRC flag.
    EXPECT_EQ(iso_read_subq(disc, 0, buffer.data(), 11, &crc_ok), 0);
    EXPECT_EQ(iso_read_subq(disc, 0, buffer.data(), 12, nullptr), 0);
    ASSERT_EQ(iso_read_subq(disc, audio, buffer.data(), 12, &crc_ok), 1);
    EXPECT_EQ(crc_ok, 1);
    // Byte 1 of the Q record is the track number in BCD, here track 2.
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(g_patch_calls.size(), 2u);

    // What the hook writes is what the caller gets.
    g_patch_marks = true;
    ASSERT_EQ(iso_read_sector(disc, 16, buffer.data()), 1);
    EXPECT_EQ(buffer[0], 0xA5);
    // The same sector read raw: the mark now lies behind the 24 bytes of sync and headers.
    ASSERT_EQ(iso_read_raw_sector(disc, 16, buffer.data(), 2352), 1);
    EXPECT_EQ(buffer[24], 0xA5);
    iso_close(disc);
}

TEST_F(IsoC, RawReadOfUserDataImageFails)
{
    const DiscFixture& f = disc_fixture();
    iso_handle* disc = iso_open(f.iso.string().c_str());
    ASSERT_NE(disc, nullptr);
    uint8_t buffer[2352];
    EXPECT_EQ(iso_read_raw_sector(disc, 16, buffer, 2352), 0);
    EXPECT_EQ(iso_read_sector(disc, 16, buffer), 1);
    // The one call comes from the user-data read; the refused raw read left no trace.
    EXPECT_EQ(g_patch_calls.size(), 1u);
    iso_close(disc);
}

} // namespace
