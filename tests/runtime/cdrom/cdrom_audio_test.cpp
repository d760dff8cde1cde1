// Audio from the drive: XA-ADPCM sectors made by the test encoder from sox tones, decoded
// into the SPU's CD input during a read, and CD-DA play of a sox tone track.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_xa.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"
#include "tests/runtime/cdrom/xa_encoder.h"

using namespace cdrig;

namespace {

using Bytes = std::vector<u8>;
using Frames = std::vector<int16_t>;

const cdrom_test::CdromImages& images()
{
    return cdrom_test::cdrom_images();
}

// The quality a 4-bit ADPCM tone must keep through the drive's decoder and resampler.
constexpr double kMinSnrDb = 45.0;  // measured 53.8-57.6 dB

void setloc_lba(int lba)
{
    const int a = lba + 150;
    ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}).irq, CD_INT_ACKNOWLEDGE);
}

Bytes xa_user_data(int lba)
{
    const auto& raw = images().xa_raw;
    return Bytes(raw.begin() + long(lba) * 2352 + 24, raw.begin() + long(lba) * 2352 + 24 + 2048);
}

struct StreamRun {
    std::vector<int> data_lbas;  // sectors delivered with INT1, in order
    std::vector<Bytes> data;     // their bytes
};

// A guest that reads from `first` for `sectors` sector periods at double speed, taking
// every data sector by the port.
StreamRun read_xa(u8 mode, int first, int sectors)
{
    StreamRun run_result;
    EXPECT_EQ(command(CD_CMD_SETMODE, {mode}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(first);
    const u64 start = now();
    EXPECT_EQ(command(CD_CMD_READS).irq, CD_INT_ACKNOWLEDGE);
    const u64 end = start + kSector1x + u64(sectors) * kSector2x - 1000;
    while (now() < end) {
        if (!wait_irq(end - now()))
            break;
        if (flag() == CD_INT_DATA_READY) {
            run_result.data_lbas.push_back(cdrom_get_delivered_lba());
            request_data(true);
            run_result.data.push_back(port_sector());
            request_data(false);
        }
        take();
    }
    EXPECT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    return run_result;
}

Frames concat_resampled(const std::vector<Frames>& sectors, int rate)
{
    Frames out;
    for (const Frames& s : sectors) {
        const Frames r = xa_test::resample_44100(s, rate);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

TEST(CdromXa, EachCodingDecodesTheToneBackThroughTheFilter)
{
    const auto& f = images();
    const int expected_frames[] = {2352, 4704, 4704, 9408};
    const int span = f.xa_sectors - f.xa_first_lba - 4;  // up to the trailing data sectors
    for (size_t i = 0; i < f.xa_streams.size(); ++i) {
        const cdrom_test::XaStream& stream = f.xa_streams[i];
        SCOPED_TRACE("channel " + std::to_string(stream.channel));
        boot(f.xa_cue.string());
        ASSERT_EQ(command(CD_CMD_SETFILTER, {stream.file, stream.channel}).irq, CD_INT_ACKNOWLEDGE);
        const StreamRun r = read_xa(0xC8, f.xa_first_lba, span);

        // One push per sector of this stream, of the size its coding gives.
        ASSERT_EQ(rec.audio_pushes.size(), stream.lbas.size());
        for (int n : rec.audio_pushes)
            EXPECT_EQ(n, expected_frames[i]);
        // Bit for bit what the console's decoder makes of the encoded groups, history
        // carried from sector to sector, resampled per sector.
        const Frames exact = concat_resampled(stream.decoded, stream.rate);
        ASSERT_EQ(rec.audio.size(), exact.size());
        EXPECT_TRUE(rec.audio == exact);
        // And close to the tone sox made.
        const double snr = xa_test::snr_db(concat_resampled(stream.source, stream.rate), rec.audio);
        EXPECT_GT(snr, kMinSnrDb);
        RecordProperty("snr_db_channel_" + std::to_string(stream.channel), std::to_string(snr));
        // Only the data sectors raised INT1; the other channels and the 8-bit sector were
        // filtered out without a slot.
        EXPECT_EQ(r.data_lbas, f.xa_data_lbas);
        for (size_t k = 0; k < r.data.size(); ++k)
            EXPECT_TRUE(r.data[k] == xa_user_data(r.data_lbas[k]));
        EXPECT_EQ(cdrom_xa_stream_active(), 0);  // Pause reset the stream
    }
}

TEST(CdromXa, AnotherChannelInBetweenRestartsTheHistory)
{
    const auto& f = images();
    boot(f.xa_cue.string());
    // Filter off: every channel is decoded in disc order, each sector a new stream.
    const int span = f.xa_sectors - f.xa_first_lba - 4;
    const StreamRun r = read_xa(0xC0, f.xa_first_lba, span);
    Frames expected;
    std::vector<int> expected_pushes;
    for (int lba = f.xa_first_lba; lba < f.xa_first_lba + span; ++lba) {
        for (const cdrom_test::XaStream& stream : f.xa_streams) {
            for (int k : stream.lbas) {
                if (k != lba)
                    continue;
                xa_test::ChannelHistory left, right;  // restarted
                const Frames d = xa_test::decode_sector(f.xa_raw.data() + size_t(lba) * 2352, stream.stereo, left, right);
                const Frames o = xa_test::resample_44100(d, stream.rate);
                expected.insert(expected.end(), o.begin(), o.end());
                expected_pushes.push_back(int(o.size() / 2));
            }
        }
    }
    EXPECT_EQ(rec.audio_pushes, expected_pushes);
    EXPECT_TRUE(rec.audio == expected);
    // The 8-bit sector is not decoded: traced and handed to the data path.
    std::vector<int> want_data = f.xa_data_lbas;
    want_data.push_back(f.xa_eight_bit_lba);
    EXPECT_EQ(r.data_lbas, want_data);
    const CdromTraceEntry* trace = nullptr;
    const u64 n = cdrom_debug_get_trace(&trace);
    bool unsupported = false;
    for (u64 i = 0; i < n; ++i)
        unsupported |= trace[i].kind == 'X' && trace[i].val == (1u << 16 | 4u << 8 | 0x10u);
    EXPECT_TRUE(unsupported);
}

TEST(CdromXa, ConsecutiveSectorsOfOneStreamContinueTheHistory)
{
    const auto& f = images();
    const cdrom_test::XaStream& stream = f.xa_streams[0];
    boot(f.xa_cue.string());
    ASSERT_EQ(command(CD_CMD_SETFILTER, {stream.file, stream.channel}).irq, CD_INT_ACKNOWLEDGE);
    read_xa(0xC8, f.xa_first_lba, 10);  // the stream's first two sectors
    ASSERT_EQ(rec.audio_pushes.size(), 2u);
    // The second sector decoded with the history the first left, not from zero.
    xa_test::ChannelHistory left, right;
    xa_test::decode_sector(f.xa_raw.data() + size_t(stream.lbas[0]) * 2352, true, left, right);
    const Frames carried = xa_test::resample_44100(
        xa_test::decode_sector(f.xa_raw.data() + size_t(stream.lbas[1]) * 2352, true, left, right), stream.rate);
    xa_test::ChannelHistory zero_l, zero_r;
    const Frames restarted = xa_test::resample_44100(
        xa_test::decode_sector(f.xa_raw.data() + size_t(stream.lbas[1]) * 2352, true, zero_l, zero_r), stream.rate);
    const Frames second(rec.audio.begin() + 2 * 2352, rec.audio.end());
    EXPECT_TRUE(second == carried);
    EXPECT_FALSE(second == restarted);
}

TEST(CdromXa, MutedOrUnfilteredChannelsBehaveAsThePortsSay)
{
    const auto& f = images();
    const int span = 10;
    {
        SCOPED_TRACE("muted, filter off: delivered as data");
        boot(f.xa_cue.string());
        ASSERT_EQ(command(CD_CMD_MUTE).irq, CD_INT_ACKNOWLEDGE);
        const StreamRun r = read_xa(0xC0, f.xa_first_lba, span);
        EXPECT_TRUE(rec.audio_pushes.empty());
        std::vector<int> all;
        for (int lba = f.xa_first_lba; lba < f.xa_first_lba + span; ++lba)
            all.push_back(lba);
        EXPECT_EQ(r.data_lbas, all);
        EXPECT_TRUE(r.data[0] == xa_user_data(f.xa_first_lba));
    }
    {
        SCOPED_TRACE("filter on a channel the disc does not have: nothing but data");
        boot(f.xa_cue.string());
        ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x07}).irq, CD_INT_ACKNOWLEDGE);
        const StreamRun r = read_xa(0xC8, f.xa_first_lba, span);
        EXPECT_TRUE(rec.audio_pushes.empty());
        EXPECT_EQ(r.data_lbas, (std::vector<int>{f.xa_data_lbas[0], f.xa_data_lbas[1]}));
    }
}

TEST(CdromXa, SetmodeWithoutTheAdpcmBitEndsTheStream)
{
    const auto& f = images();
    boot(f.xa_cue.string());
    ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xC8}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(f.xa_first_lba);
    ASSERT_EQ(command(CD_CMD_READS).irq, CD_INT_ACKNOWLEDGE);
    run(kSector1x + 100);
    EXPECT_EQ(cdrom_xa_stream_active(), 1);
    EXPECT_EQ(cdrom_fmv_stream_pending(), 1);
    EXPECT_EQ(cdrom_data_read_active(), 0);
    EXPECT_EQ(cdrom_load_in_progress(), 0);  // streaming audio is no load
    // A reset of the SPU's CD-audio input empties its counters: a marker frame shows
    // whether one happened.
    const i16 marker[2] = {1, 1};
    auto cd_frames_pushed = [] {
        SpuDebugInfo info{};
        spu_debug_info(&info);
        return info.cd_push_frames;
    };
    spu_cd_audio_push(marker, 1);
    ASSERT_GT(cd_frames_pushed(), 0u);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xC8}).irq, CD_INT_ACKNOWLEDGE);
    EXPECT_EQ(cdrom_xa_stream_active(), 1);
    EXPECT_GT(cd_frames_pushed(), 0u) << "the same mode keeps the stream and its audio";
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x88}).irq, CD_INT_ACKNOWLEDGE);
    EXPECT_EQ(cdrom_xa_stream_active(), 0);
    EXPECT_EQ(cd_frames_pushed(), 0u) << "ending the stream resets the CD-audio input";
}

TEST(CdromXa, DecoderArithmeticAtItsEdges)
{
    struct Case {
        i32 nibble;
        u8 header;
        i32 old_sample, older_sample;
        i32 expected;
    };
    const Case cases[] = {
        {7, 0x0D, 0, 0, 7},                  // range 13: no shift
        {-8, 0x0F, 0, 0, -8},                // range 15: no shift
        {1, 0x00, 0, 0, 4096},               // range 0: shift 12
        {7, 0x10, 30000, 0, 32767},          // 28672 + 28125, clamped
        {-8, 0x10, -30000, 0, -32768},       // -32768 - 28125, clamped
        {0, 0x10, 6400, 0, 6000},            // filter 1: 6400 x 60 / 64
        {0, 0x2C, 1000, 2000, 172},          // filter 2: (115000 - 104000 + 32) >> 6
        {0, 0x3C, -1000, 500, -1961},        // filter 3: -125468 >> 6 rounds down
    };
    for (const Case& c : cases) {
        i32 history[2] = {c.old_sample, c.older_sample};
        EXPECT_EQ(cdrom_xa::xa_decode_sample(c.nibble, c.header, history), c.expected)
            << "nibble " << c.nibble << " header " << int(c.header);
        EXPECT_EQ(history[0], c.expected);
        EXPECT_EQ(history[1], c.old_sample);
    }
}

TEST(CdromXa, VolumeMatrix)
{
    const i16 in[4] = {1000, -2000, 32767, -32768};
    struct Case {
        u8 vol[4];
        i16 out[4];
    };
    const Case cases[] = {
        {{0x80, 0, 0, 0x80}, {1000, -2000, 32767, -32768}},
        {{0x40, 0, 0, 0x40}, {500, -1000, 16383, -16384}},
        {{0, 0x80, 0x80, 0}, {-2000, 1000, -32768, 32767}},
        {{0x80, 0x80, 0x80, 0x80}, {-1000, -1000, -1, -1}},
        {{0xFF, 0, 0, 0xFF}, {1992, -3985, 32767, -32768}},
    };
    for (const Case& c : cases) {
        i16 frames[4];
        std::memcpy(frames, in, sizeof frames);
        cdrom_xa::cd_apply_volume(frames, 2, c.vol);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frames[i], c.out[i]) << "volume " << int(c.vol[0]) << "," << int(c.vol[1]) << ","
                                           << int(c.vol[2]) << "," << int(c.vol[3]) << " sample " << i;
    }
}

// ---- CD-DA ------------------------------------------------------------------------------------

Frames track_frames(size_t from_sector, size_t sectors)
{
    const auto& audio = images().track2_audio;
    Frames f(sectors * 588 * 2);
    std::memcpy(f.data(), audio.data() + from_sector * 2352, f.size() * 2);
    return f;
}

void set_volumes(u8 ll, u8 lr, u8 rl, u8 rr)
{
    wr(0, 2);
    wr(2, ll);
    wr(3, lr);
    wr(0, 3);
    wr(1, rr);
    wr(2, rl);
    wr(3, CD_VOLUME_APPLY);
}

TEST(CdromCdda, PlayPushesTheTrackAndEndsWithDataEnd)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    const u64 issued = now();
    Reply play = command(CD_CMD_PLAY, {0x02});
    EXPECT_EQ(play.bytes, (Bytes{0x82}));
    run(kSector1x - (now() - issued) - 1);
    EXPECT_TRUE(rec.audio_pushes.empty());  // the first sector is due 451584 cycles after Play
    run(kSector1x);
    EXPECT_FALSE(rec.audio_pushes.empty());
    EXPECT_EQ(command(CD_CMD_GETLOCP).bytes.size(), 8u);
    Reply end = await(300ull * kSector1x + 1000000, 4096);
    EXPECT_EQ(end.irq, CD_INT_DATA_END);
    EXPECT_EQ(end.bytes, (Bytes{0x02}));  // playing bit cleared
    // Every sector of the track, one push of 588 frames each, bytes as on the disc.
    const size_t sectors = f.track2_audio.size() / 2352;
    EXPECT_EQ(rec.audio_pushes, std::vector<int>(sectors, 588));
    EXPECT_TRUE(rec.audio == track_frames(0, sectors));
    run(10 * kSector1x);
    EXPECT_EQ(rec.audio_pushes.size(), sectors);
}

// The reports of a play until n have come, each taken by the guest; then Stop.
std::vector<Reply> collect_reports(size_t n)
{
    std::vector<Reply> reports;
    while (reports.size() < n) {
        Reply r = await(20ull * kSector1x, 4096);
        EXPECT_EQ(r.irq, CD_INT_DATA_READY);
        if (r.irq != CD_INT_DATA_READY)
            break;
        reports.push_back(r);
    }
    EXPECT_EQ(command(CD_CMD_STOP).irq, CD_INT_ACKNOWLEDGE);
    return reports;
}

// What the report of track 2's sector lba holds: the sector and its place in the second
// decide its bytes. In the pregap the index is 0 and the relative position is the distance
// to INDEX 01; the pregap is silent.
Bytes expected_report(int lba)
{
    const auto& f = images();
    const bool pregap = lba < f.track2_start;
    const int in_second = (lba + 150) % 75;
    Bytes want = {0x82, 0x02, u8(pregap ? 0x00 : 0x01)};
    if ((in_second / 10) & 1) {
        const int d = pregap ? f.track2_start - lba : lba - f.track2_start;
        want.insert(want.end(), {bcd(d / 4500), u8(bcd(d % 4500 / 75) | 0x80), bcd(d % 75)});
    } else {
        const int a = lba + 150;
        want.insert(want.end(), {bcd(a / 4500), bcd(a % 4500 / 75), bcd(a % 75)});
    }
    int peak = 0;
    for (int i = 0; !pregap && i < 588; ++i) {
        i16 left;
        std::memcpy(&left, f.track2_audio.data() + size_t(lba - f.track2_start) * 2352 + size_t(i) * 4, 2);
        peak = std::max(peak, std::abs(int(left)));
    }
    peak = std::min(peak, 0x7FFF);
    want.push_back(u8(peak & 0xFF));
    want.push_back(u8(peak >> 8));
    return want;
}

// Each report belongs to the next sector from lba on that is a tenth of a second; returns
// how many fell before the track start.
int expect_reports_from(int lba, const std::vector<Reply>& reports)
{
    int in_pregap = 0;
    for (const Reply& r : reports) {
        while ((lba + 150) % 75 % 10 != 0)
            ++lba;
        SCOPED_TRACE("LBA " + std::to_string(lba));
        in_pregap += lba < images().track2_start;
        EXPECT_EQ(r.bytes, expected_report(lba));
        ++lba;
    }
    return in_pregap;
}

TEST(CdromCdda, ReportModeAnswersEveryTenSectorsAlternatingPositions)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {CD_MODE_CDDA_REPORT}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_PLAY, {0x02}).irq, CD_INT_ACKNOWLEDGE);
    const std::vector<Reply> reports = collect_reports(4);
    ASSERT_EQ(reports.size(), 4u);
    expect_reports_from(f.track2_start, reports);
}

// Reports of a play that starts in the pregap: index 0 there, the relative position
// counting down to INDEX 01, then index 1 and counting up; the track is the one the pregap
// belongs to.
TEST(CdromCdda, ReportModeFromThePregapCountsDownToTheTrackStart)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {CD_MODE_CDDA_REPORT}).irq, CD_INT_ACKNOWLEDGE);
    const int from = f.track2_start - 47;
    ASSERT_GE(from, f.track2_pregap);
    setloc_lba(from);
    ASSERT_EQ(command(CD_CMD_PLAY).irq, CD_INT_ACKNOWLEDGE);
    const std::vector<Reply> reports = collect_reports(8);
    ASSERT_EQ(reports.size(), 8u);
    const int in_pregap = expect_reports_from(from, reports);
    EXPECT_GE(in_pregap, 4) << "the reports must cover the pregap";
    EXPECT_LT(in_pregap, 8) << "and the track after it";
}

TEST(CdromCdda, PlayFromThePregapAndTheVolumeMatrix)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    set_volumes(0x00, 0x80, 0x80, 0x00);  // swap the channels
    setloc_lba(f.track2_pregap + 140);     // ten sectors before INDEX 01
    ASSERT_EQ(command(CD_CMD_PLAY).bytes, (Bytes{0x82}));
    run(21 * kSector1x);
    Reply where = command(CD_CMD_GETLOCP);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    set_volumes(0x80, 0x00, 0x00, 0x80);
    ASSERT_GE(rec.audio_pushes.size(), 20u);
    // Ten silent pregap sectors, then the track with left and right swapped.
    EXPECT_TRUE(std::all_of(rec.audio.begin(), rec.audio.begin() + 10 * 588 * 2, [](i16 s) { return s == 0; }));
    const Frames track = track_frames(0, 10);
    for (size_t i = 0; i < 10 * 588; ++i) {
        ASSERT_EQ(rec.audio[10 * 588 * 2 + 2 * i], track[2 * i + 1]) << "frame " << i;
        ASSERT_EQ(rec.audio[10 * 588 * 2 + 2 * i + 1], track[2 * i]) << "frame " << i;
    }
    EXPECT_EQ(where.bytes[0], 0x02);  // track 2
    EXPECT_EQ(where.bytes[1], 0x01);
}

TEST(CdromCdda, PlayWithNoParameterOnADataPositionStartsNoAudio)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    setloc_lba(10);
    EXPECT_EQ(command(CD_CMD_PLAY).bytes, (Bytes{0x82}));
    run(5 * kSector1x);
    EXPECT_TRUE(rec.audio_pushes.empty());
}

} // namespace
