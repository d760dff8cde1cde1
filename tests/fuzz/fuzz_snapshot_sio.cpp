// Fuzz target: the serial port snapshot section (pads and cards behind it). A loaded port
// finishes what it was sending, then talks to the pad and the card the way the BIOS does.
#include "runtime/sio/sio.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kData = 0x1F801040;
constexpr u32 kStat = 0x1F801044;
constexpr u32 kMode = 0x1F801048;
constexpr u32 kCtrl = 0x1F80104A;
constexpr u32 kBaud = 0x1F80104E;

void exchange(std::initializer_list<u32> bytes)
{
    for (u32 b : bytes) {
        psx_write_byte(kData, b);
        run(2000);
        (void)psx_read_half(kStat);
        (void)psx_read_byte(kData);
        psx_write_half(kCtrl, 0x1013);   // acknowledge
    }
}

void use(CPUState*)
{
    (void)psx_read_half(kStat);
    run(5000);
    (void)psx_read_byte(kData);
    psx_write_half(kMode, 0x000D);
    psx_write_half(kBaud, 0x0088);
    psx_write_half(kCtrl, 0x1003);           // port 1 selected
    exchange({0x01, 0x42, 0x00, 0x00, 0x00});
    psx_write_half(kCtrl, 0x0000);
    psx_write_half(kCtrl, 0x1003);
    exchange({0x81, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});   // card read
    psx_write_half(kCtrl, 0x0000);
    psx_write_half(kCtrl, 0x3003);           // port 2
    exchange({0x01, 0x43, 0x00, 0x01, 0x00});
    psx_write_half(kCtrl, 0x0040);           // reset
    run(10000);
}

void mid_pad(CPUState*)
{
    psx_write_half(kMode, 0x000D);
    psx_write_half(kBaud, 0x0088);
    psx_write_half(kCtrl, 0x1003);
    exchange({0x01, 0x42});
}

void mid_card(CPUState*)
{
    psx_write_half(kMode, 0x000D);
    psx_write_half(kBaud, 0x0088);
    psx_write_half(kCtrl, 0x1003);
    exchange({0x81, 0x52, 0x00, 0x00, 0x00});
    psx_write_byte(kData, 0x00);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_sio", sio_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(sio_snapshot_section, {mid_pad, mid_card});
}
