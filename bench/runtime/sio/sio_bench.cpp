// Host cost of the serial port: the idle check the core makes at every device service, a
// whole pad poll and a card sector read driven the way the core and a driver drive them,
// and the card file write that follows every guest sector write.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_hooks.h"

// The port runs on the real machine core (interrupt controller, clock, bus); only the
// diagnostics hooks it records to are stand-ins here.
void card_data_writes_arm(u8, u16, u8, u8) {}
void card_read_summary_record(u8, u8, u16, u8, u8, const u8*) {}

namespace {

// The game's card-state words read as "not stuck", so the hand-off fix-up stays out of the
// measurements.
void clear_card_state_words()
{
    for (uint32_t a : {ZUL_WORD_W1, ZUL_WORD_W2, ZUL_WORD_W3})
        psx_write_word(a, 1);
}

// The core's device service: advance to the next port event, never past it.
void service_until_ack()
{
    for (int guard = 0; guard < 8; ++guard) {
        uint32_t d = sio_cycles_to_irq(0xFF);
        if (d == 0xFFFFFFFFu)
            return;
        psx_cycle_count += d;
        sio_advance(d);
        if (i_stat & 0x80)
            return;
    }
}

uint8_t exchange(uint8_t b)
{
    sio_write(SIO_REG_DATA, b);
    service_until_ack();
    i_stat = 0;
    sio_write(SIO_REG_CTRL, 0x1013);
    return uint8_t(sio_read(SIO_REG_DATA));
}

void BM_IdleService(benchmark::State& state)
{
    sio_init();
    clear_card_state_words();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sio_cycles_to_irq(0xFF));
        sio_advance(1024);
    }
}
BENCHMARK(BM_IdleService);

void BM_DigitalPadPoll(benchmark::State& state)
{
    sio_init();
    clear_card_state_words();
    sio_set_pad_connected(0, 1);
    const uint8_t poll[5] = {0x01, 0x42, 0x00, 0x00, 0x00};
    for (auto _ : state) {
        sio_write(SIO_REG_CTRL, 0x1003);
        for (uint8_t b : poll)
            benchmark::DoNotOptimize(exchange(b));
        sio_write(SIO_REG_CTRL, 0);
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_DigitalPadPoll);

struct CardDir {
    std::string path;
    CardDir()
    {
        char tmpl[] = "/tmp/durezavor-bench-XXXXXX";
        path = mkdtemp(tmpl);
        memcard_init_slots(path.c_str(), nullptr);
    }
    ~CardDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_CardSectorRead(benchmark::State& state)
{
    CardDir dir;
    sio_init();
    clear_card_state_words();
    for (auto _ : state) {
        sio_write(SIO_REG_CTRL, 0x1003);
        const uint8_t head[6] = {0x81, 0x52, 0x00, 0x00, 0x00, 0x21};
        for (uint8_t b : head)
            exchange(b);
        for (int i = 0; i < 134; ++i)
            benchmark::DoNotOptimize(exchange(0));
        sio_write(SIO_REG_CTRL, 0);
    }
    state.SetItemsProcessed(state.iterations() * 140);
}
BENCHMARK(BM_CardSectorRead);

void BM_CardFileWrite(benchmark::State& state)
{
    CardDir dir;
    uint8_t sector[128] = {};
    for (auto _ : state) {
        ++sector[0];
        memcard_write_sector(0, 70, sector);
        benchmark::DoNotOptimize(memcard_flush(0));
    }
}
BENCHMARK(BM_CardFileWrite)->Unit(benchmark::kMillisecond);

// One save of a whole 8 KiB block as the guest makes it: 64 sector writes about one
// sector's transfer time apart, then the card idles and its file is replaced.
void BM_CardSaveOfOneBlock(benchmark::State& state)
{
    CardDir dir;
    uint8_t sector[128] = {};
    constexpr int64_t kSectorTransferCycles = 138 * 1300;
    for (auto _ : state) {
        ++sector[0];
        for (int s = 0; s < 64; ++s) {
            memcard_write_sector(0, 64 + s, sector);
            memcard_advance(kSectorTransferCycles);
        }
        memcard_advance(MEMCARD_FLUSH_IDLE_CYCLES);
        benchmark::DoNotOptimize(g_memcard_writes_waiting);
    }
}
BENCHMARK(BM_CardSaveOfOneBlock)->Unit(benchmark::kMillisecond);

} // namespace

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_sio_hooks.card_data_writes_arm = card_data_writes_arm;
    g_sio_hooks.card_read_summary_record = card_read_summary_record;
    return true;
}();
} // namespace
