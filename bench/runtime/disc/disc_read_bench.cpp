// Sector throughput of the disc image reader: a CHD read end to end through the hunk
// cache (beside chdman extractcd decompressing the same file), and a raw .bin read sector
// by sector. The image is made at start-up: a Mode 2 data track of partly compressible
// data and CD audio, about 20,000 sectors, packed by chdman with its default codecs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/iso_reader.h"

namespace {

namespace fs = std::filesystem;

// The cue sheet text in Images() depends on this count: 12000 sectors at 75 a second is 160
// seconds, its 02:40:00. A change here needs that index and the one after it changed too.
constexpr uint32_t kDataSectors = 12000;
constexpr uint32_t kAudioSectors = 8000;

// Owns a temporary folder holding the disc image. A failure leaves ok false, which each benchmark
// tests before it reads.
struct Images {
    fs::path dir;
    fs::path bin;
    fs::path chd;
    uint32_t sectors = kDataSectors + kAudioSectors;
    bool ok = false;

    Images()
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable string. If it
        // fails, dir stays empty and the destructor removes nothing.
        std::string pattern = (fs::temp_directory_path() / "durezavor-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        dir = pattern;
        bin = dir / "disc.bin";
        chd = dir / "disc.chd";
        std::ofstream out(bin, std::ios::binary);
        // State of a xorshift generator: it must not be zero, or every later value would be zero
        // too. The fixed seed gives the same image on each run.
        uint64_t x = 88172645463325252ull;
        std::vector<uint8_t> s(2352);
        for (uint32_t lba = 0; lba < kDataSectors; ++lba) {
            std::memset(s.data(), 0, s.size());
            std::memcpy(s.data(), PS1::kCdSyncPattern, 12);
            // Header addresses start at 00:02:00, so 150 sectors are added. The last data sector,
            // 11999, becomes 12149, stored as the BCD bytes 02 41 74.
            uint32_t a = lba + 150;
            auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); };
            s[12] = bcd(a / 4500);
            s[13] = bcd(a / 75 % 60);
            s[14] = bcd(a % 75);
            s[15] = 2;
            // The subheader is stored twice, at 16 and at 20. This submode marks a data sector
            // with the form 2 bit clear, hence the 2048 data bytes from offset 24.
            s[18] = s[22] = 0x08;
            // Game data: runs of structured words with a share of noise.
            for (int i = 0; i < 2048; ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                // Every fourth sector is pure noise. The others vary only in the low two bits: in
                // sector 5, byte 10 is 10 * 6 = 60 with noise, so 60 to 63.
                s[24 + i] = (lba % 4 == 0) ? uint8_t(x) : uint8_t((i * (lba % 17 + 1)) ^ (x & 3));
            }
            // Comes last because the error codes are computed from the bytes set above.
            PS1::cd_ecc_generate(s.data());
            out.write(reinterpret_cast<const char*>(s.data()), 2352);
        }
        // 588 stereo frames of 4 bytes fill one 2352-byte sector.
        for (uint32_t i = 0; i < kAudioSectors * 588; ++i) {
            int16_t l = int16_t(9000 * std::sin(i * 0.013)), r = int16_t(7000 * std::sin(i * 0.021 + 1));
            out.write(reinterpret_cast<const char*>(&l), 2);
            out.write(reinterpret_cast<const char*>(&r), 2);
        }
        // Flushes the image to the file before chdman, a separate process, reads it.
        out.close();
        std::ofstream cue(dir / "disc.cue");
        // Index 00 to index 01 is a pregap of 150 sectors that lies within the .bin, so it counts
        // among the audio sectors.
        cue << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            << "  TRACK 02 AUDIO\n    INDEX 00 " << "02:40:00\n    INDEX 01 02:42:00\n";
        cue.close();
        std::string command = "chdman createcd -f -i '" + (dir / "disc.cue").string() + "' -o '" + chd.string() +
                              "' > /dev/null 2>&1";
        ok = std::system(command.c_str()) == 0;
    }
    ~Images()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

Images& images()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Images instance;
    return instance;
}

void read_all_raw(benchmark::State& state, const fs::path& path)
{
    Images& im = images();
    if (!im.ok) {
        state.SkipWithError("could not make the images (chdman)");
        return;
    }
    PS1::ISOReader reader;
    if (!reader.Open(path.string())) {
        state.SkipWithError("open failed");
        return;
    }
    uint8_t sector[2352];
    const uint32_t count = reader.GetSectorCount();
    for (auto _ : state) {
        for (uint32_t lba = 0; lba < count; ++lba) {
            if (!reader.ReadRawSector(lba, sector)) {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(sector[100]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["sectors/s"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}

void BM_ChdReadEndToEnd(benchmark::State& state)
{
    read_all_raw(state, images().chd);
}
BENCHMARK(BM_ChdReadEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// chdman decompressing the same CHD to a .bin/.cue pair (its output goes to the temporary
// folder, normally page cache).
void BM_ChdmanExtractcd(benchmark::State& state)
{
    Images& im = images();
    if (!im.ok) {
        state.SkipWithError("could not make the images (chdman)");
        return;
    }
    const std::string command = "chdman extractcd -f -i '" + im.chd.string() + "' -o '" + (im.dir / "out.cue").string() +
                                "' -ob '" + (im.dir / "out.bin").string() + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("chdman extractcd failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * im.sectors);
    state.counters["sectors/s"] =
        benchmark::Counter(double(state.iterations()) * im.sectors, benchmark::Counter::kIsRate);
}
// Wall time is needed here: the work runs in a child process, whose CPU time this process's clock
// does not count.
BENCHMARK(BM_ChdmanExtractcd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawBinReadRawSector(benchmark::State& state)
{
    read_all_raw(state, images().bin);
}
BENCHMARK(BM_RawBinReadRawSector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawBinReadUserData(benchmark::State& state)
{
    Images& im = images();
    PS1::ISOReader reader;
    if (!im.ok || !reader.Open(im.bin.string())) {
        state.SkipWithError("open failed");
        return;
    }
    uint8_t sector[2048];
    // Stops at the end of the data track, since audio sectors have no 2048-byte user data area.
    for (auto _ : state)
        for (uint32_t lba = 0; lba < kDataSectors; ++lba) {
            reader.ReadSector(lba, sector);
            benchmark::DoNotOptimize(sector[7]);
        }
    state.counters["sectors/s"] =
        benchmark::Counter(double(state.iterations()) * kDataSectors, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawBinReadUserData)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
