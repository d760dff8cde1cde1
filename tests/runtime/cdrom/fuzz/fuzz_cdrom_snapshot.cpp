// Fuzz target: the CD-ROM snapshot section, outside input a savestate file carries. Each
// body is offered to the drive; an accepted one is then played on (ticks, port reads of
// responses and data, DMA, a few commands), so a value the reader let through that the
// drive cannot live with shows up here under the sanitizers.
#include <cstdio>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace {

using namespace cdrig;

std::vector<u8> body()
{
    std::vector<u8> b(cdrom_snapshot_bytes());
    cdrom_snapshot_write(b.data());
    return b;
}

// The guest side, briefly: whatever interrupt comes is read out and acknowledged.
void play_on(int steps)
{
    for (int i = 0; i < steps; ++i) {
        run(16384);
        if (!irq_line_set())
            continue;
        request_data(true);
        rd(0);
        for (int n = 0; n < 16; ++n)
            rd(1);
        rd(2);
        (void)dma_sector();
        request_data(false);
        take(i & 1);
    }
}

// The doubles record every raise, audio frame and event; one input's worth is kept, not
// the whole run's.
void clear_recordings()
{
    rec.raises = {};
    rec.audio = {};
    rec.audio_pushes = {};
    rec.audio_events = {};
    rec.events = {};
}

void fuzz_snapshot(const uint8_t* data, size_t size)
{
    clear_recordings();
    if (cdrom_snapshot_read(data, u32(size)) != 1)
        return;
    play_on(20);
    for (u8 cmd : {CD_CMD_GETSTAT, CD_CMD_GETLOCL, CD_CMD_GETLOCP, CD_CMD_GETTD, CD_CMD_READN, CD_CMD_PLAY}) {
        send(cmd);
        play_on(4);
    }
    u8 sector[2340];
    CdromLastSectorInfo info;
    (void)cdrom_debug_copy_last_sector(0, int(sizeof sector), sector, &info);
    char json[2048];
    (void)cdrom_timing_stats_json(json, int(sizeof json));
    CdromDebugState state;
    (void)cdrom_debug_snapshot(&state);
    (void)cdrom_cycles_to_irq(0xFFFFFFFF);
    (void)cdrom_snapshot_bytes();
    std::vector<u8> again = body();
    (void)again;
}

// Hot ranges: everything but the two sector buffers.
fuzz::Seed seed_from(std::vector<u8> bytes)
{
    return {std::move(bytes), {{0, 65}, {2405, 2417}, {4757, 4931}}};
}

// CPU time a unit may take in the fuzz build: whatever the body holds, the drive plays on
// from it as quickly as from its own values.
constexpr double kUnitMs = 250;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::UnitBound bound("cdrom_snapshot", kUnitMs);
    fuzz_snapshot(data, size);
    return 0;
}

// The run goes on with the two-track disc in the drive.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    boot(cdrom_test::cdrom_images().two_track_cue.string());
    return 0;
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const auto& f = cdrom_test::cdrom_images();
    std::vector<fuzz::Seed> seeds;
    // A read stream with INT1 held and a queued command.
    boot(f.data_cue.string());
    command(CD_CMD_SETMODE, {0xA0});
    command(CD_CMD_SETLOC, {0x00, 0x02, 0x10});
    command(CD_CMD_READN);
    wait_irq(2000000);
    run(500000);
    send(CD_CMD_GETSTAT);
    seeds.push_back(seed_from(body()));
    // An XA stream through the filter.
    boot(f.xa_cue.string());
    command(CD_CMD_SETFILTER, {0x01, 0x00});
    command(CD_CMD_SETMODE, {0xC8});
    command(CD_CMD_SETLOC, {0x00, 0x02, 0x16});
    command(CD_CMD_READS);
    run(1500000);
    seeds.push_back(seed_from(body()));
    // CD-DA play in report mode on the two-track disc (the image the run goes on with).
    boot(f.two_track_cue.string());
    command(CD_CMD_SETMODE, {0x06});
    command(CD_CMD_PLAY, {0x02});
    run(3000000);
    seeds.push_back(seed_from(body()));
    return seeds;
}
