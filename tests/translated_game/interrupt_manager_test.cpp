#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/core/interrupts.h"
#include "runtime/core/psx_cycles.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kSr = 12;

TEST(Experiment, Install)
{
    GameMachine g;
    std::printf("SR %08x IMASK %08x ISTAT %08x\n", g.ctx->cop0[kSr], g.ctx->read_word(0x1F801074), g.ctx->read_word(0x1F801070));
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    std::printf("v0 %08x SR %08x IMASK %08x\n", g.r[kV0], g.ctx->cop0[kSr], g.ctx->read_word(0x1F801074));
    for (u32 i = 0; i < 11; ++i)
        std::printf("h%u %08x\n", i, g.word(kManagerState + kHandlers + 4 * i));
    std::printf("en %04x vbc %u\n", g.half(kManagerState + kEnabledMask), g.word(kVblankCount));
    const u64 before = psx_cycle_count;
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    std::printf("vsync v0 %u vbc %u cycles %llu\n", g.r[kV0], g.word(kVblankCount), (unsigned long long)(psx_cycle_count - before));
    for (int i = 0; i < 3; ++i) {
        const u64 b = psx_cycle_count;
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        std::printf("vsync v0 %u vbc %u cycles %llu\n", g.r[kV0], g.word(kVblankCount), (unsigned long long)(psx_cycle_count - b));
    }
    std::printf("port [%s]\n", g.m.debug_port_text().c_str());
}

} // namespace
