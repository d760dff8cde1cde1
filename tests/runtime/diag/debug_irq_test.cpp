// The interrupt, timer and BIOS commands over a real loopback socket: the controller and
// the guest status register as the test set them through the bus, mask writes with and
// without bit 7 cleared, interrupt deliveries stamped with frames, the root counters, the
// cycles to each device's interrupt, the vertical drawing offsets of a frame, and the BIOS
// image's word sums.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/gpu/gpu.h"
#include "tests/runtime/diag/served_machine.h"

namespace {

// Sets interrupt, timer and GPU state through the bus or directly in the CPU context, then
// compares the debug server's JSON replies with it. ServedMachine provides the server, the context
// and the helpers that ask and pick members out of a reply. Several inputs are process-wide, such
// as the frame count, the attached CPU and the BIOS image record, so tests that replace them put
// the old value back.
constexpr u32 kIMask = 0x1F801074;
constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kTimer1Mode = 0x1F801114;
constexpr u32 kTimer1Target = 0x1F801118;

using DebugIrq = ServedMachine;

TEST_F(DebugIrq, TheControllerAndStatusRegisterAsSet)
{
    psx_write_word(kIMask, 0x0000000D);
    // Sets bits 0, 10 and 22 of the status register, which the reply must decode as IEc, IM2 and
    // BEV.
    ctx->cop0[kCop0Sr] = 0x00400401;
    const std::string reply = ask("irq_state");
    EXPECT_EQ(member(reply, "i_mask"), "\"0x0000000D\"") << reply;
    EXPECT_EQ(member(reply, "cop0_sr"), "\"0x00400401\"") << reply;
    EXPECT_EQ(member(reply, "IEc"), "1");
    EXPECT_EQ(member(reply, "IM2"), "1");
    EXPECT_EQ(member(reply, "BEV"), "1");
    // Detaches the CPU to show that the status register and its decoded bits then read as 0; it is
    // attached again at the end.
    debug_server_set_cpu(nullptr);
    const std::string none = ask("irq_state");
    EXPECT_EQ(member(none, "cop0_sr"), "\"0x00000000\"") << "no CPU is no error: " << none;
    EXPECT_EQ(member(none, "IEc"), "0");
    debug_server_set_cpu(ctx);
}

TEST_F(DebugIrq, MaskWritesAreListedOldestFirstAndFilteredByClearedBit7)
{
    // Sets bit 7 so that the next write has something to clear. The last write, 0x001, finds the
    // bit already 0 and so does not count as clearing it.
    psx_write_word(kIMask, 0x0FF);
    psx_write_word(kIMask, 0x07F);  // clears bit 7
    psx_write_word(kIMask, 0x001);
    const std::string all = ask("imask_trace", "\"count\":3");
    EXPECT_EQ(member(all, "count"), "3") << all;
    EXPECT_NE(all.find("{\"old\":\"0x0FF\",\"new\":\"0x07F\","), std::string::npos) << all;
    EXPECT_LT(all.find("\"new\":\"0x0FF\""), all.find("\"new\":\"0x001\"")) << "oldest first: " << all;
    EXPECT_EQ(all.substr(all.size() - 4), "]}\n\n") << all;
    // The flag narrows what is listed, not what is examined: three writes are looked at, and the
    // one from 0x0FF to 0x07F is shown.
    const std::string cleared = ask("imask_trace", "\"count\":3,\"only_b7c\":1");
    EXPECT_EQ(member(cleared, "count"), "3") << "still how many were examined: " << cleared;
    EXPECT_EQ(count_of(cleared, "{\"old\""), 1) << cleared;
    EXPECT_EQ(member(cleared, "b7c"), "1") << cleared;
}

TEST_F(DebugIrq, DeliveriesAreFilteredByFrame)
{
    const u64 saved = s_frame_count;
    // Two deliveries share frame 100, with neighbours on either side to catch a bound that is off
    // by one.
    for (u64 frame : {99u, 100u, 100u, 101u}) {
        s_frame_count = frame;
        // The frame goes into the program counter too: 100 is 0x64, hence take_pc 0x80011064. Both
        // must be set before the delivery is opened, which records them.
        ctx->pc = 0x80011000 + u32(frame);
        irq_diag_open_delivery(ctx, 1);
    }
    s_frame_count = saved;
    // Both frame bounds are inclusive, so equal bounds select exactly that frame.
    const std::string reply = ask("irqctx_ring", "\"frame_lo\":100,\"frame_hi\":100,\"count\":4");
    EXPECT_EQ(member(reply, "emitted"), "2") << reply;
    EXPECT_EQ(count_of(reply, "\"frame\":100,"), 2) << reply;
    EXPECT_NE(reply.find("\"take_pc\":\"0x80011064\""), std::string::npos) << reply;
    EXPECT_EQ(member(ask("irqctx_ring", "\"count\":1"), "emitted"), "1");
}

TEST_F(DebugIrq, CountersCyclesVblanksAndTheBiosImage)
{
    psx_write_word(kTimer1Target, 1234);
    psx_write_word(kTimer1Mode, 0x0008);
    const std::string timers = ask("timers_state");
    EXPECT_NE(timers.find("{\"ch\":1,\"counter\":"), std::string::npos) << timers;
    EXPECT_NE(timers.find("\"target\":1234,"), std::string::npos) << timers;
    EXPECT_EQ(count_of(timers, "{\"ch\":"), 3) << timers;

    // With no line enabled, no device can raise an interrupt, and the distance reads 4294967295,
    // the largest 32-bit value.
    psx_write_word(kIMask, 0);
    const std::string cycles = ask("cycles_to_next_event");
    for (const char* device : {"timers", "cdrom", "dma", "sio"})
        EXPECT_EQ(member(cycles, device), "4294967295") << device << " with every line masked: " << cycles;

    // Starts a fresh frame, so that drawing offsets sent earlier are not counted with the three
    // below. The next tick closes that frame, and vblank_rate reports the closed one.
    gpu_vblank_tick();
    // The vertical offset is an 11-bit signed field starting at bit 11 of the command. 0x7FD is
    // 2045, and 2045 - 2048 = -3, so the minimum shows whether the sign is extended.
    for (u32 y : {5u, 0x7FDu /* -3 */, 12u})
        psx_write_word(kGp0, 0xE5000000 | y << 11);
    gpu_vblank_tick();
    const std::string rate = ask("vblank_rate");
    EXPECT_EQ(member(rate, "doff_min"), "-3") << rate;
    EXPECT_EQ(member(rate, "doff_max"), "12") << rate;
    EXPECT_EQ(member(rate, "doff_cnt"), "3") << rate;
    gpu_vblank_tick();
    EXPECT_EQ(member(ask("vblank_rate"), "doff_cnt"), "0") << "a frame without an offset command";

    const PsxBiosImage saved = psx_bios_image;
    psx_bios_image.image_id = "test-image";
    // Uses the loaded image's own sum as the expected one, so "match" must be 1 whatever image is
    // loaded. Flipping its lowest bit below guarantees a mismatch.
    psx_bios_image.image_wordsum = memory_get_bios_checksum();
    const std::string same = ask("bios_info");
    EXPECT_EQ(member(same, "image_id"), "\"test-image\"") << same;
    EXPECT_EQ(member(same, "match"), "1") << same;
    psx_bios_image.image_wordsum ^= 1;
    EXPECT_EQ(member(ask("bios_info"), "match"), "0");
    psx_bios_image = saved;
}

} // namespace
