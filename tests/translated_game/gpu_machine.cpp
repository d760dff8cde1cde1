/*
 * Puts a game machine into a known GPU state and turns its logged device writes and console text
 * into values a test can compare. The constructor sets up the renderer, the GPU and the doubles; a
 * case then sets the library's state in guest memory, runs a routine and reads the results through
 * the const getters, which filter the base machine's write log by address.
 */
#include "tests/translated_game/gpu_machine.h"

#include <algorithm>

#include "runtime/core/interrupts.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_render.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/gpu_addresses.h"

namespace gametest {

namespace {

using namespace game;

constexpr u32 kA0 = 4, kV0 = 2;
constexpr u32 kGp0 = 0x1F801810, kGp1 = 0x1F801814;

std::vector<u32> words_to(const std::vector<biostest::DeviceWrite>& writes, u32 reg)
{
    std::vector<u32> out;
    // The mask drops the segment bits, so a store to 0xBF801810 counts as 0x1F801810.
    for (const biostest::DeviceWrite& w : writes)
        if ((w.address & 0x1FFFFFFF) == reg)
            out.push_back(w.value);
    return out;
}

} // namespace

GpuMachine::GpuMachine(const GameImage& image) : GameMachine(image)
{
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    biostest::Double vsync;
    vsync.action = [this](CPUState* c) {
        // The answer is given before the step: from 10 with a step of 5, calls return 10, 15, 20;
        // a step of 0 stops the clock.
        c->gpr[kV0] = vblanks;
        vblanks += vblank_step;
    };
    m.stand_in(kVsync, vsync);
    record_calls(kInstallCallbackManager);
    record_calls(kSetDmaCallback);
    virezazi::tty_line_clear();
}

void GpuMachine::set_library_state(u32 type, u32 debug_level)
{
    // Zeroing comes first, so that it cannot wipe the fields set below.
    m.fill(kGpuState, kGpuStateBytes, 0);
    m.fill(kGpuType, 1, static_cast<u8>(type));
    m.fill(kGpuQueueMode, 1, 1);
    m.fill(kGpuDebugLevel, 1, static_cast<u8>(debug_level));
    put_half(kGpuVramWidthLimit, 1024);
    put_half(kGpuVramHeightLimit, 512);
    m.fill(kGpuDrawEnvCopy, kDrawEnvBytes, 0xFF);
    m.fill(kGpuDispEnvCopy, kDispEnvBytes, 0xFF);
    hold_gpu_channel(false);
}

void GpuMachine::hold_gpu_channel(bool busy)
{
    constexpr u32 kDpcr = 0x1F8010F0, kChcr2 = 0x1F8010A8;
    const u32 dpcr = ctx->read_word(kDpcr);
    if (busy) {
        // Disabled before the start, so the transfer stays pending instead of running.
        guest_store_word(kDpcr, dpcr & ~kDpcrGpuEnable);
        guest_store_word(kChcr2, kDmaListFromRam);
    } else {
        // The start is withdrawn before the channel is enabled again; in the other order the
        // pending transfer could run.
        guest_store_word(kChcr2, 0);
        guest_store_word(kDpcr, dpcr | kDpcrGpuEnable);
    }
}

void GpuMachine::redirect_register(u32 ptr, u32 address)
{
    put_word(ptr, address);
}

std::vector<u32> GpuMachine::gp0_words() const
{
    return words_to(device_writes(), kGp0);
}

std::vector<u32> GpuMachine::gp1_words() const
{
    return words_to(device_writes(), kGp1);
}

std::vector<biostest::DeviceWrite> GpuMachine::dma_writes() const
{
    std::vector<biostest::DeviceWrite> out;
    for (const biostest::DeviceWrite& w : device_writes()) {
        const u32 a = w.address & 0x1FFFFFFF;
        if (a >= 0x1F801080 && a <= 0x1F8010F4)
            out.push_back(w);
    }
    return out;
}

std::string GpuMachine::printed() const
{
    std::string text = virezazi::tty_line_written();
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

void GpuMachine::forget_printed()
{
    virezazi::tty_line_clear();
}

} // namespace gametest
