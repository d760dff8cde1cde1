// The host-time shares of runs whose split is known (runtime/machine/host_shares.h), on the
// routines of kit_speed.h: the same mipsel-built words interpreted, run through the game's
// translated bodies, and with kernel calls into the kernel's translated bodies. Each run's
// time goes to the shares of the code it ran and to no other code's, most of it to the code
// that does the work (each share's least over a few timings of the same runs, as the host may
// stop any of them for a while); the GPU's and the SPU's work goes to theirs, the devices'
// service to the machine's.
#include <gtest/gtest.h>

#include <string>

#include "runtime/machine/host_shares.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/kit/kit_speed.h"

namespace {

using namespace kitspeed;

constexpr int kRuns = 300;
constexpr int kTimings = 3;

struct Split {
    const char* name;
    Routine routine;
    Copy copy;
    bool translations;
    HostShare most;             // the share that takes most of the time
    bool game, bios, interpreter;  // the shares that get any time at all
};

// strlen has no calls; the kernel calls go through a call stub to the kernel's dispatcher
// and its routine, which have translated bodies where the per-instruction and
// description-level copies lie, and none where the plain copy's lie.
constexpr Split kSplits[] = {
    {"strlen interpreted", Routine::StrLen, Copy::Plain, false, HostShare::interpreter, false, false, true},
    {"strlen translated", Routine::StrLen, Copy::Instructions, true, HostShare::game, true, false, false},
    {"strlen described", Routine::StrLen, Copy::Description, true, HostShare::game, true, false, false},
    {"kernel calls interpreted", Routine::KernelCalls, Copy::Plain, false, HostShare::interpreter, false, false, true},
    {"kernel calls translated", Routine::KernelCalls, Copy::Instructions, true, HostShare::game, true, true, false},
};

const Case& case_of(Routine routine)
{
    for (const Case& c : kCases)
        if (c.routine == routine)
            return c;
    return kCases[0];
}

std::string shares_text()
{
    std::string out;
    for (int i = 0; i < kHostShareCount; ++i)
        out += std::string(host_share_name(static_cast<HostShare>(i))) + "=" +
               std::to_string(host_share_ticks(static_cast<HostShare>(i))) + " ";
    return out;
}

class HostSharesSplit : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override { host_shares_stop(); }
};

TEST_F(HostSharesSplit, EachRunsTimeGoesToTheCodeItRan)
{
    for (const Split& s : kSplits) {
        SCOPED_TRACE(s.name);
        set_translations(s.translations);
        const Start start = prepare(s.copy, case_of(s.routine));
        run(start);  // the pages compared and the cache filled before the clock runs
        // The runs are timed a few times over and each share's least kept: the host may take
        // the processor away for a while in the middle of any share's code, which only adds.
        u64 least[kHostShareCount];
        std::string seen;
        for (int timing = 0; timing < kTimings; ++timing) {
            host_shares_start();
            for (int i = 0; i < kRuns; ++i)
                run(start);
            host_shares_stop();
            seen += shares_text() + "; ";
            for (int i = 0; i < kHostShareCount; ++i) {
                const u64 ticks = host_share_ticks(static_cast<HostShare>(i));
                least[i] = timing == 0 || ticks < least[i] ? ticks : least[i];
                // Which shares get any time at all does not depend on the host.
                if (timing != 0 && (ticks != 0) != (least[i] != 0) && i != static_cast<int>(HostShare::gpu))
                    ADD_FAILURE() << host_share_name(static_cast<HostShare>(i)) << " got time in one timing only";
            }
        }
        SCOPED_TRACE(seen);
        const auto ticks = [&](HostShare h) { return least[static_cast<int>(h)]; };
        EXPECT_EQ(ticks(HostShare::game) != 0, s.game);
        EXPECT_EQ(ticks(HostShare::bios) != 0, s.bios);
        EXPECT_EQ(ticks(HostShare::interpreter) != 0, s.interpreter);
        // (The GPU's share holds its vertical blanks, which the runs cross.)
        EXPECT_EQ(ticks(HostShare::spu), 0u) << "nothing renders the SPU's output";
        for (int i = 0; i < kHostShareCount; ++i) {
            const HostShare other = static_cast<HostShare>(i);
            if (other != s.most) {
                EXPECT_GT(ticks(s.most), ticks(other)) << host_share_name(other);
            }
        }
    }
}

TEST_F(HostSharesSplit, TheGpusCommandsAndTheSpusRenderingGoToTheirShares)
{
    host_shares_start();
    // A fill of the whole of VRAM, stored to GP0 as the CPU stores it.
    psx_write_word(0x1F801810, 0x02102030);
    psx_write_word(0x1F801810, 0x00000000);
    psx_write_word(0x1F801810, 0x01FF03F0);
    const uint64_t gpu = host_share_ticks(HostShare::gpu);
    EXPECT_GT(gpu, 0u);
    EXPECT_EQ(host_share_ticks(HostShare::spu), 0u);
    i16 frames[2 * 1024];
    spu_render(frames, 1024);
    host_shares_stop();
    EXPECT_GT(host_share_ticks(HostShare::spu), 0u);
    EXPECT_EQ(host_share_ticks(HostShare::gpu), gpu);
    for (HostShare code : {HostShare::game, HostShare::bios, HostShare::interpreter})
        EXPECT_EQ(host_share_ticks(code), 0u) << host_share_name(code);
}

TEST_F(HostSharesSplit, TheDevicesServiceCountsWithTheMachineWhateverCodeChargedTheTime)
{
    // A hundred fields of the devices' time, charged in game code a little at a time.
    const HostShareScope game(HostShare::game);
    host_shares_start();
    host_share_switch(HostShare::game);
    for (int i = 0; i < 1000; ++i)
        psx_advance_cycles(33868800 / 60 / 10);
    host_shares_stop();
    SCOPED_TRACE(shares_text());
    EXPECT_GT(host_share_ticks(HostShare::machine), host_share_ticks(HostShare::game));
    EXPECT_GT(host_share_ticks(HostShare::gpu), 0u) << "the vertical blanks";
}

} // namespace
