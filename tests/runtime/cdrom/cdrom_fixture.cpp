/*
 * Makes the CD-ROM test discs with xorriso, sox and the XA test encoder, and hands them out as one
 * shared record per process. The first call picks a folder named after the test program, lets the
 * images be made there if the cache key is new, and then reads them back to fill in the record.
 * The XA disc is composed again in memory on each such load, because the expected samples exist
 * only there, and must match the cached file byte for byte. A failed tool or check throws.
 */
#include "tests/runtime/cdrom/cdrom_fixture.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/disc/cd_ecc.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/runtime/cdrom/xa_encoder.h"
#include "tests/support/test_support.h"

namespace cdrom_test {

namespace {

// Part of the cache key: a new number makes the images be built again.
constexpr int kFixtureVersion = 1;
constexpr size_t kRaw = 2352;
constexpr int kXaSectorsPerStream = 8;
constexpr int kXaLeadIn = 16;      // data sectors before the interleave
constexpr int kXaTrailing = 4;     // data sectors after it
// 150 sectors at 75 a second are two seconds, and must agree with the INDEX 01 00:02:00 in the
// two-track cue sheet.
constexpr int kTrack2Pregap = 150;
constexpr int kTrack2Sectors = 300;

void need(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("cdrom fixture: " + what);
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, bytes.data(), bytes.size());
}

void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, text.data(), text.size());
}

// The tool's output goes into the exception text, so a missing or failing tool shows its own
// message in the test log.
void run(const std::string& command)
{
    std::string log;
    need(disc_test::run_tool(command, &log), command + ": " + log);
}

// Path, size and write time of the running program make up the key, so a rebuilt test program
// renews its images. If the link cannot be read, the key is the version alone.
std::string cache_key()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::ostringstream key;
    key << "v" << kFixtureVersion;
    if (!ec)
        key << " " << exe.string() << " " << fs::file_size(exe, ec) << " "
            << fs::last_write_time(exe, ec).time_since_epoch().count();
    return key.str();
}

// Holds for 0 to 99, two decimal digits in one byte: 59 becomes 0x59.
uint8_t bcd(uint32_t v)
{
    return uint8_t((v / 10) << 4 | (v % 10));
}

struct StreamSpec {
    uint8_t channel;
    uint8_t coding;
    int rate;
    bool stereo;
    const char* synth;  // sox synth arguments after the length
};

// The row number also names the tone file and picks the encoder history. Coding must agree with
// the other columns, as nothing checks it: bit 0 goes with stereo and bit 2 with 18900 Hz.
constexpr StreamSpec kStreams[] = {
    {0, 0x01, 37800, true, "sine 440 sine 660"},
    {1, 0x00, 37800, false, "sine 523"},
    {2, 0x05, 18900, true, "sine 330 sine 495"},
    {3, 0x04, 18900, false, "sine 392"},
};

fs::path tone_path(const fs::path& dir, int i)
{
    return dir / "tones" / ("xa" + std::to_string(i) + ".raw");
}

void make_tones(const fs::path& dir)
{
    fs::create_directories(dir / "tones");
    for (int i = 0; i < 4; ++i) {
        const StreamSpec& s = kStreams[i];
        // A stereo frame holds two samples, so 2016 stereo frames and 4032 mono frames both fill
        // one sector. Each tone is thus 8 * 4032 = 32256 samples, or 64512 bytes, whatever its
        // layout.
        const int frames = kXaSectorsPerStream * (s.stereo ? 2016 : 4032);
        // The rate goes on the null input, so the synth's sample count is counted at it.
        run("sox -r " + std::to_string(s.rate) + " -n -c " + (s.stereo ? "2" : "1") +
            " -b 16 -e signed-integer -L -t raw " + disc_test::shell_quote(tone_path(dir, i)) + " synth " +
            std::to_string(frames) + "s " + s.synth + " vol 0.5");
    }
    // 588 stereo frames of 16 bits are 2352 bytes, one audio sector, so 300 sectors take 176400
    // frames, or four seconds.
    run("sox -r 44100 -n -c 2 -b 16 -e signed-integer -L -t raw " + disc_test::shell_quote(dir / "tones" / "cdda.raw") +
        " synth " + std::to_string(kTrack2Sectors * 588) + "s sine 300 sine 450 vol 0.5");
}

// Writes the 12 sync bytes, the BCD address and mode 2. The address counts the 150 sectors before
// LBA 0, so LBA 16 is written as 00:02:16.
void put_header(uint8_t* s, uint32_t lba)
{
    std::memcpy(s, PS1::kCdSyncPattern, 12);
    const uint32_t a = lba + 150;
    s[12] = bcd(a / 4500);
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = 2;
}

// The four subheader bytes are stored twice in a row, as the XA sector format requires.
void put_xa_subheader(uint8_t* s, uint8_t channel, uint8_t coding)
{
    const uint8_t sub[4] = {1, channel, 0x64, coding};  // file 1, real-time form-2 audio
    std::memcpy(s + 16, sub, 4);
    std::memcpy(s + 20, sub, 4);
}

// Must come last, since the checksum covers bytes 16 to 2347, both subheader and payload. It is
// stored low byte first in the final four bytes.
void finish_form2(uint8_t* s)
{
    const uint32_t edc = disc_test::cd_edc(s + 16, 2332);
    for (int b = 0; b < 4; ++b)
        s[2348 + b] = uint8_t(edc >> (8 * b));
}

// The content depends only on the LBA and the seed, so every rebuild gives the same bytes.
std::vector<uint8_t> data_sector(uint32_t lba, uint32_t seed)
{
    return disc_test::mode2_form1_sectors(disc_test::pseudo_random(2048, seed), lba);
}

// The XA disc and what the tests expect of it, from the cached sox tones.
void build_xa(CdromImages& f)
{
    // When the images are new this runs twice on the same record, first to write the disc and then
    // to describe it, so the lists are emptied before they are filled.
    std::vector<uint8_t>& raw = f.xa_raw;
    raw.clear();
    f.xa_streams.clear();
    f.xa_data_lbas.clear();
    uint32_t lba = 0;
    // Keeps lba equal to the number of sectors in raw. Callers build the sector before append
    // raises it, so header and position agree.
    auto append = [&](const std::vector<uint8_t>& sector) {
        raw.insert(raw.end(), sector.begin(), sector.end());
        ++lba;
    };
    for (int i = 0; i < kXaLeadIn; ++i)
        append(data_sector(lba, 100 + lba));

    std::vector<std::vector<int16_t>> tones;
    // ADPCM predicts from earlier samples, so each stream keeps its history across all its
    // sectors; sharing or resetting it between them would change the encoding.
    std::vector<xa_test::ChannelHistory> left(4), right(4);
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> bytes = test_support::read_file(tone_path(f.dir, i));
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        tones.push_back(samples);
        const StreamSpec& s = kStreams[i];
        f.xa_streams.push_back({1, s.channel, s.coding, s.rate, s.stereo, {}, {}, {}});
    }
    f.xa_first_lba = int(lba);
    // Each round is five sectors, channels 0 to 3 and one data sector. Sector k of channel i lies
    // at 16 + 5k + i, so the last round covers LBA 51 to 55.
    for (int k = 0; k < kXaSectorsPerStream; ++k) {
        for (int i = 0; i < 4; ++i) {
            XaStream& stream = f.xa_streams[size_t(i)];
            std::vector<uint8_t> sector(kRaw, 0);
            put_header(sector.data(), lba);
            put_xa_subheader(sector.data(), stream.channel, stream.coding);
            // Steps by samples and not by frames, so the same offset fits mono and stereo.
            const int16_t* samples = tones[size_t(i)].data() + size_t(k) * xa_test::kSamplesPerSector;
            std::vector<int16_t> decoded;
            xa_test::encode_sector(samples, stream.stereo, left[size_t(i)], right[size_t(i)], sector.data(), &decoded);
            finish_form2(sector.data());
            // Mono samples are doubled so that the source has stereo frames like the decoded list
            // and the two can be compared directly.
            std::vector<int16_t> source;
            for (int n = 0; n < xa_test::kSamplesPerSector; ++n) {
                source.push_back(samples[n]);
                if (!stream.stereo)
                    source.push_back(samples[n]);
            }
            stream.lbas.push_back(int(lba));
            stream.source.push_back(source);
            stream.decoded.push_back(decoded);
            append(sector);
        }
        f.xa_data_lbas.push_back(int(lba));
        append(data_sector(lba, 200 + lba));
    }
    {
        // A single sector with 8-bit coding, on channel 4 and filled with noise. It stays out of
        // xa_streams, as there is no tone or decode to expect from it.
        std::vector<uint8_t> sector(kRaw, 0);
        put_header(sector.data(), lba);
        put_xa_subheader(sector.data(), 4, 0x10);
        const std::vector<uint8_t> noise = disc_test::pseudo_random(2304, 77);
        std::memcpy(sector.data() + 24, noise.data(), noise.size());
        finish_form2(sector.data());
        f.xa_eight_bit_lba = int(lba);
        append(sector);
    }
    for (int i = 0; i < kXaTrailing; ++i)
        append(data_sector(lba, 300 + lba));
    f.xa_sectors = int(lba);
}

void make_images(CdromImages& f)
{
    fs::path root = f.dir / "iso_root";
    // Files left from an earlier build would otherwise end up in the new ISO.
    fs::remove_all(root);
    write_text(root / "SYSTEM.CNF", "BOOT = cdrom:\\SLUS_871.06;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
    write_bytes(root / "SLUS_871.06", disc_test::pseudo_random(60000, 3));
    write_bytes(root / "DATA" / "STAGE1.BIN", disc_test::pseudo_random(90000, 4));
    f.iso = f.dir / "iso" / "disc.iso";
    fs::create_directories(f.iso.parent_path());
    run("xorriso -as mkisofs -quiet -V 'DZ CDROM' -sysid PLAYSTATION -no-pad -o " + disc_test::shell_quote(f.iso) +
        " " + disc_test::shell_quote(root));
    make_tones(f.dir);
    // build_xa reads the tones at fixed offsets without checking their length, so a short one must
    // be caught before it runs.
    for (int i = 0; i < 4; ++i)
        need(fs::file_size(tone_path(f.dir, i)) ==
                 size_t(kXaSectorsPerStream) * xa_test::kSamplesPerSector * 2,
             "sox made an XA tone of the wrong length");

    const std::vector<uint8_t> iso = test_support::read_file(f.iso);
    const std::vector<uint8_t> mode2 = disc_test::mode2_form1_sectors(iso);
    write_bytes(f.dir / "data" / "data.bin", mode2);
    write_text(f.dir / "data" / "data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");

    // The pregap is stored in the file as 150 silent sectors, because the cue sheet puts INDEX 00
    // at the start of track2.bin.
    std::vector<uint8_t> audio(size_t(kTrack2Pregap) * kRaw, 0);
    const std::vector<uint8_t> tone = test_support::read_file(f.dir / "tones" / "cdda.raw");
    need(tone.size() == size_t(kTrack2Sectors) * kRaw, "sox made a CD-DA tone of the wrong length");
    audio.insert(audio.end(), tone.begin(), tone.end());
    write_bytes(f.dir / "two" / "track1.bin", mode2);
    write_bytes(f.dir / "two" / "track2.bin", audio);
    write_text(f.dir / "two" / "two.cue", "FILE \"track1.bin\" BINARY\n"
                                          "  TRACK 01 MODE2/2352\n"
                                          "    INDEX 01 00:00:00\n"
                                          "FILE \"track2.bin\" BINARY\n"
                                          "  TRACK 02 AUDIO\n"
                                          "    INDEX 00 00:00:00\n"
                                          "    INDEX 01 00:02:00\n");

    build_xa(f);
    write_bytes(f.dir / "xa" / "xa.bin", f.xa_raw);
    write_text(f.dir / "xa" / "xa.cue", "FILE \"xa.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

// Fills the record from the folder alone, so it works the same for images just made and for cached
// ones. The tones have to stay in the cache too, since build_xa reads them. With N data sectors,
// track 2 has its pregap at N, its start at N + 150 and the lead-out at N + 450.
void describe(CdromImages& f)
{
    f.iso = f.dir / "iso" / "disc.iso";
    f.iso_bytes = test_support::read_file(f.iso);
    f.data_sectors = uint32_t(f.iso_bytes.size() / 2048);
    f.data_cue = f.dir / "data" / "data.cue";
    f.data_raw = test_support::read_file(f.dir / "data" / "data.bin");
    f.two_track_cue = f.dir / "two" / "two.cue";
    f.track2_pregap = int(f.data_sectors);
    f.track2_start = f.track2_pregap + kTrack2Pregap;
    f.two_track_sectors = f.track2_start + kTrack2Sectors;
    f.track2_audio = test_support::read_file(f.dir / "tones" / "cdda.raw");
    f.xa_cue = f.dir / "xa" / "xa.cue";
    build_xa(f);
    // The expected samples come from the rebuild and the drive plays the file, so the two must be
    // identical for the comparisons to mean anything.
    need(test_support::read_file(f.dir / "xa" / "xa.bin") == f.xa_raw, "the cached XA disc differs from its rebuild");
}

} // namespace

const CdromImages& cdrom_images()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. If building throws, the static stays unset and the next call tries again.
    static CdromImages images = [] {
        CdromImages f;
        // One folder per test program: each renews its images when it is rebuilt, and two
        // programs never rewrite a disc the other is reading. Once made and stamped, the
        // files stay as they are until this program is rebuilt, so the processes read
        // them side by side.
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        f.dir = test_support::fixture_dir("cdrom_fixture_" + (ec ? std::string("test") : exe.filename().string()));
        test_support::build_fixture_once(f.dir, cache_key(), [&] { make_images(f); });
        describe(f);
        return f;
    }();
    return images;
}

} // namespace cdrom_test
