// Fuzz target: the CHD layer (header, map, metadata chain, every codec) and the reader's
// track list on top of it, seeded with small images chdman and the test writer made.
#include <cstdlib>
#include <string>

#include "runtime/disc/chd_file.h"
#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/chd_writer.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

namespace {

// LLVMFuzzerInitialize points this at a function-local static, and both fuzz_chd and
// generated_seeds dereference it without a check, so that call has to come first.
test_support::TempDir* g_dir = nullptr;

// Puts the same bytes through two routes: the CHD functions called directly, then ISOReader
// opening the file by its path. Results are cast away because a rejected image is a normal outcome
// here; the calls only have to return.
void fuzz_chd(const uint8_t* data, size_t size)
{
    const auto path = *g_dir / "disc.chd";
    test_support::write_file(path, data, size);
    PS1::ChdFile* chd = nullptr;
    // The handle is read and closed only when the open reports None, so a refused image goes
    // straight on to the reader.
    if (PS1::chd_open(path.string(), &chd) == PS1::ChdError::None) {
        const PS1::ChdHeader* header = PS1::chd_get_header(chd);
        char text[256];
        for (uint32_t i = 0; i < 4; ++i)
            (void)PS1::chd_get_metadata(chd, PS1::kChdMetadataTagCdTrack2, i, text, sizeof text);
        // chd_read is given no buffer length, so the vector must hold one whole hunk of the size
        // the header states.
        std::vector<uint8_t> hunk(header->hunk_bytes);
        // The hunk count comes from the input; stopping at 64 keeps a huge claimed count from
        // turning one input into a very long run.
        for (uint32_t h = 0; h < header->hunk_count && h < 64; ++h)
            (void)PS1::chd_read(chd, h, hunk.data());
        PS1::chd_close(chd);
    }
    PS1::ISOReader reader;
    if (reader.Open(path.string())) {
        uint8_t sector[PS1::kSectorRawBytes];
        for (uint32_t lba = 0; lba < reader.GetSectorCount() && lba < 256; ++lba) {
            (void)reader.ReadRawSector(lba, sector);
            (void)reader.ReadSector(lba, sector);
        }
        (void)reader.ListFiles("");
    }
}

// Reads n bytes at offset at as a big-endian number: 00 00 01 00 gives 256. It stops at the end of
// the vector, so a field that is cut off yields only the bytes present and one wholly outside
// gives 0.
uint64_t be(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n && at + size_t(i) < b.size(); ++i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_chd(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static test_support::TempDir dir;
    g_dir = &dir;
    return 0;
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const test_support::TempDir& dir = *g_dir;
    // A small disc: a data track with a file system and an audio track behind a pregap.
    std::vector<uint8_t> user(40 * 2048, 0);
    const auto fill = disc_test::pseudo_random(24 * 2048, 9);
    // Sectors 0 to 15 stay zero. The 24 pseudo-random sectors fill 16 to 39, ending exactly at the
    // end of the 40-sector buffer.
    std::copy(fill.begin(), fill.end(), user.begin() + 16 * 2048);
    const auto data = disc_test::mode2_form1_sectors(user);
    const auto audio = disc_test::audio_sectors(30, 3);
    test_support::write_file(dir / "t1.bin", data.data(), data.size());
    test_support::write_file(dir / "t2.bin", audio.data(), audio.size());
    // INDEX 00 at the start of t2.bin and INDEX 01 at frame 10 place a 10-frame pregap inside the
    // track file.
    const std::string cue = "FILE t1.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                            "FILE t2.bin BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:10\n";
    test_support::write_file(dir / "disc.cue", cue.data(), cue.size());
    std::vector<std::vector<uint8_t>> images;
    // Each pass overwrites the same seed.chd, which is why -f is passed and why the image is read
    // into memory before the next pass.
    for (const char* options : {"", "-c none", "-c zlib", "-c lzma", "-c huff", "-c flac", "-c cdfl", "-hs 2448"}) {
        std::string log;
        const auto out = dir / "seed.chd";
        if (!disc_test::run_tool("chdman createcd -f -np 2 -i " + disc_test::shell_quote(dir / "disc.cue") + " -o " +
                                     disc_test::shell_quote(out) + " " + options,
                                 &log)) {
            std::fprintf(stderr, "chdman failed: %s\n", log.c_str());
            std::exit(1);
        }
        images.push_back(test_support::read_file(out));
    }
    // These images reuse the sectors of the chdman ones, and the pregap of 10 matches the INDEX 01
    // above.
    std::vector<disc_test::ChdWriterTrack> tracks(2);
    tracks[0].type = "MODE2_RAW";
    tracks[0].sectors = data;
    tracks[1].type = "AUDIO";
    tracks[1].sectors = audio;
    tracks[1].pregap = 10;
    tracks[1].pregap_type = "VAUDIO";
    for (const char* codec : {"cdzs", "zstd"}) {
        disc_test::ChdWriterOptions options;
        options.codec = codec;
        if (!disc_test::write_test_chd(dir / "seed.chd", tracks, options))
            std::exit(1);
        images.push_back(test_support::read_file(dir / "seed.chd"));
    }

    std::vector<fuzz::Seed> seeds;
    for (auto& bytes : images) {
        fuzz::Seed seed;
        // The map and metadata offsets are taken from the finished header, since they differ from
        // image to image.
        const size_t map = size_t(be(bytes, 40, 8));
        const size_t meta = size_t(be(bytes, 48, 8));
        seed.hot.push_back({0, 124});
        seed.hot.push_back({meta, meta + 400});
        seed.hot.push_back({map, map + 64});
        seed.hot.push_back({map, bytes.size()});
        // The move empties bytes, so the range that uses bytes.size() has to be built before it.
        seed.bytes = std::move(bytes);
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
