// The CD-ROM controller's hot paths: the device tick the core runs before every I/O access
// (idle drive), the event-horizon query, one data sector delivered end to end (read from a
// raw image into a slot, INT1 set and raised, 512 DMA words, acknowledge), and one XA-ADPCM
// sector decoded and resampled. The image is a raw Mode 2 .bin made at start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/disc/cd_ecc.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_services.h"
#include "runtime/cdrom/cdrom_xa.h"
#include "runtime/disc/mod_disc_patch.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/cdrom/cdrom_hooks.h"

// ---- Doubles of the services the drive calls beside the machine core ----------------------
// (The interrupt controller, DMA state and vertical-blank distance are the core's own.)
namespace {
u64 g_frames_pushed = 0;
} // namespace

// The drive pushes into the real SPU, which reports every push on PCM tap 1.
void audio_trace_pcm(int tap, const i16*, int count)
{
    if (tap == 1)
        g_frames_pushed += u64(count);
}
void audio_trace_event(u16, i32, u32) {}
int event_ring_record(u16, u8)
{
    return 1;
}
int event_ring_record_aux(u16, u8, u32)
{
    return 1;
}
int command_log_enabled()
{
    return 0;
}
u32 command_log_tick()
{
    return 0;
}
int resimulating()
{
    return 0;
}
extern "C" int mod_runtime_patch_disc_sector(uint32_t, int, uint8_t*, int)
{
    return 0;
}

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSectors = 4000;
constexpr u32 kPort = 0x1F801800;

struct Image {
    fs::path dir;
    fs::path cue;
    bool ok = false;

    Image()
    {
        std::string pattern = (fs::temp_directory_path() / "durezavor-cdrom-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        dir = pattern;
        std::ofstream bin(dir / "disc.bin", std::ios::binary);
        std::vector<uint8_t> s(2352);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); };
        for (uint32_t lba = 0; lba < kSectors; ++lba) {
            std::memcpy(s.data(), PS1::kCdSyncPattern, 12);
            const uint32_t a = lba + 150;
            s[12] = bcd(a / 4500);
            s[13] = bcd(a / 75 % 60);
            s[14] = bcd(a % 75);
            s[15] = 2;
            s[16] = s[20] = 1;
            s[18] = s[22] = 0x08;
            for (size_t i = 24; i < s.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                s[i] = uint8_t(x);
            }
            bin.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
        }
        bin.close();
        cue = dir / "disc.cue";
        std::ofstream(cue) << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
        ok = true;
    }
    ~Image()
    {
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

const Image& image()
{
    static Image i;
    return i;
}

// Guest writes straight to the controller, with the clock moved by hand.
void wr(int port, u8 v)
{
    cdrom_write(kPort + u32(port), v);
}

void pass(u32 cycles)
{
    psx_cycle_count += cycles;
    cdrom_advance(cycles);
}

void command(u8 cmd, std::initializer_list<u8> params)
{
    wr(0, 0);
    for (u8 p : params)
        wr(2, p);
    wr(1, cmd);
    pass(kCdIrqPresentDelay);
    wr(0, 1);
    wr(3, 0x1F);
}

void BM_CdromAdvanceIdle(benchmark::State& state)
{
    if (!image().ok) {
        state.SkipWithError("cannot make the image");
        return;
    }
    psx_cycle_count = 1000000;
    cdrom_init(image().cue.string().c_str());
    for (auto _ : state) {
        psx_cycle_count += 64;
        cdrom_advance(64);
    }
    benchmark::DoNotOptimize(psx_cycle_count);
}
BENCHMARK(BM_CdromAdvanceIdle);

void BM_CdromCyclesToIrqIdle(benchmark::State& state)
{
    psx_cycle_count = 1000000;
    cdrom_init(image().cue.string().c_str());
    u32 sink = 0;
    for (auto _ : state)
        sink += cdrom_cycles_to_irq(0xFFFFFFFF);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CdromCyclesToIrqIdle);

// One data sector of a double-speed ReadN stream per iteration: the tick that reads it,
// the tick 5000 cycles later that raises INT1, 512 DMA words and the acknowledge.
void BM_CdromSectorDelivery(benchmark::State& state)
{
    if (!image().ok) {
        state.SkipWithError("cannot make the image");
        return;
    }
    psx_cycle_count = 1000000;
    cdrom_init(image().cue.string().c_str());
    command(CD_CMD_SETMODE, {0x80});
    command(CD_CMD_SETLOC, {0x00, 0x02, 0x00});
    command(CD_CMD_READN, {});
    pass(kCdSectorCyclesSingle - kCdIrqPresentDelay);
    u32 words = 0;
    u64 sectors = 0;
    for (auto _ : state) {
        if (++sectors % (kSectors - 10) == 0) {
            command(CD_CMD_SETLOC, {0x00, 0x02, 0x00});
            command(CD_CMD_READN, {});
            pass(kCdSectorCyclesSingle - kCdIrqPresentDelay - kCdSectorCyclesDouble);
        }
        pass(kCdSectorCyclesDouble - kCdIrqPresentDelay);  // the sector arrives, INT1 set
        pass(kCdIrqPresentDelay);                          // and raised
        wr(0, 0);
        wr(3, CD_REQUEST_WANT_DATA);
        // The DMA controller's side of channel 3: the drive's words as the channel takes them.
        const int n = cdrom_dma_sector_word_count();
        for (int i = 0; i < n && cdrom_dma_ready(); ++i)
            words ^= cdrom_dma_read();
        wr(3, 0);
        wr(0, 1);
        wr(3, 0x1F);
    }
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_CdromSectorDelivery);

void BM_CdromXaSectorDecode(benchmark::State& state)
{
    std::vector<u8> raw(2352);
    uint64_t x = 12345;
    for (auto& b : raw) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = u8(x);
    }
    // Sound parameters with ranges 0-12 and the four filters.
    for (int g = 0; g < 18; ++g)
        for (int i = 0; i < 16; ++i)
            raw[24 + size_t(g) * 128 + size_t(i)] = u8(((i & 3) << 4) | ((g + i) % 13));
    const bool stereo = state.range(0) & 1;
    const int rate = state.range(0) & 2 ? 18900 : 37800;
    static i16 decoded[cdrom_xa::kMonoFrames * 2];
    static i16 out[cdrom_xa::kMaxOutputFrames * 2];
    cdrom_xa::AdpcmHistory h{};
    int frames = 0;
    for (auto _ : state) {
        const int d = cdrom_xa::xa_decode_sector(raw.data(), stereo, h, decoded);
        frames = cdrom_xa::xa_resample(decoded, d, rate, out, cdrom_xa::kMaxOutputFrames);
        benchmark::DoNotOptimize(out);
    }
    state.counters["frames"] = frames;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CdromXaSectorDecode)->Arg(1)->Arg(0)->Arg(3)->Arg(2);

} // namespace

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_cdrom_hooks.event_ring_record = event_ring_record;
    g_machine_hooks.event_ring_record_aux = event_ring_record_aux;
    g_machine_hooks.audio_trace_event = audio_trace_event;
    g_machine_hooks.audio_trace_pcm = audio_trace_pcm;
    g_cdrom_hooks.command_log_enabled = command_log_enabled;
    g_cdrom_hooks.command_log_tick = command_log_tick;
    g_machine_hooks.resimulating = resimulating;
    return true;
}();
} // namespace
