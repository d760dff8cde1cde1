// A GP0 store from translated code, followed call by call: the kit hands the word to the
// context's write handler (the bus), the bus hands it to the GPU's row of the device table,
// and the row to the GPU, which takes it with its source. Nothing on the way comes back down
// into the machine: the machine's GPU ports (the way the block DMA and the list walker hand
// words over) see none of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/write_handlers.h"
#include "tests/runtime/core/test_bios.h"

extern "C" void func_800CC000(CPUState* ctx);

// Two stores to the port in a0: the words in a1, then a2.
GAME_ROUTINE(800CC000, 4)
{
    ROUTINE_BEGIN
        OP(sw, kit::A1, kit::A0, 0);
        OP(sw, kit::A2, kit::A0, 0);
        JR(kit::RA, OP(nop));
    ROUTINE_END
}

namespace {

constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kBiosGp0CopyLoopStorePc = 0xBFC38B1C;

std::vector<std::string> s_calls;
void (*s_bus_write_word)(u32, u32) = nullptr;
PsxDevice s_gpu_row;
void (*s_port_source)(i32) = nullptr;
void (*s_port_word)(u32) = nullptr;

std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

void note(const std::string& call)
{
    s_calls.push_back(call);
}

void bus_write_word(u32 address, u32 value)
{
    note("kit -> bus " + hex(address) + " " + hex(value));
    s_bus_write_word(address, value);
}

// The GPU's own row, with a note before and after: what the GPU made of the word is read
// from its state once the row has returned.
void gpu_row_write(u32 p, u32 value)
{
    note("bus -> gpu row " + hex(p) + " " + hex(value));
    const u64 taken = g_gpu.gp0_write_count;
    s_gpu_row.write[2](p, value);
    note("gpu took " + std::to_string(g_gpu.gp0_write_count - taken) + " from " +
         hex(static_cast<u32>(g_gpu.gp0_cmd_source_addr)));
}

class Gp0StoreRoute : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        gpu_init();
        s_calls.clear();
        s_bus_write_word = ctx->write_word;
        psx_set_write_handlers(ctx, bus_write_word, ctx->write_half, ctx->write_byte);
        s_gpu_row = psx_device_row("gpu");
        s_port_source = g_device_ports.gpu_set_gp0_source;
        s_port_word = g_device_ports.gpu_write_gp0;
        g_device_ports.gpu_set_gp0_source = [](i32 a) {
            note("back into the machine: source " + hex(static_cast<u32>(a)));
            s_port_source(a);
        };
        g_device_ports.gpu_write_gp0 = [](u32 w) {
            note("back into the machine: word " + hex(w));
            s_port_word(w);
        };
        saved_cpu_ = debug_cpu_ptr;
        debug_cpu_ptr = ctx;
    }
    void TearDown() override
    {
        debug_cpu_ptr = saved_cpu_;
        g_device_ports.gpu_set_gp0_source = s_port_source;
        g_device_ports.gpu_write_gp0 = s_port_word;
        psx_set_write_handlers(ctx, s_bus_write_word, ctx->write_half, ctx->write_byte);
    }
    PsxDevice recording_row() const
    {
        PsxDevice row = s_gpu_row;
        row.write[2] = gpu_row_write;
        return row;
    }
    CPUState* saved_cpu_ = nullptr;
};

TEST_F(Gp0StoreRoute, GoesFromTheKitThroughTheBusAndTheGpusRowToTheGpu)
{
    const PsxDeviceRegistration row(recording_row());
    ctx->gpr[kit::A0] = 0xBF801810;  // KSEG1: the port's physical address reaches the row
    ctx->gpr[kit::A1] = 0xE1000123;
    ctx->gpr[kit::A2] = 0xE2000456;
    ctx->gpr[kit::RA] = 0x800C9400;
    func_800CC000(ctx);
    EXPECT_EQ(s_calls, (std::vector<std::string>{
                           "kit -> bus BF801810 E1000123",
                           "bus -> gpu row 1F801810 E1000123",
                           "gpu took 1 from 1F801810",
                           "kit -> bus BF801810 E2000456",
                           "bus -> gpu row 1F801810 E2000456",
                           "gpu took 1 from 1F801810",
                       }));
    EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 0x123u) << "the GPU holds the first word's texture page";
}

// The BIOS's GP0 copy loop sends the packet's words: the GPU tells their source from the store
// (its pc, a0 in the CPU context) without asking the machine.
TEST_F(Gp0StoreRoute, TellsTheBiosCopyLoopsSourceOnTheGpusSide)
{
    const PsxDeviceRegistration row(recording_row());
    ctx->gpr[kit::A0] = 0x80012348;
    psx_kit_sw(ctx, 0, kBiosGp0CopyLoopStorePc, kGp0, 0xE1000045);
    psx_kit_sw(ctx, 0, kBiosGp0CopyLoopStorePc + 4, kGp0, 0xE1000067);
    EXPECT_EQ(s_calls, (std::vector<std::string>{
                           "kit -> bus 1F801810 E1000045",
                           "bus -> gpu row 1F801810 E1000045",
                           "gpu took 1 from 00012344",
                           "kit -> bus 1F801810 E1000067",
                           "bus -> gpu row 1F801810 E1000067",
                           "gpu took 1 from 1F801810",
                       }));
}

} // namespace
