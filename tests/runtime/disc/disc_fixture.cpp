/*
 * Builds a family of disc images in a shared fixture directory and describes them in memory for
 * the tests. The images form a chain: a small file tree becomes an ISO, the ISO's sectors are
 * wrapped into track files with cue sheets, and those are packed into CHDs, so the three steps
 * must run in that order. A step that fails throws. The description is read back from the
 * directory instead of being kept from the build, so a process that finds the images ready fills
 * in the same fields. Tests can also call the sector encoders and shell helpers directly.
 */
#include "tests/runtime/disc/disc_fixture.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "runtime/disc/cd_ecc.h"
#include "tests/runtime/disc/chd_writer.h"
#include "tests/support/test_support.h"

namespace disc_test {

namespace {

// Bump when the images change shape; the cache is also renewed whenever the test program
// is rebuilt.
constexpr int kFixtureVersion = 3;

// Packs two decimal digits into one byte, tens in the high nibble: 59 becomes 0x59. Only 0 to 99
// fit; beyond that the tens overflow their nibble.
uint8_t bcd(uint32_t v)
{
    return uint8_t((v / 10) << 4 | (v % 10));
}

// Fills the first 16 bytes of a raw sector: 12 of sync, three of BCD minute, second and frame, one
// of mode.
void put_header(uint8_t* s, uint32_t lba, uint8_t mode)
{
    std::memcpy(s, PS1::kCdSyncPattern, 12);
    // Disc addresses count from two seconds before LBA 0, hence the 150. With 75 sectors a second
    // and 4500 a minute, LBA 16 gives 166, written as 00:02:16, and LBA 4350 gives 4500, written
    // as 01:00:00.
    uint32_t a = lba + 150;
    s[12] = bcd(a / 4500);
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = mode;
}

// Creates the parent directories first, so a caller may name a file in a directory that does not
// exist yet.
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

// Turns a failed check or tool run into an exception, so no later step works on a missing or
// partial image.
void need(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("disc fixture: " + what);
}

// Joins the fixture version with the path, size and modification time of the running program, so a
// changed program yields a different key. If the link to the program cannot be read, the key is
// the version alone.
std::string cache_key()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::ostringstream key;
    key << "v" << kFixtureVersion;
    if (!ec) {
        key << " " << exe.string() << " " << fs::file_size(exe, ec) << " "
            << fs::last_write_time(exe, ec).time_since_epoch().count();
    }
    return key.str();
}

void make_iso(DiscFixture& f)
{
    fs::path root = f.dir / "iso_root";
    // A file left from an earlier build would otherwise end up in the image, because xorriso takes
    // in the whole tree.
    fs::remove_all(root);
    write_text(root / "SYSTEM.CNF", "BOOT = cdrom:\\SLUS_123.45;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
    // 20000 bytes is no multiple of 2048: the file fills nine sectors and 1568 bytes of a tenth,
    // so a reader has to stop at the file size and not at the sector end.
    write_bytes(root / "SLUS_123.45", pseudo_random(20000, 1));
    write_bytes(root / "DATA" / "MOVIE.STR", pseudo_random(150000, 2));
    std::string readme;
    // Stops at the first line that reaches 3000 bytes, which makes the text span two sectors.
    for (int i = 0; readme.size() < 3000; ++i)
        readme += "Line " + std::to_string(i) + " of the readme that sits in a sub-directory.\n";
    write_text(root / "DATA" / "README.TXT", readme);
    write_bytes(root / "DATA" / "EMPTY.DAT", {});
    write_text(root / "DATA" / "SUB" / "DEEP.TXT", "two levels down\n");
    f.iso = f.dir / "iso" / "disc.iso";
    fs::create_directories(f.iso.parent_path());
    std::string log;
    // The volume name given here is the one the identity tests expect back. -no-pad leaves out the
    // filler sectors mkisofs appends by default.
    need(run_tool("xorriso -as mkisofs -quiet -V 'DZ TEST DISC' -sysid PLAYSTATION -no-pad -o " +
                      shell_quote(f.iso) + " " + shell_quote(root),
                  &log),
         "xorriso failed: " + log);
}

void make_bins(DiscFixture& f)
{
    const std::vector<uint8_t> iso = test_support::read_file(f.iso);
    // The sector counts below divide by 2048 and would silently drop a partial last sector.
    need(iso.size() % kUser == 0, "ISO size is not whole sectors");
    const uint32_t data_sectors = uint32_t(iso.size() / kUser);
    const std::vector<uint8_t> mode2 = mode2_form1_sectors(iso);

    // This copy gets a directory of its own without a cue sheet, so that opening it cannot lead to
    // one; the same bytes go beside a cue further down.
    f.single_bin = f.dir / "single_bare" / "game.bin";
    write_bytes(f.single_bin, mode2);
    f.single_cue_dir = f.dir / "single";
    f.single_cue = f.single_cue_dir / "single.cue";
    write_bytes(f.single_cue_dir / "single.bin", mode2);
    write_text(f.single_cue, "FILE \"single.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");

    // Track 2 keeps a two-second pregap in its own file, track 3 a one-second one.
    const uint32_t t2_sectors = 150 + 225;
    // 75 sectors of pregap followed by 150 of sound, three seconds in all.
    const uint32_t t3_sectors = 75 + 150;
    const std::vector<uint8_t> t2 = audio_sectors(t2_sectors, 7);
    const std::vector<uint8_t> t3 = audio_sectors(t3_sectors, 8);
    fs::path multi = f.dir / "multi";
    f.multi_bins = {multi / "Game (Track 1).bin", multi / "Game (Track 2).bin", multi / "Game (Track 3).bin"};
    write_bytes(f.multi_bins[0], mode2);
    write_bytes(f.multi_bins[1], t2);
    write_bytes(f.multi_bins[2], t3);
    f.multi_cue = multi / "Game.cue";
    // INDEX times count from the start of the named file. INDEX 01 at 00:02:00 is therefore sector
    // 150 of track 2's file, and 00:01:00 is sector 75 of track 3's; describe() adds the same two
    // numbers, so they must change together.
    write_text(f.multi_cue, "FILE \"Game (Track 1).bin\" BINARY\n"
                            "  TRACK 01 MODE2/2352\n"
                            "    INDEX 01 00:00:00\n"
                            "FILE \"Game (Track 2).bin\" BINARY\n"
                            "  TRACK 02 AUDIO\n"
                            "    INDEX 00 00:00:00\n"
                            "    INDEX 01 00:02:00\n"
                            "FILE \"Game (Track 3).bin\" BINARY\n"
                            "  TRACK 03 AUDIO\n"
                            "    INDEX 00 00:00:00\n"
                            "    INDEX 01 00:01:00\n");

    // Mode 1 with good parity, and the same sectors with the parity scrambled (just as
    // incompressible, but no longer something a CD codec may drop and rebuild).
    std::vector<uint8_t> mode1 = mode1_sectors(iso);
    std::vector<uint8_t> mode1_bad = mode1;
    // 276 is what remains of a 2352-byte sector after offset 2076, where the parity starts. User
    // data and EDC lie before it and stay intact.
    const std::vector<uint8_t> noise = pseudo_random(size_t(data_sectors) * 276, 11);
    // Setting the lowest bit makes each noise byte nonzero, so the XOR changes every parity byte.
    // A noise byte of 0 would otherwise leave its parity byte as it was.
    for (uint32_t s = 0; s < data_sectors; ++s)
        for (uint32_t i = 0; i < 276; ++i)
            mode1_bad[size_t(s) * kRaw + 2076 + i] ^= uint8_t(noise[size_t(s) * 276 + i] | 1);
    write_bytes(f.dir / "mode1" / "mode1.bin", mode1);
    write_bytes(f.dir / "mode1_bad" / "mode1.bin", mode1_bad);
    f.mode1_cue = f.dir / "mode1" / "mode1.cue";
    f.mode1_bad_cue = f.dir / "mode1_bad" / "mode1.cue";
    // Both directories call their track file mode1.bin, so one cue text serves the good and the
    // scrambled dump.
    const std::string mode1_text = "FILE \"mode1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    write_text(f.mode1_cue, mode1_text);
    write_text(f.mode1_bad_cue, mode1_text);

    // Cooked tracks: the user data alone (MODE1/2048), and Mode 2 without sync and header.
    fs::path cooked = f.dir / "cooked";
    write_bytes(cooked / "disc.iso", iso);
    f.cooked_mode1_cue = cooked / "mode1.cue";
    write_text(f.cooked_mode1_cue, "FILE \"disc.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    std::vector<uint8_t> mode2_2336;
    // Copies bytes 16 to 2351 of each raw sector, 2336 in all: subheaders, user data, EDC and
    // parity remain.
    for (uint32_t s = 0; s < data_sectors; ++s)
        mode2_2336.insert(mode2_2336.end(), mode2.begin() + long(size_t(s) * kRaw + 16),
                          mode2.begin() + long(size_t(s + 1) * kRaw));
    write_bytes(cooked / "mode2.bin", mode2_2336);
    f.cooked_mode2_cue = cooked / "mode2.cue";
    write_text(f.cooked_mode2_cue, "FILE \"mode2.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n");
}

void make_chds(DiscFixture& f)
{
    fs::path dir = f.dir / "chd";
    fs::create_directories(dir);
    struct Job {
        std::string name;
        fs::path input;
        std::string options;
    };
    // The name becomes the file's stem and through it the key in the chd map. Empty options leave
    // codecs and hunk size to chdman. A CHD frame takes 2448 bytes, 2352 of sector and 96 of
    // subcode, so 32 frames make a hunk of 78336.
    const std::vector<Job> jobs = {
        {"none", f.multi_cue, "-c none"},        {"cdzl", f.multi_cue, "-c cdzl"},
        {"cdlz", f.multi_cue, "-c cdlz"},        {"cdfl", f.multi_cue, "-c cdfl"},
        {"zlib", f.multi_cue, "-c zlib"},        {"lzma", f.multi_cue, "-c lzma"},
        {"huff", f.multi_cue, "-c huff"},        {"flac", f.multi_cue, "-c flac"},
        {"default", f.multi_cue, ""},            {"hunk32", f.multi_cue, "-hs " + std::to_string(32 * 2448)},
        {"hunk1", f.multi_cue, "-hs 2448"},      {"mode1", f.mode1_cue, ""},
        {"mode1_bad", f.mode1_bad_cue, ""},      {"cooked_mode1", f.cooked_mode1_cue, ""},
        {"cooked_mode2", f.cooked_mode2_cue, ""}, {"single", f.single_cue, ""},
    };
    for (const Job& job : jobs) {
        fs::path out = dir / (job.name + ".chd");
        std::string log;
        // -f lets chdman replace an output file that already exists.
        need(run_tool("chdman createcd -f -np 4 -i " + shell_quote(job.input) + " -o " + shell_quote(out) + " " +
                          job.options,
                      &log),
             "chdman createcd " + job.name + " failed: " + log);
    }

    // The same dump through the test writer.
    std::vector<ChdWriterTrack> tracks(3);
    tracks[0].type = "MODE2_RAW";
    tracks[0].sectors = test_support::read_file(f.multi_bins[0]);
    tracks[1].type = "AUDIO";
    tracks[1].sectors = test_support::read_file(f.multi_bins[1]);
    // The sectors handed over are the whole track file with the pregap in front: 150 of track 2's
    // 375 sectors, and 75 of track 3's 225.
    tracks[1].pregap = 150;
    tracks[1].pregap_type = "VAUDIO";
    tracks[2].type = "AUDIO";
    tracks[2].sectors = test_support::read_file(f.multi_bins[2]);
    tracks[2].pregap = 75;
    tracks[2].pregap_type = "VAUDIO";
    for (const char* codec : {"cdzl", "cdzs", "zstd", "none"}) {
        ChdWriterOptions options;
        options.codec = codec;
        std::string error;
        need(write_test_chd(dir / ("writer_" + std::string(codec) + ".chd"), tracks, options, &error),
             "test writer " + std::string(codec) + ": " + error);
    }
    ChdWriterOptions odd;
    odd.codec = "zstd";
    // With 2448-byte frames the second one covers bytes 2448 to 4895 and so crosses the hunk
    // boundary at 4096.
    odd.hunk_bytes = 4096;
    std::string error;
    need(write_test_chd(dir / "writer_zstd_4096.chd", tracks, odd, &error), "test writer zstd 4096: " + error);
}

void make_all(DiscFixture& f)
{
    make_iso(f);
    make_bins(f);
    make_chds(f);
}

// What every process derives from the files, made or found.
void describe(DiscFixture& f)
{
    f.iso = f.dir / "iso" / "disc.iso";
    f.iso_root = f.dir / "iso_root";
    for (const char* name : {"SYSTEM.CNF", "SLUS_123.45", "DATA/MOVIE.STR", "DATA/README.TXT", "DATA/EMPTY.DAT",
                             "DATA/SUB/DEEP.TXT"})
        f.iso_files[name] = test_support::read_file(f.iso_root / name);
    f.single_bin = f.dir / "single_bare" / "game.bin";
    f.single_cue_dir = f.dir / "single";
    f.single_cue = f.single_cue_dir / "single.cue";
    fs::path multi = f.dir / "multi";
    f.multi_bins = {multi / "Game (Track 1).bin", multi / "Game (Track 2).bin", multi / "Game (Track 3).bin"};
    f.multi_cue = multi / "Game.cue";
    f.multi_sectors.clear();
    // Runs on across the files, pregaps included, so each entry of first is the LBA at which that
    // file's first sector lies on the disc.
    uint32_t lba = 0;
    std::vector<uint32_t> first;
    for (const fs::path& bin : f.multi_bins) {
        std::vector<uint8_t> bytes = test_support::read_file(bin);
        first.push_back(lba);
        lba += uint32_t(bytes.size() / kRaw);
        f.multi_sectors.insert(f.multi_sectors.end(), bytes.begin(), bytes.end());
    }
    // The last field is the LBA where the pregap begins, not its length. If track 1 has N sectors,
    // track 2 starts at N + 150 with its pregap at N, and track 3 at N + 450 with its pregap at N
    // + 375. Track 1 has no pregap, so both its values are 0.
    f.multi_tracks = {{1, false, first[0], first[0]},
                      {2, true, first[1] + 150, first[1]},
                      {3, true, first[2] + 75, first[2]}};
    f.mode1_cue = f.dir / "mode1" / "mode1.cue";
    f.mode1_bad_cue = f.dir / "mode1_bad" / "mode1.cue";
    f.mode1_sectors = test_support::read_file(f.dir / "mode1" / "mode1.bin");
    f.cooked_mode1_cue = f.dir / "cooked" / "mode1.cue";
    f.cooked_mode2_cue = f.dir / "cooked" / "mode2.cue";
    // Takes in whatever the directory holds, so a stray file there would become an entry too.
    for (const auto& entry : fs::directory_iterator(f.dir / "chd"))
        f.chd[entry.path().stem().string()] = entry.path();
}

} // namespace

// A 64-bit xorshift generator: the same seed gives the same bytes on every run, and a shorter
// request gives a prefix of a longer one.
std::vector<uint8_t> pseudo_random(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    // A state of zero would stay zero for good; adding 1 keeps seed 0 from producing it.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = uint8_t(x >> 24);
    }
    return v;
}

static_assert(std::endian::native == std::endian::little, "the EDC's words are read in memory order");

// Starts from zero, so an empty range and a range of zero bytes both give 0.
uint32_t cd_edc(const uint8_t* data, size_t size)
{
    // Four bytes a step (table[k] carries a byte k places further on), the rest one by one.
    static uint32_t table[4][256];
    static std::once_flag once;
    // The table is static and shared, and call_once keeps threads that arrive together from
    // filling it twice or reading it half filled.
    std::call_once(once, [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int b = 0; b < 8; ++b)
                r = (r & 1) ? (r >> 1) ^ 0xD8018001u : r >> 1;
            table[0][i] = r;
        }
        // Entry i of table[k] is the effect of byte i followed by k zero bytes, made from the
        // entry for one zero byte fewer.
        for (int k = 1; k < 4; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                table[k][i] = (table[k - 1][i] >> 8) ^ table[0][table[k - 1][i] & 0xFF];
    });
    uint32_t r = 0;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, data + i, 4);  // little-endian: data[i] is the low byte
        r ^= word;
        // The low byte came first in memory and has three more after it, hence table[3]; the high
        // byte came last and takes table[0].
        r = table[3][r & 0xFF] ^ table[2][(r >> 8) & 0xFF] ^ table[1][(r >> 16) & 0xFF] ^ table[0][r >> 24];
    }
    for (; i < size; ++i)
        r = (r >> 8) ^ table[0][(r ^ data[i]) & 0xFF];
    return r;
}

// Lays out sync and header, the subheader twice, user data at 24, EDC at 2072 and parity at 2076.
// User data short of a whole sector is dropped: 5000 bytes give two sectors.
std::vector<uint8_t> mode2_form1_sectors(const std::vector<uint8_t>& user, uint32_t first_lba)
{
    const size_t count = user.size() / kUser;
    std::vector<uint8_t> out(count * kRaw, 0);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* s = &out[i * kRaw];
        put_header(s, first_lba + uint32_t(i), 2);
        // 0x08 marks a data sector. The last one also gets the end-of-record and end-of-file bits,
        // 0x01 and 0x80, and so carries 0x89.
        const uint8_t submode = uint8_t(0x08 | (i + 1 == count ? 0x81 : 0));
        const uint8_t subheader[4] = {0, 0, submode, 0};
        std::memcpy(s + 16, subheader, 4);
        std::memcpy(s + 20, subheader, 4);
        std::memcpy(s + 24, &user[i * kUser], kUser);
        // Covers both subheader copies and the user data, 8 + 2048 bytes, but not sync and header.
        // It is stored low byte first, and before the parity, which protects it as well.
        uint32_t edc = cd_edc(s + 16, 2056);
        for (int b = 0; b < 4; ++b)
            s[2072 + b] = uint8_t(edc >> (8 * b));
        // Form 1 parity is computed as if the header were zero.
        uint8_t header[4];
        std::memcpy(header, s + 12, 4);
        std::memset(s + 12, 0, 4);
        PS1::cd_ecc_generate(s);
        // The address goes back only once the parity is made; left at zero, the sector would not
        // say where it lies.
        std::memcpy(s + 12, header, 4);
    }
    return out;
}

// Unlike Form 1 there is no subheader: user data starts at 16, and both EDC and parity take in the
// real header. Bytes 2068 to 2075 stay zero from the vector's fill.
std::vector<uint8_t> mode1_sectors(const std::vector<uint8_t>& user, uint32_t first_lba)
{
    const size_t count = user.size() / kUser;
    std::vector<uint8_t> out(count * kRaw, 0);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* s = &out[i * kRaw];
        put_header(s, first_lba + uint32_t(i), 1);
        std::memcpy(s + 16, &user[i * kUser], kUser);
        uint32_t edc = cd_edc(s, 2064);
        for (int b = 0; b < 4; ++b)
            s[2064 + b] = uint8_t(edc >> (8 * b));
        PS1::cd_ecc_generate(s);
    }
    return out;
}

std::vector<uint8_t> audio_sectors(size_t count, uint32_t seed)
{
    std::vector<uint8_t> out(count * kRaw);
    // A sector holds 588 stereo samples of four bytes; each sample uses two noise bytes, one per
    // channel.
    const std::vector<uint8_t> noise = pseudo_random(count * 588 * 2, seed);
    for (size_t i = 0; i < count * 588; ++i) {
        double t = double(i);
        // The sum stays within 9016 either way, so the cast to 16 bits loses nothing. The seed
        // picks the left tone as well as the noise: seed 7 doubles the base frequency and seed 8
        // triples it.
        int left = int(9000 * std::sin(t * 0.0123 * (1 + seed % 3))) + (noise[2 * i] & 31) - 16;
        int right = int(7000 * std::sin(t * 0.0311)) + (noise[2 * i + 1] & 63) - 32;
        uint16_t l = uint16_t(int16_t(left));
        uint16_t r = uint16_t(int16_t(right));
        out[4 * i] = uint8_t(l);
        out[4 * i + 1] = uint8_t(l >> 8);
        out[4 * i + 2] = uint8_t(r);
        out[4 * i + 3] = uint8_t(r >> 8);
    }
    return out;
}

// Inside single quotes the shell takes each character literally except the quote itself, which has
// to close the string, appear escaped and open it again: it's becomes 'it'\''s'.
std::string shell_quote(const fs::path& path)
{
    std::string quoted = "'";
    for (char c : path.string()) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Reports an xorriso failure through an empty path instead of an exception, so the caller has to
// check the result.
fs::path make_boot_iso(const fs::path& dir, uint32_t entry, uint32_t sectors)
{
    const fs::path root = dir / "boot";
    fs::create_directories(root);
    const std::string config = "BOOT = cdrom:\\WAIT.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
    test_support::write_file(root / "SYSTEM.CNF", config.data(), config.size());
    // One 2048-byte header and then the text: three sectors make a file of 8192 bytes.
    std::string exe(2048 + static_cast<size_t>(sectors) * 2048, '\0');
    std::memcpy(exe.data(), "PS-X EXE", 8);
    const auto put = [&exe](size_t at, uint32_t v) { std::memcpy(exe.data() + at, &v, 4); };
    put(0x10, entry);
    put(0x18, entry);
    // The size field counts the text alone, without the header sector.
    put(0x1C, sectors * 2048);
    // The low byte of i * 7 repeats every 256 bytes, so the sector number is added to tell sectors
    // apart: the first text sector begins with 1, the next with 2.
    for (size_t i = 2048; i < exe.size(); ++i)
        exe[i] = static_cast<char>(i * 7 + (i >> 11));
    test_support::write_file(root / "WAIT.EXE", exe.data(), exe.size());
    const fs::path iso = dir / "boot.iso";
    if (!run_tool("xorriso -as mkisofs -quiet -V DZWAIT -sysid PLAYSTATION -o " + shell_quote(iso) + " " +
                  shell_quote(root)))
        return {};
    return iso;
}

// The redirection is appended to the command text, so error output lands in the log too; in a list
// of commands it would apply to the last one only. The log is filled on success as well.
bool run_tool(const std::string& command, std::string* log)
{
    // Starts as a failure, so a status that is never set does not pass for success.
    int status = -1;
    std::string output = test_support::run_command(command + " 2>&1", &status);
    if (log)
        *log = output;
    return status == 0;
}

// An unknown name throws with that name in the text, so a misspelt key shows up at once and not as
// a failed open of an empty path.
const fs::path& DiscFixture::chd_path(const std::string& name) const
{
    auto it = chd.find(name);
    if (it == chd.end())
        throw std::runtime_error("disc fixture has no CHD named " + name);
    return it->second;
}

const DiscFixture& disc_fixture()
{
    // The language runs this initializer once even when threads race to it. If it throws, the
    // object stays unmade and the next call tries again.
    static DiscFixture fixture = [] {
        DiscFixture f;
        f.dir = test_support::fixture_dir("disc_fixture");
        // One process makes the images; the others wait on the lock and find them made.
        test_support::build_fixture_once(
            f.dir, cache_key(),
            [&] {
                // describe() lists this directory, so a CHD left over from an older job list would
                // otherwise show up as part of the fixture.
                fs::remove_all(f.dir / "chd");
                make_all(f);
            },
            [&] { describe(f); });
        return f;
    }();
    return fixture;
}

} // namespace disc_test
